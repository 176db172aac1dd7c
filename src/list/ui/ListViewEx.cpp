/*
 * Draws the portfolio list as a Qt table: row icons painted in code and cached, a header that
 * elides titles to their columns, and a delegate that paints every cell with its row's background,
 * status colour, icon and colour dot. The delegate asks the view for each item's dot colour,
 * status colour, boldness and background through CListViewEx's methods, once per cell it paints.
 * After the base painting, paintEvent fills the strip right of the last column to the viewport's
 * edge so rows reach the window's right side, and draws the focus frame across the whole row;
 * focus changes repaint the viewport for that frame.
 */
#include "list/ui/ListViewEx.h"

#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>

#include <array>
#include <string>

namespace {

// Qt's lightness runs from 0 to 255; anything below the midpoint counts as dark.
bool IsDark(const QColor& c) { return c.lightness() < 128; }

// The arrow of a row icon on a 32 x 32 canvas: right (grey), down (red) or up (green).
void DrawArrow(QPainter& p, int kind) {
    // Each arrow is a seven-point outline; the kind also indexes the fill table below, so it must
    // be 0, 1 or 2.
    QPolygonF arrow;
    if (kind == 0) {
        arrow << QPointF(5, 12) << QPointF(17, 12) << QPointF(17, 5) << QPointF(28, 16) << QPointF(17, 27)
              << QPointF(17, 20) << QPointF(5, 20);
    } else if (kind == 1) {
        arrow << QPointF(12, 4) << QPointF(20, 4) << QPointF(20, 16) << QPointF(27, 16) << QPointF(16, 28)
              << QPointF(5, 16) << QPointF(12, 16);
    } else {
        arrow << QPointF(12, 28) << QPointF(20, 28) << QPointF(20, 16) << QPointF(27, 16) << QPointF(16, 4)
              << QPointF(5, 16) << QPointF(12, 16);
    }
    static const std::array<QColor, 3> fills = {QColor(128, 128, 128), QColor(200, 30, 30), QColor(30, 160, 50)};
    p.setPen(QPen(fills[static_cast<size_t>(kind)].darker(150), 1.5));
    p.setBrush(fills[static_cast<size_t>(kind)]);
    p.drawPolygon(arrow);
}

// A bold character centred in `box`.
void DrawSign(QPainter& p, const QRectF& box, int pixelSize, const QColor& color, const QString& sign) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, sign);
}

QPixmap MakeRowIcon(int icon) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (icon == listview::kIconCash) {
        p.setPen(QPen(QColor(20, 110, 40), 2));
        p.setBrush(QColor(120, 200, 120));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        DrawSign(p, QRectF(0, 0, 32, 32), 22, QColor(10, 70, 20), QStringLiteral("$"));
    } else {
        // Every other icon is an arrow chosen by icon modulo 3; from kIconWarningOffset on, it
        // also carries the warning badge.
        DrawArrow(p, icon % 3);
        if (icon >= listview::kIconWarningOffset) {
            // The limit warning: a yellow badge with "!" in the upper left corner.
            p.setPen(QPen(QColor(120, 90, 0), 1.5));
            p.setBrush(QColor(255, 215, 0));
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
            DrawSign(p, QRectF(0.5, 0.5, 15, 15), 13, Qt::black, QStringLiteral("!"));
        }
    }
    p.end();
    // Painted on 32 x 32 pixels at a device pixel ratio of 2, the icon measures 16 x 16 logical
    // pixels, the size the delegate draws it at.
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

}  // namespace

const QPixmap& RowIconPixmap(int icon) {
    // The seven icons are painted once, on first use, and shared by every cell that draws one.
    static const std::array<QPixmap, 7> icons = [] {
        std::array<QPixmap, 7> all;
        for (int i = 0; i < 7; ++i) all[static_cast<size_t>(i)] = MakeRowIcon(i);
        return all;
    }();
    // An index outside 0 to 6 draws icon 0 instead of reading past the array.
    return icons[static_cast<size_t>(icon < 0 || icon > 6 ? 0 : icon)];
}

// ---------------------------------------------------------------- the header

namespace {

// A header whose titles end in an ellipsis when their column is too narrow for them; the style alone
// cuts them off.
class ElidingHeaderView : public QHeaderView {
public:
    explicit ElidingHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // The room is measured on a copy whose rectangle is the section's full width and the
        // header's height at the origin, so the style's label rectangle gives the width left for
        // text after what the style reserves.
        QStyleOptionHeader measured = *option;
        measured.rect = QRect(0, 0, sectionSize(logicalIndex), height());
        const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &measured, this).width();
        // Example: a title 120 pixels wide in a label room of 80 is cut to what fits in 80 pixels,
        // ending in an ellipsis.
        option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, room);
    }
};

}  // namespace

