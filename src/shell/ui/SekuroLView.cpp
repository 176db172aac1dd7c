/*
 * PortfolioListModel shows the rows of a listview::CPortfolioList to the table view, providing
 * cell text, item ids, icons and alignment. CSekuroLView owns that list and its model and connects
 * them both ways. Qt selection and header events flow into the list through SyncSelection and
 * ReadColumns. The list calls back through the view's window methods to reset, append, reorder or
 * repaint rows and to re-apply columns. m_restoring mutes SyncSelection while the view rewrites
 * the selection itself, so the list never receives intermediate states, and m_applyingColumns does
 * the same for header signals. The view also runs print commands, item dialogs and clipboard
 * access for the list.
 */
#include "shell/ui/SekuroLView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>

#include "dialogs/ui/QuotationDialogs.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "shell/ChartPrint.h"
#include "shell/ui/ChartPrinting.h"
#include "shell/ui/MainFrm.h"
#include "shell/ui/ModalDialogs.h"
#include "shell/ui/QtUserDialogs.h"

namespace {

// Converts through QString::fromStdString, which reads the std::string as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------- model

PortfolioListModel::PortfolioListModel(const listview::CPortfolioList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {}

// The model is a flat table: a valid parent has no children, which follows Qt's table-model
// convention.
int PortfolioListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_list.RowCount(); }

int PortfolioListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : listview::kColumnCount;
}

// The row check guards against a list that shrank before the view asked. The column comes from a
// valid index and is therefore below columnCount, which bounds the cells lookup.
QVariant PortfolioListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_list.RowCount()) return {};
    const listview::ListRow& row = m_list.Row(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        // The tooltip repeats the cell text, so a truncated cell can be read by hovering.
        case Qt::ToolTipRole:
            return Q(row.cells[static_cast<size_t>(column)]);
        case kItemIdRole:
            return QVariant::fromValue<qulonglong>(row.id);
        case kRowIconRole:
            return row.icon;
        case Qt::TextAlignmentRole:
            // The column's rightAligned flag chooses the side, and every cell is vertically
            // centred.
            return QVariant::fromValue(
                (listview::Column(column).rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        default:
            return {};
    }
}

// Only horizontal headers get text, and each title is loaded by its string id on every call.
QVariant PortfolioListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= listview::kColumnCount) return {};
    if (role == Qt::DisplayRole) return Q(tw::LoadString(listview::Column(section).titleId));
    return {};
}

void PortfolioListModel::CellsChanged(int row, int first, int last) {
    emit dataChanged(index(row, first), index(row, last));
}

// Must be paired with EndReorder, which moves the persistent indexes and emits layoutChanged.
void PortfolioListModel::BeginReorder() { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }

// newRowOf maps each old row to its new row. With {2, 0, 1}, a selected index at old row 0 ends up
// at row 2. A row outside the map keeps its number.
void PortfolioListModel::EndReorder(const std::vector<int>& newRowOf) {
    // The selection and the current row travel with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        const int row = old.row() >= 0 && old.row() < static_cast<int>(newRowOf.size()) ? newRowOf[old.row()] : old.row();
        after.push_back(index(row, old.column()));
    }
    // The persistent indexes are moved before layoutChanged, as Qt's layout-change contract
    // requires.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- view

CSekuroLView::CSekuroLView(CSekuroDoc& doc, tw::RegistryStore& registry, IUserDialogs* dialogs, QWidget* parent)
    : CListViewEx(parent), m_doc(doc), m_registry(registry), m_list(doc, listview::LoadListViewOptions(registry)),
      m_dialogs(dialogs) {
    setObjectName(QStringLiteral("listView"));
    setAccessibleName(QStringLiteral("Portfolio"));
    // Without dialogs from the caller, the view creates its own, parented to itself, and keeps
    // ownership.
    if (m_dialogs == nullptr) {
        m_ownDialogs = std::make_unique<QtUserDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    LOG_WRITE(LogLevel::Debug, "Initially updating list view, already initialized = %i", 0);
    // The model holds a reference to m_list, and the view, as the model's parent, deletes the
    // model.
    m_model = new PortfolioListModel(m_list, this);
    setModel(m_model);
    // The window and the user port are attached before ApplyColumns and OnUpdate, because the
    // list's callbacks go through them.
    m_list.SetWindow(this);
    m_list.SetUserPort(this);
    ApplyColumns();

    QHeaderView* header = horizontalHeader();
    // The list sorts on a header click and reports the row moves through BeginReorderRows and
    // EndReorderRows. SyncSelection then reports the selection once the rows have settled.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        m_list.OnHeaderClick(column);
        SyncSelection();
    });
    // Resizes that ApplyColumns causes itself are ignored. Reading them back mid-apply would store
    // half-applied widths.
    connect(header, &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!m_applyingColumns) ReadColumns();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (!m_applyingColumns) ReadColumns();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SyncSelection(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SyncSelection(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { m_list.OnDoubleClick(); });
    // The first fill runs once the model, the window and the columns are in place.
    m_list.OnUpdate(kNoItem);
}

