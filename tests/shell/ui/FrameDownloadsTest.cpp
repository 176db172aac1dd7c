// The main window's end of the downloads on the offscreen platform: a real update through the loopback
// server feeding the Downloads window row by row, the window's caption and Abort button, the tray
// icon's tip and menu, and the periodic update's timer.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QCloseEvent>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "resources/CommandIds.h"
#include "retrieval/ui/DlgConn.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "shell/ui/TrayIcon.h"
#include "support/FileSizeLimit.h"
#include "support/TestHttpServer.h"
#include "support/ToolRunner.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::PumpUntil;
using tw::test::ScratchFolder;
using tw::test::TestResponse;

class FrameDownloadsTest : public ::testing::Test {
protected:
    FrameDownloadsTest() {
        tw::test::TestApp();
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        tw::SetTempBaseForTesting(m_temp.Path());
        g_bAbortDownloads = false;
    }
    ~FrameDownloadsTest() override {
        if (frame) frame->close();
        doc.StopDownloadThreads();
        window.reset();
        frame.reset();
        g_bAbortDownloads = false;
        tw::SetClockForTesting(nullptr);
        EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>())
            << "every page, kept page and viewer copy is gone with the window";
        tw::SetTempBaseForTesting("");
    }

    CMainFrame& Frame() {
        if (!frame) {
            CMainFrame::Context c;
            c.doc = &doc;
            c.options = &options;
            c.registry = &registry.Store();
            c.sink = sink;
            c.dialogs = &dialogs;
            frame = std::make_unique<CMainFrame>(c);
            CDlgConn::Context w;
            w.options = &options;
            w.registry = &registry.Store();
            w.onAbort = [this] { frame->ExecuteCommand(cmd::kAbortDownloads); };
            w.openFile = [this](const QUrl& url) {
                const std::string path = url.toLocalFile().toStdString();
                opened.push_back(path);
                openedText.push_back(tw::test::ReadFileText(path));
                return true;
            };
            window = std::make_unique<CDlgConn>(w, frame.get());
            frame->SetDownloadsWindow(window.get());
            frame->NewDocument();
        }
        return *frame;
    }

    ItemId AddItem(const std::string& name, const std::string& target) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = name;
        item->m_bDownload = 1;
        item->m_serverSettings.URL = server.Url(target);
        item->m_serverSettings.Text_before_Value = "Price:";
        item->m_serverSettings.Timeout = 30;
        return doc.AppendItem(std::move(item));
    }

    // Where the row of an item stands; "" when it has none.
    std::string Status(const std::string& name) const {
        const DownloadsList& rows = window->Rows();
        for (int i = 0; i < rows.RowCount(); ++i)
            if (rows.Row(i).itemName == name) return rows.Row(i).status;
        return {};
    }
    DownloadImage Image(const std::string& name) const {
        const DownloadsList& rows = window->Rows();
        for (int i = 0; i < rows.RowCount(); ++i)
            if (rows.Row(i).itemName == name) return rows.Row(i).image;
        return DownloadImage::kInitialized;
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < window->Rows().RowCount(); ++i) names.push_back(window->Rows().Row(i).itemName);
        return names;
    }
    bool UpdateEnded() {
        return PumpUntil([this] { return frame->Bookkeeping().Active() == 0 && !doc.IsAnyItemUpdating(); });
    }

    std::unique_ptr<DownloadStatusRecord> Record(int state) {
        auto r = std::make_unique<DownloadStatusRecord>();
        r->m_nState = state;
        r->m_nJobId = 999;
        r->m_szItemName = "Job";
        return r;
    }

    ScratchFolder m_temp;
    tw::test::ScratchRegistry registry;
    tw::test::TestHttpServer server;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    std::shared_ptr<UiDownloadSink> sink = std::make_shared<UiDownloadSink>();
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CDlgConn> window;
    std::vector<std::string> opened;
    std::vector<std::string> openedText;
};

