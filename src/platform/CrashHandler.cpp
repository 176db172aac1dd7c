#include "platform/CrashHandler.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>

#include "platform/KnownFolders.h"

namespace tw {
namespace {

// Codes and names as the report has always shown them; the ones of our own have the customer bit set.
constexpr std::uint32_t kAccessViolation = 0xC0000005;
constexpr std::uint32_t kInPageError = 0xC0000006;
constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008C;
constexpr std::uint32_t kFltDivideByZero = 0xC000008E;
constexpr std::uint32_t kFltInexactResult = 0xC000008F;
constexpr std::uint32_t kFltInvalidOperation = 0xC0000090;
constexpr std::uint32_t kFltOverflow = 0xC0000091;
constexpr std::uint32_t kFltUnderflow = 0xC0000093;
constexpr std::uint32_t kIntDivideByZero = 0xC0000094;
constexpr std::uint32_t kIntOverflow = 0xC0000095;
constexpr std::uint32_t kPrivInstruction = 0xC0000096;
constexpr std::uint32_t kStackOverflow = 0xC00000FD;
constexpr std::uint32_t kDatatypeMisalignment = 0x80000002;
constexpr std::uint32_t kBreakpoint = 0x80000003;
constexpr std::uint32_t kSingleStep = 0x80000004;
constexpr std::uint32_t kUncaughtException = 0xE0000002;
constexpr std::uint32_t kAbort = 0xE0000006;

struct ExceptionName {
    std::uint32_t code;
    const char* name;
};
constexpr ExceptionName kNames[] = {
    {kAccessViolation, "ACCESS_VIOLATION"},
    {kDatatypeMisalignment, "DATATYPE_MISALIGNMENT"},
    {kBreakpoint, "BREAKPOINT"},
    {kSingleStep, "SINGLE_STEP"},
    {kArrayBoundsExceeded, "ARRAY_BOUNDS_EXCEEDED"},
    {kFltDivideByZero, "FLT_DIVIDE_BY_ZERO"},
    {kFltInexactResult, "FLT_INEXACT_RESULT"},
    {kFltInvalidOperation, "FLT_INVALID_OPERATION"},
    {kFltOverflow, "FLT_OVERFLOW"},
    {kFltUnderflow, "FLT_UNDERFLOW"},
    {kIntDivideByZero, "INT_DIVIDE_BY_ZERO"},
    {kIntOverflow, "INT_OVERFLOW"},
    {kPrivInstruction, "PRIV_INSTRUCTION"},
    {kInPageError, "IN_PAGE_ERROR"},
    {kIllegalInstruction, "ILLEGAL_INSTRUCTION"},
    {kStackOverflow, "STACK_OVERFLOW"},
    {kAbort, "ABORT"},
    {kUncaughtException, "UNCAUGHT_EXCEPTION"},
};

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr int kMaxSignal = 65;
constexpr int kMaxFrames = 64;
// A fault this close to the stack pointer is a push or a probe into the stack's guard area.
constexpr std::uintptr_t kGuardReach = 64 * 1024;
constexpr std::size_t kAltStackMin = 64 * 1024;

const char kVendorMessage[] =
    "An unhandled exception has occurred.\r\nInformation regarding the exception has been logged.\r\n"
    "Please contact your application vendor for further assistance.\r\n";

// Everything the handler reads is set before the handlers are installed, in fixed buffers.
char g_logPath[4096];
char g_build[160];
long g_utcOffset = 0;  // seconds east of UTC when installed
struct sigaction g_previous[kMaxSignal];
std::terminate_handler g_previousTerminate = nullptr;
bool g_installed = false;

// The thread writing the report (0: none yet), and whether the report is complete. Whoever comes second
// writes nothing: the same thread (a crash inside the handler, or abort() after the terminate handler)
// goes straight on to the previous handler, another thread waits for the report first.
std::atomic<long> g_reporter{0};
std::atomic<bool> g_reportDone{false};

// --- async-signal-safe formatting ---

class ReportWriter {
public:
    explicit ReportWriter(int logFd) : m_logFd(logFd) {}
    ~ReportWriter() { Flush(); }
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    ReportWriter& Text(const char* s) {
        for (; s != nullptr && *s != '\0'; ++s) Char(*s);
        return *this;
    }
    ReportWriter& Hex(std::uint64_t v, int width) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[v & 0xF];
            v >>= 4;
        } while (v != 0 && n < 16);
        for (int i = n; i < width; ++i) Char('0');
        while (n > 0) Char(digits[--n]);
        return *this;
    }
    ReportWriter& Dec(long v, int width) {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        unsigned long u = negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0 && n < 24);
        if (negative) Char('-');
        for (int i = n; i < width; ++i) Char('0');
        while (n > 0) Char(digits[--n]);
        return *this;
    }
    // Writes what is buffered to the log and to standard error.
    void Flush() {
        WriteAll(m_logFd, m_buf, m_len);
        WriteAll(STDERR_FILENO, m_buf, m_len);
        m_len = 0;
    }
    int LogFd() const { return m_logFd; }

    static void WriteAll(int fd, const char* p, std::size_t n) {
        while (fd >= 0 && n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }

private:
    void Char(char c) {
        if (m_len == sizeof m_buf) Flush();
        m_buf[m_len++] = c;
    }

    int m_logFd;
    char m_buf[512];
    std::size_t m_len = 0;
};

