/*
 * Shows a listview::CPortfolioList as a table in a CListViewEx. PortfolioListModel exposes the
 * list's rows and an ascending subset of the listview::kColumnCount columns to Qt. CSekuroLView
 * connects header, selection and timer signals to the list, and the list calls back into the view
 * for row resets, appends, reorders, scrolling, dialogs and the clipboard. Two flags are shared
 * across methods: m_restoring keeps SyncSelection from reporting selections the view makes itself,
 * and m_applyingColumns keeps ReadColumns from storing widths and order while ApplyColumns or
 * FitColumnsToContents set them. Each Begin call to the model must be followed by its End call.
 */
#include "list/ui/SekuroLView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

#include "dialogs/ui/QuotationDialogs.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "kit/ui/FrameWindow.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "kit/ui/QtUserDialogs.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ui/DlgImport.h"
#include "retrieval/ui/DlgImportSource.h"

namespace {

}  // namespace

// ---------------------------------------------------------------- model

PortfolioListModel::PortfolioListModel(const listview::CPortfolioList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {
    // All columns start shown, in ascending order; ModelColumn's binary search and the insertion
    // in SetShownColumns depend on m_columns staying sorted.
    for (int c = 0; c < listview::kColumnCount; ++c) m_columns.push_back(c);
}

// Removes hidden columns from the back, so positions still to be checked do not shift, then
// inserts missing ones at their sorted place. Example: {0,1,2,3} with shown {0,2,5} removes 3,
// then 1, and inserts 5 at position 2, giving {0,2,5}. Values outside the column range never get
// inserted.
void PortfolioListModel::SetShownColumns(const std::vector<int>& shown) {
    const auto isShown = [&shown](int c) { return std::find(shown.begin(), shown.end(), c) != shown.end(); };
    for (int m = static_cast<int>(m_columns.size()) - 1; m >= 0; --m) {
        if (isShown(m_columns[static_cast<size_t>(m)])) continue;
        beginRemoveColumns({}, m, m);
        m_columns.erase(m_columns.begin() + m);
        endRemoveColumns();
    }
    for (int c = 0; c < listview::kColumnCount; ++c) {
        if (!isShown(c) || ModelColumn(c) >= 0) continue;
        const int at = static_cast<int>(std::lower_bound(m_columns.begin(), m_columns.end(), c) - m_columns.begin());
        beginInsertColumns({}, at, at);
        m_columns.insert(m_columns.begin() + at, c);
        endInsertColumns();
    }
}

// Returns the model position of a list column, or -1 when it is hidden; with {0,2,5}, column 5
// gives 2 and column 3 gives -1.
int PortfolioListModel::ModelColumn(int listColumn) const {
    const auto it = std::lower_bound(m_columns.begin(), m_columns.end(), listColumn);
    return it != m_columns.end() && *it == listColumn ? static_cast<int>(it - m_columns.begin()) : -1;
}

// A flat table: only the invisible root has rows.
int PortfolioListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_list.RowCount(); }

int PortfolioListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Rows are checked against the list's current row count, not a cached one.
QVariant PortfolioListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_list.RowCount() || index.column() >= columnCount()) return {};
    const listview::ListRow& row = m_list.Row(index.row());
    const int column = ListColumn(index.column());
    switch (role) {
        // The tooltip shows the same shortened text as the cell.
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            // No more is ever drawn; a name of 10,000 characters is not converted whole at every paint.
            const std::string_view cell = listview::CutCellText(row.cells[static_cast<size_t>(column)]);
            return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        }
        case kItemIdRole:
            return QVariant::fromValue<qulonglong>(row.id);
        case kRowIconRole:
            return row.icon;
        case kListColumnRole:
            return column;
        // Alignment follows the list column, so a right-aligned column stays right-aligned
        // wherever it sits in the model.
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                (listview::Column(column).rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        default:
            return {};
    }
}

