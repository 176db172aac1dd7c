// Plays the user of the historical import's two pages: each page call takes the next step of its script;
// a page without one is cancelled. Steps for a local file and for loading it are ready-made.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/StatusSink.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/HistoricalImport.h"

namespace tw::test {

class ScriptedImportDialogs : public IHistoricalImportDialogs {
public:
    using SourceStep = std::function<bool(ImportSourceForm&)>;
    using ImportStep = std::function<bool(ImportForm&)>;

    bool RunImportSource(ImportSourceForm& form) override {
        form.Open();
        titles.push_back(form.m_strTitle);
        if (sources.empty()) return false;
        SourceStep step = std::move(sources.front());
        sources.pop_front();
        return step(form);
    }
    bool RunImport(ImportForm& form) override {
        form.Open(sink, nullptr);
        bool ok = false;
        if (!imports.empty()) {
            ImportStep step = std::move(imports.front());
            imports.pop_front();
            ok = step(form);
        }
        form.OnEnd();
        return ok;
    }
    bool ImportStopped() const override { return stopped; }

    // The source page: a local file, then "Next >" (or "Finish").
    static SourceStep LocalFile(const std::string& path, bool finish = false) {
        return [path, finish](ImportSourceForm& f) {
            f.SetSource(ImportSourceForm::kLocalFile);
            f.m_strFilePath = path;
            finish ? f.OnFinish() : f.OnNext();
            return true;
        };
    }
    // The import page: waits for the page to load and goes on; the page then reads the list, as the dialog
    // does before it closes (here on the calling thread). `loaded` runs once the page has loaded; when it
    // returns false the page ends with OK without reading the list, which the import then reads itself.
    ImportStep LoadAndGoOn(std::function<bool(ImportForm&)> loaded = {}) {
        return [this, loaded](ImportForm& f) {
            if (!f.Downloading()) f.OnStart();
            bool ended = false;
            while (!ended && f.Downloading()) {
                std::unique_ptr<ImportDownloadRecord> record = sink->WaitPop(std::chrono::seconds(30));
                if (!record) {
                    ADD_FAILURE() << "the page never loaded";
                    return false;
                }
                ended = f.OnRecord(std::move(record)) == ImportForm::Outcome::kEndOk;
            }
            if (!ended && f.OnNextOk() != ImportForm::Outcome::kEndOk) return false;
            if (loaded && !loaded(f)) return true;
            return f.FinishReading(ImportForm::RunReading(f.StartReading())) == ImportForm::Outcome::kEndOk;
        };
    }

    std::deque<SourceStep> sources;
    std::deque<ImportStep> imports;
    std::vector<std::string> titles;
    bool stopped = false;  // the main window closes
    std::shared_ptr<QueueSink<ImportDownloadRecord>> sink = std::make_shared<QueueSink<ImportDownloadRecord>>();
};

}  // namespace tw::test
