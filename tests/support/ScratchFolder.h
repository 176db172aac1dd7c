// A private temporary folder for one test, removed with everything in it at the end.
#pragma once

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
    // Path() + "/" + name
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }

    // The names of the entries of `dir` (not recursive), sorted; empty when it does not exist.
    static std::vector<std::string> Entries(const std::string& dir);

private:
    std::string m_path;
};

// The whole content of a file; "" when it cannot be read.
std::string ReadFileText(const std::string& path);
// Writes `text` to `path`; aborts the test run when that fails.
void WriteFileText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

}  // namespace tw::test
