// Small text helpers every layer uses: blanks cut from both ends, ASCII letters compared without regard to
// case (schemes, header names, keywords), the text of an error number.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// `text` without the blanks (space, tab, line ends, vertical tab, form feed) at its ends.
std::string Trimmed(std::string_view text);

// Whether `a` and `b` are the same but for the case of ASCII letters.
bool IEquals(std::string_view a, std::string_view b);

// The system's text for an error number (errno).
std::string ErrnoText(int error);

}  // namespace tw
