#include "dialogs/TransactionMathExpr.h"

#include <charconv>

#include "dialogs/DialogNumbers.h"
#include "formula/NumberReader.h"
#include "formula/Parser.h"
#include "resources/Strings.h"

namespace {

bool HasAnyLetter(const std::string& lower, const FormulaLetterValues& letters) {
    return lower.find('u') != std::string::npos || lower.find('t') != std::string::npos ||
           (letters.q && lower.find('q') != std::string::npos);
}

std::string Lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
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

bool NamesLetter(std::string_view text, char letter) {
    return Lowered(text).find(letter) != std::string::npos;
}

std::string ReplaceFormulaLetters(std::string_view text, const FormulaLetterValues& letters) {
    const std::string u = NumberText(letters.u);
    const std::string q = letters.q ? NumberText(*letters.q) : std::string();
    const std::string t = NumberText(letters.t);
    std::string result;
    result.reserve(text.size());
    for (const char c : Lowered(text)) {
        if (c == 'u') {
            result += u;
        } else if (c == 'q' && letters.q) {
            result += q;
        } else if (c == 't') {
            result += t;
        } else {
            result += c;
        }
    }
    return result;
}

std::optional<std::string> EvaluateFormulaText(const std::string& formula) {
    const FunctionPtr<long double> tree = ParseFunction<long double>(std::string_view(formula), "X");
    if (!tree) return std::nullopt;
    return FormatDialogNumber(static_cast<double>(tree->Evaluate(0.0L)));
}

std::optional<std::string> EvaluateFormulaField(std::string_view fieldText, const FormulaLetterValues& letters) {
    if (!HasAnyLetter(Lowered(fieldText), letters)) return std::nullopt;
    return EvaluateFormulaText(ReplaceFormulaLetters(fieldText, letters));
}

void TransactionMathExprForm::Evaluate() {
    m_result.clear();
    if (expression.empty()) return;
    // The letters stand for the values as the dialog shows them; a value that is no number stands for none.
    const std::optional<double> values[] = {ParseDialogNumber(u), ParseDialogNumber(q), ParseDialogNumber(t)};
    for (int i = 0; i < 3; ++i) {
        if (!values[i] && NamesLetter(expression, kFormulaLetters[i])) return;
    }
    const FormulaLetterValues letters{values[0].value_or(0), values[1].value_or(0), values[2].value_or(0)};
    if (std::optional<std::string> value = EvaluateFormulaText(ReplaceFormulaLetters(expression, letters))) {
        m_result = std::move(*value);
    }
}

std::optional<double> TransactionMathExprForm::AppliedValue() const {
    // The result is "%.4lf" of a value: either a number throughout or the text of an infinity or a NaN.
    if (m_result.empty() || !formula_detail::IsAsciiDigit(m_result.back())) return std::nullopt;
    return ReadDialogNumber(m_result);
}
