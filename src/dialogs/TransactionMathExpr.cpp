#include "dialogs/TransactionMathExpr.h"

#include <cmath>

#include "dialogs/DialogNumbers.h"
#include "formula/NumberReader.h"
#include "formula/Parser.h"
#include "resources/Strings.h"

namespace {

// Every occurrence, left to right, searching on after the inserted text (the library's own replace stops
// after ten).
void ReplaceEvery(std::string& text, char letter, const std::string& replacement) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == letter) {
            out += replacement;
        } else {
            out += c;
        }
    }
    text.swap(out);
}

bool HasAnyLetter(const std::string& lower, const FormulaLetterTexts& letters) {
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

}  // namespace

std::string ReplaceFormulaLetters(std::string_view text, const FormulaLetterTexts& letters) {
    std::string result = Lowered(text);
    ReplaceEvery(result, 'u', letters.u);
    if (letters.q) ReplaceEvery(result, 'q', *letters.q);
    ReplaceEvery(result, 't', letters.t);
    return result;
}

std::optional<std::string> EvaluateFormulaText(const std::string& formula) {
    const FunctionPtr<long double> tree = ParseFunction<long double>(std::string_view(formula), "X");
    if (!tree) return std::nullopt;
    return FormatDialogNumber(static_cast<double>(tree->Evaluate(0.0L)));
}

std::optional<std::string> EvaluateFormulaField(std::string_view fieldText, const FormulaLetterTexts& letters) {
    if (!HasAnyLetter(Lowered(fieldText), letters)) return std::nullopt;
    return EvaluateFormulaText(ReplaceFormulaLetters(fieldText, letters));
}

void TransactionMathExprForm::Evaluate() {
    m_result.clear();
    if (expression.empty()) return;
    if (std::optional<std::string> value = EvaluateFormulaText(ReplaceFormulaLetters(expression, {u, q, t}))) {
        m_result = std::move(*value);
    }
}

std::optional<double> TransactionMathExprForm::AppliedValue() const {
    // The result is "%.4lf" of a value: either a number throughout or the text of an infinity or a NaN.
    if (m_result.empty() || !formula_detail::IsAsciiDigit(m_result.back())) return std::nullopt;
    return ReadDialogNumber(m_result);
}
