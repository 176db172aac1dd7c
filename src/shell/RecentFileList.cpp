/*
 * Keeps recent paths newest first in memory and mirrors them to numbered string values under one
 * registry key. Load rebuilds the list, Add and Remove edit it, Save writes it back as one batch,
 * and MenuText formats one entry; the store changes only on Save.
 */
#include "shell/RecentFileList.h"

#include <algorithm>
#include <filesystem>

namespace {

// Index 0 gives "File1", index 7 gives "File8".
std::string ValueName(int index) { return "File" + std::to_string(index + 1); }

// The start of the UTF-8 sequence at or before `pos`, so a cut never splits a character.
size_t CharStart(const std::string& s, size_t pos) {
    while (pos > 0 && pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

}  // namespace

RecentFileList::RecentFileList(tw::RegPath key) : m_key(std::move(key)) {}

tw::RegPath RecentFileList::DefaultKey() { return tw::RegPath::Root().Child("Recent File List"); }

void RecentFileList::Load(const tw::RegistryStore& store) {
    m_entries.clear();
    for (int i = 0; i < kMaxEntries; ++i) {
        std::string path;
        // Missing or empty values are skipped, so gaps close up; a path stored twice keeps its
        // first position.
        if (!store.GetString(m_key, ValueName(i), path) || path.empty()) continue;
        if (std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end()) m_entries.push_back(path);
    }
}

bool RecentFileList::Save(tw::RegistryStore& store) const {
    tw::RegistryBatch batch;
    for (int i = 0; i < kMaxEntries; ++i) {
        if (i < static_cast<int>(m_entries.size())) {
            batch.SetString(m_key, ValueName(i), m_entries[i]);
        } else {
            // Deleting the unused names keeps a shorter list from reloading stale entries.
            batch.DeleteValue(m_key, ValueName(i));
        }
    }
    return store.Apply(batch);
}

void RecentFileList::Add(const std::string& given) {
    if (given.empty()) return;
    // A name as typed on the command line means nothing once the program runs in another folder.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    // If absolute() fails the text stays as given; lexically_normal drops "." and ".." parts
    // without touching the disk.
    const std::string path = ec ? given : absolute.lexically_normal().string();
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    // The list reaches nine only when no equal entry was removed above, and then the oldest is
    // cut.
    if (m_entries.size() > kMaxEntries) m_entries.resize(kMaxEntries);
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < static_cast<int>(m_entries.size())) m_entries.erase(m_entries.begin() + index);
}

std::string RecentFileList::MenuText(int index, const std::string& home, size_t maxChars) const {
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return {};
    std::string path = m_entries[index];
    // The slash test keeps home "/home/al" from matching "/home/alice/x"; "/home/al/x" becomes
    // "~/x".
    if (!home.empty() && path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
        path[home.size()] == '/')
        path = "~" + path.substr(home.size());
    if (path.size() > maxChars && maxChars > 8) {
        // Keep the file name whole and as much of the start as fits.
        const size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash);
        // name keeps its leading slash: with maxChars 20 and name "/report.pf" (10), room is 7,
        // giving 7 bytes, "..." and the name, 20 in all; with no room the result is "..." and the
        // name, however long.
        const size_t room = maxChars > name.size() + 3 ? maxChars - name.size() - 3 : 0;
        path = room > 0 ? path.substr(0, CharStart(path, room)) + "..." + name : "..." + name;
    }
    std::string escaped;
    for (char c : path) {
        escaped += c;
        if (c == '&') escaped += '&';
    }
    return "&" + std::to_string(index + 1) + " " + escaped;
}
