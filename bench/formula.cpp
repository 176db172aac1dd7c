// Evaluation of the formula shapes the program uses, side by side with muParser on the same values, and
// parsing of a long nested formula.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/Parser.h"

#ifdef TW_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

const char* const kScale = "X * (1.500000)";
const char* const kPercent = "(X - (1.500000)) / (1.500000) * 100";
// Twenty nodes in the parsed tree.
const char* const kPolynomial = "(4*X^5+3*X^4-2*X^3+0.5*X^2-7*X+1.25)/2";
// 250 characters, nested several levels deep, with functions, powers and every operator.
const char* const kNested =
    "(((X+1.5)*(X-2.25))/((X*X+3.75)*(2.5-X))+sqrt(abs((X-1)*(X+1)))*exp(-(X/10))-ln((X*X)+1)*(0.5+X/(X+3)))"
    "*((sin(X/2)+cos((X+1)*(X-1)))^2-(X-0.125)/(X+0.875))+(((X/3+1)*(X/5-2))/((X/7+3)*(X/9-4)))-atan(X*0.01+0.2)"
    "*(tanh((X-4)/(X+4))+1)/(cosh(X/50.5)*2)";

std::vector<double> Values() {
    std::vector<double> values(1024);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5 + 0.1953125 * static_cast<double>(i);
    return values;
}

void EvaluateOwn(benchmark::State& state, const char* text) {
    const auto f = ParseFunction<double>(std::string_view(text), "X", '.');
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (double x : values) sum += f->Evaluate(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
    state.SetLabel(f->Dump().size() < 200 ? f->Dump() : "");
}

void EvaluateOwnLong(benchmark::State& state, const char* text) {
    const auto f = ParseFunction<long double>(std::string_view(text), "X", '.');
    const std::vector<double> values = Values();
    for (auto _ : state) {
        long double sum = 0;
        for (double x : values) sum += f->Evaluate(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

// The same operations written directly in C++, in the same order: the floor for an engine that computes
// exactly what the formula says (no rewriting of x / c into x * (1 / c), of x^3 into x * x * x, ...).
template <typename F>
void EvaluateNative(benchmark::State& state, F f) {
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (double x : values) {
            benchmark::DoNotOptimize(x);
            sum += f(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void ParseOwn(benchmark::State& state, const char* text) {
    for (auto _ : state) {
        auto f = ParseFunction<double>(std::string_view(text), "X", '.');
        benchmark::DoNotOptimize(f.get());
    }
    state.counters["chars"] = static_cast<double>(std::string(text).size());
}

#ifdef TW_HAVE_MUPARSER
void EvaluateMuParser(benchmark::State& state, const char* text) {
    double x = 0;
    mu::Parser parser;
    parser.DefineVar("X", &x);
    parser.SetExpr(text);
    parser.Eval();
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (double v : values) {
            x = v;
            sum += parser.Eval();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

// muParser compiles on the first evaluation after the expression is set.
void ParseMuParser(benchmark::State& state, const char* text) {
    double x = 1;
    for (auto _ : state) {
        mu::Parser parser;
        parser.DefineVar("X", &x);
        parser.SetExpr(text);
        benchmark::DoNotOptimize(parser.Eval());
    }
}
#endif

}  // namespace

BENCHMARK_CAPTURE(EvaluateOwn, Scale, kScale);
BENCHMARK_CAPTURE(EvaluateOwn, Percent, kPercent);
BENCHMARK_CAPTURE(EvaluateOwn, Polynomial, kPolynomial);
BENCHMARK_CAPTURE(EvaluateOwnLong, Scale, kScale);
BENCHMARK_CAPTURE(EvaluateOwnLong, Percent, kPercent);
BENCHMARK_CAPTURE(EvaluateOwnLong, Polynomial, kPolynomial);
BENCHMARK_CAPTURE(EvaluateNative, Scale, [](double x) { return x * 1.5; });
BENCHMARK_CAPTURE(EvaluateNative, Percent, [](double x) { return (x - 1.5) / 1.5 * 100; });
BENCHMARK_CAPTURE(EvaluateNative, Polynomial, [](double x) {
    return ((((std::pow(x, 5.0) * 4 + std::pow(x, 4.0) * 3) - std::pow(x, 3.0) * 2) + std::pow(x, 2.0) * 0.5 - x * 7) +
            1.25) /
           2;
});
BENCHMARK_CAPTURE(ParseOwn, Nested250, kNested);
#ifdef TW_HAVE_MUPARSER
BENCHMARK_CAPTURE(EvaluateMuParser, Scale, kScale);
BENCHMARK_CAPTURE(EvaluateMuParser, Percent, kPercent);
BENCHMARK_CAPTURE(EvaluateMuParser, Polynomial, kPolynomial);
BENCHMARK_CAPTURE(ParseMuParser, Nested250, kNested);
#endif
