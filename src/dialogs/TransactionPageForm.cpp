/*
 * Builds the rows of a transaction page and acts on them. Reload reads the listed transactions
 * into m_transactions, and Rebuild then refills the summary rows that follow them, drops the
 * cached extent and re-applies the selection. Cell texts and column width samples are read from
 * RowAt and from GetExtent, which is worked out again only after a Rebuild. Delete finds the
 * listed entry in the document's current list again before removing it. A replaced cash-account
 * mirror warns when the balance turns negative.
 */
#include "dialogs/TransactionPageForm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dialogs/PageColumns.h"
#include "model/GeneralOptions.h"
#include "model/NumberFormat.h"
#include "model/SekuroDoc.h"
#include "model/UserDialogs.h"
#include "platform/Clock.h"
#include "resources/Strings.h"
#include "resources/TransactionPageTexts.h"
#include "resources/TransactionTexts.h"

// Any kind other than buy or sell reads as dividends/interests.
const char* InvestmentKindText(int kind) {
    using namespace text::transaction;
    return kind == CTransaction::kBuy ? kBuy : kind == CTransaction::kSell ? kSell : kDividendsInterests;
}

// Buy shows as a credit, sell as a debit, and any other kind as interests.
const char* CashKindText(int kind) {
    using namespace text::transaction;
    return kind == CTransaction::kBuy ? kCredit : kind == CTransaction::kSell ? kDebit
                                                                              : text::transaction_pages::kInterests;
}

// Each kind has two images, the recurring one first. The kind is clamped to 0..kDividend first, so
// kind 1 gives image 2 when recurring and 3 when not, and a kind of -3 counts as 0.
int TransactionImage(const CTransaction& t) {
    const int kind = std::clamp(t.m_nType, 0, static_cast<int>(CTransaction::kDividend));
    return 2 * kind + (t.m_nRecurrence != CTransaction::kNoRecurrence ? 0 : 1);
}

// Rows below the transaction count are transactions; the rest are summary rows, so with 5
// transactions row 6 is m_summary[1]. The row must already be in range, as CellText checks.
TransactionPageForm::Row TransactionPageForm::RowAt(int row) const {
    const int count = static_cast<int>(m_transactions.size());
    if (row >= count) return m_summary[static_cast<size_t>(row - count)];
    const CTransaction& t = m_transactions[static_cast<size_t>(row)];
    Row r;
    r.transaction = row;
    r.image = TransactionImage(t);
    r.label = LabelOf(row);
    r.date = t.m_date;
    r.later = IsLater(t.m_date);
    r.item = t.m_posItem;
    FiguresOf(row, r.numbers);
    return r;
}

// Gives empty text for a row or column out of range, and for a figure the row does not have. A
// later date is shown in parentheses, and only transaction rows show a note.
std::string TransactionPageForm::CellText(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return {};
    const Row r = RowAt(row);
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

// The result is cached in m_extent until Rebuild resets it. Each shown figure keeps its largest
// finite absolute value. Labels are kept once each, in order of first appearance, and are compared
// as pointers. A label equal to the one before is skipped without searching.
const TransactionPageForm::Extent& TransactionPageForm::GetExtent() const {
    if (m_extent) return *m_extent;
    Extent& e = m_extent.emplace();
    std::vector<size_t> shown;  // the figures that have a column
    for (const TransactionPageColumn& c : Columns()) {
        if (c.source == TransactionPageColumn::Source::kNumber) shown.push_back(static_cast<size_t>(c.number));
    }
    const char* last = nullptr;
    const auto take = [&](const char* label, const Numbers& numbers) {
        for (size_t n : shown) {
            if (numbers[n] && std::isfinite(*numbers[n])) e.widest[n] = std::max(e.widest[n], std::fabs(*numbers[n]));
        }
        if (label == last) return;
        last = label;
        if (std::find(e.labels.begin(), e.labels.end(), label) == e.labels.end()) e.labels.push_back(label);
    };
    Numbers numbers;
    for (int i = 0; i < static_cast<int>(m_transactions.size()); ++i) {
        // FiguresOf may leave figures unset, so values from the previous row must not carry over.
        numbers.fill(std::nullopt);
        FiguresOf(i, numbers);
        take(LabelOf(i), numbers);
    }
    for (const Row& r : m_summary) take(r.label, r.numbers);
    return e;
}

// The date samples are the first row and the last three rows; indexes below 0 are skipped. With
// two rows, for example, the candidates 0, -1, 0 and 1 give row 0 twice and then row 1.
std::vector<std::string> TransactionPageForm::WidthSamples(int column) const {
    std::vector<std::string> samples;
    if (column < 0 || column >= ColumnCount() || RowCount() == 0) return samples;
    const TransactionPageColumn& c = Columns()[static_cast<size_t>(column)];
    switch (c.source) {
        case TransactionPageColumn::Source::kLabel:
            samples.assign(GetExtent().labels.begin(), GetExtent().labels.end());
            break;
        case TransactionPageColumn::Source::kItem:
            for (ItemId id : ListedItems()) samples.push_back(CutCellText(ItemText(id)));
            break;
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
            const double widest = GetExtent().widest[static_cast<size_t>(c.number)];
            // A plus sign may be wider than a minus sign.
            for (double v : {-widest, widest}) samples.push_back(CutCellText(FormatNumberGrouped(c.format, v)));
            break;
        }
    }
    return samples;
}

// Summary rows and rows out of range give -1.
int TransactionPageForm::TransactionOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(m_transactions.size()) ? row : -1;
}

