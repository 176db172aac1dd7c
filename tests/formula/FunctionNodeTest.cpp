// The node family built by hand: constness and zero tests, evaluation edge cases, the simplifying copy,
// the derivative's structure, fixed texts and the numeric services.
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formula/Function.h"
#include "FormulaTestSupport.h"

namespace {

// Builds node N from the arguments and returns it as a FunctionPtr whose number type is deduced
// from what N's Evaluate returns, so a call names only the node type.
template <typename N, typename... A>
FunctionPtr<typename std::remove_cv_t<decltype(std::declval<N>().Evaluate(0))>> Make(A&&... args) {
    return std::make_unique<N>(std::forward<A>(args)...);
}

template <typename T>
struct Tree {
    // Tables give constants as double literals and K converts each to T, so under long double a
    // constant carries only the precision of its double literal.
    static FunctionPtr<T> K(double v) { return std::make_unique<CConstFunction<T>>(static_cast<T>(v)); }
    // The node that dumps as Null and prints as 0, the same form a folded zero constant takes
    // below.
    static FunctionPtr<T> Null() { return std::make_unique<CNullFunction<T>>(); }
    static FunctionPtr<T> X() { return std::make_unique<CIdentityFunction<T>>(); }
};

template <typename T>
class FunctionNodeTest : public ::testing::Test {};
// Every typed test here runs once with double and once with long double.
TYPED_TEST_SUITE(FunctionNodeTest, NumberTypes);

// Each node's own IsConst and IsNull answers are checked against a table of expected values.
TYPED_TEST(FunctionNodeTest, ConstnessAndZeroFollowTheConventions) {
    using T = TypeParam;
    using B = Tree<T>;
    struct Row {
        const char* what;
        std::function<FunctionPtr<T>()> build;
        bool isConst;
        bool isNull;
    };
    // The answers follow the node kind rather than symbolic reasoning: x - x is neither, -0 counts
    // as null while NaN is const but not null. With the argument order (c0, c1, c2), Polynom2(0,
    // 1, 0) is x and so not const.
    const Row rows[] = {
        {"3 + -3", [] { return Make<CAdd0Function<T>>(B::K(3), T(-3)); }, true, true},
        {"x + 2", [] { return Make<CAdd0Function<T>>(B::X(), T(2)); }, false, false},
        {"2 - 2", [] { return Make<CSubFunction<T>>(B::K(2), B::K(2)); }, true, true},
        {"x - x", [] { return Make<CSubFunction<T>>(B::X(), B::X()); }, false, false},
        {"2 + -2", [] { return Make<CAddFunction<T>>(B::K(2), B::K(-2)); }, true, true},
        {"ln 1", [] { return Make<CLogFunction<T>>(B::K(1)); }, true, true},
        {"ln 2", [] { return Make<CLogFunction<T>>(B::K(2)); }, true, false},
        {"lg 1", [] { return Make<CLog10Function<T>>(B::K(1)); }, true, true},
        {"sin 0", [] { return Make<CSinFunction<T>>(B::Null()); }, true, true},
        {"cos 0", [] { return Make<CCosFunction<T>>(B::Null()); }, true, false},
        {"exp 2", [] { return Make<CExpFunction<T>>(B::K(2)); }, false, false},
        {"exp 0", [] { return Make<CExpFunction<T>>(B::Null()); }, true, false},
        {"0 ^ 2", [] { return Make<CPowerL0Function<T>>(B::K(2), T(0)); }, true, true},
        {"2 ^ 3", [] { return Make<CPowerL0Function<T>>(B::K(3), T(2)); }, false, false},
        {"0 ^ x", [] { return Make<CPowerL0Function<T>>(B::X(), T(0)); }, false, true},
        {"x ^ 0", [] { return Make<CPowerR0Function<T>>(B::X(), T(0)); }, true, false},
        {"0 ^ 0 (base null)", [] { return Make<CPowerR0Function<T>>(B::Null(), T(0)); }, true, true},
        {"x ^ null", [] { return Make<CPowerFunction<T>>(B::X(), B::Null()); }, true, false},
        {"null ^ x", [] { return Make<CPowerFunction<T>>(B::Null(), B::X()); }, true, true},
        {"null * x", [] { return Make<CMulFunction<T>>(B::Null(), B::X()); }, true, true},
        {"null / x", [] { return Make<CDivFunction<T>>(B::Null(), B::X()); }, true, true},
        {"x / null", [] { return Make<CDivFunction<T>>(B::X(), B::Null()); }, false, false},
        {"x * 0 (own constant)", [] { return Make<CMul0Function<T>>(B::X(), T(0)); }, true, true},
        {"0 / x (own constant)", [] { return Make<CDivL0Function<T>>(B::X(), T(0)); }, true, true},
        {"x / 2", [] { return Make<CDivR0Function<T>>(B::X(), T(2)); }, false, false},
        {"5 - 5", [] { return Make<CSubL0Function<T>>(B::K(5), T(5)); }, true, true},
        {"5 - 5 (right)", [] { return Make<CSubR0Function<T>>(B::K(5), T(5)); }, true, true},
        {"const NaN", [] { return B::K(std::nan("")); }, true, false},
        {"const -0", [] { return B::K(-0.0); }, true, true},
        {"-(null)", [] { return Make<CNegFunction<T>>(B::Null()); }, true, true},
        {"acos 0", [] { return Make<CAcosFunction<T>>(B::Null()); }, true, false},
        {"gamma 0", [] { return Make<CGammaFunction<T>>(B::Null()); }, true, false},
        {"polynom1 0x+5", [] { return Make<CPolynom1Function<T>>(T(5), T(0)); }, true, false},
        {"polynom1 0x+0", [] { return Make<CPolynom1Function<T>>(T(0), T(0)); }, true, true},
        {"polynom2 0x^2+0x+7", [] { return Make<CPolynom2Function<T>>(T(7), T(0), T(0)); }, true, false},
        {"polynom2 0x^2+1x+0", [] { return Make<CPolynom2Function<T>>(T(0), T(1), T(0)); }, false, false},
        {"sin x (leaf)", [] { return Make<CSin1Function<T>>(); }, false, false},
        // Not folded: pow(0, 0) = 1 at x = 0 makes this 2 there and 1 elsewhere.
        {"1 + 0^x", [] { return Make<CAdd0Function<T>>(Make<CPowerL0Function<T>>(B::X(), T(0)), T(1)); }, false,
         false},
    };
    // The rows hold builders, so each check runs on a tree made just for it.
    for (const Row& row : rows) {
        const auto f = row.build();
        // row.what names the failing row, because the table index does not appear in the output.
        EXPECT_EQ(f->IsConst(), row.isConst) << row.what;
        EXPECT_EQ(f->IsNull(), row.isNull) << row.what;
    }
}

// Nested sums and products answer in linear time: each node settles its answers when it is built.
TYPED_TEST(FunctionNodeTest, DeepTreesAnswerConstnessAtOnce) {
    using T = TypeParam;
    using B = Tree<T>;
    // Each turn wraps f as (f*1)+0, two levels deeper per turn, so after 400 turns the tree is 800
    // levels deep and still evaluates to 1 everywhere.
    FunctionPtr<T> f = B::K(1);
    for (int i = 0; i < 400; ++i) {
        f = Make<CAddFunction<T>>(Make<CMulFunction<T>>(std::move(f), B::K(1)), B::K(0));
    }
    EXPECT_TRUE(f->IsConst());
    EXPECT_FALSE(f->IsNull());
    // The x operand makes the whole tree non-constant, and 1 - x is 0 at x = 1, so Evaluate walks
    // all 800 levels and each layer must pass 1 through.
    f = Make<CSubFunction<T>>(std::move(f), B::X());
    EXPECT_FALSE(f->IsConst());
    EXPECT_TRUE(Close(f->Evaluate(T(1)), 0));
}

TYPED_TEST(FunctionNodeTest, EvaluationEdgeCases) {
    using T = TypeParam;
    using B = Tree<T>;
    const auto sign = Make<CSign1Function<T>>();
    // Sign gives 0 for +0, -0 and NaN, and 1 for the smallest denormal, so any value above zero
    // counts as positive.
    EXPECT_EQ(sign->Evaluate(T(0)), 0);
    EXPECT_EQ(sign->Evaluate(T(-0.0)), 0);
    EXPECT_EQ(sign->Evaluate(std::numeric_limits<T>::quiet_NaN()), 0);
    EXPECT_EQ(sign->Evaluate(std::numeric_limits<T>::denorm_min()), 1);
    EXPECT_EQ(Make<CSignFunction<T>>(B::X())->Evaluate(T(-3)), -1);

    // abs clears the sign of -0, while negating +0 must give -0, which 0 - x would not give, since
    // 0 - 0 is +0.
    EXPECT_FALSE(std::signbit(Make<CAbs1Function<T>>()->Evaluate(T(-0.0))));
    EXPECT_FALSE(std::signbit(Make<CAbsFunction<T>>(B::X())->Evaluate(T(-0.0))));
    EXPECT_TRUE(std::signbit(Make<CNegFunction<T>>(B::X())->Evaluate(T(0))));
    // cot at 0 is +infinity and ln of a negative number is NaN, both as plain values.
    EXPECT_EQ(Make<CCot1Function<T>>()->Evaluate(T(0)), std::numeric_limits<T>::infinity());
    EXPECT_TRUE(std::isnan(Make<CLog1Function<T>>()->Evaluate(T(-1))));
    // Coefficients run from the constant term up: Polynom2(1, 2, 3) is 3x^2 + 2x + 1, which at 2
    // gives 12 + 4 + 1 = 17, and Polynom1(-3, 2) is 2x - 3, giving 1.
    EXPECT_TRUE(Close(Make<CPolynom2Function<T>>(T(1), T(2), T(3))->Evaluate(T(2)), 17));
    EXPECT_TRUE(Close(Make<CPolynom1Function<T>>(T(-3), T(2))->Evaluate(T(2)), 1));
    // Same tree as the last row of the constness table, here checked by value at both points.
    const auto quirk = Make<CAdd0Function<T>>(Make<CPowerL0Function<T>>(B::X(), T(0)), T(1));
    EXPECT_EQ(quirk->Evaluate(T(0)), 2);
    EXPECT_EQ(quirk->Evaluate(T(3)), 1);
}

// Chains of nodes that combine x with constants evaluate through a flattened loop; every shape, in every
// order and beyond the loop's room, must give exactly what the nested operations give, signed zeros,
// infinities and NaN included.
TYPED_TEST(FunctionNodeTest, ConstantChainsGiveTheNestedResultBitForBit) {
    using T = TypeParam;
    using B = Tree<T>;
    // Pairs a builder that wraps a tree with constant c with the scalar rule that tree must equal.
    // The L0 nodes put the constant on the left (c - v, c / v) and the R0 nodes on the right.
    struct Op {
        std::function<FunctionPtr<T>(FunctionPtr<T>, T)> wrap;
        std::function<T(T, T)> apply;
    };
    const std::vector<Op> ops = {
        {[](FunctionPtr<T> f, T c) { return Make<CAdd0Function<T>>(std::move(f), c); }, [](T v, T c) { return v + c; }},
        {[](FunctionPtr<T> f, T c) { return Make<CMul0Function<T>>(std::move(f), c); }, [](T v, T c) { return v * c; }},
        {[](FunctionPtr<T> f, T c) { return Make<CSubL0Function<T>>(std::move(f), c); }, [](T v, T c) { return c - v; }},
        {[](FunctionPtr<T> f, T c) { return Make<CSubR0Function<T>>(std::move(f), c); }, [](T v, T c) { return v - c; }},
        {[](FunctionPtr<T> f, T c) { return Make<CDivL0Function<T>>(std::move(f), c); }, [](T v, T c) { return c / v; }},
        {[](FunctionPtr<T> f, T c) { return Make<CDivR0Function<T>>(std::move(f), c); }, [](T v, T c) { return v / c; }},
        {[](FunctionPtr<T> f, T) { return Make<CNegFunction<T>>(std::move(f)); }, [](T v, T) { return -v; }},
        {[](FunctionPtr<T> f, T c) { return Make<CAddFunction<T>>(B::K(double(c)), std::move(f)); }, [](T v, T c) { return c + v; }},
        {[](FunctionPtr<T> f, T c) { return Make<CSubFunction<T>>(std::move(f), B::K(double(c))); }, [](T v, T c) { return v - c; }},
        {[](FunctionPtr<T> f, T c) { return Make<CSubFunction<T>>(B::K(double(c)), std::move(f)); }, [](T v, T c) { return c - v; }},
        {[](FunctionPtr<T> f, T c) { return Make<CMulFunction<T>>(B::K(double(c)), std::move(f)); }, [](T v, T c) { return c * v; }},
        {[](FunctionPtr<T> f, T c) { return Make<CDivFunction<T>>(std::move(f), B::K(double(c))); }, [](T v, T c) { return v / c; }},
        {[](FunctionPtr<T> f, T c) { return Make<CDivFunction<T>>(B::K(double(c)), std::move(f)); }, [](T v, T c) { return c / v; }},
        // Not a chain step: a chain above it starts afresh from an ordinary node.
        {[](FunctionPtr<T> f, T) { return Make<CSinFunction<T>>(std::move(f)); }, [](T v, T) { return std::sin(v); }},
    };
    // Constants and points cover signed zeros, infinities, NaN and values near overflow or
    // underflow. Each one starts as a double, so the K(double(c)) round trip in the rules above is
    // exact under long double too.
    const std::vector<T> constants = {T(1.5), T(-2), T(0), T(-0.0), T(100), T(1e-300), T(kInf), T(kNaN), T(0.1)};
    const std::vector<T> xs = {T(3), T(0), T(-0.0), T(-1.25), T(1e300), T(-kInf), T(kNaN), T(0.1)};
    // Any NaN matches any NaN. Otherwise the values must be equal with the same sign bit, since ==
    // alone treats +0 and -0 as equal.
    const auto same = [](T a, T b) {
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
        return a == b && std::signbit(a) == std::signbit(b);
    };

    // A fixed seed, so a failing chain recurs on every run.
    std::mt19937 random(20261214);
    for (int round = 0; round < 3000; ++round) {
        // random() % 9 is 0 to 8, giving chains of 1 to 9 steps.
        const int length = 1 + static_cast<int>(random() % 9);
        FunctionPtr<T> f = B::X();
        std::vector<std::pair<const Op*, T>> applied;
        for (int i = 0; i < length; ++i) {
            const Op& op = ops[random() % ops.size()];
            const T c = constants[random() % constants.size()];
            // The first op wraps x directly and each later one wraps the result. applied keeps
            // that order, so the expected value is replayed from the innermost step outward.
            f = op.wrap(std::move(f), c);
            applied.emplace_back(&op, c);
        }
        // Each chain is checked at all eight points, including -infinity, NaN and 1e300, where a
        // multiplication by 100 overflows.
        for (const T x : xs) {
            T expected = x;
            for (const auto& [op, c] : applied) expected = op->apply(expected, c);
            const T actual = f->Evaluate(x);
            // ASSERT ends the test at the first mismatch, with the tree's dump in the message.
            ASSERT_TRUE(same(actual, expected)) << f->Dump() << " at " << double(x) << ": " << double(actual)
                                                << " instead of " << double(expected);
        }
    }
}

// Clone(true) must give the folded tree shown in each row, while Clone(false) and the original
// must keep the unfolded dump.
TYPED_TEST(FunctionNodeTest, SimplifyingCopyFoldsConstantParts) {
    using T = TypeParam;
    using B = Tree<T>;
    struct Row {
        std::function<FunctionPtr<T>()> build;
        const char* folded;
    };
    // General nodes over two constants become one Const, and a general node with one constant
    // operand becomes its one-constant form. Named functions keep their node, as Sin(Const[1]) and
    // Exp(Const[2]) show. Worked rows: SubL0(2, 5) is 5 - 2 = 3, SubR0(Null, 2) is 0 - 2 = -2,
    // DivL0(Null, 1) is 1 / 0 = INF, and Polynom2(4, 3, 0) drops to Polynom1[3, 4], the dump
    // listing the x coefficient first.
    const Row rows[] = {
        {[] { return B::K(0); }, "Null"},
        {[] { return B::K(-0.0); }, "Null"},
        {[] { return B::K(std::nan("")); }, "Const[NAN]"},
        {[] { return Make<CAddFunction<T>>(B::K(2), B::K(3)); }, "Const[5]"},
        {[] { return Make<CAddFunction<T>>(B::X(), B::K(0)); }, "Add0[0](Identity)"},
        {[] { return Make<CAddFunction<T>>(B::Null(), B::X()); }, "Add0[0](Identity)"},
        {[] { return Make<CAddFunction<T>>(B::Null(), B::Null()); }, "Null"},
        {[] { return Make<CMulFunction<T>>(B::X(), B::K(0)); }, "Null"},
        {[] { return Make<CMulFunction<T>>(B::X(), B::K(1)); }, "Mul0[1](Identity)"},
        {[] { return Make<CMulFunction<T>>(B::K(3), B::X()); }, "Mul0[3](Identity)"},
        {[] { return Make<CDivFunction<T>>(B::K(0), B::X()); }, "Null"},
        {[] { return Make<CDivFunction<T>>(B::X(), B::K(0)); }, "DivR0[0](Identity)"},
        {[] { return Make<CDivFunction<T>>(B::K(6), B::X()); }, "DivL0[6](Identity)"},
        {[] { return Make<CDivFunction<T>>(B::K(6), B::K(4)); }, "Const[1.5]"},
        {[] { return Make<CSubFunction<T>>(B::K(5), B::X()); }, "SubL0[5](Identity)"},
        {[] { return Make<CSubFunction<T>>(B::X(), B::K(5)); }, "SubR0[5](Identity)"},
        {[] { return Make<CSubFunction<T>>(B::K(5), B::K(7)); }, "Const[-2]"},
        {[] { return Make<CSubR0Function<T>>(B::Null(), T(2)); }, "Const[-2]"},
        {[] { return Make<CSubL0Function<T>>(B::K(2), T(5)); }, "Const[3]"},
        {[] { return Make<CAdd0Function<T>>(B::Null(), T(0)); }, "Const[0]"},
        {[] { return Make<CAdd0Function<T>>(B::K(2), T(3)); }, "Const[5]"},
        {[] { return Make<CMul0Function<T>>(B::X(), T(0)); }, "Mul0[0](Identity)"},
        {[] { return Make<CMul0Function<T>>(B::K(2), T(3)); }, "Const[6]"},
        {[] { return Make<CDivR0Function<T>>(B::K(3), T(2)); }, "Const[1.5]"},
        {[] { return Make<CDivR0Function<T>>(B::Null(), T(2)); }, "Null"},
        {[] { return Make<CDivL0Function<T>>(B::Null(), T(1)); }, "Const[INF]"},
        {[] { return Make<CPowerFunction<T>>(B::K(2), B::K(10)); }, "Const[1024]"},
        {[] { return Make<CPowerFunction<T>>(B::X(), B::K(2)); }, "PowerR0[2](Identity)"},
        {[] { return Make<CPowerFunction<T>>(B::K(2), B::X()); }, "PowerL0[2](Identity)"},
        {[] { return Make<CPowerL0Function<T>>(B::K(3), T(2)); }, "PowerL0[2](Const[3])"},
        {[] { return Make<CSinFunction<T>>(B::K(1)); }, "Sin(Const[1])"},
        {[] { return Make<CSinFunction<T>>(B::K(0)); }, "Sin(Null)"},
        {[] { return Make<CExpFunction<T>>(B::K(2)); }, "Exp(Const[2])"},
        {[] { return Make<CPolynom2Function<T>>(T(4), T(0), T(0)); }, "Const[4]"},
        {[] { return Make<CPolynom2Function<T>>(T(4), T(3), T(0)); }, "Polynom1[3, 4]"},
        {[] { return Make<CPolynom2Function<T>>(T(0), T(0), T(0)); }, "Null"},
        {[] { return Make<CPolynom1Function<T>>(T(0), T(0)); }, "Null"},
        {[] { return Make<CPolynom1Function<T>>(T(7), T(0)); }, "Const[7]"},
        {[] { return Make<CMulFunction<T>>(Make<CCosFunction<T>>(Make<CFloor1Function<T>>()), B::Null()); }, "Null"},
    };
    for (const Row& row : rows) {
        const auto f = row.build();
        const std::string before = f->Dump();
        SCOPED_TRACE(before);
        EXPECT_EQ(f->Clone(true)->Dump(), row.folded);
        // The plain copy must repeat the dump exactly, and neither copy may change f.
        const auto copy = f->Clone(false);
        EXPECT_EQ(copy->Dump(), before);
        EXPECT_EQ(f->Dump(), before);
    }
    // Folding keeps the operands it does not evaluate, so the texts still show sin(0) and x+0.
    EXPECT_EQ(Make<CSinFunction<T>>(B::K(0))->Clone(true)->GetString(), "sin(0)");
    EXPECT_EQ(Make<CAddFunction<T>>(B::Null(), B::X())->Clone(true)->GetString(), "x+0");
}

// Each node's derivative is checked against the exact tree it builds, and then by value for a few
// chains.
TYPED_TEST(FunctionNodeTest, DerivativeStructure) {
    using T = TypeParam;
    using B = Tree<T>;
    struct Row {
        std::function<FunctionPtr<T>()> build;
        const char* derivative;
    };
    // Trees are as built, before any simplifying: Mul(2, x) gives the product rule's 2*1 + 0*x,
    // and Sin(2x) gives cos(2x) times the inner derivative. 2^sin(x) gives 2^sin(x) times ln 2
    // (0.693147) times cos(x). Polynom2 dumps its coefficients from x^2 down, so Polynom2[-1, 0,
    // 1] under the arcsine's derivative is 1 - x^2.
    const Row rows[] = {
        {[] { return B::X(); }, "Const[1]"},
        {[] { return B::K(5); }, "Null"},
        {[] { return Make<CPolynom2Function<T>>(T(1), T(2), T(3)); }, "Polynom1[6, 2]"},
        {[] { return Make<CPolynom2Function<T>>(T(7), T(0), T(0)); }, "Null"},
        {[] { return Make<CPolynom1Function<T>>(T(7), T(3)); }, "Const[3]"},
        {[] { return Make<CSqr1Function<T>>(); }, "Polynom1[2, 0]"},
        {[] { return Make<CCos1Function<T>>(); }, "Neg(Sin1)"},
        {[] { return Make<CAbs1Function<T>>(); }, "Sign1"},
        {[] { return Make<CAsin1Function<T>>(); }, "DivL0[1](Sqrt(Polynom2[-1, 0, 1]))"},
        {[] { return Make<CGamma1Function<T>>(); }, "Null"},
        {[] { return Make<CGammaFunction<T>>(Make<CAdd0Function<T>>(B::X(), T(1))); }, "Null"},
        {[] { return Make<CMulFunction<T>>(B::K(2), B::X()); },
         "Add(Mul(Const[2], Const[1]), Mul(Null, Identity))"},
        {[] { return Make<CSinFunction<T>>(Make<CMul0Function<T>>(B::X(), T(2))); },
         "Mul(Cos(Mul0[2](Identity)), Mul0[2](Const[1]))"},
        {[] { return Make<CSinFunction<T>>(Make<CFloor1Function<T>>()); }, "Mul(Cos(Floor1), Null)"},
        {[] { return Make<CExpFunction<T>>(B::K(2)); }, "Mul(Exp(Const[2]), Null)"},
        {[] { return Make<CExpFunction<T>>(B::Null()); }, "Null"},
        {[] { return Make<CPowerR0Function<T>>(Make<CSin1Function<T>>(), T(1)); }, "Cos1"},
        {[] { return Make<CPowerR0Function<T>>(Make<CSin1Function<T>>(), T(0)); }, "Null"},
        {[] { return Make<CPowerR0Function<T>>(Make<CSin1Function<T>>(), T(3)); },
         "Mul0[3](Mul(PowerR0[2](Sin1), Cos1))"},
        {[] { return Make<CAdd0Function<T>>(Make<CSin1Function<T>>(), T(5)); }, "Cos1"},
        {[] { return Make<CSubR0Function<T>>(Make<CSin1Function<T>>(), T(5)); }, "Cos1"},
        {[] { return Make<CSubL0Function<T>>(Make<CSin1Function<T>>(), T(5)); }, "Neg(Cos1)"},
        {[] { return Make<CAddFunction<T>>(B::K(1), B::K(2)); }, "Null"},
        {[] { return Make<CPowerL0Function<T>>(Make<CSin1Function<T>>(), T(2)); },
         "Mul(PowerL0[2](Sin1), Mul0[0.693147](Cos1))"},
    };
    for (const Row& row : rows) {
        const auto f = row.build();
        const std::string before = f->Dump();
        SCOPED_TRACE(before);
        auto d = f->Derive();
        EXPECT_EQ(d->Dump(), row.derivative);
        EXPECT_EQ(f->Dump(), before);
        // f must keep its dump both while the derivative exists and after the derivative is
        // destroyed.
        d.reset();
        EXPECT_EQ(f->Dump(), before);
    }
    // Simplifying the product rule's tree leaves Const[2].
    EXPECT_EQ(Make<CMulFunction<T>>(B::K(2), B::X())->Derive()->Clone(true)->Dump(), "Const[2]");
    // The square's derivative prints as 2*x+0, and deriving it again yields Const[2].
    EXPECT_EQ(Make<CSqr1Function<T>>()->Derive()->GetString(), "2*x+0");
    EXPECT_EQ(Make<CSqr1Function<T>>()->Derive()->Derive()->Dump(), "Const[2]");
    EXPECT_EQ(Make<CCos1Function<T>>()->Derive()->GetString(), "-sin(x)");
    // The derivative of sqrt(x) is 1 / (2 sqrt(x)), which is 0.25 at 4.
    EXPECT_TRUE(Close(Make<CSqrt1Function<T>>()->Derive()->Evaluate(T(4)), 0.25));
    // (2x)^2 = 4x^2 has derivative 8x, which is 16 at 2.
    EXPECT_TRUE(Close(Make<CSqrFunction<T>>(Make<CMul0Function<T>>(B::X(), T(2)))->Derive()->Evaluate(T(2)), 16));
    // DivL0(x, 3) is 3 / x, whose derivative -3 / x^2 is -0.75 at 2.
    EXPECT_TRUE(Close(Make<CDivL0Function<T>>(B::X(), T(3))->Derive()->Evaluate(T(2)), -0.75));
    // atan(2x) has derivative 2 / (1 + 4x^2), which is 2 / 5 = 0.4 at 1.
    EXPECT_TRUE(Close(Make<CAtanFunction<T>>(Make<CMul0Function<T>>(B::X(), T(2)))->Derive()->Evaluate(T(1)), 0.4));
}

// Each node's text and TeX are pinned. Leaf nodes such as Sin1 print a plain (x) in TeX where the
// node with an argument uses \left(x\right), and the leaf exp gives e^x against e^{x}. Sub puts
// parentheses around both sides in text but not in TeX, and a constant prints with six significant
// digits, 3.14159265 as 3.14159.
TYPED_TEST(FunctionNodeTest, FixedTexts) {
    using T = TypeParam;
    using B = Tree<T>;
    struct Row {
        std::function<FunctionPtr<T>()> build;
        const char* text;
        const char* tex;
    };
    const Row rows[] = {
        {[] { return Make<CAbs1Function<T>>(); }, "abs(x)", "\\left\\|x\\right\\|"},
        {[] { return Make<CAcos1Function<T>>(); }, "Acos(x)", "\\arccos(x)"},
        {[] { return Make<CAsin1Function<T>>(); }, "Asin(x)", "\\arcsin(x)"},
        {[] { return Make<CAtan1Function<T>>(); }, "Atan(x)", "\\arctan(x)"},
        {[] { return Make<CCeil1Function<T>>(); }, "ceil(x)", "\\mathop{\\rm ceil}(x)"},
        {[] { return Make<CCos1Function<T>>(); }, "cos(x)", "\\cos(x)"},
        {[] { return Make<CCosh1Function<T>>(); }, "cosh(x)", "\\cosh(x)"},
        {[] { return Make<CCot1Function<T>>(); }, "cot(x)", "\\cot(x)"},
        {[] { return Make<CCoth1Function<T>>(); }, "coth(x)", "\\coth(x)"},
        {[] { return Make<CExp1Function<T>>(); }, "exp(x)", "e^x"},
        {[] { return Make<CFloor1Function<T>>(); }, "floor(x)", "\\mathop{\\rm floor}(x)"},
        {[] { return Make<CGamma1Function<T>>(); }, "Gamma(x)", "\\Gamma\\left(x\\right)"},
        {[] { return Make<CLog1Function<T>>(); }, "log(x)", "\\ln\\left(x\\right)"},
        {[] { return Make<CLog101Function<T>>(); }, "lg(x)", "\\lg\\left(x\\right)"},
        {[] { return Make<CSign1Function<T>>(); }, "sign(x)", "\\mathop{\\rm sign}(x)"},
        {[] { return Make<CSin1Function<T>>(); }, "sin(x)", "\\sin(x)"},
        {[] { return Make<CSinh1Function<T>>(); }, "sinh(x)", "\\sinh(x)"},
        {[] { return Make<CSqr1Function<T>>(); }, "x^2", "x^2"},
        {[] { return Make<CSqrt1Function<T>>(); }, "sqrt(x)", "\\sqrt\\left(x\\right)"},
        {[] { return Make<CTan1Function<T>>(); }, "tan(x)", "\\tan(x)"},
        {[] { return Make<CTanh1Function<T>>(); }, "tanh(x)", "\\tanh(x)"},
        {[] { return Make<CAbsFunction<T>>(B::X()); }, "abs(x)", "\\left\\|x\\right\\|"},
        {[] { return Make<CAcosFunction<T>>(B::X()); }, "Acos(x)", "\\arccos\\left(x\\right)"},
        {[] { return Make<CAsinFunction<T>>(B::X()); }, "Asin(x)", "\\arcsin\\left(x\\right)"},
        {[] { return Make<CAtanFunction<T>>(B::X()); }, "Atan(x)", "\\arctan\\left(x\\right)"},
        {[] { return Make<CCeilFunction<T>>(B::X()); }, "ceil(x)", "\\mathop{\\rm ceil}\\left(x\\right)"},
        {[] { return Make<CCosFunction<T>>(B::X()); }, "cos(x)", "\\cos\\left(x\\right)"},
        {[] { return Make<CCoshFunction<T>>(B::X()); }, "cosh(x)", "\\cosh\\left(x\\right)"},
        {[] { return Make<CCotFunction<T>>(B::X()); }, "cot(x)", "\\cot\\left(x\\right)"},
        {[] { return Make<CCothFunction<T>>(B::X()); }, "coth(x)", "\\coth\\left(x\\right)"},
        {[] { return Make<CExpFunction<T>>(B::X()); }, "exp(x)", "e^{x}"},
        {[] { return Make<CFloorFunction<T>>(B::X()); }, "floor(x)", "\\mathop{\\rm floor}\\left(x\\right)"},
        {[] { return Make<CGammaFunction<T>>(B::X()); }, "Gamma(x)", "\\Gamma\\left(x\\right)"},
        {[] { return Make<CLogFunction<T>>(B::X()); }, "log(x)", "\\ln\\left(x\\right)"},
        {[] { return Make<CLog10Function<T>>(B::X()); }, "lg(x)", "\\lg\\left(x\\right)"},
        {[] { return Make<CSignFunction<T>>(B::X()); }, "sign(x)", "\\mathop{\\rm sign}\\left(x\\right)"},
        {[] { return Make<CSinFunction<T>>(B::X()); }, "sin(x)", "\\sin\\left(x\\right)"},
        {[] { return Make<CSinhFunction<T>>(B::X()); }, "sinh(x)", "\\sinh\\left(x\\right)"},
        {[] { return Make<CSqrFunction<T>>(Make<CSin1Function<T>>()); }, "sqr(sin(x))",
         "\\sqr\\left(\\sin(x)\\right)"},
        {[] { return Make<CSqrtFunction<T>>(B::X()); }, "sqrt(x)", "\\sqrt\\left(x\\right)"},
        {[] { return Make<CTanFunction<T>>(B::X()); }, "tan(x)", "\\tan\\left(x\\right)"},
        {[] { return Make<CTanhFunction<T>>(B::X()); }, "tanh(x)", "\\tanh\\left(x\\right)"},
        {[] { return Make<CPolynom1Function<T>>(T(-3), T(2)); }, "2*x+-3", "2x+-3"},
        {[] { return Make<CPolynom2Function<T>>(T(0), T(0), T(1)); }, "1*x^2+0*x+0", "1x^2+0x+0"},
        {[] { return Make<CPolynom2Function<T>>(T(-1), T(0), T(1)); }, "1*x^2+0*x+-1", "1x^2+0x+-1"},
        {[] { return Make<CPowerR0Function<T>>(Make<CAddFunction<T>>(B::X(), B::K(1)), T(2)); }, "x+1^2", "x+1^2"},
        {[] { return Make<CSubFunction<T>>(B::X(), B::K(1)); }, "(x)-(1)", "x-1"},
        {[] { return Make<CPowerL0Function<T>>(Make<CSinFunction<T>>(B::X()), T(2)); }, "2^(sin(x))",
         "2^{sin(x)}"},
        {[] { return B::K(3.14159265); }, "3.14159", "3.14159"},
        {[] { return B::Null(); }, "0", "0"},
    };
    for (const Row& row : rows) {
        const auto f = row.build();
        // The dump in the message shows which node a wrong text came from.
        EXPECT_EQ(f->GetString(), row.text) << f->Dump();
        EXPECT_EQ(f->GetTeX(), row.tex) << f->Dump();
    }
}

TYPED_TEST(FunctionNodeTest, NumericServices) {
    using T = TypeParam;
    using B = Tree<T>;
    const auto square = Make<CSqr1Function<T>>();
    // Derivative(x, order, h) matches a forward difference: for x^2 at 3, order 1 gives ((3.001)^2
    // - 9) / 0.001 = 6.001, order 0 gives the value 9, and a negative order gives NaN.
    EXPECT_TRUE(Close(square->Derivative(T(3), 0, T(0.001)), 9));
    EXPECT_TRUE(Close(square->Derivative(T(3), 1, T(0.001)), 6.001, 1e-9));
    EXPECT_TRUE(Close(square->Derivative(T(3), 2, T(0.001)), 2, 1e-6));
    EXPECT_TRUE(Close(square->Derivative(T(3), 3, T(0.01)), 0, 1e-6));
    EXPECT_TRUE(std::isnan(square->Derivative(T(3), -1, T(0.001))));

    const auto minusTwo = Make<CSubR0Function<T>>(Make<CSqr1Function<T>>(), T(2));
    // Root starts at x0 = 1 and must reach sqrt(2), the root of x^2 - 2, within 1e-12.
    EXPECT_TRUE(Close(minusTwo->Root(T(1), T(1e-12)), std::sqrt(2.0), 1e-12));
    EXPECT_EQ(minusTwo->Root(T(3), T(10)), 3);  // already close enough: x0 unchanged
    // No root: the iteration gives up instead of running for ever.
    const auto plusOne = Make<CAdd0Function<T>>(Make<CSqr1Function<T>>(), T(1));
    EXPECT_TRUE(std::isnan(plusOne->Root(T(1), T(1e-12))));

    const auto linear = Make<CPolynom1Function<T>>(T(1), T(2));  // 2x + 1
    // 2x + 1 integrates to x^2 + x, which is 12 over [0, 3]. The trapezoid rule is exact on a
    // line, so 1 and 7 intervals agree, and swapped bounds flip the sign.
    EXPECT_TRUE(Close(linear->IntegralTrapez(T(0), T(3), 1), 12));
    EXPECT_TRUE(Close(linear->IntegralTrapez(T(0), T(3), 7), 12));
    EXPECT_TRUE(Close(linear->IntegralTrapez(T(3), T(0), 7), -12));
    const auto cubic = Make<CPowerR0Function<T>>(B::X(), T(3));
    // Simpson's rule is exact on cubics: x^3 over [0, 2] is 2^4 / 4 = 4.
    EXPECT_TRUE(Close(cubic->IntegralSimpson(T(0), T(2), 2), 4));
    EXPECT_TRUE(Close(cubic->IntegralSimpson(T(0), T(2), 3), 4));  // raised to four steps
    EXPECT_TRUE(Close(cubic->IntegralSimpson(T(2), T(0), 4), -4));
    // The rectangle rule samples midpoints: x over [0, 1] in two steps is (0.25 + 0.75) * 0.5 =
    // 0.5, and x^2 in one step is 0.5^2 = 0.25, where left endpoints would give 0.25 and 0.
    EXPECT_TRUE(Close(B::X()->IntegralRect(T(0), T(1), 2), 0.5));
    EXPECT_TRUE(Close(square->IntegralRect(T(0), T(1), 1), 0.25));
    EXPECT_TRUE(Close(B::X()->IntegralRect(T(1), T(0), 2), -0.5));
    // Fewer than one interval gives 0 for every rule.
    for (int n : {0, -1}) {
        EXPECT_EQ(B::X()->IntegralRect(T(0), T(1), n), 0) << n;
        EXPECT_EQ(B::X()->IntegralTrapez(T(0), T(1), n), 0) << n;
        EXPECT_EQ(B::X()->IntegralSimpson(T(0), T(1), n), 0) << n;
    }
}

}  // namespace
