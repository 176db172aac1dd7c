// The nodes that combine one operand with a stored constant m_c.
#include <cmath>

#include "formula/Function.h"
#include "formula/FunctionDetail.h"

using namespace formula_detail;

// ---- CAdd0Function: f + c ----

template <typename T>
CAdd0Function<T>::CAdd0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    const bool k = this->m_pF->IsConst();
    // Null when the operand is constant and cancels c, e.g. operand 2 with c = -2.
    this->SetTraits(k, k && this->OperandAtZero() == -m_c);
    this->ChainOperand(CFunction<T>::StepOp::Add, m_c);
}
template <typename T>
std::string CAdd0Function<T>::GetString() const {
    // Rendered as f+c with c formatted by Num; no brackets are added.
    return this->m_pF->GetString() + "+" + Num(m_c);
}
template <typename T>
std::string CAdd0Function<T>::GetTeX() const {
    return this->m_pF->GetTeX() + "+" + Num(m_c);
}
template <typename T>
FunctionPtr<T> CAdd0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // (f + c)' = f', so the operand's derivative is returned as is.
    return this->m_pF->Derive();
}
template <typename T>
FunctionPtr<T> CAdd0Function<T>::Clone(bool bSimplify) const {
    auto f = this->m_pF->Clone(bSimplify);
    if (bSimplify) {
        // A null operand leaves just c; a constant one folds, e.g. 2 + 3 gives 5.
        if (f->IsNull()) return MakeConst<T>(m_c);
        if (f->IsConst()) return MakeConst<T>(m_c + f->Evaluate(T(0)));
    }
    return New<CAdd0Function<T>>(std::move(f), m_c);
}
template <typename T>
T CAdd0Function<T>::EvaluateNode(T x) const {
    return this->EvaluateOperand(x) + m_c;
}
template <typename T>
std::string CAdd0Function<T>::Dump() const {
    return DumpConstant("Add0", m_c, *this->m_pF);
}

// ---- CMul0Function: f * c ----

template <typename T>
CMul0Function<T>::CMul0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    // A zero factor makes the node constant and null whatever f is; a null f alone makes it null.
    this->SetTraits(this->m_pF->IsConst() || m_c == 0, this->m_pF->IsNull() || m_c == 0);
    this->ChainOperand(CFunction<T>::StepOp::Mul, m_c);
}
template <typename T>
std::string CMul0Function<T>::GetString() const {
    // The constant leads and the operand is bracketed: c*(f).
    return Num(m_c) + "*(" + this->m_pF->GetString() + ")";
}
template <typename T>
std::string CMul0Function<T>::GetTeX() const {
    return Num(m_c) + "\\left(" + this->m_pF->GetTeX() + "\\right)";
}
template <typename T>
FunctionPtr<T> CMul0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // (c f)' = c f', kept as a Mul0 node.
    return New<CMul0Function<T>>(this->m_pF->Derive(), m_c);
}
template <typename T>
FunctionPtr<T> CMul0Function<T>::Clone(bool bSimplify) const {
    auto f = this->m_pF->Clone(bSimplify);
    if (bSimplify) {
        if (f->IsNull()) return MakeNull<T>();
        if (f->IsConst()) return MakeConst<T>(m_c * f->Evaluate(T(0)));
    }
    return New<CMul0Function<T>>(std::move(f), m_c);
}
template <typename T>
T CMul0Function<T>::EvaluateNode(T x) const {
    return this->EvaluateOperand(x) * m_c;
}
template <typename T>
std::string CMul0Function<T>::Dump() const {
    return DumpConstant("Mul0", m_c, *this->m_pF);
}

// ---- CSubL0Function: c - f ----

template <typename T>
CSubL0Function<T>::CSubL0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    const bool k = this->m_pF->IsConst();
    // Null when f is constant and equals c, as in 4 - 4.
    this->SetTraits(k, k && this->OperandAtZero() == m_c);
    // The SubL step stores the negation and the addend c together.
    this->ChainOperand(CFunction<T>::StepOp::SubL, m_c);
}
template <typename T>
std::string CSubL0Function<T>::GetString() const {
    return Num(m_c) + "-" + this->m_pF->GetString();
}
template <typename T>
std::string CSubL0Function<T>::GetTeX() const {
    return Num(m_c) + "-" + this->m_pF->GetTeX();
}
template <typename T>
FunctionPtr<T> CSubL0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // (c - f)' = -f'.
    return std::make_unique<CNegFunction<T>>(this->m_pF->Derive());
}
template <typename T>
FunctionPtr<T> CSubL0Function<T>::Clone(bool bSimplify) const {
    auto f = this->m_pF->Clone(bSimplify);
    if (bSimplify) {
        // c - 0 leaves the constant c; a constant f folds to c - f.
        if (f->IsNull()) return MakeConst<T>(m_c);
        if (f->IsConst()) return MakeConst<T>(m_c - f->Evaluate(T(0)));
    }
    return New<CSubL0Function<T>>(std::move(f), m_c);
}
template <typename T>
T CSubL0Function<T>::EvaluateNode(T x) const {
    return m_c - this->EvaluateOperand(x);
}
template <typename T>
std::string CSubL0Function<T>::Dump() const {
    return DumpConstant("SubL0", m_c, *this->m_pF);
}

