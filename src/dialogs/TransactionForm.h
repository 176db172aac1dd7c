// The two transaction dialogs without their windows: the investment transaction ("Transaction") and the
// cash-account transaction ("Cash Account Transaction"). A form holds what the dialog's controls show
// while it is open and what the caller reads after OK.
//
// How a caller uses one (an item page's New or Edit):
//   TransactionForm form = TransactionForm::ForNew(name, latestClose, unitsHeld);   // or ForEdit(...)
//   if (dialogs.RunTransactionDialog(form)) doc.AddTransaction(id, form.ToTransaction());
// where `dialogs` is the page's ITransactionDialogs (dialogs/TransactionDialogs.h). The form takes no
// item: the caller finds its item again by id once the dialog has returned.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/DialogNumbers.h"
#include "dialogs/TransactionMathExpr.h"
#include "model/Transaction.h"
#include "platform/DateTime.h"

class TransactionFormBase {
public:
    // The number fields; the cash-account dialog has no quotation field and calls kUnits its amount.
    enum Field { kUnits = 0, kQuotation = 1, kTaxes = 2 };

    virtual ~TransactionFormBase() = default;

    // ---- set by the caller before the dialog opens
    int kind = CTransaction::kBuy;
    tw::DateTime date;  // the date picker (its day counts)
    tw::DateTime time;  // the time picker (its time of day counts)
    bool recurrence = false;
    int recurrenceMonths = 0;  // 1, 3, 6 or 12; any other value shows "Yearly"
    bool until = false;
    tw::DateTime untilDate;  // the until picker
    std::string note;
    void SetNumber(Field field, double value) { m_numbers[field] = value; }
    // The decimal marks the number fields show and read (and formulas with them): the locale's.
    NumberSeparators numberMarks = CurrentNumberSeparators();

    // ---- the dialog
    // Opening: the number fields show their numbers with four decimals; the kind and period lists select
    // their entries; the date, time and until date are the record's own from now on.
    void Open();

    // The fields as they stand and the numbers they read as.
    const std::string& Text(Field field) const { return m_texts[field]; }
    double Number(Field field) const { return m_numbers[field]; }
    // The user changed a field: its number and the total follow at once.
    void EditText(Field field, std::string text);
    // The field lost the keyboard focus: a formula in it (FieldFormula, naming at least one letter) is
    // replaced by its value, and every other field that reads whole shows its number again; a field that
    // shows no number keeps its text. A formula that names another field whose text does not read whole is
    // not worked out: it keeps its text until that field shows a number, and then gives its value when any
    // field is left, on OK or after Apply of the math-expression dialog; so does a formula whose value is no
    // finite number ("q/0"), which keeps its text until the fields give it one. A text that is no formula ("2q",
    // "1,234*q" where "," may group thousands) and a formula that names its own field ("3*u" in the units,
    // whose u would be the formula itself) are never worked out: they keep their text, and OK refuses them.
    // Fields that are not of this dialog are ignored.
    void LeaveField(Field field);

    // The entry the kind list selects; -1 for none.
    int KindIndex() const { return m_kindIndex; }
    // The user chose an entry of the kind list: the fields take the kind's presets.
    virtual void ChooseKind(int index) = 0;
    // The entries of the kind list, in order.
    virtual std::vector<std::string> KindTexts() const = 0;

    // The user chose a date (dialogs/ChosenDay.h): on another day than the field held and the record's own
    // the time becomes the one that day brings (TimeForChosenDay), and the until date moves to the same day
    // five years later at 23:59:59 (and stays where it was when that year has no such day); the record's
    // own day brings back the date, time and until date the dialog opened with.
    void ChooseDate(const tw::DateTime& chosen);

    // The period list: 0 Monthly, 1 every 3 Months, 2 every 6 Months, 3 Yearly.
    int PeriodIndex() const { return m_periodIndex; }
    void ChoosePeriodIndex(int index) { m_periodIndex = index; }
    static std::vector<std::string> PeriodTexts();

    // Disabled controls keep their values, and those still count after OK.
    bool PeriodEnabled() const { return recurrence; }
    bool UntilCheckEnabled() const { return recurrence; }
    bool UntilDateEnabled() const { return recurrence && until; }

    // The signed total of the transaction for the kind now chosen, and its text ("%+4.2lf", grouped); the
    // text is empty while a number field of the dialog shows no number, as the total would count it as its
    // leading number or 0 where OK refuses it, and while the total is no finite number, which OK refuses too.
    virtual double Total() const = 0;
    std::string TotalText() const;

    // OK: the field that has the keyboard focus, if it is a number field, is evaluated first, so that the
    // value typed is the value stored, and so is a formula that waited for a field that now shows a number;
    // then the kind and the period are taken from their lists. False, the dialog staying open, while OK is
    // refused (Refused): a formula left without a letter ("100*2") would otherwise be stored as its leading
    // number, and a total beyond the range of double as an infinity, in the transaction's figures and in
    // its cash-account mirror.
    bool Accept(std::optional<Field> focused);
    // Why OK refuses the fields as they stand: the field to correct and what to tell the user.
    struct Refusal {
        Field field;
        std::string message;
    };
    // A field that shows no number (FieldWithoutNumber): "Please enter a number."; else, while the total is
    // no finite number, the field of the largest figure (the first of equals): "Please enter a smaller
    // number.". None while OK takes them.
    std::optional<Refusal> Refused() const;
    // The number field of this dialog that OK refuses for: the first whose text is not one finite decimal
    // number and that waits for no other field; a formula that waits only where formulas wait for each other.
    std::optional<Field> FieldWithoutNumber() const;

