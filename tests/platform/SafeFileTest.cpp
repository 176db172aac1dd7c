#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/SafeFile.h"
#include "support/ScratchFolder.h"
#include "support/TestBytes.h"

using tw::FileResult;
using tw::FileStep;
using tw::FileWriter;
using tw::test::ScratchFolder;
using tw::test::Bytes;
using tw::test::Pattern;
using tw::test::Text;

namespace {


mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

mode_t CurrentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override { tw::ClearFileFaultsForTesting(); }
    void TearDown() override { tw::ClearFileFaultsForTesting(); }
    ScratchFolder dir;
};

TEST_F(SafeFileTest, ReplacesTheTargetKeepingItsModeAndLeavesNothingElse) {
    const auto file = dir / "file.tkw";
    ScratchFolder::Write(file, Text("old content that is longer than the new one"));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    FileResult r = tw::WriteFileAtomically(file, Text("new"));
    ASSERT_TRUE(r) << r.text;
    EXPECT_EQ(ScratchFolder::Read(file), Text("new"));
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(dir.List(), std::set<std::string>{"file.tkw"});

    const auto fresh = dir / "fresh.tkw";
    ASSERT_TRUE(tw::WriteFileAtomically(fresh, Bytes{}));
    EXPECT_TRUE(ScratchFolder::Read(fresh).empty());
    EXPECT_EQ(ModeOf(fresh), 0644u & ~CurrentUmask());
}

// The producer's pieces arrive whole and in order, also when the kernel takes a few bytes at a time
// or interrupts a write.
TEST_F(SafeFileTest, WriterPiecesArriveInOrderDespiteShortAndInterruptedWrites) {
    const Bytes big = Pattern(200 * 1024, 7);
    Bytes expected;
    for (int i = 0; i < 20000; ++i) {
        std::string line = "line " + std::to_string(i) + "\n";
        expected.insert(expected.end(), line.begin(), line.end());
    }
    expected.insert(expected.end(), big.begin(), big.end());
    auto produce = [&](FileWriter& w) {
        for (int i = 0; i < 20000; ++i) w.Write("line " + std::to_string(i) + "\n");
        return w.Write(big);
    };

    struct Case {
        const char* name;
        size_t maxPerWrite;
        int eintrAt;
    } cases[] = {{"plain", 0, 0}, {"short writes and EINTR", 4093, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::ClearFileFaultsForTesting();
        tw::LimitWriteSizeForTesting(c.maxPerWrite);
        if (c.eintrAt > 0) tw::InjectFileFaultForTesting(FileStep::write, c.eintrAt, EINTR);
        const auto file = dir / "out.txt";
        FileResult r = tw::WriteFileAtomically(file, produce);
        ASSERT_TRUE(r) << r.text;
        EXPECT_EQ(ScratchFolder::Read(file), expected);
    }
}

// Every failure leaves an existing target byte for byte, creates no target where there was none, and
// leaves no temporary file behind; the error code tells what happened.
TEST_F(SafeFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    const Bytes oldBytes = Pattern(1000, 1);
    const Bytes newBytes = Pattern(300 * 1024, 2);  // several write calls
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool(FileWriter&)> produce;  // empty: write newBytes
        int expected;
    };
    const Case cases[] = {
        {"full disk at the first write", [] { tw::InjectFileFaultForTesting(FileStep::write, 1, ENOSPC); }, {}, ENOSPC},
        {"full disk at the third write",
         [] {
             tw::LimitWriteSizeForTesting(64 * 1024);
             tw::InjectFileFaultForTesting(FileStep::write, 3, ENOSPC);
         },
         {}, ENOSPC},
        // Stands in for a folder without write permission where the test cannot drop root's rights.
        {"temporary file refused", [] { tw::InjectFileFaultForTesting(FileStep::create, 1, EACCES); }, {}, EACCES},
        {"flush fails", [] { tw::InjectFileFaultForTesting(FileStep::fsync, 1, EIO); }, {}, EIO},
        {"rename fails", [] { tw::InjectFileFaultForTesting(FileStep::rename, 1, EROFS); }, {}, EROFS},
        {"producer gives up", [] {}, [](FileWriter& w) {
             w.Write(std::string(100000, 'x'));
             return false;
         },
         ECANCELED},
        {"producer reports its own error", [] {},
         [](FileWriter& w) {
             w.Write("partial");
             w.Fail(EBADMSG, "damaged source");
             return false;
         },
         EBADMSG},
    };
    for (const Case& c : cases) {
        for (bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (targetExists ? ", existing target" : ", new target"));
            const auto file = dir / "file.tkw";
            std::filesystem::remove(file);
            if (targetExists) ScratchFolder::Write(file, oldBytes);
            tw::ClearFileFaultsForTesting();
            c.arrange();

            FileResult r = c.produce ? tw::WriteFileAtomically(file, c.produce) : tw::WriteFileAtomically(file, newBytes);
            EXPECT_FALSE(r);
            EXPECT_EQ(r.code, c.expected) << r.text;
            EXPECT_FALSE(r.text.empty());
            if (targetExists) {
                EXPECT_EQ(ScratchFolder::Read(file), oldBytes);
                EXPECT_EQ(dir.List(), std::set<std::string>{"file.tkw"});
            } else {
                EXPECT_TRUE(dir.List().empty());
            }
        }
    }
}

