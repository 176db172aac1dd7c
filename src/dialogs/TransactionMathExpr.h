// Formula fields of the transaction dialogs and the math-expression dialog without its window.
//
// A number field may hold a small formula in which the letters u, q and t stand for the numbers of the
// units (or amount), quotation and taxes fields, e.g. a commission of "u*q*0.005 + 10". A formula is read
// operand by operand: a letter (either case), a number as a field reads it, a named constant of the formula
// engine ("pi") or a call of one of its functions with the argument in parentheses ("sqrt(u)"), joined by
// + - * / ^, with signs before an operand and parentheses around any part. A letter stands only as a whole
// operand, so "2q", "u2", "uq", "u.5" and "2 q" are no formula: joining a letter to a digit as text would
// work out a number nobody typed (210 for "2q" with q 10). A number inside a formula is read as a field reads
// its number, so what a field refuses ("1,234" wherever "," may group thousands) a formula refuses too. The
// formula engine then works out the formula with every letter standing for its number.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/NumberFormat.h"
#include "resources/TransactionTexts.h"

// The numbers that stand in for the letters: what each field counts as. A dialog without a quotation field
// leaves q unset: the letter q is then no operand there.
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

// A text read as a formula as described above.
class FieldFormula {
public:
    // `withQuotation`: q is a letter; where it is not (the cash-account dialog's fields), q is no operand.
    // Numbers are read with the decimal marks `marks`, and the value is shown with their decimal point.
    FieldFormula(std::string_view text, bool withQuotation,
                 const NumberSeparators& marks = CurrentNumberSeparators());

    // Whether the formula names the letter of that field (the index into kFormulaLetters); false for a text
    // that is no formula.
    bool Names(int letter) const { return m_wellFormed && m_names[static_cast<size_t>(letter)]; }
    bool NamesALetter() const { return Names(0) || Names(1) || Names(2); }
    // The formula's value with each letter standing for its number; nothing when the text is no formula. The
    // value may be no finite number ("q/0", "0/0*q").
    std::optional<double> Value(const FormulaLetterValues& letters) const;
    // The value as a field shows it, "%.4lf"; nothing when the text is no formula or its value is no finite
    // number, which no field could read back ("inf", "-nan").
    std::optional<std::string> Evaluate(const FormulaLetterValues& letters) const;

private:
    // The formula engine's text, in pieces: the text of a piece, or the letter whose number stands there.
    struct Piece {
        std::string text;
        int letter = -1;
    };
    std::vector<Piece> m_pieces;
    std::array<bool, 3> m_names{false, false, false};
    bool m_wellFormed = false;
    NumberSeparators m_marks;
};

// The dialog "Transaction Math Expression": an expression over u, q and t evaluated while it is typed.
class TransactionMathExprForm {
public:
    // Set by the opener.
    std::string title = text::math_expr::kCaption;
    NumberSeparators marks = CurrentNumberSeparators();  // the decimal marks of the values and the result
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
    // What the result field shows: "%.4lf" of the value; empty for an empty expression, for one that is no
    // formula (FieldFormula: "2q", "1,234*q"), for one whose value is no finite number ("q/0") and for one
    // that names a letter whose value is no number (a field that shows no number shows its text here, as in
    // its dialog). Here q is always a letter, and a letter may name the field the result goes to.
    const std::string& Result() const { return m_result; }
    // The number Apply hands back; nothing while the result is empty, so that Apply can never put 0 in place
    // of a value the user did not see.
    std::optional<double> AppliedValue() const;
    bool CanApply() const { return AppliedValue().has_value(); }

private:
    void Evaluate();
    std::string m_result;
};
