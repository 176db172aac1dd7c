// Exports of the portfolio: every item's quotations as text lines, and the whole portfolio as worksheets
// or as text.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "model/ExcelWriter.h"
#include "model/NumberFormat.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "platform/Codec.h"
#include "platform/SafeFile.h"
#include "resources/Strings.h"

using sekurodoc::FormatText;
using sekurodoc::kModule;

namespace {

constexpr int kFileNotSavedText = 40030;  // "File could not be saved (%i)"

// The items in ascending byte order of their names as Windows-1252 writes them (so a euro sign comes before
// an O umlaut, unlike in UTF-8); the built-in items, whose names begin with a blank, come first. Names that
// the code page writes alike keep the order of their UTF-8 bytes. The order is logged.
CSKVector SortedForExport(const CSKVector& items) {
    // Each name is converted to Windows-1252 once and kept beside its item, so the comparison
    // below does not convert it again for every pair it compares.
    std::vector<std::pair<std::string, CSekuro*>> keyed;
    keyed.reserve(items.size());
    for (CSekuro* item : items) keyed.emplace_back(tw::Utf8ToCp1252(item->m_strName), item);
    // The stable sort keeps items whose names are equal in both encodings in the order the
    // snapshot gave them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second->m_strName < b.second->m_strName;
    });
    CSKVector sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed) sorted.push_back(entry.second);
    Log::Write(LogLevel::Info, kModule, "Sorted export item list:");
    for (size_t i = 0; i < sorted.size(); ++i)
        Log::Write(LogLevel::Info, kModule, "%i: %s", static_cast<int>(i), sorted[i]->m_strName.c_str());
    return sorted;
}

// Blanks are cut at both ends only, and all-blank text becomes empty; for example "  ABC \r\n"
// becomes "ABC".
std::string TrimBlanks(const std::string& text) {
    constexpr const char* kBlanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The error code goes both into the loaded message text and to WithCause.
std::string FileNotSaved(int code) {
    return tw::WithCause(FormatText(tw::LoadString(kFileNotSavedText).c_str(), code), code);
}

}  // namespace

