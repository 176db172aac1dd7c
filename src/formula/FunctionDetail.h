// Helpers shared by the implementations of the node family and the parser; not for other users.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "formula/Function.h"
#include "formula/MathString.h"

namespace formula_detail {

template <typename N, typename... A>
std::unique_ptr<N> New(A&&... args) {
    return std::make_unique<N>(std::forward<A>(args)...);
}

// Numbers in formula text and TeX carry six significant digits.
constexpr int kNumberPrecision = 6;

template <typename T>
std::string Num(T value) {
    return CMathString(value, kNumberPrecision);
}

template <typename T>
FunctionPtr<T> MakeNull() {
    return std::make_unique<CNullFunction<T>>();
}

template <typename T>
FunctionPtr<T> MakeConst(T value) {
    return std::make_unique<CConstFunction<T>>(value);
}

// Replaces a node that reports itself null by the null node and one that reports itself constant by a
// constant holding its value at 0.
template <typename T>
FunctionPtr<T> Fold(FunctionPtr<T> node) {
    if (node->IsNull()) return MakeNull<T>();
    if (node->IsConst()) return MakeConst<T>(node->Evaluate(T(0)));
    return node;
}

template <typename T>
FunctionPtr<T> Copy(const CFunction<T>& f) {
    return f.Clone(true);
}

template <typename T>
std::string DumpConstant(const char* name, T c, const CFunction<T>& f) {
    return std::string(name) + "[" + Num(c) + "](" + f.Dump() + ")";
}

// T's own logarithm of 10, computed when a derivative is built.
template <typename T>
T Ln10() {
    return std::log(T(10));
}

}  // namespace formula_detail
