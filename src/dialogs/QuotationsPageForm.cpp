/*
 * Runs the quotations page. It keeps a copy of the item's quotations, turns it into cells, width
 * samples and trend marks, and carries out the page's commands on the document. A command that
 * changes the document rereads the copy with Refill, restores a selection and calls Changed.
 * Commands that act on listed indices first call StillAsListed, which checks that the document
 * still holds the listed dates there; if not, it rereads the list and tells the user.
 */
#include "dialogs/QuotationsPageForm.h"

#include <algorithm>

#include "dialogs/PageColumns.h"
#include "model/GeneralOptions.h"
#include "model/ItemFormulaParser.h"
#include "model/NumberFormat.h"
#include "model/SekuroDoc.h"
#include "model/UserDialogs.h"
#include "platform/Clock.h"
#include "platform/TextTools.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"
#include "retrieval/HistoricalImport.h"

namespace {

// How the list shows a close, an open, a low and a high.
constexpr const char* kPriceFormat = "%3.4lf";

// Whether `formula` reads as a formula of x that gives a finite number for every known price of the listed
// quotations from `first` to `last`, as the document would apply it. The formula engine rejects no text:
// what it does not understand reads as 0, which would wipe the quotations.
bool GivesNumbers(const std::string& formula, const std::vector<CKurs>& quotations, int first, int last) {
    std::string text = formula;
    const FunctionPtr<long double> f = ParseItemFormulaLongDouble(text);
    // A null or constant function is refused, so text that the engine reads as 0 fails here.
    if (!f || f->IsConst()) return false;
    // first is clamped to 0 and last to the list's end. Each price is tried on a copy, so the
    // listed quotations stay as they are, and an empty stretch (first > last) passes.
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(quotations.size()); ++i) {
        CKurs changed = quotations[static_cast<size_t>(i)];
        if (!ApplyFormulaToPrices(*f, changed)) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the list

void QuotationsPageForm::Refill() {
    // m_readAt is the reading time, against which CellText brackets later quotations.
    m_readAt = tw::GetClock().Now();
    m_quotations.clear();
    if (CSekuroDoc* doc = Doc()) m_quotations = doc->GetQuotationListCopy(Sheet().Item());
    ++m_version;
    const int wanted = Sheet().Context().selectRow;
    // selectRow is taken as a quotation index and turned into a row. If it is absent or out of
    // range, the first row is selected, or -1 when the list is empty. Each Refill applies it
    // again, so commands select afterwards.
    m_selected = wanted >= 0 && wanted < RowCount() ? RowOfIndex(wanted) : (RowCount() > 0 ? 0 : -1);
}

void QuotationsPageForm::OnSheetChange(SheetChange change) {
    // Only for the investment history does a transaction change reread the list; other changes
    // leave the copy.
    if (change == SheetChange::kTransactions && Sheet().Kind() == ItemKind::kInvestmentHistory) Refill();
}

std::string QuotationsPageForm::CellText(int row, int column) const {
    if (row < 0 || row >= RowCount()) return {};
    const CKurs& k = m_quotations[static_cast<size_t>(IndexOfRow(row))];
    switch (column) {
        case kDate: {
            // Within half a second counts as the same moment, not as a later one.
            const bool later = !k.m_date.IsValid() || (k.m_date > m_readAt && !(k.m_date == m_readAt));
            const std::string text = k.m_date.Format("%c");
            return later ? "(" + text + ")" : text;
        }
        // CutCellText keeps every cell within 255 bytes.
        case kClose: return CutCellText(FormatNumberGrouped(kPriceFormat, k.m_dClose));
        case kOpen: return CutCellText(FormatNumberGrouped(kPriceFormat, k.m_dOpen));
        case kLow: return CutCellText(FormatNumberGrouped(kPriceFormat, k.m_dLow));
        case kHigh: return CutCellText(FormatNumberGrouped(kPriceFormat, k.m_dHigh));
        case kVolume: return CutCellText(FormatNumberGrouped("%3.0lf", k.m_dVolume));
        default: return {};
    }
}

std::vector<std::string> QuotationsPageForm::WidthSamples(int column) const {
    if (column == kDate) {
        // Names of days and months differ in width: a week of every month, in the newest quotation's year
        // and time of day, covers them all.
        const tw::DateTime newest = m_quotations.empty() || !m_quotations.back().m_date.IsValid()
                                        ? tw::GetClock().Now()
                                        : m_quotations.back().m_date;
        std::vector<std::string> samples;
        // Days 22 to 28 of each month cover every weekday, giving 84 texts, each bracketed as
        // later quotations show.
        for (int month = 1; month <= 12; ++month) {
            for (int day = 22; day <= 28; ++day) {
                const tw::DateTime d(newest.GetYear(), month, day, newest.GetHour(), newest.GetMinute(), newest.GetSecond());
                samples.push_back("(" + d.Format("%c") + ")");
            }
        }
        return samples;
    }
    // A number column with no quotations has no sample.
    if (m_quotations.empty()) return {};
    double CKurs::*field = nullptr;
    switch (column) {
        case kClose: field = &CKurs::m_dClose; break;
        case kOpen: field = &CKurs::m_dOpen; break;
        case kLow: field = &CKurs::m_dLow; break;
        case kHigh: field = &CKurs::m_dHigh; break;
        case kVolume: field = &CKurs::m_dVolume; break;
        default: return {};
    }
    // One sample: the largest magnitude, negative if any value is, since digits and a minus sign
    // make the widest text. Closes 12.5, -3 and 980.25 give -980.25. Non-finite values are
    // skipped.
    double widest = 0;
    bool negative = false;
    for (const CKurs& k : m_quotations) {
        const double v = k.*field;
        if (!std::isfinite(v)) continue;
        widest = std::max(widest, std::fabs(v));
        negative = negative || v < 0;
    }
    return {CutCellText(FormatNumberGrouped(column == kVolume ? "%3.0lf" : kPriceFormat, negative ? -widest : widest))};
}

QuotationsPageForm::Trend QuotationsPageForm::RowTrend(int row) const {
    // The last row, which has no older neighbour in the copy, gives kNone.
    if (row < 0 || row >= RowCount() - 1) return Trend::kNone;
    const size_t index = static_cast<size_t>(IndexOfRow(row));
    // As the rows show the closes: two that show alike are no change.
    const double newer = PrintedValue(kPriceFormat, m_quotations[index].m_dClose);
    const double older = PrintedValue(kPriceFormat, m_quotations[index - 1].m_dClose);
    if (newer > older) return Trend::kRise;
    if (newer == older) return Trend::kFlat;
    return Trend::kFall;
}

bool QuotationsPageForm::StillAsListed(std::initializer_list<int> indices) {
    const CSekuro* item = Doc() != nullptr ? Doc()->GetItem(Sheet().Item()) : nullptr;
    bool same = item != nullptr;
    for (int index : indices) {
        if (!same) break;
        // An index outside the listed rows, or one the document no longer has, counts as changed.
        const CKurs* now = index >= 0 && index < RowCount() ? item->GetQuotationAt(index) : nullptr;
        same = now != nullptr && now->m_date == m_quotations[static_cast<size_t>(index)].m_date;
    }
    if (same) return true;
    Refill();
    Tell(text::quotations::kListChanged, INotifier::kInformation);
    return false;
}

void QuotationsPageForm::Tell(const std::string& text, INotifier::Icon icon) const {
    if (Sheet().HasDialogs()) Sheet().Dialogs().ShowMessage(text, icon);
}

// ---------------------------------------------------------------- commands

void QuotationsPageForm::New() {
    CSekuroDoc* doc = Doc();
    // Needs the document, the dialogs and the item.
    if (doc == nullptr || m_dialogs == nullptr || doc->GetItem(Sheet().Item()) == nullptr) return;
    const tw::DateTime now = tw::GetClock().Now();
    KursForm form;
    form.itemName = ItemName();
    // Proposes today at the current hour.
    form.SetDateTime(tw::DateTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour()));
    if (!m_dialogs->RunQuotationDialog(form)) return;
    const CKurs quotation = form.Quotation();
    if (!quotation.m_date.IsValid()) return;
    // DisableIntraday is passed as a flag; the list is reread before the check on the index, so it
    // matches the document even when nothing was added.
    const int index = doc->AddQuotation(Sheet().Item(), quotation, doc->Options().DisableIntraday != 0, true);
    Refill();
    if (index < 0) return;
    SelectRow(RowOfIndex(index));
    Changed(SheetChange::kQuotations);
}

void QuotationsPageForm::Edit() {
    CSekuroDoc* doc = Doc();
    if (doc == nullptr || m_dialogs == nullptr || m_selected < 0) return;
    const int index = IndexOfRow(m_selected);
    // A passing check ensures the item and the quotation at index exist, which the dereference
    // below relies on.
    if (!StillAsListed({index})) return;
    // The document's quotation, which a download may have given other values since the list was read.
    const CKurs current = *doc->GetItem(Sheet().Item())->GetQuotationAt(index);
    KursForm form;
    form.itemName = ItemName();
    form.SetDateTime(current.m_date);
    form.close = current.m_dClose;
    form.open = current.m_dOpen;
    form.high = current.m_dHigh;
    form.low = current.m_dLow;
    form.volume = current.m_dVolume;
    if (!m_dialogs->RunQuotationDialog(form)) return;
    const CKurs quotation = form.Quotation();
    // The dialog was open while downloads went on.
    if (!quotation.m_date.IsValid() || !StillAsListed({index})) return;
    // The result is the quotation's index after the replacement; the selection follows it there.
    const int moved = doc->ReplaceQuotationAt(Sheet().Item(), index, quotation);
    Refill();
    if (moved < 0) return;
    SelectRow(RowOfIndex(moved));
    Changed(SheetChange::kQuotations);
}

void QuotationsPageForm::Delete() {
    CSekuroDoc* doc = Doc();
    if (doc == nullptr || m_selected < 0) return;
    const int row = m_selected;
    // The quotation is deleted without a question.
    if (!StillAsListed({IndexOfRow(row)})) return;
    if (!doc->DeleteQuotationAt(Sheet().Item(), IndexOfRow(row))) return;
    Refill();
    // The next older quotation now stands in the row.
    m_selected = row < RowCount() ? row : -1;
    Changed(SheetChange::kQuotations);
}

void QuotationsPageForm::DeleteAll() {
    CSekuroDoc* doc = Doc();
    // Needs the sheet's dialogs for the yes/no question and a non-empty list.
    if (doc == nullptr || !Sheet().HasDialogs() || RowCount() == 0) return;
    if (!Sheet().Dialogs().AskYesNo(tw::LoadString(40058))) return;
    const bool deleted = doc->DeleteAllQuotations(Sheet().Item());
    Refill();
    // Only a deletion notifies, though the list is reread either way.
    if (deleted) Changed(SheetChange::kQuotations);
}

void QuotationsPageForm::DeleteInterval() {
    CSekuroDoc* doc = Doc();
    if (doc == nullptr || m_dialogs == nullptr) return;
    DeleteQuotationsIntervalForm form;
    form.itemName = ItemName();
    form.SetDefaultFrame(tw::GetClock().Now());
    if (!m_dialogs->RunDeleteIntervalDialog(form)) return;
    // Nothing deleted means no reread and no notification.
    if (!doc->DeleteQuotationsInRange(Sheet().Item(), form.start, form.end)) return;
    Refill();
    Changed(SheetChange::kQuotations);
}

void QuotationsPageForm::DeleteMultiple() {
    CSekuroDoc* doc = Doc();
    if (doc == nullptr || m_dialogs == nullptr) return;
    DeleteMultipleQuotationsForm form;
    if (!m_dialogs->RunDeleteMultipleDialog(form)) return;
    // form.mode passes on the daily or monthly choice.
    if (!doc->ThinOutQuotations(Sheet().Item(), form.mode)) return;
    Refill();
    Changed(SheetChange::kQuotations);
}

void QuotationsPageForm::ApplyFormula() {
    CSekuroDoc* doc = Doc();
    if (doc == nullptr || m_dialogs == nullptr || RowCount() == 0) return;
    const int row = m_selected;
    ApplyFormulaForm form(ItemName(), &m_quotations);
    form.startIndex = 0;
    // The proposed stretch runs from the oldest quotation to the selected one, or to the newest
    // when nothing is selected.
    form.endIndex = row >= 0 ? IndexOfRow(row) : RowCount() - 1;
    if (!m_dialogs->RunFormulaDialog(form)) return;
    // A formula that is blank after trimming never reaches the document.
    const std::string formula = tw::Trimmed(form.formula);
    if (formula.empty()) {
        Tell(text::quotations::kWrongParameter, INotifier::kInformation);
        return;
    }
    // An end before the start reaches the document, which does nothing with it.
    if (form.startIndex <= form.endIndex) {
        // Both ends must still hold their listed dates. The formula must also give finite numbers
        // for the prices between them before the document applies it.
        if (!StillAsListed({form.startIndex, form.endIndex})) return;
        if (!GivesNumbers(formula, m_quotations, form.startIndex, form.endIndex)) {
            Tell(tw::FormatText(text::quotations::kUnreadableFormula, formula.c_str()), INotifier::kExclamation);
            return;
        }
    }
    const bool applied = doc->ApplyFunction(Sheet().Item(), form.startIndex, form.endIndex, formula);
    Refill();
    // The same row number is selected again, or the first when none was.
    SelectRow(row >= 0 ? row : 0);
    // kQuotationsRescaled makes the sheet's NotifyChange take the rescaled limits before the pages
    // hear of it.
    if (applied) Changed(SheetChange::kQuotationsRescaled);
}

void QuotationsPageForm::Multiply() {
    CSekuroDoc* doc = Doc();
    if (doc == nullptr || m_dialogs == nullptr) return;
    const int row = m_selected;
    MultiplyQuotationsForm form;
    form.itemName = ItemName();
    form.ownItem = Sheet().Item();
    form.Fill(*doc);
    if (!m_dialogs->RunMultiplyDialog(form)) return;
    // No other item was there to choose.
    if (form.Chosen() == kNoItem) return;
    // The own item's quotations are converted by the chosen item's.
    const bool converted = doc->ConvertByExchangeRate(Sheet().Item(), form.Chosen());
    Refill();
    // The previous row stays selected if it still exists; otherwise Refill's choice stands.
    if (row >= 0 && row < RowCount()) m_selected = row;
    if (converted) Changed(SheetChange::kQuotations);
}

void QuotationsPageForm::UpdateQuotation() {
    CSekuroDoc* doc = Doc();
    if (doc == nullptr || doc->GetItem(Sheet().Item()) == nullptr) return;
    // The page changes nothing itself; the window ends the sheet through RequestEnd.
    Sheet().RequestEnd(SheetEnd::kOkThenUpdate);
}

void QuotationsPageForm::ImportHistorical() {
    CSekuroDoc* doc = Doc();
    CHistoricalImport* import = Sheet().Context().historicalImport;
    if (doc == nullptr || import == nullptr || doc->GetItem(Sheet().Item()) == nullptr) return;
    // The import's pages and addresses use the name and symbol as the user left them on the sheet; the item
    // takes them only with OK, so Cancel leaves it as it was.
    const ItemSheetValues values = Sheet().CollectValues();
    const ItemId id = Sheet().Item();
    import->Run([id] { return std::vector<ItemId>{id}; },
                [&values](const CSekuro&) { return CHistoricalImport::ItemNaming{values.name, values.symbol}; });
    // Rereads and reports a change whether or not the import added anything.
    Refill();
    Changed(SheetChange::kQuotations);
}
