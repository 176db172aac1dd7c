// What the window tests share: the application object on the offscreen platform, a settings store of
// the test's own, answers in place of a person, and a small portfolio on disk.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QDialog>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "model/UserDialogs.h"
#include "platform/Registry.h"
#include "support/FakeDialogs.h"
#include "support/ScratchFolder.h"

class CMainFrame;
class CSekuroLView;
class QDateEdit;
class QDialog;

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

// The main window over `doc` with the portfolio list in it, as the program puts them together; the
// frame owns the list.
struct FrameWithList {
    std::unique_ptr<CMainFrame> frame;
    CSekuroLView* view = nullptr;
};
FrameWithList MakeFrameWithList(CSekuroDoc& doc, GeneralOptions& options, RegistryStore& registry,
                                IUserDialogs& dialogs);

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

// The child of `parent` with that object name; a test failure (and null) when there is none.
template <class T>
T* Child(QWidget& parent, const char* objectName) {
    T* child = parent.findChild<T*>(QString::fromUtf8(objectName));
    EXPECT_NE(child, nullptr) << objectName;
    return child;
}

// Runs `act` on the modal dialog that the next call opens, once its event loop runs.
void OnNextModal(std::function<void(QDialog&)> act);

// How a user takes a date field to another day and back by keyboard.
enum class DayRoundTrip {
    kUpThenDown,       // Up on the day, then Down
    kTypedOverItself,  // the day selected and typed again digit by digit, through the days its first digits name
};
// Takes `field`, which has the focus, to another day and back to the day it shows, as `how` says.
void ChangeDayAndBack(QDateEdit& field, DayRoundTrip how);

// Plays the user in modal windows: runs the step of each modal dialog, by its object name, once it comes up
// (a window without a step is a test failure and is cancelled). `seen` lists the windows in order.
class ModalScript {
public:
    explicit ModalScript(std::map<QString, std::function<void(QDialog&)>> steps);
    std::vector<std::string> seen;

private:
    std::map<QString, std::function<void(QDialog&)>> m_steps;
    QPointer<QDialog> m_current;
    QTimer m_timer;
};

// Stands in for the desktop while it lives: whatever reaches it (a web or mail address, a file) is recorded
// as its address, and nothing is opened.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    DesktopRecorder();
    ~DesktopRecorder() override;
    std::vector<std::string> opened;

public Q_SLOTS:
    void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

// Saves what `widget` shows as "<name>.png" in $TW_SCREENSHOT_DIR, when that is set (to look at windows).
void MaybeGrab(QWidget& widget, const std::string& name);

}  // namespace tw::test
