#include "shell/ui/SekuroApp.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <filesystem>
#include <iostream>

#include "chart/ui/GraphView.h"
#include "kit/DesktopPrograms.h"
#include "kit/ui/QtUserDialogs.h"
#include "list/ui/SekuroLView.h"
#include "model/SekuroDoc.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "retrieval/ui/DlgConn.h"
#include "shell/CommandLine.h"
#include "shell/CommandLineModes.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "shell/ui/ToolBar24.h"
#include "shell/ui/TrayIcon.h"

namespace {

// An exception that escapes an event handler is logged and shown instead of ending the program.
class TickwiseApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(e.what());
        } catch (...) {
            Report("unknown exception");
        }
        return false;
    }

private:
    static void Report(const char* what) {
        LOG_WRITE(LogLevel::Error, "Unhandled exception in an event handler: %s", what);
        QtUserDialogs(QApplication::activeWindow()).ShowMessage(tw::FormatString(61031, what), INotifier::kError);
    }
};

std::string ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

int RunWindowedProgram(int& argc, char** argv, const WindowedRun& run) {
    TickwiseApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tickwise"));
    QApplication::setDesktopFileName(QStringLiteral("tickwise"));
    QApplication::setWindowIcon(ProgramIcon());
    return RunWindowedSession(run);
}

int RunWindowedSession(const WindowedRun& run) {
    const CMyCommandLineInfo& info = *run.commandLine;
    const bool updateMode = info.m_nMode == CMyCommandLineInfo::update;
    const bool hasTray = run.hasTray ? run.hasTray() : QSystemTrayIcon::isSystemTrayAvailable();

    if (updateMode && !hasTray) {
        LOG_WRITE(LogLevel::Info, "No system tray: updating without a window");
        CommandLineRun cli;
        cli.options = run.options;
        cli.err = &std::cerr;
        cli.stop = run.stop;
        return RunUpdateMode(info.m_strFileName, cli);
    }

    // The program ends when the main window closes, not when the last visible window does (the update
    // mode shows none, only message boxes).
    const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    struct RestoreQuit {
        bool value;
        ~RestoreQuit() { QApplication::setQuitOnLastWindowClosed(value); }
    } restoreQuit{quitOnLastWindow};

    LOG_WRITE(LogLevel::Info, "Registering document templates...");
    auto sink = std::make_shared<UiDownloadSink>();
    DocumentHooks hooks;
    hooks.options = run.options;
    CSekuroDoc doc(hooks);
    int status = 0;
    {
        CMainFrame::Context context;
        context.doc = &doc;
        context.options = run.options;
        context.registry = &tw::Registry();
        context.sink = sink;
        context.updateMode = updateMode;
        context.programFolder = ProgramFolder();
        context.calculator = FindCalculator();
        CMainFrame frame(context);
        // The frame's splitter owns both views.
        auto* list = new CSekuroLView(doc, tw::Registry());
        list->AttachToFrame(frame);
        (new CGraphView(doc, tw::Registry()))->AttachToFrame(frame, *list);
        CDlgConn downloads({run.options, context.registry, updateMode,
                            [&frame] { frame.ExecuteCommand(cmd::kAbortDownloads); }, {}},
                           &frame);
        frame.SetDownloadsWindow(&downloads);

        std::unique_ptr<QSystemTrayIcon> tray;
        if (updateMode) {
            if (info.m_strFileName.empty() || !frame.OpenDocumentFile(info.m_strFileName)) {
                std::cerr << "Could not open the portfolio '" << info.m_strFileName << "'.\n";
                return 1;
            }
            tray = CreateTrayIcon(frame, info.m_strFileName);
            tray->show();
        } else {
            if (!info.m_strFileName.empty()) {
                if (!frame.OpenDocumentFile(info.m_strFileName)) return 1;
            } else {
                frame.NewDocument();
            }
            frame.show();
        }
        QObject::connect(&frame, &CMainFrame::frameClosed, qApp, &QApplication::quit, Qt::QueuedConnection);
        // A signal to stop (a session ending, Ctrl+C) closes the window as the user would, once; the
        // update mode first stops its downloads and saves what came in.
        QTimer stopWatch;
        if (run.stop) {
            QObject::connect(&stopWatch, &QTimer::timeout, &frame, [&frame, &stopWatch, &run] {
                if (!run.stop->load()) return;
                stopWatch.stop();
                frame.StopRequested();
            });
            stopWatch.start(250);
        }
        QTimer::singleShot(0, &frame, [&frame, &doc, updateMode] {
            if (updateMode) {
                frame.ExecuteCommand(cmd::kUpdateAll);
                if (!doc.IsAnyItemUpdating()) {
                    // Nothing to download: no record will ever end the run, so end it here.
                    LOG_WRITE(LogLevel::Info, "No item to update; closing application...");
                    frame.close();
                }
            }
            frame.OfferUpToDateCheck();
        });
        status = QApplication::exec();
        if (tray) tray->hide();
    }
    // The window let go of what did not stop when it closed; this is for a loop that ended otherwise.
    doc.EndDownloadThreads(CSekuroDoc::kEndWait);
    return status;
}
