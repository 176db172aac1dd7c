// Which of the main window's commands are enabled or checked, decided from one snapshot of the program's
// state. The window takes the snapshot once and runs every rule over it in one pass, so the menus and the
// toolbar never show a state that the program was not in.
#pragma once

#include <vector>

// What the rules look at. The list's figures are those of the list view; without one its commands stay
// disabled.
struct FrameCommandContext {
    int itemCount = 0;              // items of the document, the built-in ones included
    int activeDownloads = 0;        // jobs of quotation updates that have not ended
    bool abortPending = false;      // the user asked to stop the downloads
    bool listPresent = false;       // a list view handles the item commands
    int listRows = 0;
    int selectedRows = 0;
    bool focusedRowExists = false;
    bool focusedItemUpdating = false;
    bool percentMode = true;        // the list shows changes in percent
    int decimalCases = 2;           // the list's decimal places
    bool chartPresent = false;      // a chart view exists
    bool downloadsWindowVisible = false;
    bool toolbarVisible = true;
    bool statusBarVisible = true;
    bool calculatorAvailable = false;
    bool canSendMail = false;
};

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

// Who carries out a command. A new command is routed by adding its id to OwnerOf; the owner's OnCommand
// then receives it from menus, the toolbar, accelerators and context menus alike.
enum class CommandOwner {
    kFrame,  // the main window itself (its rule is below)
    kList,   // the list view: disabled while there is none
    kChart,  // the chart view: disabled while there is none
};

CommandOwner OwnerOf(int id);

// Whether a command shows a check mark (its rule sets `checked`).
bool IsCheckableCommand(int id);

// The frame's rule for a command; for a list or chart command, whether its view exists. Commands without
// a rule are enabled and unchecked.
CommandState EvaluateFrameCommand(int id, const FrameCommandContext& context);

// Every command that a menu, the toolbar or an accelerator of the main window can send, each once.
const std::vector<int>& AllFrameCommands();

// The list's number of decimal places after the toolbar's decrease or increase: kept within 0 to 6.
int StepDecimalCases(int current, int delta);
