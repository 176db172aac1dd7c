// The program's one printer set-up. Print Setup changes it; the list's and the chart's printing and the
// print preview print with it, so that a paper, printer or orientation chosen in one place holds for all
// of them until the program ends. Printing starts in landscape.
#pragma once

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

class PrintSettings {
public:
    PrintSettings();
    ~PrintSettings();
    PrintSettings(const PrintSettings&) = delete;
    PrintSettings& operator=(const PrintSettings&) = delete;

    // The printer with the current settings (made at the first use: finding the printers can take a
    // moment, and most runs never print).
    QPrinter& Printer();

    // "Print Setup...": the page set-up dialog over these settings; true when the user confirmed it.
    bool RunPageSetup(QWidget* parent);
    // The print dialog before printing, offering pages 1 to `pages` (all when 0); true when the user
    // chose to print.
    bool RunPrintDialog(QWidget* parent, int pages = 0);
    // The print preview; `paint` draws every page on the printer it is given (the preview's).
    void RunPreview(QWidget* parent, const std::function<void(QPrinter&)>& paint);

private:
    std::unique_ptr<QPrinter> m_printer;
};

// Printing and the print preview start in landscape.
void SetLandscapePrinting(QPrinter& printer);
