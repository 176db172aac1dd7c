/*
 * Builds the chart's advanced page: a formula with a percent check box, and the x and y variables,
 * each an item and a kind of value. Each widget writes its value straight into the form as the
 * user changes it, unless m_refreshing is set. Load fills the item lists from the form, then
 * Refresh shows the form's values with m_refreshing set, so that filling and selecting do not
 * write back into the form. Refresh picks indices in the item lists, so it needs Load to have
 * filled them first.
 */
#include "dialogs/ui/SKAdvancedPropPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kit/ui/QtText.h"
#include "resources/ChartAdvancedPageTexts.h"

using namespace text;

namespace {

QComboBox* Combo(const char* name, const QString& accessibleName) {
    // Made without a parent; the grid it is added to gives it one.
    auto* combo = new QComboBox;
    combo->setObjectName(Q(name));
    combo->setAccessibleName(accessibleName);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    return combo;
}

}  // namespace

CSKAdvancedPropPage::CSKAdvancedPropPage(AdvancedPageForm& form, QWidget* parent)
    : ItemPageWidget(parent), m_form(form) {
    setObjectName(QStringLiteral("advancedPage"));
    setAccessibleName(Q(advanced_page::kTitle));

    auto* column = new QGroupBox(Q(advanced_page::kGroupColumn));
    m_formula = new QLineEdit;
    m_formula->setObjectName(QStringLiteral("formula"));
    m_formula->setAccessibleName(QStringLiteral("Formula"));
    m_formula->setToolTip(Q(advanced_page::kTooltip));
    m_percent = new QCheckBox(Q(advanced_page::kPercent));
    m_percent->setObjectName(QStringLiteral("percent"));
    m_percent->setAccessibleName(Q(advanced_page::kPercent));
    auto* formulaLabel = new QLabel(Q(advanced_page::kFormula));
    formulaLabel->setBuddy(m_formula);
    auto* columnGrid = new QGridLayout(column);
    columnGrid->addWidget(formulaLabel, 0, 0);
    columnGrid->addWidget(m_formula, 0, 1);
    columnGrid->addWidget(m_percent, 1, 1);

    auto* variables = new QGroupBox(Q(advanced_page::kGroupVariables));
    m_xItem = Combo("xItem", QStringLiteral("Item of x"));
    // x is always the item the figure is computed for; the list only shows it.
    m_xItem->setEnabled(false);
    m_xKind = Combo("xKind", QStringLiteral("Value of x"));
    m_yItem = Combo("yItem", QStringLiteral("Item of y"));
    m_yKind = Combo("yKind", QStringLiteral("Value of y"));
    // Both kind lists take the same texts, so a list index is the form's kind number.
    for (QComboBox* kinds : {m_xKind, m_yKind}) {
        for (const std::string& text : AdvancedPageForm::ValueKindTexts()) kinds->addItem(Q(text));
    }
    auto* grid = new QGridLayout(variables);
    grid->addWidget(new QLabel(Q(advanced_page::kItem)), 0, 1);
    grid->addWidget(new QLabel(Q(advanced_page::kValue)), 0, 2);
    grid->addWidget(new QLabel(Q(advanced_page::kX)), 1, 0);
    grid->addWidget(m_xItem, 1, 1);
    grid->addWidget(m_xKind, 1, 2);
    grid->addWidget(new QLabel(Q(advanced_page::kY)), 2, 0);
    grid->addWidget(m_yItem, 2, 1);
    grid->addWidget(m_yKind, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(column);
    layout->addWidget(variables);
    layout->addStretch(1);

    connect(m_formula, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_refreshing) m_form.formula.m_strFormula = text.toStdString();
    });
    connect(m_percent, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) m_form.formula.m_bFormulaPercent = on;
    });
    // Ties a list to one int field of the form: picking row 2 in the y kind list sets yKind to 2.
    const auto bind = [this](QComboBox* combo, int AdvancedPageForm::*selection) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, selection](int index) {
            if (!m_refreshing) m_form.*selection = index;
        });
    };
    bind(m_xItem, &AdvancedPageForm::xItemIndex);
    bind(m_xKind, &AdvancedPageForm::xKind);
    bind(m_yItem, &AdvancedPageForm::yItemIndex);
    bind(m_yKind, &AdvancedPageForm::yKind);
}

QString CSKAdvancedPropPage::Caption() { return Q(advanced_page::kTitle); }

void CSKAdvancedPropPage::Load() {
    m_refreshing = true;
    for (QComboBox* items : {m_xItem, m_yItem}) {
        // Clearing and refilling change the current index and raise its signal; m_refreshing keeps
        // those passing indices out of the form.
        items->clear();
        for (const AdvancedPageForm::ItemEntry& entry : m_form.Items()) items->addItem(Q(entry.name));
    }
    m_refreshing = false;
    // Refresh then reselects the form's indices, which the refill disturbed.
    Refresh();
}

void CSKAdvancedPropPage::Refresh() {
    m_refreshing = true;
    // Setting the same text again would move the cursor and drop the undo history, so only a
    // different text is set.
    if (m_formula->text() != Q(m_form.formula.m_strFormula)) m_formula->setText(Q(m_form.formula.m_strFormula));
    m_percent->setChecked(m_form.formula.m_bFormulaPercent);
    m_xItem->setCurrentIndex(m_form.xItemIndex);
    m_xKind->setCurrentIndex(m_form.xKind);
    m_yItem->setCurrentIndex(m_form.yItemIndex);
    m_yKind->setCurrentIndex(m_form.yKind);
    m_refreshing = false;
}