CSekuroLView::~CSekuroLView() {
    // Detaching here stops the list from calling back into a view that is being destroyed.
    m_list.SetWindow(nullptr);
    m_list.SetUserPort(nullptr);
}

// The frame receives the view through both interfaces. The second OnUpdate is needed because the
// sum texts only reach the frame now: before attachment, SetInvestmentSumText does nothing because
// m_frame is null.
void CSekuroLView::AttachToFrame(CMainFrame& frame) {
    m_frame = &frame;
    frame.SetListView(this, this);
    connect(this, &CSekuroLView::selectionChanged, &frame, &CMainFrame::RequestCommandUpdate);
    m_list.OnUpdate(kNoItem);
}

// Selecting everything goes through the list. Deselecting keeps only the current row, and only if
// it was selected: with rows 1, 3 and 5 selected and row 3 current, just row 3 stays.
void CSekuroLView::SelectAll(bool select) {
    if (select) {
        m_list.SelectAllItems();
        return;
    }
    const QModelIndex current = currentIndex();
    const bool keep = current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex());
    // The guard hides the briefly empty selection, so the single SyncSelection at the end reports
    // the final state.
    m_restoring = true;
    selectionModel()->clear();
    if (keep) selectionModel()->setCurrentIndex(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_restoring = false;
    SyncSelection();
}

// ---------------------------------------------------------------- hooks

listview::Color CSekuroLView::GetItemColor(ItemId id) const {
    const int row = m_list.RowOf(id);
    // An id without a row is logged and coloured pure red.
    if (row < 0) {
        LOG_WRITE(LogLevel::Debug, "GetItemColor Error: pSK == NULL");
        return listview::Rgb(255, 0, 0);
    }
    return m_list.Row(row).color;
}

QColor CSekuroLView::GetItemStatusColor(ItemId id) const {
    const QColor text = palette().color(QPalette::Text);
    const int row = m_list.RowOf(id);
    if (row < 0) return text;
    // A Base colour with lightness below 128 counts as a dark theme and gets the brighter tones.
    // For example, a Base lightness of 40 gives a rise the colour (90, 200, 90).
    const bool dark = palette().color(QPalette::Base).lightness() < 128;
    switch (m_list.Row(row).tone) {
        case listview::StatusTone::kRisen: return dark ? QColor(90, 200, 90) : QColor(0, 120, 0);
        case listview::StatusTone::kFallen: return dark ? QColor(240, 110, 110) : QColor(180, 0, 0);
        case listview::StatusTone::kNormal: break;
    }
    return text;
}

bool CSekuroLView::IsItemTypeBold(ItemId id) const {
    const int row = m_list.RowOf(id);
    // An id without a row counts as not bold.
    return row >= 0 && m_list.Row(row).bold;
}

bool CSekuroLView::IsItemTypeDarkBackground(ItemId id) const {
    const int row = m_list.RowOf(id);
    // An id without a row counts as not dark.
    return row >= 0 && m_list.Row(row).dark;
}

// ---------------------------------------------------------------- frame

void CSekuroLView::FillCommandContext(FrameCommandContext& context) const { m_list.FillCommandContext(context); }

namespace {

bool IsPrintCommand(int id) {
    return id == cmd::kFilePrint || id == cmd::kFilePrintDirect || id == cmd::kFilePrintPreview;
}

}  // namespace

// The three print commands are handled by the view itself, and every other command goes to the
// list.
bool CSekuroLView::OnCommand(int id) {
    if (IsPrintCommand(id)) {
        Print(id);
        return true;
    }
    return m_list.OnCommand(id);
}

CommandState CSekuroLView::CommandStateOf(int id, CommandState frameRule) const {
    // The view handles print commands itself, so their state is the frame's rule unchanged.
    if (IsPrintCommand(id)) return frameRule;
    return m_list.CommandStateOf(id, frameRule);
}

