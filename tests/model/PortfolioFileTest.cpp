// The portfolio file as the document opens, saves and sends it: plain and zipped, files of older
// schemas completed after loading, hostile files, failed saves that keep the previous file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/FileVersion.h"
#include "model/ItemCompare.h"
#include "model/PortfolioArchive.h"
#include "platform/SafeFile.h"
#include "platform/TempFiles.h"
#include "platform/Zip.h"
#include "support/DocumentFakes.h"
#include "support/PortfolioFixture.h"
#include "support/ScratchFolder.h"
#include "support/ToolRunner.h"

namespace {

using tw::DateTime;
using tw::test::Bytes;
using tw::test::FixtureItem;
using tw::test::PortfolioFixtureWriter;
using tw::test::ScratchFolder;

// The one message every unreadable or hostile file must produce; the notifier's text is compared
// against it exactly.
const std::string kUnexpected = "Unexpected file format.";

// Reads four bytes starting at at as a little-endian value, the byte order the zip format uses. at
// + 3 must lie inside b.
uint32_t U32At(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}
// Two-byte little-endian read, with the same bounds precondition as U32At.
uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// Writes v little-endian over four bytes that already exist at at. The vector is never grown, so
// at + 3 must already lie inside b.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Where the central directory of a zip archive begins and how many entries it lists.
struct ZipDirectory {
    // Byte offset of the first central directory record, taken from the end record's field at +16.
    size_t offset = 0;
    // Entry count, taken from the end record's field at +10. It stays zero when no end record is
    // found.
    size_t entries = 0;
};
// Scans backward from the last position where the 22-byte end-of-central-directory record could
// start, so a trailing archive comment is stepped over and the signature nearest the end wins. If
// no signature is found, the loop stops at zero and returns offset 0 with 0 entries.
ZipDirectory FindDirectory(const Bytes& zip) {
    for (size_t at = zip.size() - 22;; --at) {
        if (U32At(zip, at) == 0x06054b50u) return {U32At(zip, at + 16), U16At(zip, at + 10)};
        if (at == 0) return {};
    }
}

// Walks the central directory. Each record has 46 fixed bytes, then the name (length at +28), an
// extra field (+30) and a comment (+32), and the next record begins after all three. For one entry
// named portfolio.tkw, the name spans bytes 46 to 58 of its record.
std::vector<std::string> ZipEntryNames(const Bytes& zip) {
    const ZipDirectory dir = FindDirectory(zip);
    std::vector<std::string> names;
    size_t at = dir.offset;
    for (size_t i = 0; i < dir.entries; ++i) {
        // Each record must start with the central directory signature. A mismatch is reported, but
        // the walk goes on.
        EXPECT_EQ(U32At(zip, at), 0x02014b50u);
        const size_t n = U16At(zip, at + 28);
        names.emplace_back(zip.begin() + static_cast<long>(at + 46), zip.begin() + static_cast<long>(at + 46 + n));
        at += 46 + n + U16At(zip, at + 30) + U16At(zip, at + 32);
    }
    return names;
}

// Overwrites a field of the first entry in both its local header and its central directory record.
void PatchFirstEntry(Bytes& zip, size_t localOffset, size_t centralOffset, uint32_t value) {
    // The first entry's local header starts the archive, so localOffset is absolute. The central
    // copy is found through the end record. Changing both copies means a reader cannot fall back
    // on an untouched one; callers use 14/16 for the CRC-32 and 22/24 for the uncompressed size.
    PutU32(zip, localOffset, value);
    PutU32(zip, FindDirectory(zip).offset + centralOffset, value);
}

// Each test writes files into its own scratch folder and checks them through fresh documents.
// Those documents share the fixture's notifier, prompts and frame records.
class PortfolioFileTest : public tw::test::DocumentFixture {
protected:
    // Tests inject file faults, and loading sets the global schema number, so both are reset here.
    // Otherwise a fault or an old schema would carry into the next test.
    void TearDown() override {
        tw::ClearFileFaultsForTesting();
        g_nFileVersion = 22;
    }

    // A portfolio with the built-in items and two linked items with quotations and transactions.
    void BuildPortfolio() {
        // A new document starts with two built-in items, at indexes 0 and 1. That puts the stock
        // at index 2 and the rate at index 3, in the loaded copies too.
        ASSERT_TRUE(Doc().OnNewDocument());
        auto rate = std::make_unique<CSekuro>();
        rate->m_strName = "EUR/USD";
        rate->AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 1, 17, 0, 0), 1.2), false);
        auto stock = std::make_unique<CSekuro>();
        stock->m_strName = "Caf\u00E9 Holding";
        stock->m_strSymbol = "CAF";
        stock->m_strCategory = "Equity";
        stock->m_serverSettings.URL = "https://quotes.example/[&symbol]";
        // Nine daily quotations for March 1 to 9, 2021. Day 3, for example, gives 13, 12, 14, 11
        // and 300 for its five figures.
        for (int d = 1; d <= 9; ++d) {
            stock->AddOrUpdateQuotation(CKurs(DateTime(2021, 3, d, 17, 30, 0), 10 + d, 9 + d, 11 + d, 8 + d, 100 * d),
                                        false);
        }
        stock->AddTransaction(CTransaction(CTransaction::kBuy, DateTime(2021, 3, 2), 10, 11, 1.5, 0, false,
                                           DateTime(), "first purchase"));
        stock->m_bConvertCurrency = true;
        stock->m_pExchangeItem = rate.get();  // listed after it: written inside the stock's record
        // Only Y is set here. After reopening, X is expected to point back at the stock itself.
        stock->m_pFormulaItemY = rate.get();
        stock->m_strFormula = "x/y";
        Doc().AppendItem(std::move(stock));
        Doc().AppendItem(std::move(rate));
        // Loading recalculates the investment figures of every item; the built-in items were never asked.
        for (CSekuro* item : Doc().GetItemsSnapshot()) item->RecalculateAverageInvestPrice();
        // Marked modified so the first save has a flag to clear; the tests check that IsModified
        // turns false after it.
        Doc().SetModifiedFlag(true);
    }

    // Compares item by item in list order. ASSERT_EQ on the sizes only leaves this helper, so the
    // calling test keeps running after a size mismatch.
    void ExpectSamePortfolio(CSekuroDoc& a, CSekuroDoc& b) {
        const CSKVector x = a.GetItemsSnapshot();
        const CSKVector y = b.GetItemsSnapshot();
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) tw::test::ExpectSameItem(*x[i], *y[i]);
    }

    // Each call makes an independent document with the fixture's hooks, so its messages, prompts
    // and saves land in the records the test reads.
    std::unique_ptr<CSekuroDoc> Fresh() { return std::make_unique<CSekuroDoc>(hooks); }

    // Keeps only the text of each notifier message. The second half of each pair is the message
    // kind, which is checked directly where it matters.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& m : notifier.messages) out.push_back(m.first);
        return out;
    }

    // A folder per test. The dir.List() checks rely on it holding only what the test wrote.
    ScratchFolder dir;
};

