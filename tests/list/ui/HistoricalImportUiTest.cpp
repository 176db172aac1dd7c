// The historical import as a person runs it in the main window: Ctrl+R on a row, the source page, the
// import page loading its blocks from the loopback server, what was found, and the row with the
// imported quotations; the windows go on while the list is read, and a closing window does not wait for it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "list/ui/SekuroLView.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/TempFiles.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ImportDownload.h"
#include "retrieval/ServerSettings.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "support/RegExpClock.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::DateTime;
using tw::test::PumpUntil;

QWidget* WaitForDialog(const char* name) {
    QWidget* found = nullptr;
    PumpUntil([&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == QString::fromUtf8(name)) found = w;
        return found != nullptr;
    });
    return found;
}

QPushButton* Button(QWidget& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromUtf8(name));
}

class HistoricalImportUiTest : public ::testing::Test {
protected:
    HistoricalImportUiTest() {
        tw::test::TestApp();
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_temp.Path());
        tw::SetClockForTesting(&clock);
        g_bAbortDownloads = false;
    }
    ~HistoricalImportUiTest() override {
        frame.reset();
        server.Stop();
        doc.StopDownloadThreads();
        EXPECT_EQ(tw::test::ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
        tw::SetTempBaseForTesting("");
        tw::SetClockForTesting(nullptr);
    }

    CMainFrame& Frame() {
        if (!frame) {
            tw::test::FrameWithList made = tw::test::MakeFrameWithList(doc, options, registry.Store(), dialogs);
            frame = std::move(made.frame);
            view = made.view;
            frame->resize(1000, 600);
        }
        return *frame;
    }
    ItemId Find(const std::string& name) const {
        for (ItemId id : doc.GetItemIds())
            if (doc.GetItemName(id) == name) return id;
        return kNoItem;
    }

    // Imports the local list `path` into BASF with "Finish" on the source page: the import page loads the list
    // and reads it by itself. The reading is held by `gate`; `whileRead` is called once, from whichever event
    // loop runs then, with the import page, while the reading is held.
    ItemId ImportHeldList(const std::string& path, tw::test::RegExpClockGate& gate,
                          const std::function<void(QWidget& page)>& whileRead) {
        const ItemId basf = Find("BASF");
        view->SelectItems({basf});
        Frame().UpdateCommandStates();
        QTimer::singleShot(0, &Frame(), [&] {
            QWidget* source = WaitForDialog("importSourceDialog");
            ASSERT_NE(source, nullptr);
            source->findChild<QRadioButton*>(QStringLiteral("localSource"))->click();
            source->findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->setText(QString::fromStdString(path));
            Button(*source, "finishButton")->click();
        });
        QTimer ticker;
        bool called = false;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            auto* page = QApplication::activeModalWidget();
            if (called || page == nullptr || page->objectName() != QStringLiteral("importDialog") ||
                !gate.WaitUntilHeld(std::chrono::milliseconds(0)))
                return;
            called = true;
            whileRead(*page);
        });
        ticker.start(5);
        QTimer::singleShot(30000, &Frame(), [] {
            while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(QDialog::Rejected);
        });
        Frame().ExecuteCommand(cmd::kImportHistorical);
        EXPECT_TRUE(called) << "the windows went on while the list was read";
        return basf;
    }
    std::string LocalList() const {
        const std::string path = registry.Folder().File("basf.csv");
        tw::test::WriteFileText(path, "1-3-2021,1,2,0.5,1.5,100\n2-3-2021,1,2,0.5,2.5,100\n");
        return path;
    }

    tw::FixedClock clock{DateTime(2021, 3, 15, 23, 30, 0)};
    tw::test::ScratchFolder m_temp;
    tw::test::ScratchRegistry registry;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    tw::test::TestHttpServer server;
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
    CSekuroLView* view = nullptr;
};

