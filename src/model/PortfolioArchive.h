// The object archive of a portfolio: the item list with every item's quotations and transactions. The
// portfolio file holds one; the clipboard carries the same form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/SekuroItem.h"
#include "platform/Archive.h"

// The classes a portfolio archive may hold: items, quotations and transactions.
const tw::ClassRegistry& PortfolioClassRegistry();

// Writes the count, then one reference per item in list order. A linked item that the list has not
// reached yet is written whole where it is first met, and the list refers to it by index later.
void StoreItemList(tw::Archive& ar, std::span<CSekuro* const> items);

// About the number of bytes StoreItemList writes for `items` (long transaction notes aside), so that a caller can
// size the output once instead of letting it grow by copies.
size_t EstimateItemListSize(std::span<CSekuro* const> items);

// Sizes `out` once for the archive of `items`, with the hints that make filling a large buffer cheap.
void ReserveArchiveBuffer(std::vector<uint8_t>& out, std::span<CSekuro* const> items);

// Reads an item list written by StoreItemList (or by any earlier version of this program). The items
// come back in list order; null entries are skipped. Items reached only through links, which the list
// does not hold, are dropped and the links to them repaired (an exchange link becomes none, a formula
// link the item itself). Throws tw::ArchiveError for a malformed archive: a wrong class where an item,
// a quotation or a transaction is expected, an item listed twice, a reference to a list element or an
// index never assigned, links nested too deeply, a count or length beyond the bytes left.
std::vector<std::unique_ptr<CSekuro>> LoadItemList(tw::Archive& ar);

// The whole archive of `items` as bytes, and back; LoadItemListFrom fails as LoadItemList does.
std::vector<uint8_t> StoreItemListToBytes(std::span<CSekuro* const> items);
std::vector<std::unique_ptr<CSekuro>> LoadItemListFrom(std::span<const uint8_t> bytes);

// An item list together with the copies of the items that only links reached. The links to those copies
// are left as they were written, conversion flags and back-up link identities included, so that a
// receiver can point them at items of its own; the copies live as long as this record.
struct LoadedItemList {
    std::vector<std::unique_ptr<CSekuro>> items;
    std::vector<std::unique_ptr<CSekuro>> linkedCopies;
};

// Reads as LoadItemListFrom does, and fails alike, but keeps the linked copies and the links to them.
LoadedItemList LoadItemListWithLinkedCopies(std::span<const uint8_t> bytes);
