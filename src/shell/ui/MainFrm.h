// The program's main window: the list above the chart in a splitter, the menus, the toolbar, the status
// bar with its clock and download progress, the periodic update, and the user-interface end of every
// quotation download. It is the document's window: it shows what the document asks to show, asks what the
// document asks, and carries out the program-wide commands.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/FrameCommands.h"
#include "kit/FrameParts.h"
#include "kit/ui/FrameWindow.h"
#include "kit/ui/PrintSettings.h"
#include "kit/ui/QtStatusSink.h"
#include "model/DocumentHooks.h"
#include "resources/Menus.h"
#include "retrieval/DownloadRecords.h"
#include "shell/DownloadBookkeeping.h"
#include "shell/RecentFileList.h"
#include "shell/UpToDateCheck.h"

class CSekuroDoc;
class CTextProgressCtrl;
class ElidingLabel;
class IUserDialogs;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QToolBar;
struct GeneralOptions;
namespace tw {
class RegistryStore;
}

using UiDownloadSink = tw::QtStatusSink<DownloadStatusRecord>;

class CMainFrame : public QMainWindow,
                   public IDocumentViews,
                   public IFrameHooks,
                   public IBusyIndicator,
                   public INotifier,
                   public IDocumentPrompts,
                   public IFrameWindow {
    Q_OBJECT
public:
    struct Context {
        CSekuroDoc* doc = nullptr;
        GeneralOptions* options = nullptr;
        tw::RegistryStore* registry = nullptr;
        std::shared_ptr<UiDownloadSink> sink;
        bool updateMode = false;
        std::string programFolder;   // where the help pages are looked for
        std::string calculator;      // the calculator program; "" disables the command
        IUserDialogs* dialogs = nullptr;  // null: message boxes and file dialogs of our own
        // How the up-to-date check asks the update server, on a worker thread; null: QueryServerRelease.
        std::function<UpToDateAnswer(const UpToDateCheckContext&, const std::atomic<bool>* abort)> queryRelease;
    };

    explicit CMainFrame(Context context);
    ~CMainFrame() override;

    // ---- documents
    // A new, untitled portfolio (after asking to save a changed one); false when the user cancelled.
    bool NewDocument();
    // Opens a portfolio (after asking to save a changed one). Refused while downloads run. False when it
    // was refused, cancelled or could not be opened (the user has been told).
    bool OpenDocumentFile(const std::string& path);
    const RecentFileList& RecentFiles() const { return m_recent; }
    // Files dropped on the window: the first local one is opened (refused while downloads run). False
    // when there was no local file.
    bool OpenDroppedFiles(const QList<QUrl>& urls);

    // ---- commands
    QAction* Action(int id) const { return m_actions.value(id, nullptr); }
    // Carries out a command of a menu, the toolbar, an accelerator or a context menu: asks the rules
    // again (the state may have changed since the last pass), then hands it to its owner (OwnerOf). A
    // command its owner does not handle is logged.
    void ExecuteCommand(int id) override;
    FrameCommandContext CommandContext() const override;
    // The state of a command: the frame's rule refined by its owner's own (the list's or the chart's;
    // while the chart has the keyboard focus, the chart's for the list's commands it takes).
    CommandState StateOf(int id, const FrameCommandContext& context) const;
    // A popup menu of `entries` (a context menu of the views) whose choices go through ExecuteCommand,
    // enabled and checked as StateOf says when it is made; the caller shows it with exec().
    std::unique_ptr<QMenu> CreatePopupMenu(const std::vector<tw::MenuEntry>& entries) override;
    // Runs every enable and check rule over one snapshot of the state.
    void UpdateCommandStates();
    // Schedules UpdateCommandStates for the next turn of the event loop (several requests, one pass).
    void RequestCommandUpdate() override;

    // ---- parts plugged in by their own windows
    void SetListView(IFrameListView* list, QWidget* widget) override;
    void SetChartView(IFrameChartView* chart, QWidget* widget) override;
    IFrameListView* ListView() const { return m_list; }
    IFrameChartView* ChartView() const { return m_chart; }
    void SetDownloadsWindow(IDownloadsWindow* window);
    void SetTrayIcon(QSystemTrayIcon* tray);

    // ---- status bar
    void SetInvestmentSumText(const std::string& text) override;
    void SetSelectionSumText(const std::string& text) override;
    void RefreshSelectionSumText(const std::string& text) override;
    void SetMessageText(const std::string& text) override;
    CTextProgressCtrl* ProgressControl() const { return m_progress; }
    // Refreshes the clock pane from the program's clock.
    void UpdateClockPane();

    // ---- downloads
    // One record of a quotation download, on the user-interface thread.
    void OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record);
    const DownloadBookkeeping& Bookkeeping() const { return m_bookkeeping; }
    void UpdateDownloadProgress();
    bool UpdateTimerActive() const { return m_updateTimer.isActive(); }
    int UpdateTimerMinutes() const { return m_updateTimer.interval() / 60000; }
    // A tick of the periodic update: Update all when the daily window allows it.
    void OnUpdateTimer();

    // The one printer set-up of the program: Print Setup, printing and the print preview use it.
    PrintSettings& Printing() override { return m_printing; }
    IUserDialogs& Dialogs() override { return *m_dialogs; }

    // A signal to stop (a session ending, Ctrl+C): closes as the user would; the update mode first stops
    // its downloads, saves what came in and shows no more message boxes.
    void StopRequested();
    // The window is asked to close: work that shows dialog after dialog stops at the next one.
    bool CloseRequested() const override { return m_closeRequested; }

    // ---- layout
    void OnSaveViewOptions();
    QSplitter* Splitter() const { return m_splitter; }

    // At start: when the last up-to-date check lies more than 50 days back (and an update address is
    // set), asks whether to look for a new version.
    void OfferUpToDateCheck();
    // Whether the up-to-date check waits for the update server.
    bool UpToDateCheckRunning() const { return m_upToDateQuery != nullptr; }

    // Shows the messages the document queued (normally on the next turn of the event loop).
    void FlushMessages();

    // ---- IDocumentViews
    void UpdateAllViews(ItemId hint, bool includeChart) override;
    bool IsItemInChart(ItemId id) const override;
    bool HasViews() const override { return !m_closing; }
    // ---- IFrameHooks
    void StartUpdateTimer(int minutes) override;
    void ResetDownloadsWindow(const std::string& title) override;
    std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> GetDownloadSink() override { return m_ctx.sink; }
    void DocumentSaved(const std::string& path) override;
    // ---- IBusyIndicator
    void BeginBusy() override;
    void EndBusy() override;
    // ---- INotifier
    void Notify(const std::string& text, Icon icon) override;
    // ---- IDocumentPrompts
    Answer AskSaveChanges(const std::string& title) override;
    bool AskSavePath(const std::string& title, std::string& path) override;
    Answer AskOverwriteChangedFile(const std::string& title) override;

