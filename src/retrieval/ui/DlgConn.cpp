#include "retrieval/ui/DlgConn.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "kit/ui/Desktop.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/QtText.h"
#include "model/GeneralOptions.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "resources/DownloadTexts.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"

namespace {

constexpr int kColumnTitles[DownloadsList::kColumnCount] = {40000, 40001, 40002};

// One state image, drawn on a 16 by 16 grid at the given pixel size.
QPixmap DrawStateImage(DownloadImage image, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    const auto pen = [&p](const QColor& c, double width) {
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    switch (image) {
    case DownloadImage::kInitialized:  // a clock: queued, nothing happened yet
        pen(QColor(90, 100, 115), 1.4);
        p.setBrush(QColor(225, 230, 238));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
        break;
    case DownloadImage::kWorking: {  // three dots: working on the page
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(222, 150, 20));
        for (const double x : {3.0, 8.0, 13.0}) p.drawEllipse(QPointF(x, 8), 1.9, 1.9);
        break;
    }
    case DownloadImage::kConnecting: {  // two arrows: talking to the server
        pen(QColor(40, 110, 210), 1.6);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(2.5, 5.5), QPointF(12.5, 5.5));
        p.drawPolyline(QPolygonF({QPointF(10, 3), QPointF(12.8, 5.5), QPointF(10, 8)}));
        p.drawLine(QPointF(13.5, 10.5), QPointF(3.5, 10.5));
        p.drawPolyline(QPolygonF({QPointF(6, 8), QPointF(3.2, 10.5), QPointF(6, 13)}));
        break;
    }
    case DownloadImage::kDownloading: {  // an arrow into a tray
        pen(QColor(30, 150, 70), 1.8);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(8, 1.8), QPointF(8, 9.5));
        p.drawPolyline(QPolygonF({QPointF(4.5, 6.5), QPointF(8, 10), QPointF(11.5, 6.5)}));
        p.drawPolyline(QPolygonF({QPointF(2.5, 10.5), QPointF(2.5, 14), QPointF(13.5, 14), QPointF(13.5, 10.5)}));
        break;
    }
    case DownloadImage::kFailed:  // a red disc with a cross
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 40, 40));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        pen(Qt::white, 1.8);
        p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
        p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
        break;
    }
    return pixmap;
}

const std::array<QIcon, 5>& StateImages() {
    static const std::array<QIcon, 5> icons = [] {
        std::array<QIcon, 5> all;
        for (int i = 0; i < 5; ++i) {
            for (const int size : {16, 32}) all[static_cast<std::size_t>(i)].addPixmap(DrawStateImage(static_cast<DownloadImage>(i), size));
        }
        return all;
    }();
    return icons;
}

// Measures a cell at the width of its column, so that a status that says why an extraction failed wraps there
// instead of being cut: the tree view measures cells as if they had all the width they want.
class WrappingDelegate : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        cell.features |= QStyleOptionViewItem::WrapText;
        cell.rect = QRect(0, 0, m_view.header()->sectionSize(index.column()), QWIDGETSIZE_MAX / 2);
        return m_view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), &m_view);
    }

private:
    QTreeView& m_view;
};

}  // namespace

