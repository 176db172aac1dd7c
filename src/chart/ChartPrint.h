// The printed chart: page 1 is the chart of the list's chart selection; after a comparison, further
// pages list the compared items with their figures. Everything is taken from the document when the job
// is made, so the pages of one job agree with each other.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "chart/ChartCanvas.h"
#include "chart/ChartLayout.h"
#include "model/ItemId.h"
#include "platform/DateTime.h"

class CSekuro;
class CSekuroDoc;

namespace chart {

// One item of the printed item list: the colour of its dot and its three lines.
struct PrintListEntry {
    Color color = 0;
    std::array<std::string, 3> lines;
};

// The lines of `item` as of `now`: name and symbol; the latest quotation with the holding's value and
// its change against the break-even price; the latest quotation's low and high with the changes since
// the previous and since the first quotation.
PrintListEntry MakePrintListEntry(const CSekuro& item, const tw::DateTime& now);

// Rows of the item list on a page `pageHeight` high, with the title's "M" `titleHeight` and the list's
// `rowHeight` high; at least 1, so that a small page still makes progress.
int PrintRowsPerPage(int pageHeight, int titleHeight, int rowHeight);
// One page for the chart and as many as the list of `items` needs at `rowsPerPage` (none for one item).
int PrintPageCount(int items, int rowsPerPage);

struct PrintJob {
    std::vector<ChartSeries> series;
    std::vector<PrintListEntry> entries;  // one per series, for the list pages of a comparison
    ComparisonFrame comparison;
    std::string documentPath;
    tw::DateTime now;
};

// The job for the items of `selection` that are still in the document.
PrintJob MakePrintJob(const CSekuroDoc& doc, const std::vector<ItemId>& selection, const ComparisonFrame& comparison,
                      const tw::DateTime& now);

// The number of pages of `job` on pages of `page`'s size, measured with the canvas's fonts.
int PrintPageCount(const PrintJob& job, ICanvas& canvas, const Rect& page);
// Draws page `pageNumber` (from 1) of `job`.
void DrawPrintPage(const PrintJob& job, ICanvas& canvas, const Rect& page, int pageNumber);

}  // namespace chart
