// What the window tests share: the application object on the offscreen platform, a settings store of
// the test's own, answers in place of a person, and a small portfolio on disk.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "shell/UserDialogs.h"
#include "support/ScratchFolder.h"

namespace tw::test {

// A dark palette, to look at the windows and to check that they stay readable in one.
QPalette DarkPalette();

// The one application object of the test program (created on first use).
QApplication& TestApp();

// A settings store in a scratch folder, in place of the user's, for the test's lifetime.
class ScratchRegistry {
public:
    ScratchRegistry();
    ~ScratchRegistry();
    RegistryStore& Store() { return Registry(); }
    const ScratchFolder& Folder() const { return m_dir; }

private:
    ScratchFolder m_dir;
};

// Records every message and question; answers from queues filled by the test (Cancel and "" when empty).
class FakeDialogs : public IUserDialogs {
public:
    void ShowMessage(const std::string& text, INotifier::Icon icon) override {
        messages.push_back(text);
        icons.push_back(icon);
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return yesNoAnswer;
    }
    IDocumentPrompts::Answer AskSaveChanges(const std::string& title) override {
        saveQuestions.push_back(title);
        if (saveAnswers.empty()) return IDocumentPrompts::kCancel;
        const IDocumentPrompts::Answer a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    std::string AskOpenPath(const std::string&) override { return NextPath(); }
    std::string AskSavePath(const std::string&, const std::string&, const std::string&, bool) override {
        return NextPath();
    }

    std::vector<std::string> messages;
    std::vector<INotifier::Icon> icons;
    std::vector<std::string> questions;
    std::vector<std::string> saveQuestions;
    std::deque<IDocumentPrompts::Answer> saveAnswers;
    std::deque<std::string> paths;
    bool yesNoAnswer = false;

private:
    std::string NextPath() {
        if (paths.empty()) return {};
        std::string p = paths.front();
        paths.pop_front();
        return p;
    }
};

// Writes a portfolio with the built-in items and `names` as ordinary items; returns its path.
std::string WriteFixturePortfolio(const ScratchFolder& dir, const std::string& file,
                                  const std::vector<std::string>& names);

// Runs the event loop until `done` holds, waiting for events in between; false when `bound` passed first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(30));

// Keeps the log's lines of at least `threshold` while it lives (the formatted message only).
class LogCapture {
public:
    explicit LogCapture(int threshold = 100);
    ~LogCapture();
    // Whether a kept line holds `part`.
    bool Contains(const std::string& part) const;
    std::vector<std::string> Lines() const;

    struct Store;

private:
    std::shared_ptr<Store> m_store;
};

// Saves what `widget` shows as "<name>.png" in $TW_SCREENSHOT_DIR, when that is set (to look at windows).
void MaybeGrab(QWidget& widget, const std::string& name);

}  // namespace tw::test
