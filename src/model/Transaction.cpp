/*
 * Copies and serializes one transaction. Storing writes the nine stored fields in the current
 * layout. Loading reads by EffectiveFileVersion and gives older records a default recurrence, an
 * until date derived from the transaction date, and an empty note.
 */
#include "model/Transaction.h"

void CTransaction::Copy(const CTransaction& other) {
    m_nType = other.m_nType;
    m_date = other.m_date;
    m_dUnits = other.m_dUnits;
    m_dQuotation = other.m_dQuotation;
    m_dTaxes = other.m_dTaxes;
    m_strNote = other.m_strNote;
    m_nRecurrence = other.m_nRecurrence;
    m_bUntil = other.m_bUntil;
    m_dateUntil = other.m_dateUntil;
}

void CTransaction::Serialize(tw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt32(m_nType);
        ar.WriteDateTime(m_date);
        ar.WriteDouble(m_dUnits);
        ar.WriteDouble(m_dQuotation);
        ar.WriteDouble(m_dTaxes);
        ar.WriteInt32(m_nRecurrence);
        ar.WriteBool(m_bUntil);
        ar.WriteDateTime(m_dateUntil);
        ar.WriteText(m_strNote);
        return;
    }

    // Read once so the whole record is decoded by one schema.
    const int schema = EffectiveFileVersion();
    m_nType = ar.ReadInt32();
    m_date = schema >= 22 ? ar.ReadDateTime() : ar.ReadOldDate();
    m_dUnits = ar.ReadDouble();
    m_dQuotation = ar.ReadDouble();
    m_dTaxes = ar.ReadDouble();
    if (schema >= 13) {
        m_nRecurrence = ar.ReadInt32();
        m_bUntil = ar.ReadBool();
        m_dateUntil = schema >= 22 ? ar.ReadDateTime() : ar.ReadOldDate();
    } else {
        // Records from before recurrence carry none; the until date is set five years on, at the end of
        // that day, and is invalid when that day does not exist (29 February).
        m_nRecurrence = kNoRecurrence;
        m_bUntil = false;
        tw::CivilTime c;
        // When the date has no civil form, the until date becomes invalid as well.
        if (m_date.GetCivil(c)) {
            m_dateUntil = tw::DateTime(c.year + 5, c.month, c.day, 23, 59, 59);
        } else {
            m_dateUntil = tw::DateTime::Invalid();
        }
    }
    // Notes exist from schema 15; older records get an empty one.
    m_strNote = schema >= 15 ? ar.ReadText() : std::string();
}
