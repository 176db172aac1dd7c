// The formula parser: any text becomes a tree that evaluates, derives, simplifies and prints; the printed
// text parses again.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "formula/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FunctionPtr<double> f = ParseFunction<double>(std::string_view(text), "x", '.');
    tw::fuzz::Check(f != nullptr, "every text parses");
    for (const double x : {-2.5, 0.0, 1.0, 3.75}) (void)f->Evaluate(x);
    const FunctionPtr<double> derived = f->Derive();
    if (derived) (void)derived->Evaluate(1.5);
    const FunctionPtr<double> simple = f->Clone(true);
    if (simple) tw::fuzz::Check(ParseFunction<double>(std::string_view(simple->GetString()), "x", '.') != nullptr,
                                "the printed text parses again");
    return 0;
}
