// Texts from outside never crash the parser, never run it for ever and never exhaust the stack.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "formula/Parser.h"
#include "FormulaTestSupport.h"

namespace {

// Pieces of formula language and of noise, joined at random.
const std::vector<std::string>& Pieces() {
    // Valid tokens sit beside malformed ones, such as a bare "1e", a comma decimal "3,7", a hex
    // literal, mixed-case names and bytes above 127, so joined pieces reach both accepted and
    // rejected input.
    static const std::vector<std::string> pieces = {
        "x", "X", "0", "1", "2.5", "3,7", "1e-3", "1e", "d", "E+", "0x1F", "inf", "nan", "PI", "M_E", "m_pi_2",
        "+", "-", "*", "/", "^", "(", ")", "[", "]", "{", "}", " ", "  ", "\t", ".", ",", "e", "sin", "SINH", "cos",
        "tan", "cot", "coth", "exp", "ln", "LG", "sqrt", "abs", "ceil", "floor", "asin", "acos", "atan", "gamma",
        "Gamma(", "sin(", "(-", "--", "^-", "*-", "1e999", "\x80", "\xff", "\xe9", "_", "y", "Y", "%", "9999999999",
    };
    return pieces;
}

template <typename T>
void Exercise(const std::string& text, bool deep) {
    const auto f = ParseFunction<T>(std::string_view(text), "X", '.');
    // Every text, however malformed, must still yield a function. A fatal failure here returns
    // only from this helper, which is why the caller checks HasFatalFailure.
    ASSERT_TRUE(f) << text;
    // Results are discarded: the check is only that evaluation returns, at points that include
    // zero and a negative value.
    for (double x : {-1.5, 0.0, 0.5, 2.0}) {
        const T value = f->Evaluate(static_cast<T>(x));
        (void)value;
    }
    // The costlier path covers the derivative, a simplifying copy of it and the texts. The caller
    // turns it on when i % 20 is 0 (a double text) or 1 (a long double text), so for one text in
    // ten.
    if (deep) {
        const auto d = f->Derive();
        d->Clone(true)->Evaluate(T(0.7));
        EXPECT_FALSE(f->GetString().empty()) << text;
        f->GetTeX();
        f->Dump();
    }
}

TEST(FormulaRobustnessTest, RandomTexts) {
    // A fixed seed keeps every run on the same texts, so a failing text can be reproduced.
    std::mt19937 random(20240611);
    const auto& pieces = Pieces();
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        const int n = length(random);
        for (int k = 0; k < n; ++k) {
            // Every fifth piece (k = 4, 9, 14) is a raw byte from 0 to 255, NUL included. A drawn
            // length of 0 gives the empty text.
            if (k % 5 == 4) {
                text.push_back(static_cast<char>(byte(random)));
            } else {
                text += pieces[pick(random)];
            }
        }
        if (i % 2 == 0) {
            Exercise<double>(text, i % 20 == 0);
        } else {
            Exercise<long double>(text, i % 20 == 1);
        }
        // Stops the loop at the first fatal failure instead of repeating it up to 100000 times.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(FormulaRobustnessTest, DeepNestingIsBounded) {
    constexpr int kCount = 10000;
    const std::string open(kCount, '(');
    const std::string close(kCount, ')');
    struct Row {
        std::string text;
        double x;
        double value;  // NaN where only a finite, crash-free result matters
    };
    std::string sum = "x";
    std::string product = "x";
    for (int i = 1; i < kCount; ++i) {
        sum += "+x";
        product += "*1";
    }
    std::string nestedSums;
    std::string nestedCalls;
    for (int i = 0; i < kCount; ++i) {
        nestedSums += "(1+";
        nestedCalls += "sin(";
    }
    nestedSums += "x" + close;
    nestedCalls += "x" + close;
    // The rows pin these values: (), [] and {} grouping keeps x, while the unclosed "((..x" and
    // the 10000 minus signs give 0, and the spaces around x are skipped.
    const Row rows[] = {
        {open + "x" + close, 3, 3},
        {open + "x+1" + close, 3, 4},
        {"[" + std::string(kCount, '{') + "x" + std::string(kCount, '}') + "]*2", 3, 6},
        {std::string(kCount, '-') + "x", 3, 0},
        {sum, 1, kNaN},
        {product, 2, kNaN},
        {nestedSums, 1, kNaN},
        {nestedCalls, 1, kNaN},
        {open + "x", 1, 0},
        {std::string(kCount, ' ') + "x" + std::string(kCount, ' '), 5, 5},
    };
    // None of the texts holds a decimal mark, so the comma run must give the same values as the
    // point run.
    for (const Row& row : rows) {
        for (int type = 0; type < 2; ++type) {
            // Generic, so one check serves both FunctionPtr types. Its ASSERT returns only from
            // the lambda.
            const auto check = [&](auto f) {
                ASSERT_TRUE(f);
                const double value = static_cast<double>(f->Evaluate(row.x));
                if (std::isnan(row.value)) {
                    EXPECT_TRUE(std::isfinite(value));
                } else {
                    EXPECT_TRUE(Close(value, row.value));
                }
                f->Derive();
                f->GetString();
            };
            if (type == 0) {
                check(ParseFunction<double>(std::string_view(row.text), "X", '.'));
            } else {
                check(ParseFunction<long double>(std::string_view(row.text), "X", ','));
            }
        }
    }
    // Beyond a depth of 500 the rest of a sum reads as 0: the terms within the bound still count.
    const auto f = ParseFunction<double>(std::string_view(sum), "X", '.');
    // sum is 10000 terms of x, so at x = 1 a full reading would give 10000. The bound keeps the
    // value between 490 and 500.
    const double value = f->Evaluate(1);
    EXPECT_GE(value, 490);
    EXPECT_LE(value, 500);
}

}  // namespace
