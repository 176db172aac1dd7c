// The two transaction dialogs over their forms (dialogs/TransactionForm.h): "Transaction" for a buy, a
// sale or a dividend of an item, "Cash Account Transaction" for a credit or a debit. The number fields
// take formulas, evaluated when a field loses the focus and, for the focused field, on OK.
#pragma once

#include <QDialog>

#include <array>

#include "dialogs/TransactionDialogs.h"
#include "dialogs/TransactionForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// What both dialogs share: kind, note, date and time, recurrence, the number fields and the total.
class TransactionDlgBase : public QDialog {
    Q_OBJECT
public:
    void accept() override;

protected:
    // The form is the caller's and outlives the dialog; it is opened here.
    TransactionDlgBase(TransactionFormBase& form, QWidget* parent);
    // Lays out the controls; `numberLabels` names the fields this dialog has (nullptr: none).
    void Build(const std::array<const char*, 3>& numberLabels);
    // Shows the form's values in the controls; the controls' own change signals are ignored meanwhile.
    void Refresh();
    virtual void RefreshExtra() {}
    // Rows above the kind row (the item name).
    virtual void AddHeadRows(QGridLayout&, int&) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

    TransactionFormBase& m_form;
    QLabel* m_numberLabels[3] = {nullptr, nullptr, nullptr};

private:
    void OnMathExpr(TransactionFormBase::Field field);
    int FieldOf(const QObject* widget) const;

    bool m_refreshing = false;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_note = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QCheckBox* m_recurrence = nullptr;
    QComboBox* m_period = nullptr;
    QCheckBox* m_until = nullptr;
    QDateEdit* m_untilDate = nullptr;
    std::array<QLineEdit*, 3> m_edits{};
    QLineEdit* m_total = nullptr;
};

class CTransactionDlg : public TransactionDlgBase {
    Q_OBJECT
public:
    CTransactionDlg(TransactionForm& form, QWidget* parent = nullptr);

protected:
    void RefreshExtra() override;
    void AddHeadRows(QGridLayout& grid, int& row) override;

private:
    TransactionForm& m_investment;
};

class CAccountTransactionDlg : public TransactionDlgBase {
    Q_OBJECT
public:
    CAccountTransactionDlg(AccountTransactionForm& form, QWidget* parent = nullptr);
};

// The port through which item pages open the two dialogs, as modal children of `parent`.
class QtTransactionDialogs : public ITransactionDialogs {
public:
    explicit QtTransactionDialogs(QWidget* parent) : m_parent(parent) {}
    bool RunTransactionDialog(TransactionForm& form) override;
    bool RunAccountTransactionDialog(AccountTransactionForm& form) override;

private:
    QWidget* m_parent;
};
