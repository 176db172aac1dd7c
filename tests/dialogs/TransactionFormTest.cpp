// The transaction dialogs without their windows: formula fields, the math-expression dialog, the live
// total, the kind presets, the date and recurrence rules and what OK hands to the caller.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "dialogs/DialogNumbers.h"
#include "dialogs/TransactionForm.h"
#include "dialogs/TransactionMathExpr.h"
#include "platform/Clock.h"

namespace {

using Field = TransactionFormBase::Field;

class ClockFixture : public ::testing::Test {
protected:
    ClockFixture() { tw::SetClockForTesting(&clock); }
    ~ClockFixture() override { tw::SetClockForTesting(nullptr); }
    tw::FixedClock clock{tw::DateTime(2021, 3, 10, 14, 37, 12)};
};

TEST(DialogNumbersTest, FieldsReadTheirLeadingNumberAndNeverAnInfinity) {
    const std::pair<const char*, double> cases[] = {
        {"100*2", 100},  {" 12.5", 12.5}, {"-3e2x", -300}, {".5", 0.5},    {"5.", 5},     {"1e", 1},
        {"abc", 0},      {"", 0},         {"inf", 0},      {"nan", 0},     {"1e999", 0},  {"0x10", 0},
        {"+7,5", 7.5},   {"exp(1)", 0},   {"16.2500", 16.25},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(ReadDialogNumber(text), value) << text;
    EXPECT_EQ(FormatDialogNumber(16.25), "16.2500");
}

TEST_F(ClockFixture, AFieldWhoseValueRoundsToZeroShowsNoMinus) {
    EXPECT_EQ(FormatDialogNumber(-0.00004), "0.0000");
    EXPECT_EQ(FormatDialogNumber(-0.00006), "-0.0001");
    EXPECT_EQ(FormatDialogNumber(1234567.5), "1234567.5000") << "a field's number is never grouped";
    TransactionForm form = TransactionForm::ForNew("Allianz", 12.5, 0);
    form.Open();
    for (const char* formula : {"-u", "q*-0.000001", "u - 0.00004"}) {
        form.EditText(Field::kTaxes, formula);
        form.LeaveField(Field::kTaxes);
        EXPECT_EQ(form.Text(Field::kTaxes), "0.0000") << formula;
    }
}

// A number field takes a finite decimal number and nothing else. Either decimal mark reads as one where
// that is all it can be; a mark that may group thousands, or two marks, leave the number unread, so a
// field never counts as a value other than the one it shows.
TEST(DialogNumbersTest, AFieldTakesOnlyAFiniteDecimalNumberInEitherMark) {
    const NumberSeparators c{".", ""};
    const NumberSeparators german{",", "."};
    const NumberSeparators english{".", ","};
    const NumberSeparators french{",", "\u202f"};  // groups with a narrow space of several bytes
    // Both marks of two bytes, and both begin with the same byte.
    const NumberSeparators pashto{"\u066b", "\u066c"};
    struct Case {
        const char* text;
        const NumberSeparators* marks;
        std::optional<double> whole;  // the field as a whole, as OK reads it
        double leading;               // what the field counts as while typed
    };
    const Case cases[] = {
        {" 12.75 ", &c, 12.75, 12.75},
        {"12,75", &c, 12.75, 12.75},
        {"12.75", &german, 12.75, 12.75},      // the other mark, two decimals: no group
        {"12,75", &german, 12.75, 12.75},
        {"1,234", &german, 1.234, 1.234},      // the locale's own mark
        {"1.234", &german, std::nullopt, 0},   // thousands or a decimal mark: unknown
        {"1.2345", &german, 1.2345, 1.2345},
        {"1,234", &english, std::nullopt, 0},
        {"1,234", &c, std::nullopt, 0},        // a locale that groups with nothing: still maybe 1234
        {"12,750", &c, std::nullopt, 0},
        {"0,125", &c, 0.125, 0.125},          // no group follows a lone 0, nor nothing
        {"-,125", &c, -0.125, -0.125},
        {"0.125", &german, 0.125, 0.125},
        {"1.234", &french, std::nullopt, 0},
        {"1.234", &c, 1.234, 1.234},           // the locale's own mark
        {"1,5", &c, 1.5, 1.5},
        {"1,2345", &c, 1.2345, 1.2345},
        {"1.5", &french, 1.5, 1.5},
        {"1.2345", &french, 1.2345, 1.2345},
        {"1.234,5", &german, std::nullopt, 0},
        {"1,234.5", &c, std::nullopt, 0},
        {"1.5.x", &c, std::nullopt, 1.5},
        {"-1e3", &c, -1000, -1000},
        {"5.", &c, 5, 5},
        {"nan", &c, std::nullopt, 0},
        {"inf", &c, std::nullopt, 0},
        {"-infinity", &c, std::nullopt, 0},
        {"0x1p3", &c, std::nullopt, 0},
        {"0x10", &c, std::nullopt, 0},
        {"1e999", &c, std::nullopt, 0},
        {"100*2", &c, std::nullopt, 100},
        {"", &c, std::nullopt, 0},
        {"212\u066b9200", &pashto, 212.92, 212.92},
        {" -1\u066b5 ", &pashto, -1.5, -1.5},
        {"1\u066b234", &pashto, 1.234, 1.234},        // the locale's own mark
        {"\u066b5", &pashto, 0.5, 0.5},
        {"1\u066c5", &pashto, std::nullopt, 1},       // the thousands mark is no decimal mark
        {"1\u066c234", &pashto, std::nullopt, 1},
        {"1\xd9", &pashto, std::nullopt, 1},          // half a mark
        {"1\u066b5\u066b3", &pashto, std::nullopt, 0},
        {"1,234", &pashto, std::nullopt, 0},
        {"1.5", &pashto, 1.5, 1.5},
        {"1\u202f234", &french, std::nullopt, 1},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.text);
        EXPECT_EQ(ParseDialogNumber(x.text, *x.marks), x.whole);
        EXPECT_DOUBLE_EQ(ReadDialogNumber(x.text, *x.marks), x.leading);
    }
}

// A formula is read operand by operand: a letter stands only alone, a number reads as a field reads it, and
// the engine's functions and constants keep their names. What is no formula has no value.
TEST(FormulaFieldTest, ALetterIsAWholeOperandAndANumberReadsAsAFieldsNumber) {
    const FormulaLetterValues investment{100, 12.5, 5};
    const FormulaLetterValues account{100, std::nullopt, 3};
    const FormulaLetterValues negative{0, -4, -1};
    const FormulaLetterValues precise{1234567.891, std::nullopt, 0};
    const NumberSeparators c{".", ""};
    const NumberSeparators german{",", "."};
    const NumberSeparators pashto{"\u066b", "\u066c"};
    struct Case {
        const char* formula;
        const FormulaLetterValues* letters;
        const NumberSeparators* marks;
        std::optional<std::string> value;  // nothing: no formula
    };
    const Case cases[] = {
        {"u*q*0.005 + 10", &investment, &c, "16.2500"},
        {"U*2", &investment, &c, "200.0000"},  // upper case counts
        {"u*0,5", &investment, &c, "50.0000"},  // either decimal mark
        {"u+u+u+u+u+u+u+u+u+u+u+u", &investment, &c, "1200.0000"},
        {"q^2-t", &negative, &c, "17.0000"},  // a negative number stays one operand
        {"u*1000", &precise, &c, "1234567891.0000"},  // a letter is its number to the last digit
        {"-u*-q + +t", &investment, &c, "1255.0000"},
        {" ( u + q ) * 2 ", &investment, &c, "225.0000"},
        {"[u+t]/{2}", &investment, &c, "52.5000"},
        {"1e1*q", &investment, &c, "125.0000"},
        {"u*2.5E-2", &investment, &c, "2.5000"},
        {"sqrt(u)", &investment, &c, "10.0000"},  // a function's name is no letter
        {"SQRT (u)+Tan(0)", &investment, &c, "10.0000"},
        {"pi*u", &investment, &c, "314.1593"},
        {"2*u+t", &account, &c, "203.0000"},
        {"1,234*q", &investment, &german, "15,4250"},  // the locale's own mark
        {"u*0\u066b5", &investment, &pashto, "50\u066b0000"},
        // A letter joined to a digit, a mark or a letter, or beside an operand; a number the field refuses.
        {"2q", &investment, &c, std::nullopt},
        {"12u", &investment, &c, std::nullopt},
        {"q2", &investment, &c, std::nullopt},
        {"uq", &investment, &c, std::nullopt},
        {"u.5", &investment, &c, std::nullopt},
        {"2 q", &investment, &c, std::nullopt},
        {"u(2)", &investment, &c, std::nullopt},
        {"tax", &investment, &c, std::nullopt},
        {"sqrtu", &investment, &c, std::nullopt},
        {"sqrt u", &investment, &c, std::nullopt},
        {"u*x", &investment, &c, std::nullopt},  // the engine's variable is no operand here
        {"2e*q", &investment, &c, std::nullopt},
        {"1,234*q", &investment, &c, std::nullopt},  // 1.234 or 1234
        {"u*1e999", &investment, &c, std::nullopt},
        {"u*0x10", &investment, &c, std::nullopt},
        {"u*1\u066c5", &investment, &pashto, std::nullopt},  // the thousands mark
        {"2*q+t", &account, &c, std::nullopt},  // q is no letter of the cash-account dialog
        {"(t", &investment, &c, std::nullopt},
        {"t)", &investment, &c, std::nullopt},
        {"u*", &investment, &c, std::nullopt},
        {"*u", &investment, &c, std::nullopt},
        {"u*()", &investment, &c, std::nullopt},
        {"u%", &investment, &c, std::nullopt},
        {"", &investment, &c, std::nullopt},
    };
    for (const Case& x : cases) {
        EXPECT_EQ(FieldFormula(x.formula, x.letters->q.has_value(), *x.marks).Evaluate(*x.letters), x.value)
            << x.formula;
    }

    const FieldFormula formula("Q*sqrt(t)", true, c);
    EXPECT_TRUE(formula.Names(1) && formula.Names(2));
    EXPECT_FALSE(formula.Names(0)) << "the u of no function name";
    EXPECT_FALSE(FieldFormula("100*2", true, c).NamesALetter());
}

TEST(FormulaFieldTest, MathExpressionDialogEvaluatesWhileTypedAndAppliesOnlyANumber) {
    TransactionMathExprForm form;
    form.u = "10.0000";
    form.q = "2.0000";
    form.t = "1.0000";
    form.Open();
    EXPECT_EQ(form.Result(), "");
    EXPECT_FALSE(form.CanApply()) << "an empty result never becomes 0";
    form.SetExpression("5+5");
    EXPECT_EQ(form.Result(), "10.0000") << "no letter needed here";
    form.SetExpression("u*q+t");
    EXPECT_EQ(form.Result(), "21.0000");
    EXPECT_EQ(form.AppliedValue(), 21.0);
    for (const char* noFormula : {"2q", "12u", "1,234*q", "2 q", "1/(u-10)", "0/0*q"}) {
        form.SetExpression(noFormula);
        EXPECT_EQ(form.Result(), "") << noFormula;
        EXPECT_FALSE(form.CanApply()) << noFormula;
    }
    form.SetExpression("u*2");
    EXPECT_EQ(form.Result(), "20.0000") << "the letter of the field the result goes to is a value shown here";
    form.SetExpression("");
    EXPECT_EQ(form.Result(), "");
}

TEST_F(ClockFixture, FieldLeftWithAFormulaShowsItsValueAndTheTotalFollows) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 12.5, 0);
    form.Open();
    form.EditText(Field::kUnits, "100");
    form.EditText(Field::kTaxes, "u*q*0.005 + 10");
    EXPECT_EQ(form.Number(Field::kTaxes), 0) << "a formula counts as its leading number until evaluated";
    form.LeaveField(Field::kTaxes);
    EXPECT_EQ(form.Text(Field::kTaxes), "16.2500");
    EXPECT_EQ(form.Text(Field::kUnits), "100.0000") << "a field that reads whole shows its number again";
    EXPECT_EQ(form.TotalText(), "-1266.25");

    form.EditText(Field::kUnits, "100*2");
    form.LeaveField(Field::kUnits);
    EXPECT_EQ(form.Text(Field::kUnits), "100*2");
    EXPECT_EQ(form.Number(Field::kUnits), 100);
}