TEST_F(FrameDownloadsTest, RowsOfARealUpdateFromStartToEnd) {
    options.ShowFileOnError = 1;
    Frame();
    TestResponse slow = TestResponse::Ok("Price: 12,50<!--" + std::string(25000, 'x') + "-->");
    slow.gate = "slow";
    slow.gateAfterBytes = 12000;
    server.SetResponse("/slow", slow);
    server.SetResponse("/missing", TestResponse::Status(404, "gone"));
    server.SetResponse("/broken", TestResponse::Ok("no price here"));
    const ItemId slowId = AddItem("Slow", "/slow");
    AddItem("Missing", "/missing");
    AddItem("Broken", "/broken");

    // Every row starts as "Initialized" at the end of the list.
    std::vector<std::string> inserted;
    QObject::connect(window->ListControl()->model(), &QAbstractItemModel::rowsInserted, window.get(),
                     [this, &inserted](const QModelIndex&, int first, int) {
                         inserted.push_back(window->Rows().Row(first).itemName + ":" + window->Rows().Row(first).status);
                     });
    Frame().ExecuteCommand(cmd::kUpdateAll);

    ASSERT_TRUE(PumpUntil([this] {
        return Status("Slow").rfind("Download 10 KB", 0) == 0 && !Status("Missing").empty() &&
               Status("Missing") != "Initialized" && Status("Broken").rfind("Error", 0) == 0;
    })) << Status("Slow") << " / " << Status("Missing") << " / " << Status("Broken");
    std::sort(inserted.begin(), inserted.end());
    EXPECT_EQ(inserted, (std::vector<std::string>{"Broken:Initialized", "Missing:Initialized", "Slow:Initialized"}));
    EXPECT_EQ(Status("Slow"), "Download 10 KB / 24 KB");
    EXPECT_EQ(Image("Slow"), DownloadImage::kDownloading);
    ASSERT_TRUE(PumpUntil([this] { return Status("Missing").rfind("Error", 0) == 0; }));
    EXPECT_EQ(Status("Missing"), "Error: File not found: /missing");
    EXPECT_EQ(Image("Missing"), DownloadImage::kFailed);
    EXPECT_EQ(Status("Broken"), "Error: Text not found!");
    EXPECT_TRUE(window->isVisible()) << "shown at the first job";
    EXPECT_EQ(window->windowTitle().toStdString(), "[Quotes] - Downloads");
    EXPECT_TRUE(window->AbortButton()->isEnabled());
    tw::test::MaybeGrab(*window, "downloads-window");

    // The page the extraction searched, as a private ".txt" copy, once.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].substr(opened[0].size() - 4), ".txt");
    EXPECT_EQ(openedText[0], "no price here");

    server.OpenGate("slow");
    ASSERT_TRUE(UpdateEnded());
    // The threads announce their jobs in any order.
    std::vector<std::string> failed = RowNames();
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (std::vector<std::string>{"Broken", "Missing"})) << "done rows go, failed rows stay";
    EXPECT_TRUE(window->isVisible()) << "failed rows keep it open";
    EXPECT_FALSE(window->AbortButton()->isEnabled());
    EXPECT_DOUBLE_EQ(doc.GetQuotationListCopy(slowId).back().m_dClose, 12.5);

    // Again, with the missing page now there: its failed row goes once it is done, the failed row of
    // the broken page is replaced by the new attempt's.
    server.SetResponse("/slow", TestResponse::Ok("Price: 13"));
    server.SetResponse("/missing", TestResponse::Ok("Price: 3"));
    Frame().ExecuteCommand(cmd::kUpdateAll);
    ASSERT_TRUE(UpdateEnded());
    EXPECT_EQ(RowNames(), std::vector<std::string>{"Broken"});
    EXPECT_EQ(Status("Broken"), "Error: Text not found!");
    ASSERT_EQ(opened.size(), 2u) << "the new attempt's page is shown too";
    EXPECT_NE(opened[1], opened[0]);

    // All well: the last row goes and the window hides itself.
    server.SetResponse("/broken", TestResponse::Ok("Price: 1"));
    Frame().ExecuteCommand(cmd::kUpdateAll);
    ASSERT_TRUE(UpdateEnded());
    EXPECT_EQ(window->Rows().RowCount(), 0);
    EXPECT_FALSE(window->isVisible());
}

