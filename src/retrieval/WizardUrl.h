// The URL page of the configuration wizard without its widgets: the user enters or drops the page's address,
// downloads the page and looks at it in the web browser. After the page has ended, its caller takes the
// files of the last download (the page as downloaded, its semi-HTML and its text-only form).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/StatusSink.h"
#include "platform/TempFiles.h"
#include "retrieval/PageEncoding.h"

class CSekuroDoc;
class DownloadStatusRecord;

class WizardUrlForm {
public:
    explicit WizardUrlForm(CSekuroDoc& doc);
    WizardUrlForm(const WizardUrlForm&) = delete;
    WizardUrlForm& operator=(const WizardUrlForm&) = delete;
    // Late records of a download still running are freed with their files, and files nobody took go.
    ~WizardUrlForm();

    // Set by the caller before the page opens; the address is read back after it ended.
    std::string m_strURL;
    std::string m_strName;
    std::string m_strSymbol;
    std::string m_strServerName;

    // "Server Configuration Wizard - [<server>]", or with the item's name for the item's own definition.
    std::string Title() const;
    const std::string& StatusText() const { return m_strStatus; }
    // The download button ("Next" that downloads) or, once a page is in, the "Next" that ends the page.
    bool DownloadShown() const { return m_bDownloadShown; }
    bool DownloadEnabled() const { return m_bDownloadEnabled; }
    bool NextShown() const { return !m_bDownloadShown; }

    // The address was edited (typed or dropped).
    void OnChangeUrl(const std::string& url);
    // The download button: asks the document for the page; its records go to `target`. Records of an earlier
    // download on this page no longer arrive.
    void OnNext(std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> target);
    // One record of the download. Gives the file to open in the web browser once the page is in, else "".
    std::string OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record);
    // The browser could not be started for the downloaded page at `path`: the status says so.
    void OnPageNotShown(const std::string& path);
    // The downloaded page at `path` is none the desktop may be handed (a launcher in a page's name): the
    // status gives the refusal.
    void OnPageRefused(const std::string& path);
    // The page has ended: no record reaches it any more.
    void OnEnd();

    struct PageFiles {
        std::array<std::string, 3> paths;  // as downloaded, semi-HTML, text only; "" when none
        PageEncoding encoding = PageEncoding::Utf8;
    };
    // The files of the last download; the caller owns them from now on.
    PageFiles TakePageFiles();

private:
    CSekuroDoc& m_doc;
    std::shared_ptr<tw::DetachableSink<DownloadStatusRecord>> m_sink;
    std::string m_strStatus;
    bool m_bDownloadShown = true;
    bool m_bDownloadEnabled = true;
    std::array<tw::ScopedTempFile, 3> m_files;
    PageEncoding m_encoding = PageEncoding::Utf8;
};

// The title of both wizard pages: "Server Configuration Wizard - [<server>]", or with the item's name for the
// item's own definition.
std::string WizardTitle(const std::string& serverName, const std::string& itemName);

// The name a downloaded page is shown under in the browser: its ".tmp" extension becomes ".html"; a name
// without that extension stays as it is.
std::string BrowserPagePath(const std::string& path);
