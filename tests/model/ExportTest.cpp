// The exports of the portfolio: the quotation lines, and the portfolio as worksheets or text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Codec.h"
#include "platform/SafeFile.h"
#include "support/DocumentFakes.h"
#include "support/PortfolioFixture.h"
#include "support/ScratchFolder.h"
#include "support/ToolRunner.h"

namespace {

using tw::DateTime;
using tw::test::ReadFileText;
using tw::test::ScratchFolder;

// Each test fills the fixture's document with items, exports it into the scratch folder and reads
// the file back, either byte by byte, by its records or through an outside reader; `notifier`
// gathers the messages the export posts.
class ExportTest : public tw::test::DocumentFixture {
protected:
    // Clears injected file failures even when a test stops at a failed ASSERT before its own
    // clear, so that a failure cannot carry over into the next test.
    ~ExportTest() override { tw::ClearFileFaultsForTesting(); }

    // Given a pointer to one of CSekuro's int members, the item has that flag set to 1; e.g.
    // &CSekuro::m_bCashAccount makes it the cash account. With nullptr it stays an ordinary item.
    ItemId AddItem(const std::string& name, const std::string& symbol, int CSekuro::*flag = nullptr) {
        const ItemId id = Add(name);
        Item(id).m_strSymbol = symbol;
        if (flag) Item(id).*flag = 1;
        return id;
    }