// OK stores what the fields show: a field that holds no number keeps the dialog open, and one typed
// with the other decimal mark is stored as shown.
TEST_F(ClockFixture, OkTakesOnlyFieldsThatShowANumber) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 20, 0);
    form.Open();
    form.EditText(Field::kUnits, "100*2");
    form.EditText(Field::kQuotation, "12,75");
    EXPECT_FALSE(form.Accept(std::nullopt));
    EXPECT_EQ(form.FieldWithoutNumber(), Field::kUnits);
    form.EditText(Field::kUnits, "100");
    form.EditText(Field::kTaxes, "nan");
    EXPECT_FALSE(form.Accept(std::nullopt));
    EXPECT_EQ(form.FieldWithoutNumber(), Field::kTaxes);
    form.EditText(Field::kTaxes, "u*0.01");
    EXPECT_TRUE(form.Accept(Field::kTaxes));  // the focused formula is evaluated first
    EXPECT_EQ(form.ToTransaction().m_dQuotation, 12.75);
    EXPECT_EQ(form.ToTransaction().m_dTaxes, 1);

    AccountTransactionForm account = AccountTransactionForm::ForNew(0);
    account.Open();
    account.EditText(Field::kQuotation, "not a field of this dialog");
    account.EditText(Field::kUnits, "0x10");
    EXPECT_FALSE(account.Accept(std::nullopt));
    EXPECT_EQ(account.FieldWithoutNumber(), Field::kUnits);
}

