// The document's side of the downloads: which items take part in an update, which of them share a page
// (one request and one thread per page), which job waits for which exchange rate, and the test updates
// and page downloads that the dialogs ask for. Everything here runs on the user-interface thread; the
// threads get copies of all they need and never touch the document.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/Placeholders.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/download.h"

namespace {

bool ExpandItemPlaceholdersOfItem(std::string_view templ, std::string& dest, const CSekuro& item, bool escape,
                                  std::size_t maxLength = kUrlTextMax) {
    return ExpandItemPlaceholders(templ, dest, item.m_strName, item.m_strSymbol, escape, maxLength);
}

// The definition an item downloads by: its own copy, or the registry template of that copy's name, read
// afresh so that an edited template counts at once.
ServerSettings DefinitionOf(const CSekuro& item) {
    if (item.m_serverSettings.name.empty()) {
        return item.m_serverSettings;
    }
    ServerSettings settings;
    LoadServerSettings(item.m_serverSettings.name, settings);
    return settings;
}

std::string ExpandedUrl(const CSekuro& item, const ServerSettings& settings) {
    std::string url;
    ExpandItemPlaceholdersOfItem(settings.URL, url, item, false);
    return url;
}

std::unique_ptr<DownloadJob> MakeJob(ItemId id, const std::string& name, const std::string& symbol,
                                     const ServerSettings& settings) {
    auto job = std::make_unique<DownloadJob>();
    job->m_nId = id;
    job->m_szName = CutDownloadText(name, kDownloadNameMax);
    job->m_szThousands = settings.TAUSEND;
    job->m_szDecimal = settings.DECIMAL;
    job->m_nNoCaseSensitiv = settings.NoCaseSensitiv;
    ExpandItemPlaceholders(settings.Text_before_Value, job->m_szTextBeforeValue, name, symbol, false,
                           kTextBeforeValueMax);
    job->m_nPageForm = settings.Format;
    job->m_nTagsToSkip = settings.Nr_HTML_before_Value;
    job->m_nNumbersToSkip = settings.Numbers_before_Value;
    job->m_nMethod = settings.Filtering;
    ExpandItemPlaceholders(settings.RegExp, job->m_szRule, name, symbol, settings.Filtering == 1);
    BuildImportFormatRegExp(job->m_szRule, job->m_groups, job->m_szDecimal, job->m_szThousands);
    return job;
}

std::unique_ptr<DownloadJob> MakeJob(const CSekuro& item, const ServerSettings& settings) {
    return MakeJob(item.GetItemId(), item.m_strName, item.m_strSymbol, settings);
}

std::uint32_t TimeoutOf(const ServerSettings& settings) { return static_cast<std::uint32_t>(settings.Timeout); }

// An item that names no page (its template is gone, or its URL is empty) gets the records of a request
// whose URL is wrong, without any request being made, so that the user learns why it stays old.
void ReportMissingPage(const CSekuro& item, const ServerSettings& settings, std::shared_ptr<DownloadSink> sink) {
    if (item.m_serverSettings.name.empty()) {
        Log::Write(LogLevel::Warning, sekurodoc::kModule, "Could not update '%s': its URL is empty!", item.m_strName.c_str());
    } else {
        Log::Write(LogLevel::Warning, sekurodoc::kModule, "Could not update '%s': template '%s' is missing or has no URL!",
                   item.m_strName.c_str(), item.m_serverSettings.name.c_str());
    }
    CDownloadParam request;
    request.m_pSink = std::move(sink);
    request.m_nMessage = WM_DOWNLOAD_STATUS;
    request.AddJob(MakeJob(item, settings));
    request.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0);
    request.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kBadUrl, {}, 0, 0);
}