    // Holds every file a test writes; tests list it to prove that a failed export leaves nothing
    // behind.
    ScratchFolder folder;
};

// Items come out by the bytes of their names: " Cash Account" and " Investment History" sort first
// because of their leading space, and "B item" (0x42) comes before "b item" (0x62). Every item
// ends with an empty line, including the two without quotations.
TEST_F(ExportTest, QuotationLinesAreSortedByNameWithTrimmedSymbolsAndAnEmptyLinePerItem) {
    const ItemId xy = AddItem("b item", "  BAS.DE ");
    // Added after a later date, yet written first: quotations are listed by date. The columns come
    // out as close, open, low, high, so 13.0 lands under High and 11.5 under Low.
    Item(xy).AddOrUpdateQuotation(CKurs(DateTime(2016, 3, 1, 17, 35, 0), 12.5, 12.0, 13.0, 11.5, 1500.4), false);
    // 1.23456 prints to four decimals as 1.2346, and the volume prints with no decimals, so 2.5
    // gives 2 and 1500.4 gives 1500.
    Item(xy).AddOrUpdateQuotation(CKurs(DateTime(2016, 2, 29, 9, 5, 0), 1.23456, 0, 0, 0, 2.5), false);
    AddItem("B item", "");  // no quotations
    const ItemId cash = AddItem(" Cash Account", "", &CSekuro::m_bCashAccount);
    // The cash account has no symbol; its line shows its name without the leading space, and the
    // quotation keeps its minus as -20.0000.
    Item(cash).AddOrUpdateQuotation(CKurs(DateTime(2016, 1, 4, 0, 0, 0), -20), false);
    AddItem(" Investment History", "", &CSekuro::m_bInvestmentHistory);

    const std::string path = folder.File("quotes.csv");
    ASSERT_TRUE(Doc().FileExportQuotations(path));
    EXPECT_EQ(ReadFileText(path),
              "#Symbol; Date; Time; Close; Open; Low; High; Volume\r\n"
              "Cash Account; 2016-01-04; 00:00; -20.0000; 0.0000; 0.0000; 0.0000; 0\r\n"
              "\r\n"
              "\r\n"
              "\r\n"
              "BAS.DE; 2016-02-29; 09:05; 1.2346; 0.0000; 0.0000; 0.0000; 2\r\n"
              "BAS.DE; 2016-03-01; 17:35; 12.5000; 12.0000; 11.5000; 13.0000; 1500\r\n"
              "\r\n");
    // A successful quotation export posts no message.
    EXPECT_TRUE(notifier.messages.empty());
    // Exporting does not mark the document as changed.
    EXPECT_FALSE(Doc().IsModified());
}

// Nothing to write: the export still reports success, but no file is created at all.
TEST_F(ExportTest, QuotationExportOfAnEmptyPortfolioWritesNothing) {
    const std::string path = folder.File("none.csv");
    EXPECT_TRUE(Doc().FileExportQuotations(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Each case fails one step of the save, creating, writing or renaming, with a given errno. The
// message carries that number and the system's text for it, e.g. 28 for ENOSPC.
TEST_F(ExportTest, FailedQuotationExportKeepsTheOldFileAndSaysSo) {
    const struct {
        tw::FileStep step;
        int error;
        const char* message;  // the number, and the system's words for it
    } cases[] = {{tw::FileStep::write, ENOSPC, "File could not be saved (28): No space left on device"},
                 {tw::FileStep::write, EFBIG, "File could not be saved (27): File too large"},
                 {tw::FileStep::create, EACCES, "File could not be saved (13): Permission denied"},
                 {tw::FileStep::rename, EROFS, "File could not be saved (30): Read-only file system"}};
    // One quotation, so that the export has a line to write and reaches each step.
    const ItemId id = AddItem("X", "X");
    Item(id).AddOrUpdateQuotation(CKurs(DateTime(2016, 3, 1, 17, 35, 0), 1), false);
    const std::string path = folder.File("old.csv");
    for (const auto& c : cases) {
        // Restored before every case, so a case can only pass if its own failed export left the
        // file alone.
        tw::test::WriteFileText(path, "old");
        notifier.messages.clear();
        tw::InjectFileFaultForTesting(c.step, 1, c.error);
        // The export must return false when any step of the save fails.
        EXPECT_FALSE(Doc().FileExportQuotations(path));
        tw::ClearFileFaultsForTesting();
        // The file that was there before is still there, untouched.
        EXPECT_EQ(ReadFileText(path), "old");
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].first, c.message);
        // No temporary or partial file remains beside the old one.
        EXPECT_EQ(folder.List(), std::set<std::string>{"old.csv"});
    }
}

// The cells of a BIFF2 stream, read back by their records.
struct Sheet {
    // Label bytes exactly as stored in the file (Windows-1252), keyed by (row, column).
    std::map<std::pair<int, int>, std::string> labels;
    // The eight bytes of each NUMBER record, copied into a double.
    std::map<std::pair<int, int>, double> numbers;
};
// Walks the records: a little-endian 16-bit identifier, a 16-bit length, then that many data
// bytes. Identifier 3 is read as NUMBER and 4 as LABEL.
Sheet ReadSheet(const std::string& path) {
    const std::vector<uint8_t> b = ScratchFolder::Read(path);
    Sheet sheet;
    for (size_t p = 0; p + 4 <= b.size();) {
        const int id = b[p] | b[p + 1] << 8;
        const size_t length = b[p + 2] | b[p + 3] << 8;
        const size_t d = p + 4;
        // A record running past the end of the file stops the walk, rather than reading beyond the
        // buffer.
        if (d + length > b.size()) break;
        p = d + length;
        // Only the cell records are read; the others (the end record has no bytes at all) are skipped.
        if ((id != 3 && id != 4) || length < 8) continue;
        // In both cell records the first four data bytes are the row and the column; three
        // attribute bytes follow.
        const std::pair<int, int> at{b[d] | b[d + 1] << 8, b[d + 2] | b[d + 3] << 8};
        // After row, column and the three attributes, the double starts at offset 7, which is why
        // a full NUMBER record is 15 bytes long.
        if (id == 3 && length >= 15) std::memcpy(&sheet.numbers[at], &b[d + 7], 8);
        // The byte at offset 7 is the text's length and the text starts at offset 8; e.g. "A [S]"
        // gives a record length of 8 + 5 = 13.
        if (id == 4 && length >= 8u + b[d + 7])
            sheet.labels[at] = std::string(reinterpret_cast<const char*>(&b[d + 8]), b[d + 7]);
    }
    return sheet;
}

// Names are ordered by their bytes in Windows-1252, where the euro sign (0x80) comes before "\u00D6" (0xD6);
// in UTF-8 it would come after it.
TEST_F(ExportTest, ItemsAreOrderedByTheWindows1252BytesOfTheirNames) {
    // In UTF-8 these names begin with 0xC3 (Ö), 0xE2 (€) and 'Z'. In Windows-1252 they begin with
    // 0xD6, 0x80 and 0x5A, which gives the order Zeta, euro, Ö.
    for (const char* name : {"\xC3\x96l AG", "\xE2\x82\xAC Fonds", "Zeta"}) {
        const ItemId id = AddItem(name, "");
        Item(id).AddOrUpdateQuotation(CKurs(DateTime(2016, 3, 1, 17, 35, 0), 1), false);
    }
    const std::string csv = folder.File("order.csv");
    ASSERT_TRUE(Doc().FileExportQuotations(csv));
    const std::string text = ReadFileText(csv);
    const size_t zeta = text.find("Zeta;");
    // The CSV holds the names in UTF-8, but it orders them by their Windows-1252 bytes.
    const size_t euro = text.find("\xE2\x82\xAC Fonds;");
    const size_t oil = text.find("\xC3\x96l AG;");
    ASSERT_NE(oil, std::string::npos) << text;
    EXPECT_LT(zeta, euro);
    EXPECT_LT(euro, oil);

    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("order.xls")));
    const Sheet sheet = ReadSheet(folder.File("order.xls"));
    // Each ordinary item takes a block of 13 columns, starting at 1, 14 and 27. The label is "name
    // [symbol]", with empty brackets when the symbol is empty.
    EXPECT_EQ(sheet.labels.at({1, 1}), "Zeta []");
    EXPECT_EQ(sheet.labels.at({1, 14}), "\x80 Fonds []");
    EXPECT_EQ(sheet.labels.at({1, 27}), "\xD6l AG []");
}

