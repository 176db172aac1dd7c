/*
 * Sets up the item pages' record lists and sizes their columns. SetUpPageList fixes how the view
 * behaves and hangs a PageListDelegate on it. FitPageColumns then asks the list's own style,
 * through CellWidth, how wide a cell would be for each sample text, and weighs that against a
 * stored width or the defaults' room. FitPageColumns reads the list's model, so the model must be
 * set first, as SetUpPageList does.
 */
#include "dialogs/ui/PageLists.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

#include "dialogs/PageColumns.h"
#include "dialogs/ui/PageListDelegate.h"
#include "platform/Registry.h"

void SetUpPageList(QTreeView& list, QAbstractItemModel* model, const char* objectName, const QString& accessibleName) {
    list.setObjectName(QString::fromUtf8(objectName));
    list.setAccessibleName(accessibleName);
    list.setRootIsDecorated(false);
    list.setItemsExpandable(false);
    list.setUniformRowHeights(true);
    list.setAllColumnsShowFocus(true);
    list.setAlternatingRowColors(true);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setModel(model);
    // Parented to the list, the delegate is deleted with it.
    list.setItemDelegate(new PageListDelegate(&list));
    list.header()->setSectionsMovable(true);
    // The last column keeps the width FitPageColumns sets instead of stretching over the rest of
    // the view.
    list.header()->setStretchLastSection(false);
}

namespace {

// The width of a cell showing `text` (after an icon when `icon`), as the list's style lays it out.
int CellWidth(const QTreeView& list, const QString& text, bool icon) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    option.fontMetrics = list.fontMetrics();
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    if (icon) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        const int size = list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
        option.decorationSize = list.iconSize().isValid() ? list.iconSize() : QSize(size, size);
    }
    // An empty size hint leaves the style to work out the size from the option alone; only its
    // width is used.
    return list.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &list).width();
}

}  // namespace

int FitPageColumns(QTreeView& list, const char* section, const char* defaults,
                   const std::function<std::vector<std::string>(int column)>& samples) {
    const int columns = list.model()->columnCount();
    const std::vector<std::optional<int>> stored =
        ReadStoredPageColumnWidths(tw::Registry(), section, static_cast<size_t>(columns));
    const std::vector<int> room = ParsePageColumnWidths({}, defaults);
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        // Whether a column has an icon is judged from its first row; an empty model counts as
        // none.
        const bool icon =
            list.model()->rowCount() > 0 && list.model()->index(0, c).data(Qt::DecorationRole).isValid();
        const std::vector<std::string> texts = samples(c);
        // Starts from the heading's own width so that the heading fits.
        int needed = list.header()->sectionSizeHint(c);
        for (const std::string& text : texts) needed = std::max(needed, CellWidth(list, QString::fromStdString(text), icon));
        int width = needed;
        // A stored 80 with 120 needed gives 120; no stored width and no samples, with room 200 and
        // 90 needed, gives 200; samples but no stored width give just what is needed.
        if (const std::optional<int>& s = stored[static_cast<size_t>(c)]) {
            width = std::max(*s, needed);
        } else if (texts.empty() && c < static_cast<int>(room.size())) {
            width = std::max(room[static_cast<size_t>(c)], needed);
        }
        list.setColumnWidth(c, width);
        total += width;
    }
    return total;
}
