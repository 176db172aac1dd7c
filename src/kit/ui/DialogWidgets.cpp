#include "kit/ui/DialogWidgets.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimeEdit>
#include <QTreeView>

#include <algorithm>

#include "dialogs/PageColumns.h"
#include "platform/Registry.h"

QDate ToQDate(const tw::DateTime& value) {
    tw::CivilTime c;
    if (!value.GetCivil(c)) return {};
    return QDate(c.year, c.month, c.day);
}

QTime ToQTime(const tw::DateTime& value) {
    tw::CivilTime c;
    if (!value.GetCivil(c)) return QTime(0, 0);
    return QTime(c.hour, c.minute, c.second);
}

tw::DateTime WithDate(const tw::DateTime& value, const QDate& date) {
    const QTime time = ToQTime(value);
    return tw::DateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

tw::DateTime WithTime(const tw::DateTime& value, const QTime& time) {
    QDate date = ToQDate(value);
    if (!date.isValid()) date = QDate(1899, 12, 30);
    return tw::DateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

tw::DateTime FromQDate(const QDate& date) {
    tw::DateTime value;
    if (!date.isValid() || !value.SetDate(date.year(), date.month(), date.day())) return tw::DateTime::Invalid();
    return value;
}

tw::DateTime FromQTime(const QTime& time) {
    tw::DateTime value;
    if (!time.isValid() || !value.SetDateTime(1899, 12, 30, time.hour(), time.minute(), time.second()))
        return tw::DateTime::Invalid();
    return value;
}

QDateEdit* NewDateEdit(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromUtf8(objectName));
    edit->setAccessibleName(accessibleName);
    edit->setCalendarPopup(true);
    // A two-digit year would pin the picker to one century.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    edit->setDisplayFormat(format);
    edit->setMinimumDate(QDate(100, 1, 1));
    return edit;
}

QTimeEdit* NewTimeEdit(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* edit = new QTimeEdit(parent);
    edit->setObjectName(QString::fromUtf8(objectName));
    edit->setAccessibleName(accessibleName);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

QLineEdit* NewValueField(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromUtf8(objectName));
    field->setAccessibleName(accessibleName);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
    return field;
}

QPushButton* NewActionButton(const char* text, const char* objectName, const char* tip, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(objectName));
    button->setAccessibleName(QString::fromUtf8(text).remove(QLatin1Char('&')).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (tip != nullptr) button->setToolTip(QString::fromUtf8(tip));
    button->setAutoDefault(false);
    return button;
}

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
    list.header()->setSectionsMovable(true);
    list.header()->setStretchLastSection(false);
}

void SelectViewRow(QAbstractItemView& view, int row) {
    QItemSelectionModel* selection = view.selectionModel();
    if (row < 0 || view.model() == nullptr) {
        if (selection != nullptr) selection->clear();
        return;
    }
    const QModelIndex index = view.model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index);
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
        const bool icon =
            list.model()->rowCount() > 0 && list.model()->index(0, c).data(Qt::DecorationRole).isValid();
        const std::vector<std::string> texts = samples(c);
        int needed = list.header()->sectionSizeHint(c);
        for (const std::string& text : texts) needed = std::max(needed, CellWidth(list, QString::fromStdString(text), icon));
        int width = needed;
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