// Finite figures whose total is no finite number: the total shows nothing, and OK refuses with "Please enter a
// smaller number." and names the field of the largest figure (the first of equals), for every kind of both
// dialogs; a total at the end of the range of double is taken.
TEST_F(ClockFixture, OkRefusesFiguresWhoseTotalIsNoFiniteNumber) {
    struct Case {
        bool account;
        int kind;
        const char* units;
        const char* quotation;
        const char* taxes;
        std::optional<Field> named;  // none: OK takes them
    };
    const Case cases[] = {
        {false, CTransaction::kDividend, "1e308", "2", "0", Field::kUnits},
        {false, CTransaction::kBuy, "2", "1e308", "0", Field::kQuotation},
        {false, CTransaction::kBuy, "1", "1e308", "1e308", Field::kQuotation},
        {false, CTransaction::kSell, "1e308", "1", "-1e308", Field::kUnits},
        {false, CTransaction::kSell, "-1e300", "1e10", "0", Field::kUnits},
        {false, CTransaction::kDividend, "1", "-1.5e308", "1e308", Field::kQuotation},
        {false, CTransaction::kBuy, "1e154", "1e154", "0", std::nullopt},
        {false, CTransaction::kSell, "1.7e308", "1", "0", std::nullopt},
        {true, CTransaction::kBuy, "1e308", "", "-1e308", Field::kUnits},
        {true, CTransaction::kSell, "1.7e308", "", "1e308", Field::kUnits},
        {true, CTransaction::kDividend, "1", "", "-1.7976931348623157e308", std::nullopt},
        {true, CTransaction::kSell, "-1e308", "", "-1.7e308", Field::kTaxes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.units << " " << c.quotation << " " << c.taxes);
        const CTransaction t(c.kind, tw::DateTime(2021, 3, 1, 10, 0, 0), 0, 0, 0, 0, false, tw::DateTime(), "");
        TransactionForm investment = TransactionForm::ForEdit(t, "BASF", 0, 0);
        AccountTransactionForm account = AccountTransactionForm::ForEdit(t, 0);
        TransactionFormBase& form = c.account ? static_cast<TransactionFormBase&>(account) : investment;
        form.Open();
        form.EditText(Field::kUnits, c.units);
        form.EditText(Field::kQuotation, c.quotation);
        form.EditText(Field::kTaxes, c.taxes);
        EXPECT_EQ(form.Accept(Field::kUnits), !c.named);
        if (c.named) {
            EXPECT_EQ(form.TotalText(), "");
            ASSERT_TRUE(form.Refused());
            EXPECT_EQ(form.Refused()->field, *c.named);
            EXPECT_EQ(form.Refused()->message, "Please enter a smaller number.");
        } else {
            EXPECT_FALSE(form.Refused());
            EXPECT_TRUE(std::isfinite(form.Total()));
            EXPECT_NE(form.TotalText(), "");
        }
    }
    // A field that shows no number is named first, as before.
    TransactionForm form = TransactionForm::ForNew("BASF", 1e308, 0);
    form.Open();
    form.EditText(Field::kUnits, "2");
    form.EditText(Field::kTaxes, "abc");
    EXPECT_FALSE(form.Accept(std::nullopt));
    ASSERT_TRUE(form.Refused());
    EXPECT_EQ(form.Refused()->field, Field::kTaxes);
    EXPECT_EQ(form.Refused()->message, "Please enter a number.");
}

// Evaluating a formula rewrites that field and the fields that read whole; a field that shows no number
// keeps what the user typed, so that OK refuses it rather than store its leading number or 0. Enter in the
// formula field, leaving it before OK, and Apply of the math-expression dialog all evaluate. (The formulas
// name no field that shows no number, which they would wait for, see below, nor their own; so in the
// cash-account dialog, whose taxes can name only the amount or themselves, only the math-expression
// dialog works out a value here.)
TEST_F(ClockFixture, AFieldThatShowsNoNumberKeepsItsTextThroughAnEvaluationAndOkRefusesIt) {
    enum Path { kEnter, kLeaveThenOk, kMathExprThenOk };
    const auto evaluateAndAccept = [](TransactionFormBase& form, Path path) {
        if (path == kEnter) return form.Accept(Field::kTaxes);
        if (path == kLeaveThenOk) {
            form.LeaveField(Field::kTaxes);
        } else {
            TransactionMathExprForm mathExpr = form.MathExprFor(Field::kTaxes);
            mathExpr.SetExpression("5-3");
            form.FinishMathExpr(Field::kTaxes, mathExpr, true);
        }
        return form.Accept(std::nullopt);
    };
    for (const char* units : {"100*2", "12 500", "1,234.5", "1.234,5"}) {
        for (const Path path : {kEnter, kLeaveThenOk, kMathExprThenOk}) {
            SCOPED_TRACE(std::string(units) + " path " + std::to_string(path));
            TransactionForm investment = TransactionForm::ForNew("ACME", 20, 0);
            AccountTransactionForm account = AccountTransactionForm::ForNew(0);
            for (TransactionFormBase* form : {static_cast<TransactionFormBase*>(&investment),
                                              static_cast<TransactionFormBase*>(&account)}) {
                form->Open();
                form->EditText(Field::kUnits, units);
                if (form == &account && path != kMathExprThenOk) continue;
                form->EditText(Field::kTaxes, "q*0+2");
                EXPECT_FALSE(evaluateAndAccept(*form, path));
                EXPECT_EQ(form->FieldWithoutNumber(), Field::kUnits);
                EXPECT_EQ(form->Text(Field::kUnits), units);
                EXPECT_EQ(form->Text(Field::kTaxes), "2.0000");
            }
        }
    }
}

