/*
 * Holds the chart view's state between window events. OnUpdate records the list's items, Draw
 * copies them into m_series and lays them out into m_layout, and the mouse handlers then move the
 * cursor and interval indices over m_layout.points without a new layout. Cursor, anchor and end
 * are indices into the points of the last drawing, so each reader checks them against the current
 * point count first. The zoom commands write the item's chart limits through the document and drop
 * all marks, since the next layout's points will differ.
 */
#include "chart/ChartViewState.h"

#include <algorithm>

#include "model/SekuroDoc.h"
#include "platform/Log.h"

void ChartViewState::OnUpdate(ItemId focused, const std::vector<ItemId>& chartSelection) {
    if (focused != m_current) {
        m_current = focused;
        ResetIntervalMarks();
    }
    ResetCursorMark();
    m_items = chartSelection;
}

bool ChartViewState::IsItemInChart(ItemId id) const {
    if (id == kNoItem) return false;
    return id == m_current || std::find(m_items.begin(), m_items.end(), id) != m_items.end();
}

std::string ChartViewState::Draw(chart::ICanvas& canvas, const chart::Rect& area, const chart::ChartColors& colors,
                                 const tw::DateTime& now) {
    // Copies are made afresh at every drawing; transaction marks are copied only for a chart of
    // one item.
    m_series.clear();
    const bool single = m_items.size() == 1;
    for (ItemId id : m_items) {
        if (const CSekuro* item = m_doc.GetItem(id)) m_series.push_back(chart::MakeChartSeries(*item, single));
    }
    chart::ChartRequest request;
    request.series = m_series;
    request.comparison = m_settings.Frame();
    request.area = area;
    request.now = now;
    request.colors = colors;
    chart::DrawChart(request, canvas, m_layout);
    // Remembered so that MarkInterval knows whether a vanished interval must clear the status
    // text.
    m_intervalShown = IsValidInterval();
    if (m_intervalShown) return *StatisticsText();
    if (const int cursor = ValidCursorPoint(); cursor >= 0) return chart::CursorText(m_layout.points[static_cast<size_t>(cursor)]);
    return {};
}

bool ChartViewState::IsValidInterval() const {
    const int n = static_cast<int>(m_layout.points.size());
    return m_anchor >= 0 && m_anchor < n && m_end >= 0 && m_end < n && m_anchor != m_end;
}

int ChartViewState::ValidCursorPoint() const {
    return m_cursor >= 0 && m_cursor < static_cast<int>(m_layout.points.size()) ? m_cursor : -1;
}

std::vector<chart::PointF> ChartViewState::IntervalArea() const {
    if (!IsValidInterval()) return {};
    // Stepped shading only for a chart of one cash item.
    const bool steps = m_series.size() == 1 && m_series.front().cash;
    return chart::IntervalArea(m_layout.points, static_cast<size_t>(std::min(m_anchor, m_end)),
                               static_cast<size_t>(std::max(m_anchor, m_end)), m_layout.axes.bottom, steps);
}

std::optional<std::string> ChartViewState::StatisticsText() const {
    if (!IsValidInterval()) return std::nullopt;
    const auto& p = m_layout.points;
    return chart::IntervalStatisticsText(p[static_cast<size_t>(m_anchor)], p[static_cast<size_t>(m_end)]);
}

ChartViewState::Feedback ChartViewState::MarkInterval() {
    Feedback f;
    f.repaint = true;
    // The shading replaces the cursor line.
    ResetCursorMark();
    if (IsValidInterval()) {
        LOG_WRITE(LogLevel::Debug, "New interval selection %i - %i", std::min(m_anchor, m_end), std::max(m_anchor, m_end));
        f.message = StatisticsText();
        m_intervalShown = true;
    } else if (m_intervalShown) {
        f.message = std::string();
        m_intervalShown = false;
    }
    return f;
}

ChartViewState::Feedback ChartViewState::ButtonDown(int x) {
    // Both ends start on the same point, so there is no valid interval until a drag moves the end.
    // Among equally near points, the press takes the latest one and the drag the earliest.
    m_anchor = m_end = chart::FindNearestPoint(m_layout.points, x, true);
    return MarkInterval();
}

