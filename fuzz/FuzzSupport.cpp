/*
 * Makes one temporary folder per process on the first ScratchFolder call, and its static holder
 * deletes it with its contents at exit. WriteFile replaces a file's bytes and aborts through Check
 * when that fails.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tw::fuzz {

namespace {

// Removes its folder when the process ends.
struct Scratch {
    std::string path;
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& ScratchFolder() {
    static const Scratch scratch = [] {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp, and mkdtemp fills in the X's in place.
        std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tw-fuzz-XXXXXX";
        Check(::mkdtemp(dir.data()) != nullptr, "a scratch folder can be made");
        return Scratch{dir};
    }();
    return scratch.path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out.flush()), "a scratch file can be written");
}

}  // namespace tw::fuzz
