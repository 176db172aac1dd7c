/*
 * Acts as the main window. It hosts the list and chart panes in a vertical splitter, builds one
 * QAction per frame command from the menu, accelerator and string tables, and routes every command
 * through ExecuteCommand, which checks the command's state again and hands it to the list, the
 * chart or the frame's own handlers. It fills the document's hooks as views, frame, notifier,
 * prompts and busy indicator, and clears them in its destructor. Download records from the
 * context's sink drive the bookkeeping, the progress pane, the Downloads window and, in update
 * mode, the final save and close. Closing waits for open modal dialogs and stops the up-to-date
 * check and downloads first.
 */
#include "shell/ui/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "kit/DesktopPrograms.h"
#include "kit/ui/Desktop.h"
#include "kit/ui/ElidingLabel.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "kit/ui/QtUserDialogs.h"
#include "list/ListColumns.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Spawn.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "resources/Strings.h"
#include "retrieval/ServerSettingsExport.h"
#include "retrieval/ui/DlgImportQuotationsInterval.h"
#include "shell/DialogNewVersionInfo.h"
#include "shell/FrameLayout.h"
#include "shell/OptionsForm.h"
#include "shell/UpToDateCheck.h"
#include "shell/UpdateSchedule.h"
#include "shell/ui/AboutDlg.h"
#include "shell/ui/DlgNewVersionInfo.h"
#include "shell/ui/OptionsSheet.h"
#include "shell/ui/TextProgressCtrl.h"
#include "shell/ui/ToolBar24.h"

namespace {

// The menu text without its shortcut part: Qt shows the action's shortcut itself.
QString MenuLabel(const std::string& text) {
    // Example: "&Open...\tCtrl+O" becomes "&Open...". A text without a tab is kept whole.
    const size_t tab = text.find('\t');
    return Q(tab == std::string::npos ? text : text.substr(0, tab));
}

// The status prompt and the tooltip of a command: the string of its number, "prompt\ntip".
std::pair<QString, QString> PromptAndTip(int id) {
    const std::string& s = tw::LoadString(id);
    const size_t nl = s.find('\n');
    // A string without a newline serves as both prompt and tooltip. Otherwise the text before the
    // first newline is the prompt and the rest is the tip.
    if (nl == std::string::npos) return {Q(s), Q(s)};
    return {Q(s.substr(0, nl)), Q(s.substr(nl + 1))};
}

tw::RegPath LinksKey() { return tw::RegPath::Root().Child("Links"); }
constexpr const char* kDefaultWebPage = "https://tickwise.example.org/";
constexpr const char* kDefaultSupportMail = "support@tickwise.example.org";

}  // namespace

// ---------------------------------------------------------------- creation

CMainFrame::CMainFrame(Context context) : m_ctx(std::move(context)) {
    setObjectName(QStringLiteral("mainFrame"));
    // A dialogs object from the context is used as it is. Without one, the frame makes and owns
    // its own, so m_dialogs is never null afterwards.
    m_dialogs = m_ctx.dialogs;
    if (m_dialogs == nullptr) {
        m_ownDialogs = std::make_unique<QtUserDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setChildrenCollapsible(false);
    // Placeholder frames fill both slots until SetListView and SetChartView replace them. Slot 0
    // is the list and slot 1 the chart, and neither pane can become smaller than 40 pixels.
    for (const char* name : {"listView", "chartView"}) {
        auto* pane = new QFrame;
        pane->setObjectName(QString::fromUtf8(name));
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setMinimumHeight(40);
        m_splitter->addWidget(pane);
    }
    m_listWidget = m_splitter->widget(0);
    m_chartWidget = m_splitter->widget(1);
    setCentralWidget(m_splitter);

    // Actions come first because the menus and the toolbar look them up by id. CreateMenus also
    // records the recent-files menu that RebuildRecentFilesMenu fills below.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    RestorePlacement();

    m_recent.Load(*m_ctx.registry);
    RebuildRecentFilesMenu();

    m_updateTimer.setObjectName(QStringLiteral("updateTimer"));
    connect(&m_updateTimer, &QTimer::timeout, this, &CMainFrame::OnUpdateTimer);
    // StartUpdateTimer treats 0 minutes as off.
    if (m_ctx.options->Autoupdate) StartUpdateTimer(m_ctx.options->UpdateIntervall);

    // Which pane has the keyboard focus decides which item some commands act on (ChartHasFocus).
    connect(qApp, &QApplication::focusChanged, this, [this] { RequestCommandUpdate(); });

    // Ticks once a second. The direct call below fills the pane at once, so it is not blank for
    // the first second.
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, &CMainFrame::UpdateClockPane);
    m_clockTimer.start();
    UpdateClockPane();

    // The document shows, asks and tells through this window from now on.
    DocumentHooks hooks = m_ctx.doc->GetHooks();
    hooks.views = this;
    hooks.frame = this;
    hooks.notifier = this;
    hooks.prompts = this;
    hooks.busy = this;
    hooks.options = m_ctx.options;
    // The frame owns the import-range dialog, and the document gets only a pointer to it. The
    // destructor clears that hook only while it still points at this dialog.
    m_importRange = std::make_unique<QtImportRangeDialog>(this);
    hooks.importRange = m_importRange.get();
    m_ctx.doc->SetHooks(hooks);
    m_ctx.doc->SetUpdateMode(m_ctx.updateMode);

    // The callback captures this. closeEvent and the destructor both detach it.
    m_ctx.sink->Attach(this, [this](std::unique_ptr<DownloadStatusRecord> record) {
        OnDownloadStatus(std::move(record));
    });
    // Up-to-date answers use a sink of their own, separate from the download records.
    m_upToDateSink = std::make_shared<tw::QtStatusSink<UpToDateAnswer>>();
    m_upToDateSink->Attach(this, [this](std::unique_ptr<UpToDateAnswer> answer) { OnUpToDateAnswer(std::move(answer)); });
    UpdateTitle();
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    // Set first, so OfferUpToDateCheck and the delayed check queued by StopRequested do nothing
    // during teardown.
    m_closing = true;
    // QWidget's destructor closes the window, which moves the focus, and deletes the views: by then this is
    // no frame any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The views are told before the hooks below stop pointing at this frame.
    if (m_list) m_list->FrameGone();
    if (m_chart) m_chart->FrameGone();
    // Records still on their way are freed by the sink from now on.
    m_ctx.sink->Detach();
    StopUpToDateCheck();
    DocumentHooks hooks = m_ctx.doc->GetHooks();
    hooks.views = nullptr;
    hooks.frame = nullptr;
    hooks.notifier = nullptr;
    hooks.prompts = nullptr;
    hooks.busy = nullptr;
    // Another window may have installed its own import-range dialog since then, and that one is
    // left in place.
    if (hooks.importRange == m_importRange.get()) hooks.importRange = nullptr;
    m_ctx.doc->SetHooks(hooks);
    while (m_busyDepth > 0) EndBusy();
    // A busy cursor set for a report record is popped as well, so no override cursor outlives the
    // window.
    if (m_testCursor) QApplication::restoreOverrideCursor();
}

