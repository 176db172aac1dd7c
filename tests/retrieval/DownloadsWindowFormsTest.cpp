// The logic of the two download windows without widgets: the rows of the Downloads window with their
// texts and images, its column widths and page copies, and the download-continue dialog's Cancel,
// abort and page files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/SekuroDoc.h"
#include "platform/TempFiles.h"
#include "retrieval/DownloadContinue.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/DownloadsList.h"
#include "shell/Options.h"
#include "support/ScratchFolder.h"

namespace {

using tw::test::ScratchFolder;

// Builds a status record for one job with a fixed thread id and URL, so the tests can check the
// row's "4711" thread text, its "Item <job>" name and the "/q?s=1" path in the file-not-found
// text.
DownloadStatusRecord Record(ItemId job, int state, int detail = 0) {
    DownloadStatusRecord r;
    r.m_nJobId = job;
    r.m_nState = state;
    r.m_nDetail = detail;
    r.m_nThreadId = 4711;
    r.m_szItemName = "Item " + std::to_string(job);
    r.m_szURL = "http://server/q?s=1";
    return r;
}

// Collects the job ids in row order, so a test can compare the list's order as a whole vector.
std::vector<ItemId> Jobs(const DownloadsList& list) {
    std::vector<ItemId> jobs;
    for (int i = 0; i < list.RowCount(); ++i) jobs.push_back(list.Row(i).jobId);
    return jobs;
}

// Walks job 7 through each running state and checks the status text and image after every record.
// Progress shows "Download 10 KB" while the total is 0 and "20 KB / 30 KB" once a total is known.
// Connected keeps the connecting image.
TEST(DownloadsList, ARowLivesFromItsStartToItsEnd) {
    struct Step {
        int state;
        int kbRead;
        int kbTotal;
        const char* status;
        DownloadImage image;
    };
    const Step steps[] = {
        {DOWNLOAD_INITIALIZED, 0, 0, "Initialized", DownloadImage::kInitialized},
        {DOWNLOAD_CONNECTING, 0, 0, "Connecting...", DownloadImage::kConnecting},
        {DOWNLOAD_CONNECTED, 0, 0, "Connected", DownloadImage::kConnecting},
        {DOWNLOAD_PROGRESS, 10, 0, "Download 10 KB", DownloadImage::kDownloading},
        {DOWNLOAD_PROGRESS, 20, 30, "Download 20 KB / 30 KB", DownloadImage::kDownloading},
        {DOWNLOAD_WAITING, 0, 0, "Awaiting dependencies...", DownloadImage::kWorking},
        {DOWNLOAD_CONVERTING, 0, 0, "Converting file...", DownloadImage::kWorking},
        {DOWNLOAD_EXTRACTING, 0, 0, "Extracting quotation...", DownloadImage::kWorking},
    };
    DownloadsList list;
    // Job 1 takes row 0 first, so every check that job 7 stays at row 1 proves that updating a row
    // never moves it.
    list.Apply(Record(1, DOWNLOAD_INITIALIZED));  // another job before it
    for (const Step& step : steps) {
        DownloadStatusRecord r = Record(7, step.state);
        r.m_nKBRead = step.kbRead;
        r.m_nKBTotal = step.kbTotal;
        list.Apply(r);
        const int row = list.FindRow(7);
        ASSERT_EQ(row, 1) << step.status;
        EXPECT_EQ(list.Row(row).status, step.status);
        EXPECT_EQ(list.Row(row).image, step.image) << step.status;
        EXPECT_EQ(list.Row(row).threadId, "4711");
        EXPECT_EQ(list.Row(row).itemName, "Item 7");
    }
    // A finished record removes the row. nowEmpty stays false while job 1 remains and turns true
    // only when the last row goes.
    const DownloadsList::Change done = list.Apply(Record(7, DOWNLOAD_FINISHED));
    EXPECT_EQ(done.removedRow, 1);
    EXPECT_FALSE(done.nowEmpty);
    EXPECT_EQ(Jobs(list), std::vector<ItemId>{1});
    EXPECT_EQ(list.FindRow(7), -1);
    EXPECT_TRUE(list.Apply(Record(1, DOWNLOAD_FINISHED)).nowEmpty);
}

// The Change flags tell which cells differ from what the row already shows. The first progress
// record changes both text and image after Initialized. The second changes only the text, and a
// record with the same text reports no updated row at all.
TEST(DownloadsList, OnlyChangedCellsAreReported) {
    DownloadsList list;
    list.Apply(Record(3, DOWNLOAD_INITIALIZED));
    DownloadStatusRecord progress = Record(3, DOWNLOAD_PROGRESS);
    progress.m_nKBRead = 10;
    DownloadsList::Change c = list.Apply(progress);
    EXPECT_TRUE(c.statusChanged);
    EXPECT_TRUE(c.imageChanged);
    progress.m_nKBRead = 20;
    c = list.Apply(progress);
    EXPECT_TRUE(c.statusChanged);
    EXPECT_FALSE(c.imageChanged) << "the image is already the download's";
    c = list.Apply(progress);
    EXPECT_EQ(c.updatedRow, -1) << "the same text again changes nothing";
}

TEST(DownloadsList, FailedRowsStayUntilTheJobStartsAgain) {
    DownloadsList list;
    for (ItemId job : {1, 2, 3}) list.Apply(Record(job, DOWNLOAD_INITIALIZED));
    DownloadStatusRecord notFound = Record(1, DOWNLOAD_NOT_FOUND);
    // The extraction error is appended in parentheses after the not-found text, and the Change
    // marks the failed extraction.
    notFound.m_szExtractionError = "Price 12";
    const DownloadsList::Change c = list.Apply(notFound);
    EXPECT_TRUE(c.failedExtraction);
    // The file-not-found detail shows the URL's path and query ("/q?s=1") from Record's URL, not
    // the whole URL.
    list.Apply(Record(2, DOWNLOAD_ERROR, DownloadDetail::kFileNotFound));
    DownloadStatusRecord message = Record(3, DOWNLOAD_ERROR, DownloadDetail::kMessage);
    // The CRLF between the lines becomes ". ", so a multi-line message fits one status cell.
    message.m_szMessage = "first line\r\nsecond line";
    list.Apply(message);
    EXPECT_EQ(list.Row(0).status, "Error: Quotation not found!! (Price 12)");
    EXPECT_EQ(list.Row(1).status, "Error: File not found: /q?s=1");
    EXPECT_EQ(list.Row(2).status, "first line. second line");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Row(i).image, DownloadImage::kFailed);

