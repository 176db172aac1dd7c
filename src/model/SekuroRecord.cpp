// The item record of the portfolio file, written in the current schema and read in every schema that
// files were ever written with.
#include <algorithm>
#include <string>

#include "model/FileVersion.h"
#include "model/SekuroItem.h"
#include "platform/Clock.h"

namespace {

// Schema that Load assumes when the stored one is outside 1 to 21. Such records are read in the
// order Store writes, with every conditional field present.
constexpr int kCurrentSchema = 22;

// The fewest bytes one stored list element other than the null tag takes in `schema`: its 2-byte class
// reference and its record. Lists reserve no more elements than the bytes left could hold.
size_t MinQuotationBytes(int schema) {
    // Dates take 12 bytes from schema 22 on and 4 before, and from schema 17 the record holds 5
    // doubles instead of 1. So schema 22 gives 2 + 12 + 40 = 54 bytes and schema 16 gives 2 + 4 +
    // 8 = 14.
    const size_t date = schema >= 22 ? 12 : 4;
    return 2 + date + (schema >= 17 ? 5 * 8 : 8);
}

// Follows CTransaction::Serialize: type, date and three doubles. Schema 13 adds recurrence, flag
// and until date, and schema 15 adds at least the note's one length byte. Schema 22 gives 2 + 4 +
// 12 + 24 + 17 + 1 = 60 bytes; schema 9 gives 2 + 4 + 4 + 24 = 34.
size_t MinTransactionBytes(int schema) {
    const size_t date = schema >= 22 ? 12 : 4;
    size_t n = 2 + 4 + date + 3 * 8;
    if (schema >= 13) n += 4 + 1 + date;
    if (schema >= 15) n += 1;
    return n;
}

// Kept per thread, so loads and stores on separate threads do not share one depth. Every open
// Store or Load adds one, including those reached through linked items.
thread_local int t_itemNesting = 0;

// Counts the item records open on this thread, loading or storing.
class NestingGuard {
public:
    // The increment is undone before throwing because no destructor runs for an object whose
    // constructor threw. Without it the count would stay raised for the rest of the thread.
    explicit NestingGuard(const char* refusal) {
        if (++t_itemNesting > CSekuro::kMaxLinkNesting) {
            --t_itemNesting;
            throw tw::ArchiveError(tw::ArchiveError::tooDeep, refusal);
        }
    }
    ~NestingGuard() { --t_itemNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// A null tag gives nullptr and another class throws. An item created here stays in the archive's
// pool until claimed, and an earlier index returns that same item.
CSekuro* ReadLink(tw::Archive& ar) { return ar.ReadObjectAs<CSekuro>(CSekuro::kClassName); }

}  // namespace

class SekuroRecord {
public:
    static void Store(CSekuro& item, tw::Archive& ar);
    static void Load(CSekuro& item, tw::Archive& ar);

private:
    static void LoadCurrentOrder(CSekuro& item, tw::Archive& ar, int schema);
    static void LoadFirstOrder(CSekuro& item, tw::Archive& ar, int schema);
    static void SetAbsentDefaults(CSekuro& item);
    static void ReadQuotations(CSekuro& item, tw::Archive& ar, int schema);
    static void ReadTransactions(CSekuro& item, tw::Archive& ar, int schema);
    static void AddOldUnitsTransaction(CSekuro& item);
};

// LoadCurrentOrder reads this order back at schema 22, so a field moved or added here must be read
// in the same place there.
void SekuroRecord::Store(CSekuro& item, tw::Archive& ar) {
    // Writing a linked item not yet in the archive recurses into Store through WriteObject, so a
    // long chain of links stops here with tooDeep.
    NestingGuard nesting("item links nested too deeply to be stored");
    const ServerSettings& s = item.m_serverSettings;
    ar.WriteText(item.m_strName);
    ar.WriteText(item.m_strSymbol);
    ar.WriteText(item.m_strCategory);
    ar.WriteText(item.m_strNote);
    ar.WriteInt32(item.m_bDownload);
    ar.WriteInt32(item.m_bInvestmentHistory);
    ar.WriteInt32(item.m_bCashAccount);
    ar.WriteText(s.name);
    ar.WriteText(s.URL);
    ar.WriteInt32(s.Timeout);
    ar.WriteText(s.TAUSEND);
    ar.WriteText(s.DECIMAL);
    ar.WriteInt32(s.Format);
    ar.WriteText(s.Text_before_Value);
    ar.WriteInt32(s.Nr_HTML_before_Value);
    ar.WriteInt32(s.Numbers_before_Value);
    ar.WriteInt32(s.NoCaseSensitiv);
    ar.WriteInt32(s.Filtering);
    ar.WriteText(s.RegExp);
    ar.WriteInt32(item.m_bWarnBelow);
    ar.WriteInt32(item.m_bWarnAbove);
    ar.WriteInt32(item.m_bWarnDeviation);
    ar.WriteDouble(item.m_dWarnBelow);
    ar.WriteDouble(item.m_dWarnAbove);
    ar.WriteDouble(item.m_dWarnDeviation);
    ar.WriteDouble(item.m_dUnitsHeld);
    ar.WriteDouble(item.m_dBreakEven);
    ar.WriteDouble(item.m_dAveragePrice);
    ar.WriteInt32(item.m_bChartOptions);
    ar.WriteInt32(item.m_bChartGrid);
    ar.WriteInt32(item.m_nChartValues);
    ar.WriteInt32(item.m_nChartAxes);
    ar.WriteDateTime(item.m_dateChartBegin);
    ar.WriteDateTime(item.m_dateChartEnd);
    ar.WriteInt32(item.m_bChartBegin);
    ar.WriteInt32(item.m_bChartEnd);
    ar.WriteInt32(item.m_colorChart);
    ar.WriteInt32(item.m_bChartTransactions);
    ar.WriteInt32(item.m_bChartBreakEven);

    // List elements are kept by value: nothing else refers to them, so they are written as new objects.
    item.Settle();
    // The count goes first on its own because ReadQuotations reads it before the run to size the
    // array.
    ar.WriteCount(item.m_quotations.size());
    ar.WriteValueRun(CKurs::kClassName, item.m_quotations.begin(), item.m_quotations.size(), CKurs::kRecordBytes,
                     [](const CKurs& k, uint8_t* at) { k.EncodeRecord(at); });
    ar.WriteCount(item.m_transactions.size());
    // WriteNewObject gives each transaction a class reference and an index but records no address,
    // so nothing later can refer to it. The loader likewise refuses object references in this
    // list.
    for (const CTransaction& t : item.m_transactions) ar.WriteNewObject(t);

    // A linked item not written yet is written here, whole; the item list then refers to it by index.
    ar.WriteBool(item.m_bConvertCurrency);
    ar.WriteObject(item.m_pExchangeItem);
    // The link identity is written after the object as well and kept in the item; 0 stands for no
    // link. Schemas before 20 hold no identity.
    item.m_nExchangeItemRef = item.m_pExchangeItem != nullptr ? item.m_pExchangeItem->GetLinkIdentity() : 0;
    ar.WriteUInt32(item.m_nExchangeItemRef);
    ar.WriteText(item.m_strFormula);
    ar.WriteBool(item.m_bFormulaPercent);
    ar.WriteObject(item.m_pFormulaItemX);
    ar.WriteInt32(item.m_nFormulaValueX);
    ar.WriteObject(item.m_pFormulaItemY);
    item.m_nFormulaItemYRef = item.m_pFormulaItemY != nullptr ? item.m_pFormulaItemY->GetLinkIdentity() : 0;
    ar.WriteUInt32(item.m_nFormulaItemYRef);
    ar.WriteInt32(item.m_nFormulaValueY);
}

// Runs before either read order, so fields a schema does not hold keep these values and the lists
// start empty. Fields every schema holds, such as name and symbol, are not set here.
void SekuroRecord::SetAbsentDefaults(CSekuro& item) {
    ServerSettings& s = item.m_serverSettings;
    item.m_strCategory.clear();
    item.m_strNote.clear();
    item.m_bDownload = 1;
    item.m_bInvestmentHistory = 0;
    item.m_bCashAccount = 0;
    s.TAUSEND.clear();
    s.DECIMAL.assign(1, ',');  // (assigning a literal here trips a false warning of GCC 12)
    s.Filtering = 0;
    SetDefaultRegExpRule(s);
    item.m_bWarnAbove = item.m_bWarnBelow = item.m_bWarnDeviation = 0;
    item.m_dWarnAbove = item.m_dWarnBelow = item.m_dWarnDeviation = 0;
    item.m_dUnitsHeld = item.m_dBreakEven = item.m_dAveragePrice = 0;
    item.m_bChartTransactions = 1;
    item.m_bChartBreakEven = 1;
    // This colour is kept by files before schema 5, which store none.
    item.m_colorChart = 0xAA0000;
    item.ClearConversionAndFormula();
    item.m_nExchangeItemRef = 0;
    item.m_nFormulaItemYRef = 0;
    item.m_quotations.clear();
    item.m_pending.clear();
    item.DatesChangedFrom(0);
    item.m_transactions.clear();
}

void SekuroRecord::ReadQuotations(CSekuro& item, tw::Archive& ar, int schema) {
    // Example of the reserve below: a count of 1,000,000 with 5,400 bytes left at schema 22
    // reserves 5,400 / 54 = 100 elements.
    const size_t count = ar.ReadCount();
    auto& list = item.m_quotations;
    list.clear();
    item.m_pending.clear();
    item.DatesChangedFrom(0);
    // Read straight into the item's array, sized once from what the bytes left can hold.
    list.reserve(std::min(count, ar.BytesLeft() / MinQuotationBytes(schema)));
    if (schema >= 22) {
        // Null entries are no quotations; ReadValueRun skips them.
        ar.ReadValueRun(CKurs::kClassName, count, CKurs::kRecordBytes, list,
                        [](const uint8_t* at, CKurs& k) { k.DecodeRecord(at); });
        return;
    }
    // Each element of the older schemas is decoded in place into a fresh last element. That
    // element is dropped again when its tag was null, so null entries leave no gap.
    for (size_t i = 0; i < count; ++i) {
        list.emplace_back();
        if (!ar.ReadValueObject(CKurs::kClassName, list.back())) list.pop_back();
    }
}

void SekuroRecord::ReadTransactions(CSekuro& item, tw::Archive& ar, int schema) {
    const size_t count = ar.ReadCount();
    auto& list = item.m_transactions;
    list.clear();
    // Same reserve cap by MinTransactionBytes: 600 bytes left at schema 22 reserve at most 10.
    list.reserve(std::min(count, ar.BytesLeft() / MinTransactionBytes(schema)));
    for (size_t i = 0; i < count; ++i) {
        list.emplace_back();
        if (!ar.ReadValueObject(CTransaction::kClassName, list.back())) list.pop_back();
    }
}

// Reads schema 7 and later, and also records that Load maps to the current schema. Each schema
// test marks where a field first appears; a skipped field keeps its SetAbsentDefaults value.
void SekuroRecord::LoadCurrentOrder(CSekuro& item, tw::Archive& ar, int schema) {
    ServerSettings& s = item.m_serverSettings;
    item.m_strName = ar.ReadText();
    item.m_strSymbol = ar.ReadText();
    if (schema >= 21) item.m_strCategory = ar.ReadText();
    item.m_strNote = ar.ReadText();
    if (schema >= 16) item.m_bDownload = ar.ReadInt32();
    if (schema >= 8) item.m_bInvestmentHistory = ar.ReadInt32();
    if (schema >= 14) item.m_bCashAccount = ar.ReadInt32();
    s.name = ar.ReadText();
    s.URL = ar.ReadText();
    s.Timeout = ar.ReadInt32();
    s.TAUSEND = ar.ReadText();
    s.DECIMAL = ar.ReadText();
    s.Format = ar.ReadInt32();
    s.Text_before_Value = ar.ReadText();
    s.Nr_HTML_before_Value = ar.ReadInt32();
    s.Numbers_before_Value = ar.ReadInt32();
    s.NoCaseSensitiv = ar.ReadInt32();
    s.Filtering = ar.ReadInt32();
    s.RegExp = ar.ReadText();
    // The eight index fields must still be read although the rule is then replaced, or every later
    // field would come from the wrong bytes.
    if (schema <= 17) {
        s.RegExpQuotationIndex = ar.ReadInt32();
        s.bRegExpExtractDate = ar.ReadInt32();
        s.RegExpDayIndex = ar.ReadInt32();
        s.RegExpMonthIndex = ar.ReadInt32();
        s.RegExpYearIndex = ar.ReadInt32();
        s.bRegExpExtractTime = ar.ReadInt32();
        s.RegExpHourIndex = ar.ReadInt32();
        s.RegExpMinuteIndex = ar.ReadInt32();
        // Rules of those schemas were written for another rule syntax.
        s.RegExp = DefaultRegExpRule();
    }
    item.m_bWarnBelow = ar.ReadInt32();
    item.m_bWarnAbove = ar.ReadInt32();
    item.m_bWarnDeviation = ar.ReadInt32();
    item.m_dWarnBelow = ar.ReadDouble();
    item.m_dWarnAbove = ar.ReadDouble();
    item.m_dWarnDeviation = ar.ReadDouble();
    item.m_dUnitsHeld = ar.ReadDouble();
    item.m_dBreakEven = ar.ReadDouble();
    if (schema >= 12) item.m_dAveragePrice = ar.ReadDouble();
    item.m_bChartOptions = ar.ReadInt32();
    item.m_bChartGrid = ar.ReadInt32();
    item.m_nChartValues = ar.ReadInt32();
    item.m_nChartAxes = ar.ReadInt32();
    if (schema >= 22) {
        item.m_dateChartBegin = ar.ReadDateTime();
        item.m_dateChartEnd = ar.ReadDateTime();
    } else {
        item.m_dateChartBegin = ar.ReadOldDate();
        item.m_dateChartEnd = ar.ReadOldDate();
    }
    item.m_bChartBegin = ar.ReadInt32();
    item.m_bChartEnd = ar.ReadInt32();
    item.m_colorChart = ar.ReadInt32();
    // Schema 10 stored a single flag that also sets the break-even flag; below 10 both keep the
    // default 1. A schema 10 file holding 0 turns both off.
    if (schema >= 10) item.m_bChartTransactions = ar.ReadInt32();
    if (schema >= 11) {
        item.m_bChartBreakEven = ar.ReadInt32();
    } else if (schema == 10) {
        item.m_bChartBreakEven = item.m_bChartTransactions;
    }
    // Both lists are read before any link. A linked item loaded by ReadLink runs Load and sets
    // g_nFileVersion to its own schema, and the records read here decode by that value.
    ReadQuotations(item, ar, schema);
    // No transaction list exists before schema 9; Load turns old units into one purchase instead.
    if (schema >= 9) ReadTransactions(item, ar, schema);
    if (schema >= 19) {
        item.m_bConvertCurrency = ar.ReadBool();
        item.m_pExchangeItem = ReadLink(ar);
    }
    if (schema >= 20) item.m_nExchangeItemRef = ar.ReadUInt32();
    // The formula and both links arrive with schema 16, and the Y identity only with schema 20.
    if (schema >= 16) {
        item.m_strFormula = ar.ReadText();
        item.m_bFormulaPercent = ar.ReadBool();
        // A formula link without an item is the item itself.
        CSekuro* x = ReadLink(ar);
        item.m_pFormulaItemX = x != nullptr ? x : &item;
        item.m_nFormulaValueX = ar.ReadInt32();
        CSekuro* y = ReadLink(ar);
        item.m_pFormulaItemY = y != nullptr ? y : &item;
        if (schema >= 20) item.m_nFormulaItemYRef = ar.ReadUInt32();
        item.m_nFormulaValueY = ar.ReadInt32();
    }
}

// Schemas 1 to 6 stored another order, with the URL right after the name and the separators only
// from schema 2. These files hold no transactions or links.
void SekuroRecord::LoadFirstOrder(CSekuro& item, tw::Archive& ar, int schema) {
    ServerSettings& s = item.m_serverSettings;
    item.m_strName = ar.ReadText();
    s.URL = ar.ReadText();
    if (schema >= 2) {
        s.TAUSEND = ar.ReadText();
        s.DECIMAL = ar.ReadText();
    }
    item.m_strSymbol = ar.ReadText();
    if (schema >= 6) item.m_strNote = ar.ReadText();
    s.name = ar.ReadText();
    s.Timeout = ar.ReadInt32();
    s.Format = ar.ReadInt32();
    s.Text_before_Value = ar.ReadText();
    s.Nr_HTML_before_Value = ar.ReadInt32();
    s.Numbers_before_Value = ar.ReadInt32();
    s.NoCaseSensitiv = ar.ReadInt32();
    if (schema >= 2) {
        item.m_bWarnBelow = ar.ReadInt32();
        item.m_bWarnAbove = ar.ReadInt32();
    }
    if (schema >= 6) item.m_bWarnDeviation = ar.ReadInt32();
    if (schema >= 2) {
        item.m_dWarnBelow = ar.ReadDouble();
        item.m_dWarnAbove = ar.ReadDouble();
    }
    if (schema >= 6) item.m_dWarnDeviation = ar.ReadDouble();
    // Schema 1 holds no units, schema 2 a 32-bit integer widened to double, and schema 3 on a
    // double. A stored 10 becomes 10.0 either way.
    if (schema == 2) {
        item.m_dUnitsHeld = ar.ReadInt32();
    } else if (schema >= 3) {
        item.m_dUnitsHeld = ar.ReadDouble();
    }
    if (schema >= 4) item.m_dBreakEven = ar.ReadDouble();
    item.m_bChartOptions = ar.ReadInt32();
    item.m_bChartGrid = ar.ReadInt32();
    item.m_nChartValues = ar.ReadInt32();
    item.m_nChartAxes = ar.ReadInt32();
    item.m_dateChartBegin = ar.ReadOldDate();
    item.m_dateChartEnd = ar.ReadOldDate();
    item.m_bChartBegin = ar.ReadInt32();
    item.m_bChartEnd = ar.ReadInt32();
    if (schema >= 5) item.m_colorChart = ar.ReadInt32();
    ReadQuotations(item, ar, schema);
}

// Uses the loaded units as the amount and the break-even as the price per unit, with no taxes and
// no recurrence. The until date is a fixed value, not derived.
void SekuroRecord::AddOldUnitsTransaction(CSekuro& item) {
    // Files from before the transaction list kept only units and break-even; they become one purchase,
    // dated now since the real date is unknown.
    item.m_transactions.emplace_back(CTransaction::kBuy, tw::GetClock().Now(), item.m_dUnitsHeld, item.m_dBreakEven,
                                     0.0, CTransaction::kNoRecurrence, false, tw::DateTime(2015, 12, 31, 23, 59, 59),
                                     "automatically created, please check date");
}

// Sets defaults, reads in the order the schema needs, adds the old purchase where due, and calls
// AdoptLoadedLists only once both lists are complete.
void SekuroRecord::Load(CSekuro& item, tw::Archive& ar) {
    NestingGuard nesting("item links nested too deeply");
    const int stored = ar.GetObjectSchema();
    // A stored 23 or 0 follows the schema 22 order, while 1 to 21 are used as they are.
    const int schema = stored >= 1 && stored <= 21 ? stored : kCurrentSchema;
    // The quotations and transactions inside the item decode themselves by this.
    g_nFileVersion = schema;
    SetAbsentDefaults(item);
    if (schema <= 6) {
        LoadFirstOrder(item, ar, schema);
    } else {
        LoadCurrentOrder(item, ar, schema);
    }
    // Only schemas 2 to 8 held units without a transaction list. A schema 4 file with 10 units and
    // break-even 25 gets one buy of 10 at 25, and 0 units add nothing.
    if (schema >= 2 && schema <= 8 && item.m_dUnitsHeld > 0) AddOldUnitsTransaction(item);
    item.AdoptLoadedLists();
}

// Both list locks are held for the whole record, quotations first, when storing and loading alike.
// Code taking both must keep that order so two threads never wait on each other.
void CSekuro::Serialize(tw::Archive& ar) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    if (ar.IsStoring()) {
        SekuroRecord::Store(*this, ar);
    } else {
        SekuroRecord::Load(*this, ar);
    }
}
