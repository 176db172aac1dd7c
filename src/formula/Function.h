// The node family of formula trees: a formula in one real variable x is a tree of immutable nodes.
// Every node owns its operands; whoever holds the root owns the tree. Built for double and long double.
#pragma once

#include <array>
#include <memory>
#include <string>

template <typename T>
class CFunction;

template <typename T>
using FunctionPtr = std::unique_ptr<CFunction<T>>;

// The root of the family. A node never changes after construction, so whether it is constant and whether
// it is identically zero are settled once, when it is built.
template <typename T>
class CFunction {
public:
    virtual ~CFunction() = default;
    CFunction(const CFunction&) = delete;
    CFunction& operator=(const CFunction&) = delete;

    // Plain formula text and TeX; the variable always prints as x.
    virtual std::string GetString() const = 0;
    virtual std::string GetTeX() const = 0;
    // A new tree for the derivative with respect to x; operands it needs again are simplified copies.
    virtual FunctionPtr<T> Derive() const = 0;
    // A new deep copy; with bSimplify, constant parts are folded on the way.
    virtual FunctionPtr<T> Clone(bool bSimplify) const = 0;
    // The value at x. Division by zero and arguments outside a function's domain give infinity or NaN.
    T Evaluate(T x) const { return m_nSteps != 0 ? RunSteps(x) : EvaluateNode(x); }
    // The structure, as class names without "C" and "Function", constants in brackets, operands in
    // parentheses: "Mul0[2](Sin1)". Used to inspect what the parser built.
    virtual std::string Dump() const = 0;

    // True only if the value does not depend on x (by the family's conventions: a null factor makes a
    // product constant); the value is then the one at x = 0.
    bool IsConst() const noexcept { return m_bConst; }
    // True only if the value is zero for every x (by the same conventions).
    bool IsNull() const noexcept { return m_bNull; }

    // Numeric services working through Evaluate alone.
    // n-th derivative at x by finite differences of step h; NaN for a negative order.
    T Derivative(T x, int n, T h) const;
    // Newton's iteration from x0 until |f(x)| <= eps; NaN when 1000 steps do not get there.
    T Root(T x0, T eps) const;
    // Integrals from a to b over n steps by the trapezoid, midpoint and Simpson rules; 0 for n < 1.
    T IntegralTrapez(T a, T b, int n) const;
    T IntegralRect(T a, T b, int n) const;
    T IntegralSimpson(T a, T b, int n) const;

    // What a parent may read of this node without calling it: the variable, a constant leaf, or a short
    // chain of arithmetic steps with constants that starts at x.
    enum class LeafKind : unsigned char { Other, Variable, Constant, Steps };
    LeafKind GetLeafKind() const noexcept { return m_eLeafKind; }

protected:
    CFunction() = default;
    // The node's own computation; Evaluate goes round it where the node is a chain of steps.
    virtual T EvaluateNode(T x) const = 0;

    // The arithmetic a node may do with one constant on top of the value below it.
    enum class StepOp : unsigned char { Add, SubR, SubL, Mul, DivR, DivL, Neg };
    // Formulas such as (x - a) / b * 100 are chains of nodes that each combine the one below with a
    // constant. Such a node records the whole chain from x up, so that evaluating it is a short loop
    // without branches instead of a virtual call per level. The loop does the same operations in the same
    // order, padded only with exact identities (v * 1, v + -0, v / 1), so it gives the same results bit
    // for bit. Nothing is recorded when the operand is neither x nor a chain, or when no room is left.
    void ChainAfter(const CFunction& operand, StepOp op, T c) noexcept;
    T RunSteps(T x) const noexcept {
        T v = x;
        for (unsigned i = 0; i < m_nSteps; ++i) {
            const Step& s = m_steps[i];
            v = (s.reciprocal ? s.n / v : v * s.n) + s.a;
            v = v / s.d * s.m;
        }
        return v;
    }
    void SetTraits(bool bConst, bool bNull) noexcept {
        m_bConst = bConst;
        m_bNull = bNull;
    }
    void SetLeafKind(LeafKind kind) noexcept { m_eLeafKind = kind; }

private:
    template <typename>
    friend class CFunction1;
    template <typename>
    friend class CFunction2;

    // ((reciprocal ? n / v : v * n) + a) / d * m, each part left at its identity until used.
    struct Step {
        T n = 1;
        T a = -T(0);
        T d = 1;
        T m = 1;
        bool reciprocal = false;
        unsigned char stage = 0;  // the last part used: 1 n, 2 a, 3 d, 4 m
    };
    static constexpr unsigned kMaxSteps = 3;

