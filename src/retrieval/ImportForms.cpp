/*
 * Drives the import dialogs as plain state. ImportSourceForm picks a template or a local file;
 * ImportForm fetches the list through ImportDownload, tracks which buttons show and reads the
 * loaded page; ImportServerSaveAsForm checks a template name. ImportForm's handlers return an
 * Outcome that tells the widget whether the page stays, or ends with OK or Cancel. Reading takes
 * three calls in order: StartReading builds a job with a stop token, RunReading works only on that
 * job, and FinishReading keeps the result only while the page is still reading. ImportLoadedPage
 * then hands the quotations to the document, and reads them itself when the page did not.
 */
#include "retrieval/ImportForms.h"

#include <algorithm>

#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/HttpTransport.h"
#include "platform/TextTools.h"
#include "resources/ImportTexts.h"
#include "resources/Strings.h"
#include "retrieval/ImportFormat.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/SeparatorFormat.h"
#include "retrieval/TextFold.h"
#include "retrieval/WebPageUrl.h"

namespace {

// This is a case-folded prefix test, because rfind at position 0 can match only at the start. So
// "abc" matches "ABC Server" but not "My ABC", and an empty prefix matches every text.
bool StartsWithFolded(const std::string& text, const std::string& prefix) {
    return FoldCase(text).rfind(FoldCase(prefix), 0) == 0;
}

}  // namespace

void SortTemplateNames(std::vector<std::string>& names) {
    // stable_sort keeps names that differ only in case in the order they were enumerated.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return FoldCase(a) < FoldCase(b); });
}

// ---------------------------------------------------------------- ImportSourceForm

void ImportSourceForm::Open() {
    m_templates.clear();
    EnumImportServerNames(m_templates);
    // "-- New --" is added before sorting, so it takes its folded place among the templates and
    // the find below locates it.
    m_templates.emplace_back(text::import::kNewTemplate);
    SortTemplateNames(m_templates);
    m_nSelected = -1;
    // An empty name is no choice at all rather than the first entry.
    if (!m_strTemplateName.empty()) {
        // The first sorted entry that starts with the name wins. For example, the name "ab" with
        // entries "Abc" and "abd" selects "Abc".
        for (std::size_t i = 0; i < m_templates.size(); ++i) {
            if (StartsWithFolded(m_templates[i], m_strTemplateName)) {
                m_nSelected = static_cast<int>(i);
                break;
            }
        }
    }
    if (m_nSelected < 0) {
        const auto it = std::find(m_templates.begin(), m_templates.end(), text::import::kNewTemplate);
        m_nSelected = static_cast<int>(it - m_templates.begin());
    }
    // The stored name becomes the full entry text, so a typed prefix such as "ab" is replaced by
    // "Abc".
    m_strTemplateName = m_templates[static_cast<std::size_t>(m_nSelected)];
    ComputeNote();
}

void ImportSourceForm::ChooseTemplate(int index) {
    // An index outside the list leaves the choice and the note unchanged.
    if (index < 0 || index >= static_cast<int>(m_templates.size())) return;
    m_nSelected = index;
    m_strTemplateName = m_templates[static_cast<std::size_t>(index)];
    ComputeNote();
}

void ImportSourceForm::ComputeNote() {
    m_strNote.clear();
    // The new-template entry has no settings to load, so its note stays empty; a template without
    // SymbolInfo gets no note either.
    if (m_strTemplateName == text::import::kNewTemplate) return;
    ImportServerSettings settings;
    LoadImportServerSettings(m_strTemplateName, settings);
    if (!settings.SymbolInfo.empty())
        m_strNote = tw::FormatText(text::import::kNoteFormat, m_strTemplateName.c_str(), settings.SymbolInfo.c_str());
}

void ImportSourceForm::OnFilePath(IImportPort& port) {
    const std::string path = port.AskOpenPath(text::import::kAllFiles, m_strFilePath);
    // An empty answer means the user cancelled, and the old path is kept.
    if (!path.empty()) m_strFilePath = path;
}

// ---------------------------------------------------------------- ImportForm

ImportForm::ImportForm(CSekuroDoc& doc) : m_strDataFormat(text::import::kDefaultDataFormat), m_download(doc) {
    // The selector row is derived from the initial separators rather than stored. Open derives it
    // again after a template may have changed them.
    m_nSeparatorRow = SeparatorFormatRow(m_strThousands, m_strDecimal);
}

void ImportForm::LoadTemplate(const ImportServerSettings& settings) {
    m_strURL = settings.URL;
    // Stored conversions outside 0..2 are clamped, so 5 becomes 2, which keeps the casts in
    // ResultFile and OnView within those three values.
    m_nConversion = std::clamp(settings.Format, 0, 2);
    m_strDecimal = settings.DECIMAL;
    m_strThousands = settings.TAUSEND;
    m_bIgnoreCase = settings.NoCaseSensitiv != 0;
    m_strDataFormat = settings.RegExp;
}