const char* NameOf(std::uint32_t code) {
    for (const ExceptionName& n : kNames) {
        if (n.code == code) return n.name;
    }
    return "";
}

std::uint32_t CodeOf(int sig, const siginfo_t* info, std::uintptr_t stackPointer) {
    const int c = info != nullptr ? info->si_code : 0;
    switch (sig) {
    case SIGSEGV: {
        const auto addr = reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr);
        const bool nearStack = addr != 0 && stackPointer != 0 &&
                               (addr > stackPointer ? addr - stackPointer : stackPointer - addr) <= kGuardReach;
        return nearStack ? kStackOverflow : kAccessViolation;
    }
    case SIGBUS: return c == BUS_ADRALN ? kDatatypeMisalignment : kInPageError;
    case SIGFPE:
        switch (c) {
        case FPE_INTOVF: return kIntOverflow;
        case FPE_FLTDIV: return kFltDivideByZero;
        case FPE_FLTOVF: return kFltOverflow;
        case FPE_FLTUND: return kFltUnderflow;
        case FPE_FLTRES: return kFltInexactResult;
        case FPE_FLTINV: return kFltInvalidOperation;
        case FPE_FLTSUB: return kArrayBoundsExceeded;
        default: return kIntDivideByZero;
        }
    case SIGILL: return c == ILL_PRVOPC || c == ILL_PRVREG ? kPrivInstruction : kIllegalInstruction;
    case SIGTRAP: return c == TRAP_TRACE ? kSingleStep : kBreakpoint;
    default: return kAbort;
    }
}

// Local civil time from the clock and the offset taken at installation (localtime_r may lock and read
// files, so it has no place in a signal handler).
void WriteTime(ReportWriter& w) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const long long local = static_cast<long long>(ts.tv_sec) + g_utcOffset;
    long long days = local / 86400;
    long long secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Days since 1970-01-01 to year, month and day in the proleptic Gregorian calendar.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    w.Text("Unhandled exception: ").Dec(static_cast<long>(day), 2).Text("/").Dec(static_cast<long>(month), 2);
    w.Text("/").Dec(static_cast<long>(year), 4).Text(" ").Dec(static_cast<long>(secs / 3600), 2).Text(":");
    w.Dec(static_cast<long>(secs / 60 % 60), 2).Text(":").Dec(static_cast<long>(secs % 60), 2).Text("\r\n");
}

void WriteFaultAddress(ReportWriter& w, std::uintptr_t address) {
    Dl_info dl{};
    std::uintptr_t offset = 0;
    const char* module = "";
    if (address != 0 && dladdr(reinterpret_cast<void*>(address), &dl) != 0 && dl.dli_fname != nullptr) {
        module = dl.dli_fname;
        offset = address - reinterpret_cast<std::uintptr_t>(dl.dli_fbase);
    }
    w.Text("Fault address:  ").Hex(address, 16).Text(" ").Hex(offset, 16).Text(" ").Text(module).Text("\r\n");
}

