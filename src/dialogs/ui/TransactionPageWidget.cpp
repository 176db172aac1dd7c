/*
 * Shows a transaction page's form as a table in a tree view, with action buttons beside it, and
 * keeps that list in step with the form. TransactionListModel reads cell texts, alignments and row
 * pictures straight from the form whenever a view asks. The page widget sends its buttons,
 * double-clicks and list keys through Act, which runs a form command and then calls ShowList.
 * ShowList redraws through the ShownPageList, resets the model, puts the focus on the list and
 * re-arms a single-shot timer for the form's next due moment. Selection changes flow back to the
 * form, and Load fits the columns and widens the window once the list is laid out.
 */
#include "dialogs/ui/TransactionPageWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/DueTimer.h"
#include "kit/ui/DialogWidgets.h"
#include "platform/Clock.h"
#include "resources/TransactionPageTexts.h"

namespace {

using Source = TransactionPageColumn::Source;

// The row pictures, each at every size the program carries.
QList<QIcon> LoadRowIcons() {
    // Each icon starts empty, and a strip that fails to load or has the wrong height is skipped.
    // An image may therefore end up with one size, both sizes or none.
    QList<QIcon> icons(TransactionPageForm::kImageCount);
    for (int size : {16, 32}) {
        const QImage strip(QStringLiteral(":/icons/transactions%1.png").arg(size));
        if (strip.isNull() || strip.height() != size) continue;
        // The width bound keeps the copy inside the strip. For example, with size 32 and a strip
        // 96 wide, i stops at 2, so only the first three images get a 32-pixel picture.
        for (int i = 0; i < TransactionPageForm::kImageCount && (i + 1) * size <= strip.width(); ++i)
            icons[i].addPixmap(QPixmap::fromImage(strip.copy(i * size, 0, size, size)));
    }
    return icons;
}

Qt::Alignment AlignmentOf(const TransactionPageColumn& column) {
    // Number columns are right-aligned and every other source is left-aligned; both are centred
    // vertically.
    return (column.source == Source::kNumber ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

// ---------------------------------------------------------------- the model

TransactionListModel::TransactionListModel(const TransactionPageForm& form, QObject* parent)
    : QAbstractTableModel(parent), m_form(form) {
    // The static strips are loaded once per process and shared by every model; each model keeps
    // its own copy of the list.
    static const QList<QIcon> icons = LoadRowIcons();
    m_icons = icons;
}

// The table is flat: only the invisible root has rows, so a tree view shows no expandable
// children.
int TransactionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_form.RowCount(); }

int TransactionListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_form.ColumnCount(); }

QVariant TransactionListModel::data(const QModelIndex& index, int role) const {
    // Indices beyond the form's current row or column counts return an empty value rather than
    // reading past the form.
    if (!index.isValid() || index.row() >= m_form.RowCount() || index.column() >= m_form.ColumnCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QString::fromStdString(m_form.CellText(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            return int(AlignmentOf(m_form.Columns()[static_cast<size_t>(index.column())]));
        case Qt::DecorationRole: {
            // Only the first column carries the row picture. An image index outside the loaded
            // icons, such as a negative one, shows no picture.
            if (index.column() != 0) return {};
            const int image = m_form.RowAt(index.row()).image;
            return image >= 0 && image < m_icons.size() ? QVariant(m_icons[image]) : QVariant();
        }
        default: return {};
    }
}

QVariant TransactionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_form.ColumnCount()) return {};
    const TransactionPageColumn& column = m_form.Columns()[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromUtf8(column.heading);
    if (role == Qt::TextAlignmentRole) return int(AlignmentOf(column));
    return {};
}

// Nothing changes between begin and end. The pair only tells attached views that everything may
// have changed, so they query the form again.
void TransactionListModel::Reset() {
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------- the list

QSize TransactionListView::sizeHint() const {
    const QSize hint = QTreeView::sizeHint();
    // Until a content width has been set, the tree's own hint stands.
    if (m_contentWidth <= 0) return hint;
    // Room is added for the frame on both sides and a vertical scroll bar. For example, content
    // 600 with frame 1 and bar 15 gives 617, unless the base hint is wider.
    const int chrome = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    return {std::max(hint.width(), m_contentWidth + chrome), hint.height()};
}

void TransactionListView::SetContentWidth(int width) {
    // Geometry is invalidated only on a real change, so layouts are not asked to recompute for
    // nothing.
    if (width == m_contentWidth) return;
    m_contentWidth = width;
    updateGeometry();
}

// ---------------------------------------------------------------- the page

TransactionPageWidget::TransactionPageWidget(TransactionPageForm& form, const Texts& texts, const char* objectName,
                                             QWidget* parent)
    : ItemPageWidget(parent), m_form(form) {
    using namespace text::transaction_pages;
    setObjectName(QString::fromUtf8(objectName));
    setAccessibleName(QString::fromUtf8(texts.caption));
    // The form uses this page's dialog port, which lives in m_dialogs; the destructor hands the
    // form null before that member is destroyed.
    m_form.SetTransactionDialogs(&m_dialogs);

    m_model = new TransactionListModel(form, this);
    m_list = new TransactionListView(this);
    SetUpPageList(*m_list, m_model, "transactions", QString::fromUtf8(texts.caption));
    // Headings do not respond to clicks, so the rows keep the form's order.
    m_list->header()->setSectionsClickable(false);
    // The filter handles the list's Resize event (for deferred widening) and its key presses.
    m_list->installEventFilter(this);
    FitColumns();

    auto* buttons = new QVBoxLayout;
    // Without a tip the page has no New button and m_new stays null; UpdateButtons never touches
    // it, and Insert checks HasNew instead.
    if (texts.newTip != nullptr) {
        m_new = NewActionButton(kNew, "newTransaction", texts.newTip, this);
        buttons->addWidget(m_new);
        connect(m_new, &QPushButton::clicked, this, [this] { Act([this] { m_form.New(); }); });
    }
    m_edit = NewActionButton(kEdit, "editTransaction", kTipEdit, this);
    m_delete = NewActionButton(kDelete, "deleteTransaction", kTipDelete, this);
    m_deleteAll = NewActionButton(kDeleteAll, "deleteAllTransactions", texts.deleteAllTip, this);
    for (QPushButton* b : {m_edit, m_delete, m_deleteAll}) buttons->addWidget(b);
    buttons->addStretch();
    m_listRow = new QHBoxLayout;
    m_listRow->addWidget(m_list, 1);
    m_listRow->addLayout(buttons);

    connect(m_edit, &QPushButton::clicked, this, [this] { Act([this] { m_form.Edit(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { Act([this] { m_form.Delete(); }); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { Act([this] { m_form.DeleteAll(); }); });
    connect(m_list, &QTreeView::doubleClicked, this, [this] {
        if (m_form.CanEdit()) Act([this] { m_form.Edit(); });
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While m_shown reports Busy, the selection change is not passed to the form.
        if (m_shown.Busy()) return;
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        // An empty selection maps to -1; with several selected rows, the first one is used.
        m_form.SelectRow(rows.isEmpty() ? -1 : rows.front().row());
        UpdateButtons();
    });
    m_dueTimer = new QTimer(this);
    m_dueTimer->setObjectName(QStringLiteral("dueTimer"));
    m_dueTimer->setSingleShot(true);
    // Never before the moment: a coarse timer may fire a twentieth of its interval early.
    m_dueTimer->setTimerType(Qt::PreciseTimer);
    // The rows change under the user, who may be typing elsewhere on the page: the keyboard stays where it is.
    connect(m_dueTimer, &QTimer::timeout, this, [this] {
        // OnDue runs before ShowRows, so the rows shown and the next timer both reflect the state
        // after the due moment.
        m_form.OnDue();
        ShowRows();
    });
    UpdateButtons();
}

TransactionPageWidget::~TransactionPageWidget() { m_form.SetTransactionDialogs(nullptr); }

// Ownership passes to the caller's layout, and the member is cleared, so a second call returns
// null.
QBoxLayout* TransactionPageWidget::TakeListRow() { return std::exchange(m_listRow, nullptr); }

void TransactionPageWidget::Load() {
    ShowList();
    FitColumns();
    // A page that opens the sheet learns its width when it is laid out for showing; one chosen later is
    // already laid out.
    if (m_list->isVisible()) {
        WidenWindowToColumns();
    } else {
        m_widenPending = true;
    }
}

void TransactionPageWidget::WidenWindowToColumns() {
    QWidget* top = window();
    // Example: a hint of 700 and a current list width of 620 grow the window by 80.
    const int missing = m_list->sizeHint().width() - m_list->width();
    // The size is left alone for a page that is its own window, or when the list is already wide
    // enough.
    if (top == this || missing <= 0) return;
    // Kept within the screen by the rule every window passes (kit/ui/WindowsOnScreen): where the screen is
    // narrower, the list scrolls.
    top->resize(top->width() + missing, top->height());
}

void TransactionPageWidget::OnSheetChange(SheetChange) {
    // The list is redrawn only when the form's list version differs from the version last shown.
    if (m_shown.IsOutdated(m_form.ListVersion())) ShowList();
}

template <class Command>
void TransactionPageWidget::Act(Command command) {
    // The command runs first, so the redraw and the button states show its result.
    command();
    ShowList();
}

void TransactionPageWidget::ShowList() {
    ShowRows();
    m_list->setFocus();
}

void TransactionPageWidget::ShowRows() {
    m_shown.Show(*m_list, m_form.ListVersion(), m_form.SelectedRow(), [this] {
        m_model->Reset();
        // The newest rows and the totals are what a user looks for first.
        m_list->scrollToBottom();
    });
    UpdateButtons();
    // The timer is restarted on every redraw so it always targets the latest NextDue; with no due
    // moment it is stopped.
    if (const std::optional<tw::DateTime> due = m_form.NextDue()) {
        m_dueTimer->start(DueTimerDelay(*due, tw::GetClock().Now()));
    } else {
        m_dueTimer->stop();
    }
}

void TransactionPageWidget::UpdateButtons() {
    m_edit->setEnabled(m_form.CanEdit());
    m_delete->setEnabled(m_form.CanDelete());
    m_deleteAll->setEnabled(m_form.CanDeleteAll());
}

void TransactionPageWidget::FitColumns() {
    // The returned total is the sum of the column widths, fitted from the form's saved section,
    // its defaults and width samples per column.
    const int total = FitPageColumns(*m_list, m_form.ColumnsSection(), m_form.ColumnsDefault(),
                                     [this](int column) { return m_form.WidthSamples(column); });
    // The sheet opens wide enough to show every column.
    m_list->SetContentWidth(total);
}

bool TransactionPageWidget::eventFilter(QObject* watched, QEvent* event) {
    // Widening waits for the first Resize while the list is visible, and clearing the flag makes
    // it happen only once.
    if (watched == m_list && event->type() == QEvent::Resize && m_widenPending && m_list->isVisible()) {
        m_widenPending = false;
        WidenWindowToColumns();
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Delete:
                if (m_form.CanDelete()) Act([this] { m_form.Delete(); });
                // These keys are consumed even when the action is unavailable, so the tree view
                // never handles them itself.
                return true;
            case Qt::Key_Insert:
                if (m_form.HasNew()) Act([this] { m_form.New(); });
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (m_form.CanEdit()) Act([this] { m_form.Edit(); });
                return true;
            default: break;
        }
    }
    // Every other event goes to the base page's filter.
    return ItemPageWidget::eventFilter(watched, event);
}
