/*
 * Implements the "Investment" page on top of TransactionPageForm: it supplies the columns, the
 * item's transaction list, per-row figures and the summary rows. Summarize walks the list once.
 * Before each transaction it records the running holding in m_before, and FiguresOf later reads
 * that entry to compute the row's results, so it depends on Summarize having run over the same
 * list. The summary counts only transactions dated at or before ReadAt. The three limit fields are
 * kept as text; m_filled holds the filled values, which a field that does not parse falls back to,
 * and a rescale updates them. m_latestClose is refreshed on first show and on quotation changes,
 * and the transaction dialog proposes it.
 */
#include "dialogs/InvestmentPageForm.h"

#include <cmath>

#include "dialogs/QuotationDialogs.h"
#include "dialogs/TransactionDialogs.h"
#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "resources/Strings.h"
#include "resources/TransactionPageTexts.h"

namespace {

using Source = TransactionPageColumn::Source;
using namespace text::transaction_pages;

// Number columns name the Numbers slot they show and a printf format. "%+" prints the sign, and
// "%%" adds a literal percent sign.
constexpr TransactionPageColumn kInvestmentColumns[] = {
    {kTransaction, Source::kLabel},
    {kDate, Source::kDate},
    {kNote, Source::kNote},
    {kUnits, Source::kNumber, InvestmentPageForm::kUnits, "%4.2lf"},
    {kQuotation, Source::kNumber, InvestmentPageForm::kQuotation, "%4.2lf"},
    {kTaxes, Source::kNumber, InvestmentPageForm::kTaxes, "%4.2lf"},
    {kVolume, Source::kNumber, InvestmentPageForm::kVolume, "%+4.2lf"},
    {kTransResult, Source::kNumber, InvestmentPageForm::kTransResult, "%+4.2lf%%"},
    {kInvestResult, Source::kNumber, InvestmentPageForm::kInvestResult, "%+4.2lf%%"},
};

// The money a transaction moved, from the investor's purse: what a buy cost counts negative.
double AmountOf(const CTransaction& t) {
    const double u = t.m_dUnits, q = t.m_dQuotation, tax = t.m_dTaxes;
    // For example, buying 10 units at 20 with 5 in taxes gives -205, and selling them at 25 with 5
    // in taxes gives 245. Dividends take the non-buy branch: units × quotation − taxes.
    return t.m_nType == CTransaction::kBuy ? -(q * u + tax) : q * u - tax;
}

// A limit's field: the text is what the user sees and types.
InvestmentPageForm::Limit LimitOf(int on, double value) { return {on != 0, FormatQuotationValue(value)}; }

void TakeLimit(const InvestmentPageForm::Limit& limit, int& on, double& value) {
    on = limit.on ? 1 : 0;
    // Text that does not parse leaves `value` as it is. WriteBack first sets it from m_filled, so
    // the filled value comes back.
    if (const std::optional<double> number = ParseQuotationValue(limit.text)) value = *number;
}

}  // namespace

void InvestmentPageForm::Fill(const ItemSheetValues& values) {
    const ItemLimitBlock& l = values.properties.limits;
    m_filled = l;
    above = LimitOf(l.m_bWarnAbove, l.m_dWarnAbove);
    below = LimitOf(l.m_bWarnBelow, l.m_dWarnBelow);
    deviation = LimitOf(l.m_bWarnDeviation, l.m_dWarnDeviation);
}

void InvestmentPageForm::WriteBack(ItemSheetValues& values) const {
    ItemLimitBlock& l = values.properties.limits;
    // These are preset so that TakeLimit has a fallback for a field that does not parse.
    l.m_dWarnAbove = m_filled.m_dWarnAbove;
    l.m_dWarnBelow = m_filled.m_dWarnBelow;
    l.m_dWarnDeviation = m_filled.m_dWarnDeviation;
    TakeLimit(above, l.m_bWarnAbove, l.m_dWarnAbove);
    TakeLimit(below, l.m_bWarnBelow, l.m_dWarnBelow);
    TakeLimit(deviation, l.m_bWarnDeviation, l.m_dWarnDeviation);
}

