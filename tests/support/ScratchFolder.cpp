/*
 * Creates a private folder under TMPDIR (or /tmp) for one test and deletes it with its contents on
 * destruction. The other functions list, read and write files by path. Listing and cleanup report
 * errors through error_code instead of throwing, so a missing folder gives an empty result.
 */
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tw::test {

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the trailing XXXXXX in
    // place, so the template's final text becomes the folder's path.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/tw-test-XXXXXX";
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot create a scratch folder");
    m_path = templ;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Folders a test made read-only must become writable again to be emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Any error ends the walk through the !ec condition. owner_all is added to the existing
        // bits, not set in their place.
        if (it->is_directory(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    // With an error_code, remove_all reports failure instead of throwing, which matters inside a
    // destructor; whatever cannot be removed stays behind.
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> ScratchFolder::Entries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable dir sets ec and yields the end iterator, so the result is just
    // empty.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::set<std::string> ScratchFolder::List(const std::filesystem::path& folder) const {
    std::set<std::string> names;
    std::error_code ec;
    // An empty argument means the scratch folder itself; the set keeps the names sorted and
    // unique.
    for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? path() : folder, ec)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

void ScratchFolder::Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE only returns from this function, failing the current test with the file name.
    ASSERT_TRUE(out.good()) << file;
}

std::vector<uint8_t> ScratchFolder::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty buffer.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // flush reports a failed open as well as a failed write, and either becomes a runtime_error.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // True for any entry stat can reach, directories included.
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace tw::test
