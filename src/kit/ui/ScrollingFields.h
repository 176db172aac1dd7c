// The part of a window that holds its fields, everything but its row of buttons. Where the window has room
// it is exactly as large as the fields ask, without a frame or a scroll bar, so that the window opens as it
// would without it, to the device pixel at any scale; made smaller than the fields need (a window on a small
// screen), it scrolls them, and the buttons below stay in reach. A scroll bar one way takes room the screen
// has the other way, so that it does not make the fields scroll both ways. Tab, a mnemonic or a click that
// puts the focus on a field out of sight scrolls the field into view (the start of one larger than the view),
// and the focused field stays in view as the fields or the window change size.
#pragma once

#include <QPointer>
#include <QScrollArea>

class QLayout;

class ScrollingFields : public QScrollArea {
    Q_OBJECT
public:
    // Takes `fields` as the layout of what it holds; the layout's margins go, as the window's own layout
    // already leaves them. Give the part to the window's layout where the fields stood, in the same place of
    // its Tab order: the part itself is no Tab stop.
    ScrollingFields(QLayout* fields, const char* objectName, const QString& accessibleName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void FollowFields();
    void MakeRoomForScrollBar();
    void KeepFocusInView();
    void ShowField(QWidget& field);

    QPointer<QWidget> m_fields;  // gone before the area itself, as its window closes
};

// Gives `window` the size its layout asks, and no more, as it shows and whenever what it shows changes, as a
// layout of fixed size does; unlike such a layout, it lets the window be made smaller, down to the minimum of
// its layout, for a window whose fields scroll (ScrollingFields) to fit a small screen.
void KeepAtSizeItAsks(QWidget& window);
