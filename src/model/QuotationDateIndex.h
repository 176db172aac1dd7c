// The dates of a quotation list in a compact array of their own, for searches by date.
#pragma once

#include <cstddef>
#include <span>

#include "model/Kurs.h"
#include "platform/BulkArray.h"

// Holds the linear date of each quotation of a list (minus infinity for a date without a place in time),
// for a prefix of the list that the list's changes shorten and the next search extends. A search probes
// these 8 bytes per quotation, mostly within a small array of every 64th date, instead of 64-byte
// quotations spread over the whole list, and the caller reads one quotation: the answer.
class QuotationDateIndex {
public:
    // Every change to the list from `index` on (an element changed, inserted, erased or moved) is
    // reported here before the next search.
    void ChangedFrom(std::size_t index) {
        if (index >= m_dates.size()) return;
        m_dates.resize(index);
        m_blocks.resize((index + kBlock - 1) / kBlock);
    }
    void Clear() {
        decltype(m_dates)().swap(m_dates);
        decltype(m_blocks)().swap(m_blocks);
    }

    // The dates of the whole of `list`, brought up to date first.
    const double* Update(std::span<const CKurs> list);

    // The number of quotations at or before `target` (a linear date, not NaN) in a list sorted by date
    // with the quotations without a place in time first, as if those were at or before any date:
    // AtOrBefore on the linear dates, half a second of tolerance included. Update comes first.
    std::size_t CountAtOrBefore(double target) const;

private:
    static constexpr std::size_t kBlock = 64;
    tw::BulkArray<double> m_dates;
    tw::BulkArray<double> m_blocks;  // m_dates[j * kBlock], for every j * kBlock below m_dates.size()
};
