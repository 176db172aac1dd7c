// The standard functions, each as a leaf applied directly to x and as a node over an operand, and the
// negation.
#include <cmath>
#include <type_traits>

#include "formula/Function.h"
#include "formula/FunctionDetail.h"
#include "formula/MathGamma.h"

using namespace formula_detail;

namespace formula_fn {

// When a node over an operand counts as identically zero.
enum class NullRule { Never, OperandNull, OperandConstOne };

// Each tag: the class names for Dump, the text name, the fixed texts of the leaf, the TeX around the
// operand, the zero rule, the function itself and the two derivatives (defined further below).
#define TW_FN_DERIVATIVES                                          \
    template <typename T>                                          \
    static FunctionPtr<T> DeriveLeaf();                            \
    template <typename T>                                          \
    static FunctionPtr<T> DeriveNode(const CFunction<T>& f);

// kNull is OperandNull because abs(0) is 0, so abs of a zero operand is itself reported as zero.
struct Abs {
    // kLeafClass and the fixed leaf texts serve CFunctionOfX. The kTeXOpen and kTeXClose texts and
    // kNodeClass serve CFunctionOf, and kName is the text name handed to FormatArgs.
    static constexpr const char *kLeafClass = "Abs1", *kNodeClass = "Abs", *kName = "abs";
    static constexpr const char *kLeafString = "abs(x)", *kLeafTeX = "\\left\\|x\\right\\|";
    static constexpr const char *kTeXOpen = "\\left\\|", *kTeXClose = "\\right\\|";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::fabs(y); }
    TW_FN_DERIVATIVES
};
// The zero rule is Never, since acos(0) is pi/2, not 0.
struct Acos {
    static constexpr const char *kLeafClass = "Acos1", *kNodeClass = "Acos", *kName = "Acos";
    static constexpr const char *kLeafString = "Acos(x)", *kLeafTeX = "\\arccos(x)";
    static constexpr const char *kTeXOpen = "\\arccos\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::Never;
    template <typename T> static T Apply(T y) { return std::acos(y); }
    TW_FN_DERIVATIVES
};
// asin(0) is 0, so a zero operand makes the node zero.
struct Asin {
    static constexpr const char *kLeafClass = "Asin1", *kNodeClass = "Asin", *kName = "Asin";
    static constexpr const char *kLeafString = "Asin(x)", *kLeafTeX = "\\arcsin(x)";
    static constexpr const char *kTeXOpen = "\\arcsin\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::asin(y); }
    TW_FN_DERIVATIVES
};
struct Atan {
    static constexpr const char *kLeafClass = "Atan1", *kNodeClass = "Atan", *kName = "Atan";
    static constexpr const char *kLeafString = "Atan(x)", *kLeafTeX = "\\arctan(x)";
    static constexpr const char *kTeXOpen = "\\arctan\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::atan(y); }
    TW_FN_DERIVATIVES
};
// ceil(0) is 0; its derivative is taken as zero everywhere below.
struct Ceil {
    static constexpr const char *kLeafClass = "Ceil1", *kNodeClass = "Ceil", *kName = "ceil";
    static constexpr const char *kLeafString = "ceil(x)", *kLeafTeX = "\\mathop{\\rm ceil}(x)";
    static constexpr const char *kTeXOpen = "\\mathop{\\rm ceil}\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::ceil(y); }
    TW_FN_DERIVATIVES
};
// cos(0) is 1, so no operand makes this node zero by rule.
struct Cos {
    static constexpr const char *kLeafClass = "Cos1", *kNodeClass = "Cos", *kName = "cos";
    static constexpr const char *kLeafString = "cos(x)", *kLeafTeX = "\\cos(x)";
    static constexpr const char *kTeXOpen = "\\cos\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::Never;
    template <typename T> static T Apply(T y) { return std::cos(y); }
    TW_FN_DERIVATIVES
};
// cosh(0) is 1, hence the rule Never.
struct Cosh {
    static constexpr const char *kLeafClass = "Cosh1", *kNodeClass = "Cosh", *kName = "cosh";
    static constexpr const char *kLeafString = "cosh(x)", *kLeafTeX = "\\cosh(x)";
    static constexpr const char *kTeXOpen = "\\cosh\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::Never;
    template <typename T> static T Apply(T y) { return std::cosh(y); }
    TW_FN_DERIVATIVES
};
struct Cot {
    static constexpr const char *kLeafClass = "Cot1", *kNodeClass = "Cot", *kName = "cot";
    static constexpr const char *kLeafString = "cot(x)", *kLeafTeX = "\\cot(x)";
    static constexpr const char *kTeXOpen = "\\cot\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::Never;
    // The quotient itself, not 1 / tan: cot(0) is +infinity.
    template <typename T> static T Apply(T y) { return std::cos(y) / std::sin(y); }
    TW_FN_DERIVATIVES
};
// As with Cot, the quotient is taken directly, so a zero operand gives cosh(0) over a signed zero,
// which is an infinity.
struct Coth {
    static constexpr const char *kLeafClass = "Coth1", *kNodeClass = "Coth", *kName = "coth";
    static constexpr const char *kLeafString = "coth(x)", *kLeafTeX = "\\coth(x)";
    static constexpr const char *kTeXOpen = "\\coth\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::Never;
    template <typename T> static T Apply(T y) { return std::cosh(y) / std::sinh(y); }
    TW_FN_DERIVATIVES
};
// exp(0) is 1, so the node is never zero; its constness rule is also special-cased in the node
// constructor.
struct Exp {
    static constexpr const char *kLeafClass = "Exp1", *kNodeClass = "Exp", *kName = "exp";
    static constexpr const char *kLeafString = "exp(x)", *kLeafTeX = "e^x";
    static constexpr const char *kTeXOpen = "e^{", *kTeXClose = "}";
    static constexpr NullRule kNull = NullRule::Never;
    template <typename T> static T Apply(T y) { return std::exp(y); }
    TW_FN_DERIVATIVES
};
struct Floor {
    static constexpr const char *kLeafClass = "Floor1", *kNodeClass = "Floor", *kName = "floor";
    static constexpr const char *kLeafString = "floor(x)", *kLeafTeX = "\\mathop{\\rm floor}(x)";
    static constexpr const char *kTeXOpen = "\\mathop{\\rm floor}\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::floor(y); }
    TW_FN_DERIVATIVES
};
// Apply goes to MathGamma, which returns a signed infinity at 0 and at negative integers, so the
// node is never reported zero.
struct Gamma {
    static constexpr const char *kLeafClass = "Gamma1", *kNodeClass = "Gamma", *kName = "Gamma";
    static constexpr const char *kLeafString = "Gamma(x)", *kLeafTeX = "\\Gamma\\left(x\\right)";
    static constexpr const char *kTeXOpen = "\\Gamma\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::Never;
    template <typename T> static T Apply(T y) { return MathGamma(y); }
    TW_FN_DERIVATIVES
};
// ln(1) is 0, so the node counts as zero when its operand is a constant whose value is 1.
struct Log {
    static constexpr const char *kLeafClass = "Log1", *kNodeClass = "Log", *kName = "log";
    static constexpr const char *kLeafString = "log(x)", *kLeafTeX = "\\ln\\left(x\\right)";
    static constexpr const char *kTeXOpen = "\\ln\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandConstOne;
    template <typename T> static T Apply(T y) { return std::log(y); }
    TW_FN_DERIVATIVES
};
struct Log10 {
    // The text name is "lg", while the Dump names are "Log10" and "Log101".
    static constexpr const char *kLeafClass = "Log101", *kNodeClass = "Log10", *kName = "lg";
    static constexpr const char *kLeafString = "lg(x)", *kLeafTeX = "\\lg\\left(x\\right)";
    static constexpr const char *kTeXOpen = "\\lg\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandConstOne;
    template <typename T> static T Apply(T y) { return std::log10(y); }
    TW_FN_DERIVATIVES
};
struct Sign {
    static constexpr const char *kLeafClass = "Sign1", *kNodeClass = "Sign", *kName = "sign";
    static constexpr const char *kLeafString = "sign(x)", *kLeafTeX = "\\mathop{\\rm sign}(x)";
    static constexpr const char *kTeXOpen = "\\mathop{\\rm sign}\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    // A NaN fails both comparisons and yields 0; a zero of either sign also yields 0.
    template <typename T> static T Apply(T y) { return y > 0 ? T(1) : (y < 0 ? T(-1) : T(0)); }
    TW_FN_DERIVATIVES
};
// sin(0) is 0; Sinh, Tan and Tanh below follow the same OperandNull rule for the same reason.
struct Sin {
    static constexpr const char *kLeafClass = "Sin1", *kNodeClass = "Sin", *kName = "sin";
    static constexpr const char *kLeafString = "sin(x)", *kLeafTeX = "\\sin(x)";
    static constexpr const char *kTeXOpen = "\\sin\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::sin(y); }
    TW_FN_DERIVATIVES
};
struct Sinh {
    static constexpr const char *kLeafClass = "Sinh1", *kNodeClass = "Sinh", *kName = "sinh";
    static constexpr const char *kLeafString = "sinh(x)", *kLeafTeX = "\\sinh(x)";
    static constexpr const char *kTeXOpen = "\\sinh\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::sinh(y); }
    TW_FN_DERIVATIVES
};
struct Sqr {
    // The leaf prints as "x^2" in both forms, while the node uses the name sqr and its own TeX
    // wrapper.
    static constexpr const char *kLeafClass = "Sqr1", *kNodeClass = "Sqr", *kName = "sqr";
    static constexpr const char *kLeafString = "x^2", *kLeafTeX = "x^2";
    static constexpr const char *kTeXOpen = "\\sqr\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return y * y; }
    TW_FN_DERIVATIVES
};
struct Sqrt {
    static constexpr const char *kLeafClass = "Sqrt1", *kNodeClass = "Sqrt", *kName = "sqrt";
    static constexpr const char *kLeafString = "sqrt(x)", *kLeafTeX = "\\sqrt\\left(x\\right)";
    static constexpr const char *kTeXOpen = "\\sqrt\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    // sqrt(0) is 0; a negative argument yields NaN from std::sqrt.
    template <typename T> static T Apply(T y) { return std::sqrt(y); }
    TW_FN_DERIVATIVES
};
struct Tan {
    static constexpr const char *kLeafClass = "Tan1", *kNodeClass = "Tan", *kName = "tan";
    static constexpr const char *kLeafString = "tan(x)", *kLeafTeX = "\\tan(x)";
    static constexpr const char *kTeXOpen = "\\tan\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::tan(y); }
    TW_FN_DERIVATIVES
};
struct Tanh {
    static constexpr const char *kLeafClass = "Tanh1", *kNodeClass = "Tanh", *kName = "tanh";
    static constexpr const char *kLeafString = "tanh(x)", *kLeafTeX = "\\tanh(x)";
    static constexpr const char *kTeXOpen = "\\tanh\\left(", *kTeXClose = "\\right)";
    static constexpr NullRule kNull = NullRule::OperandNull;
    template <typename T> static T Apply(T y) { return std::tanh(y); }
    TW_FN_DERIVATIVES
};
#undef TW_FN_DERIVATIVES

}  // namespace formula_fn

