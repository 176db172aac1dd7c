// The document's side of a historical import: the matched quotations of a file go into one item.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "platform/Clock.h"
#include "resources/Strings.h"
#include "retrieval/ImportFormat.h"

using sekurodoc::FormatText;
using sekurodoc::kModule;

namespace {

// String-resource id, loaded through tw::LoadString and formatted with the quotation count and the
// first/last summary for the log line written before the range dialog.
constexpr int kFoundQuotationsText = 41007;
// printf-style text for an import that found nothing: the first %s takes the list name (the file
// path passed by ImportQuotations), the second the parser's error text.
constexpr const char* kImportErrorText =
    "Error importing quotations from file \"%s\":\n%s\n\nPlease check quotation's thousands/decimal separator "
    "and general data format definition.\nNote: all separators (including spaces) used must be specified "
    "in the data format (import rules).";

// An invalid date is returned as it is, with no fields read from it; a valid one keeps its day and
// drops its time, so 14:30 becomes 00:00:00 of the same day.
tw::DateTime StartOfDay(const tw::DateTime& t) {
    if (t.GetStatus() != tw::DateTime::valid) return t;
    return tw::DateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}
// Moves a valid date to the last whole second of its day, so an inclusive range ending here takes
// in every whole-second time on that day.
tw::DateTime EndOfDay(const tw::DateTime& t) {
    if (t.GetStatus() != tw::DateTime::valid) return t;
    return tw::DateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 23, 59, 59);
}

}  // namespace

// Parses the file with the caller's regular expression and capture-group numbers, then passes
// whatever was matched to StoreImportedQuotations. There it is filtered by date, converted and
// stored; begin and end are passed on to be read and written back.
bool CSekuroDoc::ImportQuotations(ItemId id, const std::string& path, const std::string& expression, int openGroup,
                                  int closeGroup, int highGroup, int lowGroup, int volumeGroup, bool readDate,
                                  int dayGroup, int monthGroup, int yearGroup, bool readTime, int hourGroup,
                                  int minuteGroup, bool ignoreCase, const std::string& thousands,
                                  const std::string& decimal, tw::DateTime& begin, tw::DateTime& end,
                                  bool showDialog) {
    // An unknown item is rejected before the file is read; StoreImportedQuotations checks the id
    // again under the item lock.
    if (!ContainsItem(id)) return false;
    std::vector<std::unique_ptr<CKurs>> found;
    std::string errorText;
    {
        // The busy indicator covers only the parse: its scope closes before any message or range
        // dialog appears.
        BusyScope busy(m_hooks.busy);
        RegExpGroups groups;
        groups.open = openGroup;
        groups.close = closeGroup;
        groups.high = highGroup;
        groups.low = lowGroup;
        groups.volume = volumeGroup;
        groups.day = dayGroup;
        groups.month = monthGroup;
        groups.year = yearGroup;
        groups.hour = hourGroup;
        groups.minute = minuteGroup;
        int status = 0;
        ImportQuotationsRegExp(path, found, expression, groups, readDate, readTime, ignoreCase, thousands, decimal,
                               status, errorText, tw::GetClock().Now());
    }
    // The parsed list is moved, so the store step owns and frees the quotations. The error text is
    // only shown when nothing was found.
    return StoreImportedQuotations(id, path, std::move(found), errorText, begin, end, showDialog);
}