signals:
    // The last job of an update has ended (after the auto-save).
    void downloadsFinished();
    // The window has closed for good: the program ends.
    void frameClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void FillMenu(QMenu* menu, const std::vector<tw::MenuEntry>& entries);
    void FillPopupMenu(QMenu* menu, const std::vector<tw::MenuEntry>& entries, const FrameCommandContext& context);
    void CreateToolBar();
    void CreateStatusBar();
    // Gives a read-out of the chart in the message pane the room it needs, taken from the total's pane,
    // which is shortened first.
    void FitStatusPanes();
    void RestorePlacement();
    void RebuildRecentFilesMenu();
    void UpdateTitle();
    void AddToRecentFiles(const std::string& path);

    // Frame commands
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnUpdateAll();
    void OnAbortDownloads();
    void OnConnectionStatus();
    void OnOptions();
    void OnExportServerSettings();
    void OnAbout();
    void OpenHelpPage(const std::string& page);
    // Through the desktop's one gate; a refusal and a failure are told with `url`, a failure with
    // `shownIfNotOpened` when given.
    void OpenUrl(const std::string& url, const std::string& shownIfNotOpened = {});
    void OnCalculator();
    void OnCheckForUpdates();
    void OnUpToDateAnswer(std::unique_ptr<UpToDateAnswer> answer);
    // Ends a running up-to-date check without its answer (the window closes).
    void StopUpToDateCheck();
    void OnPrintSetup();
    void SwitchPane(bool forward);
    // The keyboard focus is in the chart pane.
    bool ChartHasFocus() const;
    void OnLastJobEnded();
    // Stops every download thread before the window goes; waits at most a few seconds while the
    // window stays responsive.
    void StopDownloadsForClose();

    std::string DocumentTitle() const;
    std::string DownloadsCaption(bool aborting) const;

    Context m_ctx;
    IUserDialogs* m_dialogs = nullptr;
    std::unique_ptr<IUserDialogs> m_ownDialogs;
    // What a historical import found, shown over this window before anything is stored.
    std::unique_ptr<IImportRangeDialog> m_importRange;
    QHash<int, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    QToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_listWidget = nullptr;
    QWidget* m_chartWidget = nullptr;
    IFrameListView* m_list = nullptr;
    IFrameChartView* m_chart = nullptr;
    IDownloadsWindow* m_downloadsWindow = nullptr;
    QPointer<QSystemTrayIcon> m_tray;

    ElidingLabel* m_messagePane = nullptr;
    bool m_readOutShown = false;  // the message pane shows a text of its own, not the selection's
    ElidingLabel* m_investmentPane = nullptr;
    QWidget* m_progressPane = nullptr;
    QLabel* m_clockPane = nullptr;
    CTextProgressCtrl* m_progress = nullptr;
    QTimer m_clockTimer;
    QTimer m_updateTimer;
    bool m_commandUpdatePending = false;

    std::string m_strInvestmentSum;
    std::string m_strSelectionSum;

    DownloadBookkeeping m_bookkeeping;
    bool m_testCursor = false;
    RecentFileList m_recent;

    std::vector<std::pair<std::string, Icon>> m_pendingMessages;
    bool m_flushPending = false;
    int m_busyDepth = 0;
    PrintSettings m_printing;
    std::shared_ptr<tw::QtStatusSink<UpToDateAnswer>> m_upToDateSink;
    std::unique_ptr<UpToDateQuery> m_upToDateQuery;
    UpToDateCheckContext m_upToDateContext;
    bool m_closing = false;
    // A close was asked for and waits for the modal dialogs, or is under way.
    bool m_closeRequested = false;
    bool m_closeDeferred = false;
    int m_pendingListHeight = -1;
};