std::string InvestmentPageForm::CheckLeave() const {
    // Only limits that are turned on are checked; an unchecked field may hold anything.
    for (const Limit* limit : {&above, &below, &deviation}) {
        if (limit->on && !ParseQuotationValue(limit->text)) return tw::LoadString(61264);
    }
    return {};
}

void InvestmentPageForm::OnFirstShow() {
    ReadLatestQuotation();
    TransactionPageForm::OnFirstShow();
}

void InvestmentPageForm::OnSheetChange(SheetChange change) {
    if (change == SheetChange::kQuotationsRescaled) {
        // A split moved the units, prices and limits in the document: the page follows, except for a limit
        // the user has typed over, which stays as typed.
        TakeRescaledLimits();
        ReadLatestQuotation();
        // Reloads while keeping the selected row.
        Reload(SelectedRow());
        return;
    }
    if (change != SheetChange::kQuotations) return;
    // The hypothetical sale and the total are figured at the close of the moment, the dialogs' proposals at
    // the latest.
    ReadLatestQuotation();
    Rebuild();
}

void InvestmentPageForm::TakeRescaledLimits() {
    const CSekuro* item = Doc().GetItem(Sheet().Item());
    if (item == nullptr) return;
    const auto follow = [](Limit& limit, double was, double now) {
        // A field still showing the old value's formatted text follows the rescale. Text the user
        // typed differs from that formatting and is left alone.
        if (limit.text == FormatQuotationValue(was)) limit.text = FormatQuotationValue(now);
    };
    follow(above, m_filled.m_dWarnAbove, item->m_dWarnAbove);
    follow(below, m_filled.m_dWarnBelow, item->m_dWarnBelow);
    follow(deviation, m_filled.m_dWarnDeviation, item->m_dWarnDeviation);
    // Updated so that WriteBack's fallback and the next rescale compare against the rescaled
    // values.
    m_filled.m_dWarnAbove = item->m_dWarnAbove;
    m_filled.m_dWarnBelow = item->m_dWarnBelow;
    m_filled.m_dWarnDeviation = item->m_dWarnDeviation;
}

void InvestmentPageForm::ReadLatestQuotation() {
    // Reset first, so a missing item or an item without quotations gives 0.
    m_latestClose = 0;
    const CSekuro* item = Doc().GetItem(Sheet().Item());
    if (item == nullptr) return;
    CKurs latest;
    if (item->GetLastQuotation(latest)) m_latestClose = latest.m_dClose;
}

std::span<const TransactionPageColumn> InvestmentPageForm::Columns() const { return kInvestmentColumns; }
const char* InvestmentPageForm::ColumnsSection() const { return text::investment_page::kColumnsSection; }
const char* InvestmentPageForm::ColumnsDefault() const { return text::investment_page::kColumnsDefault; }
const char* InvestmentPageForm::DeleteAllQuestion() const { return text::investment_page::kAskDeleteAll; }

std::vector<CTransaction> InvestmentPageForm::ReadList() { return OwnList(Sheet().Item()); }

// The cash account keeps the mirrors: the money moved all the same.
bool InvestmentPageForm::DeleteEveryListed() { return Doc().DeleteAllTransactions(Sheet().Item()); }

std::string InvestmentPageForm::ItemName() const { return Sheet().ItemName(); }

const char* InvestmentPageForm::LabelOf(int index) const {
    return InvestmentKindText(Transactions()[static_cast<size_t>(index)].m_nType);
}

void InvestmentPageForm::FiguresOf(int index, Numbers& numbers) const {
    const CTransaction& t = Transactions()[static_cast<size_t>(index)];
    // m_before holds the same index as the transaction list.
    const Running& before = m_before[static_cast<size_t>(index)];
    const double u = t.m_dUnits, q = t.m_dQuotation, tax = t.m_dTaxes;
    numbers[kUnits] = u;
    numbers[kQuotation] = q;
    numbers[kTaxes] = tax;
    numbers[kVolume] = AmountOf(t);
    if (t.m_nType == CTransaction::kSell && before.average != 0) {
        // Compares the sale price with the average price before it. For example, an average of 20
        // and a sale at 25 give 25%.
        numbers[kTransResult] = q * 100 / before.average - 100;
        if (u != 0)
            numbers[kInvestResult] = ((q - tax / u - before.breakEven + before.average) * 100) / before.average - 100;
    } else if (t.m_nType == CTransaction::kDividend && u != 0 && before.average != 0 && before.held != 0) {
        // The gross dividend as a percentage of the holding's cost. For example, 10 units held at
        // an average of 20 and a dividend of 10 × 1 give 10 × 100 / 200 = 5%.
        numbers[kTransResult] = u * q * 100 / (before.held * before.average);
    }
}