// Update all of hundreds of items under a limit of address space that a thread for every item would pass: every
// item is updated, at most five pages at once. The limit binds a whole process, so the suite runs this case
// again in a child process under it; the pages come from this one.
TEST_F(FrameDownloadsTest, UpdateAllOfManyItemsEndsWellUnderALimitOfAddressSpace) {
    constexpr int kItems = 300;
    const char* pages = std::getenv("TW_PAGES_UNDER_AN_ADDRESS_SPACE_LIMIT");
    if (pages == nullptr) {
        TestResponse slow = TestResponse::Ok("Price: 2,50");
        slow.delay = std::chrono::milliseconds(20);
        for (int i = 0; i < kItems; ++i) server.SetResponse("/p" + std::to_string(i), slow);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        const tw::test::ToolResult r =
            tw::test::ToolProcess(self, {"--gtest_filter=FrameDownloadsTest.UpdateAllOfManyItemsEndsWellUnderALimitOfAddressSpace"},
                                  {"TW_PAGES_UNDER_AN_ADDRESS_SPACE_LIMIT=" + server.Url("/p")}, m_temp.Path(),
                                  {.addressSpaceLimit = rlim_t{4} << 30})
                .Wait();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
        EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(kItems));
        EXPECT_LE(server.MaxInFlight(), 5);
        return;
    }
    Frame();
    std::vector<ItemId> ids;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "Item " + std::to_string(i);
        item->m_bDownload = 1;
        item->m_serverSettings.URL = pages + std::to_string(i);
        item->m_serverSettings.Text_before_Value = "Price:";
        item->m_serverSettings.Timeout = 30;
        ids.push_back(doc.AppendItem(std::move(item)));
    }
    Frame().ExecuteCommand(cmd::kUpdateAll);
    ASSERT_TRUE(PumpUntil([this] { return frame->Bookkeeping().Active() == 0 && !doc.IsAnyItemUpdating(); },
                          std::chrono::minutes(2)));
    for (const ItemId id : ids) {
        const auto quotations = doc.GetQuotationListCopy(id);
        ASSERT_EQ(quotations.size(), 1u) << "item " << id;
        EXPECT_DOUBLE_EQ(quotations.back().m_dClose, 2.5);
    }
}

TEST_F(FrameDownloadsTest, APageThatBeginsAsALauncherIsNotShownAfterItsFailedExtraction) {
    options.ShowFileOnError = 1;
    Frame();
    server.SetResponse("/launcher", TestResponse::Ok("[Desktop Entry]\nType=Application\nExec=touch ran\n"));
    AddItem("Launcher", "/launcher");
    tw::test::LogCapture log;
    Frame().ExecuteCommand(cmd::kUpdateAll);
    ASSERT_TRUE(UpdateEnded());
    EXPECT_EQ(Status("Launcher"), "Error: Text not found!");
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_TRUE(log.Contains("is no page and was not opened")) << ::testing::PrintToString(log.Lines());
}