// A formula whose value is no finite number keeps its text, as a waiting formula does, instead of showing
// "inf" or "-nan": by Enter in it, by leaving it before OK, and the math-expression dialog has no result to
// apply. OK refuses and names its field; once the fields give the formula a finite value, it gives that.
// A value near the end of the range of double is a number like any other.
TEST_F(ClockFixture, AFormulaWhoseValueIsNoFiniteNumberKeepsItsTextAndOkNamesItsField) {
    struct Case {
        bool account;
        Field field;
        const char* formula;
        std::optional<double> value;  // nothing: no finite value; units 5, quotation 20, taxes 1
    };
    const Case cases[] = {
        {false, Field::kTaxes, "q/0", std::nullopt},              // inf
        {false, Field::kTaxes, "0/0*q", std::nullopt},            // nan
        {false, Field::kUnits, "-q/(t-1)", std::nullopt},         // -inf
        {false, Field::kQuotation, "u*1e300*1e300", std::nullopt},  // finite in the engine, beyond a double
        {true, Field::kUnits, "sqrt(0-t)", std::nullopt},         // nan
        {true, Field::kTaxes, "-u/0", std::nullopt},
        {false, Field::kTaxes, "q*1e300*8e6", 1.6e308},           // a double still
        {true, Field::kUnits, "t*1e300", 1e300},
    };
    enum Path { kEnter, kLeaveThenOk, kMathExprThenOk };
    for (const Case& c : cases) {
        for (const Path path : {kEnter, kLeaveThenOk, kMathExprThenOk}) {
            SCOPED_TRACE(std::string(c.formula) + " path " + std::to_string(path));
            TransactionForm investment = TransactionForm::ForNew("ACME", 20, 0);
            AccountTransactionForm account = AccountTransactionForm::ForNew(0);
            TransactionFormBase& form = c.account ? static_cast<TransactionFormBase&>(account) : investment;
            form.Open();
            form.EditText(Field::kUnits, "5");
            form.EditText(Field::kTaxes, "1");
            if (path == kMathExprThenOk) {
                TransactionMathExprForm mathExpr = form.MathExprFor(c.field);
                mathExpr.SetExpression(c.formula);
                EXPECT_EQ(mathExpr.CanApply(), c.value.has_value());
                if (c.value) {
                    EXPECT_DOUBLE_EQ(mathExpr.AppliedValue().value_or(0), *c.value);
                } else {
                    EXPECT_EQ(mathExpr.Result(), "") << "neither \"inf\" nor \"-nan\"";
                }
                const double before = form.Number(c.field);
                form.FinishMathExpr(c.field, mathExpr, true);
                EXPECT_TRUE(form.Accept(std::nullopt)) << "the field keeps its number";
                EXPECT_DOUBLE_EQ(form.Number(c.field), c.value.value_or(before)) << "Apply puts nothing else in";
                continue;
            }
            form.EditText(c.field, c.formula);
            if (path == kLeaveThenOk) {
                form.LeaveField(c.field);
                if (!c.value) {
                    EXPECT_EQ(form.Text(c.field), c.formula);
                }
            }
            const bool taken = form.Accept(path == kEnter ? std::optional(c.field) : std::nullopt);
            EXPECT_EQ(taken, c.value.has_value());
            if (c.value) {
                EXPECT_DOUBLE_EQ(form.Number(c.field), *c.value);
                EXPECT_EQ(ParseDialogNumber(form.Text(c.field)), form.Number(c.field)) << "it shows what it holds";
            } else {
                EXPECT_EQ(form.Text(c.field), c.formula);
                EXPECT_EQ(form.FieldWithoutNumber(), c.field);
                EXPECT_EQ(form.TotalText(), "") << "no total from the formula's leading number";
            }
        }
    }

    // The fields give the formula a finite value: any field left, or OK, works it out.
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter in the units" : "units left, then OK");
        TransactionForm form = TransactionForm::ForNew("ACME", 20, 0);
        form.Open();
        form.EditText(Field::kUnits, "5");
        form.EditText(Field::kTaxes, "1/(u-5)");
        EXPECT_FALSE(form.Accept(Field::kTaxes));
        EXPECT_EQ(form.Text(Field::kTaxes), "1/(u-5)");
        form.EditText(Field::kUnits, "7");
        if (!enter) {
            form.LeaveField(Field::kUnits);
            EXPECT_EQ(form.Text(Field::kTaxes), "0.5000");
        }
        EXPECT_TRUE(form.Accept(enter ? std::optional(Field::kUnits) : std::nullopt));
        EXPECT_EQ(form.ToTransaction().m_dTaxes, 0.5);
    }
}

// A letter brings in the other field's number, never its text: a formula over a field that still shows a
// formula waits for it, and fields full of each other's letters cannot multiply each other.
TEST_F(ClockFixture, ALetterStandsForTheOtherFieldsNumberNeverItsText) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 0, 0);
    form.Open();
    form.EditText(Field::kUnits, "2*3");
    form.LeaveField(Field::kUnits);  // no letter: stays as typed
    form.EditText(Field::kTaxes, "u*10");
    form.LeaveField(Field::kTaxes);
    EXPECT_EQ(form.Text(Field::kTaxes), "u*10") << "not 20 from the leading number of 2*3";
    EXPECT_EQ(form.Text(Field::kUnits), "2*3") << "a field that shows no number keeps its text";

    std::string manyT = "t";
    std::string manyU = "u";
    for (int i = 0; i < 150; ++i) {
        manyT += "+t";
        manyU += "*u";
    }
    form.EditText(Field::kUnits, manyT);
    form.EditText(Field::kTaxes, manyU + "+7");
    form.LeaveField(Field::kUnits);
    form.LeaveField(Field::kTaxes);
    EXPECT_EQ(form.Text(Field::kUnits), manyT);
    EXPECT_EQ(form.Text(Field::kTaxes), manyU + "+7");
    EXPECT_EQ(form.FieldWithoutNumber(), Field::kUnits) << "formulas that wait for each other: the first";
}

// A formula that names another field whose text does not read whole is not worked out from that field's
// leading number: it keeps its text, OK refuses for the field that shows no number, and once that field is
// corrected (and left, Enter in it, or Apply of the math-expression dialog on it) the formula gives its value.
TEST_F(ClockFixture, AFormulaOverAFieldThatShowsNoNumberWaitsForIt) {
    struct Case {
        bool account;
        Field named;
        const char* shown;  // the named field's text, which shows no number
        Field formulaField;
        const char* formula;
        const char* corrected;
        double value;  // the formula's value after the correction; the quotation is 20
    };
    const Case cases[] = {
        {false, Field::kUnits, "100*2", Field::kTaxes, "u*q*0.01", "200", 40},
        {false, Field::kUnits, "1,000", Field::kTaxes, "u*q*0.0025 + 5", "1000", 55},  // 1,000 may be 1 or 1000
        {false, Field::kUnits, "100*2", Field::kTaxes, "U*0.5", "4", 2},
        {false, Field::kQuotation, "abc", Field::kUnits, "q*8", "2.5", 20},
        {false, Field::kTaxes, "nan", Field::kQuotation, "100-t", "1", 99},
        {true, Field::kUnits, "100*2", Field::kTaxes, "u*0.01", "300", 3},
        {true, Field::kTaxes, "1,234", Field::kUnits, "1000-t", "4", 996},
    };
    enum Refusal { kEnterInTheFormula, kLeaveThenOk };
    enum Correction { kEnterInTheField, kLeaveTheField, kApplyMathExpr };
    for (const Case& c : cases) {
        for (const Refusal refusal : {kEnterInTheFormula, kLeaveThenOk}) {
            for (const Correction correction : {kEnterInTheField, kLeaveTheField, kApplyMathExpr}) {
                SCOPED_TRACE(std::string(c.formula) + " over " + c.shown + ", refusal " + std::to_string(refusal) +
                             ", correction " + std::to_string(correction));
                TransactionForm investment = TransactionForm::ForNew("ACME", 20, 0);
                AccountTransactionForm account = AccountTransactionForm::ForNew(0);
                TransactionFormBase& form = c.account ? static_cast<TransactionFormBase&>(account) : investment;
                form.Open();
                form.EditText(c.named, c.shown);
                form.EditText(c.formulaField, c.formula);
                if (refusal == kLeaveThenOk) form.LeaveField(c.formulaField);
                EXPECT_FALSE(form.Accept(refusal == kEnterInTheFormula ? std::optional(c.formulaField) : std::nullopt));
                EXPECT_EQ(form.Text(c.formulaField), c.formula);
                EXPECT_EQ(form.Text(c.named), c.shown);
                EXPECT_EQ(form.FieldWithoutNumber(), c.named);

                if (correction == kApplyMathExpr) {
                    TransactionMathExprForm mathExpr = form.MathExprFor(c.named);
                    mathExpr.SetExpression(c.corrected);
                    form.FinishMathExpr(c.named, mathExpr, true);
                } else {
                    form.EditText(c.named, c.corrected);
                    if (correction == kLeaveTheField) form.LeaveField(c.named);
                }
                if (correction != kEnterInTheField) {
                    EXPECT_EQ(form.Text(c.formulaField), FormatDialogNumber(c.value)) << "shown before OK";
                }
                EXPECT_TRUE(form.Accept(correction == kEnterInTheField ? std::optional(c.named) : std::nullopt));
                EXPECT_DOUBLE_EQ(form.Number(c.formulaField), c.value);
            }
        }
    }

    // Formulas that wait for each other: nothing is worked out, and the first of them is to be corrected.
    TransactionForm form = TransactionForm::ForNew("ACME", 20, 0);
    form.Open();
    form.EditText(Field::kUnits, "q*8");
    form.EditText(Field::kQuotation, "t+12");
    form.EditText(Field::kTaxes, "u*0.01");
    EXPECT_FALSE(form.Accept(Field::kTaxes));
    EXPECT_EQ(form.FieldWithoutNumber(), Field::kUnits);
    EXPECT_EQ(form.Text(Field::kTaxes), "u*0.01");
    EXPECT_EQ(form.Text(Field::kUnits), "q*8");
}

