// The main window on the offscreen platform: opening and closing portfolios, the save question, the
// command states while downloads run, dropped files, the progress pane and the stored layout.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <thread>

#include "kit/ui/ModalDialogs.h"
#include "list/ListColumns.h"
#include "platform/SafeFile.h"
#include "platform/ThreadRegistry.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "retrieval/ui/DlgRegExpSearch.h"
#include "shell/DialogNewVersionInfo.h"
#include "shell/FrameLayout.h"
#include "shell/Options.h"
#include "shell/UpToDateCheck.h"
#include "shell/ui/DlgNewVersionInfo.h"
#include "shell/ui/MainFrm.h"
#include "shell/ui/TextProgressCtrl.h"
#include "support/RegExpClock.h"
#include "support/Waits.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::FakeDialogs;
using tw::test::PumpUntil;

// A list view that records the commands it gets and refuses those it is told to.
class FakeListView : public IFrameListView {
public:
    // Reports a fixed count of three list rows in any context the frame asks it to fill, whatever
    // the document holds, so every test sees the same context.
    void FillCommandContext(FrameCommandContext& c) const override { c.listRows = 3; }
    // Records each id it is handed, handled or not, so a test can tell which commands reached the
    // list; it returns false only for the id set in `unhandled`, which lets a test drive the
    // frame's not-handled path.
    bool OnCommand(int id) override {
        received.push_back(id);
        return id != unhandled;
    }
    // Takes the frame's rule and can only narrow it: the id in `disabled` loses its enabled flag,
    // and any other id keeps the frame's state as given.
    CommandState CommandStateOf(int id, CommandState frameRule) const override {
        if (id == disabled) frameRule.enabled = false;
        return frameRule;
    }
    // The remaining hooks do nothing; these tests do not observe download results, view updates or
    // saved options through the list.
    void OnDownloadResult(std::unique_ptr<DownloadStatusRecord>) override {}
    void UpdateView(ItemId) override {}
    void SaveViewOptions() override {}

    // Ids in the order OnCommand got them, including the ones it reported as not handled.
    std::vector<int> received;
    // Id whose enabled flag CommandStateOf clears; while it stays 0, only an id equal to 0 would
    // be switched off.
    int disabled = 0;
    // Id for which OnCommand returns false.
    int unhandled = 0;
};

// Downloads window that only tracks whether it is shown; each ShowWindow call counts as one
// change, even when the visibility does not flip.
class FakeDownloadsWindow : public IDownloadsWindow {
public:
    void SetCaption(const std::string&) override {}
    // focusTaken is true only when the last call showed the window and asked for focus; a hide
    // sets it back to false.
    void ShowWindow(bool show, bool takeFocus) override {
        visible = show;
        ++changes;
        focusTaken = show && takeFocus;
    }
    bool IsWindowVisible() const override { return visible; }
    void EnableAbort(bool) override {}
    void TakeRecord(std::unique_ptr<DownloadStatusRecord>) override {}
    void Reset() override {}
    void SaveColumnWidths() override {}

    bool visible = false;
    bool focusTaken = false;
    // Number of ShowWindow calls, which lets a test check that one click toggles the window
    // exactly once.
    int changes = 0;
};

// Chart view that accepts and records every command it is handed, so a missing entry in `received`
// means the frame did not route that command here.
class FakeChartView : public IFrameChartView {
public:
    bool OnCommand(int id) override {
        received.push_back(id);
        return true;
    }
    CommandState CommandStateOf(int id, CommandState frameRule) const override {
        // Refuses kZoomIntoInterval whatever the frame's rule says; every other id passes through
        // unchanged.
        if (id == cmd::kZoomIntoInterval) frameRule.enabled = false;  // no interval marked
        return frameRule;
    }
    // No item is ever reported as shown in the chart.
    bool IsItemInChart(ItemId) const override { return false; }
    void UpdateView(ItemId) override {}
    void SaveSettings() override {}

    std::vector<int> received;
};

class MainFrameTest : public ::testing::Test {
protected:
    // Makes sure the test application exists before any widget is built, then writes depot.tkw
    // with three securities into the scratch registry's folder. Opening it gives five items: the
    // three securities plus the two a fresh portfolio already has (the cash account and the
    // investment history).
    MainFrameTest() {
        tw::test::TestApp();
        portfolio = tw::test::WriteFixturePortfolio(registry.Folder(), "depot.tkw", {"BASF", "Allianz", "Siemens"});
    }

    // Builds the window on the first call and reuses it afterwards; `updateMode` only counts on
    // that first call, so a test wanting the update mode must call Frame(true) before anything
    // else touches the frame. Resetting `frame` makes the next call build a new window over the
    // same document, options and registry, which tests use as a restart.
    CMainFrame& Frame(bool updateMode = false) {
        if (!frame) {
            CMainFrame::Context c;
            c.doc = &doc;
            c.options = &options;
            c.registry = &registry.Store();
            c.sink = sink;
            c.updateMode = updateMode;
            c.dialogs = &dialogs;
            c.programFolder = programFolder;
            // The context points at fixture members; `frame` is declared last, so it is destroyed
            // before the document, dialogs and registry it was given.
            frame = std::make_unique<CMainFrame>(c);
        }
        return *frame;
    }

    // Records of `jobs` quotation jobs announcing themselves, for items of the document.
    void Announce(int jobs) {
        // Each INITIALIZED record counts as one more running job, so Announce(2) leaves two jobs
        // that take two EndJob calls to end.
        for (int i = 0; i < jobs; ++i) Frame().OnDownloadStatus(Record(DOWNLOAD_INITIALIZED));
    }
    // Any end state closes a job; the error state is the default because the tests only care that
    // the job ended.
    void EndJob(int state = DOWNLOAD_ERROR) { Frame().OnDownloadStatus(Record(state)); }
    // Every record names the document's first item position as its job, so all jobs refer to the
    // same item and only the state drives the frame's counting.
    std::unique_ptr<DownloadStatusRecord> Record(int state) {
        auto r = std::make_unique<DownloadStatusRecord>();
        r->m_nState = state;
        r->m_nJobId = doc.GetFirstItemPosition();
        return r;
    }

    // Recomputes the command states before reading the action, so the answer reflects the frame's
    // current downloads and document rather than the last refresh.
    bool Enabled(int id) {
        Frame().UpdateCommandStates();
        return Frame().Action(id)->isEnabled();
    }