    // ---- "Math Expr..." beside a number field
    // The math-expression dialog for `target`: its title, the remembered expression and the field values (the
    // text of a field that shows no number).
    TransactionMathExprForm MathExprFor(Field target) const;
    // The math-expression dialog has closed. After Apply the target takes its result (when it has one),
    // the fields show their numbers as after leaving a field, and the expression is remembered for the
    // next opening in this dialog.
    void FinishMathExpr(Field target, const TransactionMathExprForm& mathExpr, bool applied);
    const std::string& RememberedExpression() const { return m_rememberedExpression; }

    // ---- after OK
    // The transaction the dialog describes: the date's day with the time's time of day; the period when
    // recurrence is on, else none. The cash-account dialog's amount travels as units with quotation 0.
    CTransaction ToTransaction() const;
    // The moment and the recurrence as the transaction will carry them.
    tw::DateTime Moment() const;
    int StoredRecurrence() const { return recurrence ? PeriodMonths(m_periodIndex) : CTransaction::kNoRecurrence; }

    static int PeriodIndexOf(int months);
    static int PeriodMonths(int index);

protected:
    // The letters of this dialog's formula fields.
    virtual FormulaLetterValues Letters() const = 0;
    virtual bool HasField(Field field) const = 0;
    virtual int KindIndexOf(int kindValue) const = 0;
    // The kind the total and the presets count with: the list's entry, else the kind as given.
    int EffectiveKind() const { return m_kindIndex >= 0 ? m_kindIndex : kind; }
    void SetText(Field field, std::string text);
    void SetPreset(Field field, double value) { SetText(field, FormatDialogNumber(value, numberMarks)); }
    // What New and Edit put in the date, time, recurrence and note values.
    void PresetNew();
    void PresetFrom(const CTransaction& transaction);
    // The dialog's title for the math-expression dialog of a field.
    virtual std::string MathExprTitle(Field target) const = 0;

    int m_kindIndex = -1;

private:
    // Every field whose text reads whole shows its number again ("%.4lf").
    void ShowWholeNumbers();
    // Whether the field's text reads whole as one number.
    bool ShowsNumber(Field field) const { return ParseDialogNumber(m_texts[field], numberMarks).has_value(); }
    FieldFormula FormulaOf(Field field) const {
        return FieldFormula(m_texts[field], HasField(kQuotation), numberMarks);
    }
    // Whether the formula in the field waits: it names the letter of another field of this dialog whose text
    // does not read whole, whose leading number would stand in for a value the user never typed. A formula
    // over its own field waits for nothing: it is never worked out.
    bool WaitsForAField(Field field, const FieldFormula& formula) const;
    bool NamesFieldWithoutNumber(Field field) const { return WaitsForAField(field, FormulaOf(field)); }
    // Works out the field's formula, or marks it waiting; true when the field took the formula's value.
    bool WorkOut(Field field);
    // Works out the formulas that wait and now can; true when one did.
    bool WorkOutWaitingFormulas();

    std::array<std::string, 3> m_texts{"0", "0", "0"};
    std::array<double, 3> m_numbers{0, 0, 0};
    std::array<bool, 3> m_waiting{false, false, false};
    int m_periodIndex = 3;
    std::string m_rememberedExpression;
    // The record's date, time and until date as the dialog opened on them.
    tw::DateTime m_ownDate = tw::DateTime::Invalid();
    tw::DateTime m_ownTime;
    tw::DateTime m_ownUntil;
};

// "Transaction": a buy, a sale or a dividend of one item.
class TransactionForm : public TransactionFormBase {
public:
    // Set by the caller before the dialog opens.
    std::string itemName;
    double latestQuotation = 0;  // the close of the item's latest quotation
    double unitsHeld = 0;

    // A new transaction: a buy now, of 0 units at the latest close, no recurrence (the period preset to
    // a year), the until date preset five years ahead.
    static TransactionForm ForNew(const std::string& itemName, double latestQuotation, double unitsHeld);
    // An existing transaction as the dialog shows it.
    static TransactionForm ForEdit(const CTransaction& transaction, const std::string& itemName,
                                   double latestQuotation, double unitsHeld);

    std::string Title() const;
    // The label of the quotation field: "Quotation:" for a buy or a sale, "Dividends/Interests:" else.
    std::string QuotationLabel() const;

    void ChooseKind(int index) override;
    std::vector<std::string> KindTexts() const override;
    double Total() const override;

protected:
    FormulaLetterValues Letters() const override { return {Number(kUnits), Number(kQuotation), Number(kTaxes)}; }
    bool HasField(Field) const override { return true; }
    int KindIndexOf(int kindValue) const override;
    std::string MathExprTitle(Field target) const override;
};

// "Cash Account Transaction": a credit or a debit of the cash account.
class AccountTransactionForm : public TransactionFormBase {
public:
    // Set by the caller before the dialog opens: the cash account's balance, which "Debit" proposes.
    double currentBalance = 0;

    static AccountTransactionForm ForNew(double currentBalance);
    static AccountTransactionForm ForEdit(const CTransaction& transaction, double currentBalance);

    void SetAmount(double amount) { SetNumber(kUnits, amount); }
    double Amount() const { return Number(kUnits); }

    void ChooseKind(int index) override;
    std::vector<std::string> KindTexts() const override;
    double Total() const override;

protected:
    FormulaLetterValues Letters() const override { return {Number(kUnits), std::nullopt, Number(kTaxes)}; }
    bool HasField(Field field) const override { return field != kQuotation; }
    int KindIndexOf(int kindValue) const override;
    std::string MathExprTitle(Field target) const override;
};
