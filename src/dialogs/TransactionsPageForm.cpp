#include "dialogs/TransactionsPageForm.h"

#include "dialogs/TransactionDialogs.h"
#include "model/SekuroDoc.h"
#include "resources/TransactionPageTexts.h"

namespace {

using Source = TransactionPageColumn::Source;
using namespace text::transaction_pages;

constexpr TransactionPageColumn kColumns[] = {
    {kTransaction, Source::kLabel},
    {kDate, Source::kDate},
    {kItem, Source::kItem},
    {kNote, Source::kNote},
    {kVolume, Source::kNumber, TransactionsPageForm::kVolume, "%4.2lf"},
};

// The money a transaction moved, seen from the portfolio: what went into an investment counts positive.
double VolumeOf(const CTransaction& t, bool cash) {
    const double u = t.m_dUnits, q = t.m_dQuotation, tax = t.m_dTaxes;
    if (cash) return t.m_nType == CTransaction::kSell ? -u - tax : u - tax;
    switch (t.m_nType) {
        case CTransaction::kBuy: return q * u + tax;
        case CTransaction::kSell: return -(q * u) - tax;
        default: return q * u - tax;
    }
}

}  // namespace

std::span<const TransactionPageColumn> TransactionsPageForm::Columns() const { return kColumns; }
const char* TransactionsPageForm::ColumnsSection() const { return text::transactions_page::kColumnsSection; }
const char* TransactionsPageForm::ColumnsDefault() const { return text::transactions_page::kColumnsDefault; }
const char* TransactionsPageForm::DeleteAllQuestion() const { return text::transactions_page::kAskDeleteAll; }

std::vector<CTransaction> TransactionsPageForm::ReadList() {
    CSekuroDoc& doc = Doc();
    m_owners.clear();
    for (ItemId id : doc.GetItemIds()) {
        if (const CSekuro* item = doc.GetItem(id)) m_owners[id] = Owner{item->m_strName, item->m_bCashAccount != 0};
    }
    return doc.GetAllTransactions();
}

std::string TransactionsPageForm::ItemText(ItemId id) const {
    const auto it = m_owners.find(id);
    return it == m_owners.end() ? std::string() : it->second.name;
}

void TransactionsPageForm::BuildRows(std::vector<Row>& rows) {
    const std::vector<CTransaction>& list = Transactions();
    for (size_t i = 0; i < list.size(); ++i) {
        const CTransaction& t = list[i];
        const auto owner = m_owners.find(t.m_posItem);
        const bool cash = owner != m_owners.end() && owner->second.cash;
        Row row;
        row.transaction = static_cast<int>(i);
        row.label = cash ? CashKindText(t.m_nType) : InvestmentKindText(t.m_nType);
        row.image = TransactionImage(t);
        row.date = t.m_date;
        row.later = IsLater(t.m_date);
        row.item = t.m_posItem;
        row.numbers[kVolume] = VolumeOf(t, cash);
        rows.push_back(row);
    }
}

bool TransactionsPageForm::DeleteListed(int index) {
    const CTransaction& t = Transactions()[static_cast<size_t>(index)];
    return Doc().DeleteTransactionAt(t.m_posItem, t.m_nIndex);
}

bool TransactionsPageForm::DeleteEveryListed() {
    Doc().DeleteAllTransactions();
    return true;
}

void TransactionsPageForm::Edit() {
    const int row = SelectedRow();
    const int index = TransactionOfRow(row);
    if (index < 0 || Dialogs() == nullptr) return;
    const CTransaction before = Transactions()[static_cast<size_t>(index)];
    const ItemId id = before.m_posItem;
    CSekuroDoc& doc = Doc();
    const CSekuro* item = doc.GetItem(id);
    if (item == nullptr) {
        Reload(row);
        return;
    }
    if (item->m_bCashAccount) {
        AccountTransactionForm form = AccountTransactionForm::ForEdit(before, doc.GetCashAccountBalance());
        if (Dialogs()->RunAccountTransactionDialog(form) && doc.ReplaceTransactionAt(id, before.m_nIndex, form.ToTransaction()) >= 0)
            Changed();
        Reload(row);
        return;
    }
    // The dialog offers a sale of the units held now and the latest close, as on the item's own page.
    CKurs latest;
    const double close = item->GetLastQuotation(latest) ? latest.m_dClose : 0;
    TransactionForm form = TransactionForm::ForEdit(before, item->m_strName, close, UnitsHeldNow(id));
    // The dialog may outlast the item: it is found again afterwards.
    if (!Dialogs()->RunTransactionDialog(form) || !doc.ContainsItem(id)) {
        Reload(row);
        return;
    }
    CTransaction after(before);
    after.Copy(form.ToTransaction());
    const std::string name = doc.GetItemName(id);
    const bool replaced = doc.ReplaceTransactionAt(id, before.m_nIndex, after) >= 0;
    if (replaced) Changed();
    Reload(row);
    if (replaced) ReplaceMirror(name, before, after);
}
