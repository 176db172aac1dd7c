/*
 * Draws a shortened copy of a full text that it keeps apart: SetFullText stores the text, makes it
 * the tooltip and accessible description, asks for new geometry and elides it, and every resize
 * elides it again before emitting resized. The size hints ask for the whole text's width but
 * accept one letter and an ellipsis.
 */
#include "kit/ui/ElidingLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidingLabel::SetFullText(const QString& text) {
    if (text == m_full) return;
    m_full = text;
    setToolTip(text);
    setAccessibleDescription(text);
    updateGeometry();
    Elide();
}

QSize ElidingLabel::minimumSizeHint() const {
    // Room for the ellipsis: the status bar may give a pane less than its text.
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(QStringLiteral("W…")) + m.left() + m.right(), QLabel::minimumSizeHint().height()};
}

QSize ElidingLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(m_full) + m.left() + m.right() + 2, QLabel::sizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
    emit resized();
}

void ElidingLabel::Elide() {
    const QMargins m = contentsMargins();
    const int room = width() - m.left() - m.right();
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(room, 0));
    // Comparing first skips setText when a resize leaves the shortened text as it was.
    if (shown != text()) setText(shown);
}
