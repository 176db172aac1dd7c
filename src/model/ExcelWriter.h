// A small writer of BIFF2 worksheets, the binary spreadsheet format of early ".xls" files: number and text
// cells in one of four Arial fonts and nothing else. The sheet is produced in memory; the caller decides how
// the bytes reach the disk.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One cell of a sheet being built. Texts are UTF-8 here; the writer turns them into Windows-1252.
class Cell {
public:
    enum Type : int32_t { Empty = 0, Number = 1, Text = 2 };

    void SetNumber(double value);
    void SetString(std::string_view text);
    // 0 plain, 1 bold, 2 italic, 3 underlined: bits 6 and 7 of the second attribute byte.
    void SetFont(int index);
    void SetRow(uint32_t r) { row = r; }
    void SetColumn(uint32_t c) { column = c; }

    uint32_t row = 0;  // stamped by the writer from the cell's place in its table
    uint32_t column = 0;
    std::array<uint8_t, 3> attributes{};
    std::string text;  // of a text cell only
    double number = 0.0;
    Type type = Empty;
};

// Rows of cells: the index of a row is its row number, the index of a cell in its row its column number.
class CellTable {
public:
    // The cell at that place; the table grows with empty rows and cells as far as needed.
    Cell& At(uint32_t row, uint32_t column);

    std::vector<std::vector<Cell>>& Rows() { return m_rows; }
    const std::vector<std::vector<Cell>>& Rows() const { return m_rows; }

private:
    std::vector<std::vector<Cell>> m_rows;
};

class ExcelWriter {
public:
    // Row and column numbers are 16 bits in the records and a sheet has 256 columns; a cell beyond either is
    // refused rather than written under a wrapped number.
    static constexpr uint32_t kMaxRows = 65536;
    static constexpr uint32_t kMaxColumns = 256;
    // A text's length is one byte; longer texts are cut to this many Windows-1252 bytes.
    static constexpr size_t kMaxLabelBytes = 255;

    enum class Result {
        Ok,
        TooManyRows,     // a cell with a value lies past row kMaxRows - 1
        TooManyColumns,  // a cell with a value lies past column kMaxColumns - 1
    };

    // Writes the whole file for `table` into `out`: BOF, the code page (Windows-1252), the four fonts, every
    // number cell, every text cell (each row by row, and within a row by column) and EOF. Each cell's row and
    // column are stamped from its place first. When a cell with a value lies outside the sheet nothing is
    // written and `out` is empty.
    Result WriteSheet(CellTable& table, std::vector<uint8_t>& out);

    // The NUMBER record of a number cell, the LABEL record of a text cell, nothing for an empty cell.
    // False, with nothing written, for a cell outside the sheet.
    bool WriteCell(const Cell& cell);
    void WriteEOF();

    // Primitives of the records; all integers low byte first.
    void WriteByte(uint8_t value) { m_bytes.push_back(value); }
    void WriteWord(uint16_t value);
    void WriteDouble(double value);  // IEEE 754, 8 bytes
    void WriteBytes(std::string_view bytes);
    void WriteRecordHeader(uint16_t id, uint16_t length);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// ---- the records ----

class BIFFRecord {
public:
    virtual ~BIFFRecord() = default;
    virtual void Write(ExcelWriter& writer) const = 0;
};

// Row, column and the three attribute bytes that open every cell record.
class excelValueAttributes : public BIFFRecord {
public:
    excelValueAttributes() = default;
    excelValueAttributes(uint16_t row, uint16_t column, const std::array<uint8_t, 3>& attributes)
        : m_row(row), m_column(column), m_attributes(attributes) {}

protected:
    void WriteCellBlock(ExcelWriter& writer) const;

    uint16_t m_row = 0;
    uint16_t m_column = 0;
    std::array<uint8_t, 3> m_attributes{};
};

class excelBOF : public BIFFRecord {
public:
    static constexpr uint16_t kId = 0x0009;
    static constexpr uint16_t kWorksheet = 0x0010;
    explicit excelBOF(uint16_t version = 2, uint16_t type = kWorksheet) : m_version(version), m_type(type) {}
    void Write(ExcelWriter& writer) const override;

private:
    uint16_t m_version;
    uint16_t m_type;
};

// The code page of the sheet's texts: readers that are not told take another one and refuse or garble
// labels with characters beyond ASCII.
class excelCODEPAGE : public BIFFRecord {
public:
    static constexpr uint16_t kId = 0x0042;
    static constexpr uint16_t kWindows1252 = 1252;
    explicit excelCODEPAGE(uint16_t codePage = kWindows1252) : m_codePage(codePage) {}
    void Write(ExcelWriter& writer) const override;

private:
    uint16_t m_codePage;
};

class excelFONT : public excelValueAttributes {
public:
    static constexpr uint16_t kId = 0x0031;
    // Option flags: 1 bold, 2 italic, 4 underlined. The name is cut to 255 bytes.
    excelFONT(uint16_t height, uint16_t options, std::string_view name);
    void Write(ExcelWriter& writer) const override;

private:
    uint16_t m_height;
    uint16_t m_options;
    std::string m_name;
};

class excelNUMBER : public excelValueAttributes {
public:
    static constexpr uint16_t kId = 0x0003;
    excelNUMBER(uint16_t row, uint16_t column, const std::array<uint8_t, 3>& attributes, double value)
        : excelValueAttributes(row, column, attributes), m_value(value) {}
    void Write(ExcelWriter& writer) const override;

private:
    double m_value;
};

class excelLABEL : public excelValueAttributes {
public:
    static constexpr uint16_t kId = 0x0004;
    // `text` is UTF-8; it is kept as Windows-1252, cut to ExcelWriter::kMaxLabelBytes.
    excelLABEL(uint16_t row, uint16_t column, const std::array<uint8_t, 3>& attributes, std::string_view text);
    void Write(ExcelWriter& writer) const override;

private:
    std::string m_text;
};
