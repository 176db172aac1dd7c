// What the list and the chart need of the main window they live in: its popup menus, its command rules and
// commands, its status bar, its printer set-up and whether it is closing. The main window implements it;
// each view plugs itself in (SetListView, SetChartView) and is told when the window goes (FrameGone).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/FrameCommands.h"
#include "kit/FrameParts.h"
#include "resources/Menus.h"

class IUserDialogs;
class PrintSettings;
class QMenu;
class QPoint;
class QWidget;

class IFrameWindow {
public:
    virtual ~IFrameWindow() = default;

    virtual void SetListView(IFrameListView* list, QWidget* widget) = 0;
    virtual void SetChartView(IFrameChartView* chart, QWidget* widget) = 0;

    // A popup menu of `entries` whose choices go through ExecuteCommand, enabled and checked as the rules
    // say when it is made; show it with ExecPopupMenu.
    virtual std::unique_ptr<QMenu> CreatePopupMenu(const std::vector<tw::MenuEntry>& entries) = 0;
    virtual FrameCommandContext CommandContext() const = 0;
    // Asks the rules again, then hands the command to its owner.
    virtual void ExecuteCommand(int id) = 0;
    // The command states are worked out again on the next turn of the event loop.
    virtual void RequestCommandUpdate() = 0;

    virtual void SetInvestmentSumText(const std::string& text) = 0;
    // The selection's investment volume: a new selection's replaces whatever the message pane shows; the
    // refreshed volume of the same selection leaves a read-out of the chart standing.
    virtual void SetSelectionSumText(const std::string& text) = 0;
    virtual void RefreshSelectionSumText(const std::string& text) = 0;
    virtual void SetMessageText(const std::string& text) = 0;

    // The window's message boxes and questions.
    virtual IUserDialogs& Dialogs() = 0;
    // The one printer set-up of the program.
    virtual PrintSettings& Printing() = 0;
    // The window is asked to close: work that shows dialog after dialog stops at the next one.
    virtual bool CloseRequested() const = 0;
};

// Shows a popup menu at `global` until it closes. One opened from the keyboard starts on its first entry that
// can be chosen, so that Enter chooses it, as desktop menus do.
void ExecPopupMenu(QMenu& menu, const QPoint& global, bool fromKeyboard);
