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

// Prefix depths of a text and its characters other than parentheses ordered by depth, so that whether a
// window of the text is enclosed by its outer parentheses is answered without rescanning it.
class EnclosureIndex {
public:
    explicit EnclosureIndex(std::string_view s) : m_depth(s.size() + 1, 0) {
        for (std::size_t t = 0; t < s.size(); ++t) {
            const char c = s[t];
            m_depth[t + 1] = m_depth[t] + (c == '(' ? 1 : c == ')' ? -1 : 0);
            if (c != '(' && c != ')') m_others.emplace_back(m_depth[t], t);
        }
        std::sort(m_others.begin(), m_others.end());
    }

    // The window [a, b) is enclosed unless a character other than a parenthesis stands at depth 0 (counted
    // from a) before its last position, or the depth after its last character is -1.
    bool Enclosed(std::size_t a, std::size_t b) const {
        const long base = m_depth[a];
        if (m_depth[b] - base == -1) return false;
        const auto it = std::lower_bound(m_others.begin(), m_others.end(), std::make_pair(base, a));
        return !(it != m_others.end() && it->first == base && it->second + 1 < b);
    }

private:
    std::vector<long> m_depth;
    std::vector<std::pair<long, std::size_t>> m_others;
};

// Removes enclosing parentheses, leading "+" and blanks and trailing blanks, again and again until the
// text no longer changes: " (x+1)" and "+(x)" are x+1 and x.
void TrimAndUnwrap(std::string& s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    std::optional<EnclosureIndex> index;
    for (;;) {
        const std::size_t a0 = a;
        const std::size_t b0 = b;
        while (b - a >= 2 && s[a] == '(' && s[b - 1] == ')') {
            if (!index) index.emplace(s);
            if (!index->Enclosed(a, b)) break;
            ++a;
            --b;
        }
        while (a < b && (s[a] == '+' || IsAsciiSpace(s[a]))) ++a;
        while (b > a && IsAsciiSpace(s[b - 1])) --b;
        if (a == a0 && b == b0) break;
    }
    if (a > 0 || b < s.size()) s = s.substr(a, b - a);
}

// Both decimal marks become the decimal point and square and curly brackets become parentheses, every
// occurrence of them.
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