ChartViewState::Feedback ChartViewState::Drag(int x) {
    m_end = chart::FindNearestPoint(m_layout.points, x, false);
    return MarkInterval();
}

ChartViewState::Feedback ChartViewState::ButtonUp(int x) { return Drag(x); }

ChartViewState::Feedback ChartViewState::Hover(int x) {
    Feedback f;
    const auto& p = m_layout.points;
    // The cursor is tracked only on a single-item chart with a focused item and at least two
    // points.
    if (!IsSingle() || m_current == kNoItem || p.size() < 2) return f;
    const int idx = chart::FindNearestPoint(p, x, false);
    m_cursor = idx;
    // Staying on the painted point changes nothing, so no repaint is asked for.
    if (idx == m_drawnCursor) return f;
    f.repaint = true;
    m_drawnCursor = idx;
    // An interval whose ends lie in different columns keeps its statistics in the status bar while
    // the cursor moves.
    if (IsValidInterval() && p[static_cast<size_t>(m_anchor)].x != p[static_cast<size_t>(m_end)].x) {
        f.message = StatisticsText();
    } else if (idx >= 0) {
        f.message = chart::CursorText(p[static_cast<size_t>(idx)]);
    }
    return f;
}

ChartViewState::Feedback ChartViewState::Leave() {
    Feedback f;
    // A repaint and a cleared status are asked for only when a cursor line was painted.
    if (m_drawnCursor >= 0 && m_layout.points.size() >= 2) {
        f.repaint = true;
        f.message = std::string();
    }
    ResetCursorMark();
    return f;
}

bool ChartViewState::CanZoomOut() const {
    if (!IsSingle()) return false;
    const CSekuro* item = m_doc.GetItem(m_items.front());
    return item != nullptr && (item->m_bChartBegin || item->m_bChartEnd);
}

bool ChartViewState::ZoomIntoInterval() {
    if (!IsSingle() || !IsValidInterval()) return false;
    const CSekuro* item = m_doc.GetItem(m_items.front());
    if (item == nullptr) return false;
    const auto& p = m_layout.points;
    const size_t i = static_cast<size_t>(std::min(m_anchor, m_end));
    const size_t j = static_cast<size_t>(std::max(m_anchor, m_end));
    bool begin = item->m_bChartBegin != 0;
    tw::DateTime beginDate = item->m_dateChartBegin;
    bool end = item->m_bChartEnd != 0;
    tw::DateTime endDate = item->m_dateChartEnd;
    // A side that reaches the edge of what is shown keeps its limit as it was.
    if (i != 0) {
        begin = true;
        beginDate = p[i].date;
    }
    if (j != p.size() - 1) {
        end = true;
        endDate = p[j].date;
    }
    ResetCursorMark();
    ResetIntervalMarks();
    m_intervalShown = false;
    return m_doc.SetItemChartTimeFrame(m_items.front(), begin, beginDate, end, endDate);
}

bool ChartViewState::ZoomOut() {
    if (!IsSingle()) return false;
    const CSekuro* item = m_doc.GetItem(m_items.front());
    if (item == nullptr) return false;
    const tw::DateTime beginDate = item->m_dateChartBegin;
    const tw::DateTime endDate = item->m_dateChartEnd;
    ResetCursorMark();
    ResetIntervalMarks();
    m_intervalShown = false;
    return m_doc.SetItemChartTimeFrame(m_items.front(), false, beginDate, false, endDate);
}

int ChartViewState::QuotationToDisplay() const {
    // The points index the list of the item they were drawn from, which the chart may no longer show.
    if (ChartItem() == kNoItem || m_series.size() != 1 || m_series.front().id != ChartItem()) return -1;
    const auto& p = m_layout.points;
    // The cursor wins over the anchor; the anchor alone suffices even without a valid interval.
    if (const int cursor = ValidCursorPoint(); cursor >= 0) return p[static_cast<size_t>(cursor)].index;
    if (m_anchor >= 0 && m_anchor < static_cast<int>(p.size())) return p[static_cast<size_t>(m_anchor)].index;
    return -1;
}
