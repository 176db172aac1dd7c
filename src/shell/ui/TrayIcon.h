// The tray icon of the update mode: the program's only visible sign while it updates a portfolio. Its
// tip follows the running downloads, a double-click toggles the Downloads window, and its menu offers
// the Downloads window and Close (which aborts the downloads, after which the program ends).
#pragma once

#include <QSystemTrayIcon>

#include <memory>
#include <string>

class CMainFrame;

// The icon with `tip` (cut to the tray's length), its menu and its double-click, handed to the frame.
// It is not shown yet.
std::unique_ptr<QSystemTrayIcon> CreateTrayIcon(CMainFrame& frame, const std::string& tip);