TEST_F(PortfolioFileTest, PlainAndZippedFilesLoadTheSamePortfolio) {
    BuildPortfolio();
    const std::string plain = dir.File("plain.tkw");
    const std::string zipped = dir.File("zipped.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(plain));
    EXPECT_FALSE(Doc().IsModified());
    // With ZipFile at 1 the save packs the archive into a zip. The flag is set again because the
    // first save cleared it.
    options.ZipFile = 1;
    Doc().SetModifiedFlag(true);
    ASSERT_TRUE(Doc().OnSaveDocument(zipped));
    EXPECT_FALSE(Doc().IsModified());

    // The zip holds the plain archive as its one entry.
    const Bytes plainBytes = ScratchFolder::Read(plain);
    const Bytes zipBytes = ScratchFolder::Read(zipped);
    // Exactly one entry, under a fixed name, whatever the document's own file is called.
    EXPECT_EQ(ZipEntryNames(zipBytes), std::vector<std::string>{"portfolio.tkw"});
    // Unpacked with the plain file's size as the expected length, the entry equals the plain save
    // byte for byte.
    EXPECT_EQ(tw::UnzipFirstEntry(zipBytes, plainBytes.size()), plainBytes);

    // Both forms carry the same extension and must open into the same items, so the loader tells
    // them apart by content.
    for (const std::string& file : {plain, zipped}) {
        SCOPED_TRACE(file);
        auto loaded = Fresh();
        ASSERT_TRUE(loaded->OnOpenDocument(file));
        EXPECT_FALSE(loaded->IsModified());
        ExpectSamePortfolio(Doc(), *loaded);
        const CSKVector items = loaded->GetItemsSnapshot();
        ASSERT_EQ(items.size(), 4u);
        // The links are rebuilt on load to point into the loaded document's own items, not into
        // Doc().
        EXPECT_EQ(items[2]->m_pExchangeItem, items[3]);
        // X was never set while building, yet the loaded stock's X is the stock itself.
        EXPECT_EQ(items[2]->m_pFormulaItemX, items[2]);
        EXPECT_EQ(items[2]->m_pFormulaItemY, items[3]);
        // Opening records the path it was given as the document's path name.
        EXPECT_EQ(loaded->GetPathName(), file);
    }
    // The message text is built only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(notifier.messages.empty()) << Texts().front();
}

// A portfolio of many megabytes is read while its file arrives, plain or zipped, and comes back whole.
TEST_F(PortfolioFileTest, ALargePortfolioLoadsWhileAThreadReadsItsFile) {
    // Six items of 20000 quotations each push the plain file past 6 MiB. That makes reading and
    // unpacking go through many buffers.
    ASSERT_TRUE(Doc().OnNewDocument());
    for (int n = 0; n < 6; ++n) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "Item " + std::to_string(n);
        std::vector<CKurs> quotes;
        // Each quotation is one day after the last, all at the same fraction of a day, priced 100
        // + n + 0.01 i. For example, item 2 at i = 500 is priced 107.
        for (int i = 0; i < 20000; ++i) quotes.emplace_back(DateTime(36000.0 + i + 0.75), 100 + n + i * 0.01);
        item->UpdateReplaceQuotationList(std::move(quotes));
        Doc().AppendItem(std::move(item));
    }
    for (CSekuro* item : Doc().GetItemsSnapshot()) item->RecalculateAverageInvestPrice();
    for (int zipped : {0, 1}) {
        SCOPED_TRACE(zipped);
        options.ZipFile = zipped;
        // Separate names keep the zipped save from overwriting the plain one.
        const std::string file = dir.File(zipped ? "large-zipped.tkw" : "large.tkw");
        ASSERT_TRUE(Doc().OnSaveDocument(file));
        // Several reading and unpacking steps.
        if (!zipped) {
            // 6u << 20 is 6 MiB. Only the plain file's size is checked.
            ASSERT_GT(std::filesystem::file_size(file), 6u << 20);
        }
        auto loaded = Fresh();
        ASSERT_TRUE(loaded->OnOpenDocument(file));
        ExpectSamePortfolio(Doc(), *loaded);
    }
    EXPECT_TRUE(notifier.messages.empty()) << Texts().front();
}

