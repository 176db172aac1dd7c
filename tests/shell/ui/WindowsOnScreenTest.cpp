// Where the windows open on the screens of the test's platform: within the available area of the screen
// under their middle, where they were put wherever that fits. The suite runs on one desktop screen, and again
// on a small screen beside a larger one and on two screens at a scale of 2 (tests/CMakeLists.txt), so every
// case is measured against the screens there are.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/ui/SKPropertiesSheet.h"
#include "platform/Clock.h"
#include "resources/CommandIds.h"
#include "retrieval/ui/DlgConn.h"
#include "retrieval/ui/DlgServerProp.h"
#include "retrieval/ui/DlgWizard.h"
#include "retrieval/ui/DlgWizardUrl.h"
#include "shell/ExamplePortfolio.h"
#include "shell/FrameLayout.h"
#include "shell/ui/MainFrm.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::Child;
using tw::test::PumpUntil;

// Shows a window and lets the platform frame and expose it.
void ShowAndSettle(QWidget& w) {
    w.show();
    ASSERT_TRUE(PumpUntil([&] { return w.windowHandle() != nullptr && w.windowHandle()->isExposed(); }));
    QApplication::processEvents();
}

// How much a window's frame adds to its inside.
QSize FrameExtra(const QWidget& w) { return w.frameGeometry().size() - w.geometry().size(); }

// "left,top,right,bottom", as "Dimensions" holds a place.
std::string Dimensions(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.x() + r.width()) + "," +
           std::to_string(r.y() + r.height());
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class WindowsOnScreenTest : public ::testing::Test {
protected:
    WindowsOnScreenTest() {
        tw::SetClockForTesting(&clock);
        doc.OnNewDocument();
    }
    ~WindowsOnScreenTest() override {
        CloseMainWindow();
        tw::SetClockForTesting(nullptr);
    }

    CMainFrame& OpenMainWindow() {
        tw::test::FrameWithList made = tw::test::MakeFrameWithList(doc, options, registry.Store(), dialogs);
        frame = std::move(made.frame);
        CDlgConn::Context c;
        c.options = &options;
        c.registry = &registry.Store();
        downloads = std::make_unique<CDlgConn>(c, frame.get());
        frame->SetDownloadsWindow(downloads.get());
        EXPECT_TRUE(frame->NewDocument());
        ShowAndSettle(*frame);
        return *frame;
    }
    void CloseMainWindow() {
        if (!frame) return;
        frame->ExecuteCommand(cmd::kSaveViewOptions);
        doc.SetModifiedFlag(false);
        downloads.reset();
        frame.reset();
    }
    std::string StoredPlace() { return registry.Store().GetStringOr(MainWindowKey(), kDimensionsValue, ""); }

    tw::FixedClock clock{tw::DateTime(2024, 6, 12, 9, 0, 0)};
    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CDlgConn> downloads;
};

