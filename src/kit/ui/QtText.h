// Texts of the string table and of the document, which are UTF-8, as the windows' strings.
#pragma once

#include <QString>

#include <string>

inline QString Q(const char* text) { return QString::fromUtf8(text); }
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// What a screen reader announces for a field labelled `label`: the label's first line, without its mnemonic
// and its colon.
inline QString AccessibleLabel(const char* label) {
    return Q(label).section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('&')).remove(QLatin1Char(':'));
}