// Other zip tools read a zipped save: Debian's unzip tests it, the CRC included.
TEST_F(PortfolioFileTest, AZippedSavePassesUnzipsTest) {
    BuildPortfolio();
    // A history long enough for several Deflate blocks.
    auto history = std::make_unique<CSekuro>();
    history->m_strName = "Long history";
    std::vector<CKurs> quotes;
    // 50000 daily quotations; 100 + i % 97 cycles through 97 prices, so i = 200 gives 106.
    for (int i = 0; i < 50000; ++i) quotes.emplace_back(DateTime(30000.0 + i), 100 + i % 97, 99, 101, 98, i);
    history->UpdateReplaceQuotationList(std::move(quotes));
    Doc().AppendItem(std::move(history));
    options.ZipFile = 1;
    const std::string zipped = dir.File("zipped.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(zipped));

    // The tool's test mode unpacks every entry and checks its CRC. It runs in the scratch folder,
    // and its output is printed on failure.
    const tw::test::ToolResult r = tw::test::RunTool("/usr/bin/unzip", {"-t", zipped}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Both the entry line and the summary must appear, so a run that tests nothing cannot pass.
    EXPECT_NE(r.output.find("testing: portfolio.tkw"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("No errors detected"), std::string::npos) << r.output;
}

TEST_F(PortfolioFileTest, AZipIsReadFromItsFirstEntryAndADamagedOneAsRawBytes) {
    BuildPortfolio();
    const std::string plain = dir.File("plain.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(plain));
    const Bytes archive = ScratchFolder::Read(plain);

    // The only entry has a different name inside a subfolder path, yet the file still loads. So
    // the reader takes the first entry without looking at its name.
    Bytes otherName;
    ASSERT_TRUE(tw::ZipSingleEntry("holdings/export.bin", archive, otherName));
    ScratchFolder::Write(dir / "other.tkw", otherName);
    auto loaded = Fresh();
    ASSERT_TRUE(loaded->OnOpenDocument(dir.File("other.tkw")));
    ExpectSamePortfolio(Doc(), *loaded);

    Bytes zip;
    ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", archive, zip));
    Bytes badCrc = zip;
    // Flipping the lowest bit of the stored CRC-32 leaves the packed data intact but makes the
    // check fail.
    PatchFirstEntry(badCrc, 14, 16, U32At(zip, 14) ^ 1u);
    Bytes absurdSize = zip;
    // 0xFFFFFFF0 is just under 4 GiB, far more than the packed data can yield.
    PatchFirstEntry(absurdSize, 22, 24, 0xFFFFFFF0u);
    Bytes damagedData = zip;
    // 30 bytes of local header plus the 13-byte name put the packed data at byte 43, so byte 83 is
    // 40 bytes into it.
    damagedData[30 + 13 + 40] ^= 0xFF;  // inside the compressed data
    for (const auto& [name, bytes] : {std::pair{"wrong CRC", badCrc}, std::pair{"absurd size", absurdSize},
                                      std::pair{"damaged data", damagedData}}) {
        SCOPED_TRACE(name);
        // Cleared per case, so each case must produce exactly one message of its own.
        notifier.messages.clear();
        ScratchFolder::Write(dir / "bad.tkw", bytes);
        auto doc = Fresh();
        EXPECT_FALSE(doc->OnOpenDocument(dir.File("bad.tkw")));
        EXPECT_EQ(Texts(), std::vector<std::string>{kUnexpected});
        // A failed open leaves the fresh document empty rather than half loaded.
        EXPECT_EQ(doc->GetItemCount(), 0);
    }
}

TEST_F(PortfolioFileTest, AnEmptyFileOpensAsAPortfolioWithoutItems) {
    // A file of zero bytes, as opposed to a missing file.
    ScratchFolder::Write(dir / "empty.tkw", {});
    // This item must be gone afterwards: opening replaces the contents even when nothing is read.
    Add("previous");
    // A completed schema-5 file would gain an investment history item, which would make the count
    // nonzero.
    g_nFileVersion = 5;  // nothing is read, so nothing after loading runs either
    ASSERT_TRUE(Doc().OnOpenDocument(dir.File("empty.tkw")));
    EXPECT_EQ(Doc().GetItemCount(), 0);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(PortfolioFileTest, OlderFilesAreCompletedAfterLoading) {
    // One item with a monthly purchase dated before the clock's date (2021-03-10), so instances are due.
    FixtureItem item;
    item.name = "Fund";
    item.quotes = {{DateTime(2020, 12, 1, 17, 0, 0), 50}};
    item.transactions = {{0, DateTime(2020, 12, 1, 9, 0, 0), 2, 50, 0, 1, false, DateTime(2030, 1, 1), ""}};
    // historyAdded is true when loading adds the investment history item; recurring is true when
    // loading makes the due monthly instances.
    struct Case {
        int schema;
        bool historyAdded;
        bool recurring;
    };
    // Schemas 5 and 7 gain the history item, and 13 and later make the recurring instances. 0xFFFF
    // stands for a schema-22 file whose bytes 4 and 5 are then overwritten with 0xFF.
    for (const Case c : {Case{5, true, false}, Case{7, true, false}, Case{8, false, false}, Case{12, false, false},
                         Case{13, false, true}, Case{16, false, true}, Case{18, false, true}, Case{21, false, true},
                         Case{0xFFFF, false, true}}) {
        SCOPED_TRACE("schema " + std::to_string(c.schema));
        notifier.messages.clear();
        Bytes bytes = PortfolioFixtureWriter::Document(c.schema == 0xFFFF ? 22 : c.schema, {item});
        if (c.schema == 0xFFFF) bytes[4] = bytes[5] = 0xFF;
        ScratchFolder::Write(dir / "old.tkw", bytes);
        auto doc = Fresh();
        ASSERT_TRUE(doc->OnOpenDocument(dir.File("old.tkw")));
        // Loading sets the global schema number. For the 0xFFFF file it must still read 22.
        EXPECT_EQ(g_nFileVersion, c.schema == 0xFFFF ? 22 : c.schema);
        // Each case ends with a cash account.
        EXPECT_NE(doc->FindCashAccountItem(), kNoItem);
        EXPECT_EQ(doc->FindInvestmentHistoryItem() != kNoItem, c.historyAdded);
        // The fund and the cash account, plus the history item where one is added.
        EXPECT_EQ(doc->GetItemCount(), c.historyAdded ? 3 : 2);

        // The first position holds the file's own item, ahead of any items loading adds.
        const CSekuro* fund = doc->GetItem(doc->GetFirstItemPosition());
        ASSERT_NE(fund, nullptr);
        EXPECT_EQ(fund->m_strName, "Fund");
        const int transactions = fund->GetTransactionCount();
        const bool told = std::find(Texts().begin(), Texts().end(),
                                    "Successfully updated recurring\ninvestment transaction for\n'Fund'.") !=
                          Texts().end();
        if (c.recurring) {
            // December's purchase recurs in January, February and March.
            EXPECT_EQ(transactions, 4);
            EXPECT_TRUE(told);
        } else {
            // The expected count is 0 below schema 9 and the single purchase from 9 to 12.
            EXPECT_EQ(transactions, c.schema >= 9 ? 1 : 0);
            EXPECT_FALSE(told);
        }
        // Completing an old file after loading does not mark the document modified.
        EXPECT_FALSE(doc->IsModified());
    }
}

// A portfolio that has its cash account keeps an item named like the old cash accounts as it is.
TEST_F(PortfolioFileTest, ALiquidityItemBesideAnEmptyCashAccountSurvivesSaveAndReopen) {
    ASSERT_TRUE(Doc().OnNewDocument());
    auto fund = std::make_unique<CSekuro>();
    fund->m_strName = "Liquidity Fund";
    fund->m_strSymbol = "LQF";
    for (int d = 1; d <= 3; ++d) fund->AddOrUpdateQuotation(CKurs(DateTime(2021, 3, d, 17, 0, 0), 100 + d), false);
    Doc().AppendItem(std::move(fund));
    for (CSekuro* item : Doc().GetItemsSnapshot()) item->RecalculateAverageInvestPrice();  // as loading does
    const std::string file = dir.File("liquidity.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(file));

    auto loaded = Fresh();
    ASSERT_TRUE(loaded->OnOpenDocument(file));
    ExpectSamePortfolio(Doc(), *loaded);
    const CSKVector items = loaded->GetItemsSnapshot();
    // Two built-in items plus the fund. The fund's name does not make loading treat it as a cash
    // account.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->m_strName, "Liquidity Fund");
    EXPECT_EQ(items[2]->m_strSymbol, "LQF");
    EXPECT_EQ(items[2]->GetQuotationCount(), 3);
    // The cash account is the built-in item at index 0, not the fund.
    EXPECT_EQ(loaded->FindCashAccountItem(), items[0]->GetItemId());
}

// A few hundred bytes holding a monthly purchase dated in the year 100: the file opens with every due
// instance made and mirrored, the other items as they were, and a message per kind rather than per month.
TEST_F(PortfolioFileTest, AnAncientRecurringPurchaseOpensWithEveryInstance) {
    FixtureItem plan;
    plan.name = "Plan";
    plan.transactions = {{0, DateTime(100, 1, 1), 1, 10, 0, 1, false, DateTime(), ""}};
    FixtureItem kept;
    kept.name = "Kept";
    kept.quotes = {{DateTime(2021, 1, 4, 17, 0, 0), 10}, {DateTime(2021, 1, 5, 17, 0, 0), 11}};
    // Kept is written before Plan, so making the instances must neither reorder Kept nor touch its
    // quotations.
    ScratchFolder::Write(dir / "ancient.tkw", PortfolioFixtureWriter::Document(22, {kept, plan}));

    auto doc = Fresh();
    ASSERT_TRUE(doc->OnOpenDocument(dir.File("ancient.tkw")));
    // 11 months left in the year 100, 1920 full years and three months of 2021 give 11 + 23040 + 3
    // = 23054, the same as 1921 × 12 + 2.
    const int months = (2021 - 100) * 12 + 2;  // February of the year 100 to March 2021
    const CSKVector items = doc->GetItemsSnapshot();
    ASSERT_EQ(items[0]->m_strName, "Kept");
    EXPECT_EQ(items[0]->GetQuotationCount(), 2);
    ASSERT_EQ(items[1]->m_strName, "Plan");
    // The original purchase plus one per due month.
    EXPECT_EQ(items[1]->GetTransactionCount(), months + 1);
    const CSekuro* cash = doc->GetItem(doc->FindCashAccountItem());
    ASSERT_NE(cash, nullptr);
    // One debit per made instance, none for the original purchase.
    EXPECT_EQ(cash->GetTransactionCount(), months);
    // Each instance takes 10 from cash, so the balance is −230540.
    EXPECT_DOUBLE_EQ(doc->GetCashAccountBalance(), -10.0 * months);
    // Tens of thousands of instances still produce exactly two messages, in this order.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The concerned cash account debit transaction\nwas successfully created.",
                           "Successfully updated recurring\ninvestment transaction for\n'Plan'."}));
}

// ---------------------------------------------------------------- hostile files

TEST_F(PortfolioFileTest, HostileFilesFailWithUnexpectedFileFormatAndNothingElse) {
    // A valid item with two quotations and one transaction; each hostile variant changes one thing
    // about it.
    const FixtureItem plain = [] {
        FixtureItem f;
        f.name = "plain";
        f.quotes = {{DateTime(2021, 1, 4, 17, 0, 0), 10}, {DateTime(2021, 1, 5, 17, 0, 0), 11}};
        f.transactions = {{0, DateTime(2021, 1, 4, 9, 0, 0), 1, 10, 0, 1, false, DateTime(), ""}};
        return f;
    }();
    // Builds a schema-22 writer over the items, lets body write the rest of the document, and
    // returns the bytes.
    const auto file = [&](std::vector<FixtureItem> items, const std::function<void(PortfolioFixtureWriter&)>& body) {
        PortfolioFixtureWriter w(22, std::move(items));
        body(w);
        return w.bytes();
    };
    FixtureItem wrongClass = plain;
    // The exchange link names the class CTransaction, whose name is 12 bytes long, where an item
    // is expected.
    wrongClass.rawExchangeLink =
        Bytes{0xFF, 0xFF, 22, 0, 12, 0, 'C', 'T', 'r', 'a', 'n', 's', 'a', 'c', 't', 'i', 'o', 'n'};
    FixtureItem toQuotation = plain;
    toQuotation.rawExchangeLink = Bytes{4, 0};  // the first quotation: index 4 after class, item and class
    FixtureItem hugeCount = plain;
    // The quotation count claims nearly 4 billion entries, far more than the bytes that follow.
    hugeCount.quoteCountOverride = 0xFFFFFFF0u;
    std::vector<FixtureItem> chain(300, plain);
    // Each of the first 299 items names the next as its exchange item, so resolving the first runs
    // through all 300.
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].exchange = static_cast<int>(i + 1);
    Bytes zip;
    ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", PortfolioFixtureWriter::Document(22, {plain}), zip));
    Bytes badCrc = zip;
    // The CRC plus one this time, in the same two fields as before.
    PatchFirstEntry(badCrc, 14, 16, U32At(zip, 14) + 1);
    Bytes absurd = zip;
    // Just under 2 GiB, which stays positive even when read as a signed 32-bit value.
    PatchFirstEntry(absurd, 22, 24, 0x7FFFFFFFu);
    // A megabyte that does not pack, claiming 1 GiB: within what Deflate could produce, beyond any portfolio.
    Bytes claimsGiB;
    {
        // 1 MiB from a linear congruential generator, keeping the top byte of each state. The
        // fixed seed gives the same bytes on every run.
        Bytes noise(1 << 20);
        uint32_t seed = 7;
        for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", noise, claimsGiB));
        // 1u << 30 is 1 GiB; a megabyte of stored noise cannot unpack to that.
        PatchFirstEntry(claimsGiB, 22, 24, 1u << 30);
    }
    // Damage near the end of the packed data shows only after most of the portfolio has been read.
    Bytes lateDamage;
    // Sixty items make the packed data long enough that the damage lies far from its start.
    ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", PortfolioFixtureWriter::Document(22, std::vector(60, plain)),
                                   lateDamage));
    // The byte 40 before the central directory lies in the last stretch of packed data; XOR with
    // 0x5A flips four of its bits.
    lateDamage[FindDirectory(lateDamage).offset - 40] ^= 0x5A;
    // Honest headers, but zeros pack a thousandfold: no portfolio does.
    Bytes zeros;
    // 4 << 20 is 4 MiB of zeros with correct headers, so only the ratio between unpacked and
    // packed size can reject it.
    ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", Bytes(4 << 20, 0), zeros));

    // Count and Reference are chained with the comma operator. Each case writes a count of one
    // referencing item 0, except the duplicate case, which writes a count of two with the same
    // reference twice.
    const std::pair<const char*, Bytes> cases[] = {
        {"wrong class", file({wrongClass}, [](auto& w) { w.Count(1), w.Reference(0); })},
        {"back-reference into a quotation list", file({toQuotation}, [](auto& w) { w.Count(1), w.Reference(0); })},
        {"same item twice", file({plain}, [](auto& w) { w.Count(2), w.Reference(0), w.Reference(0); })},
        {"links nested 300 deep", file(chain, [](auto& w) { w.Count(1), w.Reference(0); })},
        {"count beyond the bytes", file({hugeCount}, [](auto& w) { w.Count(1), w.Reference(0); })},
        {"cut short", [&] {
             Bytes b = PortfolioFixtureWriter::Document(22, {plain});
             // Dropping the last byte makes the document end midway.
             b.pop_back();
             return b;
         }()},
        {"zip with a wrong CRC", badCrc},
        {"zip damaged near its end", lateDamage},
        {"zip entry of absurd size", absurd},
        {"zip entry claiming 1 GiB", claimsGiB},
        {"zip entry packed beyond any portfolio", zeros},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        notifier.messages.clear();
        frame.timerStarts.clear();
        frame.downloadsTitles.clear();
        // Autoupdate is switched on so that an open that wrongly went on would start the update
        // timer or a download, which the frame's records would show.
        options.Autoupdate = 1;
        ScratchFolder::Write(dir / "hostile.tkw", bytes);
        auto doc = Fresh();
        EXPECT_FALSE(doc->OnOpenDocument(dir.File("hostile.tkw")));
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].first, kUnexpected);
        // The single message has the exclamation kind.
        EXPECT_EQ(notifier.messages[0].second, INotifier::kExclamation);
        EXPECT_EQ(doc->GetItemCount(), 0);
        EXPECT_TRUE(frame.timerStarts.empty());
        EXPECT_TRUE(frame.downloadsTitles.empty());
        // A failed open neither changes the file nor leaves any other file in the folder.
        EXPECT_EQ(ScratchFolder::Read(dir / "hostile.tkw"), bytes);
        EXPECT_EQ(dir.List(), (std::set<std::string>{"hostile.tkw"}));
    }
}

