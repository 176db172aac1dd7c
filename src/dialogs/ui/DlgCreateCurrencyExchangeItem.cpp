/*
 * Builds the exchange-rate item dialog: two combos list the sorted currency entries, each
 * preselecting the form's current choice. A note names the server the item downloads from. The
 * form receives the two shown texts only in accept, so Cancel leaves it as it was.
 */
#include "dialogs/ui/DlgCreateCurrencyExchangeItem.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "kit/ui/QtText.h"
#include "resources/ServerPropTexts.h"
#include "retrieval/ui/ImportWidgets.h"

using namespace text;

namespace {

QComboBox* CurrencyCombo(const char* name, const char* accessibleName, const std::string& chosen) {
    auto* combo = new QComboBox;
    combo->setObjectName(Q(name));
    combo->setAccessibleName(Q(accessibleName));
    for (const std::string& entry : CurrencyExchangeItemForm::SortedEntries()) combo->addItem(Q(entry));
    // The match is exact and case-sensitive. A choice not in the list gives -1, and the combo
    // opens with nothing selected.
    combo->setCurrentIndex(combo->findText(Q(chosen), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    combo->setMaxVisibleItems(20);
    return combo;
}

}  // namespace

DlgCreateCurrencyExchangeItem::DlgCreateCurrencyExchangeItem(CurrencyExchangeItemForm& form,
                                                             const std::string& templateName, QWidget* parent)
    : QDialog(parent), m_form(form) {
    setObjectName(QStringLiteral("currencyExchangeItemDialog"));
    setWindowTitle(Q(currencyitem::kCaption));
    m_from = CurrencyCombo("fromCurrency", currencyitem::kFrom, m_form.m_strFrom);
    m_into = CurrencyCombo("intoCurrency", currencyitem::kIntoName, m_form.m_strInto);
    // The template name is quoted inside the server note's text.
    auto* note = new QLabel(Q(std::string(currencyitem::kServerNote) + "\"" + templateName + "\")"));
    note->setObjectName(QStringLiteral("serverNote"));
    // The note's text doubles as its accessible description, so assistive tools read the same
    // words.
    note->setAccessibleDescription(note->text());
    QDialogButtonBox* buttons = importui::NewOkCancel(*this);

    // The prompt, the note and the buttons span all three columns; only the two combo columns
    // stretch, so the "into" label keeps its width.
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Q(currencyitem::kPrompt)), 0, 0, 1, 3);
    grid->addWidget(m_from, 1, 0);
    grid->addWidget(new QLabel(Q(currencyitem::kInto)), 1, 1);
    grid->addWidget(m_into, 1, 2);
    grid->addWidget(note, 2, 0, 1, 3);
    grid->addWidget(buttons, 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

void DlgCreateCurrencyExchangeItem::accept() {
    // A combo with nothing selected yields an empty text here.
    m_form.m_strFrom = m_from->currentText().toStdString();
    m_form.m_strInto = m_into->currentText().toStdString();
    QDialog::accept();
}
