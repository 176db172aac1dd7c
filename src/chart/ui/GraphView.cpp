/*
 * Shows a ChartViewState in a widget and routes the frame's commands, the mouse and the keys into
 * it. UpdateView pulls the list's focused item and chart selection into the state and marks the
 * picture dirty. The next paint lays out a fresh pixmap, takes a shaded copy when an interval is
 * marked, and paints the cursor lines on top. Mouse handlers hand x positions to the state, which
 * returns Feedback that Apply turns into status text and repaints. Anything that needs the frame
 * or the list does nothing until AttachToFrame has run, and again after FrameGone clears the
 * frame.
 */
#include "chart/ui/GraphView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPrinter>

#include <algorithm>

#include "chart/ChartPrint.h"
#include "chart/ui/ChartPrinting.h"
#include "chart/ui/DlgCompGraphProp.h"
#include "chart/ui/QtChartCanvas.h"
#include "kit/ui/FrameWindow.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/PrintSettings.h"
#include "list/ui/SekuroLView.h"
#include "model/SekuroDoc.h"
#include "model/UserDialogs.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "resources/Strings.h"

CGraphView::CGraphView(CSekuroDoc& doc, tw::RegistryStore& registry, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_registry(registry), m_state(doc) {
    setObjectName(QStringLiteral("chartView"));
    setAccessibleName(QStringLiteral("Chart"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(40);
    // The settings are in place before the first paint; m_dirty starts true, so that paint lays
    // the chart out.
    m_state.Settings() = LoadGraphViewSettings(registry);
    LOG_WRITE(LogLevel::Debug, "Initially updating graph view, already initialized = %i", 0);
}

CGraphView::~CGraphView() = default;

void CGraphView::AttachToFrame(IFrameWindow& frame, CSekuroLView& list) {
    m_frame = &frame;
    m_list = &list;
    frame.SetChartView(this, this);
    // Each selection change in the list re-reads the focused item and the chart selection.
    connect(&list, &CSekuroLView::itemSelectionChanged, this, [this] { UpdateView(kNoItem); });
    UpdateView(kNoItem);
}

// ---------------------------------------------------------------- frame

bool CGraphView::OnCommand(int id) {
    // Returns true only for the commands handled here; false lets the frame handle the id.
    switch (id) {
        case cmd::kZoomIntoInterval:
            m_state.ZoomIntoInterval();
            update();
            return true;
        case cmd::kZoomOut:
            m_state.ZoomOut();
            update();
            return true;
        case cmd::kComparisonLimits:
            OnComparisonLimits();
            return true;
        case cmd::kFilePrint:
        case cmd::kFilePrintDirect:
        case cmd::kFilePrintPreview:
            Print(id);
            return true;
        default:
            return false;
    }
}

void CGraphView::Print(int command) {
    // Without a frame or a list there is no printer and no selection, so nothing is printed.
    if (m_frame == nullptr || m_list == nullptr) return;
    // The job uses the chart's own time frame and grid settings and the current time, and is built
    // once for both the count and the pages.
    const chart::PrintJob job =
        chart::MakePrintJob(m_doc, m_list->List().ChartSelection(), m_state.Settings().Frame(), tw::GetClock().Now());
    PrintSettings& printing = m_frame->Printing();
    QPrinter& printer = printing.Printer();
    // The shared printer keeps the page range of the last print dialog; the preview and printing without
    // the dialog show the whole job.
    if (command != cmd::kFilePrint) printer.setPrintRange(QPrinter::AllPages);
    if (command == cmd::kFilePrintPreview) {
        // The preview draws into the printer it passes to the callback; the page result of
        // PrintChartPages is not checked here.
        printing.RunPreview(this, [&job](QPrinter& preview) { PrintChartPages(preview, job); });
        return;
    }
    // The print dialog gets the page count so it can offer a range; a cancelled dialog prints
    // nothing.
    if (command == cmd::kFilePrint && !printing.RunPrintDialog(this, ChartPageCount(printer, job))) return;
    // A message is shown only when the printer could not be started.
    if (!PrintChartPages(printer, job)) m_frame->Dialogs().ShowMessage(tw::LoadString(61070), INotifier::kExclamation);
}

CommandState CGraphView::CommandStateOf(int id, CommandState frameRule) const {
    switch (id) {
        // The state can only take away what the frame allows: the result is enabled only if both
        // the frame rule and the state agree.
        case cmd::kZoomIntoInterval: frameRule.enabled = frameRule.enabled && m_state.CanZoomIntoInterval(); break;
        case cmd::kZoomOut: frameRule.enabled = frameRule.enabled && m_state.CanZoomOut(); break;
        default: break;
    }
    return frameRule;
}

bool CGraphView::TakesItemCommand(int id) const {
    // Needs the list, a chart of one item (ChartItem not kNoItem) and an id the list counts as a
    // chart item command.
    return m_list != nullptr && m_state.ChartItem() != kNoItem && listview::CPortfolioList::IsChartItemCommand(id);
}

std::optional<CommandState> CGraphView::ItemCommandStateOf(int id, CommandState frameRule) const {
    if (!TakesItemCommand(id)) return std::nullopt;
    // The list decides the state for the chart's item, not for the list's focused item.
    return m_list->List().ChartItemCommandState(id, m_state.ChartItem(), frameRule);
}

bool CGraphView::OnItemCommand(int id) {
    if (!TakesItemCommand(id)) return false;
    // The quotation is the one under the cursor now, unlike the popup menu, which fixes it when
    // the menu opens.
    RunItemCommand(id, m_state.QuotationToDisplay());
    return true;
}

void CGraphView::RunItemCommand(int id, int quotation) {
    if (m_list) m_list->List().OnChartItemCommand(id, m_state.ChartItem(), quotation);
}

bool CGraphView::IsItemInChart(ItemId id) const { return m_state.IsItemInChart(id); }

void CGraphView::UpdateView(ItemId /*hint*/) {
    // Every refresh redraws the whole chart: the picture is cheap next to finding out what it shows.
    if (m_list) {
        // Without a list, the state is emptied to no item and no selection.
        m_state.OnUpdate(m_list->List().FocusedItem(), m_list->List().ChartSelection());
    } else {
        m_state.OnUpdate(kNoItem, {});
    }
    // Setting m_dirty makes the next paint call Relayout, so update alone is enough to redraw.
    m_dirty = true;
    update();
}

void CGraphView::SaveSettings() { SaveGraphViewSettings(m_registry, m_state.Settings()); }

void CGraphView::OnComparisonLimits() {
    // The current time only fills pickers whose stored dates cannot be shown.
    CompGraphPropForm form(m_state.Settings(), tw::GetClock().Now());
    CDlgCompGraphProp dialog(form, this);
    // The form is a local copy, so Cancel leaves the settings untouched whatever the check boxes
    // did.
    if (tw::ExecModal(dialog) != QDialog::Accepted) return;
    // This changes the settings in memory only; SaveSettings writes them to the registry.
    form.ApplyTo(m_state.Settings());
    UpdateView(kNoItem);
}

void CGraphView::OnDisplayQuotations() {
    // In a comparison, or before the view is attached, the frame's own Display quotations command
    // runs instead.
    if (!OnItemCommand(cmd::kDisplayQuotations) && m_frame) m_frame->ExecuteCommand(cmd::kDisplayQuotations);
}

// ---------------------------------------------------------------- painting

void CGraphView::Relayout() {
    // The pixmap is made in device pixels: a 400×300 widget at ratio 1.5 gives 600×450 pixels,
    // drawn at 400×300 logical units.
    const qreal ratio = devicePixelRatioF();
    const chart::ChartColors colors = ChartColorsFor(palette());
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // The background is filled because WA_OpaquePaintEvent means Qt does not clear the widget
    // before painting.
    picture.fill(QtChartCanvas::ToQColor(colors.background));
    std::string message;
    {
        QPainter painter(&picture);
        QtChartCanvas canvas(painter);
        message = m_state.Draw(canvas, chart::Rect{0, 0, width(), height()}, colors, tw::GetClock().Now());
    }
    m_picture = std::move(picture);
    // The shaded copy belongs to the old picture; the interval {-1, -1} never matches a real one,
    // so ShadedPicture rebuilds it.
    m_shaded = QPixmap();
    m_shadedInterval = {-1, -1};
    m_dirty = false;
    // Draw's message, for example the read-out of what the chart shows, goes to the status bar.
    if (m_frame) m_frame->SetMessageText(message);
}

void CGraphView::PaintChart(QPainter& painter) {
    // The logical size is compared with the widget's, so a picture made for another size is never
    // stretched.
    if (m_dirty || m_picture.deviceIndependentSize().toSize() != size()) Relayout();
    painter.drawPixmap(0, 0, m_state.IsValidInterval() ? ShadedPicture() : m_picture);
    PaintCursor(painter);
}

const QPixmap& CGraphView::ShadedPicture() {
    // The interval is ordered so that dragging either way gives the same key: anchor 30 and end 12
    // give {12, 30}.
    const std::pair<int, int> interval{std::min(m_state.IntervalAnchor(), m_state.IntervalEnd()),
                                       std::max(m_state.IntervalAnchor(), m_state.IntervalEnd())};
    // An unchanged interval reuses the shaded copy, so moving the cursor costs one pixmap draw.
    if (interval == m_shadedInterval && !m_shaded.isNull()) return m_shaded;
    m_shaded = m_picture;  // painting on it detaches it from the picture
    const std::vector<chart::PointF> outline = m_state.IntervalArea();
    QPolygonF area;
    area.reserve(static_cast<qsizetype>(outline.size()));
    for (const chart::PointF& p : outline) area << QPointF(p.x, p.y);
    QColor shade = palette().color(QPalette::Highlight);
    // With alpha 90 out of 255, the curves under the shading stay visible.
    shade.setAlpha(90);
    QPainter painter(&m_shaded);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawPolygon(area);
    m_shadedInterval = interval;
    return m_shaded;
}

void CGraphView::PaintCursor(QPainter& painter) const {
    // A negative index means there is no cursor point to mark.
    const int c = m_state.ValidCursorPoint();
    if (c < 0) return;
    const chart::ChartPoint& point = m_state.Points()[static_cast<size_t>(c)];
    const chart::Rect& axes = m_state.Layout().axes;
    painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The dotted line runs from the left axis across to the point, then down to the bottom axis.
    const QPointF line[] = {QPointF(axes.left, point.y), QPointF(point.x, point.y), QPointF(point.x, axes.bottom)};
    painter.drawPolyline(line, 3);
}

void CGraphView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PaintChart(painter);
}

void CGraphView::resizeEvent(QResizeEvent* event) {
    // A resize only marks the picture dirty; the paint that follows the resize lays it out.
    m_dirty = true;
    QWidget::resizeEvent(event);
}

void CGraphView::changeEvent(QEvent* event) {
    // Palette, style and font changes alter the colors and text sizes the layout depends on.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange) {
        m_dirty = true;
        update();
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------- mouse and keys

void CGraphView::Apply(const ChartViewState::Feedback& feedback) {
    if (feedback.message && m_frame) m_frame->SetMessageText(*feedback.message);
    if (feedback.repaint) update();
}

void CGraphView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        m_dragging = true;
        // Only the x position matters to the state: the cursor and the interval follow the
        // horizontal axis.
        Apply(m_state.ButtonDown(event->position().toPoint().x()));
    }
    QWidget::mousePressEvent(event);
}

void CGraphView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A drag continues only while the press started here and the left button is still down.
    // Otherwise the cursor follows the mouse inside the widget and is removed outside it.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        Apply(m_state.Drag(at.x()));
    } else if (rect().contains(at)) {
        Apply(m_state.Hover(at.x()));
    } else {
        Apply(m_state.Leave());
    }
    QWidget::mouseMoveEvent(event);
}