// The rows of the window as a table; it reports exactly the rows and cells a record changed.
class DownloadsModel : public QAbstractTableModel, public DownloadsList::Observer {
public:
    explicit DownloadsModel(DownloadsList& rows) : m_rows(rows) { m_rows.SetObserver(this); }
    ~DownloadsModel() override { m_rows.SetObserver(nullptr); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows.RowCount(); }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : DownloadsList::kColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.RowCount()) return {};
        const DownloadRow& row = m_rows.Row(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
            switch (index.column()) {
            case DownloadsList::kColumnThread: return Q(row.threadId);
            case DownloadsList::kColumnItem: return Q(row.itemName);
            case DownloadsList::kColumnStatus: return Q(row.status);
            default: return {};
            }
        }
        if (role == Qt::DecorationRole && index.column() == DownloadsList::kColumnThread)
            return StateImages()[static_cast<std::size_t>(row.image)];
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= DownloadsList::kColumnCount)
            return {};
        return Q(tw::LoadString(kColumnTitles[section]));
    }

    // Cell changes are gathered and told to the view once per turn of the event loop: a view finds
    // each changed row by a search of its own, which a burst of records must not repeat thousands of
    // times. Rows that come or go are told at once (after what was gathered).
    void Changed(const DownloadsList::Change& change) {
        if (change.updatedRow < 0) return;
        const int column = change.imageChanged ? DownloadsList::kColumnThread : DownloadsList::kColumnStatus;
        const int lastColumn = change.statusChanged ? DownloadsList::kColumnStatus : DownloadsList::kColumnThread;
        if (m_dirtyFirst < 0) {
            m_dirtyFirst = m_dirtyLast = change.updatedRow;
            m_dirtyColumnFirst = column;
            m_dirtyColumnLast = lastColumn;
            QMetaObject::invokeMethod(this, [this] { FlushChanges(); }, Qt::QueuedConnection);
            return;
        }
        m_dirtyFirst = std::min(m_dirtyFirst, change.updatedRow);
        m_dirtyLast = std::max(m_dirtyLast, change.updatedRow);
        m_dirtyColumnFirst = std::min(m_dirtyColumnFirst, column);
        m_dirtyColumnLast = std::max(m_dirtyColumnLast, lastColumn);
    }

    void FlushChanges() {
        if (m_dirtyFirst < 0) return;
        const int first = m_dirtyFirst;
        const int last = std::min(m_dirtyLast, m_rows.RowCount() - 1);
        m_dirtyFirst = m_dirtyLast = -1;
        if (first <= last) emit dataChanged(index(first, m_dirtyColumnFirst), index(last, m_dirtyColumnLast));
    }

    void Clear() {
        m_dirtyFirst = m_dirtyLast = -1;
        beginResetModel();
        m_rows.Clear();
        endResetModel();
    }

    // ---- DownloadsList::Observer
    void BeginRemoveRow(int row) override {
        FlushChanges();
        beginRemoveRows({}, row, row);
    }
    void EndRemoveRow() override { endRemoveRows(); }
    void BeginAppendRow(int row) override {
        FlushChanges();
        beginInsertRows({}, row, row);
    }
    void EndAppendRow() override { endInsertRows(); }

private:
    DownloadsList& m_rows;
    int m_dirtyFirst = -1;  // rows whose cells changed and the view has not been told yet
    int m_dirtyLast = -1;
    int m_dirtyColumnFirst = 0;
    int m_dirtyColumnLast = 0;
};

