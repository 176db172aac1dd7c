// Fakes of what the document calls outside the data model, and a fixture that builds a document on them
// with a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/DocumentHooks.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/StatusSink.h"
#include "retrieval/DownloadRecords.h"
#include "shell/Options.h"

namespace tw::test {

// Records every view refresh in call order. IsItemInChart answers true only for chartItem, and
// never for kNoItem, even when chartItem is left at kNoItem.
class FakeViews : public IDocumentViews {
public:
    struct Update {
        ItemId hint;
        bool includeChart;
        bool operator==(const Update&) const = default;
    };
    void UpdateAllViews(ItemId hint, bool includeChart) override { updates.push_back({hint, includeChart}); }
    bool IsItemInChart(ItemId id) const override { return id != kNoItem && id == chartItem; }
    bool HasViews() const override { return hasViews; }

    std::vector<Update> updates;
    ItemId chartItem = kNoItem;
    bool hasViews = true;
};

// Records each timer start, saved path and downloads window title in call order. Its download sink
// is null, so the document gets no sink unless SinkFrame supplies one.
class FakeFrame : public IFrameHooks {
public:
    void StartUpdateTimer(int minutes) override { timerStarts.push_back(minutes); }
    void ResetDownloadsWindow(const std::string& title) override { downloadsTitles.push_back(title); }
    std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> GetDownloadSink() override { return nullptr; }
    void DocumentSaved(const std::string& path) override { savedPaths.push_back(path); }

    std::vector<int> timerStarts;
    std::vector<std::string> savedPaths;
    std::vector<std::string> downloadsTitles;
};

// The main window as far as downloads go: its sink is the test's queue.
class SinkFrame : public FakeFrame {
public:
    std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> GetDownloadSink() override { return sink; }
    // Shared, so the document and the test push to and pop from the same queue.
    std::shared_ptr<tw::QueueSink<DownloadStatusRecord>> sink = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();

    // Empties the queue; the last record that ended a download, or null when none did.
    std::unique_ptr<DownloadStatusRecord> TakeLastFinalRecord() {
        // Every record is popped, and each final one overwrites the last. A queue of running, done
        // A, running, done B therefore gives B and ends empty.
        std::unique_ptr<DownloadStatusRecord> result;
        while (auto r = sink->TryPop())
            if (IsFinalDownloadState(r->m_nState)) result = std::move(r);
        return result;
    }
};

class RecordingNotifier : public INotifier {
public:
    // The message is recorded before onNotify runs, so the callback already finds it in messages.
    void Notify(const std::string& text, Icon icon) override {
        messages.emplace_back(text, icon);
        if (onNotify) onNotify(text);
    }
    std::vector<std::pair<std::string, Icon>> messages;
    std::function<void(const std::string&)> onNotify;
};

class FakePrompts : public IDocumentPrompts {
public:
    Answer AskSaveChanges(const std::string&) override {
        ++saveQuestions;
        return answer;
    }
    // An empty path plays a cancelled dialog: the answer is false and out is left empty.
    bool AskSavePath(const std::string&, std::string& out) override {
        ++pathQuestions;
        out = path;
        return !path.empty();
    }
    Answer AskOverwriteChangedFile(const std::string&) override {
        ++overwriteQuestions;
        return overwriteAnswer;
    }
    Answer answer = kCancel;
    Answer overwriteAnswer = kCancel;
    std::string path;
    int saveQuestions = 0;
    int pathQuestions = 0;
    int overwriteQuestions = 0;
};

// begun counts every BeginBusy ever made. depth is the current nesting and returns to 0 once the
// calls are balanced.
class FakeBusy : public IBusyIndicator {
public:
    void BeginBusy() override {
        ++begun;
        ++depth;
    }
    void EndBusy() override { --depth; }
    int begun = 0;
    int depth = 0;
};

class FakeCountry : public ICountrySource {
public:
    std::string CountryText() const override { return text; }
    std::string text;
};

// The range dialog of a historical import: records what it was offered and answers with the chosen range
// (the proposed one when none was set) and OK unless told otherwise.
class FakeRangeDialog : public IImportRangeDialog {
public:
    // The request and the proposed range are recorded before they are overwritten. Only the chosen
    // ends that were set replace them, and the result is ok either way.
    bool Show(const Request& r, tw::DateTime& begin, tw::DateTime& end) override {
        request = r;
        proposedBegin = begin;
        proposedEnd = end;
        if (chosenBegin) begin = *chosenBegin;
        if (chosenEnd) end = *chosenEnd;
        ++shown;
        return ok;
    }
    Request request;
    tw::DateTime proposedBegin, proposedEnd;
    std::optional<tw::DateTime> chosenBegin, chosenEnd;
    bool ok = true;
    int shown = 0;
};

// A document on fakes, the clock fixed at 2021-03-10 12:00 local time.
class DocumentFixture : public ::testing::Test {
protected:
    // Installs the fixed clock and points each hook at its fake. No document exists yet, so a test
    // can set up the fakes and options first.
    DocumentFixture() {
        tw::SetClockForTesting(&clock);
        hooks.views = &views;
        hooks.frame = &frame;
        hooks.notifier = &notifier;
        hooks.prompts = &prompts;
        hooks.busy = &busy;
        hooks.options = &options;
        hooks.country = &country;
    }
    ~DocumentFixture() override { tw::SetClockForTesting(nullptr); }

    // Builds the document on first use, so anything configured before this call is in place when
    // its constructor runs.
    CSekuroDoc& Doc() {
        if (!doc) doc = std::make_unique<CSekuroDoc>(hooks);
        return *doc;
    }

    // Appends a plain item (no refresh, not modified).
    ItemId Add(const std::string& name) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = name;
        return Doc().AppendItem(std::move(item));
    }
    CSekuro& Item(ItemId id) {
        CSekuro* item = Doc().GetItem(id);
        EXPECT_NE(item, nullptr);
        return *item;
    }

    // Fills the remaining constructor arguments with the plain case: no until flag, an empty date
    // and an empty note.
    static CTransaction Tx(int type, const tw::DateTime& date, double units, double quotation, double taxes,
                           int recurrence = CTransaction::kNoRecurrence) {
        return CTransaction(type, date, units, quotation, taxes, recurrence, false, tw::DateTime(), "");
    }
    // The closing prices in list order, for comparing against expected numbers.
    static std::vector<double> Closes(const std::vector<CKurs>& list) {
        std::vector<double> closes;
        for (const CKurs& k : list) closes.push_back(k.m_dClose);
        return closes;
    }

    tw::FixedClock clock{tw::DateTime(2021, 3, 10, 12, 0, 0)};
    GeneralOptions options;
    FakeViews views;
    FakeFrame frame;
    RecordingNotifier notifier;
    FakePrompts prompts;
    FakeBusy busy;
    FakeCountry country;
    // Holds the addresses of the fakes above, so it is only valid while the fixture lives.
    DocumentHooks hooks;
    // Stays null until Doc() is first called.
    std::unique_ptr<CSekuroDoc> doc;
};

}  // namespace tw::test