// Returns false when the item is gone, nothing was found, or the range dialog is missing or
// cancelled. Otherwise it stores each quotation inside the chosen range through AddQuotation
// without per-quotation redraws, then marks the document modified and refreshes once.
bool CSekuroDoc::StoreImportedQuotations(ItemId id, const std::string& listName, std::vector<std::unique_ptr<CKurs>> found,
                                         const std::string& errorText, tw::DateTime& begin, tw::DateTime& end,
                                         bool showDialog) {
    MessageScope scope(*this);
    std::string itemName;
    {
        std::lock_guard lock(m_mutexItems);
        const CSekuro* item = FindItemLocked(id);
        if (item == nullptr) return false;
        // The name is copied so the dialog request can use it after the lock is released.
        itemName = item->m_strName;
    }
    // The exchange-rate item, looked up afresh whenever it is used: it may only be read under the lock.
    auto rateAtOrBefore = [this, id](const tw::DateTime& date, CKurs& rate, bool& hasRateItem) {
        std::lock_guard lock(m_mutexItems);
        const CSekuro* item = FindItemLocked(id);
        // No conversion applies when the item is gone, conversion is off, it has no exchange item,
        // or that item is no longer a member of the document.
        hasRateItem = item != nullptr && item->m_bConvertCurrency && item->m_pExchangeItem != nullptr &&
                      IsMemberLocked(item->m_pExchangeItem);
        return hasRateItem && item->m_pExchangeItem->GetQuotationAtOrBefore(date, rate);
    };

    // Nothing matched: the message names the file and the parser's error, it is logged and queued,
    // and begin and end stay as they were.
    if (found.empty()) {
        const std::string text = FormatText(kImportErrorText, listName.c_str(), errorText.c_str());
        Log::Write(LogLevel::Info, kModule, "%s", text.c_str());
        QueueMessage(text, INotifier::kNoIcon);
        return false;
    }

    tw::DateTime from = begin;
    tw::DateTime to = end;
    if (showDialog) {
        // The file may list the newest or the oldest quotation first, and a file joined from blocks may do
        // so within each block: only the whole list tells where it begins and ends.
        const auto [firstEntry, lastEntry] = std::minmax_element(
            found.begin(), found.end(), [](const auto& a, const auto& b) { return a->m_date < b->m_date; });
        // minmax_element yields the first of the earliest dates and the last of the latest,
        // whatever order the file used.
        const CKurs* first = firstEntry->get();
        const CKurs* last = lastEntry->get();
        // The found span is widened to whole days, to match the day-based begin and end it is
        // intersected with.
        const tw::DateTime foundStart = StartOfDay(first->m_date);
        const tw::DateTime foundEnd = EndOfDay(last->m_date);

        // Shows the close, and with a rate item also the rate and the product. A close of 12.5 at
        // a rate of 0.9 reads "12.5000 x (Currency: 0.9000) = 11.2500".
        auto describe = [&](const CKurs& k) {
            CKurs rate;
            bool hasRateItem = false;
            rateAtOrBefore(k.m_date, rate, hasRateItem);
            const std::string date = k.m_date.Format("%x");
            if (!hasRateItem) return FormatText("%s  %3.4lf", date.c_str(), k.m_dClose);
            return FormatText("%s  %3.4lf x (Currency: %3.4lf) = %3.4lf", date.c_str(), k.m_dClose, rate.m_dClose,
                              k.m_dClose * rate.m_dClose);
        };
        const std::string foundText = FormatText("%s\n...\n%s", describe(*first).c_str(), describe(*last).c_str());
        const int count = static_cast<int>(found.size());
        Log::Write(LogLevel::Info, kModule, "%s",
                   FormatText(tw::LoadString(kFoundQuotationsText).c_str(), count, foundText.c_str()).c_str());

        IImportRangeDialog::Request request{itemName, FormatText("%i quotations found:", count), foundText};
        // The source page names days: its begin and end hold whatever time of day they were set at.
        const tw::DateTime beginDay = StartOfDay(begin);
        const tw::DateTime endDay = EndOfDay(end);
        // The proposed range is the overlap of the page's days with the found days. A page begin
        // late on day 3 and a first quotation on day 5 give day 5 at 00:00:00.
        from = beginDay > foundStart ? beginDay : foundStart;
        to = endDay < foundEnd ? endDay : foundEnd;
        // The dialog may change from and to by reference. Without a dialog hook the import stops
        // just as it does on cancel.
        if (m_hooks.importRange == nullptr || !m_hooks.importRange->Show(request, from, to)) return false;
        Log::Write(LogLevel::Info, kModule, "Importing quotations within: %s - %s", from.Format("%x %X").c_str(),
                   to.Format("%x %X").c_str());
    } else {
        // The caller's begin and end are reordered and widened to whole days, and are written back
        // to the caller as such.
        if (begin > end) std::swap(begin, end);
        begin = StartOfDay(begin);
        end = EndOfDay(end);
        from = begin;
        to = end;
    }

    {
        BusyScope busy(m_hooks.busy);
        // With intraday quotes disabled, AddQuotation is asked to keep one quotation per day.
        const bool onePerDay = Options().DisableIntraday != 0;
        for (std::unique_ptr<CKurs>& entry : found) {
            // Moving the entry out leaves a null pointer in the list, and the quotation is freed
            // at the end of the iteration.
            const std::unique_ptr<CKurs> k = std::move(entry);
            if (showDialog)
                Log::Write(LogLevel::Info, kModule, "Checking quotation %s %3.4lf", k->m_date.Format("%x %X").c_str(),
                           k->m_dClose);
            // The range is inclusive at both ends; quotations outside it are dropped.
            if (!(from <= k->m_date && k->m_date <= to)) continue;
            CKurs rate;
            bool hasRateItem = false;
            const bool rateFound = rateAtOrBefore(k->m_date, rate, hasRateItem);
            if (hasRateItem) {
                // When conversion applies but no rate exists at or before the date, the quotation
                // is skipped rather than stored unconverted. Volume is never multiplied.
                if (!rateFound) continue;
                k->m_dOpen *= rate.m_dClose;
                k->m_dClose *= rate.m_dClose;
                k->m_dHigh *= rate.m_dClose;
                k->m_dLow *= rate.m_dClose;
                Log::Write(LogLevel::Info, kModule, "Converted quotation currency to %s %3.4lf",
                           k->m_date.Format("%x %X").c_str(), k->m_dClose);
            }
            // AddQuotation takes both document locks itself, which is why this loop holds none.
            // Passing false leaves the modified mark and redraws to the single update after the
            // loop.
            AddQuotation(id, *k, onePerDay, false);
        }
    }

    // Reached even when no quotation fell inside the range.
    SetModifiedFlag(true);
    UpdateAllViews(id);
    const ItemId historyId = FindInvestmentHistoryItem();
    // The investment-history item is refreshed too, unless it is the imported item, which was just
    // refreshed.
    if (historyId != kNoItem && historyId != id) UpdateAllViews(historyId);
    return true;
}
