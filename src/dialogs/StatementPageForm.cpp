#include "dialogs/StatementPageForm.h"

#include "dialogs/TransactionDialogs.h"
#include "model/SekuroDoc.h"
#include "resources/TransactionPageTexts.h"

namespace {

using Source = TransactionPageColumn::Source;
using namespace text::transaction_pages;

constexpr TransactionPageColumn kColumns[] = {
    {kTransaction, Source::kLabel},
    {kDateTime, Source::kDate},
    {kNote, Source::kNote},
    {kVolume, Source::kNumber, StatementPageForm::kAmount, "%4.2lf"},
    {kBalance, Source::kNumber, StatementPageForm::kBalance, "%4.2lf"},
};

// What a cash-account transaction does to the balance; a kind the account does not know does nothing.
double AmountOf(const CTransaction& t) {
    switch (t.m_nType) {
        case CTransaction::kBuy:
        case CTransaction::kDividend: return t.m_dUnits - t.m_dTaxes;
        case CTransaction::kSell: return -t.m_dUnits - t.m_dTaxes;
        default: return 0;
    }
}

}  // namespace

std::span<const TransactionPageColumn> StatementPageForm::Columns() const { return kColumns; }
const char* StatementPageForm::ColumnsSection() const { return text::statement_page::kColumnsSection; }
const char* StatementPageForm::ColumnsDefault() const { return text::statement_page::kColumnsDefault; }
const char* StatementPageForm::DeleteAllQuestion() const { return text::statement_page::kAskDeleteAll; }

std::vector<CTransaction> StatementPageForm::ReadList() { return Doc().GetTransactionListCopy(Sheet().Item()); }
bool StatementPageForm::DeleteListed(int index) { return Doc().DeleteTransactionAt(Sheet().Item(), index); }
bool StatementPageForm::DeleteEveryListed() { return Doc().DeleteAllTransactions(Sheet().Item()); }

void StatementPageForm::BuildRows(std::vector<Row>& rows) {
    const std::vector<CTransaction>& list = Transactions();
    double balance = 0;
    tw::DateTime lastDate = ReadAt();
    for (size_t i = 0; i < list.size(); ++i) {
        const CTransaction& t = list[i];
        Row row;
        row.transaction = static_cast<int>(i);
        row.label = CashKindText(t.m_nType);
        row.image = TransactionImage(t);
        row.date = lastDate = t.m_date;
        row.later = IsLater(t.m_date);
        const double amount = AmountOf(t);
        balance += amount;
        row.numbers[kAmount] = amount;
        row.numbers[kBalance] = balance;
        rows.push_back(row);
    }
    // Future transactions count: the total is the balance once they are all due.
    Row total;
    total.label = text::statement_page::kTotal;
    total.image = kImageTotal;
    total.date = lastDate;
    total.later = IsLater(lastDate);
    total.numbers[kAmount] = balance;
    rows.push_back(total);
}

void StatementPageForm::New() {
    if (Dialogs() == nullptr) return;
    AccountTransactionForm form = AccountTransactionForm::ForNew(Doc().GetCashAccountBalance());
    if (!Dialogs()->RunAccountTransactionDialog(form)) return;
    const int index = Doc().AddTransaction(Sheet().Item(), form.ToTransaction());
    if (index < 0) return;
    Changed();
    Reload(index);
}

void StatementPageForm::Edit() {
    const int row = SelectedRow();
    const int index = TransactionOfRow(row);
    if (index < 0 || Dialogs() == nullptr) return;
    AccountTransactionForm form =
        AccountTransactionForm::ForEdit(Transactions()[static_cast<size_t>(index)], Doc().GetCashAccountBalance());
    if (!Dialogs()->RunAccountTransactionDialog(form)) return;
    if (Doc().ReplaceTransactionAt(Sheet().Item(), index, form.ToTransaction()) >= 0) Changed();
    Reload(row);
}