// Orders `requests` so that each comes after the requests it waits for, and otherwise as it was. Requests that
// wait for each other (a page with two items, each waiting for an item of another such page) keep their order:
// their jobs are served as their events come, whichever request runs first.
void PutWaitedForFirst(std::vector<std::unique_ptr<CDownloadParam>>& requests,
                       const std::vector<std::pair<std::size_t, std::size_t>>& waits) {
    if (waits.empty()) return;
    const std::size_t count = requests.size();
    std::vector<std::vector<std::size_t>> waiters(count);
    std::vector<std::size_t> waitsFor(count, 0);
    for (const auto& [waitedFor, waiter] : waits) {
        if (waitedFor == waiter) continue;
        waiters[waitedFor].push_back(waiter);
        ++waitsFor[waiter];
    }
    std::vector<std::unique_ptr<CDownloadParam>> ordered;
    ordered.reserve(count);
    std::vector<bool> placed(count, false);
    // The first request in the old order that waits for none left; failing that (a ring), the first left.
    std::set<std::size_t> ready;
    for (std::size_t r = 0; r < count; ++r)
        if (waitsFor[r] == 0) ready.insert(r);
    for (std::size_t next = 0; ordered.size() < count;) {
        std::size_t r;
        if (!ready.empty()) {
            r = *ready.begin();
            ready.erase(ready.begin());
        } else {
            while (placed[next]) ++next;
            r = next;
        }
        placed[r] = true;
        ordered.push_back(std::move(requests[r]));
        for (const std::size_t waiter : waiters[r]) {
            if (!placed[waiter] && --waitsFor[waiter] == 0) ready.insert(waiter);
        }
    }
    requests = std::move(ordered);
}

}  // namespace

void AbortDownloads() { g_bAbortDownloads.store(true); }

void CSekuroDoc::StopDownloadThreads() {
    if (m_downloadThreads->Running() == 0) {
        m_downloadThreads->JoinAll();
        return;
    }
    const bool wasRequested = g_bAbortDownloads.exchange(true);
    m_downloadThreads->JoinAll();
    g_bAbortDownloads.store(wasRequested);
}

std::size_t CSekuroDoc::EndDownloadThreads(std::chrono::milliseconds bound) {
    if (m_downloadThreads->Running() == 0) {
        m_downloadThreads->JoinAll();
        return 0;
    }
    const bool wasRequested = g_bAbortDownloads.exchange(true);
    if (m_downloadThreads->WaitIdle(bound)) {
        m_downloadThreads->JoinAll();
        g_bAbortDownloads.store(wasRequested);
        return 0;
    }
    // The request stays set: a thread let go must go on seeing it.
    const std::size_t left = m_downloadThreads->LetGo();
    if (left > 0)
        LOG_WRITE(LogLevel::Warning, "%zu thread(s) still running at the end; the program ends without them.", left);
    return left;
}

bool CSekuroDoc::IsEligibleForUpdateLocked(const CSekuro* item) const {
    return item && IsMemberLocked(item) && !item->m_bUpdating && !item->m_bInvestmentHistory &&
           !item->m_bCashAccount && item->m_bDownload;
}

bool CSekuroDoc::UpdateAllItems() {
    std::lock_guard lock(m_mutexItems);
    CSKVector items;
    items.reserve(m_items.size());
    for (const auto& item : m_items) items.push_back(item.get());
    UpdateItems(items);
    return true;
}

bool CSekuroDoc::UpdateItems(const CSKVector& items) {
    return SKListUpdate(items, tw::GetClock().Now(), false);
}