// A single item with one quotation, checked against the complete file, so that any change of
// record order, attributes or bytes shows.
TEST_F(ExportTest, SmallPortfolioWorksheetMatchesTheRecordLayoutByteForByte) {
    const ItemId id = AddItem("A", "S");
    Item(id).AddOrUpdateQuotation(CKurs(DateTime(2016, 3, 1, 17, 35, 0), 2.0, 1.0, 3.0, 0.5, 10.0), false);
    const std::string path = folder.File("small.xls");
    ASSERT_TRUE(Doc().ExportPortfolio(path));

    // Every NUMBER record comes before the first LABEL record. Row 3 holds close, open, low, high
    // and volume in columns 2 to 6, e.g. 10.0 is the double 0x4024000000000000.
    std::vector<uint8_t> golden = {
        0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00,                                // BOF
        0x42, 0x00, 0x02, 0x00, 0xE4, 0x04,                                            // CODEPAGE 1252
        0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // plain
        0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x01, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // bold
        0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x02, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // italic
        0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x04, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // underlined
        // row 3: close 2, open 1, low 0.5, high 3, volume 10
        0x03, 0x00, 0x0F, 0x00, 0x03, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40,
        0x03, 0x00, 0x0F, 0x00, 0x03, 0x00, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
        0x03, 0x00, 0x0F, 0x00, 0x03, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F,
        0x03, 0x00, 0x0F, 0x00, 0x03, 0x00, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x40,
        0x03, 0x00, 0x0F, 0x00, 0x03, 0x00, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x24, 0x40,
    };
    // Builds a LABEL record: identifier 4, length 8 plus the text, row, column, attributes with
    // font 1 (0x40) for bold, then the one-byte text length and the text.
    auto label = [&golden](uint8_t row, uint8_t column, bool bold, const std::string& text) {
        const uint8_t header[] = {0x04, 0x00, static_cast<uint8_t>(8 + text.size()), 0x00, row, 0x00, column, 0x00,
                                  0x00, static_cast<uint8_t>(bold ? 0x40 : 0x00), 0x00, static_cast<uint8_t>(text.size())};
        golden.insert(golden.end(), std::begin(header), std::end(header));
        golden.insert(golden.end(), text.begin(), text.end());
    };
    // The item's heading in row 1, column 1, in bold.
    label(1, 1, true, "A [S]");
    // Quotation headings in row 2, columns 1 to 6.
    label(2, 1, true, "Date");
    label(2, 2, true, "Close");
    label(2, 3, true, "Open");
    label(2, 4, true, "Low");
    label(2, 5, true, "High");
    label(2, 6, true, "Volume");
    // Transaction headings in columns 8 to 12; column 7 stays empty between the two groups.
    label(2, 8, true, "Transaction");
    label(2, 9, true, "Date");
    label(2, 10, true, "Units");
    label(2, 11, true, "Quotation/Dividends");
    label(2, 12, true, "Tax");
    // The quotation's date is a label of the form MM/DD/YY HH:MM, in the plain font.
    label(3, 1, false, "03/01/16 17:35");
    golden.insert(golden.end(), {0x0A, 0x00, 0x00, 0x00});  // EOF

    EXPECT_EQ(ScratchFolder::Read(path), golden);
    ASSERT_EQ(notifier.messages.size(), 1u);
    // A worksheet export that succeeds posts exactly one message, with the wording the program
    // shows.
    EXPECT_EQ(notifier.messages[0].first, "Successfuly exported file into MS Excel format.");
}

