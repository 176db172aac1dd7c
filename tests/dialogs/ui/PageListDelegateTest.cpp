// The cells of a page's list look exactly as the style draws them: icons, figures aligned right, coloured
// texts, the selected and current row, a text too long for its column or of two lines, the focus on a row
// or a cell, in a light and a dark palette and in a list that is switched off.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>

#include "support/ui/UiTestSupport.h"
#include "dialogs/ui/PageLists.h"
#include "dialogs/ui/PageListDelegate.h"

namespace {

QIcon Square(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

TEST(PageListDelegateTest, CellsLookAsTheStyleDrawsThem) {
    tw::test::TestApp();
    QStandardItemModel model(4, 3);
    const char* const rows[][3] = {
        {"Buy", "-4,768.83", "monthly plan"},
        {"Dividends/Interests", "+340.00", ""},
        {"Sell", "+1,787.02", "a note far longer than its column is wide"},
        {"(Total)", "+117.72", "two\nlines"},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QStandardItem(QString::fromUtf8(rows[r][c]));
            item->setTextAlignment((c == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            model.setItem(r, c, item);
        }
        model.item(r, 0)->setIcon(Square(r % 2 ? Qt::red : Qt::blue));
    }
    model.item(1, 1)->setForeground(QColor(0, 100, 0));
    model.item(0, 2)->setForeground(QColor(180, 0, 0));

    QTreeView list;
    SetUpPageList(list, &model, "list", QStringLiteral("List"));
    ASSERT_NE(qobject_cast<PageListDelegate*>(list.itemDelegate()), nullptr);
    QAbstractItemDelegate* delegate = list.itemDelegate();
    QStyledItemDelegate styled;
    list.resize(360, 140);
    list.setColumnWidth(0, 150);
    list.setColumnWidth(1, 90);
    list.setColumnWidth(2, 80);
    list.show();
    list.activateWindow();
    list.setFocus();
    SelectViewRow(list, 2);
    QApplication::processEvents();

    struct Case {
        const char* name;
        QPalette palette;
        bool enabled;
        bool rowFocus;  // false: the focus frame around the current cell alone
    };
    const Case cases[] = {
        {"light", QApplication::palette(), true, true},
        {"dark", tw::test::DarkPalette(), true, true},
        {"switched off", QApplication::palette(), false, true},
        {"focus on a cell", QApplication::palette(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.setPalette(c.palette);
        list.setEnabled(c.enabled);
        list.setAllColumnsShowFocus(c.rowFocus);
        if (c.enabled) list.setFocus();
        list.setItemDelegate(delegate);
        const QImage ours = list.viewport()->grab().toImage();
        list.setItemDelegate(&styled);
        const QImage theirs = list.viewport()->grab().toImage();
        EXPECT_TRUE(ours == theirs);
    }
    list.setItemDelegate(delegate);
}

}  // namespace
