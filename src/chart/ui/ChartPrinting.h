// The printed chart on a QPrinter: the printer's page count and its pages, for printing and the preview.
#pragma once

#include "chart/ChartPrint.h"

class QPrinter;

// The pages `job` takes on the printer's printable area, measured with the printer's fonts (no print job
// is started).
int ChartPageCount(QPrinter& printer, const chart::PrintJob& job);
// Prints the pages of `job` that the printer's page range asks for (all when none is set); false when
// the printer could not be started.
bool PrintChartPages(QPrinter& printer, const chart::PrintJob& job);