void CMainFrame::CreateActions() {
    // Collects every accelerator with the id, so one command can get several shortcuts. An id
    // without an accelerator gets an empty list.
    const auto keysOf = [](int id) {
        QList<QKeySequence> keys;
        for (const tw::Accelerator& a : tw::MainAccelerators())
            if (a.id == id) keys.append(QKeySequence(QString::fromUtf8(a.keys)));
        return keys;
    };
    // Menu texts, where a command has a menu entry; the prompt's tooltip otherwise.
    QHash<int, QString> labels;
    // Declared as a std::function so the lambda can call itself for submenus. The first text found
    // for an id wins.
    std::function<void(const std::vector<tw::MenuEntry>&)> collect = [&](const std::vector<tw::MenuEntry>& entries) {
        for (const tw::MenuEntry& e : entries) {
            if (e.kind == tw::MenuEntry::kCommand && !labels.contains(e.id)) labels.insert(e.id, MenuLabel(e.text));
            if (e.kind == tw::MenuEntry::kPopup) collect(e.children);
        }
    };
    // Only the menu bar's texts: the tray's entries are actions of their own, and its "&Close" would
    // name the toolbar's Abort button wrongly.
    collect(tw::MainMenu());

    for (int id : AllFrameCommands()) {
        const auto [prompt, tip] = PromptAndTip(id);
        // A command without a menu entry is labelled with the tooltip part of its string.
        auto* action = new QAction(labels.value(id, tip), this);
        action->setObjectName(QStringLiteral("cmd%1").arg(id));
        action->setStatusTip(prompt);
        // An empty tip falls back to the label without its ampersand. For example, "&Save" gives
        // the tooltip "Save".
        action->setToolTip(tip.isEmpty() ? action->text().remove(QLatin1Char('&')) : tip);
        action->setShortcuts(keysOf(id));
        // The shortcut works anywhere in this window, including while a pane has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        m_actions.insert(id, action);
        addAction(action);  // shortcuts work without a menu entry (Ctrl+A, F6)
    }
    // UpdateCommandStates sets the checked state only on the actions marked checkable here.
    for (int id : AllFrameCommands()) m_actions.value(id)->setCheckable(IsCheckableCommand(id));
}

void CMainFrame::FillMenu(QMenu* menu, const std::vector<tw::MenuEntry>& entries) {
    for (const tw::MenuEntry& e : entries) {
        switch (e.kind) {
            case tw::MenuEntry::kCommand:
                menu->addAction(m_actions.value(e.id));
                break;
            case tw::MenuEntry::kSeparator:
                menu->addSeparator();
                break;
            case tw::MenuEntry::kPopup: {
                QMenu* sub = menu->addMenu(Q(e.text));
                FillMenu(sub, e.children);
                break;
            }
            case tw::MenuEntry::kRecentFiles:
                // Entry actions are inserted above this separator by RebuildRecentFilesMenu. It
                // stays hidden until the list has an entry. Only the last such slot in the menus
                // is remembered.
                m_recentMenu = menu;
                m_recentSeparator = menu->addSeparator();
                m_recentSeparator->setVisible(false);
                break;
        }
    }
}

