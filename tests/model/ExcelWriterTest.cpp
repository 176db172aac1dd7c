#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/ExcelWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The records of a sheet as (identifier, row, column); row and column are 0 for records without a cell.
struct RecordRef {
    uint16_t id;
    uint16_t row;
    uint16_t column;
    bool operator==(const RecordRef&) const = default;
};

uint16_t Word(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

std::vector<RecordRef> Records(const Bytes& b) {
    std::vector<RecordRef> out;
    size_t at = 0;
    while (at + 4 <= b.size()) {
        const uint16_t id = Word(b, at);
        const uint16_t len = Word(b, at + 2);
        const bool cell = id == excelNUMBER::kId || id == excelLABEL::kId;
        out.push_back({id, cell ? Word(b, at + 4) : uint16_t{0}, cell ? Word(b, at + 6) : uint16_t{0}});
        at += 4 + len;
    }
    EXPECT_EQ(at, b.size()) << "records do not fill the file exactly";
    return out;
}

// BOF, the code page and the four fonts that open every sheet.
const Bytes kHead = {
    0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00,                          // BOF: version 2, worksheet
    0x42, 0x00, 0x02, 0x00, 0xE4, 0x04,                                      // CODEPAGE 1252
    0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // FONT 200, plain
    0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x01, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // FONT 200, bold
    0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x02, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // FONT 200, italic
    0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x04, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l',  // FONT 200, underlined
};
constexpr size_t kHeadRecords = 6;
const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ExcelWriterTest, SmallSheetMatchesTheRecordLayoutByteForByte) {
    CellTable table;
    // Inserted texts first and out of row order: the file still has numbers first, each in row order.
    table.At(1, 1).SetString("Title");
    table.At(1, 1).SetFont(1);
    table.At(2, 2).SetString("\xE2\x82\xAC" "5");  // "€5", UTF-8 inside the program
    table.At(2, 1).SetNumber(1.5);
    table.At(1, 3).SetNumber(-2.0);
    table.At(4, 0);  // an empty cell writes nothing

    const Bytes expected = Concat({
        kHead,
        // NUMBER row 1, column 3, attributes 0 0 0, -2.0
        {0x03, 0x00, 0x0F, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0},
        // NUMBER row 2, column 1, attributes 0 0 0, 1.5
        {0x03, 0x00, 0x0F, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F},
        // LABEL row 1, column 1, font 1 in bits 6-7 of the second attribute byte, 5 bytes "Title"
        {0x04, 0x00, 0x0D, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x05, 'T', 'i', 't', 'l', 'e'},
        // LABEL row 2, column 2, font 0, 2 bytes: the euro sign in Windows-1252 and "5"
        {0x04, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x80, '5'},
        kEof,
    });

    ExcelWriter writer;
    Bytes out;
    ASSERT_EQ(writer.WriteSheet(table, out), ExcelWriter::Result::Ok);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(table.At(2, 1).row, 2u);  // stamped from the place in the table
    EXPECT_EQ(table.At(2, 1).column, 1u);
}

TEST(ExcelWriterTest, EmptyTableIsHeadAndEof) {
    CellTable table;
    Bytes out;
    ASSERT_EQ(ExcelWriter().WriteSheet(table, out), ExcelWriter::Result::Ok);
    EXPECT_EQ(out, Concat({kHead, kEof}));
}

TEST(ExcelWriterTest, NumbersComeBeforeTextsWhateverTheInsertionOrder) {
    CellTable table;
    table.At(0, 2).SetString("c");
    table.At(0, 0).SetNumber(1);
    table.At(3, 0).SetString("d");
    table.At(1, 5).SetNumber(2);
    table.At(0, 1).SetString("b");
    table.At(3, 4).SetNumber(3);
    table.At(1, 0).SetString("x");
    table.At(1, 0).SetNumber(4);  // a text cell turned number

    Bytes out;
    ASSERT_EQ(ExcelWriter().WriteSheet(table, out), ExcelWriter::Result::Ok);
    const std::vector<RecordRef> records = Records(out);
    const std::vector<RecordRef> cells(records.begin() + kHeadRecords, records.end() - 1);
    const std::vector<RecordRef> expected = {
        {0x0003, 0, 0}, {0x0003, 1, 0}, {0x0003, 1, 5}, {0x0003, 3, 4},
        {0x0004, 0, 1}, {0x0004, 0, 2}, {0x0004, 3, 0},
    };
    EXPECT_EQ(cells, expected);
}

