// The crash report, each crash in a child process: the report is appended, names the fault and the
// faulting function, and the child still dies by its signal (or goes through the handler installed before).
#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/ScratchFolder.h"

// Outside any anonymous namespace: the stack must be able to name these functions.
namespace crashfaults {

// Volatile reads stop the compiler from seeing the null pointer, the zero divisor or the endless
// recursion, so each fault happens at run time instead of being folded away or removed.
int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile bool g_deeper = true;

// noinline keeps a frame of its own for each crash function, so its name can appear in the call
// stack that the tests search.
__attribute__((noinline)) int CrashByNullDereference() {
    int* p = g_null;
    return *p + 1;
}

__attribute__((noinline)) int CrashByIntegerDivision(int x) { return x / g_zero; }

__attribute__((noinline)) void CrashByAbort() { std::abort(); }

// Each frame holds a 512-byte volatile block, and the result is used after the call, so the
// recursion can't become a loop; it runs until the stack is gone, giving SIGSEGV.
__attribute__((noinline)) int CrashByRecursion(int depth) {
    volatile char block[512];
    block[0] = static_cast<char>(depth);
    const int below = g_deeper ? CrashByRecursion(depth + 1) : 0;
    return below + block[0];
}

// Only ever called from a noexcept lambda, so the exception escapes into std::terminate, which
// aborts.
__attribute__((noinline)) void ThrowUncaught() { throw std::runtime_error("no handler for this one"); }

}  // namespace crashfaults

namespace {

using tw::test::ReadFileText;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Counts the separator that starts each report, searching again from one past each hit so that
// every separator counts once; an empty or missing log gives 0.
int CountReports(const std::string& log) {
    int n = 0;
    for (std::size_t at = log.find("\n\n------------\nTKW build date: "); at != std::string::npos;
         at = log.find("\n\n------------\nTKW build date: ", at + 1)) {
        ++n;
    }
    return n;
}

class CrashHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) GTEST_SKIP() << "the sanitizers catch these faults before any signal is raised";
    }

    // Runs inside the EXPECT_EXIT child, so the handler is set in the child only. Most tests never
    // create state/tickwise, yet its log is found, so the handler creates the folder itself.
    void Install() const {
        tw::CrashHandlerSettings s;
        s.buildDate = "Jan  2 2030";
        s.buildTime = "12:34:56";
        s.logFolder = m_folder.File("state/tickwise");
        tw::InstallCrashHandler(s);
    }

    // Read in the parent after the child has died, from logFolder plus TKW_crash.log.
    std::string Log() const { return ReadFileText(m_folder.File("state/tickwise/TKW_crash.log")); }

    tw::test::ScratchFolder m_folder;
};

// label names the instantiated test, signal is what the child must die by, and codeLine and
// function are text the log must contain. crash is a captureless lambda converted to a plain
// function pointer.
struct FaultCase {
    const char* label;
    int signal;
    const char* codeLine;
    const char* function;
    void (*crash)();
};

class CrashFaultTest : public CrashHandlerTest, public ::testing::WithParamInterface<FaultCase> {};