// The rightmost position at parenthesis depth 0 that the predicate accepts.
template <typename Predicate>
std::size_t FindSplit(std::string_view s, Predicate accept) {
    long depth = 0;
    for (std::size_t i = s.size(); i-- > 0;) {
        const char c = s[i];
        if (c == ')') {
            ++depth;
        } else if (c == '(') {
            --depth;
        } else if (depth == 0 && accept(i, c)) {
            return i;
        }
    }
    return std::string_view::npos;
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

    FunctionPtr<T> Parse(std::string& s, int depth) const {
        if (depth > kMaxDepth) return MakeConst<T>(0);
        NormaliseMarks(s, m_decimalPoint);
        TrimAndUnwrap(s);

        std::size_t i = FindSplit(s, [&](std::size_t at, char c) { return IsSumSplit(s, at, c); });
        if (i != std::string::npos) return SumOrDifference(s, i, depth);
        i = FindSplit(s, [](std::size_t at, char c) { return at > 0 && (c == '*' || c == '/'); });
        if (i != std::string::npos) return ProductOrQuotient(s, i, depth);
        i = FindSplit(s, [](std::size_t at, char c) { return at > 0 && c == '^'; });
        if (i != std::string::npos) return Power(s, i, depth);

        for (const Keyword<T>& keyword : kKeywords<T>) {
            if (keyword.constantPass && StripFunction(s, keyword.name, m_decimalPoint)) {
                return FunctionOfConstant(keyword, ConstantValue<T>(s, m_decimalPoint));
            }
        }
        for (const Keyword<T>& keyword : kKeywords<T>) {
            if (IsFunctionOfVariable(s, keyword.name, m_variable)) return keyword.leaf();
        }
        for (const Keyword<T>& keyword : kKeywords<T>) {
            if (IsWholeFunctionCall(s, keyword.name)) return keyword.node(Parse(s, depth + 1));
        }
        if (AsciiEqualsIgnoreCase(s, m_variable)) return std::make_unique<CIdentityFunction<T>>();
        // Only texts whose parentheses do not balance get here with a leading minus.
        if (!s.empty() && s[0] == '-') return Negate(ParseCopy(std::string_view(s).substr(1), depth + 1));
        return MakeConst<T>(Value(s));
    }

private:
    FunctionPtr<T> ParseCopy(std::string_view text, int depth) const {
        std::string copy(text);
        return Parse(copy, depth);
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
            return Negate(ParseCopy(r, next));
        }
        const bool lConst = IsConstantText(l);
        const bool rConst = IsConstantText(r);
        if (s[i] == '+') {
            if (lConst && rConst) return MakeConst<T>(Value(l) + Value(r));
            if (lConst) return Fold<T>(std::make_unique<CAdd0Function<T>>(ParseCopy(r, next), Value(l)));
            if (rConst) return Fold<T>(std::make_unique<CAdd0Function<T>>(ParseCopy(l, next), Value(r)));
            if (l == r) return std::make_unique<CMul0Function<T>>(ParseCopy(l, next), T(2));
            auto left = ParseCopy(l, next);
            return Fold<T>(std::make_unique<CAddFunction<T>>(std::move(left), ParseCopy(r, next)));
        }
        if (lConst && rConst) return MakeConst<T>(Value(l) - Value(r));
        if (lConst) return Fold<T>(std::make_unique<CSubL0Function<T>>(ParseCopy(r, next), Value(l)));
        if (rConst) return Fold<T>(std::make_unique<CSubR0Function<T>>(ParseCopy(l, next), Value(r)));
        if (l == r) return MakeNull<T>();
        auto left = ParseCopy(l, next);
        return Fold<T>(std::make_unique<CSubFunction<T>>(std::move(left), ParseCopy(r, next)));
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
                return Fold<T>(std::make_unique<CMul0Function<T>>(ParseCopy(aConst ? b : a, next), c));
            }
            // The square tests compare the texts exactly, case included.
            if (a == b && a == m_variable) return std::make_unique<CSqr1Function<T>>();
            if (a == b) return std::make_unique<CSqrFunction<T>>(ParseCopy(a, next));
            auto left = ParseCopy(a, next);
            return Fold<T>(std::make_unique<CMulFunction<T>>(std::move(left), ParseCopy(b, next)));
        }
        if (aConst && bConst) return MakeConst<T>(Value(a) / Value(b));
        if (aConst) {
            const T c = Value(a);
            if (c == 0) return MakeNull<T>();
            return Fold<T>(std::make_unique<CDivL0Function<T>>(ParseCopy(b, next), c));
        }
        // A written divisor 0 keeps the quotient: its value is infinite or NaN, as the arithmetic gives.
        if (bConst) return Fold<T>(std::make_unique<CDivR0Function<T>>(ParseCopy(a, next), Value(b)));
        if (a == b) return MakeConst<T>(1);
        auto left = ParseCopy(a, next);
        return Fold<T>(std::make_unique<CDivFunction<T>>(std::move(left), ParseCopy(b, next)));
    }

    FunctionPtr<T> Power(std::string_view s, std::size_t i, int depth) const {
        const std::string_view a = s.substr(0, i);
        const std::string_view b = s.substr(i + 1);
        const int next = depth + 1;
        const bool aConst = IsConstantText(a);
        const bool bConst = IsConstantText(b);
        if (aConst && bConst) return MakeConst<T>(std::pow(Value(a), Value(b)));
        if (aConst) return std::make_unique<CPowerL0Function<T>>(ParseCopy(b, next), Value(a));
        if (bConst) return std::make_unique<CPowerR0Function<T>>(ParseCopy(a, next), Value(b));
        auto left = ParseCopy(a, next);
        return std::make_unique<CPowerFunction<T>>(std::move(left), ParseCopy(b, next));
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
        return Parser<T>(variable, decimalPoint).Parse(text, 1);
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

bool IsVariable(std::string_view text, std::string_view variable) {
    std::string s(text);
    TrimAndUnwrap(s);
    return AsciiEqualsIgnoreCase(s, variable);
}

bool IsFunctionOfVariable(std::string_view text, const char* keyword, std::string_view variable) {
    if (!StartsWithKeyword(text, keyword)) return false;
    const std::string_view rest = text.substr(std::strlen(keyword));
    if (rest[0] != '(' && !IsAsciiSpace(rest[0])) return false;
    return IsVariable(rest, variable);
}

bool StripFunction(std::string& text, const char* keyword, char decimalPoint) {
    if (!StartsWithKeyword(text, keyword)) return false;
    std::string argument = text.substr(std::strlen(keyword));
    if (argument[0] != '(' && !IsAsciiSpace(argument[0])) return false;
    TrimAndUnwrap(argument);
    if (!IsConstantOrNumber(argument, decimalPoint)) return false;
    text = std::move(argument);
    return true;
}

bool IsWholeFunctionCall(std::string& text, const char* keyword) {
    if (!StartsWithKeyword(text, keyword)) return false;
    std::size_t open = std::strlen(keyword);
    while (open < text.size() && IsAsciiSpace(text[open])) ++open;
    if (open >= text.size() || text[open] != '(') return false;
    long depth = 0;
    for (std::size_t t = open; t < text.size(); ++t) {
        if (text[t] == '(') {
            ++depth;
        } else if (text[t] == ')') {
            --depth;
        }
        if (depth == 0 && t + 1 < text.size()) return false;
    }
    if (depth != 0) return false;
    text.erase(0, open);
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