// Another program's reader: Debian's python3-xlrd, run as a child with an argument vector. It prints every
// cell as "row<TAB>column<TAB>n|s<TAB>value", numbers in hexadecimal so that they compare exactly.
constexpr const char* kXlrdScript = R"(import os, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], logfile=open(os.devnull, "w"))
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            print("%d\t%d\tn\t%s" % (r, c, float(cell.value).hex()))
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            print("%d\t%d\ts\t%s" % (r, c, cell.value))
)";

// Every cell as the reader gives it: "s<TAB>text", or "n<TAB>" and the number in C's hexadecimal form.
std::map<std::pair<int, int>, std::string> ReadWithXlrd(const std::string& path, const std::string& workFolder) {
    std::map<std::pair<int, int>, std::string> seen;
    // PYTHONIOENCODING makes Python print the text labels as UTF-8, whatever locale the child
    // process gets.
    const tw::test::ToolResult read = tw::test::RunTool("/usr/bin/python3", {"-c", kXlrdScript, path},
                                                        {"PYTHONIOENCODING=utf-8"}, workFolder);
    // A reader that rejects the file fails the test, and the failure shows what the reader
    // printed.
    EXPECT_EQ(read.exitCode, 0) << "python3-xlrd could not read the sheet: " << read.output;
    std::istringstream lines(read.output);
    for (std::string line; std::getline(lines, line);) {
        int row = 0;
        int column = 0;
        char rest[512] = {};
        // Every line must give row, column and the rest; the rest is cut at 511 bytes to fit the
        // buffer.
        EXPECT_EQ(std::sscanf(line.c_str(), "%d\t%d\t%511[^\n]", &row, &column, rest), 3) << line;
        std::string value = rest;
        // Python writes hexadecimal numbers with every digit of the fraction, C without trailing zeros.
        if (value.rfind("n\t", 0) == 0) {
            char hex[64];
            // strtod reads the hexadecimal form back exactly, so nothing is lost in the round
            // trip.
            std::snprintf(hex, sizeof hex, "%a", std::strtod(value.c_str() + 2, nullptr));
            value = std::string("n\t") + hex;
        }
        seen[{row, column}] = value;
    }
    return seen;
}

TEST_F(ExportTest, AnIndependentReaderReadsEveryCellOfAWorksheetWithNonAsciiLabels) {
    // The name and the symbol hold ä, € and Ä, which are one byte each in Windows-1252 but two or
    // three bytes each in UTF-8.
    const ItemId a = AddItem("B\xC3\xA4r \xE2\x82\xAC Fonds", "B\xC3\x84R");
    Item(a).AddOrUpdateQuotation(CKurs(DateTime(2016, 3, 1, 17, 35, 0), 12.5, 12.0, 13.0, 11.5, 1500.4), false);
    // The note holds a non-ASCII character too; it appears in the label of the transaction.
    Item(a).AddTransaction(CTransaction(CTransaction::kBuy, DateTime(2016, 1, 4, 10, 0, 0), 30, 10.0, 2.0,
                                        CTransaction::kNoRecurrence, false, DateTime(), "M\xC3\xA4rz-Kauf"));
    const std::string path = folder.File("umlaut.xls");
    ASSERT_TRUE(Doc().ExportPortfolio(path));

    // What the file holds, by its own records, in the reader's terms.
    const Sheet written = ReadSheet(path);
    // Built from the file's own records, converted into the reader's terms. Comparing the whole
    // maps catches cells the reader misses as well as cells it reads that the file does not hold.
    std::map<std::pair<int, int>, std::string> expected;
    for (const auto& [at, label] : written.labels) expected[at] = "s\t" + tw::Cp1252ToUtf8(label);
    for (const auto& [at, number] : written.numbers) {
        char hex[64];
        std::snprintf(hex, sizeof hex, "%a", number);
        expected[at] = std::string("n\t") + hex;
    }
    const std::map<std::pair<int, int>, std::string> seen = ReadWithXlrd(path, folder.Path());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.at({1, 1}), "s\tB\xC3\xA4r \xE2\x82\xAC Fonds [B\xC3\x84R]");
    // The only item sits at column 1, so its first transaction is in row 3, column 8, labelled
    // "type (note)".
    EXPECT_EQ(seen.at({3, 8}), "s\tBuy (M\xC3\xA4rz-Kauf)");
}

