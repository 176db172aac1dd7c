/*
 * Writes a portfolio archive as little-endian bytes. Document writes an item count, then a
 * reference to each item in turn. Reference writes an item's whole record the first time and only
 * its index after that. ClassRef names each class once and later points back to it. The numbers in
 * m_next are shared by classes, items, quotations and transactions, so an object's index is its
 * place in the order of first writing. The schema picks which fields are written and in what
 * order: FirstOrderItem up to schema 6, Item from 7 on.
 */
#include "support/PortfolioFixture.h"

#include <cstring>
#include <stdexcept>

namespace tw::test {

PortfolioFixtureWriter::PortfolioFixtureWriter(int schema, std::vector<FixtureItem> items)
    : m_schema(schema), m_items(std::move(items)) {}

// Links make references nest. If item 0 links to item 1, writing item 0 writes item 1's record
// inside it. When the loop reaches item 1, IndexOf finds its index, and only that U16 is written.
Bytes PortfolioFixtureWriter::Document(int schema, std::vector<FixtureItem> items) {
    PortfolioFixtureWriter w(schema, std::move(items));
    w.Count(static_cast<uint32_t>(w.m_items.size()));
    for (size_t i = 0; i < w.m_items.size(); ++i) w.Reference(static_cast<int>(i));
    return w.m_out;
}

// Low byte first, so 0x1234 is written as 0x34 then 0x12.
void PortfolioFixtureWriter::U16(uint16_t v) {
    m_out.push_back(static_cast<uint8_t>(v));
    m_out.push_back(static_cast<uint8_t>(v >> 8));
}

// Two halves, the low half first, so the four bytes run from lowest to highest.
void PortfolioFixtureWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void PortfolioFixtureWriter::I64(int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(u));
    U32(static_cast<uint32_t>(u >> 32));
}

// memcpy copies the double's bit pattern without converting its value, and the eight bytes go out
// lowest first.
void PortfolioFixtureWriter::F64(double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    I64(bits);
}

void PortfolioFixtureWriter::Raw(const Bytes& bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }

// 0xFFFF is kept as the marker for the long form, so it and anything larger take six bytes. For
// example, 3 gives 03 00, and 70000 gives FF FF followed by 70000 in four bytes.
void PortfolioFixtureWriter::Count(uint32_t n) {
    if (n < 0xFFFF) {
        U16(static_cast<uint16_t>(n));
    } else {
        U16(0xFFFF);
        U32(n);
    }
}

