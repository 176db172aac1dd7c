// The chart view without its window: which items it shows (the list's chart selection), the last
// layout with its points, the cursor and the marked interval on them, and the commands of its popup
// menu. The window draws the layout once into a picture and paints the cursor line and the interval's
// shading over it, so moving the mouse never lays the chart out again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chart/ChartLayout.h"
#include "chart/GraphViewSettings.h"
#include "model/ItemId.h"

class CSekuroDoc;

class ChartViewState {
public:
    explicit ChartViewState(CSekuroDoc& doc) : m_doc(doc) {}

    GraphViewSettings& Settings() { return m_settings; }
    const GraphViewSettings& Settings() const { return m_settings; }

    // ---- following the list and the document
    // The list's focused item and chart selection after any change of the list or the document. A new
    // focused item forgets the interval (it belonged to the other one); the cursor is forgotten always.
    void OnUpdate(ItemId focused, const std::vector<ItemId>& chartSelection);
    const std::vector<ItemId>& Items() const { return m_items; }
    ItemId CurrentItem() const { return m_current; }
    bool IsSingle() const { return m_items.size() == 1; }
    // The item a chart of one item shows; kNoItem for a comparison or an empty chart. Its commands act
    // on it, wherever the list's focus is.
    ItemId ChartItem() const { return IsSingle() ? m_items.front() : kNoItem; }
    // Whether the chart shows the item: the list's focused item counts even when the chart shows others,
    // so that its new quotations are never missed.
    bool IsItemInChart(ItemId id) const;

    // ---- drawing
    // Lays the chart out for `area` and draws it on `canvas` from fresh copies of the items. Returns the
    // status text that goes with the new picture: the statistics of the marked interval, else the
    // read-out of the cursor, else "".
    std::string Draw(chart::ICanvas& canvas, const chart::Rect& area, const chart::ChartColors& colors,
                     const tw::DateTime& now);
    const chart::ChartLayout& Layout() const { return m_layout; }
    // The items as the last drawing copied them.
    const std::vector<chart::ChartSeries>& Series() const { return m_series; }
    const std::vector<chart::ChartPoint>& Points() const { return m_layout.points; }

    // ---- marks on the points of the last layout
    int CursorPoint() const { return m_cursor; }
    int IntervalAnchor() const { return m_anchor; }
    int IntervalEnd() const { return m_end; }
    bool HasCursorMark() const { return m_cursor >= 0; }
    bool HasMarkedInterval() const { return m_anchor >= 0 && m_anchor != m_end; }
    // Both ends address points and differ: the interval can be shaded, measured and zoomed into.
    bool IsValidInterval() const;
    // The cursor point when it addresses a point, else -1.
    int ValidCursorPoint() const;
    // The outline of the valid interval's shading, down to the time axis; empty without one.
    std::vector<chart::PointF> IntervalArea() const;
    void ResetCursorMark() { m_cursor = m_drawnCursor = -1; }
    void ResetIntervalMarks() { m_anchor = m_end = -1; }

    // What a mouse action changed: whether the marks must be painted again, and a new status text.
    struct Feedback {
        bool repaint = false;
        std::optional<std::string> message;
    };
    // The left button went down, moved with it held, came up; `x` in the window's units.
    Feedback ButtonDown(int x);
    Feedback Drag(int x);
    Feedback ButtonUp(int x);
    // The mouse moved over the chart without the button / left the chart.
    Feedback Hover(int x);
    Feedback Leave();

    // ---- commands of the popup menu
    bool CanZoomIntoInterval() const { return HasMarkedInterval(); }
    bool CanZoomOut() const;
    // Limits the item's chart to the marked interval; false when there is none.
    bool ZoomIntoInterval();
    // Shows the item's whole history again (the limits are switched off, their dates kept).
    bool ZoomOut();
    // The index, in the chart item's list, of the quotation to open in its sheet: the one under the
    // cursor, else the interval's anchor, else -1 for none (also while the points drawn last are of
    // another item).
    int QuotationToDisplay() const;

private:
    Feedback MarkInterval();
    std::optional<std::string> StatisticsText() const;

    CSekuroDoc& m_doc;
    GraphViewSettings m_settings;
    std::vector<ItemId> m_items;
    ItemId m_current = kNoItem;
    std::vector<chart::ChartSeries> m_series;
    chart::ChartLayout m_layout;
    int m_cursor = -1;
    int m_drawnCursor = -1;
    int m_anchor = -1;
    int m_end = -1;
    bool m_intervalShown = false;  // the status bar shows the interval's statistics
};
