// The encoding a page is matched in. Pages are searched as the bytes they arrived in, so positions and
// lengths found in them stay true; the template's texts, held in UTF-8, are brought to the page's encoding
// instead, and what is taken out of the page comes back as UTF-8.
#pragma once

#include <string>
#include <string_view>

enum class PageEncoding { Utf8, Windows1252 };

// The charset parameter of a Content-Type value ("text/html; charset=ISO-8859-1" gives "ISO-8859-1");
// empty when it names none.
std::string CharsetOfContentType(std::string_view contentType);

// The encoding of `page`: a byte-order mark, else the charset the server named, else a meta charset near
// the start of the page; a name that none of them gives or that is not known here leaves the choice to the
// bytes: UTF-8 when they are valid UTF-8, else Windows-1252. ISO-8859-1 and US-ASCII pages count as
// Windows-1252, as browsers read them.
PageEncoding DetectPageEncoding(std::string_view page, std::string_view httpCharset = {});

// A UTF-8 template text in the page's encoding. For a Windows-1252 page every character that the code page
// has becomes its byte; anything else (other characters, bytes that are no UTF-8) stays as it is and so
// keeps its meaning in a rule: it simply finds nothing in such a page.
std::string TemplateTextForPage(std::string_view utf8, PageEncoding encoding);

// Text taken out of a page, in UTF-8.
std::string PageTextToUtf8(std::string_view text, PageEncoding encoding);