TEST_F(SafeFileTest, ProducerExceptionPassesOnAndRemovesTheTemporaryFile) {
    const auto file = dir / "file.tkw";
    ScratchFolder::Write(file, Text("old"));
    auto produce = [](FileWriter& w) -> bool {
        w.Write(std::string(200000, 'y'));
        throw std::runtime_error("archive failed");
    };
    EXPECT_THROW(tw::WriteFileAtomically(file, produce), std::runtime_error);
    EXPECT_EQ(ScratchFolder::Read(file), Text("old"));
    EXPECT_EQ(dir.List(), std::set<std::string>{"file.tkw"});
}

TEST_F(SafeFileTest, MissingFolderFailsWithoutCreatingAnything) {
    for (const char* name : {"missing/file.tkw", "missing/deeper/file.tkw"}) {
        FileResult r = tw::WriteFileAtomically(dir / name, Text("x"));
        EXPECT_EQ(r.code, ENOENT) << name << ": " << r.text;
    }
    ScratchFolder::Write(dir / "plain", Text("a file, not a folder"));
    EXPECT_EQ(tw::WriteFileAtomically(dir / "plain" / "file.tkw", Text("x")).code, ENOTDIR);
    EXPECT_EQ(dir.List(), std::set<std::string>{"plain"});
}

// Real permissions: a folder without write permission, also where a link in a writable folder leads into
// it, and a read-only file. Root ignores permission bits, so as root the write runs in a child process that
// has given up root's rights.
TEST_F(SafeFileTest, ReadOnlyFolderOrFileRefusesAndKeepsTheFile) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged child must reach it
    const auto roFolder = dir / "ro-folder";
    const auto rwFolder = dir / "rw-folder";
    const auto linkFolder = dir / "link-folder";
    std::filesystem::create_directory(roFolder);
    std::filesystem::create_directory(rwFolder);
    std::filesystem::create_directory(linkFolder);
    std::filesystem::create_symlink("../ro-folder/file.tkw", linkFolder / "file.tkw");
    const Bytes oldBytes = Text("old portfolio");
    ScratchFolder::Write(roFolder / "file.tkw", oldBytes);
    ScratchFolder::Write(rwFolder / "file.tkw", oldBytes);
    ASSERT_EQ(::chmod((roFolder / "file.tkw").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(roFolder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod((rwFolder / "file.tkw").c_str(), 0444), 0);
    if (::geteuid() == 0) {
        // Writable for the child too.
        ASSERT_EQ(::chmod(rwFolder.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(linkFolder.c_str(), 0777), 0);
    }

    for (const auto& folder : {roFolder, rwFolder, linkFolder}) {
        SCOPED_TRACE(folder.filename().string());
        const auto file = folder / "file.tkw";
        int code = 0;
        if (::geteuid() != 0) {
            code = tw::WriteFileAtomically(file, Text("new")).code;
        } else {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
                ::_exit(tw::WriteFileAtomically(file, Text("new")).code & 0xFF);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 255) GTEST_SKIP() << "cannot drop root's rights here";
            code = WEXITSTATUS(status);
        }
        EXPECT_EQ(code, EACCES);
        EXPECT_EQ(ScratchFolder::Read(file), oldBytes);
        EXPECT_EQ(dir.List(folder), std::set<std::string>{"file.tkw"});
    }
    EXPECT_TRUE(std::filesystem::is_symlink(linkFolder / "file.tkw"));
}

// ---- links

// A target reached through links is replaced where the chain ends, as often as it is written; the links
// stay as they were. A relative link resolves against the folder of the link that holds it, and the
// temporary file, and any leftover of an earlier save, lie beside the file the chain ends at.
TEST_F(SafeFileTest, WritesWhereAChainOfLinksEndsAndKeepsTheLinks) {
    for (const char* folder : {"real", "a", "b"}) std::filesystem::create_directory(dir / folder);
    const auto real = dir / "real" / "file.tkw";
    ScratchFolder::Write(real, Text("old"));
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ScratchFolder::Write(dir / "real" / ".file.tkw.Leftover.tmp", Text("a save killed part way"));
    std::filesystem::create_symlink("../real/file.tkw", dir / "b" / "second");
    std::filesystem::create_symlink("../b/second", dir / "a" / "first");
    std::filesystem::create_symlink(real, dir / "absolute");

    struct Case {
        const char* through;
        const char* content;
    } cases[] = {{"a/first", "one"}, {"a/first", "two"}, {"absolute", "three"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.through) + " " + c.content);
        const FileResult r = tw::WriteFileAtomically(dir / c.through, Text(c.content));
        ASSERT_TRUE(r) << r.text;
        EXPECT_EQ(ScratchFolder::Read(real), Text(c.content));
        EXPECT_EQ(ModeOf(real), 0640u);
        EXPECT_EQ(std::filesystem::read_symlink(dir / "a" / "first"), "../b/second");
        EXPECT_EQ(std::filesystem::read_symlink(dir / "b" / "second"), "../real/file.tkw");
        EXPECT_EQ(std::filesystem::read_symlink(dir / "absolute"), real);
        EXPECT_EQ(dir.List(dir / "real"), std::set<std::string>{"file.tkw"});
        EXPECT_EQ(dir.List(dir / "a"), std::set<std::string>{"first"});
        EXPECT_EQ(dir.List(dir / "b"), std::set<std::string>{"second"});
    }
}

