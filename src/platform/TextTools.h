// Small text helpers every layer uses: blanks cut from both ends, ASCII letters compared without regard to
// case (schemes, header names, keywords), the text of an error number, random letters for unique names, a path
// shortened in its middle, printf's text for figures.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// `text` without the blanks (space, tab, line ends, vertical tab, form feed) at its ends.
std::string Trimmed(std::string_view text);

// Whether `a` and `b` are the same but for the case of ASCII letters.
bool IEquals(std::string_view a, std::string_view b);

// The system's text for an error number (errno).
std::string ErrnoText(int error);

// The letters and digits that names made to be unique are written in.
inline constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// `count` of kNameLetters that nobody can foretell, for a name that others must not take first (each such name is
// still made exclusively: a name guessed costs its maker another attempt, nothing else).
std::string RandomNameLetters(std::size_t count);

// `path` at most `most` bytes long: where it is longer, an ellipsis stands for its middle, so that its start and
// the name at its end stay, and so does what a message says behind it, which a text cut at its end would lose.
// Only whole UTF-8 characters stay.
std::string PathCutInMiddle(std::string_view path, std::size_t most);

// Whether `number`, the output of one floating-point conversion, shows a zero with a minus: a minus and no
// digit but zeros ("-0.00", "-0", "-0.0e+00", "  -0,000"). "-nan" and "-inf" have no digit and are no zero.
bool IsMinusZero(std::string_view number);

// printf's text for the program's figures. printf keeps the sign of -0.001 in "%.2f" ("-0.00"), which reads
// as a loss where there is none; every text of the program that shows a number goes through here.
// vsnprintf's text of any length, except that each conversion of a double or long double whose text
// IsMinusZero prints the zero of the same conversion instead ("%+.2f" gives "+0.00"). Every other
// conversion, and every other value, prints byte for byte as vsnprintf prints it. A format this cannot
// walk conversion by conversion (positional arguments, %n, %m) is printed by vsnprintf as it stands.
std::string FormatFiguresV(const char* format, va_list args);

}  // namespace tw
