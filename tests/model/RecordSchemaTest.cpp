// The quotation and transaction records of the portfolio file, in the current and the older schemas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/FileVersion.h"
#include "model/Kurs.h"
#include "model/Transaction.h"

namespace {

using tw::Archive;
using tw::DateTime;

// Fixture for loading records under a chosen schema; the schema reaches the records only through
// the global g_nFileVersion, which Load sets and TearDown puts back.
class RecordSchemaTest : public ::testing::Test {
protected:
    // Restores schema 22 after every test, so a schema left by Load, or set by hand as in the
    // truncation test, does not change how later tests read records.
    void TearDown() override { g_nFileVersion = 22; }

    // Reads `bytes` into `record` as a record inside an item of `schema`; every byte must be used.
    template <class Record>
    void Load(int schema, const std::vector<uint8_t>& bytes, Record& record) {
        // Set before the archive is built and Serialize is called, because that call takes the
        // layout from this global.
        g_nFileVersion = schema;
        Archive ar = Archive::ForLoading(bytes, m_registry);
        record.Serialize(ar);
        // A leftover byte means the record read fewer fields than the schema wrote; reading past
        // the end throws instead, as the truncation test shows.
        EXPECT_EQ(ar.BytesLeft(), 0u) << "schema " << schema;
    }

