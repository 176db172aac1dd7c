// What the windows of the historical import share: named controls, the date pickers of the time frame
// and the row of wizard buttons.
#pragma once

#include <QDate>
#include <QString>

#include <string>

#include "kit/ui/DialogWidgets.h"  // the date pickers and their bridge to the portfolio's dates
#include "kit/ui/QtText.h"
#include "platform/DateTime.h"

class QAbstractButton;
class QDateEdit;
class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace importui {

// Gives a control its object name and the accessible name a screen reader announces.
template <class Widget>
Widget* Named(Widget* widget, const char* objectName, const QString& accessibleName) {
    widget->setObjectName(QString::fromUtf8(objectName));
    widget->setAccessibleName(QString(accessibleName).remove(QLatin1Char('&')));
    return widget;
}

QPushButton* NewButton(const char* text, const char* objectName);
// A label that shows a value: screen readers read it from its description.
QLabel* NewValueLabel(const char* objectName, const QString& accessibleName);
void SetValueLabel(QLabel& label, const QString& text);

// "From: [begin]  To: [end]" with the two date pickers of a time frame (named "beginDate" and "endDate").
struct DateRange {
    QDateEdit* begin = nullptr;
    QDateEdit* end = nullptr;
    QHBoxLayout* layout = nullptr;
};
DateRange NewDateRange();

// OK and Cancel ("okButton", "cancelButton") wired to the dialog's accept() and reject().
QDialogButtonBox* NewOkCancel(QDialog& dialog);

// "< Back", "Next >", "Finish" and "Cancel", right-aligned as a wizard shows them.
struct WizardButtons {
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* finish = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* layout = nullptr;
};
WizardButtons NewWizardButtons();

}  // namespace importui
