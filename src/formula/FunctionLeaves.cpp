// The leaves that hold no standard function: constants, zero, x and the two polynomials.
#include "formula/Function.h"
#include "formula/FunctionDetail.h"

using namespace formula_detail;

// ---- CConstFunction ----

template <typename T>
CConstFunction<T>::CConstFunction(T value) : m_value(value) {
    // A constant is always reported constant, and it is reported null exactly when its value is 0.
    // So Const[0] counts as zero for folding, yet stays its own node until a simplifying Clone
    // swaps it for the null node.
    this->SetTraits(true, value == 0);
    this->SetLeafKind(CFunction<T>::LeafKind::Constant);
}
template <typename T>
std::string CConstFunction<T>::GetString() const {
    // Num rounds the value to kNumberPrecision significant digits, so the text form and the TeX
    // form are the same string.
    return Num(m_value);
}
template <typename T>
std::string CConstFunction<T>::GetTeX() const {
    return Num(m_value);
}
template <typename T>
FunctionPtr<T> CConstFunction<T>::Derive() const {
    // The derivative is the null node rather than Const[0], so later simplification sees it
    // directly as zero.
    return MakeNull<T>();
}
template <typename T>
FunctionPtr<T> CConstFunction<T>::Clone(bool bSimplify) const {
    // Only a simplifying clone of a zero constant collapses to the null node; every other clone is
    // a fresh constant with the same value.
    if (bSimplify && m_value == 0) return MakeNull<T>();
    return MakeConst<T>(m_value);
}
template <typename T>
T CConstFunction<T>::EvaluateNode(T) const {
    return m_value;
}
template <typename T>
std::string CConstFunction<T>::Dump() const {
    return "Const[" + Num(m_value) + "]";
}

// ---- CNullFunction ----

template <typename T>
CNullFunction<T>::CNullFunction() {
    // The null node is flagged both constant and null and has the Constant leaf kind, so a kind
    // test treats it like any other constant.
    this->SetTraits(true, true);
    this->SetLeafKind(CFunction<T>::LeafKind::Constant);
}
template <typename T>
std::string CNullFunction<T>::GetString() const {
    return "0";
}
template <typename T>
std::string CNullFunction<T>::GetTeX() const {
    return "0";
}
template <typename T>
FunctionPtr<T> CNullFunction<T>::Derive() const {
    return MakeNull<T>();
}
template <typename T>
FunctionPtr<T> CNullFunction<T>::Clone(bool) const {
    return MakeNull<T>();
}
template <typename T>
T CNullFunction<T>::EvaluateNode(T) const {
    return 0;
}
template <typename T>
std::string CNullFunction<T>::Dump() const {
    return "Null";
}

// ---- CIdentityFunction ----

template <typename T>
CIdentityFunction<T>::CIdentityFunction() {
    // Only the leaf kind is set here; no SetTraits call is made for x.
    this->SetLeafKind(CFunction<T>::LeafKind::Variable);
}
template <typename T>
std::string CIdentityFunction<T>::GetString() const {
    return "x";
}
template <typename T>
std::string CIdentityFunction<T>::GetTeX() const {
    return "x";
}
template <typename T>
FunctionPtr<T> CIdentityFunction<T>::Derive() const {
    return MakeConst<T>(1);
}
template <typename T>
FunctionPtr<T> CIdentityFunction<T>::Clone(bool) const {
    return std::make_unique<CIdentityFunction<T>>();
}
template <typename T>
T CIdentityFunction<T>::EvaluateNode(T x) const {
    return x;
}
template <typename T>
std::string CIdentityFunction<T>::Dump() const {
    return "Identity";
}

// ---- CPolynom1Function ----