// Why an extraction failed can be long (a search that could not be made names its helper and what happened): the
// status wraps within its column, whole, rather than being cut, and wraps anew when the column's width changes,
// with the window's or with the column before it; a status of one line keeps a row of one line.
TEST_F(FrameDownloadsTest, AStatusThatSaysWhyAnExtractionFailedShowsWhole) {
    Frame();
    window->resize(460, 300);
    window->show();
    const std::string why =
        "RegExp search failed: the search helper program '/usr/local/libexec/tickwise/tw-match' could not be started "
        "(No such file or directory)!";
    for (const int state : {DOWNLOAD_INITIALIZED, DOWNLOAD_NOT_FOUND}) {
        auto failed = Record(state);
        failed->m_szExtractionError = why;
        window->TakeRecord(std::move(failed));
        auto other = Record(state);
        other->m_nJobId = 1000;
        other->m_szItemName = "Other";
        window->TakeRecord(std::move(other));
    }
    auto* list = window->findChild<QTreeView*>(QStringLiteral("downloadsList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list->model()->rowCount() == 2; }));
    ASSERT_EQ(list->model()->index(0, 2).data().toString().toStdString(),
              "Error: Quotation not found!! (" + why + ")");
    const int line = list->fontMetrics().height();
    const auto height = [&](int row) { return list->visualRect(list->model()->index(row, 2)).height(); };
    // At least as many lines as the status takes at its column's width, not at the list's.
    const int advance = list->fontMetrics().horizontalAdvance(list->model()->index(0, 2).data().toString());
    const auto whole = [&] {
        const int column = list->header()->sectionSize(2);
        return height(0) >= line * ((advance + column - 1) / column);
    };
    const auto shown = [&] {
        return std::to_string(height(0)) + " for lines of " + std::to_string(line) + " in a column of " +
               std::to_string(list->header()->sectionSize(2));
    };
    ASSERT_TRUE(PumpUntil(whole)) << shown();
    EXPECT_LT(height(1), 2 * line);
    // The user widens the column before it: the status wraps anew in what is left to it.
    list->header()->resizeSection(1, list->header()->sectionSize(1) + 100);
    EXPECT_TRUE(PumpUntil(whole)) << shown();
    const int narrow = height(0);
    window->resize(1200, 300);
    EXPECT_TRUE(PumpUntil([&] { return height(0) < narrow; })) << height(0);
}

// A page that could not be written (here past the file size limit, as on a full disk) says so in its row, and why.
TEST_F(FrameDownloadsTest, APageThatCouldNotBeWrittenSaysWhyInItsRow) {
    Frame();
    server.SetResponse("/large", TestResponse::Ok("Price: 1,00" + std::string(1 << 20, ' ')));
    AddItem("Large", "/large");
    {
        tw::test::FileSizeLimit limit(500 << 10);
        Frame().ExecuteCommand(cmd::kUpdateAll);
        ASSERT_TRUE(UpdateEnded());
    }
    EXPECT_EQ(Image("Large"), DownloadImage::kFailed);
    const QAbstractItemModel& shown = *window->ListControl()->model();
    ASSERT_EQ(shown.rowCount(), 1);
    EXPECT_EQ(shown.index(0, DownloadsList::kColumnStatus).data().toString().toStdString(),
              "Error: Could not write the downloaded file! (File too large)");
    QApplication::processEvents();  // the row grows to the lines of its status
    tw::test::MaybeGrab(*window, "downloads-page-not-written");
}

TEST_F(FrameDownloadsTest, AQuickUpdateLeavesTheKeyboardWithTheMainWindow) {
    Frame().show();
    Frame().activateWindow();
    ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == frame.get(); }));
    Frame().OnDownloadStatus(Record(DOWNLOAD_INITIALIZED));
    EXPECT_TRUE(window->isVisible());
    // A window system asked to show without activating leaves the focus where it is (the offscreen
    // platform activates every window it shows, so here the request itself is checked).
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating)) << "a download does not take the focus";
    Frame().OnDownloadStatus(Record(DOWNLOAD_FINISHED));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == frame.get(); }));

    // Shown by the user it has the focus; hiding itself gives it back to the main window.
    Frame().ExecuteCommand(cmd::kConnectionStatus);
    ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == window.get(); }));
    auto* hide = window->findChild<QPushButton*>(QStringLiteral("hideButton"));
    EXPECT_FALSE(hide->isDefault() || hide->autoDefault()) << "Enter does not hide it";
    Frame().OnDownloadStatus(Record(DOWNLOAD_INITIALIZED));
    Frame().OnDownloadStatus(Record(DOWNLOAD_FINISHED));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == frame.get(); }))
        << "the hidden window is not left the active one";
}

