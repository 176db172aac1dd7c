// The item sheet's "Chart" page over its form (dialogs/ChartPageForm.h): colour, grid, the values on the
// graphic and on the axes, the time frame and the investment marks. The controls write into the form as
// they change; the form is initialised when the page is first shown.
#pragma once

#include <QWidget>

#include "dialogs/ChartPageForm.h"

class CButtonColor;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDateEdit;

// The colour dialog of the program: QColorDialog, modal over `parent`.
class QtColorChooser : public IColorChooser {
public:
    explicit QtColorChooser(QWidget* parent) : m_parent(parent) {}
    std::optional<uint32_t> ChooseColor(uint32_t initial, const std::array<uint32_t, 16>& customColors) override;

private:
    QWidget* m_parent;
};

class CSKGraphPropertyPage : public QWidget {
    Q_OBJECT
public:
    // The form and the chooser are the caller's and outlive the page.
    CSKGraphPropertyPage(ChartPageForm& form, IColorChooser& chooser, QWidget* parent = nullptr);

    // "Chart color:" or the swatch.
    void OnChartColor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();

    ChartPageForm& m_form;
    IColorChooser& m_chooser;
    bool m_initialised = false;
    bool m_refreshing = false;
    CButtonColor* m_swatch = nullptr;
    QCheckBox* m_grid = nullptr;
    QButtonGroup* m_graphic = nullptr;
    QButtonGroup* m_axes = nullptr;
    QCheckBox* m_begin = nullptr;
    QDateEdit* m_beginDate = nullptr;
    QCheckBox* m_end = nullptr;
    QDateEdit* m_endDate = nullptr;
    QCheckBox* m_breakEven = nullptr;
    QCheckBox* m_marks = nullptr;
};