// A letter stands only as a whole operand and a number in a formula reads as its field would read it: a
// formula that joins a letter to a digit or a letter, that holds a number its field refuses, or that names
// its own field (whose letter would be the formula itself) is never worked out. It keeps its text, and OK,
// by Enter in it or after leaving it, refuses and names that field.
TEST_F(ClockFixture, AFormulaIsWorkedOutOnlyFromWholeOperands) {
    struct Case {
        bool account;
        Field field;
        const char* formula;
        std::optional<double> value;  // nothing: refused; units 5, quotation 10, taxes 1
    };
    const Case cases[] = {
        {false, Field::kTaxes, "2q", std::nullopt},
        {false, Field::kTaxes, "2Q", std::nullopt},
        {false, Field::kTaxes, "2 q", std::nullopt},
        {false, Field::kUnits, "12u", std::nullopt},
        {false, Field::kUnits, "3*u", std::nullopt},  // its own letter
        {false, Field::kQuotation, "q", std::nullopt},
        {false, Field::kTaxes, "1,234*q", std::nullopt},  // "1,234" alone is refused too
        {false, Field::kQuotation, "t*2e", std::nullopt},
        {true, Field::kTaxes, "2*q+u", std::nullopt},  // no quotation in this dialog
        {true, Field::kUnits, "2t", std::nullopt},
        {true, Field::kTaxes, "t+1", std::nullopt},
        {false, Field::kTaxes, "2*q", 20},
        {false, Field::kTaxes, "(q + 2) * 3", 36},
        {false, Field::kTaxes, "1.234*q", 12.34},
        {false, Field::kQuotation, "sqrt(U*5)", 5},
        {true, Field::kUnits, "-t*3", -3},
    };
    for (const Case& c : cases) {
        for (const bool enter : {true, false}) {
            SCOPED_TRACE(std::string(c.formula) + (enter ? " Enter" : " leave, OK"));
            TransactionForm investment = TransactionForm::ForNew("ACME", 10, 0);
            AccountTransactionForm account = AccountTransactionForm::ForNew(0);
            TransactionFormBase& form = c.account ? static_cast<TransactionFormBase&>(account) : investment;
            form.Open();
            form.EditText(Field::kUnits, "5");
            form.EditText(Field::kTaxes, "1");
            form.EditText(c.field, c.formula);
            if (!enter) form.LeaveField(c.field);
            const bool taken = form.Accept(enter ? std::optional(c.field) : std::nullopt);
            EXPECT_EQ(taken, c.value.has_value());
            if (c.value) {
                EXPECT_DOUBLE_EQ(form.Number(c.field), *c.value);
            } else {
                EXPECT_EQ(form.Text(c.field), c.formula);
                EXPECT_EQ(form.FieldWithoutNumber(), c.field);
            }
        }
    }
}

// A formula that waits for a formula that waits for a field: once the field shows a number, the whole chain
// is worked out at once, whichever of them comes first in the dialog, and the total follows.
TEST_F(ClockFixture, AChainOfWaitingFormulasIsWorkedOutInFullAtOnce) {
    struct Case {
        const char* units;
        const char* quotation;
        double unitsValue, quotationValue;
    };
    const Case chains[] = {
        {"q*8", "t+12", 104, 13},  // the units wait for the quotation, which waits for the taxes
        {"t+12", "u*8", 13, 104},
    };
    enum Correction { kLeave, kEnter, kApplyMathExpr };
    for (const Case& c : chains) {
        for (const Correction correction : {kLeave, kEnter, kApplyMathExpr}) {
            SCOPED_TRACE(std::string(c.units) + ", " + c.quotation + ", correction " + std::to_string(correction));
            TransactionForm form = TransactionForm::ForNew("ACME", 20, 0);
            form.Open();
            form.EditText(Field::kTaxes, "abc");
            form.EditText(Field::kQuotation, c.quotation);
            form.EditText(Field::kUnits, c.units);
            form.LeaveField(Field::kQuotation);
            form.LeaveField(Field::kUnits);
            ASSERT_EQ(form.Text(Field::kUnits), c.units);
            ASSERT_EQ(form.Text(Field::kQuotation), c.quotation);
            if (correction == kApplyMathExpr) {
                TransactionMathExprForm mathExpr = form.MathExprFor(Field::kTaxes);
                mathExpr.SetExpression("1");
                form.FinishMathExpr(Field::kTaxes, mathExpr, true);
            } else {
                form.EditText(Field::kTaxes, "1");
                if (correction == kLeave) form.LeaveField(Field::kTaxes);
            }
            if (correction != kEnter) {
                EXPECT_EQ(form.Text(Field::kUnits), FormatDialogNumber(c.unitsValue));
                EXPECT_EQ(form.Text(Field::kQuotation), FormatDialogNumber(c.quotationValue));
                EXPECT_EQ(form.TotalText(), FormatNumberGrouped("%+4.2lf", -c.unitsValue * c.quotationValue - 1));
            }
            EXPECT_TRUE(form.Accept(correction == kEnter ? std::optional(Field::kTaxes) : std::nullopt));
            EXPECT_DOUBLE_EQ(form.Number(Field::kUnits), c.unitsValue);
            EXPECT_DOUBLE_EQ(form.Number(Field::kQuotation), c.quotationValue);
        }
    }
}