TEST_F(FrameDownloadsTest, AnEmptiedWindowStaysWhenItWasNotShownAutomatically) {
    options.DownloadStatus = 0;
    Frame().OnDownloadStatus(Record(DOWNLOAD_INITIALIZED));
    EXPECT_FALSE(window->isVisible()) << "never opens by itself";
    Frame().ExecuteCommand(cmd::kConnectionStatus);
    EXPECT_TRUE(window->isVisible());
    Frame().OnDownloadStatus(Record(DOWNLOAD_FINISHED));
    EXPECT_TRUE(window->isVisible()) << "stays visible and empty";
    EXPECT_EQ(window->Rows().RowCount(), 0);

    // Hide, then one click on the command brings it back.
    window->findChild<QPushButton*>(QStringLiteral("hideButton"))->click();
    EXPECT_FALSE(window->isVisible());
    Frame().ExecuteCommand(cmd::kConnectionStatus);
    EXPECT_TRUE(window->isVisible());
    Frame().ExecuteCommand(cmd::kConnectionStatus);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FrameDownloadsTest, AbortFromTheWindowChangesItsCaptionUntilTheLastJobEnds) {
    Frame().OnDownloadStatus(Record(DOWNLOAD_INITIALIZED));
    ASSERT_TRUE(window->AbortButton()->isEnabled());
    window->AbortButton()->click();
    EXPECT_TRUE(g_bAbortDownloads.load());
    EXPECT_EQ(window->windowTitle().toStdString(), "[Quotes] - Abort downloads...");
    EXPECT_FALSE(window->AbortButton()->isEnabled());
    Frame().ExecuteCommand(cmd::kConnectionStatus);  // hide
    Frame().ExecuteCommand(cmd::kConnectionStatus);  // show again while the abort is pending
    EXPECT_EQ(window->windowTitle().toStdString(), "[Quotes] - Abort downloads...");
    Frame().OnDownloadStatus(Record(DOWNLOAD_ABORTED));
    EXPECT_EQ(window->windowTitle().toStdString(), "[Quotes] - Downloads");
    EXPECT_FALSE(window->AbortButton()->isEnabled());
    EXPECT_EQ(Status("Job"), "Download aborted!");
}

TEST_F(FrameDownloadsTest, ColumnWidthsAreSavedWithTheViewOptionsAndRestored) {
    registry.Store().SetString(tw::RegPath::Root().Child("ConnectionDialog"), "Columns", "90,100");
    Frame();
    QHeaderView* header = window->ListControl()->header();
    EXPECT_EQ(header->sectionSize(0), 90);
    EXPECT_EQ(header->sectionSize(1), 100);
    header->resizeSection(1, 160);
    Frame().ExecuteCommand(cmd::kSaveViewOptions);
    const std::string saved =
        registry.Store().GetStringOr(tw::RegPath::Root().Child("ConnectionDialog"), "Columns", "");
    EXPECT_EQ(saved.substr(0, 7), "90,160,");
}

// Shown once a session and the program closed with its view options saved, the window opens at the same width
// and "Columns" stays as it was, session after session; a column the user widened or narrowed is stored and
// comes back as the user left it. "Columns" holds the three widths in the columns' order.
TEST_F(FrameDownloadsTest, TheWindowKeepsItsWidthAndItsColumnsSessionAfterSession) {
    const tw::RegPath key = tw::RegPath::Root().Child("ConnectionDialog");
    struct Session {
        int width = 0;
        std::vector<int> columns;
        std::string stored;
    };
    // One session: the window shown, what the user does to its columns, the view options saved on closing.
    const auto session = [&](const std::function<void(QHeaderView&)>& user) {
        Frame().ExecuteCommand(cmd::kConnectionStatus);
        EXPECT_TRUE(PumpUntil([&] { return window->isVisible(); }));
        QApplication::processEvents();
        QHeaderView& header = *window->ListControl()->header();
        Session s;
        s.width = window->width();
        if (user) user(header);
        for (int i = 0; i < 3; ++i) s.columns.push_back(header.sectionSize(i));
        Frame().ExecuteCommand(cmd::kSaveViewOptions);
        s.stored = registry.Store().GetStringOr(key, "Columns", "");
        window.reset();
        frame.reset();
        return s;
    };
    const Session first = session(nullptr);
    EXPECT_EQ(first.stored, std::to_string(first.columns[0]) + "," + std::to_string(first.columns[1]) + "," +
                                std::to_string(first.columns[2]));
    for (int round = 2; round <= 5; ++round) {
        const Session next = session(nullptr);
        EXPECT_EQ(next.width, first.width) << "session " << round;
        EXPECT_EQ(next.stored, first.stored) << "session " << round;
    }
    const Session changed = session([](QHeaderView& header) {
        header.resizeSection(0, header.sectionSize(0) - 20);
        header.resizeSection(1, header.sectionSize(1) + 60);
    });
    EXPECT_EQ(changed.columns[0], first.columns[0] - 20);
    EXPECT_EQ(changed.columns[1], first.columns[1] + 60);
    const Session after = session(nullptr);
    EXPECT_EQ(after.width, first.width);
    EXPECT_EQ(after.columns[0], changed.columns[0]) << "as the user left it";
    EXPECT_EQ(after.columns[1], changed.columns[1]) << "as the user left it";
    EXPECT_EQ(after.stored, changed.stored);
}