// The main window opens where "Dimensions" puts it when it fits the screen under its middle, else moved inside that
// screen's area and made smaller where it is larger; a first start leaves the place to the window system and
// takes a size that fits. "Dimensions" is written as the window stands when the view options are saved, and
// the next start opens there.
TEST_F(WindowsOnScreenTest, TheMainWindowOpensWhereItWasOrWithinItsScreen) {
    struct Case {
        std::string what;
        QRect asked;            // as "Dimensions" holds it; empty: none stored
        const QScreen* screen;  // where it belongs; null: where the window system puts it
    };
    const QScreen* first = QGuiApplication::screenAt(QPoint(0, 0));
    std::vector<Case> cases = {
        {"a first start", {}, nullptr},
        {"a place that fits", QRect(30, 40, 500, 400), first},
        // Its middle may lie between two screens: it goes to the one that holds the most of it.
        {"saved on a larger screen", QRect(191, 219, 900, 640), first},
    };
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        cases.push_back({"past the right and bottom edges of " + screen->name().toStdString(),
                         QRect(a.right() - 500, a.bottom() - 400, 900, 640), screen});
        cases.push_back({"past the left and top edges of " + screen->name().toStdString(),
                         QRect(a.left() - 200, a.top() - 100, 700, 500), screen});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asked.isEmpty()) {
            registry.Store().DeleteValue(MainWindowKey(), kDimensionsValue);
        } else {
            registry.Store().SetString(MainWindowKey(), kDimensionsValue, Dimensions(c.asked));
        }
        const QRect asked = c.asked.isEmpty() ? QRect(0, 0, 900, 640) : c.asked;
        CMainFrame& w = OpenMainWindow();
        const QSize extra = FrameExtra(w);
        const QRect area = (c.screen != nullptr ? c.screen : w.screen())->availableGeometry();
        const QRect opened = w.geometry();
        EXPECT_TRUE(area.contains(w.frameGeometry())) << Describe(w.frameGeometry()) << " on " << Describe(area);
        // Made smaller only where it is larger than the area, and no smaller than the area allows.
        EXPECT_EQ(opened.width(), std::min(asked.width(), area.width() - extra.width()));
        EXPECT_EQ(opened.height(), std::min(asked.height(), area.height() - extra.height()));
        const bool fits = area.contains(w.frameGeometry().translated(asked.topLeft() - opened.topLeft()));
        if (fits && !c.asked.isEmpty()) {
            EXPECT_EQ(opened, asked) << "where it was";
        }
        if (c.screen == first) tw::test::MaybeGrab(w, "main-window-" + c.what);
        CloseMainWindow();
        EXPECT_EQ(StoredPlace(), Dimensions(opened));
        EXPECT_EQ(OpenMainWindow().geometry(), opened) << "the next start";
        CloseMainWindow();
    }
}

// The Downloads window opens in the middle of its main window's screen at a size of its own, also where the
// widths of its columns stored before had grown past the screen; where the user then puts it, partly outside
// on purpose, it shows again, unless nothing of it is left on a screen.
TEST_F(WindowsOnScreenTest, TheDownloadsWindowOpensInTheMiddleOfItsScreen) {
    registry.Store().SetString(tw::RegPath::Root().Child("ConnectionDialog"), "Columns", "84,134,2000");
    for (const QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->availableGeometry();
        const QRect mainWindow(area.topLeft() + QPoint(20, 20), QSize(400, 300));
        registry.Store().SetString(MainWindowKey(), kDimensionsValue, Dimensions(mainWindow));
        OpenMainWindow().ExecuteCommand(cmd::kConnectionStatus);
        ShowAndSettle(*downloads);
        const QRect opened = downloads->frameGeometry();
        EXPECT_TRUE(area.contains(opened)) << Describe(opened) << " on " << Describe(area);
        // In the middle, to within the width of its frame.
        const QPoint off = opened.center() - area.center();
        EXPECT_LE(std::abs(off.x()) + std::abs(off.y()), FrameExtra(*downloads).width())
            << Describe(opened) << " on " << Describe(area);
        tw::test::MaybeGrab(*downloads, "downloads-on-" + screen->name().toStdString());

        const QPoint usersPlace(area.right() - opened.width() / 2, opened.top());
        downloads->move(usersPlace);
        frame->ExecuteCommand(cmd::kConnectionStatus);
        ASSERT_FALSE(downloads->isVisible());
        frame->ExecuteCommand(cmd::kConnectionStatus);
        ShowAndSettle(*downloads);
        EXPECT_EQ(downloads->pos(), usersPlace) << "where the user left it";

        // Left on no screen at all (its screen has gone), it comes back on its main window's.
        frame->ExecuteCommand(cmd::kConnectionStatus);
        downloads->move(-5000, -5000);
        frame->ExecuteCommand(cmd::kConnectionStatus);
        ShowAndSettle(*downloads);
        EXPECT_TRUE(area.contains(downloads->frameGeometry())) << Describe(downloads->frameGeometry());
        CloseMainWindow();
    }
}

