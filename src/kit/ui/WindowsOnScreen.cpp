#include "kit/ui/WindowsOnScreen.h"

#include <QApplication>
#include <QDialog>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "kit/WindowPlacement.h"

namespace {

tw::Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
QRect ToQRect(const tw::Rect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

// What the rule keeps of one shown window; owned by the window's native side, so it goes with it.
class Placement : public QObject {
public:
    using QObject::QObject;
    bool placed = false;         // shown and placed, until it is hidden
    bool awaitingFrame = false;  // shown, but not yet framed by the window system
    bool leftOutside = false;    // hidden while partly outside its screen: where the user had put it
};

Placement* PlacementOf(const QWindow& window) {
    return window.findChild<Placement*>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget* WidgetOf(const QWindow& window) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == &window) return w;
    }
    return nullptr;
}

// Windows and dialogs; menus, lists that drop down and tooltips are placed by Qt itself. A maximised or full
// screen window is the window system's.
bool IsKeptOnScreen(const QWidget& w) {
    switch (w.windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Tool: break;
        default: return false;
    }
    return w.windowHandle() != nullptr &&
           !(w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The window system tells a window's frame once it has framed it, the first time the window shows; until then
// the frame is taken to be that of its parent or of another window of the program that has one.
FrameMargins FrameOf(const QWidget& w) {
    QMargins m = w.windowHandle()->frameMargins();
    if (m.isNull() && !w.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        if (const QWindow* parent = w.windowHandle()->transientParent()) m = parent->frameMargins();
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (!m.isNull()) break;
            if (other != &w && other->isVisible() && other->windowHandle() != nullptr)
                m = other->windowHandle()->frameMargins();
        }
    }
    return {m.left(), m.top(), m.right(), m.bottom()};
}

// The screen a window belongs to: the one under the middle of its frame; else the one that holds the most of it
// (its middle lies between screens); else its parent's; else the first screen.
const QScreen* ScreenOf(const QWidget& w, const tw::Rect& frame) {
    const QRect outer = ToQRect(frame);
    if (const QScreen* s = QGuiApplication::screenAt(outer.center())) return s;
    const QScreen* most = nullptr;
    long long mostArea = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(outer);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > mostArea) {
            most = s;
            mostArea = area;
        }
    }
    if (most != nullptr) return most;
    if (const QWindow* parent = w.windowHandle()->transientParent(); parent != nullptr && parent->screen() != nullptr)
        return parent->screen();
    return QGuiApplication::primaryScreen();
}

bool MeetsAScreen(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen* s) { return s->availableGeometry().intersects(frame); });
}

DevicePixels DeviceOf(const QScreen& screen) {
    return {screen.devicePixelRatio(), screen.geometry().x(), screen.geometry().y()};
}

// Whether the window stands as far within its screen as the rule would put it, were it no smaller than it is:
// where it lies outside, the user put it there, or it is larger than the screen and keeps its title bar on
// it. Judged in logical pixels, as a window the window system placed is not always where a logical place
// would put it to the device pixel.
bool StandsAsTheRuleWouldPutIt(const QWidget& w, const QRect& inside) {
    const FrameMargins frame = FrameOf(w);
    const tw::Rect r = ToRect(inside);
    const QScreen* screen = ScreenOf(w, FrameAround(r, frame));
    return screen == nullptr ||
           FitIntoArea(r, frame, r.Width(), r.Height(), ToRect(screen->availableGeometry())) == r;
}

// Moves the window inside its screen's available area and makes it smaller where it is larger; `place` false
// leaves its place to the window system (it has not placed the window yet) and only makes it smaller.
void Fit(QWidget& w, bool place) {
    const FrameMargins frame = FrameOf(w);
    const tw::Rect inside = ToRect(w.geometry());
    const QScreen* screen = ScreenOf(w, FrameAround(inside, frame));
    if (screen == nullptr) return;
    const tw::Rect area = ToRect(screen->availableGeometry());
    const DevicePixels device = DeviceOf(*screen);
    const QSize minimum = w.minimumSize();
    tw::Rect fitted = FitIntoArea(inside, frame, minimum.width(), minimum.height(), area, device);
    if (fitted == inside) return;
    // Qt places a dialog anew at every showing unless it was moved: a place given here is not one of the
    // window's own.
    const bool moved = w.testAttribute(Qt::WA_Moved);
    if (!place) {
        w.resize(fitted.Width(), fitted.Height());
        return;
    }
    w.setGeometry(ToQRect(fitted));
    // A window that cannot get as small as its place needs (its minimum is larger than the screen) keeps the
    // top-left corner of its frame within the area.
    const tw::Rect now = ToRect(w.geometry());
    if (now.Width() != fitted.Width() || now.Height() != fitted.Height()) {
        fitted = FitIntoArea(now, frame, now.Width(), now.Height(), area, device);
        if (fitted != now) w.setGeometry(ToQRect(fitted));
    }
    w.setAttribute(Qt::WA_Moved, moved);
}