    // The same item updated again: its failed row makes way for a new one at the end.
    const DownloadsList::Change again = list.Apply(Record(1, DOWNLOAD_INITIALIZED));
    EXPECT_EQ(again.removedRow, 0);
    EXPECT_EQ(again.insertedRow, 2);
    EXPECT_EQ(Jobs(list), (std::vector<ItemId>{2, 3, 1}));
    EXPECT_EQ(list.Row(2).status, "Initialized");
    // After the removal and the append, FindRow must still give each job's current index, so the
    // job-to-row lookup has to follow every shift.
    for (int i = 0; i < list.RowCount(); ++i) EXPECT_EQ(list.FindRow(list.Row(i).jobId), i);

    // A record for a job without a row changes nothing.
    EXPECT_EQ(list.Apply(Record(9, DOWNLOAD_ABORTED)).updatedRow, -1);
    EXPECT_EQ(list.Apply(Record(9, DOWNLOAD_FINISHED)).removedRow, -1);
    EXPECT_EQ(list.RowCount(), 3);
    // Clear empties both the rows and the lookup, so FindRow fails for a job that was shown
    // before.
    list.Clear();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.FindRow(2), -1);
}

// A failed extraction's page is shown only when the option is set and the call is not in update
// mode. An error state gives false even with the option set.
TEST(DownloadsList, PageOfAFailedExtractionIsShownOnlyWhenAsked) {
    GeneralOptions options;
    options.ShowFileOnError = 1;
    DownloadStatusRecord r = Record(1, DOWNLOAD_TEXT_NOT_FOUND);
    r.m_szThirdFile = "/tmp/x/TKW123456.tmp";
    EXPECT_TRUE(ShouldShowFileOnError(r, options, false));
    EXPECT_FALSE(ShouldShowFileOnError(r, options, true)) << "the update mode shows nothing";
    r.m_nState = DOWNLOAD_ERROR;
    EXPECT_FALSE(ShouldShowFileOnError(r, options, false)) << "only a failed extraction";
    r.m_nState = DOWNLOAD_INVALID_VALUE;
    options.ShowFileOnError = 0;
    EXPECT_FALSE(ShouldShowFileOnError(r, options, false));
}

