/*
 * Tests how the documents and desktop folders are derived from an environment and how EnsureFolder
 * creates folders. Each test works inside its own ScratchFolder and passes a map through
 * FixedEnvironment instead of the process environment, then compares the returned path strings.
 */
#include "platform/KnownFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ScratchFolder.h"

namespace {

TEST(KnownFoldersTest, DefaultsBelowTheHomeFolder) {
    tw::test::ScratchFolder dir;
    const std::string home = dir / "home";
    // HOME ends in a slash here, yet the expected paths have a single slash before the folder
    // name, so the trailing one must be dropped.
    const auto env = tw::FixedEnvironment({{"HOME", home + "/"}});
    EXPECT_EQ(tw::DocumentsFolder(env), home + "/Documents");
    EXPECT_EQ(tw::DesktopFolder(env), home + "/Desktop");

    // No HOME, or an empty one, yields the empty string.
    EXPECT_EQ(tw::DocumentsFolder(tw::FixedEnvironment({})), "");
    EXPECT_EQ(tw::DesktopFolder(tw::FixedEnvironment({{"HOME", ""}})), "");
}

TEST(KnownFoldersTest, UserDirectoriesFileIsHonoured) {
    tw::test::ScratchFolder dir;
    const std::string home = dir / "home";
    // Only the third documents line gives the expected answer: leading spaces and spaces around =
    // are accepted, a later valid line overrides an earlier one, and the relative, unclosed and
    // $HOMEWARD lines after it are skipped instead of overriding it; the desktop line's escaped
    // quote is unescaped and its trailing slash dropped.
    const std::string userDirs =
        "# written by the desktop\n"
        "XDG_DESKTOP_DIR=\"/elsewhere/Schreib\\\"tisch/\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
        "  XDG_DOCUMENTS_DIR = \"$HOME/Dokumente\"\n"
        "XDG_DOCUMENTS_DIR=\"relative/ignored\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n"
        "XDG_DOCUMENTS_DIR=\"$HOMEWARD/ignored\"\n";
    struct Case {
        std::map<std::string, std::string> env;
        std::string file;  // where the user-dirs file lies
    };
    const Case cases[] = {
        {{{"HOME", home}}, home + "/.config/user-dirs.dirs"},
        {{{"HOME", home}, {"XDG_CONFIG_HOME", dir / "cfg"}}, dir / "cfg/user-dirs.dirs"},
        {{{"HOME", home}, {"XDG_CONFIG_HOME", "relative"}}, home + "/.config/user-dirs.dirs"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty scratch folder, so the file from the previous case cannot
        // be read; a relative XDG_CONFIG_HOME falls back to HOME/.config.
        for (const std::string& entry : tw::test::ScratchFolder::Entries(dir.Path()))
            std::filesystem::remove_all(dir / entry);
        std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
        tw::test::WriteFileText(c.file, userDirs);
        const auto env = tw::FixedEnvironment(c.env);
        EXPECT_EQ(tw::DocumentsFolder(env), home + "/Dokumente") << c.file;
        EXPECT_EQ(tw::DesktopFolder(env), "/elsewhere/Schreib\"tisch") << c.file;
    }
}

TEST(KnownFoldersTest, EnsureFolderCreatesParentsAndFailsOnFiles) {
    tw::test::ScratchFolder dir;
    EXPECT_TRUE(tw::EnsureFolder(dir / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(tw::EnsureFolder(dir / "a/b/c"));
    const std::string file = dir / "file";
    tw::test::WriteFileText(file, "x");
    EXPECT_FALSE(tw::EnsureFolder(file));
    EXPECT_FALSE(tw::EnsureFolder(file + "/sub"));
    EXPECT_FALSE(tw::EnsureFolder(""));
}

}  // namespace