void CMainFrame::CreateMenus() {
    for (const tw::MenuEntry& popup : tw::MainMenu()) {
        QMenu* menu = menuBar()->addMenu(Q(popup.text));
        // Example: "&File" gives the object name "menuFile".
        menu->setObjectName(QStringLiteral("menu") + Q(popup.text).remove(QLatin1Char('&')));
        FillMenu(menu, popup.children);
        // States are refreshed right before the menu opens, without waiting for a queued update.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
}

void CMainFrame::CreateToolBar() {
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(true);
    // The dark icon set is chosen when the toolbar's window colour has a lightness below 128.
    const QList<QIcon> icons = LoadToolbarIcons(m_toolBar->palette().color(QPalette::Window).lightness() < 128);
    int image = 0;
    for (int id : tw::MainToolbarButtons()) {
        // Id 0 is a separator and uses no image. Images are used in order by buttons only, so the
        // nth non-zero id gets icons[n-1]. A button without a matching icon keeps none.
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_actions.value(id);
        if (image < icons.size()) action->setIcon(icons[image]);
        ++image;
        m_toolBar->addAction(action);
    }
    // Keeps the View Toolbar check mark in step when the toolbar is hidden or shown by other
    // means.
    connect(m_toolBar, &QToolBar::visibilityChanged, this, [this] { RequestCommandUpdate(); });
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    // In a small window both texts are shortened with an ellipsis rather than cut or run together.
    m_messagePane = new ElidingLabel;
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    bar->addWidget(m_messagePane, 1);

    m_investmentPane = new ElidingLabel;
    m_investmentPane->setObjectName(QStringLiteral("investmentPane"));
    m_investmentPane->setAccessibleName(QStringLiteral("Total investment"));
    bar->addPermanentWidget(m_investmentPane);
    // The panes share the bar's room again whenever the message pane changes size.
    connect(m_messagePane, &ElidingLabel::resized, this, &CMainFrame::FitStatusPanes);

    // A click on the progress pane toggles the Downloads window, as on the bar that lies over it.
    class ClickPane : public QWidget {
    public:
        explicit ClickPane(CMainFrame* frame) : m_frame(frame) {}
    protected:
        void mousePressEvent(QMouseEvent* e) override {
            if (e->button() == Qt::LeftButton) m_frame->ExecuteCommand(cmd::kConnectionStatus);
        }
    private:
        CMainFrame* m_frame;
    };
    m_progressPane = new ClickPane(this);
    m_progressPane->setObjectName(QStringLiteral("progressPane"));
    m_progressPane->setAccessibleName(QStringLiteral("Download progress"));
    // The fixed width is that of the progress pane's string in the bar's font. The minimum height
    // is one text line plus 2 pixels.
    m_progressPane->setFixedWidth(bar->fontMetrics().horizontalAdvance(Q(tw::LoadString(cmd::kPaneProgress))));
    m_progressPane->setMinimumHeight(bar->fontMetrics().height() + 2);
    bar->addPermanentWidget(m_progressPane);

    m_clockPane = new QLabel;
    m_clockPane->setObjectName(QStringLiteral("clockPane"));
    m_clockPane->setAccessibleName(QStringLiteral("Time"));
    bar->addPermanentWidget(m_clockPane);
}

void CMainFrame::RestorePlacement() {
    // The default size applies when no stored dimensions parse.
    resize(900, 640);
    const std::string dims = m_ctx.registry->GetStringOr(MainWindowKey(), kDimensionsValue, "");
    // The stored rectangle is the window's inside, as geometry() gave it; move() would place the frame
    // there, and the window would creep by the frame's width at every start.
    if (const std::optional<WindowRect> r = ParseWindowDimensions(dims)) setGeometry(r->left, r->top, r->Width(), r->Height());
    // The splitter takes the list pane's height once it has a size of its own (when first shown).
    m_pendingListHeight = m_ctx.registry->GetInt(listview::ListViewSection(), kDimensionsValue, kDefaultListPaneHeight);
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show applies the stored height; -1 marks it done.
    if (m_pendingListHeight < 0) return;
    if (layout()) layout()->activate();
    // The total is at least two minimal panes plus the handle. Example: with a height of 500, a
    // handle of 5 and a stored 300, the list gets 300 and the chart 195. A stored 10 is raised to
    // 40.
    const int total = std::max(m_splitter->height(), 2 * 40 + m_splitter->handleWidth());
    const int list = std::clamp(m_pendingListHeight, 40, total - 40);
    m_splitter->setSizes({list, total - list - m_splitter->handleWidth()});
    m_pendingListHeight = -1;
}

// ---------------------------------------------------------------- documents

std::string CMainFrame::DocumentTitle() const { return m_ctx.doc->GetTitle(); }

void CMainFrame::UpdateTitle() {
    // An empty title gets the new-document name before the window shows it.
    if (m_ctx.doc->GetTitle().empty()) m_ctx.doc->SetTitle(NewDocumentTitle());
    // "[*]" is Qt's placeholder where setWindowModified shows the modified mark.
    setWindowTitle(Q(FrameTitle(m_ctx.doc->GetTitle(), "[*]")));
    setWindowModified(m_ctx.doc->IsModified());
}

void CMainFrame::AddToRecentFiles(const std::string& path) {
    m_recent.Add(path);
    m_recent.Save(*m_ctx.registry);
    RebuildRecentFilesMenu();
}

void CMainFrame::RebuildRecentFilesMenu() {
    if (m_recentMenu == nullptr) return;
    const std::string home = qEnvironmentVariable("HOME").toStdString();
    // Every one of the kFileMruCount actions is removed first. Only those with an entry are put
    // back, in list order, so a shorter list leaves no stale entries behind.
    for (int i = 0; i < cmd::kFileMruCount; ++i) {
        QAction* action = m_actions.value(cmd::kFileMruFirst + i);
        m_recentMenu->removeAction(action);
        if (i >= static_cast<int>(m_recent.Entries().size())) continue;
        action->setText(Q(m_recent.MenuText(i, home)));
        action->setStatusTip(Q(m_recent.Entries()[i]));
        m_recentMenu->insertAction(m_recentSeparator, action);
    }
    m_recentSeparator->setVisible(!m_recent.Entries().empty());
}

bool CMainFrame::NewDocument() {
    // Refused while download jobs are active, as they write into the current portfolio.
    // SaveModified returning false means the user cancelled or the save failed.
    if (m_bookkeeping.Active() > 0) return false;
    if (!m_ctx.doc->SaveModified()) return false;
    m_ctx.doc->OnNewDocument();
    m_ctx.doc->SetTitle(NewDocumentTitle());
    ResetDownloadsWindow(DownloadsCaption(false));
    UpdateTitle();
    RequestCommandUpdate();
    return true;
}

bool CMainFrame::OpenDocumentFile(const std::string& path) {
    if (m_bookkeeping.Active() > 0 || m_ctx.doc->IsAnyItemUpdating()) {
        // Another portfolio would take the place of the one the running jobs write into.
        m_dialogs->ShowMessage(tw::LoadString(61023), INotifier::kExclamation);
        return false;
    }
    if (!m_ctx.doc->SaveModified()) return false;
    // On failure the previous recent-files list stays unchanged. Messages the document queued are
    // shown at once rather than after this call.
    if (!m_ctx.doc->OnOpenDocument(path)) {
        // A damaged file leaves the document empty; an empty document is no portfolio, so start afresh.
        if (m_ctx.doc->GetItemCount() == 0) {
            m_ctx.doc->OnNewDocument();
            m_ctx.doc->SetTitle(NewDocumentTitle());
        }
        UpdateTitle();
        FlushMessages();
        RequestCommandUpdate();
        return false;
    }
    AddToRecentFiles(path);
    UpdateTitle();
    // true updates the chart as well as the list.
    UpdateAllViews(kNoItem, true);
    return true;
}

void CMainFrame::OnFileOpen() {
    const std::string path = m_dialogs->AskOpenPath(tw::LoadString(61002));
    if (!path.empty()) OpenDocumentFile(path);
}

void CMainFrame::OnFileSave() {
    m_ctx.doc->DoFileSave();  // a saved portfolio joins the recent files through DocumentSaved
    UpdateTitle();
}

void CMainFrame::OnFileSaveAs() {
    std::string path;
    // A cancelled dialog or an empty path leaves everything as it was.
    if (!AskSavePath(DocumentTitle(), path) || path.empty()) return;
    if (m_ctx.doc->OnSaveDocument(path)) {
        // After a successful save the document takes the new path and counts as unmodified. A
        // failed save leaves both the path and the flag as they were.
        m_ctx.doc->SetPathName(path);
        m_ctx.doc->SetModifiedFlag(false);
        AddToRecentFiles(path);
    }
    UpdateTitle();
}

// ---------------------------------------------------------------- commands

FrameCommandContext CMainFrame::CommandContext() const {
    FrameCommandContext c;
    c.itemCount = m_ctx.doc->GetItemCount();
    c.activeDownloads = m_bookkeeping.Active();
    c.abortPending = g_bAbortDownloads.load();
    c.listPresent = m_list != nullptr;
    c.chartPresent = m_chart != nullptr;
    if (m_list) m_list->FillCommandContext(c);
    c.downloadsWindowVisible = m_downloadsWindow && m_downloadsWindow->IsWindowVisible();
    // Before the window is first shown, isVisible is false for every child. In that case only an
    // explicit hide counts, so at startup the toolbar reads as visible unless it was hidden.
    c.toolbarVisible = m_toolBar->isVisible() || (!isVisible() && !m_toolBar->isHidden());
    c.statusBarVisible = statusBar()->isVisible() || (!isVisible() && !statusBar()->isHidden());
    c.calculatorAvailable = !m_ctx.calculator.empty();
    c.canSendMail = CSekuroDoc::CanSendMail();
    return c;
}

bool CMainFrame::ChartHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    // True when the focus is on the chart's widget or on any widget inside it.
    return m_chart != nullptr && m_chartWidget != nullptr && focus != nullptr &&
           (focus == m_chartWidget || m_chartWidget->isAncestorOf(focus));
}

