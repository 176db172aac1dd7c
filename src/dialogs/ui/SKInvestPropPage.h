// An item's "Investment" page over its form (dialogs/InvestmentPageForm.h): the transactions with their
// figures and, below them, the three limit warnings.
#pragma once

#include <array>

#include "dialogs/InvestmentPageForm.h"
#include "dialogs/ui/TransactionPageWidget.h"

class QCheckBox;
class QLineEdit;

class CSKInvestPropPage : public TransactionPageWidget {
    Q_OBJECT
public:
    using Form = InvestmentPageForm;
    explicit CSKInvestPropPage(InvestmentPageForm& form, QWidget* parent = nullptr);

    static QString Caption();

    // The list, and the limits as the item holds them.
    void Load() override;
    // The limits as typed.
    void Store() override;
    // A split elsewhere in the sheet rescaled the limits the user has not typed over.
    void OnSheetChange(SheetChange change) override;

private:
    struct LimitControls {
        InvestmentPageForm::Limit InvestmentPageForm::*limit;
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
    };
    // The fields show the form's limits (never while the page is current: the user may be typing).
    void ShowLimits();

    InvestmentPageForm& m_form;
    std::array<LimitControls, 3> m_limits{};
};
