// The formula corpus: what each text parses to, its values, text and TeX, and its derivative, for both
// number types and both decimal marks.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formula/MathString.h"
#include "formula/Parser.h"
#include "FormulaTestSupport.h"

namespace {

// One check of a formula: the value it must give at x.
struct Point {
    double x;
    double value;
};

// One entry of the corpus: the text as typed, its Dump unless that is nullptr, and points whose
// values must match within Close's default tolerance.
struct CorpusRow {
    const char* text;
    const char* dump;  // the structure, or nullptr where only the value matters
    std::vector<Point> values;
    const char* string = nullptr;  // GetString, where the row checks it
    const char* tex = nullptr;     // GetTeX, where the row checks it
};

// Computed in double at start-up, so expected values come from the library's own functions rather
// than from decimals written out.
const double kPi = std::acos(-1.0);
const double kE = std::exp(1.0);

// Built on the first call and shared by both number types and both decimal marks. The rows are
// written with points only, and Parse reads them under each configuration's mark.
const std::vector<CorpusRow>& Corpus() {
    // Text that reads as no formula, such as "abc", "(x" or "x)", gives Const[0], and a zero
    // result dumps as Null ("x-x", "0*x", "a-b"). Blanks and case change the structure: "3+x"
    // folds to Add0[3] but "3 +x" keeps Add(Const[3], Identity); "X*X" becomes Sqr1, "x*x"
    // Sqr(Identity) and "X*x" a plain Mul. "2^3^2" groups to the left: 2^3 folds to Const[8], and
    // 8² gives 64. Constants dump with six significant digits, as in Const[1.23457E+06], while
    // values compare in full.
    static const std::vector<CorpusRow> rows = {
        // Numbers: the own reader with both decimal marks, no hexadecimal, no inf or nan words.
        {"", "Const[0]", {{1, 0}}},
        {"   ", "Const[0]", {{1, 0}}},
        {"abc", "Const[0]", {{1, 0}}},
        {"2x", "Const[2]", {{1, 2}}},
        {"12abc", "Const[12]", {{1, 12}}},
        {"1.5", "Const[1.5]", {{0, 1.5}}},
        {"1,5", "Const[1.5]", {{0, 1.5}}},
        {".5", "Const[0.5]", {{0, 0.5}}},
        {"5.", "Const[5]", {{0, 5}}},
        {"1e5", "Const[100000]", {{0, 1e5}}},
        {"1d5", "Const[100000]", {{0, 1e5}}},
        {"2.5D2", "Const[250]", {{0, 250}}},
        {"1e", "Const[1]", {{0, 1}}},
        {"0x10", "Const[0]", {{0, 0}}},
        {"inf", "Const[0]", {{0, 0}}},
        {"NAN", "Const[0]", {{0, 0}}},
        {"1e99999", "Const[INF]", {{0, kInf}}},
        {"-1e99999", "Const[-INF]", {{0, -kInf}}},
        {"1e-99999", "Const[0]", {{0, 0}}},
        // Named constants, any case, blanks around them.
        {"M_E", "Const[2.71828]", {{0, kE}}},
        {"M_LOG2E", nullptr, {{0, 1.4426950408889634}}},
        {"M_LOG10E", nullptr, {{0, 0.4342944819032518}}},
        {"M_LN2", nullptr, {{0, 0.6931471805599453}}},
        {"M_LN10", nullptr, {{0, 2.302585092994046}}},
        {"M_PI_2", nullptr, {{0, kPi / 2}}},
        {"M_PI_4", nullptr, {{0, kPi / 4}}},
        {"M_PI", nullptr, {{0, kPi}}},
        {"M_1_PI", nullptr, {{0, 1 / kPi}}},
        {"M_2_PI", nullptr, {{0, 2 / kPi}}},
        {"M_1_SQRTPI", nullptr, {{0, 1 / std::sqrt(kPi)}}},
        {"M_2_SQRTPI", nullptr, {{0, 2 / std::sqrt(kPi)}}},
        {"M_SQRT2", nullptr, {{0, std::sqrt(2.0)}}},
        {"M_SQRT_2", nullptr, {{0, std::sqrt(0.5)}}},
        {" pi ", "Const[3.14159]", {{0, kPi}}},
        {"-PI", "Const[-3.14159]", {{0, -kPi}}},
        {"2*PI", "Const[6.28319]", {{0, 2 * kPi}}},
        {"-5", "Const[-5]", {{0, -5}}},
        {"- 5", "Const[-5]", {{0, -5}}},

        // Operators, precedence and the folds of the parser.
        {"2+3", "Const[5]", {{0, 5}}},
        {"2^10", "Const[1024]", {{0, 1024}}},
        {"2^3^2", "PowerR0[2](Const[8])", {{0, 64}}},
        {"-2^2", "Const[-4]", {{0, -4}}},
        {"-x^2", "Neg(PowerR0[2](Identity))", {{3, -9}}},
        {"x-2-3", "SubR0[3](SubR0[2](Identity))", {{10, 5}}},
        {"x/2*3", "Mul0[3](DivR0[2](Identity))", {{4, 6}}},
        {"-x+1", "Add0[1](Neg(Identity))", {{3, -2}}},
        {"3+x", "Add0[3](Identity)", {{1, 4}}},
        {"3 +x", "Add(Const[3], Identity)", {{1, 4}}},
        {"x+x", "Mul0[2](Identity)", {{1.5, 3}}},
        {"x-x", "Null", {{7, 0}}},
        {"x/x", "Const[1]", {{7, 1}}},
        {"X*X", "Sqr1", {{3, 9}}, "x^2", "x^2"},
        {"x*x", "Sqr(Identity)", {{3, 9}}, "sqr(x)", "\\sqr\\left(x\\right)"},
        {"X*x", "Mul(Identity, Identity)", {{3, 9}}, "(x)*(x)", "\\left(x\\right)\\left(x\\right)"},
        {"(x+1)*(x+1)", "Sqr(Add0[1](Identity))", {{2, 9}}},
        {"0*x", "Null", {{5, 0}}},
        {"x*0", "Null", {{5, 0}}},
        {"2*0", "Null", {{5, 0}}},
        {"0/x", "Null", {{5, 0}}},
        {"x/0", "DivR0[0](Identity)", {{1, kInf}, {-1, -kInf}, {0, kNaN}}},
        {"1/0", "Const[INF]", {{1, kInf}}},
        {"a-b", "Null", {{1, 0}}},
        {"x^2", "PowerR0[2](Identity)", {{3, 9}}, "x^2", "x^2"},
        {"x^3", "PowerR0[3](Identity)", {{2, 8}}, "x^3", "x^3"},
        {"2^x", "PowerL0[2](Identity)", {{3, 8}}, "2^(x)", "2^{x}"},
        {"x^x", "Power(Identity, Identity)", {{2, 4}}, "(x)^(x)", "{x}^{x}"},
        {"2/x", "DivL0[2](Identity)", {{4, 0.5}}, "2/(x)", "\\frac{2}{x}"},
        {"x/2", "DivR0[2](Identity)", {{4, 2}}, "(x)/2", "\\frac{x}{2}"},
        {"5-x", "SubL0[5](Identity)", {{1, 4}}, "5-x", "5-x"},
        {"x-2", "SubR0[2](Identity)", {{1, -1}}, "x-2", "x-2"},
        {"x+-3", "Add0[-3](Identity)", {{1, -2}}, "x+-3", "x+-3"},
        {"2*x", "Mul0[2](Identity)", {{3, 6}}, "2*(x)", "2\\left(x\\right)"},
        {"x-sin(x)", "Sub(Identity, Sin1)", {{0, 0}}, "(x)-(sin(x))", "x-\\sin(x)"},
        {"sin(x)*cos(x)", "Mul(Sin1, Cos1)", {{1, std::sin(1.0) * std::cos(1.0)}}, "(sin(x))*(cos(x))",
         "\\left(\\sin(x)\\right)\\left(\\cos(x)\\right)"},
        {"(x+1)/(x-1)", "Div(Add0[1](Identity), SubR0[1](Identity))", {{3, 2}}, "(x+1)/(x-1)", "\\frac{x+1}{x-1}"},
        {"-(x+1)", "Neg(Add0[1](Identity))", {{1, -2}}, "-x+1", "-x+1"},
        {"sin(x)+2", "Add0[2](Sin1)", {{0, 2}}, "sin(x)+2", "\\sin(x)+2"},
        {"2*sin(x)", "Mul0[2](Sin1)", {{0, 0}}, "2*(sin(x))", "2\\left(\\sin(x)\\right)"},
        {"2^sin(x)", "PowerL0[2](Sin1)", {{0, 1}}, "2^(sin(x))", "2^{sin(x)}"},
        {"exp(x+1)", "Exp(Add0[1](Identity))", {{0, kE}}, "exp(x+1)", "e^{x+1}"},
        {"abs(x+1)", "Abs(Add0[1](Identity))", {{-3, 2}}, "abs(x+1)", "\\left\\|x+1\\right\\|"},
        {"2/3", "Const[0.666667]", {{0, 2.0 / 3}}, "0.666667", "0.666667"},
        {"1234567", "Const[1.23457E+06]", {{0, 1234567}}, "1.23457E+06", "1.23457E+06"},

        // Brackets and enclosing parentheses.
        {"((x+1))", "Add0[1](Identity)", {{1, 2}}},
        {"((x)+(1))", "Add(Identity, Const[1])", {{1, 2}}},
        {"(x)*(y)", "Null", {{1, 0}}},
        {"[x+1]*{2}", "Mul(Add0[1](Identity), Const[2])", {{1, 4}}},
        {"-(x", "Null", {{1, 0}}},
        {"(x", "Const[0]", {{1, 0}}},
        {"x)", "Const[0]", {{1, 0}}},
        {"((X))", "Identity", {{2, 2}}},

        // Every keyword: a function of a constant folds, of the variable is a leaf, of an operand a node.
        {"SIN(X)", "Sin1", {{0.5, std::sin(0.5)}}, "sin(x)", "\\sin(x)"},
        {"sin x", "Sin1", {{0.5, std::sin(0.5)}}},
        {"SIN((x))", "Sin1", {{0.5, std::sin(0.5)}}},
        {"SIN(+X)", "Sin1", {{0.5, std::sin(0.5)}}},
        {"sIn(X)", "Sin1", {{0.5, std::sin(0.5)}}},
        {"SIN(2*X)", "Sin(Mul0[2](Identity))", {{0.5, std::sin(1.0)}}, "sin(2*(x))", "\\sin\\left(2\\left(x\\right)\\right)"},
        {"sin 2", "Const[0.909297]", {{0, std::sin(2.0)}}},
        {"SIN(0)", "Null", {{1, 0}}},
        {"SINH(X)", "Sinh1", {{0.5, std::sinh(0.5)}}},
        {"COTH(X)", "Coth1", {{0.5, std::cosh(0.5) / std::sinh(0.5)}}},
        {"COTH(1)", "Coth(Const[1])", {{0, std::cosh(1.0) / std::sinh(1.0)}}},
        {"COS(0)", "Const[1]", {{0, 1}}},
        {"LN(1)", "Null", {{0, 0}}},
        {"LG(1)", "Null", {{0, 0}}},
        {"gamma(5)", "Const[24]", {{0, 24}}},
        {"SINX", "Const[0]", {{1, 0}}},
        {"sin(x)(2)", "Const[0]", {{1, 0}}},

        // The shapes the program's callers use.
        {"X*(1.234567)", "Mul(Identity, Const[1.23457])", {{2, 2.469134}}},
        {"X*(-1.500000)", "Mul(Identity, Const[-1.5])", {{2, -3}}},
        {"(X - (1.500000)) / (1.500000) * 100", "Mul0[100](Div(Sub(Identity, Const[1.5]), Const[1.5]))",
         {{3, 100}, {1.5, 0}}},
        {"X/10", "DivR0[10](Identity)", {{5, 0.5}}},
        {"X*10", "Mul0[10](Identity)", {{5, 50}}},
        {"1/X", "DivL0[1](Identity)", {{4, 0.25}}},

        // Blanks outside parentheses and between a keyword and its "(" are read, not taken for 0.
        {"X * (1.5)", "Mul(Identity, Const[1.5])", {{2, 3}}},
        {"X * (1.500000)", "Mul(Identity, Const[1.5])", {{2, 3}}},
        {" (x+1)", "Add0[1](Identity)", {{1, 2}}},
        {"(x+1) ", "Add0[1](Identity)", {{1, 2}}},
        {"2 * (x+1)", "Mul(Const[2], Add0[1](Identity))", {{1, 4}}},
        {"+(x)", "Identity", {{3, 3}}},
        {"( (x) )", "Identity", {{3, 3}}},
        {"SIN (X)", "Sin1", {{0.5, std::sin(0.5)}}},
        {"sin( x )", "Sin1", {{0.5, std::sin(0.5)}}},
        {"SIN (X+1)", "Sin(Add0[1](Identity))", {{0, std::sin(1.0)}}},
        {"sin( 2 )", "Const[0.909297]", {{0, std::sin(2.0)}}},
        // A sign after an operator or "(" is unary.
        {"x*-1", "Mul0[-1](Identity)", {{3, -3}}},
        {"x * -1", "Mul0[-1](Identity)", {{3, -3}}},
        {"2*-x", "Mul0[2](Neg(Identity))", {{3, -6}}},
        {"x^-1", "PowerR0[-1](Identity)", {{4, 0.25}}},
        {"x/-2", "DivR0[-2](Identity)", {{4, -2}}},
        {"--x", "Neg(Neg(Identity))", {{3, 3}}},
        {"2*-3", "Const[-6]", {{0, -6}}},
        {"2--3", "Const[5]", {{0, 5}}},
        {"x+-x", "Add(Identity, Neg(Identity))", {{3, 0}}},
        {"2^-2", "Const[0.25]", {{0, 0.25}}},
        // A sign in a number's exponent belongs to the number.
        {"1e-5", "Const[1E-05]", {{0, 1e-5}}},
        {"1E+5", "Const[100000]", {{0, 1e5}}},
        {"-1e-5", "Const[-1E-05]", {{0, -1e-5}}},
        {"x*1e-3", "Mul0[0.001](Identity)", {{2, 0.002}}},
        {"x-1.5d-1", "SubR0[0.15](Identity)", {{1, 0.85}}},
        {"2.5e-1+x", "Add0[0.25](Identity)", {{1, 1.25}}},
        {"M_LN2e-1", "Const[-1]", {{0, -1}}},
        // Every bracket is replaced, not only the first ten.
        {"[1]*[1]*[1]*[1]*[1]*[1]*[1]*[1]*[1]*[1]*[x+1]", nullptr, {{2, 3}}},
        {"{[(x)]}+{1}+{1}+{1}+{1}+{1}+{1}+{1}+{1}+{1}+{x+1}", nullptr, {{2, 14}}},
    };
    // The last two rows each hold eleven bracket groups. Ten factors of 1 times x+1 give 3 at x =
    // 2, and x plus nine ones plus x+1 give 2 + 9 + 3 = 14.
    return rows;
}

// A function of one variable and a point where its derivative is checked against a central difference.
struct DerivativeRow {
    // Each point lies inside the function's domain and away from kinks and jumps. Asin and acos
    // use 0.4, inside −1 to 1. Ln and sqrt use positive x. Floor and ceil use 0.4, where a step of
    // 1e-6 crosses no integer. abs(x*x-1) uses 0.7 and 1.4, clear of x = 1.
    const char* text;
    std::vector<double> points;
};

// Built once and shared, as the value corpus is.
const std::vector<DerivativeRow>& DerivativeCorpus() {
    static const std::vector<DerivativeRow> rows = {
        {"x", {0.3, -2}},
        {"X*X", {0.7, -1.3}},
        {"x*x*x", {0.7, -1.3}},
        {"x^3", {0.7, -1.3}},
        {"2^x", {0.7, -1.3}},
        {"x^x", {0.7, 1.9}},
        {"(x+1)^(x*x)", {0.7, 1.9}},
        {"3/x", {0.7, -1.3}},
        {"x/3", {0.7}},
        {"5-x", {0.7}},
        {"x-5", {0.7}},
        {"x+5", {0.7}},
        {"-x", {0.7}},
        {"(x+1)/(x*x+2)", {0.7, -1.3}},
        {"sin(x)-cos(x)", {0.7}},
        {"exp(x)", {0.7}},
        {"exp(2*x)", {0.7}},
        {"sin(x)", {0.7}},
        {"sin(x*x)", {0.7}},
        {"cos(x)", {0.7}},
        {"cos(x*x)", {0.7}},
        {"tan(x)", {0.7}},
        {"tan(x*x)", {0.7}},
        {"cot(x)", {0.7}},
        {"cot(x*x)", {0.7}},
        {"sinh(x)", {0.7}},
        {"sinh(x*x)", {0.7}},
        {"cosh(x)", {0.7}},
        {"cosh(x*x)", {0.7}},
        {"tanh(x)", {0.7}},
        {"tanh(x*x)", {0.7}},
        {"coth(x)", {0.7}},
        {"coth(x*x)", {0.7}},
        {"abs(x)", {0.7, -0.4}},
        {"abs(x*x-1)", {0.7, 1.4}},
        {"ln(x)", {0.7}},
        {"ln(x*x)", {0.7}},
        {"lg(x)", {0.7}},
        {"lg(x*x)", {0.7}},
        {"sqrt(x)", {0.7}},
        {"sqrt(x*x+1)", {0.7}},
        {"asin(x)", {0.4}},
        {"asin(x/2)", {0.4}},
        {"acos(x)", {0.4}},
        {"acos(x/2)", {0.4}},
        {"atan(x)", {0.4}},
        {"atan(x*x)", {0.4}},
        {"floor(x)+ceil(x)", {0.4}},
        {"floor(x*x)+ceil(x*x)", {0.4}},
        {"(x*x)*(x*x)", {0.7}},
        {"x*x/(x*x)", {0.7}},
        {"sin(x)^2", {0.7}},
        {"sin(x)^1", {0.7}},
        {"2*sin(x)", {0.7}},
        {"sin(x)/2", {0.7}},
        {"2/sin(x)", {0.7}},
        {"2-sin(x)", {0.7}},
        {"sin(x)-2", {0.7}},
        {"sin(x)+2", {0.7}},
        {"2^sin(x)", {0.7}},
        {"sin(x)^3", {0.7}},
        {"(X - (1.500000)) / (1.500000) * 100", {0.7}},
    };
    return rows;
}

// C supplies the number type and the decimal mark; each configuration in FormulaConfigs gets its
// own copy of every typed test.
template <typename C>
class FormulaCorpusTest : public ::testing::Test {
protected:
    using T = typename C::Number;