class WindowsOnScreen : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                // Sent to the window's native side after the window was put in place (Qt centres a dialog as
                // the widget shows) and before the window system shows it.
                if (watched->isWindowType()) Shown(*static_cast<QWindow*>(watched));
                break;
            case QEvent::Expose:
                if (watched->isWindowType()) Exposed(*static_cast<QWindow*>(watched));
                break;
            case QEvent::Resize:
                if (watched->isWidgetType() && !event->spontaneous())
                    Resized(*static_cast<QWidget*>(watched), *static_cast<QResizeEvent*>(event));
                break;
            case QEvent::Hide:
                if (watched->isWidgetType() && !event->spontaneous()) Hidden(*static_cast<QWidget*>(watched));
                break;
            default: break;
        }
        return false;
    }

private:
    void Shown(QWindow& window) {
        QWidget* w = WidgetOf(window);
        if (w == nullptr || !IsKeptOnScreen(*w)) return;
        Placement* placement = PlacementOf(window);
        if (placement == nullptr) placement = new Placement(&window);  // owned by the window
        // A window the user left partly outside shows again there, as long as some of it is on a screen.
        const bool usersPlace = placement->leftOutside && MeetsAScreen(w->frameGeometry());
        placement->placed = true;
        placement->awaitingFrame = !usersPlace;
        placement->leftOutside = false;
        // A dialog (Qt centres it over its parent) or a window put somewhere is moved where it must; a window
        // without a place only made smaller: the window system places it, and it is looked at again once shown.
        if (!usersPlace) Fit(*w, w->testAttribute(Qt::WA_Moved) || qobject_cast<QDialog*>(w) != nullptr);
    }

    // The window system shows the window in its frame, at the place it chose for a window that had none: now
    // the frame is known.
    void Exposed(QWindow& window) {
        Placement* placement = PlacementOf(window);
        if (placement == nullptr || !placement->awaitingFrame || !window.isExposed()) return;
        placement->awaitingFrame = false;
        QWidget* w = WidgetOf(window);
        if (w != nullptr && IsKeptOnScreen(*w)) Fit(*w, true);
    }

    // A window the program makes larger while it is shown (a page that needs more room) stays inside, also
    // one that was already larger than its screen, unless the user had put it partly outside.
    void Resized(QWidget& w, const QResizeEvent& event) {
        if (!w.isWindow() || !w.isVisible() || !IsKeptOnScreen(w)) return;
        const Placement* placement = PlacementOf(*w.windowHandle());
        if (placement == nullptr || !placement->placed || !event.oldSize().isValid()) return;
        const QSize grown = event.size() - event.oldSize();
        if (grown.width() <= 0 && grown.height() <= 0) return;
        if (StandsAsTheRuleWouldPutIt(w, QRect(w.geometry().topLeft(), event.oldSize()))) Fit(w, true);
    }

    void Hidden(QWidget& w) {
        if (!w.isWindow() || w.windowHandle() == nullptr) return;
        Placement* placement = PlacementOf(*w.windowHandle());
        if (placement == nullptr || !placement->placed) return;
        placement->placed = false;
        placement->awaitingFrame = false;
        placement->leftOutside = IsKeptOnScreen(w) && !StandsAsTheRuleWouldPutIt(w, w.geometry());
    }
};

}  // namespace

QSize RoomOnScreen(const QWidget& window) {
    if (window.windowHandle() == nullptr) return {0, 0};
    const FrameMargins frame = FrameOf(window);
    const tw::Rect inside = ToRect(window.geometry());
    const QScreen* screen = ScreenOf(window, FrameAround(inside, frame));
    if (screen == nullptr) return {0, 0};
    // Larger than any screen: what comes back is as large as the area holds.
    constexpr int kLarge = 1 << 20;
    const tw::Rect largest = FitIntoArea({inside.left, inside.top, inside.left + kLarge, inside.top + kLarge}, frame,
                                         0, 0, ToRect(screen->availableGeometry()), DeviceOf(*screen));
    return {std::max(0, largest.Width() - inside.Width()), std::max(0, largest.Height() - inside.Height())};
}

void KeepWindowsOnScreen(QCoreApplication& app) {
    app.installEventFilter(new WindowsOnScreen(&app));  // owned by the application
}
