// A private scratch folder of real files for the extraction tests; removed with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

class ExtractionScratch {
public:
    // mkdtemp replaces the XXXXXX in pattern's own buffer and creates a new folder, or fails. A
    // failure throws, so no object exists without its folder.
    ExtractionScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-extract-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~ExtractionScratch() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Copying is deleted so that only one object ever removes the folder.
    ExtractionScratch(const ExtractionScratch&) = delete;
    ExtractionScratch& operator=(const ExtractionScratch&) = delete;

    std::filesystem::path Path(std::string_view name) const { return m_dir / name; }

    // Replaces any existing file of that name. A failed open or write throws instead of leaving a
    // short file behind.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
        const auto path = Path(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path.string());
        return path;
    }

    // The whole file, byte for byte. An unreadable or missing file gives an empty string.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_dir;
};
