#include <gtest/gtest.h>

#include "platform/TempFiles.h"
#include "support/DescriptorLimit.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>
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

// Where "tickwise-<uid>" is not a private folder of this user's, the clean-up still works: a folder of this user's
// that others may enter is made private and used; where something else has the name (anyone may write the
// temporary folder), every run takes the same folder of this user's beside it, where a start removes what ended runs
// left, and a folder beside it that no run takes goes once it is empty. Nothing that stands at those names is
// followed, entered or changed.
TEST_F(TempFiles, WhereTheUsualNameIsTakenRunsShareAFolderThatStartsClean) {
    struct Case {
        const char* what;
        void (*prepare)(const std::string& usual, const std::string& elsewhere);
        bool beside;  // the runs' folder lies beside the usual name
    };
    const Case cases[] = {
        {"a link to a folder of this user's", [](const std::string& u, const std::string& e) {
             ASSERT_EQ(mkdir(e.c_str(), 0700), 0);
             ASSERT_EQ(mkdir((e + "/run-ended0").c_str(), 0700), 0);
             tw::test::WriteFileText(e + "/run-ended0/TKWpage00.tmp", "not the program's to remove");
             ASSERT_EQ(symlink(e.c_str(), u.c_str()), 0);
             // A link beside it as well, where the runs' folder would be looked for first.
             ASSERT_EQ(symlink(e.c_str(), (u + "-000000").c_str()), 0);
         }, true},
        {"a plain file", [](const std::string& u, const std::string&) {
             tw::test::WriteFileText(u, "not a folder");
         }, true},
        {"another user's folder", [](const std::string& u, const std::string&) {
             if (geteuid() != 0) return;  // only root can make one; the other rows still run
             ASSERT_EQ(mkdir(u.c_str(), 0700), 0);
             ASSERT_EQ(chown(u.c_str(), 65534, 65534), 0);
         }, true},
        {"this user's folder that others may read", [](const std::string& u, const std::string&) {
             ASSERT_EQ(mkdir(u.c_str(), 0700), 0);
             ASSERT_EQ(chmod(u.c_str(), 0755), 0);
         }, false},
        {"this user's folder that others may write", [](const std::string& u, const std::string&) {
             ASSERT_EQ(mkdir(u.c_str(), 0700), 0);
             ASSERT_EQ(chmod(u.c_str(), 01777), 0);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder base;
        tw::SetTempBaseForTesting(base.Path());
        const std::string usualName = "tickwise-" + std::to_string(geteuid());
        const std::string usual = base / usualName;
        c.prepare(usual, base / "elsewhere");
        struct stat before {};
        if (lstat(usual.c_str(), &before) != 0) {
            continue;  // the row could not be set up here
        }
        const std::vector<std::string> elsewhere = ScratchFolder::Entries(base / "elsewhere");

        std::string page;
        ASSERT_TRUE(tw::CreateTempFile(page).Valid());
        const std::string folder = std::filesystem::path(tw::PrivateTempDir()).parent_path();
        EXPECT_EQ(tw::UserTempDir(), folder);
        if (c.beside) {
            EXPECT_EQ(std::filesystem::path(folder).parent_path(), base.path());
            EXPECT_TRUE(std::filesystem::path(folder).filename().string().starts_with(usualName + "-")) << folder;
        } else {
            EXPECT_EQ(folder, usual);
        }
        EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
        EXPECT_EQ(ModeOf(folder) & 07777, 0700u);

        // A run killed there, a folder beside that no run takes any more, and one that holds a mail's attachment.
        ASSERT_EQ(mkdir((folder + "/run-killed0").c_str(), 0700), 0);
        tw::test::WriteFileText(folder + "/run-killed0/TKWpage00.tmp", "a killed run's page");
        ASSERT_EQ(mkdir((usual + "-zzzzzz").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((usual + "-zzzzzy").c_str(), 0700), 0);
        tw::test::WriteFileText(usual + "-zzzzzy/Portfolio.tkw", "a mail's attachment");

        // The next run: its start removes what the ended ones left, and it takes the same folder.
        tw::SetTempBaseForTesting(base.Path());
        EXPECT_EQ(tw::RemoveTempFilesOfEndedRuns(), 1u);
        EXPECT_FALSE(std::filesystem::exists(folder + "/run-killed0"));
        ASSERT_TRUE(tw::CreateTempFile(page).Valid());
        EXPECT_EQ(std::filesystem::path(tw::PrivateTempDir()).parent_path(), folder);
        EXPECT_EQ(ScratchFolder::Entries(folder).size(), 1u) << "the run's own folder only";

        std::vector<std::string> expected = {usualName, usualName + "-zzzzzy"};
        if (c.beside) expected.push_back(std::filesystem::path(folder).filename());
        if (!elsewhere.empty()) expected.push_back("elsewhere");
        if (c.prepare == cases[0].prepare) expected.push_back(usualName + "-000000");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ScratchFolder::Entries(base.Path()), expected);
        EXPECT_EQ(ScratchFolder::Entries(base / "elsewhere"), elsewhere);
        struct stat after {};
        ASSERT_EQ(lstat(usual.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, c.beside ? before.st_mode : S_IFDIR | 0700);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(tw::test::ReadFileText(usual), "not a folder");
        }
    }
}

// A run keeps its folder and its lock while no descriptor is left to look at it: only a folder that is gone, or
// something else at its name, is a reason to leave it. What fails meanwhile says why.
TEST_F(TempFiles, ARunKeepsItsFolderAndItsLockWhileNoDescriptorIsLeft) {
    std::string page;
    ASSERT_TRUE(tw::CreateTempFile(page).Valid());
    const std::string run = tw::PrivateTempDir();
    {
        const tw::test::DescriptorLimit none(0);
        ASSERT_TRUE(none.Lowered());
        std::string error;
        EXPECT_EQ(tw::PrivateTempDir(&error), run) << error;
        std::string path = "stale";
        errno = 0;
        EXPECT_FALSE(tw::CreateTempFile(path).Valid());
        EXPECT_EQ(errno, EMFILE);
        EXPECT_EQ(path, "");
        EXPECT_EQ(tw::UserTempDir(&error), "");
        EXPECT_NE(error.find(std::strerror(EMFILE)), std::string::npos) << error;
    }
    EXPECT_EQ(tw::PrivateTempDir(), run);
    EXPECT_EQ(tw::UserTempDir(), UsualFolder());
    EXPECT_EQ(ScratchFolder::Entries(m_base.Path()), std::vector<std::string>{"tickwise-" + std::to_string(geteuid())});
    EXPECT_EQ(ScratchFolder::Entries(UsualFolder()), std::vector<std::string>{std::filesystem::path(run).filename()});
    EXPECT_EQ(tw::RemoveTempFilesOfEndedRuns(), 0u) << "the run's folder is still locked";
    EXPECT_TRUE(std::filesystem::exists(page));
}

// Where the file system keeps no locks, a run still has its folder, and no start takes a folder there for an ended
// run's. Where the lock is another's (a start that took the folder for an ended run's as it was made), the folder is
// that start's to remove, and the run takes none of those.
TEST_F(TempFiles, ARunTakesNoFolderWhoseLockAnotherHolds) {
    const std::pair<int, bool> cases[] = {{ENOLCK, true}, {EWOULDBLOCK, false}};
    for (const auto& [error, made] : cases) {
        SCOPED_TRACE(std::strerror(error));
        ScratchFolder base;
        tw::SetTempBaseForTesting(base.Path());
        const std::string ended = tw::UserTempDir() + "/run-ended0";
        ASSERT_EQ(mkdir(ended.c_str(), 0700), 0);
        tw::SetRunLockFailureForTesting(error);
        std::string path;
        EXPECT_EQ(tw::CreateTempFile(path).Valid(), made);
        EXPECT_EQ(tw::PrivateTempDir() != "", made);
        EXPECT_EQ(tw::RemoveTempFilesOfEndedRuns(), 0u);
        EXPECT_TRUE(std::filesystem::exists(ended));
        tw::SetRunLockFailureForTesting(0);
        tw::SetTempBaseForTesting(m_base.Path());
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
    // What lies in an ended run's folder goes with it; a link goes, what it points at stays.
    ASSERT_EQ(mkdir((ended + "/pages").c_str(), 0700), 0);
    tw::test::WriteFileText(ended + "/pages/TKWpage01.tmp", "page");
    const std::string linkedTo = m_base / "kept";
    ASSERT_EQ(mkdir(linkedTo.c_str(), 0700), 0);
    tw::test::WriteFileText(linkedTo + "/kept.txt", "kept");
    ASSERT_EQ(symlink(linkedTo.c_str(), (ended + "/link").c_str()), 0);
    ASSERT_EQ(symlink(linkedTo.c_str(), (user + "/run-linked").c_str()), 0);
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
    EXPECT_EQ(tw::test::ReadFileText(linkedTo + "/kept.txt"), "kept");
    ASSERT_EQ(unlink((user + "/run-linked").c_str()), 0);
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