// Each copy records its owner and its position in the owner's list; PlaceNow starts its search
// from that position.
std::vector<CTransaction> TransactionPageForm::OwnList(ItemId owner) const {
    std::vector<CTransaction> list = Doc().GetTransactionListCopy(owner);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].m_posItem = owner;
        list[i].m_nIndex = static_cast<int>(i);
    }
    return list;
}

// m_readAt records when the list was read.
void TransactionPageForm::Reload(int row) {
    m_transactions = ReadList();
    m_readAt = tw::GetClock().Now();
    Rebuild();
    SelectRow(row);
}

// The extent is reset here so GetExtent rebuilds it from the new rows, and m_version counts the
// rebuilds.
void TransactionPageForm::Rebuild() {
    m_summary.clear();
    m_extent.reset();
    Summarize(m_summary);
    ++m_version;
    SelectRow(m_selected);
}

namespace {

// Bit for bit: the listed entry is a copy of the document's.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool SameMoment(const tw::DateTime& a, const tw::DateTime& b) {
    return a.GetStatus() == b.GetStatus() && SameBits(a.GetDays(), b.GetDays());
}
// Compares every stored field except m_posItem and m_nIndex. Because doubles are compared by their
// bits, NaN matches itself while 0 and -0 do not match.
bool SameEntry(const CTransaction& a, const CTransaction& b) {
    return a.m_nType == b.m_nType && SameMoment(a.m_date, b.m_date) && SameBits(a.m_dUnits, b.m_dUnits) &&
           SameBits(a.m_dQuotation, b.m_dQuotation) && SameBits(a.m_dTaxes, b.m_dTaxes) && a.m_strNote == b.m_strNote &&
           a.m_nRecurrence == b.m_nRecurrence && a.m_bUntil == b.m_bUntil && SameMoment(a.m_dateUntil, b.m_dateUntil);
}

}  // namespace

// Searches outward from the recorded index, so the nearest equal entry wins. With at 3 and size 5,
// the places checked are 3, 3, 2, 4, 1 and 0. If the owner is gone or nothing matches, the page
// reloads, tells the user and returns -1.
int TransactionPageForm::PlaceNow(const CTransaction& listed) {
    if (const CSekuro* owner = Doc().GetItem(listed.m_posItem)) {
        const std::vector<CTransaction> now = owner->GetTransactionListCopy();
        const int size = static_cast<int>(now.size());
        const int at = listed.m_nIndex;
        for (int d = 0; at - d >= 0 || at + d < size; ++d) {
            for (int place : {at - d, at + d}) {
                if (place >= 0 && place < size && SameEntry(now[static_cast<size_t>(place)], listed)) return place;
            }
        }
    }
    Reload(-1);
    Tell(text::transaction_pages::kListChanged, INotifier::kInformation);
    return -1;
}

void TransactionPageForm::Delete() {
    const int row = m_selected;
    const int index = TransactionOfRow(row);
    if (index < 0) return;
    // The entry is copied because PlaceNow may reload and replace m_transactions.
    const CTransaction listed = m_transactions[static_cast<size_t>(index)];
    const int place = PlaceNow(listed);
    if (place < 0) return;
    // Changed is reported only when the document actually deleted the entry; the row is reloaded
    // either way.
    if (Doc().DeleteTransactionAt(listed.m_posItem, place)) Changed();
    Reload(row);
}

void TransactionPageForm::DeleteAll() {
    // Without dialogs Ask gives false, so nothing is deleted.
    if (!CanDeleteAll() || !Ask(DeleteAllQuestion())) return;
    if (DeleteEveryListed()) Changed();
    Reload(-1);
}

double TransactionPageForm::UnitsHeldNow(ItemId id) const {
    const CSekuro* item = Doc().GetItem(id);
    // A missing item holds 0 units.
    return item != nullptr ? item->GetUnitsAt(tw::GetClock().Now()) : 0;
}

void TransactionPageForm::Tell(const std::string& text, INotifier::Icon icon) const {
    // Without dialogs the message is dropped.
    if (Sheet().HasDialogs()) Sheet().Dialogs().ShowMessage(text, icon);
}

bool TransactionPageForm::Ask(const std::string& text) const {
    return Sheet().HasDialogs() && Sheet().Dialogs().AskYesNo(text);
}

void TransactionPageForm::ReplaceMirror(const std::string& itemName, const CTransaction& before,
                                        const CTransaction& after, const std::string& formerName) {
    CSekuroDoc& doc = Doc();
    // An option value of 0 turns off mirror updates.
    if (doc.Options().AutoCreateCashAccountTransactions == 0) return;
    const CSekuroDoc::MessageScope messages(doc);
    const double balanceBefore = ShownBalance(doc.GetCashAccountBalance());
    doc.ReplaceCashAccountTransaction(itemName, before, after, formerName);
    const double balance = doc.GetCashAccountBalance();
    // Warns only when the balance crosses from non-negative to negative, both sides compared as
    // the balance figure prints.
    if (ShownBalance(balance) < 0 && balanceBefore >= 0)
        WarnAboutBalance(tw::FormatText(text::kCashBalanceNegative, balance));
}

double TransactionPageForm::ShownBalance(double balance) {
    return PrintedValue(text::kCashBalanceFigure, balance);
}

// The warning is queued ahead of the document's other messages.
void TransactionPageForm::WarnAboutBalance(const std::string& text) { Doc().QueueMessageFirst(text, INotifier::kExclamation); }