// Holds the items lock for the whole export. An empty portfolio returns true without creating a
// file.
bool CSekuroDoc::FileExportQuotations(const std::string& path) {
    MessageScope scope(*this);
    std::lock_guard lock(m_mutexItems);
    const CSKVector items = SortedForExport(GetItemsSnapshot());
    if (items.empty()) return true;

    BusyScope busy(m_hooks.busy);
    std::string text = "#Symbol; Date; Time; Close; Open; Low; High; Volume\r\n";
    for (const CSekuro* item : items) {
        // A blank symbol falls back to the item's name.
        const std::string symbol = TrimBlanks(item->m_strSymbol.empty() ? item->m_strName : item->m_strSymbol);
        for (const CKurs& k : item->GetQuotationListCopy()) {
            // The text is written to disk only after the loop, so stopping here returns false with
            // no file written.
            if (StopRequested()) {
                Log::Write(LogLevel::Info, kModule, "FileExportQuotations: stopped on request, nothing written");
                return false;
            }
            // Prints close before open, unlike the portfolio text export; date and time go into
            // separate fields, with the date as year-month-day.
            text += FormatText("%s; %s; %s; %3.4lf; %3.4lf; %3.4lf; %3.4lf; %0.0lf\r\n", symbol.c_str(),
                               k.m_date.Format("%Y-%m-%d").c_str(), k.m_date.Format("%H:%M").c_str(), k.m_dClose,
                               k.m_dOpen, k.m_dLow, k.m_dHigh, k.m_dVolume);
        }
        text += "\r\n";
    }
    // The whole export is built in memory and written in one call. A failure is logged and queued
    // as a message carrying its code.
    const tw::FileResult result = tw::WriteFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!result) {
        Log::Write(LogLevel::Error, kModule, "FileExportQuotations: %s", result.text.c_str());
        QueueMessage(FileNotSaved(result.code), INotifier::kNoIcon);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- portfolio export

namespace {

constexpr const char* kOneFileDone = "Successfuly exported file into MS Excel format.";
constexpr const char* kManyFilesDone =
    "The portfolio has been successfuly exported into MS Excel format.\nNote that since MS Excel doesn't support "
    "more than 256 columns,\nthe portfolio has been exported into %i separate XLS files.";
constexpr const char* kRowsCut =
    "\n\nSome lists were longer than a worksheet allows: rows after row %u were left out.";

constexpr uint32_t kFirstColumn = 1;
constexpr uint32_t kLastBlockStart = 243;  // a block starting later would not fit into 256 columns
// Row 1 holds the item title and row 2 the column headers, so the data starts at row 3.
constexpr uint32_t kFirstDataRow = 3;
constexpr uint32_t kLastRow = ExcelWriter::kMaxRows - 1;
constexpr int kPlain = 0;
constexpr int kBold = 1;
// How the text export prints a figure: prices and balances to four decimals (to which the transaction
// dialogs also show units, prices and taxes), volumes as whole numbers.
constexpr const char* kFigure = "%3.4lf";
constexpr const char* kVolume = "%3.0lf";

// The label of a transaction: "<kind> (<detail>)", or the kind alone when the detail is empty.
std::string Labelled(const char* kind, const std::string& detail) {
    return detail.empty() ? std::string(kind) : FormatText("%s (%s)", kind, detail.c_str());
}
// The same with the owner's name and the note as detail; the kind alone only when both are empty.
std::string Labelled(const char* kind, const std::string& owner, const std::string& note) {
    if (owner.empty() && note.empty()) return kind;
    return FormatText("%s (%s|%s)", kind, owner.c_str(), note.c_str());
}
// Any type other than buy or sell gets the dividend text, whatever the caller passes.
const char* KindOf(int type, const char* buy, const char* sell) {
    return type == CTransaction::kBuy ? buy : type == CTransaction::kSell ? sell : "Dividends/Interests";
}

// Every filler for one item writes into the same shared table, so it must not outlive that table.
class SheetFiller {
public:
    explicit SheetFiller(CellTable& table) : m_table(table) {}
    void Text(uint32_t row, uint32_t column, const std::string& text, int font = kPlain) {
        Cell& cell = m_table.At(row, column);
        cell.SetString(text);
        cell.SetFont(font);
    }
    // The figure as `format` prints it, so that a spreadsheet shows what the program shows: to the printed
    // decimals, without the residue of binary arithmetic (a balance of -2.8e-17 that prints as 0.0000) and
    // without a zero's sign.
    void Number(uint32_t row, uint32_t column, double value, const char* format = kFigure) {
        Cell& cell = m_table.At(row, column);
        cell.SetNumber(PrintedValue(format, value));
        cell.SetFont(kPlain);
    }

private:
    CellTable& m_table;
};

}  // namespace

// The format depends on the last ".xls" anywhere in the lower-cased path, not only at its end, so
// "report.XLS.txt" also gets worksheets.
bool CSekuroDoc::ExportPortfolio(const std::string& path) {
    MessageScope scope(*this);
    std::lock_guard lock(m_mutexItems);
    const CSKVector items = SortedForExport(GetItemsSnapshot());

    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t xls = lower.rfind(".xls");

    if (xls == std::string::npos) {
        // An empty portfolio writes no text file. The sheet branch below still writes one file
        // with an empty table.
        if (items.empty()) return true;
        BusyScope busy(m_hooks.busy);
        std::string text;
        for (const CSekuro* item : items) {
            // Each item gets a quoted title line, a header line and one line per quotation ending
            // in a semicolon, with the date in the locale's "%x" form.
            text += FormatText("\"%s [%s]\"\r\n", item->m_strName.c_str(), item->m_strSymbol.c_str());
            text += "Symbol; Date; Open; Low; High; Close; Volume\r\n";
            for (const CKurs& k : item->GetQuotationListCopy())
                text += FormatText("%s; %s; %3.4lf; %3.4lf; %3.4lf; %3.4lf; %3.0lf;\r\n", item->m_strSymbol.c_str(),
                                   k.m_date.Format("%x %H:%M").c_str(), k.m_dOpen, k.m_dLow, k.m_dHigh, k.m_dClose,
                                   k.m_dVolume);
            text += "\r\n";
        }
        const tw::FileResult result = tw::WriteFileAtomically(
            path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        if (!result) {
            Log::Write(LogLevel::Error, kModule, "ExportPortfolio: %s", result.text.c_str());
            QueueMessage(FileNotSaved(result.code), INotifier::kNoIcon);
            return false;
        }
        return true;
    }

    BusyScope busy(m_hooks.busy);
    bool rowsCut = false;
    // A list longer than the sheet is cut at its last row, never written under a wrapped row number.
    auto rowOf = [&rowsCut](size_t index, uint32_t& row) {
        if (index > kLastRow - kFirstDataRow) {
            rowsCut = true;
            return false;
        }
        row = kFirstDataRow + static_cast<uint32_t>(index);
        return true;
    };

    // The first file keeps the given path. Only later files get a number.
    int fileCount = 1;
    std::string currentPath = path;
    CellTable table;
    // A refused sheet becomes an EINVAL failure, so it is logged and reported in the same way as a
    // failed write.
    auto writeTable = [&]() {
        std::vector<uint8_t> bytes;
        ExcelWriter writer;
        // The blocks and rows are kept inside the sheet above, so a refusal here is a fault of this code.
        const tw::FileResult result = writer.WriteSheet(table, bytes) == ExcelWriter::Result::Ok
                                          ? tw::WriteFileAtomically(currentPath, bytes)
                                          : tw::FileResult::Failure(EINVAL, "sheet out of bounds");
        if (!result) {
            Log::Write(LogLevel::Error, kModule, "ExportPortfolio: %s", result.text.c_str());
            QueueMessage(FileNotSaved(result.code), INotifier::kNoIcon);
        }
        return result.ok();
    };

    // Looked up once, so that investment-history transactions can be checked against the cash
    // account.
    const ItemId cashId = FindFlaggedLocked(&CSekuro::m_bCashAccount);
    uint32_t column = kFirstColumn;
    for (const CSekuro* item : items) {
        const bool ordinary = item->IsOrdinary();
        // An ordinary block has 12 header columns (6 quotation columns, a gap, 5 transaction
        // columns) plus an empty spacer. Other blocks have 6 columns plus a spacer.
        const uint32_t width = ordinary ? 13 : 7;
        // The check runs before a block is placed. Ordinary blocks start at 1, 14, …, 235; the
        // next would start at 248, so it opens a new file after 19 such items. Other blocks fit 35
        // to a file.
        if (column > kLastBlockStart) {
            if (!writeTable()) return false;
            table = CellTable();
            ++fileCount;
            // The number goes in before ".xls" and the rest of the path is kept: "out.xls" becomes
            // "out_2.xls", and "a.xls.bak" becomes "a_2.xls.bak".
            currentPath = path.substr(0, xls) + FormatText("_%i.xls", fileCount) + path.substr(xls + 4);
            column = kFirstColumn;
        }
        const uint32_t c = column;
        column += width;
        SheetFiller sheet(table);

        const std::vector<CKurs> quotations = item->GetQuotationListCopy();
        // Quotations and transactions both start at row 3, side by side, and each list is cut on
        // its own.
        if (ordinary) {
            sheet.Text(1, c, FormatText("%s [%s]", item->m_strName.c_str(), item->m_strSymbol.c_str()), kBold);
            const char* headers[] = {"Date", "Close", "Open", "Low", "High", "Volume", nullptr,
                                     "Transaction", "Date", "Units", "Quotation/Dividends", "Tax"};
            for (uint32_t i = 0; i < std::size(headers); ++i)
                if (headers[i]) sheet.Text(2, c + i, headers[i], kBold);
            for (size_t i = 0; i < quotations.size(); ++i) {
                uint32_t row = 0;
                if (!rowOf(i, row)) break;
                const CKurs& k = quotations[i];
                sheet.Text(row, c, k.m_date.Format("%x %H:%M"));
                sheet.Number(row, c + 1, k.m_dClose);
                sheet.Number(row, c + 2, k.m_dOpen);
                sheet.Number(row, c + 3, k.m_dLow);
                sheet.Number(row, c + 4, k.m_dHigh);
                sheet.Number(row, c + 5, k.m_dVolume, kVolume);
            }
            const std::vector<CTransaction> transactions = item->GetTransactionListCopy();
            for (size_t i = 0; i < transactions.size(); ++i) {
                uint32_t row = 0;
                if (!rowOf(i, row)) break;
                const CTransaction& t = transactions[i];
                sheet.Text(row, c + 7, Labelled(KindOf(t.m_nType, "Buy", "Sell"), t.m_strNote));
                sheet.Text(row, c + 8, t.m_date.Format("%x %H:%M"));
                // Sold units are written as negative numbers.
                sheet.Number(row, c + 9, t.m_nType == CTransaction::kSell ? -t.m_dUnits : t.m_dUnits);
                sheet.Number(row, c + 10, t.m_dQuotation);
                sheet.Number(row, c + 11, t.m_dTaxes);
            }
            continue;
        }

        sheet.Text(1, c, item->m_strName, kBold);
        const char* headers[] = {"Date", "Balance", nullptr, "Transaction", "Date", "Value"};
        for (uint32_t i = 0; i < std::size(headers); ++i)
            if (headers[i]) sheet.Text(2, c + i, headers[i], kBold);
        for (size_t i = 0; i < quotations.size(); ++i) {
            uint32_t row = 0;
            if (!rowOf(i, row)) break;
            sheet.Text(row, c, quotations[i].m_date.Format("%x %H:%M"));
            sheet.Number(row, c + 1, quotations[i].m_dClose);
        }
        // The investment-history item lists what GetAllTransactions returns instead of its own
        // transactions.
        const bool history = item->m_bInvestmentHistory != 0;
        const std::vector<CTransaction> transactions =
            history ? GetAllTransactions() : item->GetTransactionListCopy();
        for (size_t i = 0; i < transactions.size(); ++i) {
            uint32_t row = 0;
            if (!rowOf(i, row)) break;
            const CTransaction& t = transactions[i];
            std::string label;
            double value = 0;
            // For a non-history item, every transaction counts as a cash entry. In the history,
            // only transactions owned by the cash account do.
            const bool cashOwned = !history || (t.m_posItem != kNoItem && t.m_posItem == cashId);
            if (cashOwned) {
                // Taxes always reduce the value. Crediting 100 with tax 2 gives 98, and debiting
                // 100 with tax 2 gives -102.
                value = t.m_nType == CTransaction::kSell ? -t.m_dUnits - t.m_dTaxes : t.m_dUnits - t.m_dTaxes;
                if (!history) {
                    label = Labelled(KindOf(t.m_nType, "Credit", "Debit"), t.m_strNote);
                } else if (t.m_nType == CTransaction::kDividend) {
                    label = Labelled("Dividends/Interests", FindItemLocked(t.m_posItem)->m_strName, t.m_strNote);
                } else {
                    label = Labelled(KindOf(t.m_nType, "Cash Account Credit", "Cash Account Debit"), t.m_strNote);
                }
            } else {
                const CSekuro* owner = FindItemLocked(t.m_posItem);
                // With 10 units at 5 and tax 1: a buy gives 51, a sell gives -49, and a dividend
                // gives 49.
                const double amount = t.m_dUnits * t.m_dQuotation;
                value = t.m_nType == CTransaction::kBuy    ? amount + t.m_dTaxes
                        : t.m_nType == CTransaction::kSell ? t.m_dTaxes - amount
                                                           : amount - t.m_dTaxes;
                // An owner that cannot be found leaves the name empty. If the note is empty too,
                // the label is the kind alone.
                label = Labelled(KindOf(t.m_nType, "Buy", "Sell"), owner ? owner->m_strName : std::string(),
                                 t.m_strNote);
            }
            sheet.Text(row, c + 3, label);
            sheet.Text(row, c + 4, t.m_date.Format("%x %H:%M"));
            sheet.Number(row, c + 5, value);
        }
    }
    // The last table is always written, even if it holds nothing.
    if (!writeTable()) return false;

    std::string done = fileCount == 1 ? std::string(kOneFileDone) : FormatText(kManyFilesDone, fileCount);
    if (rowsCut) {
        // Cut lists are logged and also mentioned in the closing message.
        Log::Write(LogLevel::Error, kModule, "ExportPortfolio: lists cut after row %u", kLastRow);
        done += FormatText(kRowsCut, kLastRow);
    }
    QueueMessage(done, INotifier::kInformation);
    return true;
}
