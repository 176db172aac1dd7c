// The quotation list of an item: the insert-or-replace rule, deletion, thinning and the look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/SekuroItem.h"
#include "platform/Clock.h"

namespace {

using tw::DateTime;

// One second as a fraction of a day, because AddDays takes days; 0.4 s is 0.4 / 86400 days.
constexpr double kSecond = 1.0 / 86400;

// Base day of most cases: 2020-06-10 (a Wednesday).
DateTime At(int day, int hour, int minute = 0, double seconds = 0) {
    // The whole minute is built first and the seconds are added as days, so fractional and
    // negative seconds work: At(10, 12, 0, -0.4) lies 0.4 s before noon on the 10th.
    return DateTime(2020, 6, day, hour, minute, 0).AddDays(seconds * kSecond);
}

struct Q {
    DateTime date;
    double close;
};

// Adds in the order given with one per day off, so a case can make a quotation arrive before or
// after another; OverwritingNeverLeavesTheListOutOfOrder relies on that order.
void Fill(CSekuro& item, const std::vector<Q>& list) {
    for (const Q& q : list) item.AddOrUpdateQuotation(CKurs(q.date, q.close), false);
}

// The list as (close) values in order, which the cases use to name quotations.
std::vector<double> Closes(const CSekuro& item) {
    // The cases give each quotation a distinct close, so the closes in list order show both which
    // quotations remain and where they stand.
    std::vector<double> v;
    for (const CKurs& k : item.GetQuotationListCopy()) v.push_back(k.m_dClose);
    return v;
}

// ---------------------------------------------------------------- insert or replace

struct InsertCase {
    // Case name, which PrintTo shows in test output in place of the raw bytes of the struct.
    const char* what;
    std::vector<Q> before;
    Q added;
    bool onePerDay;
    // The value AddOrUpdateQuotation must return, which is the position the added quotation ends
    // at.
    int expectedIndex;
    std::vector<double> expectedCloses;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.what; }

class InsertOrReplaceTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertOrReplaceTest, FollowsTheRule) {
    const InsertCase& c = GetParam();
    CSekuro item;
    // The starting quotations go in with one per day off, so only the added quotation is subject
    // to the case's onePerDay flag.
    Fill(item, c.before);
    EXPECT_EQ(item.AddOrUpdateQuotation(CKurs(c.added.date, c.added.close), c.onePerDay), c.expectedIndex);
    EXPECT_EQ(Closes(item), c.expectedCloses);
}

// The 0.4 s and 0.6 s cases show the tolerance the item is expected to apply: a quotation less
// than half a second away counts as the same time and is replaced, while one 0.6 s away is kept as
// a quotation of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertOrReplaceTest,
    ::testing::Values(
        InsertCase{"into an empty list", {}, {At(10, 9), 1}, true, 0, {1}},
        InsertCase{"earlier than the first, same day, is added even one per day",
                   {{At(10, 12), 1}}, {At(10, 9), 2}, true, 0, {2, 1}},
        InsertCase{"0.4 s after the only one replaces it", {{At(10, 12), 1}}, {At(10, 12, 0, 0.4), 2}, false, 0, {2}},
        InsertCase{"0.6 s after is a quotation of its own", {{At(10, 12), 1}}, {At(10, 12, 0, 0.6), 2}, false, 1,
                   {1, 2}},
        InsertCase{"0.4 s before a middle one replaces it",
                   {{At(10, 9), 1}, {At(10, 12), 2}, {At(10, 15), 3}}, {At(10, 12, 0, -0.4), 4}, false, 1, {1, 4, 3}},
        InsertCase{"the time of the latest replaces the latest", {{At(10, 9), 1}, {At(10, 12), 2}}, {At(10, 12), 3},
                   false, 1, {1, 3}},
        InsertCase{"the time of the one before the stop quotation replaces that one",
                   {{At(10, 9), 1}, {At(10, 12), 2}, {At(10, 15), 3}}, {At(10, 12), 4}, false, 1, {1, 4, 3}},
        InsertCase{"later on the latest's day, one per day, replaces the latest",
                   {{At(9, 17), 1}, {At(10, 10), 2}}, {At(10, 15), 3}, true, 1, {1, 3}},
        InsertCase{"later on the latest's day without the rule is appended", {{At(9, 17), 1}, {At(10, 10), 2}},
                   {At(10, 15), 3}, false, 2, {1, 2, 3}},
        InsertCase{"earlier on a day, one per day, replaces the later one of that day",
                   {{At(9, 17), 1}, {At(10, 17), 2}}, {At(10, 9), 3}, true, 1, {1, 3}},
        InsertCase{"one per day replaces the quotation before the stop one when that is on the day",
                   {{At(9, 10), 1}, {At(10, 10), 2}, {At(11, 10), 3}}, {At(10, 15), 4}, true, 1, {1, 4, 3}},
        InsertCase{"one per day with nothing on the day inserts",
                   {{At(9, 10), 1}, {At(11, 10), 3}}, {At(10, 15), 2}, true, 1, {1, 2, 3}},
        InsertCase{"between two others is inserted", {{At(10, 9), 1}, {At(10, 11), 3}}, {At(10, 10), 2}, false, 1,
                   {1, 2, 3}}));

