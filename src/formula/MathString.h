// Number text of the formula engine's output and the string replacement its parser normalises with.
#pragma once

#include <cstddef>
#include <string>

class CMathString : public std::string {
public:
    static constexpr int kMaxReplacements = 10;

    CMathString() = default;
    // The value in the printf "%G" style with the given number of significant digits; the decimal mark is
    // always a point, whatever the locale, so formula texts read the same everywhere.
    CMathString(double value, int precision);
    CMathString(long double value, int precision);

    // s becomes its first pos characters, the replacement, and the characters from pos + len on.
    static bool ReplaceAt(std::string& s, std::size_t pos, std::size_t len, const char* replacement);
    // Replaces occurrences of find from the left, resuming behind each inserted replacement (so a
    // replacement that holds the text it replaces is not replaced again), at most maxCount of them.
    // Returns the number made; 0 for a null or empty find.
    static int ReplaceAll(std::string& s, const char* find, const char* replacement,
                          int maxCount = kMaxReplacements);
};
