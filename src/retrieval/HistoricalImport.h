// Importing historical quotations into items, as the list runs it: for every item the source page, then
// the import page, then the document's import. The list owns one of these for its whole life, so that
// the pages offer the user's last choices again; the Quotations page and the chart run it for one item.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/ItemId.h"
#include "platform/DateTime.h"
#include "retrieval/ImportForms.h"

class CSekuro;
class CSekuroDoc;

// The windows of the import (part of the list's user port): each runs its page modally, bound to the form
// it is given. Where there are none, every page counts as cancelled.
class IHistoricalImportDialogs {
public:
    virtual ~IHistoricalImportDialogs() = default;
    // True when the source page ended with OK ("Next >" or "Finish").
    virtual bool RunImportSource(ImportSourceForm&) { return false; }
    // True when the import page ended with OK; the page reads the list before it ends (ImportForm's reading),
    // or leaves it to ImportLoadedPage.
    virtual bool RunImport(ImportForm&) { return false; }
    // The windows are going (the main window closes): no further page is shown.
    virtual bool ImportStopped() const { return false; }
};

// The items of a selection that an import is offered for, in the selection's order: never the cash
// account, and the investment history only when at most two items are selected.
std::vector<ItemId> HistoricalImportCandidates(const CSekuroDoc& doc, const std::vector<ItemId>& selected);

class CHistoricalImport {
public:
    // The items to import into; asked again whenever the import starts over.
    using ItemSource = std::function<std::vector<ItemId>()>;
    // How the pages name an item: in their titles, and by the symbol the source page proposes.
    struct ItemNaming {
        std::string name;
        std::string symbol;
    };
    // Names an item for the pages; none: as the portfolio names it.
    using NamingSource = std::function<ItemNaming(const CSekuro& item)>;

    explicit CHistoricalImport(CSekuroDoc& doc);
    CHistoricalImport(const CHistoricalImport&) = delete;
    CHistoricalImport& operator=(const CHistoricalImport&) = delete;

    // The list gives its user port (CPortfolioList::SetUserPort).
    void SetDialogs(IHistoricalImportDialogs* dialogs) { m_dialogs = dialogs; }
    // The first choices: the template "Yahoo Finance" and the time frame from 30 days before today's
    // midnight to `now`.
    void SetInitialChoices(const tw::DateTime& now);

    // Runs the pages for each item in turn. "Cancel" on a source page ends the whole import; "Cancel" on
    // an import page skips its item. A failed import, or "< Back" from the import page, starts the import
    // over for the items `items` gives then; after that the items of this run that were not handled yet
    // follow. An item that has gone from the portfolio meanwhile is skipped. The pages name each item as
    // `naming` says, which changes nothing in the portfolio.
    void Run(const ItemSource& items, const NamingSource& naming = {});

    ImportSourceForm& SourceForm() { return m_source; }
    ImportForm& ImportPage() { return m_import; }

private:
    // False when the user ended the whole import.
    bool RunOnce(const ItemSource& items, const NamingSource& naming);

    CSekuroDoc& m_doc;
    IHistoricalImportDialogs* m_dialogs = nullptr;
    ImportSourceForm m_source;
    ImportForm m_import;
};
