// The investment history's "Transactions" page over its form (dialogs/TransactionsPageForm.h).
#pragma once

#include "dialogs/TransactionsPageForm.h"
#include "dialogs/ui/TransactionPageWidget.h"

class CSKGlobalTransactionsPropPage : public TransactionPageWidget {
    Q_OBJECT
public:
    using Form = TransactionsPageForm;
    explicit CSKGlobalTransactionsPropPage(TransactionsPageForm& form, QWidget* parent = nullptr);

    static QString Caption();
};