    bool m_bConst = false;
    bool m_bNull = false;
    LeafKind m_eLeafKind = LeafKind::Other;
    unsigned char m_nSteps = 0;
    std::array<Step, kMaxSteps> m_steps{};
};

// A node with one owned operand.
template <typename T>
class CFunction1 : public CFunction<T> {
public:
    const CFunction<T>& Operand() const noexcept { return *m_pF; }

protected:
    explicit CFunction1(FunctionPtr<T> f);
    // name "(" operand text ")"
    std::string FormatArgs(const char* name) const;
    T EvaluateOperand(T x) const {
        switch (m_eFKind) {
        case CFunction<T>::LeafKind::Variable: return x;
        case CFunction<T>::LeafKind::Constant: return m_vF;
        case CFunction<T>::LeafKind::Steps: return m_pF->RunSteps(x);
        default: return m_pF->EvaluateNode(x);
        }
    }
    // The operand's value at 0, read only where the operand is constant.
    T OperandAtZero() const { return m_pF->Evaluate(T(0)); }
    // Records this node as the operand's chain followed by op with c (see ChainAfter).
    void ChainOperand(typename CFunction<T>::StepOp op, T c) noexcept { this->ChainAfter(*m_pF, op, c); }

    FunctionPtr<T> m_pF;

private:
    typename CFunction<T>::LeafKind m_eFKind;
    T m_vF{};
};

// A node with an owned left and right operand.
template <typename T>
class CFunction2 : public CFunction<T> {
public:
    ~CFunction2() override;
    const CFunction<T>& Left() const noexcept { return *m_pL; }
    const CFunction<T>& Right() const noexcept { return *m_pR; }

protected:
    CFunction2(FunctionPtr<T> l, FunctionPtr<T> r);
    // "(" left text ")" name "(" right text ")"
    std::string FormatArgs(const char* name) const;
    // Where one side is a constant leaf, records this node as the other side's chain followed by the
    // constant step: opRight where the right side is the constant, opLeft where the left side is.
    void ChainWithConstant(typename CFunction<T>::StepOp opRight, typename CFunction<T>::StepOp opLeft) noexcept;
    T EvaluateLeft(T x) const {
        switch (m_eLKind) {
        case CFunction<T>::LeafKind::Variable: return x;
        case CFunction<T>::LeafKind::Constant: return m_vL;
        case CFunction<T>::LeafKind::Steps: return m_pL->RunSteps(x);
        default: return m_pL->EvaluateNode(x);
        }
    }
    T EvaluateRight(T x) const {
        switch (m_eRKind) {
        case CFunction<T>::LeafKind::Variable: return x;
        case CFunction<T>::LeafKind::Constant: return m_vR;
        case CFunction<T>::LeafKind::Steps: return m_pR->RunSteps(x);
        default: return m_pR->EvaluateNode(x);
        }
    }

    FunctionPtr<T> m_pL;
    FunctionPtr<T> m_pR;

private:
    typename CFunction<T>::LeafKind m_eLKind;
    typename CFunction<T>::LeafKind m_eRKind;
    T m_vL{};
    T m_vR{};
};

#define TW_FORMULA_NODE_OPERATIONS(T)                         \
    std::string GetString() const override;                  \
    std::string GetTeX() const override;                      \
    FunctionPtr<T> Derive() const override;                   \
    FunctionPtr<T> Clone(bool bSimplify) const override;      \
    T EvaluateNode(T x) const override;                       \
    std::string Dump() const override;

// ---- Leaves ----

template <typename T>
class CConstFunction final : public CFunction<T> {
public:
    explicit CConstFunction(T value);
    TW_FORMULA_NODE_OPERATIONS(T)
    const T m_value;
};

template <typename T>
class CNullFunction final : public CFunction<T> {
public:
    CNullFunction();
    TW_FORMULA_NODE_OPERATIONS(T)
};

template <typename T>
class CIdentityFunction final : public CFunction<T> {
public:
    CIdentityFunction();
    TW_FORMULA_NODE_OPERATIONS(T)
};

// m_a1 * x + m_a0
template <typename T>
class CPolynom1Function final : public CFunction<T> {
public:
    CPolynom1Function(T a0, T a1);
    TW_FORMULA_NODE_OPERATIONS(T)
    const T m_a0;
    const T m_a1;
};

