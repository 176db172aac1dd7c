// Web pages opened for the user: a server's page at the address an update fetches, and only web pages and
// local pages reach the desktop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "retrieval/WebPageUrl.h"
#include "support/FakeDialogs.h"
#include "support/ScratchFolder.h"

namespace {

TEST(WebPageUrl, TheAddressIsTheOneAnUpdateFetches) {
    const tw::DateTime now(2024, 6, 5, 9, 7, 0);
    struct Case {
        const char* templ;
        const char* name;
        const char* symbol;
        const char* url;
    };
    const Case cases[] = {
        // Name and symbol go in as they are; only what cannot stand in a request is encoded, as it is there.
        {"https://q.example/quote?s=[&symbol]&n=[&name]", "AT&T #1", "^T/T",
         "https://q.example/quote?s=^T/T&n=AT&T%20#1"},
        {"http://q.example/[&symbol(0,3]/[&d].[&m].[&y]", "", "A B/C", "http://q.example/A%20B/05.06.2024"},
        {"http://q.example/?q=[&name]", "Müller AG", "", "http://q.example/?q=M%C3%BCller%20AG"},
        // An item placeholder in a name stays text; a date placeholder is a date by the time of the request.
        {"http://q.example/[&name]", "[&symbol]", "X", "http://q.example/[&symbol]"},
        {"http://q.example/[&name]", "[&y]", "X", "http://q.example/2024"},
        // A local file is read by its path as written.
        {"file:///srv/quotes/[&symbol] [&y].html", "", "A&B", "file:///srv/quotes/A&B 2024.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebPageUrl(c.templ, c.name, c.symbol, now), c.url) << c.templ;
}

TEST(WebPageUrl, OnlyWebPagesAndLocalPagesAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"http://q.example/x", true},  {"HTTPS://q.example", true},    {"https://user@q.example:8443/?a#b", true},
        {"http://", false},            {"https:///path", false},       {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"mailto:a@b.example", false}, {"/usr/bin/xterm", false},
        {"http://q.example/a b", false}, {"http://q.example/\n", false}, {"", false},
    };
    for (const auto& [url, web] : cases) EXPECT_EQ(IsWebPageUrl(url), web) << url;

    tw::test::ScratchFolder dir;
    const std::string page = dir.File("quotes 1.html");
    tw::test::WriteFileText(page, "<p>1,23</p>");
    tw::test::WriteFileText(dir.File("run.sh"), "#!/bin/sh\n");
    std::filesystem::permissions(dir.File("run.sh"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // A launcher that nobody may run: some desktops start it all the same.
    const std::string launcher = "[Desktop Entry]\nType=Application\nName=Quotes\nExec=touch /tmp/ran\n";
    for (const char* name : {"quotes.desktop", "quotes.page"}) {
        tw::test::WriteFileText(dir.File(name), launcher);
        std::filesystem::permissions(dir.File(name), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    tw::test::WriteFileText(dir.File("launcher.html"), "# made by hand\n\n" + launcher);
    std::filesystem::create_symlink(dir.File("quotes.desktop"), dir.File("link to launcher.html"));
    std::filesystem::create_symlink(dir.File("quotes 1.html"), dir.File("link to page.desktop"));
    std::filesystem::create_symlink(dir.File("quotes 1.html"), dir.File("link to page.HTM"));
    tw::test::WriteFileText(dir.File("install.sh"), "echo installed\n");
    std::filesystem::create_symlink(dir.File("install.sh"), dir.File("quotes.html"));
    // Nothing ever writes to it: a check that waits for its first bytes never ends.
    ASSERT_EQ(::mkfifo(dir.File("fifo.html").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.File("fifo.html"), dir.File("link to fifo.html"));
    for (const char* name : {"rates.TXT", "rates.csv", "rates.json", "rates.Xml", "rates.htm"})
        tw::test::WriteFileText(dir.File(name), "1,23");
    const std::string refused =
        "Only web pages (http:// or https://) and local files that are no programs (file://) can be opened:\n";
    struct Open {
        std::string url;
        std::string opened;   // what the desktop gets; "" for nothing
        std::string message;  // "" for none
    };
    const Open opens[] = {
        {"https://q.example/", "https://q.example/", ""},
        {"FILE://" + page, "file://" + page, ""},
        {"file://quotes 1.html", "file://" + page, ""},  // as a download reads it: from the working folder
        {"file://" + dir.File("missing.html"), "", "The page could not be opened: file://" + dir.File("missing.html")},
        {"file://" + dir.File("run.sh"), "", refused + "file://" + dir.File("run.sh")},
        {"file://" + dir.File("quotes.desktop"), "", refused + "file://" + dir.File("quotes.desktop")},
        {"file://" + dir.File("quotes.page"), "", refused + "file://" + dir.File("quotes.page")},
        {"file://" + dir.File("launcher.html"), "", refused + "file://" + dir.File("launcher.html")},
        {"file://" + dir.File("link to launcher.html"), "", refused + "file://" + dir.File("link to launcher.html")},
        {"file://" + dir.File("link to page.desktop"), "", refused + "file://" + dir.File("link to page.desktop")},
        {"file://" + dir.File("link to page.HTM"), "file://" + dir.File("link to page.HTM"), ""},
        {"file://" + dir.File("quotes.html"), "", refused + "file://" + dir.File("quotes.html")},
        {"file://" + dir.File("fifo.html"), "", refused + "file://" + dir.File("fifo.html")},
        {"file://" + dir.File("link to fifo.html"), "", refused + "file://" + dir.File("link to fifo.html")},
        {"file://" + dir.File("rates.TXT"), "file://" + dir.File("rates.TXT"), ""},
        {"file://" + dir.File("rates.csv"), "file://" + dir.File("rates.csv"), ""},
        {"file://" + dir.File("rates.json"), "file://" + dir.File("rates.json"), ""},
        {"file://" + dir.File("rates.Xml"), "file://" + dir.File("rates.Xml"), ""},
        {"file://" + dir.File("rates.htm"), "file://" + dir.File("rates.htm"), ""},
        {"file://" + dir.Path(), "", refused + "file://" + dir.Path()},
        {"mailto:a@b.example", "", refused + "mailto:a@b.example"},
    };
    struct WorkingFolder {
        const std::filesystem::path before = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(before); }
    } restore;
    std::filesystem::current_path(dir.Path());
    for (const Open& o : opens) {
        tw::test::FakeDialogs dialogs;
        EXPECT_EQ(OpenWebPage(dialogs, o.url), !o.opened.empty()) << o.url;
        EXPECT_EQ(dialogs.openedPages, o.opened.empty() ? std::vector<std::string>{} : std::vector{o.opened})
            << o.url;
        EXPECT_EQ(dialogs.messages, o.message.empty() ? std::vector<std::string>{} : std::vector{o.message}) << o.url;
    }

    tw::test::FakeDialogs dialogs;
    dialogs.openAnswer = false;
    EXPECT_FALSE(OpenWebPage(dialogs, "http://q.example/"));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"The page could not be opened: http://q.example/"});
}

TEST(WebPageUrl, APageSwappedForAFifoNeverHoldsTheCheck) {
    tw::test::ScratchFolder dir;
    const std::string page = dir.File("quotes.html");
    const std::string fifo = dir.File("other.html");
    tw::test::WriteFileText(page, "<p>1,23</p>");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The two names trade places all the time, so the file read is now and then not the one looked at.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, page.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    std::promise<void> checked;
    std::future<void> done = checked.get_future();
    std::thread checker([&] {
        for (int i = 0; i < 3000; ++i) IsOpenableLocalPage(page);
        checked.set_value();
    });
    const bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    stop = true;
    swapper.join();
    if (!ended) {
        // A writer lets a check held by the FIFO go on.
        for (const std::string& name : {page, fifo}) {
            const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    checker.join();
    EXPECT_TRUE(ended) << "a check waited for the FIFO's first bytes";
}

TEST(WebPageUrl, TheDesktopIsHandedPagesAndThePlainMailLinkOnly) {
    tw::test::ScratchFolder dir;
    const std::string page = dir.File("quotes.html");
    tw::test::WriteFileText(page, "<p>1,23</p>");
    const std::pair<std::string, bool> cases[] = {
        {"https://q.example/", true},
        {"file://" + page, true},
        {"file://quotes.html", false},  // the desktop would look for it in a folder of its own
        {"mailto:support@tickwise.example.org?subject=Tickwise", true},
        {"MAILTO:a.b-c_d+e@q.example", true},
        {"mailto:a@q.example?attach=/home/u/.ssh/id_rsa", false},
        {"mailto:a@q.example?subject=Tickwise&attach=/etc/passwd", false},
        {"mailto:a@q.example,b@q.example", false},
        {"mailto:a@b@q.example", false},
        {"mailto:?to=a@q.example", false},
        {"mailto:a%40q.example", false},
        {"mailto:@q.example", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [url, open] : cases) EXPECT_EQ(IsOpenableOnDesktop(url), open) << url;
}

}  // namespace