bool CSekuroDoc::SKListUpdate(const CSKVector& items, const tw::DateTime& referenceTime, bool dateGiven) {
    Log::Write(100, sekurodoc::kModule, "-- SKListUpdate -- Begin");
    std::lock_guard lock(m_mutexItems);
    const GeneralOptions& options = Options();
    std::shared_ptr<DownloadSink> sink = m_hooks.frame ? m_hooks.frame->GetDownloadSink() : nullptr;

    std::vector<std::unique_ptr<CDownloadParam>> requests;
    bool skippedHistory = false;
    for (CSekuro* item : items) {
        if (!IsEligibleForUpdateLocked(item)) {
            if (item && IsMemberLocked(item) && item->m_bInvestmentHistory) skippedHistory = true;
            continue;
        }
        const ServerSettings settings = DefinitionOf(*item);
        std::string url = ExpandedUrl(*item, settings);
        if (url.empty()) {
            // Marked like any item whose result is on its way; only a receiver can end the mark again.
            if (sink) MarkItemUpdating(item->GetItemId());
            ReportMissingPage(*item, settings, sink);
            continue;
        }

        auto request = std::make_unique<CDownloadParam>();
        MarkItemUpdating(item->GetItemId());
        request->m_bReport = false;
        request->m_bKeepPageVersions = false;
        request->m_bDownloadOnly = false;
        request->m_pSync = m_semDownloads;
        request->m_pSink = sink;
        request->m_nMessage = WM_DOWNLOAD_STATUS;
        request->m_bDateGiven = dateGiven;
        request->m_referenceTime = referenceTime;
        request->m_nTimeout = TimeoutOf(settings);
        request->m_szURL = std::move(url);
        request->m_options = DownloadOptions::From(options, m_bUpdateMode);
        request->AddJob(MakeJob(*item, settings));
        PrepareItemDownload(*request, items);

        Log::Write(100, sekurodoc::kModule, "-- SK download list:");
        std::size_t index = 0;
        while (const DownloadJob* job = request->GetNextJob(index)) {
            Log::Write(100, sekurodoc::kModule, "   - %s", job->m_szName.c_str());
        }
        requests.push_back(std::move(request));
    }

    if (skippedHistory && items.size() == 1) {
        UpdateSumInvestValue();
        SetModifiedFlag(true);
        UpdateAllViews(kNoItem);
    }

    ChainCurrencyDownloads(items, requests);
    m_downloadPool->Add(std::move(requests));
    Log::Write(100, sekurodoc::kModule, "-- SKListUpdate -- End");
    return true;
}

void CSekuroDoc::PrepareItemDownload(CDownloadParam& request, const CSKVector& items) {
    std::lock_guard lock(m_mutexItems);
    for (CSekuro* item : items) {
        if (!IsEligibleForUpdateLocked(item)) continue;
        const ServerSettings settings = DefinitionOf(*item);
        const std::string url = ExpandedUrl(*item, settings);
        if (url.empty() || url != request.m_szURL) continue;
        MarkItemUpdating(item->GetItemId());
        request.AddJob(MakeJob(*item, settings));
        request.m_nTimeout = std::max(request.m_nTimeout, TimeoutOf(settings));
    }
}