    // Sends a real close event instead of calling close(), so the result shows whether the frame
    // accepted or ignored it, for example after Cancel in the save question.
    bool Close() {
        QCloseEvent event;
        QApplication::sendEvent(&Frame(), &event);
        return event.isAccepted();
    }

    // Declared first, so the scratch folder and its settings outlive every other member that uses
    // them.
    tw::test::ScratchRegistry registry;
    // Left empty unless a test sets it before the first Frame() call; with no program folder the
    // help pages cannot be found.
    std::string programFolder;
    std::string portfolio;
    GeneralOptions options;
    FakeDialogs dialogs;
    // Shared, so records posted by a worker still have a sink to go to after the window has been
    // destroyed.
    std::shared_ptr<UiDownloadSink> sink = std::make_shared<UiDownloadSink>();
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, OpensAPortfolioWithItsTitleAndRemembersIt) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    // The "[*]" placeholder is shown by Qt only while the window-modified flag is set, and right
    // after opening that flag is clear.
    EXPECT_EQ(Frame().windowTitle().toStdString(), "depot.tkw[*] - Tickwise");
    EXPECT_FALSE(Frame().isWindowModified());
    EXPECT_EQ(doc.GetItemCount(), 5);
    ASSERT_FALSE(Frame().RecentFiles().Entries().empty());
    EXPECT_EQ(Frame().RecentFiles().Entries()[0], portfolio);
    std::string stored;
    // The opened path is also written to the settings as File1 under the recent-file key, not only
    // held in the in-memory list.
    EXPECT_TRUE(registry.Store().GetString(RecentFileList::DefaultKey(), "File1", stored));
    EXPECT_EQ(stored, portfolio);
    tw::test::MaybeGrab(Frame(), "main-frame");
}

TEST_F(MainFrameTest, NewPortfolioIsUntitledQuotes) {
    // A new portfolio has no file yet, so the title falls back to the name "Quotes".
    ASSERT_TRUE(Frame().NewDocument());
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Quotes[*] - Tickwise");
    EXPECT_EQ(doc.GetItemCount(), 2) << "the cash account and the investment history";
}

TEST_F(MainFrameTest, ADamagedFileIsReportedAndLeavesAFreshPortfolio) {
    const std::string bad = registry.Folder().File("bad.tkw");
    tw::test::WriteFileText(bad, "this is no portfolio at all, just some text that goes on");
    // A text file that is no portfolio fails to open, shows a message and leaves a fresh untitled
    // portfolio; the failed path is not added to the recent files.
    EXPECT_FALSE(Frame().OpenDocumentFile(bad));
    EXPECT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(doc.GetItemCount(), 2);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Quotes[*] - Tickwise");
    EXPECT_TRUE(Frame().RecentFiles().Entries().empty());
}

TEST_F(MainFrameTest, ClosingAsksToSaveOnlyAChangedPortfolio) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    // An unchanged portfolio closes without any save question.
    EXPECT_TRUE(Close());
    EXPECT_TRUE(dialogs.saveQuestions.empty());
}

TEST_F(MainFrameTest, SaveQuestionAnswers) {
    const auto before = std::filesystem::last_write_time(portfolio);
    const auto sizeBefore = std::filesystem::file_size(portfolio);
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    doc.AddItem(std::make_unique<CSekuro>());
    // Refresh the states so the window's modified flag reflects the item just added.
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().isWindowModified());

    // The fake dialogs hand out the scripted answers in order; Cancel makes the frame ignore the
    // close event and keeps the document modified.
    dialogs.saveAnswers = {IDocumentPrompts::kCancel};
    EXPECT_FALSE(Close()) << "Cancel keeps the window";
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(dialogs.saveQuestions.size(), 1u);
    // The question names the portfolio by its file name alone, not by its full path.
    EXPECT_EQ(dialogs.saveQuestions[0], "depot.tkw");

    dialogs.saveAnswers = {IDocumentPrompts::kYes};
    EXPECT_TRUE(Close());
    // Yes writes before closing; the file grows by the added item.
    EXPECT_GT(std::filesystem::file_size(portfolio), sizeBefore) << "the added item was saved";
    (void)before;
}

TEST_F(MainFrameTest, SaveAsProposesTheFileNameOnceWithItsExtension) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    // Each Save As records one path request; the opened file proposes its own name, the new
    // portfolio its title with ".tkw" added.
    Frame().ExecuteCommand(cmd::kFileSaveAs);
    ASSERT_TRUE(Frame().NewDocument());
    Frame().ExecuteCommand(cmd::kFileSaveAs);
    std::vector<std::string> proposed;
    for (const auto& request : dialogs.savePathRequests) proposed.push_back(request.suggested);
    EXPECT_EQ(proposed, (std::vector<std::string>{"depot.tkw", "Quotes.tkw"}));
}

TEST_F(MainFrameTest, APortfolioSavedThroughTheSaveQuestionJoinsTheRecentFiles) {
    ASSERT_TRUE(Frame().NewDocument());
    doc.AddItem(std::make_unique<CSekuro>());
    const std::string saved = registry.Folder().File("new.tkw");
    dialogs.saveAnswers = {IDocumentPrompts::kYes};
    // The Yes answer needs a path for the untitled portfolio, which the fake dialog takes from
    // `paths`.
    dialogs.paths = {saved};
    EXPECT_TRUE(Close());
    RecentFileList stored;
    // A fresh list loaded from the settings shows that the saved path was stored, not only kept in
    // the window.
    stored.Load(registry.Store());
    ASSERT_FALSE(stored.Entries().empty());
    EXPECT_EQ(stored.Entries()[0], saved);
}

