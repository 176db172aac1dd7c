/*
 * Implements the numeric operations shared by every function node, and the common set-up of the
 * one- and two-operand node bases. Differentiation, Newton root finding and three integration
 * rules work only through Evaluate, so any node type gains them. ChainAfter lets a node that
 * applies a constant operation to a variable or a step chain record that operation as part of a
 * bounded array of steps copied from the operand. The base constructors cache each operand's leaf
 * kind, and a constant operand's value, so that ChainWithConstant can pick the constant side. Only
 * double and long double are instantiated.
 */
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "formula/Function.h"

namespace {

// Newton's iteration gives up after this many steps (a function without a root, or a cycle of steps).
constexpr int kMaxRootSteps = 1000;

template <typename T>
typename CFunction<T>::LeafKind KindOf(const CFunction<T>& f) {
    return f.GetLeafKind();
}

}  // namespace

template <typename T>
T CFunction<T>::Derivative(T x, int n, T h) const {
    // A negative order yields NaN; order zero is the plain value.
    if (n < 0) return std::numeric_limits<T>::quiet_NaN();
    if (n == 0) return Evaluate(x);
    // Forward difference: for x*x at x = 1 with h = 0.1 this gives (1.21 - 1) / 0.1 = 2.1, off by
    // h.
    if (n == 1) return (Evaluate(x + h) - Evaluate(x)) / h;
    if (n == 2) return (Evaluate(x + h) - 2 * Evaluate(x) + Evaluate(x - h)) / (h * h);
    // Higher orders take forward differences of order n - 1, so cost grows fast: order 3 makes two
    // order-2 calls, six evaluations.
    return (Derivative(x + h, n - 1, h) - Derivative(x, n - 1, h)) / h;
}

template <typename T>
T CFunction<T>::Root(T x0, T eps) const {
    // Newton steps use a fixed difference step for the slope. A start already within eps returns
    // x0 unchanged, and kMaxRootSteps steps without reaching eps give NaN.
    const T slopeStep = T(1e-6);
    T x = x0;
    T y = Evaluate(x);
    int steps = 0;
    while (std::fabs(y) > eps) {
        if (steps == kMaxRootSteps) return std::numeric_limits<T>::quiet_NaN();
        x = x - y / Derivative(x, 1, slopeStep);
        y = Evaluate(x);
        ++steps;
    }
    return x;
}

template <typename T>
T CFunction<T>::IntegralTrapez(T a, T b, int n) const {
    if (n < 1) return 0;
    const T h = (b - a) / n;
    // End points weigh h/2 and inner points h: for f(x) = x on [0, 2] with n = 2, h = 1 and the
    // sum is 0 + 1 + 1 = 2.
    T sum = Evaluate(a) * (h / 2);
    T x = a;
    for (int i = 1; i < n; ++i) {
        x = x + h;
        sum = sum + Evaluate(x) * h;
    }
    x = x + h;
    sum = sum + Evaluate(x) * (h / 2);
    return sum;
}

template <typename T>
T CFunction<T>::IntegralRect(T a, T b, int n) const {
    if (n < 1) return 0;
    const T h = (b - a) / n;
    T sum = 0;
    T x = a;
    for (int i = 0; i < n; ++i) {
        // Midpoint rule: n = 1 on [0, 2] evaluates only f(1).
        sum = sum + Evaluate(x + h * T(0.5)) * h;
        x = x + h;
    }
    return sum;
}

template <typename T>
T CFunction<T>::IntegralSimpson(T a, T b, int n) const {
    if (n < 1) return 0;
    // An even number of steps; wide enough that the largest odd int can be raised.
    std::int64_t steps = n;
    // Simpson needs pairs of strips, so n = 3 becomes 4 steps.
    if (steps % 2 != 0) ++steps;
    const T h = (b - a) / static_cast<T>(steps);
    const T third = h / 3;
    T sum = Evaluate(a) * third;
    T x = a;
    for (std::int64_t k = 1; k < steps; ++k) {
        x = x + h;
        // Weights are h/3 times 1, 4, 2, ..., 4, 1: odd inner points get 4, even ones 2.
        sum = sum + Evaluate(x) * (k % 2 != 0 ? 4 * third : 2 * third);
    }
    x = x + h;
    sum = sum + Evaluate(x) * third;
    return sum;
}