void CSekuroDoc::ChainCurrencyDownloads(const CSKVector& items,
                                        std::vector<std::unique_ptr<CDownloadParam>>& requests) {
    std::lock_guard lock(m_mutexItems);
    // The first job of each item, searching the requests in creation order, and the request that holds it.
    std::unordered_map<ItemId, DownloadJob*> jobs;
    std::unordered_map<ItemId, std::size_t> requestOf;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        std::size_t index = 0;
        while (DownloadJob* job = requests[r]->GetNextJob(index)) {
            if (jobs.emplace(job->m_nId, job).second) requestOf.emplace(job->m_nId, r);
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> waits;  // (request waited for, request that waits)
    const std::unordered_set<const CSekuro*> listed(items.begin(), items.end());
    // The exchange-rate item whose job the item's job would wait for; null when it would wait for none.
    auto waitsFor = [&](const CSekuro* item) -> const CSekuro* {
        if (!item || !IsMemberLocked(item) || !listed.count(item)) return nullptr;
        const CSekuro* exchange = item->m_pExchangeItem;
        if (!item->m_bConvertCurrency || !exchange || !IsMemberLocked(exchange) || !listed.count(exchange)) {
            return nullptr;
        }
        if (!jobs.count(item->GetItemId()) || !jobs.count(exchange->GetItemId())) return nullptr;
        return exchange;
    };

    for (const CSekuro* item : items) {
        const CSekuro* exchange = waitsFor(item);
        if (!exchange) continue;
        // Items whose exchange-rate links lead back to themselves would wait for each other for ever:
        // none of them waits, each is converted with the rate stored when its result comes in.
        bool ring = false;
        std::unordered_set<const CSekuro*> seen{item};
        for (const CSekuro* next = exchange; next; next = waitsFor(next)) {
            if (next == item) {
                ring = true;
                break;
            }
            if (!seen.insert(next).second) break;  // a ring further on, which this item is not part of
        }
        if (ring) continue;
        auto event = DownloadJob::CreateDependencyEvent();
        jobs.at(item->GetItemId())->SetWaitHandle(event);
        jobs.at(exchange->GetItemId())->AddEventToSignal(std::move(event));
        waits.emplace_back(requestOf.at(exchange->GetItemId()), requestOf.at(item->GetItemId()));
    }
    PutWaitedForFirst(requests, waits);
}

void CSekuroDoc::TestQuotationUpdate(const CSekuro* item, const ServerSettings& settings) {
    if (!item) return;
    TestItemValues values;
    values.name = item->m_strName;
    values.symbol = item->m_strSymbol;
    values.convertCurrency = item->m_bConvertCurrency != 0;
    values.exchangeItem = item->m_pExchangeItem ? item->m_pExchangeItem->GetItemId() : kNoItem;
    TestQuotationUpdate(item->GetItemId(), values, settings);
}

void CSekuroDoc::TestQuotationUpdate(ItemId id, const TestItemValues& values, const ServerSettings& settings) {
    if (!ContainsItem(id)) return;
    auto request = std::make_unique<CDownloadParam>();
    request->m_bReport = true;
    request->m_bKeepPageVersions = false;
    request->m_bDownloadOnly = false;
    request->m_bDateGiven = false;
    request->m_pSink = m_hooks.frame ? m_hooks.frame->GetDownloadSink() : nullptr;
    request->m_nMessage = WM_DOWNLOAD_STATUS;
    request->m_nTimeout = TimeoutOf(settings);
    ExpandItemPlaceholders(settings.URL, request->m_szURL, values.name, values.symbol, false);
    request->m_options = DownloadOptions::From(Options(), m_bUpdateMode);
    std::unique_ptr<DownloadJob> job = MakeJob(id, values.name, values.symbol, settings);
    if (values.convertCurrency) job->m_nRateItem = values.exchangeItem;
    request->AddJob(std::move(job));
    StartQuotationDownload(*m_downloadThreads, std::move(request));
}

void CSekuroDoc::StartUrlDownload(const std::string& name, const std::string& symbol, const std::string& urlTemplate,
                                  std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> sink) {
    auto request = std::make_unique<CDownloadParam>();
    request->m_bReport = false;
    request->m_bKeepPageVersions = true;
    request->m_bDownloadOnly = false;
    request->m_bDateGiven = false;
    request->m_nTimeout = kPageDownloadTimeout;
    ExpandItemPlaceholders(urlTemplate, request->m_szURL, name, symbol, false);
    request->m_pSink = std::move(sink);
    request->m_nMessage = WM_PAGE_DOWNLOAD_STATUS;
    request->m_options = DownloadOptions::From(Options(), m_bUpdateMode);
    StartQuotationDownload(*m_downloadThreads, std::move(request));
}

void HandleDownloadResult(CSekuroDoc& doc, std::unique_ptr<DownloadStatusRecord> record) {
    if (!record || record->m_bReport || !IsFinalDownloadState(record->m_nState)) return;
    if (record->m_nState == DOWNLOAD_FINISHED && record->m_pKurs) {
        doc.SKKursThreadUpdate(record->m_nJobId, std::move(record->m_pKurs));
    } else {
        doc.ClearItemUpdating(record->m_nJobId);
    }
}
