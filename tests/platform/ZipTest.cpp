/*
 * Tests the zip functions in tw: packing one entry, telling archives from other bytes, unpacking
 * the first entry in memory or on a thread of its own, unpacking one named entry into a file, and
 * unpacking a whole archive into a folder. Archives come either from ZipSingleEntry or from
 * BuildZip over RawEntry values, whose header fields the tests alter to forge damage. Good results
 * are checked against the packed data, against minizip reading the written file, and, where
 * python3 can be found, against its zipfile module. Failures are checked by error text or errno
 * code, and by what is left on disk afterwards.
 */
#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Zip.h"
#include "support/ScratchFolder.h"
#include "support/TestBytes.h"
#include "support/TestZip.h"

using tw::test::ScratchFolder;
using tw::test::Bytes;
using tw::test::Pattern;
using tw::test::Text;
using tw::test::RawEntry;
using tw::test::Stored;
using tw::test::Deflated;
using tw::test::BuildZip;

namespace {


// Steps seven characters at a time through the word list, wrapping by modulo, until n bytes are
// made. The index pattern repeats after at most words.size() steps, so the text is highly
// repetitive and Deflate shrinks it well. n of 0 gives an empty block.
Bytes Prose(size_t n) {
    static const std::string words = "portfolio quotation transaction item price share fund bond ";
    Bytes b;
    for (size_t i = 0; b.size() < n; i += 7) b.push_back(static_cast<uint8_t>(words[i % words.size()]));
    return b;
}

// One entry as minizip reports it; bit 0 of flags is the zip encryption bit, which the round-trip
// test expects to be clear.
struct Listed {
    std::string name;
    unsigned long method;
    unsigned long flags;
};

// What an independent reader (minizip straight from the file) finds in a zip file.
std::vector<Listed> ListWithMinizip(const std::filesystem::path& file) {
    // An archive minizip cannot open yields an empty list, and reading stops at the first entry
    // whose header fails. Either way the count check in the caller fails instead of crashing.
    std::vector<Listed> entries;
    unzFile uf = unzOpen64(file.c_str());
    if (uf == nullptr) return entries;
    for (int r = unzGoToFirstFile(uf); r == UNZ_OK; r = unzGoToNextFile(uf)) {
        unz_file_info64 info{};
        char name[512] = {};
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        entries.push_back({name, info.compression_method, info.flag});
    }
    unzClose(uf);
    return entries;
}

// Yields nothing when popen fails or the command exits non-zero, so a failing python script stops
// the test at the ASSERT rather than showing up as a text mismatch.
std::optional<std::string> RunCommand(const std::string& command) {
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return std::nullopt;
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    if (::pclose(p) != 0) return std::nullopt;
    return out;
}

TEST(ZipTest, SingleEntryRoundTripsAndOthersReadOneDeflatedEntry) {
    ScratchFolder dir;
    // The sizes cover an empty entry, one byte, 200 KiB of pattern and 1 MiB of prose.
    const Bytes cases[] = {{}, Text("x"), Pattern(200 * 1024, 5), Prose(1024 * 1024)};
    std::string files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Bytes& data = cases[i];
        SCOPED_TRACE(data.size());
        Bytes zip;
        std::string error;
        ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", data, zip, &error)) << error;
        EXPECT_TRUE(tw::IsZipArchive(zip));
        // The limit passed is exactly the entry's size, so an entry that just reaches the limit
        // must still unpack.
        std::optional<Bytes> back = tw::UnzipFirstEntry(zip, data.size(), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, data);

        // Every written archive is named in one string so that python checks them all in a single
        // run.
        const auto file = dir / ("case" + std::to_string(i) + ".zip");
        ScratchFolder::Write(file, zip);
        files += " " + file.string();
        std::vector<Listed> listed = ListWithMinizip(file);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].name, "portfolio.tkw");
        // Z_DEFLATED is zlib's constant 8, the same number python prints as compress_type below.
        EXPECT_EQ(listed[0].method, unsigned(Z_DEFLATED));
        EXPECT_EQ(listed[0].flags & 1, 0u);  // no password
    }
    // A third reader, where the machine has one: names, a CRC test of every entry, and the method.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        std::optional<std::string> out = RunCommand(
            "python3 -c 'import sys,zipfile\n"
            "for f in sys.argv[1:]:\n"
            " z=zipfile.ZipFile(f); print(z.namelist(), z.testzip(), z.infolist()[0].compress_type)'" + files);
        ASSERT_TRUE(out);
        std::string expected;
        // zipfile's testzip returns None when every entry's CRC matches.
        for (size_t i = 0; i < std::size(cases); ++i) expected += "['portfolio.tkw'] None 8\n";
        EXPECT_EQ(*out, expected);
    }
}

