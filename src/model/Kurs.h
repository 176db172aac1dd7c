// One quotation of an item at one date and time.
#pragma once

#include "model/FileVersion.h"
#include "platform/Archive.h"
#include "platform/BulkArray.h"
#include "platform/DateTime.h"

// Final: lists of a million quotations are destroyed without a call per element.
class CKurs final : public tw::ArchiveObject {
public:
    static constexpr const char* kClassName = "CKurs";

    CKurs() = default;
    CKurs(const tw::DateTime& date, double close, double open = 0, double high = 0, double low = 0,
          double volume = 0)
        : m_date(date), m_dOpen(open), m_dClose(close), m_dHigh(high), m_dLow(low), m_dVolume(volume) {}

    const char* ClassName() const override { return kClassName; }
    // Stores schema 22; loads by g_nFileVersion.
    void Serialize(tw::Archive& ar) override;

    // The record of schema 22 has a fixed size; lists of quotations encode and decode it in one pass.
    // The close comes before the open.
    static constexpr size_t kRecordBytes = tw::kDateTimeBytes + 5 * 8;
    void EncodeRecord(uint8_t* at) const {
        tw::EncodeDateTime(at, m_date);
        at += tw::kDateTimeBytes;
        for (double v : {m_dClose, m_dOpen, m_dHigh, m_dLow, m_dVolume}) {
            tw::EncodeDouble(at, v);
            at += 8;
        }
    }
    void DecodeRecord(const uint8_t* at) {
        m_date = tw::DecodeDateTime(at);
        at += tw::kDateTimeBytes;
        m_dClose = tw::DecodeDouble(at);
        m_dOpen = tw::DecodeDouble(at + 8);
        m_dHigh = tw::DecodeDouble(at + 16);
        m_dLow = tw::DecodeDouble(at + 24);
        m_dVolume = tw::DecodeDouble(at + 32);
    }

    tw::DateTime m_date;
    double m_dOpen = 0;
    double m_dClose = 0;  // the quotation value used everywhere else
    double m_dHigh = 0;
    double m_dLow = 0;
    double m_dVolume = 0;
};

// A quotation moves by its bytes: its members are plain values, the vtable pointer is the same in every
// CKurs (the class is final) and nothing points into the object itself.
template <>
struct tw::IsRelocatableByBytes<CKurs> : std::true_type {};
static_assert(std::is_trivially_copyable_v<tw::DateTime>);