// Three comma-separated widths are parsed. Each missing, empty, non-numeric, zero, negative or
// overflowing value falls back to its own default (84, 134 or 148), and values after the third are
// ignored.
TEST(DownloadsList, ColumnWidthsTakeTheirDefaultsWhereTheTextFallsShort) {
    const struct {
        const char* text;
        DownloadsColumnWidths widths;
    } cases[] = {
        {"84,134,148", {84, 134, 148}},
        {"100,200,300", {100, 200, 300}},
        {"100", {100, 134, 148}},
        {"100,,50", {100, 134, 50}},
        {"", {84, 134, 148}},
        {"-5,abc,0", {84, 134, 148}},
        {"10,20,30,40", {10, 20, 30}},
        {"99999999999,20,30", {84, 20, 30}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDownloadsColumnWidths(c.text), c.widths) << c.text;
    EXPECT_EQ(FormatDownloadsColumnWidths({90, 140, 150}), "90,140,150");
}

// Only the last extension of the file name is replaced by ".txt", or ".txt" is added when there is
// none. A dot in a folder name ("a.b") or a leading dot (".hidden") does not count as an
// extension.
TEST(DownloadsList, ViewerCopyChangesOnlyTheFileNamesExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/tmp/tickwise-1000/TKWab12cd.tmp", "TKWab12cd.txt"},
        {"/home/a.b/pages/page", "page.txt"},
        {"/home/a.b/pages/page.html.tmp", "page.html.txt"},
        {"/home/user/.hidden", ".hidden.txt"},
        {"plain.tmp", "plain.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(ViewerCopyName(c.path), c.name) << c.path;
}

// Points the temp base at a scratch folder for each test, so the private temp folder starts empty
// and leftovers can be counted. The destructor resets the base with an empty string.
class TempFolderTest : public ::testing::Test {
protected:
    TempFolderTest() { tw::SetTempBaseForTesting(m_base.Path()); }
    ~TempFolderTest() override { tw::SetTempBaseForTesting(""); }

    // A page file in the private folder, as a download leaves it.
    std::string Page(const std::string& text) {
        std::string path;
        // CreateTempFile fills in the path and returns an open descriptor. It is closed before the
        // text is written through the path.
        tw::UniqueFd fd = tw::CreateTempFile(path);
        EXPECT_TRUE(fd.Valid());
        fd.Reset();
        tw::test::WriteFileText(path, text);
        return path;
    }
    // Lists what is left in the private temp folder, so a test can prove that nothing leaked.
    std::vector<std::string> TempEntries() const { return ScratchFolder::Entries(tw::PrivateTempDir()); }

    ScratchFolder m_base;
};

// Checks the whole lifetime of a viewer copy: where it is made, what happens on a repeated or
// missing page, and what is removed when the copies object goes.
TEST_F(TempFolderTest, ViewerCopiesAreMadeOnceAndRemovedWithTheirPagesAtTheEnd) {
    const std::string page = Page("Price: n/a");
    const std::string outside = m_base.File("own.html");
    tw::test::WriteFileText(outside, "<p>mine</p>");
    const std::string inner = tw::CreateTempFolder();
    const std::string innerPage = inner + "/page.html";
    tw::test::WriteFileText(innerPage, "<p>unpacked</p>");
    std::string copy;
    {
        PageViewerCopies copies;
        copy = copies.CopyForViewing(page);
        ASSERT_FALSE(copy.empty());
        // The copy sits next to its page and takes the name from ViewerCopyName. Asking for the
        // same page again returns the same copy, and Count stays 1.
        EXPECT_EQ(std::filesystem::path(copy).filename(), ViewerCopyName(page));
        EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(page).parent_path());
        EXPECT_EQ(tw::test::ReadFileText(copy), "Price: n/a");
        EXPECT_TRUE(std::filesystem::exists(page)) << "another job of the page may still need it";
        EXPECT_EQ(copies.CopyForViewing(page), copy) << "a second failed job of the same page";
        EXPECT_EQ(copies.Count(), 1u);

        // A file outside the private folder is copied, never removed.
        const std::string ownCopy = copies.CopyForViewing(outside);
        // A page from outside the private folder is copied into the private folder, while the
        // original stays where it was.
        EXPECT_NE(ownCopy.find(tw::PrivateTempDir()), std::string::npos);
        // Nor is one in a folder of its own (an unpacked package's): the clean-up stays at the top of the
        // private folder.
        ASSERT_FALSE(inner.empty());
        EXPECT_FALSE(copies.CopyForViewing(innerPage).empty());

        std::string error;
        // A missing page gives an empty path, and the error text names the file.
        EXPECT_EQ(copies.CopyForViewing(m_base.File("missing.tmp"), &error), "");
        EXPECT_NE(error.find("missing.tmp"), std::string::npos);
    }
    // Leaving the scope removed the copy and the private page, but not the outside file or the
    // page in the inner folder. Once the test removes the inner folder, an empty listing proves
    // that the other two copies went too.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(innerPage));
    tw::RemoveTempFolder(inner);
    EXPECT_EQ(TempEntries(), std::vector<std::string>());
}

// When the copy's name is already taken, another name still ending in ".txt" is chosen, and the
// existing file keeps its text. The test removes the file it wrote itself.
TEST_F(TempFolderTest, ViewerCopyTakesAnotherNameWhenItsOwnIsTaken) {
    const std::string page = Page("x");
    const std::string taken = tw::PrivateTempDir() + "/" + ViewerCopyName(page);
    tw::test::WriteFileText(taken, "someone else's");
    PageViewerCopies copies;
    const std::string copy = copies.CopyForViewing(page);
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(copy, taken);
    EXPECT_EQ(copy.substr(copy.size() - 4), ".txt");
    EXPECT_EQ(tw::test::ReadFileText(taken), "someone else's");
    std::filesystem::remove(taken);
}

// ---------------------------------------------------------------- download-continue dialog

class DownloadContinueTest : public TempFolderTest {
protected:
    // g_bAbortDownloads is global, so it is cleared both before and after each test, keeping one
    // test's Cancel out of the next.
    DownloadContinueTest() { g_bAbortDownloads = false; }
    ~DownloadContinueTest() override { g_bAbortDownloads = false; }

    // Creates a finished page record with three page files in the private folder.
    // SetOwnsFiles(true) makes the record their owner, so the tests can check who removes them.
    std::unique_ptr<DownloadStatusRecord> PageRecord() {
        auto r = std::make_unique<DownloadStatusRecord>();
        r->m_nState = DOWNLOAD_FINISHED;
        r->m_nMessage = WM_PAGE_DOWNLOAD_STATUS;
        r->m_szFile = Page("<b>1</b>");
        r->m_szSemiHtmlFile = Page("<b>1");
        r->m_szThirdFile = Page("1");
        r->SetOwnsFiles(true);
        return r;
    }
    // The message uses a plain LF, which the dialog shows as it came.
    std::unique_ptr<DownloadStatusRecord> StateRecord(int state, int detail = 0) {
        auto r = std::make_unique<DownloadStatusRecord>(Record(kNoItem, state, detail));
        r->m_szMessage = "line one\nline two";
        return r;
    }

    CSekuroDoc doc;
    // The form takes the document, so doc must be declared above it to be constructed first.
    DownloadContinueForm form{doc};
};

TEST_F(DownloadContinueTest, APageEndsTheDialogWithOkAndGoesToTheCaller) {
    using Outcome = DownloadContinueForm::Outcome;
    EXPECT_EQ(form.OnRecord(StateRecord(DOWNLOAD_CONNECTING)), Outcome::kStay);
    EXPECT_EQ(form.StatusText(), "Connecting...");
    // A page record ends the dialog with Ok and enables the button. After OnEnd(true),
    // TakePageFiles hands the three files to the caller, so they remain and the test removes them.
    EXPECT_EQ(form.OnRecord(PageRecord()), Outcome::kEndOk);
    EXPECT_EQ(form.StatusText(), "The file has been successfully loaded.\r\nPress \"Ok\" to continue.");
    EXPECT_TRUE(form.OkEnabled());
    form.OnEnd(true);
    const DownloadContinueForm::PageFiles files = form.TakePageFiles();
    EXPECT_EQ(tw::test::ReadFileText(files.textOnly), "1");
    EXPECT_EQ(TempEntries().size(), 3u) << "the caller owns them now";
    for (const std::string& f : {files.page, files.semiHtml, files.textOnly}) tw::RemoveTempFile(f);
}

TEST_F(DownloadContinueTest, APageForADialogThatEndsWithoutOkIsRemoved) {
    // When the dialog ends without Ok, it removes the page files it holds.
    form.OnRecord(PageRecord());
    form.OnEnd(false);
    EXPECT_EQ(TempEntries(), std::vector<std::string>());
}

// Runs the same Cancel sequence for each kind of last record the thread can post after Cancel.
TEST_F(DownloadContinueTest, CancelWhileLoadingAbortsAndTheDialogWithdrawsItsAbortWhenItEnds) {
    using Outcome = DownloadContinueForm::Outcome;
    struct Case {
        const char* name;
        int lastState;  // what the thread posts after Cancel
    };
    for (const Case c : {Case{"aborted", DOWNLOAD_ABORTED}, Case{"page in", DOWNLOAD_FINISHED},
                         Case{"error", DOWNLOAD_ERROR}}) {
        SCOPED_TRACE(c.name);
        DownloadContinueForm dialog(doc);
        // Cancel sets the global abort, disables itself and keeps the dialog open. A second Cancel
        // changes nothing.
        EXPECT_EQ(dialog.OnCancel(), Outcome::kStay) << "it waits for the thread's last record";
        EXPECT_TRUE(g_bAbortDownloads.load());
        EXPECT_FALSE(dialog.CancelEnabled());
        EXPECT_EQ(dialog.OnCancel(), Outcome::kStay);
        auto last = c.lastState == DOWNLOAD_FINISHED ? PageRecord() : StateRecord(c.lastState, DownloadDetail::kTimeout);
        // Whatever last record comes in, including a page, the dialog ends with Cancel.
        // OnEnd(false) clears the abort and leaves no page files behind.
        EXPECT_EQ(dialog.OnRecord(std::move(last)), Outcome::kEndCancel);
        dialog.OnEnd(false);
        EXPECT_FALSE(g_bAbortDownloads.load()) << "the next Update all must not start aborted";
        EXPECT_EQ(TempEntries(), std::vector<std::string>());
    }
}

// Checks that OnEnd leaves the abort alone while an item of the document is marked as updating.
TEST_F(DownloadContinueTest, TheWithdrawalLeavesTheAbortOfARunningUpdateAlone) {
    auto item = std::make_unique<CSekuro>();
    item->m_strName = "BASF";
    const ItemId id = doc.AppendItem(std::move(item));
    doc.MarkItemUpdating(id);
    form.OnCancel();
    form.OnRecord(StateRecord(DOWNLOAD_ABORTED));
    form.OnEnd(false);
    // The abort stays set while the item is marked as updating, and ClearItemUpdating then clears
    // it.
    EXPECT_TRUE(g_bAbortDownloads.load()) << "the list update still has to see it";
    doc.ClearItemUpdating(id);
    EXPECT_FALSE(g_bAbortDownloads.load());
}

TEST_F(DownloadContinueTest, AnErrorStaysOnScreenUntilCancelClosesAtOnce) {
    using Outcome = DownloadContinueForm::Outcome;
    // An error record keeps the dialog open and shows the message unchanged, and EndedWithError
    // lets Cancel close at once without setting the abort.
    EXPECT_EQ(form.OnRecord(StateRecord(DOWNLOAD_ERROR, DownloadDetail::kMessage)), Outcome::kStay);
    EXPECT_EQ(form.StatusText(), "line one\nline two") << "the message as it came";
    EXPECT_TRUE(form.EndedWithError());
    EXPECT_EQ(form.OnCancel(), Outcome::kEndCancel);
    EXPECT_FALSE(g_bAbortDownloads.load()) << "nothing left to abort";
}

}  // namespace
