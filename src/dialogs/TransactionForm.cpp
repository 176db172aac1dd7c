/*
 * Backs the investment and cash-account transaction dialogs with a form that keeps, for each
 * number field, the text shown, the number read from it and whether a formula in it is waiting.
 * Typed text passes through SetText. LeaveField evaluates a formula typed into a field, then
 * retries formulas that wait on other fields, and rewrites the fields that show a number. Accept
 * does the same for the focused field, refuses a field without a number or a total that is not
 * finite, and commits the kind and period chosen in the lists; ToTransaction then builds the
 * transaction to store. The two derived forms differ in their kind lists, presets and how Total
 * signs the figures.
 */
#include "dialogs/TransactionForm.h"

#include <cmath>

#include "dialogs/ChosenDay.h"
#include "model/NumberFormat.h"
#include "platform/Clock.h"
#include "resources/Strings.h"
#include "resources/TransactionTexts.h"

namespace {

// String resource ids that Refused loads for its message.
constexpr int kEnterANumber = 61264;         // "Please enter a number."
constexpr int kEnterASmallerNumber = 61265;  // "Please enter a smaller number."

// The same day and month `years` later at 23:59:59; nothing when that year has no such day.
std::optional<tw::DateTime> SameDayYearsLater(const tw::DateTime& date, int years) {
    tw::DateTime later;
    // SetDateTime fails for a day the target year lacks, such as 29 February in a year that is not
    // a leap year.
    if (!later.SetDateTime(date.GetYear() + years, date.GetMonth(), date.GetDay(), 23, 59, 59)) return std::nullopt;
    return later;
}

}  // namespace

// ---------------------------------------------------------------- both dialogs

void TransactionFormBase::Open() {
    // The transaction's own date, time and end date are kept here so that ChooseDate can restore
    // them when the user picks that day again.
    m_kindIndex = KindIndexOf(kind);
    m_periodIndex = PeriodIndexOf(recurrenceMonths);
    m_ownDate = date;
    m_ownTime = time;
    m_ownUntil = untilDate;
    // Counts from kUnits through kTaxes, so it relies on those fields being consecutive in Field.
    for (int f = kUnits; f <= kTaxes; ++f) m_texts[f] = FormatDialogNumber(m_numbers[f], numberMarks);
}

void TransactionFormBase::ShowWholeNumbers() {
    // A field that does not read whole counts as its leading number or 0; showing that would put a value
    // the user never typed where OK can no longer refuse it.
    for (const Field f : {kUnits, kQuotation, kTaxes}) {
        if (ShowsNumber(f)) m_texts[f] = FormatDialogNumber(m_numbers[f], numberMarks);
    }
}

void TransactionFormBase::SetText(Field field, std::string text) {
    // The number is read at once, while the text stays exactly as typed; any wait of the field
    // ends.
    m_numbers[field] = ReadDialogNumber(text, numberMarks);
    m_texts[field] = std::move(text);
    m_waiting[field] = false;
}

void TransactionFormBase::EditText(Field field, std::string text) {
    if (HasField(field)) SetText(field, std::move(text));
}

bool TransactionFormBase::WaitsForAField(Field field, const FieldFormula& formula) const {
    // A formula that names its own field never waits. Otherwise it waits while any other present
    // field it names shows no number.
    if (formula.Names(field)) return false;
    for (const Field other : {kUnits, kQuotation, kTaxes}) {
        if (other != field && HasField(other) && formula.Names(other) && !ShowsNumber(other)) return true;
    }
    return false;
}

bool TransactionFormBase::WorkOut(Field field) {
    const FieldFormula formula = FormulaOf(field);
    // The wait is cleared first, so every early return leaves the field not waiting unless it is
    // set again below.
    m_waiting[field] = false;
    // The field's own letter would stand for the formula itself, or for the leading number it counts as.
    if (!formula.NamesALetter() || formula.Names(field)) return false;
    m_waiting[field] = WaitsForAField(field, formula);
    if (m_waiting[field]) return false;
    // Letters supplies the fields' current numbers for the formula's letters; when no value comes
    // out, the text stays as typed.
    const std::optional<double> value = formula.Value(Letters());
    if (!value) return false;
    // "q/0" would put "inf" or "-nan" in place of what the user typed, and OK could only name a text the user
    // never wrote: the formula stays as typed, and waits for the fields to give it a finite value.
    if (!std::isfinite(*value)) {
        m_waiting[field] = true;
        return false;
    }
    // The result replaces the formula text, and true tells the caller to refresh the shown
    // numbers.
    SetText(field, FormatDialogNumber(*value, numberMarks));
    return true;
}

