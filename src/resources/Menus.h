// The menus, the accelerators and the toolbar layout of the main window, as data: the window builds its
// menu bar, tray menu and toolbar from these tables, and the tests read them to check what a user sees.
#pragma once

#include <string>
#include <vector>

namespace tw {

struct MenuEntry {
    enum Kind { kCommand, kSeparator, kPopup, kRecentFiles };
    Kind kind = kCommand;
    int id = 0;              // the command of a kCommand entry
    std::string text;        // "&Save\tCtrl+S": the mnemonic after "&", the shortcut's text after the tab
    std::vector<MenuEntry> children;  // the entries of a kPopup
};

// Menu 127, the menu bar: "&File", "&Item", "&View", "&Extras", "&Help".
const std::vector<MenuEntry>& MainMenu();
// Menu 130, the tray icon's menu.
const std::vector<MenuEntry>& TrayMenu();

// The context menus of the views (shown with CMainFrame::CreatePopupMenu, whose choices go through the
// frame's command routing): menu 107 over the list's rows, menu 136 over its header (the columns), menu
// 110 over the chart of one item, menu 135 over a comparison chart.
const std::vector<MenuEntry>& ListItemMenu();
const std::vector<MenuEntry>& ColumnMenu();
const std::vector<MenuEntry>& ChartItemMenu();
const std::vector<MenuEntry>& ChartComparisonMenu();

// The keys of a command; several keys may lead to the same command. Written as key sequences ("Ctrl+C",
// "Shift+Ins", "Del", "Return").
struct Accelerator {
    int id;
    const char* keys;
};
const std::vector<Accelerator>& MainAccelerators();

// Toolbar 127: the command of each button from left to right, 0 for a separator. Button n (counting
// buttons only) shows image n of the toolbar strip.
const std::vector<int>& MainToolbarButtons();

}  // namespace tw
