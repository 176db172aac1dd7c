// Shared pieces of the fuzz targets: splitting an input into fields, a scratch folder for targets that need
// files, and a check that stops the run when a property of a target does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tw::fuzz {

// Aborts (which the fuzzer and the corpus run both report) when `ok` is false.
inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property violated: %s\n", what);
    std::abort();
}

// Reads an input as fields: the first `count` lines are short parameters, the rest is the body.
class Fields {
public:
    Fields(const uint8_t* data, size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}
    // The next line (without its end), or empty at the end of the input.
    std::string_view Line() {
        const size_t end = m_rest.find('\n');
        const std::string_view line = m_rest.substr(0, end);
        m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
        return line;
    }
    // A small number taken from the next line (its bytes summed), below `limit`.
    int Number(int limit) {
        unsigned sum = 0;
        for (char c : Line()) sum += static_cast<unsigned char>(c);
        return limit > 0 ? static_cast<int>(sum % static_cast<unsigned>(limit)) : 0;
    }
    std::string_view Rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

// A folder of this process for targets that read files; removed when the process ends.
const std::string& ScratchFolder();

// Writes `bytes` to `path`; aborts when that fails (the fuzzer's own machine is broken then).
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace tw::fuzz
