// One quotation of an item at one date and time.
#pragma once

#include "model/FileVersion.h"
#include "platform/Archive.h"
#include "platform/DateTime.h"

class CKurs : public tw::ArchiveObject {
public:
    static constexpr const char* kClassName = "CKurs";

    CKurs() = default;
    CKurs(const tw::DateTime& date, double close, double open = 0, double high = 0, double low = 0,
          double volume = 0)
        : m_date(date), m_dOpen(open), m_dClose(close), m_dHigh(high), m_dLow(low), m_dVolume(volume) {}

    const char* ClassName() const override { return kClassName; }
    // Stores schema 22; loads by g_nFileVersion.
    void Serialize(tw::Archive& ar) override;

    tw::DateTime m_date;
    double m_dOpen = 0;
    double m_dClose = 0;  // the quotation value used everywhere else
    double m_dHigh = 0;
    double m_dLow = 0;
    double m_dVolume = 0;
};