// The rule exactly as the list walk states it, on a plain vector; the item must agree with it however
// its storage is arranged.
int ModelInsert(std::vector<CKurs>& list, const CKurs& n, bool onePerDay) {
    // At or before is built from < and ==, so it uses the same half-second equality the cases
    // above expect.
    auto le = [](const DateTime& a, const DateTime& b) { return a < b || a == b; };
    // An empty list, or a date earlier than the first, puts the quotation in front without any day
    // check; this is why the "earlier than the first, same day" case adds rather than replaces.
    if (list.empty() || n.m_date < list.front().m_date) {
        list.insert(list.begin(), n);
        return 0;
    }
    // s stops at the first quotation later than the new one, the stop quotation, but never passes
    // the last index; for 09:00, 12:00, 15:00 and a new 12:00, le(12:00, 12:00) holds, so s moves
    // on to the 15:00 quotation at index 2.
    size_t s = 0;
    while (s + 1 < list.size() && le(list[s].m_date, n.m_date)) ++s;
    // p is the quotation before the stop one, or the stop one itself when s is 0.
    const size_t p = s > 0 ? s - 1 : s;
    // An exact time match replaces in place and checks s before p; in the 09:00, 12:00 list with a
    // new 12:00, s stays at index 1, so index 1 is replaced.
    if (n.m_date == list[s].m_date) return list[s] = n, static_cast<int>(s);
    if (n.m_date == list[p].m_date) return list[p] = n, static_cast<int>(p);
    // A quotation on the stop's day wins over one on the previous quotation's day; for 9th 10:00,
    // 10th 10:00, 11th 10:00 and a new 10th 15:00, s ends at 2 (the 11th), which is outside the
    // day, so p = 1 is replaced.
    if (onePerDay) {
        tw::CivilTime c;
        n.m_date.GetCivil(c);
        const DateTime start(c.year, c.month, c.day, 0, 0, 0);
        // The day ends at 23:59:59, and le uses the half-second equality, so the window covers the
        // whole civil day.
        const DateTime end(c.year, c.month, c.day, 23, 59, 59);
        auto inDay = [&](const DateTime& d) { return le(start, d) && le(d, end); };
        if (inDay(list[s].m_date)) return list[s] = n, static_cast<int>(s);
        if (inDay(list[p].m_date)) return list[p] = n, static_cast<int>(p);
    }
    // A new date later than list[s] is only possible when the walk stopped at the last quotation,
    // so it is appended.
    if (n.m_date > list[s].m_date) {
        list.push_back(n);
        return static_cast<int>(list.size() - 1);
    }
    // In every other case the new quotation goes in front of the stop quotation and takes its
    // index.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(s), n);
    return static_cast<int>(s);
}

TEST(QuotationList, LongListsWithOutOfOrderArrivalsFollowTheRule) {
    // Long enough that out-of-order arrivals wait apart from the main list before they are merged.
    std::mt19937 random(20240611);
    CSekuro item;
    std::vector<CKurs> model;
    const DateTime base(2001, 1, 1, 0, 0, 0);
    // 9000 quotations three hours apart (i / 8 days), covering 1125 days; each close equals its
    // index, so any mismatch shows where it happened.
    for (int i = 0; i < 9000; ++i) {
        const CKurs k(base.AddDays(i / 8.0), i);
        ASSERT_EQ(item.AddOrUpdateQuotation(k, false), ModelInsert(model, k, false));
    }
    // Arrivals aim at the older part, far enough from the end to wait apart; whole hours, so they often
    // meet an existing time exactly, or a day that has quotations. Reads (which merge) are rare.
    std::uniform_int_distribution<int> hours(0, 5000 * 3);
    std::uniform_int_distribution<int> action(0, 99);
    for (int step = 0; step < 6000; ++step) {
        // Out of 100: 97 adds (30 of them one per day), 1 deletion at a random index and 2 reads.
        const int a = action(random);
        if (a < 97) {
            // Closes from 100000 upward never clash with the initial closes below 9000, so every
            // arrival can be told apart.
            const CKurs k(base.AddDays(hours(random) / 24.0), 100000 + step);
            const bool onePerDay = a < 30;
            ASSERT_EQ(item.AddOrUpdateQuotation(k, onePerDay), ModelInsert(model, k, onePerDay)) << "step " << step;
            // Comparing the count after each add also catches an add that replaced a quotation
            // where the model inserted one, or the reverse.
            ASSERT_EQ(item.GetQuotationCount(), static_cast<int>(model.size()));
        } else if (a < 98) {
            const int index = static_cast<int>(random() % model.size());
            ASSERT_TRUE(item.DeleteQuotationAt(index));
            model.erase(model.begin() + index);
        } else {
            // The extra 0.3 day (7.2 hours) moves reads off the whole hours, so a probe usually
            // falls between quotations.
            const DateTime when = base.AddDays(hours(random) / 24.0 + 0.3);
            CKurs found;
            const bool any = item.GetQuotationAtOrBefore(when, found);
            // Searching from the back gives the last model quotation at or before the read time,
            // which is what GetQuotationAtOrBefore must return.
            auto it = std::find_if(model.rbegin(), model.rend(),
                                   [&](const CKurs& k) { return k.m_date < when || k.m_date == when; });
            ASSERT_EQ(any, it != model.rend());
            if (any) {
                ASSERT_EQ(found.m_dClose, it->m_dClose);
            }
        }
    }
    const std::vector<CKurs> list = item.GetQuotationListCopy();
    ASSERT_EQ(list.size(), model.size());
    for (size_t i = 0; i < list.size(); ++i) {
        // Days are compared exactly here, so the item must keep each date unchanged and not only
        // within the half-second tolerance.
        ASSERT_EQ(list[i].m_date.GetDays(), model[i].m_date.GetDays()) << i;
        ASSERT_EQ(list[i].m_dClose, model[i].m_dClose) << i;
    }
}

