/*
 * Serializes portfolio items for the clipboard behind a random per-process token, reloads them
 * noting whether they came from this same process, and picks paste names that collide with none
 * taken.
 */
#include "model/ItemClipboard.h"

#include <algorithm>
#include <array>
#include <random>

#include "resources/Strings.h"

namespace {

constexpr int kCopyOfText = 61060;      // "Copy of %s"
constexpr int kNumberedNameText = 61061;  // "%s (%i)"

}  // namespace

std::span<const uint8_t, kClipboardTokenBytes> ClipboardSessionToken() {
    // A function-local static is initialized once, so every store and load in one process sees the
    // same token.
    static const std::array<uint8_t, kClipboardTokenBytes> token = [] {
        std::array<uint8_t, kClipboardTokenBytes> t{};
        std::random_device source;
        // Four bytes per random word; the inner bound stops short at the array's end.
        for (size_t i = 0; i < t.size(); i += 4) {
            const uint32_t word = source();
            for (size_t b = 0; b < 4 && i + b < t.size(); ++b) t[i + b] = static_cast<uint8_t>(word >> (8 * b));
        }
        return t;
    }();
    return token;
}

std::vector<uint8_t> StoreClipboardItems(std::span<CSekuro* const> items) {
    std::vector<uint8_t> out;
    // The estimate has room for the token to spare.
    ReserveArchiveBuffer(out, items);
    const auto token = ClipboardSessionToken();
    out.insert(out.end(), token.begin(), token.end());
    tw::Archive ar = tw::Archive::ForStoring(out, PortfolioClassRegistry());
    StoreItemList(ar, items);
    return out;
}

ClipboardItems LoadClipboardItems(std::span<const uint8_t> bytes) {
    if (bytes.size() < kClipboardTokenBytes)
        throw tw::ArchiveError(tw::ArchiveError::endOfFile, "clipboard data too short for its token");
    const auto token = ClipboardSessionToken();
    ClipboardItems out;
    // Only data stored by this process starts with the same token; the archive is read from just
    // after it.
    out.sameSession = std::equal(token.begin(), token.end(), bytes.begin());
    out.list = LoadItemListWithLinkedCopies(bytes.subspan(kClipboardTokenBytes));
    return out;
}

std::string UniquePasteName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    if (!taken(name)) return name;
    const std::string copy = tw::FormatString(kCopyOfText, name.c_str());
    if (!taken(copy)) return copy;
    // Example: with A and Copy of A taken, tries Copy of A (1), then (2), until one is free.
    for (int n = 1;; ++n) {
        std::string numbered = tw::FormatString(kNumberedNameText, copy.c_str(), n);
        if (!taken(numbered)) return numbered;
    }
}
