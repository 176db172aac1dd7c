// The owner-drawn list base: a table of whole rows drawn by the view itself. A selected row is
// highlighted across the window's full width, texts that do not fit are shortened with "...", the header
// shows the sort arrow, and four hooks let the derived view choose per row the colour dot of the first
// column, the status colour of columns 3 and 6, a bold font and a grey background.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include "kit/ui/ColorWidgets.h"
#include "list/ListRows.h"
#include "model/ItemId.h"

// The role under which a row's item id (its item data) is kept, in every column.
inline constexpr int kItemIdRole = Qt::UserRole + 1;
// The role under which a row's icon number is kept (column 0).
inline constexpr int kRowIconRole = Qt::UserRole + 2;
// The role under which a cell tells its column of the thirteen, when the model leaves hidden columns
// out (alignment and status colour follow the column, not its place in the model).
inline constexpr int kListColumnRole = Qt::UserRole + 3;

class CListViewEx : public QTableView {
    Q_OBJECT
public:
    explicit CListViewEx(QWidget* parent = nullptr);

    // ---- the four row hooks, given a row's item data
    virtual listview::Color GetItemColor(ItemId id) const;
    // The text colour of the status cells of an unselected row.
    virtual QColor GetItemStatusColor(ItemId id) const;
    virtual bool IsItemTypeBold(ItemId id) const;
    virtual bool IsItemTypeDarkBackground(ItemId id) const;

    // The header arrow on m_nSortColumn (none outside 0 to 12, or hidden), pointing down while
    // m_bSortReverse.
    void UpdateSortArrows();
    // The header section of a column of the thirteen; -1 when it is not shown. The base shows all.
    virtual int SectionOfColumn(int column) const { return column; }
    // The background of an unselected row.
    QColor RowBackground(bool dark) const;

    int m_nSortColumn = 0;
    bool m_bSortReverse = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Paints the cells of a CListViewEx.
class ListViewExDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListViewExDelegate(CListViewEx* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // As wide as the cell's text needs to be drawn whole (with the first column's icon and colour dot).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // How many cells were painted since the last reset (a paint draws only the rows in view).
    long PaintedCells() const { return m_paintedCells; }
    void ResetPaintCount() { m_paintedCells = 0; }

private:
    CListViewEx* m_view;
    mutable long m_paintedCells = 0;
};

// The icon of a row (0 to 6: unchanged, fallen, risen, the same three with a limit warning, cash).
const QPixmap& RowIconPixmap(int icon);
