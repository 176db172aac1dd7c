// Portfolio archives of any schema, written byte by byte from the record tables for tests. It shares
// nothing with the program's writer: a file this produces is what an older program version wrote.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "support/TestBytes.h"

namespace tw::test {

struct FixtureQuote {
    DateTime date;
    double close = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double volume = 0;
};

struct FixtureTransaction {
    int type = 0;
    DateTime date;
    double units = 0;
    double quotation = 0;
    double taxes = 0;
    int recurrence = 0;
    bool until = false;
    DateTime untilDate;
    std::string note;
};

// Every field any schema holds; a schema writes those its record has. Texts are stored bytes
// (Windows-1252). Links name an item by its place in the fixture's item vector, or kNoLink.
struct FixtureItem {
    static constexpr int kNoLink = -1;

    std::string name;
    std::string symbol;
    std::string category;
    std::string note;
    int download = 1;
    int history = 0;
    int cash = 0;
    std::string serverName;
    std::string url;
    int timeout = 60;
    std::string tausend = ".";
    std::string decimal = ",";
    int format = 0;
    std::string textBefore;
    int nrHtml = 0;
    int numbers = 0;
    int noCase = 1;
    int filtering = 0;
    std::string regExp;
    int legacy[8] = {1, 0, 2, 3, 4, 0, 5, 6};  // schemas 7 to 17
    int warnBelow = 0;
    int warnAbove = 0;
    int warnDeviation = 0;
    double limitBelow = 0;
    double limitAbove = 0;
    double limitDeviation = 0;
    double units = 0;  // schema 2 stores it as an int
    double breakEven = 0;
    double average = 0;
    int chartOptions = 1;
    int chartGrid = 0;
    int chartValues = 0;
    int chartAxes = 0;
    DateTime chartBegin;
    DateTime chartEnd;
    int chartBeginFlag = 0;
    int chartEndFlag = 0;
    int colour = 0x0000FF;
    int chartTransactions = 1;
    int chartBreakEven = 1;
    std::vector<FixtureQuote> quotes;
    std::vector<FixtureTransaction> transactions;
    bool convert = false;
    int exchange = kNoLink;
    uint32_t exchangeRef = 0;
    std::string formula;
    bool formulaPercent = false;
    int x = kNoLink;
    int valueX = 0;
    int y = kNoLink;
    uint32_t yRef = 0;
    int valueY = 0;

    // For malformed files: bytes written in place of the exchange link, and a quotation count written
    // in place of the real one (the quotations follow as listed).
    std::optional<Bytes> rawExchangeLink;
    std::optional<uint32_t> quoteCountOverride;
};

class PortfolioFixtureWriter {
public:
    // Every class record carries `schema`.
    PortfolioFixtureWriter(int schema, std::vector<FixtureItem> items);

    // The whole archive of a document that lists every item in order.
    static Bytes Document(int schema, std::vector<FixtureItem> items);

    // Pieces for archives put together by hand.
    void Count(uint32_t n);
    // A reference to item `i`: its index when written already, else its class reference and record.
    void Reference(int i);
    void Raw(const Bytes& bytes);
    void U16(uint16_t v);
    void U32(uint32_t v);
    // The index item `i` took; 0 when it has not been written.
    uint32_t IndexOf(int i) const;
    uint32_t NextIndex() const { return m_next; }
    const Bytes& bytes() const { return m_out; }

    // Dates of the old schemas: the 4-byte count of seconds, or always the marker and 8 bytes.
    bool longOldDates = false;

private:
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v);
    void F64(double v);
    void Flag(bool v) { m_out.push_back(v ? 1 : 0); }
    void Text(const std::string& s);
    void Date(const DateTime& d);     // the date-time of schema 22
    void OldDate(const DateTime& d);  // seconds since 1970 UTC
    void SomeDate(const DateTime& d) { m_schema >= 22 ? Date(d) : OldDate(d); }
    void ClassRef(const std::string& name);
    void Item(const FixtureItem& item);
    void FirstOrderItem(const FixtureItem& item);
    void Quotes(const FixtureItem& item);
    void Transactions(const FixtureItem& item);
    void Link(int i);

    int m_schema;
    std::vector<FixtureItem> m_items;
    Bytes m_out;
    uint32_t m_next = 1;
    std::map<std::string, uint32_t> m_classes;
    std::map<int, uint32_t> m_itemIndex;
};

}  // namespace tw::test
