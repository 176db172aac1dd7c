#include "dialogs/TransactionMathExpr.h"

#include <charconv>
#include <cmath>

#include "dialogs/DialogNumbers.h"
#include "formula/NumberReader.h"
#include "formula/Parser.h"

namespace {

using formula_detail::AsciiUpper;
using formula_detail::IsAsciiDigit;
using formula_detail::IsAsciiLetter;
using formula_detail::IsAsciiSpace;

bool IsWordCharacter(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }
bool IsOpening(char c) { return c == '(' || c == '[' || c == '{'; }
bool IsClosing(char c) { return c == ')' || c == ']' || c == '}'; }

// The field whose letter the word is (an index into kFormulaLetters), or -1.
int LetterOf(std::string_view word, bool withQuotation) {
    if (word.size() != 1) return -1;
    for (int letter = 0; letter < 3; ++letter) {
        if (AsciiUpper(word[0]) == AsciiUpper(kFormulaLetters[letter]) && (letter != 1 || withQuotation)) return letter;
    }
    return -1;
}

// The shortest text that reads back as the same number; a negative one in parentheses, so that it stays
// one operand after an operator or before a power.
std::string NumberText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string digits = error == std::errc() ? std::string(buffer, end) : "0";
    return value < 0 ? "(" + digits + ")" : digits;
}

}  // namespace

FieldFormula::FieldFormula(std::string_view text, bool withQuotation, const NumberSeparators& marks)
    : m_marks(marks) {
    const auto add = [this](std::string piece, int letter = -1) { m_pieces.push_back({std::move(piece), letter}); };
    bool operandNext = true;  // else an operator or a closing parenthesis
    long depth = 0;
    for (size_t i = 0;;) {
        while (i < text.size() && IsAsciiSpace(text[i])) ++i;
        if (i == text.size()) break;
        const char c = text[i];
        if (!operandNext) {
            if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
                add(std::string(1, c));
                operandNext = true;
            } else if (IsClosing(c) && depth > 0) {
                add(")");
                --depth;
            } else {
                return;  // an operand beside an operand ("2 q", "u(2)", "2q"), or what no formula holds
            }
            ++i;
            continue;
        }
        if (c == '+' || c == '-') {  // a sign
            add(std::string(1, c));
            ++i;
        } else if (IsOpening(c)) {
            add("(");
            ++depth;
            ++i;
        } else if (IsAsciiDigit(c) || DialogDecimalMarkAt(text, i, marks) > 0) {
            // Read as the field reads a number, up to where its digits end: "2q" leaves a letter joined to it.
            const std::optional<DialogNumberAt> number = ScanDialogNumber(text, i, marks);
            if (!number) return;
            add(number->plain);
            i = number->end;
            operandNext = false;
        } else if (IsAsciiLetter(c) || c == '_') {
            size_t end = i;
            while (end < text.size() && IsWordCharacter(text[end])) ++end;
            const std::string_view word = text.substr(i, end - i);
            i = end;
            if (const int letter = LetterOf(word, withQuotation); letter >= 0) {
                add({}, letter);
                m_names[static_cast<size_t>(letter)] = true;
                operandNext = false;
            } else if (IsFunctionKeyword(word)) {
                // The engine takes a call only with its argument in parentheses ("sqrt u" would be its own
                // reading of a blank).
                while (i < text.size() && IsAsciiSpace(text[i])) ++i;
                if (i == text.size() || !IsOpening(text[i])) return;
                std::string call(word);
                for (char& letter : call) letter = AsciiUpper(letter);
                add(call + "(");
                ++depth;
                ++i;
            } else if (IsConstantOrNumber(word, '.')) {  // a named constant: a word is never a number
                add(std::string(word));
                operandNext = false;
            } else {
                return;  // "uq", "u2", "tax", "x", q where it is no letter
            }
        } else {
            return;
        }
    }
    m_wellFormed = !operandNext && depth == 0;
}

std::optional<double> FieldFormula::Value(const FormulaLetterValues& letters) const {
    if (!m_wellFormed) return std::nullopt;
    const double values[3] = {letters.u, letters.q.value_or(0), letters.t};
    std::string text;
    for (const Piece& piece : m_pieces) text += piece.letter >= 0 ? NumberText(values[piece.letter]) : piece.text;
    // Every number in the text is written with ".", whatever the locale.
    const FunctionPtr<long double> tree = ParseFunction<long double>(std::string_view(text), "X", '.');
    if (!tree) return std::nullopt;
    return static_cast<double>(tree->Evaluate(0.0L));
}

std::optional<std::string> FieldFormula::Evaluate(const FormulaLetterValues& letters) const {
    // Beyond the range of double counts as no number too: a field holds doubles.
    const std::optional<double> value = Value(letters);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return FormatDialogNumber(*value, m_marks);
}

void TransactionMathExprForm::Evaluate() {
    m_result.clear();
    if (expression.empty()) return;
    const FieldFormula formula(expression, true, marks);
    // The letters stand for the values as the dialog shows them; a value that is no number stands for none.
    const std::optional<double> values[] = {ParseDialogNumber(u, marks), ParseDialogNumber(q, marks),
                                            ParseDialogNumber(t, marks)};
    for (int letter = 0; letter < 3; ++letter) {
        if (formula.Names(letter) && !values[letter]) return;
    }
    const FormulaLetterValues letters{values[0].value_or(0), values[1].value_or(0), values[2].value_or(0)};
    if (std::optional<std::string> value = formula.Evaluate(letters)) m_result = std::move(*value);
}

std::optional<double> TransactionMathExprForm::AppliedValue() const { return ParseDialogNumber(m_result, marks); }
