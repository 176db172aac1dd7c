#include <gtest/gtest.h>

#include "platform/TempFiles.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using tw::test::ScratchFolder;

namespace {

class TempFiles : public ::testing::Test {
protected:
    void SetUp() override { tw::SetTempBaseForTesting(m_base.Path()); }
    void TearDown() override { tw::SetTempBaseForTesting(""); }

    std::string UsualFolder() const { return m_base / ("tickwise-" + std::to_string(geteuid())); }

    ScratchFolder m_base;
};

// "TKW", six letters or digits, ".tmp".
bool IsTkwName(const std::string& name) {
    return name.size() == 13 && name.compare(0, 3, "TKW") == 0 && name.compare(9, 4, ".tmp") == 0 &&
           std::all_of(name.begin() + 3, name.begin() + 9, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST_F(TempFiles, FilesArePrivateAndNamedTkw) {
    const std::string dir = tw::PrivateTempDir();
    EXPECT_EQ(tw::UserTempDir(), UsualFolder());
    EXPECT_EQ(std::filesystem::path(dir).parent_path(), UsualFolder()) << "the run's folder in the user's";
    for (const std::string& folder : {dir, UsualFolder()}) {
        EXPECT_TRUE(S_ISDIR(ModeOf(folder))) << folder;
        EXPECT_EQ(ModeOf(folder) & 07777, 0700u) << folder;
    }

    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string path;
        tw::UniqueFd fd = tw::CreateTempFile(path);
        ASSERT_TRUE(fd.Valid());
        EXPECT_EQ(path.substr(0, dir.size() + 1), dir + "/");
        const std::string name = path.substr(dir.size() + 1);
        EXPECT_TRUE(IsTkwName(name)) << name;
        EXPECT_EQ(ModeOf(path) & 07777, 0600u);
        EXPECT_TRUE(fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC);
        EXPECT_EQ(write(fd.Get(), "x", 1), 1);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
}

// A folder of the usual name that is not a private folder of this user is never used.
TEST_F(TempFiles, UnsafeUsualFolderIsPassedOver) {
    struct Case {
        const char* what;
        void (*prepare)(const std::string& usual, const std::string& elsewhere);
    };
    const Case cases[] = {
        {"symbolic link to a folder", [](const std::string& u, const std::string& e) {
             ASSERT_EQ(mkdir(e.c_str(), 0700), 0);
             ASSERT_EQ(symlink(e.c_str(), u.c_str()), 0);
         }},
        {"folder others may enter", [](const std::string& u, const std::string&) {
             ASSERT_EQ(mkdir(u.c_str(), 0700), 0);
             ASSERT_EQ(chmod(u.c_str(), 0777), 0);
         }},
        {"plain file", [](const std::string& u, const std::string&) {
             ASSERT_EQ(close(open(u.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
         }},
        {"folder of another user", [](const std::string& u, const std::string&) {
             if (geteuid() != 0) {
                 return;  // only root can make one; the other rows still run
             }
             ASSERT_EQ(mkdir(u.c_str(), 0700), 0);
             ASSERT_EQ(chown(u.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder base;
        tw::SetTempBaseForTesting(base.Path());
        const std::string usual = base / ("tickwise-" + std::to_string(geteuid()));
        c.prepare(usual, base / "elsewhere");
        if (access(usual.c_str(), F_OK) != 0) {
            continue;  // the row could not be set up here
        }
        std::string path;
        tw::UniqueFd fd = tw::CreateTempFile(path);
        ASSERT_TRUE(fd.Valid());
        const std::string dir = tw::PrivateTempDir();
        EXPECT_NE(dir, usual);
        EXPECT_EQ(path.substr(0, dir.size()), dir);
        EXPECT_TRUE(S_ISDIR(ModeOf(dir)));
        EXPECT_EQ(ModeOf(dir) & 07777, 0700u);
        EXPECT_TRUE(ScratchFolder::Entries(base / "elsewhere").empty());
    }
}

TEST_F(TempFiles, FolderRemovedBehindOurBackIsMadeAgain) {
    std::string first;
    ASSERT_TRUE(tw::CreateTempFile(first).Valid());
    std::filesystem::remove_all(UsualFolder());
    std::string second;
    EXPECT_TRUE(tw::CreateTempFile(second).Valid());
    EXPECT_EQ(ModeOf(UsualFolder()) & 07777, 0700u);
    EXPECT_EQ(ModeOf(tw::PrivateTempDir()) & 07777, 0700u);
}

// Every run keeps its files in a folder of its own, locked while it lives: a start removes the folders of runs
// that no longer live, with everything in them, and never one whose lock is held (by a running program, this one
// included), nor what else lies in the user's folder (handed to other programs, or left by an older version). The
// run's own end removes its folder, also the files still in use, and no file is made after it.
TEST_F(TempFiles, AStartRemovesTheFoldersOfEndedRunsAndARunsEndItsOwn) {
    std::string own;
    ASSERT_TRUE(tw::CreateTempFile(own).Valid());
    const std::string user = UsualFolder();
    const std::string ended = user + "/run-ended0";
    const std::string going = user + "/run-going0";
    for (const std::string& run : {ended, going}) {
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        tw::test::WriteFileText(run + "/TKWpage00.tmp", "page");
    }
    const std::string installer = tw::CreateTempFolder();
    ASSERT_EQ(std::filesystem::path(installer).parent_path(), user);
    tw::test::WriteFileText(user + "/Portfolio.tkw", "a mail's attachment");
    tw::test::WriteFileText(user + "/TKWolder0.tmp", "an older version's");
    const auto userEntries = [&] {
        std::vector<std::string> names;
        for (const std::string& name : ScratchFolder::Entries(user))
            if (user + "/" + name != tw::PrivateTempDir()) names.push_back(name);
        return names;
    };
    const std::vector<std::string> others = {"Portfolio.tkw", std::filesystem::path(installer).filename(),
                                             "TKWolder0.tmp"};

    {
        // The lock of a run that goes, taken as its program takes it: another open of the folder holds it.
        tw::UniqueFd held(open(going.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_EQ(flock(held.Get(), LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(tw::RemoveTempFilesOfEndedRuns(), 1u);
        EXPECT_FALSE(std::filesystem::exists(ended));
        EXPECT_TRUE(std::filesystem::exists(going + "/TKWpage00.tmp"));
        EXPECT_TRUE(std::filesystem::exists(own));
    }
    EXPECT_EQ(tw::RemoveTempFilesOfEndedRuns(), 1u) << "the lock went with its holder";
    EXPECT_FALSE(std::filesystem::exists(going));
    std::vector<std::string> sorted = others;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(userEntries(), sorted);

    tw::UniqueFd inUse = tw::CreateTempFile(own);
    ASSERT_TRUE(inUse.Valid());
    const std::string runFolder = tw::PrivateTempDir();
    tw::EndRunTempFolder();
    EXPECT_FALSE(std::filesystem::exists(runFolder));
    std::string late = "stale";
    EXPECT_FALSE(tw::CreateTempFile(late).Valid());
    EXPECT_EQ(late, "");
    EXPECT_EQ(ScratchFolder::Entries(user), sorted);
    tw::RemoveTempFolder(installer);
}

TEST_F(TempFiles, NoFolderNoFile) {
    tw::SetTempBaseForTesting(m_base / "missing");
    std::string error;
    EXPECT_EQ(tw::PrivateTempDir(&error), "");
    EXPECT_NE(error, "");
    std::string path = "stale";
    EXPECT_FALSE(tw::CreateTempFile(path).Valid());
    EXPECT_EQ(path, "");
}

TEST_F(TempFiles, ScopedFileIsRemovedUnlessReleased) {
    std::string a, b;
    ASSERT_TRUE(tw::CreateTempFile(a).Valid());
    ASSERT_TRUE(tw::CreateTempFile(b).Valid());
    std::string kept;
    {
        tw::ScopedTempFile dropped(a);
        tw::ScopedTempFile handedOver(b);
        kept = handedOver.Release();
    }
    EXPECT_EQ(access(a.c_str(), F_OK), -1);
    EXPECT_EQ(access(kept.c_str(), F_OK), 0);
    EXPECT_TRUE(tw::RemoveTempFile(kept));
    EXPECT_TRUE(tw::RemoveTempFile(kept));  // already gone counts as removed
    EXPECT_TRUE(ScratchFolder::Entries(tw::PrivateTempDir()).empty());
}

}  // namespace
