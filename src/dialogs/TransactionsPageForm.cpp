/*
 * Backs the sheet's page of all transactions. ReadList notes every item's name, which items are
 * cash accounts and which hold transactions, then takes the document's whole list. Labels, the
 * volume figure and the Item column look a row's owner up in those notes when the row is asked
 * for. Edit finds the entry again in its owner's list before and after the dialog, replaces it
 * through the document, lets an investment's cash mirror follow, tells the sheet and reads the
 * list again.
 */
#include "dialogs/TransactionsPageForm.h"

#include <algorithm>

#include "dialogs/TransactionDialogs.h"
#include "model/SekuroDoc.h"
#include "resources/TransactionPageTexts.h"

namespace {

using Source = TransactionPageColumn::Source;
using namespace text::transaction_pages;

// Only the volume column is a figure; its cell shows Numbers[kVolume] with two decimals.
constexpr TransactionPageColumn kTransactionsColumns[] = {
    {kTransaction, Source::kLabel},
    {kDate, Source::kDate},
    {kItem, Source::kItem},
    {kNote, Source::kNote},
    {kVolume, Source::kNumber, TransactionsPageForm::kVolume, "%4.2lf"},
};

// The money a transaction moved, seen from the portfolio: what went into an investment counts positive.
double VolumeOf(const CTransaction& t, bool cash) {
    const double u = t.m_dUnits, q = t.m_dQuotation, tax = t.m_dTaxes;
    // A cash-account entry holds an amount in its units: a sale of 100 with taxes 2 gives -102,
    // any other kind 100 - 2 = 98.
    if (cash) return t.m_nType == CTransaction::kSell ? -u - tax : u - tax;
    // For an investment, 10 units at 5 with taxes 1 give 51 when bought, -51 when sold, and 49 for
    // any other kind.
    switch (t.m_nType) {
        case CTransaction::kBuy: return q * u + tax;
        case CTransaction::kSell: return -(q * u) - tax;
        default: return q * u - tax;
    }
}

}  // namespace

std::span<const TransactionPageColumn> TransactionsPageForm::Columns() const { return kTransactionsColumns; }
const char* TransactionsPageForm::ColumnsSection() const { return text::transactions_page::kColumnsSection; }
const char* TransactionsPageForm::ColumnsDefault() const { return text::transactions_page::kColumnsDefault; }
const char* TransactionsPageForm::DeleteAllQuestion() const { return text::transactions_page::kAskDeleteAll; }

// The notes are cleared first, so that an item gone since the last read leaves no name or
// cash-account mark behind.
std::vector<CTransaction> TransactionsPageForm::ReadList() {
    CSekuroDoc& doc = Doc();
    m_owners.clear();
    m_cashAccounts.clear();
    m_listed.clear();
    for (ItemId id : doc.GetItemIds()) {
        const CSekuro* item = doc.GetItem(id);
        // An id the document no longer resolves is skipped, and its rows then show an empty Item
        // cell.
        if (item == nullptr) continue;
        m_owners[id] = item->m_strName;
        if (item->m_bCashAccount) m_cashAccounts.push_back(id);
        if (!item->IsTransactionListEmpty()) m_listed.push_back(id);
    }
    return doc.GetAllTransactions();
}

// An owner missing from the names noted at the last read shows as an empty text.
std::string TransactionsPageForm::ItemText(ItemId id) const {
    const auto it = m_owners.find(id);
    return it == m_owners.end() ? std::string() : it->second;
}

// Whether the owner was a cash account when the list was read; it chooses the kind texts and the
// sign rules of VolumeOf.
bool TransactionsPageForm::InCashAccount(const CTransaction& t) const {
    return std::find(m_cashAccounts.begin(), m_cashAccounts.end(), t.m_posItem) != m_cashAccounts.end();
}

const char* TransactionsPageForm::LabelOf(int index) const {
    const CTransaction& t = Transactions()[static_cast<size_t>(index)];
    return InCashAccount(t) ? CashKindText(t.m_nType) : InvestmentKindText(t.m_nType);
}

void TransactionsPageForm::FiguresOf(int index, Numbers& numbers) const {
    const CTransaction& t = Transactions()[static_cast<size_t>(index)];
    numbers[kVolume] = VolumeOf(t, InCashAccount(t));
}

// Empties every item's list in one document call, the cash account's as well.
bool TransactionsPageForm::DeleteEveryListed() {
    Doc().DeleteAllTransactions();
    return true;
}

void TransactionsPageForm::Edit() {
    const int row = SelectedRow();
    const int index = TransactionOfRow(row);
    // Summary rows and a page without dialogs do nothing.
    if (index < 0 || Dialogs() == nullptr) return;
    // A copy, because Reload replaces Transactions() and the reference would no longer hold.
    const CTransaction before = Transactions()[static_cast<size_t>(index)];
    // A negative place means the entry has gone; PlaceNow has already read the list again and told
    // the user.
    if (PlaceNow(before) < 0) return;
    const ItemId id = before.m_posItem;
    CSekuroDoc& doc = Doc();
    const CSekuro* item = doc.GetItem(id);
    // A cash-account entry gets the account dialog with the current balance; no mirror is involved
    // here.
    if (item->m_bCashAccount) {
        AccountTransactionForm form = AccountTransactionForm::ForEdit(before, doc.GetCashAccountBalance());
        if (Dialogs()->RunAccountTransactionDialog(form)) {
            // Looked up again, because the document may have changed while the dialog was open.
            const int place = PlaceNow(before);
            if (place < 0) return;
            // Changed is only sent when the document reports a place of zero or more for the
            // replacement.
            if (doc.ReplaceTransactionAt(id, place, form.ToTransaction()) >= 0) Changed();
        }
        // The same row number is selected again, even though another entry may now stand there.
        Reload(row);
        return;
    }
    // The dialog offers a sale of the units held now and the latest close, as on the item's own page.
    CKurs latest;
    // The close of the latest quotation, or 0 when the item has none.
    const double close = item->GetLastQuotation(latest) ? latest.m_dClose : 0;
    TransactionForm form = TransactionForm::ForEdit(before, item->m_strName, close, UnitsHeldNow(id));
    // Cancel also reads the list again, since the document may have changed meanwhile.
    if (!Dialogs()->RunTransactionDialog(form)) {
        Reload(row);
        return;
    }
    // The dialog was open while an update could go on, and may have outlasted the item.
    const int place = PlaceNow(before);
    if (place < 0) return;
    CTransaction after(before);
    after.Copy(form.ToTransaction());
    // The name is read now, so the mirror names the item as it is called after the dialog.
    const std::string name = doc.GetItemName(id);
    // The mirror follows before the list is read again, so that no row shows the one it replaced.
    if (doc.ReplaceTransactionAt(id, place, after) >= 0) {
        ReplaceMirror(name, before, after);
        Changed();
    }
    Reload(row);
}