// ---- CSubR0Function: f - c ----

template <typename T>
CSubR0Function<T>::CSubR0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    const bool k = this->m_pF->IsConst();
    // Null when a constant f equals c, so f - c is zero.
    this->SetTraits(k, k && this->OperandAtZero() == m_c);
    this->ChainOperand(CFunction<T>::StepOp::SubR, m_c);
}
template <typename T>
std::string CSubR0Function<T>::GetString() const {
    return this->m_pF->GetString() + "-" + Num(m_c);
}
template <typename T>
std::string CSubR0Function<T>::GetTeX() const {
    return this->m_pF->GetTeX() + "-" + Num(m_c);
}
template <typename T>
FunctionPtr<T> CSubR0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // (f - c)' = f'.
    return this->m_pF->Derive();
}
template <typename T>
FunctionPtr<T> CSubR0Function<T>::Clone(bool bSimplify) const {
    auto f = this->m_pF->Clone(bSimplify);
    if (bSimplify) {
        // 0 - c gives -c; a constant f folds to f - c.
        if (f->IsNull()) return MakeConst<T>(-m_c);
        if (f->IsConst()) return MakeConst<T>(f->Evaluate(T(0)) - m_c);
    }
    return New<CSubR0Function<T>>(std::move(f), m_c);
}
template <typename T>
T CSubR0Function<T>::EvaluateNode(T x) const {
    return this->EvaluateOperand(x) - m_c;
}
template <typename T>
std::string CSubR0Function<T>::Dump() const {
    return DumpConstant("SubR0", m_c, *this->m_pF);
}

// ---- CDivL0Function: c / f ----

template <typename T>
CDivL0Function<T>::CDivL0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    // c = 0 makes the quotient null and constant; a constant f makes it constant.
    this->SetTraits(this->m_pF->IsConst() || m_c == 0, m_c == 0);
    this->ChainOperand(CFunction<T>::StepOp::DivL, m_c);
}
template <typename T>
std::string CDivL0Function<T>::GetString() const {
    return Num(m_c) + "/(" + this->m_pF->GetString() + ")";
}
template <typename T>
std::string CDivL0Function<T>::GetTeX() const {
    return "\\frac{" + Num(m_c) + "}{" + this->m_pF->GetTeX() + "}";
}
template <typename T>
FunctionPtr<T> CDivL0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    const CFunction<T>& f = *this->m_pF;
    // (c/f)' = -(c f') / (f f): Mul0 scales f' by c, and f is copied twice for the square.
    return std::make_unique<CNegFunction<T>>(std::make_unique<CDivFunction<T>>(
        New<CMul0Function<T>>(f.Derive(), m_c), std::make_unique<CMulFunction<T>>(Copy(f), Copy(f))));
}
template <typename T>
FunctionPtr<T> CDivL0Function<T>::Clone(bool bSimplify) const {
    auto f = this->m_pF->Clone(bSimplify);
    // No test for a null operand: c / 0 is folded like any other quotient.
    if (bSimplify && f->IsConst()) return MakeConst<T>(m_c / f->Evaluate(T(0)));
    return New<CDivL0Function<T>>(std::move(f), m_c);
}
template <typename T>
T CDivL0Function<T>::EvaluateNode(T x) const {
    return m_c / this->EvaluateOperand(x);
}
template <typename T>
std::string CDivL0Function<T>::Dump() const {
    return DumpConstant("DivL0", m_c, *this->m_pF);
}

// ---- CDivR0Function: f / c ----

template <typename T>
CDivR0Function<T>::CDivR0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    // Dividing by a constant keeps the operand's traits.
    this->SetTraits(this->m_pF->IsConst(), this->m_pF->IsNull());
    this->ChainOperand(CFunction<T>::StepOp::DivR, m_c);
}
template <typename T>
std::string CDivR0Function<T>::GetString() const {
    return "(" + this->m_pF->GetString() + ")/" + Num(m_c);
}
template <typename T>
std::string CDivR0Function<T>::GetTeX() const {
    return "\\frac{" + this->m_pF->GetTeX() + "}{" + Num(m_c) + "}";
}
template <typename T>
FunctionPtr<T> CDivR0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // (f/c)' = f'/c, kept as a DivR0 node.
    return New<CDivR0Function<T>>(this->m_pF->Derive(), m_c);
}
template <typename T>
FunctionPtr<T> CDivR0Function<T>::Clone(bool bSimplify) const {
    auto f = this->m_pF->Clone(bSimplify);
    if (bSimplify) {
        if (f->IsNull()) return MakeNull<T>();
        if (f->IsConst()) return MakeConst<T>(f->Evaluate(T(0)) / m_c);
    }
    return New<CDivR0Function<T>>(std::move(f), m_c);
}
template <typename T>
T CDivR0Function<T>::EvaluateNode(T x) const {
    return this->EvaluateOperand(x) / m_c;
}
template <typename T>
std::string CDivR0Function<T>::Dump() const {
    return DumpConstant("DivR0", m_c, *this->m_pF);
}

