// Storing a quotation that a download found.
#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "retrieval/DownloadRecords.h"

using sekurodoc::FormatText;
using sekurodoc::kModule;

namespace {
constexpr const char* kMissingRateMessage = "Could not update quotation for '%s'.\n\nCurrency quotation on %s is missing!";
}

void CSekuroDoc::SKKursThreadUpdate(ItemId id, std::unique_ptr<CKurs> quotation) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    // The item was deleted, or another portfolio was opened, while the download ran.
    if (!quotation || item == nullptr || !item->IsIntact()) {
        Log::Write(LogLevel::Debug, kModule, "SKKursThreadUpdate: quotation for a missing item dropped");
        return;
    }
    // When downloads are aborted, the quotation is discarded, yet the updating mark is still
    // cleared so the item does not stay marked.
    if (g_bAbortDownloads.load()) {
        ClearItemUpdatingUnlocked(item);
        return;
    }
    CSekuro* rateItem = item->m_pExchangeItem;
    if (item->m_bConvertCurrency && rateItem != nullptr && IsMemberLocked(rateItem)) {
        CKurs rate;
        // The conversion uses the exchange-rate item's latest close at or before the quotation's
        // own date. Without such a rate, the quotation is dropped, the user gets a warning and the
        // item's updating mark is cleared.
        if (!rateItem->GetQuotationAtOrBefore(quotation->m_date, rate)) {
            const std::string when = quotation->m_date.Format("%x at %X");
            Log::Write(LogLevel::Info, kModule,
                       "SKKursThreadUpdate: Could not update quotation for '%s'. Currency quotation on %s is missing!",
                       item->m_strName.c_str(), when.c_str());
            QueueMessage(FormatText(kMissingRateMessage, item->m_strName.c_str(), when.c_str()),
                         INotifier::kExclamation);
            ClearItemUpdatingUnlocked(item);
            return;
        }
        // All four prices are scaled by that close, but the volume is not. For example, a close of
        // 10 at a rate close of 1.5 is stored as 15.
        quotation->m_dOpen *= rate.m_dClose;
        quotation->m_dClose *= rate.m_dClose;
        quotation->m_dHigh *= rate.m_dClose;
        quotation->m_dLow *= rate.m_dClose;
    }
    // The third argument is true whenever the DisableIntraday option is nonzero.
    AddQuotation(id, *quotation, Options().DisableIntraday != 0, true);
    quotation.reset();
    ClearItemUpdatingUnlocked(item);
}