void CSekuroLView::Print(int command) {
    // Without a frame there are no chart settings and no printer, so nothing happens.
    if (m_frame == nullptr) return;
    // The comparison's time frame and grid are the chart's; the items are the list's own chart selection.
    const IFrameChartView* chart = m_frame->ChartView();
    // Without a chart view, the default settings supply the time frame.
    const GraphViewSettings settings = chart ? chart->ComparisonSettings() : GraphViewSettings{};
    const chart::PrintJob job = chart::MakePrintJob(m_doc, m_list.ChartSelection(), settings.Frame(), tw::GetClock().Now());
    PrintSettings& printing = m_frame->Printing();
    if (command == cmd::kFilePrintPreview) {
        printing.RunPreview(this, [&job](QPrinter& printer) { PrintChartPages(printer, job); });
        return;
    }
    QPrinter& printer = printing.Printer();
    // Only kFilePrint asks the user first, showing the page count. kFilePrintDirect prints
    // straight to the stored printer.
    if (command == cmd::kFilePrint && !printing.RunPrintDialog(this, ChartPageCount(printer, job))) return;
    // A failed print is reported through the view's dialogs.
    if (!PrintChartPages(printer, job)) m_dialogs->ShowMessage(tw::LoadString(61070), INotifier::kExclamation);
}

void CSekuroLView::OnDownloadResult(std::unique_ptr<DownloadStatusRecord> record) {
    m_list.OnDownloadResult(std::move(record));
}

void CSekuroLView::UpdateView(ItemId hint) { m_list.OnUpdate(hint); }

void CSekuroLView::SaveViewOptions() {
    // ReadColumns runs first so that the registry gets the header's current widths and order
    // rather than stale options.
    ReadColumns();
    listview::SaveListViewOptions(m_registry, m_list.Options());
}

// ---------------------------------------------------------------- columns

void CSekuroLView::ApplyColumns() {
    // The flag lets the header's resize and move handlers skip ReadColumns while this method
    // changes the header.
    m_applyingColumns = true;
    const listview::ListViewOptions& o = m_list.Options();
    QHeaderView* header = horizontalHeader();
    for (int c = 0; c < listview::kColumnCount; ++c) {
        // A stored width of 0 means hidden. Any other width shows the column at that size.
        const bool shown = o.widths[c] > 0;
        // Hidden state and size change only when they differ, which avoids needless header
        // signals.
        if (header->isSectionHidden(c) == shown) header->setSectionHidden(c, !shown);
        if (shown && header->sectionSize(c) != o.widths[c]) header->resizeSection(c, o.widths[c]);
    }
    // An order that does not name each column once leaves the columns in their own order.
    const std::array<int, listview::kColumnCount> order =
        listview::IsCompleteOrder(o.order) ? o.order : listview::ListViewOptions::Defaults().order;
    // Columns are placed from left to right. With order {2, 0, 1}, column 2 moves from visual
    // position 2 to 0, and columns 0 and 1 then already sit at positions 1 and 2.
    for (int position = 0; position < listview::kColumnCount; ++position) {
        const int from = header->visualIndex(order[position]);
        if (from != position) header->moveSection(from, position);
    }
    // The sort state goes into the base class's fields, which UpdateSortArrows reads.
    m_nSortColumn = o.sortColumn;
    m_bSortReverse = o.sortReverse;
    UpdateSortArrows();
    m_applyingColumns = false;
}

void CSekuroLView::ReadColumns() {
    listview::ListViewOptions& o = m_list.MutableOptions();
    const QHeaderView* header = horizontalHeader();
    // A hidden column is stored with width 0, the same convention ApplyColumns reads.
    for (int c = 0; c < listview::kColumnCount; ++c) o.widths[c] = header->isSectionHidden(c) ? 0 : header->sectionSize(c);
    // What the header shows; a damaged stored order was shown, and is now stored, as the columns' own.
    for (int position = 0; position < listview::kColumnCount; ++position) o.order[position] = header->logicalIndex(position);
}

// ---------------------------------------------------------------- selection

void CSekuroLView::SyncSelection() {
    // While the view rewrites the selection itself, the list is not told.
    if (m_restoring) return;
    const QModelIndex current = currentIndex();
    ItemId focused = kNoItem;
    bool focusedSelected = false;
    if (current.isValid()) {
        // The list receives the current row's id and, separately, whether that row is selected.
        focused = m_list.Row(current.row()).id;
        focusedSelected = selectionModel()->isRowSelected(current.row(), QModelIndex());
    }
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows has no guaranteed order, so the rows are sorted and the ids reach the list in
    // display order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<ItemId> selected;
    selected.reserve(static_cast<size_t>(rows.size()));
    for (const QModelIndex& index : rows) selected.push_back(m_list.Row(index.row()).id);
    m_list.OnSelectionChanged(focused, focusedSelected, selected);
}

