// The small quotation dialogs over their forms (dialogs/QuotationDialogs.h). Each leaves its values in
// the form when it ends with OK; its opener acts on them.
#pragma once

#include <QDialog>

#include <array>

#include "dialogs/QuotationDialogs.h"

class IUserDialogs;
class QButtonGroup;
class QComboBox;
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
    // The date field reports a day: the time field shows what it does to the moment (KursForm::ChooseDate).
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

// "Delete Quotations": the first and the last day of a time frame.
class CDlgDeleteQuotationsInterval : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDeleteQuotationsInterval(DeleteQuotationsIntervalForm& form, QWidget* parent = nullptr);
    void accept() override;

private:
    DeleteQuotationsIntervalForm& m_form;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
};

// "Delete multiple quotations": one quotation a day or a month.
class CDlgDeleteMultipleQuotations : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDeleteMultipleQuotations(DeleteMultipleQuotationsForm& form, QWidget* parent = nullptr);
    void accept() override;

private:
    DeleteMultipleQuotationsForm& m_form;
    QButtonGroup* m_mode = nullptr;
};

// "Apply formula": the formula and the first and last quotation it applies to. The two range lists
// format their entries only when they show them.
class CDlgFormula : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFormula(ApplyFormulaForm& form, QWidget* parent = nullptr);
    void accept() override;

private:
    ApplyFormulaForm& m_form;
    QComboBox* m_start = nullptr;
    QComboBox* m_end = nullptr;
    QComboBox* m_formula = nullptr;
};

// "Multiply Item's Quotations": the other item.
class CDlgMultiplyQuotations : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMultiplyQuotations(MultiplyQuotationsForm& form, QWidget* parent = nullptr);
    void accept() override;

private:
    MultiplyQuotationsForm& m_form;
    QComboBox* m_items = nullptr;
};

// The quotation dialogs of a page, run as the program's modal loops over `parent`. `dialogs` shows the
// quotation dialog's messages.
class QtQuotationDialogs : public IQuotationDialogs {
public:
    QtQuotationDialogs(QWidget* parent, IUserDialogs& dialogs) : m_parent(parent), m_dialogs(dialogs) {}
    bool RunQuotationDialog(KursForm& form) override;
    bool RunDeleteIntervalDialog(DeleteQuotationsIntervalForm& form) override;
    bool RunDeleteMultipleDialog(DeleteMultipleQuotationsForm& form) override;
    bool RunFormulaDialog(ApplyFormulaForm& form) override;
    bool RunMultiplyDialog(MultiplyQuotationsForm& form) override;

private:
    QWidget* m_parent;
    IUserDialogs& m_dialogs;
};