// The worksheet holds every figure as the program prints it, to the decimals of the text export (four, and
// none for a volume; a transaction's figures to the four its dialog shows them with): a spreadsheet shows no
// binary residue of the arithmetic, and no zero with a sign. The cash balance after a credit of 0.30 and
// debits of 0.10 and 0.20 is 0, and 0.2 between them, as any reader of the sheet reads it.
TEST_F(ExportTest, WorksheetHoldsEveryFigureAsTheProgramPrintsIt) {
    // Cash account at column 1, investment history at 8, A at 15.
    const ItemId cash = AddItem(" Cash Account", "", &CSekuro::m_bCashAccount);
    AddItem(" Investment History", "", &CSekuro::m_bInvestmentHistory);
    const ItemId a = AddItem("A", "S");
    // A credit of 0.30 to the cash account, followed by two debits of 0.10 and 0.20 that pay for
    // the buys of A.
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2016, 1, 4, 10, 0, 0), 0.30, 1, 0));
    Doc().AddTransaction(a, Tx(CTransaction::kBuy, DateTime(2016, 1, 5, 10, 0, 0), 1, 0.10, 0));
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2016, 1, 5, 10, 0, 0), 0.10, 1, 0));
    Doc().AddTransaction(a, Tx(CTransaction::kBuy, DateTime(2016, 1, 6, 10, 0, 0), 1, 0.20, 0));
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2016, 1, 6, 10, 0, 0), 0.20, 1, 0));
    // Figures of several decimals, and a sale whose taxes and amount carry residue of their arithmetic.
    Item(a).AddOrUpdateQuotation(
        CKurs(DateTime(2016, 3, 1, 17, 35, 0), 12.34567, 0.1 + 0.2, 1234.56781, 2.0 / 3, 1500.6), false);
    // Three units sold at 0.30000000000000004 with taxes of 0.7 + 0.1 (0.7999999999999999). In the
    // history the value is 0.8 - 0.9 = -0.1 after rounding.
    Doc().AddTransaction(a, Tx(CTransaction::kSell, DateTime(2016, 3, 2, 10, 0, 0), 3, 0.1 + 0.2, 0.7 + 0.1));
    const std::string path = folder.File("figures.xls");
    ASSERT_TRUE(Doc().ExportPortfolio(path));

    std::map<std::pair<int, int>, double> numbers;
    for (const auto& [at, cell] : ReadWithXlrd(path, folder.Path()))
        if (cell.rfind("n\t", 0) == 0) numbers[at] = std::strtod(cell.c_str() + 2, nullptr);
    // Compares with == and also compares the sign bit, so a -0.0 where 0.0 is expected fails even
    // though the two compare equal.
    const auto exactly = [&numbers](int row, int column, double expected) {
        ASSERT_EQ(numbers.count({row, column}), 1u) << row << "/" << column;
        const double held = numbers.at({row, column});
        EXPECT_EQ(held, expected) << row << "/" << column << ": " << std::hexfloat << held;
        EXPECT_EQ(std::signbit(held), std::signbit(expected)) << row << "/" << column;
    };
    // The cash account at column 1: its balances in column 2, its transactions' values in column 6.
    exactly(3, 2, 0.3);
    // 0.3 - 0.1 is 0.19999999999999998 in doubles; rounded to four decimals it is exactly the
    // double 0.2.
    exactly(4, 2, 0.2);
    // The residue left after the second debit must come out as a plain zero with no minus.
    exactly(5, 2, 0.0);
    exactly(3, 6, 0.3);
    exactly(4, 6, -0.1);
    exactly(5, 6, -0.2);
    // The investment history at column 8: the sale, its last row, valued in column 13 (taxes less amount).
    exactly(8, 13, -0.1);
    // A at column 15: close, open, low, high and volume in columns 16 to 20; the sale in 24 to 26.
    exactly(3, 16, 12.3457);
    exactly(3, 17, 0.3);
    exactly(3, 18, 0.6667);
    exactly(3, 19, 1234.5678);
    exactly(3, 20, 1501);
    // A sale's units are shown negative.
    exactly(5, 24, -3);
    exactly(5, 25, 0.3);
    exactly(5, 26, 0.8);

    // The text export prints the same figures.
    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("figures.txt")));
    const std::string text = ReadFileText(folder.File("figures.txt"));
    // In the text the order is open, low, high, close, volume, with the same rounded figures.
    EXPECT_NE(text.find("0.3000; 0.6667; 1234.5678; 12.3457; 1501;"), std::string::npos) << text;
    // A line of four zero figures with no minus, and a zero volume padded to four characters.
    EXPECT_NE(text.find("; 0.0000; 0.0000; 0.0000; 0.0000;   0;"), std::string::npos) << text;
}

