/*
 * Runs the historical import one item at a time: the item's name and symbol fill the source form,
 * its choices pass into the import form, the import page loads a page, and the document imports
 * it. Both forms are members, so each page reopens with the values the user last left. A failed
 * import or "< Back" restarts the whole sequence through a nested call that asks the item source
 * again; the outer loop then goes on with the items it had not reached.
 */
#include "retrieval/HistoricalImport.h"

#include "model/SekuroDoc.h"
#include "platform/Log.h"
#include "resources/ImportTexts.h"
#include "resources/Strings.h"

std::vector<ItemId> HistoricalImportCandidates(const CSekuroDoc& doc, const std::vector<ItemId>& selected) {
    std::vector<ItemId> items;
    for (ItemId id : selected) {
        const CSekuro* item = doc.GetItem(id);
        // Both checks must pass: with the investment history and two other items selected (three
        // in all) it is dropped, with one other item it is kept.
        if (item == nullptr || item->m_bCashAccount) continue;
        if (item->m_bInvestmentHistory && selected.size() > 2) continue;
        items.push_back(id);
    }
    return items;
}

CHistoricalImport::CHistoricalImport(CSekuroDoc& doc) : m_doc(doc), m_import(doc) {}

void CHistoricalImport::SetInitialChoices(const tw::DateTime& now) {
    m_source.m_strTemplateName = text::import::kDefaultTemplate;
    m_source.m_end = now;
    // The begin is midnight of the day of `now`, minus 30 days; an invalid `now` leaves the begin
    // invalid as well.
    m_source.m_begin = now.IsValid() ? tw::DateTime(now.GetYear(), now.GetMonth(), now.GetDay()).AddDays(-30) : now;
}

void CHistoricalImport::Run(const ItemSource& items, const NamingSource& naming) {
    // Without dialogs every page would count as cancelled, so nothing is run at all.
    if (m_dialogs == nullptr) return;
    RunOnce(items, naming);
}

bool CHistoricalImport::RunOnce(const ItemSource& items, const NamingSource& naming) {
    for (ItemId id : items()) {
        const CSekuro* item = m_doc.GetItem(id);
        if (item == nullptr) continue;
        const ItemNaming named = naming ? naming(*item) : ItemNaming{item->m_strName, item->m_strSymbol};
        const std::string title = tw::FormatText(text::import::kSourceTitleFormat, named.name.c_str());
        m_source.m_strTitle = title;
        m_source.m_strItemName = named.name;
        m_source.m_strSymbol = named.symbol;
        // Cancel here returns false, and every nested level passes that up, so the whole import
        // ends.
        if (!m_dialogs->RunImportSource(m_source)) return false;
        // The portfolio may have changed while the page was open.
        if (!m_doc.ContainsItem(id)) continue;

        if (m_source.m_nSource == ImportSourceForm::kInternet) {
            // The new-template choice loads no server settings, and the import form keeps the ones
            // it already holds.
            if (m_source.m_strTemplateName != text::import::kNewTemplate) {
                ImportServerSettings settings;
                LoadImportServerSettings(m_source.m_strTemplateName, settings);
                m_import.LoadTemplate(settings);
            }
            m_import.m_strTemplateLabel = m_source.m_strTemplateName;
        } else {
            m_import.m_strURL = "file://" + m_source.m_strFilePath;
            m_import.m_strTemplateLabel = text::import::kLocalFile;
        }
        m_import.m_strCaption = title;
        m_import.m_begin = m_source.m_begin;
        m_import.m_end = m_source.m_end;
        // The symbol as the user left it on the source page, for the address and the data format alike.
        m_import.m_strSymbol = m_source.m_strSymbol;
        m_import.m_bFinish = m_source.m_bFinish;

        bool again = false;
        if (m_dialogs->RunImport(m_import)) {
            if (m_doc.ContainsItem(id)) {
                // A false result from ImportLoadedPage marks this item for starting over; an item
                // removed while the page was open is neither imported nor retried.
                again = !ImportLoadedPage(m_doc, id, m_import, m_source.m_begin, m_source.m_end, !m_import.m_bFinish);
                if (again) LOG_WRITE(LogLevel::Info, "Import for '%s' failed; starting over", title.c_str());
            }
        } else {
            // A cancelled import page starts over only when Back() reports true; otherwise the
            // item is simply skipped.
            again = m_import.Back();
        }
        // The page files are dropped after every item, whatever the outcome.
        m_import.DeleteFiles();
        // Checked before any restart, so no page is shown once the windows are going.
        if (m_dialogs->ImportStopped()) return false;
        // The nested run handles every item the source then returns; if it returns true, this loop
        // carries on with the rest of its own list.
        if (again && !RunOnce(items, naming)) return false;
    }
    return true;
}
