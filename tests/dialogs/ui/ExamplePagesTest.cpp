// The item sheet over the example portfolio, as a first-time user meets it: lists whose headings and
// figures show whole in the font in use, stored widths that stand, and on every page a letter of its own
// for every control that has one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

#include <map>

#include "dialogs/ui/SKPropertiesSheet.h"
#include "platform/Clock.h"
#include "shell/ExamplePortfolio.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::DateTime;

class ExamplePagesTest : public ::testing::Test {
protected:
    ExamplePagesTest() {
        tw::SetClockForTesting(&clock);
        doc.OnNewDocument();
        BuildExamplePortfolio(doc, "/opt/tickwise/examples", clock.Now());
    }
    ~ExamplePagesTest() override {
        sheet.reset();
        tw::SetClockForTesting(nullptr);
    }

    ItemId Find(const std::string& name) const {
        for (ItemId id : doc.GetItemIds())
            if (doc.GetItemName(id) == name) return id;
        return kNoItem;
    }
    CSKPropertiesSheet& Open(ItemId id, PageId start) {
        sheet.reset();
        form = std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, id, KindOf(*doc.GetItem(id)), -1},
                                               ReadItemSheetValues(*doc.GetItem(id)), start);
        sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
        sheet->show();
        QApplication::processEvents();
        return *sheet;
    }
    void ShowTab(const QString& caption) {
        QTabWidget& tabs = *sheet->Tabs();
        for (int i = 0; i < tabs.count(); ++i)
            if (tabs.tabText(i) == caption) tabs.setCurrentIndex(i);
        ASSERT_EQ(tabs.tabText(tabs.currentIndex()), caption);
        QApplication::processEvents();
    }
    QTreeView& ShownList() {
        for (QTreeView* list : sheet->Tabs()->currentWidget()->findChildren<QTreeView*>())
            if (list->isVisible()) return *list;
        ADD_FAILURE() << "no list on the page";
        return *sheet->findChild<QTreeView*>();
    }

    tw::FixedClock clock{DateTime(2024, 6, 12, 9, 0, 0)};
    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    tw::test::FakeDialogs dialogs;
    CSekuroDoc doc;
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
};

// What a column needs to show its heading and every cell whole, as the list's header and delegate measure.
int Needed(QTreeView& list, int column) {
    list.header()->setResizeContentsPrecision(-1);  // every row, not a thousand around the visible ones
    const int cells = static_cast<const QAbstractItemView&>(list).sizeHintForColumn(column);
    return std::max(list.header()->sectionSizeHint(column), cells);
}

TEST_F(ExamplePagesTest, ListsShowEveryHeadingAndFigureWholeAndInView) {
    struct Case {
        const char* item;
        PageId start;     // the page the sheet opens on
        QString caption;  // the page looked at, chosen after the sheet opened when it is another
        const char* png;
        bool narrowed = false;  // the sheet made narrower than its list before the page is chosen
    };
    const Case cases[] = {
        {"BASF", PageId::kInvestment, "Investment", "example-investment"},
        {"BASF", PageId::kGeneral, "Investment", "example-investment-chosen"},
        {"BASF", PageId::kQuotations, "Quotations", "example-quotations"},
        {" Cash Account", PageId::kStatement, "Statement", "example-statement"},
        {" Cash Account", PageId::kChart, "Statement", "example-statement-chosen", true},
        {" Investment History", PageId::kTransactions, "Transactions", "example-transactions"},
        {" Investment History", PageId::kChart, "Quotations", "example-history-quotations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        Open(Find(c.item), c.start);
        // Every tab in view whatever page the sheet opens on.
        const QTabBar& tabs = *sheet->Tabs()->tabBar();
        EXPECT_LE(tabs.tabRect(tabs.count() - 1).right(), tabs.width() - 1);
        if (c.narrowed) sheet->resize(450, sheet->height());
        ShowTab(c.caption);
        QTreeView& list = ShownList();
        ASSERT_GT(list.model()->rowCount(), 0);
        for (int column = 0; column < list.model()->columnCount(); ++column) {
            const QString heading = list.model()->headerData(column, Qt::Horizontal).toString();
            if (heading == QStringLiteral("Note")) continue;  // notes are not widened for
            EXPECT_GE(list.columnWidth(column), Needed(list, column)) << heading.toStdString();
        }
        // No column hides behind a scroll bar, unless the window already takes the screen's width.
        if (sheet->frameGeometry().width() < sheet->screen()->availableGeometry().width()) {
            EXPECT_LE(list.header()->length(), list.viewport()->width());
        }
        tw::test::MaybeGrab(*sheet, c.png);
        sheet->setPalette(tw::test::DarkPalette());
        tw::test::MaybeGrab(*sheet, std::string(c.png) + "-dark");
    }
}

TEST_F(ExamplePagesTest, StoredWidthsStandAndAreWidenedOnlyWhereTheyCutATextShort) {
    registry.Store().SetString(tw::RegPath::Root().Child("QuotationDialog"), "Columns", "400,5");
    Open(Find("BASF"), PageId::kQuotations);
    QTreeView& list = ShownList();
    EXPECT_EQ(list.columnWidth(0), 400) << "wider than needed, as stored";
    EXPECT_EQ(list.columnWidth(1), Needed(list, 1)) << "too narrow for its figures";
    EXPECT_EQ(list.columnWidth(2), Needed(list, 2)) << "no width stored";
}

// The Alt+letter keys of the controls the user sees in `window`, each with the controls that answer it.
std::map<QString, QStringList> Mnemonics(QWidget& window) {
    std::map<QString, QStringList> keys;
    const auto add = [&keys](const QWidget& w, const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty() && w.isVisible()) keys[key.toString()] << QString(text).remove(QLatin1Char('&'));
    };
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) add(*b, b->text());
    for (const QLabel* l : window.findChildren<QLabel*>())
        if (l->buddy() != nullptr) add(*l, l->text());
    for (const QGroupBox* g : window.findChildren<QGroupBox*>()) add(*g, g->title());
    return keys;
}

TEST_F(ExamplePagesTest, EveryControlOfAPageHasALetterOfItsOwn) {
    for (const char* item : {"BASF", " Cash Account", " Investment History"}) {
        Open(Find(item), PageId::kGeneral);
        for (int i = 0; i < sheet->Tabs()->count(); ++i) {
            const QString caption = sheet->Tabs()->tabText(i);
            ShowTab(caption);
            for (const auto& [key, controls] : Mnemonics(*sheet)) {
                EXPECT_EQ(controls.size(), 1) << item << " / " << caption.toStdString() << ": "
                                              << key.toStdString() << " is shared by "
                                              << controls.join(QStringLiteral(", ")).toStdString();
            }
        }
    }
}

}  // namespace