// A link that leads to no file fails with the system's cause and makes nothing: neither the file it names
// nor a file in its place.
TEST_F(SafeFileTest, ALinkThatLeadsToNoFileFailsAndMakesNothing) {
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink("missing/file.tkw", dir / "dangling");
    std::filesystem::create_symlink("gone.tkw", dir / "dangling-here");
    std::filesystem::create_symlink("loop-b", dir / "loop-a");
    std::filesystem::create_symlink("loop-a", dir / "loop-b");
    std::filesystem::create_symlink("folder", dir / "to-folder");
    const std::set<std::string> before = dir.List();
    struct Case {
        const char* link;
        int expected;
    } cases[] = {{"dangling", ENOENT}, {"dangling-here", ENOENT}, {"loop-a", ELOOP}, {"to-folder", EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const auto link = dir / c.link;
        const auto pointsTo = std::filesystem::read_symlink(link);
        const FileResult r = tw::WriteFileAtomically(link, Text("new"));
        EXPECT_EQ(r.code, c.expected) << r.text;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), pointsTo);
        EXPECT_EQ(dir.List(), before);
        EXPECT_TRUE(dir.List(dir / "folder").empty());
    }
}

// Files unpacked into a folder stay in it: a link there is replaced, not written through.
TEST_F(SafeFileTest, AWriteAskedToReplaceALinkLeavesWhereItLedAlone) {
    ScratchFolder::Write(dir / "elsewhere", Text("kept"));
    std::filesystem::create_symlink("elsewhere", dir / "entry");
    ASSERT_TRUE(tw::WriteFileAtomically(dir / "entry", Text("unpacked"), tw::kDefaultLockWait, tw::Links::replace));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "entry"));
    EXPECT_EQ(ScratchFolder::Read(dir / "entry"), Text("unpacked"));
    EXPECT_EQ(ScratchFolder::Read(dir / "elsewhere"), Text("kept"));
}

// ---- temporary files left behind

