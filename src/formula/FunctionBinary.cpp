// The nodes that combine a left and a right operand.
#include <cmath>

#include "formula/Function.h"
#include "formula/FunctionDetail.h"

using namespace formula_detail;

namespace {

template <typename T>
std::string DumpBinary(const char* name, const CFunction<T>& l, const CFunction<T>& r) {
    return std::string(name) + "(" + l.Dump() + ", " + r.Dump() + ")";
}

}  // namespace

// ---- CAddFunction: l + r ----

template <typename T>
CAddFunction<T>::CAddFunction(FunctionPtr<T> l, FunctionPtr<T> r) : CFunction2<T>(std::move(l), std::move(r)) {
    const CFunction<T>& a = *this->m_pL;
    const CFunction<T>& b = *this->m_pR;
    const bool k = a.IsConst() && b.IsConst();
    // SetTraits takes (constant, null): the sum is null if both sides are null or two constants
    // cancel, as 3 + (-3), compared through their values at zero.
    this->SetTraits(k, (a.IsNull() && b.IsNull()) || (k && a.Evaluate(T(0)) == -b.Evaluate(T(0))));
    // Addition commutes, so the same Add step serves both c + r and l + c.
    this->ChainWithConstant(CFunction<T>::StepOp::Add, CFunction<T>::StepOp::Add);
}
template <typename T>
std::string CAddFunction<T>::GetString() const {
    return this->m_pL->GetString() + "+" + this->m_pR->GetString();
}
template <typename T>
std::string CAddFunction<T>::GetTeX() const {
    return this->m_pL->GetTeX() + "+" + this->m_pR->GetTeX();
}
template <typename T>
FunctionPtr<T> CAddFunction<T>::Derive() const {
    // A constant sum derives to null; otherwise to l' + r', built without simplifying.
    if (this->IsConst()) return MakeNull<T>();
    return New<CAddFunction<T>>(this->m_pL->Derive(), this->m_pR->Derive());
}
template <typename T>
FunctionPtr<T> CAddFunction<T>::Clone(bool bSimplify) const {
    // Children are cloned first so simplification sees folded operands: (1+2)+x folds the inner
    // sum to 3 and then becomes an Add0 node with c = 3.
    auto l = this->m_pL->Clone(bSimplify);
    auto r = this->m_pR->Clone(bSimplify);
    if (bSimplify) {
        // Null is tested before constant, so 0 + 0 gives the null node rather than a constant.
        if (l->IsNull() && r->IsNull()) return MakeNull<T>();
        if (l->IsConst() && r->IsConst()) return MakeConst<T>(l->Evaluate(T(0)) + r->Evaluate(T(0)));
        if (l->IsConst()) return std::make_unique<CAdd0Function<T>>(std::move(r), l->Evaluate(T(0)));
        if (r->IsConst()) return std::make_unique<CAdd0Function<T>>(std::move(l), r->Evaluate(T(0)));
    }
    return New<CAddFunction<T>>(std::move(l), std::move(r));
}
template <typename T>
T CAddFunction<T>::EvaluateNode(T x) const {
    // Holding the left value in a local makes it evaluate before the right one; in l + r alone
    // that order is unspecified.
    const T l = this->EvaluateLeft(x);
    return l + this->EvaluateRight(x);
}
template <typename T>
std::string CAddFunction<T>::Dump() const {
    return DumpBinary("Add", *this->m_pL, *this->m_pR);
}

// ---- CSubFunction: l - r ----

template <typename T>
CSubFunction<T>::CSubFunction(FunctionPtr<T> l, FunctionPtr<T> r) : CFunction2<T>(std::move(l), std::move(r)) {
    const CFunction<T>& a = *this->m_pL;
    const CFunction<T>& b = *this->m_pR;
    const bool k = a.IsConst() && b.IsConst();
    // Null for two null sides or two equal constants, e.g. 5 - 5.
    this->SetTraits(k, (a.IsNull() && b.IsNull()) || (k && a.Evaluate(T(0)) == b.Evaluate(T(0))));
    // l - c becomes a SubR step on l; c - r becomes a SubL step, negation plus c, on r.
    this->ChainWithConstant(CFunction<T>::StepOp::SubR, CFunction<T>::StepOp::SubL);
}
template <typename T>
std::string CSubFunction<T>::GetString() const {
    // FormatArgs brackets both sides, so x-(y+z) keeps its meaning.
    return this->FormatArgs("-");
}
template <typename T>
std::string CSubFunction<T>::GetTeX() const {
    return this->m_pL->GetTeX() + "-" + this->m_pR->GetTeX();
}
template <typename T>
FunctionPtr<T> CSubFunction<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    return New<CSubFunction<T>>(this->m_pL->Derive(), this->m_pR->Derive());
}
template <typename T>
FunctionPtr<T> CSubFunction<T>::Clone(bool bSimplify) const {
    auto l = this->m_pL->Clone(bSimplify);
    auto r = this->m_pR->Clone(bSimplify);
    if (bSimplify) {
        if (l->IsNull() && r->IsNull()) return MakeNull<T>();
        if (l->IsConst() && r->IsConst()) return MakeConst<T>(l->Evaluate(T(0)) - r->Evaluate(T(0)));
        // The constant side picks the node: c - r gives CSubL0 and l - c gives CSubR0, keeping the
        // operand order.
        if (l->IsConst()) return std::make_unique<CSubL0Function<T>>(std::move(r), l->Evaluate(T(0)));
        if (r->IsConst()) return std::make_unique<CSubR0Function<T>>(std::move(l), r->Evaluate(T(0)));
    }
    return New<CSubFunction<T>>(std::move(l), std::move(r));
}
template <typename T>
T CSubFunction<T>::EvaluateNode(T x) const {
    const T l = this->EvaluateLeft(x);
    return l - this->EvaluateRight(x);
}
template <typename T>
std::string CSubFunction<T>::Dump() const {
    return DumpBinary("Sub", *this->m_pL, *this->m_pR);
}

