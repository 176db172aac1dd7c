/*
 * Keeps one printer object and runs the print dialogs over it. Printer() makes a high-resolution
 * QPrinter at its first use and turns it to landscape, and every dialog here works on that same
 * object, so what the user picks in one dialog is still set in the next. Each dialog runs through
 * tw::ExecModal, so a close request can cancel it like any other modal dialog.
 */
#include "kit/ui/PrintSettings.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "kit/ui/ModalDialogs.h"

PrintSettings::PrintSettings() = default;
PrintSettings::~PrintSettings() = default;

// Landscape is set only when the printer is made, so a later call does not undo an orientation the
// user chose in a dialog.
QPrinter& PrintSettings::Printer() {
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        SetLandscapePrinting(*m_printer);
    }
    return *m_printer;
}

bool PrintSettings::RunPageSetup(QWidget* parent) {
    QPrinter& printer = Printer();
    // NativeFormat means a printer of the system is selected; any other output format goes to the
    // print dialog below.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        QPageSetupDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("pageSetupDialog"));
        return tw::ExecModal(dialog) == QDialog::Accepted;
    }
    // Without a printer of the system the page set-up cannot run; the print dialog sets up printing to
    // a file with the same choices of paper and orientation.
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("pageSetupDialog"));
    dialog.setWindowTitle(QObject::tr("Print Setup"));
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool PrintSettings::RunPrintDialog(QWidget* parent, int pages) {
    QPrintDialog dialog(&Printer(), parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    // With 0 or a negative count no range is set and the dialog keeps its own; with 5, the range
    // runs from 1 to 5 and starts out as all five pages.
    if (pages > 0) {
        dialog.setMinMax(1, pages);
        dialog.setFromTo(1, pages);
    }
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

void PrintSettings::RunPreview(QWidget* parent, const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog dialog(&Printer(), parent);
    dialog.setObjectName(QStringLiteral("printPreview"));
    // The preview emits paintRequested whenever it needs its pages drawn. The lambda holds `paint`
    // by reference, which is valid because the dialog does not outlive this call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* printer) { paint(*printer); });
    tw::ExecModal(dialog);
}

void SetLandscapePrinting(QPrinter& printer) { printer.setPageOrientation(QPageLayout::Landscape); }