CommandState CMainFrame::StateOf(int id, const FrameCommandContext& context) const {
    // The frame's rules decide first, and the owning view may then refine that state.
    const CommandState state = EvaluateFrameCommand(id, context);
    switch (OwnerOf(id)) {
        case CommandOwner::kList:
            if (ChartHasFocus()) {
                // m_chart is non-null here, since ChartHasFocus checked it. When the chart gives
                // no state for this item command, the list decides.
                if (const std::optional<CommandState> chart = m_chart->ItemCommandStateOf(id, state)) return *chart;
            }
            return m_list ? m_list->CommandStateOf(id, state) : state;
        case CommandOwner::kChart: return m_chart ? m_chart->CommandStateOf(id, state) : state;
        case CommandOwner::kFrame: break;
    }
    return state;
}

std::unique_ptr<QMenu> CMainFrame::CreatePopupMenu(const std::vector<tw::MenuEntry>& entries) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("popupMenu"));
    FillPopupMenu(menu.get(), entries, CommandContext());
    return menu;
}

void CMainFrame::FillPopupMenu(QMenu* menu, const std::vector<tw::MenuEntry>& entries,
                               const FrameCommandContext& context) {
    for (const tw::MenuEntry& e : entries) {
        switch (e.kind) {
            case tw::MenuEntry::kCommand: {
                // An action of the menu's own: the same command may read differently here.
                QAction* action = menu->addAction(MenuLabel(e.text));
                action->setObjectName(QStringLiteral("popup%1").arg(e.id));
                // The icon and shortcuts are copied from the menu bar's action so the popup looks
                // the same.
                if (const QAction* shared = m_actions.value(e.id, nullptr)) {
                    action->setIcon(shared->icon());
                    action->setShortcuts(shared->shortcuts());
                }
                // The state comes from the context passed in, so the popup shows the moment it was
                // built.
                const CommandState state = StateOf(e.id, context);
                action->setEnabled(state.enabled);
                action->setCheckable(IsCheckableCommand(e.id));
                action->setChecked(state.checked);
                const int id = e.id;
                connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
                break;
            }
            case tw::MenuEntry::kSeparator:
                menu->addSeparator();
                break;
            case tw::MenuEntry::kPopup: {
                QMenu* sub = menu->addMenu(MenuLabel(e.text));
                FillPopupMenu(sub, e.children, context);
                break;
            }
            case tw::MenuEntry::kRecentFiles:
                // Popups do not list recent files.
                break;
        }
    }
}

void CMainFrame::UpdateCommandStates() {
    // Cleared first, so a request made during this update schedules another one.
    m_commandUpdatePending = false;
    const FrameCommandContext context = CommandContext();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const int id = it.key();
        const CommandState state = StateOf(id, context);
        QAction* action = it.value();
        // Only changed properties are set, which avoids a changed signal for every action on each
        // update.
        if (action->isEnabled() != state.enabled) action->setEnabled(state.enabled);
        if (action->isCheckable() && action->isChecked() != state.checked) action->setChecked(state.checked);
    }
    setWindowModified(m_ctx.doc->IsModified());
}

void CMainFrame::RequestCommandUpdate() {
    // Collapses requests: many calls before the event loop returns give one update. A direct
    // UpdateCommandStates in between clears the flag, and the queued call then does nothing.
    if (m_commandUpdatePending) return;
    m_commandUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_commandUpdatePending) UpdateCommandStates();
    });
}

void CMainFrame::ExecuteCommand(int id) {
    // A command reaches here through an enabled action or menu entry, but the state may have changed
    // since that was decided: ask the rules again, the owner's own included.
    const FrameCommandContext context = CommandContext();
    if (!StateOf(id, context).enabled) {
        LOG_WRITE(LogLevel::Debug, "Command %i is disabled now; ignored", id);
        RequestCommandUpdate();
        return;
    }
    using namespace cmd;
    switch (OwnerOf(id)) {
        case CommandOwner::kList: {
            // While the chart has the focus, it carries out some of them on the item it shows.
            const bool done = (ChartHasFocus() && m_chart->OnItemCommand(id)) || (m_list && m_list->OnCommand(id));
            if (!done) LOG_WRITE(LogLevel::Warning, "Command %i was not handled by the list view", id);
            RequestCommandUpdate();
            return;
        }
        case CommandOwner::kChart:
            if (!m_chart || !m_chart->OnCommand(id))
                LOG_WRITE(LogLevel::Warning, "Command %i was not handled by the chart view", id);
            RequestCommandUpdate();
            return;
        case CommandOwner::kFrame:
            break;
    }
    // Id kFileMruFirst + i opens entry i. For example, kFileMruFirst + 2 opens the third entry. An
    // index past the list's end does nothing.
    if (id >= kFileMruFirst && id < kFileMruFirst + kFileMruCount) {
        const int index = id - kFileMruFirst;
        if (index < static_cast<int>(m_recent.Entries().size())) {
            const std::string path = m_recent.Entries()[index];
            // An entry is dropped only when opening failed and the file no longer exists. A file
            // that exists but failed to open stays in the list.
            if (!OpenDocumentFile(path) && !QFileInfo::exists(Q(path))) {
                // A file that is gone leaves the list, as it cannot be opened from there any more.
                m_recent.Remove(index);
                m_recent.Save(*m_ctx.registry);
                RebuildRecentFilesMenu();
            }
        }
        RequestCommandUpdate();
        return;
    }
    switch (id) {
        case kFileNew: NewDocument(); break;
        case kFileOpen: OnFileOpen(); break;
        case kFileSave: OnFileSave(); break;
        case kFileSaveAs: OnFileSaveAs(); break;
        case kFileSendMail: m_ctx.doc->OnFileSendMail(); break;
        case kFilePrintSetup: OnPrintSetup(); break;
        case kAppExit: close(); break;
        case kUpdateAll: OnUpdateAll(); break;
        case kAbortDownloads: OnAbortDownloads(); break;
        case kConnectionStatus: OnConnectionStatus(); break;
        case kSaveViewOptions: OnSaveViewOptions(); break;
        case kOptions: OnOptions(); break;
        case kCheckForUpdates: OnCheckForUpdates(); break;
        case kExportServerSettings: OnExportServerSettings(); break;
        case kWebPage: OpenUrl(m_ctx.registry->GetStringOr(LinksKey(), "WebPage", kDefaultWebPage)); break;
        case kHelpFaq: OpenHelpPage("FAQ.html"); break;
        case kHelpServerSettings: OpenHelpPage("ServerSettings.html"); break;
        case kCalculator: OnCalculator(); break;
        case kAppAbout: OnAbout(); break;
        case kViewToolbar: m_toolBar->setVisible(!m_toolBar->isVisible()); break;
        case kViewStatusBar: statusBar()->setVisible(!statusBar()->isVisible()); break;
        case kNextPane: SwitchPane(true); break;
        case kPrevPane: SwitchPane(false); break;
        default:
            LOG_WRITE(LogLevel::Warning, "Command %i has no handler in the main window", id);
            break;
    }
    RequestCommandUpdate();
}

