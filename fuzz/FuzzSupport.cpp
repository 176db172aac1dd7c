#include "FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tw::fuzz {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tw-fuzz-XXXXXX";
        Check(::mkdtemp(dir.data()) != nullptr, "a scratch folder can be made");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return dir;
    }();
    return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out.flush()), "a scratch file can be written");
}

}  // namespace tw::fuzz