// ---- CMulFunction: l * r ----

template <typename T>
CMulFunction<T>::CMulFunction(FunctionPtr<T> l, FunctionPtr<T> r) : CFunction2<T>(std::move(l), std::move(r)) {
    const CFunction<T>& a = *this->m_pL;
    const CFunction<T>& b = *this->m_pR;
    // A null factor makes the product null, whatever the other factor is.
    const bool n = a.IsNull() || b.IsNull();
    // Constant when both factors are, or when either is null.
    this->SetTraits((a.IsConst() && b.IsConst()) || n, n);
    // Multiplication commutes, so Mul serves both sides.
    this->ChainWithConstant(CFunction<T>::StepOp::Mul, CFunction<T>::StepOp::Mul);
}
template <typename T>
std::string CMulFunction<T>::GetString() const {
    return this->FormatArgs("*");
}
template <typename T>
std::string CMulFunction<T>::GetTeX() const {
    // Both factors are bracketed in TeX, so a sum inside keeps its grouping.
    return "\\left(" + this->m_pL->GetTeX() + "\\right)\\left(" + this->m_pR->GetTeX() + "\\right)";
}
template <typename T>
FunctionPtr<T> CMulFunction<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    const CFunction<T>& l = *this->m_pL;
    const CFunction<T>& r = *this->m_pR;
    // Product rule l r' + l' r; Copy builds fresh subtrees and leaves this node's operands in
    // place.
    return New<CAddFunction<T>>(New<CMulFunction<T>>(Copy(l), r.Derive()), New<CMulFunction<T>>(l.Derive(), Copy(r)));
}
template <typename T>
FunctionPtr<T> CMulFunction<T>::Clone(bool bSimplify) const {
    auto l = this->m_pL->Clone(bSimplify);
    auto r = this->m_pR->Clone(bSimplify);
    if (bSimplify) {
        // A null factor wins even over a non-constant side, so 0 * x folds to null.
        if (l->IsNull() || r->IsNull()) return MakeNull<T>();
        if (l->IsConst() && r->IsConst()) return MakeConst<T>(l->Evaluate(T(0)) * r->Evaluate(T(0)));
        if (l->IsConst()) return std::make_unique<CMul0Function<T>>(std::move(r), l->Evaluate(T(0)));
        if (r->IsConst()) return std::make_unique<CMul0Function<T>>(std::move(l), r->Evaluate(T(0)));
    }
    return New<CMulFunction<T>>(std::move(l), std::move(r));
}
template <typename T>
T CMulFunction<T>::EvaluateNode(T x) const {
    const T l = this->EvaluateLeft(x);
    return l * this->EvaluateRight(x);
}
template <typename T>
std::string CMulFunction<T>::Dump() const {
    return DumpBinary("Mul", *this->m_pL, *this->m_pR);
}

// ---- CDivFunction: l / r ----