TEST(QuotationList, AnArrivalMeetsTheQuotationsThatArrivedJustBeforeIt) {
    // In a long list a late quotation for an old day waits apart until the next read; one for the same day
    // that follows it must still find it as its neighbour.
    CSekuro item;
    std::vector<CKurs> model;
    const DateTime base(2001, 1, 1, 12, 0, 0);
    auto add = [&](const CKurs& k, bool onePerDay) {
        EXPECT_EQ(item.AddOrUpdateQuotation(k, onePerDay), ModelInsert(model, k, onePerDay));
    };
    // 6000 daily quotations at noon with close = day number, so day n sits at index n until
    // something is inserted.
    for (int day = 0; day < 6000; ++day) add(CKurs(base.AddDays(day), day), false);
    // The walk stops at day 11 noon, so the 18:00 quotation is inserted at index 11.
    add(CKurs(base.AddDays(10.25), -1), false);  // day 10 at 18:00
    // The stop quotation is now the 18:00 one at index 11; it lies on day 10, so the one-per-day
    // rule replaces it, and the check of index 11 below tests exactly this.
    add(CKurs(base.AddDays(10.125), -2), true);  // day 10 at 15:00, one per day: replaces the 18:00 one
    add(CKurs(base.AddDays(20.25), -3), false);
    // The previous quotation (p) has the same time, so it is replaced and the count does not grow.
    add(CKurs(base.AddDays(20.25), -4), false);  // the same time again
    // Day 20 at 06:00 comes before the noon quotation of day 20 and after day 19, so it is
    // inserted between them.
    add(CKurs(base.AddDays(19.75), -5), false);  // 06:00 on day 20
    EXPECT_EQ(Closes(item)[11], -2);
    std::vector<double> expected;
    for (const CKurs& k : model) expected.push_back(k.m_dClose);
    EXPECT_EQ(Closes(item), expected);
}

TEST(QuotationList, OverwritingNeverLeavesTheListOutOfOrder) {
    // Two quotations 0.3 s apart can stand side by side (the earlier one arrived second, before the
    // first). A quotation equal to the later one but earlier than both replaces it and moves in front.
    CSekuro item;
    // The 0.6 s quotation comes first, then the 0.3 s one, then one 5 s earlier, which goes in
    // front; the assertion below expects the two quotations 0.3 s apart to be kept as separate
    // entries.
    Fill(item, {{At(10, 12, 0, 0.6), 3}, {At(10, 12, 0, 0.3), 2}, {At(10, 12, 0, -5), 1}});
    ASSERT_EQ(Closes(item), (std::vector<double>{1, 2, 3}));
    // At 0.2 s the new quotation is within half a second of both; the 0.6 s quotation (close 3) is
    // expected to be replaced, and the new one is expected at index 1, in front of the 0.3 s one,
    // so the dates still ascend.
    EXPECT_EQ(item.AddOrUpdateQuotation(CKurs(At(10, 12, 0, 0.2), 4), false), 1);
    EXPECT_EQ(Closes(item), (std::vector<double>{1, 4, 2}));
    CKurs k;
    // 0.25 s is within half a second of the 0.3 s quotation, so that quotation counts as at the
    // probe time and is the one found.
    ASSERT_TRUE(item.GetQuotationAtOrBefore(At(10, 12, 0, 0.25), k));
    EXPECT_EQ(k.m_dClose, 2);  // within half a second
}

