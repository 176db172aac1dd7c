// The list's commands on the selection as a whole: delete, cut, copy and paste through the clipboard, and
// the ones that hand the portfolio or an item to something outside: the two exports and the web page.
#include <algorithm>
#include <exception>
#include <span>

#include "list/ListExports.h"
#include "list/ListUserPort.h"
#include "list/PortfolioList.h"
#include "model/ItemClipboard.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "retrieval/ServerSettings.h"
#include "retrieval/WebPageUrl.h"

namespace listview {
namespace {

constexpr int kDeleteQuestion = 40057;    // "Do you really want to delete the selected items?"
constexpr int kClipboardNotRead = 115;    // "Clipboard data could not be read!"
// The warning shown each time AskExportPath is handed the portfolio's own file, after which it
// asks again.
constexpr int kExportOverPortfolio = 61062;

// The row that takes the focus once the selected rows are gone: the focused row when it stays, else the
// next row below that stays, else the nearest above, else the first.
int RowToFocusAfterDelete(int focused, int rows, const std::vector<bool>& selected) {
    // A focus of -1 (no focused row) starts the search at row 0. Example: five rows, focus on row
    // 2, rows 2 and 3 selected: the downward search skips 2 and 3 and returns row 4; with row 4
    // selected as well it finds nothing and the upward search returns row 1.
    const int start = std::clamp(focused, 0, std::max(rows - 1, 0));
    for (int row = start; row < rows; ++row)
        if (!selected[static_cast<size_t>(row)]) return row;
    for (int row = start - 1; row >= 0; --row)
        if (!selected[static_cast<size_t>(row)]) return row;
    // Every row is selected: row 0 comes back although its item is going too, so the caller's
    // check after the delete drops it.
    return 0;
}

}  // namespace

bool CPortfolioList::IsEditCommand(int id) const {
    using namespace cmd;
    switch (id) {
        case kDeleteItem: case kEditCut: case kEditCopy: case kEditPaste: case kOpenWebPage:
        case kExportPortfolio: case kExportQuotations:
            return true;
        default:
            return false;
    }
}

// Starts from the frame's rule and can only take the enabled flag away, never grant it; the two
// exports keep the frame's rule unchanged.
CommandState CPortfolioList::EditCommandState(int id, CommandState frameRule) const {
    using namespace cmd;
    CommandState s = frameRule;
    switch (id) {
        case kDeleteItem:
        // Delete and cut share one rule: at least one ordinary item among the selected ones.
        case kEditCut: s.enabled = s.enabled && HasSelectedOrdinaryItem(); break;
        case kEditCopy: s.enabled = s.enabled && !IsSelectionEmpty(); break;
        // Paste needs the port to look at the clipboard at all, so without a port it stays
        // disabled.
        case kEditPaste: s.enabled = s.enabled && m_port != nullptr && m_port->HasClipboardData(kItemClipboardMimeType); break;
        case kOpenWebPage: s.enabled = s.enabled && IsFocusedItemOrdinary(); break;
        default: break;
    }
    return s;
}

void CPortfolioList::OnEditCommand(int id) {
    using namespace cmd;
    switch (id) {
        case kDeleteItem: DeleteSelectedItems(); break;
        case kEditCopy: CopySelectedItems(); break;
        case kEditCut:
            // The items are on the clipboard whatever the answer to the delete question.
            if (CopySelectedItems()) DeleteSelectedItems();
            break;
        case kEditPaste: PasteClipboardItems(); break;
        case kOpenWebPage: OpenWebPage(m_focused); break;
        case kExportPortfolio: ExportPortfolio(); break;
        case kExportQuotations: ExportQuotations(); break;
        default: break;
    }
}

void CPortfolioList::DeleteSelectedItems() {
    // The question comes before anything is touched; without a port it counts as No, so nothing is
    // deleted.
    if (m_port == nullptr || !m_port->AskYesNo(tw::LoadString(kDeleteQuestion)) || m_selected.empty()) return;
    std::vector<bool> selected(m_rows.size(), false);
    for (ItemId id : m_selected) {
        const int row = RowOf(id);
        if (row >= 0) selected[static_cast<size_t>(row)] = true;
    }
    // The row to focus afterwards is chosen before the delete, while RowOf still finds the rows of
    // the items about to go.
    const int next = m_rows.empty() ? -1 : RowToFocusAfterDelete(RowOf(m_focused), RowCount(), selected);
    const ItemId focus = next >= 0 ? m_rows[static_cast<size_t>(next)].id : kNoItem;
    LOG_WRITE(LogLevel::Info, "Deleting %i selected items", static_cast<int>(m_selected.size()));
    // One operation, one refresh, however many items go.
    const std::vector<ItemId> doomed = m_selected;
    m_doc.DeleteItems(doomed);
    // The chosen item is looked up again after the delete; when it went too (every row was
    // selected), the first remaining row is selected instead, and with no row left nothing is
    // selected here.
    if (RowOf(focus) >= 0) {
        SelectItems({focus}, focus);
    } else if (!m_rows.empty()) {
        SelectItems({m_rows.front().id}, m_rows.front().id);
    }
}

bool CPortfolioList::CopySelectedItems() {
    if (m_port == nullptr || m_selected.empty()) return false;
    std::vector<uint8_t> data;
    std::string names;
    {
        // The items stay locked while their pointers are read and serialised; the lock ends with
        // this block, before the port is called.
        const auto lock = m_doc.LockItems();
        std::vector<CSekuro*> items;
        items.reserve(m_selected.size());
        for (ItemId id : m_selected) {
            CSekuro* item = m_doc.GetItem(id);
            if (item == nullptr) continue;
            items.push_back(item);
            // Each name on its own line: the plain text handed to the clipboard beside the item
            // data.
            names += item->m_strName;
            names += '\n';
        }
        // Every selected id had lost its item: nothing reaches the clipboard, and a cut deletes
        // nothing.
        if (items.empty()) return false;
        data = StoreClipboardItems(items);
    }
    LOG_WRITE(LogLevel::Debug, "Copied %i items to the clipboard (%i bytes)", static_cast<int>(m_selected.size()),
              static_cast<int>(data.size()));
    m_port->SetClipboardData(kItemClipboardMimeType, std::string(data.begin(), data.end()), names);
    return true;
}

void CPortfolioList::PasteClipboardItems() {
    if (m_port == nullptr) return;
    const std::optional<std::string> data = m_port->ClipboardData(kItemClipboardMimeType);
    // No data of the item type gets the same message as data that fails to load.
    if (!data) {
        Tell(tw::LoadString(kClipboardNotRead), INotifier::kNoIcon);
        return;
    }
    ClipboardItems clip;
    try {
        // A load failure surfaces as an exception; it is logged, the user is told, and nothing is
        // pasted.
        clip = LoadClipboardItems(std::span(reinterpret_cast<const uint8_t*>(data->data()), data->size()));
    } catch (const std::exception& e) {
        LOG_WRITE(LogLevel::Error, "Clipboard data could not be read: %s", e.what());
        Tell(tw::LoadString(kClipboardNotRead), INotifier::kNoIcon);
        return;
    }
    if (!clip.sameSession) LOG_WRITE(LogLevel::Info, "Pasting items of another program run: links are not restored");
    // The document reports the ids of the items it created; they become the selection, with the
    // last of them focused.
    const std::vector<ItemId> pasted = m_doc.PasteItems(std::move(clip.list), clip.sameSession);
    if (!pasted.empty()) SelectItems(pasted, pasted.back());
}

void CPortfolioList::OpenWebPage(ItemId id) {
    const CSekuro* item = ItemOf(id);
    if (item == nullptr || !item->IsOrdinary() || m_port == nullptr) return;
    std::string urlTemplate = item->m_serverSettings.URL;
    // An item tied to a named server definition takes that definition's URL template instead of
    // the one stored in the item.
    if (!item->m_serverSettings.name.empty()) {
        ServerSettings settings;
        LoadServerSettings(item->m_serverSettings.name, settings);
        urlTemplate = settings.URL;
    }
    const std::string url = WebPageUrl(urlTemplate, item->m_strName, item->m_strSymbol, tw::GetClock().Now());
    LOG_WRITE(LogLevel::Info, "Opening web page of '%s': %s", item->m_strName.c_str(), url.c_str());
    ::OpenWebPage(*m_port, url);
}

std::string CPortfolioList::AskExportPath(const std::string& proposed, const char* filter, const char* suffix) {
    if (m_port == nullptr) return {};
    // Loops until the user cancels (an empty path, passed through as it is) or picks any file
    // other than the portfolio's own.
    for (;;) {
        std::string path = m_port->AskSavePath(proposed, filter, suffix, true);
        if (path.empty() || !IsPortfolioFile(path, m_doc.GetPathName())) return path;
        Tell(tw::LoadString(kExportOverPortfolio), INotifier::kExclamation);
    }
}

void CPortfolioList::ExportPortfolio() {
    const std::string path =
        AskExportPath(ProposedExportName(m_doc.GetPathName()), kPortfolioExportFilter, kPortfolioExportSuffix);
    if (!path.empty()) m_doc.ExportPortfolio(path);
}

void CPortfolioList::ExportQuotations() {
    const std::string path = AskExportPath(ProposedQuotationExportName(m_doc.GetPathName()), kQuotationExportFilter,
                                           kQuotationExportSuffix);
    if (!path.empty()) m_doc.FileExportQuotations(path);
}

}  // namespace listview
