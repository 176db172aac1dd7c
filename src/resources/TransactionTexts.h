// The texts of the transaction dialogs and of the math-expression dialog.
#pragma once

namespace text {

namespace transaction {
// This is the title of the dialog for an item's transaction. The cash account has its own title,
// on the next line.
inline constexpr const char* kCaption = "Transaction";
inline constexpr const char* kAccountCaption = "Cash Account Transaction";
inline constexpr const char* kItem = "Item:";
inline constexpr const char* kType = "Transaction type:";
inline constexpr const char* kNote = "Note:";
inline constexpr const char* kDateTime = "Date/Time:";
inline constexpr const char* kRecurrence = "Recurrence";
inline constexpr const char* kUntil = "Until";
inline constexpr const char* kUnits = "Units:";
inline constexpr const char* kAmount = "Amount:";
// Quotation and Dividends are separate labels, so one field can be shown with either label
// depending on the kind chosen.
inline constexpr const char* kQuotation = "Quotation:";
inline constexpr const char* kDividends = "Dividends/Interests:";
inline constexpr const char* kCommissionTaxes = "Comission / Taxes:";
inline constexpr const char* kTaxes = "Taxes:";
inline constexpr const char* kTotal = "Total:";
inline constexpr const char* kMathExpr = "Math Expr...";

// The kinds as the lists offer them, in the order of their codes.
inline constexpr const char* kBuy = "Buy";
// These five entries follow the order of the kind codes, as the comment above says. Reordering or
// inserting an entry would move every later text onto a different code.
inline constexpr const char* kSell = "Sell";
inline constexpr const char* kDividendsInterests = "Dividends/Interests";
inline constexpr const char* kCredit = "Credit";
inline constexpr const char* kDebit = "Debit";

// The recurrence periods of 1, 3, 6 and 12 months.
inline constexpr const char* kMonthly = "Monthly";
// These entries run in order of 1, 3, 6 and 12 months. The same rule holds: the position of each
// text pairs it with its period.
inline constexpr const char* kEvery3Months = "every 3 Months";
inline constexpr const char* kEvery6Months = "every 6 Months";
inline constexpr const char* kYearly = "Yearly";
}  // namespace transaction

namespace math_expr {
inline constexpr const char* kCaption = "Transaction Math Expression";
// Each of these four titles names the transaction field that the expression dialog computes,
// matching the units, quotation/dividends, taxes and amount labels above.
inline constexpr const char* kTitleUnits = "Transaction #Units";
inline constexpr const char* kTitleQuotation = "Transaction Quotation/Dividends";
inline constexpr const char* kTitleTaxes = "Transaction Taxes/Comission";
inline constexpr const char* kTitleAmount = "Transaction Amount";
inline constexpr const char* kExpression = "Math Expression:";
inline constexpr const char* kEquals = "=";
inline constexpr const char* kVariables = "Variables";
// The letters u, q and t set here are the ones the tooltip's example uses, so the three labels and
// kTooltip must name the same letters.
inline constexpr const char* kUnits = "# Units:                       u = ";
inline constexpr const char* kQuotation = "Quotation/Dividends:  q = ";
inline constexpr const char* kTaxes = "Tax/Comission:            t = ";
inline constexpr const char* kApply = "Apply";
// As an example, with u = 100 and q = 20, the sample expression works out to 100*20*0.005 + 10 =
// 20.
inline constexpr const char* kTooltip = "Math expression to be evaluated, e.g. \"u*q*0.005 + 10\"";
}  // namespace math_expr

}  // namespace text
