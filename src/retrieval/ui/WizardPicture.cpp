/*
 * Paints the side picture of the wizard pages and provides the button and layout helpers both
 * pages are built from. The picture takes its colours from the palette's highlight colour, so it
 * follows the colour scheme, and its shapes are placed relative to the widget's width and height.
 */
#include "retrieval/ui/WizardPicture.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ScrollingFields.h"
#include "resources/WizardTexts.h"

WizardPicture::WizardPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wizardPicture"));
    setAccessibleName(QString::fromUtf8(text::wizard::kPicture));
    setFixedWidth(90);
    setMinimumHeight(200);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void WizardPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QColor base = palette().color(QPalette::Highlight);
    QLinearGradient background(r.topLeft(), r.bottomLeft());
    background.setColorAt(0, base.lighter(135));
    background.setColorAt(1, base.darker(170));
    p.fillRect(r, background);

    // A chart of daily prices rising towards the bottom of the band, where the eye ends up.
    const qreal w = r.width();
    // The chart fills the band from 45% of the height to 12 pixels above the bottom; each point
    // gives its depth in that band, 0 at the top, so smaller values stand higher and the last,
    // 0.18, is the highest.
    const qreal top = r.height() * 0.45;
    const qreal bottom = r.height() - 12;
    const qreal points[] = {0.80, 0.70, 0.76, 0.58, 0.63, 0.45, 0.52, 0.36, 0.30, 0.18};
    QPainterPath chart;
    for (int i = 0; i < 10; ++i) {
        // x runs from 6 to w - 6 in nine equal steps; with w = 90 a step is 78 / 9, about 8.7
        // pixels.
        const QPointF pt(6 + (w - 12) * i / 9.0, top + (bottom - top) * points[i]);
        if (i == 0) chart.moveTo(pt); else chart.lineTo(pt);
    }
    QPainterPath area = chart;
    // Closing the path along the bottom turns the line into the area under it, filled with
    // low-opacity white.
    area.lineTo(w - 6, bottom);
    area.lineTo(6, bottom);
    area.closeSubpath();
    QColor fill(Qt::white);
    fill.setAlpha(50);
    p.fillPath(area, fill);
    p.setPen(QPen(Qt::white, 2));
    p.drawPath(chart);

    // A magnifying glass over one of the prices: the value the wizard looks for.
    const QPointF centre(w * 0.45, r.height() * 0.22);
    const qreal radius = w * 0.26;
    QColor lens(Qt::white);
    lens.setAlpha(70);
    p.setBrush(lens);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    // The handle runs from 0.72 to 1.6 radii out along the diagonal; 0.72 times the square root of
    // 2 is about 1.02, so it starts just outside the rim.
    p.drawLine(centre + QPointF(radius * 0.72, radius * 0.72), centre + QPointF(radius * 1.6, radius * 1.6));
    QFont digits = font();
    digits.setBold(true);
    digits.setPixelSize(static_cast<int>(radius * 0.55));
    p.setFont(digits);
    p.setPen(base.darker(200));
    p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter,
               QStringLiteral("1,23"));
}

QPushButton* WizardButton(const char* label, const char* objectName) {
    auto* button = new QPushButton(QString::fromUtf8(label));
    button->setObjectName(QString::fromUtf8(objectName));
    // The accessible name drops mnemonic ampersands and surplus spaces from the label.
    button->setAccessibleName(button->text().remove(QLatin1Char('&')).simplified());
    EnterPressesWhileFocused(*button);
    return button;
}

void LayOutWizardPage(QDialog* page, QBoxLayout* content, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        // Spacing goes in front of the last button alone, found by pointer comparison, so Cancel
        // stands apart from the others.
        if (button == *(buttons.end() - 1)) row->addSpacing(12);
        row->addWidget(button);
    }
    auto* body = new QHBoxLayout;
    body->addWidget(new WizardPicture);
    body->addWidget(new ScrollingFields(content, "pageFields", QString::fromUtf8(text::wizard::kPageFields)), 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(body, 1);
    layout->addLayout(row);
}