TEST(ExcelWriterTest, LongTextsAreCutTo255Bytes) {
    const std::string e = "\xC3\xA9";  // é: two bytes in UTF-8, one in Windows-1252
    struct Case {
        std::string text;
        size_t length;
        uint8_t lastByte;
    };
    std::string manyE;
    for (int i = 0; i < 300; ++i) manyE += e;
    const Case cases[] = {
        {std::string(255, 'a'), 255, 'a'},
        {std::string(256, 'a'), 255, 'a'},
        {std::string(1000, 'b'), 255, 'b'},
        {manyE, 255, 0xE9},                                 // 600 UTF-8 bytes, cut by characters
        {std::string(254, 'a') + "\xE2\x82\xAC" "z", 255, 0x80},  // the euro sign is the 255th byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        CellTable table;
        table.At(0, 0).SetString(c.text);
        Bytes out;
        ASSERT_EQ(ExcelWriter().WriteSheet(table, out), ExcelWriter::Result::Ok);
        const size_t label = kHead.size();
        ASSERT_EQ(out.size(), kHead.size() + 4 + 8 + c.length + kEof.size());
        EXPECT_EQ(Word(out, label), 0x0004);
        EXPECT_EQ(Word(out, label + 2), 8 + c.length);
        EXPECT_EQ(out[label + 11], c.length);
        EXPECT_EQ(out[label + 11 + c.length], c.lastByte);
    }
}

TEST(ExcelWriterTest, CellsOutsideTheSheetAreRefusedNotWrapped) {
    struct Case {
        uint32_t row, column;
        ExcelWriter::Result result;
    };
    const Case cases[] = {
        {65535, 0, ExcelWriter::Result::Ok},
        {0, 255, ExcelWriter::Result::Ok},
        {65536, 0, ExcelWriter::Result::TooManyRows},
        {70000, 3, ExcelWriter::Result::TooManyRows},
        {0, 256, ExcelWriter::Result::TooManyColumns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        CellTable table;
        table.At(1, 1).SetString("before");
        table.At(c.row, c.column).SetNumber(7);
        Bytes out{0xFF};
        EXPECT_EQ(ExcelWriter().WriteSheet(table, out), c.result);
        if (c.result != ExcelWriter::Result::Ok) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        const std::vector<RecordRef> records = Records(out);
        ASSERT_EQ(records.size(), kHeadRecords + 3);  // the two cells and EOF
        EXPECT_EQ(records[kHeadRecords], (RecordRef{0x0003, static_cast<uint16_t>(c.row), static_cast<uint16_t>(c.column)}));
    }

    // An empty cell past the last row writes nothing and is no reason to refuse.
    CellTable table;
    table.At(65536, 0);
    Bytes out;
    EXPECT_EQ(ExcelWriter().WriteSheet(table, out), ExcelWriter::Result::Ok);

    // A cell written on its own is refused the same way.
    Cell far;
    far.SetNumber(1);
    far.SetRow(65536);
    ExcelWriter writer;
    EXPECT_FALSE(writer.WriteCell(far));
    EXPECT_TRUE(writer.Bytes().empty());
}

TEST(ExcelWriterTest, CellValuesAndFonts) {
    Cell cell;
    cell.attributes = {0x01, 0x3F, 0x02};
    cell.SetFont(3);
    EXPECT_EQ(cell.attributes, (std::array<uint8_t, 3>{0x01, 0xFF, 0x02}));  // other bits kept
    cell.SetFont(2);
    EXPECT_EQ(cell.attributes[1], 0xBF);
    cell.SetFont(0);
    EXPECT_EQ(cell.attributes[1], 0x3F);

    cell.SetString("t");
    Cell copy = cell;
    cell.SetString("other");
    EXPECT_EQ(copy.type, Cell::Text);
    EXPECT_EQ(copy.text, "t");
    cell.SetNumber(2.5);
    EXPECT_EQ(cell.type, Cell::Number);
    EXPECT_TRUE(cell.text.empty());
}

}  // namespace