// ---- The leaf on x ----

template <typename T, typename Fn>
CFunctionOfX<T, Fn>::CFunctionOfX() = default;
template <typename T, typename Fn>
std::string CFunctionOfX<T, Fn>::GetString() const {
    return Fn::kLeafString;
}
template <typename T, typename Fn>
std::string CFunctionOfX<T, Fn>::GetTeX() const {
    return Fn::kLeafTeX;
}
template <typename T, typename Fn>
FunctionPtr<T> CFunctionOfX<T, Fn>::Derive() const {
    // No chain factor is needed because the operand is x itself.
    return Fn::template DeriveLeaf<T>();
}
template <typename T, typename Fn>
FunctionPtr<T> CFunctionOfX<T, Fn>::Clone(bool) const {
    // bSimplify is ignored because a leaf has no operand to fold and no constant form.
    return std::make_unique<CFunctionOfX>();
}
template <typename T, typename Fn>
T CFunctionOfX<T, Fn>::EvaluateNode(T x) const {
    // Apply runs on x directly, with no operand to evaluate first.
    return Fn::Apply(x);
}
template <typename T, typename Fn>
std::string CFunctionOfX<T, Fn>::Dump() const {
    return Fn::kLeafClass;
}

// ---- The node over an operand ----

template <typename T, typename Fn>
CFunctionOf<T, Fn>::CFunctionOf(FunctionPtr<T> f) : CFunction1<T>(std::move(f)) {
    // The operand is read through m_pF because f has already been moved into the base.
    const CFunction<T>& op = *this->m_pF;
    // exp of a constant that is not zero is deliberately not reported constant.
    const bool isConst = std::is_same_v<Fn, formula_fn::Exp> ? op.IsNull() : op.IsConst();
    // The zero rule is chosen per tag and checks only the operand's flags, never evaluating the
    // function itself. For example, Log over Polynom1(1, 0) is constant with value 1 at 0, so it
    // is reported zero.
    bool isNull = false;
    switch (Fn::kNull) {
    case formula_fn::NullRule::Never: break;
    case formula_fn::NullRule::OperandNull: isNull = op.IsNull(); break;
    // The operand is evaluated at 0 only after IsConst holds, so its value there is its value
    // everywhere.
    case formula_fn::NullRule::OperandConstOne: isNull = op.IsConst() && op.Evaluate(T(0)) == 1; break;
    }
    // These flags let Fold and the derivative code replace the node by a constant or by the null
    // node.
    this->SetTraits(isConst, isNull);
}
template <typename T, typename Fn>
std::string CFunctionOf<T, Fn>::GetString() const {
    // The text form comes from the base's FormatArgs with kName, for example "sin" for Sin.
    return this->FormatArgs(Fn::kName);
}
template <typename T, typename Fn>
std::string CFunctionOf<T, Fn>::GetTeX() const {
    // The operand's TeX sits between the tag's wrappers: Sin over x gives \sin\left(x\right).
    return Fn::kTeXOpen + this->m_pF->GetTeX() + Fn::kTeXClose;
}
template <typename T, typename Fn>
FunctionPtr<T> CFunctionOf<T, Fn>::Derive() const {
    // A constant node short-circuits to null, so DeriveNode is reached from here only with a
    // non-constant operand. Exp over Const[2] is not reported constant, so it goes on to
    // Mul(Exp(Const[2]), Null).
    if (this->IsConst()) return MakeNull<T>();
    return Fn::DeriveNode(*this->m_pF);
}
template <typename T, typename Fn>
FunctionPtr<T> CFunctionOf<T, Fn>::Clone(bool bSimplify) const {
    // A function of a constant stays a function node, folded or not.
    return std::make_unique<CFunctionOf>(this->m_pF->Clone(bSimplify));
}
template <typename T, typename Fn>
T CFunctionOf<T, Fn>::EvaluateNode(T x) const {
    // The operand is evaluated through the base's EvaluateOperand before Apply.
    return Fn::Apply(this->EvaluateOperand(x));
}
template <typename T, typename Fn>
std::string CFunctionOf<T, Fn>::Dump() const {
    // Dump nests the operand's dump, for example Sin(Identity) for sin over x, whereas the leaf
    // dumps as Sin1.
    return std::string(Fn::kNodeClass) + "(" + this->m_pF->Dump() + ")";
}

