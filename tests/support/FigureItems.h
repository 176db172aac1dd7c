// Items for the tests of the item figures: a fixed now and quotations and purchases placed relative to it.
#pragma once

#include <string>

#include "model/SekuroItem.h"
#include "platform/Clock.h"

namespace tw::test {

// Now of the figure tests: Saturday 2024-06-15 12:00.
inline tw::DateTime FiguresNow() { return tw::DateTime(2024, 6, 15, 12, 0, 0); }

inline tw::DateTime DaysAgo(double days) { return FiguresNow().AddDays(-days); }

// Holds the clock at FiguresNow() for as long as it lives.
class FiguresClock {
public:
    FiguresClock() { tw::SetClockForTesting(&m_clock); }
    ~FiguresClock() { tw::SetClockForTesting(nullptr); }
    FiguresClock(const FiguresClock&) = delete;
    FiguresClock& operator=(const FiguresClock&) = delete;
    // Days passing, for what comes due with time.
    void Set(tw::DateTime now) { m_clock.Set(now); }

private:
    tw::FixedClock m_clock{FiguresNow()};
};

inline void AddQuotation(CSekuro& item, double daysAgo, double close, double low = 0, double high = 0,
                         double volume = 0, double open = 0) {
    item.AddOrUpdateQuotation(CKurs(DaysAgo(daysAgo), close, open, high, low, volume), false);
}

inline void AddPurchase(CSekuro& item, double daysAgo, double units, double price, int type = CTransaction::kBuy) {
    item.AddTransaction(CTransaction(type, DaysAgo(daysAgo), units, price, 0, CTransaction::kNoRecurrence, false,
                                     tw::DateTime(), ""));
}

}  // namespace tw::test