// A status column stored wider than the window (a window the user once widened, or a width an earlier version let
// grow) is narrowed to the window's edge when the window opens, so that a long status wraps within it rather than
// under a scroll bar; the widths the user gave the other columns stay, and what is saved is what was shown. Where
// those alone leave the status too little room, it keeps its default width and the list scrolls.
TEST_F(FrameDownloadsTest, AStatusColumnStoredWiderThanTheWindowFitsItWhenItOpens) {
    const tw::RegPath key = tw::RegPath::Root().Child("ConnectionDialog");
    // One session: the window shown with "Columns" as stored, something done to it, the view options saved.
    const auto session = [&](const std::string& stored, const std::function<void()>& user) {
        if (!stored.empty()) registry.Store().SetString(key, "Columns", stored);
        Frame().ExecuteCommand(cmd::kConnectionStatus);
        EXPECT_TRUE(PumpUntil([&] { return window->isVisible(); }));
        QApplication::processEvents();
        if (user) user();
    };
    const auto endSession = [&] {
        Frame().ExecuteCommand(cmd::kSaveViewOptions);
        const std::string saved = registry.Store().GetStringOr(key, "Columns", "");
        window.reset();
        frame.reset();
        return saved;
    };
    const auto shown = [&] {
        const QHeaderView& header = *window->ListControl()->header();
        return std::to_string(header.sectionSize(0)) + "," + std::to_string(header.sectionSize(1)) + "," +
               std::to_string(header.sectionSize(2));
    };
    const auto room = [&] { return window->ListControl()->viewport()->width(); };

    struct Case {
        const char* stored;
        int first;
        int second;
    };
    for (const Case c : {Case{"84,134,2287", 84, 134}, Case{"60,210,900", 60, 210}, Case{"84,134,148", 84, 134}}) {
        SCOPED_TRACE(c.stored);
        session(c.stored, nullptr);
        const QHeaderView& header = *window->ListControl()->header();
        EXPECT_EQ(header.sectionSize(0), c.first);
        EXPECT_EQ(header.sectionSize(1), c.second);
        EXPECT_EQ(header.length(), room()) << "the status column ends at the window's edge: " << shown();
        EXPECT_FALSE(window->ListControl()->horizontalScrollBar()->isVisible());
        const std::string widths = shown();
        EXPECT_EQ(endSession(), widths);
    }

    // Widened by the user in one session, the window opens at its own width in the next, the status within it.
    int width = 0;
    session("", [&] {
        width = window->width();
        window->resize(width + 900, window->height());
        QApplication::processEvents();
    });
    const std::string wide = endSession();
    session("", nullptr);
    EXPECT_EQ(window->width(), width);
    EXPECT_EQ(window->ListControl()->header()->length(), room()) << wide << " shown as " << shown();
    endSession();

    // Columns before it that alone fill the window keep their widths; the status keeps its default one beside them.
    session("300,400,600", nullptr);
    EXPECT_EQ(shown(), "300,400,148");
    EXPECT_EQ(endSession(), "300,400,148");
}

