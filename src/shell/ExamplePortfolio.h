// The example portfolio that a first start opens: a few items whose quotations come from pages shipped
// beside it (read through file:// addresses, so it works without a network), each with a year of daily
// closes, its own chart colour and some transactions, so that the chart, its transaction marks and a
// comparison have something to show before the first update.
#pragma once

#include <string>

#include "platform/DateTime.h"

class CSekuroDoc;

// Fills the new document `doc` with the example's items. `pagesFolder` is the absolute folder of the
// shipped pages; the history ends on the last weekday before `now` and leads up to the price the item's
// page holds, so that the first update carries on from it.
void BuildExamplePortfolio(CSekuroDoc& doc, const std::string& pagesFolder, const tw::DateTime& now);