// The item sheet grows as its pages are first shown, the Investment page the widest: opened by the right edge of its
// screen it moves left as it grows, and it is made smaller where it is larger than the screen; where the user
// has put it partly outside, it stays.
TEST_F(WindowsOnScreenTest, TheItemSheetStaysWithinItsScreenAsItsPagesMakeItGrow) {
    BuildExamplePortfolio(doc, "/opt/tickwise/examples", clock.Now());
    ItemId basf = kNoItem;
    for (ItemId id : doc.GetItemIds())
        if (doc.GetItemName(id) == "BASF") basf = id;
    ASSERT_NE(basf, kNoItem);
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
    const auto open = [&](const QScreen& screen, int fromRightEdge) {
        sheet.reset();
        form = std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, basf, KindOf(*doc.GetItem(basf)), -1},
                                               ReadItemSheetValues(*doc.GetItem(basf)), PageId::kGeneral);
        sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
        const QRect area = screen.availableGeometry();
        sheet->move(area.right() + 1 - fromRightEdge, area.top() + 10);
        ShowAndSettle(*sheet);
    };
    const auto showTab = [&](const char* caption) {
        QTabWidget& tabs = *sheet->Tabs();
        for (int i = 0; i < tabs.count(); ++i)
            if (tabs.tabText(i) == QString::fromUtf8(caption)) tabs.setCurrentIndex(i);
        ASSERT_EQ(tabs.tabText(tabs.currentIndex()), QString::fromUtf8(caption));
        QApplication::processEvents();
    };
    for (const QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->availableGeometry();
        open(*screen, 600);
        int widest = sheet->frameGeometry().width();
        for (const char* caption : {"General", "Quotations", "Investment"}) {
            SCOPED_TRACE(caption);
            const QRect before = sheet->frameGeometry();
            showTab(caption);
            const QRect now = sheet->frameGeometry();
            EXPECT_TRUE(area.contains(now)) << Describe(now) << " on " << Describe(area);
            EXPECT_GE(now.width(), std::min(widest, area.width())) << "it does not get narrower";
            widest = std::max(widest, now.width());
            // Moved no further than the screen's edge asks.
            EXPECT_EQ(now.left(), std::max(area.left(), std::min(before.left(), area.right() + 1 - now.width())));
            EXPECT_EQ(now.top(), std::max(area.top(), std::min(before.top(), area.bottom() + 1 - now.height())));
        }
        EXPECT_GT(widest, 600) << "the Investment page is wider than the General page";
        tw::test::MaybeGrab(*sheet, "item-sheet-on-" + screen->name().toStdString());

        open(*screen, 600);
        const QPoint usersPlace(area.right() - 200, sheet->pos().y());
        sheet->move(usersPlace);
        showTab("Investment");
        EXPECT_EQ(sheet->pos(), usersPlace) << "where the user put it";
    }
}

