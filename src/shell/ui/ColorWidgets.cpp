/*
 * Provides three small widgets. The first is a push button painted as a framed colour swatch. The
 * second is a tree widget drawn as a flat list with striped row backgrounds and, when item colours
 * are on, a text colour per row taken from the row's first-column user data. The third is a dialog
 * that edits a note as unwrapped plain text.
 */
#include "shell/ui/ColorWidgets.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "resources/DialogTexts.h"
#include "shell/ui/ListViewEx.h"

// ---------------------------------------------------------------- colour button

CButtonColor::CButtonColor(QWidget* parent) : QPushButton(parent) {}

// Paints three nested rectangles: a one-pixel black border, a two-pixel grey ring, then the
// colour. On a 20 by 20 button the colour fills the 14 by 14 square that starts at (3,3). The base
// class paint is not called, so no standard button face is drawn.
void CButtonColor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::black);
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(130, 130, 130));
    p.fillRect(r.adjusted(3, 3, -3, -3), ToQColor(m_color));
}

// ---------------------------------------------------------------- striped list

CColoredListCtrl::CColoredListCtrl(QWidget* parent)
    : QTreeWidget(parent), m_evenColor(235, 235, 235), m_oddColor(palette().color(QPalette::Base)) {
    // Without root decoration the tree has no expand column and reads as a plain list.
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // The empty area below the rows shows the odd-row colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_oddColor);
    setPalette(pal);
    // Under a dark colour scheme the light stripe would swallow light text.
    if (m_oddColor.lightness() < 128) m_evenColor = m_oddColor.lighter(130);
}

QColor CColoredListCtrl::RowTextColor(int row) const {
    // With item colours off, every row uses the palette's text colour.
    if (!m_useItemColors) return palette().color(QPalette::Text);
    const QModelIndex index = model()->index(row, 0);
    // A row's colour is the Qt::UserRole value of its first column, converted by ToQColor. A row
    // whose index is invalid passes 0u.
    return ToQColor(index.isValid() ? index.data(Qt::UserRole).toUInt() : 0u);
}

void CColoredListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    // The background spans the viewport's full width from x = 0, so the stripe also covers the
    // area right of the last column. The base class then draws the cells over it.
    painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), RowBackground(row));
    QStyleOptionViewItem opt = option;
    // The text colour changes only in a copy of the option, so it affects this row's drawing
    // alone.
    opt.palette.setColor(QPalette::Text, RowTextColor(row));
    QTreeWidget::drawRow(painter, opt, index);
}

// ---------------------------------------------------------------- note dialog

CDlgZoomNote::CDlgZoomNote(QWidget* parent) : QDialog(parent), m_edit(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("zoomNoteDialog"));
    setWindowTitle(QString::fromUtf8(text::zoomnote::kCaption));
    m_edit->setObjectName(QStringLiteral("note"));
    m_edit->setAccessibleName(QString::fromUtf8(text::zoomnote::kCaption));
    // Long lines scroll horizontally instead of wrapping.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(480, 320);
}

void CDlgZoomNote::SetNote(const std::string& note) { m_edit->setPlainText(QString::fromStdString(note)); }

std::string CDlgZoomNote::Note() const { return m_edit->toPlainText().toStdString(); }