    // The text as typed: rows are written with points; under the comma mark the same text must read alike.
    static FunctionPtr<T> Parse(const char* text) { return ParseFunction<T>(std::string_view(text), "X", C::kDecimalPoint); }
};

// FormulaConfigNames names each instantiation in the test output.
TYPED_TEST_SUITE(FormulaCorpusTest, FormulaConfigs, FormulaConfigNames);

// All rows run in one test. ASSERT_TRUE on a null parse ends the whole loop, while a failed EXPECT
// only marks the row named by the trace.
TYPED_TEST(FormulaCorpusTest, ParsesEvaluatesAndPrints) {
    for (const CorpusRow& row : Corpus()) {
        SCOPED_TRACE(std::string("formula \"") + row.text + "\"");
        const auto f = this->Parse(row.text);
        ASSERT_TRUE(f);
        if (row.dump != nullptr) {
            EXPECT_EQ(f->Dump(), row.dump);
        }
        for (const Point& p : row.values) {
            // x is converted to the configuration's number type first; the expected value stays a
            // double.
            EXPECT_TRUE(Close(f->Evaluate(static_cast<typename TestFixture::T>(p.x)), p.value)) << "at x = " << p.x;
        }
        if (row.string != nullptr) {
            EXPECT_EQ(f->GetString(), row.string);
        }
        if (row.tex != nullptr) {
            EXPECT_EQ(f->GetTeX(), row.tex);
        }
    }
}

// Each keyword is tried four ways. On X it becomes a leaf named with a trailing 1, such as Sin1.
// On X/2 it becomes a node over DivR0[2](Identity). Written with a blank and x and no parentheses,
// it gives the same leaf. On 0.6 it becomes a constant folded at parse time.
TYPED_TEST(FormulaCorpusTest, KeywordsFoldConstantsMakeLeavesAndNodes) {
    using T = typename TestFixture::T;
    struct KeywordRow {
        const char* keyword;
        const char* leaf;
        const char* node;
        std::function<double(double)> f;
    };
    const KeywordRow rows[] = {
        {"EXP", "Exp1", "Exp", [](double y) { return std::exp(y); }},
        {"SIN", "Sin1", "Sin", [](double y) { return std::sin(y); }},
        {"COS", "Cos1", "Cos", [](double y) { return std::cos(y); }},
        {"TAN", "Tan1", "Tan", [](double y) { return std::tan(y); }},
        {"COT", "Cot1", "Cot", [](double y) { return std::cos(y) / std::sin(y); }},
        {"SINH", "Sinh1", "Sinh", [](double y) { return std::sinh(y); }},
        {"COSH", "Cosh1", "Cosh", [](double y) { return std::cosh(y); }},
        {"TANH", "Tanh1", "Tanh", [](double y) { return std::tanh(y); }},
        {"COTH", "Coth1", "Coth", [](double y) { return std::cosh(y) / std::sinh(y); }},
        {"ABS", "Abs1", "Abs", [](double y) { return std::fabs(y); }},
        {"CEIL", "Ceil1", "Ceil", [](double y) { return std::ceil(y); }},
        {"FLOOR", "Floor1", "Floor", [](double y) { return std::floor(y); }},
        {"LG", "Log101", "Log10", [](double y) { return std::log10(y); }},
        {"LN", "Log1", "Log", [](double y) { return std::log(y); }},
        {"SQRT", "Sqrt1", "Sqrt", [](double y) { return std::sqrt(y); }},
        {"ASIN", "Asin1", "Asin", [](double y) { return std::asin(y); }},
        {"ACOS", "Acos1", "Acos", [](double y) { return std::acos(y); }},
        {"ATAN", "Atan1", "Atan", [](double y) { return std::atan(y); }},
        {"GAMMA", "Gamma1", "Gamma", [](double y) { return std::tgamma(y); }},
    };
    for (const KeywordRow& row : rows) {
        SCOPED_TRACE(row.keyword);
        const std::string kw = row.keyword;
        const auto leaf = this->Parse((kw + "(X)").c_str());
        EXPECT_EQ(leaf->Dump(), row.leaf);
        EXPECT_TRUE(Close(leaf->Evaluate(T(0.6)), row.f(0.6), 1e-10));

        // Evaluated at 1.2 so that the argument is 0.6, the same as the leaf's, and both are
        // compared with row.f(0.6).
        const auto node = this->Parse((kw + "(X/2)").c_str());
        EXPECT_EQ(node->Dump(), std::string(row.node) + "(DivR0[2](Identity))");
        EXPECT_TRUE(Close(node->Evaluate(T(1.2)), row.f(0.6), 1e-10));

        // The keyword followed by a blank and x, with no parentheses, must give the same leaf as
        // the keyword applied to (X).
        const auto lower = this->Parse((std::string(row.keyword).substr(0, 1) + std::string(kw).substr(1) + " x").c_str());
        EXPECT_EQ(lower->Dump(), row.leaf);

        const auto constant = this->Parse((kw + "(0.6)").c_str());
        // COTH of a constant is not folded and stays a node, as the corpus row COTH(1) also shows.
        if (kw == "COTH") {
            EXPECT_EQ(constant->Dump(), "Coth(Const[0.6])");
        } else {
            // The folded constant dumps with six significant digits, as CMathString formats it
            // with 6.
            EXPECT_EQ(constant->Dump(), "Const[" + std::string(CMathString(row.f(0.6), 6)) + "]");
        }
        // Evaluated at 5 to show that the result no longer depends on x.
        EXPECT_TRUE(Close(constant->Evaluate(T(5)), row.f(0.6), 1e-10));
    }
}

// The first derivative must match (f(x+h) − f(x−h)) / 2h with h = 1e-6, within 1e-6. For x^3 at
// 0.7 both give about 3 × 0.49 = 1.47.
TYPED_TEST(FormulaCorpusTest, DerivativesMatchCentralDifferences) {
    using T = typename TestFixture::T;
    const T h = T(1e-6);
    for (const DerivativeRow& row : DerivativeCorpus()) {
        SCOPED_TRACE(std::string("formula \"") + row.text + "\"");
        const auto f = this->Parse(row.text);
        const auto d = f->Derive();
        // The clone made with true, kept as folded, must evaluate the same as the derivative
        // itself, within 1e-12.
        const auto folded = d->Clone(true);
        const auto d2 = d->Derive();
        for (double x0 : row.points) {
            const T x = static_cast<T>(x0);
            // The difference is computed in the configuration's type and only then converted to
            // double, so long double keeps its extra precision through the subtraction.
            const double central = static_cast<double>((f->Evaluate(x + h) - f->Evaluate(x - h)) / (2 * h));
            EXPECT_TRUE(Close(d->Evaluate(x), central, 1e-6)) << "at x = " << x0;
            EXPECT_TRUE(Close(folded->Evaluate(x), static_cast<double>(d->Evaluate(x)), 1e-12)) << "folded, at " << x0;
            // The second derivative is checked against (f(x+k) − 2f(x) + f(x−k)) / k² with the
            // larger step k = 1e-4, because dividing by k² magnifies rounding. For x^3 at 0.7 that
            // is 6 × 0.7 = 4.2, within 1e-4.
            const T k = T(1e-4);
            const double second =
                static_cast<double>((f->Evaluate(x + k) - 2 * f->Evaluate(x) + f->Evaluate(x - k)) / (k * k));
            EXPECT_TRUE(Close(d2->Evaluate(x), second, 1e-4)) << "second derivative at x = " << x0;
        }
    }
}

// The overload taking a std::string reference leaves in it the text it reduced to. Outer blanks
// and enclosing parentheses go, and SIN(X/2) leaves its argument X/2. Brackets are rewritten as
// parentheses, so "[x]/2" leaves "(x)/2".
TYPED_TEST(FormulaCorpusTest, ByReferenceEntryLeavesTheReducedText) {
    using T = typename TestFixture::T;
    struct Row {
        const char* text;
        const char* left;
    };
    const Row rows[] = {
        {"SIN(X/2)", "X/2"}, {"(x/2)", "x/2"}, {"[x]/2", "(x)/2"}, {" (x+1) ", "x+1"}, {"sin( 2 )", "2"},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        const auto f = ParseFunction<T>(text, "X", TypeParam::kDecimalPoint);
        ASSERT_TRUE(f);
        EXPECT_EQ(text, row.left) << row.text;
    }
    // The string_view overload works on a view, so the caller's string stays as typed.
    std::string untouched = "SIN(X/2)";
    ParseFunction<T>(std::string_view(untouched), "X", TypeParam::kDecimalPoint);
    EXPECT_EQ(untouched, "SIN(X/2)");
}

// Without a decimal point the locale's is taken; the tests run in the C locale.
TEST(FormulaDefaultsTest, DecimalPointComesFromTheLocale) {
    // Under the C locale the mark is a point.
    EXPECT_EQ(LocaleDecimalPoint(), '.');
    // With no mark passed, both a point and a comma read as 1.5, so x = 2 gives 2 × 1.5 = 3.
    for (const char* text : {"x*1.5", "x*1,5"}) {
        EXPECT_TRUE(Close(ParseFunction<double>(std::string_view(text), "X")->Evaluate(2.0), 3.0)) << text;
        std::string inPlace = text;
        // The in-place overload also rewrites the comma as a point, leaving "x*1.5" for both
        // texts.
        EXPECT_TRUE(Close(ParseFunction<long double>(inPlace, "X")->Evaluate(2.0L), 3.0)) << text;
        EXPECT_EQ(inPlace, "x*1.5");
    }
}

}  // namespace
