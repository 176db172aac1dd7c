// The item sheet's window over stand-in pages of every kind: the tabs an item shows, the start page, a
// page filled when first shown and stored when left, a page that keeps the user, OK, and an end asked for
// by a page.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <map>

#include "dialogs/ui/SKPropertiesSheet.h"
#include "support/ui/UiTestSupport.h"

namespace {

using enum PageId;

// A page form that keeps what the tests check: Fill copies the item's name into text, WriteBack
// appends text in brackets to the note so that two stored pages read as "[edited][chart]", and
// CheckLeave refuses to let the user go with "Not yet" only while text is "stay".
class StandInForm : public ItemPageForm {
public:
    StandInForm(ItemSheetForm& sheet, PageId id) : ItemPageForm(sheet), m_id(id) {}
    PageId Id() const override { return m_id; }
    void Fill(const ItemSheetValues& values) override { text = values.name; }
    void WriteBack(ItemSheetValues& values) const override { values.note += "[" + text + "]"; }
    std::string CheckLeave() const override { return text == "stay" ? "Not yet" : ""; }

    // The page's one value, shared by the form and its widget: Fill and Store write it, while Load
    // and WriteBack read it.
    std::string text;
    // Counters raised by StandInWidget, so a test can tell when a page was built, read into its
    // widget and read back from it.
    int loads = 0;
    int stores = 0;
    int builds = 0;
    int wantedWidth = 0;  // the page's size hint when set
    int wantedHeight = 0;

private:
    PageId m_id;
};

// The widget names its line edit "edit" plus the page id's integer value, so that Edit() in the
// fixture can find one page's field by name; each construction counts as one build of the form's
// page.
class StandInWidget : public ItemPageWidget {
public:
    explicit StandInWidget(StandInForm& form) : m_form(form), edit(new QLineEdit(this)) {
        edit->setObjectName(QStringLiteral("edit%1").arg(static_cast<int>(form.Id())));
        ++form.builds;
    }
    // A width of 0 or less leaves the default hint, so the sheet only sees an outsized page when a
    // test sets wantedWidth.
    QSize sizeHint() const override {
        return m_form.wantedWidth > 0 ? QSize(m_form.wantedWidth, m_form.wantedHeight) : ItemPageWidget::sizeHint();
    }
    // Load copies the form's text into the field and Store copies it back; the tests count both
    // calls to tell when the sheet reads or writes a page.
    void Load() override {
        ++m_form.loads;
        edit->setText(QString::fromStdString(m_form.text));
    }
    void Store() override {
        ++m_form.stores;
        m_form.text = edit->text().toStdString();
    }

    StandInForm& m_form;
    QLineEdit* edit;
};

// One registration for each page id in this list, titled "Page " plus the id's integer value; the
// expected tab texts in the tests are made from those titles.
std::vector<ItemPageRegistration> StandIns() {
    std::vector<ItemPageRegistration> pages;
    for (PageId id : {kAdvanced, kTransactions, kStatement, kInvestment, kQuotations, kChart, kCurrencyConversion,
                      kGeneral}) {
        // The widget factory can cast the form down because the form factory beside it only ever
        // makes StandInForm.
        pages.push_back(ItemPageRegistration{
            id, QStringLiteral("Page %1").arg(static_cast<int>(id)),
            [id](ItemSheetForm& sheet) { return std::make_unique<StandInForm>(sheet, id); },
            [](ItemPageForm& form) -> ItemPageWidget* { return new StandInWidget(static_cast<StandInForm&>(form)); }});
    }
    return pages;
}

class SKPropertiesSheetTest : public ::testing::Test {
protected:
    // Each call makes a new form named "Gold" for the given kind and start page and points form at
    // it, so Page() and the [&] lambdas in later steps of a test act on the newest sheet.
    std::unique_ptr<CSKPropertiesSheet> Open(ItemKind kind, PageId start) {
        ItemSheetValues values;
        values.name = "Gold";
        // Every form outlives the sheets of the test, which work on it to their end.
        forms.push_back(std::make_unique<ItemSheetForm>(ItemSheetContext{nullptr, kNoItem, kind, -1}, values, start));
        form = forms.back().get();
        return std::make_unique<CSKPropertiesSheet>(*form, &dialogs, nullptr, StandIns());
    }
    // Dereferences whatever FindPage returns, so it is only called for pages the open kind has.
    StandInForm& Page(PageId id) { return static_cast<StandInForm&>(*form->FindPage(id)); }
    // Returns null until the page's widget has been built, which the lazy-build test relies on.
    QLineEdit* Edit(CSKPropertiesSheet& sheet, PageId id) {
        return sheet.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(static_cast<int>(id)));
    }

