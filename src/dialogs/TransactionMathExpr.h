// Formula fields of the transaction dialogs and the math-expression dialog without its window.
//
// A number field may hold a small formula in which the letters u, q and t stand for the numbers of the
// units (or amount), quotation and taxes fields, e.g. a commission of "u*q*0.005 + 10". The letters are
// replaced, in any case and wherever they stand (inside function names too), before the formula engine
// reads the result as a formula in "X" and evaluates it at 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "resources/TransactionTexts.h"

// The numbers that stand in for the letters: what each field counts as. A dialog without a quotation field
// leaves q unset: the letter q then neither triggers the evaluation of a field nor is replaced.
//
// A formula is worked out only where each letter stands for a number the user can see: a formula that names
// another field whose text does not read whole waits for that field (TransactionFormBase), and the
// math-expression dialog gives no result for it.
struct FormulaLetterValues {
    double u = 0;
    std::optional<double> q;
    double t = 0;
};

// The letter of each number field: units (or amount), quotation, taxes.
inline constexpr char kFormulaLetters[3] = {'u', 'q', 't'};

// Whether `text` holds `letter` (u, q or t) in either case, wherever it stands (inside a function name too).
bool NamesLetter(std::string_view text, char letter);

// A lower-case copy of `text` in which every u, q and t is replaced by its number. A letter stands for a
// number, never for another field's text (which may hold letters itself), so the copy grows only by the
// length of a number per letter.
std::string ReplaceFormulaLetters(std::string_view text, const FormulaLetterValues& letters);

// The formula's value at 0 as "%.4lf"; nothing when the engine gave no tree.
std::optional<std::string> EvaluateFormulaText(const std::string& formula);

// What a number field shows after it lost the focus: the "%.4lf" text of its formula's value, or nothing
// when the field is to stay as typed (it holds none of the letters, or the engine gave no tree).
std::optional<std::string> EvaluateFormulaField(std::string_view fieldText, const FormulaLetterValues& letters);

// The dialog "Transaction Math Expression": an expression over u, q and t evaluated while it is typed.
class TransactionMathExprForm {
public:
    // Set by the opener.
    std::string title = text::math_expr::kCaption;
    std::string expression;
    std::string u;
    std::string q;
    std::string t;

    // The dialog opens: a remembered expression is evaluated at once.
    void Open() { Evaluate(); }
    // The expression field changed.
    void SetExpression(std::string text) {
        expression = std::move(text);
        Evaluate();
    }
    // What the result field shows: "%.4lf" of the value; empty for an empty expression and for one that names a
    // letter whose value is no number (a field that shows no number shows its text here, as in its dialog).
    const std::string& Result() const { return m_result; }
    // The number Apply hands back; nothing while the result is empty or no finite number, so that Apply
    // can never put 0 in place of a value the user did not see.
    std::optional<double> AppliedValue() const;
    bool CanApply() const { return AppliedValue().has_value(); }

private:
    void Evaluate();
    std::string m_result;
};