// m_a2 * x^2 + m_a1 * x + m_a0
template <typename T>
class CPolynom2Function final : public CFunction<T> {
public:
    CPolynom2Function(T a0, T a1, T a2);
    TW_FORMULA_NODE_OPERATIONS(T)
    const T m_a0;
    const T m_a1;
    const T m_a2;
};

// ---- Standard functions: one class applied directly to x, one applied to an operand ----

// Each tag names a standard function; its behaviour lives with the node implementations.
namespace formula_fn {
struct Abs;
struct Acos;
struct Asin;
struct Atan;
struct Ceil;
struct Cos;
struct Cosh;
struct Cot;
struct Coth;
struct Exp;
struct Floor;
struct Gamma;
struct Log;
struct Log10;
struct Sign;
struct Sin;
struct Sinh;
struct Sqr;
struct Sqrt;
struct Tan;
struct Tanh;
}  // namespace formula_fn

template <typename T, typename Fn>
class CFunctionOfX final : public CFunction<T> {
public:
    CFunctionOfX();
    TW_FORMULA_NODE_OPERATIONS(T)
};

template <typename T, typename Fn>
class CFunctionOf final : public CFunction1<T> {
public:
    explicit CFunctionOf(FunctionPtr<T> f);
    TW_FORMULA_NODE_OPERATIONS(T)
};

// clang-format off
template <typename T> using CAbs1Function   = CFunctionOfX<T, formula_fn::Abs>;
template <typename T> using CAcos1Function  = CFunctionOfX<T, formula_fn::Acos>;
template <typename T> using CAsin1Function  = CFunctionOfX<T, formula_fn::Asin>;
template <typename T> using CAtan1Function  = CFunctionOfX<T, formula_fn::Atan>;
template <typename T> using CCeil1Function  = CFunctionOfX<T, formula_fn::Ceil>;
template <typename T> using CCos1Function   = CFunctionOfX<T, formula_fn::Cos>;
template <typename T> using CCosh1Function  = CFunctionOfX<T, formula_fn::Cosh>;
template <typename T> using CCot1Function   = CFunctionOfX<T, formula_fn::Cot>;
template <typename T> using CCoth1Function  = CFunctionOfX<T, formula_fn::Coth>;
template <typename T> using CExp1Function   = CFunctionOfX<T, formula_fn::Exp>;
template <typename T> using CFloor1Function = CFunctionOfX<T, formula_fn::Floor>;
template <typename T> using CGamma1Function = CFunctionOfX<T, formula_fn::Gamma>;
template <typename T> using CLog1Function   = CFunctionOfX<T, formula_fn::Log>;
template <typename T> using CLog101Function = CFunctionOfX<T, formula_fn::Log10>;
template <typename T> using CSign1Function  = CFunctionOfX<T, formula_fn::Sign>;
template <typename T> using CSin1Function   = CFunctionOfX<T, formula_fn::Sin>;
template <typename T> using CSinh1Function  = CFunctionOfX<T, formula_fn::Sinh>;
template <typename T> using CSqr1Function   = CFunctionOfX<T, formula_fn::Sqr>;
template <typename T> using CSqrt1Function  = CFunctionOfX<T, formula_fn::Sqrt>;
template <typename T> using CTan1Function   = CFunctionOfX<T, formula_fn::Tan>;
template <typename T> using CTanh1Function  = CFunctionOfX<T, formula_fn::Tanh>;

template <typename T> using CAbsFunction    = CFunctionOf<T, formula_fn::Abs>;
template <typename T> using CAcosFunction   = CFunctionOf<T, formula_fn::Acos>;
template <typename T> using CAsinFunction   = CFunctionOf<T, formula_fn::Asin>;
template <typename T> using CAtanFunction   = CFunctionOf<T, formula_fn::Atan>;
template <typename T> using CCeilFunction   = CFunctionOf<T, formula_fn::Ceil>;
template <typename T> using CCosFunction    = CFunctionOf<T, formula_fn::Cos>;
template <typename T> using CCoshFunction   = CFunctionOf<T, formula_fn::Cosh>;
template <typename T> using CCotFunction    = CFunctionOf<T, formula_fn::Cot>;
template <typename T> using CCothFunction   = CFunctionOf<T, formula_fn::Coth>;
template <typename T> using CExpFunction    = CFunctionOf<T, formula_fn::Exp>;
template <typename T> using CFloorFunction  = CFunctionOf<T, formula_fn::Floor>;
template <typename T> using CGammaFunction  = CFunctionOf<T, formula_fn::Gamma>;
template <typename T> using CLogFunction    = CFunctionOf<T, formula_fn::Log>;
template <typename T> using CLog10Function  = CFunctionOf<T, formula_fn::Log10>;
template <typename T> using CSignFunction   = CFunctionOf<T, formula_fn::Sign>;
template <typename T> using CSinFunction    = CFunctionOf<T, formula_fn::Sin>;
template <typename T> using CSinhFunction   = CFunctionOf<T, formula_fn::Sinh>;
template <typename T> using CSqrFunction    = CFunctionOf<T, formula_fn::Sqr>;
template <typename T> using CSqrtFunction   = CFunctionOf<T, formula_fn::Sqrt>;
template <typename T> using CTanFunction    = CFunctionOf<T, formula_fn::Tan>;
template <typename T> using CTanhFunction   = CFunctionOf<T, formula_fn::Tanh>;
// clang-format on

