#include "kit/ui/DialogWidgets.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

#include <utility>

#include "kit/ui/WindowsOnScreen.h"

QDate ToQDate(const tw::DateTime& value) {
    tw::CivilTime c;
    if (!value.GetCivil(c)) return {};
    return QDate(c.year, c.month, c.day);
}

QTime ToQTime(const tw::DateTime& value) {
    tw::CivilTime c;
    if (!value.GetCivil(c)) return QTime(0, 0);
    return QTime(c.hour, c.minute, c.second);
}

tw::DateTime WithDate(const tw::DateTime& value, const QDate& date) {
    const QTime time = ToQTime(value);
    return tw::DateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

tw::DateTime WithTime(const tw::DateTime& value, const QTime& time) {
    QDate date = ToQDate(value);
    if (!date.isValid()) date = QDate(1899, 12, 30);
    return tw::DateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

tw::DateTime FromQDate(const QDate& date) {
    tw::DateTime value;
    if (!date.isValid() || !value.SetDate(date.year(), date.month(), date.day())) return tw::DateTime::Invalid();
    return value;
}

tw::DateTime FromQTime(const QTime& time) {
    tw::DateTime value;
    if (!time.isValid() || !value.SetDateTime(1899, 12, 30, time.hour(), time.minute(), time.second()))
        return tw::DateTime::Invalid();
    return value;
}

QDateEdit* NewDateEdit(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromUtf8(objectName));
    edit->setAccessibleName(accessibleName);
    edit->setCalendarPopup(true);
    // A two-digit year would pin the picker to one century.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    edit->setDisplayFormat(format);
    edit->setMinimumDate(QDate(100, 1, 1));
    return edit;
}

QTimeEdit* NewTimeEdit(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* edit = new QTimeEdit(parent);
    edit->setObjectName(QString::fromUtf8(objectName));
    edit->setAccessibleName(accessibleName);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

QLineEdit* NewValueField(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromUtf8(objectName));
    field->setAccessibleName(accessibleName);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
    return field;
}

QPushButton* NewActionButton(const char* text, const char* objectName, const char* tip, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(objectName));
    button->setAccessibleName(QString::fromUtf8(text).remove(QLatin1Char('&')).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (tip != nullptr) button->setToolTip(QString::fromUtf8(tip));
    EnterPressesWhileFocused(*button);
    return button;
}

namespace {

// Presses its button on Enter while the button has the focus, and lends it the default frame meanwhile.
class PressOnEnter : public QObject {
public:
    explicit PressOnEnter(QPushButton& button) : QObject(&button), m_button(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_button) return false;
        switch (event->type()) {
            case QEvent::KeyPress: {
                // With Ctrl, Shift or Alt held too, as Qt presses a dialog's OK and Cancel and the buttons of
                // the message boxes: whether the window has a default whose frame this button holds meanwhile
                // does not decide it.
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
                key->accept();
                if (m_button.isEnabled()) m_button.click();
                return true;
            }
            case QEvent::FocusIn:
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) TakeDefault();
                return false;
            case QEvent::FocusOut:
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) GiveDefaultBack();
                return false;
            default:
                return false;
        }
    }

private:
    // The window's default button, when it has one that is shown, other than this one.
    QPushButton* WindowDefault() const {
        for (QPushButton* other : m_button.window()->findChildren<QPushButton*>()) {
            if (other != &m_button && other->window() == m_button.window() && other->isDefault() && other->isVisible())
                return other;
        }
        return nullptr;
    }

    void TakeDefault() {
        // Already lent (a dialog sends a focus-in of its own when it is shown), or the dialog's own default.
        if (m_button.isDefault()) return;
        m_lender = WindowDefault();
        if (m_lender != nullptr) m_button.setDefault(true);
    }

    void GiveDefaultBack() {
        QPointer<QPushButton> lender = std::exchange(m_lender, nullptr);
        // A dialog that chose another default meanwhile keeps it.
        if (lender.isNull() || !m_button.isDefault()) return;
        m_button.setDefault(false);
        lender->setDefault(true);
    }

    QPushButton& m_button;
    QPointer<QPushButton> m_lender;
};

}  // namespace

