/*
 * The statement page is a TransactionPageWidget given the statement's caption, tips and object
 * name; its layout holds only the list row the base class hands over through TakeListRow.
 */
#include "dialogs/ui/SKAccountPropPage.h"

#include <QBoxLayout>
#include <QVBoxLayout>

#include "resources/TransactionPageTexts.h"

CSKAccountPropPage::CSKAccountPropPage(StatementPageForm& form, QWidget* parent)
    : TransactionPageWidget(form,
                            {text::statement_page::kCaption, text::statement_page::kTipNew,
                             text::statement_page::kTipDeleteAll},
                            "statementPage", parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(TakeListRow());
}

QString CSKAccountPropPage::Caption() { return QString::fromUtf8(text::statement_page::kCaption); }
