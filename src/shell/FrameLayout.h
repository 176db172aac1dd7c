// The main window's stored placement, its title and the texts of its status bar, without any window.
#pragma once

#include <optional>
#include <string>

#include "platform/Rect.h"
#include "platform/Registry.h"

// The frame's rectangle in screen coordinates, as "MainWindow"/"Dimensions" holds it.
using WindowRect = tw::Rect;

// "left,top,right,bottom" as four base-10 integers. Anything else (fewer numbers, junk, a text longer
// than 255 characters, an empty or inverted rectangle) is no placement: the window keeps its default.
std::optional<WindowRect> ParseWindowDimensions(const std::string& text);
// "%i,%i,%i,%i"; nullopt unless all four numbers are greater than 0 (a maximized window, or one reaching
// past the screen's top-left corner, keeps the placement stored before).
std::optional<std::string> FormatWindowDimensions(const WindowRect& rect);

tw::RegPath MainWindowKey();  // "MainWindow"
inline constexpr const char* kDimensionsValue = "Dimensions";
inline constexpr int kDefaultListPaneHeight = 282;

// The window title: the document's title, then " - Tickwise". `modifiedMarker` is put right after the
// document's title (the window shows it only while the document is modified).
std::string FrameTitle(const std::string& documentTitle, const std::string& modifiedMarker = "");
// The title a new portfolio gets.
std::string NewDocumentTitle();
// The file name the save dialog proposes for a portfolio titled `title`: the title with ".tkw", unless it
// ends in ".tkw" already (in any case).
std::string PortfolioFileName(const std::string& title);

// What the message pane shows for `text`: the text itself, else the selection sum when there is one,
// else the idle message.
std::string StatusMessageText(const std::string& text, const std::string& selectionSum);
