/*
 * Drives one page download for the download-continue dialog and holds the page files it produces
 * until the caller takes them. Start begins the download, and OnRecord turns each status record
 * into status text and an outcome. OnCancel asks for the program-wide abort once. OnEnd runs at
 * most once, drops files the dialog did not accept and withdraws an abort it asked for.
 */
#include "retrieval/DownloadContinue.h"

#include "model/SekuroDoc.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"

namespace {
constexpr int IDS_FILE_LOADED = 41008;
}  // namespace

DownloadContinueForm::~DownloadContinueForm() = default;

// Resets the abort flag so that a new attempt is not taken as cancelled by the one before.
void DownloadContinueForm::Start(std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> sink) {
    m_bAbortRequested = false;
    m_doc.StartUrlDownload(m_strName, m_strSymbol, m_strURL, std::move(sink));
}

DownloadContinueForm::Outcome DownloadContinueForm::OnRecord(std::unique_ptr<DownloadStatusRecord> record) {
    // Records that come in after the dialog ended change nothing.
    if (!record || m_bEnded) return Outcome::kStay;
    switch (record->m_nState) {
    case DOWNLOAD_FINISHED: {
        // A page from an earlier attempt makes way for this one.
        m_page = tw::ScopedTempFile(record->m_szFile);
        m_semiHtml = tw::ScopedTempFile(record->m_szSemiHtmlFile);
        m_textOnly = tw::ScopedTempFile(record->m_szThirdFile);
        m_encoding = record->m_pageEncoding;
        // The record gives up the files after the form has taken their paths, so that only the
        // form removes them.
        record->TakeFiles();
        // A finish that arrives after Cancel still ends as a cancel. The files taken here then go
        // in OnEnd(false).
        if (m_bAbortRequested) return Outcome::kEndCancel;
        m_strStatus = tw::LoadString(IDS_FILE_LOADED);
        m_bOkEnabled = true;
        return Outcome::kEndOk;
    }
    case DOWNLOAD_ERROR:
        m_bEndedWithError = true;
        m_strStatus = DownloadStatusText(*record, false);
        // The dialog stays open after an error so that the user can read it, unless Cancel was
        // already pressed.
        return m_bAbortRequested ? Outcome::kEndCancel : Outcome::kStay;
    case DOWNLOAD_ABORTED:
        m_strStatus = DownloadStatusText(*record, false);
        m_doc.ClearItemUpdating(kNoItem);
        return Outcome::kEndCancel;
    default:
        // States outside this range leave the previous status text on screen.
        if (record->m_nState >= DOWNLOAD_INITIALIZED && record->m_nState <= DOWNLOAD_TEXT_NOT_FOUND)
            m_strStatus = DownloadStatusText(*record, false);
        return Outcome::kStay;
    }
}

DownloadContinueForm::Outcome DownloadContinueForm::OnCancel() {
    if (m_bEnded) return Outcome::kStay;
    m_bCancelEnabled = false;
    // After an error nothing is downloading any more, so Cancel ends the dialog at once.
    if (m_bEndedWithError) return Outcome::kEndCancel;
    if (!m_bAbortRequested) {
        // There is one abort request for the whole program: every running download stops.
        AbortDownloads();
        m_bAbortRequested = true;
    }
    // The dialog waits for the aborted or error record before it ends. A second Cancel finds the
    // button disabled.
    return Outcome::kStay;
}

void DownloadContinueForm::OnEnd(bool accepted) {
    if (m_bEnded) return;
    m_bEnded = true;
    if (!accepted) {
        m_page = tw::ScopedTempFile();
        m_semiHtml = tw::ScopedTempFile();
        m_textOnly = tw::ScopedTempFile();
    }
    if (m_bAbortRequested) m_doc.ClearItemUpdating(kNoItem);
}

DownloadContinueForm::PageFiles DownloadContinueForm::TakePageFiles() {
    // After Release the form no longer removes these files, so its destructor leaves them to the
    // caller.
    return {m_page.Release(), m_semiHtml.Release(), m_textOnly.Release()};
}