void WriteRegisters(ReportWriter& w, const ucontext_t* uc) {
    w.Text("\nRegisters:\r\n");
#if defined(__x86_64__)
    if (uc == nullptr) return;
    const greg_t* r = uc->uc_mcontext.gregs;
    const struct {
        const char* name;
        int index;
    } general[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
                   {"RDI", REG_RDI}, {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
                   {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}};
    for (const auto& g : general) {
        w.Text(g.name).Text(":").Hex(static_cast<std::uint64_t>(r[g.index]), 16).Text("\r\n");
    }
    const auto segments = static_cast<std::uint64_t>(r[REG_CSGSFS]);
    w.Text("CS:RIP:").Hex(segments & 0xFFFF, 4).Text(":").Hex(static_cast<std::uint64_t>(r[REG_RIP]), 16).Text("\r\n");
    w.Text("RSP:").Hex(static_cast<std::uint64_t>(r[REG_RSP]), 16);
    w.Text("  RBP:").Hex(static_cast<std::uint64_t>(r[REG_RBP]), 16).Text("\r\n");
    w.Text("FS:").Hex((segments >> 32) & 0xFFFF, 4).Text("  GS:").Hex((segments >> 16) & 0xFFFF, 4).Text("\r\n");
    w.Text("Flags:").Hex(static_cast<std::uint64_t>(r[REG_EFL]), 8).Text("\r\n");
#else
    (void)uc;
#endif
}

// The frames from the faulting instruction outwards; the handler's own frames are left out when the
// faulting address is found among them.
void WriteStack(ReportWriter& w, std::uintptr_t faultAddress) {
    w.Text("Call stack:\r\n");
    w.Flush();
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    int first = 0;
    for (int i = 0; i < n; ++i) {
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == faultAddress) {
            first = i;
            break;
        }
    }
    // Outer frames hold return addresses, which lie behind their call: one byte back is the call itself,
    // so a call that never returns (abort) is not put down to the function that follows it.
    for (int i = first + 1; i < n; ++i) {
        frames[i] = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(frames[i]) - 1);
    }
    if (n > first) {
        if (w.LogFd() >= 0) backtrace_symbols_fd(frames + first, n - first, w.LogFd());
        backtrace_symbols_fd(frames + first, n - first, STDERR_FILENO);
    }
}

// The instruction and the stack pointer of the interrupted context; 0 where they are not known.
enum class Pointer { Instruction, Stack };
std::uintptr_t PointerOf(const ucontext_t* uc, Pointer which) {
#if defined(__x86_64__)
    if (uc == nullptr) return 0;
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[which == Pointer::Instruction ? REG_RIP : REG_RSP]);
#else
    (void)uc;
    (void)which;
    return 0;
#endif
}

void WriteReport(std::uint32_t code, const char* message, const ucontext_t* uc) {
    const int fd = g_logPath[0] != '\0'
                       ? ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)
                       : -1;
    {
        ReportWriter w(fd);
        w.Text("\n\n------------\nTKW build date: ").Text(g_build).Text("\r\n");
        WriteTime(w);
        w.Text("Exception code: ").Hex(code, 8).Text(" ").Text(NameOf(code)).Text("\r\n");
        if (message != nullptr) w.Text("Exception message: ").Text(message).Text("\r\n");
        const std::uintptr_t ip = PointerOf(uc, Pointer::Instruction);
        WriteFaultAddress(w, ip);
        WriteRegisters(w, uc);
        WriteStack(w, ip);
        w.Text("\r\n");
    }
    if (fd >= 0) ::close(fd);
    ReportWriter::WriteAll(STDERR_FILENO, kVendorMessage, sizeof kVendorMessage - 1);
}

long CurrentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

