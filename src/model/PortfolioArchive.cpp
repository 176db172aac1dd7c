#include "model/PortfolioArchive.h"

#include <algorithm>

#include "platform/BulkAllocator.h"

const tw::ClassRegistry& PortfolioClassRegistry() {
    static const tw::ClassRegistry registry = [] {
        tw::ClassRegistry r;
        RegisterPortfolioClasses(r);
        return r;
    }();
    return registry;
}

void StoreItemList(tw::Archive& ar, std::span<CSekuro* const> items) {
    ar.WriteCount(items.size());
    for (CSekuro* item : items) ar.WriteObject(item);
}

size_t EstimateItemListSize(std::span<CSekuro* const> items) {
    // A quotation takes its class reference and a 52-byte record; a transaction 60 bytes and its note;
    // the rest of an item is its texts and some 300 bytes of numbers.
    size_t n = 16;
    for (const CSekuro* item : items) {
        if (item == nullptr) continue;
        n += 512 + item->m_strName.size() + item->m_strNote.size() + item->m_serverSettings.URL.size() +
             item->m_serverSettings.RegExp.size() + item->m_serverSettings.Text_before_Value.size() +
             item->m_strFormula.size();
        n += static_cast<size_t>(item->GetQuotationCount()) * 54;
        n += static_cast<size_t>(item->GetTransactionCount()) * 96;
    }
    return n;
}

void ReserveArchiveBuffer(std::vector<uint8_t>& out, std::span<CSekuro* const> items) {
    out.reserve(EstimateItemListSize(items));
    tw::AdviseHugePages(out.data(), out.capacity());
}

namespace {

// The listed items in list order; what only links reached stays with the archive.
std::vector<std::unique_ptr<CSekuro>> ClaimListedItems(tw::Archive& ar) {
    // The quotation lists are most of a portfolio: a stored quotation takes at least its class reference
    // and record, so the region holds every list of a file in the current schema.
    tw::BulkRegionScope lists(ar.BytesLeft() / (2 + CKurs::kRecordBytes) * sizeof(CKurs));
    const size_t count = ar.ReadCount();
    std::vector<std::unique_ptr<CSekuro>> items;
    items.reserve(std::min<size_t>(count, ar.BytesLeft() / 2 + 1));
    for (size_t i = 0; i < count; ++i) {
        CSekuro* item = ar.ReadObjectAs<CSekuro>(CSekuro::kClassName);
        if (item == nullptr) continue;
        // Claiming an item a second time fails: the list holds every item once.
        items.push_back(ar.ClaimAs(item));
    }
    return items;
}

}  // namespace

std::vector<std::unique_ptr<CSekuro>> LoadItemList(tw::Archive& ar) {
    std::vector<std::unique_ptr<CSekuro>> items = ClaimListedItems(ar);
    // What nobody claimed was reached only through links; those items go, and so do the links to them.
    for (tw::ArchiveObject* orphan : ar.Unclaimed()) {
        const auto* gone = dynamic_cast<const CSekuro*>(orphan);
        if (gone == nullptr) continue;
        for (const auto& item : items) item->ForgetLinksTo(gone);
    }
    return items;
}

std::vector<uint8_t> StoreItemListToBytes(std::span<CSekuro* const> items) {
    std::vector<uint8_t> out;
    ReserveArchiveBuffer(out, items);
    tw::Archive ar = tw::Archive::ForStoring(out, PortfolioClassRegistry());
    StoreItemList(ar, items);
    return out;
}

std::vector<std::unique_ptr<CSekuro>> LoadItemListFrom(std::span<const uint8_t> bytes) {
    tw::Archive ar = tw::Archive::ForLoading(bytes, PortfolioClassRegistry());
    std::vector<std::unique_ptr<CSekuro>> items = LoadItemList(ar);
    return items;
}

LoadedItemList LoadItemListWithLinkedCopies(std::span<const uint8_t> bytes) {
    tw::Archive ar = tw::Archive::ForLoading(bytes, PortfolioClassRegistry());
    LoadedItemList loaded;
    loaded.items = ClaimListedItems(ar);
    for (tw::ArchiveObject* orphan : ar.Unclaimed()) {
        auto* copy = dynamic_cast<CSekuro*>(orphan);
        if (copy != nullptr) loaded.linkedCopies.push_back(ar.ClaimAs(copy));
    }
    return loaded;
}