TEST_F(PortfolioFileTest, AFileThatCannotBeOpenedLeavesThePortfolioAsItWas) {
    Add("kept");
    Doc().SetModifiedFlag(true);
    // The file does not exist. The message starts with its name, and the document's item and
    // modified flag stay as they were.
    EXPECT_FALSE(Doc().OnOpenDocument(dir.File("missing.tkw")));
    EXPECT_EQ(Texts(), std::vector<std::string>{"missing.tkw\nCannot find this file.\nPlease verify that the correct "
                                                "path and file name are given."});
    EXPECT_EQ(Doc().GetItemCount(), 1);
    EXPECT_TRUE(Doc().IsModified());
}

// ---------------------------------------------------------------- failed saves

TEST_F(PortfolioFileTest, AFailedSaveKeepsThePreviousFileByteForByte) {
    BuildPortfolio();
    const std::string file = dir.File("portfolio.tkw");
    // Text that is not a portfolio, rewritten before each case so each failed save is compared
    // against it.
    const Bytes old = tw::test::Text("the previous portfolio");
    struct Case {
        const char* name;
        tw::FileStep step;
        int error;
        std::string message;
    };
    // The message for the errno, and the system's words for the errno after it.
    const Case cases[] = {
        {"disk full", tw::FileStep::write, ENOSPC, "Destination disk drive is full. No space left on device."},
        {"quota used up", tw::FileStep::write, EDQUOT, "Destination disk drive is full. Disk quota exceeded."},
        {"file size limit", tw::FileStep::write, EFBIG, "Failed to save document. File too large."},
        {"flush fails", tw::FileStep::fsync, EIO, "Failed to save document. Input/output error."},
        {"folder refuses", tw::FileStep::create, EACCES,
         "Unable to write to portfolio.tkw, it is read-only or opened by someone else. Permission denied."},
        {"rename fails", tw::FileStep::rename, EXDEV, "Failed to save document. Invalid cross-device link."},
    };
    // Every failure is tried in both save forms.
    for (int zipped : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (zipped ? " zipped" : " plain"));
            options.ZipFile = zipped;
            ScratchFolder::Write(file, old);
            notifier.messages.clear();
            Doc().SetModifiedFlag(true);
            // Arms the case's errno at the case's step of the coming save.
            tw::InjectFileFaultForTesting(c.step, 1, c.error);
            EXPECT_FALSE(Doc().OnSaveDocument(file));
            // Cleared right after the save, so the reads that follow see no injected error.
            tw::ClearFileFaultsForTesting();
            EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
            // The document also keeps the errno of the failed save.
            EXPECT_EQ(Doc().LastSaveError(), c.error);
            EXPECT_EQ(ScratchFolder::Read(file), old);
            // No temporary file from the failed save remains beside the previous one.
            EXPECT_EQ(dir.List(), std::set<std::string>{"portfolio.tkw"});
            // Still modified, so the unsaved changes are not taken as saved.
            EXPECT_TRUE(Doc().IsModified());
        }
    }
}