bool TransactionFormBase::WorkOutWaitingFormulas() {
    // A formula that waits for another waiting formula gives its value a round later; each round that
    // changes something ends the wait of one field at least, so three rounds are enough.
    bool changed = false;
    for (int round = 0; round < 3; ++round) {
        bool more = false;
        for (const Field field : {kUnits, kQuotation, kTaxes}) {
            if (m_waiting[field] && WorkOut(field)) more = true;
        }
        // A round that resolves nothing ends the retries early.
        if (!more) break;
        changed = true;
    }
    return changed;
}

void TransactionFormBase::LeaveField(Field field) {
    if (!HasField(field)) return;
    const bool evaluated = WorkOut(field);
    // Numbers are rewritten only when some formula actually produced a value.
    if (WorkOutWaitingFormulas() || evaluated) ShowWholeNumbers();
}

void TransactionFormBase::ChooseDate(const tw::DateTime& chosen) {
    // kNone ignores the pick, kOwn restores the values captured by Open, and kOther takes the new
    // day.
    switch (ClassifyChosenDay(chosen, date, m_ownDate)) {
        case ChosenDay::kNone:
            return;
        case ChosenDay::kOwn:
            date = m_ownDate;
            time = m_ownTime;
            untilDate = m_ownUntil;
            return;
        case ChosenDay::kOther:
            break;
    }
    date = chosen;
    time = TimeForChosenDay(chosen, tw::GetClock().Now());
    // When the day does not exist five years on (29 February 2024 becomes 2029), the end date
    // stays as it was.
    if (std::optional<tw::DateTime> later = SameDayYearsLater(chosen, 5)) untilDate = *later;
}

std::vector<std::string> TransactionFormBase::PeriodTexts() {
    using namespace text::transaction;
    return {kMonthly, kEvery3Months, kEvery6Months, kYearly};
}

// Months and indices follow the order of PeriodTexts; any count other than 1, 3 or 6 months falls
// to yearly, and PeriodMonths maps any other index back to yearly.
int TransactionFormBase::PeriodIndexOf(int months) {
    switch (months) {
        case CTransaction::kMonthly:
            return 0;
        case CTransaction::kQuarterly:
            return 1;
        case CTransaction::kHalfYearly:
            return 2;
        default:
            return 3;
    }
}

int TransactionFormBase::PeriodMonths(int index) {
    switch (index) {
        case 0:
            return CTransaction::kMonthly;
        case 1:
            return CTransaction::kQuarterly;
        case 2:
            return CTransaction::kHalfYearly;
        default:
            return CTransaction::kYearly;
    }
}

std::string TransactionFormBase::TotalText() const {
    for (const Field field : {kUnits, kQuotation, kTaxes}) {
        // The total is left blank while any present field shows no number, and also when it is not
        // finite.
        if (HasField(field) && !ShowsNumber(field)) return {};
    }
    const double total = Total();
    if (!std::isfinite(total)) return {};
    // Adding zero turns the -0 of a buy or debit of nothing into 0, which printf shows without a minus.
    return FormatNumberGrouped("%+4.2lf", total + 0.0);
}

bool TransactionFormBase::Accept(std::optional<Field> focused) {
    if (focused) {
        LeaveField(*focused);
    } else if (WorkOutWaitingFormulas()) {
        ShowWholeNumbers();
    }
    if (Refused()) return false;
    // The list index is stored as the kind itself; -1 (a kind the list lacks) keeps the kind
    // preset from the transaction.
    if (m_kindIndex >= 0) kind = m_kindIndex;
    recurrenceMonths = PeriodMonths(m_periodIndex);
    return true;
}

std::optional<TransactionFormBase::Refusal> TransactionFormBase::Refused() const {
    if (const std::optional<Field> field = FieldWithoutNumber()) return Refusal{*field, tw::LoadString(kEnterANumber)};
    // With every field holding a number, only a total that is not finite is refused.
    if (std::isfinite(Total())) return std::nullopt;
    // Finite figures whose total overflows: the largest of them is the one out of scale.
    std::optional<Field> largest;
    for (const Field field : {kUnits, kQuotation, kTaxes}) {
        // The strict comparison keeps the earlier field on a tie: with units 1e200 and quotation
        // 1e200 the product overflows, and units is named.
        if (HasField(field) && (!largest || std::fabs(m_numbers[field]) > std::fabs(m_numbers[*largest]))) {
            largest = field;
        }
    }
    return Refusal{*largest, tw::LoadString(kEnterASmallerNumber)};
}

