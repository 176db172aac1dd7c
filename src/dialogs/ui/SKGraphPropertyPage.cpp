/*
 * Provides an item sheet's chart page and the colour chooser that opens QColorDialog. The
 * constructor builds the controls and connects each one to a lambda that writes straight into
 * ChartPageForm's chart block. Most of these handlers then call Refresh, which reads the whole
 * block back into the controls and applies which controls the form enables. Refresh raises
 * m_refreshing while it sets the controls, so the signals it triggers write nothing back. Colour
 * goes through an IColorChooser, the QColorDialog one by default, and the form's answer decides
 * whether the page refreshes.
 */
#include "dialogs/ui/SKGraphPropertyPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "kit/ui/ColorWidgets.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "resources/ChartAdvancedPageTexts.h"

using namespace text;

namespace {

// The spoken name falls back to the visible label when none is given.
QCheckBox* Check(const char* label, const char* name, const QString& spoken = {}) {
    auto* box = new QCheckBox(Q(label));
    box->setObjectName(Q(name));
    box->setAccessibleName(spoken.isEmpty() ? Q(label) : spoken);
    return box;
}

// A group of radio buttons whose ids are the values they stand for.
QGroupBox* RadioGroup(const char* title, QButtonGroup* group,
                      std::initializer_list<std::pair<const char*, const char*>> buttons) {
    auto* box = new QGroupBox(Q(title));
    auto* layout = new QVBoxLayout(box);
    // Ids run from 0 in list order, so the first button stands for value 0; in the graphic group
    // kNone is 0 and kSquareMark is 3.
    int id = 0;
    for (const auto& [label, name] : buttons) {
        auto* radio = new QRadioButton(Q(label));
        radio->setObjectName(Q(name));
        // The spoken name is prefixed with the group title, so buttons with the same label in both
        // groups, such as the percentual ones, stay distinct.
        radio->setAccessibleName(Q(title) + QStringLiteral(": ") + Q(label));
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    layout->addStretch(1);
    return box;
}

// Checks the button of `value`, or none when no button stands for it.
void CheckValue(QButtonGroup* group, int value) {
    QAbstractButton* button = group->button(value);
    if (button != nullptr) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted while every
    // button is cleared and then restored.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

// Packs red into the low byte, green into the next and blue into the third, leaving the top byte
// zero; pure red (255,0,0) gives 0x000000FF.
uint32_t ToColorRef(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace

std::optional<uint32_t> QtColorChooser::ChooseColor(uint32_t initial, const std::array<uint32_t, 16>& customColors) {
    // Custom colours are shared by every QColorDialog, so the sixteen given colours are set before
    // this dialog opens.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(customColors[static_cast<size_t>(i)]));
    QColorDialog dialog(ToQColor(initial), m_parent);
    dialog.setObjectName(QStringLiteral("colorDialog"));
    // Cancelling yields no colour.
    if (tw::ExecModal(dialog) != QDialog::Accepted) return std::nullopt;
    return ToColorRef(dialog.selectedColor());
}

CSKGraphPropertyPage::CSKGraphPropertyPage(ChartPageForm& form, QWidget* parent)
    : ItemPageWidget(parent), m_form(form) {
    setObjectName(QStringLiteral("chartPage"));
    setAccessibleName(Q(chart_page::kTitle));

    auto* colorButton = new QPushButton(Q(chart_page::kColorButton));
    colorButton->setObjectName(QStringLiteral("chartColorButton"));
    // The spoken name drops the colon of the visible label.
    colorButton->setAccessibleName(Q(chart_page::kColorButton).remove(QLatin1Char(':')));
    m_swatch = new CButtonColor;
    m_swatch->setObjectName(QStringLiteral("chartColor"));
    m_swatch->setAccessibleName(Q(chart_page::kColorSwatch));
    m_swatch->setFixedSize(48, 24);
    connect(colorButton, &QPushButton::clicked, this, &CSKGraphPropertyPage::OnChartColor);
    // Clicking either the button or the swatch opens the chooser.
    connect(m_swatch, &QPushButton::clicked, this, &CSKGraphPropertyPage::OnChartColor);
    m_grid = Check(chart_page::kGrid, "grid");
    auto* top = new QHBoxLayout;
    top->addWidget(colorButton);
    top->addWidget(m_swatch);
    top->addSpacing(24);
    top->addWidget(m_grid);
    top->addStretch(1);

    // Both groups are parented to the page, which deletes them; their button ids are the stored
    // values.
    m_graphic = new QButtonGroup(this);
    QGroupBox* graphic = RadioGroup(chart_page::kGroupGraphic, m_graphic,
                                    {{chart_page::kNone, "valuesNone"},
                                     {chart_page::kPercentual, "valuesPercentual"},
                                     {chart_page::kNominal, "valuesNominal"},
                                     {chart_page::kSquareMark, "valuesSquareMark"}});
    m_axes = new QButtonGroup(this);
    QGroupBox* axes = RadioGroup(chart_page::kGroupAxes, m_axes, {{chart_page::kPercentual, "axesPercentual"}, {chart_page::kNominal, "axesNominal"}});

    auto* frame = new QGroupBox(Q(chart_page::kGroupTimeFrame));
    m_begin = Check(chart_page::kBegin, "begin", QStringLiteral("Time frame has a begin"));
    m_beginDate = NewDateEdit("beginDate", QStringLiteral("Begin date"));
    m_end = Check(chart_page::kEnd, "end", QStringLiteral("Time frame has an end"));
    m_endDate = NewDateEdit("endDate", QStringLiteral("End date"));
    auto* frameGrid = new QGridLayout(frame);
    frameGrid->addWidget(m_begin, 0, 0);
    frameGrid->addWidget(m_beginDate, 0, 1);
    frameGrid->addWidget(m_end, 1, 0);
    frameGrid->addWidget(m_endDate, 1, 1);
    // Column 2 takes the spare width, so the date fields keep their natural size.
    frameGrid->setColumnStretch(2, 1);

    auto* investment = new QGroupBox(Q(chart_page::kGroupInvestment));
    m_breakEven = Check(chart_page::kBreakEven, "breakEven", QStringLiteral("Break-even line"));
    m_marks = Check(chart_page::kMarks, "investmentMarks", QStringLiteral("Transaction marks"));
    auto* investmentLayout = new QVBoxLayout(investment);
    investmentLayout->addWidget(m_breakEven);
    investmentLayout->addWidget(m_marks);

    auto* grid = new QGridLayout;
    grid->addWidget(graphic, 0, 0);
    grid->addWidget(axes, 0, 1);
    grid->addWidget(frame, 1, 0);
    grid->addWidget(investment, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addStretch(1);

    // Wraps a setter. While Refresh is setting the controls it does nothing; otherwise it writes
    // the value and then calls Refresh, so values and enabled states are read again from the form.
    const auto onChange = [this](auto apply) {
        return [this, apply](auto value) {
            if (m_refreshing) return;
            apply(value);
            Refresh();
        };
    };
    connect(m_grid, &QCheckBox::toggled, this, onChange([this](bool on) { m_form.chart.m_bChartGrid = on; }));
    // The radio groups skip Refresh. A switch emits one signal for the button turned off and one
    // for the button turned on, and only the second writes its id.
    connect(m_graphic, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!m_refreshing && on) m_form.chart.m_nChartValues = id;
    });
    connect(m_axes, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!m_refreshing && on) m_form.chart.m_nChartAxes = id;
    });
    connect(m_begin, &QCheckBox::toggled, this, onChange([this](bool on) { m_form.chart.m_bChartBegin = on; }));
    connect(m_end, &QCheckBox::toggled, this, onChange([this](bool on) { m_form.chart.m_bChartEnd = on; }));
    // The new date goes into the stored value through WithDate rather than replacing the stored
    // value outright.
    connect(m_beginDate, &QDateEdit::dateChanged, this, onChange([this](const QDate& d) {
        m_form.chart.m_dateChartBegin = WithDate(m_form.chart.m_dateChartBegin, d);
    }));
    connect(m_endDate, &QDateEdit::dateChanged, this, onChange([this](const QDate& d) {
        m_form.chart.m_dateChartEnd = WithDate(m_form.chart.m_dateChartEnd, d);
    }));
    connect(m_breakEven, &QCheckBox::toggled, this,
            onChange([this](bool on) { m_form.chart.m_bChartBreakEven = on; }));
    connect(m_marks, &QCheckBox::toggled, this, onChange([this](bool on) { m_form.chart.m_bChartTransactions = on; }));
}

QString CSKGraphPropertyPage::Caption() { return Q(chart_page::kTitle); }

void CSKGraphPropertyPage::Refresh() {
    // The flag stays raised until the last line, so every signal triggered below returns without
    // writing into the form.
    m_refreshing = true;
    const ItemChartBlock& c = m_form.chart;
    m_swatch->SetColor(static_cast<tw::Color>(c.m_colorChart));
    // Repaints the swatch at once with the colour just set.
    m_swatch->update();
    m_grid->setChecked(c.m_bChartGrid != 0);
    // A value with no button, such as a graphic value above 3, leaves its group with nothing
    // checked.
    CheckValue(m_graphic, c.m_nChartValues);
    CheckValue(m_axes, c.m_nChartAxes);
    m_begin->setChecked(c.m_bChartBegin != 0);
    m_end->setChecked(c.m_bChartEnd != 0);
    m_beginDate->setDate(ToQDate(c.m_dateChartBegin));
    m_endDate->setDate(ToQDate(c.m_dateChartEnd));
    m_breakEven->setChecked(c.m_bChartBreakEven != 0);
    m_marks->setChecked(c.m_bChartTransactions != 0);

    // Enabled states are read from the form after the values on every call, so they follow what
    // was just written.
    m_grid->setEnabled(m_form.GridEnabled());
    for (QAbstractButton* b : m_graphic->buttons()) b->setEnabled(m_form.GraphicValuesEnabled());
    for (QAbstractButton* b : m_axes->buttons()) b->setEnabled(m_form.AxesEnabled());
    m_beginDate->setEnabled(m_form.BeginDateEnabled());
    m_endDate->setEnabled(m_form.EndDateEnabled());
    m_breakEven->setEnabled(m_form.InvestmentInfoEnabled());
    m_marks->setEnabled(m_form.InvestmentInfoEnabled());
    m_refreshing = false;
}

void CSKGraphPropertyPage::OnChartColor() {
    // The form is handed whichever chooser is in use, the dialog or a test's; only a true answer
    // refreshes the page.
    if (m_form.ChooseColor(*m_chooser)) Refresh();
}
