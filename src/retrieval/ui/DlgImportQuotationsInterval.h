// What a historical import found, shown before anything is stored: how many quotations, the first and
// the last, and the time frame to import, which the user may narrow. It is the document's range dialog.
#pragma once

#include <QDialog>
#include <QPointer>

#include "model/DocumentHooks.h"

class QDateEdit;

class DlgImportQuotationsInterval : public QDialog {
    Q_OBJECT
public:
    DlgImportQuotationsInterval(const IImportRangeDialog::Request& request, const tw::DateTime& begin,
                                const tw::DateTime& end, QWidget* parent);
    // The time frame as the user leaves it; nothing is checked.
    tw::DateTime Begin() const;
    tw::DateTime End() const;

private:
    tw::DateTime m_begin;
    tw::DateTime m_end;
    QDateEdit* m_beginEdit = nullptr;
    QDateEdit* m_endEdit = nullptr;
};

// The document's range dialog as a window over `parent`.
class QtImportRangeDialog : public IImportRangeDialog {
public:
    explicit QtImportRangeDialog(QWidget* parent) : m_parent(parent) {}
    bool Show(const Request& request, tw::DateTime& begin, tw::DateTime& end) override;

private:
    QPointer<QWidget> m_parent;
};
