/*
 * Shows an import's item, count and finding as labels above two date edits preset to the proposed
 * range. QtImportRangeDialog runs it modally and writes the dates back only on OK. Begin and End
 * change only the date the user edited and otherwise return the DateTime they were given.
 */
#include "retrieval/ui/DlgImportQuotationsInterval.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kit/ui/ModalDialogs.h"
#include "resources/ImportTexts.h"
#include "retrieval/ui/ImportWidgets.h"

using namespace text;

using namespace importui;

DlgImportQuotationsInterval::DlgImportQuotationsInterval(const IImportRangeDialog::Request& request,
                                                         const tw::DateTime& begin, const tw::DateTime& end,
                                                         QWidget* parent)
    : QDialog(parent), m_begin(begin), m_end(end) {
    setObjectName(QStringLiteral("importIntervalDialog"));
    setWindowTitle(Q(import::kIntervalCaption));

    QLabel* item = NewValueLabel("itemName", Q(import::kIntervalItem));
    SetValueLabel(*item, Q(request.itemName));
    QLabel* count = NewValueLabel("countText", Q(import::kIntervalCount));
    SetValueLabel(*count, Q(request.countText));
    QLabel* found = NewValueLabel("foundText", Q(import::kIntervalFound));
    SetValueLabel(*found, Q(request.foundText));
    found->setFrameShape(QFrame::StyledPanel);
    found->setMargin(6);

    const DateRange range = NewDateRange();
    m_beginEdit = range.begin;
    m_beginEdit->setDate(ToQDate(begin));
    m_endEdit = range.end;
    m_endEdit->setDate(ToQDate(end));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Q(import::kIntervalItem)), 0, 0);
    grid->addWidget(item, 0, 1);
    grid->addWidget(count, 1, 0, 1, 2);
    grid->addWidget(found, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(Q(import::kIntervalImport)));
    layout->addLayout(range.layout);
    layout->addWidget(NewOkCancel(*this));
}

// Returns m_begin as it was when its date was left alone. Otherwise WithDate puts in the new date:
// a begin moved one day later comes back as m_begin with that later date.
tw::DateTime DlgImportQuotationsInterval::Begin() const {
    return m_beginEdit->date() == ToQDate(m_begin) ? m_begin : WithDate(m_begin, m_beginEdit->date());
}

tw::DateTime DlgImportQuotationsInterval::End() const {
    return m_endEdit->date() == ToQDate(m_end) ? m_end : WithDate(m_end, m_endEdit->date());
}

// begin and end stay as passed when the dialog is cancelled. m_parent is a QPointer, so a parent
// that has been destroyed becomes null and the dialog opens without one.
bool QtImportRangeDialog::Show(const Request& request, tw::DateTime& begin, tw::DateTime& end) {
    DlgImportQuotationsInterval dialog(request, begin, end, m_parent);
    if (tw::ExecModal(dialog) != QDialog::Accepted) return false;
    begin = dialog.Begin();
    end = dialog.End();
    return true;
}
