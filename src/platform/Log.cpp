/*
 * Implements the process-wide logger, its file and system-log appenders, and the start-up wiring.
 * Log::Instance builds the single Log lazily and publishes it through an atomic pointer, so Write
 * and IsEnabled read it without the construction lock, and Destroy withdraws that pointer before
 * deleting. Write formats the message into a stack buffer and then, under the logger's mutex,
 * hands it to each appender. Each appender checks its own threshold and builds its line with
 * CLogAppender::Format. The source name is a separate mutex-guarded static that AddAppender copies
 * into each appender, so it must be set before appenders are added.
 */
#include "platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <system_error>

#include "platform/KnownFolders.h"
#include "platform/Syslog.h"

namespace {

std::mutex& SourceNameMutex() {
    static std::mutex m;
    return m;
}

std::string& SourceNameStorage() {
    static std::string name;
    return name;
}

std::mutex& InstanceMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<Log>& InstanceStorage() {
    static std::unique_ptr<Log> instance;
    return instance;
}

// Readers in Write see the logger without taking the construction lock.
std::atomic<Log*> g_instance{nullptr};

// Only the first occurrence is replaced, so a repeated token stays literal after its first use:
// "%m-%m" with "Log" gives "Log-%m".
void ReplaceFirst(std::string& text, std::string_view token, std::string_view value) {
    const std::size_t pos = text.find(token);
    if (pos != std::string::npos) text.replace(pos, token.size(), value);
}

// write may take fewer bytes than asked, so the loop advances by what was taken and retries after
// EINTR; any other error returns false with part of the line already written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

const char* LogLevelText(int level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG  ";
        case LogLevel::Info: return "INFO   ";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR  ";
        case LogLevel::Fatal: return "FATAL  ";
        default: return "UNKNOWN";
    }
}

// ---------------------------------------------------------------------------------------------------

CLogAppender::CLogAppender(int threshold, std::string pattern)
    : m_threshold(threshold), m_pattern(std::move(pattern)) {}

CLogAppender::~CLogAppender() = default;

bool CLogAppender::Format(int level, std::string_view module, std::string_view message, std::string& out) const {
    // One reading of the clock gives date, time and milliseconds, so they always agree.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);

    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));

    out = m_pattern;
    ReplaceFirst(out, "%d", date);
    ReplaceFirst(out, "%t", time);
    ReplaceFirst(out, "%e", LogLevelText(level));
    ReplaceFirst(out, "%s", m_sourceName);
    ReplaceFirst(out, "%m", module);
    ReplaceFirst(out, "%l", message);
    return true;
}

// ---------------------------------------------------------------------------------------------------

CFileLogAppender::CFileLogAppender(int threshold, std::string fileName, std::string pattern)
    : CLogAppender(threshold, std::move(pattern)) {
    // A failed open is not reported here; m_fd stays -1, and every later Append above the
    // threshold returns false.
    Open(fileName);
}

CFileLogAppender::~CFileLogAppender() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CFileLogAppender::Open(const std::string& fileName) {
    if (m_open) return false;
    m_fileName = fileName;
    // Every start begins a fresh file. The log may name portfolio items and servers, so it is kept
    // private to the user, also when an older file had looser permissions.
    m_fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0) return false;
    ::fchmod(m_fd, 0600);
    m_open = true;
    return true;
}

bool CFileLogAppender::Append(int level, std::string_view module, std::string_view message) {
    if (level < m_threshold) return true;
    if (m_fd < 0) return false;
    std::string line;
    Format(level, module, message, line);
    line += '\n';
    // One write per line, without a buffer of our own: the entry is in the file when Append returns.
    return WriteAll(m_fd, line.data(), line.size());
}

// ---------------------------------------------------------------------------------------------------

CEventLogAppender::CEventLogAppender(int threshold, std::string pattern, std::unique_ptr<tw::SyslogSink> sink)
    : CLogAppender(threshold, std::move(pattern)),
      m_sink(sink ? std::move(sink) : std::make_unique<tw::SystemSyslogSink>()) {}

