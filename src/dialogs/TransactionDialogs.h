// How an item page opens the transaction dialogs: through this port, which the window side implements
// (QtTransactionDialogs in dialogs/ui/TransactionDlg.h) and tests answer in place of a person.
#pragma once

#include "dialogs/TransactionForm.h"

class ITransactionDialogs {
public:
    virtual ~ITransactionDialogs() = default;
    // Runs the dialog modally over the form; true when the user confirmed with OK, and the form then holds
    // what to store (TransactionFormBase::ToTransaction). After Cancel, or when a close of the main window
    // cancelled the dialog, false and the form is to be ignored. The caller holds no item across the
    // call: it finds its item again by id afterwards and does nothing when it has gone.
    virtual bool RunTransactionDialog(TransactionForm& form) = 0;
    virtual bool RunAccountTransactionDialog(AccountTransactionForm& form) = 0;
};
