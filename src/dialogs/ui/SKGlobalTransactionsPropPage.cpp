/*
 * Shows the investment history's transactions page. TransactionPageWidget holds the list and its
 * buttons, given a caption and a delete-all tip but no tip for New; this page only lays out the
 * list row it hands over.
 */
#include "dialogs/ui/SKGlobalTransactionsPropPage.h"

#include <QBoxLayout>
#include <QVBoxLayout>

#include "resources/TransactionPageTexts.h"

CSKGlobalTransactionsPropPage::CSKGlobalTransactionsPropPage(TransactionsPageForm& form, QWidget* parent)
    : TransactionPageWidget(form, {text::transactions_page::kCaption, nullptr, text::transactions_page::kTipDeleteAll},
                            "transactionsPage", parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(TakeListRow());
}

QString CSKGlobalTransactionsPropPage::Caption() { return QString::fromUtf8(text::transactions_page::kCaption); }
