#include "formula/Parser.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "formula/FunctionDetail.h"
#include "formula/NumberReader.h"

using namespace formula_detail;

namespace {

// Deeper texts than this read as the constant 0, so that no formula can exhaust the stack.
constexpr int kMaxDepth = 500;

struct NamedConstant {
    const char* name;
    long double value;
};
// Tried in this order; the first match gives the value.
constexpr NamedConstant kNamedConstants[] = {
    {"M_E", 2.71828182845904523536028747135266250L},
    {"M_LOG2E", 1.44269504088896340735992468100189214L},
    {"M_LOG10E", 0.434294481903251827651128918916605082L},
    {"M_LN2", 0.693147180559945309417232121458176568L},
    {"M_LN10", 2.30258509299404568401799145468436421L},
    {"M_PI_2", 1.57079632679489661923132169163975144L},
    {"M_PI_4", 0.785398163397448309615660845819875721L},
    {"M_PI", 3.14159265358979323846264338327950288L},
    {"M_1_PI", 0.318309886183790671537767526745028724L},
    {"M_2_PI", 0.636619772367581343075535053490057448L},
    {"M_1_SQRTPI", 0.564189583547756286948079451560772586L},
    {"M_2_SQRTPI", 1.12837916709551257389615890312154517L},
    {"M_SQRT2", 1.41421356237309504880168872420969808L},
    {"M_SQRT_2", 0.707106781186547524400844362104849039L},
    {"PI", 3.14159265358979323846264338327950288L},
};

std::string_view TrimSpace(std::string_view text) {
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && IsAsciiSpace(text[a])) ++a;
    while (b > a && IsAsciiSpace(text[b - 1])) --b;
    return text.substr(a, b - a);
}

const NamedConstant* FindNamedConstant(std::string_view text) {
    const std::string_view trimmed = TrimSpace(text);
    if (trimmed.size() > 16) return nullptr;
    for (const NamedConstant& constant : kNamedConstants) {
        if (AsciiEqualsIgnoreCase(trimmed, constant.name)) return &constant;
    }
    return nullptr;
}

// Prefix depths of a text and, grouped by depth in text order, the positions of its characters other
// than parentheses, so that whether a window of the text is enclosed by its outer parentheses is answered
// without rescanning it. Built in linear time.
class EnclosureIndex {
public:
    explicit EnclosureIndex(std::string_view s) : m_depth(s.size() + 1, 0) {
        long lowest = 0;
        long highest = 0;
        for (std::size_t t = 0; t < s.size(); ++t) {
            const char c = s[t];
            m_depth[t + 1] = m_depth[t] + (c == '(' ? 1 : c == ')' ? -1 : 0);
            lowest = std::min(lowest, m_depth[t]);
            highest = std::max(highest, m_depth[t]);
        }
        m_lowest = lowest;
        m_start.assign(static_cast<std::size_t>(highest - lowest) + 2, 0);
        for (std::size_t t = 0; t < s.size(); ++t) {
            if (s[t] != '(' && s[t] != ')') ++m_start[Bucket(m_depth[t]) + 1];
        }
        for (std::size_t k = 1; k < m_start.size(); ++k) m_start[k] += m_start[k - 1];
        m_positions.resize(m_start.back());
        std::vector<std::size_t> fill(m_start.begin(), m_start.end() - 1);
        for (std::size_t t = 0; t < s.size(); ++t) {
            if (s[t] != '(' && s[t] != ')') m_positions[fill[Bucket(m_depth[t])]++] = t;
        }
    }

    // The window [a, b) is enclosed unless a character other than a parenthesis stands at depth 0 (counted
    // from a) before its last position, or the depth after its last character is -1.
    bool Enclosed(std::size_t a, std::size_t b) const {
        const long base = m_depth[a];
        if (m_depth[b] - base == -1) return false;
        if (base < m_lowest || Bucket(base) + 1 >= m_start.size()) return true;
        const auto first = m_positions.begin() + static_cast<std::ptrdiff_t>(m_start[Bucket(base)]);
        const auto last = m_positions.begin() + static_cast<std::ptrdiff_t>(m_start[Bucket(base) + 1]);
        const auto it = std::lower_bound(first, last, a);
        return !(it != last && *it + 1 < b);
    }

private:
    std::size_t Bucket(long depth) const { return static_cast<std::size_t>(depth - m_lowest); }

