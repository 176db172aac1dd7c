/*
 * Paints a progress bar whose state lives in a TextProgress member, using colours read from the
 * widget's palette and re-read whenever the palette changes. The setters pass values to that
 * member and call update() only when it reports a visible change, so paintEvent redraws everything
 * from the member's state. The text is drawn twice over the whole rectangle: once clipped to the
 * bar and once clipped to the rest, so each glyph changes colour at the bar's edge. A left click
 * emits commandClicked with the stored command id when that id is nonzero.
 */
#include "shell/ui/TextProgressCtrl.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("downloadProgress"));
    setAccessibleName(QStringLiteral("Download progress"));
    TakeColorsFromPalette();
}

// These colours are public fields, but any value a caller set there is replaced here on the next
// palette change.
void CTextProgressCtrl::TakeColorsFromPalette() {
    // The highlight colour for the bar and for text on the background; the background colour for the
    // rest, so that the text stays readable in dark palettes too.
    const QPalette& p = palette();
    barColor = p.color(QPalette::Highlight);
    textOverBackground = p.color(QPalette::Highlight);
    backgroundColor = p.color(QPalette::Window);
    textOverBar = p.color(QPalette::HighlightedText);
}

void CTextProgressCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        TakeColorsFromPalette();
        update();
    }
    // The base class still receives every change event, including palette changes.
    QWidget::changeEvent(event);
}

int CTextProgressCtrl::SetPos(int position) {
    bool repaint = false;
    // The member reports through `repaint` whether the drawn state changed.
    const int previous = m_progress.SetPos(position, width(), repaint);
    if (repaint) update();
    return previous;
}

void CTextProgressCtrl::SetShowText(bool on) {
    if (m_progress.SetShowText(on)) update();
}

void CTextProgressCtrl::SetText(const QString& text) {
    // The accessible description and the repaint follow only when the member accepts the text as a
    // change.
    if (m_progress.SetText(text.toStdString())) {
        setAccessibleDescription(text);
        update();
    }
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
    // This counts every paint event, including those that draw nothing.
    ++m_nPaints;
    if (!m_progress.Drawable()) return;
    QPainter painter(this);
    const QRect client = rect();
    // For example, a width of 200 and a bar width of 50 give a bar over x 0 to 49 and a rest over
    // x 50 to 199.
    const int barWidth = m_progress.BarWidth(client.width());
    const QRect bar(client.left(), client.top(), barWidth, client.height());
    const QRect rest(client.left() + barWidth, client.top(), client.width() - barWidth, client.height());
    painter.fillRect(bar, barColor);
    painter.fillRect(rest, backgroundColor);
    // When there is no text, the two fills above stay as the finished picture.
    if (!m_progress.ShowText() || m_progress.Text().empty()) return;
    const QString text = Text();
    painter.setClipRect(bar);
    painter.setPen(textOverBar);
    painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, text);
    // The same centred text is drawn again, so the part outside the bar takes the background's
    // text colour.
    painter.setClipRect(rest);
    painter.setPen(textOverBackground);
    painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CTextProgressCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_nCommand != 0) {
        emit commandClicked(m_nCommand);
        // Handled: the pane under the bar would carry out the same command a second time.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
