#include <gtest/gtest.h>

#include "platform/TempFiles.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <set>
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
    EXPECT_EQ(dir, UsualFolder());
    EXPECT_EQ(ModeOf(dir) & 07777, 0700u);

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
    ASSERT_EQ(unlink(first.c_str()), 0);
    ASSERT_EQ(rmdir(UsualFolder().c_str()), 0);
    std::string second;
    EXPECT_TRUE(tw::CreateTempFile(second).Valid());
    EXPECT_EQ(ModeOf(UsualFolder()) & 07777, 0700u);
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
    EXPECT_TRUE(ScratchFolder::Entries(UsualFolder()).empty());
}

}  // namespace
