// The form in which whole items travel through the clipboard between portfolios: a token of the program
// run that put them there, then the items' archive as the portfolio file stores its item list.
//
// An item that links another one (its exchange-rate item, the y item of its user-defined value) carries
// the linked item's 32-bit link identity as a back-up reference. Those identities are counters of one
// program run, so a paste trusts them only when the token is this run's own; in data from another run
// they would name unrelated items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/PortfolioArchive.h"

inline constexpr const char* kItemClipboardMimeType = "application/x-tkwskcb";
inline constexpr size_t kClipboardTokenBytes = 16;

// This program run's token, drawn at random the first time it is asked for.
std::span<const uint8_t, kClipboardTokenBytes> ClipboardSessionToken();

// The token followed by the archive of `items`; items they link that are not among them are written
// inside the record of the first item that links them.
std::vector<uint8_t> StoreClipboardItems(std::span<CSekuro* const> items);

struct ClipboardItems {
    LoadedItemList list;
    // The data carries this run's token: its back-up link identities name this run's items.
    bool sameSession = false;
};

// Reads what StoreClipboardItems wrote, in this run or another. Clipboard data is outside input: it is
// read by the portfolio file's checked loader, and anything malformed, a block too short for the token
// included, throws tw::ArchiveError before any item is handed out.
ClipboardItems LoadClipboardItems(std::span<const uint8_t> bytes);

// The name a pasted item takes: its own when `taken` says no, else "Copy of <name>", else that text with
// " (1)", " (2)" ... appended, the first that is not taken.
std::string UniquePasteName(const std::string& name, const std::function<bool(const std::string&)>& taken);
