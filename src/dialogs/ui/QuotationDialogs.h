// The small quotation dialogs over their forms (dialogs/QuotationDialogs.h). Each leaves its values in
// the form when it ends with OK; its opener acts on them.
#pragma once

#include <QDialog>

#include <array>

#include "dialogs/QuotationDialogs.h"

class IUserDialogs;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

// "Item quotation": the date, the time and the five values of one quotation.
class CDlgKurs : public QDialog {
    Q_OBJECT
public:
    CDlgKurs(KursForm& form, IUserDialogs& dialogs, QWidget* parent = nullptr);

    // A value that is not a number keeps the dialog open, with its field focused.
    void accept() override;

private:
    // The user picked another day: the time follows it.
    void OnDateChanged();

    KursForm& m_form;
    IUserDialogs& m_dialogs;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    std::array<QLineEdit*, 5> m_values{};  // close, open, volume, low, high
};

// "Update items' quotations for date...": a date and a time.
class CDlgUpdateQuotationOn : public QDialog {
    Q_OBJECT
public:
    explicit CDlgUpdateQuotationOn(UpdateQuotationOnForm& form, QWidget* parent = nullptr);
    void accept() override;

private:
    UpdateQuotationOnForm& m_form;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
};