TEST_F(HistoricalImportUiTest, CtrlROnARowWalksBothPagesAndTheRowShowsTheImportedQuotations) {
    // Thirty-day blocks over 1 January to 15 March 2021, each listing both of its ends.
    // The source page keeps the time of day of "now" for the end: late enough for the day's quotation.
    const DateTime begin(2021, 1, 1), end(2021, 3, 15, 23, 30, 0);
    const std::string pattern = "/hist?s=[&symbol]&a=[&day_begin].[&month_begin-1].[&year_begin]"
                                "&b=[&day_end].[&month_end-1].[&year_end]";
    for (const ImportBlock& b : PlanImportBlocks(begin, end, 30)) {
        std::string lines;
        for (DateTime d = b.begin; d <= b.end; d = d.AddDays(1)) {
            const int day = d.GetDayOfYear();
            lines += tw::FormatText("%i-%i-%i,%i.5,%i.5,%i.5,%i.25,1000\n", d.GetDay(), d.GetMonth(), d.GetYear(), day,
                                    day + 1, day - 1, day);
        }
        std::string target = ExpandTimeFramePlaceholders(pattern, b.begin, b.end);
        target.replace(target.find("[&symbol]"), 9, "BAS");
        server.SetResponse(target, tw::test::TestResponse::Ok(lines));
    }
    ImportServerSettings loopback;
    loopback.URL = server.Url(pattern + "[&chunk_30]");
    loopback.TAUSEND = "";
    loopback.DECIMAL = ".";
    loopback.RegExp = "[&day]-[&month]-[&year],[&quotation_open],[&quotation_high],[&quotation_low],"
                      "[&quotation_close],[&volume]";
    ASSERT_TRUE(SaveImportServerSettings("Loopback", loopback));

    ASSERT_TRUE(Frame().OpenDocumentFile(
        tw::test::WriteFixturePortfolio(registry.Folder(), "depot.tkw", {"BASF", "Allianz", "Siemens"})));
    Frame().show();
    QApplication::setActiveWindow(&Frame());
    const ItemId basf = Find("BASF");
    view->SelectItems({basf});
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    Frame().UpdateCommandStates();

    std::string sourceTitle, foundCount;
    // What was found is shown once the import page has read the list and closed, whichever loop runs then.
    QTimer foundDialog;
    QObject::connect(&foundDialog, &QTimer::timeout, [&] {
        QWidget* found = QApplication::activeModalWidget();
        if (!foundCount.empty() || found == nullptr || found->objectName() != QStringLiteral("importIntervalDialog"))
            return;
        foundCount = found->findChild<QLabel*>(QStringLiteral("countText"))->text().toStdString();
        tw::test::MaybeGrab(*found, "import-found");
        Button(*found, "okButton")->click();
    });
    foundDialog.start(5);
    QTimer::singleShot(0, &Frame(), [&] {
        QWidget* source = WaitForDialog("importSourceDialog");
        ASSERT_NE(source, nullptr);
        sourceTitle = source->windowTitle().toStdString();
        auto* templates = source->findChild<QComboBox*>(QStringLiteral("templateList"));
        const int loopbackRow = templates->findText(QStringLiteral("Loopback"));
        templates->setCurrentIndex(loopbackRow);
        emit templates->activated(loopbackRow);
        source->findChild<QDateEdit*>(QStringLiteral("beginDate"))->setDate(QDate(2021, 1, 1));
        source->findChild<QDateEdit*>(QStringLiteral("endDate"))->setDate(QDate(2021, 3, 15));
        QTimer::singleShot(0, &Frame(), [&] {
            QWidget* page = WaitForDialog("importDialog");
            ASSERT_NE(page, nullptr);
            Button(*page, "startButton")->click();
            ASSERT_TRUE(PumpUntil([&] { return Button(*page, "nextOkButton")->isVisible(); }));
            tw::test::MaybeGrab(*page, "import-loaded");
            Button(*page, "nextOkButton")->click();
        });
        Button(*source, "nextButton")->click();
    });
    QTimer::singleShot(30000, &Frame(), [] {
        while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(QDialog::Rejected);
    });
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    // The application would take Ctrl as still held by the next tests.
    QTest::keyRelease(view, Qt::Key_Control);

    EXPECT_EQ(sourceTitle, "Import historical quotations for \"BASF\"");
    EXPECT_EQ(foundCount, "76 quotations found:") << "74 days, the two shared block ends twice";
    const std::vector<CKurs> stored = doc.GetQuotationListCopy(basf);
    ASSERT_EQ(stored.size(), 74u);
    EXPECT_EQ(stored.back().m_dClose, 74.25);
    // The row shows the latest imported close.
    const int row = view->RowOf(basf);
    const int closeColumn = view->SectionOfColumn(3);
    EXPECT_EQ(view->Model().headerData(closeColumn, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
              "Last/Close");
    EXPECT_EQ(view->Model().index(row, closeColumn).data().toString().toStdString(), "74.25");
    EXPECT_TRUE(doc.IsModified());
}

// The list is read on a worker thread: while that reading is held the windows handle their events, the page
// says what it does and takes nothing but Cancel, and once it goes on the quotations are stored as before.
TEST_F(HistoricalImportUiTest, WhileTheListIsReadTheWindowsGoOnAndThenItsQuotationsAreStored) {
    ASSERT_TRUE(Frame().OpenDocumentFile(tw::test::WriteFixturePortfolio(registry.Folder(), "depot.tkw", {"BASF"})));
    tw::test::RegExpClockGate gate(tw::test::kBound);
    std::string status;
    std::vector<std::string> enabled;
    const ItemId basf = ImportHeldList(LocalList(), gate, [&](QWidget& page) {
        status = page.findChild<QPlainTextEdit*>(QStringLiteral("statusText"))->toPlainText().toStdString();
        for (QWidget* w : page.findChildren<QWidget*>())
            if ((qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) &&
                w->isVisible() && w->isEnabled() && !qobject_cast<QComboBox*>(w->parentWidget()))
                enabled.push_back(w->objectName().toStdString());
        tw::test::MaybeGrab(page, "import-reading");
        gate.Open();
    });
    EXPECT_EQ(status, "Importing quotations...\nPress \"Cancel\" to stop.");
    EXPECT_EQ(enabled, std::vector<std::string>{"cancelButton"});
    const std::vector<CKurs> stored = doc.GetQuotationListCopy(basf);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.back().m_dClose, 2.5);
    EXPECT_TRUE(doc.IsModified());
}

