/*
 * Reads and writes one quotation: storing always writes the fixed schema-22 record, while loading
 * follows g_nFileVersion, reading older schemas field by field.
 */
#include "model/Kurs.h"

#include "model/FileVersion.h"

int g_nFileVersion = 22;

// Any value outside 1 to 21, such as 0 or a newer number, loads as schema 22.
int EffectiveFileVersion() {
    return g_nFileVersion >= 1 && g_nFileVersion <= 21 ? g_nFileVersion : 22;
}

void CKurs::Serialize(tw::Archive& ar) {
    if (ar.IsStoring()) {
        uint8_t record[kRecordBytes];
        EncodeRecord(record);
        ar.WriteRaw(record);
        return;
    }

    const int schema = EffectiveFileVersion();
    if (schema >= 22) {
        DecodeRecord(ar.ReadRaw(kRecordBytes));
        return;
    }
    m_date = ar.ReadOldDate();
    m_dClose = ar.ReadDouble();
    if (schema >= 17) {
        m_dOpen = ar.ReadDouble();
        m_dHigh = ar.ReadDouble();
        m_dLow = ar.ReadDouble();
        m_dVolume = ar.ReadDouble();
    } else {
        // Older records hold the close only.
        m_dOpen = m_dHigh = m_dLow = m_dVolume = 0;
    }
}