// The total is worked out from the numbers the fields show: while one of them shows none, it counts as its
// leading number or 0, which OK would refuse to store, and the total shows no figure.
TEST_F(ClockFixture, TheTotalShowsNoFigureWhileAFieldShowsNoNumber) {
    struct Case {
        bool account;
        Field field;
        const char* text;
    };
    const Case cases[] = {
        {false, Field::kUnits, "12abc"},       // 12 x 45.148 = -541.78 once
        {false, Field::kQuotation, "45,148"},  // 45 or 45148
        {false, Field::kTaxes, "nan"},
        {false, Field::kTaxes, "2q"},
        {false, Field::kTaxes, "u*x"},
        {true, Field::kUnits, "100*2"},
        {true, Field::kTaxes, "1,234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TransactionForm investment = TransactionForm::ForNew("ACME", 45.148, 0);
        AccountTransactionForm account = AccountTransactionForm::ForNew(0);
        TransactionFormBase& form = c.account ? static_cast<TransactionFormBase&>(account) : investment;
        form.Open();
        form.EditText(Field::kUnits, "12");
        EXPECT_NE(form.TotalText(), "");
        form.EditText(c.field, c.text);
        EXPECT_EQ(form.TotalText(), "");
        form.LeaveField(c.field);
        EXPECT_EQ(form.TotalText(), "");
        form.EditText(c.field, "12");
        EXPECT_NE(form.TotalText(), "");
    }
    // A field of the other dialog is none of this one's.
    AccountTransactionForm account = AccountTransactionForm::ForNew(0);
    account.Open();
    account.EditText(Field::kQuotation, "abc");
    EXPECT_EQ(account.TotalText(), "+0.00");
}

// Every number field reads back what it shows, whatever the locale's marks: a decimal point of two bytes
// (U+066B) beside a thousands mark that begins with the same byte (U+066C). The formulas read numbers the
// same way, and the math-expression dialog hands back what it shows.
TEST_F(ClockFixture, FieldsReadBackWhatTheyShowWhateverTheLocalesMarks) {
    const NumberSeparators pashto{"\u066b", "\u066c"};
    for (const NumberSeparators& marks : {NumberSeparators{".", ""}, NumberSeparators{",", "\u202f"}, pashto}) {
        for (const double value : {212.92, -0.5, 1234567.125, 0.0, 1e15}) {
            EXPECT_EQ(ParseDialogNumber(FormatDialogNumber(value, marks), marks), value) << value;
        }
    }

    TransactionForm form = TransactionForm::ForNew("ACME", 212.92, 0);
    form.numberMarks = pashto;
    form.Open();
    EXPECT_EQ(form.Text(Field::kQuotation), "212\u066b9200");
    EXPECT_TRUE(form.Accept(std::nullopt)) << "an untouched dialog";
    EXPECT_EQ(form.ToTransaction().m_dQuotation, 212.92);

    form.EditText(Field::kUnits, "10");
    form.EditText(Field::kTaxes, "u*q*0\u066b01");
    EXPECT_TRUE(form.Accept(Field::kTaxes));
    EXPECT_EQ(form.Text(Field::kTaxes), "21\u066b2920");
    form.EditText(Field::kTaxes, "u*1\u066c5");
    EXPECT_FALSE(form.Accept(Field::kTaxes)) << "a thousands mark in a formula";

    TransactionMathExprForm half = form.MathExprFor(Field::kUnits);
    EXPECT_EQ(half.q, "212\u066b9200");
    half.SetExpression("q/2");
    EXPECT_EQ(half.Result(), "106\u066b4600");
    EXPECT_EQ(half.AppliedValue(), 106.46);
    form.FinishMathExpr(Field::kUnits, half, true);
    EXPECT_EQ(form.Text(Field::kUnits), "106\u066b4600");

    AccountTransactionForm account = AccountTransactionForm::ForEdit(
        CTransaction(CTransaction::kSell, clock.Now(), 250.5, 0, 1.25, 0, false, tw::DateTime(), ""), 0);
    account.numberMarks = pashto;
    account.Open();
    EXPECT_TRUE(account.Accept(std::nullopt));
    EXPECT_EQ(account.ToTransaction().m_dUnits, 250.5);
    EXPECT_EQ(account.ToTransaction().m_dTaxes, 1.25);
}

// The math-expression dialog shows a field that shows no number as it stands and gives no result over it,
// so that Apply cannot put in a value worked out from its leading number.
TEST_F(ClockFixture, MathExpressionDialogGivesNoResultOverAFieldThatShowsNoNumber) {
    TransactionForm form = TransactionForm::ForNew("ACME", 20, 0);
    form.Open();
    form.EditText(Field::kUnits, "100*2");
    TransactionMathExprForm mathExpr = form.MathExprFor(Field::kTaxes);
    EXPECT_EQ(mathExpr.u, "100*2");
    EXPECT_EQ(mathExpr.q, "20.0000");
    for (const char* expression : {"u*q*0.01", "U+1", "sqrt(u)"}) {
        mathExpr.SetExpression(expression);
        EXPECT_EQ(mathExpr.Result(), "") << expression;
        EXPECT_FALSE(mathExpr.CanApply()) << expression;
    }
    mathExpr.SetExpression("q*t+1");
    EXPECT_EQ(mathExpr.Result(), "1.0000") << "letters of fields that show a number still count";
    form.FinishMathExpr(Field::kTaxes, mathExpr, true);
    EXPECT_EQ(form.Text(Field::kUnits), "100*2");

    AccountTransactionForm account = AccountTransactionForm::ForNew(0);
    account.Open();
    account.EditText(Field::kTaxes, "1,234");
    TransactionMathExprForm amount = account.MathExprFor(Field::kUnits);
    EXPECT_EQ(amount.t, "1,234");
    amount.SetExpression("1000-t");
    EXPECT_FALSE(amount.CanApply());
    amount.SetExpression("2*q+u");
    EXPECT_EQ(amount.Result(), "0.0000") << "q is the dialog's 0 here";
}

TEST_F(ClockFixture, EnterInAFormulaFieldStoresTheEvaluatedValue) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 20, 0);
    form.Open();
    form.EditText(Field::kUnits, "10");
    form.EditText(Field::kTaxes, "u*q*0.01");
    EXPECT_TRUE(form.Accept(Field::kTaxes));
    EXPECT_EQ(form.ToTransaction().m_dTaxes, 2);

    AccountTransactionForm account = AccountTransactionForm::ForNew(0);
    account.Open();
    account.EditText(Field::kUnits, "1000-t");
    account.EditText(Field::kTaxes, "2");
    EXPECT_TRUE(account.Accept(Field::kUnits));
    EXPECT_EQ(account.ToTransaction().m_dUnits, 998);
}

TEST_F(ClockFixture, TotalForEachKind) {
    struct Case {
        int kind;
        double units, quotation, taxes;
        const char* investment;
        const char* account;
    };
    const Case cases[] = {
        {CTransaction::kBuy, 10, 12.5, 5, "-130.00", "+5.00"},
        {CTransaction::kSell, 10, 12.5, 5, "+120.00", "-15.00"},
        {CTransaction::kDividend, 10, 1, 2, "+8.00", "+8.00"},  // interests are a credit
        {7, 10, 12.5, 5, "+0.00", "+0.00"},
        {CTransaction::kBuy, 100000, 25, 0, "-2500000.00", "+100000.00"},
        // Nothing bought or debited yet: no amount has a sign.
        {CTransaction::kBuy, 0, 25, 0, "+0.00", "+0.00"},
        {CTransaction::kSell, 0, 25, 0, "+0.00", "+0.00"},
    };
    for (const Case& c : cases) {
        TransactionForm form = TransactionForm::ForNew("Item", 0, 0);
        form.kind = c.kind;
        form.SetNumber(Field::kUnits, c.units);
        form.SetNumber(Field::kQuotation, c.quotation);
        form.SetNumber(Field::kTaxes, c.taxes);
        form.Open();
        EXPECT_EQ(form.TotalText(), c.investment) << c.kind;

        AccountTransactionForm account = AccountTransactionForm::ForNew(0);
        account.kind = c.kind;
        account.SetAmount(c.units);
        account.SetNumber(Field::kTaxes, c.taxes);
        account.Open();
        EXPECT_EQ(account.TotalText(), c.account) << c.kind;
    }
}

