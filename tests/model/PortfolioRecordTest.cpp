// The item record of the portfolio archive: the current schema against the record table, every older
// schema through files written from the tables, item links, and damaged or hostile archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/FileVersion.h"
#include "model/ItemCompare.h"
#include "model/PortfolioArchive.h"
#include "model/SekuroItem.h"
#include "platform/Clock.h"
#include "support/PortfolioFixture.h"

namespace {

using tw::ArchiveError;
using tw::DateTime;
using tw::test::Bytes;
using tw::test::FixtureItem;
using tw::test::FixtureQuote;
using tw::test::FixtureTransaction;
using tw::test::PortfolioFixtureWriter;
using Items = std::vector<std::unique_ptr<CSekuro>>;

// The rule that items of the first schemas get: 112 characters, built here from its description.
const std::string kSeparators = std::string("[ \"';, ") + "\\t" + "\\r" + "\\n" + "]*";
// The separator class is written with backslash-letter escapes, so each of \t, \r and \n counts
// two characters. The three placeholder groups joined by two separator classes must total the 112
// characters checked in FirstSchemasTakeTheDocumentedDefaults.
const std::string kDefaultRule = "[&symbol]" + kSeparators + "[&quotation_close]" + kSeparators +
                                 "[&day]/[&month]/[&year]" + kSeparators + "[&hour]:[&minute]";

// Every test runs against a fixed clock, so purchases that loading creates "now" can be compared
// exactly. Loading writes the schema it reads into the global g_nFileVersion, so TearDown puts it
// back to 22. Otherwise a test that loaded an old schema would change what later tests store or
// expect.
class PortfolioRecordTest : public ::testing::Test {
protected:
    void SetUp() override { tw::SetClockForTesting(&m_clock); }
    void TearDown() override {
        tw::SetClockForTesting(nullptr);
        g_nFileVersion = 22;
    }