// ---- CNegFunction ----

template <typename T>
CNegFunction<T>::CNegFunction(FunctionPtr<T> f) : CFunction1<T>(std::move(f)) {
    // Negation keeps the operand's flags, since the negation of a constant is constant and the
    // negation of zero is zero.
    this->SetTraits(this->m_pF->IsConst(), this->m_pF->IsNull());
    // Records a Neg step with the base, with 0 as its argument.
    this->ChainOperand(CFunction<T>::StepOp::Neg, T(0));
}
template <typename T>
std::string CNegFunction<T>::GetString() const {
    // The minus is prepended to the operand's text, and likewise to its TeX, with no parentheses
    // added.
    return "-" + this->m_pF->GetString();
}
template <typename T>
std::string CNegFunction<T>::GetTeX() const {
    return "-" + this->m_pF->GetTeX();
}
template <typename T>
FunctionPtr<T> CNegFunction<T>::Derive() const {
    if (this->IsConst()) return MakeNull<T>();
    // The derivative of -f is -(f'), built from a fresh derivative of the operand.
    return std::make_unique<CNegFunction<T>>(this->m_pF->Derive());
}
template <typename T>
FunctionPtr<T> CNegFunction<T>::Clone(bool bSimplify) const {
    // The operand is cloned with the same simplification flag and wrapped again, so Clone never
    // removes a negation.
    return std::make_unique<CNegFunction<T>>(this->m_pF->Clone(bSimplify));
}
template <typename T>
T CNegFunction<T>::EvaluateNode(T x) const {
    return -this->EvaluateOperand(x);
}
template <typename T>
std::string CNegFunction<T>::Dump() const {
    return "Neg(" + this->m_pF->Dump() + ")";
}