// -f
template <typename T>
class CNegFunction final : public CFunction1<T> {
public:
    explicit CNegFunction(FunctionPtr<T> f);
    TW_FORMULA_NODE_OPERATIONS(T)
};

// ---- An operand combined with a stored constant m_c ----

#define TW_FORMULA_CONSTANT_CLASS(Name)                 \
    template <typename T>                               \
    class Name final : public CFunction1<T> {           \
    public:                                             \
        Name(FunctionPtr<T> f, T c);                    \
        TW_FORMULA_NODE_OPERATIONS(T)                   \
        const T m_c;                                    \
    };

TW_FORMULA_CONSTANT_CLASS(CAdd0Function)    // f + c
TW_FORMULA_CONSTANT_CLASS(CMul0Function)    // f * c
TW_FORMULA_CONSTANT_CLASS(CSubL0Function)   // c - f
TW_FORMULA_CONSTANT_CLASS(CSubR0Function)   // f - c
TW_FORMULA_CONSTANT_CLASS(CDivL0Function)   // c / f
TW_FORMULA_CONSTANT_CLASS(CDivR0Function)   // f / c
TW_FORMULA_CONSTANT_CLASS(CPowerL0Function) // c ^ f
TW_FORMULA_CONSTANT_CLASS(CPowerR0Function) // f ^ c
#undef TW_FORMULA_CONSTANT_CLASS

// ---- Two operands ----

#define TW_FORMULA_BINARY_CLASS(Name)                   \
    template <typename T>                               \
    class Name final : public CFunction2<T> {           \
    public:                                             \
        Name(FunctionPtr<T> l, FunctionPtr<T> r);       \
        TW_FORMULA_NODE_OPERATIONS(T)                   \
    };

TW_FORMULA_BINARY_CLASS(CAddFunction)    // l + r
TW_FORMULA_BINARY_CLASS(CSubFunction)    // l - r
TW_FORMULA_BINARY_CLASS(CMulFunction)    // l * r
TW_FORMULA_BINARY_CLASS(CDivFunction)    // l / r
TW_FORMULA_BINARY_CLASS(CPowerFunction)  // l ^ r
#undef TW_FORMULA_BINARY_CLASS

#undef TW_FORMULA_NODE_OPERATIONS

// The family exists for these two number types only; its members are compiled once, in the library.
#define TW_FORMULA_FOR_EACH_CLASS(X, T)                                                                    \
    X(CFunction<T>) X(CFunction1<T>) X(CFunction2<T>) X(CConstFunction<T>) X(CNullFunction<T>)             \
    X(CIdentityFunction<T>) X(CPolynom1Function<T>) X(CPolynom2Function<T>) X(CNegFunction<T>)             \
    X(CAdd0Function<T>) X(CMul0Function<T>) X(CSubL0Function<T>) X(CSubR0Function<T>) X(CDivL0Function<T>) \
    X(CDivR0Function<T>) X(CPowerL0Function<T>) X(CPowerR0Function<T>) X(CAddFunction<T>)                  \
    X(CSubFunction<T>) X(CMulFunction<T>) X(CDivFunction<T>) X(CPowerFunction<T>)

#define TW_FORMULA_EXTERN_CLASS(C) extern template class C;
TW_FORMULA_FOR_EACH_CLASS(TW_FORMULA_EXTERN_CLASS, double)
TW_FORMULA_FOR_EACH_CLASS(TW_FORMULA_EXTERN_CLASS, long double)
#undef TW_FORMULA_EXTERN_CLASS