TEST_F(MainFrameTest, SavingOverAFileChangedByAnotherProgramAsksAndNoKeepsIt) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    CSekuroDoc other;
    // A second document stands for another program: it rewrites the file behind the frame's back.
    ASSERT_TRUE(other.OnOpenDocument(portfolio));
    other.AddItem(std::make_unique<CSekuro>());
    ASSERT_TRUE(other.OnSaveDocument(portfolio));
    const auto theirs = tw::test::ScratchFolder::Read(portfolio);
    doc.SetModifiedFlag(true);
    // Answering No to the overwrite question leaves the other program's bytes in place and the
    // document still modified.
    dialogs.yesNoAnswer = false;
    Frame().ExecuteCommand(cmd::kFileSave);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].rfind("depot.tkw was changed by another program", 0), 0u) << dialogs.questions[0];
    EXPECT_EQ(tw::test::ScratchFolder::Read(portfolio), theirs);
    EXPECT_TRUE(doc.IsModified());

    // The save after an automatic update asks the same.
    options.AutoSaveAfterAutoUpdate = 1;
    // With AutoSaveAfterAutoUpdate on, one job that ends as finished triggers the save, which
    // checks the file the same way.
    Announce(1);
    EndJob(DOWNLOAD_FINISHED);
    ASSERT_EQ(dialogs.questions.size(), 2u) << "the auto-save asks too";
    EXPECT_EQ(dialogs.questions[1], dialogs.questions[0]);
    EXPECT_EQ(tw::test::ScratchFolder::Read(portfolio), theirs);
}

// The window's Save of a portfolio opened through a link writes the file the link leads to, save after save,
// and keeps the link's name in the title and the recent files; a save that fails says why.
TEST_F(MainFrameTest, SaveWritesWhereALinkLeadsAndAFailedSaveSaysWhy) {
    const std::string link = registry.Folder().File("mine.tkw");
    // The link's target is relative, so it resolves to depot.tkw in the same folder.
    std::filesystem::create_symlink("depot.tkw", link);
    ASSERT_TRUE(Frame().OpenDocumentFile(link));
    // Two rounds show that the first save did not replace the link with a plain file, so the
    // second still writes through it.
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        const auto size = std::filesystem::file_size(portfolio);
        doc.AddItem(std::make_unique<CSekuro>());
        Frame().ExecuteCommand(cmd::kFileSave);
        EXPECT_GT(std::filesystem::file_size(portfolio), size);
        EXPECT_EQ(std::filesystem::read_symlink(link), "depot.tkw");
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(Frame().windowTitle().toStdString(), "mine.tkw[*] - Tickwise");
        EXPECT_EQ(Frame().RecentFiles().Entries(), std::vector<std::string>{link});
    }
    EXPECT_TRUE(dialogs.questions.empty()) << "its own saves are no change by another program";
    // Messages of the document arrive through the event queue, so the queue is drained before
    // checking that none came.
    QCoreApplication::processEvents();  // messages of the document are shown once its work has returned
    EXPECT_TRUE(dialogs.messages.empty());

    const auto saved = tw::test::ScratchFolder::Read(portfolio);
    doc.AddItem(std::make_unique<CSekuro>());
    // Makes the first write step fail with EFBIG; the frame's message carries the reason, the file
    // keeps its last saved bytes and the document stays modified.
    tw::InjectFileFaultForTesting(tw::FileStep::write, 1, EFBIG);
    Frame().ExecuteCommand(cmd::kFileSave);
    tw::ClearFileFaultsForTesting();
    // The failure message is shown once the save's work has returned, so the test pumps events
    // until it appears.
    ASSERT_TRUE(PumpUntil([this] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Failed to save document. File too large."});
    EXPECT_EQ(tw::test::ScratchFolder::Read(portfolio), saved);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(MainFrameTest, ARecentFileThatIsGoneLeavesTheMenuForGood) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    const std::string other = tw::test::WriteFixturePortfolio(registry.Folder(), "other.tkw", {"Bayer"});
    ASSERT_TRUE(Frame().OpenDocumentFile(other));
    ASSERT_EQ(Frame().RecentFiles().Entries().size(), 2u);
    std::filesystem::remove(portfolio);
    // The newest file comes first in the list, so the first-opened portfolio sits at index 1;
    // choosing it after its file is gone drops it from the list.
    Frame().ExecuteCommand(cmd::kFileMruFirst + 1);  // the first portfolio, second in the list
    EXPECT_EQ(Frame().RecentFiles().Entries(), std::vector<std::string>{other});
    // Building a new window from the same settings shows that the removal was stored.
    frame.reset();  // the next start
    EXPECT_EQ(Frame().RecentFiles().Entries(), std::vector<std::string>{other});
}

TEST_F(MainFrameTest, SaveQuestionNoClosesWithoutWriting) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    const auto bytes = tw::test::ScratchFolder::Read(portfolio);
    doc.AddItem(std::make_unique<CSekuro>());
    // No closes the window without touching the file's bytes.
    dialogs.saveAnswers = {IDocumentPrompts::kNo};
    EXPECT_TRUE(Close());
    EXPECT_EQ(tw::test::ScratchFolder::Read(portfolio), bytes);
}

TEST_F(MainFrameTest, CommandStatesWhileDownloadsRun) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    EXPECT_TRUE(Enabled(cmd::kFileNew));
    EXPECT_TRUE(Enabled(cmd::kFileMruFirst));
    EXPECT_FALSE(Enabled(cmd::kAbortDownloads));
    EXPECT_TRUE(Enabled(cmd::kUpdateAll));
    // The insert command belongs to the list view, and with none attached it stays disabled.
    EXPECT_FALSE(Enabled(cmd::kInsertItem)) << "no list view yet";

    // With two jobs running, the file commands that would swap the portfolio are off and Abort is
    // on, while Save stays available.
    Announce(2);
    EXPECT_FALSE(Enabled(cmd::kFileNew));
    EXPECT_FALSE(Enabled(cmd::kFileOpen));
    EXPECT_FALSE(Enabled(cmd::kFileMruFirst));
    EXPECT_TRUE(Enabled(cmd::kAbortDownloads));
    EXPECT_TRUE(Enabled(cmd::kFileSave));

    // One of two jobs ending is not enough; the commands return only after the second ends.
    EndJob();
    EXPECT_FALSE(Enabled(cmd::kFileNew));
    EndJob();
    EXPECT_TRUE(Enabled(cmd::kFileNew));
    EXPECT_FALSE(Enabled(cmd::kAbortDownloads));
}