    // The single instant that Now() returns throughout a test;
    // UnitsOfTheFirstSchemasBecomeOnePurchaseDatedNow compares created transaction dates against
    // it.
    tw::FixedClock m_clock{DateTime(2024, 6, 1, 12, 0, 0)};
};

// Loads an archive that must be used up to its last byte.
Items LoadAll(const Bytes& bytes) {
    // Uses the same registry as LoadFailure. The BytesLeft check makes a schema reader that skips
    // a trailing field fail the test, even when every field it did read looks right.
    tw::Archive ar = tw::Archive::ForLoading(bytes, PortfolioClassRegistry());
    Items items = LoadItemList(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    return items;
}

// The bytes produced here are compared byte for byte with what PortfolioFixtureWriter writes for
// the same items at schema 22.
Bytes Store(const std::vector<CSekuro*>& items) { return StoreItemListToBytes(items); }

// An item with a distinct value in every field the file keeps.
FixtureItem RichFixture(const std::string& name, int seed) {
    // The seed shifts symbol, timeout, colour and the quotation closes, so two items built from it
    // differ. For example, seed 2 gives closes 12.5 and 13.5, which EverySchemaIsReadToItsLastByte
    // checks on the second item.
    FixtureItem f;
    f.name = name;
    f.symbol = "SY" + std::to_string(seed);
    f.category = "Fund equity";
    f.note = "note " + std::to_string(seed);
    // Download is 0 here because schemas without the field load it as 1 (see
    // OlderSchemasLoadWhatTheirRecordsHeld), so the difference shows.
    f.download = 0;
    f.history = 1;
    f.cash = 0;
    f.serverName = "server";
    f.url = "https://q.example/[&symbol]";
    f.timeout = 33 + seed;
    f.tausend = "'";
    f.decimal = ".";
    f.format = 2;
    f.textBefore = "Last:";
    f.nrHtml = 4;
    f.numbers = 5;
    f.noCase = 0;
    f.filtering = 1;
    f.regExp = "own rule ([0-9.]+)";
    // Values 10 to 17 let the group-number fields be told apart. Schemas 7 to 17 load the first as
    // RegExpQuotationIndex and the last as RegExpMinuteIndex; other schemas give 1 and 6.
    for (int i = 0; i < 8; ++i) f.legacy[i] = 10 + i;
    f.warnBelow = 1;
    f.warnAbove = 1;
    f.warnDeviation = 1;
    f.limitBelow = 1.25;
    f.limitAbove = 99.5;
    f.limitDeviation = 12.5;
    // Units, break-even and average are left at zero here. ItemFrom does not copy them, because
    // the item recalculates them from its transactions.
    f.units = 0;
    f.breakEven = 0;
    f.average = 0;
    f.chartOptions = 1;
    f.chartGrid = 1;
    f.chartValues = 2;
    f.chartAxes = 1;
    f.chartBegin = DateTime(2003, 1, 2, 9, 30, 0);
    f.chartEnd = DateTime(2003, 12, 30, 18, 0, 0);
    f.chartBeginFlag = 1;
    f.chartEndFlag = 1;
    f.colour = 0x123456 + seed;
    // Transaction marks and the break-even line are off, while schemas lacking those fields load
    // them as 1.
    f.chartTransactions = 0;
    f.chartBreakEven = 0;
    // Each quotation is date, close, open, high, low, volume, matching the CKurs arguments in
    // ItemFrom. Schemas before full quotations keep only date and close.
    f.quotes = {{DateTime(2003, 3, 3, 17, 0, 0), 10.5 + seed, 10, 11, 9.5, 1000},
                {DateTime(2003, 3, 4, 17, 0, 0), 11.5 + seed, 10.5, 12, 10, 2000}};
    // Each entry is type, date, units, quotation, taxes, recurrence, until flag, until date and
    // note, in the order ItemFrom passes them to CTransaction. The second entry gives each item a
    // second list element for shifted reads to disturb.
    f.transactions = {{0, DateTime(2003, 3, 3, 12, 0, 0), 10, 10.25, 1.5, 3, true, DateTime(2006, 1, 1), "first"},
                      {2, DateTime(2003, 6, 3, 12, 0, 0), 10, 0.5, 0, 0, false, DateTime(2008, 6, 3), "dividend"}};
    f.formula = "x*2+y";
    f.formulaPercent = true;
    f.valueX = 2;
    f.valueY = 3;
    return f;
}

// The same item as the program holds it.
std::unique_ptr<CSekuro> ItemFrom(const FixtureItem& f) {
    // Links, link identities and the convert flag are not set from the fixture's link fields.
    // Tests that need them assign the pointers and identities themselves.
    auto item = std::make_unique<CSekuro>();
    CSekuro& i = *item;
    i.m_strName = f.name;
    i.m_strSymbol = f.symbol;
    i.m_strCategory = f.category;
    i.m_strNote = f.note;
    i.m_bDownload = f.download;
    i.m_bInvestmentHistory = f.history;
    i.m_bCashAccount = f.cash;
    ServerSettings& s = i.m_serverSettings;
    s.name = f.serverName;
    s.URL = f.url;
    s.Timeout = f.timeout;
    s.TAUSEND = f.tausend;
    s.DECIMAL = f.decimal;
    s.Format = f.format;
    s.Text_before_Value = f.textBefore;
    s.Nr_HTML_before_Value = f.nrHtml;
    s.Numbers_before_Value = f.numbers;
    s.NoCaseSensitiv = f.noCase;
    s.Filtering = f.filtering;
    s.RegExp = f.regExp;
    i.m_bWarnBelow = f.warnBelow;
    i.m_bWarnAbove = f.warnAbove;
    i.m_bWarnDeviation = f.warnDeviation;
    i.m_dWarnBelow = f.limitBelow;
    i.m_dWarnAbove = f.limitAbove;
    i.m_dWarnDeviation = f.limitDeviation;
    i.m_bChartOptions = f.chartOptions;
    i.m_bChartGrid = f.chartGrid;
    i.m_nChartValues = f.chartValues;
    i.m_nChartAxes = f.chartAxes;
    i.m_dateChartBegin = f.chartBegin;
    i.m_dateChartEnd = f.chartEnd;
    i.m_bChartBegin = f.chartBeginFlag;
    i.m_bChartEnd = f.chartEndFlag;
    i.m_colorChart = f.colour;
    i.m_bChartTransactions = f.chartTransactions;
    i.m_bChartBreakEven = f.chartBreakEven;
    for (const FixtureQuote& q : f.quotes) {
        i.AddOrUpdateQuotation(CKurs(q.date, q.close, q.open, q.high, q.low, q.volume), false);
    }
    for (const FixtureTransaction& t : f.transactions) {
        i.AddTransaction(
            CTransaction(t.type, t.date, t.units, t.quotation, t.taxes, t.recurrence, t.until, t.untilDate, t.note));
    }
    // Copied before the links exist; a test that sets m_pExchangeItem also sets this flag
    // directly.
    i.m_bConvertCurrency = f.convert;
    i.m_strFormula = f.formula;
    i.m_bFormulaPercent = f.formulaPercent;
    i.m_nFormulaValueX = f.valueX;
    i.m_nFormulaValueY = f.valueY;
    return item;
}

TEST_F(PortfolioRecordTest, CurrentRecordFollowsTheTableAndLinkedItemsAreWrittenWhereFirstMet) {
    FixtureItem fa = RichFixture("Caf\xE9 Holding", 1);  // the file keeps Windows-1252
    FixtureItem fb = RichFixture("EUR/USD", 2);
    fb.transactions.clear();
    auto a = ItemFrom(fa);
    // The program holds the name as UTF-8, while the fixture writes the single Windows-1252 byte.
    // Storing must transcode, and ExpectSameItem on the loaded copy checks the reverse.
    a->m_strName = "Caf\u00E9 Holding";
    auto b = ItemFrom(fb);
    a->m_bConvertCurrency = true;
    a->m_pExchangeItem = b.get();  // comes later in the list: written inside a's record
    a->m_pFormulaItemY = b.get();  // x stays the item itself: a reference to its own index

    // The fixture describes links by list index: b is at index 1, so exchange and y name it, and x
    // 0 names a itself.
    fa.convert = true;
    fa.exchange = 1;
    // The identity written beside each link is b's. Storing also records it in a's
    // m_nExchangeItemRef, as the check after the store shows.
    fa.exchangeRef = b->GetLinkIdentity();
    fa.x = 0;
    fa.y = 1;
    fa.yRef = b->GetLinkIdentity();
    // b's formula items default to b itself, and b sits at index 1, so both of its references
    // point to its own index.
    fb.x = fb.y = 1;
    fb.yRef = b->GetLinkIdentity();
    // The investment figures are the item's own, recalculated from its transactions.
    fa.units = a->m_dUnitsHeld;
    fa.breakEven = a->m_dBreakEven;
    fa.average = a->m_dAveragePrice;
    // Guards the comparison: with zero units, an item that failed to recalculate from its
    // transactions would still match.
    ASSERT_GT(fa.units, 0);

    const Bytes bytes = Store({a.get(), b.get()});
    // Byte-exact agreement with the independently written schema-22 document for both items.
    EXPECT_EQ(bytes, PortfolioFixtureWriter::Document(22, {fa, fb}));
    const Bytes head = {0x02, 0x00, 0xFF, 0xFF, 0x16, 0x00, 0x07, 0x00, 'C', 'S', 'e', 'k', 'u', 'r', 'o'};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(a->m_nExchangeItemRef, b->GetLinkIdentity());
    // An empty list is only its two-byte zero count, with no class record.
    EXPECT_EQ(Store({}), Bytes({0x00, 0x00}));

    // Links come back as pointers into the loaded list, while the stored identities are kept as
    // read.
    const Items back = LoadAll(bytes);
    ASSERT_EQ(back.size(), 2u);
    tw::test::ExpectSameItem(*back[0], *a);
    tw::test::ExpectSameItem(*back[1], *b);
    EXPECT_EQ(back[0]->m_pExchangeItem, back[1].get());
    EXPECT_EQ(back[0]->m_pFormulaItemX, back[0].get());
    EXPECT_EQ(back[0]->m_pFormulaItemY, back[1].get());
    EXPECT_EQ(back[1]->m_pFormulaItemY, back[1].get());
    EXPECT_EQ(back[0]->m_nExchangeItemRef, b->GetLinkIdentity());
    EXPECT_EQ(back[0]->m_nFormulaItemYRef, b->GetLinkIdentity());
    // Loading a schema-22 file leaves the global schema at the current value.
    EXPECT_EQ(g_nFileVersion, 22);
}

TEST_F(PortfolioRecordTest, EverySchemaIsReadToItsLastByte) {
    // Two items with lists each: a field read in the wrong schema shifts everything after it.
    for (int schema = 1; schema <= 22; ++schema) {
        SCOPED_TRACE("schema " + std::to_string(schema));
        FixtureItem first = RichFixture("first", 1);
        FixtureItem second = RichFixture("second", 2);
        // The second item links to the first by index 0, for both exchange and formula X. X is
        // only checked from schema 16, the first in the table with formulas.
        second.exchange = 0;
        second.x = 0;
        const Items items = LoadAll(PortfolioFixtureWriter::Document(schema, {first, second}));
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(g_nFileVersion, schema);
        EXPECT_EQ(items[1]->m_strName, "second");
        EXPECT_EQ(items[1]->m_strSymbol, "SY2");
        EXPECT_EQ(items[1]->m_serverSettings.NoCaseSensitiv, 0);
        EXPECT_EQ(items[1]->m_bChartBegin, 1);
        EXPECT_EQ(items[1]->m_bChartEnd, 1);
        EXPECT_EQ(items[1]->m_dateChartEnd, DateTime(2003, 12, 30, 18, 0, 0));
        const std::vector<CKurs> q = items[1]->GetQuotationListCopy();
        ASSERT_EQ(q.size(), 2u);
        // 13.5 is the second close of seed 2, 11.5 plus 2.
        EXPECT_EQ(q[1].m_dClose, 13.5);
        EXPECT_EQ(q[1].m_date, DateTime(2003, 3, 4, 17, 0, 0));
        if (schema >= 16) {
            EXPECT_EQ(items[1]->m_nFormulaValueY, 3);
            EXPECT_EQ(items[1]->m_pFormulaItemX, items[0].get());
        }
    }
}

TEST_F(PortfolioRecordTest, OlderSchemasLoadWhatTheirRecordsHeld) {
    // Which fields each schema's record holds; absent ones take the values the file format prescribes.
    struct Row {
        int schema;
        bool category, download, history, cash, ownRule, links, formula, identities, fullQuotes, transactions,
            notes, recurrence, marks, breakEvenLine, colour, warnDeviation, itemNote;
    };
    const Row rows[] = {
        // schema cat   dl     hist   cash   rule   links  form   ids    fullQ  trans  notes  recur  marks  beLine colour warnD  note
        {5, false, false, false, false, false, false, false, false, false, false, false, false, false, false, true, false, false},
        {7, false, false, false, false, false, false, false, false, false, false, false, false, false, false, true, true, true},
        {8, false, false, true, false, false, false, false, false, false, false, false, false, false, false, true, true, true},
        {9, false, false, true, false, false, false, false, false, false, true, false, false, false, false, true, true, true},
        // Schema 10 had no field of its own for the break-even line: it follows the transaction marks.
        {10, false, false, true, false, false, false, false, false, false, true, false, false, true, true, true, true, true},
        {12, false, false, true, false, false, false, false, false, false, true, false, false, true, true, true, true, true},
        {13, false, false, true, false, false, false, false, false, false, true, false, true, true, true, true, true, true},
        {16, false, true, true, true, false, false, true, false, false, true, true, true, true, true, true, true, true},
        {18, false, true, true, true, true, false, true, false, true, true, true, true, true, true, true, true, true},
        {21, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true},
        {22, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("schema " + std::to_string(r.schema));
        FixtureItem f = RichFixture("item", 0);
        // Cash and history are set to 1 so that schemas without them visibly load 0. The
        // identities 77 and 78 may only appear where the identities column is true.
        f.cash = 1;
        f.history = 1;
        f.convert = true;
        f.exchange = 1;
        f.exchangeRef = 77;
        f.y = 1;
        f.yRef = 78;
        FixtureItem rate = RichFixture("rate", 5);
        const Items items = LoadAll(PortfolioFixtureWriter::Document(r.schema, {f, rate}));
        ASSERT_EQ(items.size(), 2u);
        const CSekuro& it = *items[0];
        const ServerSettings& s = it.m_serverSettings;

        EXPECT_EQ(it.m_strCategory, r.category ? f.category : "");
        EXPECT_EQ(it.m_strNote, r.itemNote ? f.note : "");
        // Inverted on purpose: the fixture holds 0, so 0 means read and 1 means the absent-field
        // default.
        EXPECT_EQ(it.m_bDownload, r.download ? 0 : 1);
        EXPECT_EQ(it.m_bInvestmentHistory, r.history ? 1 : 0);
        EXPECT_EQ(it.m_bCashAccount, r.cash ? 1 : 0);
        EXPECT_EQ(s.RegExp, r.ownRule ? f.regExp : kDefaultRule);
        // Filtering is 1 in the fixture, yet schemas up to 6 load 0; of the rows, only schema 5 is
        // affected.
        EXPECT_EQ(s.Filtering, r.schema <= 6 ? 0 : 1);
        EXPECT_EQ(s.Timeout, f.timeout);
        EXPECT_EQ(s.TAUSEND, "'");
        // Schemas 7 to 17 carried the group numbers of the old rule syntax.
        const bool legacy = r.schema >= 7 && r.schema <= 17;
        // With legacy group numbers the fixture's 10 and 17 come through; otherwise the fixed
        // indices 1 and 6 apply.
        EXPECT_EQ(s.RegExpQuotationIndex, legacy ? 10 : 1);
        EXPECT_EQ(s.RegExpMinuteIndex, legacy ? 17 : 6);
        EXPECT_EQ(it.m_bWarnBelow, 1);
        EXPECT_EQ(it.m_bWarnDeviation, r.warnDeviation ? 1 : 0);
        EXPECT_EQ(it.m_dWarnDeviation, r.warnDeviation ? 12.5 : 0);
        EXPECT_EQ(it.m_dateChartBegin, f.chartBegin);
        EXPECT_EQ(it.m_colorChart, r.colour ? f.colour : 0xAA0000);
        EXPECT_EQ(it.m_bChartTransactions, r.marks ? 0 : 1);
        EXPECT_EQ(it.m_bChartBreakEven, r.breakEvenLine ? 0 : 1);
        EXPECT_EQ(it.m_bConvertCurrency, r.links);
        // The exchange link resolves to the listed rate item only in schemas with links; the
        // convert flag follows it.
        EXPECT_EQ(it.m_pExchangeItem, r.links ? items[1].get() : nullptr);
        EXPECT_EQ(it.m_nExchangeItemRef, r.identities ? 77u : 0u);
        EXPECT_EQ(it.m_nFormulaItemYRef, r.identities ? 78u : 0u);
        EXPECT_EQ(it.m_strFormula, r.formula ? f.formula : "");
        EXPECT_EQ(it.m_bFormulaPercent, r.formula);
        // Formula X resolves to the item itself in every row; only Y is redirected, from schema
        // 16, where the fixture's y of 1 names the rate item.
        EXPECT_EQ(it.m_pFormulaItemX, &it);
        EXPECT_EQ(it.m_pFormulaItemY, r.formula ? items[1].get() : &it);
        EXPECT_EQ(it.m_nFormulaValueX, r.formula ? 2 : 0);

        const std::vector<CKurs> q = it.GetQuotationListCopy();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].m_dClose, 10.5);
        // Before full quotations only date and close are stored, so open and volume load as zero.
        EXPECT_EQ(q[0].m_dOpen, r.fullQuotes ? 10 : 0);
        EXPECT_EQ(q[0].m_dVolume, r.fullQuotes ? 1000 : 0);

        const std::vector<CTransaction> t = it.GetTransactionListCopy();
        ASSERT_EQ(t.size(), r.transactions ? 2u : 0u);
        if (r.transactions) {
            EXPECT_EQ(t[0].m_date, DateTime(2003, 3, 3, 12, 0, 0));
            EXPECT_EQ(t[0].m_dTaxes, 1.5);
            EXPECT_EQ(t[0].m_strNote, r.notes ? "first" : "");
            EXPECT_EQ(t[0].m_nRecurrence, r.recurrence ? 3 : 0);
            // Without recurrence the until date is not the fixture's; the test expects the fixed
            // value shown.
            EXPECT_EQ(t[0].m_dateUntil, r.recurrence ? DateTime(2006, 1, 1) : DateTime(2008, 3, 3, 23, 59, 59));
        }
    }
}

// Schemas that stored a unit count instead of transactions turn it into one buy transaction when
// loaded.
TEST_F(PortfolioRecordTest, UnitsOfTheFirstSchemasBecomeOnePurchaseDatedNow) {
    struct Case {
        int schema;
        double units;
        double breakEven;
        bool made;
        double price;  // of the purchase made
    };
    // Schemas 4, 5 and 8 price the purchase at the stored break-even, e.g. 100 units at 12.5.
    // Schemas 2 and 3 create it at price 0. Schema 1 keeps no units, zero units create nothing,
    // and schema 9 already has transactions, so nothing is created.
    const Case cases[] = {
        {5, 100, 12.5, true, 12.5}, {8, 3, 7, true, 7},    {4, 2, 1.5, true, 1.5}, {3, 4, 9, true, 0},
        {2, 7, 9, true, 0},         {1, 7, 9, false, 0},  {5, 0, 12.5, false, 0}, {9, 100, 12.5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("schema " + std::to_string(c.schema));
        FixtureItem f = RichFixture("old", 0);
        f.units = c.units;
        f.breakEven = c.breakEven;
        f.transactions.clear();
        const Items items = LoadAll(PortfolioFixtureWriter::Document(c.schema, {f}));
        ASSERT_EQ(items.size(), 1u);
        const std::vector<CTransaction> t = items[0]->GetTransactionListCopy();
        ASSERT_EQ(t.size(), c.made ? 1u : 0u);
        if (!c.made) continue;
        EXPECT_EQ(t[0].m_nType, CTransaction::kBuy);
        EXPECT_EQ(t[0].m_date, m_clock.Now());
        EXPECT_EQ(t[0].m_dUnits, c.units);
        EXPECT_EQ(t[0].m_dQuotation, c.price);
        EXPECT_EQ(t[0].m_dTaxes, 0);
        EXPECT_EQ(t[0].m_nRecurrence, 0);
        EXPECT_FALSE(t[0].m_bUntil);
        // The until date is a fixed value, independent of the clock, and the until flag is off.
        EXPECT_EQ(t[0].m_dateUntil, DateTime(2015, 12, 31, 23, 59, 59));
        EXPECT_EQ(t[0].m_strNote, "automatically created, please check date");
        // The item's holdings are recalculated from the created purchase, so for schemas 2 and 3
        // break-even becomes 0, not the stored value.
        EXPECT_EQ(items[0]->m_dUnitsHeld, c.units);
        EXPECT_EQ(items[0]->m_dBreakEven, c.price);
    }
}

TEST_F(PortfolioRecordTest, FirstSchemasTakeTheDocumentedDefaults) {
    FixtureItem f = RichFixture("one", 0);
    f.url = "http://old/";
    const Items items = LoadAll(PortfolioFixtureWriter::Document(1, {f}));
    ASSERT_EQ(items.size(), 1u);
    const CSekuro& it = *items[0];
    // Confirms the assembled rule has the documented length before it is compared with the loaded
    // one.
    EXPECT_EQ(kDefaultRule.size(), 112u);
    EXPECT_EQ(it.m_serverSettings.RegExp, kDefaultRule);
    EXPECT_EQ(it.m_serverSettings.URL, "http://old/");
    // Schema 1 has no thousands separator and uses a comma for decimals, unlike the fixture's
    // apostrophe and point.
    EXPECT_EQ(it.m_serverSettings.TAUSEND, "");
    EXPECT_EQ(it.m_serverSettings.DECIMAL, ",");
    EXPECT_EQ(it.m_bWarnBelow, 0);
    EXPECT_EQ(it.m_dWarnAbove, 0);
    EXPECT_EQ(it.m_colorChart, 0xAA0000);
    // Schema 1 keeps no unit count, which is also why no purchase is created for it.
    EXPECT_EQ(it.m_dUnitsHeld, 0);

    // Schema 2 kept the units as an integer.
    f.units = 42;
    // Schema 2's integer count of 42 loads as 42.0 units held.
    const Items two = LoadAll(PortfolioFixtureWriter::Document(2, {f}));
    EXPECT_EQ(two[0]->m_dUnitsHeld, 42);
}

TEST_F(PortfolioRecordTest, OldDatesInTheirLongFormAndNonAsciiTexts) {
    FixtureItem f = RichFixture("M\xFCller AG", 0);
    // A writer built directly, unlike Document, needs the item count and list references written
    // by hand. Here it writes one entry referring to fixture item 0.
    PortfolioFixtureWriter w(21, {f});
    // Dates are written in their long old form; the loaded chart and quotation dates must equal
    // the short-form values.
    w.longOldDates = true;
    w.Count(1);
    w.Reference(0);
    const Items items = LoadAll(w.bytes());
    ASSERT_EQ(items.size(), 1u);
    // The Windows-1252 byte 0xFC in the file becomes the UTF-8 character in memory.
    EXPECT_EQ(items[0]->m_strName, "M\u00FCller AG");
    EXPECT_EQ(items[0]->m_dateChartBegin, f.chartBegin);
    EXPECT_EQ(items[0]->GetQuotationListCopy().at(1).m_date, f.quotes[1].date);
}

TEST_F(PortfolioRecordTest, ASchemaOutsideOneTo21IsReadAsTheCurrentOne) {
    for (int recorded : {0, 23, 0x7FFF, 0xFFFF}) {
        SCOPED_TRACE(recorded);
        Bytes bytes = PortfolioFixtureWriter::Document(22, {RichFixture("odd", 0)});
        // The schema of the class record follows the 2-byte count and the 2-byte new-class tag.
        bytes[4] = static_cast<uint8_t>(recorded);
        bytes[5] = static_cast<uint8_t>(recorded >> 8);
        // Set to an old value so the check below shows that loading replaces it with 22 rather
        // than keeping it.
        g_nFileVersion = 5;
        const Items items = LoadAll(bytes);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(g_nFileVersion, 22);
        // Category and quotation volume exist only in the newest records, so reading them proves
        // the record was parsed as schema 22.
        EXPECT_EQ(items[0]->m_strCategory, "Fund equity");
        EXPECT_EQ(items[0]->GetQuotationListCopy().at(0).m_dVolume, 1000);
    }
}

TEST_F(PortfolioRecordTest, LinksToItemsOutsideTheListAreDroppedAndRepaired) {
    FixtureItem kept = RichFixture("kept", 0);
    kept.convert = true;
    kept.exchange = 1;
    // Index 2 is "other", which is listed, while "rate" at index 1 is reached only as a link.
    kept.x = 2;
    kept.y = 1;
    FixtureItem rate = RichFixture("rate", 1);
    rate.exchange = 0;  // a cycle back to the listed item
    FixtureItem other = RichFixture("other", 2);
    PortfolioFixtureWriter w(22, {kept, rate, other});
    // Only kept and other are listed. Rate is written inside kept's record, and other is met first
    // as kept's formula X link.
    w.Count(2);
    w.Reference(0);
    w.Reference(2);  // listed after it was met as a link
    const Items items = LoadAll(w.bytes());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->m_strName, "kept");
    EXPECT_EQ(items[1]->m_strName, "other");
    // Rate is outside the list, so kept's exchange link is dropped and its convert flag cleared.
    // Its Y falls back to the item itself, while X stays on the listed "other".
    EXPECT_EQ(items[0]->m_pExchangeItem, nullptr);
    EXPECT_FALSE(items[0]->m_bConvertCurrency);
    EXPECT_EQ(items[0]->m_pFormulaItemX, items[1].get());
    EXPECT_EQ(items[0]->m_pFormulaItemY, items[0].get());
}

TEST_F(PortfolioRecordTest, LinkChainsAsDeepAsLoadingTakesAreStoredAndNoDeeper) {
    // Each item gets one quotation and links to the next, so the chain nests one record inside the
    // previous one.
    const auto chain = [](int length) {
        std::vector<std::unique_ptr<CSekuro>> v;
        for (int i = 0; i < length; ++i) {
            v.push_back(std::make_unique<CSekuro>());
            v.back()->m_strName = std::to_string(i);
            v.back()->AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 1), i), false);
        }
        for (size_t i = 0; i + 1 < v.size(); ++i) v[i]->m_pExchangeItem = v[i + 1].get();
        return v;
    };
    // Only the first item is listed, so each item is written inside the record of the one before.
    const auto deepest = chain(CSekuro::kMaxLinkNesting);
    const Bytes bytes = Store({deepest.front().get()});
    const Items back = LoadAll(bytes);
    ASSERT_EQ(back.size(), 1u);
    // The loaded item's exchange link is gone because its target was never listed.
    EXPECT_EQ(back[0]->m_pExchangeItem, nullptr);  // linked items outside the list are dropped

    // One more level could not be loaded again, so storing it fails rather than writing such a file.
    const auto tooDeep = chain(CSekuro::kMaxLinkNesting + 1);
    try {
        Store({tooDeep.front().get()});
        FAIL() << "stored";
    } catch (const ArchiveError& e) {
        // Storing throws tooDeep instead of writing a file that loading would reject.
        EXPECT_EQ(e.cause(), ArchiveError::tooDeep);
    }
    // Listed in the other order nothing nests.
    std::vector<CSekuro*> reversed;
    // With the last item listed first, each link points to an item already written, so only
    // back-references are needed.
    for (auto it = tooDeep.rbegin(); it != tooDeep.rend(); ++it) reversed.push_back(it->get());
    const Items all = LoadAll(Store(reversed));
    ASSERT_EQ(all.size(), tooDeep.size());
    // all.back() is the first chain item, whose link targets the second, now second-to-last in the
    // list.
    EXPECT_EQ(all.back()->m_pExchangeItem, all[all.size() - 2].get());
}