TEST_F(ClockFixture, KindPresets) {
    TransactionForm form = TransactionForm::ForNew("Item", 25, 40);
    form.Open();
    form.EditText(Field::kUnits, "7");
    form.EditText(Field::kTaxes, "3");
    form.ChooseKind(CTransaction::kSell);
    EXPECT_EQ(form.Text(Field::kUnits), "40.0000");
    EXPECT_EQ(form.Text(Field::kQuotation), "25.0000");
    EXPECT_EQ(form.TotalText(), "+997.00");
    EXPECT_EQ(form.QuotationLabel(), "Quotation:");
    form.ChooseKind(CTransaction::kDividend);
    EXPECT_EQ(form.Text(Field::kUnits), "40.0000");
    EXPECT_EQ(form.Text(Field::kQuotation), "0");
    EXPECT_EQ(form.QuotationLabel(), "Dividends/Interests:");
    form.ChooseKind(CTransaction::kBuy);
    EXPECT_EQ(form.Text(Field::kUnits), "0");
    EXPECT_EQ(form.Text(Field::kQuotation), "25.0000");
    EXPECT_EQ(form.Text(Field::kTaxes), "3") << "the taxes are never preset";
    EXPECT_EQ(form.QuotationLabel(), "Quotation:");

    AccountTransactionForm account = AccountTransactionForm::ForNew(1234.5);
    account.Open();
    account.ChooseKind(1);
    EXPECT_EQ(account.Text(Field::kUnits), "1234.5000");
    account.ChooseKind(0);
    EXPECT_EQ(account.Text(Field::kUnits), "0");
}

TEST_F(ClockFixture, UnknownKindShowsNoEntryAndStaysAsItWas) {
    TransactionForm form = TransactionForm::ForNew("Item", 0, 0);
    form.kind = 7;
    form.Open();
    EXPECT_EQ(form.KindIndex(), -1);
    EXPECT_EQ(form.QuotationLabel(), "Dividends/Interests:");
    form.Accept(std::nullopt);
    EXPECT_EQ(form.ToTransaction().m_nType, 7);

    AccountTransactionForm interests = AccountTransactionForm::ForEdit(
        CTransaction(CTransaction::kDividend, clock.Now(), 50, 0, 1, 0, false, tw::DateTime(), "interest"), 0);
    interests.Open();
    EXPECT_EQ(interests.KindIndex(), 0) << "interests show as a credit";
    EXPECT_EQ(interests.TotalText(), "+49.00");
    interests.Accept(std::nullopt);
    EXPECT_EQ(interests.ToTransaction().m_nType, CTransaction::kBuy);

    // The entry each dialog's kind list shows for a stored kind.
    const std::array<int, 3> entries[] = {
        {CTransaction::kBuy, 0, 0}, {CTransaction::kSell, 1, 1}, {CTransaction::kDividend, 2, 0}, {3, -1, -1}, {-1, -1, -1},
    };
    for (const auto& [stored, investment, account] : entries) {
        const CTransaction t(stored, clock.Now(), 1, 1, 0, 0, false, tw::DateTime(), "");
        TransactionForm a = TransactionForm::ForEdit(t, "Item", 0, 0);
        a.Open();
        EXPECT_EQ(a.KindIndex(), investment) << stored;
        AccountTransactionForm b = AccountTransactionForm::ForEdit(t, 0);
        b.Open();
        EXPECT_EQ(b.KindIndex(), account) << stored;
    }
}

TEST_F(ClockFixture, DateChangeSetsTheTimeAndTheUntilDate) {
    struct Case {
        tw::DateTime chosen;
        int hour;
        tw::DateTime until;  // the until date before was 2000-01-01
    };
    const tw::DateTime unchanged(2000, 1, 1);
    const Case cases[] = {
        {tw::DateTime(2021, 3, 10), 14, tw::DateTime(2026, 3, 10, 23, 59, 59)},  // today: the current full hour
        {tw::DateTime(2021, 3, 9), 20, tw::DateTime(2026, 3, 9, 23, 59, 59)},
        {tw::DateTime(2021, 3, 11), 20, tw::DateTime(2026, 3, 11, 23, 59, 59)},
        {tw::DateTime(2016, 3, 15), 20, tw::DateTime(2021, 3, 15, 23, 59, 59)},
        {tw::DateTime(2016, 2, 29), 20, unchanged},  // 2021 has no 29 February
        {tw::DateTime(2019, 2, 28), 20, tw::DateTime(2024, 2, 28, 23, 59, 59)},
    };
    for (const Case& c : cases) {
        TransactionForm form = TransactionForm::ForNew("Item", 0, 0);
        form.untilDate = unchanged;
        form.date = tw::DateTime(2020, 12, 31);  // another day than each chosen: today too is a change
        form.Open();
        form.ChooseDate(c.chosen);
        EXPECT_EQ(form.time.GetHour(), c.hour) << c.chosen.Format("%F");
        EXPECT_EQ(form.time.GetMinute(), 0);
        EXPECT_EQ(form.time.GetSecond(), 0);
        EXPECT_EQ(form.untilDate, c.until) << c.chosen.Format("%F");
        EXPECT_EQ(form.Moment(), tw::DateTime(c.chosen.GetYear(), c.chosen.GetMonth(), c.chosen.GetDay(), c.hour, 0, 0));
    }
}

// The time and the until date follow only a day other than the record's own. Enter in the date field reports
// the day it holds again, which changes nothing; back on the record's day, after Up and Down or a day typed
// over itself (which passes through another day), the record's moment and until date stand again, in both
// dialogs, for a new transaction too, and on today without the current full hour.
TEST_F(ClockFixture, TheTimeFollowsOnlyADayOtherThanTheRecordsOwn) {
    const tw::DateTime moment(2021, 2, 11, 23, 56, 19);
    const tw::DateTime until(2023, 7, 1, 12, 0, 0);
    const CTransaction dividend(CTransaction::kDividend, moment, 10, 1, 2, CTransaction::kMonthly, true, until, "");
    const CTransaction todays(CTransaction::kBuy, tw::DateTime(2021, 3, 10, 9, 5, 7), 1, 1, 0, 0, false, until, "");
    TransactionForm investment = TransactionForm::ForEdit(dividend, "Item", 0, 0);
    AccountTransactionForm account = AccountTransactionForm::ForEdit(dividend, 0);
    TransactionForm today = TransactionForm::ForEdit(todays, "Item", 0, 0);
    AccountTransactionForm fresh = AccountTransactionForm::ForNew(0);
    struct Step {
        tw::DateTime chosen;
        const char* moment;
        const char* until;
    };
    const std::vector<Step> dividendSteps = {
        {tw::DateTime(2021, 2, 11), "2021-02-11 23:56:19", "2023-07-01 12:00:00"},
        {moment, "2021-02-11 23:56:19", "2023-07-01 12:00:00"},
        {tw::DateTime(2021, 2, 11, 8, 0, 0), "2021-02-11 23:56:19", "2023-07-01 12:00:00"},
        {tw::DateTime(2021, 2, 12), "2021-02-12 20:00:00", "2026-02-12 23:59:59"},  // Up
        {tw::DateTime(2021, 2, 11), "2021-02-11 23:56:19", "2023-07-01 12:00:00"},  // and Down
        {tw::DateTime(2021, 2, 1), "2021-02-01 20:00:00", "2026-02-01 23:59:59"},   // "11" typed: day 1
        {tw::DateTime(2021, 2, 11), "2021-02-11 23:56:19", "2023-07-01 12:00:00"},  // then 11
        {tw::DateTime(2021, 3, 10), "2021-03-10 14:00:00", "2026-03-10 23:59:59"},  // today
        {tw::DateTime::Invalid(), "2021-03-10 14:00:00", "2026-03-10 23:59:59"},
    };
    struct Case {
        TransactionFormBase* form;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {&investment, dividendSteps},
        {&account, dividendSteps},
        {&today,
         {{tw::DateTime(2021, 3, 9), "2021-03-09 20:00:00", "2026-03-09 23:59:59"},
          {tw::DateTime(2021, 3, 10), "2021-03-10 09:05:07", "2023-07-01 12:00:00"}}},
        {&fresh,
         {{tw::DateTime(2021, 3, 11), "2021-03-11 20:00:00", "2026-03-11 23:59:59"},
          {tw::DateTime(2021, 3, 10), "2021-03-10 14:37:12", "2026-03-10 23:59:59"}}},
    };
    for (const Case& c : cases) {
        c.form->Open();
        for (const Step& step : c.steps) {
            c.form->ChooseDate(step.chosen);
            EXPECT_EQ(c.form->Moment().Format("%F %T"), step.moment) << step.chosen.Format("%F");
            EXPECT_EQ(c.form->untilDate.Format("%F %T"), step.until) << step.chosen.Format("%F");
        }
    }
}