TEST_F(ExportTest, WideWorksheetContinuesInANumberedFile) {
    AddItem(" Cash Account", "", &CSekuro::m_bCashAccount);
    AddItem(" Investment History", "", &CSekuro::m_bInvestmentHistory);
    // Cash account and history take columns 1 to 14, and each item takes 13 columns from 15 on.
    // I27 starts at 15 + 17 × 13 = 236 and ends with Tax at 247; I28 would run past column 255.
    for (int i = 10; i < 29; ++i) AddItem("I" + std::to_string(i), "S");  // 19 ordinary items
    // The upper-case extension still selects the worksheet form; the continuation file is named
    // with _2 and a lower-case .xls.
    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("Wide.XLS")));
    EXPECT_EQ(folder.List(), (std::set<std::string>{"Wide.XLS", "Wide_2.xls"}));

    const Sheet first = ReadSheet(folder.File("Wide.XLS"));
    EXPECT_EQ(first.labels.at({1, 1}), " Cash Account");
    EXPECT_EQ(first.labels.at({1, 8}), " Investment History");
    EXPECT_EQ(first.labels.at({1, 15}), "I10 [S]");
    EXPECT_EQ(first.labels.at({1, 236}), "I27 [S]");
    EXPECT_EQ(first.labels.at({2, 247}), "Tax");
    const Sheet second = ReadSheet(folder.File("Wide_2.xls"));
    // The second file begins at column 1 with no cash account or history block, and it holds only
    // I28.
    EXPECT_EQ(second.labels.at({1, 1}), "I28 [S]");
    EXPECT_EQ(second.labels.count({1, 14}), 0u);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].first,
              "The portfolio has been successfuly exported into MS Excel format.\nNote that since MS Excel doesn't "
              "support more than 256 columns,\nthe portfolio has been exported into 2 separate XLS files.");
}

// A figure that rounds to zero is written as a zero is, in every text export and in the worksheet; every
// other figure keeps its minus.
TEST_F(ExportTest, AFigureThatRoundsToZeroIsWrittenAsAZero) {
    const ItemId a = AddItem("A", "S");
    // Close -0.00001, open -0.0 and high -0.00004 round to zero, low -0.00006 rounds to -0.0001,
    // and volume -0.4 rounds to 0.
    Item(a).AddOrUpdateQuotation(CKurs(DateTime(2016, 3, 1, 17, 35, 0), -0.00001, -0.0, -0.00004, -0.00006, -0.4),
                                 false);
    // Selling zero units must not turn into a units figure of -0.
    Item(a).AddTransaction(Tx(CTransaction::kSell, DateTime(2016, 3, 2, 10, 0, 0), 0, 20, 0));
    ASSERT_TRUE(Doc().FileExportQuotations(folder.File("quotes.csv")));
    EXPECT_EQ(ReadFileText(folder.File("quotes.csv")),
              "#Symbol; Date; Time; Close; Open; Low; High; Volume\r\n"
              "S; 2016-03-01; 17:35; 0.0000; 0.0000; -0.0001; 0.0000; 0\r\n"
              "\r\n");
    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("p.txt")));
    EXPECT_EQ(ReadFileText(folder.File("p.txt")),
              "\"A [S]\"\r\n"
              "Symbol; Date; Open; Low; High; Close; Volume\r\n"
              "S; 03/01/16 17:35; 0.0000; -0.0001; 0.0000; 0.0000;   0;\r\n"
              "\r\n");
    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("p.xls")));
    const Sheet s = ReadSheet(folder.File("p.xls"));
    // The low sits in column 1 + 3 of the item's block; it is the only figure that keeps its
    // minus.
    EXPECT_EQ(s.numbers.at({3, 1 + 3}), -0.0001) << "low";
    for (int column : {1, 2, 4, 5}) {
        EXPECT_EQ(s.numbers.at({3, 1 + column}), 0.0) << column;
        EXPECT_FALSE(std::signbit(s.numbers.at({3, 1 + column}))) << column;
    }
    EXPECT_FALSE(std::signbit(s.numbers.at({3, 1 + 9}))) << "units sold";
}