// The length prefix grows with the text: one byte below 0xFF; 0xFF and two bytes below 0xFFFE;
// otherwise 0xFF, 0xFFFF and four bytes. A 300-byte text starts FF 2C 01. The bytes follow with no
// terminator.
void PortfolioFixtureWriter::Text(const std::string& s) {
    const size_t n = s.size();
    if (n < 0xFF) {
        m_out.push_back(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        m_out.push_back(0xFF);
        U16(static_cast<uint16_t>(n));
    } else {
        m_out.push_back(0xFF);
        U16(0xFFFF);
        U32(static_cast<uint32_t>(n));
    }
    m_out.insert(m_out.end(), s.begin(), s.end());
}

// The status as four bytes, then the day count as an eight-byte double.
void PortfolioFixtureWriter::Date(const DateTime& d) {
    U32(static_cast<uint32_t>(d.GetStatus()));
    F64(d.GetDays());
}

// Throws when the date has no count of seconds. The short form needs a value that fits in 32 bits.
// A value equal to the 0x8000000A marker would read back as the marker, so it takes the long form.
// longOldDates forces the long form for every date.
void PortfolioFixtureWriter::OldDate(const DateTime& d) {
    int64_t seconds = 0;
    if (!d.ToTimeT(seconds)) throw std::invalid_argument("fixture date cannot be an old date");
    const bool fits = seconds >= INT32_MIN && seconds <= INT32_MAX && static_cast<uint32_t>(seconds) != 0x8000000Au;
    if (!longOldDates && fits) {
        U32(static_cast<uint32_t>(static_cast<int32_t>(seconds)));
    } else {
        U32(0x8000000Au);
        I64(seconds);
    }
}

// The first use writes 0xFFFF, the schema, the name's length and the name, and gives the class the
// next index. Later uses write 0x8000 combined with that index, so a class given index 1 is
// written as 0x8001 from then on.
void PortfolioFixtureWriter::ClassRef(const std::string& name) {
    auto it = m_classes.find(name);
    if (it != m_classes.end()) {
        U16(static_cast<uint16_t>(0x8000u | it->second));
        return;
    }
    m_classes[name] = m_next++;
    U16(0xFFFF);
    U16(static_cast<uint16_t>(m_schema));
    U16(static_cast<uint16_t>(name.size()));
    m_out.insert(m_out.end(), name.begin(), name.end());
}

// Indices start at 1, so 0 can safely mean "not written yet".
uint32_t PortfolioFixtureWriter::IndexOf(int i) const {
    auto it = m_itemIndex.find(i);
    return it == m_itemIndex.end() ? 0 : it->second;
}

// The item takes its index before its fields are written. A link back to it from inside its own
// record, or from a cycle, then writes only that index instead of recursing without end.
void PortfolioFixtureWriter::Reference(int i) {
    if (uint32_t index = IndexOf(i)) {
        U16(static_cast<uint16_t>(index));
        return;
    }
    ClassRef("CSekuro");
    m_itemIndex[i] = m_next++;
    const FixtureItem& item = m_items.at(static_cast<size_t>(i));
    if (m_schema <= 6) {
        FirstOrderItem(item);
    } else {
        Item(item);
    }
}

// 0 means no link. Otherwise the linked item's whole record is written here if it has not been
// written before.
void PortfolioFixtureWriter::Link(int i) {
    if (i == FixtureItem::kNoLink) {
        U16(0);
    } else {
        Reference(i);
    }
}

// quoteCountOverride changes only the count. The listed quotations are all written anyway, so a
// test can make the count and the records disagree. Each quotation uses up an index without being
// remembered.
void PortfolioFixtureWriter::Quotes(const FixtureItem& item) {
    Count(item.quoteCountOverride.value_or(static_cast<uint32_t>(item.quotes.size())));
    for (const FixtureQuote& q : item.quotes) {
        ClassRef("CKurs");
        ++m_next;
        SomeDate(q.date);
        F64(q.close);
        if (m_schema >= 17) {
            F64(q.open);
            F64(q.high);
            F64(q.low);
            F64(q.volume);
        }
    }
}

// Each transaction takes an index the same way quotations do. The recurrence, the until flag and
// the until date exist from schema 13, and the note from schema 15.
void PortfolioFixtureWriter::Transactions(const FixtureItem& item) {
    Count(static_cast<uint32_t>(item.transactions.size()));
    for (const FixtureTransaction& t : item.transactions) {
        ClassRef("CTransaction");
        ++m_next;
        I32(t.type);
        SomeDate(t.date);
        F64(t.units);
        F64(t.quotation);
        F64(t.taxes);
        if (m_schema >= 13) {
            I32(t.recurrence);
            Flag(t.until);
            SomeDate(t.untilDate);
        }
        if (m_schema >= 15) Text(t.note);
    }
}

// Schemas 7 to 22: the current field order, less what each older schema lacked.
void PortfolioFixtureWriter::Item(const FixtureItem& it) {
    const int s = m_schema;
    Text(it.name);
    Text(it.symbol);
    if (s >= 21) Text(it.category);
    Text(it.note);
    if (s >= 16) I32(it.download);
    if (s >= 8) I32(it.history);
    if (s >= 14) I32(it.cash);
    Text(it.serverName);
    Text(it.url);
    I32(it.timeout);
    Text(it.tausend);
    Text(it.decimal);
    I32(it.format);
    Text(it.textBefore);
    I32(it.nrHtml);
    I32(it.numbers);
    I32(it.noCase);
    I32(it.filtering);
    Text(it.regExp);
    // The eight legacy values appear only up to schema 17.
    if (s <= 17) {
        for (int v : it.legacy) I32(v);
    }
    I32(it.warnBelow);
    I32(it.warnAbove);
    I32(it.warnDeviation);
    F64(it.limitBelow);
    F64(it.limitAbove);
    F64(it.limitDeviation);
    F64(it.units);
    F64(it.breakEven);
    if (s >= 12) F64(it.average);
    I32(it.chartOptions);
    I32(it.chartGrid);
    I32(it.chartValues);
    I32(it.chartAxes);
    SomeDate(it.chartBegin);
    SomeDate(it.chartEnd);
    I32(it.chartBeginFlag);
    I32(it.chartEndFlag);
    I32(it.colour);
    if (s >= 10) I32(it.chartTransactions);
    if (s >= 11) I32(it.chartBreakEven);
    Quotes(it);
    if (s >= 9) Transactions(it);
    // From schema 19, a conversion flag and then the exchange link. rawExchangeLink puts arbitrary
    // bytes where the link would go.
    if (s >= 19) {
        Flag(it.convert);
        if (it.rawExchangeLink) {
            Raw(*it.rawExchangeLink);
        } else {
            Link(it.exchange);
        }
    }
    if (s >= 20) U32(it.exchangeRef);
    // Schema 16 added the formula block. The extra y reference inside it exists from schema 20.
    if (s >= 16) {
        Text(it.formula);
        Flag(it.formulaPercent);
        Link(it.x);
        I32(it.valueX);
        Link(it.y);
        if (s >= 20) U32(it.yRef);
        I32(it.valueY);
    }
}

// Schemas 1 to 6 kept their own order.
void PortfolioFixtureWriter::FirstOrderItem(const FixtureItem& it) {
    const int s = m_schema;
    Text(it.name);
    Text(it.url);
    if (s >= 2) {
        Text(it.tausend);
        Text(it.decimal);
    }
    Text(it.symbol);
    if (s >= 6) Text(it.note);
    Text(it.serverName);
    I32(it.timeout);
    I32(it.format);
    Text(it.textBefore);
    I32(it.nrHtml);
    I32(it.numbers);
    I32(it.noCase);
    if (s >= 2) {
        I32(it.warnBelow);
        I32(it.warnAbove);
    }
    if (s >= 6) I32(it.warnDeviation);
    if (s >= 2) {
        F64(it.limitBelow);
        F64(it.limitAbove);
    }
    if (s >= 6) F64(it.limitDeviation);
    // Schema 2 stores the units as a truncated int32. From schema 3 on they are a double.
    if (s == 2) I32(static_cast<int32_t>(it.units));
    if (s >= 3) F64(it.units);
    if (s >= 4) F64(it.breakEven);
    I32(it.chartOptions);
    I32(it.chartGrid);
    I32(it.chartValues);
    I32(it.chartAxes);
    // These schemas always use the old seconds form. Their items have quotations but no
    // transactions.
    OldDate(it.chartBegin);
    OldDate(it.chartEnd);
    I32(it.chartBeginFlag);
    I32(it.chartEndFlag);
    if (s >= 5) I32(it.colour);
    Quotes(it);
}

}  // namespace tw::test