// Items with empty lists nest one level deeper in the archive than items with quotations; loading once took
// such a chain one item deeper than storing does, and the portfolio then failed every save.
TEST_F(PortfolioRecordTest, WhateverChainLoadsIsStoredAgain) {
    const auto file = [](int length) {
        // Default fixture items with no quotations or transactions are used, the case the comment
        // above describes, linked by list index to the next one.
        std::vector<FixtureItem> items(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            items[static_cast<size_t>(i)].name = std::to_string(i);
            if (i + 1 < length) items[static_cast<size_t>(i)].exchange = i + 1;
        }
        PortfolioFixtureWriter w(22, items);
        w.Count(1);
        w.Reference(0);
        return w.bytes();
    };
    const Bytes deepest = file(CSekuro::kMaxLinkNesting);
    const Items loaded = LoadAll(deepest);
    ASSERT_EQ(loaded.size(), 1u);
    // Stored again as loaded (the linked items outside the list are dropped), and that loads too.
    EXPECT_EQ(LoadAll(Store({loaded[0].get()})).size(), 1u);

    try {
        // One level past the limit must be rejected while loading.
        LoadAll(file(CSekuro::kMaxLinkNesting + 1));
        FAIL() << "loaded";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveError::tooDeep);
    }
}

// ---------------------------------------------------------------- damaged and hostile archives

