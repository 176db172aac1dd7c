// The system log as the destination of the logger's error entries.
#pragma once

#include <string>

namespace tw {

// Where event-log entries go. The program writes to syslog; tests capture entries instead.
class SyslogSink {
public:
    virtual ~SyslogSink() = default;
    // Opens the connection under the given identity; false when it cannot be opened.
    virtual bool Open(const std::string& ident) = 0;
    virtual void Close() = 0;
    // Reports one entry with a syslog priority (LOG_ERR, LOG_WARNING, LOG_INFO).
    virtual bool Report(int priority, const std::string& text) = 0;
};

// The real system log. The text is always handed over as an argument of a fixed "%s" format, so a
// percent sign in an entry can never be read as a conversion.
class SystemSyslogSink : public SyslogSink {
public:
    ~SystemSyslogSink() override;
    bool Open(const std::string& ident) override;
    void Close() override;
    bool Report(int priority, const std::string& text) override;

private:
    std::string m_ident;  // openlog keeps the pointer, so the text must live as long as the connection
    bool m_open = false;
};

}  // namespace tw