ImportForm::Outcome ImportForm::Open(std::shared_ptr<ImportDownloadSink> sink, IImportPort* port) {
    // Everything tied to one showing of the dialog is reset, including a result read by an earlier
    // showing.
    m_sink = std::move(sink);
    m_port = port;
    m_bReading = false;
    m_read.reset();
    m_bLoaded = false;
    m_bBack = false;
    m_bFinishVisible = true;
    m_nSeparatorRow = SeparatorFormatRow(m_strThousands, m_strDecimal);
    // Running the address handler puts the buttons into the first step for the current address and
    // stops any download left from before.
    OnUrlChanged(m_strURL);
    // With the finish flag, the dialog goes straight on: it either ends at once with OK or starts
    // the download whose end closes it.
    if (m_bFinish) return OnFinish();
    return Outcome::kStay;
}

void ImportForm::OnEnd() {
    m_download.Stop();
    // A reading that has not finished finds nobody to take what it read.
    m_readStop.request_stop();
    m_bReading = false;
    // With the sink and port cleared, StartDownload, OnSaveAs and OnView do nothing until Open
    // sets them again.
    m_sink.reset();
    m_port = nullptr;
}

bool ImportForm::UrlUsable() const {
    const std::string url = tw::Trimmed(m_strURL);
    if (url.size() <= 7) return false;
    for (const char* scheme : {"http://", "https://", "file://"})
        if (url.rfind(scheme, 0) == 0) return true;
    return false;
}

void ImportForm::OnUrlChanged(const std::string& url) {
    m_strURL = url;
    // ReadControls runs first, so the separators and data format on show are kept before the page
    // resets.
    ReadControls();
    // What was being fetched was for the old address.
    m_download.Stop();
    // Any address change returns to the first step. Start follows the new address's usability, and
    // Finish is shown only when Start is enabled.
    m_bOkVisible = false;
    m_bStartEnabled = UrlUsable();
    m_bFinishVisible = m_bStartEnabled;
    m_bViewEnabled = false;
    m_download.SetStatusText({});
    m_bLoaded = false;
}

void ImportForm::SetSeparatorRow(int row) {
    // A row outside SeparatorFormats() becomes -1, meaning no row, and TakeSeparatorFormat then
    // gives the no-row separators.
    m_nSeparatorRow = row >= 0 && row < static_cast<int>(SeparatorFormats().size()) ? row : -1;
    TakeSeparatorFormat(m_nSeparatorRow, m_strThousands, m_strDecimal);
}

void ImportForm::SetConversion(int conversion) { m_nConversion = std::clamp(conversion, 0, 2); }

void ImportForm::ReadControls() {
    TakeSeparatorFormat(m_nSeparatorRow, m_strThousands, m_strDecimal);
    // Each distinct data format enters the history once, compared exactly, in the order it was
    // first used.
    if (std::find(m_formatHistory.begin(), m_formatHistory.end(), m_strDataFormat) == m_formatHistory.end())
        m_formatHistory.push_back(m_strDataFormat);
}

const std::string& ImportForm::ResultFile() const {
    return m_download.File(static_cast<ImportDownload::Form>(m_nConversion));
}

std::string ImportForm::ListName() const {
    const std::string& address = m_download.Address();
    if (std::string path = LocalPagePath(address); !path.empty()) return path;
    return tw::RedactUrl(address);
}

void ImportForm::DeleteFiles() {
    m_read.reset();
    m_download.DeleteFiles();
}

bool ImportForm::DeleteEnabled() const {
    // Only a stored template can be deleted, since neither the local-file label nor the
    // new-template label names one. Nothing is deleted while a reading runs.
    return !m_bReading && m_strTemplateLabel != text::import::kLocalFile &&
           m_strTemplateLabel != text::import::kNewTemplate;
}

void ImportForm::ShowFirstStep() {
    m_bOkVisible = false;
    m_bStartEnabled = UrlUsable();
    m_bFinishVisible = true;
    m_bViewEnabled = false;
}

void ImportForm::ShowSecondStep() {
    m_bLoaded = true;
    m_bOkVisible = true;
    m_bOkEnabled = true;
    m_bFinishVisible = true;
    m_bViewEnabled = true;
}

ImportForm::Outcome ImportForm::StartDownload() {
    ReadControls();
    // Without a usable address, or a sink to receive the records, nothing starts and the page
    // stays as it was.
    if (!UrlUsable() || !m_sink) return Outcome::kStay;
    ImportDownload::Request request;
    request.url = tw::Trimmed(m_strURL);
    request.name = m_strName;
    request.symbol = m_strSymbol;
    request.begin = m_begin;
    request.end = m_end;
    // One request at a time: the button comes back when the download has ended.
    m_bStartEnabled = false;
    m_download.Start(request, m_sink);
    return Outcome::kStay;
}

