// Where the windows open on the screens of the test's platform: within the available area of the screen
// under their middle, to the device pixel, where they were put wherever that fits. The suite runs on one
// desktop screen, and again on a small screen beside a larger one, on two screens at a scale of 2, on two at a
// scale of 1.5 and on two very low screens (tests/CMakeLists.txt), so every case is measured against the
// screens there are.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <cmath>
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

std::string Describe(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

bool IsFractional(const QScreen& screen) {
    return screen.devicePixelRatio() != std::floor(screen.devicePixelRatio());
}

// A window's frame and the available area of `screen` in device pixels, as the platform puts the window: its
// inside at the device pixel nearest its place, counted from the screen's origin, and of the nearest device
// size; the frame's device pixels told in logical ones, rounded. The area's logical pixels hold its whole
// device pixels.
struct OnDevice {
    QRect frame;
    QRect area;
    bool Across() const { return frame.left() >= area.left() && frame.right() <= area.right(); }
    bool Down() const { return frame.top() >= area.top() && frame.bottom() <= area.bottom(); }
    bool Within() const { return Across() && Down(); }
};

OnDevice ToDevice(const QWidget& w, const QRect& inside, const QScreen& screen) {
    const double scale = screen.devicePixelRatio();
    const QPoint origin = screen.geometry().topLeft();
    const QRect area = screen.availableGeometry();
    const QMargins m = w.windowHandle()->frameMargins();
    const auto place = [&](int p, int o) { return o + qRound((p - o) * scale); };
    const auto end = [&](int p, int o) { return o + static_cast<int>(std::floor((p - o) * scale)); };
    const QPoint at(place(inside.x(), origin.x()), place(inside.y(), origin.y()));
    const QRect frame = QRect(at, QSize(qRound(inside.width() * scale), qRound(inside.height() * scale)))
                            .marginsAdded(QMargins(qRound(m.left() * scale), qRound(m.top() * scale),
                                                   qRound(m.right() * scale), qRound(m.bottom() * scale)));
    const QPoint start(place(area.x(), origin.x()), place(area.y(), origin.y()));
    return {frame, QRect(start, QPoint(end(area.x() + area.width(), origin.x()) - 1,
                                       end(area.y() + area.height(), origin.y()) - 1))};
}

bool LiesWithinOnDevice(const QWidget& w, const QRect& inside, const QScreen& screen) {
    return ToDevice(w, inside, screen).Within();
}

// What a window system that keeps to the resize steps Qt tells it makes of the window's size: at a fractional
// scale Qt tells a step of a logical pixel in whole device pixels (2 at 1.5), counted from the window's base size
// or, where it has none, its minimum, and a size between two steps is cut to the step below.
QSize SizeOnResizeSteps(const QWidget& w) {
    const double scale = w.windowHandle()->devicePixelRatio();
    const int step = qRound(scale);
    const QSize base = w.baseSize().isEmpty() ? w.minimumSize() : w.baseSize();
    const auto cut = [&](int length, int from) {
        const int asked = qRound(length * scale), start = qRound(from * scale);
        return qRound((asked < start ? asked : start + (asked - start) / step * step) / scale);
    };
    return {cut(w.width(), base.width()), cut(w.height(), base.height())};
}

// As much of a field as its view can show, from its start.
bool ShowsInView(const QScrollArea& fields, const QWidget& field) {
    const QRect view = fields.viewport()->rect();
    const QRect place(field.mapTo(fields.viewport(), QPoint(0, 0)), field.size());
    return view.contains(place.topLeft()) && view.intersected(place).size() == place.size().boundedTo(view.size());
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
        const QScreen& screen = c.screen != nullptr ? *c.screen : *w.screen();
        const QRect area = screen.availableGeometry();
        const QRect opened = w.geometry();
        EXPECT_TRUE(area.contains(w.frameGeometry())) << Describe(w.frameGeometry()) << " on " << Describe(area);
        EXPECT_TRUE(LiesWithinOnDevice(w, opened, screen)) << Describe(opened) << " on " << Describe(area);
        // Made smaller only where it is larger than the area, and no smaller than the area allows: at a
        // fractional scale the area and the frame end within a logical pixel each.
        const int rounding = IsFractional(screen) ? 2 : 0;
        const QSize most(std::min(asked.width(), area.width() - extra.width()),
                         std::min(asked.height(), area.height() - extra.height()));
        EXPECT_TRUE(opened.width() <= most.width() && opened.width() >= most.width() - rounding)
            << opened.width() << " for " << most.width();
        EXPECT_TRUE(opened.height() <= most.height() && opened.height() >= most.height() - rounding)
            << opened.height() << " for " << most.height();
        if (!c.asked.isEmpty() && LiesWithinOnDevice(w, asked, screen)) {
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
        EXPECT_TRUE(LiesWithinOnDevice(*downloads, downloads->geometry(), *screen));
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

// A window that shows maximised is the window system's: the rule moves it nowhere, neither where it stands nor
// where it goes back to when the user restores it, though that place lies partly outside the screen.
TEST_F(WindowsOnScreenTest, AMaximisedWindowIsLeftToTheWindowSystem) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect stored(area.right() - 300, area.bottom() - 200, 900, 640);
    registry.Store().SetString(MainWindowKey(), kDimensionsValue, Dimensions(stored));
    tw::test::FrameWithList made = tw::test::MakeFrameWithList(doc, options, registry.Store(), dialogs);
    frame = std::move(made.frame);
    EXPECT_TRUE(frame->NewDocument());
    frame->setWindowState(Qt::WindowMaximized);
    ShowAndSettle(*frame);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(Describe(frame->normalGeometry()), Describe(stored));
}

// Where the rule placed a dialog, the place is not the dialog's own: a dialog wider than its screen, made
// smaller to fit, is centred over its parent again when it shows again after the parent moved. A window that
// the window system placed partly outside is moved inside once it is framed.
TEST_F(WindowsOnScreenTest, APlaceTheRuleOrTheWindowSystemGaveIsNotTheWindowsOwn) {
    const QScreen& screen = *QGuiApplication::primaryScreen();
    const QRect area = screen.availableGeometry();
    registry.Store().SetString(MainWindowKey(), kDimensionsValue,
                               Dimensions(QRect(area.left() + 20, area.top() + 20, 400, 250)));
    CMainFrame& w = OpenMainWindow();
    QDialog dialog(&w);
    dialog.resize(area.width() + 100, 150);
    const auto centredOverParent = [&] {
        const QPoint off = dialog.frameGeometry().center() - w.frameGeometry().center();
        return std::abs(off.y()) <= FrameExtra(dialog).height();
    };
    ShowAndSettle(dialog);
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << Describe(dialog.frameGeometry());
    EXPECT_TRUE(centredOverParent()) << Describe(dialog.frameGeometry()) << " over " << Describe(w.frameGeometry());
    dialog.hide();
    w.move(area.left() + 20, area.bottom() - 270);
    ShowAndSettle(dialog);
    EXPECT_TRUE(centredOverParent()) << Describe(dialog.frameGeometry()) << " over " << Describe(w.frameGeometry());

    QWidget placed(nullptr, Qt::Window);
    placed.resize(400, 300);
    placed.winId();
    placed.windowHandle()->setPosition(area.left() - 100, area.top() + 40);
    ShowAndSettle(placed);
    EXPECT_TRUE(LiesWithinOnDevice(placed, placed.geometry(), screen)) << Describe(placed.frameGeometry());
    EXPECT_EQ(Describe(placed.size()), "400x300");
}

// The item sheet grows as its pages are first shown, the Investment page the widest: opened by the right edge of its
// screen it moves left as it grows, and it is made smaller where it is larger than the screen. On a screen lower
// than its minimum it keeps its title bar on the screen, and is still moved inside on each side where it fits.
// Where the user has put it partly outside, it stays.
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
        const int rounding = IsFractional(*screen) ? 2 : 0;
        open(*screen, 600);
        int widest = sheet->frameGeometry().width();
        for (const char* caption : {"General", "Quotations", "Investment"}) {
            SCOPED_TRACE(caption);
            const QRect before = sheet->frameGeometry();
            showTab(caption);
            const QRect now = sheet->frameGeometry();
            const OnDevice device = ToDevice(*sheet, sheet->geometry(), *screen);
            const QSize least = sheet->minimumSize() + FrameExtra(*sheet);
            EXPECT_TRUE(area.contains(now.topLeft())) << "its title bar, at " << Describe(now);
            if (least.width() <= area.width()) {
                EXPECT_TRUE(device.Across()) << Describe(now) << " on " << Describe(area);
            }
            if (least.height() <= area.height()) {
                EXPECT_TRUE(device.Down()) << Describe(now) << " on " << Describe(area);
            }
            EXPECT_GE(now.width(), std::min(widest, area.width()) - rounding) << "it does not get narrower";
            widest = std::max(widest, now.width());
            // Moved no further than the screen's edge asks: a logical pixel back would reach past it.
            EXPECT_LE(now.left(), before.left());
            if (now.left() != before.left()) {
                EXPECT_FALSE(ToDevice(*sheet, sheet->geometry().translated(1, 0), *screen).Across());
            }
            EXPECT_LE(now.top(), before.top());
            if (now.top() != before.top()) {
                EXPECT_FALSE(ToDevice(*sheet, sheet->geometry().translated(0, 1), *screen).Down());
            }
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
// buttons too, and a field the keyboard reaches comes into view, as does the one the user is in as a part of
// the window opens. Where the screen has room for the size the window asks, it opens at that size, its fields
// without a scroll bar, also once the window system has kept it to its resize steps; where it has not, a
// scroll bar shows only the way the screen has no more room.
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
         [](QDialog& d) {
             // The user goes to the button, which scrolls into view, and presses Space.
             auto* toggle = Child<QPushButton>(d, "advancedToggle");
             toggle->setFocus(Qt::TabFocusReason);
             QApplication::processEvents();
             QTest::keyClick(toggle, Qt::Key_Space);
         },
         editorButtons},
        {"wizard, address", [&](QWidget* p) { return std::make_unique<CDlgWizardUrl>(doc, p); }, nullptr,
         {"backButton", "downloadButton", "cancelButton"}},
        {"wizard, rule",
         [&](QWidget* p) { return std::make_unique<CDlgWizard>(doc.GetDownloadThreads(), p, &dialogs); }, nullptr,
         {"backButton", "nextButton", "cancelButton"}},
    };
    // The window system keeps the window to the resize steps Qt tells it, as an X window manager does.
    const auto keepToResizeSteps = [](QWidget& d) {
        const QSize stepped = SizeOnResizeSteps(d);
        if (stepped == d.size()) return;
        d.windowHandle()->resize(stepped);
        ASSERT_TRUE(PumpUntil([&] { return d.size() == stepped; }));
    };
    for (const QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->availableGeometry();
        const int rounding = IsFractional(*screen) ? 2 : 0;
        registry.Store().SetString(MainWindowKey(), kDimensionsValue,
                                   Dimensions(QRect(area.topLeft() + QPoint(20, 20), QSize(400, 300))));
        CMainFrame& w = OpenMainWindow();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.window);
            std::unique_ptr<QDialog> d = row.open(&w);
            // A window sized by its own code asks for that size, any other for what its layout asks.
            const QSize asked = d->testAttribute(Qt::WA_Resized) ? d->size() : d->sizeHint();
            ShowAndSettle(*d);
            keepToResizeSteps(*d);
            d->activateWindow();
            ASSERT_TRUE(PumpUntil([&] { return d->isActiveWindow() && QApplication::focusWidget() != nullptr; }));
            if (row.then) {
                row.then(*d);
                QApplication::processEvents();
                keepToResizeSteps(*d);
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
            QApplication::processEvents();
            const QRect opened = d->frameGeometry();
            EXPECT_TRUE(area.contains(opened)) << Describe(opened) << " on " << Describe(area);
            EXPECT_TRUE(LiesWithinOnDevice(*d, d->geometry(), *screen)) << Describe(opened) << " on " << Describe(area);
            for (const char* name : row.buttons) {
                QPushButton* b = Child<QPushButton>(*d, name);
                const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(area.contains(button) && d->geometry().contains(button))
                    << name << " at " << Describe(button) << " in " << Describe(d->geometry()) << " on "
                    << Describe(area);
            }
            const QSize wanted = row.then ? d->sizeHint() : asked;
            const bool across = fields->horizontalScrollBar()->isVisible();
            const bool down = fields->verticalScrollBar()->isVisible();
            if (LiesWithinOnDevice(*d, QRect(d->geometry().topLeft(), wanted), *screen)) {
                EXPECT_EQ(Describe(d->size()), Describe(wanted)) << "the size it asks where there is room";
                EXPECT_FALSE(across || down);
            }
            if (across) {
                EXPECT_GE(opened.width(), area.width() - rounding) << "a horizontal scroll bar beside room";
            }
            if (down) {
                EXPECT_GE(opened.height(), area.height() - rounding) << "a vertical scroll bar above room";
            }
            if (QWidget* focus = QApplication::focusWidget(); fields->widget()->isAncestorOf(focus)) {
                EXPECT_TRUE(ShowsInView(*fields, *focus)) << focus->objectName().toStdString() << " out of sight";
            }
            // Tab through the window, round to where it began.
            QWidget* first = QApplication::focusWidget();
            for (int press = 0; press < 40; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* field = QApplication::focusWidget();
                if (field == first) break;
                if (!fields->widget()->isAncestorOf(field)) continue;
                EXPECT_TRUE(ShowsInView(*fields, *field)) << field->objectName().toStdString() << " out of sight";
            }
            tw::test::MaybeGrab(*d, "scrolling-" + std::string(row.window) + "-on-" + screen->name().toStdString());
            d.reset();
        }
        CloseMainWindow();
    }
}

}  // namespace
