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

// Runs the rest of a test in `folder`, and goes back where it was at the end.
struct InFolder {
    explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(before); }
    const std::filesystem::path before = std::filesystem::current_path();
};

std::string Resolved(const std::string& path) { return std::filesystem::canonical(path).string(); }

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
        {"FILE://" + page, "file://" + Resolved(page), ""},
        // Whatever the working folder holds: the desktop would look for it in a folder of its own.
        {"file://quotes 1.html", "", refused + "file://quotes 1.html"},
        {"file://./quotes 1.html", "", refused + "file://./quotes 1.html"},
        {"file://" + dir.File("missing.html"), "", "The page could not be opened: file://" + dir.File("missing.html")},
        {"file://" + dir.File("run.sh"), "", refused + "file://" + dir.File("run.sh")},
        {"file://" + dir.File("quotes.desktop"), "", refused + "file://" + dir.File("quotes.desktop")},
        {"file://" + dir.File("quotes.page"), "", refused + "file://" + dir.File("quotes.page")},
        {"file://" + dir.File("launcher.html"), "", refused + "file://" + dir.File("launcher.html")},
        {"file://" + dir.File("link to launcher.html"), "", refused + "file://" + dir.File("link to launcher.html")},
        {"file://" + dir.File("link to page.desktop"), "", refused + "file://" + dir.File("link to page.desktop")},
        {"file://" + dir.File("link to page.HTM"), "file://" + Resolved(page), ""},
        {"file://" + dir.File("quotes.html"), "", refused + "file://" + dir.File("quotes.html")},
        {"file://" + dir.File("fifo.html"), "", refused + "file://" + dir.File("fifo.html")},
        {"file://" + dir.File("link to fifo.html"), "", refused + "file://" + dir.File("link to fifo.html")},
        {"file://" + dir.File("rates.TXT"), "file://" + Resolved(dir.File("rates.TXT")), ""},
        {"file://" + dir.File("rates.csv"), "file://" + Resolved(dir.File("rates.csv")), ""},
        {"file://" + dir.File("rates.json"), "file://" + Resolved(dir.File("rates.json")), ""},
        {"file://" + dir.File("rates.Xml"), "file://" + Resolved(dir.File("rates.Xml")), ""},
        {"file://" + dir.File("rates.htm"), "file://" + Resolved(dir.File("rates.htm")), ""},
        {"file://" + dir.Path(), "", refused + "file://" + dir.Path()},
        {"mailto:a@b.example", "", refused + "mailto:a@b.example"},
    };
    const InFolder inDir(dir.Path());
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
        for (int i = 0; i < 3000; ++i) OpenableLocalPage(page);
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

TEST(WebPageUrl, TheDesktopIsHandedTheFileThatWasCheckedAndThePlainMailLinkOnly) {
    namespace fs = std::filesystem;
    tw::test::ScratchFolder dir;
    const std::string launcher = "[Desktop Entry]\nType=Application\nExec=touch ran\n";
    // top/sub leads to real/deep: top/sub/.. is real by the links, top by the name.
    fs::create_directories(dir / "real/deep");
    fs::create_directory(dir / "top");
    fs::create_directory_symlink(dir / "real/deep", dir / "top/sub");
    const std::string page = Resolved(dir.File("real")) + "/page.html";
    tw::test::WriteFileText(page, "<p>1,23</p>");
    tw::test::WriteFileText(dir.File("top/page.html"), launcher);
    fs::create_symlink(page, dir / "top/link.html");
    for (const char* name : {"real/Kurse ä 1%20.html", "real/page.html#top.html", "real/quotes.html"})
        tw::test::WriteFileText(dir.File(name), "<p>1,23</p>");
    const std::string latin1 = dir.File("real/Kurs\xE9.html");
    tw::test::WriteFileText(latin1, "<p>1,23</p>");
    // The working folder holds pages of the names that relative addresses give.
    const InFolder inReal(dir.File("real"));
    const std::string real = Resolved(dir.File("real"));

    const std::pair<std::string, std::string> cases[] = {
        {"file://" + dir.File("top/sub/../page.html"), "file://" + page},
        {"file://" + dir.File("top/sub/./../deep/../page.html"), "file://" + page},
        {"FILE://" + dir.File("top/link.html"), "file://" + page},
        {"file://" + dir.File("top/page.html"), ""},
        {"file://" + dir.File("top/sub/../../top/page.html"), ""},
        // A path is read as it stands, so a percent sign is a character of the name.
        {"file://" + dir.File("real/Kurse ä 1%20.html"), "file://" + real + "/Kurse ä 1%20.html"},
        {"file://" + dir.File("top/sub/%2e%2e/page.html"), ""},
        {"file://" + dir.File("top/sub%2F..%2Fpage.html"), ""},
        {"file://" + dir.File("real/page.html#top.html"), "file://" + real + "/page.html#top.html"},
        {"file://" + dir.File("real/page.html?x=1"), ""},
        {"file://" + latin1, ""},
        {"file://page.html", ""},
        {"file://quotes.html", ""},
        {"file://./page.html", ""},
        {"file://localhost" + page, ""},
        {"file:" + page, ""},
        {"file:", ""},
        {"file://", ""},
        // Web pages and the mail link as they stand.
        {"https://q.example/", "https://q.example/"},
        {"HTTP://q.example/quote?s=^T/T&n=AT&T%20#1", "HTTP://q.example/quote?s=^T/T&n=AT&T%20#1"},
        {"http://q.example/a b", ""},
        {"mailto:support@tickwise.example.org?subject=Tickwise",
         "mailto:support@tickwise.example.org?subject=Tickwise"},
        {"MAILTO:a.b-c_d+e@q.example", "MAILTO:a.b-c_d+e@q.example"},
        {"mailto:a@q.example?attach=/home/u/.ssh/id_rsa", ""},
        {"mailto:a@q.example?subject=Tickwise&attach=/etc/passwd", ""},
        {"mailto:a@q.example,b@q.example", ""},
        {"mailto:a@b@q.example", ""},
        {"mailto:?to=a@q.example", ""},
        {"mailto:a%40q.example", ""},
        {"mailto:@q.example", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& [url, handed] : cases) EXPECT_EQ(DesktopAddress(url), handed) << url;

    // Open web page hands on the file it checked too.
    tw::test::FakeDialogs dialogs;
    EXPECT_TRUE(OpenWebPage(dialogs, "file://" + dir.File("top/sub/../page.html")));
    EXPECT_EQ(dialogs.openedPages, std::vector{"file://" + page});
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
}

}  // namespace