TEST(QuotationList, ReplaceAtAnIndexPastTheEndChangesNothing) {
    CSekuro item;
    Fill(item, {{At(10, 9), 1}, {At(10, 12), 2}});
    // Index 2 is one past the end of a list of two, and -1 is before its start; both return -1 and
    // leave the list unchanged.
    EXPECT_EQ(item.ReplaceQuotationAt(2, CKurs(At(11, 9), 3)), -1);
    EXPECT_EQ(item.ReplaceQuotationAt(-1, CKurs(At(11, 9), 3)), -1);
    EXPECT_EQ(Closes(item), (std::vector<double>{1, 2}));
    // A replacement goes where its date belongs.
    EXPECT_EQ(item.ReplaceQuotationAt(0, CKurs(At(11, 9), 3)), 1);
    EXPECT_EQ(Closes(item), (std::vector<double>{2, 3}));
}

TEST(QuotationList, ReplacingTheWholeListPutsItInOrder) {
    CSekuro item;
    std::vector<CKurs> list = {CKurs(At(12, 9), 3), CKurs(At(10, 9), 1), CKurs(DateTime::Invalid(), 9),
                               CKurs(At(11, 9), 2)};
    // The list arrives out of order and contains an invalid date; the item is expected to sort it.
    EXPECT_TRUE(item.UpdateReplaceQuotationList(std::move(list)));
    // A quotation without a valid date stands first and no date look-up finds it.
    EXPECT_EQ(Closes(item), (std::vector<double>{9, 1, 2, 3}));
    CKurs k;
    EXPECT_FALSE(item.GetQuotationAtOrBefore(At(9, 9), k));
    // At(10, 9) is the first valid quotation and the invalid-dated one in front of it does not
    // count, so no reference exists.
    ASSERT_TRUE(item.GetReferenceQuotationBefore(At(10, 9), k, false) == false);
    // At(9, 9) is earlier than every valid date, yet it lands at index 1, behind the invalid-dated
    // quotation.
    EXPECT_EQ(item.AddOrUpdateQuotation(CKurs(At(9, 9), 0.5), false), 1);
    EXPECT_EQ(Closes(item), (std::vector<double>{9, 0.5, 1, 2, 3}));
    // Another invalid date goes to the very front, ahead of the existing one.
    EXPECT_EQ(item.AddOrUpdateQuotation(CKurs(DateTime::Invalid(), 8), false), 0);
    EXPECT_EQ(Closes(item), (std::vector<double>{8, 9, 0.5, 1, 2, 3}));
    EXPECT_TRUE(item.GetLastQuotation(k));
    EXPECT_EQ(k.m_dClose, 3);
}

// ---------------------------------------------------------------- deletion and thinning

TEST(QuotationList, DeletingARangeIncludesBothEnds) {
    CSekuro item;
    // On an empty list the range deletion reports false.
    EXPECT_FALSE(item.DeleteQuotationsInRange(At(1, 0), At(30, 0)));
    Fill(item, {{At(10, 9), 1}, {At(10, 10), 2}, {At(10, 11), 3}, {At(10, 12), 4}});
    // The bounds lie 0.4 s inside 10:00 and 11:00, which count as equal to them, so both ends are
    // included and closes 2 and 3 go.
    EXPECT_TRUE(item.DeleteQuotationsInRange(At(10, 10, 0, 0.4), At(10, 11, 0, -0.4)));
    EXPECT_EQ(Closes(item), (std::vector<double>{1, 4}));
    // On a non-empty list this call returns true even though the range holds no quotations.
    EXPECT_TRUE(item.DeleteQuotationsInRange(At(1, 0), At(2, 0)));
    EXPECT_EQ(Closes(item), (std::vector<double>{1, 4}));
}

struct ThinCase {
    const char* what;
    // The ThinOutQuotations mode: the cases use 0 for per day and 1 for per month, and any other
    // value deletes nothing.
    int mode;
    std::vector<Q> before;
    std::vector<double> kept;
};

// Lets gtest name a failing case by its text.
void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.what; }

class ThinOutTest : public ::testing::TestWithParam<ThinCase> {};

TEST_P(ThinOutTest, KeepsTheLatestOfEachPeriod) {
    const ThinCase& c = GetParam();
    CSekuro item;
    Fill(item, c.before);
    // True is expected for every case, including the unknown mode 7 that deletes nothing.
    EXPECT_TRUE(item.ThinOutQuotations(c.mode));
    EXPECT_EQ(Closes(item), c.kept);
}