    // Members are built in declaration order, so the application exists before the fake dialogs
    // and before any sheet.
    QApplication& app = tw::test::TestApp();
    tw::test::FakeDialogs dialogs;
    std::vector<std::unique_ptr<ItemSheetForm>> forms;
    ItemSheetForm* form = nullptr;
};

TEST_F(SKPropertiesSheetTest, TabsFollowTheKindAndTheSheetStartsOnTheOpenersPage) {
    struct Case {
        ItemKind kind;
        PageId start;
        std::vector<QString> tabs;
        int current;
    };
    // The current index is the position of the start page among that kind's tabs; at opening, only
    // that page has been loaded.
    const Case cases[] = {
        {ItemKind::kOrdinary, kQuotations, {"Page 0", "Page 1", "Page 2", "Page 3", "Page 4", "Page 7"}, 3},
        {ItemKind::kInvestmentHistory, kTransactions, {"Page 2", "Page 3", "Page 6", "Page 7"}, 2},
        {ItemKind::kCashAccount, kStatement, {"Page 2", "Page 5", "Page 7"}, 1},
    };
    for (const Case& c : cases) {
        auto sheet = Open(c.kind, c.start);
        std::vector<QString> tabs;
        for (int i = 0; i < sheet->Tabs()->count(); ++i) tabs.push_back(sheet->Tabs()->tabText(i));
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(sheet->Tabs()->currentIndex(), c.current);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Properties of Gold"));
        EXPECT_EQ(Page(c.start).loads, 1);
        EXPECT_EQ(Page(kAdvanced).loads, 0);
    }
}

// Leaving the general page stores its edit into the form, and showing the chart loads it once;
// going back and forth again loads nothing twice and keeps the edit.
TEST_F(SKPropertiesSheetTest, APageIsFilledWhenFirstShownAndStoredWhenLeft) {
    auto sheet = Open(ItemKind::kOrdinary, kGeneral);
    Edit(*sheet, kGeneral)->setText(QStringLiteral("edited"));
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kChart));
    EXPECT_EQ(Page(kGeneral).text, "edited");
    EXPECT_EQ(Page(kChart).loads, 1);
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kGeneral));
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kChart));
    EXPECT_EQ(Page(kChart).loads, 1);
    EXPECT_EQ(Edit(*sheet, kGeneral)->text(), QStringLiteral("edited"));

    // Only the two pages that were shown give their values back.
    Edit(*sheet, kChart)->setText(QStringLiteral("chart"));
    // OK writes back only the general and chart pages, one bracket each, so pages that were never
    // shown add nothing to the note.
    sheet->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(form->CollectValues().note, "[edited][chart]");
}