std::optional<TransactionFormBase::Field> TransactionFormBase::FieldWithoutNumber() const {
    // The field a waiting formula names is the one to correct.
    std::optional<Field> waiting;
    for (const Field field : {kUnits, kQuotation, kTaxes}) {
        if (!HasField(field) || ShowsNumber(field)) continue;
        // A field for which NamesFieldWithoutNumber is false is returned at once; the first of the
        // other fields is returned only when no such field exists.
        if (!NamesFieldWithoutNumber(field)) return field;
        if (!waiting) waiting = field;
    }
    return waiting;
}

TransactionMathExprForm TransactionFormBase::MathExprFor(Field target) const {
    TransactionMathExprForm form;
    form.title = MathExprTitle(target);
    // The expression last applied in the formula dialog is offered again.
    form.expression = m_rememberedExpression;
    form.marks = numberMarks;
    // A field that shows no number shows its text there too, not the leading number it counts as.
    const auto shown = [this](Field field) {
        return ShowsNumber(field) ? FormatDialogNumber(m_numbers[field], numberMarks) : m_texts[field];
    };
    form.u = shown(kUnits);
    // A form without a quotation field offers 0 for the letter q.
    form.q = HasField(kQuotation) ? shown(kQuotation) : "0";
    form.t = shown(kTaxes);
    return form;
}

void TransactionFormBase::FinishMathExpr(Field target, const TransactionMathExprForm& mathExpr, bool applied) {
    if (!applied) return;
    // After OK the expression is remembered even when the target field does not exist.
    m_rememberedExpression = mathExpr.expression;
    if (!HasField(target)) return;
    // Without an applied value the target is left unchanged, but waiting formulas are still
    // retried.
    if (const std::optional<double> value = mathExpr.AppliedValue()) {
        m_numbers[target] = *value;
        m_texts[target] = FormatDialogNumber(*value, numberMarks);
        m_waiting[target] = false;
    }
    WorkOutWaitingFormulas();
    ShowWholeNumbers();
}

tw::DateTime TransactionFormBase::Moment() const {
    // The day comes from date and the clock time from time, as the dialog edits them in separate
    // controls.
    return tw::DateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                        time.GetSecond());
}

CTransaction TransactionFormBase::ToTransaction() const {
    // Without a quotation field the stored quotation is 0.
    return CTransaction(EffectiveKind(), Moment(), m_numbers[kUnits], HasField(kQuotation) ? m_numbers[kQuotation] : 0,
                        m_numbers[kTaxes], StoredRecurrence(), until, untilDate, note);
}

void TransactionFormBase::PresetNew() {
    const tw::DateTime now = tw::GetClock().Now();
    date = now;
    time = now;
    recurrence = false;
    recurrenceMonths = CTransaction::kYearly;
    until = false;
    // The fifth year has no 29 February: the last day of that month stands in.
    std::optional<tw::DateTime> later = SameDayYearsLater(now, 5);
    if (!later) later = tw::DateTime(now.GetYear() + 5, now.GetMonth(), now.GetDay() - 1, 23, 59, 59);
    untilDate = *later;
    note.clear();
}

void TransactionFormBase::PresetFrom(const CTransaction& t) {
    kind = t.m_nType;
    date = t.m_date;
    // Both take the same moment; Moment later reads only the day from one and the clock time from
    // the other.
    time = t.m_date;
    recurrence = t.m_nRecurrence != CTransaction::kNoRecurrence;
    // A transaction without recurrence still presets yearly, so the period list has a choice
    // ready.
    recurrenceMonths = recurrence ? t.m_nRecurrence : CTransaction::kYearly;
    until = t.m_bUntil;
    untilDate = t.m_dateUntil;
    note = t.m_strNote;
}

// ---------------------------------------------------------------- investment transaction

TransactionForm TransactionForm::ForNew(const std::string& itemName, double latestQuotation, double unitsHeld) {
    TransactionForm form;
    form.PresetNew();
    form.kind = CTransaction::kBuy;
    form.itemName = itemName;
    form.latestQuotation = latestQuotation;
    form.unitsHeld = unitsHeld;
    // Only the quotation is preset here; units and taxes keep the form's starting values.
    form.SetNumber(kQuotation, latestQuotation);
    return form;
}