TEST_F(FrameDownloadsTest, TrayTipsMenuAndDoubleClick) {
    std::unique_ptr<QSystemTrayIcon> tray = CreateTrayIcon(Frame(), std::string(200, 'p'));
    EXPECT_EQ(tray->toolTip().size(), 127);
    QMenu* menu = tray->contextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* status = menu->actions()[0];
    QAction* close = menu->actions()[1];
    EXPECT_EQ(status->text().toStdString(), "Connection &status...");
    EXPECT_EQ(close->text().toStdString(), "&Close");
    emit menu->aboutToShow();
    EXPECT_FALSE(close->isEnabled()) << "nothing to close yet";

    Frame().OnDownloadStatus(Record(DOWNLOAD_INITIALIZED));
    auto second = Record(DOWNLOAD_INITIALIZED);
    second->m_nJobId = 1000;
    Frame().OnDownloadStatus(std::move(second));
    EXPECT_EQ(tray->toolTip().toStdString(), "Quotes (2 Downloads)");
    Frame().OnDownloadStatus(Record(DOWNLOAD_ERROR));
    EXPECT_EQ(tray->toolTip().toStdString(), "Quotes (1 Download)");
    emit menu->aboutToShow();
    EXPECT_TRUE(close->isEnabled());

    const qint64 iconBefore = tray->icon().cacheKey();
    close->trigger();
    EXPECT_TRUE(g_bAbortDownloads.load());
    EXPECT_NE(tray->icon().cacheKey(), iconBefore) << "the aborted icon";
    emit menu->aboutToShow();
    EXPECT_FALSE(close->isEnabled()) << "an abort is pending";
    auto last = Record(DOWNLOAD_ABORTED);
    last->m_nJobId = 1000;
    Frame().OnDownloadStatus(std::move(last));
    EXPECT_EQ(tray->toolTip().toStdString(), "Quotes (Finished)");

    window->hide();
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window->isVisible());
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible()) << "a single click does nothing";
    status->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FrameDownloadsTest, UpdateAllRestartsTheTimerOnlyWhileAutoupdateIsSet) {
    options.Autoupdate = 1;
    options.UpdateIntervall = 15;
    EXPECT_TRUE(Frame().UpdateTimerActive());
    options.UpdateIntervall = 30;
    Frame().ExecuteCommand(cmd::kUpdateAll);
    EXPECT_TRUE(Frame().UpdateTimerActive());
    EXPECT_EQ(Frame().UpdateTimerMinutes(), 30) << "restarted with the interval of now";

    options.Autoupdate = 0;
    Frame().StartUpdateTimer(0);
    Frame().ExecuteCommand(cmd::kUpdateAll);
    EXPECT_FALSE(Frame().UpdateTimerActive()) << "Update all never starts the periodic update";
}

TEST_F(FrameDownloadsTest, ATimerThatCannotRunSaysSoAndStaysOff) {
    options.Autoupdate = 1;
    Frame().StartUpdateTimer(20);
    ASSERT_TRUE(Frame().UpdateTimerActive());
    Frame().StartUpdateTimer(40000);  // beyond what a timer can count in milliseconds
    EXPECT_FALSE(Frame().UpdateTimerActive());
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Timer error!"});
    Frame().StartUpdateTimer(-5);
    EXPECT_FALSE(Frame().UpdateTimerActive());
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(FrameDownloadsTest, ATickRunsUpdateAllOnlyWithinTheDailyWindow) {
    server.SetResponse("/q", TestResponse::Ok("Price: 5"));
    options.Autoupdate = 1;
    Frame();
    AddItem("Ticked", "/q");
    tw::FixedClock clock(tw::DateTime(2026, 12, 14, 18, 31, 0));
    tw::SetClockForTesting(&clock);
    Frame().OnUpdateTimer();
    EXPECT_FALSE(doc.IsAnyItemUpdating()) << "18:31 is after the window";
    clock.Set(tw::DateTime(2026, 12, 14, 18, 30, 0));
    Frame().OnUpdateTimer();
    EXPECT_TRUE(doc.IsAnyItemUpdating()) << "18:30:00 is its last moment";
    ASSERT_TRUE(UpdateEnded());
    EXPECT_EQ(server.RequestCount("/q"), 1u);
}

}  // namespace
