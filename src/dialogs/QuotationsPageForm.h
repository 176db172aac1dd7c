// The sheet's "Quotations" page without its window: the item's quotations, newest first, and the commands
// that change them. Every command acts on the document at once, through one document operation, and then
// reads the list afresh; nothing waits for the sheet's OK, and Cancel undoes nothing.
//
// The list is a copy taken when the page fills. Downloads keep storing quotations while the sheet is open,
// so a command that works on listed rows first checks that the document still holds those quotations at
// the same places; when not, the page reads the list again and tells the user instead of touching another
// quotation.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "dialogs/ItemSheet.h"
#include "dialogs/QuotationDialogs.h"
#include "model/Kurs.h"
#include "model/Notifier.h"
#include "platform/DateTime.h"

class QuotationsPageForm : public ItemPageForm {
public:
    static constexpr PageId kId = PageId::kQuotations;

    enum Column { kDate, kClose, kOpen, kLow, kHigh, kVolume, kColumnCount };
    // How a row's close compares with the next older one's: the row's text colour.
    enum class Trend {
        kNone,  // the oldest row
        kRise,
        kFall,  // lower, or not comparable
        kFlat,
    };

    explicit QuotationsPageForm(ItemSheetForm& sheet) : ItemPageForm(sheet) {}

    PageId Id() const override { return kId; }
    void Fill(const ItemSheetValues&) override {}
    // The page reads the item's quotations.
    void OnFirstShow() override { Refill(); }
    void WriteBack(ItemSheetValues&) const override {}
    // The investment history's quotations follow the transactions of every item.
    void OnSheetChange(SheetChange change) override;

    // Where the dialogs run; without it the commands that need one do nothing.
    void SetDialogs(IQuotationDialogs* dialogs) { m_dialogs = dialogs; }

    // ---- the list (row 0 is the newest quotation)
    int RowCount() const { return static_cast<int>(m_quotations.size()); }
    int IndexOfRow(int row) const { return RowCount() - 1 - row; }
    int RowOfIndex(int index) const { return RowCount() - 1 - index; }
    // The cell's text: "%c" of the moment, in brackets when it lies after the time the list was read (or
    // is no date); the values grouped with four decimals, the volume with none. Empty outside the list.
    std::string CellText(int row, int column) const;
    Trend RowTrend(int row) const;
    // Texts as wide as the column's widest cell, found without formatting every row: dates with every name
    // of a day and a month, in brackets as a later quotation shows; the largest figure of a number column.
    std::vector<std::string> WidthSamples(int column) const;
    // The quotations as listed, oldest first.
    const std::vector<CKurs>& Quotations() const { return m_quotations; }
    // The item's name as the sheet holds it now, which the dialogs name it by: a rename on the General page
    // counts before OK, as it does for the transactions (ItemSheetForm::ItemName).
    std::string ItemName() const { return Sheet().ItemName(); }
    // Changes whenever the list is read afresh.
    unsigned ListVersion() const { return m_version; }

    // The selected row, -1 for none; the window reports the user's choice and shows the page's.
    int SelectedRow() const { return m_selected; }
    void SelectRow(int row) { m_selected = row >= 0 && row < RowCount() ? row : -1; }

    // ---- which buttons work
    bool CanEdit() const { return m_selected >= 0; }
    bool CanDelete() const { return m_selected >= 0; }
    bool CanDeleteAll() const { return RowCount() > 0; }
    // The formula runs up to the selected quotation: without one the user has not said how far.
    bool CanApplyFormula() const { return m_selected >= 0; }
    bool CanImport() const { return Sheet().Context().historicalImport != nullptr; }

    // ---- commands
    // A quotation by hand, preset to today at the current full hour.
    void New();
    // The selected quotation in the quotation dialog.
    void Edit();
    // The selected quotation, without a question; the next older one is selected then.
    void Delete();
    // Every quotation, after the user confirmed.
    void DeleteAll();
    // The quotations of a time frame, preset to the last year.
    void DeleteInterval();
    // All but the latest quotation of each day or month.
    void DeleteMultiple();
    // A formula on the quotations from the oldest to the selected one (or the newest).
    void ApplyFormula();
    // The quotations multiplied by another item's.
    void Multiply();
    // Ends the sheet as OK, so that its values are applied, and has the item's quotation updated then.
    void UpdateQuotation();
    // The historical import for this item, with the name and symbol the sheet holds now.
    void ImportHistorical();

private:
    CSekuroDoc* Doc() const { return Sheet().Context().doc; }
    // Reads the item's quotations again; selects the row of the quotation the opener named, else
    // the newest.
    void Refill();
    // Whether the document's quotations at `indices` still have the listed moments; when not, refills and
    // tells the user.
    bool StillAsListed(std::initializer_list<int> indices);
    void Tell(const std::string& text, INotifier::Icon icon) const;
    void Changed(SheetChange change) { Sheet().NotifyChange(change, this); }

    IQuotationDialogs* m_dialogs = nullptr;
    std::vector<CKurs> m_quotations;
    tw::DateTime m_readAt;
    int m_selected = -1;
    unsigned m_version = 0;
};