TEST(ZipTest, ZipSingleEntryRefusesNamesItCannotStore) {
    // The output starts non-empty so that the check below shows a refused name also empties it.
    Bytes zip{1};
    // The second name is three bytes with a NUL in the middle; the explicit length keeps the NUL
    // inside the view.
    for (std::string_view name : {std::string_view(""), std::string_view("a\0b", 3)}) {
        EXPECT_FALSE(tw::ZipSingleEntry(name, Text("data"), zip));
        EXPECT_TRUE(zip.empty());
    }
}

TEST(ZipTest, FirstEntryIsTakenWhateverItsNameAndTheEntriesAfterIt) {
    const Bytes first = Prose(5000), second = Text("second entry");
    struct Case {
        const char* name;
        std::vector<RawEntry> entries;
    } cases[] = {
        {"one entry of another name", {Deflated("other.bin", first)}},
        {"two entries", {Deflated("a.txt", first), Deflated("portfolio.tkw", second)}},
        {"stored first entry in a folder", {Stored("x/y.dat", first), Stored("portfolio.tkw", second)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The limit of 1 MiB is far above the 5000 bytes expected, so only the choice of entry
        // decides the result.
        std::optional<Bytes> got = tw::UnzipFirstEntry(BuildZip(c.entries), 1 << 20, &error);
        ASSERT_TRUE(got) << error;
        EXPECT_EQ(*got, first);
    }
}

TEST(ZipTest, BytesThatAreNoZipArchiveAreRecognised) {
    // Starts with the local file header signature, then 196 bytes of filler. The 22 zero bytes
    // have the length of an empty end-of-central-directory record but lack its signature.
    Bytes pkJunk = Text("PK\x03\x04");
    pkJunk.resize(200, 0x55);
    const Bytes cases[] = {{}, Text("hello"), pkJunk, Bytes(22, 0), Pattern(4096, 9)};
    for (const Bytes& data : cases) {
        SCOPED_TRACE(data.size());
        EXPECT_FALSE(tw::IsZipArchive(data));
        std::string error;
        EXPECT_FALSE(tw::UnzipFirstEntry(data, 1 << 20, &error));
        EXPECT_EQ(error, "not a zip archive");
    }
    // An archive without entries has nothing to unpack.
    EXPECT_FALSE(tw::UnzipFirstEntry(BuildZip({}), 1 << 20));
}

// Damage anywhere never crashes and never yields other data than was packed: either the entry comes back
// exactly or the archive is reported as not unpackable.
TEST(ZipTest, DamagedArchivesNeverYieldWrongData) {
    const Bytes data = Pattern(3000, 11);
    Bytes zip;
    ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", data, zip));

    // Every prefix shorter than the archive, from zero bytes up, must be refused.
    for (size_t n = 0; n < zip.size(); ++n) {
        Bytes cut(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(tw::UnzipFirstEntry(cut, 1 << 20)) << "cut to " << n;
    }
    size_t refused = 0;
    // Each byte in turn is XORed with 0xA5. A flip may land in a field the reader does not rely on
    // and still unpack, but then the result must equal the original data.
    for (size_t i = 0; i < zip.size(); ++i) {
        Bytes bad = zip;
        bad[i] ^= 0xA5;
        std::optional<Bytes> got = tw::UnzipFirstEntry(bad, 1 << 20);
        if (got) {
            EXPECT_EQ(*got, data) << "flip at " << i;
        } else {
            ++refused;
        }
    }
    // More than 1500 of the flips, half of the 3000 data bytes, must be refused outright.
    EXPECT_GT(refused, data.size() / 2);
    // A flip in the middle of the compressed data is always caught.
    Bytes bad = zip;
    // A local file header is 30 fixed bytes followed by the name, here 13 bytes for
    // "portfolio.tkw". The offset therefore lands 1500 bytes into the entry's data, assuming the
    // writer adds no extra field.
    bad[30 + 13 + 1500] ^= 0x01;
    std::string error;
    EXPECT_FALSE(tw::UnzipFirstEntry(bad, 1 << 20, &error));
    EXPECT_FALSE(error.empty());
}

// Unpacking on a thread of its own: the entry arrives whole and the archive's block is taken over; a
// header that fails its checks leaves the block with the caller; data that proves wrong only once it
// has all been inflated (its CRC) is reported when the unpacking finishes.
TEST(ZipTest, AnEntryUnpackedOnItsOwnThreadArrivesOrIsReported) {
    // A little over 3 MiB, so that half of it arrives while the thread is still working.
    const Bytes data = Prose(3 * 1024 * 1024 + 17);
    Bytes zip;
    ASSERT_TRUE(tw::ZipSingleEntry("portfolio.tkw", data, zip));
    // StartUnzippingFirstEntry works on a ByteBlock, so each case copies the archive into a fresh
    // one.
    const auto block = [](const Bytes& b) {
        tw::ByteBlock out(b.size());
        std::memcpy(out.data(), b.data(), b.size());
        return out;
    };
    {
        tw::ByteBlock packed = block(zip);
        std::unique_ptr<tw::ArrivingBytes> entry;
        std::string error;
        ASSERT_TRUE(tw::StartUnzippingFirstEntry(packed, data.size(), entry, &error)) << error;
        // On success the block is taken over and the caller's variable is left empty.
        EXPECT_TRUE(packed.empty());
        EXPECT_GE(entry->WaitFor(data.size() / 2), data.size() / 2);
        // Finish waits for the thread and returns an empty string when the entry came out whole.
        EXPECT_EQ(entry->Finish(), "");
        EXPECT_EQ(Bytes(entry->Span().begin(), entry->Span().end()), data);
    }
    {
        tw::ByteBlock packed = block(zip);
        std::unique_ptr<tw::ArrivingBytes> entry;
        std::string error;
        // A limit one byte below the entry's size is refused from the header alone. The block
        // stays with the caller at full size and no ArrivingBytes is made.
        EXPECT_FALSE(tw::StartUnzippingFirstEntry(packed, data.size() - 1, entry, &error));
        EXPECT_NE(error.find("more than the limit"), std::string::npos) << error;
        EXPECT_EQ(packed.size(), zip.size());
        EXPECT_EQ(entry, nullptr);
    }
    {
        RawEntry e = Deflated("p", data);
        // A CRC can only be checked once everything is inflated, so the start succeeds and only
        // Finish reports the error.
        e.crc ^= 1;
        tw::ByteBlock packed = block(BuildZip({e}));
        std::unique_ptr<tw::ArrivingBytes> entry;
        ASSERT_TRUE(tw::StartUnzippingFirstEntry(packed, data.size(), entry));
        EXPECT_EQ(entry->Finish(), "the entry's CRC is wrong");
    }
}

// Forged headers are refused, those that claim absurd sizes before anything is allocated for them.
TEST(ZipTest, ForgedHeadersAreRefused) {
    const Bytes data = Prose(10000);
    // Takes the entry by value, applies the change and returns the copy, so every case starts from
    // an untouched Deflated or Stored entry.
    auto with = [&](RawEntry e, auto change) {
        change(e);
        return e;
    };
    struct Case {
        const char* name;
        RawEntry entry;
        size_t maxSize;
        const char* reason;
    };
    // The 0xFFFFFFF0 size is paired with the largest possible limit, so only Deflate's maximum
    // ratio can reject it. A declared size that is too large ends early, while one that is too
    // small fails the CRC. A compressed size of 0x7FFFFFFF points past the end of the archive.
    const Case cases[] = {
        {"wrong CRC, deflated", with(Deflated("p", data), [](RawEntry& e) { e.crc ^= 1; }), 1 << 20, "CRC"},
        {"wrong CRC, stored", with(Stored("p", data), [](RawEntry& e) { e.crc ^= 0x80000000u; }), 1 << 20, "CRC"},
        {"size beyond Deflate's ratio", with(Deflated("p", data), [](RawEntry& e) { e.size = 0xFFFFFFF0u; }),
         std::numeric_limits<size_t>::max(), "more than Deflate can produce"},
        {"size beyond the caller's limit", Deflated("p", data), data.size() - 1, "more than the limit"},
        {"size larger than the data", with(Deflated("p", data), [](RawEntry& e) { e.size += 100; }), 1 << 20,
         "ends early"},
        {"size smaller than the data", with(Deflated("p", data), [](RawEntry& e) { e.size -= 100; }), 1 << 20,
         "CRC"},
        {"stored sizes differ", with(Stored("p", data), [](RawEntry& e) { e.size += 1; }), 1 << 20, "sizes differ"},
        {"compressed size beyond the archive",
         with(Deflated("p", data), [](RawEntry& e) { e.compressedSize = 0x7FFFFFFF; }), 1 << 20, "compressed bytes"},
        {"encrypted", with(Deflated("p", data), [](RawEntry& e) { e.flags |= 1; }), 1 << 20, "encrypted"},
        {"unknown method", with(Stored("p", data), [](RawEntry& e) { e.method = 12; }), 1 << 20, "method 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(tw::UnzipFirstEntry(BuildZip({c.entry}), c.maxSize, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A caller that knows what its entries pack to refuses a higher ratio before inflating anything.
TEST(ZipTest, RatioBeyondTheCallersBoundIsRefused) {
    // 1 MiB of zeros compresses far beyond 256 to 1, which makes it the case a caller's ratio
    // bound must catch.
    const Bytes zeros(1 << 20, 0);
    const Bytes zip = BuildZip({Deflated("p", zeros)});
    std::string error;
    EXPECT_FALSE(tw::UnzipFirstEntry(zip, zeros.size(), &error, 256));
    EXPECT_NE(error.find("more than 256 times as many"), std::string::npos) << error;
    // With no ratio argument, only Deflate's own maximum ratio applies, and the zeros stay within
    // it.
    EXPECT_EQ(tw::UnzipFirstEntry(zip, zeros.size(), &error), zeros);  // Deflate's own bound takes it
    const Bytes prose = Prose(10000);
    // Prose packs well below 256 to 1, so the same bound lets it through.
    EXPECT_EQ(tw::UnzipFirstEntry(BuildZip({Deflated("p", prose)}), prose.size(), &error, 256), prose);
}

TEST(ZipTest, EntryNamesThatLeaveTheirFolderAreRefused) {
    ScratchFolder dir;
    const std::string absolute = (dir / "abs-evil").string();
    // Covers parent-folder escapes, an absolute path inside the scratch folder, backslashes, a
    // folder name ending in a slash, a leading "./" and a doubled slash.
    const std::string names[] = {"../evil", "a/../../evil", absolute, "..\\evil", "a\\b", "dir/", "./evil", "a//b"};
    std::vector<RawEntry> entries;
    for (const std::string& n : names) entries.push_back(Stored(n, Text("payload")));
    const auto zipFile = dir / "pkg.zip";
    ScratchFolder::Write(zipFile, BuildZip(entries));
    const auto target = dir / "out" / "TKW";

    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(tw::IsSafeEntryName(n));
        tw::FileResult r = tw::UnzipEntryToFile(zipFile, n, target, 1 << 20);
        // Every such name is refused with EINVAL by the file unpacker as well as by the check
        // itself.
        EXPECT_EQ(r.code, EINVAL) << r.text;
    }
    EXPECT_FALSE(tw::IsSafeEntryName(""));
    EXPECT_FALSE(tw::IsSafeEntryName(std::string_view("a\0b", 3)));
    // Only the archive is left, so no refused name created the target folders or any file.
    EXPECT_EQ(dir.List(), std::set<std::string>{"pkg.zip"});

    // Dots are refused only as a whole path component; ".." inside a longer component is allowed.
    for (const char* fine : {"setup.exe", "bin/tool", "..a", "a..b/c"}) EXPECT_TRUE(tw::IsSafeEntryName(fine)) << fine;
}

TEST(ZipTest, EntryIsFoundIgnoringCaseAndUnpackedIntoNewFolders) {
    ScratchFolder dir;
    const Bytes setup = Pattern(300 * 1024, 21), tool = Prose(7000);
    const auto zipFile = dir / "TKW.zip";
    ScratchFolder::Write(zipFile, BuildZip({Stored("readme.txt", Text("read me")), Deflated("SETUP.EXE", setup),
                                            Deflated("bin/tool", tool)}));
    const auto target = dir / "tmp" / "TKW";

    // The file takes the name asked for, whatever the case of the stored name.
    tw::FileResult r = tw::UnzipEntryToFile(zipFile, "setup.exe", target, 1 << 20);
    ASSERT_TRUE(r) << r.text;
    EXPECT_EQ(ScratchFolder::Read(target / "setup.exe"), setup);
    // The missing "bin" folder under the target is created on the way.
    r = tw::UnzipEntryToFile(zipFile, "bin/tool", target, 1 << 20);
    ASSERT_TRUE(r) << r.text;
    EXPECT_EQ(ScratchFolder::Read(target / "bin" / "tool"), tool);
    // Unpacking again replaces the file.
    ScratchFolder::Write(target / "setup.exe", Text("stale"));
    ASSERT_TRUE(tw::UnzipEntryToFile(zipFile, "setup.exe", target, 1 << 20));
    EXPECT_EQ(ScratchFolder::Read(target / "setup.exe"), setup);
    EXPECT_EQ(dir.List(target), (std::set<std::string>{"bin", "setup.exe"}));
}

TEST(ZipTest, UnpackingIntoAFileFailsCleanly) {
    ScratchFolder dir;
    const Bytes data = Prose(20000);
    const auto good = dir / "good.zip";
    const auto badCrc = dir / "bad-crc.zip";
    const auto notZip = dir / "not.zip";
    ScratchFolder::Write(good, BuildZip({Deflated("setup.exe", data)}));
    RawEntry forged = Deflated("setup.exe", data);
    forged.crc ^= 1;
    ScratchFolder::Write(badCrc, BuildZip({forged}));
    ScratchFolder::Write(notZip, Text("plain text"));
    // The target holds an earlier setup.exe, which every failing case must leave unchanged, with
    // nothing else added beside it.
    const auto target = dir / "TKW";
    std::filesystem::create_directory(target);
    ScratchFolder::Write(target / "setup.exe", Text("previous"));

    struct Case {
        const char* name;
        std::filesystem::path zip;
        const char* entry;
        uint64_t maxSize;
        int expected;
    } cases[] = {
        {"missing zip file", dir / "missing.zip", "setup.exe", 1 << 20, ENOENT},
        {"no zip archive", notZip, "setup.exe", 1 << 20, EINVAL},
        {"missing entry", good, "install.exe", 1 << 20, ENOENT},
        {"entry over the limit", good, "setup.exe", 1000, EFBIG},
        {"wrong CRC", badCrc, "setup.exe", 1 << 20, EBADMSG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected codes are ENOENT for a missing archive or entry, EINVAL for bytes that are
        // no archive, EFBIG for an entry over the limit and EBADMSG for a CRC mismatch.
        tw::FileResult r = tw::UnzipEntryToFile(c.zip, c.entry, target, c.maxSize);
        EXPECT_EQ(r.code, c.expected) << r.text;
        EXPECT_EQ(ScratchFolder::Read(target / "setup.exe"), Text("previous"));
        EXPECT_EQ(dir.List(target), std::set<std::string>{"setup.exe"});
    }
}

TEST(ZipTest, WholeArchiveIsUnpackedIntoNewPrivateFiles) {
    ScratchFolder dir;
    const Bytes setup = Pattern(200 * 1024, 5), tool = Prose(7000);
    // "lib/" is a folder entry, so it is missing from the returned names, which list only the
    // files written, in archive order.
    const Bytes zip = BuildZip({Deflated("setup.exe", setup), Stored("lib/", {}), Deflated("lib/sub/tool", tool)});
    std::vector<std::string> names;
    const tw::FileResult r = tw::UnzipAllToFolder(zip, dir.path(), 1 << 20, 10, &names);
    ASSERT_TRUE(r) << r.text;
    EXPECT_EQ(names, (std::vector<std::string>{"setup.exe", "lib/sub/tool"}));
    EXPECT_EQ(ScratchFolder::Read(dir / "setup.exe"), setup);
    EXPECT_EQ(ScratchFolder::Read(dir / "lib" / "sub" / "tool"), tool);
    // Written files are readable only by their owner (0600), and created folders are 0700.
    EXPECT_EQ(std::filesystem::status(dir / "setup.exe").permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(std::filesystem::status(dir / "lib" / "sub").permissions(), std::filesystem::perms(0700));
}

// Whatever is wrong with an archive, nothing of it is written, and nothing outside the folder is touched.
TEST(ZipTest, WholeArchiveWithABadEntryWritesNothing) {
    ScratchFolder dir;
    const auto target = dir / "out";
    std::filesystem::create_directory(target);
    const Bytes data = Text("payload");
    struct Case {
        const char* what;
        Bytes zip;
        uint64_t maxTotal;
        size_t maxEntries;
        int expected;
    } cases[] = {
        {"name with ..", BuildZip({Stored("setup.exe", data), Stored("lib/../../evil", data)}), 1 << 20, 10, EINVAL},
        {"absolute name", BuildZip({Stored("setup.exe", data), Stored((dir / "evil").string(), data)}), 1 << 20, 10,
         EINVAL},
        {"too many entries", BuildZip({Stored("a", data), Stored("b", data), Stored("c", data)}), 1 << 20, 2, EFBIG},
        {"too many bytes", BuildZip({Stored("a", Prose(600)), Stored("b", Prose(600))}), 1000, 10, EFBIG},
        {"no zip archive", Text("plain text"), 1 << 20, 10, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tw::FileResult r = tw::UnzipAllToFolder(c.zip, target, c.maxTotal, c.maxEntries);
        EXPECT_EQ(r.code, c.expected) << r.text;
        EXPECT_TRUE(dir.List(target).empty());
        EXPECT_EQ(dir.List(), std::set<std::string>{"out"});
    }
}

TEST(ZipTest, WholeArchiveNeverWritesThroughALinkOrOverAFile) {
    ScratchFolder dir;
    const auto target = dir / "out";
    std::filesystem::create_directory(target);
    ScratchFolder::Write(dir / "victim", Text("keep"));
    // A link placed where setup.exe would go makes the unpacking fail with EEXIST instead of
    // writing through it to the victim.
    std::filesystem::create_symlink(dir / "victim", target / "setup.exe");
    tw::FileResult r = tw::UnzipAllToFolder(BuildZip({Stored("setup.exe", Text("evil"))}), target, 1 << 20, 10);
    EXPECT_EQ(r.code, EEXIST) << r.text;
    EXPECT_EQ(ScratchFolder::Read(dir / "victim"), Text("keep"));

    // A folder link named lib points back at the scratch folder; unpacking must neither follow it
    // nor create victim2 there.
    std::filesystem::create_directory_symlink(dir.path(), target / "lib");
    r = tw::UnzipAllToFolder(BuildZip({Stored("lib/victim2", Text("evil"))}), target, 1 << 20, 10);
    EXPECT_FALSE(r);
    EXPECT_FALSE(std::filesystem::exists(dir / "victim2"));

    // "A/../a" is refused as a name containing ".." before its collision with "a" matters.
    r = tw::UnzipAllToFolder(BuildZip({Stored("a", Text("1")), Stored("A/../a", Text("2"))}), target, 1 << 20, 10);
    EXPECT_EQ(r.code, EINVAL);
    // Two entries with the same name give EEXIST, since the second would write over the first.
    r = tw::UnzipAllToFolder(BuildZip({Stored("twice", Text("1")), Stored("twice", Text("2"))}), target, 1 << 20, 10);
    EXPECT_EQ(r.code, EEXIST);
}

}  // namespace
