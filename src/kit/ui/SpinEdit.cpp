/*
 * Builds a number field from a line edit and two stacked arrow buttons. The buttons, and the Up
 * and Down keys caught by an event filter on the edit, all call Step. Step passes the current
 * text, the step and the range to StepInteger and writes the result back into the edit. A
 * validator lets only up to nine digits be typed.
 */
#include "kit/ui/SpinEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/NumberFormat.h"

SpinEdit::SpinEdit(const char* name, const std::string& value, int min, int max, QWidget* parent)
    : QWidget(parent), m_min(min), m_max(max) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit = new QLineEdit(QString::fromStdString(value));
    edit->setObjectName(QString::fromUtf8(name));
    // Nine digits reach at most 999999999, which still fits in an int.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
    edit->setMaxLength(9);
    edit->installEventFilter(this);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    auto* up = new QToolButton;
    up->setArrowType(Qt::UpArrow);
    up->setObjectName(QString::fromUtf8(name) + QStringLiteral("Up"));
    up->setAccessibleName(QStringLiteral("Up"));
    auto* down = new QToolButton;
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QString::fromUtf8(name) + QStringLiteral("Down"));
    down->setAccessibleName(QStringLiteral("Down"));
    for (QToolButton* b : {up, down}) {
        // Holding a button down steps again and again.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 12);
        // The buttons take no focus, so a click leaves the focus in the edit and Tab stops only
        // there.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    layout->addWidget(edit);
    layout->addLayout(buttons);
    QObject::connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    QObject::connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Empty or out-of-range text is handled by StepInteger along with the stepping itself; its result
// replaces the whole text.
void SpinEdit::Step(int delta) {
    edit->setText(QString::fromStdString(StepInteger(edit->text().toStdString(), delta, m_min, m_max)));
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Returning true keeps the key from reaching the line edit itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