TEST_F(MainFrameTest, ADroppedFileIsRefusedWhileDownloadsRun) {
    ASSERT_TRUE(Frame().NewDocument());
    Announce(1);
    // The drop mixes a web address with a local portfolio file.
    const QList<QUrl> files = {QUrl(QStringLiteral("https://example.org/x.tkw")),
                               QUrl::fromLocalFile(QString::fromStdString(portfolio))};
    // While a job runs, the drop is accepted but no portfolio is opened: the item count stays at
    // two and one message mentions the running downloads.
    EXPECT_TRUE(Frame().OpenDroppedFiles(files));
    EXPECT_EQ(doc.GetItemCount(), 2) << "the portfolio was not swapped under the running job";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("downloaded"), std::string::npos);

    EndJob();
    // Once the job has ended, the same drop opens the local file, giving the five items of
    // depot.tkw.
    EXPECT_TRUE(Frame().OpenDroppedFiles(files));
    EXPECT_EQ(doc.GetItemCount(), 5) << "after the downloads the drop opens the file";
}

TEST_F(MainFrameTest, ProgressPaneCountsTheJobsOfAnUpdate) {
    ASSERT_TRUE(Frame().NewDocument());
    // Five announced jobs give "Update: 0/5"; each ended job raises the count and the bar's
    // position by one.
    Announce(5);
    CTextProgressCtrl* progress = Frame().ProgressControl();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Text().toStdString(), "Update: 0/5");
    for (int i = 0; i < 4; ++i) EndJob(DOWNLOAD_NOT_FOUND);
    EXPECT_EQ(progress->Text().toStdString(), "Update: 4/5");
    EXPECT_EQ(progress->Progress().Position(), 4);
    // The fifth end, whatever its state, completes the update: the text and bar are cleared and
    // both counters return to 0.
    EndJob(DOWNLOAD_ABORTED);
    EXPECT_EQ(progress->Text().toStdString(), "");
    EXPECT_EQ(progress->Progress().Position(), 0);
    EXPECT_EQ(Frame().Bookkeeping().Active(), 0);
    EXPECT_EQ(Frame().Bookkeeping().Started(), 0);
}

TEST_F(MainFrameTest, AClickOnTheProgressBarTogglesTheDownloadsWindowOnce) {
    FakeDownloadsWindow downloads;
    Frame().SetDownloadsWindow(&downloads);
    ASSERT_TRUE(Frame().NewDocument());
    // The first job shows the downloads window without taking focus.
    Announce(1);
    EXPECT_TRUE(downloads.visible);
    EXPECT_FALSE(downloads.focusTaken) << "shown by a download, not by the user";
    // The frame is shown and events processed so the progress bar has a real screen position for
    // mapToGlobal.
    Frame().show();
    QCoreApplication::processEvents();
    CTextProgressCtrl* bar = Frame().ProgressControl();
    ASSERT_NE(bar, nullptr);
    // Each press toggles the window exactly once: the first hides it, the second shows it again
    // and, since the user asked, gives it focus.
    for (bool visibleAfter : {false, true}) {
        const int before = downloads.changes;
        const QPointF at(3, 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        EXPECT_EQ(downloads.changes, before + 1);
        EXPECT_EQ(downloads.visible, visibleAfter);
    }
    EXPECT_TRUE(downloads.focusTaken) << "shown by the user, it comes to the front";
    // Detach the local downloads window before it goes out of scope, ahead of the fixture's frame.
    Frame().SetDownloadsWindow(nullptr);
}

TEST_F(MainFrameTest, TestDownloadsTouchNeitherCountsNorProgress) {
    ASSERT_TRUE(Frame().NewDocument());
    auto test = Record(DOWNLOAD_INITIALIZED);
    // A record marked as a report counts as a test download: no job is counted, no progress
    // control is created and the file commands stay enabled.
    test->m_bReport = true;
    Frame().OnDownloadStatus(std::move(test));
    EXPECT_EQ(Frame().Bookkeeping().Active(), 0);
    EXPECT_EQ(Frame().ProgressControl(), nullptr);
    EXPECT_TRUE(Enabled(cmd::kFileNew));
}

TEST_F(MainFrameTest, RecordsFromAWorkerReachTheWindowAndAreFreedOnceItHasGone) {
    ASSERT_TRUE(Frame().NewDocument());
    // Records are posted from another thread through the shared sink and reach the window only
    // through its event loop.
    std::thread worker([this] {
        for (int i = 0; i < 3; ++i) sink->Post(Record(DOWNLOAD_INITIALIZED));
    });
    worker.join();
    // Pumps at most 50 times, stopping as soon as all three records have been counted.
    for (int i = 0; i < 50 && Frame().Bookkeeping().Active() < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(Frame().Bookkeeping().Active(), 3);

    const std::string page = registry.Folder().File("page.tmp");
    tw::test::WriteFileText(page, "<html>");
    // Destroys the window while the sink lives on, so the next record has no window to go to.
    frame.reset();
    auto late = Record(DOWNLOAD_FINISHED);
    late->m_szFile = page;
    // The record owns its file, so freeing the record removes the file.
    late->SetOwnsFiles(true);
    sink->Post(std::move(late));
    // Checked right after Post without pumping events, so the record and its file are freed during
    // the Post call itself.
    EXPECT_FALSE(std::filesystem::exists(page)) << "a record for a gone window is freed with its files";
}

TEST_F(MainFrameTest, ViewOptionsAreSavedOnCloseButNotInTheUpdateMode) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    Frame().setGeometry(40, 50, 800, 600);
    Frame().show();
    QApplication::processEvents();
    const QList<int> sizes = Frame().Splitter()->sizes();
    // Gives the first pane 300 pixels and the second the rest, keeping the splitter's total width.
    Frame().Splitter()->setSizes({300, sizes.value(0) + sizes.value(1) - 300});
    EXPECT_TRUE(Close());
    // Placement is stored as left, top, right, bottom: 40 + 800 = 840 and 50 + 600 = 650; the
    // first pane's width goes to the list view's section.
    EXPECT_EQ(registry.Store().GetStringOr(MainWindowKey(), "Dimensions", ""), "40,50,840,650");
    EXPECT_EQ(registry.Store().GetInt(listview::ListViewSection(), "Dimensions", 0), 300);
}

TEST_F(MainFrameTest, UpdateModeLeavesTheStoredLayoutAlone) {
    // Builds the window in the update mode before the next line could build it in the normal mode.
    Frame(true);
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(Close()) << "the update mode never asks";
    EXPECT_TRUE(dialogs.saveQuestions.empty());
    // The default "none" coming back shows that no dimensions were written.
    EXPECT_EQ(registry.Store().GetStringOr(MainWindowKey(), "Dimensions", "none"), "none");
}

TEST_F(MainFrameTest, StoredPlacementHoldsOverThreeStarts) {
    // Stored right and bottom 730 and 540 give a 700 by 500 window at 30, 40.
    registry.Store().SetString(MainWindowKey(), "Dimensions", "30,40,730,540");
    registry.Store().SetDword(listview::ListViewSection(), "Dimensions", 200);
    // Three restarts, each closing and storing again, show that the placement reads back and is
    // written back unchanged, with no drift from one start to the next.
    for (int start = 1; start <= 3; ++start) {
        frame.reset();
        ASSERT_TRUE(Frame().NewDocument());
        Frame().show();
        QApplication::processEvents();
        EXPECT_EQ(Frame().geometry(), QRect(30, 40, 700, 500)) << "start " << start;
        EXPECT_EQ(Frame().Splitter()->sizes().value(0), 200) << "start " << start;
        EXPECT_TRUE(Close());
        EXPECT_EQ(registry.Store().GetStringOr(MainWindowKey(), "Dimensions", ""), "30,40,730,540") << "start " << start;
    }
}

TEST_F(MainFrameTest, PeriodicUpdateFollowsTheOption) {
    // Options set before the window is built start the periodic timer at construction with their
    // interval.
    options.Autoupdate = 1;
    options.UpdateIntervall = 15;
    EXPECT_TRUE(Frame().UpdateTimerActive());
    EXPECT_EQ(Frame().UpdateTimerMinutes(), 15);
    // A zero interval stops the timer.
    Frame().StartUpdateTimer(0);
    EXPECT_FALSE(Frame().UpdateTimerActive());
}

TEST_F(MainFrameTest, ExportServerSettingsWritesTheChosenFile) {
    const std::string script = registry.Folder().File("Server.reg");
    dialogs.paths = {script};
    // The export writes a settings script to the path the fake dialog returns.
    Frame().ExecuteCommand(cmd::kExportServerSettings);
    EXPECT_NE(tw::test::ReadFileText(script).find("REGEDIT4"), std::string::npos);
    EXPECT_TRUE(dialogs.messages.empty());

    // A path in a folder that does not exist makes the export fail with one message.
    dialogs.paths = {registry.Folder().File("no/such/folder/Server.reg")};
    Frame().ExecuteCommand(cmd::kExportServerSettings);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("could not be saved"), std::string::npos) << dialogs.messages[0];
}

