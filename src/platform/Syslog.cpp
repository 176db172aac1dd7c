/*
 * Sends entries to the system log: Open connects, closing any earlier connection first; Report
 * forwards each text; Close or destruction disconnects.
 */
#include "platform/Syslog.h"

#include <syslog.h>

namespace tw {

SystemSyslogSink::~SystemSyslogSink() { Close(); }

bool SystemSyslogSink::Open(const std::string& ident) {
    if (m_open) Close();
    m_ident = ident;
    openlog(m_ident.c_str(), LOG_PID, LOG_USER);
    m_open = true;
    return true;
}

void SystemSyslogSink::Close() {
    if (!m_open) return;
    closelog();
    m_open = false;
}

bool SystemSyslogSink::Report(int priority, const std::string& text) {
    // Before Open or after Close, an entry is refused with false.
    if (!m_open) return false;
    syslog(priority, "%s", text.c_str());
    return true;
}

}  // namespace tw