// True when this call is the one to write the report; otherwise waits (bounded) for another thread's.
bool BeginReport() {
    const long self = CurrentThreadId();
    long expected = 0;
    if (g_reporter.compare_exchange_strong(expected, self)) return true;
    if (expected != self) {
        for (int i = 0; i < 500 && !g_reportDone.load(); ++i) {
            const timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    return false;
}

// Hands the signal on: to the handler installed before ours, else to the default action, which ends the
// process by this very signal once the handler returns.
void Chain(int sig, siginfo_t* info, void* context) {
    const struct sigaction& previous = g_previous[sig];
    sigaction(sig, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
        previous.sa_handler(sig);
        return;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

extern "C" void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (BeginReport()) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        WriteReport(CodeOf(sig, info, PointerOf(uc, Pointer::Stack)), nullptr, uc);
        g_reportDone.store(true);
    }
    Chain(sig, info, context);
    errno = savedErrno;
}

void OnTerminate() {
    if (BeginReport()) {
        const char* what = "unknown exception";
        if (std::exception_ptr e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                what = ex.what();
            } catch (...) {
            }
        } else {
            what = "terminate called without an active exception";
        }
        ucontext_t uc{};
        getcontext(&uc);
        WriteReport(kUncaughtException, what, &uc);
        g_reportDone.store(true);
    }
    if (g_previousTerminate != nullptr) g_previousTerminate();
    std::abort();
}

void CopyText(char* dest, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

// Makes the folder and its parents, the folder itself private to this user when it is new.
bool MakeLogFolder(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) EnsureFolder(folder.substr(0, slash));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return EnsureFolder(folder);
}

}  // namespace

std::string CrashLogFolder(const EnvLookup& env) {
    if (const auto state = env("XDG_STATE_HOME"); state && !state->empty() && (*state)[0] == '/') {
        return *state + "/tickwise";
    }
    if (const auto home = env("HOME"); home && !home->empty()) {
        return *home + "/.local/state/tickwise";
    }
    return {};
}

bool InstallCrashHandler(const CrashHandlerSettings& settings) {
    CopyText(g_build, sizeof g_build, settings.buildDate + " " + settings.buildTime);
    bool folderOk = true;
    std::string path;
    if (!settings.logFolder.empty()) {
        folderOk = MakeLogFolder(settings.logFolder);
        path = settings.logFolder + "/" + kCrashLogName;
        if (path.size() >= sizeof g_logPath) {
            path.clear();
            folderOk = false;
        }
    }
    CopyText(g_logPath, sizeof g_logPath, folderOk ? path : std::string());

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) g_utcOffset = local.tm_gmtoff;

    if (!g_installed) {
        g_installed = true;
        // The first backtrace loads the unwinder; in the handler it must already be there.
        void* warmUp[2];
        backtrace(warmUp, 2);
        static CrashAltStack mainStack;
        for (int sig : kSignals) {
            struct sigaction sa {};
            sa.sa_sigaction = OnFatalSignal;
            sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&sa.sa_mask);
            sigaction(sig, &sa, &g_previous[sig]);
        }
        g_previousTerminate = std::set_terminate(OnTerminate);
    }
    return folderOk;
}

std::string CrashLogPath() { return g_logPath; }

CrashAltStack::CrashAltStack() {
    const long page = sysconf(_SC_PAGESIZE);
    const long minimum = sysconf(_SC_SIGSTKSZ);
    m_size = std::max<std::size_t>(kAltStackMin, minimum > 0 ? static_cast<std::size_t>(minimum) : 0);
    // One page more below the stack, left inaccessible, so an overflow of the handler itself cannot
    // run into other memory.
    const std::size_t guard = page > 0 ? static_cast<std::size_t>(page) : 4096;
    void* p = mmap(nullptr, m_size + guard, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    m_base = p;
    mprotect(p, guard, PROT_NONE);
    stack_t ss{};
    ss.ss_sp = static_cast<char*>(p) + guard;
    ss.ss_size = m_size;
    m_installed = sigaltstack(&ss, nullptr) == 0;
    m_size += guard;
}

CrashAltStack::~CrashAltStack() {
    if (m_installed) {
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
    }
    if (m_base != nullptr) munmap(m_base, m_size);
}

}  // namespace tw
