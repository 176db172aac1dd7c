// The new-version dialog (dialog 189 "New Version Info") without its widgets: the release text, the
// status line, the state of the "Download it now" button and what each button and each download record
// does. The widget binds to it:
//   - shows Title(), Headline() (static 1303), ReleaseText() (edit 1300, read-only plain text, never rich
//     text: it comes from the server) and StatusText() (edit 1159, read-only), and enables "Download it
//     now" (control 1) as DownloadEnabled() says; both texts are refreshed after every call below;
//   - "Download it now" calls OnDownloadNow with a sink that hands each record to the widget on the
//     user-interface thread, where the widget passes it to OnDownloadStatus and acts on the Action:
//     AskToInstall shows InstallQuestion() as a Yes/No box with the exclamation icon and passes the answer
//     to OnInstallAnswer, whose Action ends the dialog with OK or Cancel; EndCancel ends it with Cancel;
//   - Cancel (control 2) calls OnCancel and ends the dialog with Cancel.
// The form runs the package download on a thread of its own and cancels it with its own token when the
// dialog is cancelled or destroyed; records that arrive after that are freed unread, and with them
// whatever they downloaded. An installer that was not handed over with TakeInstaller is removed with the
// form.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/StatusSink.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/DownloadRecords.h"
#include "shell/UpToDateCheck.h"

class DialogNewVersionInfo {
public:
    enum class Action {
        None,          // nothing beyond showing the texts again
        AskToInstall,  // ask InstallQuestion() and pass the answer to OnInstallAnswer
        EndOk,         // end the dialog with OK: close the program and install
        EndCancel,     // end the dialog with Cancel
    };

    DialogNewVersionInfo(std::string releaseText, UpdateSettings settings, DownloadOptions options);
    ~DialogNewVersionInfo();
    DialogNewVersionInfo(const DialogNewVersionInfo&) = delete;
    DialogNewVersionInfo& operator=(const DialogNewVersionInfo&) = delete;

    static const char* Title() { return "New Version Info"; }
    static const char* Headline() { return "A new version of Tickwise is available for download."; }
    static const char* InstallQuestion() {
        return "A new version of Tickwise has been successfully downloaded. Do you want to close the application "
               "and install it now?";
    }

    const std::string& ReleaseText() const { return m_releaseText; }
    const std::string& StatusText() const { return m_statusText; }
    bool DownloadEnabled() const { return m_downloadEnabled; }
    // The unpacked installer of the latest finished download; "" before one.
    const std::string& InstallerPath() const { return m_installer; }

    // "Download it now": disables the button and starts the download; its records go to `toWidget`.
    void OnDownloadNow(std::shared_ptr<DownloadSink> toWidget);
    // One record of the download, on the user-interface thread; the form frees it.
    Action OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record);
    Action OnInstallAnswer(bool yes) const { return yes ? Action::EndOk : Action::EndCancel; }
    // Cancel: the download stops and its later records are dropped.
    void OnCancel();

    // Hands the installer over to the install step: its folder is no longer removed with the form.
    std::string TakeInstaller();

    // Waits up to `timeout` for the download thread to end (tests and an orderly shutdown).
    bool WaitIdle(std::chrono::milliseconds timeout) { return m_threads.WaitIdle(timeout); }

private:
    void StopDownload();

    std::string m_releaseText;
    std::string m_statusText;
    bool m_downloadEnabled = true;
    std::string m_installer;
    std::string m_installerFolder;  // removed with the form unless taken
    UpdateSettings m_settings;
    DownloadOptions m_options;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<tw::DetachableSink<DownloadStatusRecord>> m_forward;
    tw::ThreadRegistry m_threads;  // last: joined first, while everything the thread may reach still exists
};
