// The portfolio list window: binds CPortfolioList to a table (model, delegate, header) and plugs it into
// the main window as its list view.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/FrameParts.h"
#include "list/ListUserPort.h"
#include "list/PortfolioList.h"
#include "list/ui/ListViewEx.h"

class IFrameWindow;
class QTimer;
class CSekuroDoc;
class IUserDialogs;
namespace tw {
class RegistryStore;
}

// The rows of a CPortfolioList as a table model; it reports exactly the cells that changed. Only the
// shown columns are columns of the model, in the order of their numbers, so that a hidden column is no
// column for a screen reader either; kListColumnRole tells a cell's column of the thirteen.
class PortfolioListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PortfolioListModel(const listview::CPortfolioList& list, QObject* parent = nullptr);
    // Makes exactly `shown` (columns of the thirteen) the model's columns, removing and inserting them
    // one by one so that the header and the selection follow.
    void SetShownColumns(const std::vector<int>& shown);
    // The model column of a list column, -1 when it is hidden; the list column of a model column.
    int ModelColumn(int listColumn) const;
    int ListColumn(int modelColumn) const { return m_columns[static_cast<size_t>(modelColumn)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list's changes, passed on as the model's signals.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginAppend(int row) { beginInsertRows({}, row, row); }
    void EndAppend() { endInsertRows(); }
    void CellsChanged(int row, int first, int last);
    void BeginReorder();
    void EndReorder(const std::vector<int>& newRowOf);

private:
    const listview::CPortfolioList& m_list;
    std::vector<int> m_columns;  // model column -> list column, ascending
};

class CSekuroLView : public CListViewEx,
                     public IFrameListView,
                     public IListUserPort,
                     private listview::IListWindow {
    Q_OBJECT
public:
    // Reads the view options from the "ListView" section of `registry` and shows the document's items.
    CSekuroLView(CSekuroDoc& doc, tw::RegistryStore& registry, IUserDialogs* dialogs = nullptr,
                 QWidget* parent = nullptr);
    ~CSekuroLView() override;

    // Becomes the frame's list view: its commands, status texts and refreshes come here.
    void AttachToFrame(IFrameWindow& frame);

    listview::CPortfolioList& List() { return m_list; }
    const listview::CPortfolioList& List() const { return m_list; }
    PortfolioListModel& Model() { return *m_model; }
    // The row of an item, -1 when it has none.
    int RowOf(ItemId id) const { return m_list.RowOf(id); }
    // Selects the rows of the given items (the first becomes the focused one).
    void SelectItems(const std::vector<ItemId>& ids) { m_list.SelectItems(ids); }
    // true selects every row; false leaves only a row that is both focused and selected.
    void SelectAll(bool select);

    int SectionOfColumn(int column) const override { return m_model->ModelColumn(column); }

    // ---- row hooks
    listview::Color GetItemColor(ItemId id) const override;
    QColor GetItemStatusColor(ItemId id) const override;
    bool IsItemTypeBold(ItemId id) const override;
    bool IsItemTypeDarkBackground(ItemId id) const override;

    // ---- IFrameListView
    void FillCommandContext(FrameCommandContext& context) const override;
    bool OnCommand(int id) override;
    CommandState CommandStateOf(int id, CommandState frameRule) const override;
    void OnDownloadResult(std::unique_ptr<DownloadStatusRecord> record) override;
    void UpdateView(ItemId hint) override;
    void SaveViewOptions() override;
    void FrameGone() override { m_frame = nullptr; }

    // ---- IListUserPort
    void ShowMessage(const std::string& text, INotifier::Icon icon) override { m_dialogs->ShowMessage(text, icon); }
    bool AskYesNo(const std::string& text) override { return m_dialogs->AskYesNo(text); }
    IDocumentPrompts::Answer AskSaveChanges(const std::string& title) override {
        return m_dialogs->AskSaveChanges(title);
    }
    std::string AskOpenPath(const std::string& filter) override { return m_dialogs->AskOpenPath(filter); }
    std::string AskSavePath(const std::string& suggestedName, const std::string& filter,
                            const std::string& defaultSuffix, bool confirmOverwrite) override {
        return m_dialogs->AskSavePath(suggestedName, filter, defaultSuffix, confirmOverwrite);
    }
    bool OpenWebPage(const std::string& url) override { return m_dialogs->OpenWebPage(url); }
    bool RunItemSheet(ItemSheetForm& sheet) override;
    bool RunQuotationDialog(KursForm& form) override;
    bool RunUpdateDateDialog(UpdateQuotationOnForm& form) override;
    void SetClipboardData(const std::string& mimeType, const std::string& data, const std::string& text) override;
    std::optional<std::string> ClipboardData(const std::string& mimeType) override;
    bool HasClipboardData(const std::string& mimeType) override;

signals:
    // The selection changed: the chart and the command states follow it. (Not selectionChanged: that name
    // would hide the view's own virtual slot.)
    void itemSelectionChanged();

protected:
    // A right click on a row or below the rows, the context-menu key and Shift+F10 give the item menu
    // (the keyboard's by the focused row); a right click on the header gives the column menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the frame's column menu or item menu at `global` (nothing without a frame).
    void ShowContextMenu(bool columns, const QPoint& global, bool fromKeyboard = false);
    // Where a menu opened from the keyboard appears: below the focused row's first cell when it is in
    // view, else at the top-left corner of the rows.
    QPoint KeyboardMenuPoint() const;

    // ---- IListWindow
    void BeginResetRows() override;
    void EndResetRows() override;
    void BeginAppendRow(int row) override;
    void EndAppendRow() override;
    void CellsChanged(int row, int first, int last) override;
    void BeginReorderRows() override;
    void EndReorderRows(const std::vector<int>& newRowOf) override;
    void EnsureVisible(int row, bool select) override;
    void ColumnsChanged() override;
    void SetInvestmentSumText(const std::string& text) override;
    void SetSelectionSumText(const std::string& text) override;
    void RefreshSelectionSumText(const std::string& text) override;
    void SelectionChanged() override;
    void ShowSelection() override;
    void ArmDueTimer(std::optional<int> milliseconds) override;

    // ---- the historical import's pages (IListUserPort)
    bool RunImportSource(ImportSourceForm& form) override;
    bool RunImport(ImportForm& form) override;
    bool ImportStopped() const override;

    // Puts the options' widths, order and sort arrow on the header.
    void ApplyColumns();
    // Takes the header's widths and order into the options.
    void ReadColumns();
    // While no widths are stored and the user has not set any, the shown columns take what their headings
    // and cells need, once for each portfolio the list shows.
    void FitColumnsToContents();
    // Tells the list what the table's selection is now.
    void SyncSelection();
    // Selects the rows of the list's selection again (after the rows were rebuilt); `clear` also when it
    // is empty.
    void RestoreSelection(bool clear = false);
    // The whole row `row` as a selection (every model column).
    QItemSelection RowSelection(int row) const;

    CSekuroDoc& m_doc;
    tw::RegistryStore& m_registry;
    listview::CPortfolioList m_list;
    PortfolioListModel* m_model = nullptr;
    // Fires when something dated ahead comes due: one for the whole list, armed anew after every refresh.
    QTimer* m_dueTimer = nullptr;
    IUserDialogs* m_dialogs = nullptr;
    std::unique_ptr<IUserDialogs> m_ownDialogs;
    IFrameWindow* m_frame = nullptr;
    bool m_applyingColumns = false;
    bool m_restoring = false;
    bool m_fitColumns = false;
    std::optional<std::string> m_fittedFor;  // the path of the portfolio the columns were fitted to
};