// A save in another process, stopped part way in its producer until the test lets it go on or kills it.
class SaveInAChild {
public:
    SaveInAChild(const std::filesystem::path& file, const Bytes& content) {
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const FileResult r = tw::WriteFileAtomically(file, [&](FileWriter& w) {
                const size_t half = content.size() / 2;
                char c = 1;
                if (!w.Write(std::span(content).first(half)) || ::write(ready[1], &c, 1) != 1) return false;
                // Until the test writes a byte (it closing the pipe gives up instead).
                return ::read(go[0], &c, 1) == 1 && w.Write(std::span(content).subspan(half));
            });
            ::_exit(r ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_go = go[1];
        char c = 0;
        if (m_pid > 0 && ::read(ready[0], &c, 1) != 1) Wait();  // ended before it was part way
        ::close(ready[0]);
    }
    SaveInAChild(const SaveInAChild&) = delete;
    SaveInAChild& operator=(const SaveInAChild&) = delete;
    ~SaveInAChild() {
        if (m_pid > 0) Kill();
        if (m_go >= 0) ::close(m_go);
    }

    bool PartWay() const { return m_pid > 0; }
    void Kill() {
        ::kill(m_pid, SIGKILL);
        Wait();
    }
    // Lets the save go on to its end; its exit status, 0 for a save that succeeded.
    int Finish() {
        const char c = 1;
        if (::write(m_go, &c, 1) != 1) return -1;
        return Wait();
    }

private:
    int Wait() {
        int status = 0;
        const bool ended = ::waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_pid = -1;
    int m_go = -1;
};

// The temporary file of a save that was killed part way goes at the next save of the same file; that of a
// save still going on in another process stays and still becomes the file. Nothing else of a like name is
// touched.
TEST_F(SafeFileTest, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse) {
    const auto file = dir / "file.tkw";
    const Bytes killedContent = Pattern(300 * 1024, 4);
    const Bytes theirs = Pattern(300 * 1024, 5);

    SaveInAChild going(file, theirs);
    ASSERT_TRUE(going.PartWay());
    const std::set<std::string> goingTemp = dir.List();
    ASSERT_EQ(goingTemp.size(), 1u);
    SaveInAChild killed(file, killedContent);
    ASSERT_TRUE(killed.PartWay());
    ASSERT_EQ(dir.List().size(), 2u);
    killed.Kill();

    // Like names that are no temporary file of this file's saves, and a link and a folder that are.
    ScratchFolder::Write(dir / "precious", Text("precious"));
    const std::set<std::string> decoys = {".file.tkw.ABCDEFG.tmp",  ".file.tkw.ABCDEFGHI.tmp", ".file.tkw.ABC-EFGH.tmp",
                                          "file.tkw.ABCDEFGH.tmp",   ".file.tkw.ABCDEFGH.tmp~", ".other.tkw.ABCDEFGH.tmp",
                                          ".file.tkwx.ABCDEFGH.tmp", ".file.tk.ABCDEFGH.tmp"};
    for (const std::string& name : decoys) ScratchFolder::Write(dir / name, Text("not a leftover"));
    std::filesystem::create_symlink("precious", dir / ".file.tkw.LinkLink.tmp");
    std::filesystem::create_directory(dir / ".file.tkw.FolderAB.tmp");

    const FileResult r = tw::WriteFileAtomically(file, Text("mine"));
    ASSERT_TRUE(r) << r.text;
    std::set<std::string> expected = decoys;
    expected.insert({"precious", ".file.tkw.LinkLink.tmp", ".file.tkw.FolderAB.tmp", "file.tkw"});
    expected.insert(goingTemp.begin(), goingTemp.end());
    EXPECT_EQ(dir.List(), expected);
    EXPECT_EQ(ScratchFolder::Read(file), Text("mine"));
    EXPECT_EQ(ScratchFolder::Read(dir / "precious"), Text("precious"));

    EXPECT_EQ(going.Finish(), 0);
    EXPECT_EQ(ScratchFolder::Read(file), theirs);
    for (const std::string& name : goingTemp) expected.erase(name);
    EXPECT_EQ(dir.List(), expected);
}

// Another save looks for leftovers at the moments a save's temporary file is most easily taken for one: just
// made, before its lock, and complete, before its rename. Neither save loses its file to the other.
TEST_F(SafeFileTest, ASaveInProgressIsNeverTakenForALeftover) {
    for (tw::FileMoment moment : {tw::FileMoment::tempMade, tw::FileMoment::beforeRename}) {
        SCOPED_TRACE(moment == tw::FileMoment::tempMade ? "just made" : "before its rename");
        const auto file = dir / "new.tkw";
        std::filesystem::remove(file);
        FileResult other;
        tw::AtFileMomentForTesting(moment, [&] { other = tw::WriteFileAtomically(file, Text("other")); });
        const FileResult mine = tw::WriteFileAtomically(file, Text("mine"));
        EXPECT_TRUE(mine) << mine.text;
        EXPECT_TRUE(other) << other.text;
        EXPECT_EQ(ScratchFolder::Read(file), Text("mine"));
        EXPECT_EQ(dir.List(), std::set<std::string>{"new.tkw"});
    }
}

TEST_F(SafeFileTest, LocksKeepWritersAndReadersApart) {
    const auto file = dir / "file.tkw";
    ScratchFolder::Write(file, Text("old"));
    {
        int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_SH), 0);  // someone is reading
        FileResult r = tw::WriteFileAtomically(file, Text("new"), std::chrono::milliseconds(20));
        EXPECT_EQ(r.code, EWOULDBLOCK) << r.text;
        EXPECT_EQ(ScratchFolder::Read(file), Text("old"));
        ::close(fd);
    }
    {
        int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // someone is writing in place
        Bytes out;
        EXPECT_EQ(tw::ReadWholeFile(file, out, tw::kDefaultMaxFileSize, std::chrono::milliseconds(20)).code,
                  EWOULDBLOCK);
        ::close(fd);
    }
    EXPECT_TRUE(tw::WriteFileAtomically(file, Text("new")));
    EXPECT_EQ(ScratchFolder::Read(file), Text("new"));
}