// Each case keeps the latest quotation of each period: the four quotations of the 9th and 10th
// become the 9th at 17:00 and the 10th at 17:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThinOutTest,
    ::testing::Values(
        ThinCase{"per day", 0, {{At(9, 17), 1}, {At(10, 9), 2}, {At(10, 12), 3}, {At(10, 17), 4}}, {1, 4}},
        ThinCase{"per day keeps the same day of another month",
                 0, {{DateTime(2020, 5, 10, 12, 0, 0), 1}, {At(10, 9), 2}}, {1, 2}},
        ThinCase{"per month",
                 1,
                 {{DateTime(2020, 1, 5), 1}, {DateTime(2020, 1, 20), 2}, {DateTime(2020, 2, 3), 3},
                  {DateTime(2020, 2, 25), 4}},
                 {2, 4}},
        ThinCase{"per month keeps the same month of the year before",
                 1, {{DateTime(2019, 3, 5), 1}, {DateTime(2020, 3, 25), 2}}, {1, 2}},
        // The latest quotation always stays, also when it lies after 2030.
        ThinCase{"per day after 2030",
                 0, {{DateTime(2031, 1, 1, 9, 0, 0), 1}, {DateTime(2031, 1, 1, 12, 0, 0), 2}}, {2}},
        ThinCase{"per month after 2030",
                 1, {{DateTime(2035, 1, 3), 1}, {DateTime(2035, 1, 9), 2}}, {2}},
        ThinCase{"another mode deletes nothing", 7, {{At(10, 9), 1}, {At(10, 12), 2}}, {1, 2}}));

TEST(QuotationList, ThinningAnEmptyListReportsNothingDone) {
    CSekuro item;
    // With nothing to thin, false is returned.
    EXPECT_FALSE(item.ThinOutQuotations(0));
}

// ---------------------------------------------------------------- look-ups

TEST(QuotationList, TheReferenceQuotationSkipsIntradayValuesOnRequest) {
    CSekuro item;
    // Gaps from 17:00 on the 10th back to the earlier quotations: 5 h, 8 h and 23.5 h.
    Fill(item, {{At(9, 17, 30), 1}, {At(10, 9), 2}, {At(10, 12), 3}, {At(10, 17), 4}});
    struct Case {
        DateTime date;
        bool skipIntraday;
        bool found;
        double close;
    };
    // With skipIntraday, a reference must lie about ten hours or more before the at-or-before
    // quotation (see the next test); from 17:00 on the 10th, only 17:30 on the 9th qualifies,
    // giving 1. Without it, the direct predecessor (close 3) is returned. At 20:00 on the 9th the
    // at-or-before quotation is the first one, so nothing precedes it.
    for (const Case& c : {Case{At(10, 17), true, true, 1}, Case{At(10, 17), false, true, 3},
                          Case{At(10, 12, 30), true, true, 1}, Case{At(10, 9), false, true, 1},
                          Case{At(9, 20), false, false, 0}, Case{At(9, 20), true, false, 0},
                          Case{At(9, 9), false, false, 0}}) {
        // Starts with close 99 and open 98 so the test can see which fields a failed look-up
        // clears.
        CKurs k(DateTime(), 99, 98);
        EXPECT_EQ(item.GetReferenceQuotationBefore(c.date, k, c.skipIntraday), c.found);
        EXPECT_EQ(k.m_dClose, c.close);
        if (!c.found) {
            EXPECT_EQ(k.m_dOpen, 98);  // only the close is cleared
        }
    }
    DateTime d = DateTime::NoDate();
    // Returns the date of the same reference quotation as the skipIntraday look-up above.
    EXPECT_TRUE(item.GetReferenceQuotationDate(At(10, 17), d, true));
    EXPECT_EQ(d, At(9, 17, 30));
}

TEST(QuotationList, TenHoursLessHalfASecondIsFarEnoughForTheReference) {
    CSekuro item;
    // From 18:00, the quotation at 08:00:01 is 10 h - 1 s away and the one at 08:00:00.4 is 10 h -
    // 0.4 s away.
    Fill(item, {{At(10, 8, 0, 0.4), 1}, {At(10, 8, 0, 1.0), 2}, {At(10, 18), 3}});
    CKurs k;
    // Adding half a second: 10 h - 1 s + 0.5 s falls short of ten hours, while 10 h - 0.4 s + 0.5
    // s reaches it, so the 0.4 s quotation (close 1) is the reference.
    ASSERT_TRUE(item.GetReferenceQuotationBefore(At(10, 18), k, true));
    EXPECT_EQ(k.m_dClose, 1);
}