TEST_F(MainFrameTest, AMissingHelpPageIsReported) {
    // With the empty program folder the FAQ page is missing, and the message names the file.
    Frame().ExecuteCommand(cmd::kHelpFaq);  // the test's frame has no program folder
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("FAQ.html"), std::string::npos);
}

TEST_F(MainFrameTest, TheWebPageTheAboutLinksAndHelpPagesReachTheDesktopOnlyThroughItsGate) {
    // Records what would be handed to the desktop instead of opening it.
    tw::test::DesktopRecorder desktop;
    const tw::test::ScratchFolder& dir = registry.Folder();
    const std::string launcher = "[Desktop Entry]\nType=Application\nExec=touch ran\n";
    tw::test::WriteFileText(dir.File("a.desktop"), launcher);
    // A help page that the settings' folder was made to hold in place of the program's.
    std::filesystem::create_directory(dir.File("help"));
    tw::test::WriteFileText(dir.File("help/FAQ.html"), launcher);
    programFolder = dir.Path();
    const tw::RegPath links = tw::RegPath::Root().Child("Links");
    const std::string refused =
        "Only web pages (http:// or https://) and local files that are no programs (file://) can be opened:\n";
    // Follows the About box's links as a click does.
    const auto clickAboutLinks = [this] {
        // Runs the script when a dialog named aboutDialog opens: it clicks each link label near
        // its left edge at mid-height, then accepts the dialog.
        tw::test::ModalScript script({{"aboutDialog", [](QDialog& d) {
                                           for (const char* name : {"webLink", "supportLink"}) {
                                               auto* link = d.findChild<QLabel*>(QString::fromUtf8(name));
                                               QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
                                           }
                                           d.accept();
                                       }}});
        Frame().ExecuteCommand(cmd::kAppAbout);
        // Exactly one About dialog opened per call.
        EXPECT_EQ(script.seen, std::vector<std::string>{"aboutDialog"});
    };

    // What a merged settings file may hold.
    registry.Store().SetString(links, "WebPage", "file://" + dir.File("a.desktop"));
    registry.Store().SetString(links, "SupportMail", "a@q.example?attach=/home/u/.ssh/id_rsa");
    Frame().ExecuteCommand(cmd::kWebPage);
    clickAboutLinks();
    Frame().ExecuteCommand(cmd::kHelpFaq);
    // Nothing reached the desktop; each of the four attempts produced a refusal naming the
    // address, and the mail address was turned into a mailto address with a subject added before
    // it was judged.
    EXPECT_EQ(desktop.opened, std::vector<std::string>{});
    EXPECT_EQ(dialogs.messages,
              (std::vector<std::string>{refused + "file://" + dir.File("a.desktop"),
                                        refused + "file://" + dir.File("a.desktop"),
                                        refused + "mailto:a@q.example?attach=/home/u/.ssh/id_rsa?subject=Tickwise",
                                        refused + "file://" + dir.File("help/FAQ.html")}));

    dialogs.messages.clear();
    registry.Store().SetString(links, "WebPage", "https://tickwise.example.org/");
    registry.Store().SetString(links, "SupportMail", "support@tickwise.example.org");
    // The FAQ passes once its file holds HTML under the same name, so the gate judges the file
    // itself, not only its name.
    tw::test::WriteFileText(dir.File("help/FAQ.html"), "<p>Questions</p>");
    Frame().ExecuteCommand(cmd::kWebPage);
    clickAboutLinks();
    Frame().ExecuteCommand(cmd::kHelpFaq);
    // In the second round all four attempts reach the desktop in the order they were made, and no
    // message is shown.
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"https://tickwise.example.org/", "https://tickwise.example.org/",
                                                        "mailto:support@tickwise.example.org?subject=Tickwise",
                                                        "file://" + dir.File("help/FAQ.html")}));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
}