void EnterPressesWhileFocused(QPushButton& button) {
    if (button.findChild<PressOnEnter*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
    // Qt's auto-default buttons take the default for good in a window that has none.
    button.setAutoDefault(false);
    button.installEventFilter(new PressOnEnter(button));  // owned by the button
}

namespace {

QDialog* OwningDialog(QPushButton& button) {
    return button.window() != &button ? qobject_cast<QDialog*>(button.window()) : nullptr;
}

void RegisterDefault(QPushButton& button) {
    // Set once more, so that the dialog hears of it even when the button was made the default before.
    button.setDefault(false);
    button.setDefault(true);
}

// Makes its button the default when the button is first shown in a dialog, and then goes.
class DefaultWhenShown : public QObject {
public:
    explicit DefaultWhenShown(QPushButton& button) : QObject(&button), m_button(button) {
        button.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_button && event->type() == QEvent::Show && OwningDialog(m_button) != nullptr) {
            RegisterDefault(m_button);
            m_button.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPushButton& m_button;
};

}  // namespace

void MakeDefaultButton(QPushButton& button) {
    if (OwningDialog(button) != nullptr) {
        RegisterDefault(button);
        return;
    }
    new DefaultWhenShown(button);  // owned by the button
}

void NameOkCancel(QDialogButtonBox& buttons) {
    const std::pair<QDialogButtonBox::StandardButton, const char*> names[] = {
        {QDialogButtonBox::Ok, "okButton"}, {QDialogButtonBox::Cancel, "cancelButton"}};
    for (const auto& [which, name] : names) {
        if (QPushButton* button = buttons.button(which)) {
            button->setObjectName(QString::fromUtf8(name));
            button->setAccessibleName(button->text().remove(QLatin1Char('&')));
        }
    }
}

namespace {

bool IsTabStop(QWidget& w, QWidget& window) {
    return (w.focusPolicy() & Qt::TabFocus) && w.focusProxy() == nullptr && w.isEnabled() && w.isVisibleTo(&window);
}

// The ticked option of the group of exclusive options that `w` belongs to, when `w` is another option of it
// and the ticked one can take the focus; else null. Qt makes a group one Tab stop, on the option that has or
// last had the focus, only once one of its options had it: until then every option is a stop, and a window
// would open on the group's first, where Space ticks it in place of the user's choice.
QWidget* TickedOptionInsteadOf(QWidget* w) {
    auto* option = qobject_cast<QAbstractButton*>(w);
    if (option == nullptr || !option->isCheckable() || option->isChecked()) return nullptr;
    QAbstractButton* ticked = nullptr;
    if (QButtonGroup* group = option->group()) {
        if (group->exclusive()) ticked = group->checkedButton();
    } else if (option->autoExclusive() && option->parentWidget() != nullptr) {
        // Qt's own groups: the auto-exclusive buttons of one parent that no button group holds.
        for (QAbstractButton* other :
             option->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (other->autoExclusive() && other->group() == nullptr && other->isCheckable() && other->isChecked())
                ticked = other;
        }
    }
    if (ticked == nullptr || ticked->focusPolicy() == Qt::NoFocus || !ticked->isEnabled() ||
        !ticked->isVisibleTo(option->window()))
        return nullptr;
    return ticked;
}

// A window whose code chose no control to open in gets its first focus from Qt when it is first activated:
// the first Tab stop of its Tab chain. Where that is an option that is not ticked, the window opens on the
// group's ticked option instead, as one that opens through FocusFirstInput does. Every window of the program
// is watched (installed with the application, below), so no dialog needs to ask for it.
class TickedOptionFirst : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent to the window before Qt gives the focus to the window's focus widget, or to its first Tab stop
        // when it has none yet: a window that has one chose it, or the user did.
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || window->focusWidget() != nullptr) return false;
        for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
            if (!IsTabStop(*w, *window)) continue;
            if (QWidget* ticked = TickedOptionInsteadOf(w)) ticked->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
        return false;
    }
};

// Run as the application is made. A startup function of a static library runs only where its file is linked
// in; every program with dialogs links this one, and through it the rule that keeps windows on the screen.
void WatchWindows() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new TickedOptionFirst(app));  // owned by the application
    KeepWindowsOnScreen(*app);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchWindows)

bool FocusFirstInput(QWidget& area) {
    QWidget* window = area.window();
    QWidget* firstButton = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (!area.isAncestorOf(w) || !IsTabStop(*w, *window)) continue;
        if (qobject_cast<QPushButton*>(w) == nullptr) {
            QWidget* ticked = TickedOptionInsteadOf(w);
            (ticked != nullptr && area.isAncestorOf(ticked) ? ticked : w)->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (firstButton == nullptr) firstButton = w;
    }
    if (firstButton == nullptr) return false;
    firstButton->setFocus(Qt::OtherFocusReason);
    return true;
}

void SelectViewRow(QAbstractItemView& view, int row) {
    QItemSelectionModel* selection = view.selectionModel();
    if (row < 0 || view.model() == nullptr) {
        if (selection != nullptr) selection->clear();
        return;
    }
    const QModelIndex index = view.model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index);
}