    tw::ClassRegistry m_registry;
};

// Reads a raw double out of stored bytes at any offset; memcpy avoids an unaligned read, since
// offsets such as 12 are not multiples of 8, and the value comes back in host byte order.
double DoubleAt(const std::vector<uint8_t>& bytes, size_t offset) {
    double v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST_F(RecordSchemaTest, QuotationStoresCloseBeforeOpenAndReadsBack) {
    // The constructor takes date, close, open, high, low and volume in that order, as the
    // read-back below confirms.
    CKurs k(DateTime(2021, 7, 1, 17, 35, 0), 10.5, 10.0, 11.0, 9.5, 12345);
    std::vector<uint8_t> bytes;
    Archive ar = Archive::ForStoring(bytes, m_registry);
    k.Serialize(ar);
    // The date takes 12 bytes and each of the five values 8, so 52 in all; the values follow at
    // 12, 20, 28, 36 and 44 in the order close, open, high, low, volume.
    ASSERT_EQ(bytes.size(), 12u + 5 * 8);
    EXPECT_EQ(DoubleAt(bytes, 12), 10.5);
    EXPECT_EQ(DoubleAt(bytes, 20), 10.0);
    EXPECT_EQ(DoubleAt(bytes, 28), 11.0);
    EXPECT_EQ(DoubleAt(bytes, 36), 9.5);
    EXPECT_EQ(DoubleAt(bytes, 44), 12345);

    // Default-constructed target, so every field checked below comes from the bytes.
    CKurs back;
    Load(22, bytes, back);
    EXPECT_EQ(back.m_date, k.m_date);
    // The date must come back valid, not merely equal.
    EXPECT_EQ(back.m_date.GetStatus(), DateTime::valid);
    EXPECT_EQ(back.m_dClose, 10.5);
    EXPECT_EQ(back.m_dOpen, 10.0);
    EXPECT_EQ(back.m_dHigh, 11.0);
    EXPECT_EQ(back.m_dLow, 9.5);
    EXPECT_EQ(back.m_dVolume, 12345);
}

TEST_F(RecordSchemaTest, OlderQuotationsUseOldDatesAndSchema16HoldsTheCloseOnly) {
    const DateTime date(2004, 2, 29, 18, 0, 0);
    struct Case {
        int schema;
        bool fullValues;
    };
    // Schemas 17 and up hold the five values after an old-format date; 16 and below hold the close
    // only.
    for (const Case& c : {Case{21, true}, Case{17, true}, Case{16, false}, Case{3, false}}) {
        std::vector<uint8_t> bytes;
        Archive ar = Archive::ForStoring(bytes, m_registry);
        ar.WriteOldDate(date);
        ar.WriteDouble(7.25);
        if (c.fullValues) {
            for (double v : {7.0, 7.5, 6.75, 900.0}) ar.WriteDouble(v);
        }
        // Nonzero starting values 1 to 5 show that a close-only schema sets open, high, low and
        // volume to 0 rather than leaving them as they were.
        CKurs k(DateTime(1.0), 1, 2, 3, 4, 5);
        Load(c.schema, bytes, k);
        EXPECT_EQ(k.m_date, date) << c.schema;
        EXPECT_EQ(k.m_dClose, 7.25) << c.schema;
        // For schema 16, for example, open reads as 0, not the 2 the record started with.
        EXPECT_EQ(k.m_dOpen, c.fullValues ? 7.0 : 0) << c.schema;
        EXPECT_EQ(k.m_dHigh, c.fullValues ? 7.5 : 0) << c.schema;
        EXPECT_EQ(k.m_dLow, c.fullValues ? 6.75 : 0) << c.schema;
        EXPECT_EQ(k.m_dVolume, c.fullValues ? 900.0 : 0) << c.schema;
    }
}

TEST_F(RecordSchemaTest, ASchemaOutsideTheKnownRangeReadsAsTheCurrentOne) {
    // An item of such a schema is read as schema 22, so its quotations must be as well.
    CKurs k(DateTime(2021, 7, 1), 3, 2, 4, 1, 9);
    std::vector<uint8_t> bytes;
    Archive ar = Archive::ForStoring(bytes, m_registry);
    k.Serialize(ar);
    // Below and above the range, including zero and a negative schema; each must read the 52-byte
    // current layout and leave nothing over.
    for (int schema : {0, -5, 23, 1000}) {
        CKurs back;
        Load(schema, bytes, back);
        EXPECT_EQ(back.m_date, k.m_date) << schema;
        EXPECT_EQ(back.m_dVolume, 9) << schema;
    }
}

TEST_F(RecordSchemaTest, AQuotationCutShortFailsWithEndOfFile) {
    CKurs k(DateTime(2021, 7, 1), 3);
    std::vector<uint8_t> bytes;
    Archive ar = Archive::ForStoring(bytes, m_registry);
    k.Serialize(ar);
    // Dropping one byte leaves the volume, the last double, incomplete.
    bytes.pop_back();
    CKurs back;
    // Set by hand rather than through Load, whose leftover-byte check would not run once Serialize
    // throws.
    g_nFileVersion = 22;
    Archive in = Archive::ForLoading(bytes, m_registry);
    try {
        back.Serialize(in);
        // Reached only if Serialize returned without throwing.
        FAIL() << "no error";
    } catch (const tw::ArchiveError& e) {
        // Checks the cause as well, so a truncation is not mistaken for another archive error.
        EXPECT_EQ(e.cause(), tw::ArchiveError::endOfFile);
    }
}

// What a transaction record of `schema` holds, written the way that schema laid it out.
std::vector<uint8_t> TransactionBytes(int schema, const CTransaction& t, const tw::ClassRegistry& registry) {
    // Writes each field with the archive's primitives, apart from CTransaction::Serialize, so the
    // tests compare the record against this layout rather than against itself.
    std::vector<uint8_t> bytes;
    Archive ar = Archive::ForStoring(bytes, registry);
    // Both the transaction date and the until date use this writer: the full date format from
    // schema 22 on, the old one before.
    auto date = [&](const DateTime& d) { schema >= 22 ? ar.WriteDateTime(d) : ar.WriteOldDate(d); };
    // Type, date, units, quotation and taxes appear in every schema.
    ar.WriteInt32(t.m_nType);
    date(t.m_date);
    ar.WriteDouble(t.m_dUnits);
    ar.WriteDouble(t.m_dQuotation);
    ar.WriteDouble(t.m_dTaxes);
    // Recurrence, until flag and until date exist from schema 13 on.
    if (schema >= 13) {
        ar.WriteInt32(t.m_nRecurrence);
        ar.WriteBool(t.m_bUntil);
        date(t.m_dateUntil);
    }
    // The note exists from schema 15 on.
    if (schema >= 15) ar.WriteText(t.m_strNote);
    return bytes;
}

TEST_F(RecordSchemaTest, TransactionsOfEverySchemaLoad) {
    const CTransaction stored(CTransaction::kSell, DateTime(2010, 3, 15, 10, 0, 0), 12, 34.5, 1.25,
                              CTransaction::kQuarterly, true, DateTime(2012, 12, 31, 23, 59, 59), "sold half");
    struct Case {
        int schema;
        bool recurrence;  // recurrence fields read from the record
        bool note;
    };
    // The pairs 12/13 and 14/15 sit on both sides of each layout change; 21 has every field but
    // old-format dates.
    for (const Case& c : {Case{22, true, true}, Case{21, true, true}, Case{15, true, true}, Case{14, true, false},
                          Case{13, true, false}, Case{12, false, false}, Case{9, false, false}}) {
        CTransaction t;
        // Preset so that an empty note after loading schema 14 or lower shows the loader clears
        // it.
        t.m_strNote = "left over";
        Load(c.schema, TransactionBytes(c.schema, stored, m_registry), t);
        EXPECT_EQ(t.m_nType, CTransaction::kSell) << c.schema;
        EXPECT_EQ(t.m_date, stored.m_date) << c.schema;
        EXPECT_EQ(t.m_dUnits, 12) << c.schema;
        EXPECT_EQ(t.m_dQuotation, 34.5) << c.schema;
        EXPECT_EQ(t.m_dTaxes, 1.25) << c.schema;
        if (c.recurrence) {
            EXPECT_EQ(t.m_nRecurrence, CTransaction::kQuarterly) << c.schema;
            EXPECT_TRUE(t.m_bUntil) << c.schema;
            EXPECT_EQ(t.m_dateUntil, stored.m_dateUntil) << c.schema;
        } else {
            // Before recurrence existed: none, and an until date five years on at the end of the day.
            EXPECT_EQ(t.m_nRecurrence, 0) << c.schema;
            EXPECT_FALSE(t.m_bUntil) << c.schema;
            // From 2010-03-15 10:00: the same day five years on, at 23:59:59.
            EXPECT_EQ(t.m_dateUntil, DateTime(2015, 3, 15, 23, 59, 59)) << c.schema;
        }
        EXPECT_EQ(t.m_strNote, c.note ? "sold half" : "") << c.schema;
        // Index and position are not part of the record; each load leaves them at -1 and kNoItem.
        EXPECT_EQ(t.m_nIndex, -1);
        EXPECT_EQ(t.m_posItem, kNoItem);
    }
}

TEST_F(RecordSchemaTest, AnOldTransactionOn29FebruaryGetsAnInvalidUntilDate) {
    // The recurrence and until values here are unused, since schema 12 stores neither.
    const CTransaction stored(CTransaction::kBuy, DateTime(2012, 2, 29, 9, 0, 0), 1, 2, 0, 0, false, DateTime(), "");
    CTransaction t;
    Load(12, TransactionBytes(12, stored, m_registry), t);
    EXPECT_EQ(t.m_date, stored.m_date);
    // Five years after 2012-02-29 there is no 29 February, so the derived until date is invalid
    // while the transaction date loads unchanged.
    EXPECT_EQ(t.m_dateUntil.GetStatus(), DateTime::invalid);
}

// The note ends in a two-byte UTF-8 sequence, which must come back byte for byte.
TEST_F(RecordSchemaTest, TransactionRoundTripInTheCurrentSchema) {
    const CTransaction stored(CTransaction::kDividend, DateTime(2019, 5, 2, 8, 30, 0), 40, 0.85, 3.1,
                              CTransaction::kYearly, false, DateTime(2024, 1, 1), "Dividende 2019 \xC3\xA4");
    std::vector<uint8_t> bytes;
    Archive ar = Archive::ForStoring(bytes, m_registry);
    // Serialize runs on a non-const copy, since the constant stored is the reference the results
    // are compared with.
    CTransaction copy(stored);
    copy.Serialize(ar);
    // Storing uses the schema-22 layout: the bytes match the one built by hand.
    EXPECT_EQ(bytes, TransactionBytes(22, stored, m_registry));

    CTransaction back;
    Load(22, bytes, back);
    EXPECT_EQ(back.m_nType, stored.m_nType);
    EXPECT_EQ(back.m_date, stored.m_date);
    EXPECT_EQ(back.m_dUnits, stored.m_dUnits);
    EXPECT_EQ(back.m_dQuotation, stored.m_dQuotation);
    EXPECT_EQ(back.m_dTaxes, stored.m_dTaxes);
    EXPECT_EQ(back.m_nRecurrence, stored.m_nRecurrence);
    EXPECT_EQ(back.m_bUntil, stored.m_bUntil);
    EXPECT_EQ(back.m_dateUntil, stored.m_dateUntil);
    EXPECT_EQ(back.m_strNote, stored.m_strNote);
}

TEST(TransactionRecord, CopyTakesTheStoredFieldsOnly) {
    CTransaction source(CTransaction::kSell, DateTime(2020, 1, 2), 5, 6, 7, CTransaction::kMonthly, true,
                        DateTime(2021, 1, 2), "n");
    source.m_nIndex = 4;
    source.m_posItem = 99;
    CTransaction target;
    target.m_nIndex = 1;
    target.m_posItem = 2;
    // Copy takes the stored fields only: type, taxes, note and until date arrive from source,
    // while target keeps its own index 1 and position 2.
    target.Copy(source);
    EXPECT_EQ(target.m_nType, CTransaction::kSell);
    EXPECT_EQ(target.m_dTaxes, 7);
    EXPECT_EQ(target.m_strNote, "n");
    EXPECT_EQ(target.m_dateUntil, DateTime(2021, 1, 2));
    EXPECT_EQ(target.m_nIndex, 1);
    EXPECT_EQ(target.m_posItem, 2u);
}

}  // namespace