// Root ignores permission bits, so as root the save runs in a child that has given up root's rights.
TEST_F(PortfolioFileTest, AFolderWithoutWritePermissionKeepsThePreviousFile) {
    BuildPortfolio();
    // The scratch folder is opened to all, so a child without root's rights can reach the inner
    // folder.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const auto folder = dir / "read-only";
    std::filesystem::create_directory(folder);
    const auto file = folder / "portfolio.tkw";
    const Bytes old = tw::test::Text("the previous portfolio");
    ScratchFolder::Write(file, old);
    // The file is writable by everyone; with the folder at 0555, the refusal can only come from
    // the folder.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const std::string expected =
        "Unable to write to portfolio.tkw, it is read-only or opened by someone else. Permission denied.";
    if (::geteuid() != 0) {
        EXPECT_FALSE(Doc().OnSaveDocument(file.string()));
        EXPECT_EQ(Texts(), std::vector<std::string>{expected});
        EXPECT_TRUE(Doc().IsModified());
    } else {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // 65534 is a non-root id. If switching fails, the child exits with 2, which the parent
            // turns into a skip.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            // After fork the child has its own copy of the document and the records, so it judges
            // the outcome itself and reports it only through its exit status, leaving via _exit.
            const bool saved = Doc().OnSaveDocument(file.string());
            ::_exit(!saved && Texts() == std::vector<std::string>{expected} && Doc().IsModified() ? 0 : 1);
        }
        int status = 0;
        // Waits for this child only. A child killed by a signal fails the WIFEXITED check.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop root's rights here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Checked in both branches: the previous file and the folder's contents are unchanged.
    EXPECT_EQ(ScratchFolder::Read(file), old);
    EXPECT_EQ(dir.List(folder), std::set<std::string>{"portfolio.tkw"});
}