// The windows larger than a small screen, the template editor with its advanced part and the wizard's address
// page: opened over the main window on each screen, each lies wholly within that screen's area, its row of
// buttons too, and a field the keyboard reaches comes into view; where the screen has room for the size the
// window asks, it opens at that size, its fields without a scroll bar.
TEST_F(WindowsOnScreenTest, WindowsLargerThanTheScreenScrollTheirFieldsAndKeepTheirButtons) {
    const ItemId gold = doc.AppendItem(std::make_unique<CSekuro>());
    ServerPropForm editor(doc, gold, dialogs);
    struct Row {
        const char* window;
        std::function<std::unique_ptr<QDialog>(QWidget*)> open;
        std::function<void(QDialog&)> then;  // what the user does once it shows, when anything
        std::vector<const char*> buttons;
    };
    const std::vector<const char*> editorButtons = {"testButton", "saveAsButton", "helpButton", "okButton",
                                                    "cancelButton"};
    const Row rows[] = {
        {"template editor", [&](QWidget* p) { return std::make_unique<CDlgServerProp>(editor, p); }, nullptr,
         editorButtons},
        {"template editor, its advanced part shown",
         [&](QWidget* p) { return std::make_unique<CDlgServerProp>(editor, p); },
         [](QDialog& d) { Child<QPushButton>(d, "advancedToggle")->click(); }, editorButtons},
        {"wizard, address", [&](QWidget* p) { return std::make_unique<CDlgWizardUrl>(doc, p); }, nullptr,
         {"backButton", "downloadButton", "cancelButton"}},
        {"wizard, rule",
         [&](QWidget* p) { return std::make_unique<CDlgWizard>(doc.GetDownloadThreads(), p, &dialogs); }, nullptr,
         {"backButton", "nextButton", "cancelButton"}},
    };
    for (const QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->availableGeometry();
        registry.Store().SetString(MainWindowKey(), kDimensionsValue,
                                   Dimensions(QRect(area.topLeft() + QPoint(20, 20), QSize(400, 300))));
        CMainFrame& w = OpenMainWindow();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.window);
            std::unique_ptr<QDialog> d = row.open(&w);
            // A window sized by its own code asks for that size, any other for what its layout asks.
            const QSize asked = d->testAttribute(Qt::WA_Resized) ? d->size() : d->sizeHint();
            ShowAndSettle(*d);
            if (row.then) {
                const QSize before = d->size();
                row.then(*d);
                ASSERT_TRUE(PumpUntil([&] { return d->size() != before; }));
            }
            const QRect opened = d->frameGeometry();
            EXPECT_TRUE(area.contains(opened)) << Describe(opened) << " on " << Describe(area);
            for (const char* name : row.buttons) {
                QPushButton* b = Child<QPushButton>(*d, name);
                const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(area.contains(button) && d->geometry().contains(button))
                    << name << " at " << Describe(button) << " in " << Describe(d->geometry()) << " on "
                    << Describe(area);
            }
            auto* fields = d->findChild<QScrollArea*>();
            ASSERT_NE(fields, nullptr) << "its fields scroll";
            // Qt shows and hides scroll bars a moment after their range changes.
            const auto shown = [](const QScrollBar* bar) { return bar->isVisible() && bar->maximum() > 0; };
            ASSERT_TRUE(PumpUntil([&] {
                const QScrollBar* h = fields->horizontalScrollBar();
                const QScrollBar* v = fields->verticalScrollBar();
                return h->isVisible() == shown(h) && v->isVisible() == shown(v);
            }));
            const QSize wanted = row.then ? d->sizeHint() : asked;
            if (area.contains(QRect(opened.topLeft(), wanted + FrameExtra(*d)))) {
                EXPECT_EQ(d->size(), wanted) << "the size it asks where there is room";
                EXPECT_FALSE(fields->horizontalScrollBar()->isVisible() || fields->verticalScrollBar()->isVisible());
            }
            // Tab through the window, round to where it began.
            d->activateWindow();
            ASSERT_TRUE(PumpUntil([&] { return d->isActiveWindow() && QApplication::focusWidget() != nullptr; }));
            QWidget* first = QApplication::focusWidget();
            for (int press = 0; press < 40; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* field = QApplication::focusWidget();
                if (field == first) break;
                if (!fields->widget()->isAncestorOf(field)) continue;
                // As much of it as the view can show, from its start.
                const QRect view = fields->viewport()->rect();
                const QRect place(field->mapTo(fields->viewport(), QPoint(0, 0)), field->size());
                EXPECT_TRUE(view.contains(place.topLeft()) &&
                            view.intersected(place).size() == place.size().boundedTo(view.size()))
                    << field->objectName().toStdString() << " at " << Describe(place) << " in " << Describe(view);
            }
            tw::test::MaybeGrab(*d, "scrolling-" + std::string(row.window) + "-on-" + screen->name().toStdString());
            d.reset();
        }
        CloseMainWindow();
    }
}

}  // namespace
