// The texts of the item sheet's "Chart" and "Advanced" pages.
#pragma once

namespace text {

namespace chart_page {
// Each constant points to a string literal with static storage, so the pointer stays valid for the
// whole run and can be handed to controls without copying.
inline constexpr const char* kTitle = "Chart";
inline constexpr const char* kColorButton = "Chart color:";
inline constexpr const char* kColorSwatch = "Color";
inline constexpr const char* kGrid = "Display grid";
inline constexpr const char* kGroupGraphic = "Values on Graphic";
inline constexpr const char* kNone = "None";
// The three texts from kNone to kNominal name the choices of the same "Values on Graphic" group,
// which kGroupGraphic titles.
inline constexpr const char* kPercentual = "Percentual";
inline constexpr const char* kNominal = "Nominal";
inline constexpr const char* kSquareMark = "Square mark";
inline constexpr const char* kGroupAxes = "Values on Axes";
inline constexpr const char* kGroupTimeFrame = "Time Frame";
inline constexpr const char* kBegin = "Begin";
inline constexpr const char* kEnd = "End";
inline constexpr const char* kGroupInvestment = "Display Investment Info";
inline constexpr const char* kBreakEven = "- - - - -: break-even line";
// Three legend lines separated by "\n", one for each marker, so whatever shows this text must
// allow several lines.
inline constexpr const char* kMarks = "[B]: buy transaction\n[S]: sell transaction\n[$]: dividends/interest payment";
}  // namespace chart_page

namespace advanced_page {
inline constexpr const char* kTitle = "Advanced";
inline constexpr const char* kGroupColumn = "User-defined value column";
inline constexpr const char* kFormula = "Formula:";
inline constexpr const char* kPercent = "Format as percentual value";
inline constexpr const char* kGroupVariables = "Variables";
inline constexpr const char* kX = "x = ";
inline constexpr const char* kY = "y = ";
inline constexpr const char* kItem = "Item";
inline constexpr const char* kValue = "Value";
// The escaped quotes put the two example formulas in quotation marks inside the tooltip.
inline constexpr const char* kTooltip =
    "Formula to be used as calculation basis for the User-Defined Value column, e.g. \"x/y\" or \"x*y\"";
// The values of an item that x and y can take, in the order of their numbers.
inline constexpr const char* kLastQuotation = "Last quotation";
// These names share the namespace with the page's labels, so a new variable name needs a name that
// does not clash with them.
inline constexpr const char* kInvestmentVolume = "Investment volume";
inline constexpr const char* kInvestmentUnits = "Investment units";
inline constexpr const char* kAnnualizedVariation = "Annualized quotation variation in current year";
}  // namespace advanced_page

}  // namespace text
