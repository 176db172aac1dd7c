#include "platform/Spawn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/ScratchFolder.h"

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