// The cause of the failure, or -1 when the archive loaded.
int LoadFailure(const Bytes& bytes) {
    try {
        tw::Archive ar = tw::Archive::ForLoading(bytes, PortfolioClassRegistry());
        LoadItemList(ar);
        return -1;
    } catch (const ArchiveError& e) {
        return e.cause();
    }
}

// Writes the new-class tag, schema 22 in the low byte, and a two-byte name length of which only
// the low byte is set, then the name. For example, "CKurs" gives 6 + 5 = 11 bytes.
Bytes NewClass(const std::string& name) {
    Bytes b(6 + name.size());
    b[0] = b[1] = 0xFF;
    b[2] = 22;
    b[4] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), b.begin() + 6);
    return b;
}

// Fifty-two zero bytes are taken as the body of one quotation after its class record.
Bytes QuotationRecord() { return Bytes(12 + 40, 0); }

TEST_F(PortfolioRecordTest, HostileArchivesFail) {
    const FixtureItem plain = RichFixture("plain", 0);
    // The body callback writes the list's count and entries after the item records.
    const auto build = [&](std::vector<FixtureItem> items, const std::function<void(PortfolioFixtureWriter&)>& body) {
        PortfolioFixtureWriter w(22, std::move(items));
        body(w);
        return w.bytes();
    };
    // In a file of one listed item with two quotations and two transactions, class CSekuro takes index
    // 1, the item 2, class CKurs 3 and the quotations 4 and 5.
    const uint16_t kFirstQuotation = 4;

    FixtureItem wrongClassLink = plain;
    Bytes kurs = NewClass("CKurs");
    Bytes rec = QuotationRecord();
    kurs.insert(kurs.end(), rec.begin(), rec.end());
    // A whole CKurs object is placed where the exchange link expects an item, so its class is
    // wrong for the field.
    wrongClassLink.rawExchangeLink = kurs;
    FixtureItem linkToQuotation = plain;
    // A back-reference to the first quotation's index, where an item is expected.
    linkToQuotation.rawExchangeLink = Bytes{kFirstQuotation, 0};
    FixtureItem hugeCount = plain;
    // A count far past the file must end in endOfFile rather than an allocation of that size.
    hugeCount.quoteCountOverride = 0x7FFFFFFF;
    FixtureItem moreThanListed = plain;
    moreThanListed.quoteCountOverride = 3;  // one more than there are: the transaction count is read as a tag
    FixtureItem linked = plain;
    linked.exchange = 1;
    // 300 items, each written inside the previous one's record, well past the nesting limit.
    std::vector<FixtureItem> chain(300, plain);
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].exchange = static_cast<int>(i + 1);
    // Count 1 and the CSekuro class record, then a length field far larger than the two bytes that
    // follow.
    Bytes hugeName = {1, 0};
    Bytes cls = NewClass("CSekuro");
    hugeName.insert(hugeName.end(), cls.begin(), cls.end());
    hugeName.insert(hugeName.end(), {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 'b'});

    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
    };
    const Case cases[] = {
        {"item link to a quotation object", build({wrongClassLink}, [](auto& w) { w.Count(1), w.Reference(0); }),
         ArchiveError::badFormat},
        {"quotation object listed as an item", [&] {
             Bytes b = {1, 0};
             b.insert(b.end(), kurs.begin(), kurs.end());
             return b;
         }(), ArchiveError::badFormat},
        {"item link back to a quotation", build({linkToQuotation}, [](auto& w) { w.Count(1), w.Reference(0); }),
         ArchiveError::badIndex},
        {"item list entry back to a quotation", build({plain}, [](auto& w) {
             // The raw index 4 is the first quotation, offered as a list entry.
             w.Count(2), w.Reference(0), w.U16(4);
         }), ArchiveError::badIndex},
        {"same item twice in the list", build({plain}, [](auto& w) { w.Count(2), w.Reference(0), w.Reference(0); }),
         ArchiveError::badFormat},
        {"linked item listed twice", build({linked, plain}, [](auto& w) {
             // Item 1 is written inside item 0's record; listing it once is accepted (see the link
             // test above), but listing it twice is not.
             w.Count(3), w.Reference(0), w.Reference(1), w.Reference(1);
         }), ArchiveError::badFormat},
        {"item links nested 300 deep", build(chain, [](auto& w) { w.Count(1), w.Reference(0); }),
         ArchiveError::tooDeep},
        {"quotation count beyond the bytes", build({hugeCount}, [](auto& w) { w.Count(1), w.Reference(0); }),
         ArchiveError::endOfFile},
        {"quotation count beyond its quotations", build({moreThanListed}, [](auto& w) {
             w.Count(1), w.Reference(0);
         }), ArchiveError::badIndex},
        {"text length beyond the bytes", hugeName, ArchiveError::endOfFile},
        {"item count beyond the bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0}, ArchiveError::endOfFile},
        {"object index never assigned", {1, 0, 0x42, 0}, ArchiveError::badIndex},
        {"class index that names an item", build({plain}, [](auto& w) { w.Count(2), w.Reference(0), w.U16(0x8002); }),
         ArchiveError::badIndex},
        {"unknown class", [] {
             Bytes b = {1, 0};
             Bytes c = NewClass("CPortfolio");
             b.insert(b.end(), c.begin(), c.end());
             return b;
         }(), ArchiveError::badClass},
    };
    // Each case must fail with its own cause; a successful load would return -1.
    for (const Case& c : cases) EXPECT_EQ(LoadFailure(c.bytes), c.cause) << c.name;
}

