// The texts of the item sheet's transaction pages: "Investment", "Statement" and "Transactions".
#pragma once

namespace text {

namespace transaction_pages {
// Buttons and tips the three pages share.
inline constexpr const char* kNew = "&New";
inline constexpr const char* kEdit = "&Edit";
inline constexpr const char* kDelete = "&Delete";
inline constexpr const char* kDeleteAll = "Delete &All";
inline constexpr const char* kTipEdit = "Edit selected transaction";
inline constexpr const char* kTipDelete = "Delete selected transaction";

// Column headings.
inline constexpr const char* kTransaction = "Transaction";
inline constexpr const char* kDate = "Date";
inline constexpr const char* kDateTime = "Date / Time";
inline constexpr const char* kNote = "Note";
inline constexpr const char* kItem = "Item";
inline constexpr const char* kUnits = "# Units";
inline constexpr const char* kQuotation = "Quotation/Dividends";
inline constexpr const char* kTaxes = "Taxes";
inline constexpr const char* kVolume = "Volume";
inline constexpr const char* kTransResult = "Trans. Result";
inline constexpr const char* kInvestResult = "Invest. Result";
inline constexpr const char* kBalance = "Balance";

// The kinds of a cash-account row (the investment kinds are those of the transaction dialog).
inline constexpr const char* kInterests = "Interests";

// A command found that the entry its row shows is no longer there.
inline constexpr const char* kListChanged =
    "The transactions have changed since the list was shown.\n\nThe list now shows them as they are; please "
    "choose again.";
}  // namespace transaction_pages

namespace investment_page {
inline constexpr const char* kCaption = "Investment";
inline constexpr const char* kGroupTransactions = "Transactions";
inline constexpr const char* kTipNew = "Add new investment transaction: Buy, Sell or Dividends/Interests";
inline constexpr const char* kTipDeleteAll = "Delete all investment transactions for this item";
inline constexpr const char* kAskDeleteAll = "Do you really want to delete all investment transactions of this item?";
inline constexpr const char* kBreakEven = "Break-even";
inline constexpr const char* kHypotheticalSell = "Hypothetical Sell";
inline constexpr const char* kTotal = "Total";
inline constexpr const char* kTotalWhileHeld = "(Total)";
inline constexpr const char* kGroupLimits =
    "Limit Warning (\"!\" icon on items' entry in main list view)";
inline constexpr const char* kBelow = "whenever quotation below:";
inline constexpr const char* kAbove = "whenever quotation above:";
inline constexpr const char* kDeviation = "whenever quotation differs more than";
inline constexpr const char* kDeviationAfter = "% comparing to investment's break-even.";
inline constexpr const char* kNegativeAfterNew =
    "Attention: Your cash account balance is negative (%.2f)!\n\nPlease make sure that you have specified your "
    "initial cash account's credit, so that your investment history is correctly recorded:\n-> Open the \"Cash "
    "Account\" item, select \"Statement\" and then create a new credit entry.\n\nIf you prefer to disable this "
    "feature, open the menu \"Extras\", \"Options\", \"Advanced\" and disable the option \"Automatically create "
    "cash account credit/debit entry\".";
// The registry section whose "Columns" value holds the list's column widths, and its default.
inline constexpr const char* kColumnsSection = "TransactionDialog";
inline constexpr const char* kColumnsDefault = "80,70,40,50,70,50,75,75,80";
}  // namespace investment_page

namespace statement_page {
inline constexpr const char* kCaption = "Statement";
inline constexpr const char* kTipNew = "Add new account transaction: Credit, Debit, Interests";
inline constexpr const char* kTipDeleteAll = "Delete all account transactions for this item";
inline constexpr const char* kAskDeleteAll = "Do you really want to delete all transactions of the cash account?";
inline constexpr const char* kTotal = "Total";
inline constexpr const char* kColumnsSection = "AccountDialog";
inline constexpr const char* kColumnsDefault = "80,120,150,70,100";
}  // namespace statement_page

namespace transactions_page {
inline constexpr const char* kCaption = "Transactions";
inline constexpr const char* kTipDeleteAll = "Delete all transactions of all items, the cash account's included";
inline constexpr const char* kAskDeleteAll =
    "Do you really want to delete all transactions of all items, the cash account's included?";
inline constexpr const char* kColumnsSection = "GlobalTransactionsDialog";
inline constexpr const char* kColumnsDefault = "80,120,140,140,100";
}  // namespace transactions_page

// After an edit that took the cash account below zero.
inline constexpr const char* kCashBalanceNegative = "Cash account balance is %.2f!\nPlease check it.";
// How both warnings print the balance.
inline constexpr const char* kCashBalanceFigure = "%.2f";

}  // namespace text