    std::vector<long> m_depth;
    long m_lowest = 0;
    std::vector<std::size_t> m_start;      // per depth, where its positions begin
    std::vector<std::size_t> m_positions;  // positions of the other characters, by depth, ascending
};

// The enclosure test by one scan of the window, for texts where at most one pair comes off.
bool EnclosedByScan(std::string_view s, std::size_t a, std::size_t b) {
    long depth = 0;
    for (std::size_t t = a; t < b; ++t) {
        const char c = s[t];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && t + 1 < b) {
            return false;
        }
    }
    return depth != -1;
}

// Drops enclosing parentheses, leading "+" and blanks and trailing blanks, again and again until nothing
// changes: " (x+1)" and "+(x)" are x+1 and x.
std::string_view Unwrapped(std::string_view s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    bool scanned = false;
    std::optional<EnclosureIndex> index;
    for (;;) {
        const std::size_t a0 = a;
        const std::size_t b0 = b;
        while (b - a >= 2 && s[a] == '(' && s[b - 1] == ')') {
            bool enclosed = false;
            if (index) {
                enclosed = index->Enclosed(a, b);
            } else if (!scanned) {
                enclosed = EnclosedByScan(s, a, b);
                scanned = true;
            } else {
                // Many nested pairs: answer the rest from an index instead of rescanning each time.
                enclosed = index.emplace(s).Enclosed(a, b);
            }
            if (!enclosed) break;
            ++a;
            --b;
        }
        while (a < b && (s[a] == '+' || IsAsciiSpace(s[a]))) ++a;
        while (b > a && IsAsciiSpace(s[b - 1])) --b;
        if (a == a0 && b == b0) break;
    }
    return s.substr(a, b - a);
}