ImportForm::Outcome ImportForm::OnStart() {
    if (m_bReading) return Outcome::kStay;
    // Start belongs to the first step; once OK shows, a list is loaded and Start is ignored.
    if (m_bOkVisible) return Outcome::kStay;
    return StartDownload();
}

ImportForm::Outcome ImportForm::OnNextOk() {
    if (m_bReading) return Outcome::kStay;
    if (!m_bOkVisible || !m_bOkEnabled) return Outcome::kStay;
    ReadControls();
    // Leaving by OK clears the finish flag, so a later Open of this form does not go straight on.
    m_bFinish = false;
    return Outcome::kEndOk;
}

ImportForm::Outcome ImportForm::OnBack() {
    if (m_bReading) return Outcome::kStay;
    ReadControls();
    // In the second step, Back only returns to the first step and drops the loaded state. In the
    // first step it ends the page with Cancel and sets the back flag.
    if (m_bOkVisible) {
        ShowFirstStep();
        m_download.SetStatusText({});
        m_bLoaded = false;
        return Outcome::kStay;
    }
    m_download.Stop();
    m_bBack = true;
    return Outcome::kEndCancel;
}

ImportForm::Outcome ImportForm::OnFinish() {
    if (m_bReading) return Outcome::kStay;
    m_bFinish = true;
    // Start, OK and Finish are disabled at once, so that a second press cannot start another step.
    m_bStartEnabled = false;
    m_bOkEnabled = false;
    m_bFinishVisible = false;
    if (m_bOkVisible) {
        ReadControls();
        return Outcome::kEndOk;
    }
    // The page ends by itself once the list has been loaded.
    return StartDownload();
}

ImportForm::Outcome ImportForm::OnDelete() {
    if (m_bReading) return Outcome::kStay;
    if (!DeleteEnabled()) return Outcome::kStay;
    // The template is deleted under its label, and the page then ends with Cancel and the back
    // flag, as Back does from the first step.
    DeleteImportServerSettings(m_strTemplateLabel);
    m_download.Stop();
    m_bBack = true;
    return Outcome::kEndCancel;
}

void ImportForm::OnSaveAs() {
    ReadControls();
    if (m_port == nullptr) return;
    ImportServerSaveAsForm names;
    names.Open();
    // The local-file and new-template labels are not names to offer, so the user starts from an
    // empty name.
    std::string name = m_strTemplateLabel == text::import::kLocalFile || m_strTemplateLabel == text::import::kNewTemplate
                           ? std::string()
                           : m_strTemplateLabel;
    if (!m_port->AskTemplateName(names.Names(), name)) return;
    // A second form checks the typed name against IsValidTemplateName; `names` only serves the
    // list shown to the user.
    ImportServerSaveAsForm check;
    check.m_strName = name;
    std::string message;
    if (!check.Accept(message)) {
        m_port->ShowMessage(message);
        return;
    }
    ImportServerSettings settings;
    LoadImportServerSettings(name, settings);  // keeps what only template files carry
    settings.name = name;
    settings.URL = m_strURL;
    settings.TAUSEND = m_strThousands;
    settings.DECIMAL = m_strDecimal;
    settings.Format = m_nConversion;
    settings.NoCaseSensitiv = m_bIgnoreCase ? 1 : 0;
    settings.RegExp = m_strDataFormat;
    if (!SaveImportServerSettings(name, settings)) {
        m_port->ShowMessage(tw::FormatText(text::import::kSaveFailed, name.c_str()));
        return;
    }
    // The label names the template only after a successful save, which is what enables Delete for
    // it.
    m_strTemplateLabel = name;
}

void ImportForm::OnView(bool browser) {
    if (!m_bViewEnabled || m_port == nullptr) return;
    std::string error;
    const std::string copy = m_download.ViewCopy(static_cast<ImportDownload::Form>(m_nConversion),
                                                 browser ? ".html" : ".txt", &error);
    // The copy holds what the server sent: the desktop must not take it for a launcher.
    if (!copy.empty() && OpenableLocalPage(copy).empty()) {
        // A copy that OpenableLocalPage rejects is never opened; the user gets a message with its
        // local file address instead.
        m_port->ShowMessage(tw::FormatString(61263, LocalFileUrl(copy).c_str()));
        return;
    }
    // An opening failure is reported with ViewCopy's error when no copy was made, and otherwise
    // with the copy's path.
    if (copy.empty() || !m_port->OpenFile(copy))
        m_port->ShowMessage(tw::FormatText(text::import::kViewFailed, (copy.empty() ? error : copy).c_str()));
}