TEST_F(ExportTest, SaleShowsOnTheItemAndInTheInvestmentHistory) {
    const ItemId cash = AddItem(" Cash Account", "", &CSekuro::m_bCashAccount);
    AddItem(" Investment History", "", &CSekuro::m_bInvestmentHistory);
    const ItemId a = AddItem("A", "S");
    Item(a).AddTransaction(Tx(CTransaction::kBuy, DateTime(2016, 1, 4, 10, 0, 0), 30, 10.0, 2.0));
    Item(a).AddTransaction(CTransaction(CTransaction::kSell, DateTime(2016, 2, 1, 10, 0, 0), 10, 20.0, 5.0,
                                        CTransaction::kNoRecurrence, false, DateTime(), "half"));
    // A sale in the cash account is a debit: 100 at 1.0 plus tax 1.0 shows as -101.
    Item(cash).AddTransaction(Tx(CTransaction::kSell, DateTime(2016, 3, 1, 10, 0, 0), 100, 1.0, 1.0));
    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("sale.xls")));

    const Sheet s = ReadSheet(folder.File("sale.xls"));
    // The cash account at column 1, the history at 8, A at 15.
    EXPECT_EQ(s.labels.at({3, 4}), "Debit");
    EXPECT_EQ(s.numbers.at({3, 6}), -101.0);
    const std::map<std::pair<int, int>, std::string> historyLabels = {
        {{3, 11}, "Buy (A|)"}, {{4, 11}, "Sell (A|half)"}, {{5, 11}, "Cash Account Debit"}};
    for (const auto& [at, text] : historyLabels) EXPECT_EQ(s.labels.at(at), text);
    EXPECT_EQ(s.labels.at({4, 12}), "02/01/16 10:00");
    // Buy 30 × 10 + tax 2 = 302; the sale is tax less amount, 5 - 10 × 20 = -195.
    EXPECT_EQ(s.numbers.at({3, 13}), 302.0);
    EXPECT_EQ(s.numbers.at({4, 13}), -195.0);
    EXPECT_EQ(s.numbers.at({5, 13}), -101.0);
    // On the item's own block the label carries only the note, and units sold are negative.
    EXPECT_EQ(s.labels.at({4, 22}), "Sell (half)");
    EXPECT_EQ(s.numbers.at({4, 24}), -10.0);
    EXPECT_EQ(s.numbers.at({4, 25}), 20.0);
    EXPECT_EQ(s.numbers.at({4, 26}), 5.0);
}

// A damaged file may date a transaction with any day count, one no integer count of seconds holds among
// them. Such transactions stand first in the portfolio's merged list, in the order of their items, and the
// others follow by date, here and in the investment history of the worksheet.
TEST_F(ExportTest, TransactionsWithDatesOffTheCalendarStandFirstInTheMergedListAndTheHistory) {
    using tw::test::FixtureItem;
    FixtureItem cash;
    cash.name = " Cash Account";
    cash.cash = 1;
    FixtureItem history;
    history.name = " Investment History";
    history.history = 1;
    const auto buy = [](const DateTime& date, double units) {
        return tw::test::FixtureTransaction{CTransaction::kBuy, date, units, 10, 0, 0, false, DateTime(), ""};
    };
    FixtureItem a;
    a.name = "A";
    // A NaN date, and beside it an ordinary date for comparison.
    a.transactions = {buy(DateTime(std::numeric_limits<double>::quiet_NaN()), 1), buy(DateTime(2021, 1, 4), 2)};
    FixtureItem b;
    b.name = "B";
    // ±1e300 days hold no count of seconds. They keep their order within B (1e300 before -1e300),
    // so they are not sorted by value.
    b.transactions = {buy(DateTime(1e300), 3), buy(DateTime(-1e300), 4), buy(DateTime(2021, 1, 3), 5)};
    const std::string file = folder.File("damaged.tkw");
    // The unexplained 22 is passed as it stands to the fixture writer.
    ScratchFolder::Write(file, tw::test::PortfolioFixtureWriter::Document(22, {cash, history, a, b}));
    ASSERT_TRUE(Doc().OnOpenDocument(file));

    const CSKVector items = Doc().GetItemsSnapshot();
    ASSERT_EQ(items.size(), 4u);
    const ItemId idA = items[2]->GetItemId();
    const ItemId idB = items[3]->GetItemId();
    // Off-calendar dates first, by item: A's, then B's two. Then by date: B's 2021-01-03 (5 units)
    // comes before A's 2021-01-04 (2 units).
    const std::vector<std::pair<double, ItemId>> expected = {{1, idA}, {3, idB}, {4, idB}, {5, idB}, {2, idA}};
    std::vector<std::pair<double, ItemId>> merged;
    for (const CTransaction& t : Doc().GetAllTransactions()) merged.emplace_back(t.m_dUnits, t.m_posItem);
    EXPECT_EQ(merged, expected);

    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("damaged.xls")));
    const Sheet s = ReadSheet(folder.File("damaged.xls"));
    // The history at column 8: labels at 11, dates at 12, values at 13.
    for (int row = 3; row < 8; ++row) {
        const auto& [units, item] = expected[static_cast<size_t>(row - 3)];
        EXPECT_EQ(s.labels.at({row, 11}), item == idA ? "Buy (A|)" : "Buy (B|)") << row;
        // Each buy is at price 10 with no tax, so its value is units × 10.
        EXPECT_EQ(s.numbers.at({row, 13}), units * 10) << row;
    }
    // Row 6 is the fourth entry, B's buy dated 2021-01-03.
    EXPECT_EQ(s.labels.at({6, 12}), "01/03/21 00:00");
    // Five transactions fill rows 3 to 7 and nothing more.
    EXPECT_EQ(s.labels.count({8, 11}), 0u);
}