// Both decimal marks become the decimal point and square and curly brackets become parentheses, every
// occurrence of them.
// What is left when every leading "(", "+" and blank and every trailing ")" and blank is dropped. Unwrapping
// never removes more, so a text whose core is not the variable or a number cannot unwrap to one either;
// this answers the common case without scanning a long text.
std::string_view Core(std::string_view s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && (s[a] == '(' || s[a] == '+' || IsAsciiSpace(s[a]))) ++a;
    while (b > a && (s[b - 1] == ')' || IsAsciiSpace(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

void NormaliseMarks(std::string& s, char decimalPoint) {
    for (char& c : s) {
        switch (c) {
        case '.':
        case ',': c = decimalPoint; break;
        case '[':
        case '{': c = '('; break;
        case ']':
        case '}': c = ')'; break;
        default: break;
        }
    }
}

bool StartsWithKeyword(std::string_view text, const char* keyword) {
    const std::size_t length = std::strlen(keyword);
    return text.size() > length && AsciiEqualsIgnoreCase(text.substr(0, length), keyword);
}

// The sign at i belongs to a number's exponent: a mantissa that starts a token, an exponent letter, the
// sign, a digit ("1e-5", "x*2.5E+3").
bool IsExponentSign(std::string_view s, std::size_t i, char decimalPoint) {
    if (i < 2 || i + 1 >= s.size() || !IsExponentLetter(s[i - 1]) || !IsAsciiDigit(s[i + 1])) return false;
    std::size_t j = i - 1;
    std::size_t digits = 0;
    std::size_t points = 0;
    while (j > 0 && (IsAsciiDigit(s[j - 1]) || s[j - 1] == decimalPoint)) {
        if (s[j - 1] == decimalPoint) {
            ++points;
        } else {
            ++digits;
        }
        --j;
    }
    if (digits == 0 || points > 1) return false;
    return j == 0 || !(IsAsciiLetter(s[j - 1]) || s[j - 1] == '_');
}

// The sign at i follows an operator or an opening parenthesis, blanks aside: it is a unary sign.
bool FollowsOperator(std::string_view s, std::size_t i) {
    std::size_t j = i;
    while (j > 0 && IsAsciiSpace(s[j - 1])) --j;
    if (j == 0) return false;
    const char c = s[j - 1];
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '(';
}

// keyword, then "(" or a blank, then a constant: the constant's text, unwrapped.
std::optional<std::string_view> ConstantArgument(std::string_view text, const char* keyword, char decimalPoint) {
    if (!StartsWithKeyword(text, keyword)) return std::nullopt;
    const std::string_view rest = text.substr(std::strlen(keyword));
    if (rest[0] != '(' && !IsAsciiSpace(rest[0])) return std::nullopt;
    if (!IsConstantOrNumber(Core(rest), decimalPoint)) return std::nullopt;
    const std::string_view argument = Unwrapped(rest);
    if (!IsConstantOrNumber(argument, decimalPoint)) return std::nullopt;
    return argument;
}

// keyword, optional blanks, then "(" closed by the last character: the text from that "(" on.
std::optional<std::string_view> WholeCallArgument(std::string_view text, const char* keyword) {
    if (!StartsWithKeyword(text, keyword)) return std::nullopt;
    std::size_t open = std::strlen(keyword);
    while (open < text.size() && IsAsciiSpace(text[open])) ++open;
    if (open >= text.size() || text[open] != '(') return std::nullopt;
    long depth = 0;
    for (std::size_t t = open; t < text.size(); ++t) {
        if (text[t] == '(') {
            ++depth;
        } else if (text[t] == ')') {
            --depth;
        }
        if (depth == 0 && t + 1 < text.size()) return std::nullopt;
    }
    if (depth != 0) return std::nullopt;
    return text.substr(open);
}

enum class NullWhen { Never, Zero, One };

template <typename T>
struct Keyword {
    const char* name;
    bool constantPass;  // a hyperbolic cotangent of a constant stays a node over the constant
    NullWhen nullWhen;
    FunctionPtr<T> (*leaf)();
    FunctionPtr<T> (*node)(FunctionPtr<T>);
};

template <typename Leaf, typename T>
FunctionPtr<T> MakeLeaf() {
    return std::make_unique<Leaf>();
}
template <typename Node, typename T>
FunctionPtr<T> MakeNode(FunctionPtr<T> f) {
    return std::make_unique<Node>(std::move(f));
}

template <typename T, template <typename> class Leaf, template <typename> class Node>
constexpr Keyword<T> Entry(const char* name, NullWhen nullWhen, bool constantPass = true) {
    return {name, constantPass, nullWhen, &MakeLeaf<Leaf<T>, T>, &MakeNode<Node<T>, T>};
}

// Tried in this order in every pass.
template <typename T>
const Keyword<T> kKeywords[] = {
    Entry<T, CExp1Function, CExpFunction>("EXP", NullWhen::Never),
    Entry<T, CSin1Function, CSinFunction>("SIN", NullWhen::Zero),
    Entry<T, CCos1Function, CCosFunction>("COS", NullWhen::Never),
    Entry<T, CTan1Function, CTanFunction>("TAN", NullWhen::Zero),
    Entry<T, CCot1Function, CCotFunction>("COT", NullWhen::Never),
    Entry<T, CSinh1Function, CSinhFunction>("SINH", NullWhen::Zero),
    Entry<T, CCosh1Function, CCoshFunction>("COSH", NullWhen::Never),
    Entry<T, CTanh1Function, CTanhFunction>("TANH", NullWhen::Zero),
    Entry<T, CCoth1Function, CCothFunction>("COTH", NullWhen::Never, false),
    Entry<T, CAbs1Function, CAbsFunction>("ABS", NullWhen::Zero),
    Entry<T, CCeil1Function, CCeilFunction>("CEIL", NullWhen::Zero),
    Entry<T, CFloor1Function, CFloorFunction>("FLOOR", NullWhen::Zero),
    Entry<T, CLog101Function, CLog10Function>("LG", NullWhen::One),
    Entry<T, CLog1Function, CLogFunction>("LN", NullWhen::One),
    Entry<T, CSqrt1Function, CSqrtFunction>("SQRT", NullWhen::Zero),
    Entry<T, CAsin1Function, CAsinFunction>("ASIN", NullWhen::Zero),
    Entry<T, CAcos1Function, CAcosFunction>("ACOS", NullWhen::Never),
    Entry<T, CAtan1Function, CAtanFunction>("ATAN", NullWhen::Zero),
    Entry<T, CGamma1Function, CGammaFunction>("GAMMA", NullWhen::Never),
};

template <typename T>
class Parser {
public:
    Parser(std::string_view variable, char decimalPoint) : m_variable(variable), m_decimalPoint(decimalPoint) {}

    // Parses a window of normalised text. The operands are windows of the same text, so nothing is copied
    // however deep the recursion goes. Where reduced is given, it receives what the text was reduced to at
    // this level: the unwrapped text, or the argument of a function of a constant or of an operand.
    FunctionPtr<T> Parse(std::string_view s, int depth, std::string_view* reduced = nullptr) const {
        if (depth > kMaxDepth) return MakeConst<T>(0);
        s = Unwrapped(s);
        if (reduced != nullptr) *reduced = s;

        const Split split = FindSplit(s);
        switch (split.kind) {
        case SplitKind::Sum: return SumOrDifference(s, split.at, depth);
        case SplitKind::Product: return ProductOrQuotient(s, split.at, depth);
        case SplitKind::Power: return Power(s, split.at, depth);
        case SplitKind::None: break;
        }

        for (const Keyword<T>& keyword : kKeywords<T>) {
            if (!keyword.constantPass) continue;
            if (const auto argument = ConstantArgument(s, keyword.name, m_decimalPoint)) {
                if (reduced != nullptr) *reduced = *argument;
                return FunctionOfConstant(keyword, Value(*argument));
            }
        }
        for (const Keyword<T>& keyword : kKeywords<T>) {
            if (IsFunctionOfVariable(s, keyword.name, m_variable)) return keyword.leaf();
        }
        for (const Keyword<T>& keyword : kKeywords<T>) {
            if (const auto argument = WholeCallArgument(s, keyword.name)) {
                return keyword.node(Parse(*argument, depth + 1, reduced));
            }
        }
        if (AsciiEqualsIgnoreCase(s, m_variable)) return std::make_unique<CIdentityFunction<T>>();
        // Only texts whose parentheses do not balance get here with a leading minus.
        if (!s.empty() && s[0] == '-') return Negate(Parse(s.substr(1), depth + 1));
        return MakeConst<T>(Value(s));
    }

private:
    enum class SplitKind { None, Sum, Product, Power };
    struct Split {
        SplitKind kind;
        std::size_t at;
    };

    // The operator to split at, from the right and at parenthesis depth 0: the rightmost sum or
    // difference; failing that the rightmost product or quotient; failing that the rightmost power.
    Split FindSplit(std::string_view s) const {
        long depth = 0;
        std::size_t product = std::string_view::npos;
        std::size_t power = std::string_view::npos;
        for (std::size_t i = s.size(); i-- > 0;) {
            const char c = s[i];
            if (c == ')') {
                ++depth;
            } else if (c == '(') {
                --depth;
            } else if (depth == 0) {
                if (IsSumSplit(s, i, c)) return {SplitKind::Sum, i};
                if (i > 0 && (c == '*' || c == '/') && product == std::string_view::npos) product = i;
                if (i > 0 && c == '^' && power == std::string_view::npos) power = i;
            }
        }
        if (product != std::string_view::npos) return {SplitKind::Product, product};
        if (power != std::string_view::npos) return {SplitKind::Power, power};
        return {SplitKind::None, 0};
    }

    bool IsConstantText(std::string_view text) const { return IsConstantOrNumber(text, m_decimalPoint); }
    T Value(std::string_view text) const { return ConstantValue<T>(text, m_decimalPoint); }

    bool IsSumSplit(std::string_view s, std::size_t i, char c) const {
        if (c != '+' && c != '-') return false;
        if (i == 0) return c == '-';
        return !IsExponentSign(s, i, m_decimalPoint) && !FollowsOperator(s, i);
    }

    static FunctionPtr<T> Negate(FunctionPtr<T> f) {
        if (f->IsNull()) return MakeNull<T>();
        if (f->IsConst()) return MakeConst<T>(-f->Evaluate(T(0)));
        return std::make_unique<CNegFunction<T>>(std::move(f));
    }

    FunctionPtr<T> SumOrDifference(std::string_view s, std::size_t i, int depth) const {
        const std::string_view l = s.substr(0, i);
        const std::string_view r = s.substr(i + 1);
        const int next = depth + 1;
        if (s[i] == '-' && i == 0) {
            if (IsConstantText(r)) return MakeConst<T>(-Value(r));
            return Negate(Parse(r, next));
        }
        const bool lConst = IsConstantText(l);
        const bool rConst = IsConstantText(r);
        if (s[i] == '+') {
            if (lConst && rConst) return MakeConst<T>(Value(l) + Value(r));
            if (lConst) return Fold<T>(std::make_unique<CAdd0Function<T>>(Parse(r, next), Value(l)));
            if (rConst) return Fold<T>(std::make_unique<CAdd0Function<T>>(Parse(l, next), Value(r)));
            if (l == r) return std::make_unique<CMul0Function<T>>(Parse(l, next), T(2));
            auto left = Parse(l, next);
            return Fold<T>(std::make_unique<CAddFunction<T>>(std::move(left), Parse(r, next)));
        }
        if (lConst && rConst) return MakeConst<T>(Value(l) - Value(r));
        if (lConst) return Fold<T>(std::make_unique<CSubL0Function<T>>(Parse(r, next), Value(l)));
        if (rConst) return Fold<T>(std::make_unique<CSubR0Function<T>>(Parse(l, next), Value(r)));
        if (l == r) return MakeNull<T>();
        auto left = Parse(l, next);
        return Fold<T>(std::make_unique<CSubFunction<T>>(std::move(left), Parse(r, next)));
    }

    FunctionPtr<T> ProductOrQuotient(std::string_view s, std::size_t i, int depth) const {
        const std::string_view a = s.substr(0, i);
        const std::string_view b = s.substr(i + 1);
        const int next = depth + 1;
        const bool aConst = IsConstantText(a);
        const bool bConst = IsConstantText(b);
        if (s[i] == '*') {
            if (aConst && bConst) {
                const T v = Value(a) * Value(b);
                return v == 0 ? MakeNull<T>() : MakeConst<T>(v);
            }
            if (aConst || bConst) {
                const T c = aConst ? Value(a) : Value(b);
                if (c == 0) return MakeNull<T>();
                return Fold<T>(std::make_unique<CMul0Function<T>>(Parse(aConst ? b : a, next), c));
            }
            // The square tests compare the texts exactly, case included.
            if (a == b && a == m_variable) return std::make_unique<CSqr1Function<T>>();
            if (a == b) return std::make_unique<CSqrFunction<T>>(Parse(a, next));
            auto left = Parse(a, next);
            return Fold<T>(std::make_unique<CMulFunction<T>>(std::move(left), Parse(b, next)));
        }
        if (aConst && bConst) return MakeConst<T>(Value(a) / Value(b));
        if (aConst) {
            const T c = Value(a);
            if (c == 0) return MakeNull<T>();
            return Fold<T>(std::make_unique<CDivL0Function<T>>(Parse(b, next), c));
        }
        // A written divisor 0 keeps the quotient: its value is infinite or NaN, as the arithmetic gives.
        if (bConst) return Fold<T>(std::make_unique<CDivR0Function<T>>(Parse(a, next), Value(b)));
        if (a == b) return MakeConst<T>(1);
        auto left = Parse(a, next);
        return Fold<T>(std::make_unique<CDivFunction<T>>(std::move(left), Parse(b, next)));
    }

    FunctionPtr<T> Power(std::string_view s, std::size_t i, int depth) const {
        const std::string_view a = s.substr(0, i);
        const std::string_view b = s.substr(i + 1);
        const int next = depth + 1;
        const bool aConst = IsConstantText(a);
        const bool bConst = IsConstantText(b);
        if (aConst && bConst) return MakeConst<T>(std::pow(Value(a), Value(b)));
        if (aConst) return std::make_unique<CPowerL0Function<T>>(Parse(b, next), Value(a));
        if (bConst) return std::make_unique<CPowerR0Function<T>>(Parse(a, next), Value(b));
        auto left = Parse(a, next);
        return std::make_unique<CPowerFunction<T>>(std::move(left), Parse(b, next));
    }

    static FunctionPtr<T> FunctionOfConstant(const Keyword<T>& keyword, T v) {
        if ((keyword.nullWhen == NullWhen::Zero && v == 0) || (keyword.nullWhen == NullWhen::One && v == 1)) {
            return MakeNull<T>();
        }
        // The same function the leaf applies to x.
        return MakeConst<T>(keyword.leaf()->Evaluate(v));
    }

    std::string_view m_variable;
    char m_decimalPoint;
};

template <typename T>
FunctionPtr<T> ParseAtBoundary(std::string& text, std::string_view variable, char decimalPoint) {
    try {
        NormaliseMarks(text, decimalPoint);
        std::string_view reduced;
        auto f = Parser<T>(variable, decimalPoint).Parse(text, 1, &reduced);
        if (reduced.size() != text.size()) text = std::string(reduced);
        return f;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

char LocaleDecimalPoint() {
    const std::lconv* conventions = std::localeconv();
    const char* point = conventions != nullptr ? conventions->decimal_point : nullptr;
    if (point != nullptr && point[0] != '\0' && point[1] == '\0') return point[0];
    return '.';
}

bool IsConstantOrNumber(std::string_view text, char decimalPoint) {
    if (FindNamedConstant(text) != nullptr) return true;
    double ignored = 0;
    return ReadFormulaNumber(text, decimalPoint, ignored) == text.size();
}

template <typename T>
T ConstantValue(std::string_view text, char decimalPoint) {
    if (const NamedConstant* constant = FindNamedConstant(text)) return static_cast<T>(constant->value);
    T value = 0;
    ReadFormulaNumber(text, decimalPoint, value);
    return value;
}

bool IsFunctionKeyword(std::string_view word) {
    for (const Keyword<double>& keyword : kKeywords<double>) {
        if (AsciiEqualsIgnoreCase(word, keyword.name)) return true;
    }
    return false;
}

bool IsVariable(std::string_view text, std::string_view variable) {
    if (Core(text).size() > variable.size()) return false;
    return AsciiEqualsIgnoreCase(Unwrapped(text), variable);
}

bool IsFunctionOfVariable(std::string_view text, const char* keyword, std::string_view variable) {
    if (!StartsWithKeyword(text, keyword)) return false;
    const std::string_view rest = text.substr(std::strlen(keyword));
    if (rest[0] != '(' && !IsAsciiSpace(rest[0])) return false;
    return IsVariable(rest, variable);
}

bool StripFunction(std::string& text, const char* keyword, char decimalPoint) {
    const auto argument = ConstantArgument(text, keyword, decimalPoint);
    if (!argument) return false;
    text = std::string(*argument);
    return true;
}

bool IsWholeFunctionCall(std::string& text, const char* keyword) {
    const auto argument = WholeCallArgument(text, keyword);
    if (!argument) return false;
    text = std::string(*argument);
    return true;
}

template <typename T>
FunctionPtr<T> ParseFunction(std::string& text, std::string_view variable, char decimalPoint) {
    return ParseAtBoundary<T>(text, variable, decimalPoint);
}

template <typename T>
FunctionPtr<T> ParseFunction(std::string& text, std::string_view variable) {
    return ParseAtBoundary<T>(text, variable, LocaleDecimalPoint());
}

template <typename T>
FunctionPtr<T> ParseFunction(std::string_view text, std::string_view variable, char decimalPoint) {
    try {
        std::string copy(text);
        return ParseAtBoundary<T>(copy, variable, decimalPoint);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <typename T>
FunctionPtr<T> ParseFunction(std::string_view text, std::string_view variable) {
    return ParseFunction<T>(text, variable, LocaleDecimalPoint());
}

#define TW_INSTANTIATE(T)                                                                       \
    template T ConstantValue<T>(std::string_view, char);                                        \
    template FunctionPtr<T> ParseFunction<T>(std::string&, std::string_view, char);             \
    template FunctionPtr<T> ParseFunction<T>(std::string&, std::string_view);                   \
    template FunctionPtr<T> ParseFunction<T>(std::string_view, std::string_view, char);         \
    template FunctionPtr<T> ParseFunction<T>(std::string_view, std::string_view);
TW_INSTANTIATE(double)
TW_INSTANTIATE(long double)
#undef TW_INSTANTIATE
