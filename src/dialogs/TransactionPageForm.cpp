#include "dialogs/TransactionPageForm.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "dialogs/PageColumns.h"
#include "model/GeneralOptions.h"
#include "model/NumberFormat.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "resources/Strings.h"
#include "resources/TransactionPageTexts.h"
#include "resources/TransactionTexts.h"
#include "shell/UserDialogs.h"

const char* InvestmentKindText(int kind) {
    using namespace text::transaction;
    return kind == CTransaction::kBuy ? kBuy : kind == CTransaction::kSell ? kSell : kDividendsInterests;
}

const char* CashKindText(int kind) {
    using namespace text::transaction;
    return kind == CTransaction::kBuy ? kCredit : kind == CTransaction::kSell ? kDebit
                                                                              : text::transaction_pages::kInterests;
}

int TransactionImage(const CTransaction& t) {
    const int kind = std::clamp(t.m_nType, 0, static_cast<int>(CTransaction::kDividend));
    return 2 * kind + (t.m_nRecurrence != CTransaction::kNoRecurrence ? 0 : 1);
}

std::string TransactionPageForm::CellText(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return {};
    const Row& r = RowAt(row);
    const TransactionPageColumn& c = Columns()[static_cast<size_t>(column)];
    switch (c.source) {
        case TransactionPageColumn::Source::kLabel: return r.label;
        case TransactionPageColumn::Source::kDate: {
            const std::string text = r.date.Format(DatePattern());
            return r.later ? "(" + text + ")" : text;
        }
        case TransactionPageColumn::Source::kNote:
            return r.transaction >= 0 ? CutCellText(m_transactions[static_cast<size_t>(r.transaction)].m_strNote) : std::string();
        case TransactionPageColumn::Source::kItem: return CutCellText(ItemText(r.item));
        case TransactionPageColumn::Source::kNumber: {
            const std::optional<double>& value = r.numbers[static_cast<size_t>(c.number)];
            return value ? CutCellText(FormatNumberGrouped(c.format, *value)) : std::string();
        }
    }
    return {};
}

std::vector<std::string> TransactionPageForm::WidthSamples(int column) const {
    std::vector<std::string> samples;
    if (column < 0 || column >= ColumnCount() || m_rows.empty()) return samples;
    const TransactionPageColumn& c = Columns()[static_cast<size_t>(column)];
    switch (c.source) {
        case TransactionPageColumn::Source::kLabel: {
            std::set<std::string_view> labels;
            for (const Row& r : m_rows) labels.insert(r.label);
            samples.assign(labels.begin(), labels.end());
            break;
        }
        case TransactionPageColumn::Source::kItem: {
            std::set<ItemId> items;
            for (const Row& r : m_rows) items.insert(r.item);
            for (ItemId id : items) samples.push_back(CutCellText(ItemText(id)));
            break;
        }
        case TransactionPageColumn::Source::kDate: {
            const int last = RowCount() - 1;
            for (int r : {0, last - 2, last - 1, last}) {
                if (r >= 0) samples.push_back(CellText(r, column));
            }
            // A date in the future is bracketed.
            samples.push_back("(" + RowAt(0).date.Format(DatePattern()) + ")");
            break;
        }
        case TransactionPageColumn::Source::kNote: break;
        case TransactionPageColumn::Source::kNumber: {
            double widest = 0;
            for (const Row& r : m_rows) {
                if (const std::optional<double>& v = r.numbers[static_cast<size_t>(c.number)]; v && std::isfinite(*v))
                    widest = std::max(widest, std::fabs(*v));
            }
            // A plus sign may be wider than a minus sign.
            for (double v : {-widest, widest}) samples.push_back(CutCellText(FormatNumberGrouped(c.format, v)));
            break;
        }
    }
    return samples;
}

int TransactionPageForm::TransactionOfRow(int row) const { return row >= 0 && row < RowCount() ? RowAt(row).transaction : -1; }

void TransactionPageForm::Reload(int row) {
    m_transactions = ReadList();
    m_readAt = tw::GetClock().Now();
    Rebuild();
    SelectRow(row);
}

void TransactionPageForm::Rebuild() {
    m_rows.clear();
    m_rows.reserve(m_transactions.size() + 3);
    BuildRows(m_rows);
    ++m_version;
    SelectRow(m_selected);
}

void TransactionPageForm::Delete() {
    const int row = m_selected;
    const int index = TransactionOfRow(row);
    if (index < 0) return;
    if (DeleteListed(index)) Changed();
    Reload(row);
}

void TransactionPageForm::DeleteAll() {
    if (!CanDeleteAll() || !Ask(DeleteAllQuestion())) return;
    if (DeleteEveryListed()) Changed();
    Reload(-1);
}

void TransactionPageForm::Tell(const std::string& text, INotifier::Icon icon) const {
    if (Sheet().HasDialogs()) Sheet().Dialogs().ShowMessage(text, icon);
}

bool TransactionPageForm::Ask(const std::string& text) const {
    return Sheet().HasDialogs() && Sheet().Dialogs().AskYesNo(text);
}

void TransactionPageForm::ReplaceMirror(const std::string& itemName, const CTransaction& before,
                                        const CTransaction& after) {
    CSekuroDoc& doc = Doc();
    if (doc.Options().AutoCreateCashAccountTransactions == 0) return;
    const double balanceBefore = doc.GetCashAccountBalance();
    doc.ReplaceCashAccountTransaction(itemName, before, after);
    const double balance = doc.GetCashAccountBalance();
    if (balance < 0 && balanceBefore >= 0)
        Tell(tw::FormatText(text::kCashBalanceNegative, balance), INotifier::kExclamation);
}
