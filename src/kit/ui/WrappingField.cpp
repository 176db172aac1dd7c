#include "kit/ui/WrappingField.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
// Taller than this, the field scrolls: a long text must not push the rest of its window away.
constexpr int kMostLines = 8;
}  // namespace

WrappingField::WrappingField(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Around a line as much room as a one-line field leaves.
    document()->setDocumentMargin(2);
    FitHeight();
}

void WrappingField::SetText(const QString& text) {
    if (text == toPlainText()) return;
    setPlainText(text);
    FitHeight();
}

QSize WrappingField::sizeHint() const { return {QTextEdit::sizeHint().width(), height()}; }

QSize WrappingField::minimumSizeHint() const { return {QTextEdit::minimumSizeHint().width(), HeightFor(1)}; }

void WrappingField::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    FitHeight();
}

int WrappingField::HeightFor(int lines) const {
    const QMargins m = contentsMargins();
    const int margin = static_cast<int>(std::ceil(document()->documentMargin()));
    return lines * fontMetrics().lineSpacing() + 2 * margin + m.top() + m.bottom();
}

void WrappingField::FitHeight() {
    // The document is laid out at the width the field gives it, with what a scroll bar takes when it shows.
    const int textHeight = static_cast<int>(std::ceil(document()->documentLayout()->documentSize().height()));
    const QMargins m = contentsMargins();
    const int wanted = std::clamp(textHeight + m.top() + m.bottom(), HeightFor(1), HeightFor(kMostLines));
    if (height() != wanted) setFixedHeight(wanted);
}