// Titles are looked up by list column, since the section is only a model position.
QVariant PortfolioListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return Q(tw::LoadString(listview::Column(ListColumn(section)).titleId));
    return {};
}

// first and last are list columns, mapped to a run of model positions. Example: with {0,2,5},
// first 1 and last 4 cover only column 2, so dataChanged is emitted for model column 1 alone.
// Nothing is emitted when no column in the range is shown.
void PortfolioListModel::CellsChanged(int row, int first, int last) {
    // The shown columns among first to last.
    const auto begin = std::lower_bound(m_columns.begin(), m_columns.end(), first);
    const auto end = std::upper_bound(m_columns.begin(), m_columns.end(), last);
    if (begin == end) return;
    emit dataChanged(index(row, static_cast<int>(begin - m_columns.begin())),
                     index(row, static_cast<int>(end - m_columns.begin()) - 1));
}

// The hint tells views that only rows move, not columns.
void PortfolioListModel::BeginReorder() { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }

// newRowOf[old] is the new row of each old row; a persistent index outside its range keeps its
// row. Must follow BeginReorder.
void PortfolioListModel::EndReorder(const std::vector<int>& newRowOf) {
    // The selection and the current row travel with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        const int row = old.row() >= 0 && old.row() < static_cast<int>(newRowOf.size()) ? newRowOf[old.row()] : old.row();
        after.push_back(index(row, old.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- view

CSekuroLView::CSekuroLView(CSekuroDoc& doc, tw::RegistryStore& registry, IUserDialogs* dialogs, QWidget* parent)
    : CListViewEx(parent), m_doc(doc), m_registry(registry), m_list(doc, listview::LoadListViewOptions(registry)),
      m_dialogs(dialogs) {
    setObjectName(QStringLiteral("listView"));
    setAccessibleName(QStringLiteral("Portfolio"));
    // Without dialogs from the caller, the view makes and owns its own, and RunItemSheet then
    // passes none to the sheet.
    if (m_dialogs == nullptr) {
        m_ownDialogs = std::make_unique<QtUserDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    LOG_WRITE(LogLevel::Debug, "Initially updating list view, already initialized = %i", 0);
    // The model reads m_list by reference, so it must not outlive this view.
    m_model = new PortfolioListModel(m_list, this);
    setModel(m_model);
    // Single-shot: ArmDueTimer starts it for each due moment, and it calls the list once per
    // start.
    m_dueTimer = new QTimer(this);
    m_dueTimer->setObjectName(QStringLiteral("dueTimer"));
    m_dueTimer->setSingleShot(true);
    // Never before the moment: a coarse timer may fire a twentieth of its interval early.
    m_dueTimer->setTimerType(Qt::PreciseTimer);
    connect(m_dueTimer, &QTimer::timeout, this, [this] { m_list.OnDueMoment(); });
    // From here on the list calls back into this view; the destructor withdraws both pointers.
    m_list.SetWindow(this);
    m_list.SetUserPort(this);
    // Columns are fitted to their contents only when no widths were stored.
    m_fitColumns = !m_list.Options().widthsStored;
    // Runs before the header signals are connected, so the first layout is not read back as a user
    // change.
    ApplyColumns();

    QHeaderView* header = horizontalHeader();
    // The section is turned into its list column before the list sorts by it; the selection is
    // reported afterwards because the reorder ran with m_restoring set.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        m_list.OnHeaderClick(m_model->ListColumn(section));
        SyncSelection();
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (m_applyingColumns) return;
        // The user's widths stand from now on.
        m_fitColumns = false;
        ReadColumns();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (!m_applyingColumns) ReadColumns();
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        ShowContextMenu(true, header->viewport()->mapToGlobal(pos));
    });
    // Selection and current-row changes both go through SyncSelection, which is muted while
    // m_restoring is set.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SyncSelection(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SyncSelection(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { m_list.OnDoubleClick(); });
    // First fill of the rows.
    m_list.OnUpdate(kNoItem);
}

CSekuroLView::~CSekuroLView() {
    m_list.SetWindow(nullptr);
    m_list.SetUserPort(nullptr);
}

// The list is updated again so its texts reach the frame, which did not exist at construction.
void CSekuroLView::AttachToFrame(IFrameWindow& frame) {
    m_frame = &frame;
    frame.SetListView(this, this);
    connect(this, &CSekuroLView::itemSelectionChanged, this, [this] {
        if (m_frame) m_frame->RequestCommandUpdate();
    });
    m_list.OnUpdate(kNoItem);
}

// Empty for a negative row or a model without columns, so a RowOf result of -1 adds nothing to a
// selection.
QItemSelection CSekuroLView::RowSelection(int row) const {
    QItemSelection selection;
    if (row >= 0 && m_model->columnCount() > 0)
        selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    return selection;
}

// Selecting all goes through the list. Deselecting clears Qt's selection but selects the current
// row again if it was selected, and reports the result once instead of at each step.
void CSekuroLView::SelectAll(bool select) {
    if (select) {
        m_list.SelectAllItems();
        return;
    }
    const QModelIndex current = currentIndex();
    const bool keep = current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex());
    m_restoring = true;
    selectionModel()->clear();
    if (keep) selectionModel()->setCurrentIndex(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_restoring = false;
    SyncSelection();
}

// ---------------------------------------------------------------- hooks

listview::Color CSekuroLView::GetItemColor(ItemId id) const {
    // An id with no row is logged and drawn in red.
    const int row = m_list.RowOf(id);
    if (row < 0) {
        LOG_WRITE(LogLevel::Debug, "GetItemColor Error: pSK == NULL");
        return listview::Rgb(255, 0, 0);
    }
    return m_list.Row(row).color;
}

QColor CSekuroLView::GetItemStatusColor(ItemId id) const {
    // An unknown id or a normal tone keeps the palette's text colour.
    const QColor text = palette().color(QPalette::Text);
    const int row = m_list.RowOf(id);
    if (row < 0) return text;
    // A Base colour with lightness under 128 counts as a dark theme and gets the lighter green and
    // red.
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
    return row >= 0 && m_list.Row(row).bold;
}

bool CSekuroLView::IsItemTypeDarkBackground(ItemId id) const {
    const int row = m_list.RowOf(id);
    return row >= 0 && m_list.Row(row).dark;
}

// ---------------------------------------------------------------- frame

void CSekuroLView::FillCommandContext(FrameCommandContext& context) const { m_list.FillCommandContext(context); }

bool CSekuroLView::OnCommand(int id) { return m_list.OnCommand(id); }

CommandState CSekuroLView::CommandStateOf(int id, CommandState frameRule) const {
    return m_list.CommandStateOf(id, frameRule);
}

bool CSekuroLView::RunImportSource(ImportSourceForm& form) {
    CDlgImportSource dialog(form, this);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool CSekuroLView::RunImport(ImportForm& form) {
    CDlgImport dialog(form, m_doc.GetDownloadThreads(), this);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

// False without a frame; true once the frame has been asked to close.
bool CSekuroLView::ImportStopped() const { return m_frame != nullptr && m_frame->CloseRequested(); }

void CSekuroLView::OnDownloadResult(std::unique_ptr<DownloadStatusRecord> record) {
    m_list.OnDownloadResult(std::move(record));
}

void CSekuroLView::UpdateView(ItemId hint) { m_list.OnUpdate(hint); }

// Reads the header first so the stored widths and order are the ones on screen.
void CSekuroLView::SaveViewOptions() {
    ReadColumns();
    listview::SaveListViewOptions(m_registry, m_list.Options());
}

// ---------------------------------------------------------------- context menus

void CSekuroLView::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened by keyboard goes to the focused row, not to the mouse position.
    const bool keyboard = event->reason() != QContextMenuEvent::Mouse;
    ShowContextMenu(false, keyboard ? KeyboardMenuPoint() : event->globalPos(), keyboard);
    event->accept();
}

void CSekuroLView::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 and the Menu key open the item menu here; all other keys go to the base view.
    const bool shiftF10 = event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier);
    if (shiftF10 || event->key() == Qt::Key_Menu) {
        ShowContextMenu(false, KeyboardMenuPoint(), true);
        event->accept();
        return;
    }
    CListViewEx::keyPressEvent(event);
}

// Places the menu at the bottom-left of the current cell, with the bottom clipped to the viewport;
// without a visible current cell it goes 5 pixels in from the viewport's top-left corner.
QPoint CSekuroLView::KeyboardMenuPoint() const {
    const QRect rows = viewport()->rect();
    const QRect cell = visualRect(currentIndex());
    // The menu must not cover the row it is about.
    if (currentIndex().isValid() && rows.intersects(cell))
        return viewport()->mapToGlobal(QPoint(cell.left() + 5, std::min(cell.bottom(), rows.bottom())));
    return viewport()->mapToGlobal(QPoint(5, 5));
}

void CSekuroLView::ShowContextMenu(bool columns, const QPoint& global, bool fromKeyboard) {
    // No menu can be built without a frame.
    if (m_frame == nullptr) return;
    // The rules see the selection as it is after the click that opened the menu.
    SyncSelection();
    // columns selects the header's column menu; otherwise the item command menu is built.
    std::unique_ptr<QMenu> menu = m_frame->CreatePopupMenu(columns ? tw::ColumnMenu() : tw::ListItemMenu());
    menu->setObjectName(columns ? QStringLiteral("columnMenu") : QStringLiteral("itemMenu"));
    menu->setAccessibleName(columns ? QStringLiteral("Columns") : QStringLiteral("Item commands"));
    ExecPopupMenu(*menu, global, fromKeyboard);
}

// ---------------------------------------------------------------- columns

void CSekuroLView::ApplyColumns() {
    // A width above zero marks a shown column; zero hides it.
    m_applyingColumns = true;
    const listview::ListViewOptions& o = m_list.Options();
    std::vector<int> shown;
    for (int c = 0; c < listview::kColumnCount; ++c)
        if (o.widths[c] > 0) shown.push_back(c);
    const int before = m_model->columnCount();
    // While columns come and go the selection is partial: it is not the user's.
    m_restoring = true;
    // m_restoring keeps the partial selections during column removal and insertion from reaching
    // the list.
    m_model->SetShownColumns(shown);
    m_restoring = false;
    QHeaderView* header = horizontalHeader();
    // Sections are resized only when their width differs.
    for (int c : shown) {
        const int section = m_model->ModelColumn(c);
        if (header->sectionSize(section) != o.widths[c]) header->resizeSection(section, o.widths[c]);
    }
    // The shown columns in the stored order; an order that does not name each column once leaves the
    // columns in their own order.
    const std::array<int, listview::kColumnCount> order =
        listview::IsCompleteOrder(o.order) ? o.order : listview::ListViewOptions::Defaults().order;
    // position counts shown columns already placed. Example: with order {2,0,1,...}, column 2's
    // section moves to visual 0, then column 0's to visual 1. Hidden columns are skipped without
    // using a position.
    int position = 0;
    for (int c : order) {
        const int section = m_model->ModelColumn(c);
        if (section < 0) continue;
        const int from = header->visualIndex(section);
        if (from != position) header->moveSection(from, position);
        ++position;
    }
    // The base class draws the sort arrow from these two fields.
    m_nSortColumn = o.sortColumn;
    m_bSortReverse = o.sortReverse;
    UpdateSortArrows();
    // A column that came or went leaves the selected rows partly selected.
    if (m_model->columnCount() != before) RestoreSelection();
    m_applyingColumns = false;
}

void CSekuroLView::FitColumnsToContents() {
    // Remembers the document so EndResetRows fits once per path.
    m_fittedFor = m_doc.GetPathName();
    // A long name or value gets room for forty characters or so; the rest is shortened with "...".
    const int widest = fontMetrics().averageCharWidth() * 40;
    m_applyingColumns = true;
    for (int section = 0; section < m_model->columnCount(); ++section) {
        const int heading = horizontalHeader()->sectionSizeHint(section);
        // Each width is the larger of the heading's hint and the content hint capped at 40 average
        // characters. Example: at 7 pixels per character the cap is 280, so content wanting 500
        // with a heading of 60 gets 280, and content wanting 30 gets 60.
        horizontalHeader()->resizeSection(section, std::max(heading, std::min(sizeHintForColumn(section), widest)));
    }
    m_applyingColumns = false;
    // Stores the fitted widths at once, as the per-section reads were muted.
    ReadColumns();
}

void CSekuroLView::ReadColumns() {
    listview::ListViewOptions& o = m_list.MutableOptions();
    const QHeaderView* header = horizontalHeader();
    for (int c = 0; c < listview::kColumnCount; ++c) {
        const int section = m_model->ModelColumn(c);
        // Hidden columns are stored with width 0, which ApplyColumns reads as hidden.
        o.widths[c] = section < 0 ? 0 : header->sectionSize(section);
    }
    // The shown columns take the places of shown columns in the order the header shows them; a hidden
    // column keeps its place for when it is shown again. A damaged stored order was shown, and is now
    // stored, as the columns' own.
    std::array<int, listview::kColumnCount> order =
        listview::IsCompleteOrder(o.order) ? o.order : listview::ListViewOptions::Defaults().order;
    // Each slot that holds a shown column takes the next column in header order. Example: order
    // {0,1,2,...} with 1 hidden and the header showing 2 then 0 becomes {2,1,0,...}.
    int visual = 0;
    for (int& slot : order) {
        if (m_model->ModelColumn(slot) < 0) continue;
        slot = m_model->ListColumn(header->logicalIndex(visual++));
    }
    o.order = order;
}

// ---------------------------------------------------------------- selection

void CSekuroLView::SyncSelection() {
    // Selections the view makes itself are not reported as the user's.
    if (m_restoring) return;
    const QModelIndex current = currentIndex();
    ItemId focused = kNoItem;
    bool focusedSelected = false;
    if (current.isValid()) {
        focused = m_list.Row(current.row()).id;
        focusedSelected = selectionModel()->isRowSelected(current.row(), QModelIndex());
    }
    QModelIndexList rows = selectionModel()->selectedRows();
    // Rows are sorted so the list receives selected ids top to bottom, whatever order the
    // selection model keeps.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<ItemId> selected;
    selected.reserve(static_cast<size_t>(rows.size()));
    for (const QModelIndex& index : rows) selected.push_back(m_list.Row(index.row()).id);
    m_list.OnSelectionChanged(focused, focusedSelected, selected);
}

// Rebuilds Qt's selection from the list's selected ids; ids without a row add nothing. An empty
// result leaves Qt's selection as it is unless clear is set.
void CSekuroLView::RestoreSelection(bool clear) {
    m_restoring = true;
    QItemSelection selection;
    for (ItemId id : m_list.SelectedItems()) selection.merge(RowSelection(m_list.RowOf(id)), QItemSelectionModel::Select);
    if (!selection.isEmpty() || clear) selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focused = m_list.RowOf(m_list.FocusedItem());
    // NoUpdate moves the current row without changing the selection just built.
    if (focused >= 0) selectionModel()->setCurrentIndex(m_model->index(focused, 0), QItemSelectionModel::NoUpdate);
    m_restoring = false;
}

// ---------------------------------------------------------------- list window

void CSekuroLView::BeginResetRows() {
    // m_restoring stays set until EndResetRows, so a reset's empty selection is not reported.
    m_restoring = true;
    m_model->BeginReset();
}

void CSekuroLView::EndResetRows() {
    m_model->EndReset();
    m_restoring = false;
    RestoreSelection();
    // Fits only while the user has not sized columns, rows exist and this document path has not
    // been fitted yet.
    if (m_fitColumns && m_model->rowCount() > 0 && m_fittedFor != m_doc.GetPathName()) FitColumnsToContents();
}

void CSekuroLView::BeginAppendRow(int row) { m_model->BeginAppend(row); }

void CSekuroLView::EndAppendRow() { m_model->EndAppend(); }

void CSekuroLView::CellsChanged(int row, int first, int last) { m_model->CellsChanged(row, first, last); }

// Persistent indexes carry the selection through the reorder, so EndReorderRows needs no
// RestoreSelection.
void CSekuroLView::BeginReorderRows() {
    m_restoring = true;
    m_model->BeginReorder();
}

void CSekuroLView::EndReorderRows(const std::vector<int>& newRowOf) {
    m_model->EndReorder(newRowOf);
    m_restoring = false;
}

// A row out of range is ignored. With select, the row becomes the only selected and the current
// one, and the change is reported once by SyncSelection.
void CSekuroLView::EnsureVisible(int row, bool select) {
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid()) return;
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
    if (m_frame) m_frame->SetInvestmentSumText(text);
}