// ---------------------------------------------------------------- a portfolio reached through links

// A portfolio opened through a chain of relative links is saved where the chain ends, plain or zipped, save
// after save; the links stay, the document keeps the name it was opened by, and a change by another program
// to the file at the chain's end is noticed as for the file itself.
TEST_F(PortfolioFileTest, APortfolioOpenedThroughLinksIsSavedWhereTheyLead) {
    BuildPortfolio();
    for (const char* folder : {"shared", "links", "desk"}) std::filesystem::create_directory(dir / folder);
    const std::string real = dir.File("shared/depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(real));
    // Both links are relative, and each is resolved from its own folder: desk/mine.tkw leads to
    // links/depot.tkw, which leads to shared/depot.tkw.
    std::filesystem::create_symlink("../shared/depot.tkw", dir / "links" / "depot.tkw");
    std::filesystem::create_symlink("../links/depot.tkw", dir / "desk" / "mine.tkw");
    const std::string link = dir.File("desk/mine.tkw");

    for (int zipped : {0, 1}) {
        SCOPED_TRACE(zipped ? "zipped" : "plain");
        options.ZipFile = zipped;
        // Opening through the link at the start of each pass sets the document's path name to the
        // link.
        ASSERT_TRUE(Doc().OnOpenDocument(link));
        for (const char* name : {"first save", "second save"}) {
            SCOPED_TRACE(name);
            auto item = std::make_unique<CSekuro>();
            item->m_strName = name;
            Doc().AppendItem(std::move(item));
            Doc().SetModifiedFlag(true);
            // DoFileSave saves to the path name, which is the link.
            ASSERT_TRUE(Doc().DoFileSave());
            EXPECT_EQ(Doc().GetPathName(), link);
            // The frame is told of the save under the link's name, not the resolved name.
            EXPECT_EQ(frame.savedPaths.back(), link);
            // Both links keep their targets, so the save wrote the file at the chain's end instead
            // of replacing a link.
            EXPECT_EQ(std::filesystem::read_symlink(link), "../links/depot.tkw");
            EXPECT_EQ(std::filesystem::read_symlink(dir / "links" / "depot.tkw"), "../shared/depot.tkw");
            // The bytes at the chain's end follow the current ZipFile setting.
            EXPECT_EQ(tw::IsZipArchive(ScratchFolder::Read(real)), zipped == 1);
            auto reread = Fresh();
            ASSERT_TRUE(reread->OnOpenDocument(real));
            ExpectSamePortfolio(Doc(), *reread);
            // No temporary file is left in either folder.
            EXPECT_EQ(dir.List(dir / "shared"), std::set<std::string>{"depot.tkw"});
            EXPECT_EQ(dir.List(dir / "desk"), std::set<std::string>{"mine.tkw"});
        }
        EXPECT_EQ(prompts.overwriteQuestions, 0) << "its own saves are no change by another";

        // A second document saves the real file directly, a change the first document did not
        // make.
        auto other = Fresh();
        ASSERT_TRUE(other->OnOpenDocument(real));
        other->SetModifiedFlag(true);
        ASSERT_TRUE(other->OnSaveDocument(real));
        const Bytes theirs = ScratchFolder::Read(real);
        Doc().SetModifiedFlag(true);
        prompts.overwriteAnswer = IDocumentPrompts::kNo;
        // Saving through the link must notice that change and ask once; answered No, it leaves the
        // other document's bytes in place.
        EXPECT_FALSE(Doc().OnSaveDocument(link));
        EXPECT_EQ(prompts.overwriteQuestions, 1);
        EXPECT_EQ(ScratchFolder::Read(real), theirs);
        // Reset so the next pass counts its own questions from zero.
        prompts.overwriteQuestions = 0;
    }
    EXPECT_TRUE(notifier.messages.empty());
}

// A link that leads to no file, or into a folder the user may not write, fails with the cause said after the
// message, and nothing is lost: the link and what it leads to stay as they were.
TEST_F(PortfolioFileTest, ASaveThroughALinkThatCannotBeWrittenSaysWhy) {
    BuildPortfolio();
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // an unprivileged child must reach it
    std::filesystem::create_directory(dir / "locked");
    const auto lockedFile = dir / "locked" / "depot.tkw";
    const Bytes old = tw::test::Text("the previous portfolio");
    ScratchFolder::Write(lockedFile, old);
    ASSERT_EQ(::chmod(lockedFile.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    // Three links in the scratch folder: one into the locked folder, one into a folder that does
    // not exist, and one to itself.
    std::filesystem::create_symlink("locked/depot.tkw", dir / "locked.tkw");
    std::filesystem::create_symlink("moved/depot.tkw", dir / "dangling.tkw");
    std::filesystem::create_symlink("loop.tkw", dir / "loop.tkw");
    // The shared text for a file that cannot be found. Each case appends the system's words for
    // its errno.
    const std::string notFound = "\nCannot find this file.\nPlease verify that the correct path and file name are given.";
    struct Case {
        const char* link;
        std::string message;
        bool dropsRootsRights;  // permissions bind root only in a child that gave up root's rights
    };
    const Case cases[] = {
        {"dangling.tkw", "dangling.tkw" + notFound + " No such file or directory.", false},
        {"loop.tkw", "loop.tkw" + notFound + " Too many levels of symbolic links.", false},
        {"locked.tkw",
         "Unable to write to locked.tkw, it is read-only or opened by someone else. Permission denied.", true},
    };
    // The listing before the saves. A failed save must add nothing and replace no link.
    const std::set<std::string> before = dir.List();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = dir.File(c.link);
        // Returns true only when the save failed with exactly the case's message and the document
        // stayed modified.
        const auto save = [&] {
            notifier.messages.clear();
            Doc().SetModifiedFlag(true);
            return !Doc().OnSaveDocument(link) && Texts() == std::vector<std::string>{c.message} && Doc().IsModified();
        };
        // The dangling and looping links fail the same way for root, so only the locked case needs
        // the child.
        if (c.dropsRootsRights && ::geteuid() == 0) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
                ::_exit(save() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop root's rights here";
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed with \"" << c.message << "\" and nothing else";
        } else {
            EXPECT_TRUE(save()) << ::testing::PrintToString(Texts());
        }
        // The link is still a link after the failed save.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(dir.List(), before);
        EXPECT_EQ(ScratchFolder::Read(lockedFile), old);
        EXPECT_EQ(dir.List(dir / "locked"), std::set<std::string>{"depot.tkw"});
    }
}

// ---------------------------------------------------------------- another program's changes

TEST_F(PortfolioFileTest, SavingOverAFileAnotherProgramChangedAsksFirst) {
    BuildPortfolio();
    const std::string file = dir.File("depot.tkw");
    // The first save gives the document a state of the file to compare against later.
    ASSERT_TRUE(Doc().OnSaveDocument(file));
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Three kinds of change: a full save by another document, an in-place rewrite, and a change of
    // the modification time alone.
    const Case cases[] = {
        {"saved by another window", [&] {
             auto other = Fresh();
             ASSERT_TRUE(other->OnOpenDocument(file));
             other->SetModifiedFlag(true);
             ASSERT_TRUE(other->OnSaveDocument(file));
         }},
        {"written in place", [&] {
             Bytes bytes = ScratchFolder::Read(file);
             bytes.push_back(0);
             // O_TRUNC rewrites the same file in place with one more byte, so the content and size
             // change but not which file the name refers to.
             const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
             ::close(fd);
         }},
        {"touched", [&] {
             // UTIME_OMIT keeps the access time. Only the modification time changes; the content
             // stays the same.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopened at the start of each case, so the document's record of the file is current
        // before the change.
        ASSERT_TRUE(Doc().OnOpenDocument(file));
        c.change();
        const Bytes theirs = ScratchFolder::Read(file);
        Doc().SetModifiedFlag(true);
        prompts.overwriteQuestions = 0;
        // Both No and Cancel refuse the overwrite: nothing is written and the document stays
        // modified, with one question each.
        for (auto answer : {IDocumentPrompts::kNo, IDocumentPrompts::kCancel}) {
            prompts.overwriteAnswer = answer;
            EXPECT_FALSE(Doc().OnSaveDocument(file));
            EXPECT_EQ(ScratchFolder::Read(file), theirs) << "nothing written";
            EXPECT_TRUE(Doc().IsModified());
        }
        EXPECT_EQ(prompts.overwriteQuestions, 2);
        prompts.overwriteAnswer = IDocumentPrompts::kYes;
        // Yes lets the save through, replacing the other program's bytes.
        EXPECT_TRUE(Doc().DoFileSave()) << "Save and the auto-save go the same way";
        EXPECT_NE(ScratchFolder::Read(file), theirs);
        Doc().SetModifiedFlag(true);
        EXPECT_TRUE(Doc().OnSaveDocument(file));
        // After its own save the document asks nothing more, so the count stays at 3.
        EXPECT_EQ(prompts.overwriteQuestions, 3) << "its own save is no change by another";
    }
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(PortfolioFileTest, WithNoOneToAskAChangedFileIsKeptAndTheSaveReported) {
    BuildPortfolio();
    const std::string file = dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(file));
    // Set before the documents below are made, since Fresh hands hooks to each new document.
    hooks.prompts = nullptr;  // an update run from the command line
    auto unattended = Fresh();
    ASSERT_TRUE(unattended->OnOpenDocument(file));
    auto other = Fresh();
    ASSERT_TRUE(other->OnOpenDocument(file));
    other->SetModifiedFlag(true);
    // other saves over the file that unattended opened; this is the change unattended must notice.
    ASSERT_TRUE(other->OnSaveDocument(file));
    const Bytes theirs = ScratchFolder::Read(file);
    unattended->SetModifiedFlag(true);
    notifier.messages.clear();
    // With no prompts there is no one to ask, so the save is refused and reported through the
    // notifier.
    EXPECT_FALSE(unattended->OnSaveDocument(file));
    EXPECT_EQ(ScratchFolder::Read(file), theirs);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "depot.tkw was changed by another program since it was opened or last saved; it was "
                           "not replaced."});
}

TEST_F(PortfolioFileTest, SaveAsElsewhereAndAFileThatIsGoneAskNothing) {
    BuildPortfolio();
    const std::string file = dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(file));
    // The path name makes the next save go to the document's own file, which is then removed.
    Doc().SetPathName(file);
    ASSERT_TRUE(std::filesystem::remove(file));
    Doc().SetModifiedFlag(true);
    // A missing file is not a change by another program, so the save goes ahead without a
    // question.
    EXPECT_TRUE(Doc().OnSaveDocument(file));
    const std::string copy = dir.File("copy.tkw");
    ScratchFolder::Write(copy, tw::test::Text("an older copy"));
    // A path other than the document's own is overwritten without the overwrite question.
    EXPECT_TRUE(Doc().OnSaveDocument(copy)) << "the save dialog asked already";
    EXPECT_EQ(prompts.overwriteQuestions, 0);
}

TEST_F(PortfolioFileTest, SavingThroughTheSaveQuestionIsAnnouncedAsSaveIs) {
    BuildPortfolio();
    // The save question is answered Yes with a path, so SaveModified saves there.
    prompts.answer = IDocumentPrompts::kYes;
    prompts.path = dir.File("new.tkw");
    EXPECT_TRUE(Doc().SaveModified());
    // The frame records that save under the chosen path, as for an ordinary save.
    EXPECT_EQ(frame.savedPaths, std::vector<std::string>{prompts.path});
}

// The file's rights refuse the read: the message says so, rather than blaming another user.
TEST_F(PortfolioFileTest, AFileWithoutReadPermissionSaysWhy) {
    BuildPortfolio();
    const std::string file = dir.File("secret.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(file));
    // Mode 0 takes every right away; only root could still read the file.
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    const std::vector<std::string> expected = {"Unable to read from secret.tkw: Permission denied."};
    if (::geteuid() != 0) {
        EXPECT_FALSE(Fresh()->OnOpenDocument(file));
        EXPECT_EQ(Texts(), expected);
        return;
    }
    // Needed so the child can reach the file after dropping root.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        // The child clears its copy of the messages, so any from before the fork do not count.
        notifier.messages.clear();
        const bool opened = Fresh()->OnOpenDocument(file);
        ::_exit(!opened && Texts() == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop root's rights here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PortfolioFileTest, AFileLockedByAWriterSaysItIsOpenedBySomeoneElse) {
    BuildPortfolio();
    const std::string file = dir.File("busy.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(file));
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The exclusive lock is held through this test's own descriptor; opening for loading must then
    // fail with the message naming the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    notifier.messages.clear();
    // The lock is held until after the open returns.
    EXPECT_FALSE(Fresh()->OnOpenDocument(file));
    ::close(fd);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to read from busy.tkw, it is opened by someone else."});
}

// ---------------------------------------------------------------- sending

TEST_F(PortfolioFileTest, SendingHandsTheSavedPortfolioToTheMailProgram) {
    // A stand-in for the mail program records its arguments.
    const std::string bin = dir.File("bin");
    std::filesystem::create_directory(bin);
    const std::string log = dir.File("mail-args");
    // The script prints each argument on its own line into a .part file and then renames it, so
    // the log appears only when complete.
    tw::test::WriteFileText(bin + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                                    log + ".part\nmv " + log + ".part " + log + "\n");
    ASSERT_EQ(::chmod((bin + "/xdg-email").c_str(), 0755), 0);
    // PATH is saved for restoring at the end. The script's folder goes first, so xdg-email is
    // found there.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    // Files made for sending stay inside the scratch folder.
    tw::SetTempBaseForTesting(dir.File("tmp"));
    std::filesystem::create_directory(dir.File("tmp"));

    // Polls for the log up to 500 times at 10 ms, about 5 seconds. It then splits the log at
    // newlines and deletes it, so the next send writes a fresh one.
    const auto awaitArgs = [&] {
        for (int i = 0; i < 500 && !tw::test::FileExists(log); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::string text = tw::test::ReadFileText(log);
        std::filesystem::remove(log);
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    };

    // With the script on PATH, sending mail is reported as available.
    EXPECT_TRUE(CSekuroDoc::CanSendMail());
    BuildPortfolio();
    const std::string own = dir.File("own file.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(own));
    // Set as the path name so an unchanged document can hand over its own file.
    Doc().SetPathName(own);

    // Unchanged: the document's own file goes.
    ASSERT_TRUE(Doc().OnFileSendMail());
    // Unchanged and saved, so the document's own path follows --attach.
    EXPECT_EQ(awaitArgs(), (std::vector<std::string>{"--attach", own}));
    EXPECT_FALSE(Doc().IsModified());

    // Changed: the portfolio as it is now goes in a file of its own; the own file and the modified
    // state stay as they were.
    const Bytes ownBytes = ScratchFolder::Read(own);
    // An added item makes the document differ from its own file.
    Doc().AppendItem(std::make_unique<CSekuro>());
    Doc().SetModifiedFlag(true);
    ASSERT_TRUE(Doc().OnFileSendMail());
    const std::vector<std::string> args = awaitArgs();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--attach");
    EXPECT_NE(args[1], own);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(ScratchFolder::Read(own), ownBytes);
    auto sent = Fresh();
    // The sent file opens as a portfolio with as many items as the changed document.
    ASSERT_TRUE(sent->OnOpenDocument(args[1]));
    EXPECT_EQ(sent->GetItemCount(), Doc().GetItemCount());

    ::setenv("PATH", oldPath.c_str(), 1);
    // An empty base undoes the override.
    tw::SetTempBaseForTesting("");
}

}  // namespace