// ---- CPowerL0Function: c ^ f ----

template <typename T>
CPowerL0Function<T>::CPowerL0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    // Constant only when both hold: with c != 0 a constant exponent does not make the node constant.
    this->SetTraits(this->m_pF->IsConst() && m_c == 0, m_c == 0);
}
template <typename T>
std::string CPowerL0Function<T>::GetString() const {
    // The exponent is bracketed: c^(f).
    return Num(m_c) + "^(" + this->m_pF->GetString() + ")";
}
template <typename T>
std::string CPowerL0Function<T>::GetTeX() const {
    return Num(m_c) + "^{" + this->m_pF->GetString() + "}";
}
template <typename T>
FunctionPtr<T> CPowerL0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // (c^f)' = c^f f' ln c: the first factor is this node's simplified clone, the second scales f'
    // by std::log(c); for 2^x that is 2^x times ln 2.
    return std::make_unique<CMulFunction<T>>(this->Clone(true),
                                             New<CMul0Function<T>>(this->m_pF->Derive(), std::log(m_c)));
}
template <typename T>
FunctionPtr<T> CPowerL0Function<T>::Clone(bool bSimplify) const {
    // Clone never folds: even a constant exponent stays inside a CPowerL0 node over the cloned
    // operand.
    return New<CPowerL0Function<T>>(this->m_pF->Clone(bSimplify), m_c);
}
template <typename T>
T CPowerL0Function<T>::EvaluateNode(T x) const {
    // The constant is the base and the operand value the exponent.
    return std::pow(m_c, this->EvaluateOperand(x));
}
template <typename T>
std::string CPowerL0Function<T>::Dump() const {
    return DumpConstant("PowerL0", m_c, *this->m_pF);
}

// ---- CPowerR0Function: f ^ c ----

template <typename T>
CPowerR0Function<T>::CPowerR0Function(FunctionPtr<T> f, T c) : CFunction1<T>(std::move(f)), m_c(c) {
    // Constant when f is constant or c = 0 (f^0); null when f is null.
    this->SetTraits(this->m_pF->IsConst() || m_c == 0, this->m_pF->IsNull());
}
template <typename T>
std::string CPowerR0Function<T>::GetString() const {
    return this->m_pF->GetString() + "^" + Num(m_c);
}
template <typename T>
std::string CPowerR0Function<T>::GetTeX() const {
    return this->m_pF->GetString() + "^" + Num(m_c);
}
template <typename T>
FunctionPtr<T> CPowerR0Function<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    const CFunction<T>& f = *this->m_pF;
    // c = 1 returns f' alone instead of a factor f^0.
    if (m_c == 1) return f.Derive();
    // Power rule c f^(c-1) f': for c = 3 this builds 3 * (f^2 * f').
    return New<CMul0Function<T>>(
        std::make_unique<CMulFunction<T>>(New<CPowerR0Function<T>>(Copy(f), m_c - 1), f.Derive()), m_c);
}
template <typename T>
FunctionPtr<T> CPowerR0Function<T>::Clone(bool bSimplify) const {
    // Like CPowerL0, Clone only rewraps the cloned operand.
    return New<CPowerR0Function<T>>(this->m_pF->Clone(bSimplify), m_c);
}
template <typename T>
T CPowerR0Function<T>::EvaluateNode(T x) const {
    const T v = this->EvaluateOperand(x);
    // The small whole powers of polynomials by multiplication: pow costs many times more, and the
    // results agree to the last bits or so.
    if (m_c == 2) return v * v;
    // c = 3 uses two multiplications.
    if (m_c == 3) return v * v * v;
    if (m_c == 4) {
        // c = 4 squares the square: two multiplications instead of three.
        const T s = v * v;
        return s * s;
    }
    if (m_c == 5) {
        // c = 5 as s*s*v, three multiplications.
        const T s = v * v;
        return s * s * v;
    }
    // Any other exponent, such as 2.5 or 6, goes through std::pow.
    return std::pow(v, m_c);
}
template <typename T>
std::string CPowerR0Function<T>::Dump() const {
    return DumpConstant("PowerR0", m_c, *this->m_pF);
}

// Instantiates each constant-operand node type for one element type.
#define TW_INSTANTIATE(T)                   \
    template class CAdd0Function<T>;        \
    template class CMul0Function<T>;        \
    template class CSubL0Function<T>;       \
    template class CSubR0Function<T>;       \
    template class CDivL0Function<T>;       \
    template class CDivR0Function<T>;       \
    template class CPowerL0Function<T>;     \
    template class CPowerR0Function<T>;
TW_INSTANTIATE(double)
TW_INSTANTIATE(long double)
#undef TW_INSTANTIATE