TEST(QuotationList, FailedLookUpsLeaveTheirOutputsAsDocumented) {
    CSekuro item;
    CKurs k(At(1, 1), 5, 6, 7, 8, 9);
    // On an empty list the values are zeroed but the date is kept.
    EXPECT_FALSE(item.GetLastQuotation(k));
    EXPECT_EQ(k.m_dOpen + k.m_dClose + k.m_dHigh + k.m_dLow + k.m_dVolume, 0);
    EXPECT_EQ(k.m_date, At(1, 1));
    k = CKurs(At(1, 1), 5, 6, 7, 8, 9);
    EXPECT_FALSE(item.GetFirstQuotation(k));
    EXPECT_EQ(k.m_dClose + k.m_dVolume, 0);
    Fill(item, {{At(10, 9), 1}});
    k = CKurs(At(1, 1), 5, 6, 7, 8, 9);
    // A single quotation has no predecessor, so this fails and zeroes open and close.
    EXPECT_FALSE(item.GetPreviousToLastQuotation(k));
    EXPECT_EQ(k.m_dOpen + k.m_dClose, 0);

    k = CKurs(At(1, 1), 5, 6);
    // The only quotation is on the 10th, so nothing lies at or before the 9th; only the close is
    // cleared and open stays 6.
    EXPECT_FALSE(item.GetQuotationAtOrBefore(At(9, 9), k));
    EXPECT_EQ(k.m_dClose, 0);
    EXPECT_EQ(k.m_dOpen, 6);
    DateTime d = At(2, 2);
    // A failed date look-up leaves the date unchanged.
    EXPECT_FALSE(item.GetQuotationDateAtOrBefore(At(9, 9), d));
    EXPECT_EQ(d, At(2, 2));

    CSekuro empty;
    // On an empty list, both first and last date look-ups fail and set the same fixed date.
    EXPECT_FALSE(empty.GetLastQuotationDate(d));
    EXPECT_EQ(d, DateTime(1975, 1, 23));
    EXPECT_FALSE(empty.GetFirstQuotationDate(d));
    EXPECT_EQ(d, DateTime(1975, 1, 23));
    EXPECT_EQ(empty.GetLastQuotationPtr(), nullptr);
    EXPECT_EQ(empty.GetQuotationAt(0), nullptr);
}

TEST(QuotationList, LookUpsByDate) {
    CSekuro item;
    Fill(item, {{At(10, 9), 1}, {At(11, 9), 5}, {At(12, 9), 2}, {At(13, 9), 4}});
    struct Case {
        DateTime date;
        double atOrBefore;  // 0: none
        double after;       // 0: none
    };
    // The half-second tolerance cases: 0.4 s after the 10th 09:00 still counts as that quotation,
    // and 0.4 s before the 11th 09:00 already counts as the 11th, so close 5 is the at-or-before
    // result and close 2 is the first later one.
    for (const Case& c : {Case{At(9, 9), 0, 1}, Case{At(10, 9), 1, 5}, Case{At(10, 9, 0, 0.4), 1, 5},
                          Case{At(11, 9, 0, -0.4), 5, 2}, Case{At(12, 12), 2, 4}, Case{At(13, 9), 4, 0},
                          Case{At(20, 9), 4, 0}}) {
        CKurs k;
        EXPECT_EQ(item.GetQuotationAtOrBefore(c.date, k), c.atOrBefore != 0);
        EXPECT_EQ(k.m_dClose, c.atOrBefore);
        EXPECT_EQ(item.GetQuotationAfter(c.date, k), c.after != 0);
        EXPECT_EQ(k.m_dClose, c.after);
    }

    double low = -1;
    double high = -1;
    // Up to the 12th at 09:00 the closes are 1, 5 and 2, so low is 1 and high is 5.
    EXPECT_TRUE(item.GetHighLowUntil(At(12, 9), low, high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 5);
    // Nothing lies at or before the 9th, so both outputs are set to 0.
    EXPECT_FALSE(item.GetHighLowUntil(At(9, 9), low, high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);

    // From the 12th at 09:00 on, the closes are 2 and 4.
    EXPECT_TRUE(item.GetHighLowSince(At(12, 9), low, high));
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 4);
    low = high = -1;
    // Nothing lies after the 13th, and unlike GetHighLowUntil, the outputs keep their -1.
    EXPECT_FALSE(item.GetHighLowSince(At(14, 9), low, high));
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, -1);

    CKurs k;
    EXPECT_TRUE(item.GetPreviousToLastQuotation(k));
    EXPECT_EQ(k.m_dClose, 2);
    ASSERT_NE(item.GetQuotationAt(1), nullptr);
    EXPECT_EQ(item.GetQuotationAt(1)->m_dClose, 5);
    EXPECT_EQ(item.GetLastQuotationPtr()->m_dClose, 4);
}