void CMainFrame::SwitchPane(bool /*forward*/) {
    // Two panes: either direction goes to the other one.
    QWidget* target = m_listWidget->isAncestorOf(QApplication::focusWidget()) || m_listWidget->hasFocus()
                          ? m_chartWidget
                          : m_listWidget;
    target->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnUpdateAll() {
    m_ctx.doc->UpdateAllItems();
    // A manual update restarts the timer, so the next periodic update comes a full interval later.
    if (m_ctx.options->Autoupdate) StartUpdateTimer(m_ctx.options->UpdateIntervall);
    RequestCommandUpdate();
}

void CMainFrame::OnUpdateTimer() {
    // The timer fires every interval, but it updates only inside the update window the options set
    // for the current clock time.
    if (IsWithinUpdateWindow(*m_ctx.options, tw::GetClock().Now())) OnUpdateAll();
}

void CMainFrame::StartUpdateTimer(int minutes) {
    if (minutes == 0) {
        m_updateTimer.stop();
        return;
    }
    // Example: 30 minutes gives 1,800,000 ms. From 35,792 minutes the period passes int's maximum
    // of 2,147,483,647 ms, and a negative interval gives a negative period. Both cases stop the
    // timer.
    const long long period = static_cast<long long>(minutes) * 60000;
    if (period < 0 || period > std::numeric_limits<int>::max()) {
        // A timer that cannot run leaves the periodic update off until the next successful start.
        m_updateTimer.stop();
        m_dialogs->ShowMessage(tw::LoadString(61021), INotifier::kNoIcon);
        return;
    }
    m_updateTimer.start(static_cast<int>(period));
}

std::string CMainFrame::DownloadsCaption(bool aborting) const {
    std::string caption = tw::FormatString(aborting ? 40024 : 40023, DocumentTitle().c_str());
    // The caption is cut to at most 1023 bytes.
    if (caption.size() > 1023) caption.resize(1023);
    return caption;
}

void CMainFrame::OnAbortDownloads() {
    if (m_bookkeeping.Active() <= 0) return;
    if (m_downloadsWindow) {
        m_downloadsWindow->SetCaption(DownloadsCaption(true));
        m_downloadsWindow->EnableAbort(false);
    }
    // The tray shows TrayIcon(true) while the abort is pending.
    if (m_tray) m_tray->setIcon(TrayIcon(true));
    AbortDownloads();
    RequestCommandUpdate();
}

void CMainFrame::OnConnectionStatus() {
    if (!m_downloadsWindow) return;
    // The command follows what the user sees: a window shown by the first download, or hidden by its own
    // Hide button, takes one click to toggle, as the menu's check mark promises.
    if (m_downloadsWindow->IsWindowVisible()) {
        m_downloadsWindow->ShowWindow(false);
    } else {
        // The caption shows whether an abort is pending.
        m_downloadsWindow->SetCaption(DownloadsCaption(g_bAbortDownloads.load()));
        m_downloadsWindow->ShowWindow(true);
    }
}

void CMainFrame::OnOptions() {
    OptionsForm form(*m_ctx.options);
    COptionsSheet sheet(form, *m_dialogs, this);
    // A cancelled sheet leaves the options untouched. They change only through ApplyTo after the
    // user clicks OK.
    if (tw::ExecModal(sheet) != QDialog::Accepted) return;
    form.ApplyTo(*m_ctx.options);
    SaveOptions(*m_ctx.options, *m_ctx.registry);
    // Restarts the timer with the new interval, or stops it with 0 when automatic updates are off.
    StartUpdateTimer(m_ctx.options->Autoupdate ? m_ctx.options->UpdateIntervall : 0);
}

void CMainFrame::OnExportServerSettings() {
    const std::string path = m_dialogs->AskSavePath("Server.reg", tw::LoadString(61003), "reg", false);
    if (path.empty()) return;
    const ServerSettingsExportResult result = ExportServerSettings(path);
    if (!result.message.empty()) m_dialogs->ShowMessage(result.message, INotifier::kExclamation);
}

void CMainFrame::OnAbout() {
    // An empty or missing version name is replaced by a string from the table.
    std::string version = m_ctx.registry->GetStringOr(tw::RegPath::Root().Child("Server Version"), "Version name", "");
    if (version.empty()) version = tw::LoadString(61030);
    CAboutDlg dialog(Q(version), Q(m_ctx.registry->GetStringOr(LinksKey(), "SupportMail", kDefaultSupportMail)),
                     Q(m_ctx.registry->GetStringOr(LinksKey(), "WebPage", kDefaultWebPage)),
                     [this] { OpenHelpPage("FAQ.html"); }, [this](const std::string& url) { OpenUrl(url); }, this);
    tw::ExecModal(dialog);
}

void CMainFrame::OpenHelpPage(const std::string& page) {
    const std::string path = HelpPagePath(m_ctx.programFolder, page);
    // An empty path from HelpPagePath means the page was not found. The message names the page.
    if (path.empty()) {
        m_dialogs->ShowMessage(tw::FormatString(61024, page.c_str()), INotifier::kExclamation);
        return;
    }
    // The second argument is what the user is shown if the desktop cannot open the URL: the file's
    // path rather than its file URL.
    OpenUrl(LocalFileUrl(path), path);
}

void CMainFrame::OpenUrl(const std::string& url, const std::string& shownIfNotOpened) {
    tw::OpenOnDesktopOrSay(*m_dialogs, url, shownIfNotOpened);
}

void CMainFrame::OnCalculator() {
    // A missing calculator setting and a failed start give the same message.
    if (m_ctx.calculator.empty() || !tw::SpawnDetached({m_ctx.calculator}))
        m_dialogs->ShowMessage(tw::LoadString(61027), INotifier::kExclamation);
}

namespace {

// What the up-to-date check asks of the windows.
class FrameUpToDateHost : public UpToDateHost {
public:
    FrameUpToDateHost(CMainFrame& frame, CSekuroDoc& doc, IUserDialogs& dialogs)
        : m_frame(frame), m_doc(doc), m_dialogs(dialogs) {}
    void ShowMessage(const std::string& text, Icon icon) override {
        // Warning maps to an exclamation icon; every other icon maps to information.
        m_dialogs.ShowMessage(text, icon == Icon::Warning ? INotifier::kExclamation : INotifier::kInformation);
    }
    bool RunNewVersionDialog(DialogNewVersionInfo& form) override {
        CDlgNewVersionInfo dialog(form, m_dialogs, &m_frame);
        return tw::ExecModal(dialog) == QDialog::Accepted;
    }
    SaveAnswer AskToSaveChanges() override {
        // An unmodified portfolio counts as saved without asking. A save that fails gives Failed,
        // and any answer other than yes or no gives Cancelled.
        if (!m_doc.IsModified()) return SaveAnswer::Saved;
        switch (m_dialogs.AskSaveChanges(m_doc.GetTitle())) {
            case IDocumentPrompts::kYes: return m_doc.DoFileSave() ? SaveAnswer::Saved : SaveAnswer::Failed;
            case IDocumentPrompts::kNo: return SaveAnswer::Discarded;
            default: return SaveAnswer::Cancelled;
        }
    }
    void CloseDocumentsAndExit() override {
        // The question has been asked: closing asks no second time.
        m_doc.SetModifiedFlag(false);
        m_frame.close();
    }
    bool StartInstaller(const std::string& installer) override {
        std::string error;
        // The error text StartUpdateInstaller fills in is shown to the user.
        if (StartUpdateInstaller(installer, error)) return true;
        m_dialogs.ShowMessage(error, INotifier::kExclamation);
        return false;
    }

private:
    CMainFrame& m_frame;
    CSekuroDoc& m_doc;
    IUserDialogs& m_dialogs;
};

}  // namespace

void CMainFrame::OnCheckForUpdates() {
    // Only one check runs at a time; a second request while one is running is logged and dropped.
    if (m_upToDateQuery) {
        LOG_WRITE(LogLevel::Debug, "The up-to-date check is running already");
        return;
    }
    UpToDateCheckContext context;
    context.options = m_ctx.options;
    context.store = m_ctx.registry;
    context.settings = LoadUpdateSettings(*m_ctx.registry);
    if (!context.settings.Enabled()) {
        // Looking for a new version needs an update address, which is a setting of its own.
        m_dialogs->ShowMessage(tw::LoadString(61026), INotifier::kInformation);
        return;
    }
    context.download = DownloadOptions::From(*m_ctx.options, m_ctx.updateMode);
    context.installedSeconds = InstalledReleaseDate(ExecutablePath());
    // Kept for OnUpToDateAnswer, which shows the answer against the same settings.
    m_upToDateContext = context;
    // The context may supply its own query. Otherwise the server is asked.
    auto query = m_ctx.queryRelease;
    if (!query) {
        query = [](const UpToDateCheckContext& c, const std::atomic<bool>* abort) {
            return QueryServerRelease(c.settings, c.download, c.installedSeconds, abort);
        };
    }
    // The server may take up to a minute: the window goes on painting, the pointer says that it waits.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The query gets the context by value and an abort flag. Its answer comes back through
    // m_upToDateSink to OnUpToDateAnswer. That method and StopUpToDateCheck both reset the query
    // and restore the cursor set above.
    m_upToDateQuery = std::make_unique<UpToDateQuery>(
        [query, context](const std::atomic<bool>* abort) { return query(context, abort); }, m_upToDateSink);
}

void CMainFrame::OnUpToDateAnswer(std::unique_ptr<UpToDateAnswer> answer) {
    // An answer that arrives after StopUpToDateCheck is ignored, so the cursor is not restored a
    // second time.
    if (!m_upToDateQuery) return;
    m_upToDateQuery.reset();  // the thread has posted its answer: it ends at once
    QApplication::restoreOverrideCursor();
    FrameUpToDateHost host(*this, *m_ctx.doc, *m_dialogs);
    ShowUpToDateAnswer(m_upToDateContext, *answer, host);
}

void CMainFrame::StopUpToDateCheck() {
    // The sink is detached whether or not a query runs.
    m_upToDateSink->Detach();
    if (!m_upToDateQuery) return;
    m_upToDateQuery.reset();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OfferUpToDateCheck() {
    // No question is asked while the window is closing.
    if (m_closeRequested || m_closing) return;
    const tw::DateTime now = tw::GetClock().Now();
    if (!ShouldOfferUpToDateCheck(*m_ctx.options, LoadUpdateSettings(*m_ctx.registry), now)) return;
    if (m_dialogs->AskYesNo(kUpToDateQuestion)) {
        OnCheckForUpdates();
    } else if (!m_closeRequested) {
        // Asked again only after another 50 days; a question that closing cancelled was not answered.
        RecordUpToDateCheck(*m_ctx.options, *m_ctx.registry, now);
    }
}

void CMainFrame::OnPrintSetup() { m_printing.RunPageSetup(this); }

// ---------------------------------------------------------------- parts

void CMainFrame::SetListView(IFrameListView* list, QWidget* widget) {
    m_list = list;
    if (widget) {
        // replaceWidget returns the widget it took out (the placeholder or an earlier view), which
        // is deleted here. A null widget changes only the interface pointer.
        delete m_splitter->replaceWidget(0, widget);
        m_listWidget = widget;
    }
    RequestCommandUpdate();
}

void CMainFrame::SetChartView(IFrameChartView* chart, QWidget* widget) {
    m_chart = chart;
    if (widget) {
        delete m_splitter->replaceWidget(1, widget);
        m_chartWidget = widget;
    }
    RequestCommandUpdate();
}

void CMainFrame::SetDownloadsWindow(IDownloadsWindow* window) {
    m_downloadsWindow = window;
    RequestCommandUpdate();
}

void CMainFrame::SetTrayIcon(QSystemTrayIcon* tray) { m_tray = tray; }

// ---------------------------------------------------------------- status bar

void CMainFrame::SetInvestmentSumText(const std::string& text) {
    LOG_WRITE(LogLevel::Debug, "Setting investment sum status text to: %s", text.c_str());
    m_strInvestmentSum = text;
    m_investmentPane->SetFullText(Q(text));
    FitStatusPanes();
}

void CMainFrame::SetSelectionSumText(const std::string& text) {
    LOG_WRITE(LogLevel::Debug, "Setting selection investment sum status text to: '%s'", text.c_str());
    m_strSelectionSum = text;
    // The empty message shows the new selection sum and clears the read-out flag.
    SetMessageText({});
}

void CMainFrame::RefreshSelectionSumText(const std::string& text) {
    // The chart's read-out is what the user is looking at; the new volume shows when it goes.
    if (m_readOutShown) {
        // Only stored: SetMessageText shows it once the read-out is replaced by an empty message.
        m_strSelectionSum = text;
    } else if (text != m_strSelectionSum) {
        SetSelectionSumText(text);
    }
}

void CMainFrame::SetMessageText(const std::string& text) {
    // Any non-empty message counts as a chart read-out.
    m_readOutShown = !text.empty();
    m_messagePane->SetFullText(Q(StatusMessageText(text, m_strSelectionSum)));
    FitStatusPanes();
}

void CMainFrame::FitStatusPanes() {
    // A read-out of the chart (a marked interval's statistics, the value under the cursor) is what the
    // user is looking at: it gets its room, and the total stays in its pane's tooltip when it has to be
    // shortened. Otherwise the two panes share the room.
    const int room = m_messagePane->width() + m_investmentPane->width();
    // Example: with a room of 600 and a message hint of 450, 150 is left. If a read-out is shown
    // and the total's hint is 200, the total gets the larger of 150 and its minimum hint. Without
    // a read-out it has no limit.
    const int left = room - m_messagePane->sizeHint().width();
    m_investmentPane->setMaximumWidth(!m_readOutShown || left >= m_investmentPane->sizeHint().width()
                                          ? QWIDGETSIZE_MAX
                                          : std::max(left, m_investmentPane->minimumSizeHint().width()));
}

void CMainFrame::UpdateClockPane() {
    const QString now = Q(tw::GetClock().Now().Format("%X"));
    // The text changes once a second at most, and only then are the label and its accessible
    // description set.
    if (m_clockPane->text() != now) {
        m_clockPane->setText(now);
        m_clockPane->setAccessibleDescription(now);
    }
}

void CMainFrame::UpdateDownloadProgress() {
    const int started = m_bookkeeping.Started();
    const int active = m_bookkeeping.Active();
    // The control is created on the first record as a child of the pane. It is fitted to the
    // pane's rectangle on every call.
    if (m_progress == nullptr) {
        m_progress = new CTextProgressCtrl(m_progressPane);
        m_progress->setGeometry(m_progressPane->rect());
        m_progress->SetCommand(cmd::kConnectionStatus);
        connect(m_progress, &CTextProgressCtrl::commandClicked, this, &CMainFrame::ExecuteCommand);
        m_progress->show();
    }
    m_progress->setGeometry(m_progressPane->rect());
    m_progress->SetRange(0, started);
    m_progress->SetStep(1);
    m_progress->SetShowText(true);
    // Example: 10 started and 3 active gives position 7 of 10. With none active the position goes
    // back to 0.
    m_progress->SetPos(active == 0 ? 0 : started - active);
    m_progress->SetText(Q(m_bookkeeping.ProgressText()));
    m_progress->update();
}

// ---------------------------------------------------------------- downloads

void CMainFrame::OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record) {
    if (!record) return;
    const bool report = record->m_bReport;
    // The first record of a job enables Abort. It also shows the Downloads window, but not in
    // update mode or with the status option off, and without taking the keyboard focus.
    if (!report && record->m_nState == DOWNLOAD_INITIALIZED) {
        if (m_downloadsWindow) {
            if (!m_ctx.updateMode && m_ctx.options->DownloadStatus) {
                m_downloadsWindow->SetCaption(DownloadsCaption(false));
                // The user may be typing in the main window: the download does not take the keyboard.
                m_downloadsWindow->ShowWindow(true, false);
            }
            m_downloadsWindow->EnableAbort(true);
        }
    }
    // A report record that is not final sets the busy cursor once. m_testCursor stops later
    // records from stacking more cursors.
    if (report && !m_testCursor && !IsFinalDownloadState(record->m_nState)) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_testCursor = true;
    }
    const DownloadBookkeeping::Step step = m_bookkeeping.OnRecord(*record);
    if (step.isFinal) {
        if (report && m_testCursor) {
            QApplication::restoreOverrideCursor();
            m_testCursor = false;
        }
        // The list gets a copy when the Downloads window keeps the record, else the record itself.
        std::unique_ptr<DownloadStatusRecord> result =
            !report && m_downloadsWindow ? record->Clone() : std::move(record);
        if (m_list) {
            m_list->OnDownloadResult(std::move(result));
        } else {
            HandleDownloadResult(*m_ctx.doc, std::move(result));
        }
    }
    // Report records stop here. They reach neither the progress pane, the Downloads window nor the
    // tray.
    if (report) {
        RequestCommandUpdate();
        return;
    }
    UpdateDownloadProgress();
    // record is null when it was moved to the list above, and only a kept record goes to the
    // Downloads window.
    if (m_downloadsWindow && record) m_downloadsWindow->TakeRecord(std::move(record));
    if (m_tray) m_tray->setToolTip(Q(m_bookkeeping.TrayTip(DocumentTitle())));
    if (step.lastJobEnded) OnLastJobEnded();
    RequestCommandUpdate();
}