TEST_F(MainFrameTest, TheDesktopIsHandedTheVeryFileThatWasChecked) {
    namespace fs = std::filesystem;
    tw::test::DesktopRecorder desktop;
    const tw::test::ScratchFolder& dir = registry.Folder();
    // top/sub leads to real/deep, so top/sub/.. is real; the desktop, which reads ".." by the name, would
    // open top's launcher.
    fs::create_directories(dir / "real/deep");
    // top/sub is a link to real/deep, so the file system resolves top/sub/../page.html to
    // real/page.html, while a purely textual reading would give top/page.html, which holds a
    // launcher.
    fs::create_directory(dir / "top");
    fs::create_directory_symlink(dir / "real/deep", dir / "top/sub");
    const std::string real = fs::canonical(dir / "real").string();
    tw::test::WriteFileText(real + "/page.html", "<p>1,23</p>");
    // A name with a non-ASCII letter and a literal "%20", which must reach the desktop as written,
    // not decoded to a space.
    tw::test::WriteFileText(real + "/Kurse ä 1%20.html", "<p>1,23</p>");
    tw::test::WriteFileText(dir.File("top/page.html"), "[Desktop Entry]\nType=Application\nExec=touch ran\n");
    // A relative address names a page in the working folder, and the desktop would open it from one of its own.
    struct InFolder {
        explicit InFolder(const std::string& folder) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(before); }
        const fs::path before = fs::current_path();
    } inReal(real);
    const tw::RegPath links = tw::RegPath::Root().Child("Links");
    for (const std::string& url : {"file://" + dir.File("top/sub/../page.html"),
                                   "file://" + real + "/Kurse ä 1%20.html", std::string("file://page.html")}) {
        registry.Store().SetString(links, "WebPage", url);
        Frame().ExecuteCommand(cmd::kWebPage);
    }
    std::vector<std::string> files;
    for (const std::string& opened : desktop.opened)
        files.push_back(QUrl(QString::fromStdString(opened)).toLocalFile().toStdString());
    // Only the first two addresses reach the desktop, each as the file that was actually checked;
    // the relative address is refused with a message.
    EXPECT_EQ(files, (std::vector<std::string>{real + "/page.html", real + "/Kurse ä 1%20.html"}));
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"Only web pages (http:// or https://) and local files that are no programs "
                                       "(file://) can be opened:\nfile://page.html"});
}

TEST_F(MainFrameTest, UpToDateQuestionOnlyWithAnUpdateAddress) {
    // With no date of a last check, a check is due.
    options.LastUpToDateCheck = tw::DateTime::NoDate();
    Frame().OfferUpToDateCheck();
    // Without an update address the frame offers no check at all.
    EXPECT_TRUE(dialogs.questions.empty()) << "no address: the check is off";

    registry.Store().SetString(UpdateSettingsKey(), "Address", "https://updates.example.org/tickwise/");
    dialogs.yesNoAnswer = false;
    Frame().OfferUpToDateCheck();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], kUpToDateQuestion);
    GeneralOptions stored;
    LoadOptions(stored, registry.Store());
    // Answering No stores the current date as the last check, so the stored day count is past
    // 2020-01-01.
    EXPECT_GT(stored.LastUpToDateCheck.GetDays(), tw::DateTime(2020, 1, 1).GetDays()) << "No is remembered";
    Frame().OfferUpToDateCheck();
    EXPECT_EQ(dialogs.questions.size(), 1u) << "not again for 50 days";
}

TEST_F(MainFrameTest, CheckForUpdatesWaitsForTheServerOnAWorkerWithTheBusyPointer) {
    registry.Store().SetString(UpdateSettingsKey(), "Address", "https://updates.example.org/tickwise/");
    std::atomic<bool> release{false};
    std::atomic<int> asked{0};
    // The frame is built here rather than through Frame(), because the server query has to be
    // replaced before construction; Frame() then returns this window.
    CMainFrame::Context c;
    c.doc = &doc;
    c.options = &options;
    c.registry = &registry.Store();
    c.sink = sink;
    c.dialogs = &dialogs;
    // Stands in for the server: blocks until the test releases it or the frame raises the abort
    // flag, then reports that the program is up to date.
    c.queryRelease = [&](const UpToDateCheckContext&, const std::atomic<bool>* abort) {
        ++asked;
        while (!release.load() && !abort->load()) std::this_thread::yield();
        UpToDateAnswer answer;
        answer.kind = UpToDateAnswer::UpToDate;
        answer.message = kUpToDateText;
        return answer;
    };
    frame = std::make_unique<CMainFrame>(c);
    ASSERT_TRUE(Frame().NewDocument());

    Frame().ExecuteCommand(cmd::kCheckForUpdates);
    EXPECT_TRUE(Frame().UpToDateCheckRunning()) << "the command returned while the server is asked";
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // A second request while the check runs does not start another query.
    Frame().ExecuteCommand(cmd::kCheckForUpdates);
    bool ticked = false;
    // A timer firing shows that the window's event loop keeps running during the check.
    QTimer::singleShot(0, &Frame(), [&ticked] { ticked = true; });
    ASSERT_TRUE(PumpUntil([&ticked] { return ticked; })) << "the window's events go on";
    EXPECT_TRUE(dialogs.messages.empty());

    release = true;
    // After release the answer comes back to the window: one message, and the busy pointer is
    // removed.
    ASSERT_TRUE(PumpUntil([this] { return !Frame().UpToDateCheckRunning(); }));
    EXPECT_EQ(asked.load(), 1) << "one check at a time";
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{kUpToDateText});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Closing while the server is asked stops the check.
    release = false;
    Frame().ExecuteCommand(cmd::kCheckForUpdates);
    // Closing raises the abort flag, so the blocked query returns and the check ends with the
    // close.
    EXPECT_TRUE(Close());
    EXPECT_FALSE(Frame().UpToDateCheckRunning());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainFrameTest, NewVersionDialogShowsTheReleaseTextAsPlainText) {
    UpdateSettings settings;
    settings.Address = "https://updates.example.org/tickwise/";
    // The release text contains markup that must be shown literally.
    DialogNewVersionInfo form("Version 2 <b>fixes</b>\nmany things", settings, DownloadOptions{});
    CDlgNewVersionInfo dialog(form, dialogs);
    auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("releaseText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), "Version 2 <b>fixes</b>\nmany things");
    // With an update address configured, the download button is enabled.
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("downloadButton"))->isEnabled());
    dialog.show();
    tw::test::MaybeGrab(dialog, "new-version");
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(MainFrameTest, ToolbarHasItsButtonsWithIcons) {
    Frame();
    auto* toolbar = Frame().findChild<QToolBar*>(QStringLiteral("toolbar"));
    ASSERT_NE(toolbar, nullptr);
    int buttons = 0;
    // Separators are skipped, so only the twenty command buttons are counted.
    for (QAction* a : toolbar->actions()) buttons += !a->isSeparator();
    EXPECT_EQ(buttons, 20);
    for (QAction* a : toolbar->actions()) {
        if (a->isSeparator()) continue;
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        // Each icon also provides a disabled-state image, used when its command is off.
        const QImage disabled = a->icon().pixmap(24, QIcon::Disabled).toImage();
        EXPECT_FALSE(disabled.isNull());
    }
    EXPECT_EQ(Frame().Action(cmd::kUpdateAll)->shortcut().toString().toStdString(), "Ctrl+U");
    // A screen reader names each button after its own command, not after a menu elsewhere.
    const std::pair<int, const char*> names[] = {{cmd::kAbortDownloads, "Abort downloads"},
                                                 {cmd::kComparisonLimits, "Comparison Limits"},
                                                 {cmd::kCompareAll, "Compare all"}};
    for (const auto& [id, name] : names) {
        QWidget* button = toolbar->widgetForAction(Frame().Action(id));
        ASSERT_NE(button, nullptr) << name;
        // A button with no accessible name of its own is judged by its action's text.
        EXPECT_EQ(button->accessibleName().isEmpty() ? Frame().Action(id)->text().toStdString()
                                                     : button->accessibleName().toStdString(),
                  name);
    }
}

