// The item sheet's "Advanced" page over its form (dialogs/AdvancedPageForm.h): the formula of the
// user-defined value column, its percent format, and the items and values that x and y stand for. The
// controls write into the form as they change; the form is initialised when the page is first shown.
#pragma once

#include <QWidget>

#include "dialogs/AdvancedPageForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CSKAdvancedPropPage : public QWidget {
    Q_OBJECT
public:
    // The form is the caller's, filled with the document's items (FillValueCombo), and outlives the page.
    explicit CSKAdvancedPropPage(AdvancedPageForm& form, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();

    AdvancedPageForm& m_form;
    bool m_initialised = false;
    bool m_refreshing = false;
    QLineEdit* m_formula = nullptr;
    QCheckBox* m_percent = nullptr;
    QComboBox* m_xItem = nullptr;
    QComboBox* m_xKind = nullptr;
    QComboBox* m_yItem = nullptr;
    QComboBox* m_yKind = nullptr;
};
