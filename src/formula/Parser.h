// The formula parser: turns a formula text in one variable into a tree of the node family. No text is
// rejected; what is not understood reads as a number, and a text without one as 0.
#pragma once

#include <string>
#include <string_view>

#include "formula/Function.h"

// The decimal point of the C library's current locale; a point where that is not a single character.
char LocaleDecimalPoint();

// Parses the caller's string in place: on return it holds the normalised text, or the argument a function
// call was reduced to. Both "." and "," are decimal marks; the number reader expects decimalPoint after
// normalisation. Returns an empty pointer only when memory runs out.
template <typename T>
FunctionPtr<T> ParseFunction(std::string& text, std::string_view variable, char decimalPoint);
template <typename T>
FunctionPtr<T> ParseFunction(std::string& text, std::string_view variable);
// Parses a copy; the caller's text stays as it is.
template <typename T>
FunctionPtr<T> ParseFunction(std::string_view text, std::string_view variable, char decimalPoint);
template <typename T>
FunctionPtr<T> ParseFunction(std::string_view text, std::string_view variable);

// The recognisers the parser is built from.
// A named constant (trimmed, any case) or a text the number reader consumes whole; the empty text counts.
bool IsConstantOrNumber(std::string_view text, char decimalPoint);
// Whether the word is the name of one of the functions the parser knows ("sqrt", "EXP", ...; any case).
bool IsFunctionKeyword(std::string_view word);
// The value of a named constant, else of the leading number, else 0.
template <typename T>
T ConstantValue(std::string_view text, char decimalPoint);
// The text, with enclosing parentheses, blanks and leading "+" removed, is the variable (any case).
bool IsVariable(std::string_view text, std::string_view variable);
// keyword, then "(" or a blank, then the variable.
bool IsFunctionOfVariable(std::string_view text, const char* keyword, std::string_view variable);
// keyword, then "(" or a blank, then a constant; on success the text becomes that constant's text.
bool StripFunction(std::string& text, const char* keyword, char decimalPoint);
// keyword, optional blanks, then "(" closed by the last character; on success the keyword is cut off.
bool IsWholeFunctionCall(std::string& text, const char* keyword);