namespace {

// The figures of a holding as transactions in date order build it: units held, break-even and average price,
// the money moved (the buys' part of it too).
struct Holding {
    UnitsHeldCount count;
    double held = 0;
    double breakEven = 0;
    double average = 0;
    double sum = 0;     // of every amount
    double bought = 0;  // of the amounts of the buys (negative)

    void Take(const CTransaction& t) {
        const double u = t.m_dUnits, q = t.m_dQuotation, tax = t.m_dTaxes;
        const double amount = AmountOf(t);
        sum += amount;
        if (t.m_nType == CTransaction::kBuy) {
            bought += amount;
            if (held + u != 0) {
                // Weighted with the units held before the buy, with taxes included. For example,
                // starting from nothing, 10 units bought at 20 with 5 in taxes give (200 + 5) / 10
                // = 20.5.
                breakEven = (held * breakEven + u * q + tax) / (held + u);
                average = (held * average + u * q + tax) / (held + u);
            }
            count.Buy(u);
        } else if (t.m_nType == CTransaction::kSell) {
            // A sale changes only the units; the break-even and average prices stay.
            count.Sell(u);
        } else if (t.m_nType == CTransaction::kDividend && held != 0) {
            // The net dividend lowers the break-even price; the check on held avoids dividing by
            // zero. For example, holding 10 at 20.5 with a dividend of 10 and 0.5 in taxes gives
            // (205 − 9.5) / 10 = 19.55.
            breakEven = (held * breakEven - (q * u - tax)) / held;
        }
        // held is updated last because the formulas above need the count from before the
        // transaction.
        held = count.Value();
    }
};

}  // namespace

void InvestmentPageForm::Summarize(std::vector<Row>& summary) {
    using namespace text::investment_page;
    const std::vector<CTransaction>& list = Transactions();
    // A row figures its transaction with everything before it; the summary is the holding at the moment the
    // list was read, as the item and the portfolio list hold it then: what is dated later has not happened.
    Holding all;
    // `all` covers the whole list for the per-row figures, while `now` covers only what is dated
    // at or before the moment the list was read.
    Holding now;
    // Both dates start at that moment, so a list with nothing to count dates the break-even and
    // total rows there.
    tw::DateTime lastDate = ReadAt();
    tw::DateTime lastSell = ReadAt();
    m_before.clear();
    m_before.reserve(list.size());
    for (const CTransaction& t : list) {
        // Pushed before Take, so entry i is the state before transaction i.
        m_before.push_back(Running{all.held, all.breakEven, all.average});
        all.Take(t);
        if (!(t.m_date <= ReadAt())) continue;
        now.Take(t);
        lastDate = t.m_date;
        if (t.m_nType == CTransaction::kSell) lastSell = t.m_date;
    }
    const double held = now.held;
    const double breakEven = now.breakEven;
    const double average = now.average;
    m_held = held;
    m_breakEven = breakEven;
    m_average = average;
    // Valued as the portfolio list values it then: at the latest close at or before the moment that is a number.
    CKurs valuing(ReadAt(), 0);
    if (const CSekuro* item = Doc().GetItem(Sheet().Item())) item->GetValuingQuotationAtOrBefore(ReadAt(), valuing);
    const double close = valuing.m_dClose;

    Row even;
    even.label = kBreakEven;
    even.image = kImageBreakEven;
    even.date = lastDate;
    even.numbers[kUnits] = held;
    even.numbers[kQuotation] = breakEven;
    summary.push_back(even);

    // The hypothetical sale appears only while units are held.
    if (held != 0) {
        Row sale;
        sale.label = kHypotheticalSell;
        sale.image = kImageHypotheticalSell;
        sale.date = valuing.m_date;
        sale.numbers[kUnits] = held;
        sale.numbers[kQuotation] = close;
        sale.numbers[kVolume] = held * close;
        if (average != 0) {
            sale.numbers[kTransResult] = close * 100 / average - 100;
            sale.numbers[kInvestResult] = ((close - breakEven + average) * 100) / average - 100;
        }
        summary.push_back(sale);
    }

    Row total;
    total.label = held != 0 ? kTotalWhileHeld : kTotal;
    total.image = kImageTotal;
    total.date = held != 0 ? valuing.m_date : lastSell;
    // The money moved plus the market value of the units still held.
    const double result = held != 0 ? now.sum + held * close : now.sum;
    total.numbers[kVolume] = result;
    total.numbers[kInvestResult] =
        now.bought != 0 ? ((result + std::fabs(now.bought)) * 100) / std::fabs(now.bought) - 100 : 0.0;
    summary.push_back(total);
}

