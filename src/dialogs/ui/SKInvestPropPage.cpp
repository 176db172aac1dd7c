/*
 * Builds an item's investment page: the transaction list row from TransactionPageWidget in a group
 * box, above three limit warnings. Each limit row pairs a check box and a text field with a member
 * pointer into InvestmentPageForm, so ShowLimits and Store walk the same array to read and write
 * the below, above and deviation limits. ShowLimits fills the controls from the form and Store
 * writes back what was typed. A quotations rescale elsewhere in the sheet makes the page show the
 * form's limits again before the base class handles the change.
 */
#include "dialogs/ui/SKInvestPropPage.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kit/ui/QtText.h"
#include "resources/TransactionPageTexts.h"

namespace {

}  // namespace

CSKInvestPropPage::CSKInvestPropPage(InvestmentPageForm& form, QWidget* parent)
    : TransactionPageWidget(form,
                            {text::investment_page::kCaption, text::investment_page::kTipNew,
                             text::investment_page::kTipDeleteAll},
                            "investmentPage", parent),
      m_form(form) {
    using namespace text::investment_page;
    auto* transactions = new QGroupBox(Q(kGroupTransactions));
    transactions->setObjectName(QStringLiteral("transactionsGroup"));
    transactions->setAccessibleName(Q(kGroupTransactions));
    transactions->setLayout(TakeListRow());

    auto* limits = new QGroupBox(Q(kGroupLimits));
    limits->setObjectName(QStringLiteral("limitsGroup"));
    limits->setAccessibleName(Q(kGroupLimits));
    auto* grid = new QGridLayout(limits);
    struct LimitRow {
        // Points to one of the form's Limit members, so a single loop serves all three rows.
        InvestmentPageForm::Limit InvestmentPageForm::*limit;
        const char* text;
        const char* checkName;
        const char* editName;
        const char* editAccessible;
    };
    const LimitRow rows[] = {
        {&InvestmentPageForm::below, kBelow, "warnBelow", "warnBelowLimit", "Lower limit"},
        {&InvestmentPageForm::above, kAbove, "warnAbove", "warnAboveLimit", "Upper limit"},
        {&InvestmentPageForm::deviation, kDeviation, "warnDeviation", "warnDeviationPercent",
         "Deviation from the break-even in percent"},
    };
    // Row i goes to grid row i, so the deviation row is row 2, the row that gets the percent label
    // in column 2.
    for (int i = 0; i < 3; ++i) {
        LimitControls& c = m_limits[static_cast<size_t>(i)];
        c.limit = rows[i].limit;
        c.check = new QCheckBox(Q(rows[i].text));
        c.check->setObjectName(Q(rows[i].checkName));
        c.check->setAccessibleName(Q(rows[i].text));
        c.edit = new QLineEdit;
        c.edit->setObjectName(Q(rows[i].editName));
        c.edit->setAccessibleName(Q(rows[i].editAccessible));
        // Wide enough for about 18 average characters.
        c.edit->setMaximumWidth(c.edit->fontMetrics().averageCharWidth() * 18);
        QLineEdit* edit = c.edit;
        // From here on the field follows its box; ShowLimits also sets it directly, because
        // setChecked with an unchanged state emits no toggled.
        connect(c.check, &QCheckBox::toggled, edit, &QLineEdit::setEnabled);
        grid->addWidget(c.check, i, 0);
        grid->addWidget(c.edit, i, 1);
    }
    auto* after = new QLabel(Q(kDeviationAfter));
    after->setObjectName(QStringLiteral("deviationAfter"));
    grid->addWidget(after, 2, 2);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(transactions, 1);
    layout->addWidget(limits);
    // Fills the limits at once, so the controls are not empty before the first Load.
    ShowLimits();
}

QString CSKInvestPropPage::Caption() { return QString::fromUtf8(text::investment_page::kCaption); }

void CSKInvestPropPage::Load() {
    // Limits first, then the base class loads the transaction list.
    ShowLimits();
    TransactionPageWidget::Load();
}

void CSKInvestPropPage::Store() {
    for (const LimitControls& c : m_limits) {
        // The member pointer picks the below, above or deviation limit for this row.
        InvestmentPageForm::Limit& limit = m_form.*c.limit;
        limit.on = c.check->isChecked();
        // The text is stored as typed; nothing here parses it.
        limit.text = c.edit->text().toStdString();
    }
}

void CSKInvestPropPage::OnSheetChange(SheetChange change) {
    // The change came from the current page, so this one stored what was typed in it when it was left.
    if (change == SheetChange::kQuotationsRescaled) ShowLimits();
    // Every change, rescale or not, also goes on to the base page.
    TransactionPageWidget::OnSheetChange(change);
}

void CSKInvestPropPage::ShowLimits() {
    for (const LimitControls& c : m_limits) {
        const InvestmentPageForm::Limit& limit = m_form.*c.limit;
        c.check->setChecked(limit.on);
        c.edit->setText(QString::fromStdString(limit.text));
        c.edit->setEnabled(limit.on);
    }
}
