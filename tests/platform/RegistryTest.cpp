/*
 * Tests RegistryStore, a settings store kept as REGEDIT4 text in one file, together with RegPath
 * validation, RegistryBatch for applying many changes in one write, the process-wide store chosen
 * from the environment, and the tw-regedit tool that merges and prints scripts. RegistryTest gives
 * each test a scratch folder and a store on cfg/registry.reg inside it; further stores and a
 * forked process open the same file to check that writers see each other's changes.
 * RegeditToolTest runs the built tool with TICKWISE_REGISTRY pointing at that file, so the tool
 * and the test's store share data.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RegFormat.h"
#include "platform/Registry.h"
#include "support/ScratchFolder.h"
#include "support/ToolRunner.h"

using tw::RegistryError;
using tw::RegistryStore;
using tw::RegPath;
using tw::test::FileExists;
using tw::test::ReadFileText;
using tw::test::ScratchFolder;
using tw::test::WriteFileText;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    std::string RegFile() const { return m_dir.File("cfg/registry.reg"); }
    RegistryStore& Store() { return m_store; }

    ScratchFolder m_dir;
    // m_dir is declared before m_store, so the folder exists when m_store's initialiser calls
    // RegFile.
    RegistryStore m_store{RegFile()};
};

// The root key that every other path hangs below; in the file it is the first key line, written
// even when it has no values.
const RegPath kRoot = RegPath::Root();

TEST_F(RegistryTest, MissingValuesGiveDefaults) {
    const RegPath key = kRoot.Child("GeneralOptions");
    uint32_t dw = 7;
    std::string text = "unchanged";
    std::vector<uint8_t> bytes{1};
    // A missing value returns false and leaves the output argument untouched, while GetInt and
    // GetStringOr return the default passed in.
    EXPECT_FALSE(Store().GetDword(key, "Nothing", dw));
    EXPECT_FALSE(Store().GetString(key, "Nothing", text));
    EXPECT_FALSE(Store().GetBinary(key, "Nothing", bytes));
    EXPECT_EQ(dw, 7u);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(Store().GetInt(key, "Nothing", 42), 42);
    EXPECT_EQ(Store().GetStringOr(key, "Nothing", "dflt"), "dflt");
    EXPECT_FALSE(Store().KeyExists(key));
    EXPECT_TRUE(Store().EnumSubKeys(kRoot).empty());
    EXPECT_FALSE(FileExists(RegFile())) << "reading must not create the file";

    // A value of another type reads as missing.
    ASSERT_TRUE(Store().SetString(key, "Text", "12"));
    // GetInt reads only dword values, so the string "12" is not parsed and the default 5 comes
    // back.
    EXPECT_EQ(Store().GetInt(key, "Text", 5), 5);
    EXPECT_FALSE(Store().GetBinary(key, "Text", bytes));
    ASSERT_TRUE(Store().SetDword(key, "Number", 0xFFFFFFFFu));
    EXPECT_EQ(Store().GetStringOr(key, "Number", "d"), "d");
    // 0xFFFFFFFF is returned by GetInt as a signed int, so it reads as -1.
    EXPECT_EQ(Store().GetInt(key, "Number", 5), -1);
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile) {
    const RegPath key = kRoot.Child("Values");
    // The texts cover quotes, backslashes, UTF-8, CR, LF and tab; the last one embeds what looks
    // like a key line and a value line, which must stay inside the string and create no key.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "say \"hi\"",
        "C:\\dir\\",
        "\\\"",
        "B\xC3\xB6rse \xE2\x82\xAC 100",
        "line1\nline2",
        "crlf\r\n",
        "tab\there",
        "x\"\n[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Evil]\n\"Injected\"=\"1",
    };
    // Dwords at both ends of the range and around the sign bit, so sign extension or truncation
    // would show after a reload.
    const std::vector<uint32_t> dwords = {0, 10, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // Blobs include an empty one, a single zero byte and 300 bytes.
    const std::vector<std::vector<uint8_t>> blobs = {{}, {0}, {0x01, 0xAB, 0xFF}, std::vector<uint8_t>(300, 0x5A)};
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(Store().SetString(key, "s" + std::to_string(i), texts[i]));
    for (size_t i = 0; i < dwords.size(); ++i) ASSERT_TRUE(Store().SetDword(key, "d" + std::to_string(i), dwords[i]));
    for (size_t i = 0; i < blobs.size(); ++i) ASSERT_TRUE(Store().SetBinary(key, "b" + std::to_string(i), blobs[i]));

    // A fresh store knows only what is in the file, so the writing store and the fresh one must
    // both return the same values.
    const RegistryStore fresh(RegFile());
    for (const RegistryStore* s : {static_cast<const RegistryStore*>(&Store()), &fresh}) {
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string out;
            ASSERT_TRUE(s->GetString(key, "s" + std::to_string(i), out)) << i;
            EXPECT_EQ(out, texts[i]) << i;
        }
        for (size_t i = 0; i < dwords.size(); ++i) {
            uint32_t out = 0;
            ASSERT_TRUE(s->GetDword(key, "d" + std::to_string(i), out)) << i;
            EXPECT_EQ(out, dwords[i]) << i;
        }
        for (size_t i = 0; i < blobs.size(); ++i) {
            std::vector<uint8_t> out;
            ASSERT_TRUE(s->GetBinary(key, "b" + std::to_string(i), out)) << i;
            EXPECT_EQ(out, blobs[i]) << i;
        }
        EXPECT_EQ(s->EnumSubKeys(kRoot), std::vector<std::string>{"Values"}) << "a value text made a key";
        EXPECT_EQ(s->EnumValues(key).size(), texts.size() + dwords.size() + blobs.size());
    }
}

// The whole file text is compared: keys in creation order, escaped quotes and backslashes in plain
// strings, a string with a newline written as hex(1) bytes ending in 00, and the second SetDword
// replacing 10 with 11, shown as 0000000b under the first spelling "Count".
TEST_F(RegistryTest, FileIsRegedit4Text) {
    const RegPath a = kRoot.Child("A");
    ASSERT_TRUE(Store().SetDword(a, "Count", 10));
    ASSERT_TRUE(Store().SetString(a, "Name", "say \"hi\" C:\\x"));
    ASSERT_TRUE(Store().SetBinary(a, "Data", {0x00, 0xFF}));
    ASSERT_TRUE(Store().SetString(a.Child("B"), "Text", "a\nb"));
    ASSERT_TRUE(Store().SetDword(a, "count", 11));  // names ignore case; the first spelling stays
    EXPECT_EQ(ReadFileText(RegFile()),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\A]\n"
              "\"Count\"=dword:0000000b\n"
              "\"Name\"=\"say \\\"hi\\\" C:\\\\x\"\n"
              "\"Data\"=hex:00,ff\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\A\\B]\n"
              "\"Text\"=hex(1):61,0a,62,00\n"
              "\n");
}

// Reads see the file as it is now, so a value that another store on the same path changes or
// deletes is noticed without reopening.
TEST_F(RegistryTest, SeesWhatAnotherStoreWrote) {
    const RegPath key = kRoot.Child("K");
    ASSERT_TRUE(Store().SetDword(key, "V", 1));
    EXPECT_EQ(Store().GetInt(key, "V", 0), 1);
    RegistryStore other(RegFile());
    ASSERT_TRUE(other.SetDword(key, "V", 2));
    EXPECT_EQ(Store().GetInt(key, "V", 0), 2);
    ASSERT_TRUE(other.DeleteValue(key, "V"));
    EXPECT_EQ(Store().GetInt(key, "V", 0), 0);
}

// Parent and child each write 200 values to the same key at the same time; all 400 must be present
// afterwards, so no write may drop what the other process wrote in the meantime.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepAllValues) {
    constexpr int kWrites = 200;
    const RegPath key = kRoot.Child("Shared");
    int gate[2];
    // The pipe is a start gate: the child blocks in read until the parent writes one byte, so both
    // start writing at nearly the same moment.
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        close(gate[1]);
        // Child exit codes are 3 if the gate failed, 1 if a write failed and 0 on success; the
        // parent expects 0.
        if (read(gate[0], &go, 1) != 1) _exit(3);
        RegistryStore mine(RegFile());
        for (int i = 0; i < kWrites; ++i)
            if (!mine.SetDword(key, "child" + std::to_string(i), static_cast<uint32_t>(i))) _exit(1);
        // _exit ends the forked child without running exit handlers or the test framework's
        // teardown.
        _exit(0);
    }
    close(gate[0]);
    ASSERT_EQ(write(gate[1], "g", 1), 1);
    close(gate[1]);
    RegistryStore mine(RegFile());
    for (int i = 0; i < kWrites; ++i) EXPECT_TRUE(mine.SetString(key, "parent" + std::to_string(i), std::to_string(i)));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const RegistryStore fresh(RegFile());
    int missing = 0;
    for (int i = 0; i < kWrites; ++i) {
        // Each comparison adds 1 for a value that is missing or wrong.
        missing += fresh.GetInt(key, "child" + std::to_string(i), -1) != i;
        missing += fresh.GetStringOr(key, "parent" + std::to_string(i), "") != std::to_string(i);
    }
    EXPECT_EQ(missing, 0);
}

TEST_F(RegistryTest, RefusedNamesThrowOrFailAndWriteNothing) {
    // Refused names: empty, containing a backslash, or holding control characters, including an
    // embedded NUL, tab and DEL.
    const std::vector<std::string> refusedNames = {
        "", "a\\b", "\\", "line\nbreak", "cr\r", std::string("nul\0x", 5), "\x01", "tab\there", "del\x7F"};
    for (const std::string& name : refusedNames) {
        EXPECT_THROW(kRoot.Child(name), RegistryError) << name;
    }
    const std::vector<std::string> refusedPaths = {
        "Software\\Other\\X",
        "Software\\Tickwise",
        "HKEY_LOCAL_MACHINE\\Software\\Tickwise\\Tickwise",
        "Software\\Tickwise\\Tickwise\\\\X",
        "Software\\Tickwise\\Tickwise\\a\x01",
        "",
    };
    // Paths outside the tree, in another hive, with an empty component, with a control character,
    // or empty all throw.
    for (const std::string& text : refusedPaths) EXPECT_THROW(RegPath::FromText(text), RegistryError) << text;
    // The hive prefix is optional, a trailing backslash is ignored, and components compare without
    // regard to case, as the next check shows.
    EXPECT_TRUE(RegPath::FromText("Software\\Tickwise\\Tickwise\\Server\\") == kRoot.Child("Server"));
    EXPECT_TRUE(RegPath::FromText("HKEY_CURRENT_USER\\software\\TICKWISE\\Tickwise\\A\\b") ==
                kRoot.Child("a").Child("B"));

    // Invalid value names make the setters return false instead of throwing, and nothing is
    // written, not even the file.
    for (const char* name : {"", "a\nb", "x\r"}) {
        EXPECT_FALSE(Store().SetString(kRoot, name, "v")) << name;
        EXPECT_FALSE(Store().SetDword(kRoot, name, 1)) << name;
    }
    EXPECT_FALSE(FileExists(RegFile()));
}

TEST_F(RegistryTest, DamagedFileKeepsReadableValuesAndIsBackedUpOnce) {
    // In order: a good dword, a garbage line, a bad dword, an unterminated string, a good string,
    // a key outside the tree and a key line without ], each followed by a value, then a hex value
    // continued onto the next line.
    const std::string damaged =
        "REGEDIT4\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Good]\n"
        "\"A\"=dword:00000001\n"
        "garbage line\n"
        "\"B\"=dword:zz\n"
        "\"C\"=\"unterminated\n"
        "\"D\"=\"kept\"\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"Stray\"=\"x\"\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Good2\n"
        "\"Stray2\"=\"y\"\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Good3]\n"
        "\"E\"=hex:01,\\\n"
        "  02\n";
    ASSERT_TRUE(Store().SetDword(kRoot, "Seed", 0));  // creates the folder
    WriteFileText(RegFile(), damaged);
    const RegPath good = kRoot.Child("Good");
    const RegPath good3 = kRoot.Child("Good3");

    auto checkReadable = [&](const RegistryStore& s) {
        EXPECT_EQ(s.GetInt(good, "A", 0), 1);
        EXPECT_EQ(s.GetStringOr(good, "D", ""), "kept");
        std::vector<uint8_t> e;
        EXPECT_TRUE(s.GetBinary(good3, "E", e));
        EXPECT_EQ(e, (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(s.GetInt(good, "B", -1), -1);
        EXPECT_EQ(s.GetStringOr(good, "C", "none"), "none");
        // Values under a refused key line belong to no key.
        EXPECT_EQ(s.GetStringOr(good, "Stray", "none"), "none");
        EXPECT_EQ(s.GetStringOr(good, "Stray2", "none"), "none");
        EXPECT_EQ(s.EnumValues(good3).size(), 1u);
        EXPECT_EQ(s.EnumSubKeys(kRoot), (std::vector<std::string>{"Good", "Good3"}));
    };
    checkReadable(Store());
    EXPECT_FALSE(FileExists(RegFile() + ".bak")) << "reading alone must not back up";

    // The first write after reading a damaged file copies the damaged text to .bak and writes only
    // what could be read, plus the new value.
    ASSERT_TRUE(Store().SetDword(good, "F", 6));
    EXPECT_EQ(ReadFileText(RegFile() + ".bak"), damaged);
    EXPECT_EQ(ReadFileText(RegFile()).find("garbage"), std::string::npos);
    const RegistryStore fresh(RegFile());
    checkReadable(fresh);
    EXPECT_EQ(fresh.GetInt(good, "F", 0), 6);

    // The file is clean now: the next write leaves the backup of the damaged version alone.
    ASSERT_TRUE(Store().SetDword(good, "G", 7));
    EXPECT_EQ(ReadFileText(RegFile() + ".bak"), damaged);
}

// "[HKEY_CURRENT_USER\Software\Tickwise\Tickwise\k\k...]" with `depth` components below the root.
std::string DeepKeyLine(size_t depth) {
    std::string line = "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise";
    for (size_t i = 0; i < depth; ++i) line += "\\k";
    return line + "]\n";
}

// kMaxDepth components below the root are accepted both through Child and through FromText; one
// more throws.
TEST_F(RegistryTest, KeysNestDeepAsTheLimitAndNoDeeper) {
    RegPath deepest = kRoot;
    for (size_t i = 0; i < RegPath::kMaxDepth; ++i) deepest = deepest.Child("k");
    EXPECT_THROW(deepest.Child("k"), RegistryError);
    ASSERT_TRUE(Store().SetDword(deepest, "V", 1));
    EXPECT_EQ(RegistryStore(RegFile()).GetInt(deepest, "V", 0), 1);

    std::string text = "HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise";
    for (size_t i = 0; i < RegPath::kMaxDepth; ++i) text += "\\k";
    EXPECT_EQ(RegPath::FromText(text), deepest);
    EXPECT_THROW(RegPath::FromText(text + "\\k"), RegistryError);
}

// A file holding a key nested far too deep (as a hostile merge once wrote) reads fast; the key line is
// ignored like any damaged line and every other value keeps its place.
TEST_F(RegistryTest, KeyLineNestedTooDeepInTheFileIsIgnored) {
    ASSERT_TRUE(Store().SetDword(kRoot.Child("Before"), "A", 1));
    WriteFileText(RegFile(), ReadFileText(RegFile()) + DeepKeyLine(100000) + "\"Lost\"=dword:00000002\n" +
                                 "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\After]\n\"B\"=dword:00000003\n");
    const RegistryStore fresh(RegFile());
    EXPECT_EQ(fresh.GetInt(kRoot.Child("Before"), "A", 0), 1);
    EXPECT_EQ(fresh.GetInt(kRoot.Child("After"), "B", 0), 3);
    EXPECT_EQ(fresh.EnumSubKeys(kRoot), (std::vector<std::string>{"Before", "After"}));
    // A later write rewrites the file, and After is still read back from it.
    ASSERT_TRUE(Store().SetDword(kRoot, "C", 4));
    EXPECT_EQ(RegistryStore(RegFile()).GetInt(kRoot.Child("After"), "B", 0), 3);
}

// The file never grows beyond what the store reads back: such a change is refused as a whole and what was
// stored before stays readable.
TEST_F(RegistryTest, ChangeThatWouldOutgrowTheFileIsNotWritten) {
    ASSERT_TRUE(Store().SetString(kRoot, "Kept", "yes"));
    const std::string before = ReadFileText(RegFile());

    tw::RegistryBatch big;
    const std::string chunk(900 * 1024, 'x');
    // Adds 900 KiB strings until their total exceeds kMaxRegistryFileSize, so the batch as a whole
    // would outgrow the limit.
    for (int i = 0; i * chunk.size() <= tw::kMaxRegistryFileSize; ++i)
        big.SetString(kRoot.Child("Big"), "V" + std::to_string(i), chunk);
    // Apply refuses the whole batch, and none of its values is written.
    EXPECT_FALSE(Store().Apply(big));
    // One value whose line alone would be longer than a line may be.
    EXPECT_FALSE(Store().SetString(kRoot, "Long", std::string(tw::kMaxRegLineLength, 'y')));
    // Each byte takes three characters in hex, such as "ab,", so kMaxRegLineLength / 3 + 1 bytes
    // push the line past the limit.
    EXPECT_FALSE(Store().SetBinary(kRoot, "LongHex", std::vector<uint8_t>(tw::kMaxRegLineLength / 3 + 1, 0xAB)));

    // The file is unchanged byte for byte, and the store still accepts small writes afterwards.
    EXPECT_EQ(ReadFileText(RegFile()), before);
    EXPECT_EQ(RegistryStore(RegFile()).GetStringOr(kRoot, "Kept", ""), "yes");
    EXPECT_TRUE(Store().SetString(kRoot, "Later", "still writable"));
}

// Keys with very many values or subkeys: every one is found under any spelling and the file order stays.
TEST_F(RegistryTest, ManyValuesAndSiblingKeysRoundTrip) {
    // 100,000 values and 100,000 subkeys under one key, all applied in a single batch.
    constexpr int kCount = 100000;
    const RegPath big = kRoot.Child("Big");
    tw::RegistryBatch batch;
    for (int i = 0; i < kCount; ++i) {
        batch.SetDword(big, "Value" + std::to_string(i), static_cast<uint32_t>(i));
        batch.CreateKey(big.Child("Key" + std::to_string(i)));
    }
    // "VALUE7" matches "Value7" without regard to case, so it replaces that value with 70 but
    // keeps its place and spelling: values[7] is still "Value7" and the count stays 100,000.
    batch.SetDword(big, "VALUE7", 70);  // the same value under another spelling
    ASSERT_TRUE(Store().Apply(batch));

    const RegistryStore fresh(RegFile());
    const auto values = fresh.EnumValues(big);
    ASSERT_EQ(values.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(values[7].name, "Value7");
    EXPECT_EQ(fresh.GetInt(big, "value7", 0), 70);
    EXPECT_EQ(fresh.GetInt(big, "Value99999", 0), 99999);
    const auto keys = fresh.EnumSubKeys(big);
    ASSERT_EQ(keys.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(keys.back(), "Key99999");
    EXPECT_TRUE(fresh.KeyExists(big.Child("KEY5000")));

    // Deleting in the middle keeps the rest found at their new places.
    tw::RegistryBatch removal;
    // Removing Value5 and Key5 shifts every later entry, yet lookups must still find Value6 and
    // Key6.
    removal.DeleteValue(big, "Value5");
    removal.DeleteKey(big.Child("Key5"));
    ASSERT_TRUE(Store().Apply(removal));
    EXPECT_EQ(Store().GetInt(big, "Value6", 0), 6);
    EXPECT_EQ(Store().GetInt(big, "Value5", -1), -1);
    EXPECT_FALSE(Store().KeyExists(big.Child("Key5")));
    EXPECT_TRUE(Store().KeyExists(big.Child("Key6")));
    EXPECT_EQ(Store().EnumValues(big).size(), static_cast<size_t>(kCount - 1));

    // Half of them deleted in one batch, one deleted and set again: the rest keep their order.
    tw::RegistryBatch half;
    // Deletes every even index, 0, 2, up to 99998; Value8 is deleted and then set again in the
    // same batch, so it reappears at the end of the list rather than at its old place.
    for (int i = 0; i < kCount; i += 2) {
        half.DeleteValue(big, "Value" + std::to_string(i));
        half.DeleteKey(big.Child("Key" + std::to_string(i)));
    }
    half.SetDword(big, "Value8", 8);
    ASSERT_TRUE(Store().Apply(half));
    const RegistryStore after(RegFile());
    const auto left = after.EnumValues(big);
    ASSERT_EQ(left.size(), static_cast<size_t>(kCount / 2));
    EXPECT_EQ(left[0].name, "Value1");
    EXPECT_EQ(left[1].name, "Value3");
    EXPECT_EQ(left.back().name, "Value8");
    EXPECT_EQ(after.GetInt(big, "value9", 0), 9);
    const auto keysLeft = after.EnumSubKeys(big);
    // The 50,000 even keys go now and Key5 went in the earlier batch, leaving 49,999.
    ASSERT_EQ(keysLeft.size(), static_cast<size_t>(kCount / 2 - 1));  // Key5 went before
    EXPECT_EQ(keysLeft[0], "Key1");
    EXPECT_TRUE(after.KeyExists(big.Child("Key99999")));
}

TEST_F(RegistryTest, DeleteKeyRemovesSubkeysAndValues) {
    const RegPath a = kRoot.Child("A");
    ASSERT_TRUE(Store().SetDword(a, "V", 1));
    ASSERT_TRUE(Store().SetDword(a.Child("B"), "V", 2));
    ASSERT_TRUE(Store().SetDword(a.Child("B").Child("C"), "V", 3));
    ASSERT_TRUE(Store().SetDword(kRoot.Child("Sibling"), "V", 4));

    // Deleting A also removes A\B and A\B\C with their values, while the sibling stays, both in
    // this store and in a fresh one.
    ASSERT_TRUE(Store().DeleteKey(a));
    const RegistryStore fresh(RegFile());
    for (const RegistryStore* s : {static_cast<const RegistryStore*>(&Store()), &fresh}) {
        EXPECT_FALSE(s->KeyExists(a));
        EXPECT_FALSE(s->KeyExists(a.Child("B").Child("C")));
        EXPECT_EQ(s->GetInt(a.Child("B"), "V", 0), 0);
        EXPECT_EQ(s->GetInt(kRoot.Child("Sibling"), "V", 0), 4);
        EXPECT_EQ(s->EnumSubKeys(kRoot), std::vector<std::string>{"Sibling"});
    }
    // Re-created, the key is empty.
    ASSERT_TRUE(Store().SetDword(a, "W", 5));
    EXPECT_TRUE(Store().EnumSubKeys(a).empty());
    EXPECT_EQ(Store().GetInt(a, "V", 0), 0);
}

TEST_F(RegistryTest, EnumSubKeysKeepsFileOrderAndAppendsNewKeys) {
    ASSERT_TRUE(Store().CreateKey(kRoot));
    // A hand-written file with CRLF line ends and a comment line; subkeys come back in file order,
    // not sorted.
    WriteFileText(RegFile(),
                  "REGEDIT4\r\n\r\n"
                  "; hand-written\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Zeta]\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Alpha]\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Mid]\r\n");
    const RegPath server = kRoot.Child("Server");
    EXPECT_EQ(Store().EnumSubKeys(server), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));

    // A name with brackets, quotes and a closing ] must survive being written into a key line and
    // read back.
    const std::string odd = "B\xC3\xB6rse [EU] \"x\" ]";
    ASSERT_TRUE(Store().CreateKey(server.Child(odd)));
    // "ALPHA" finds the existing Alpha and adds nothing; deleting Zeta and creating it again moves
    // it to the end.
    ASSERT_TRUE(Store().CreateKey(server.Child("ALPHA")));  // the same key as "Alpha"
    ASSERT_TRUE(Store().DeleteKey(server.Child("Zeta")));
    ASSERT_TRUE(Store().CreateKey(server.Child("Zeta")));
    const RegistryStore fresh(RegFile());
    EXPECT_EQ(fresh.EnumSubKeys(server), (std::vector<std::string>{"Alpha", "Mid", odd, "Zeta"}));
}

// Keeps an environment variable as it was before the test.
class EnvGuard {
public:
    // Saves the current value, if any, so the destructor can restore it or unset the variable.
    explicit EnvGuard(const char* name) : m_name(name) {
        if (const char* v = std::getenv(name)) m_old = v;
    }
    ~EnvGuard() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    void Set(const char* value) {
        if (value) {
            setenv(m_name, value, 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(RegistryTest, ProcessWideStoreFileFollowsTheEnvironment) {
    // The guards restore all three variables after the test, because DefaultRegistryPath reads the
    // real process environment.
    EnvGuard explicitPath("TICKWISE_REGISTRY"), config("XDG_CONFIG_HOME"), home("HOME");
    struct Case {
        const char* explicitPath;
        const char* config;
        const char* expected;
    };
    // An explicit path wins; an empty or unset one falls back to XDG_CONFIG_HOME/tickwise, and a
    // relative XDG_CONFIG_HOME is treated like a missing one, so HOME/.config is used.
    const Case cases[] = {
        {"/x/my.reg", "/cfg", "/x/my.reg"},
        {"", "/cfg", "/cfg/tickwise/registry.reg"},
        {nullptr, "/cfg", "/cfg/tickwise/registry.reg"},
        {nullptr, "relative", "/home/u/.config/tickwise/registry.reg"},
        {nullptr, nullptr, "/home/u/.config/tickwise/registry.reg"},
    };
    home.Set("/home/u");
    for (const Case& c : cases) {
        explicitPath.Set(c.explicitPath);
        config.Set(c.config);
        EXPECT_EQ(tw::DefaultRegistryPath(), c.expected)
            << (c.explicitPath ? c.explicitPath : "-") << " " << (c.config ? c.config : "-");
    }

    // Installs a store on this test's file as the process-wide one, so a write through Registry()
    // is read back through Store().
    tw::SetRegistryForTesting(std::make_unique<RegistryStore>(RegFile()));
    EXPECT_TRUE(tw::Registry().SetDword(kRoot, "Shared", 3));
    EXPECT_EQ(Store().GetInt(kRoot, "Shared", 0), 3);
    tw::SetRegistryForTesting(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// The merge tool

const std::string kTool = TW_BINARY_DIR "/src/tw-regedit";

class RegeditToolTest : public RegistryTest {
protected:
    // Runs the built tool with TICKWISE_REGISTRY set to the test's file and the scratch folder as
    // working directory.
    tw::test::ToolResult Run(const std::vector<std::string>& args) {
        return tw::test::RunTool(kTool, args, {"TICKWISE_REGISTRY=" + RegFile()}, m_dir.Path());
    }
    // Writes the script to in.reg in the scratch folder and runs "merge" on it.
    tw::test::ToolResult Merge(const std::string& script) {
        const std::string file = m_dir.File("in.reg");
        WriteFileText(file, script);
        return Run({"merge", file});
    }
};

TEST_F(RegeditToolTest, MergesAScriptAndPrintsAKey) {
    const RegPath server = kRoot.Child("Server");
    ASSERT_TRUE(Store().SetString(server.Child("Old"), "URL", "x"));
    ASSERT_TRUE(Store().SetString(server.Child("Keep"), "Gone", "x"));
    ASSERT_TRUE(Store().SetString(server.Child("Keep"), "Stays", "y"));

    // The script has CRLF line ends, key lines with trailing backslashes, a comment, escaped
    // quotes and backslashes, a hex value continued with a backslash, a [-key] line that deletes a
    // key with its subkeys, and a "Gone"=- line that deletes one value.
    const auto merged = Merge(
        "REGEDIT4\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\]\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\ImportServer\\]\r\n"
        "\r\n"
        "; templates\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Test]\r\n"
        "\"URL\"=\"http://127.0.0.1/q?s=%s\"\r\n"
        "\"Text_before_Value\"=\"<td class=\\\"x\\\">\\\\d\"\r\n"
        "\"Timeout\"=dword:ffffffff\r\n"
        "\"Raw\"=hex:01,02,\\\r\n"
        "  03\r\n"
        "\"Multi\"=hex(1):61,0a,62,00\r\n"
        "\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Old]\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Keep]\r\n"
        "\"Gone\"=-\r\n");
    ASSERT_EQ(merged.exitCode, 0) << merged.output;
    // A script in the original platform's code page.
    const auto legacy = Merge("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\B\xF6rse]\r\n"
                              "\"Name\"=\"\x80 5\"\r\n");
    ASSERT_EQ(legacy.exitCode, 0) << legacy.output;
    // Non-UTF-8 bytes in a script are converted during the merge, so both the key name and the
    // value are stored as UTF-8.
    EXPECT_EQ(Store().GetStringOr(kRoot.Child("B\xC3\xB6rse"), "Name", ""), "\xE2\x82\xAC 5");

    const RegPath test = server.Child("Test");
    EXPECT_EQ(Store().GetStringOr(test, "URL", ""), "http://127.0.0.1/q?s=%s");
    EXPECT_EQ(Store().GetStringOr(test, "Text_before_Value", ""), "<td class=\"x\">\\d");
    // dword:ffffffff reads back through GetInt as -1.
    EXPECT_EQ(Store().GetInt(test, "Timeout", 0), -1);
    std::vector<uint8_t> raw;
    EXPECT_TRUE(Store().GetBinary(test, "Raw", raw));
    EXPECT_EQ(raw, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Store().GetStringOr(test, "Multi", ""), "a\nb");
    EXPECT_TRUE(Store().KeyExists(kRoot.Child("ImportServer")));
    EXPECT_FALSE(Store().KeyExists(server.Child("Old")));
    EXPECT_EQ(Store().GetStringOr(server.Child("Keep"), "Gone", "none"), "none");
    EXPECT_EQ(Store().GetStringOr(server.Child("Keep"), "Stays", ""), "y");
    // Old is deleted, and the new Test key comes after Keep, which already existed.
    EXPECT_EQ(Store().EnumSubKeys(server), (std::vector<std::string>{"Keep", "Test"}));

    // "print" writes the key as a REGEDIT4 script; the continued hex value comes out on one line,
    // and Multi stays hex(1).
    const auto printed = Run({"print", "HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Test"});
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    EXPECT_EQ(printed.output,
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\Test]\n"
              "\"URL\"=\"http://127.0.0.1/q?s=%s\"\n"
              "\"Text_before_Value\"=\"<td class=\\\"x\\\">\\\\d\"\n"
              "\"Timeout\"=dword:ffffffff\n"
              "\"Raw\"=hex:01,02,03\n"
              "\"Multi\"=hex(1):61,0a,62,00\n"
              "\n");

    // A missing key, a path outside the tree and an unknown command each give a non-zero exit
    // code.
    EXPECT_NE(Run({"print", "Software\\Tickwise\\Tickwise\\Server\\Missing"}).exitCode, 0);
    EXPECT_NE(Run({"print", "Software\\Other"}).exitCode, 0);
    EXPECT_NE(Run({"frobnicate", "x"}).exitCode, 0);
}

TEST_F(RegeditToolTest, RefusesMalformedScriptsAndMergesNothing) {
    ASSERT_TRUE(Store().SetString(kRoot.Child("Server").Child("Existing"), "URL", "keep me"));
    const std::string before = ReadFileText(RegFile());
    // A valid start, so each case fails only because of the line appended after it.
    const std::string head =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\New]\n\"Good\"=\"1\"\n";
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\X]\n\"A\"=\"1\"\n"},
        {"other format",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\X]\n"},
        {"key outside the tree", head + "[HKEY_CURRENT_USER\\Software\\Other]\n\"A\"=\"1\"\n"},
        {"deleting outside the tree", head + "[-HKEY_CURRENT_USER\\Software\\Tickwise]\n"},
        {"another hive", head + "[HKEY_LOCAL_MACHINE\\Software\\Tickwise\\Tickwise\\X]\n"},
        {"empty key component", head + "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\\\X]\n"},
        {"key line without ]", head + "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\X\n"},
        {"bad dword", head + "\"A\"=dword:12345678z\n"},
        {"dword too long", head + "\"A\"=dword:123456789\n"},
        {"unterminated text", head + "\"A\"=\"open\n"},
        {"text after the value", head + "\"A\"=\"x\" y\n"},
        {"bad hex", head + "\"A\"=hex:01,zz\n"},
        {"unsupported type", head + "\"A\"=hex(2):41,00\n"},
        {"hex continued past the end", head + "\"A\"=hex:01,\\\n"},
        {"hex continued onto a blank line", head + "\"A\"=hex:01,\\\n\n\"B\"=\"2\"\n"},
        {"default value", head + "@=\"x\"\n"},
        {"value before any key", "REGEDIT4\n\n\"A\"=\"1\"\n"},
        {"value after a deleted key", head + "[-HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Y]\n\"A\"=\"1\"\n"},
        {"stray line", head + "A=1\n"},
        {"key nested one level too deep", head + DeepKeyLine(RegPath::kMaxDepth + 1) + "\"A\"=\"1\"\n"},
        // 12 KB whose every key line would have repeated the whole path: once a 34 MB settings file.
        {"key nested 6,000 levels deep", head + DeepKeyLine(6000) + "\"A\"=\"1\"\n"},
        {"line longer than 1 MiB", head + "\"A\"=\"" + std::string(tw::kMaxRegLineLength, 'x') + "\"\n"},
    };
    // Every malformed script must fail with "nothing merged" and leave the file as it was, even
    // though valid lines come before the error, so a merge is applied entirely or not at all.
    for (const Case& c : cases) {
        const auto r = Merge(c.script);
        EXPECT_NE(r.exitCode, 0) << c.what;
        EXPECT_NE(r.output.find("nothing merged"), std::string::npos) << c.what << ": " << r.output;
        EXPECT_EQ(ReadFileText(RegFile()), before) << c.what;
    }
}

}  // namespace