TransactionForm TransactionForm::ForEdit(const CTransaction& transaction, const std::string& itemName,
                                         double latestQuotation, double unitsHeld) {
    TransactionForm form;
    form.PresetFrom(transaction);
    form.itemName = itemName;
    form.latestQuotation = latestQuotation;
    form.unitsHeld = unitsHeld;
    form.SetNumber(kUnits, transaction.m_dUnits);
    form.SetNumber(kQuotation, transaction.m_dQuotation);
    form.SetNumber(kTaxes, transaction.m_dTaxes);
    return form;
}

std::string TransactionForm::Title() const { return std::string(text::transaction::kCaption) + " [" + itemName + "]"; }

std::string TransactionForm::QuotationLabel() const {
    const int k = EffectiveKind();
    return k == CTransaction::kBuy || k == CTransaction::kSell ? text::transaction::kQuotation
                                                                : text::transaction::kDividends;
}

std::vector<std::string> TransactionForm::KindTexts() const {
    using namespace text::transaction;
    return {kBuy, kSell, kDividendsInterests};
}

int TransactionForm::KindIndexOf(int kindValue) const {
    // Kinds from kBuy to kDividend are their own list index; any other kind has none.
    return kindValue >= CTransaction::kBuy && kindValue <= CTransaction::kDividend ? kindValue : -1;
}

void TransactionForm::ChooseKind(int index) {
    // A buy clears the units and presets the latest quotation; a sell presets the units held;
    // dividends preset the units held and clear the quotation.
    if (index < 0 || index > CTransaction::kDividend) return;
    m_kindIndex = index;
    switch (index) {
        case CTransaction::kBuy:
            SetText(kUnits, "0");
            SetPreset(kQuotation, latestQuotation);
            break;
        case CTransaction::kSell:
            SetPreset(kUnits, unitsHeld);
            SetPreset(kQuotation, latestQuotation);
            break;
        default:
            SetPreset(kUnits, unitsHeld);
            SetText(kQuotation, "0");
            break;
    }
}

double TransactionForm::Total() const {
    // A buy of 10 units at 5 with taxes 1 totals -51, and a sell of the same totals +49.
    const double volume = Number(kUnits) * Number(kQuotation);
    switch (EffectiveKind()) {
        case CTransaction::kBuy:
            return -volume - Number(kTaxes);
        case CTransaction::kSell:
        case CTransaction::kDividend:
            return volume - Number(kTaxes);
        default:
            return 0;
    }
}

std::string TransactionForm::MathExprTitle(Field target) const {
    using namespace text::math_expr;
    switch (target) {
        case kUnits:
            return kTitleUnits;
        case kQuotation:
            return kTitleQuotation;
        default:
            return kTitleTaxes;
    }
}

// ---------------------------------------------------------------- cash-account transaction

AccountTransactionForm AccountTransactionForm::ForNew(double currentBalance) {
    AccountTransactionForm form;
    form.PresetNew();
    form.kind = CTransaction::kBuy;
    form.currentBalance = currentBalance;
    return form;
}

AccountTransactionForm AccountTransactionForm::ForEdit(const CTransaction& transaction, double currentBalance) {
    AccountTransactionForm form;
    form.PresetFrom(transaction);
    form.currentBalance = currentBalance;
    form.SetAmount(transaction.m_dUnits);
    form.SetNumber(kTaxes, transaction.m_dTaxes);
    return form;
}

std::vector<std::string> AccountTransactionForm::KindTexts() const {
    using namespace text::transaction;
    return {kCredit, kDebit};
}

int AccountTransactionForm::KindIndexOf(int kindValue) const {
    // Interests are a credit to the account.
    if (kindValue == CTransaction::kBuy || kindValue == CTransaction::kDividend) return 0;
    return kindValue == CTransaction::kSell ? 1 : -1;
}

void AccountTransactionForm::ChooseKind(int index) {
    if (index < 0 || index > 1) return;
    m_kindIndex = index;
    // A credit starts from 0, while a debit proposes the whole current balance.
    if (index == 0) {
        SetText(kUnits, "0");
    } else {
        SetPreset(kUnits, currentBalance);
    }
}

double AccountTransactionForm::Total() const {
    switch (EffectiveKind()) {
        case CTransaction::kBuy:
        case CTransaction::kDividend:
            // A credit of 100 with taxes 2 totals +98, and a debit of 100 with taxes 2 totals
            // -102.
            return Amount() - Number(kTaxes);
        case CTransaction::kSell:
            return -Amount() - Number(kTaxes);
        default:
            return 0;
    }
}

std::string AccountTransactionForm::MathExprTitle(Field target) const {
    // Every field other than units is titled as taxes.
    return target == kUnits ? text::math_expr::kTitleAmount : text::math_expr::kTitleTaxes;
}
