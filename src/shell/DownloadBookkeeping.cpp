/*
 * Turns each download status record into changes of two counters, jobs started and jobs still
 * active, and derives the progress text and the tray tip from them. The counts stay right only
 * when every record, from its initialized state to its final one, passes through OnRecord.
 */
#include "shell/DownloadBookkeeping.h"

#include <cstdio>

#include "retrieval/DownloadRecords.h"

DownloadBookkeeping::Step DownloadBookkeeping::OnRecord(const DownloadStatusRecord& record) {
    Step step;
    if (record.m_bReport) {
        step.isFinal = IsFinalDownloadState(record.m_nState);
        return step;
    }
    if (record.m_nState == DOWNLOAD_INITIALIZED) {
        ++m_nStarted;
        ++m_nActive;
    }
    if (IsFinalDownloadState(record.m_nState)) {
        step.isFinal = true;
        --m_nActive;
        // Started is cleared only once nothing is active, so the count spans every job of one
        // update.
        if (m_nActive == 0) {
            m_nStarted = 0;
            step.lastJobEnded = true;
        }
    }
    return step;
}

std::string DownloadBookkeeping::ProgressText() const {
    if (m_nActive == 0) return {};
    char text[64];
    // Finished is started minus active: 3 started with 1 still active gives "Update: 2/3".
    std::snprintf(text, sizeof text, "Update: %i/%i", m_nStarted - m_nActive, m_nStarted);
    return text;
}

std::string DownloadBookkeeping::TrayTip(const std::string& title) const {
    std::string tip;
    if (m_nActive <= 0) {
        tip = title + " (Finished)";
    } else if (m_nActive == 1) {
        tip = title + " (1 Download)";
    } else {
        tip = title + " (" + std::to_string(m_nActive) + " Downloads)";
    }
    return CutTrayTip(tip);
}

std::string CutTrayTip(const std::string& text) { return CutDownloadText(text, kTrayTipMax); }