CDlgConn::CDlgConn(Context context, QWidget* parent) : QDialog(parent), m_ctx(std::move(context)) {
    setObjectName(QStringLiteral("downloadsWindow"));
    setWindowTitle(QString::fromUtf8(text::downloads::kCaption));
    setModal(false);

    m_model = std::make_unique<DownloadsModel>(m_rows);
    m_list = new QTreeView;
    m_list->setObjectName(QStringLiteral("downloadsList"));
    m_list->setAccessibleName(QString::fromUtf8(text::downloads::kList));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    // Why an extraction failed can take more than the column's width: the status wraps rather than being cut,
    // and rows of one line stay one line high.
    m_list->setUniformRowHeights(false);
    m_list->setWordWrap(true);
    m_list->setItemDelegate(new WrappingDelegate(*m_list));
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->setModel(m_model.get());
    QHeaderView* header = m_list->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(false);
    header->setStretchLastSection(true);
    // A status wraps anew where its column's width changes.
    connect(header, &QHeaderView::sectionResized, m_list, [this] { m_list->doItemsLayout(); });
    const DownloadsColumnWidths widths = DownloadsColumnsAsOpened(LoadDownloadsColumnWidths(*m_ctx.registry));
    for (int i = 0; i < DownloadsList::kColumnCount; ++i) header->resizeSection(i, widths[static_cast<std::size_t>(i)]);

    m_hide = new QPushButton(QString::fromUtf8(text::downloads::kHide));
    m_hide->setObjectName(QStringLiteral("hideButton"));
    m_hide->setAccessibleName(QString(QString::fromUtf8(text::downloads::kHide)).remove(QLatin1Char('&')));
    // The window has no default button: Enter hides it only on a focused Hide.
    EnterPressesWhileFocused(*m_hide);
    connect(m_hide, &QPushButton::clicked, this, &CDlgConn::HideWindow);

    m_abort = new QPushButton(QString::fromUtf8(text::downloads::kAbort));
    m_abort->setObjectName(QStringLiteral("abortButton"));
    m_abort->setAccessibleName(QString(QString::fromUtf8(text::downloads::kAbort)).remove(QLatin1Char('&')));
    m_abort->setEnabled(false);  // the main window enables it while downloads run
    EnterPressesWhileFocused(*m_abort);
    connect(m_abort, &QPushButton::clicked, this, [this] {
        if (m_ctx.onAbort) m_ctx.onAbort();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_abort);
    buttons->addStretch(1);
    buttons->addWidget(m_hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // The window has a size of its own, whatever its columns: the status column stretches to the window's edge
    // and is stored that wide, so a size taken from the stored widths would grow at every start.
    const DownloadsColumnWidths& columns = kDefaultDownloadsColumnWidths;
    const int listWidth = columns[0] + columns[1] + columns[2] + 2 * m_list->frameWidth() + 4;
    // Room for a status text of some length beside the first widths.
    const int extra = fontMetrics().horizontalAdvance(QStringLiteral("Error: File not found: /"));
    resize(listWidth + extra / 2 + layout->contentsMargins().left() + layout->contentsMargins().right(), 240);
}

CDlgConn::~CDlgConn() {
    // The view lets go of the model before the model goes.
    m_list->setModel(nullptr);
}

void CDlgConn::SetCaption(const std::string& caption) {
    const QString title = Q(caption);
    if (windowTitle() != title) setWindowTitle(title);
}

void CDlgConn::ShowWindow(bool show, bool takeFocus) {
    if (!show) {
        HideWindow();
        return;
    }
    if (isVisible()) {
        if (takeFocus) activateWindow();
        return;
    }
    setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
    QDialog::show();
    raise();
    if (takeFocus) activateWindow();
}

void CDlgConn::HideWindow() {
    if (!isVisible()) return;
    const bool hadFocus = isActiveWindow();
    hide();
    if (hadFocus && parentWidget() && parentWidget()->window()->isVisible()) parentWidget()->window()->activateWindow();
}

void CDlgConn::EnableAbort(bool enable) {
    if (m_abort->isEnabled() != enable) m_abort->setEnabled(enable);
}

void CDlgConn::TakeRecord(std::unique_ptr<DownloadStatusRecord> record) {
    if (!record) return;
    const DownloadsList::Change change = m_rows.Apply(*record);
    m_model->Changed(change);
    if (change.nowEmpty && m_ctx.options->DownloadStatus) HideWindow();
    if (change.failedExtraction && ShouldShowFileOnError(*record, *m_ctx.options, m_ctx.updateMode))
        ShowFileOfFailedExtraction(*record);
}

void CDlgConn::ShowFileOfFailedExtraction(const DownloadStatusRecord& record) {
    std::string error;
    const std::string copy = m_copies.CopyForViewing(record.m_szThirdFile, &error);
    if (copy.empty()) {
        LOG_WRITE(LogLevel::Error, "The downloaded file could not be prepared for viewing: %s", error.c_str());
        return;
    }
    // Nobody asked for this page at this moment, so a refusal goes to the log rather than into a box.
    switch (tw::OpenOnDesktop(LocalFileUrl(copy), m_ctx.openFile)) {
        case tw::DesktopOpen::kOpened: break;
        case tw::DesktopOpen::kRefused:
            LOG_WRITE(LogLevel::Error, "The downloaded file '%s' is no page and was not opened.", copy.c_str());
            break;
        case tw::DesktopOpen::kNotOpened:
            LOG_WRITE(LogLevel::Error, "The downloaded file '%s' could not be opened.", copy.c_str());
            break;
    }
}

void CDlgConn::Reset() { m_model->Clear(); }

void CDlgConn::SaveColumnWidths() {
    DownloadsColumnWidths widths{};
    for (int i = 0; i < DownloadsList::kColumnCount; ++i)
        widths[static_cast<std::size_t>(i)] = m_list->header()->sectionSize(i);
    SaveDownloadsColumnWidths(widths, *m_ctx.registry);
}

void CDlgConn::reject() { HideWindow(); }

void CDlgConn::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    // The first time it shows, the window sits in the middle of the work area, at its own size.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}
