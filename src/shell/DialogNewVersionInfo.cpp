/*
 * Runs the new-version dialog's download logic: it starts the package download on its own thread,
 * passes records to the widget through a detachable sink and turns each record into status text
 * and an Action. The shared cancel flag goes into the package check, so StopDownload both cancels
 * the thread's work and detaches the sink. The destructor then joins the thread and removes any
 * installer folder not taken.
 */
#include "shell/DialogNewVersionInfo.h"

#include <cstdio>
#include <utility>

#include "platform/Log.h"
#include "platform/TempFiles.h"
#include "resources/Strings.h"
#include "retrieval/UpdatePackage.h"

namespace {
constexpr int IDS_DOWNLOAD_ABORTED = 40022;
}

DialogNewVersionInfo::DialogNewVersionInfo(std::string releaseText, UpdateSettings settings, DownloadOptions options)
    : m_releaseText(std::move(releaseText)),
      m_settings(std::move(settings)),
      m_options(std::move(options)),
      m_cancel(std::make_shared<std::atomic<bool>>(false)) {}

DialogNewVersionInfo::~DialogNewVersionInfo() {
    // Stopping comes before the join so the thread sees the cancel flag and can end; the folder is
    // removed only once no thread is left.
    StopDownload();
    m_threads.JoinAll();
    tw::RemoveTempFolder(m_installerFolder);
}

void DialogNewVersionInfo::StopDownload() {
    m_cancel->store(true);
    if (m_forward) m_forward->Detach();
}

void DialogNewVersionInfo::OnDownloadNow(std::shared_ptr<DownloadSink> toWidget) {
    // The flag blocks a second download while one runs; it is set again only on an error record or
    // when starting throws.
    if (!m_downloadEnabled) return;
    m_downloadEnabled = false;
    // Detaching the old sink drops any late records of an earlier download.
    if (m_forward) m_forward->Detach();
    m_forward = std::make_shared<tw::DetachableSink<DownloadStatusRecord>>(std::move(toWidget));

    auto param = std::make_unique<CDownloadParam>();
    param->m_szURL = m_settings.PackageUrl();
    param->m_bDownloadOnly = true;
    param->m_nMessage = WM_UPDATE_DOWNLOAD_STATUS;
    param->m_pSink = m_forward;
    param->m_options = m_options;
    UpdatePackageCheck check;
    check.signatureUrl = m_settings.SignatureUrl();
    check.publicKey = m_settings.PublicKey;
    check.requireHttps = m_settings.requireHttps;
    check.cancel = m_cancel;
    try {
        StartUpdatePackageDownload(m_threads, std::move(param), std::move(check));
    } catch (const std::exception& e) {
        LOG_WRITE(LogLevel::Error, "Could not start the download of the update package: %s", e.what());
        m_statusText = e.what();
        m_downloadEnabled = true;
    }
}

DialogNewVersionInfo::Action DialogNewVersionInfo::OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record) {
    if (!record) return Action::None;
    switch (record->m_nState) {
    case DOWNLOAD_INITIALIZED:
    case DOWNLOAD_CONNECTING:
    case DOWNLOAD_CONNECTED:
    case DOWNLOAD_PROGRESS:
    case DOWNLOAD_WAITING: m_statusText = DownloadStatusText(*record, false); return Action::None;
    case DOWNLOAD_FINISHED: {
        // The newest installer replaces the one of an earlier download.
        tw::RemoveTempFolder(m_installerFolder);
        // The record gives up its files, so freeing it does not remove the installer just taken
        // over.
        record->TakeFiles();
        m_installer = record->m_szFile;
        m_installerFolder = record->m_szFolder;
        // snprintf cuts a long URL so the text fits the 1200-byte buffer.
        char text[1200];
        std::snprintf(text, sizeof text, "Finished downloading '%s'.", record->m_szURL.c_str());
        m_statusText = text;
        return Action::AskToInstall;
    }
    case DOWNLOAD_ERROR: {
        m_downloadEnabled = true;
        std::string text = DownloadStatusText(*record, false);
        // An error record with no text keeps the previous status line.
        if (!text.empty()) m_statusText = std::move(text);
        return Action::None;
    }
    case DOWNLOAD_ABORTED: m_statusText = tw::LoadString(IDS_DOWNLOAD_ABORTED); return Action::EndCancel;
    default: return Action::None;
    }
}

void DialogNewVersionInfo::OnCancel() { StopDownload(); }

std::string DialogNewVersionInfo::TakeInstaller() {
    // Only the folder is forgotten: the destructor no longer removes it, while InstallerPath still
    // returns the path.
    m_installerFolder.clear();
    return m_installer;
}
