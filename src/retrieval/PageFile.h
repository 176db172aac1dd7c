// Reading downloaded page files whole, and writing converted pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// A page file that cannot be opened or read; what() is the system's text for the error.
class PageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pages larger than this are refused as if their buffer could not be allocated.
inline constexpr std::size_t kMaxPageFileBytes = std::size_t{256} << 20;

enum class PageReadResult { ok, fileError, tooLarge };

// Reads the whole file into `page`. With `blankNuls` every NUL byte becomes a blank, so that the page
// reads as one text. On fileError `systemError` holds the system's text (at most 255 characters);
// on tooLarge `fileSize` holds the file's length.
PageReadResult ReadPageFile(const std::filesystem::path& path, std::string& page, bool blankNuls,
                            std::string& systemError, std::uintmax_t& fileSize);

// Replaces `path` by a file holding `bytes`: written to a temporary file in the same folder and
// renamed over it, so a failed write leaves the old file as it was. False with `systemError` set on
// failure.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes, std::string& systemError);