// As closing during the test dialog's search: the window cancels the import page, waits a moment for the
// reading, and lets it go when it does not end.
TEST_F(HistoricalImportUiTest, ClosingTheWindowWhileTheListIsReadLetsTheReadingGoAtOnce) {
    ASSERT_TRUE(Frame().OpenDocumentFile(tw::test::WriteFixturePortfolio(registry.Folder(), "depot.tkw", {"BASF"})));
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::frameClosed, [&closed] { closed = true; });
    tw::test::RegExpClockGate gate(std::chrono::minutes(1));
    QElapsedTimer closing;
    ImportHeldList(LocalList(), gate, [&](QWidget&) {
        closing.start();
        Frame().close();
    });
    ASSERT_TRUE(PumpUntil([&closed] { return closed; }));
    EXPECT_LT(closing.elapsed(), 5000) << "a moment, with room for a loaded machine";
    EXPECT_EQ(doc.GetDownloadThreads().Running(), 0u);
    EXPECT_EQ(tw::ThreadRegistry::Strays(), 1u) << "the reading goes on, on what it owns";
    gate.Open();
    EXPECT_TRUE(tw::ThreadRegistry::WaitForStrays(tw::test::kBound));
    g_bAbortDownloads = false;
}

TEST_F(HistoricalImportUiTest, ImportForAllItemsSelectsEveryRowAndOffersAllButTheCashAccount) {
    ASSERT_TRUE(Frame().OpenDocumentFile(
        tw::test::WriteFixturePortfolio(registry.Folder(), "depot.tkw", {"BASF", "Allianz"})));
    std::vector<std::string> titles;
    std::function<void()> cancelEach = [&] {
        QWidget* source = WaitForDialog("importSourceDialog");
        if (source == nullptr) return;
        titles.push_back(source->windowTitle().toStdString());
        QTimer::singleShot(0, &Frame(), [&] {
            QWidget* page = WaitForDialog("importDialog");
            if (page == nullptr) return;
            if (titles.size() < 2) QTimer::singleShot(0, &Frame(), cancelEach);
            Button(*page, "cancelButton")->click();
        });
        Button(*source, "nextButton")->click();
    };
    QTimer::singleShot(0, &Frame(), cancelEach);
    Frame().ExecuteCommand(cmd::kImportAllHistorical);
    EXPECT_EQ(view->List().SelectedItems().size(), 4u) << "every row, the built-in ones too";
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Import historical quotations for \"Allianz\"",
                                                "Import historical quotations for \"BASF\""}));
}

}  // namespace
