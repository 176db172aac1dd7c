// The historical-import dialogs without their widgets: the page that chooses the source and the time
// frame, the page that loads the quotation list and says how to read it, and the small dialog that names
// an import template. The list keeps one source form and one import form for its whole life, so that
// what the user chose for one import is offered again for the next.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "model/ItemId.h"
#include "model/Kurs.h"
#include "platform/DateTime.h"
#include "retrieval/ImportDownload.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/ServerSettings.h"

class CSekuroDoc;

// What the import forms ask of the user through their widgets.
class IImportPort {
public:
    virtual ~IImportPort() = default;
    // A file to read; "" when the user cancelled. `start` is the path shown first.
    virtual std::string AskOpenPath(const std::string& filter, const std::string& start) = 0;
    // The name for an import template, offered among `names`; false when the user cancelled.
    virtual bool AskTemplateName(const std::vector<std::string>& names, std::string& name) = 0;
    // Opens a file with the desktop's program for its kind.
    virtual bool OpenFile(const std::string& path) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

// ---------------------------------------------------------------- where the quotations come from

class ImportSourceForm {
public:
    enum Source { kInternet = 0, kLocalFile = 1 };

    // Set by the caller.
    std::string m_strTitle;
    std::string m_strItemName;
    std::string m_strSymbol;       // editable
    std::string m_strTemplateName; // the entry chosen; "-- New --" for none
    std::string m_strFilePath;
    int m_nSource = kInternet;
    tw::DateTime m_begin;
    tw::DateTime m_end;
    bool m_bFinish = false;  // left with "Finish" rather than "Next >"

    // The dialog opens: the template list ("-- New --" and every import template, sorted), the entry
    // whose text begins with the template name (any case; none: "-- New --") and its note.
    void Open();
    const std::vector<std::string>& Templates() const { return m_templates; }
    int SelectedTemplate() const { return m_nSelected; }
    void ChooseTemplate(int index);
    // "For server "<name>" <symbol info>" for a template that carries a note, else "".
    const std::string& Note() const { return m_strNote; }

    void SetSource(int source) { m_nSource = source == kLocalFile ? kLocalFile : kInternet; }
    // The template list, the symbol and the note serve a download; the path and its button a local file.
    bool InternetControlsEnabled() const { return m_nSource == kInternet; }
    bool FileControlsEnabled() const { return m_nSource == kLocalFile; }
    // "File path": the user picks a file, starting from the current path.
    void OnFilePath(IImportPort& port);

    void OnNext() { m_bFinish = false; }
    void OnFinish() { m_bFinish = true; }

private:
    void ComputeNote();

    std::vector<std::string> m_templates;
    int m_nSelected = -1;
    std::string m_strNote;
};

// ---------------------------------------------------------------- the quotation list and its format

// What reading the loaded list works on, taken from the import page when it ends with OK. It owns all it
// uses, so that it can run on a worker thread that the page does not wait for.
struct ImportReadJob {
    std::string file;        // the page form that the conversion selects
    std::string expression;  // the data format translated with the separators, "[&symbol]" replaced
    RegExpGroups groups;
    bool ignoreCase = true;
    std::string thousands;
    std::string decimal;
    tw::DateTime now;       // gives the month and year of lines that set none
    std::stop_token stop;   // Cancel, or the page ending otherwise
};

// What reading found: the list's quotations in its order, or none and why.
struct ImportReadResult {
    std::vector<std::unique_ptr<CKurs>> found;
    std::string errorText;
};

class ImportForm {
public:
    enum class Outcome { kStay, kEndOk, kEndCancel };

    explicit ImportForm(CSekuroDoc& doc);
    ImportForm(const ImportForm&) = delete;
    ImportForm& operator=(const ImportForm&) = delete;

    // Set by the caller (from the template or the first page) and by the user.
    std::string m_strDataFormat;
    std::vector<std::string> m_formatHistory;  // every data format used since the program started
    bool m_bIgnoreCase = true;
    std::string m_strURL;
    std::string m_strName;  // for "[&name]" in the address; the import never sets it
    std::string m_strSymbol;
    std::string m_strCaption;
    std::string m_strThousands;
    std::string m_strDecimal = ".";
    int m_nConversion = ImportDownload::kRaw;
    std::string m_strTemplateLabel;  // the template, "-- Local File --" or "-- New --"
    bool m_bFinish = false;
    tw::DateTime m_begin;
    tw::DateTime m_end;

    // Takes a template's address, separators, conversion, case setting and data format.
    void LoadTemplate(const ImportServerSettings& settings);

    // The dialog opens; with the finish flag it goes on as "Finish" does at once.
    Outcome Open(std::shared_ptr<ImportDownloadSink> sink, IImportPort* port);
    // The dialog has ended however it ended: a download still running is dropped.
    void OnEnd();