// ---- Derivatives ----

namespace formula_fn {
namespace {

// Unqualified calls to New inside formula_fn find this copy before formula_detail::New.
template <typename N, typename... A>
auto New(A&&... args) {
    return std::make_unique<N>(std::forward<A>(args)...);
}

// 1 - f^2 under a square root, as the inverse sine and cosine need it: sqrt(SubL0[1](f*f)).
template <typename T>
FunctionPtr<T> SqrtOneMinusSquare(const CFunction<T>& f) {
    // f is cloned twice because each product node owns its operands; SubL0 with 1 forms 1 minus
    // the product.
    return New<CSqrtFunction<T>>(
        New<CSubL0Function<T>>(New<CMulFunction<T>>(Copy(f), Copy(f)), T(1)));
}

// The factor times the operand's derivative.
template <typename T>
FunctionPtr<T> Chain(FunctionPtr<T> outer, const CFunction<T>& f) {
    // The derivative is taken from the original f while outer holds its own clones, so f is only
    // read.
    return New<CMulFunction<T>>(std::move(outer), f.Derive());
}

}  // namespace

// The derivative of |x| is sign(x) as a leaf; the node form below multiplies sign(f) by f'.
template <typename T> FunctionPtr<T> Abs::DeriveLeaf() { return New<CSign1Function<T>>(); }
template <typename T> FunctionPtr<T> Abs::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CSignFunction<T>>(Copy(f)), f);
}

