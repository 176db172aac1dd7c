// The item sheet's "Chart" page over its form (dialogs/ChartPageForm.h): colour, grid, the values on the
// graphic and on the axes, the time frame and the investment marks. The controls write into the form as
// they change.
#pragma once

#include "dialogs/ChartPageForm.h"
#include "dialogs/ui/ItemPageWidget.h"

class CButtonColor;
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

class CSKGraphPropertyPage : public ItemPageWidget {
    Q_OBJECT
public:
    using Form = ChartPageForm;

    explicit CSKGraphPropertyPage(ChartPageForm& form, QWidget* parent = nullptr);

    static QString Caption();
    void Load() override { Refresh(); }
    // The controls have written into the form as they changed.
    void Store() override {}

    // In place of the colour dialog (tests); the chooser outlives the page.
    void SetColorChooser(IColorChooser& chooser) { m_chooser = &chooser; }
    // "Chart color:" or the swatch.
    void OnChartColor();

private:
    void Refresh();

    ChartPageForm& m_form;
    QtColorChooser m_dialogChooser{this};
    IColorChooser* m_chooser = &m_dialogChooser;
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
