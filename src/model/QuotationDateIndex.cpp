#include "model/QuotationDateIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// AtOrBefore of two valid dates, on their linear day counts.
struct AtOrBeforeTarget {
    double target;
    bool operator()(double d) const {
        return d < target || (d + tw::DateTime::kHalfSecond > target && target > d - tw::DateTime::kHalfSecond);
    }
};

// The first index in (lo, hi] whose date is not at or before the target, given that a[lo] is and a[hi]
// is not, searched from the guess g in [lo, hi]: galloping away from the guess brackets the answer with
// a few neighbouring probes when the guess is near, and a guess far off costs at most twice the probes
// of halving.
std::size_t FirstLaterNear(const double* a, std::size_t lo, std::size_t hi, std::size_t g, AtOrBeforeTarget before) {
    if (before(a[g])) {
        lo = g;
        for (std::size_t step = 1; step < hi - lo; step *= 2) {
            if (!before(a[lo + step])) {
                hi = lo + step;
                break;
            }
            lo += step;
        }
    } else {
        hi = g;
        for (std::size_t step = 1; step < hi - lo; step *= 2) {
            if (before(a[hi - step])) {
                lo = hi - step;
                break;
            }
            hi -= step;
        }
    }
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (before(a[mid]) ? lo : hi) = mid;
    }
    return hi;
}

// Where the target lies in [lo, hi] if the dates between a[lo] and a[hi] were spread evenly.
std::size_t Interpolated(const double* a, std::size_t lo, std::size_t hi, double target) {
    const double ratio = (target - a[lo]) / (a[hi] - a[lo]);
    // Also false for NaN: a date without a place at lo.
    if (!(ratio > 0)) return lo;
    if (!(ratio < 1)) return hi;
    return lo + static_cast<std::size_t>(ratio * static_cast<double>(hi - lo));
}

}  // namespace

const double* QuotationDateIndex::Update(std::span<const CKurs> list) {
    const std::size_t size = list.size();
    if (m_dates.size() < size) {
        m_dates.reserve(size);
        for (std::size_t i = m_dates.size(); i < size; ++i) {
            const tw::DateTime& d = list[i].m_date;
            m_dates.push_back(IsPlaced(d) ? d.Linear() : -std::numeric_limits<double>::infinity());
        }
        for (std::size_t j = m_blocks.size(); j * kBlock < size; ++j) m_blocks.push_back(m_dates[j * kBlock]);
    }
    return m_dates.data();
}

std::size_t QuotationDateIndex::CountAtOrBefore(double target) const {
    const std::size_t size = m_dates.size();
    const AtOrBeforeTarget before{target};
    // Most look-ups ask about now or the newest quotation.
    if (size == 0 || before(m_dates[size - 1])) return size;
    if (!before(m_dates[0])) return 0;
    // Quotations spread fairly evenly over their span, so the place of the date among the blocks of 64 is
    // guessed from the dates at both ends, and the guess is corrected once by the date it lands on (with
    // the same spread, a multiplication rather than another division). Within the block the guess comes
    // from the block's own ends. A few neighbouring probes then find the place.
    const std::size_t last = m_blocks.size() - 1;
    const double* blocks = m_blocks.data();
    std::size_t block = last;
    if (!before(blocks[last])) {
        std::size_t g = Interpolated(blocks, 0, last, target);
        const double perBlock = static_cast<double>(last) / (blocks[last] - blocks[0]);
        const double corrected = static_cast<double>(g) + (target - blocks[g]) * perBlock;
        if (corrected > 0 && corrected < static_cast<double>(last)) g = static_cast<std::size_t>(corrected);
        block = FirstLaterNear(blocks, 0, last, g, before) - 1;
    }
    const std::size_t lo = block * kBlock;
    const std::size_t hi = std::min(lo + kBlock, size - 1);
    return FirstLaterNear(m_dates.data(), lo, hi, Interpolated(m_dates.data(), lo, hi, target), before);
}