// Look-ups in long lists whose dates are spread very unevenly (years of daily closes, then minutes, then
// a gap) give what a walk over the whole list gives, at quotations, half a second beside them and between.
TEST(QuotationList, LookUpsInUnevenlySpreadListsMatchAWalk) {
    CSekuro item;
    std::vector<DateTime> dates;
    const DateTime start(1995, 1, 2, 17, 30, 0);
    // 3000 daily quotations, then 4000 one minute apart (under three days), then five quotations
    // 400 days apart, so the dates are packed very unevenly.
    for (int d = 0; d < 3000; ++d) dates.push_back(start.AddDays(d));
    const DateTime minutes = dates.back().AddDays(1);
    for (int m = 0; m < 4000; ++m) dates.push_back(minutes.AddDays(m / 1440.0));
    for (int d = 1; d <= 5; ++d) dates.push_back(minutes.AddDays(400.0 * d));
    // Close i + 1 identifies each quotation, and 0 stays free to mean none found.
    for (size_t i = 0; i < dates.size(); ++i) item.AddOrUpdateQuotation(CKurs(dates[i], double(i + 1)), false);
    ASSERT_EQ(item.GetQuotationCount(), static_cast<int>(dates.size()));

    std::mt19937 random(5);
    std::uniform_int_distribution<size_t> pick(0, dates.size() - 1);
    // Besides one probe before the first quotation and one after the last, each picked date is
    // probed at 0.4 s (counts as equal), 0.6 s (just past the tolerance) and 20 s.
    std::vector<DateTime> probes = {start.AddDays(-1), dates.back().AddDays(1)};
    for (int i = 0; i < 1000; ++i) {
        const DateTime d = dates[pick(random)];
        for (double seconds : {0.0, 0.4, -0.4, 0.6, -0.6, 20.0}) probes.push_back(d.AddDays(seconds * kSecond));
    }
    for (const DateTime& probe : probes) {
        // The walk: the last quotation at or before the probe, and the first one later than it.
        double atOrBefore = 0;
        double after = 0;
        for (size_t i = 0; i < dates.size(); ++i) {
            // The walk uses the same DateTime comparisons as the item, so it applies the same
            // half-second equality.
            if (dates[i] < probe || dates[i] == probe) {
                atOrBefore = double(i + 1);
            } else if (after == 0) {
                after = double(i + 1);
            }
        }
        CKurs k;
        // On failure the close is cleared to 0, which matches the walk's 0 for none.
        item.GetQuotationAtOrBefore(probe, k);
        ASSERT_EQ(k.m_dClose, atOrBefore) << probe.GetDays();
        item.GetQuotationAfter(probe, k);
        ASSERT_EQ(k.m_dClose, after) << probe.GetDays();
    }
}

