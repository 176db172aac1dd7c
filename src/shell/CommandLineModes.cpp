#include "shell/CommandLineModes.h"

#include <algorithm>
#include <chrono>
#include <ostream>

#include "model/DocumentHooks.h"
#include "model/SekuroDoc.h"
#include "platform/Log.h"
#include "platform/StatusSink.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "shell/CommandLine.h"
#include "shell/DownloadBookkeeping.h"
#include "shell/Options.h"

namespace {

// Nobody waits for a person here: what the data model would show in a box goes to the log and stderr.
class StreamNotifier : public INotifier {
public:
    explicit StreamNotifier(std::ostream* err) : m_err(err) {}
    void Notify(const std::string& text, Icon icon) override {
        LOG_WRITE(icon == kInformation ? LogLevel::Info : LogLevel::Error, "%s", text.c_str());
        if (m_err) *m_err << text << '\n';
    }

private:
    std::ostream* m_err;
};

// The hidden main window of the command-line modes: records of the downloads queue up for the loop.
class QueueFrame : public IFrameHooks {
public:
    void StartUpdateTimer(int) override {}
    void ResetDownloadsWindow(const std::string&) override {}
    std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> GetDownloadSink() override { return m_sink; }
    tw::QueueSink<DownloadStatusRecord>& Queue() { return *m_sink; }

private:
    std::shared_ptr<tw::QueueSink<DownloadStatusRecord>> m_sink = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
};

struct Session {
    explicit Session(const CommandLineRun& run) : notifier(run.err) {
        hooks.frame = &frame;
        hooks.notifier = &notifier;
        hooks.options = run.options;
        hooks.stop = run.stop;
    }
    QueueFrame frame;
    StreamNotifier notifier;
    DocumentHooks hooks;
};

void Say(const CommandLineRun& run, const std::string& text) {
    if (run.err) *run.err << text << '\n';
}

bool Open(CSekuroDoc& doc, const std::string& path, const CommandLineRun& run) {
    if (path.empty()) {
        Say(run, "No portfolio file given.");
        return false;
    }
    if (!doc.OnOpenDocument(path)) {
        Say(run, doc.StopRequested() ? "Stopped on request." : "Could not open the portfolio '" + path + "'.");
        return false;
    }
    return true;
}

}  // namespace

int RunExportMode(const std::string& portfolioPath, const CommandLineRun& run) {
    Session session(run);
    CSekuroDoc doc(session.hooks);
    if (!Open(doc, portfolioPath, run)) return 1;
    // A portfolio without items (the built-in ones hold nothing until they are used) has no line to export:
    // no file is written, and nothing claims one was.
    const CSKVector items = doc.GetItemsSnapshot();
    if (std::all_of(items.begin(), items.end(), [](const CSekuro* item) { return item->IsQuotationListEmpty(); })) {
        LOG_WRITE(LogLevel::Info, "FileExportQuotations: no quotations to export");
        Say(run, "Nothing was exported: the portfolio holds no quotations.");
        return 0;
    }
    const std::string csv = QuotationExportPath(portfolioPath);
    const bool ok = doc.FileExportQuotations(csv);
    LOG_WRITE(LogLevel::Info, "Finished FileExportQuotations");
    if (!ok) {
        if (doc.StopRequested()) Say(run, "Stopped on request.");
        return 1;
    }
    if (run.err) *run.err << "Quotations exported to '" << csv << "'.\n";
    return 0;
}

int RunUpdateMode(const std::string& portfolioPath, const CommandLineRun& run) {
    Session session(run);
    CSekuroDoc doc(session.hooks);
    doc.SetUpdateMode(true);
    if (!Open(doc, portfolioPath, run)) return 1;

    doc.UpdateAllItems();
    DownloadBookkeeping bookkeeping;
    bool abortRequested = false;
    std::chrono::steady_clock::time_point abortDeadline;
    // Update all may start nothing at all (no eligible item): then no record ever comes.
    bool downloading = doc.IsAnyItemUpdating();
    while (downloading) {
        if (!abortRequested && run.stop && run.stop->load()) {
            LOG_WRITE(LogLevel::Info, "Aborting downloads on request...");
            AbortDownloads();
            abortRequested = true;
            abortDeadline = std::chrono::steady_clock::now() + CSekuroDoc::kEndWait;
        }
        // A job that does not heed the request cannot keep the run: what came in is saved without it.
        if (abortRequested && std::chrono::steady_clock::now() >= abortDeadline) break;
        std::unique_ptr<DownloadStatusRecord> record = session.frame.Queue().WaitPop(std::chrono::milliseconds(200));
        if (!record) {
            // A request whose threads all ended without a final record would leave items flagged.
            if (doc.GetDownloadThreads().Running() == 0 && session.frame.Queue().size() == 0 &&
                !doc.IsAnyItemUpdating())
                break;
            continue;
        }
        const DownloadBookkeeping::Step step = bookkeeping.OnRecord(*record);
        if (step.isFinal) HandleDownloadResult(doc, std::move(record));
        if (step.lastJobEnded && !doc.IsAnyItemUpdating()) downloading = false;
    }
    if (abortRequested) {
        const auto left = abortDeadline - std::chrono::steady_clock::now();
        doc.EndDownloadThreads(std::max(std::chrono::milliseconds(0),
                                        std::chrono::duration_cast<std::chrono::milliseconds>(left)));
    } else {
        doc.StopDownloadThreads();
    }

    LOG_WRITE(LogLevel::Info, "Saving portfolio and closing application...");
    if (!doc.IsModified()) return 0;
    if (!doc.OnSaveDocument(portfolioPath)) {
        Say(run, tw::WithCause("Could not save the portfolio '" + portfolioPath + "'.", doc.LastSaveError()));
        return 1;
    }
    return 0;
}
