// The chart pane under the list: the chart of the list's chart selection, the cursor read-out and the
// marked interval with its statistics in the status bar, zooming, the popup menu and the comparison
// limits. The chart is drawn once into a picture whenever the items, the size or the palette change, and
// shaded into a second one whenever the marked interval changes; the cursor line is painted over them, so
// moving the mouse costs one copy of the picture, however long the history.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <utility>

#include "chart/ChartViewState.h"
#include "kit/FrameParts.h"

class IFrameWindow;
class CSekuroDoc;
class CSekuroLView;
namespace tw {
class RegistryStore;
}

class CGraphView : public QWidget, public IFrameChartView {
    Q_OBJECT
public:
    // Reads the "GraphView" settings from `registry`.
    CGraphView(CSekuroDoc& doc, tw::RegistryStore& registry, QWidget* parent = nullptr);
    ~CGraphView() override;

    // Becomes the frame's chart view and follows `list`'s chart selection from now on.
    void AttachToFrame(IFrameWindow& frame, CSekuroLView& list);

    ChartViewState& State() { return m_state; }
    const ChartViewState& State() const { return m_state; }

    // ---- IFrameChartView
    bool OnCommand(int id) override;
    CommandState CommandStateOf(int id, CommandState frameRule) const override;
    // Display quotations, Properties and Open web page act on the item a chart of one item shows.
    std::optional<CommandState> ItemCommandStateOf(int id, CommandState frameRule) const override;
    bool OnItemCommand(int id) override;
    bool IsItemInChart(ItemId id) const override;
    void UpdateView(ItemId hint) override;
    void SaveSettings() override;
    void FrameGone() override { m_frame = nullptr; }

    // Opens the chart item's sheet at the quotation under the cursor (or the interval's anchor, or none);
    // a comparison leaves it to the list, which opens its focused item's.
    void OnDisplayQuotations();
    // Paints the chart as the window shows it (the picture and the marks over it), laying it out first
    // when something changed.
    void PaintChart(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Relayout();
    // The picture with the marked interval's shading, made again only when the interval changed.
    const QPixmap& ShadedPicture();
    void PaintCursor(QPainter& painter) const;
    void Apply(const ChartViewState::Feedback& feedback);
    void ShowContextMenu(const QPoint& globalPos, bool fromKeyboard);
    // Whether the chart carries out the list's command `id` itself: on the item it shows alone.
    bool TakesItemCommand(int id) const;
    void RunItemCommand(int id, int quotation);
    void OnComparisonLimits();
    // Prints the chart of the list's chart selection (a comparison with the chart's own time frame and grid,
    // then the list of its items): with the print dialog, without it, or in the preview.
    void Print(int command);

    CSekuroDoc& m_doc;
    tw::RegistryStore& m_registry;
    ChartViewState m_state;
    IFrameWindow* m_frame = nullptr;
    CSekuroLView* m_list = nullptr;
    QPixmap m_picture;
    QPixmap m_shaded;
    std::pair<int, int> m_shadedInterval{-1, -1};  // the points of the interval in m_shaded
    bool m_dirty = true;
    bool m_dragging = false;
};