void CSekuroLView::RestoreSelection(bool clear) {
    // The Qt selection is rebuilt from the list's selected ids. An id that no longer has a row is
    // skipped.
    m_restoring = true;
    QItemSelection selection;
    for (ItemId id : m_list.SelectedItems()) {
        const int row = m_list.RowOf(id);
        if (row >= 0) selection.select(m_model->index(row, 0), m_model->index(row, listview::kColumnCount - 1));
    }
    // An empty result leaves the Qt selection as it is unless clear is set, in which case
    // everything is cleared.
    if (!selection.isEmpty() || clear) selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focused = m_list.RowOf(m_list.FocusedItem());
    // NoUpdate moves the current row without changing the selection that was just set.
    if (focused >= 0) selectionModel()->setCurrentIndex(m_model->index(focused, 0), QItemSelectionModel::NoUpdate);
    m_restoring = false;
}

// ---------------------------------------------------------------- list window

void CSekuroLView::BeginResetRows() {
    // A reset drops the Qt selection and emits selection signals. Muting them keeps the list's own
    // record from being overwritten with an empty selection.
    m_restoring = true;
    m_model->BeginReset();
}

void CSekuroLView::EndResetRows() {
    m_model->EndReset();
    m_restoring = false;
    // The flag is cleared before RestoreSelection, which sets and clears it itself.
    RestoreSelection();
}

void CSekuroLView::BeginAppendRow(int row) { m_model->BeginAppend(row); }

void CSekuroLView::EndAppendRow() { m_model->EndAppend(); }

void CSekuroLView::CellsChanged(int row, int first, int last) { m_model->CellsChanged(row, first, last); }

void CSekuroLView::BeginReorderRows() {
    // The reorder keeps the selection through the persistent indexes moved in EndReorder, so no
    // RestoreSelection follows.
    m_restoring = true;
    m_model->BeginReorder();
}

void CSekuroLView::EndReorderRows(const std::vector<int>& newRowOf) {
    m_model->EndReorder(newRowOf);
    m_restoring = false;
}

// With select set, the row becomes the current row and the only selection. Either way,
// SyncSelection then reports the resulting state to the list.
void CSekuroLView::EnsureVisible(int row, bool select) {
    const QModelIndex index = m_model->index(row, 0);
    if (select) {
        m_restoring = true;
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_restoring = false;
    }
    scrollTo(index);
    SyncSelection();
}

void CSekuroLView::ColumnsChanged() { ApplyColumns(); }

void CSekuroLView::SetInvestmentSumText(const std::string& text) {
    // Without a frame, the text is dropped.
    if (m_frame) m_frame->SetInvestmentSumText(text);
}

void CSekuroLView::SetSelectionSumText(const std::string& text) {
    if (m_frame) m_frame->SetSelectionSumText(text);
}

void CSekuroLView::SelectionChanged() { emit selectionChanged(); }

void CSekuroLView::ShowSelection() {
    // Passing true forces the Qt selection to match the list's, even when the list's selection is
    // empty.
    RestoreSelection(true);
    const int focused = m_list.RowOf(m_list.FocusedItem());
    if (focused >= 0) scrollTo(m_model->index(focused, 0));
}

// ---------------------------------------------------------------- user port

bool CSekuroLView::RunItemSheet(ItemSheetForm& form) {
    // Boxes of the sheet's pages belong to the sheet, unless the list was given dialogs of its own.
    CSKPropertiesSheet sheet(form, m_ownDialogs ? nullptr : m_dialogs, this);
    // The sheet counts as confirmed only when it closes as Accepted.
    return tw::ExecModal(sheet) == QDialog::Accepted;
}

bool CSekuroLView::RunQuotationDialog(KursForm& form) {
    // The quotation dialog always uses the view's dialogs, whether they are its own or were given
    // to it.
    CDlgKurs dialog(form, *m_dialogs, this);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool CSekuroLView::RunUpdateDateDialog(UpdateQuotationOnForm& form) {
    CDlgUpdateQuotationOn dialog(form, this);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

void CSekuroLView::SetClipboardData(const std::string& mimeType, const std::string& data, const std::string& text) {
    auto* mime = new QMimeData;
    // The data bytes are copied unchanged under the given MIME type. The plain-text form is added
    // only when text is not empty.
    mime->setData(QString::fromStdString(mimeType), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    if (!text.empty()) mime->setText(QString::fromStdString(text));
    QApplication::clipboard()->setMimeData(mime);  // the clipboard takes it over
}

std::optional<std::string> CSekuroLView::ClipboardData(const std::string& mimeType) {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    const QString type = QString::fromStdString(mimeType);
    // Returns nullopt when the clipboard has no data or lacks the format. A format that is present
    // but empty gives an empty string.
    if (mime == nullptr || !mime->hasFormat(type)) return std::nullopt;
    const QByteArray bytes = mime->data(type);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
