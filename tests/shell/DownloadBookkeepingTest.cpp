/*
 * Feeds status records one at a time into DownloadBookkeeping and checks the counts, progress text
 * and tray tip it derives from them. The Record helper sets only a record's state and its report
 * flag.
 */
#include <gtest/gtest.h>

#include "retrieval/DownloadRecords.h"
#include "shell/DownloadBookkeeping.h"

namespace {

DownloadStatusRecord Record(int state, bool report = false) {
    DownloadStatusRecord r;
    r.m_nState = state;
    r.m_bReport = report;
    return r;
}

}  // namespace

// Five initialised records count five jobs started, and a progress record changes nothing. Each
// finished, error or aborted record counts one job done. The fifth ends the run: both counters
// return to zero and the progress text empties.
TEST(DownloadBookkeeping, FiveJobsCountUpAndBackToZero) {
    DownloadBookkeeping b;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(b.OnRecord(Record(DOWNLOAD_INITIALIZED)).isFinal);
    EXPECT_EQ(b.ProgressText(), "Update: 0/5");
    EXPECT_EQ(b.TrayTip("depot"), "depot (5 Downloads)");
    b.OnRecord(Record(DOWNLOAD_PROGRESS));
    for (int i = 0; i < 4; ++i) {
        const auto step = b.OnRecord(Record(i % 2 ? DOWNLOAD_FINISHED : DOWNLOAD_ERROR));
        EXPECT_TRUE(step.isFinal);
        EXPECT_FALSE(step.lastJobEnded);
    }
    EXPECT_EQ(b.ProgressText(), "Update: 4/5");
    EXPECT_EQ(b.TrayTip("depot"), "depot (1 Download)");
    const auto last = b.OnRecord(Record(DOWNLOAD_ABORTED));
    EXPECT_TRUE(last.lastJobEnded);
    EXPECT_EQ(b.Started(), 0);
    EXPECT_EQ(b.Active(), 0);
    EXPECT_EQ(b.ProgressText(), "");
    EXPECT_EQ(b.TrayTip("depot"), "depot (Finished)");
}

// Records with the report flag set are final but never counted, so they can never end a run.
TEST(DownloadBookkeeping, TestUpdatesAreNeverCounted) {
    DownloadBookkeeping b;
    b.OnRecord(Record(DOWNLOAD_INITIALIZED, true));
    const auto step = b.OnRecord(Record(DOWNLOAD_FINISHED, true));
    EXPECT_TRUE(step.isFinal);
    EXPECT_FALSE(step.lastJobEnded);
    EXPECT_EQ(b.Active(), 0);
    EXPECT_EQ(b.Started(), 0);
}

// The tip is "title (Finished)" cut to 127 bytes. A 120-character title therefore leaves room for
// only " (Finis". A 200-byte title of two-byte sequences is cut at 126, because a cut at 127 would
// split a character.
TEST(DownloadBookkeeping, TrayTipIsCutTo127Characters) {
    DownloadBookkeeping b;
    EXPECT_EQ(b.TrayTip(std::string(200, 'x')).size(), 127u);
    EXPECT_EQ(b.TrayTip(std::string(120, 'x')), std::string(120, 'x') + " (Finis");
    // A title of two-byte characters is cut before a character, never inside one.
    std::string umlauts;
    for (int i = 0; i < 100; ++i) umlauts += "\xc3\xa4";
    const std::string tip = b.TrayTip(umlauts);
    EXPECT_EQ(tip.size(), 126u);
    EXPECT_EQ(tip, umlauts.substr(0, 126));
    EXPECT_EQ(CutTrayTip("depot.tkw"), "depot.tkw");
}
