#include "kit/ui/ScrollingFields.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

#include "kit/ui/WindowsOnScreen.h"

namespace {

// Room shown around a field, where there is some: its label above or beside it.
constexpr int kRoomAround = 40;

// Scrolls `bar` so that the span from `start` of `length` shows in a view of `view`, with room around it where
// there is some; of a span longer than the view its start shows, where a field's text and its mark begin.
void ShowSpan(QScrollBar& bar, int start, int length, int view) {
    const int room = std::clamp((view - length) / 2, 0, kRoomAround);
    int value = bar.value();
    if (start + length + room > value + view) value = start + length + room - view;
    if (start - room < value) value = start - room;
    bar.setValue(value);
}

// Gives a window a size that the window system keeps to the device pixel. At a fractional scale Qt tells the
// window system that the window is resized in steps of more than one device pixel (2 at 1.5), counted from the
// window's base size, or its minimum where it has none; the window system cuts a size between two steps to the
// step below, and fields given a pixel less than they ask scroll both ways. Counted from the size given, the
// steps land on it.
void GiveSize(QWidget& window, const QSize& size) {
    window.setBaseSize(size);
    window.resize(size);
}

}  // namespace

ScrollingFields::ScrollingFields(QLayout* fields, const char* objectName, const QString& accessibleName) {
    setObjectName(QString::fromUtf8(objectName));
    setAccessibleName(accessibleName);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    fields->setContentsMargins(0, 0, 0, 0);
    // In the area from now on, so that the fields take their place in the window's Tab order with it.
    m_fields = new QWidget(viewport());
    m_fields->setObjectName(objectName + QStringLiteral("Content"));
    m_fields->setLayout(fields);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && m_fields != nullptr && m_fields->isAncestorOf(now)) ShowField(*now);
    });
}

QSize ScrollingFields::sizeHint() const {
    const int frame = 2 * frameWidth();
    return m_fields->sizeHint() + QSize(frame, frame);
}

// Room for the scroll bars and a little of the fields, never more than the fields need.
QSize ScrollingFields::minimumSizeHint() const {
    return QScrollArea::minimumSizeHint().boundedTo(m_fields->minimumSizeHint());
}

bool ScrollingFields::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish:
            // The area takes its fields as its window first shows: taken before, they would keep the sizes they
            // asked then, before the window showed or hid any of them.
            if (widget() == nullptr) {
                setWidget(m_fields);
                window()->installEventFilter(this);
            }
            break;
        case QEvent::LayoutRequest:
            // Before the area lays out fields that ask for more room, the window makes room for them.
            if (widget() != nullptr) FollowFields();
            break;
        default: break;
    }
    return QScrollArea::event(event);
}

bool ScrollingFields::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fields && event->type() == QEvent::LayoutRequest) FollowFields();
    if (watched == window() && !event->spontaneous()) {
        switch (event->type()) {
            case QEvent::Show:
                // Before the window system first shows the window: it opens at the size it was given.
                window()->setBaseSize(window()->size());
                break;
            case QEvent::Resize:
                // A size the program gave the window (the user's own sizes come from the window system): as it
                // opens, to fit its screen, or as its fields change.
                MakeRoomForScrollBar();
                KeepFocusInView();
                break;
            default: break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// The field Tab reaches is shown as any field that takes the focus, not centred as the scroll area of Qt does.
bool ScrollingFields::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

// The fields ask for more or less room (a part shown or hidden): so does the area, and its window follows at
// once, as it would with the fields in its own layout, rather than a moment later with scroll bars drawn
// meanwhile.
void ScrollingFields::FollowFields() {
    m_fields->layout()->activate();
    updateGeometry();
    if (window()->isVisible()) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(window(), &request);
        KeepFocusInView();
    }
}

// Where the fields scroll one way only because the scroll bar the other way takes the room they need, the window
// grows by that room where its screen has it: a window cut to a low screen gets wider by a vertical bar, one cut
// to a narrow screen taller by a horizontal bar.
void ScrollingFields::MakeRoomForScrollBar() {
    QWidget& w = *window();
    if (widget() == nullptr || !w.isVisible()) return;
    const QSize view = maximumViewportSize();
    QSize need = m_fields->minimumSizeHint();
    // Fields that wrap their text need more height in a narrower view.
    if (m_fields->hasHeightForWidth())
        need.setHeight(std::max(need.height(), m_fields->heightForWidth(std::max(view.width(), need.width()))));
    const bool down = view.height() < need.height();
    const bool across = view.width() < need.width();
    QSize more(0, 0);
    if (down && !across) more.setWidth(need.width() + verticalScrollBar()->sizeHint().width() - view.width());
    if (across && !down) more.setHeight(need.height() + horizontalScrollBar()->sizeHint().height() - view.height());
    more = more.boundedTo(RoomOnScreen(w)).expandedTo(QSize(0, 0));
    if (more.isNull()) return;
    const QSize grown = w.size() + more;
    w.setMaximumSize(w.maximumSize().expandedTo(grown));
    GiveSize(w, grown);
}

// Once the fields and the window have their new sizes and the scroll bars have shown or hidden: a field the
// user is in does not go out of sight because a part of the window opened or the window was made smaller.
void ScrollingFields::KeepFocusInView() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* focus = QApplication::focusWidget();
            if (focus != nullptr && m_fields != nullptr && m_fields->isAncestorOf(focus)) ShowField(*focus);
        },
        Qt::QueuedConnection);
}

void ScrollingFields::ShowField(QWidget& field) {
    const QRect place(field.mapTo(m_fields, QPoint(0, 0)), field.size());
    ShowSpan(*horizontalScrollBar(), place.left(), place.width(), viewport()->width());
    ShowSpan(*verticalScrollBar(), place.top(), place.height(), viewport()->height());
}

namespace {

class SizeItAsks : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto& window = *static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::Show:
                // Before a dialog is centred and the window put on its screen.
                if (!event->spontaneous()) Take(window, true);
                break;
            case QEvent::LayoutRequest:
                // The layout's new size is known once it has run; it runs once.
                if (window.layout() != nullptr) window.layout()->activate();
                Take(window, false);
                break;
            default: break;
        }
        return false;
    }

private:
    // The size the window asks, taken at every showing and, while it is shown, when it asks another: a
    // window the screen made smaller stays as it is until then.
    void Take(QWidget& window, bool showing) {
        const QSize asked = window.sizeHint();
        if (!asked.isValid() || (!showing && asked == m_asked)) return;
        m_asked = asked;
        window.setMaximumSize(asked);
        GiveSize(window, asked);
    }

    QSize m_asked;
};

}  // namespace

void KeepAtSizeItAsks(QWidget& window) { window.installEventFilter(new SizeItAsks(&window)); }
