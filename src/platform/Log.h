// The program's one diagnostic channel: a process-wide logger with an ordered list of appenders.
// Any thread may call Log::Write; the level is checked before anything is formatted, so a call
// below every appender's threshold costs one comparison.
#pragma once

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
class SyslogSink;
}

// Log levels; any other value is logged with the level text "UNKNOWN".
namespace LogLevel {
inline constexpr int Debug = 100;
inline constexpr int Info = 200;
inline constexpr int Warning = 300;
inline constexpr int Error = 400;
inline constexpr int Fatal = 500;
}  // namespace LogLevel

// The 7-character level text of a line ("DEBUG  ", "INFO   ", ..., "UNKNOWN").
const char* LogLevelText(int level);

// One output of the logger: a threshold below which entries are ignored and a line pattern with the
// tokens %d (date), %t (time), %e (level text), %s (source name), %m (module) and %l (message).
class CLogAppender {
public:
    CLogAppender(int threshold, std::string pattern);
    virtual ~CLogAppender();
    CLogAppender(const CLogAppender&) = delete;
    CLogAppender& operator=(const CLogAppender&) = delete;

    // Handles one entry; true when it was written or skipped by the threshold.
    virtual bool Append(int level, std::string_view module, std::string_view message) = 0;

    // Builds one entry from the pattern. The first occurrence of each token is replaced, in the order
    // %d %t %e %s %m %l; the message goes in last, so percent signs in it stay as they are.
    bool Format(int level, std::string_view module, std::string_view message, std::string& out) const;

    void SetSourceName(std::string name) { m_sourceName = std::move(name); }
    const std::string& GetSourceName() const { return m_sourceName; }
    int GetThreshold() const { return m_threshold; }
    const std::string& GetPattern() const { return m_pattern; }

protected:
    const int m_threshold;
    const std::string m_pattern;
    std::string m_sourceName;
};

// Writes entries as lines to a file that is started afresh (emptied) when it is opened. The file is
// private to the user (mode 0600); every entry reaches it at once.
class CFileLogAppender : public CLogAppender {
public:
    CFileLogAppender(int threshold, std::string fileName, std::string pattern);
    ~CFileLogAppender() override;

    // Opens (creates or empties) the file; false when already open or when it cannot be created.
    // Entries of an appender whose file could not be created are lost without a report.
    bool Open(const std::string& fileName);
    bool IsOpen() const { return m_open; }
    std::string GetFileName() const { return m_fileName; }
    bool Append(int level, std::string_view module, std::string_view message) override;

private:
    std::string m_fileName;
    int m_fd = -1;
    bool m_open = false;
};

// Writes entries to the system log. The connection is opened at the first entry that passes the
// threshold, under the appender's source name.
class CEventLogAppender : public CLogAppender {
public:
    // A null sink means the real system log.
    CEventLogAppender(int threshold, std::string pattern, std::unique_ptr<tw::SyslogSink> sink = nullptr);
    ~CEventLogAppender() override;

    bool Open(const std::string& sourceName);
    bool Close();
    bool IsOpen() const { return m_open; }
    bool Append(int level, std::string_view module, std::string_view message) override;

    // The syslog priority of a level: 300 warning, 400 and 500 error, every other level information.
    static int PriorityOf(int level);

private:
    std::unique_ptr<tw::SyslogSink> m_sink;
    bool m_open = false;
};

class Log {
public:
    // The logger, constructed on first use.
    static Log& Instance();
    // Deletes every appender and the logger; a later Instance() builds a fresh, empty one.
    // Must not overlap a running Write.
    static void Destroy();

    // The process-wide name of the application in log lines and in the system log. Appenders take a
    // copy when they are added.
    static void SetSourceName(std::string_view name);
    static std::string GetSourceName();

    // Takes ownership; false for a null appender.
    bool AddAppender(std::unique_ptr<CLogAppender> appender);
    void RemoveAllAppenders();

    // Formats the message (at most 1023 characters; longer output is cut) and hands it to every
    // appender in the order they were added. The module is the caller's source file; only its base
    // name without extension is logged. True when every appender handled the entry.
    static bool Write(int level, const char* module, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static bool WriteV(int level, const char* module, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    // Whether an entry of `level` would reach any appender; lets callers skip building costly texts.
    static bool IsEnabled(int level);

    // The module text of a source path: after the last '/' or '\\', without its extension.
    static std::string_view ModuleName(std::string_view path);

    static constexpr std::size_t kMessageBufferSize = 1024;

private:
    Log();

    std::mutex m_mutex;  // guards the list and every hand-over of an entry
    std::vector<std::unique_ptr<CLogAppender>> m_appenders;
    std::atomic<int> m_minThreshold{INT_MAX};  // lowest threshold of the appenders
};

// Logs with the caller's own source file as its module.
#define LOG_WRITE(level, ...) ::Log::Write((level), __FILE__, __VA_ARGS__)

// What the start-up configuration of the logger needs to know.
struct LogStartupSettings {
    uint32_t logToFile = 0;      // value "LogToFile" of the section "Debug"
    uint32_t betaLogToFile = 0;  // value "BetaLogToFile" of the section "Debug"
    std::string documentsFolder;  // the user's Documents folder, "" when unknown
    std::string desktopFolder;    // the user's Desktop folder, "" when unknown
    std::string buildDate;        // the program's build date and time for the start entry
    std::string buildTime;
    std::string module;  // the caller's source file, the module of the start-up entries
    std::unique_ptr<tw::SyslogSink> syslogSink;  // null: the real system log
};

inline constexpr const char* kLogFileName = "TKW_log.txt";

// Sets the source name to "Tickwise", adds the system-log appender (400 and above), adds a file
// appender on "TKW_log.txt" when file logging is asked for and writes the start-up entries.
// Returns the path of the log file, "" when file logging is off.
std::string ConfigureStartupLogging(LogStartupSettings settings);