// ---------------------------------------------------------------- the view

CListViewEx::CListViewEx(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new ElidingHeaderView(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 4, at least 18: a 13-pixel font gives 18,
    // a 16-pixel font 20.
    verticalHeader()->setDefaultSectionSize(qMax(18, fontMetrics().height() + 4));
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItemDelegate(new ListViewExDelegate(this));
}

// Answers for every item alike: one fixed dot colour, the palette's text colour, no bold and no
// grey background.
listview::Color CListViewEx::GetItemColor(ItemId) const { return listview::Rgb(0, 0, 255); }
QColor CListViewEx::GetItemStatusColor(ItemId) const { return palette().color(QPalette::Text); }
bool CListViewEx::IsItemTypeBold(ItemId) const { return false; }
bool CListViewEx::IsItemTypeDarkBackground(ItemId) const { return false; }

QColor CListViewEx::RowBackground(bool dark) const {
    const QColor base = palette().color(QPalette::Base);
    if (!dark) return base;
    // The grey of a built-in item's row, kept readable under a dark colour scheme.
    return IsDark(base) ? base.lighter(170) : QColor(220, 220, 220);
}

void CListViewEx::UpdateSortArrows() {
    QHeaderView* header = horizontalHeader();
    // A sort column outside 0 to kColumnCount - 1 clears the indicator; otherwise the list column
    // is mapped to its header section.
    const int section = m_nSortColumn < 0 || m_nSortColumn >= listview::kColumnCount ? -1 : SectionOfColumn(m_nSortColumn);
    if (section < 0) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    // The header draws its downward arrow for Qt's ascending order.
    header->setSortIndicator(section, m_bSortReverse ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CListViewEx::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // An empty or missing model gets nothing extra; the base class has painted all there is.
    if (model() == nullptr || model()->rowCount() == 0) return;
    // Rows end at the window's right edge, not at the last column's.
    const int columnsEnd = horizontalHeader()->length() - horizontalOffset();
    const int width = viewport()->width();
    const int first = rowAt(0);
    if (first < 0) return;
    int last = rowAt(viewport()->height() - 1);
    // When the rows end above the viewport's bottom, rowAt finds no row there and the model's last
    // row is used.
    if (last < 0) last = model()->rowCount() - 1;
    QPainter p(viewport());
    const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    if (columnsEnd < width) {
        for (int row = first; row <= last; ++row) {
            const QRect band(columnsEnd, rowViewportPosition(row), width - columnsEnd, rowHeight(row));
            if (!band.intersects(event->rect())) continue;
            const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
            // The item id sits in column 0 under kItemIdRole; it decides whether the band is grey.
            const ItemId id = model()->index(row, 0).data(kItemIdRole).toULongLong();
            p.fillRect(band, selected ? highlight : RowBackground(IsItemTypeDarkBackground(id)));
        }
    }
    // The focus frame spans the whole viewport width, cells and band alike, and shows only while
    // the view has the keyboard focus.
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid() && current.row() >= first && current.row() <= last) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QRect(0, rowViewportPosition(current.row()), width, rowHeight(current.row()));
        focus.backgroundColor = highlight;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void CListViewEx::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // paintEvent draws the focus frame outside any one cell, so the whole viewport is repainted to
    // show it or, on focus out, to remove it.
    viewport()->update();
}

void CListViewEx::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

// ---------------------------------------------------------------- the cells

namespace {

// The layout of a cell: the first column's icon and colour dot, and the room beside the texts. A text that
// does not fit in what is left is shortened with "...".
constexpr int kIconLeft = 2;
constexpr int kIconSize = 16;
constexpr int kIconGap = 3;
constexpr int kDotRoom = 12;   // the colour dot at the right end of the first column
constexpr int kLabelSlack = 4;  // beside the first column's text
constexpr int kCellSlack = 12;  // beside another column's text, half on either side

}  // namespace

ListViewExDelegate::ListViewExDelegate(CListViewEx* view) : QStyledItemDelegate(view), m_view(view) {}

// Keeps Qt's height and computes the width the paint below needs to show the text uncut.
QSize ListViewExDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const QVariant listColumn = index.data(kListColumnRole);
    // The list's column comes from kListColumnRole when the model gives one, else the view's
    // column is used.
    const int column = listColumn.isValid() ? listColumn.toInt() : index.column();
    QFont font = option.font;
    // Bold rows are measured in their bold font, which is wider.
    if (m_view->IsItemTypeBold(index.data(kItemIdRole).toULongLong())) font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // Example: a first-column text 80 pixels wide needs 2 + 16 + 3 + 80 + 4 + 12 = 117 pixels; in
    // another column it needs 80 + 12 = 92.
    const int width = column == 0 ? kIconLeft + kIconSize + kIconGap + text + kLabelSlack + kDotRoom
                                  : text + kCellSlack;
    return {width, base.height()};
}

void ListViewExDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    ++m_paintedCells;
    const ItemId id = index.data(kItemIdRole).toULongLong();
    const QVariant listColumn = index.data(kListColumnRole);
    const int column = listColumn.isValid() ? listColumn.toInt() : index.column();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = m_view->palette();
    const bool bold = m_view->IsItemTypeBold(id);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);

    painter->save();
    painter->fillRect(option.rect, selected ? highlight : m_view->RowBackground(m_view->IsItemTypeDarkBackground(id)));
    QFont font = option.font;
    if (bold) font.setBold(true);
    painter->setFont(font);
    // The view's metrics serve every row but the bold one, which measures in its own font.
    const QFontMetrics metrics = bold ? QFontMetrics(font) : option.fontMetrics;
    const auto measure = [&metrics](std::string_view s) {
        return metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    };
    QColor textColor = selected ? palette.color(QPalette::Active, QPalette::HighlightedText) : palette.color(QPalette::Text);
    // A status-coloured column takes the item's status colour only on unselected rows; selected
    // rows keep the highlight's text colour.
    if (!selected && column >= 0 && column < listview::kColumnCount && listview::Column(column).statusColored)
        textColor = m_view->GetItemStatusColor(id);
    painter->setPen(textColor);
    // At most twice the characters drawn are converted: a character takes one or two UTF-16 units.
    const QString whole = index.data(Qt::DisplayRole).toString();
    // Example: with a limit of 100 characters, at most 200 UTF-16 units are taken, enough for 100
    // characters even if each needs two; CutCellText then works on that UTF-8 copy.
    const std::string utf8 = QStringView(whole).left(2 * static_cast<qsizetype>(listview::kMaxDrawnCellCharacters)).toString().toStdString();
    const std::string text(listview::CutCellText(utf8));
    const QRect cell = option.rect;

    if (column == 0) {
        QRect label = cell;
        // A cell narrower than 2 pixels gets no icon, and the label keeps the whole cell.
        if (cell.width() >= 2) {
            const QRect iconRect(cell.left() + kIconLeft, cell.top() + (cell.height() - kIconSize) / 2, kIconSize,
                                 kIconSize);
            // A selected row's icon is drawn at half opacity, which is reset before the text.
            if (selected) painter->setOpacity(0.5);
            painter->drawPixmap(iconRect, RowIconPixmap(index.data(kRowIconRole).toInt()));
            painter->setOpacity(1.0);
            label.setLeft(iconRect.right() + kIconGap);
        }
        // The dot's 12 pixels come off the width the text may use.
        const std::string shortText = listview::MakeShortString(text, label.width() - kDotRoom, kLabelSlack, measure);
        painter->drawText(label.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QString::fromStdString(shortText));
        // The colour dot at the label's right end, on selected rows too.
        const int left = qMax(label.left() + 2, label.right() - 12);
        const int right = label.right() - 2;
        // The dot is at most 10 pixels high and loses height on rows under 18: a 16-pixel row
        // gives 8.
        const int dotHeight = qMin(10, label.height() - 8);
        const QRect dot(left, label.top() + (label.height() - dotHeight) / 2, right - left, dotHeight);
        if (dot.width() > 0 && dot.height() > 0) {
            painter->setRenderHint(QPainter::Antialiasing);
            // The outline takes the text's colour, so a black dot stays visible on a dark row too.
            const QColor outline = IsDark(m_view->RowBackground(m_view->IsItemTypeDarkBackground(id))) && !selected
                                       ? palette.color(QPalette::Text)
                                       : QColor(Qt::black);
            painter->setPen(QPen(outline, 1));
            painter->setBrush(ToQColor(m_view->GetItemColor(id)));
            painter->drawEllipse(dot);
        }
    } else if (!text.empty()) {
        const bool right = column < listview::kColumnCount && listview::Column(column).rightAligned;
        const std::string shortText = listview::MakeShortString(text, cell.width(), kCellSlack, measure);
        // The text sits 6 pixels in from each side, half of kCellSlack.
        painter->drawText(cell.adjusted(kCellSlack / 2, 0, -kCellSlack / 2, 0),
                          (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                          QString::fromStdString(shortText));
    }
    painter->restore();
}