// ---------------------------------------------------------------- close requests and modal dialogs

TEST_F(MainFrameTest, ACloseRequestWhileADialogIsOpenCancelsItAndClosesOnceItsLoopReturned) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::frameClosed, [&closed] { closed = true; });
    options.NumberDownloads = 5;
    QString dialogSeen;
    // Runs once the options dialog's loop has started: the close comes while the dialog is still
    // open.
    QTimer::singleShot(0, &Frame(), [&] {
        QWidget* sheet = QApplication::activeModalWidget();
        if (sheet) dialogSeen = sheet->objectName();
        // Typed but not confirmed when the close comes (a signal to stop, the update mode's end).
        if (auto* edit = sheet ? sheet->findChild<QLineEdit*>(QStringLiteral("numberDownloads")) : nullptr)
            edit->setText(QStringLiteral("9"));
        Frame().close();
        // The close is only requested inside the dialog's loop; the frame does not close there.
        EXPECT_FALSE(closed) << "not inside the dialog's loop";
        EXPECT_EQ(doc.GetItemCount(), 5);
    });
    // A fallback that rejects a still-open dialog after 20 seconds, so the test cannot hang.
    QTimer::singleShot(20000, &Frame(), [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(QDialog::Rejected);
    });
    Frame().ExecuteCommand(cmd::kOptions);
    EXPECT_EQ(dialogSeen.toStdString(), "optionsSheet");
    // Once ExecuteCommand returns, the document is still intact and the typed 9 was discarded
    // because the dialog was cancelled.
    EXPECT_FALSE(closed) << "the code after the dialog still has its document";
    EXPECT_EQ(doc.GetItemCount(), 5);
    EXPECT_EQ(options.NumberDownloads, 5) << "cancelled, not confirmed";
    // The requested close completes later from the event loop, with no modal session left open.
    ASSERT_TRUE(PumpUntil([&closed] { return closed; }));
    EXPECT_FALSE(tw::IsModalSessionOpen());
}

// A search that does not heed its stop (held here, as a rule that backtracks for minutes would be) cannot keep
// the program: closing the window cancels the test dialog, which asks the search to stop, waits a moment and lets
// the search go, so the document and the program end at once; the search ends on its own.
TEST_F(MainFrameTest, ClosingDuringASearchThatDoesNotStopLetsItGoAtOnce) {
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::frameClosed, [&closed] { closed = true; });
    const tw::test::ScratchFolder pages;
    for (const char* name : {"page.html", "semi.txt", "text.txt"}) tw::test::WriteFileText(pages.File(name), "Kurs: 12,50");
    CDlgRegExpSearch dialog(doc.GetDownloadThreads(), &Frame(), &dialogs);
    dialog.Form().m_strFiles = {pages.File("page.html"), pages.File("semi.txt"), pages.File("text.txt")};
    dialog.Form().m_strRegExp = "Kurs: [&quotation_close]";
    // Holds the search inside its regular-expression work for up to a minute.
    tw::test::RegExpClockGate gate(std::chrono::minutes(1));
    QElapsedTimer closing;
    // Starts the search from inside the dialog's loop, waits until the gate holds it, then closes
    // the window.
    QTimer::singleShot(0, &dialog, [&] {
        tw::test::Child<QPushButton>(dialog, "searchButton")->click();
        EXPECT_TRUE(gate.WaitUntilHeld(tw::test::kBound));
        closing.start();
        Frame().close();
    });
    // The close cancels the search dialog.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "closing cancels the dialog";
    ASSERT_TRUE(PumpUntil([&closed] { return closed; }));
    // Within two seconds, with room for a loaded machine; the window used to wait 10 s, and the program until
    // the search ended.
    EXPECT_LT(closing.elapsed(), 5000);
    // The document has no running threads left to wait for, while the held search still counts as
    // one stray thread.
    EXPECT_EQ(doc.GetDownloadThreads().Running(), 0u) << "nothing left for the document's end to wait for";
    EXPECT_EQ(tw::ThreadRegistry::Strays(), 1u) << "the search goes on, on what it owns";
    // Releases the search and waits for it to end, so no thread outlives the test.
    gate.Open();
    EXPECT_TRUE(tw::ThreadRegistry::WaitForStrays(tw::test::kBound));
    // Clear the global abort flag so later tests do not start with downloads aborted.
    g_bAbortDownloads = false;
}

