/*
 * Supplies the cash-account statement's own parts of the transaction page: its column table, its
 * texts, how its list is read and wholly deleted, and each row's label and figures. Summarize
 * walks the list oldest first and keeps the running balance after each transaction in m_balances,
 * indexed like the list. FiguresOf reads that vector, so it needs Summarize to have run on the
 * same list. New and Edit run the cash-account dialog, change the document through one call,
 * report the change and reload.
 */
#include "dialogs/StatementPageForm.h"

#include "dialogs/TransactionDialogs.h"
#include "model/SekuroDoc.h"
#include "resources/TransactionPageTexts.h"

namespace {

using Source = TransactionPageColumn::Source;
using namespace text::transaction_pages;

// Both number columns print two decimals, and each fills its own slot of a row's figures (kAmount,
// kBalance).
constexpr TransactionPageColumn kStatementColumns[] = {
    {kTransaction, Source::kLabel},
    {kDateTime, Source::kDate},
    {kNote, Source::kNote},
    {kVolume, Source::kNumber, StatementPageForm::kAmount, "%4.2lf"},
    {kBalance, Source::kNumber, StatementPageForm::kBalance, "%4.2lf"},
};

// What a cash-account transaction does to the balance; a kind the account does not know does nothing.
double BalanceChange(const CTransaction& t) {
    // Buys and dividends are credits and sells are debits; taxes always lower the balance. A
    // credit of 100 with taxes 2 gives +98, and a debit of 100 with taxes 2 gives -102.
    switch (t.m_nType) {
        case CTransaction::kBuy:
        case CTransaction::kDividend: return t.m_dUnits - t.m_dTaxes;
        case CTransaction::kSell: return -t.m_dUnits - t.m_dTaxes;
        default: return 0;
    }
}

}  // namespace

std::span<const TransactionPageColumn> StatementPageForm::Columns() const { return kStatementColumns; }
const char* StatementPageForm::ColumnsSection() const { return text::statement_page::kColumnsSection; }
const char* StatementPageForm::ColumnsDefault() const { return text::statement_page::kColumnsDefault; }
const char* StatementPageForm::DeleteAllQuestion() const { return text::statement_page::kAskDeleteAll; }

std::vector<CTransaction> StatementPageForm::ReadList() { return OwnList(Sheet().Item()); }
bool StatementPageForm::DeleteEveryListed() { return Doc().DeleteAllTransactions(Sheet().Item()); }

const char* StatementPageForm::LabelOf(int index) const {
    return CashKindText(Transactions()[static_cast<size_t>(index)].m_nType);
}

void StatementPageForm::FiguresOf(int index, Numbers& numbers) const {
    numbers[kAmount] = BalanceChange(Transactions()[static_cast<size_t>(index)]);
    numbers[kBalance] = m_balances[static_cast<size_t>(index)];
}

void StatementPageForm::Summarize(std::vector<Row>& summary) {
    const std::vector<CTransaction>& list = Transactions();
    double balance = 0;
    // With an empty list the total keeps the time the list was read and a balance of 0.
    tw::DateTime lastDate = ReadAt();
    m_balances.clear();
    m_balances.reserve(list.size());
    for (const CTransaction& t : list) {
        // The list runs oldest first, so after the loop this holds the newest transaction's date.
        lastDate = t.m_date;
        balance += BalanceChange(t);
        m_balances.push_back(balance);
    }
    // Future transactions count: the total is the balance once they are all due.
    Row total;
    total.label = text::statement_page::kTotal;
    total.image = kImageTotal;
    total.date = lastDate;
    total.later = IsLater(lastDate);
    // The closing balance goes in the amount column; the total row sets no balance figure of its
    // own.
    total.numbers[kAmount] = balance;
    summary.push_back(total);
}

void StatementPageForm::New() {
    if (Dialogs() == nullptr) return;
    // The dialog is given the document's current cash balance, which a debit takes as its preset.
    AccountTransactionForm form = AccountTransactionForm::ForNew(Doc().GetCashAccountBalance());
    if (!Dialogs()->RunAccountTransactionDialog(form)) return;
    const int index = Doc().AddTransaction(Sheet().Item(), form.ToTransaction());
    // A negative index means nothing was stored, so no change is reported and the list is not
    // reloaded.
    if (index < 0) return;
    Changed();
    Reload(index);
}

void StatementPageForm::Edit() {
    const int row = SelectedRow();
    const int index = TransactionOfRow(row);
    if (index < 0 || Dialogs() == nullptr) return;
    // A copy, because the document can change while the dialog runs; the transaction is looked up
    // again both before and after it.
    const CTransaction before = Transactions()[static_cast<size_t>(index)];
    if (PlaceNow(before) < 0) return;
    AccountTransactionForm form = AccountTransactionForm::ForEdit(before, Doc().GetCashAccountBalance());
    if (!Dialogs()->RunAccountTransactionDialog(form)) return;
    // If the transaction has gone or moved during the dialog, its current place is found again;
    // when it no longer exists, nothing is stored.
    const int place = PlaceNow(before);
    if (place < 0) return;
    // The change is reported only when the replacement succeeded, but the list is reloaded in
    // either case.
    if (Doc().ReplaceTransactionAt(Sheet().Item(), place, form.ToTransaction()) >= 0) Changed();
    Reload(row);
}
