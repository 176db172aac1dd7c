#include "dialogs/ui/PageListDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>
#include <utility>

namespace {

// More texts than several screens of a list show; past it the laid-out texts are dropped and gathered anew.
constexpr qsizetype kLaidOutTexts = 4096;

QPalette::ColorGroup ColorGroupOf(const QStyleOptionViewItem& cell) {
    if (!(cell.state & QStyle::State_Enabled)) return QPalette::Disabled;
    return cell.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

}  // namespace

const QStaticText& PageListDelegate::LaidOut(const QString& text, const QFont& font) const {
    if (font != m_laidOutFont || m_laidOut.size() >= kLaidOutTexts) {
        m_laidOut.clear();
        m_laidOutFont = font;
    }
    auto found = m_laidOut.find(text);
    if (found == m_laidOut.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font);
        found = m_laidOut.insert(text, laidOut);
    }
    return *found;
}

void PageListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::WrapText) ||
        cell.text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The style measures a cell's text to place it; without it, it places the room for it alone.
    const QString text = std::exchange(cell.text, QString());
    cell.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = cell.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const bool selected = cell.state & QStyle::State_Selected;
    const QRect icon = cell.features & QStyleOptionViewItem::HasDecoration
                           ? style->subElementRect(QStyle::SE_ItemViewItemDecoration, &cell, widget)
                           : QRect();
    const QStaticText* shown = nullptr;
    QRect room;
    if (!text.isEmpty()) {
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(margin, 0, -margin, 0);
        shown = &LaidOut(text, cell.font);
        if (shown->size().width() > room.width())
            shown = &LaidOut(cell.fontMetrics.elidedText(text, cell.textElideMode, room.width()), cell.font);
    }

    // Only what would stick out of the cell needs a clip: an icon or an ellipsis wider than a narrow column.
    const bool clip = (icon.isValid() && !cell.rect.contains(icon)) ||
                      (shown != nullptr && shown->size().width() > room.width());
    if (clip) {
        painter->save();
        painter->setClipRect(cell.rect);
    }
    // The style's panel shows the cell's selection, the mouse over it and a background of its own; a cell
    // with none of these shows the row's stripe, which the list has drawn already.
    if (selected || (cell.state & QStyle::State_MouseOver) || cell.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (icon.isValid()) {
        const QIcon::Mode mode = !(cell.state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : selected                            ? QIcon::Selected
                                                                       : QIcon::Normal;
        cell.icon.paint(painter, icon, cell.decorationAlignment, mode,
                        cell.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
    }
    if (shown != nullptr) {
        const Qt::Alignment align = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
        const qreal width = shown->size().width();
        qreal x = room.left();
        if (align & Qt::AlignRight) {
            x += room.width() - width;
        } else if (align & Qt::AlignHCenter) {
            x += (room.width() - width) / 2;
        }
        // One line, centred as the style centres a line of its text layout (every cell of these lists is
        // centred vertically).
        const QFontMetricsF metrics(cell.font);
        const qreal top = room.top() + (room.height() - std::ceil(metrics.ascent() + metrics.descent())) / 2;
        const QPen pen = painter->pen();
        const QFont font = painter->font();
        // A text laid out in one font is laid out again when drawn in another.
        if (font != cell.font) painter->setFont(cell.font);
        painter->setPen(cell.palette.color(ColorGroupOf(cell), selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawStaticText(QPointF(x, top), *shown);
        painter->setPen(pen);
        if (font != cell.font) painter->setFont(font);
    }
    if (cell.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(cell);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = cell.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    if (clip) painter->restore();
}
