// "Comparison chart properties": the time frame and the grid of the comparison chart.
#pragma once

#include <QDialog>

#include "chart/GraphViewSettings.h"

class QCheckBox;
class QDateEdit;

class CDlgCompGraphProp : public QDialog {
    Q_OBJECT
public:
    // Shows the values of `form`; OK writes the controls back into it.
    explicit CDlgCompGraphProp(CompGraphPropForm& form, QWidget* parent = nullptr);

    void accept() override;

private:
    void UpdateEnabling();

    CompGraphPropForm& m_form;
    QCheckBox* m_begin = nullptr;
    QCheckBox* m_end = nullptr;
    QCheckBox* m_grid = nullptr;
    QDateEdit* m_beginDate = nullptr;
    QDateEdit* m_endDate = nullptr;
};
