/*
 * Builds the quotations page: a QTreeView over QuotationListModel and a column of buttons that run
 * the form's commands. The model reads every cell, alignment and trend colour straight from
 * QuotationsPageForm. Each command goes through Act, which runs it and then calls ShowList;
 * ShowList passes the form's list version, the selection and a model reset to m_shown, then
 * updates which buttons are enabled. A sheet change reshows the list only when the shown version
 * is outdated. For as long as it lives, the page lends the form its quotation dialogs.
 */
#include "dialogs/ui/SKKursPropPage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/ui/QuotationDialogs.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/QtUserDialogs.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"

using namespace text;

namespace {

// String ids of the six column headings, in column order, loaded through tw::LoadString.
constexpr int kHeadings[QuotationsPageForm::kColumnCount] = {135, 136, 199, 200, 201, 202};

// Rise is green and fall is red, with lighter shades on a dark background; an invalid colour makes
// data return no foreground.
QColor TrendColor(QuotationsPageForm::Trend trend, bool dark) {
    switch (trend) {
        case QuotationsPageForm::Trend::kRise: return dark ? QColor(110, 210, 110) : QColor(0, 100, 0);
        case QuotationsPageForm::Trend::kFall: return dark ? QColor(255, 125, 125) : QColor(180, 0, 0);
        // Equal closes and the oldest row take the list's own text colour.
        case QuotationsPageForm::Trend::kFlat:
        case QuotationsPageForm::Trend::kNone: break;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- the model

QuotationListModel::QuotationListModel(const QuotationsPageForm& form, QObject* parent)
    : QAbstractTableModel(parent), m_form(form) {}

QuotationListModel::~QuotationListModel() = default;

// A flat table: items with a valid parent have no children.
int QuotationListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_form.RowCount(); }

int QuotationListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : QuotationsPageForm::kColumnCount;
}

QVariant QuotationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The accessible text is the same as the shown text.
            return QString::fromStdString(m_form.CellText(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            // The date column aligns left and all the others right.
            return index.column() == QuotationsPageForm::kDate ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                               : int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole: {
            const QColor color = TrendColor(m_form.RowTrend(index.row()), m_dark);
            // An empty QVariant leaves the view's own text colour.
            return color.isValid() ? QVariant(color) : QVariant();
        }
        default: return {};
    }
}

QVariant QuotationListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= QuotationsPageForm::kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(tw::LoadString(kHeadings[section]));
    // Heading 0 aligns left and the others right.
    if (role == Qt::TextAlignmentRole) return section == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// An empty reset is all it takes: the form holds the rows, and the views re-read everything.
void QuotationListModel::Reset() {
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------- the page

CSKKursPropPage::CSKKursPropPage(QuotationsPageForm& form, QWidget* parent) : ItemPageWidget(parent), m_form(form) {
    setObjectName(QStringLiteral("quotationsPage"));
    // The sheet's dialogs are used when it has them; otherwise the page owns a Qt set parented on
    // itself.
    IUserDialogs* dialogs = form.Sheet().HasDialogs() ? &form.Sheet().Dialogs() : nullptr;
    if (dialogs == nullptr) {
        m_ownDialogs = std::make_unique<QtUserDialogs>(this);
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = std::make_unique<QtQuotationDialogs>(this, *dialogs);
    // The form calls back through these dialogs; the destructor hands it nullptr, so the form
    // keeps no pointer to them once the page is gone.
    m_form.SetDialogs(m_dialogs.get());

    m_model = new QuotationListModel(form, this);
    m_list = new QTreeView(this);
    SetUpPageList(*m_list, m_model, "quotations", QString::fromUtf8(quotations::kCaption));
    // The filter catches Delete, Insert and Return/Enter in the list; see eventFilter.
    m_list->installEventFilter(this);

    m_new = NewActionButton(quotations::kNew, "newQuotation", nullptr, this);
    m_edit = NewActionButton(quotations::kEdit, "editQuotation", nullptr, this);
    m_delete = NewActionButton(quotations::kDelete, "deleteQuotation", nullptr, this);
    m_deleteInterval = NewActionButton(quotations::kDeleteInterval, "deleteInterval", quotations::kTipDeleteInterval, this);
    m_deleteMultiple = NewActionButton(quotations::kDeleteMultiple, "deleteMultiple", quotations::kTipDeleteMultiple, this);
    m_deleteAll = NewActionButton(quotations::kDeleteAll, "deleteAll", nullptr, this);
    m_update = NewActionButton(quotations::kUpdate, "updateQuotation", nullptr, this);
    m_import = NewActionButton(quotations::kImport, "importHistorical", nullptr, this);
    m_formula = NewActionButton(quotations::kMathFormula, "mathFormula", quotations::kTipMathFormula, this);
    m_multiply = NewActionButton(quotations::kMultiply, "multiplyItems", quotations::kTipMultiply, this);
    // The tips run to three lines: they stay long enough to be read.
    for (QPushButton* b : {m_deleteInterval, m_deleteMultiple, m_formula, m_multiply}) b->setToolTipDuration(30000);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_new, m_edit, m_delete, m_deleteInterval, m_deleteMultiple, m_deleteAll})
        buttons->addWidget(b);
    // A line of space separates the delete buttons from update/import, and those from
    // formula/multiply.
    buttons->addSpacing(fontMetrics().lineSpacing());
    buttons->addWidget(m_update);
    buttons->addWidget(m_import);
    buttons->addSpacing(fontMetrics().lineSpacing());
    buttons->addWidget(m_formula);
    buttons->addWidget(m_multiply);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_new, &QPushButton::clicked, this, [this] { Act([this] { m_form.New(); }); });
    connect(m_edit, &QPushButton::clicked, this, [this] { Act([this] { m_form.Edit(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { Act([this] { m_form.Delete(); }); });
    connect(m_deleteInterval, &QPushButton::clicked, this, [this] { Act([this] { m_form.DeleteInterval(); }); });
    connect(m_deleteMultiple, &QPushButton::clicked, this, [this] { Act([this] { m_form.DeleteMultiple(); }); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { Act([this] { m_form.DeleteAll(); }); });
    connect(m_formula, &QPushButton::clicked, this, [this] { Act([this] { m_form.ApplyFormula(); }); });
    connect(m_multiply, &QPushButton::clicked, this, [this] { Act([this] { m_form.Multiply(); }); });
    connect(m_import, &QPushButton::clicked, this, [this] { Act([this] { m_form.ImportHistorical(); }); });
    // The sheet ends over this; nothing of the page is shown afterwards.
    connect(m_update, &QPushButton::clicked, this, [this] { m_form.UpdateQuotation(); });
    connect(m_list, &QTreeView::doubleClicked, this, [this] { Act([this] { m_form.Edit(); }); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selection changes made while m_shown is busy are ignored, so a reset does not write a
        // passing selection back into the form.
        if (m_shown.Busy()) return;
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        // Only the first selected row counts; no selection is passed as -1.
        m_form.SelectRow(rows.isEmpty() ? -1 : rows.front().row());
        UpdateButtons();
    });
    // UpdateButtons never disables New, Update, Delete Interval, Delete Multiple or Multiply.
    UpdateButtons();
    FollowPalette();
    // Widths before the list is read, for the sheet to size itself by.
    FitColumns();
}

// The form is told before the page and its dialogs go.
CSKKursPropPage::~CSKKursPropPage() { m_form.SetDialogs(nullptr); }

QString CSKKursPropPage::Caption() { return QString::fromUtf8(quotations::kCaption); }

void CSKKursPropPage::Load() {
    ShowList();
    // Columns are refitted after ShowList, so the fit sees the list as just shown.
    FitColumns();
}

QSize CSKKursPropPage::sizeHint() const {
    QSize hint = ItemPageWidget::sizeHint();
    // The width the columns need: both frame edges, a vertical scroll bar and every column.
    int columns = 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    for (int c = 0; c < QuotationsPageForm::kColumnCount; ++c) columns += m_list->columnWidth(c);
    // Widens the hint only by what the list's own hint lacks; columns totalling 620 against a list
    // hint of 500 add 120, while a larger list hint adds nothing.
    hint.rwidth() += std::max(0, columns - m_list->sizeHint().width());
    return hint;
}

void CSKKursPropPage::OnSheetChange(SheetChange) {
    // A change of any kind reshows the list only when the form's list version differs from the one
    // shown.
    if (m_shown.IsOutdated(m_form.ListVersion())) ShowList();
}

template <class Command>
void CSKKursPropPage::Act(Command command) {
    // Always reshows after the command, whether or not the command changed anything.
    command();
    ShowList();
}

void CSKKursPropPage::ShowList() {
    m_shown.Show(*m_list, m_form.ListVersion(), m_form.SelectedRow(), [this] { m_model->Reset(); });
    UpdateButtons();
    // Focus returns to the list, so its keys keep working after a button click.
    m_list->setFocus();
}

void CSKKursPropPage::UpdateButtons() {
    m_edit->setEnabled(m_form.CanEdit());
    m_delete->setEnabled(m_form.CanDelete());
    m_deleteAll->setEnabled(m_form.CanDeleteAll());
    m_formula->setEnabled(m_form.CanApplyFormula());
    m_import->setEnabled(m_form.CanImport());
}

void CSKKursPropPage::FitColumns() {
    FitPageColumns(*m_list, quotations::kColumnsSection, quotations::kColumnsDefault, [this](int column) { return m_form.WidthSamples(column); });
}

void CSKKursPropPage::changeEvent(QEvent* event) {
    // The model's colours are chosen again on a palette change, so trend colours suit light and
    // dark themes.
    if (event->type() == QEvent::PaletteChange) FollowPalette();
    ItemPageWidget::changeEvent(event);
}

void CSKKursPropPage::FollowPalette() {
    // The list takes the page's palette after the page has heard of it.
    m_model->SetDarkBackground(palette().color(QPalette::Base).lightness() < 128);
    // Repaints the visible rows in the new colours without resetting the model.
    m_list->viewport()->update();
}

bool CSKKursPropPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Delete:
                // Delete runs only while the Delete button is enabled, Insert always adds a row,
                // and Return/Enter edits only while Edit is enabled; all three keys are consumed
                // even when nothing runs.
                if (m_delete->isEnabled()) Act([this] { m_form.Delete(); });
                return true;
            case Qt::Key_Insert:
                Act([this] { m_form.New(); });
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (m_edit->isEnabled()) Act([this] { m_form.Edit(); });
                return true;
            default: break;
        }
    }
    // Every other event goes on to the base filter.
    return ItemPageWidget::eventFilter(watched, event);
}
