// Page forms (as downloaded, semi-HTML, text only) and the text-search extraction of a quotation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The page forms of a quote server's `Format`.
enum PageForm : int { kPageAsDownloaded = 0, kPageSemiHtml = 1, kPageTextOnly = 2 };

// Semi-HTML: the page's text with every tag reduced to "<>", so a search can count tags. A tag that is
// never closed ends the page after its "<".
std::string HtmlToSemiHtml(std::string_view page);
// Text only: every tag becomes one blank (a tag never closed ends the page after its blank), then the
// entities &nbsp; &quot; &amp; &lt; &gt; are resolved, an "&" that "&amp;" produces starting a new one.
std::string HtmlToTextOnly(std::string_view page);

// Converts the file `source` into `destination` in `form`. Form 0 copies the bytes; a form other than
// 0, 1 and 2 leaves the destination empty and succeeds. Failures are logged and give false.
bool HtmlToTxt(int form, const std::filesystem::path& source, const std::filesystem::path& destination);

// Text search in the semi-HTML form: the value is the number after `textBefore`, after `tagsToSkip`
// tags "<>" and `numbersToSkip` other numbers. `status` and `errorText` as for every extraction; the
// value is 0 whenever the status is not 0. Throws PageFileError when the file cannot be read.
long double SearchQuotationSemiHtml(const std::filesystem::path& pageFile, std::string_view textBefore,
                                    std::string_view thousands, std::string_view decimal, int tagsToSkip,
                                    int numbersToSkip, bool ignoreCase, int& status, std::string& errorText);
// Text search in the page as downloaded or in its text-only form; tags are not counted.
long double SearchQuotationText(const std::filesystem::path& pageFile, std::string_view textBefore,
                                std::string_view thousands, std::string_view decimal, int numbersToSkip,
                                bool ignoreCase, int& status, std::string& errorText);

// The same searches over a page already in memory (as the file variants read it).
long double SearchQuotationSemiHtmlPage(std::string page, std::string_view textBefore, std::string_view thousands,
                                        std::string_view decimal, int tagsToSkip, int numbersToSkip,
                                        bool ignoreCase, int& status, std::string& errorText);
long double SearchQuotationTextPage(std::string page, std::string_view textBefore, std::string_view thousands,
                                    std::string_view decimal, int numbersToSkip, bool ignoreCase, int& status,
                                    std::string& errorText);
// The search of a definition that ignores the case, of `form` (semi-HTML, else the text search), over a page the
// caller has lower-cased once with FoldCase: many searches can then share one folded copy of a large page.
long double SearchQuotationFoldedPage(std::string_view foldedPage, int form, std::string_view textBefore,
                                      std::string_view thousands, std::string_view decimal, int tagsToSkip,
                                      int numbersToSkip, int& status, std::string& errorText);
