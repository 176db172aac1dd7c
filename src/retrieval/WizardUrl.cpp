/*
 * Keeps the URL page's state between widget events. OnChangeUrl re-arms the download button, and
 * OnNext wraps the caller's sink in a detachable one and asks the document for the page.
 * OnDownloadStatus turns each record into status text until the finished record hands over three
 * files, held in ScopedTempFile slots until TakePageFiles releases their paths. Detaching the
 * previous sink in OnNext, OnEnd and the destructor stops records of an earlier or abandoned
 * download from reaching the page.
 */
#include "retrieval/WizardUrl.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "model/SekuroDoc.h"
#include "platform/Log.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/PageTexts.h"
#include "retrieval/WebPageUrl.h"

std::string WizardTitle(const std::string& serverName, const std::string& itemName) {
    return tw::FormatText(text::wizard::kTitle, ServerOrItemName(serverName, itemName).c_str());
}

std::string BrowserPagePath(const std::string& path) {
    std::filesystem::path p(path);
    // For example, "p.tmp" becomes "p.html", while "p.htm" or a name without an extension comes
    // back unchanged.
    if (p.extension() != ".tmp") return path;
    return p.replace_extension(".html").string();
}

WizardUrlForm::WizardUrlForm(CSekuroDoc& doc) : m_doc(doc), m_strStatus(text::wizard::kPressNext) {}

WizardUrlForm::~WizardUrlForm() { OnEnd(); }

std::string WizardUrlForm::Title() const { return WizardTitle(m_strServerName, m_strName); }

void WizardUrlForm::OnChangeUrl(const std::string& url) {
    m_strURL = url;
    m_bDownloadShown = true;
    m_bDownloadEnabled = true;
    m_strStatus = text::wizard::kPressNext;
}

void WizardUrlForm::OnNext(std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> target) {
    m_bDownloadEnabled = false;
    // Without this, late records of the previous download would still overwrite the status.
    if (m_sink) m_sink->Detach();
    m_sink = std::make_shared<tw::DetachableSink<DownloadStatusRecord>>(std::move(target));
    m_doc.StartUrlDownload(m_strName, m_strSymbol, m_strURL, m_sink);
}

std::string WizardUrlForm::OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record) {
    // Null or out-of-range records are dropped, and the empty result opens no browser.
    if (!record || record->m_nState < DOWNLOAD_INITIALIZED || record->m_nState > DOWNLOAD_ABORTED) return {};
    if (record->m_nState != DOWNLOAD_FINISHED) {
        const std::string text = DownloadStatusText(*record, false);
        if (!text.empty()) m_strStatus = text;
        if (record->m_nState == DOWNLOAD_ERROR || record->m_nState == DOWNLOAD_ABORTED) m_bDownloadShown = true;
        return {};
    }
    // The files of an earlier download make way for this one's.
    m_files[0] = tw::ScopedTempFile(record->m_szFile);
    m_files[1] = tw::ScopedTempFile(record->m_szSemiHtmlFile);
    m_files[2] = tw::ScopedTempFile(record->m_szThirdFile);
    m_encoding = record->m_pageEncoding;
    // From here the slots in m_files hold the files, not the record.
    record->TakeFiles();
    m_strStatus = text::wizard::kDownloaded;
    m_bDownloadShown = false;
    // The browser tells the page's kind by its name.
    const std::string shown = BrowserPagePath(m_files[0].Path());
    if (shown != m_files[0].Path()) {
        // Clears the target name first, because rename can fail where that name exists.
        std::remove(shown.c_str());
        if (std::rename(m_files[0].Path().c_str(), shown.c_str()) == 0) {
            // Releasing first keeps the replaced slot from acting on the old name, which no longer
            // holds the page.
            m_files[0].Release();
            m_files[0] = tw::ScopedTempFile(shown);
        } else {
            // The page then stays under its ".tmp" name, and that path is returned.
            LOG_WRITE(LogLevel::Error, "Could not rename '%s': %s", m_files[0].Path().c_str(), std::strerror(errno));
        }
    }
    return m_files[0].Path();
}

void WizardUrlForm::OnPageNotShown(const std::string& path) {
    m_strStatus = tw::FormatText(text::wizard::kDownloadedNotShown, path.c_str());
}

void WizardUrlForm::OnPageRefused(const std::string& path) {
    m_strStatus = tw::FormatString(61263, LocalFileUrl(path).c_str());
}

void WizardUrlForm::OnEnd() {
    if (m_sink) m_sink->Detach();
}

WizardUrlForm::PageFiles WizardUrlForm::TakePageFiles() {
    PageFiles files;
    for (std::size_t i = 0; i < m_files.size(); ++i) files.paths[i] = m_files[i].Release();
    files.encoding = m_encoding;
    return files;
}