CEventLogAppender::~CEventLogAppender() { Close(); }

bool CEventLogAppender::Open(const std::string& sourceName) {
    // Unlike the file appender, a repeated Open succeeds and keeps the existing connection, so
    // Append may call it on every entry.
    if (m_open) return true;
    if (!m_sink->Open(sourceName)) return false;
    m_open = true;
    return true;
}

bool CEventLogAppender::Close() {
    if (!m_open) return false;
    m_sink->Close();
    m_open = false;
    return true;
}

int CEventLogAppender::PriorityOf(int level) {
    switch (level) {
        case LogLevel::Warning: return LOG_WARNING;
        case LogLevel::Error:
        case LogLevel::Fatal: return LOG_ERR;
        default: return LOG_INFO;
    }
}

bool CEventLogAppender::Append(int level, std::string_view module, std::string_view message) {
    if (level < m_threshold) return true;
    // The connection opens under m_sourceName, which AddAppender has set. If the sink refuses,
    // this entry fails and the open is tried again on the next one.
    if (!m_open && !Open(m_sourceName)) return false;
    std::string entry;
    Format(level, module, message, entry);
    return m_sink->Report(PriorityOf(level), entry);
}

// ---------------------------------------------------------------------------------------------------

Log::Log() {
    // A name set before first use, as ConfigureStartupLogging sets "Tickwise", is kept; the
    // default applies only when none was set.
    std::lock_guard lock(SourceNameMutex());
    if (SourceNameStorage().empty()) SourceNameStorage() = "log/Log";
}

Log& Log::Instance() {
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees a fully built Log. Threads that find it null queue on the lock and re-check storage, so
    // concurrent first calls build one Log.
    if (Log* log = g_instance.load(std::memory_order_acquire)) return *log;
    std::lock_guard lock(InstanceMutex());
    auto& storage = InstanceStorage();
    if (!storage) {
        storage.reset(new Log());  // private constructor
        g_instance.store(storage.get(), std::memory_order_release);
    }
    return *storage;
}

void Log::Destroy() {
    std::lock_guard lock(InstanceMutex());
    auto& storage = InstanceStorage();
    if (!storage) return;
    // The appenders are deleted first, closing the file and the system-log connection. The pointer
    // is then cleared before the object is freed, so a new Write finds no logger.
    storage->RemoveAllAppenders();
    g_instance.store(nullptr, std::memory_order_release);
    storage.reset();
}

void Log::SetSourceName(std::string_view name) {
    std::lock_guard lock(SourceNameMutex());
    SourceNameStorage() = std::string(name);
}

std::string Log::GetSourceName() {
    std::lock_guard lock(SourceNameMutex());
    return SourceNameStorage();
}

bool Log::AddAppender(std::unique_ptr<CLogAppender> appender) {
    if (!appender) return false;
    appender->SetSourceName(GetSourceName());
    std::lock_guard lock(m_mutex);
    // The minimum only falls here: adding appenders at 400 and then 100 leaves 100, so a Debug
    // entry passes the fast check and only the 400 appender skips it.
    if (appender->GetThreshold() < m_minThreshold.load(std::memory_order_relaxed))
        m_minThreshold.store(appender->GetThreshold(), std::memory_order_relaxed);
    m_appenders.push_back(std::move(appender));
    return true;
}

void Log::RemoveAllAppenders() {
    std::lock_guard lock(m_mutex);
    // Resetting to INT_MAX makes unlocked readers skip formatting at once. Erasing from the front
    // destroys the appenders in the order they were added.
    m_minThreshold.store(INT_MAX, std::memory_order_relaxed);
    while (!m_appenders.empty()) m_appenders.erase(m_appenders.begin());
    m_appenders.shrink_to_fit();
}

