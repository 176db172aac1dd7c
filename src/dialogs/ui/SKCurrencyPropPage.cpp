/*
 * Builds the currency conversion page and keeps its convert check box and exchange-rate list in
 * step with CurrencyPageForm. Load copies the form's flag and entries into the controls. Toggling
 * the box writes the flag into the form at once, and the form then decides whether the list and
 * the create button are enabled. Store copies the flag and the selected index back. Creating an
 * exchange-rate item first stores the current choices, runs the creation dialog, asks the form to
 * create the item and then refills the list from the form.
 */
#include "dialogs/ui/SKCurrencyPropPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ui/DlgCreateCurrencyExchangeItem.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "model/SekuroDoc.h"
#include "resources/ServerPropTexts.h"

using namespace text;

namespace {

// Builds a wrapping plain-text note and sets its text as the accessible description, so screen
// readers announce it too.
QLabel* Note(const char* text) {
    auto* label = new QLabel(Q(text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleDescription(label->text());
    return label;
}

}  // namespace

CSKCurrencyPropPage::CSKCurrencyPropPage(CurrencyPageForm& form, QWidget* parent)
    : ItemPageWidget(parent), m_form(form) {
    setObjectName(QStringLiteral("currencyPage"));
    setAccessibleName(Q(currencypage::kCaption));
    auto* group = new QGroupBox(Q(currencypage::kGroup));
    group->setObjectName(QStringLiteral("currencyGroup"));
    // The text is long: it takes two lines rather than widening the sheet.
    m_convert = new QCheckBox(Q(currencypage::kConvert).replace(QStringLiteral(" by multiplying"), QStringLiteral("\nby multiplying")));
    m_convert->setObjectName(QStringLiteral("convertCurrency"));
    // The spoken name uses the unbroken text, without the line break inserted into the visible
    // label.
    m_convert->setAccessibleName(Q(currencypage::kConvert));
    m_items = new QComboBox;
    m_items->setObjectName(QStringLiteral("exchangeRateItem"));
    m_items->setAccessibleName(Q(currencypage::kRateItem));
    m_items->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The combo box sizes itself to about 28 characters rather than to its longest entry.
    m_items->setMinimumContentsLength(28);
    m_create = NewActionButton(currencypage::kCreate, "createExchangeRateItem", nullptr, this);

    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(m_items, 1);
    itemRow->addWidget(m_create);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_convert);
    groupLayout->addLayout(itemRow);
    groupLayout->addSpacing(8);
    groupLayout->addWidget(Note(currencypage::kNote1));
    groupLayout->addWidget(Note(currencypage::kNote2));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();

    connect(m_convert, &QCheckBox::toggled, this, &CSKCurrencyPropPage::OnAutoConvert);
    connect(m_create, &QPushButton::clicked, this, &CSKCurrencyPropPage::OnCreateExchangeRateItem);
}

QString CSKCurrencyPropPage::Caption() { return Q(currencypage::kCaption); }

void CSKCurrencyPropPage::Load() {
    m_convert->setChecked(m_form.Convert());
    FillList();
    // Called directly after the list is filled, so the enabled state follows the flag just loaded;
    // setChecked emits toggled only when the state actually changes.
    OnAutoConvert();
}

void CSKCurrencyPropPage::FillList() {
    m_items->clear();
    for (const CurrencyPageForm::Entry& entry : m_form.Entries()) m_items->addItem(Q(entry.name));
    // Selected is taken as a row in the order of Entries; if it is -1, Qt shows no current item.
    m_items->setCurrentIndex(m_form.Selected());
}

void CSKCurrencyPropPage::Store() {
    m_form.SetConvert(m_convert->isChecked());
    m_form.Select(m_items->currentIndex());
}

void CSKCurrencyPropPage::OnAutoConvert() {
    // Writes the flag first, so ListEnabled is asked only after the form holds the new state.
    m_form.SetConvert(m_convert->isChecked());
    m_items->setEnabled(m_form.ListEnabled());
    m_create->setEnabled(m_form.ListEnabled());
}

void CSKCurrencyPropPage::OnCreateExchangeRateItem() {
    // Stores first, so the form holds the current flag and selection before the dialog runs and
    // before FillList rebuilds the combo box from the form.
    Store();
    CurrencyExchangeItemForm choice;
    DlgCreateCurrencyExchangeItem dialog(choice, CSekuroDoc::CurrencyTemplateName(), this);
    // Cancelling leaves the form and the list as they were after the Store above.
    if (tw::ExecModal(dialog) != QDialog::Accepted) return;
    m_form.CreateExchangeRateItem(choice.m_strFrom, choice.m_strInto);
    FillList();
}