TEST_F(SafeFileTest, ConcurrentReaderNeverSeesAHalfWrittenFile) {
    const auto file = dir / "file.tkw";
    const Bytes a(128 * 1024, 'a');
    const Bytes b(200 * 1024, 'b');
    ASSERT_TRUE(tw::WriteFileAtomically(file, a));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        Bytes got;
        while (!done.load()) {
            FileResult r = tw::ReadWholeFile(file, got);
            if (!r || !(got == a || got == b)) ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 100; ++i) {
        // Small pieces make many write calls, so a reader of a file in progress would notice.
        const Bytes& content = i % 2 == 0 ? b : a;
        FileResult r = tw::WriteFileAtomically(file, [&](FileWriter& w) {
            for (size_t off = 0; off < content.size(); off += 1000) {
                w.Write(std::span(content).subspan(off, std::min<size_t>(1000, content.size() - off)));
            }
            return !w.failed();
        });
        ASSERT_TRUE(r) << r.text;
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(SafeFileTest, ReadWholeFileChecksKindAndSize) {
    const Bytes content = Pattern(5000, 3);
    ScratchFolder::Write(dir / "data", content);
    ScratchFolder::Write(dir / "empty", {});
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    struct Case {
        const char* name;
        uint64_t maxSize;
        int expected;
        size_t size;
    } cases[] = {
        {"data", tw::kDefaultMaxFileSize, 0, 5000}, {"data", 5000, 0, 5000}, {"data", 4999, EFBIG, 0},
        {"empty", 0, 0, 0},     {"missing", 100, ENOENT, 0},     {"folder", 100, EISDIR, 0},
        {"pipe", 100, EINVAL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.maxSize));
        Bytes out{1, 2, 3};
        FileResult r = tw::ReadWholeFile(dir / c.name, out, c.maxSize);
        EXPECT_EQ(r.code, c.expected) << r.text;
        EXPECT_EQ(out.size(), c.size);
        if (r && c.size > 0) {
            EXPECT_EQ(out, content);
        }
        // Reading on a thread of its own refuses the same files before it starts one.
        std::unique_ptr<tw::ArrivingBytes> arriving;
        r = tw::StartReadingWholeFile(dir / c.name, arriving, c.maxSize);
        EXPECT_EQ(r.code, c.expected) << r.text;
        EXPECT_EQ(arriving != nullptr, c.expected == 0);
        if (arriving) {
            EXPECT_EQ(arriving->Finish(), "");
            EXPECT_EQ(Bytes(arriving->Span().begin(), arriving->Span().end()), c.size > 0 ? content : Bytes{});
        }
    }
}

// A file of several reading steps arrives whole and in order, and a reader that waits for any part of
// it gets at least that part.
TEST_F(SafeFileTest, AFileReadOnItsOwnThreadArrivesInOrder) {
    const Bytes content = Pattern(5 * 1024 * 1024 + 123, 9);
    const auto file = dir / "big";
    ScratchFolder::Write(file, content);
    std::unique_ptr<tw::ArrivingBytes> arriving;
    ASSERT_TRUE(tw::StartReadingWholeFile(file, arriving));
    ASSERT_EQ(arriving->Size(), content.size());
    for (size_t end : {size_t{1}, size_t{3} << 20, content.size()}) {
        EXPECT_GE(arriving->WaitFor(end), end);
        EXPECT_EQ(std::memcmp(arriving->Span().data(), content.data(), end), 0) << end;
    }
    EXPECT_EQ(arriving->Finish(), "");
    EXPECT_EQ(arriving->Arrived(), content.size());
    // Waiting for more than the file holds returns once the reading has ended.
    EXPECT_EQ(arriving->WaitFor(content.size() + 1), content.size());
    EXPECT_EQ(Bytes(arriving->Span().begin(), arriving->Span().end()), content);
}

}  // namespace
