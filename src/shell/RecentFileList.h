// The recent-file list of the File menu: at most eight portfolios, the last one opened or saved first,
// kept in the registry section "Recent File List" as "File1" to "File8".
#pragma once

#include <string>
#include <vector>

#include "platform/Registry.h"

class RecentFileList {
public:
    static constexpr int kMaxEntries = 8;

    explicit RecentFileList(tw::RegPath key = DefaultKey());
    static tw::RegPath DefaultKey();

    void Load(const tw::RegistryStore& store);
    // Writes every entry (and removes the values of entries that are gone); false when the write failed.
    bool Save(tw::RegistryStore& store) const;

    // Puts `path` first, as an absolute name; an entry for the same file moves up, the oldest falls out
    // past eight.
    void Add(const std::string& path);
    void Remove(int index);
    const std::vector<std::string>& Entries() const { return m_entries; }

    // The menu text of entry `index`: "&1 " and the path, the home folder written as "~" and a long path
    // shortened in its middle to at most `maxChars` characters. Ampersands in the path are doubled so they
    // are shown rather than taken as a mnemonic.
    std::string MenuText(int index, const std::string& home, size_t maxChars = 60) const;

private:
    tw::RegPath m_key;
    std::vector<std::string> m_entries;
};
