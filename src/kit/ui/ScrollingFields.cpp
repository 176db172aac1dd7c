#include "kit/ui/ScrollingFields.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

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
            if (widget() == nullptr) setWidget(m_fields);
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
    }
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
        window.resize(asked);
    }

    QSize m_asked;
};

}  // namespace

void KeepAtSizeItAsks(QWidget& window) { window.installEventFilter(new SizeItAsks(&window)); }
