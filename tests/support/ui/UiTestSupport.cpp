#include "support/ui/UiTestSupport.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <mutex>

#include "list/ui/SekuroLView.h"
#include "platform/Log.h"
#include "shell/ui/MainFrm.h"
#include "support/ui/SuiteScreen.h"

namespace tw::test {

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Button, QColor(55, 55, 60));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(100, 170, 255));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    return dark;
}

QApplication& TestApp() {
    // QApplication keeps references to argc and argv, so both are static and outlive it.
    static int argc = 1;
    static char name[] = "shell_ui_tests";
    static char* argv[] = {name, nullptr};
    // The application is built once, on the first call, under the rules for function-local
    // statics, and it is never deleted.
    static QApplication* app = [] {
        // The platform is chosen when QApplication is constructed, so the screen setting must
        // already be in the environment.
        UseSuiteScreen();
        auto* a = new QApplication(argc, argv);
        // TW_TEST_DARK=1 shows the windows in a dark palette, to look at them that way.
        if (!qgetenv("TW_TEST_DARK").isEmpty()) {
            QApplication::setStyle(QStringLiteral("Fusion"));
            QApplication::setPalette(DarkPalette());
        }
        return a;
    }();
    return *app;
}

ScratchRegistry::ScratchRegistry() {
    // Installs a store backed by registry.reg in this object's scratch folder; the destructor
    // installs null again.
    SetRegistryForTesting(std::make_unique<RegistryStore>(m_dir.File("registry.reg")));
}

ScratchRegistry::~ScratchRegistry() { SetRegistryForTesting(nullptr); }

FrameWithList MakeFrameWithList(CSekuroDoc& doc, GeneralOptions& options, RegistryStore& registry,
                                IUserDialogs& dialogs) {
    CMainFrame::Context c;
    c.doc = &doc;
    c.options = &options;
    c.registry = &registry;
    // Each frame gets its own download sink, held by shared pointer.
    c.sink = std::make_shared<UiDownloadSink>();
    c.dialogs = &dialogs;
    FrameWithList f;
    f.frame = std::make_unique<CMainFrame>(c);
    // The view is left as a raw pointer here; after AttachToFrame the frame owns it, so
    // FrameWithList must not delete it.
    f.view = new CSekuroLView(doc, registry, &dialogs);
    f.view->AttachToFrame(*f.frame);
    return f;
}

std::string WriteFixturePortfolio(const ScratchFolder& dir, const std::string& file,
                                  const std::vector<std::string>& names) {
    CSekuroDoc doc;
    // OnNewDocument runs first so that the built-in items are in place before the named ones are
    // appended.
    doc.OnNewDocument();
    for (const std::string& name : names) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = name;
        // The symbol is the first three characters, so "Alpha" gives "Alp"; a shorter name is used
        // whole, because substr stops at the end.
        item->m_strSymbol = name.substr(0, 3);
        doc.AppendItem(std::move(item));
    }
    const std::string path = dir.File(file);
    // A failed save ends the test program at once rather than returning a path to a file that is
    // not there.
    if (!doc.OnSaveDocument(path)) std::abort();
    return path;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop now and then, so that a condition no event announces is still seen.
    QTimer wake;
    // Without this timer, WaitForMoreEvents could sleep indefinitely on a condition that no event
    // signals; each 20 ms tick lets done() be checked again.
    wake.start(20);
    // done() is tested before the bound, so a condition that already holds returns true even with
    // a zero bound.
    while (!done()) {
        if (elapsed.elapsed() > bound.count()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct LogCapture::Store {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {

class CaptureAppender : public CLogAppender {
public:
    CaptureAppender(int threshold, std::shared_ptr<LogCapture::Store> store)
        : CLogAppender(threshold, "%l"), m_store(std::move(store)) {}
    bool Append(int level, std::string_view module, std::string_view message) override;

private:
    // The store is shared because the appender is handed to the log and can outlive the LogCapture
    // that reads it.
    std::shared_ptr<LogCapture::Store> m_store;
};

}  // namespace

bool CaptureAppender::Append(int level, std::string_view module, std::string_view message) {
    // Lines below the threshold are dropped but still report success.
    if (level < m_threshold) return true;
    std::string line;
    Format(level, module, message, line);
    std::lock_guard<std::mutex> lock(m_store->mutex);
    m_store->lines.push_back(line);
    return true;
}

LogCapture::LogCapture(int threshold) : m_store(std::make_shared<Store>()) {
    Log::Instance().AddAppender(std::make_unique<CaptureAppender>(threshold, m_store));
}

// This removes every appender of the log, including any added outside this capture.
LogCapture::~LogCapture() { Log::Instance().RemoveAllAppenders(); }

bool LogCapture::Contains(const std::string& part) const {
    for (const std::string& line : Lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(m_store->mutex);
    // Returns a copy, so callers can read it while other threads keep appending to the log.
    return m_store->lines;
}

void OnNextModal(std::function<void(QDialog&)> act) {
    // A zero-delay singleShot runs at the next pass of an event loop. The call that opens the
    // dialog blocks in its exec, so that pass happens inside the dialog's own loop, while the
    // dialog is active.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // ASSERT inside a lambda only returns from the lambda, but the failure is still recorded.
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void ChangeDayAndBack(QDateEdit& field, DayRoundTrip how) {
    const QDate day = field.date();
    // Selecting the day section makes the keys act on the day rather than on the month or year.
    field.setSelectedSection(QDateTimeEdit::DaySection);
    if (how == DayRoundTrip::kUpThenDown) {
        QTest::keyClick(&field, Qt::Key_Up);
        EXPECT_NE(field.date(), day) << "Up takes the field to another day";
        QTest::keyClick(&field, Qt::Key_Down);
    } else {
        // Typing the day again, for example 15, passes through day 1 after "1" and lands on 15
        // after "5"; the check below then sees the same day.
        QTest::keyClicks(&field, QString::number(day.day()));
    }
    EXPECT_EQ(field.date(), day) << "the field is back on its day";
}

ModalScript::ModalScript(std::map<QString, std::function<void(QDialog&)>> steps) : m_steps(std::move(steps)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // m_current is a QPointer, so each dialog is handled only once, and the pointer becomes
        // null when that dialog is destroyed.
        if (!dialog || dialog == m_current) return;
        m_current = dialog;
        seen.push_back(dialog->objectName().toStdString());
        const auto step = m_steps.find(dialog->objectName());
        if (step == m_steps.end()) {
            // An unscripted window is rejected so that the call that opened it returns and the
            // test can go on.
            ADD_FAILURE() << "unexpected window " << seen.back();
            dialog->reject();
            return;
        }
        step->second(*dialog);
    });
    // Polls every 10 ms; the timer lives in this object and stops with it.
    m_timer.start(10);
}

void MaybeGrab(QWidget& widget, const std::string& name) {
    const QByteArray dir = qgetenv("TW_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    widget.grab().save(QString::fromUtf8(dir) + QStringLiteral("/") + QString::fromStdString(name) +
                       QStringLiteral(".png"));
}

namespace {
constexpr const char* kDesktopSchemes[] = {"http", "https", "file", "mailto"};
}  // namespace

DesktopRecorder::DesktopRecorder() {
    // From here on, QDesktopServices::openUrl calls the Open slot for these schemes instead of
    // handing the address to the desktop.
    for (const char* scheme : kDesktopSchemes) QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), this, "Open");
}

DesktopRecorder::~DesktopRecorder() {
    // Unsetting the handlers restores the default handling for these schemes.
    for (const char* scheme : kDesktopSchemes) QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
}

}  // namespace tw::test