template <typename T> FunctionPtr<T> Acos::DeriveLeaf() {
    // Polynom2(1, 0, -1) is 1 - x^2, since the arguments are (a0, a1, a2); DivL0 with -1 puts -1
    // over its square root.
    return New<CDivL0Function<T>>(New<CSqrtFunction<T>>(New<CPolynom2Function<T>>(T(1), T(0), T(-1))), T(-1));
}
template <typename T> FunctionPtr<T> Acos::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CDivL0Function<T>>(SqrtOneMinusSquare(f), T(-1)), f);
}

template <typename T> FunctionPtr<T> Asin::DeriveLeaf() {
    // This is the same tree as for Acos, with numerator 1 instead of -1.
    return New<CDivL0Function<T>>(New<CSqrtFunction<T>>(New<CPolynom2Function<T>>(T(1), T(0), T(-1))), T(1));
}
template <typename T> FunctionPtr<T> Asin::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CDivL0Function<T>>(SqrtOneMinusSquare(f), T(1)), f);
}

template <typename T> FunctionPtr<T> Atan::DeriveLeaf() {
    // Polynom2(1, 0, 1) is x^2 + 1, giving 1 / (x^2 + 1).
    return New<CDivL0Function<T>>(New<CPolynom2Function<T>>(T(1), T(0), T(1)), T(1));
}
template <typename T> FunctionPtr<T> Atan::DeriveNode(const CFunction<T>& f) {
    // Add0 adds 1 to f*f, and DivL0 puts 1 over that sum, so the node derivative is 1 / (f^2 + 1)
    // times f'.
    return Chain<T>(
        New<CDivL0Function<T>>(New<CAdd0Function<T>>(New<CMulFunction<T>>(Copy(f), Copy(f)), T(1)), T(1)), f);
}

// Steps and the Gamma function have no derivative node: zero, whatever the operand.
template <typename T> FunctionPtr<T> Ceil::DeriveLeaf() { return MakeNull<T>(); }
template <typename T> FunctionPtr<T> Ceil::DeriveNode(const CFunction<T>&) { return MakeNull<T>(); }
template <typename T> FunctionPtr<T> Floor::DeriveLeaf() { return MakeNull<T>(); }
template <typename T> FunctionPtr<T> Floor::DeriveNode(const CFunction<T>&) { return MakeNull<T>(); }
template <typename T> FunctionPtr<T> Sign::DeriveLeaf() { return MakeNull<T>(); }
template <typename T> FunctionPtr<T> Sign::DeriveNode(const CFunction<T>&) { return MakeNull<T>(); }
template <typename T> FunctionPtr<T> Gamma::DeriveLeaf() { return MakeNull<T>(); }
template <typename T> FunctionPtr<T> Gamma::DeriveNode(const CFunction<T>&) { return MakeNull<T>(); }