template <typename T>
void CFunction<T>::ChainAfter(const CFunction& operand, StepOp op, T c) noexcept {
    if (operand.m_eLeafKind != LeafKind::Steps && operand.m_eLeafKind != LeafKind::Variable) return;
    // Which parts of a step the operation fills: c - v is (-v) + c, v - c is v + (-c), both exact.
    unsigned char first = 0;
    unsigned char last = 0;
    // Stage numbers a step's parts: 1 factor or reciprocal n, 2 addend a, 3 divisor d, 4
    // multiplier m.
    switch (op) {
    case StepOp::Neg:
    case StepOp::DivL: first = last = 1; break;
    case StepOp::SubL: first = 1, last = 2; break;
    case StepOp::Add:
    case StepOp::SubR: first = last = 2; break;
    case StepOp::DivR: first = last = 3; break;
    case StepOp::Mul: first = last = 4; break;
    }
    unsigned n = operand.m_eLeafKind == LeafKind::Steps ? operand.m_nSteps : 0;
    std::array<Step, kMaxSteps> steps = operand.m_steps;
    // A new step starts when the last one already filled a part at or after first: Add then Mul
    // share one step (stages 2, 4), but Mul then Add need two. With all kMaxSteps used, this node
    // stays as it was.
    if (n == 0 || steps[n - 1].stage >= first) {
        if (n == kMaxSteps) return;
        steps[n++] = Step{};
    }
    Step& s = steps[n - 1];
    switch (op) {
    case StepOp::Neg: s.n = -1; break;
    case StepOp::DivL:
        s.n = c;
        s.reciprocal = true;
        break;
    case StepOp::SubL:
        s.n = -1;
        s.a = c;
        break;
    case StepOp::Add: s.a = c; break;
    case StepOp::SubR: s.a = -c; break;
    case StepOp::DivR: s.d = c; break;
    case StepOp::Mul: s.m = c; break;
    }
    s.stage = last;
    m_steps = steps;
    m_nSteps = static_cast<unsigned char>(n);
    m_eLeafKind = LeafKind::Steps;
}

template <typename T>
CFunction1<T>::CFunction1(FunctionPtr<T> f) : m_pF(std::move(f)) {
    assert(m_pF);
    m_eFKind = KindOf(*m_pF);
    // A constant operand's value is taken once, at x = 0.
    if (m_eFKind == CFunction<T>::LeafKind::Constant) m_vF = m_pF->Evaluate(T(0));
}

template <typename T>
std::string CFunction1<T>::FormatArgs(const char* name) const {
    return std::string(name) + "(" + m_pF->GetString() + ")";
}

template <typename T>
CFunction2<T>::CFunction2(FunctionPtr<T> l, FunctionPtr<T> r) : m_pL(std::move(l)), m_pR(std::move(r)) {
    assert(m_pL && m_pR);
    m_eLKind = KindOf(*m_pL);
    m_eRKind = KindOf(*m_pR);
    if (m_eLKind == CFunction<T>::LeafKind::Constant) m_vL = m_pL->Evaluate(T(0));
    if (m_eRKind == CFunction<T>::LeafKind::Constant) m_vR = m_pR->Evaluate(T(0));
}

template <typename T>
void CFunction2<T>::ChainWithConstant(typename CFunction<T>::StepOp opRight,
                                      typename CFunction<T>::StepOp opLeft) noexcept {
    // A constant right operand wins: l op c chains opRight onto l; only otherwise does c op r
    // chain opLeft onto r.
    if (m_eRKind == CFunction<T>::LeafKind::Constant) {
        this->ChainAfter(*m_pL, opRight, m_vR);
    } else if (m_eLKind == CFunction<T>::LeafKind::Constant) {
        this->ChainAfter(*m_pR, opLeft, m_vL);
    }
}

template <typename T>
CFunction2<T>::~CFunction2() {
    // Releases the left operand before the right one.
    m_pL.reset();
    m_pR.reset();
}

template <typename T>
std::string CFunction2<T>::FormatArgs(const char* name) const {
    return "(" + m_pL->GetString() + ")" + name + "(" + m_pR->GetString() + ")";
}

// Member definitions in this file exist only for double and long double.
template class CFunction<double>;
template class CFunction<long double>;
template class CFunction1<double>;
template class CFunction1<long double>;
template class CFunction2<double>;
template class CFunction2<long double>;
