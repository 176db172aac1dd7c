#include "platform/Spawn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/TempFiles.h"
#include "support/ScratchFolder.h"
#include "support/Waits.h"

namespace {

int ExitStatusOf(const std::vector<std::string>& argv) {
    const std::optional<pid_t> pid = tw::SpawnProcess(argv);
    if (!pid) return -1;
    int status = 0;
    if (::waitpid(*pid, &status, 0) != *pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SpawnTest, ArgumentsReachTheProgramUnchanged) {
    // `test A = A` succeeds only when both arguments arrive as single, unexpanded words.
    for (const char* arg : {"a b", "x;false", "$(false)", "`false`", "'\"", "*", "|", "a\nb"})
        EXPECT_EQ(ExitStatusOf({"test", arg, "=", arg}), 0) << arg;
    EXPECT_EQ(ExitStatusOf({"test", "a", "=", "b"}), 1);
}

TEST(SpawnTest, UnknownProgramsAndEmptyCommandsAreRefused) {
    EXPECT_FALSE(tw::SpawnProcess({"tickwise-no-such-program"}).has_value());
    EXPECT_FALSE(tw::SpawnProcess({}).has_value());
    EXPECT_FALSE(tw::SpawnDetached({"tickwise-no-such-program", "x"}));
    EXPECT_FALSE(tw::SpawnDetached({""}));
    EXPECT_TRUE(tw::SpawnDetached({"true"}));
    EXPECT_TRUE(tw::SpawnDetached({"true"}));
}

// A helper runs in a session of its own, out of reach of what a terminal sends to the program's job (Ctrl+C): the
// program ends its helper itself. A command the program waits for stays in its job.
TEST(SpawnTest, AHelperRunsInASessionOfItsOwn) {
    for (const bool helper : {false, true}) {
        const std::vector<std::string> sleeper = {"sleep", "60"};
        const std::optional<pid_t> pid = helper ? tw::SpawnProcess(sleeper, {}) : tw::SpawnProcess(sleeper);
        ASSERT_TRUE(pid.has_value());
        EXPECT_EQ(::getsid(*pid), helper ? *pid : ::getsid(0)) << (helper ? "helper" : "command");
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, nullptr, 0);
    }
}

// A program opened for the user (a browser, a viewer) lives on its own: in a session of its own, so that neither
// Ctrl+C nor a closed terminal that ends the program ends it, and without the lock on the run's folder, which would
// keep that folder from the next start's clean-up for as long as it lives.
TEST(SpawnTest, ADetachedProgramHasASessionOfItsOwnAndNotTheLockOfTheRunsFolder) {
    const tw::test::ScratchFolder dir;
    tw::SetTempBaseForTesting(dir.Path());
    const std::string run = tw::PrivateTempDir();
    ASSERT_NE(run, "");
    const std::string pidFile = dir.File("pid");
    ASSERT_TRUE(tw::SpawnDetached({"sh", "-c", "echo $$ > \"$1.part\" && mv \"$1.part\" \"$1\" && exec sleep 60", "sh",
                                   pidFile}));
    pid_t pid = 0;
    for (const auto until = std::chrono::steady_clock::now() + tw::test::kBound;
         pid == 0 && std::chrono::steady_clock::now() < until;) {
        const std::string text = tw::test::ReadFileText(pidFile);
        if (!text.empty()) pid = std::stoi(text);
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(pid, 0) << "the program did not start";
    EXPECT_EQ(::getsid(pid), pid);
    EXPECT_NE(::getsid(pid), ::getsid(0));
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        EXPECT_NE(std::filesystem::read_symlink(fd.path(), ec), run) << fd.path();
    }
    EXPECT_FALSE(ec) << ec.message();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    tw::SetTempBaseForTesting("");
}

// A program finds its helpers beside itself, as in the build tree, else where an installation puts them:
// libexec/tickwise beside its bin folder.
TEST(SpawnTest, AProgramFindsItsHelpersBesideItOrInTheInstalledLayout) {
    const tw::test::ScratchFolder dir;
    for (const char* folder : {"build/src", "prefix/bin", "prefix/libexec/tickwise"}) {
        std::filesystem::create_directories(dir / folder);
    }
    tw::test::WriteFileText(dir.File("build/src/tw-match"), "");
    tw::test::WriteFileText(dir.File("prefix/libexec/tickwise/tw-match"), "");
    EXPECT_EQ(tw::HelperProgramOf(dir / "build/src/tickwise", "tw-match"), dir / "build/src/tw-match");
    EXPECT_EQ(tw::HelperProgramOf(dir / "prefix/bin/tickwise", "tw-match"), dir / "prefix/libexec/tickwise/tw-match");
}

}  // namespace