TEST_F(PortfolioRecordTest, DamagedArchivesFailWithTheArchiveErrorOnly) {
    // Every shortened file and every byte overwritten: the load either succeeds or fails with the
    // archive's error, never with a crash, another exception or a huge allocation.
    FixtureItem a = RichFixture("a", 0);
    // Item a links to b by index and uses itself as formula Y, so links and nested records are
    // present in each schema tried.
    a.exchange = 1;
    a.y = 0;
    FixtureItem b = RichFixture("b", 1);
    for (int schema : {5, 13, 22}) {
        SCOPED_TRACE("schema " + std::to_string(schema));
        const Bytes valid = PortfolioFixtureWriter::Document(schema, {a, b});
        ASSERT_EQ(LoadFailure(valid), -1);
        for (size_t n = 0; n < valid.size(); ++n) {
            // Every prefix, including the empty one, must report endOfFile, never another cause.
            ASSERT_EQ(LoadFailure(Bytes(valid.begin(), valid.begin() + static_cast<long>(n))), ArchiveError::endOfFile)
                << n;
        }
        for (size_t i = 0; i < valid.size(); ++i) {
            // Each byte is set in turn to four values covering zero, the sign-bit edges and all
            // ones. Only an exception other than ArchiveError, or a crash, fails.
            for (uint8_t v : {0x00, 0x7F, 0x80, 0xFF}) {
                Bytes damaged = valid;
                damaged[i] = v;
                ASSERT_NO_THROW(LoadFailure(damaged)) << i << " " << int(v);
            }
        }
    }
}

}  // namespace