template <typename T>
CDivFunction<T>::CDivFunction(FunctionPtr<T> l, FunctionPtr<T> r) : CFunction2<T>(std::move(l), std::move(r)) {
    const CFunction<T>& a = *this->m_pL;
    const CFunction<T>& b = *this->m_pR;
    // A null numerator makes the quotient null and constant whatever the denominator is.
    this->SetTraits((a.IsConst() && b.IsConst()) || a.IsNull(), a.IsNull());
    // l / c is a DivR step on l; c / r is a DivL step on r, storing c with the reciprocal flag
    // set.
    this->ChainWithConstant(CFunction<T>::StepOp::DivR, CFunction<T>::StepOp::DivL);
}
template <typename T>
std::string CDivFunction<T>::GetString() const {
    return this->FormatArgs("/");
}
template <typename T>
std::string CDivFunction<T>::GetTeX() const {
    return "\\frac{" + this->m_pL->GetTeX() + "}{" + this->m_pR->GetTeX() + "}";
}
template <typename T>
FunctionPtr<T> CDivFunction<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    const CFunction<T>& l = *this->m_pL;
    const CFunction<T>& r = *this->m_pR;
    // Quotient rule (l' r - l r') / (r r); r is copied three times.
    return New<CDivFunction<T>>(
        New<CSubFunction<T>>(New<CMulFunction<T>>(l.Derive(), Copy(r)), New<CMulFunction<T>>(Copy(l), r.Derive())),
        New<CMulFunction<T>>(Copy(r), Copy(r)));
}
template <typename T>
FunctionPtr<T> CDivFunction<T>::Clone(bool bSimplify) const {
    auto l = this->m_pL->Clone(bSimplify);
    auto r = this->m_pR->Clone(bSimplify);
    if (bSimplify) {
        // Only the numerator is tested, so 0 / r folds to null for any r.
        if (l->IsNull()) return MakeNull<T>();
        if (l->IsConst() && r->IsConst()) return MakeConst<T>(l->Evaluate(T(0)) / r->Evaluate(T(0)));
        if (l->IsConst()) return std::make_unique<CDivL0Function<T>>(std::move(r), l->Evaluate(T(0)));
        if (r->IsConst()) return std::make_unique<CDivR0Function<T>>(std::move(l), r->Evaluate(T(0)));
    }
    return New<CDivFunction<T>>(std::move(l), std::move(r));
}
template <typename T>
T CDivFunction<T>::EvaluateNode(T x) const {
    const T l = this->EvaluateLeft(x);
    return l / this->EvaluateRight(x);
}
template <typename T>
std::string CDivFunction<T>::Dump() const {
    return DumpBinary("Div", *this->m_pL, *this->m_pR);
}

// ---- CPowerFunction: l ^ r ----

template <typename T>
CPowerFunction<T>::CPowerFunction(FunctionPtr<T> l, FunctionPtr<T> r) : CFunction2<T>(std::move(l), std::move(r)) {
    const CFunction<T>& a = *this->m_pL;
    const CFunction<T>& b = *this->m_pR;
    // A null base makes the power null, a null exponent makes it constant.
    this->SetTraits(a.IsNull() || b.IsNull() || (a.IsConst() && b.IsConst()), a.IsNull());
}
template <typename T>
std::string CPowerFunction<T>::GetString() const {
    return this->FormatArgs("^");
}
template <typename T>
std::string CPowerFunction<T>::GetTeX() const {
    return "{" + this->m_pL->GetTeX() + "}^{" + this->m_pR->GetTeX() + "}";
}
template <typename T>
FunctionPtr<T> CPowerFunction<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    const CFunction<T>& l = *this->m_pL;
    const CFunction<T>& r = *this->m_pR;
    // l^r * (r' ln l + l' r / l)
    auto logTerm = New<CMulFunction<T>>(r.Derive(), std::make_unique<CLogFunction<T>>(Copy(l)));
    auto quotientTerm = New<CDivFunction<T>>(New<CMulFunction<T>>(l.Derive(), Copy(r)), Copy(l));
    // The l^r factor is this node's own clone with simplification on, multiplied by the sum of the
    // two terms.
    return New<CMulFunction<T>>(this->Clone(true), New<CAddFunction<T>>(std::move(logTerm), std::move(quotientTerm)));
}
template <typename T>
FunctionPtr<T> CPowerFunction<T>::Clone(bool bSimplify) const {
    auto l = this->m_pL->Clone(bSimplify);
    auto r = this->m_pR->Clone(bSimplify);
    if (bSimplify) {
        // Power folds constants through std::pow and has no separate null test.
        if (l->IsConst() && r->IsConst()) return MakeConst<T>(std::pow(l->Evaluate(T(0)), r->Evaluate(T(0))));
        if (l->IsConst()) return std::make_unique<CPowerL0Function<T>>(std::move(r), l->Evaluate(T(0)));
        if (r->IsConst()) return std::make_unique<CPowerR0Function<T>>(std::move(l), r->Evaluate(T(0)));
    }
    return New<CPowerFunction<T>>(std::move(l), std::move(r));
}
template <typename T>
T CPowerFunction<T>::EvaluateNode(T x) const {
    const T l = this->EvaluateLeft(x);
    return std::pow(l, this->EvaluateRight(x));
}
template <typename T>
std::string CPowerFunction<T>::Dump() const {
    return DumpBinary("Power", *this->m_pL, *this->m_pR);
}

// Instantiates each binary node type for one element type.
#define TW_INSTANTIATE(T)                 \
    template class CAddFunction<T>;       \
    template class CSubFunction<T>;       \
    template class CMulFunction<T>;       \
    template class CDivFunction<T>;       \
    template class CPowerFunction<T>;
TW_INSTANTIATE(double)
TW_INSTANTIATE(long double)
#undef TW_INSTANTIATE