// The searches by date keep their own copy of the dates beside the list. After any mix of changes (in
// and out of order, replacements, deletions, thinning, a replaced or rebuilt list, quotations without a
// place in time) every look-up, most of all one near the latest change, gives what a walk over the list
// as it stands gives.
TEST(QuotationList, LookUpsAfterAnyMixOfChangesMatchAWalk) {
    std::mt19937 random(20);
    CSekuro item;
    const DateTime base(2001, 1, 1, 0, 0, 0);
    // 6000 quotations four hours apart cover 1000 days, and span runs 100 days past the last.
    for (int i = 0; i < 6000; ++i) item.AddOrUpdateQuotation(CKurs(base.AddDays(i / 6.0), i), false);
    // The transactions only matter for RecalculateCashAccountQuotationList below.
    for (int i = 0; i < 20; ++i)
        item.AddTransaction(CTransaction(CTransaction::kBuy, base.AddDays(i * 50.5), 1, 1, 0, CTransaction::kNoRecurrence,
                                         false, DateTime(), ""));
    const double span = 1100;  // days: a little past the end
    std::uniform_real_distribution<double> day(-5, span);
    std::uniform_int_distribution<int> action(0, 999);
    double close = 10000;
    DateTime changed = base;  // near the latest change

    auto probe = [&](const DateTime& when, const std::vector<CKurs>& list) {
        // Quotations with an invalid or non-finite date have no place in time, so no look-up may
        // return them.
        const auto placed = [](const CKurs& k) { return k.m_date.IsValid() && std::isfinite(k.m_date.GetDays()); };
        const auto atOrBefore = [&](const CKurs& k) { return placed(k) && (k.m_date < when || k.m_date == when); };
        long s = -1;
        long after = -1;
        for (size_t i = 0; i < list.size(); ++i) {
            if (atOrBefore(list[i])) {
                s = static_cast<long>(i);
            } else if (after < 0 && placed(list[i])) {
                after = static_cast<long>(i);
            }
        }
        // Without skipIntraday the reference is the quotation directly before the at-or-before
        // one, and only when its date is placed.
        long previous = s > 0 && placed(list[static_cast<size_t>(s - 1)]) ? s - 1 : -1;
        long reference = -1;
        // The walk back stops at the first unplaced quotation; the reference is the nearest one
        // whose gap plus half a second reaches ten hours.
        for (long i = s - 1; i >= 0 && placed(list[static_cast<size_t>(i)]); --i) {
            if (list[static_cast<size_t>(s)].m_date.Linear() - list[static_cast<size_t>(i)].m_date.Linear() +
                    DateTime::kHalfSecond >= 10.0 / 24) {
                reference = i;
                break;
            }
        }
        // Index -1 gives close 0, which matches the close that a failed look-up leaves.
        const auto closeAt = [&](long i) { return i < 0 ? 0.0 : list[static_cast<size_t>(i)].m_dClose; };
        CKurs k;
        EXPECT_EQ(item.GetQuotationAtOrBefore(when, k), s >= 0);
        EXPECT_EQ(k.m_dClose, closeAt(s));
        EXPECT_EQ(item.GetQuotationAfter(when, k), after >= 0);
        EXPECT_EQ(k.m_dClose, closeAt(after));
        EXPECT_EQ(item.GetReferenceQuotationBefore(when, k, false), previous >= 0);
        EXPECT_EQ(k.m_dClose, closeAt(previous));
        EXPECT_EQ(item.GetReferenceQuotationBefore(when, k, true), reference >= 0);
        EXPECT_EQ(k.m_dClose, closeAt(reference));
    };

    // Look-ups near the latest change, at a quotation (and half a second beside it: equal, and just
    // over), and anywhere.
    auto lookUps = [&](int step) {
        const std::vector<CKurs> list = item.GetQuotationListCopy();
        // Null and Invalid dates are also probed, as well as a random day.
        std::vector<DateTime> whens = {base.AddDays(day(random)), DateTime::Null(), DateTime::Invalid()};
        // One hour either side of the latest change, and the change itself.
        for (double hours : {-1.0, 0.0, 1.0}) whens.push_back(changed.AddDays(hours / 24));
        if (!list.empty()) {
            const DateTime at = list[random() % list.size()].m_date;
            // 0.4 s is within the equality tolerance and 0.6 s is just outside it.
            for (double seconds : {0.0, 0.4, -0.4, 0.6, -0.6}) whens.push_back(at.AddDays(seconds * kSecond));
        }
        for (const DateTime& when : whens) {
            SCOPED_TRACE(::testing::Message() << "step " << step << " at " << when.GetDays());
            probe(when, list);
        }
    };

    // Stops at the first failure, so a broken index does not flood the output with thousands of
    // follow-on errors.
    for (int step = 0; step < 4000 && !::testing::Test::HasFailure(); ++step) {
        const int a = action(random);
        const int count = item.GetQuotationCount();
        // Only called in branches where count > 0, so the modulo never divides by zero.
        const auto anyIndex = [&] { return static_cast<int>(random() % static_cast<unsigned>(count)); };
        if (a < 600) {
            // In or out of order, often on a time or a day that has a quotation.
            changed = base.AddDays(a < 300 ? std::round(day(random) * 24) / 24 : day(random));
            item.AddOrUpdateQuotation(CKurs(changed, ++close), a % 3 == 0);
        } else if (a < 650) {
            // Every date here is later than anything added before it, because step increases and
            // span already exceeds the random range.
            changed = base.AddDays(span + step);
            item.AddOrUpdateQuotation(CKurs(changed, ++close), false);
        } else if (a < 700 && count > 0) {
            changed = base.AddDays(day(random));
            item.ReplaceQuotationAt(anyIndex(), CKurs(changed, ++close));
        } else if (a < 750 && count > 0) {
            const int index = anyIndex();
            // The deleted quotation's date becomes the change point, so the look-ups probe the gap
            // that the deletion left.
            changed = item.GetQuotationAt(index)->m_date;
            item.DeleteQuotationAt(index);
        } else if (a < 770) {
            // The rarer changes, each between look-ups, so no other change hides what it did.
            lookUps(step);
            changed = base.AddDays(day(random));
            if (a < 755) {
                // Deletes half a day starting at a random point, using inclusive bounds.
                item.DeleteQuotationsInRange(changed, changed.AddDays(0.5));
            } else if (a < 760) {
                // Adds a quotation without a place in time, which the probes must then skip.
                item.AddOrUpdateQuotation(CKurs(a % 2 ? DateTime::Null() : DateTime::Invalid(), ++close), false);
            } else if (a < 765) {
                item.ThinOutQuotations(CSekuro::kThinOutPerDay);
            } else if (a < 769) {
                // Every other quotation, one day later.
                std::vector<CKurs> list = item.GetQuotationListCopy();
                // Moving every other date a day later and shuffling forces
                // UpdateReplaceQuotationList to reorder the list, and it can leave dates that
                // coincide.
                for (size_t i = 0; i < list.size(); i += 2) list[i].m_date = list[i].m_date.AddDays(1);
                std::shuffle(list.begin(), list.end(), random);
                // The rebuilt list replaces the item's whole list; the next lookUps checks that
                // the look-ups follow the new order.
                item.UpdateReplaceQuotationList(std::move(list));
            } else if (step > 3000) {
                // The running balance of the transactions; late, as the list then holds 20 quotations.
                item.RecalculateCashAccountQuotationList();
            }
            // Checks right after each rare change, and the call before it checks the state just
            // before, so each result can be traced to a single change.
            lookUps(step);
        } else {
            lookUps(step);
        }
    }
}

}  // namespace
