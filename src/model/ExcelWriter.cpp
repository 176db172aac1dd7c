/*
 * Produces a BIFF2 worksheet as bytes in memory. WriteSheet first stamps each valued cell's row
 * and column from its table position, and it stops before writing if any such cell lies outside
 * the sheet. Each record object then builds itself through the writer's primitives, and the
 * finished buffer is swapped into the caller's vector.
 */
#include "model/ExcelWriter.h"

#include <bit>
#include <limits>

#include "platform/Codec.h"

static_assert(std::numeric_limits<double>::is_iec559, "the NUMBER record holds an IEEE 754 double");

namespace {

constexpr uint16_t kEofId = 0x000A;
constexpr uint16_t kFontHeight = 200;  // twentieths of a point: 10 points
constexpr std::string_view kFontName = "Arial";
// Their order gives the font indices 0 to 3 that Cell::SetFont stores.
constexpr uint16_t kFontOptions[4] = {0, 1, 2, 4};  // plain, bold, italic, underlined

// Both bounds are exclusive: row 65535 fits, row 65536 does not.
bool InSheet(const Cell& cell) {
    return cell.row < ExcelWriter::kMaxRows && cell.column < ExcelWriter::kMaxColumns;
}

}  // namespace

// ---- Cell, CellTable ----

void Cell::SetNumber(double value) {
    type = Number;
    number = value;
    text.clear();
}

void Cell::SetString(std::string_view value) {
    type = Text;
    text.assign(value);
}

void Cell::SetFont(int index) {
    // Keeps the low six bits and puts index & 3 in the top two: 0x05 with index 2 gives 0x85;
    // index 5 wraps to 1, bold.
    attributes[1] = static_cast<uint8_t>((attributes[1] & 0x3F) | ((index & 3) << 6));
}

Cell& CellTable::At(uint32_t row, uint32_t column) {
    // Widening to size_t before adding one keeps the largest uint32 index from wrapping to zero
    // where size_t is wider.
    if (m_rows.size() <= row) m_rows.resize(size_t{row} + 1);
    std::vector<Cell>& cells = m_rows[row];
    if (cells.size() <= column) cells.resize(size_t{column} + 1);
    return cells[column];
}

// ---- ExcelWriter ----

ExcelWriter::Result ExcelWriter::WriteSheet(CellTable& table, std::vector<uint8_t>& out) {
    // Cleared at once so every error return leaves `out` empty.
    out.clear();
    auto& rows = table.Rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            Cell& cell = rows[r][c];
            // Empty cells skip the bound checks, so a table grown past the sheet only by At on
            // empty cells still writes.
            if (cell.type == Cell::Empty) continue;
            if (r >= kMaxRows) return Result::TooManyRows;
            if (c >= kMaxColumns) return Result::TooManyColumns;
            cell.SetRow(static_cast<uint32_t>(r));
            cell.SetColumn(static_cast<uint32_t>(c));
        }
    }

    m_bytes.clear();
    excelBOF().Write(*this);
    excelCODEPAGE().Write(*this);
    for (uint16_t options : kFontOptions) excelFONT(kFontHeight, options, kFontName).Write(*this);
    // Every number comes before every text.
    for (Cell::Type pass : {Cell::Number, Cell::Text}) {
        // The rows are walked once per pass; empty cells match neither pass.
        for (const auto& row : rows) {
            for (const Cell& cell : row) {
                if (cell.type == pass) WriteCell(cell);
            }
        }
    }
    WriteEOF();
    out.swap(m_bytes);
    m_bytes.clear();
    return Result::Ok;
}

bool ExcelWriter::WriteCell(const Cell& cell) {
    // Checked here as well because WriteCell is public: without it row 65536 would be cast to 0
    // and land on the first row.
    if (!InSheet(cell)) return false;
    const auto row = static_cast<uint16_t>(cell.row);
    const auto column = static_cast<uint16_t>(cell.column);
    switch (cell.type) {
        case Cell::Number:
            excelNUMBER(row, column, cell.attributes, cell.number).Write(*this);
            break;
        case Cell::Text:
            excelLABEL(row, column, cell.attributes, cell.text).Write(*this);
            break;
        case Cell::Empty:
            break;
    }
    return true;
}

void ExcelWriter::WriteEOF() { WriteRecordHeader(kEofId, 0); }

void ExcelWriter::WriteWord(uint16_t value) {
    m_bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void ExcelWriter::WriteDouble(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ExcelWriter::WriteBytes(std::string_view bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

// The length counts only the record body, not these four header bytes.
void ExcelWriter::WriteRecordHeader(uint16_t id, uint16_t length) {
    WriteWord(id);
    WriteWord(length);
}

// ---- records ----

void excelValueAttributes::WriteCellBlock(ExcelWriter& writer) const {
    // Seven bytes: row word, column word, three attribute bytes.
    writer.WriteWord(m_row);
    writer.WriteWord(m_column);
    for (uint8_t b : m_attributes) writer.WriteByte(b);
}

void excelBOF::Write(ExcelWriter& writer) const {
    writer.WriteRecordHeader(kId, 4);
    writer.WriteWord(m_version);
    writer.WriteWord(m_type);
}

void excelCODEPAGE::Write(ExcelWriter& writer) const {
    writer.WriteRecordHeader(kId, 2);
    writer.WriteWord(m_codePage);
}

excelFONT::excelFONT(uint16_t height, uint16_t options, std::string_view name)
    : m_height(height), m_options(options), m_name(name.substr(0, 255)) {}

void excelFONT::Write(ExcelWriter& writer) const {
    // Body: height 2, options 2, name length 1, then the name; cutting the name to 255 keeps its
    // length within one byte.
    writer.WriteRecordHeader(kId, static_cast<uint16_t>(5 + m_name.size()));
    writer.WriteWord(m_height);
    writer.WriteWord(m_options);
    writer.WriteByte(static_cast<uint8_t>(m_name.size()));
    writer.WriteBytes(m_name);
}

void excelNUMBER::Write(ExcelWriter& writer) const {
    // Fifteen bytes: the seven-byte cell block and the eight-byte double.
    writer.WriteRecordHeader(kId, 15);
    WriteCellBlock(writer);
    writer.WriteDouble(m_value);
}

excelLABEL::excelLABEL(uint16_t row, uint16_t column, const std::array<uint8_t, 3>& attributes,
                       std::string_view text)
    : excelValueAttributes(row, column, attributes), m_text(tw::Utf8ToCp1252(text)) {
    // One byte per character in the code page, so the cut never splits a character.
    if (m_text.size() > ExcelWriter::kMaxLabelBytes) m_text.resize(ExcelWriter::kMaxLabelBytes);
}

void excelLABEL::Write(ExcelWriter& writer) const {
    // Eight bytes for the cell block and the length byte; with at most 255 text bytes a label body
    // is at most 263.
    writer.WriteRecordHeader(kId, static_cast<uint16_t>(8 + m_text.size()));
    WriteCellBlock(writer);
    writer.WriteByte(static_cast<uint8_t>(m_text.size()));
    writer.WriteBytes(m_text);
}
