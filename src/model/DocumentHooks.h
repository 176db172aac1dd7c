// What the document calls outside the data model: the views, the main window, the user, the options and
// the user's country. Each is a narrow interface that the user interface (or a command-line mode)
// implements; tests put fakes in their place. A missing hook behaves as its null form: nothing is shown,
// the options are the defaults.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "model/ItemId.h"
#include "model/Notifier.h"
#include "platform/DateTime.h"
#include "platform/StatusSink.h"

struct GeneralOptions;
class DownloadStatusRecord;

// The views of the document.
class IDocumentViews {
public:
    virtual ~IDocumentViews() = default;
    // Refreshes the views: `hint` kNoItem for everything, otherwise only what shows that item. Without
    // `includeChart` the chart view is left out.
    virtual void UpdateAllViews(ItemId hint, bool includeChart) = 0;
    // Whether there is a chart view and it shows the item (as its current item or among its compared ones).
    virtual bool IsItemInChart(ItemId id) const = 0;
    // Whether the document is shown at all (a frame with views exists).
    virtual bool HasViews() const = 0;
};

// The main window's services that the document uses.
class IFrameHooks {
public:
    virtual ~IFrameHooks() = default;
    // Non-zero starts or restarts the periodic update every `minutes` minutes; zero stops it.
    virtual void StartUpdateTimer(int minutes) = 0;
    // Empties the Downloads window's list and sets its title (a portfolio was opened).
    virtual void ResetDownloadsWindow(const std::string& title) = 0;
    // Where the records of quotation downloads go (the main window); null drops them.
    virtual std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> GetDownloadSink() = 0;
    // The document was saved to its file as Save does (also from the save question when closing).
    virtual void DocumentSaved(const std::string& /*path*/) {}
};

// Questions the document asks the user when it is closed.
class IDocumentPrompts {
public:
    enum Answer { kYes, kNo, kCancel };
    virtual ~IDocumentPrompts() = default;
    // "Save changes to <title>?" with Yes, No and Cancel.
    virtual Answer AskSaveChanges(const std::string& title) = 0;
    // The file to save an untitled document to; false when the user cancelled.
    virtual bool AskSavePath(const std::string& title, std::string& path) = 0;
    // The document's file was changed by another program since it was opened or last saved: replace it
    // all the same? Only Yes writes.
    virtual Answer AskOverwriteChangedFile(const std::string& title) = 0;
};

// Shows that a long operation runs (the wait cursor).
class IBusyIndicator {
public:
    virtual ~IBusyIndicator() = default;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
};

// The list view's display settings, which the comparison of items reads at every call.
class IListSettings {
public:
    virtual ~IListSettings() = default;
    // Changes are shown in percent (else nominal).
    virtual bool PercentMode() const = 0;
    // The time frame of the performance column in days; -1 from the first quotation on.
    virtual int TimeFrameDays() const = 0;
};

// The user's country: a two-letter ISO 3166 code, else the English name of the country; "" when unknown.
class ICountrySource {
public:
    virtual ~ICountrySource() = default;
    virtual std::string CountryText() const = 0;
};

// The range dialog of a historical import: shows what was found and lets the user narrow the time frame.
class IImportRangeDialog {
public:
    struct Request {
        std::string itemName;
        std::string countText;  // "%i quotations found:"
        std::string foundText;  // the first and the last found quotation, one per line
    };
    virtual ~IImportRangeDialog() = default;
    // `begin` and `end` come in as proposed and go out as chosen; false when the user cancelled.
    virtual bool Show(const Request& request, tw::DateTime& begin, tw::DateTime& end) = 0;
};

// The hooks of one document; none is owned, each must outlive its use. Null entries use the defaults:
// no views, no frame, messages dropped, Cancel for every question, no busy indicator, the list settings
// percent and 365 days, the default options, the country of the user's locale.
struct DocumentHooks {
    IDocumentViews* views = nullptr;
    IFrameHooks* frame = nullptr;
    INotifier* notifier = nullptr;
    IDocumentPrompts* prompts = nullptr;
    IBusyIndicator* busy = nullptr;
    IListSettings* listSettings = nullptr;
    const GeneralOptions* options = nullptr;  // the program's options, read at every use
    ICountrySource* country = nullptr;
    IImportRangeDialog* importRange = nullptr;  // none: the import's range dialog counts as cancelled
    // Set from outside (a signal) to end a long load or export early; none never stops.
    const std::atomic<bool>* stop = nullptr;
};

// Shows the busy indicator for its lifetime (nothing when there is none).
class BusyScope {
public:
    explicit BusyScope(IBusyIndicator* busy) : m_busy(busy) {
        if (m_busy) m_busy->BeginBusy();
    }
    ~BusyScope() {
        if (m_busy) m_busy->EndBusy();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    IBusyIndicator* m_busy;
};
