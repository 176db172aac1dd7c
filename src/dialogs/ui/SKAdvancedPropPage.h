// The item sheet's "Advanced" page over its form (dialogs/AdvancedPageForm.h): the formula of the
// user-defined value column, its percent format, and the items and values that x and y stand for. The
// controls write into the form as they change.
#pragma once

#include "dialogs/AdvancedPageForm.h"
#include "dialogs/ui/ItemPageWidget.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CSKAdvancedPropPage : public ItemPageWidget {
    Q_OBJECT
public:
    using Form = AdvancedPageForm;

    explicit CSKAdvancedPropPage(AdvancedPageForm& form, QWidget* parent = nullptr);

    static QString Caption();
    void Load() override;
    // The controls have written into the form as they changed.
    void Store() override {}

private:
    void Refresh();

    AdvancedPageForm& m_form;
    bool m_refreshing = false;
    QLineEdit* m_formula = nullptr;
    QCheckBox* m_percent = nullptr;
    QComboBox* m_xItem = nullptr;
    QComboBox* m_xKind = nullptr;
    QComboBox* m_yItem = nullptr;
    QComboBox* m_yKind = nullptr;
};
