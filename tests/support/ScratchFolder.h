// A private temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tw::test {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::filesystem::path path() const { return m_path; }
    // Path() + "/" + name
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(m_path) / name; }

    // The names of the entries of `dir` (not recursive), sorted; empty when it does not exist.
    static std::vector<std::string> Entries(const std::string& dir);
    // Names directly in `folder` (the scratch folder itself by default).
    std::set<std::string> List(const std::filesystem::path& folder = {}) const;

    static void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
    static std::vector<uint8_t> Read(const std::filesystem::path& file);

private:
    std::string m_path;
};

// The whole content of a file; "" when it cannot be read.
std::string ReadFileText(const std::string& path);
// Writes `text` to `path`; aborts the test run when that fails.
void WriteFileText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

}  // namespace tw::test