TEST_F(SKPropertiesSheetTest, APageIsBuiltWhenFirstNeededAndTheSheetGrowsToFitIt) {
    auto sheet = Open(ItemKind::kOrdinary, kGeneral);
    // Opening builds the start page only; none of the other pages has a widget yet, so Edit()
    // finds no chart field.
    for (PageId id : {kCurrencyConversion, kChart, kQuotations, kInvestment, kAdvanced}) EXPECT_EQ(Page(id).builds, 0);
    EXPECT_EQ(Edit(*sheet, kChart), nullptr);
    sheet->show();
    QApplication::processEvents();
    const QSize opened = sheet->size();

    // Asked for, a page is built (once) but read only when shown.
    ItemPageWidget* chart = sheet->PageWidget(form->IndexOf(kChart));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(sheet->PageWidget(form->IndexOf(kChart)), chart);
    EXPECT_EQ(Page(kChart).loads, 0);
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kChart));
    EXPECT_EQ(Page(kChart).builds, 1);
    EXPECT_EQ(Page(kChart).loads, 1);
    EXPECT_EQ(sheet->size(), opened);

    // A page that needs more room than the sheet has makes it grow, never past the screen; the sheet keeps
    // its size when a smaller page is shown again.
    Page(kQuotations).wantedWidth = opened.width() + 40;
    Page(kQuotations).wantedHeight = opened.height() + 30;
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kQuotations));
    QApplication::processEvents();
    EXPECT_GE(Edit(*sheet, kQuotations)->parentWidget()->width(), opened.width() + 40);
    EXPECT_GE(Edit(*sheet, kQuotations)->parentWidget()->height(), opened.height() + 30);
    const QSize grown = sheet->size();
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kGeneral));
    EXPECT_EQ(sheet->size(), grown);

    // A hint of 20000 pixels goes beyond any screen, so the frame must be clamped to the screen's
    // available geometry.
    Page(kAdvanced).wantedWidth = 20000;
    Page(kAdvanced).wantedHeight = 20000;
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kAdvanced));
    QApplication::processEvents();
    EXPECT_LE(sheet->frameGeometry().width(), sheet->screen()->availableGeometry().width());
    EXPECT_LE(sheet->frameGeometry().height(), sheet->screen()->availableGeometry().height());
    // The investment tab was never shown or asked for, so its page is still unbuilt.
    EXPECT_EQ(Page(kInvestment).builds, 0);
}

// "stay" makes CheckLeave refuse, so the tab change is undone, the refusal goes to the fake
// dialogs as a message, and the chart is never loaded; accept() is refused in the same way until
// the text changes.
TEST_F(SKPropertiesSheetTest, APageThatVetoesKeepsTheUserAndTheSheetOpen) {
    auto sheet = Open(ItemKind::kOrdinary, kGeneral);
    sheet->show();
    Edit(*sheet, kGeneral)->setText(QStringLiteral("stay"));
    sheet->Tabs()->setCurrentIndex(form->IndexOf(kChart));
    EXPECT_EQ(sheet->Tabs()->currentIndex(), form->IndexOf(kGeneral));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Not yet"});
    EXPECT_EQ(Page(kChart).loads, 0);
    sheet->accept();
    EXPECT_TRUE(sheet->isVisible());
    Edit(*sheet, kGeneral)->setText(QStringLiteral("go"));
    sheet->accept();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// SetTitleName updates the open sheet's title at once.
TEST_F(SKPropertiesSheetTest, APageCanRetitleAndEndTheSheet) {
    auto sheet = Open(ItemKind::kOrdinary, kGeneral);
    form->SetTitleName("Silver");
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Properties of Silver"));

    // A page that ends the sheet has done what it needed: no page is stored again.
    QTimer::singleShot(0, sheet.get(), [&] { form->RequestEnd(SheetEnd::kOkThenUpdate); });
    EXPECT_EQ(sheet->exec(), QDialog::Accepted);
    EXPECT_EQ(Page(kGeneral).stores, 0);

    // form now points at this second form, and the lambda below reads it when the timer fires, so
    // the cancel goes to the sheet that is running.
    auto cancelled = Open(ItemKind::kCashAccount, kChart);
    QTimer::singleShot(0, cancelled.get(), [&] { form->RequestEnd(SheetEnd::kCancel); });
    EXPECT_EQ(cancelled->exec(), QDialog::Rejected);
}

}  // namespace
