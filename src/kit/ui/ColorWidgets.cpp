#include "kit/ui/ColorWidgets.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kit/ui/DialogWidgets.h"
#include "resources/DialogTexts.h"

double ContrastRatio(const QColor& a, const QColor& b) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// ---------------------------------------------------------------- colour button

CButtonColor::CButtonColor(QWidget* parent) : QPushButton(parent) {}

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
    const QColor text = palette().color(QPalette::Text);
    if (!m_useItemColors) return text;
    const QModelIndex index = model()->index(row, 0);
    const QColor item = ToQColor(index.isValid() ? index.data(Qt::UserRole).toUInt() : 0u);
    // The colours of the items are chosen for light rows; on dark ones a colour too dark to read is made
    // lighter in its own hue, and black (no colour of its own) becomes the scheme's text colour.
    const QColor background = RowBackground(row);
    if (background.lightness() >= 128 || ContrastRatio(item, background) >= 4.5) return item;
    if (item.hslSaturation() < 40) return text;
    QColor lighter = item;
    for (int l = item.lightness(); l <= 240 && ContrastRatio(lighter, background) < 4.5; l += 10)
        lighter = QColor::fromHsl(item.hslHue(), item.hslSaturation(), l);
    return lighter;
}

void CColoredListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), RowBackground(row));
    QStyleOptionViewItem opt = option;
    opt.palette.setColor(QPalette::Text, RowTextColor(row));
    QTreeWidget::drawRow(painter, opt, index);
}

// ---------------------------------------------------------------- note dialog

CDlgZoomNote::CDlgZoomNote(QWidget* parent) : QDialog(parent), m_edit(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("zoomNoteDialog"));
    setWindowTitle(QString::fromUtf8(text::zoomnote::kCaption));
    m_edit->setObjectName(QStringLiteral("note"));
    m_edit->setAccessibleName(QString::fromUtf8(text::zoomnote::kCaption));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Enter starts a new line; Tab goes on to the buttons, as in every field of a dialog.
    m_edit->setTabChangesFocus(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    NameOkCancel(*buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(480, 320);
}

void CDlgZoomNote::SetNote(const std::string& note) {
    m_given = note;
    m_edit->setPlainText(QString::fromStdString(note));
    m_shown = m_edit->toPlainText();
}

std::string CDlgZoomNote::Note() const {
    const QString now = m_edit->toPlainText();
    // The field keeps "\n" for every line end: an untouched note goes back byte for byte, so OK alone
    // never changes the item.
    if (now == m_shown) return m_given;
    std::string note = now.toStdString();
    if (m_given.find("\r\n") == std::string::npos) return note;
    std::string withCrLf;
    withCrLf.reserve(note.size() + note.size() / 16);
    for (char c : note) {
        if (c == '\n') withCrLf += '\r';
        withCrLf += c;
    }
    return withCrLf;
}