void CSekuroLView::SetSelectionSumText(const std::string& text) {
    if (m_frame) m_frame->SetSelectionSumText(text);
}

void CSekuroLView::RefreshSelectionSumText(const std::string& text) {
    if (m_frame) m_frame->RefreshSelectionSumText(text);
}

void CSekuroLView::SelectionChanged() { emit itemSelectionChanged(); }

// A value restarts the single-shot timer, replacing any pending moment; no value stops it.
void CSekuroLView::ArmDueTimer(std::optional<int> milliseconds) {
    if (milliseconds) {
        m_dueTimer->start(*milliseconds);
    } else {
        m_dueTimer->stop();
    }
}

void CSekuroLView::ShowSelection() {
    // clear set, so an empty list selection also clears Qt's.
    RestoreSelection(true);
    const int focused = m_list.RowOf(m_list.FocusedItem());
    if (focused >= 0) scrollTo(m_model->index(focused, 0));
}

// ---------------------------------------------------------------- user port

bool CSekuroLView::RunItemSheet(ItemSheetForm& form) {
    // Boxes of the sheet's pages belong to the sheet, unless the list was given dialogs of its own.
    CSKPropertiesSheet sheet(form, m_ownDialogs ? nullptr : m_dialogs, this);
    // Returns true only when the sheet is accepted.
    return tw::ExecModal(sheet) == QDialog::Accepted;
}

bool CSekuroLView::RunQuotationDialog(KursForm& form) {
    CDlgKurs dialog(form, *m_dialogs, this);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool CSekuroLView::RunUpdateDateDialog(UpdateQuotationOnForm& form) {
    CDlgUpdateQuotationOn dialog(form, this);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

// The bytes are stored under mimeType; plain text is added only when given, so other programs can
// paste it.
void CSekuroLView::SetClipboardData(const std::string& mimeType, const std::string& data, const std::string& text) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromStdString(mimeType), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    if (!text.empty()) mime->setText(QString::fromStdString(text));
    QApplication::clipboard()->setMimeData(mime);  // the clipboard takes it over
}

// Empty when the clipboard holds nothing or lacks the format.
std::optional<std::string> CSekuroLView::ClipboardData(const std::string& mimeType) {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    const QString type = QString::fromStdString(mimeType);
    if (mime == nullptr || !mime->hasFormat(type)) return std::nullopt;
    const QByteArray bytes = mime->data(type);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool CSekuroLView::HasClipboardData(const std::string& mimeType) {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QString::fromStdString(mimeType));
}