// "src/platform/Log.cpp" gives "Log", and C:\x\a.b.c gives "a.b". A leading dot, as in ".profile",
// is kept because the dot > 0 test fails.
std::string_view Log::ModuleName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return base;
}

bool Log::Write(int level, const char* module, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool result = WriteV(level, module, format, args);
    va_end(args);
    return result;
}

bool Log::IsEnabled(int level) {
    Log* log = g_instance.load(std::memory_order_acquire);
    return log != nullptr && level >= log->m_minThreshold.load(std::memory_order_relaxed);
}

bool Log::WriteV(int level, const char* module, const char* format, va_list args) {
    // No logger or no appender that wants this level: nothing is formatted.
    Log* log = g_instance.load(std::memory_order_acquire);
    if (log == nullptr || level < log->m_minThreshold.load(std::memory_order_relaxed)) return true;

    // The buffer belongs to this call, so concurrent calls share nothing until the hand-over.
    char buffer[kMessageBufferSize];
    buffer[0] = '\0';
    // vsnprintf cuts output at kMessageBufferSize - 1 characters and always terminates it; a null
    // format or an encoding error leaves an empty message.
    if (format != nullptr && std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
    const std::string_view message(buffer);
    const std::string_view moduleName = ModuleName(module != nullptr ? module : "");

    // A failing appender loses its entry; it never stops the caller.
    try {
        // lock_guard throws std::system_error when the mutex cannot be locked; the outer catch
        // turns that into false instead of letting it reach the caller.
        std::lock_guard lock(log->m_mutex);
        bool all = true;
        for (const auto& appender : log->m_appenders) {
            try {
                // The mutex is held across each Append, so appenders never run concurrently and
                // every output sees entries in the same order.
                if (!appender->Append(level, moduleName, message)) all = false;
            } catch (const std::exception&) {
                all = false;
            }
        }
        return all;
    } catch (const std::system_error&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------

namespace {

std::string JoinPath(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Documents comes first, then Desktop; a folder that is empty or that EnsureFolder reports as
// failing is passed over. With neither, the bare name is taken relative to the working directory.
std::string LogFilePath(const LogStartupSettings& settings) {
    if (!settings.documentsFolder.empty() && tw::EnsureFolder(settings.documentsFolder))
        return JoinPath(settings.documentsFolder, kLogFileName);
    if (!settings.desktopFolder.empty() && tw::EnsureFolder(settings.desktopFolder))
        return JoinPath(settings.desktopFolder, kLogFileName);
    return kLogFileName;
}

}  // namespace

std::string ConfigureStartupLogging(LogStartupSettings settings) {
    const char* module = settings.module.empty() ? __FILE__ : settings.module.c_str();
    // This is set before Instance and AddAppender because each appender copies the name when it is
    // added.
    Log::SetSourceName("Tickwise");
    Log& log = Log::Instance();

    if (!log.AddAppender(std::make_unique<CEventLogAppender>(LogLevel::Error, "%e|%m|%l",
                                                             std::move(settings.syslogSink))))
        std::fputs("error adding Log::error appender\n", stderr);

    std::string path;
    if (settings.logToFile != 0 || settings.betaLogToFile != 0) {
        path = LogFilePath(settings);
        auto file = std::make_unique<CFileLogAppender>(LogLevel::Debug, path, "%d %t|%e|%s|%m|%l");
        const std::string fileName = file->GetFileName();
        if (!log.AddAppender(std::move(file)))
            std::fputs("error adding appender\n", stderr);
        else
            Log::Write(LogLevel::Debug, module, "Writing log file to %s", fileName.c_str());
    }

    // At Info, this entry reaches only the file appender; without one, it falls below the system
    // log's 400 threshold and the fast check drops it.
    Log::Write(LogLevel::Info, module, "Starting application, Release: %s %s", settings.buildDate.c_str(),
               settings.buildTime.c_str());
    return path;
}