void CGraphView::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a press that started here, for example after a press outside the widget,
    // is ignored.
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        Apply(m_state.ButtonUp(event->position().toPoint().x()));
    }
    QWidget::mouseReleaseEvent(event);
}

void CGraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    // A left double-click opens the quotations, as the Display quotations command does.
    if (event->button() == Qt::LeftButton) OnDisplayQuotations();
}

void CGraphView::leaveEvent(QEvent* event) {
    // No cursor line stays behind when the mouse leaves the chart.
    Apply(m_state.Leave());
    QWidget::leaveEvent(event);
}

void CGraphView::contextMenuEvent(QContextMenuEvent* event) {
    // Menus opened from the keyboard appear at (5, 5) in the widget instead of at the mouse.
    const bool keyboard = event->reason() != QContextMenuEvent::Mouse;
    ShowContextMenu(keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos(), keyboard);
}

void CGraphView::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 opens the menu directly, as if from the keyboard.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) {
        ShowContextMenu(mapToGlobal(QPoint(5, 5)), true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CGraphView::ShowContextMenu(const QPoint& globalPos, bool fromKeyboard) {
    if (!m_frame) return;
    std::unique_ptr<QMenu> menu =
        m_frame->CreatePopupMenu(m_state.IsSingle() ? tw::ChartItemMenu() : tw::ChartComparisonMenu());
    menu->setObjectName(QStringLiteral("chartMenu"));
    // The item commands act on the item shown, wherever the list's focus is; "Display quotations" on the
    // quotation under the cursor as the menu opened: on its way to the menu the mouse leaves the chart,
    // which takes the cursor away.
    const int quotation = m_state.QuotationToDisplay();
    const FrameCommandContext context = m_frame->CommandContext();
    for (int id : {cmd::kDisplayQuotations, cmd::kChartProperties, cmd::kOpenWebPage}) {
        // Actions are found by object name: an id of 7 would be "popup7".
        QAction* action = menu->findChild<QAction*>(QStringLiteral("popup%1").arg(id));
        const std::optional<CommandState> state = ItemCommandStateOf(id, EvaluateFrameCommand(id, context));
        // Actions the menu lacks, and commands the chart does not take (a comparison), keep the
        // frame's own handling.
        if (action == nullptr || !state) continue;
        action->setEnabled(state->enabled);
        // Existing handlers are cut off so that triggering runs only the chart's command with the
        // captured quotation.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, id, quotation] { RunItemCommand(id, quotation); });
    }
    ExecPopupMenu(*menu, globalPos, fromKeyboard);
}