void CMainFrame::OnLastJobEnded() {
    if (m_downloadsWindow) {
        m_downloadsWindow->SetCaption(DownloadsCaption(false));
        m_downloadsWindow->EnableAbort(false);
    }
    // Runs in both modes, but in update mode the save is left to the block below.
    if (m_ctx.options->AutoSaveAfterAutoUpdate) {
        LOG_WRITE(LogLevel::Info, "Auto-saving portfolio after auto-update...");
        // In the update mode the save below asks nobody; here an untitled portfolio asks for a name.
        if (!m_ctx.updateMode) OnFileSave();
    }
    if (m_ctx.updateMode) {
        LOG_WRITE(LogLevel::Info, "Saving portfolio and closing application...");
        // The update mode saves only a modified portfolio that has a path, and without any prompt.
        // A failed save leaves the modified flag set.
        if (m_ctx.doc->IsModified() && !m_ctx.doc->GetPathName().empty() &&
            m_ctx.doc->OnSaveDocument(m_ctx.doc->GetPathName()))
            m_ctx.doc->SetModifiedFlag(false);
        FlushMessages();
        // downloadsFinished comes before close(), whose closeEvent emits frameClosed if the close
        // goes through.
        emit downloadsFinished();
        close();
        return;
    }
    emit downloadsFinished();
}