TEST_F(ClockFixture, RecurrenceControlsAndWhatTheyStore) {
    TransactionForm form = TransactionForm::ForNew("Item", 0, 0);
    EXPECT_EQ(form.untilDate, tw::DateTime(2026, 3, 10, 23, 59, 59));
    form.Open();
    EXPECT_EQ(form.PeriodIndex(), 3) << "a new transaction proposes a yearly period";
    EXPECT_FALSE(form.PeriodEnabled());
    EXPECT_FALSE(form.UntilCheckEnabled());
    EXPECT_FALSE(form.UntilDateEnabled());

    form.recurrence = true;
    EXPECT_TRUE(form.PeriodEnabled());
    EXPECT_TRUE(form.UntilCheckEnabled());
    EXPECT_FALSE(form.UntilDateEnabled()) << "until is still off";
    form.ChoosePeriodIndex(1);
    form.until = true;
    EXPECT_TRUE(form.UntilDateEnabled());

    form.recurrence = false;  // recurrence off keeps what was chosen, and nothing recurs
    form.Accept(std::nullopt);
    EXPECT_EQ(form.PeriodIndex(), 1);
    EXPECT_EQ(form.recurrenceMonths, 3);
    const CTransaction once = form.ToTransaction();
    EXPECT_EQ(once.m_nRecurrence, 0);
    EXPECT_TRUE(once.m_bUntil);

    form.recurrence = true;
    EXPECT_EQ(form.ToTransaction().m_nRecurrence, 3);

    const CTransaction quarterly(CTransaction::kSell, tw::DateTime(2020, 5, 4, 9, 30, 15), 3, 4, 1, 3, true,
                                 tw::DateTime(2022, 1, 1), "n");
    TransactionForm edit = TransactionForm::ForEdit(quarterly, "Item", 0, 0);
    edit.Open();
    EXPECT_TRUE(edit.recurrence);
    EXPECT_EQ(edit.PeriodIndex(), 1);
    edit.Accept(std::nullopt);
    const CTransaction back = edit.ToTransaction();
    EXPECT_EQ(back.m_date, quarterly.m_date);
    EXPECT_EQ(back.m_nRecurrence, 3);
    EXPECT_EQ(back.m_dateUntil, quarterly.m_dateUntil);
    EXPECT_EQ(back.m_strNote, "n");

    // Each period entry stores its months, and a recurring transaction edited in any field keeps its period.
    const std::pair<const char*, int> periods[] = {{"Monthly", 1}, {"every 3 Months", 3}, {"every 6 Months", 6}, {"Yearly", 12}};
    for (int index = 0; index < 4; ++index) {
        const auto& [entry, months] = periods[index];
        SCOPED_TRACE(entry);
        EXPECT_EQ(TransactionFormBase::PeriodTexts()[static_cast<size_t>(index)], entry);
        form.ChoosePeriodIndex(index);
        EXPECT_EQ(form.ToTransaction().m_nRecurrence, months);

        const CTransaction recurring(CTransaction::kBuy, tw::DateTime(2020, 5, 4), 3, 4, 1, months, false,
                                     tw::DateTime(), "");
        TransactionForm changed = TransactionForm::ForEdit(recurring, "Item", 0, 0);
        changed.Open();
        EXPECT_EQ(changed.PeriodIndex(), index);
        changed.EditText(Field::kTaxes, "2");
        changed.Accept(Field::kTaxes);
        EXPECT_EQ(changed.ToTransaction().m_nRecurrence, months);
    }

    const CTransaction single(CTransaction::kBuy, tw::DateTime(2020, 5, 4), 1, 1, 0, 0, false, tw::DateTime(), "");
    TransactionForm once2 = TransactionForm::ForEdit(single, "Item", 0, 0);
    once2.Open();
    EXPECT_EQ(once2.PeriodIndex(), 3) << "a transaction that does not recur proposes a yearly period";
}

TEST_F(ClockFixture, MathExpressionButtonsShareOneRememberedExpression) {
    TransactionForm form = TransactionForm::ForNew("Item", 20, 0);
    form.Open();
    form.EditText(Field::kUnits, "10");
    TransactionMathExprForm first = form.MathExprFor(Field::kTaxes);
    EXPECT_EQ(first.title, "Transaction Taxes/Comission");
    EXPECT_EQ(first.u, "10.0000");
    EXPECT_EQ(first.q, "20.0000");
    EXPECT_EQ(first.t, "0.0000");
    first.Open();
    first.SetExpression("u*q*0.01");
    form.FinishMathExpr(Field::kTaxes, first, true);
    EXPECT_EQ(form.Text(Field::kTaxes), "2.0000");
    EXPECT_EQ(form.TotalText(), "-202.00");

    TransactionMathExprForm second = form.MathExprFor(Field::kUnits);
    EXPECT_EQ(second.title, "Transaction #Units");
    EXPECT_EQ(second.expression, "u*q*0.01");
    second.Open();
    EXPECT_EQ(second.Result(), "2.0000") << "a remembered expression is evaluated at once";
    second.SetExpression("");
    form.FinishMathExpr(Field::kUnits, second, true);
    EXPECT_EQ(form.Number(Field::kUnits), 10) << "Apply without a result keeps the number";

    TransactionMathExprForm third = form.MathExprFor(Field::kQuotation);
    third.SetExpression("99");
    form.FinishMathExpr(Field::kQuotation, third, false);
    EXPECT_EQ(form.Number(Field::kQuotation), 20);
    EXPECT_EQ(form.RememberedExpression(), "") << "Cancel keeps the remembered expression";

    AccountTransactionForm account = AccountTransactionForm::ForNew(0);
    account.Open();
    TransactionMathExprForm amount = account.MathExprFor(Field::kUnits);
    EXPECT_EQ(amount.title, "Transaction Amount");
    EXPECT_EQ(amount.q, "0");
}

}  // namespace