TEST_F(MainFrameTest, AStopRequestOfTheUpdateModeEndsItWithoutFurtherMessageBoxes) {
    Frame(true);
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::frameClosed, [&closed] { closed = true; });
    Announce(1);
    // A stop with one job running first stops the job; the window waits for that job's record
    // before closing.
    Frame().StopRequested();
    EXPECT_FALSE(closed) << "the running job is stopped first";
    // A notification arriving after the stop is not turned into a message box.
    Frame().Notify("Could not update quotation for 'BASF'.", INotifier::kExclamation);
    EndJob(DOWNLOAD_ABORTED);
    EXPECT_TRUE(closed) << "the last job's end closes";
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.messages.empty()) << "nobody is asked to click a box after a stop";
    g_bAbortDownloads = false;
}

// With a tray, a job that does not heed the stop (its record never comes) cannot hold the update mode: it saves
// and closes a moment after the stop.
TEST_F(MainFrameTest, AStopRequestOfTheUpdateModeClosesEvenWhenAJobNeverEnds) {
    // The update mode with one job whose end record never comes.
    Frame(true);
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::frameClosed, [&closed] { closed = true; });
    Announce(1);
    QElapsedTimer stopping;
    stopping.start();
    Frame().StopRequested();
    EXPECT_FALSE(closed);
    // The window still closes on its own, within five seconds.
    ASSERT_TRUE(PumpUntil([&closed] { return closed; }));
    EXPECT_LT(stopping.elapsed(), 5000) << "a moment, with room for a loaded machine";
    // Clear the global abort flag so later tests do not start with downloads aborted.
    g_bAbortDownloads = false;
}

// ---------------------------------------------------------------- command routing

TEST_F(MainFrameTest, CommandsGoToTheirOwnerOnlyWhenItsOwnRuleAllowsThem) {
    FakeListView list;
    FakeChartView chart;
    Frame().SetListView(&list, nullptr);
    Frame().SetChartView(&chart, nullptr);
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));

    // The list disables kUpdateQuotation, so executing it delivers nothing, while kRefresh passes;
    // the disabled state also shows in Enabled.
    list.disabled = cmd::kUpdateQuotation;
    Frame().ExecuteCommand(cmd::kUpdateQuotation);
    Frame().ExecuteCommand(cmd::kRefresh);
    EXPECT_EQ(list.received, std::vector<int>{cmd::kRefresh}) << "the list's own rule is asked as the menus do";
    EXPECT_FALSE(Enabled(cmd::kUpdateQuotation));

    // Commands that only a context menu carries go by the same table.
    Frame().ExecuteCommand(cmd::kZoomOut);
    // kZoomOut reaches the chart; kZoomIntoInterval is refused by the chart's own rule.
    Frame().ExecuteCommand(cmd::kZoomIntoInterval);
    EXPECT_EQ(chart.received, std::vector<int>{cmd::kZoomOut});
    // Printing prints the chart.
    Frame().ExecuteCommand(cmd::kFilePrintDirect);
    EXPECT_EQ(chart.received.back(), cmd::kFilePrintDirect);

    tw::test::LogCapture log;
    // A command the list reports as not handled is written to the log with its number.
    list.unhandled = cmd::kDisplayQuotations;
    Frame().ExecuteCommand(cmd::kDisplayQuotations);
    EXPECT_TRUE(log.Contains("Command 32779 was not handled by the list view"));
    // Detach both local views before they go out of scope.
    Frame().SetChartView(nullptr, nullptr);
    Frame().SetListView(nullptr, nullptr);
}

TEST_F(MainFrameTest, AContextMenuOffersItsCommandsAsTheRulesSayAndRoutesThem) {
    FakeListView list;
    FakeChartView chart;
    Frame().SetListView(&list, nullptr);
    Frame().SetChartView(&chart, nullptr);
    ASSERT_TRUE(Frame().OpenDocumentFile(portfolio));
    // Builds a popup from the chart item menu; its actions are named "popup" plus the command id.
    const std::unique_ptr<QMenu> menu = Frame().CreatePopupMenu(tw::ChartItemMenu());
    QAction* zoomIn = menu->findChild<QAction*>(QStringLiteral("popup%1").arg(cmd::kZoomIntoInterval));
    QAction* zoomOut = menu->findChild<QAction*>(QStringLiteral("popup%1").arg(cmd::kZoomOut));
    QAction* update = menu->findChild<QAction*>(QStringLiteral("popup%1").arg(cmd::kUpdateQuotation));
    ASSERT_TRUE(zoomIn && zoomOut && update);
    EXPECT_EQ(zoomOut->text().toStdString(), "Zoom &Out");
    // States come from the same rules as the main commands, so the chart's refusal disables
    // zoom-in, and texts come from the menu's own entries.
    EXPECT_FALSE(zoomIn->isEnabled());
    EXPECT_EQ(update->text().toStdString(), "Upda&te quotation") << "the menu's own text";
    // Triggering routes each command to its owner: zoom-out to the chart, the quotation update to
    // the list.
    zoomOut->trigger();
    update->trigger();
    EXPECT_EQ(chart.received, std::vector<int>{cmd::kZoomOut});
    EXPECT_EQ(list.received, std::vector<int>{cmd::kUpdateQuotation});
    Frame().SetChartView(nullptr, nullptr);
    Frame().SetListView(nullptr, nullptr);
}

// ---------------------------------------------------------------- printing

TEST_F(MainFrameTest, PrintSetupChangesTheOnePrinterThatPrintingUses) {
    // The printer the frame prints with starts in landscape.
    QPrinter& printer = Frame().Printing().Printer();
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape) << "printing starts in landscape";
    QPrinter* shown = nullptr;
    // Handles whichever dialog the page set-up shows, sets portrait on the printer it edits and
    // accepts.
    QTimer::singleShot(0, &Frame(), [&shown] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || dialog->objectName() != QStringLiteral("pageSetupDialog")) return;
        // The page set-up of a system printer, or the print dialog where there is none.
        if (auto* setup = qobject_cast<QPageSetupDialog*>(dialog)) shown = setup->printer();
        if (auto* print = qobject_cast<QAbstractPrintDialog*>(dialog)) shown = print->printer();
        if (shown == nullptr) return;
        shown->setPageOrientation(QPageLayout::Portrait);
        static_cast<QDialog*>(dialog)->accept();
    });
    Frame().ExecuteCommand(cmd::kFilePrintSetup);
    // The dialog edited the frame's own printer, so the new orientation stays for later printing.
    EXPECT_EQ(shown, &printer);
    EXPECT_EQ(Frame().Printing().Printer().pageLayout().orientation(), QPageLayout::Portrait);
}

}  // namespace