void CMainFrame::ResetDownloadsWindow(const std::string& title) {
    if (!m_downloadsWindow) return;
    m_downloadsWindow->Reset();
    m_downloadsWindow->SetCaption(title);
}

// ---------------------------------------------------------------- document hooks

void CMainFrame::UpdateAllViews(ItemId hint, bool includeChart) {
    if (m_list) m_list->UpdateView(hint);
    if (includeChart && m_chart) m_chart->UpdateView(hint);
    setWindowModified(m_ctx.doc->IsModified());
    RequestCommandUpdate();
}

bool CMainFrame::IsItemInChart(ItemId id) const { return m_chart && m_chart->IsItemInChart(id); }

void CMainFrame::BeginBusy() {
    // Each BeginBusy pushes one override cursor and each EndBusy pops one. The destructor pops any
    // that remain.
    ++m_busyDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CMainFrame::EndBusy() {
    // An unmatched EndBusy is ignored, so no cursor this frame did not push is popped.
    if (m_busyDepth == 0) return;
    --m_busyDepth;
    QApplication::restoreOverrideCursor();
}

void CMainFrame::Notify(const std::string& text, Icon icon) {
    m_pendingMessages.emplace_back(text, icon);
    // One flush is scheduled per batch of messages.
    if (m_flushPending) return;
    m_flushPending = true;
    // The box comes once the current operation has returned to the event loop.
    QTimer::singleShot(0, this, &CMainFrame::FlushMessages);
}

void CMainFrame::FlushMessages() {
    m_flushPending = false;
    std::vector<std::pair<std::string, Icon>> messages;
    // Swapped out before any box opens, so a message queued while a box is open starts a new
    // batch.
    messages.swap(m_pendingMessages);
    for (const auto& [text, icon] : messages) {
        // In update mode every message is also logged as an error.
        if (m_ctx.updateMode) LOG_WRITE(LogLevel::Error, "%s", text.c_str());
        // An update run that was told to stop ends without waiting for anyone; the log has the text.
        if (m_ctx.updateMode && m_closeRequested) continue;
        m_dialogs->ShowMessage(text, icon);
    }
}

IDocumentPrompts::Answer CMainFrame::AskSaveChanges(const std::string& title) {
    return m_dialogs->AskSaveChanges(title);
}

bool CMainFrame::AskSavePath(const std::string& title, std::string& path) {
    // The suggested file name is derived from the portfolio's title, with the "tkw" extension.
    path = m_dialogs->AskSavePath(PortfolioFileName(title), tw::LoadString(61002), "tkw", true);
    return !path.empty();
}

IDocumentPrompts::Answer CMainFrame::AskOverwriteChangedFile(const std::string& title) {
    // An update run that was told to stop asks nobody and keeps the other program's file.
    if (m_ctx.updateMode && m_closeRequested) return kNo;
    return m_dialogs->AskYesNo(tw::FormatString(61033, title.c_str())) ? kYes : kNo;
}

void CMainFrame::DocumentSaved(const std::string& path) {
    AddToRecentFiles(path);
    UpdateTitle();
}

// ---------------------------------------------------------------- layout and closing

void CMainFrame::OnSaveViewOptions() {
    LOG_WRITE(LogLevel::Info, "Saving program options...");
    tw::RegistryBatch batch;
    // Only a normal window's geometry is stored. A maximized or full-screen window keeps the
    // geometry stored before.
    if (!isMaximized() && !isFullScreen()) {
        QRect g = geometry();
        // Where the platform cannot tell a window's place, the place stored before stays.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            const std::optional<WindowRect> old =
                ParseWindowDimensions(m_ctx.registry->GetStringOr(MainWindowKey(), kDimensionsValue, ""));
            // The stored top-left is kept, or (1,1) when none parses. The size still comes from
            // the current window.
            g.moveTopLeft(old ? QPoint(old->left, old->top) : QPoint(1, 1));
        }
        // WindowRect holds left, top, right and bottom. Example: 800 by 600 at (100,50) gives 100,
        // 50, 900, 650.
        const WindowRect rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        // Nothing is stored for the window when formatting fails.
        if (const std::optional<std::string> text = FormatWindowDimensions(rect))
            batch.SetString(MainWindowKey(), kDimensionsValue, *text);
    }
    // A window that was never shown has no pane heights of its own yet.
    const int listHeight = m_pendingListHeight >= 0 ? m_pendingListHeight : m_splitter->sizes().value(0, kDefaultListPaneHeight);
    batch.SetDword(listview::ListViewSection(), kDimensionsValue, static_cast<uint32_t>(listHeight));
    // The batch is written in one call.
    m_ctx.registry->Apply(batch);
    if (m_downloadsWindow) m_downloadsWindow->SaveColumnWidths();
    if (m_chart) m_chart->SaveSettings();
    if (m_list) m_list->SaveViewOptions();
    LOG_WRITE(LogLevel::Info, "Finished saving program options.");
}

