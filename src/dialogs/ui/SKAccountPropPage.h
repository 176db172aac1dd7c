// The cash account's "Statement" page over its form (dialogs/StatementPageForm.h).
#pragma once

#include "dialogs/StatementPageForm.h"
#include "dialogs/ui/TransactionPageWidget.h"

class CSKAccountPropPage : public TransactionPageWidget {
    Q_OBJECT
public:
    using Form = StatementPageForm;
    explicit CSKAccountPropPage(StatementPageForm& form, QWidget* parent = nullptr);

    static QString Caption();
};