std::optional<tw::DateTime> InvestmentPageForm::NextDue() const {
    tw::DateTime due;
    const CSekuro* item = Doc().GetItem(Sheet().Item());
    if (item == nullptr || !item->GetNextDateAfter(ReadAt(), due)) return std::nullopt;
    return due;
}

void InvestmentPageForm::OnDue() {
    const std::optional<tw::DateTime> due = NextDue();
    // The list is reloaded only once the due moment has passed.
    if (!due || !(*due <= tw::GetClock().Now())) return;
    ReadLatestQuotation();
    Reload(SelectedRow());
}

void InvestmentPageForm::New() {
    if (Dialogs() == nullptr) return;
    TransactionForm form = TransactionForm::ForNew(ItemName(), m_latestClose, UnitsHeldNow(Sheet().Item()));
    if (!Dialogs()->RunTransactionDialog(form)) return;
    const CTransaction transaction = form.ToTransaction();
    CSekuroDoc& doc = Doc();
    const ItemId id = Sheet().Item();
    const std::string name = ItemName();
    const int index = doc.AddTransaction(id, transaction);
    // A negative index means the item has gone.
    if (index < 0) return;  // the item has gone
    Changed();
    Reload(index);
    // No mirror is created when the option is off, or when neither units nor taxes moved money.
    if (doc.Options().AutoCreateCashAccountTransactions == 0) return;
    if (transaction.m_dUnits == 0 && transaction.m_dTaxes == 0) return;
    const CSekuroDoc::MessageScope messages(doc);
    const double balanceBefore = ShownBalance(doc.GetCashAccountBalance());
    doc.AddCashAccountTransaction(transaction, name, false);
    const double balance = doc.GetCashAccountBalance();
    const double shown = ShownBalance(balance);
    // The warning appears only when the shown balance is negative and lower than before. For
    // example, 100 to −50 warns, and −100 to −120 warns, but −100 to −80 does not.
    if (shown < 0 && shown < balanceBefore)
        WarnAboutBalance(tw::FormatText(text::investment_page::kNegativeAfterNew, balance));
}

void InvestmentPageForm::Edit() {
    const int row = SelectedRow();
    const int index = TransactionOfRow(row);
    if (index < 0 || Dialogs() == nullptr) return;
    const CTransaction before = Transactions()[static_cast<size_t>(index)];
    // Checked before the dialog opens and again after it closes, because an update may change the
    // list in between.
    if (PlaceNow(before) < 0) return;
    TransactionForm form = TransactionForm::ForEdit(before, ItemName(), m_latestClose, UnitsHeldNow(Sheet().Item()));
    if (!Dialogs()->RunTransactionDialog(form)) return;
    // The dialog was open while an update could go on.
    const int place = PlaceNow(before);
    if (place < 0) return;
    CTransaction after(before);
    // The dialog's values are copied over a copy of the old transaction.
    after.Copy(form.ToTransaction());
    const ItemId id = Sheet().Item();
    // The old mirror may name the item as it was before the sheet renamed it.
    const std::string former = Doc().GetItemName(id);
    // The mirror is replaced only when the item's transaction was replaced.
    if (Doc().ReplaceTransactionAt(id, place, after) >= 0) {
        ReplaceMirror(ItemName(), before, after, former);
        Changed();
    }
    // Reloads in every case, keeping the row that was selected.
    Reload(row);
}
