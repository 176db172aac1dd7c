// Web pages opened for the user: names and symbols go into the address encoded, and only http and https
// addresses reach the desktop.
#include <gtest/gtest.h>

#include "shell/WebPageUrl.h"
#include "support/FakeDialogs.h"

namespace {

// Whatever replaces a placeholder is percent-encoded, so '&' becomes %26, a space %20 and '#' %23.
// Then it can add no query field or fragment of its own.
TEST(WebPageUrl, NameAndSymbolCannotChangeTheAddress) {
    const tw::DateTime now(2024, 6, 5, 9, 7, 0);
    struct Case {
        const char* templ;
        const char* name;
        const char* symbol;
        const char* url;
    };
    // In the second case, [&symbol(0,3] keeps the first three characters of "A B/C", giving "A B"
    // and so "A%20B". The date 2024-06-05 fills [&d].[&m].[&y] as 05.06.2024, with day and month
    // padded to two digits.
    const Case cases[] = {
        {"https://q.example/quote?s=[&symbol]&n=[&name]", "AT&T #1", "T&T", "https://q.example/quote?s=T%26T&n=AT%26T%20%231"},
        {"http://q.example/[&symbol(0,3]/[&d].[&m].[&y]", "", "A B/C", "http://q.example/A%20B/05.06.2024"},
        {"http://q.example/?q=[&name]", "Müller AG", "", "http://q.example/?q=M%C3%BCller%20AG"},
        // A name holding a placeholder stays text.
        {"http://q.example/[&name]", "[&symbol]", "X", "http://q.example/%5B%26symbol%5D"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebPageUrl(c.templ, c.name, c.symbol, now), c.url) << c.templ;
}

// The table expects true only for an http or https scheme, in either case, followed by a host. An
// empty host, another scheme, a bare path, a space, a line break or an empty string all give
// false.
TEST(WebPageUrl, OnlyWebPagesAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"http://q.example/x", true},  {"HTTPS://q.example", true},    {"https://user@q.example:8443/?a#b", true},
        {"http://", false},            {"https:///path", false},       {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"mailto:a@b.example", false}, {"/usr/bin/xterm", false},
        {"http://q.example/a b", false}, {"http://q.example/\n", false}, {"", false},
    };
    for (const auto& [url, web] : cases) EXPECT_EQ(IsWebPageUrl(url), web) << url;

    tw::test::FakeDialogs dialogs;
    EXPECT_TRUE(OpenWebPage(dialogs, "https://q.example/"));
    // A non-web address is refused before the desktop is asked, with a message naming it;
    // openedPages shows it was never passed on.
    EXPECT_FALSE(OpenWebPage(dialogs, "file:///etc/passwd"));
    // The fake desktop now fails to open pages, so OpenWebPage returns false and reports the page
    // that could not be opened.
    dialogs.openAnswer = false;
    EXPECT_FALSE(OpenWebPage(dialogs, "http://q.example/"));
    EXPECT_EQ(dialogs.openedPages, (std::vector<std::string>{"https://q.example/", "http://q.example/"}));
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{
                                    "Only web pages (http:// or https://) can be opened:\nfile:///etc/passwd",
                                    "The page could not be opened: http://q.example/"}));
}

}  // namespace
