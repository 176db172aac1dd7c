// The main window's count of quotation downloads: which records start and end jobs, the progress text,
// the tray tip, and when the last job of an update has ended. Shared by the window and the command line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class DownloadStatusRecord;

class DownloadBookkeeping {
public:
    struct Step {
        bool isFinal = false;        // a job ended: a copy goes to the list (HandleDownloadResult)
        bool lastJobEnded = false;   // the active count came back to 0 with this record
    };

    // Counts one record. Test updates (the report flag) are never counted.
    Step OnRecord(const DownloadStatusRecord& record);

    int Started() const { return m_nStarted; }
    int Active() const { return m_nActive; }
    // "Update: finished/started", empty while nothing runs.
    std::string ProgressText() const;
    // The tray icon's tip for the document `title`, at most 127 characters.
    std::string TrayTip(const std::string& title) const;

private:
    int m_nStarted = 0;
    int m_nActive = 0;
};

// A tray tip holds at most this many bytes; a longer text is cut, never inside a character.
inline constexpr std::size_t kTrayTipMax = 127;
std::string CutTrayTip(const std::string& text);