template <typename T>
CPolynom1Function<T>::CPolynom1Function(T a0, T a1) : m_a0(a0), m_a1(a1) {
    // The polynomial is constant when the slope a1 is 0 and null only when both coefficients are
    // 0. For example, (a0 = 5, a1 = 0) is constant but not null.
    this->SetTraits(a1 == 0, a1 == 0 && a0 == 0);
}
template <typename T>
std::string CPolynom1Function<T>::GetString() const {
    // Both terms are always written, with a "+" between them whatever the sign of m_a0.
    return Num(m_a1) + "*x+" + Num(m_a0);
}
template <typename T>
std::string CPolynom1Function<T>::GetTeX() const {
    return Num(m_a1) + "x+" + Num(m_a0);
}
template <typename T>
FunctionPtr<T> CPolynom1Function<T>::Derive() const {
    // The constant case returns the null node so that no Const[0] is produced; otherwise the slope
    // itself is the derivative.
    if (this->IsConst()) return MakeNull<T>();
    return MakeConst<T>(m_a1);
}
template <typename T>
FunctionPtr<T> CPolynom1Function<T>::Clone(bool bSimplify) const {
    // With simplification the clone drops to the lowest form that still fits: null, then constant,
    // otherwise the same line.
    if (bSimplify) {
        if (m_a1 == 0 && m_a0 == 0) return MakeNull<T>();
        if (m_a1 == 0) return MakeConst<T>(m_a0);
    }
    return std::make_unique<CPolynom1Function<T>>(m_a0, m_a1);
}
template <typename T>
T CPolynom1Function<T>::EvaluateNode(T x) const {
    return m_a1 * x + m_a0;
}
template <typename T>
std::string CPolynom1Function<T>::Dump() const {
    return "Polynom1[" + Num(m_a1) + ", " + Num(m_a0) + "]";
}

// ---- CPolynom2Function ----

template <typename T>
CPolynom2Function<T>::CPolynom2Function(T a0, T a1, T a2) : m_a0(a0), m_a1(a1), m_a2(a2) {
    this->SetTraits(a2 == 0 && a1 == 0, a2 == 0 && a1 == 0 && a0 == 0);
}
template <typename T>
std::string CPolynom2Function<T>::GetString() const {
    return Num(m_a2) + "*x^2+" + Num(m_a1) + "*x+" + Num(m_a0);
}
template <typename T>
std::string CPolynom2Function<T>::GetTeX() const {
    return Num(m_a2) + "x^2+" + Num(m_a1) + "x+" + Num(m_a0);
}
template <typename T>
FunctionPtr<T> CPolynom2Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // The constructor takes (a0, a1), so m_a1 becomes the constant term and 2 * m_a2 the slope:
    // 3x^2 + 4x + 5 derives to Polynom1(4, 6), that is 6x + 4.
    return std::make_unique<CPolynom1Function<T>>(m_a1, 2 * m_a2);
}
template <typename T>
FunctionPtr<T> CPolynom2Function<T>::Clone(bool bSimplify) const {
    if (bSimplify) {
        // The checks run from the most zeros down, so each pattern of coefficients lands on the
        // lowest-degree node. When only a2 is zero, a line is returned without further checks.
        if (m_a2 == 0 && m_a1 == 0 && m_a0 == 0) return MakeNull<T>();
        if (m_a2 == 0 && m_a1 == 0) return MakeConst<T>(m_a0);
        if (m_a2 == 0) return std::make_unique<CPolynom1Function<T>>(m_a0, m_a1);
    }
    return std::make_unique<CPolynom2Function<T>>(m_a0, m_a1, m_a2);
}
template <typename T>
T CPolynom2Function<T>::EvaluateNode(T x) const {
    // This is Horner form: for a2 = 1, a1 = 2, a0 = 3 and x = 2 it gives (2 + 2) * 2 + 3 = 11.
    return (m_a2 * x + m_a1) * x + m_a0;
}
template <typename T>
std::string CPolynom2Function<T>::Dump() const {
    return "Polynom2[" + Num(m_a2) + ", " + Num(m_a1) + ", " + Num(m_a0) + "]";
}

// The member definitions live in this file, so other files can link only the double and long
// double instantiations made here.
#define TW_INSTANTIATE(T)                    \
    template class CConstFunction<T>;        \
    template class CNullFunction<T>;         \
    template class CIdentityFunction<T>;     \
    template class CPolynom1Function<T>;     \
    template class CPolynom2Function<T>;
TW_INSTANTIATE(double)
TW_INSTANTIATE(long double)
#undef TW_INSTANTIATE
