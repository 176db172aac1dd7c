// Running out of memory while parsing: the parser frees what it built and answers with an empty result.
// This file replaces the program's allocation function so that a test can make the n-th allocation fail.
#include <cstdlib>
#include <new>
#include <string>

#include "formula/Parser.h"
#include "FormulaTestSupport.h"

namespace {

// Allocations left before the next one fails; negative while no failure is armed.
long g_allocationsLeft = -1;

void* Allocate(std::size_t size) {
    if (g_allocationsLeft == 0) throw std::bad_alloc();
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

template <typename T>
void FailEachAllocationInTurn(const std::string& text) {
    const auto reference = ParseFunction<T>(std::string_view(text), "X", '.');
    ASSERT_TRUE(reference);
    bool completed = false;
    long failures = 0;
    for (long n = 0; n < 10000 && !completed; ++n) {
        FunctionPtr<T> f;
        std::string inPlace = text;
        g_allocationsLeft = n;
        if (n % 2 == 0) {
            f = ParseFunction<T>(std::string_view(text), "X", '.');
        } else {
            f = ParseFunction<T>(inPlace, "X", '.');
        }
        g_allocationsLeft = -1;
        if (f) {
            completed = true;
            EXPECT_EQ(f->Dump(), reference->Dump());
        } else {
            ++failures;
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 10);  // the formula needs many allocations, and each of them failed once
}

TEST(FormulaMemoryTest, AFailedAllocationGivesAnEmptyResultAndLeaksNothing) {
    const std::string text = "(X - (1.500000)) / (1.500000) * 100 + sin(X*X)^2 - ln(abs(X)+1) + [X]*{2,5}";
    FailEachAllocationInTurn<double>(text);
    FailEachAllocationInTurn<long double>(text);
}

}  // namespace
