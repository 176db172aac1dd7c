/*
 * Creates the tray icon with a tooltip cut by CutTrayTip and a context menu built from the entries
 * of tw::TrayMenu. Each menu entry runs the frame's command with the same id. The caller owns the
 * tray through the returned pointer, the frame owns the menu as its parent, and SetTrayIcon hands
 * the frame only a raw pointer. Before each showing, the menu copies the enabled state of the
 * frame's matching actions.
 */
#include "shell/ui/TrayIcon.h"

#include <QAction>
#include <QMenu>

#include "resources/Menus.h"
#include "resources/CommandIds.h"
#include "shell/DownloadBookkeeping.h"
#include "shell/ui/MainFrm.h"
#include "shell/ui/ToolBar24.h"

std::unique_ptr<QSystemTrayIcon> CreateTrayIcon(CMainFrame& frame, const std::string& tip) {
    auto tray = std::make_unique<QSystemTrayIcon>(TrayIcon(false));
    tray->setObjectName(QStringLiteral("trayIcon"));
    tray->setToolTip(QString::fromStdString(CutTrayTip(tip)));

    // The menu's entries carry the tray's own texts and run the frame's commands under the frame's rules
    // ("&Close" only while downloads run and no abort is pending).
    auto* menu = new QMenu(&frame);
    menu->setObjectName(QStringLiteral("trayMenu"));
    for (const tw::MenuEntry& entry : tw::TrayMenu()) {
        // An entry with no matching frame action gets no icon and keeps its enabled state when the
        // menu opens.
        QAction* command = frame.Action(entry.id);
        QAction* action = menu->addAction(command ? command->icon() : QIcon(), QString::fromStdString(entry.text));
        action->setObjectName(QStringLiteral("tray%1").arg(entry.id));
        // The id stored here lets the aboutToShow handler find the frame action again.
        action->setData(entry.id);
        // The id is captured by value; with the frame as context, the connection ends when the
        // frame is destroyed.
        QObject::connect(action, &QAction::triggered, &frame, [&frame, id = entry.id] { frame.ExecuteCommand(id); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, &frame, [&frame, menu] {
        // The frame's states are refreshed first, so the copied enabled flags are current.
        frame.UpdateCommandStates();
        for (QAction* action : menu->actions()) {
            if (const QAction* command = frame.Action(action->data().toInt())) action->setEnabled(command->isEnabled());
        }
    });
    tray->setContextMenu(menu);
    QObject::connect(tray.get(), &QSystemTrayIcon::activated, &frame, [&frame](QSystemTrayIcon::ActivationReason r) {
        // Any activation other than a double-click is ignored.
        if (r == QSystemTrayIcon::DoubleClick) frame.ExecuteCommand(cmd::kConnectionStatus);
    });
    frame.SetTrayIcon(tray.get());
    return tray;
}
