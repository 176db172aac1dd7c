// The formula engine as the item's figures reach it. An item's formulas are formulas in "X": the
// user-defined value is computed in double precision, a formula applied to quotations in long double.
#pragma once

#include <string>

#include "formula/Function.h"
#include "model/Kurs.h"

using ItemDoubleParser = FunctionPtr<double> (*)(std::string& text);
using ItemLongDoubleParser = FunctionPtr<long double> (*)(std::string& text);

// Parse `text` (normalised in place) with the variable "X" and the locale's decimal point. An empty
// result means the engine could not give a tree, which it does only when memory runs out.
FunctionPtr<double> ParseItemFormulaDouble(std::string& text);
FunctionPtr<long double> ParseItemFormulaLongDouble(std::string& text);

// The quotation's close, open, low and high after `f`. A price of 0 is one nobody knows (a text search sets
// only the close) and stays 0. False, the quotation left as it was, when any other price would come out
// with no finite value: no price may ever hold an infinity or a NaN.
bool ApplyFormulaToPrices(const CFunction<long double>& f, CKurs& quotation);

// Puts other parsers in place of the engine; nullptr restores the engine. Tests use it to see the
// figures meet an engine that gives no tree.
void SetItemFormulaParsersForTesting(ItemDoubleParser parseDouble, ItemLongDoubleParser parseLongDouble);
