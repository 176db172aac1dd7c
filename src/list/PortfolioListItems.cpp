// The portfolio list's commands on single items: insert a new item, the item sheet on a chosen page, a
// quotation added by hand, and the update for a chosen date.
#include <algorithm>

#include "dialogs/ItemSheet.h"
#include "dialogs/QuotationDialogs.h"
#include "list/ListUserPort.h"
#include "list/PortfolioList.h"
#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"

namespace listview {

// Built once on the first call; InsertNewItem picks one of them by index.
const std::array<Color, 10>& NewItemColors() {
    static const std::array<Color, 10> colours = {Rgb(255, 0, 0),     Rgb(0, 255, 0),   Rgb(0, 0, 255),
                                                  Rgb(127, 127, 127), Rgb(190, 200, 0), Rgb(127, 0, 127),
                                                  Rgb(0, 100, 100),   Rgb(255, 150, 0), Rgb(0, 180, 220),
                                                  Rgb(220, 0, 150)};
    return colours;
}

// Fills only what a new item differs in from a default ItemSheetValues; symbol, category and note
// stay as default-constructed.
ItemSheetValues NewItemValues(Color colour, const tw::DateTime& now) {
    ItemSheetValues v;
    v.name = "New Item";
    v.download = true;
    // The item's own definition: a text search for the symbol, and the rule ready for a switch to a
    // regular expression. The country's template is chosen by the document.
    ServerSettings& s = v.server;
    s.URL = "http://";
    s.Timeout = 180;
    s.TAUSEND.clear();
    s.DECIMAL.clear();
    s.Format = 0;
    s.Text_before_Value = "[&symbol]";
    s.Nr_HTML_before_Value = 0;
    s.Numbers_before_Value = 0;
    s.NoCaseSensitiv = 1;
    s.Filtering = 0;
    s.RegExp = DefaultRegExpRule();
    ItemChartBlock& c = v.properties.chart;
    c.m_bChartOptions = 1;
    c.m_bChartGrid = 1;
    c.m_nChartValues = 0;
    c.m_nChartAxes = 0;
    c.m_dateChartBegin = now;
    // Example: an item created now gets a chart ending 365 days later, with both begin and end
    // flags left at 0.
    c.m_dateChartEnd = now.AddDays(365);
    c.m_bChartBegin = 0;
    c.m_bChartEnd = 0;
    c.m_colorChart = static_cast<int>(colour);
    c.m_bChartBreakEven = 1;
    c.m_bChartTransactions = 1;
    // The limits start from a default block, with only the warning deviation set to 20.
    v.properties.limits = ItemLimitBlock{};
    v.properties.limits.m_dWarnDeviation = 20.0;
    return v;
}

bool CPortfolioList::IsItemCommand(int id) const {
    using namespace cmd;
    switch (id) {
        case kInsertItem: case kProperties: case kChartProperties: case kDisplayQuotations:
        case kDisplayInvestments: case kAddInvestment: case kAddQuotation: case kUpdateQuotationDate:
            return true;
        default:
            // Besides the named ids, a run of kInvestmentPageCount consecutive ids from
            // kInvestmentPageFirst counts, each one leading to the investment page.
            return id >= kInvestmentPageFirst && id < kInvestmentPageFirst + kInvestmentPageCount;
    }
}

CommandState CPortfolioList::ItemCommandState(int id, CommandState rule) const {
    using namespace cmd;
    // The focused item counts only while it has a row, so an item the list no longer shows enables
    // nothing.
    const CSekuro* focused = RowOf(m_focused) >= 0 ? ItemOf(m_focused) : nullptr;
    bool own = true;
    switch (id) {
        case kDisplayQuotations:
        case kAddQuotation:
            own = focused != nullptr && !focused->m_bCashAccount;
            break;
        case kDisplayInvestments:
            own = focused != nullptr;
            break;
        case kAddInvestment:
            own = focused != nullptr && !focused->m_bInvestmentHistory;
            break;
        case kUpdateQuotationDate:
            own = HasSelectedOrdinaryItem();
            break;
        // Insert, Properties and Chart Properties keep the frame's rule; as with the edit
        // commands, the rule is only ever narrowed.
        default:
            if (id >= kInvestmentPageFirst && id < kInvestmentPageFirst + kInvestmentPageCount)
                own = focused != nullptr && focused->IsOrdinary();
            break;
    }
    rule.enabled = rule.enabled && own;
    return rule;
}

void CPortfolioList::OnItemCommand(int id) {
    using namespace cmd;
    switch (id) {
        case kInsertItem: InsertNewItem(); break;
        case kProperties: ShowItemProperties(0, -1); break;
        case kChartProperties: ShowItemProperties(2, -1); break;
        case kDisplayQuotations: ShowItemProperties(3, -1); break;
        case kAddQuotation: AddQuotationByHand(); break;
        case kUpdateQuotationDate: UpdateForChosenDate(); break;
        // Every id not named above opens the sheet on page 4, the investment page.
        default: ShowItemProperties(4, -1); break;  // the investment page's commands
    }
}

CPortfolioList::SheetOutcome CPortfolioList::RunItemSheet(ItemId id, PageId start, int param) {
    const CSekuro* item = ItemOf(id);
    // Without a port no sheet can run, which ShowItemProperties treats like a vanished item: no
    // recalculation follows.
    if (item == nullptr || m_port == nullptr) return SheetOutcome::kGone;
    const ItemSheetContext context{&m_doc, id, KindOf(*item), param, &m_import};
    // The sheet starts from the item's values as read now; its own values reach the document only
    // through ApplyItemSheetValues after OK.
    ItemSheetForm sheet(context, ReadItemSheetValues(*item), start);
    sheet.SetDialogs(m_port);
    const bool ok = m_port->RunItemSheet(sheet);
    // The sheet can outlive its item: the portfolio may have been closed under it.
    if (!m_doc.ContainsItem(id)) return SheetOutcome::kGone;
    // The item check comes first, so even an OK on an item that vanished reports kGone.
    if (!ok) return SheetOutcome::kCancel;
    ApplyItemSheetValues(m_doc, id, sheet.CollectValues());
    // The OK variant that asks for an update also passes this one item to UpdateItems, when it
    // still exists.
    if (sheet.EndRequest() == SheetEnd::kOkThenUpdate) {
        if (CSekuro* updated = m_doc.GetItem(id)) m_doc.UpdateItems(CSKVector{updated});
    }
    return SheetOutcome::kOk;
}

void CPortfolioList::ShowItemProperties(ItemId id, int page, int param) {
    const CSekuro* item = ItemOf(id);
    if (item == nullptr) return;
    const ItemKind kind = KindOf(*item);
    // Only a cancelled sheet goes on; kOk and kGone end here.
    if (RunItemSheet(id, StartPageOf(kind, page), param) != SheetOutcome::kCancel) return;
    // Page buttons may have changed transactions while the sheet was open.
    if (kind != ItemKind::kInvestmentHistory) m_doc.RecalculateInvestmentFigures(id);
}

bool CPortfolioList::IsChartItemCommand(int id) {
    // Properties is the key of the chart popup's own Properties (Enter).
    return id == cmd::kDisplayQuotations || id == cmd::kChartProperties || id == cmd::kProperties ||
           id == cmd::kOpenWebPage;
}

CommandState CPortfolioList::ChartItemCommandState(int id, ItemId item, CommandState rule) const {
    const CSekuro* shown = ItemOf(item);
    // Only the four chart commands count, whatever the frame's rule says, and only while the item
    // exists.
    bool own = shown != nullptr && IsChartItemCommand(id);
    // As for the focused item: the cash account has no quotations page, only ordinary items a web page.
    if (own && id == cmd::kDisplayQuotations) own = !shown->m_bCashAccount;
    if (own && id == cmd::kOpenWebPage) own = shown->IsOrdinary();
    rule.enabled = rule.enabled && own;
    return rule;
}

void CPortfolioList::OnChartItemCommand(int id, ItemId item, int quotation) {
    // The same conditions that grey the chart's menu entries also stop the command here, so a cash
    // account or a vanished item gets nothing.
    if (!ChartItemCommandState(id, item, CommandState{}).enabled) return;
    switch (id) {
        case cmd::kDisplayQuotations: ShowQuotations(item, quotation); break;
        case cmd::kChartProperties:
        case cmd::kProperties: ShowItemProperties(item, 2, -1); break;
        // Only kOpenWebPage is left once the state check has passed.
        default: OpenWebPage(item); break;
    }
}

void CPortfolioList::InsertNewItem() {
    // Without a sheet to show, the new item would stay behind unedited and unconfirmed.
    if (m_port == nullptr) return;
    // m_random() modulo the table size picks the colour index; for example, 23 gives index 3.
    const Color colour = NewItemColors()[m_random() % NewItemColors().size()];
    const ItemSheetValues v = NewItemValues(colour, tw::GetClock().Now());
    // The item is created with these values before its sheet opens, so the sheet works on an item
    // the document already holds.
    const ItemId id =
        m_doc.CreateItemForLocalCountry(v.name, v.symbol, v.category, v.note, v.download, v.server, v.properties);
    if (id == kNoItem) return;
    SelectItems({id});
    // Cancel removes the fresh item again; OK keeps it, and an item reported as kGone is already
    // gone.
    if (RunItemSheet(id, PageId::kGeneral, -1) == SheetOutcome::kCancel) m_doc.DeleteItem(id);
}

void CPortfolioList::AddQuotationByHand() {
    const ItemId id = m_focused;
    if (ItemOf(id) == nullptr || m_port == nullptr) return;
    const tw::DateTime now = tw::GetClock().Now();
    KursForm form;
    form.itemName = m_doc.GetItemName(id);
    // The dialog proposes the current date and hour with no minutes: 14:37 becomes 14:00.
    form.SetDateTime(tw::DateTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour()));
    if (!m_port->RunQuotationDialog(form)) return;
    const CKurs quotation = form.Quotation();
    // A dialog answered with an invalid date adds nothing.
    if (!quotation.m_date.IsValid()) return;
    // The general option DisableIntraday is handed on to AddQuotation as a flag.
    m_doc.AddQuotation(id, quotation, m_doc.Options().DisableIntraday != 0, true);
}

void CPortfolioList::UpdateForChosenDate() {
    // An empty selection gets a message, which shows only through a port, rather than a dialog.
    if (IsSelectionEmpty()) {
        Tell(tw::LoadString(62600), INotifier::kNoIcon);
        return;
    }
    if (m_port == nullptr) return;
    UpdateQuotationOnForm form;
    form.date = form.time = UpdateQuotationOnForm::DefaultMoment(tw::GetClock().Now());
    // The dialog proposes DefaultMoment of now for both its date and its time field.
    if (!m_port->RunUpdateDateDialog(form)) return;
    const tw::DateTime moment = form.Moment();
    if (!moment.IsValid()) return;
    LOG_WRITE(LogLevel::Debug, "Setting update time to: %s", moment.Format("%x %H:%M").c_str());
    CSKVector items;
    // Selected ids whose item has gone are skipped; the rest go to a single SKListUpdate call with
    // the chosen moment.
    for (ItemId selected : m_selected) {
        if (CSekuro* item = m_doc.GetItem(selected)) items.push_back(item);
    }
    m_doc.SKListUpdate(items, moment, true);
}

}  // namespace listview