// The EXPECT_EXIT regex checks the child's stderr; everything after it checks the log file in the
// parent.
TEST_P(CrashFaultTest, AppendsReportNamingFaultAndFunctionThenDiesBySignal) {
    const FaultCase& c = GetParam();
    EXPECT_EXIT(
        {
            Install();
            c.crash();
        },
        ::testing::KilledBySignal(c.signal), "An unhandled exception has occurred");

    const std::string log = Log();
    EXPECT_EQ(CountReports(log), 1) << log;
    EXPECT_NE(log.find("TKW build date: Jan  2 2030 12:34:56\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(c.codeLine), std::string::npos) << log;
    EXPECT_NE(log.find("Fault address:  "), std::string::npos) << log;
    EXPECT_NE(log.find("Call stack:\r\n"), std::string::npos) << log;
    // Searching from "Call stack:" onward means the function name has to be in the stack itself,
    // not only somewhere else in the report.
    EXPECT_NE(log.find(c.function, log.find("Call stack:")), std::string::npos) << log;
#if defined(__x86_64__)
    EXPECT_NE(log.find("\nRegisters:\r\nRAX:"), std::string::npos) << log;
    EXPECT_NE(log.find("CS:RIP:"), std::string::npos) << log;
#endif
}

// The last argument turns each label into the test-name suffix, for example .../NullDereference.
INSTANTIATE_TEST_SUITE_P(
    Faults, CrashFaultTest,
    ::testing::Values(
        FaultCase{"NullDereference", SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION\r\n", "CrashByNullDereference",
                  [] { crashfaults::CrashByNullDereference(); }},
        FaultCase{"IntegerDivision", SIGFPE, "Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n", "CrashByIntegerDivision",
                  [] { crashfaults::CrashByIntegerDivision(7); }},
        FaultCase{"Abort", SIGABRT, "Exception code: E0000006 ABORT\r\n", "CrashByAbort",
                  [] { crashfaults::CrashByAbort(); }},
        FaultCase{"StackOverflow", SIGSEGV, "Exception code: C00000FD STACK_OVERFLOW\r\n", "CrashByRecursion",
                  [] { crashfaults::CrashByRecursion(0); }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

// One report, not two, shows that terminate and the abort it leads to don't each write a report.
TEST_F(CrashHandlerTest, UncaughtExceptionIsReportedOnceWithItsText) {
    EXPECT_EXIT(
        {
            Install();
            [&]() noexcept { crashfaults::ThrowUncaught(); }();
        },
        ::testing::KilledBySignal(SIGABRT), "An unhandled exception has occurred");
    const std::string log = Log();
    EXPECT_EQ(CountReports(log), 1) << log;
    EXPECT_NE(log.find("Exception code: E0000002 UNCAUGHT_EXCEPTION\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Exception message: no handler for this one\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ThrowUncaught"), std::string::npos) << log;
}

// Each iteration forks a new child that installs afresh, so the second crash must append to the
// first log rather than replace it. Only the permission bits are compared.
TEST_F(CrashHandlerTest, TwoCrashesAppendTwoReportsToAPrivateFile) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_EXIT(
            {
                Install();
                crashfaults::CrashByNullDereference();
            },
            ::testing::KilledBySignal(SIGSEGV), "");
    }
    EXPECT_EQ(CountReports(Log()), 2);
    struct stat st {};
    ASSERT_EQ(::stat(m_folder.File("state/tickwise/TKW_crash.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Has the plain sa_handler signature and calls only write and _exit; exit code 7 tells this path
// apart from death by a signal.
extern "C" void PreviousHandler(int) {
    static const char text[] = "previous handler ran\n";
    (void)!::write(STDERR_FILENO, text, sizeof text - 1);
    _exit(7);
}

// The regex needs the report text before "previous handler ran", so the crash handler reports
// first and then hands the signal on to the handler installed before it.
TEST_F(CrashHandlerTest, PreviousHandlerRunsAfterTheReport) {
    EXPECT_EXIT(
        {
            struct sigaction sa {};
            sa.sa_handler = PreviousHandler;
            sigemptyset(&sa.sa_mask);
            sigaction(SIGSEGV, &sa, nullptr);
            Install();
            crashfaults::CrashByNullDereference();
        },
        ::testing::ExitedWithCode(7), "An unhandled exception has occurred(.|\n)*previous handler ran");
    EXPECT_EQ(CountReports(Log()), 1);
}

// A symlink to another file sits where the log would go; the child still writes the report to
// stderr, and the linked file must keep its text.
TEST_F(CrashHandlerTest, ALinkInPlaceOfTheLogIsNotFollowed) {
    ASSERT_TRUE(tw::test::FileExists(m_folder.Path()));
    ASSERT_EQ(::mkdir(m_folder.File("state").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(m_folder.File("state/tickwise").c_str(), 0700), 0);
    tw::test::WriteFileText(m_folder.File("victim"), "keep");
    ASSERT_EQ(::symlink(m_folder.File("victim").c_str(), m_folder.File("state/tickwise/TKW_crash.log").c_str()), 0);
    EXPECT_EXIT(
        {
            Install();
            crashfaults::CrashByNullDereference();
        },
        ::testing::KilledBySignal(SIGSEGV), "Exception code: C0000005");
    EXPECT_EQ(ReadFileText(m_folder.File("victim")), "keep");
}

// XDG_STATE_HOME counts only when absolute; otherwise HOME/.local/state is used, and with neither
// set the folder is empty.
TEST(CrashLogFolderTest, LiesInTheStateFolderNeverBesideTheProgram) {
    using tw::FixedEnvironment;
    EXPECT_EQ(tw::CrashLogFolder(FixedEnvironment({{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}})), "/s/tickwise");
    EXPECT_EQ(tw::CrashLogFolder(FixedEnvironment({{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}})),
              "/h/.local/state/tickwise");
    EXPECT_EQ(tw::CrashLogFolder(FixedEnvironment({{"HOME", "/h"}})), "/h/.local/state/tickwise");
    EXPECT_EQ(tw::CrashLogFolder(FixedEnvironment({})), "");
}

}  // namespace