// The sign sits outside: -sin(x) for the leaf and -(sin(f) * f') for the node.
template <typename T> FunctionPtr<T> Cos::DeriveLeaf() { return New<CNegFunction<T>>(New<CSin1Function<T>>()); }
template <typename T> FunctionPtr<T> Cos::DeriveNode(const CFunction<T>& f) {
    return New<CNegFunction<T>>(Chain<T>(New<CSinFunction<T>>(Copy(f)), f));
}

template <typename T> FunctionPtr<T> Cosh::DeriveLeaf() { return New<CSinh1Function<T>>(); }
template <typename T> FunctionPtr<T> Cosh::DeriveNode(const CFunction<T>& f) {
    // The derivative of cosh is sinh, with no sign change.
    return Chain<T>(New<CSinhFunction<T>>(Copy(f)), f);
}

template <typename T> FunctionPtr<T> Cot::DeriveLeaf() {
    // This builds -(cot^2(x) + 1), using two separate Cot1 leaves for the two factors.
    return New<CNegFunction<T>>(
        New<CAdd0Function<T>>(New<CMulFunction<T>>(New<CCot1Function<T>>(), New<CCot1Function<T>>()), T(1)));
}
template <typename T> FunctionPtr<T> Cot::DeriveNode(const CFunction<T>& f) {
    return New<CNegFunction<T>>(Chain<T>(
        New<CAdd0Function<T>>(New<CMulFunction<T>>(New<CCotFunction<T>>(Copy(f)), New<CCotFunction<T>>(Copy(f))),
                              T(1)),
        f));
}

template <typename T> FunctionPtr<T> Coth::DeriveLeaf() {
    // This builds -1 / sinh^2(x), squaring by multiplying two Sinh1 leaves.
    return New<CDivL0Function<T>>(New<CMulFunction<T>>(New<CSinh1Function<T>>(), New<CSinh1Function<T>>()), T(-1));
}
template <typename T> FunctionPtr<T> Coth::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CDivL0Function<T>>(
                        New<CMulFunction<T>>(New<CSinhFunction<T>>(Copy(f)), New<CSinhFunction<T>>(Copy(f))), T(-1)),
                    f);
}

// exp is its own derivative, so a new Exp1 leaf is returned.
template <typename T> FunctionPtr<T> Exp::DeriveLeaf() { return New<CExp1Function<T>>(); }
template <typename T> FunctionPtr<T> Exp::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CExpFunction<T>>(Copy(f)), f);
}

template <typename T> FunctionPtr<T> Log::DeriveLeaf() {
    // 1/x is built as DivL0 with numerator 1 over the identity.
    return New<CDivL0Function<T>>(New<CIdentityFunction<T>>(), T(1));
}
template <typename T> FunctionPtr<T> Log::DeriveNode(const CFunction<T>& f) {
    // The quotient f' / f is built directly instead of multiplying by 1/f.
    return New<CDivFunction<T>>(f.Derive(), Copy(f));
}

template <typename T> FunctionPtr<T> Log10::DeriveLeaf() {
    // The numerator 1 / ln 10, about 0.434294, is computed in T once, when the derivative is
    // built, and stored as a constant.
    return New<CDivL0Function<T>>(New<CIdentityFunction<T>>(), T(1) / Ln10<T>());
}
template <typename T> FunctionPtr<T> Log10::DeriveNode(const CFunction<T>& f) {
    // This builds f' / (f * ln 10), with Mul0 scaling a clone of f by the constant.
    return New<CDivFunction<T>>(f.Derive(), New<CMul0Function<T>>(Copy(f), Ln10<T>()));
}

template <typename T> FunctionPtr<T> Sin::DeriveLeaf() { return New<CCos1Function<T>>(); }
template <typename T> FunctionPtr<T> Sin::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CCosFunction<T>>(Copy(f)), f);
}