void CMainFrame::StopRequested() {
    LOG_WRITE(LogLevel::Info, "Asked to stop: closing the main window...");
    m_closeRequested = true;
    // In update mode with jobs running, the downloads are aborted and the last job's end saves and
    // closes. After kEndWait, OnLastJobEnded is forced if jobs still count as active.
    if (m_ctx.updateMode && m_bookkeeping.Active() > 0) {
        // The last job's end saves and closes; a job that does not heed the request cannot hold the run.
        OnAbortDownloads();
        QTimer::singleShot(CSekuroDoc::kEndWait, this, [this] {
            if (!m_closing && m_bookkeeping.Active() > 0) OnLastJobEnded();
        });
        return;
    }
    close();
}

void CMainFrame::StopDownloadsForClose() {
    // Nothing to stop when no download thread runs.
    if (m_ctx.doc->GetDownloadThreads().Running() == 0) return;
    LOG_WRITE(LogLevel::Info, "Stopping the downloads before closing...");
    AbortDownloads();
    BeginBusy();
    QElapsedTimer waited;
    waited.start();
    // The threads see the request at their next check; keep the window painting meanwhile. Whatever still
    // runs after that (a search that does not heed the request) cannot keep the program: it is let go.
    while (!m_ctx.doc->GetDownloadThreads().WaitIdle(std::chrono::milliseconds(50)) &&
           waited.elapsed() < CSekuroDoc::kEndWait.count())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Threads still running after the wait are ended with a zero wait.
    m_ctx.doc->EndDownloadThreads(std::chrono::milliseconds(0));
    EndBusy();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        // Closed already, or closing with the downloads being stopped.
        event->ignore();
        return;
    }
    // Set so that in update mode the queued messages and the overwrite question no longer wait for
    // the user.
    m_closeRequested = true;
    if (tw::IsModalSessionOpen()) {
        // The code after each dialog still works on the document: cancel the dialogs and close once
        // their loops have returned.
        event->ignore();
        LOG_WRITE(LogLevel::Info, "Closing the open dialogs before the main window...");
        tw::CancelModalDialogs();
        // Only one deferred close is queued, however many close attempts arrive.
        if (!m_closeDeferred) {
            m_closeDeferred = true;
            tw::WhenModalLoopsReturned(this, [this] {
                m_closeDeferred = false;
                close();
            });
        }
        return;
    }
    // The view options are saved before the portfolio question, so a cancelled close has saved
    // them all the same.
    if (m_ctx.options->AutosaveWindows && !m_ctx.updateMode) OnSaveViewOptions();
    // The update mode never asks: it has saved what it could, and nobody sees its window.
    if (!m_ctx.updateMode && !m_ctx.doc->CanCloseFrame()) {
        // A cancelled close clears the flag, so later questions are asked again.
        m_closeRequested = false;
        FlushMessages();
        UpdateTitle();
        event->ignore();
        return;
    }
    // m_closing comes first so that a repeated closeEvent is ignored. The check and the downloads
    // stop before the sink is detached and the document closed.
    m_closing = true;
    StopUpToDateCheck();
    StopDownloadsForClose();
    m_ctx.sink->Detach();
    m_clockTimer.stop();
    m_updateTimer.stop();
    m_ctx.doc->OnCloseDocument();
    FlushMessages();
    if (m_tray) m_tray->hide();
    event->accept();
    // Emitted after the event is accepted.
    emit frameClosed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            // Any local file among the URLs is enough to accept the drag.
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
    event->ignore();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (OpenDroppedFiles(event->mimeData()->urls())) {
        event->acceptProposedAction();
        // The window is brought forward after a drop it took.
        activateWindow();
    } else {
        event->ignore();
    }
}

bool CMainFrame::OpenDroppedFiles(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        // URLs that are not local files are skipped. The return is true once a local file was
        // tried, whether or not it opened.
        if (!url.isLocalFile()) continue;
        // Only the first file: one portfolio is open at a time.
        OpenDocumentFile(url.toLocalFile().toStdString());
        return true;
    }
    return false;
}