TEST_F(ExportTest, ListLongerThanTheSheetIsCutAtTheLastRowAndSaysSo) {
    const ItemId a = AddItem("A", "S");
    std::vector<CKurs> list;
    // Quarter-day steps give every quotation its own date; the close is its index i.
    for (int i = 0; i < 65534; ++i) list.emplace_back(DateTime(2000, 1, 1).AddDays(i / 4.0), i);
    Item(a).UpdateReplaceQuotationList(std::move(list));
    ASSERT_TRUE(Doc().ExportPortfolio(folder.File("long.xls")));

    const Sheet s = ReadSheet(folder.File("long.xls"));
    // Quotations start at row 3, so i = 65532 lands on row 65535, the last one. i = 65533 would
    // need row 65536 and is left out.
    EXPECT_EQ(s.numbers.at({65535, 2}), 65532.0);
    // A wrapped row number would land in the top rows.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(s.numbers.count({row, 2}), 0u) << row;
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_NE(notifier.messages[0].first.find("rows after row 65535 were left out"), std::string::npos);
}

// Any path not ending in .xls is written as text. Each item gets its quoted label, a heading line,
// its quotation lines and an empty line.
TEST_F(ExportTest, OtherPathsGetTheTextForm) {
    const ItemId a = AddItem("A", "S");
    Item(a).AddOrUpdateQuotation(CKurs(DateTime(2016, 3, 1, 17, 35, 0), 2.0, 1.0, 3.0, 0.5, 10.4), false);
    AddItem("B", "");
    const std::string path = folder.File("p.txt");
    ASSERT_TRUE(Doc().ExportPortfolio(path));
    EXPECT_EQ(ReadFileText(path),
              "\"A [S]\"\r\n"
              "Symbol; Date; Open; Low; High; Close; Volume\r\n"
              "S; 03/01/16 17:35; 1.0000; 0.5000; 3.0000; 2.0000;  10;\r\n"
              "\r\n"
              "\"B []\"\r\n"
              "Symbol; Date; Open; Low; High; Close; Volume\r\n"
              "\r\n");
    // The text form posts no message when it succeeds.
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(ExportTest, FailedPortfolioExportNeverReportsSuccess) {
    AddItem("A", "S");
    for (const char* name : {"p.xls", "p.txt"}) {
        notifier.messages.clear();
        // A failure of the write step on each form; it must end with false, exactly one message,
        // and an empty folder.
        tw::InjectFileFaultForTesting(tw::FileStep::write, 1, ENOSPC);
        EXPECT_FALSE(Doc().ExportPortfolio(folder.File(name)));
        tw::ClearFileFaultsForTesting();
        ASSERT_EQ(notifier.messages.size(), 1u) << name;
        EXPECT_EQ(notifier.messages[0].first, "File could not be saved (28): No space left on device");
        EXPECT_TRUE(folder.List().empty());
    }
}

}  // namespace