template <typename T> FunctionPtr<T> Sinh::DeriveLeaf() { return New<CCosh1Function<T>>(); }
template <typename T> FunctionPtr<T> Sinh::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CCoshFunction<T>>(Copy(f)), f);
}

// 2x is built as Polynom1 with a0 = 0 and a1 = 2.
template <typename T> FunctionPtr<T> Sqr::DeriveLeaf() { return New<CPolynom1Function<T>>(T(0), T(2)); }
template <typename T> FunctionPtr<T> Sqr::DeriveNode(const CFunction<T>& f) {
    // This builds (2f) * f', with Mul0 scaling a clone of f by 2.
    return Chain<T>(New<CMul0Function<T>>(Copy(f), T(2)), f);
}

template <typename T> FunctionPtr<T> Sqrt::DeriveLeaf() {
    // This is 0.5 over a Sqrt1 leaf, that is 1 / (2 sqrt(x)).
    return New<CDivL0Function<T>>(New<CSqrt1Function<T>>(), T(0.5));
}
template <typename T> FunctionPtr<T> Sqrt::DeriveNode(const CFunction<T>& f) {
    // This builds f' / (2 sqrt(f)) as a quotient, so no chain product is needed.
    return New<CDivFunction<T>>(f.Derive(), New<CMul0Function<T>>(New<CSqrtFunction<T>>(Copy(f)), T(2)));
}

template <typename T> FunctionPtr<T> Tan::DeriveLeaf() {
    // This builds tan^2(x) + 1, which equals 1 / cos^2(x).
    return New<CAdd0Function<T>>(New<CMulFunction<T>>(New<CTan1Function<T>>(), New<CTan1Function<T>>()), T(1));
}
template <typename T> FunctionPtr<T> Tan::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(
        New<CAdd0Function<T>>(New<CMulFunction<T>>(New<CTanFunction<T>>(Copy(f)), New<CTanFunction<T>>(Copy(f))),
                              T(1)),
        f);
}

template <typename T> FunctionPtr<T> Tanh::DeriveLeaf() {
    // This builds 1 / cosh^2(x).
    return New<CDivL0Function<T>>(New<CMulFunction<T>>(New<CCosh1Function<T>>(), New<CCosh1Function<T>>()), T(1));
}
template <typename T> FunctionPtr<T> Tanh::DeriveNode(const CFunction<T>& f) {
    return Chain<T>(New<CDivL0Function<T>>(
                        New<CMulFunction<T>>(New<CCoshFunction<T>>(Copy(f)), New<CCoshFunction<T>>(Copy(f))), T(1)),
                    f);
}

}  // namespace formula_fn

#define TW_INSTANTIATE_FN(T, Fn)                     \
    template class CFunctionOfX<T, formula_fn::Fn>;  \
    template class CFunctionOf<T, formula_fn::Fn>;
// Each tag gets both its leaf class and its node class for each floating type, plus the negation.
#define TW_INSTANTIATE(T)                                                                              \
    TW_INSTANTIATE_FN(T, Abs) TW_INSTANTIATE_FN(T, Acos) TW_INSTANTIATE_FN(T, Asin)                   \
    TW_INSTANTIATE_FN(T, Atan) TW_INSTANTIATE_FN(T, Ceil) TW_INSTANTIATE_FN(T, Cos)                   \
    TW_INSTANTIATE_FN(T, Cosh) TW_INSTANTIATE_FN(T, Cot) TW_INSTANTIATE_FN(T, Coth)                   \
    TW_INSTANTIATE_FN(T, Exp) TW_INSTANTIATE_FN(T, Floor) TW_INSTANTIATE_FN(T, Gamma)                 \
    TW_INSTANTIATE_FN(T, Log) TW_INSTANTIATE_FN(T, Log10) TW_INSTANTIATE_FN(T, Sign)                  \
    TW_INSTANTIATE_FN(T, Sin) TW_INSTANTIATE_FN(T, Sinh) TW_INSTANTIATE_FN(T, Sqr)                    \
    TW_INSTANTIATE_FN(T, Sqrt) TW_INSTANTIATE_FN(T, Tan) TW_INSTANTIATE_FN(T, Tanh)                   \
    template class CNegFunction<T>;
TW_INSTANTIATE(double)
TW_INSTANTIATE(long double)
#undef TW_INSTANTIATE
#undef TW_INSTANTIATE_FN
