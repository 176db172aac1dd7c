// What the main window needs of the windows that live inside it or beside it: the list view, the chart
// view and the Downloads window. Each is built in its own place and plugged into the frame; while one is
// missing, the frame disables its commands and does its share of the work itself where it must (a final
// download record still reaches the document).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/FrameCommands.h"
#include "model/ItemId.h"

class DownloadStatusRecord;

class IFrameListView {
public:
    virtual ~IFrameListView() = default;
    // Rows, selection, focused row, percent mode and decimal places for the command rules.
    virtual void FillCommandContext(FrameCommandContext& context) const = 0;
    // A command the list owns (OwnerOf(id) == kList); false when it did not handle it.
    virtual bool OnCommand(int id) = 0;
    // The list's own refinement of a command's state, given the frame's rule.
    virtual CommandState CommandStateOf(int /*id*/, CommandState frameRule) const { return frameRule; }
    // The final record of a quotation download (a copy that the list owns).
    virtual void OnDownloadResult(std::unique_ptr<DownloadStatusRecord> record) = 0;
    virtual void UpdateView(ItemId hint) = 0;
    virtual void SaveViewOptions() = 0;
    // The main window is going: nothing may reach it from now on.
    virtual void FrameGone() {}
};

class IFrameChartView {
public:
    virtual ~IFrameChartView() = default;
    // A command the chart owns (OwnerOf(id) == kChart); false when it did not handle it.
    virtual bool OnCommand(int id) = 0;
    // The chart's own refinement of a command's state, given the frame's rule.
    virtual CommandState CommandStateOf(int /*id*/, CommandState frameRule) const { return frameRule; }
    // A command of the list that the chart, while it has the keyboard focus, carries out on the item it
    // shows instead of the list's focused item: its state, or nothing when the chart leaves the command
    // to the list; and the command itself, false when left to the list.
    virtual std::optional<CommandState> ItemCommandStateOf(int /*id*/, CommandState /*frameRule*/) const {
        return std::nullopt;
    }
    virtual bool OnItemCommand(int /*id*/) { return false; }
    virtual bool IsItemInChart(ItemId id) const = 0;
    virtual void UpdateView(ItemId hint) = 0;
    virtual void SaveSettings() = 0;
    // The main window is going: nothing may reach it from now on.
    virtual void FrameGone() {}
};

class IDownloadsWindow {
public:
    virtual ~IDownloadsWindow() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // Shows or hides the window. Shown by the user it comes to the front with the focus; shown by a
    // download (`takeFocus` false) it never takes the focus from where the user types.
    virtual void ShowWindow(bool show, bool takeFocus = true) = 0;
    virtual bool IsWindowVisible() const = 0;
    virtual void EnableAbort(bool enable) = 0;
    // Takes every record of a download (the window owns it from then on).
    virtual void TakeRecord(std::unique_ptr<DownloadStatusRecord> record) = 0;
    // Empties the list (another portfolio was opened).
    virtual void Reset() = 0;
    virtual void SaveColumnWidths() = 0;
};
