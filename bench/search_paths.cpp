// What a user waits for in each path a search can take, in wall time (the match itself runs in the search
// helper, whose time the benchmark thread's CPU does not show):
//   - Settled: the same page searched again and again (the helper and the page's memory in place).
//   - LargerAfterSmaller: a page searched a second after a much smaller one.
//   - AfterAStop: a search a second after a search of the same page that Stop ended.
//   - AfterAPause: a search two seconds after the one before, when idle helpers have gone.
//   - WizardAlone, WizardAfterABurst: fifty rules tried on a page of 7 KB, as the wizard does, alone and after five
//     searches at once (as an update leaves them).
//
// Built from this file alone against another revision's libraries, the same benchmarks compare with it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "retrieval/RegExpRule.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<RegExpRule> Rule(const std::string& pattern) {
    int offset = 0;
    std::string message;
    return RegExpRule::Compile(pattern, false, offset, message);
}

// A table of quotes of about `bytes`, the value in its last row.
std::string Page(std::size_t bytes) {
    std::string p = "<html><body><table>\n";
    for (int row = 0; p.size() < bytes; ++row) {
        p += "<tr><td>Item " + std::to_string(row) + "</td><td>" + std::to_string(row % 997) + ",12</td></tr>\n";
    }
    return p + "<tr><td>Kurs: 1.234,56</td></tr></table></body></html>\n";
}

const std::string kQuick = "Kurs: ([0-9.,]+)";

bool Search(RegExpRule& rule, const std::string& page) { return rule.Match(page) > 0; }

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void BM_Settled(benchmark::State& state) {
    const std::string page = Page(static_cast<std::size_t>(state.range(0)) << 10);
    const auto rule = Rule(kQuick);
    Search(*rule, page);
    for (auto _ : state) benchmark::DoNotOptimize(Search(*rule, page));
}
BENCHMARK(BM_Settled)->Arg(20)->Arg(2 << 10)->Arg(20 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LargerAfterSmaller(benchmark::State& state) {
    const std::string small = Page(200);
    const std::string large = Page(static_cast<std::size_t>(state.range(0)) << 10);
    const auto rule = Rule(kQuick);
    Search(*rule, large);
    for (auto _ : state) {
        Search(*rule, small);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(Search(*rule, large));
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_LargerAfterSmaller)->Arg(2 << 10)->Arg(20 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(5);

void BM_AfterAStop(benchmark::State& state) {
    const std::string page = Page(static_cast<std::size_t>(state.range(0)) << 10);
    const auto rule = Rule(kQuick);
    // Every start position runs to the page's end: only Stop ends it.
    const auto costly = Rule("(*NO_START_OPT)[^!]*!z");
    Search(*rule, page);
    for (auto _ : state) {
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(20);
        costly->Match(page, RegExpBudget(RegExpBudget::kAllowance, [due] { return Clock::now() >= due; }));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(Search(*rule, page));
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_AfterAStop)->Arg(2 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_AfterAPause(benchmark::State& state) {
    const std::string page = Page(static_cast<std::size_t>(state.range(0)) << 10);
    const auto rule = Rule(kQuick);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(Search(*rule, page));
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_AfterAPause)->Arg(1)->Arg(2 << 10)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The rules the wizard tries: the value behind each of fifty labels.
void TryRules(const std::string& page, const std::vector<std::unique_ptr<RegExpRule>>& rules) {
    for (const auto& rule : rules) benchmark::DoNotOptimize(rule->Match(page));
}

std::vector<std::unique_ptr<RegExpRule>> WizardRules() {
    std::vector<std::unique_ptr<RegExpRule>> rules;
    for (int i = 0; i < 50; ++i) rules.push_back(Rule("Item " + std::to_string(i * 7) + "</td><td>([0-9.,]+)"));
    return rules;
}

void BM_WizardAlone(benchmark::State& state) {
    const std::string page = Page(7 << 10);
    const auto rules = WizardRules();
    TryRules(page, rules);
    for (auto _ : state) TryRules(page, rules);
}
BENCHMARK(BM_WizardAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardAfterABurst(benchmark::State& state) {
    const std::string page = Page(7 << 10);
    const std::string pages = Page(50 << 10);
    const auto rules = WizardRules();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::thread> burst;
        for (int i = 0; i < 5; ++i) burst.emplace_back([&pages] { Search(*Rule(kQuick), pages); });
        for (std::thread& t : burst) t.join();
        state.ResumeTiming();
        TryRules(page, rules);
    }
}
BENCHMARK(BM_WizardAfterABurst)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