    // ---- the user's input
    void OnUrlChanged(const std::string& url);
    void SetSeparatorRow(int row);
    int SeparatorRow() const { return m_nSeparatorRow; }
    void SetConversion(int conversion);
    // Takes what the controls show, as every button does first: the separators of the selected row (with
    // no row selected, none and ","), and the typed or chosen data format joins the history.
    void ReadControls();

    // ---- the buttons
    Outcome OnStart();   // "Next >" of the first step
    Outcome OnNextOk();  // "Next >" of the second step
    Outcome OnBack();
    Outcome OnFinish();
    Outcome OnDelete();
    void OnSaveAs();
    // "View file in Browser" / "View file in Notepad".
    void OnView(bool browser);

    // ---- the download's records
    Outcome OnRecord(std::unique_ptr<ImportDownloadRecord> record);

    // ---- reading the list. Once the page has ended with OK (kEndOk), the dialog reads the list before it
    // closes, on a worker thread, so that the windows keep painting however long the data format takes:
    // StartReading (the page then says so and takes no input but Cancel), RunReading on the worker, and
    // FinishReading with what it gives, which ends the page with OK. The whole list is one search with one
    // allowance; Cancel, or the page ending otherwise, stops it.
    ImportReadJob StartReading();
    static ImportReadResult RunReading(const ImportReadJob& job);
    Outcome FinishReading(ImportReadResult result);
    bool Reading() const { return m_bReading; }
    bool ListRead() const { return m_read != nullptr; }
    // The job for the list as the page stands, without a stop.
    ImportReadJob ReadJob() const;
    // What reading found, once; null when the list has not been read.
    std::unique_ptr<ImportReadResult> TakeReadResult() { return std::move(m_read); }

    // ---- what the widget shows
    bool IsSecondStep() const { return m_bOkVisible; }
    bool StartVisible() const { return !m_bOkVisible; }
    bool StartEnabled() const { return m_bStartEnabled; }
    bool OkVisible() const { return m_bOkVisible; }
    bool OkEnabled() const { return m_bOkEnabled; }
    bool FinishVisible() const { return m_bFinishVisible; }
    bool ViewEnabled() const { return m_bViewEnabled; }
    bool DeleteEnabled() const;
    bool Loaded() const { return m_bLoaded; }
    bool Back() const { return m_bBack; }
    const std::string& StatusText() const { return m_download.StatusText(); }
    bool Downloading() const { return m_download.Running(); }

    // The page in the form the conversion selects: what the import reads. It is the program's own copy:
    // messages name the list by ListName.
    const std::string& ResultFile() const;
    // The list as the user knows it, for messages: the path of a local file, else the address it was
    // downloaded from (without a user name or password in it). "" while none has been loaded.
    std::string ListName() const;
    // Removes the page files and drops what was read from them (the caller's last step after every import
    // page).
    void DeleteFiles();
    ImportDownload& Download() { return m_download; }

private:
    // The address is one the download can fetch.
    bool UrlUsable() const;
    void ShowFirstStep();
    void ShowSecondStep();
    Outcome StartDownload();

    ImportDownload m_download;
    std::shared_ptr<ImportDownloadSink> m_sink;
    IImportPort* m_port = nullptr;
    int m_nSeparatorRow = -1;
    bool m_bLoaded = false;
    bool m_bBack = false;
    bool m_bStartEnabled = false;
    bool m_bOkVisible = false;
    bool m_bOkEnabled = true;
    bool m_bFinishVisible = true;
    bool m_bViewEnabled = false;
    bool m_bReading = false;
    std::stop_source m_readStop;
    std::unique_ptr<ImportReadResult> m_read;
};

// Reads the loaded page into the item: the data format is translated with the form's separators,
// "[&symbol]" becomes the form's symbol (escaped), dates and times are read, and the document stores what
// lies in the time frame. What the page has read already is taken as it is; a list not read yet is read
// here, as one search with one allowance. `begin` and `end` are written back as the document's import
// does. False when the document's import failed (the import then starts over); its message names the list by
// the form's ListName.
bool ImportLoadedPage(CSekuroDoc& doc, ItemId id, ImportForm& form, tw::DateTime& begin, tw::DateTime& end,
                      bool showDialog);

// ---------------------------------------------------------------- naming an import template

class ImportServerSaveAsForm {
public:
    std::string m_strName;

    // The names of all import templates, sorted.
    void Open();
    void SetNames(std::vector<std::string> names) { m_names = std::move(names); }
    const std::vector<std::string>& Names() const { return m_names; }
    // OK: true when the store takes the name; otherwise `message` says why not.
    bool Accept(std::string& message) const;

private:
    std::vector<std::string> m_names;
};

// Sorts template names as the lists show them: without regard to case.
void SortTemplateNames(std::vector<std::string>& names);