ImportForm::Outcome ImportForm::OnRecord(std::unique_ptr<ImportDownloadRecord> record) {
    switch (m_download.OnRecord(std::move(record))) {
    case ImportDownload::Outcome::kRunning:
    case ImportDownload::Outcome::kIgnored:
        return Outcome::kStay;
    case ImportDownload::Outcome::kLoaded:
        // A full load moves to the second step, and a pending Finish press ends the page with OK
        // right away.
        ShowSecondStep();
        if (m_bFinish) return Outcome::kEndOk;
        return Outcome::kStay;
    case ImportDownload::Outcome::kLoadedPartly:
        // What arrived is offered, but the user decides: the page does not end by itself.
        ShowSecondStep();
        return Outcome::kStay;
    case ImportDownload::Outcome::kFailed:
        // A failed download returns to the first step, so Start can be pressed again.
        ShowFirstStep();
        return Outcome::kStay;
    }
    return Outcome::kStay;
}

ImportReadJob ImportForm::ReadJob() const {
    ImportReadJob job;
    job.file = ResultFile();
    job.expression = m_strDataFormat;
    // The data format is translated with the decimal and thousands separators, which also fills in
    // the group numbers, before the symbol is substituted into it.
    BuildImportFormatRegExp(job.expression, job.groups, m_strDecimal, m_strThousands);
    ReplaceImportSymbol(job.expression, m_strSymbol);
    job.ignoreCase = m_bIgnoreCase;
    job.thousands = m_strThousands;
    job.decimal = m_strDecimal;
    // `now` is fixed when the job is built, so every line without a month or year gets the same
    // one.
    job.now = tw::GetClock().Now();
    return job;
}

ImportReadJob ImportForm::StartReading() {
    m_read.reset();
    // Each reading needs a fresh stop source, because one stopped by an earlier OnEnd stays
    // stopped and its token would end this reading at once.
    m_readStop = std::stop_source();
    m_bReading = true;
    m_bStartEnabled = false;
    m_bOkEnabled = false;
    m_bFinishVisible = false;
    m_bViewEnabled = false;
    m_download.SetStatusText(text::import::kReading);
    ImportReadJob job = ReadJob();
    // The token is the job's only link to the page; everything else is copied, so the worker never
    // touches the form.
    job.stop = m_readStop.get_token();
    return job;
}

ImportReadResult ImportForm::RunReading(const ImportReadJob& job) {
    ImportReadResult result;
    // The budget's cancel test polls the job's token, so OnEnd stops the matching inside the
    // single allowance shared by the whole list.
    const RegExpBudget budget(RegExpBudget::kAllowance, [&job] { return job.stop.stop_requested(); });
    int status = 0;
    // Dates and times are always read here. The status is dropped, and only the quotations and the
    // error text are passed on.
    ImportQuotationsRegExp(job.file, result.found, job.expression, job.groups, true, true, job.ignoreCase,
                           job.thousands, job.decimal, status, result.errorText, job.now, budget);
    return result;
}

ImportForm::Outcome ImportForm::FinishReading(ImportReadResult result) {
    // A reading stopped meanwhile belongs to a page that has ended.
    if (!m_bReading) return Outcome::kStay;
    m_bReading = false;
    // The result is kept until TakeReadResult hands it over, once.
    m_read = std::make_unique<ImportReadResult>(std::move(result));
    return Outcome::kEndOk;
}

bool ImportLoadedPage(CSekuroDoc& doc, ItemId id, ImportForm& form, tw::DateTime& begin, tw::DateTime& end,
                      bool showDialog) {
    std::unique_ptr<ImportReadResult> read = form.TakeReadResult();
    // Without a stored reading, the list is read here on the calling thread under a busy scope,
    // and only while the item still exists.
    if (!read) {
        // Nothing to read for an item that has gone.
        if (!doc.ContainsItem(id)) return false;
        const BusyScope busy(doc.GetHooks().busy);
        read = std::make_unique<ImportReadResult>(ImportForm::RunReading(form.ReadJob()));
    }
    // The file read is the program's copy of the list; the user knows the list by its own file or address.
    return doc.StoreImportedQuotations(id, form.ListName(), std::move(read->found), read->errorText, begin, end,
                                       showDialog);
}

// ---------------------------------------------------------------- ImportServerSaveAsForm

void ImportServerSaveAsForm::Open() {
    m_names.clear();
    EnumImportServerNames(m_names);
    SortTemplateNames(m_names);
}

bool ImportServerSaveAsForm::Accept(std::string& message) const {
    // A valid name leaves `message` untouched; an invalid one gets a message that quotes the name.
    if (IsValidTemplateName(m_strName)) return true;
    message = tw::FormatText(text::import::kBadTemplateName, m_strName.c_str());
    return false;
}
