// One investment or cash-account transaction.
#pragma once

#include <cmath>
#include <string>

#include "model/FileVersion.h"
#include "model/ItemId.h"
#include "platform/Archive.h"
#include "platform/DateTime.h"

class CTransaction final : public tw::ArchiveObject {
public:
    static constexpr const char* kClassName = "CTransaction";

    // Kinds; in the cash account a buy is a credit, a sale a debit and dividends are interests.
    static constexpr int kBuy = 0;
    static constexpr int kSell = 1;
    static constexpr int kDividend = 2;

    // Recurrence periods in months.
    static constexpr int kNoRecurrence = 0;
    static constexpr int kMonthly = 1;
    static constexpr int kQuarterly = 3;
    static constexpr int kHalfYearly = 6;
    static constexpr int kYearly = 12;
    static bool IsRecurrencePeriod(int months) {
        return months == kNoRecurrence || months == kMonthly || months == kQuarterly || months == kHalfYearly ||
               months == kYearly;
    }

    CTransaction() = default;
    CTransaction(int type, const tw::DateTime& date, double units, double quotation, double taxes, int recurrence,
                 bool until, const tw::DateTime& dateUntil, const std::string& note)
        : m_nType(type),
          m_date(date),
          m_dUnits(units),
          m_dQuotation(quotation),
          m_dTaxes(taxes),
          m_strNote(note),
          m_nRecurrence(recurrence),
          m_bUntil(until),
          m_dateUntil(dateUntil) {}
    // Copies carry every field, so merged lists keep their places when the container moves them; an item
    // that stores a transaction clears the two display fields of its own copy.

    // Takes the nine stored fields of `other`; index and owner stay as they are.
    void Copy(const CTransaction& other);

    const char* ClassName() const override { return kClassName; }
    // Stores schema 22; loads by g_nFileVersion.
    void Serialize(tw::Archive& ar) override;

    int m_nType = kBuy;
    tw::DateTime m_date;
    double m_dUnits = 0;       // units; in the cash account the amount
    double m_dQuotation = 0;   // price per unit, or the dividend per unit
    double m_dTaxes = 0;       // taxes and commission
    std::string m_strNote;
    int m_nRecurrence = kNoRecurrence;
    bool m_bUntil = false;
    tw::DateTime m_dateUntil;  // last date of the recurrence when m_bUntil is set

    // Set only in merged lists built for display: the owner and the index in the owner's list.
    int m_nIndex = -1;
    ItemId m_posItem = kNoItem;
};

// The units held, counted through buys and sales. Selling everything in fractions that binary numbers do not
// hold exactly (0.1 + 0.2 - 0.3) leaves a remainder of rounding errors, which would read as a holding and
// divide prices by almost nothing; a remainder within the arithmetic's resolution of all the units moved so
// far is no holding.
class UnitsHeldCount {
public:
    void Buy(double units) { Move(units); }
    void Sell(double units) { Move(-units); }
    double Value() const { return m_held; }

private:
    // Far above the rounding errors of thousands of additions, far below any holding worth a figure.
    static constexpr double kResolution = 1e-12;

    void Move(double units) {
        m_held += units;
        m_moved += std::fabs(units);
        if (std::fabs(m_held) <= m_moved * kResolution) m_held = 0;
    }

    double m_held = 0;
    double m_moved = 0;
};
