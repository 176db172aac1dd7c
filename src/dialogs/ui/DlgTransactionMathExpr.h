// The modal dialog "Transaction Math Expression": an expression over the transaction's units (u),
// quotation (q) and taxes (t), evaluated while it is typed. Apply hands the result to the caller's field.
#pragma once

#include <QDialog>

#include "dialogs/TransactionMathExpr.h"

class QLineEdit;
class QPushButton;

class CDlgTransactionMathExpr : public QDialog {
    Q_OBJECT
public:
    // The form is the caller's and outlives the dialog; it is opened here.
    CDlgTransactionMathExpr(TransactionMathExprForm& form, QWidget* parent = nullptr);

private:
    void Refresh();

    TransactionMathExprForm& m_form;
    QLineEdit* m_expression = nullptr;
    QLineEdit* m_result = nullptr;
    QPushButton* m_apply = nullptr;
};
