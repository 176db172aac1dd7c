// How the portfolio list reaches the user: messages, questions and file paths (IUserDialogs), the item
// sheet, the small dialogs of its commands, and the clipboard. The list window implements it with real
// windows; tests answer in place of a person. Every command's logic stays in CPortfolioList.
#pragma once

#include <optional>
#include <string>

#include "model/UserDialogs.h"
#include "retrieval/HistoricalImport.h"

class ItemSheetForm;
class KursForm;
class UpdateQuotationOnForm;

// The pages of the historical import come with it (IHistoricalImportDialogs).
class IListUserPort : public IUserDialogs, public IHistoricalImportDialogs {
public:
    // Runs the item sheet over `sheet` (which holds no pages yet: the window adds those it has); true
    // for OK. The sheet's values are read from the form afterwards.
    virtual bool RunItemSheet(ItemSheetForm& sheet) = 0;
    // "Item quotation"; true for OK, the values in the form.
    virtual bool RunQuotationDialog(KursForm& form) = 0;
    // "Update items' quotations for date..."; true for OK.
    virtual bool RunUpdateDateDialog(UpdateQuotationOnForm& form) = 0;

    // The clipboard: `data` under the type `mimeType`, with `text` for programs that take only text.
    virtual void SetClipboardData(const std::string& mimeType, const std::string& data, const std::string& text) = 0;
    // What the clipboard holds under `mimeType`; none when it holds nothing of that type.
    virtual std::optional<std::string> ClipboardData(const std::string& mimeType) = 0;
    // Whether it holds anything under `mimeType`, without fetching it (the menus ask at every update).
    virtual bool HasClipboardData(const std::string& mimeType) = 0;
};
