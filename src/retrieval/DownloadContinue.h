// The download-continue dialog without its widgets: it fetches one page for its caller, shows how far
// the download is, lets the user cancel, and on success hands the page and its two converted forms to
// the caller. The page files belong to the form until the caller takes them; a dialog that ends without
// OK removes them.
#pragma once

#include <memory>
#include <string>

#include "platform/StatusSink.h"
#include "platform/TempFiles.h"
#include "retrieval/PageEncoding.h"

class CSekuroDoc;
class DownloadStatusRecord;

class DownloadContinueForm {
public:
    enum class Outcome { kStay, kEndOk, kEndCancel };

    struct PageFiles {
        std::string page;      // as downloaded
        std::string semiHtml;  // semi-HTML form
        std::string textOnly;  // text-only form
    };

    explicit DownloadContinueForm(CSekuroDoc& doc) : m_doc(doc) {}
    DownloadContinueForm(const DownloadContinueForm&) = delete;
    DownloadContinueForm& operator=(const DownloadContinueForm&) = delete;
    // Removes page files nobody took.
    ~DownloadContinueForm();

    // Set by the caller before the dialog runs; the server name is only carried along.
    std::string m_strName;
    std::string m_strSymbol;
    std::string m_strServerName;
    std::string m_strURL;

    // Asks the document for the page; its records go to `sink`.
    void Start(std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> sink);
    // One record of the page download.
    Outcome OnRecord(std::unique_ptr<DownloadStatusRecord> record);
    // The Cancel button (or Escape).
    Outcome OnCancel();
    // The dialog has ended (`accepted`: with OK). Without OK the page files go. An abort this dialog
    // asked for is withdrawn when no item is updating any more, so that it cannot end the next update.
    void OnEnd(bool accepted);

    const std::string& StatusText() const { return m_strStatus; }
    bool OkEnabled() const { return m_bOkEnabled; }
    bool CancelEnabled() const { return m_bCancelEnabled; }
    bool AbortRequested() const { return m_bAbortRequested; }
    bool EndedWithError() const { return m_bEndedWithError; }
    // The files of the page; the caller owns them from now on (after the dialog ended with OK).
    PageFiles TakePageFiles();
    // The encoding the page's files are in (a dialog that searches them brings its texts to it).
    PageEncoding Encoding() const { return m_encoding; }
    // The files as they stand, still owned by the form.
    PageFiles PeekPageFiles() const { return {m_page.Path(), m_semiHtml.Path(), m_textOnly.Path()}; }

private:
    CSekuroDoc& m_doc;
    bool m_bAbortRequested = false;
    bool m_bEndedWithError = false;
    bool m_bOkEnabled = false;
    bool m_bCancelEnabled = true;
    bool m_bEnded = false;
    tw::ScopedTempFile m_page;
    tw::ScopedTempFile m_semiHtml;
    tw::ScopedTempFile m_textOnly;
    PageEncoding m_encoding = PageEncoding::Utf8;
    std::string m_strStatus;
};
