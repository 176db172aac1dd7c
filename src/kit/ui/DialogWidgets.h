// Small pieces the dialogs share: date and time pickers with the bridge between their values and the
// portfolio's date-time values, read-only value fields, action buttons, the default button, the first
// focus of a page and the selection of a list's row.
//
// A dialog's Tab order is the order in which its controls joined it: a widget given the dialog (or a page
// of it) as its parent when it is made joins at once, one made without a parent when a layout of the
// dialog takes it. So a dialog builds its controls in the order of its template and its row of buttons
// last, and opens in its first field; a row given the dialog as its parent early would come first.
#pragma once

#include <QDate>
#include <QTime>

#include <string>

#include "platform/DateTime.h"

class QAbstractItemView;
class QDateEdit;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

QDate ToQDate(const tw::DateTime& value);
QTime ToQTime(const tw::DateTime& value);
// The day at midnight; invalid for an invalid date.
tw::DateTime FromQDate(const QDate& date);
// The clock time on the date-time value's day 0 (1899-12-30); invalid for an invalid time.
tw::DateTime FromQTime(const QTime& time);
// The value with its day replaced by `date` (its time of day kept), or its time of day replaced by `time`.
tw::DateTime WithDate(const tw::DateTime& value, const QDate& date);
tw::DateTime WithTime(const tw::DateTime& value, const QTime& time);

// A date picker in the locale's short date format, always with four-digit years, with a calendar popup.
QDateEdit* NewDateEdit(const char* objectName, const QString& accessibleName, QWidget* parent = nullptr);
// A time picker with hours, minutes and seconds and up-down arrows.
QTimeEdit* NewTimeEdit(const char* objectName, const QString& accessibleName, QWidget* parent = nullptr);

// A field that shows a value the user cannot change: read-only and drawn on the window's background, so
// that it does not look like a field to type in.
QLineEdit* NewValueField(const char* objectName, const QString& accessibleName, QWidget* parent = nullptr);

// A button of a page or dialog that acts when clicked (never the dialog's default button, which Enter in a
// field presses); its accessible name is its text without mnemonics and line breaks, `tip` (may be null)
// its tooltip. Enter presses it while it has the focus (EnterPressesWhileFocused).
QPushButton* NewActionButton(const char* text, const char* objectName, const char* tip, QWidget* parent = nullptr);

// Makes Enter press `button` while it has the focus, as Space does, as in every desktop dialog, also with
// Ctrl, Shift or Alt held, in a window with a default button as in one without; meanwhile it is drawn as the
// default button, and the dialog's own default gets that back when the focus leaves it, unless the dialog
// chose another meanwhile. Enter elsewhere still presses the dialog's default button, or nothing in a window
// without one. For every push button that is not its dialog's default: Qt's own way for such buttons
// (auto-default) would make the first or the last of them that had the focus the default of a window that
// has none.
void EnterPressesWhileFocused(QPushButton& button);

// Makes `button` the button Enter presses in its dialog, and the one the dialog returns to once the focus
// passed over other buttons. A dialog learns its default only from a button it owns: called before the
// dialog owns `button` (its row not yet in the dialog's layout), the button becomes the default when it is
// first shown, in its dialog; so building a dialog never needs to give the row its parent early.
void MakeDefaultButton(QPushButton& button);

// Names the OK and Cancel buttons of a row of standard buttons "okButton" and "cancelButton", with their
// texts without mnemonics as accessible names.
void NameOkCancel(QDialogButtonBox& buttons);

// Puts the focus on the first input of `area` (a field, list, check box or radio button) that Tab stops at,
// in the order of its window's Tab chain, else on its first push button; false when `area` has no control.
// A dialog or page opens so, whatever its template puts first, so that Enter presses its default button
// rather than the button that happens to stand first. Where that input is an option of a group of exclusive
// options, the focus goes to the group's ticked option, so that Space keeps the user's choice; a window
// that leaves its first focus to Qt opens so too (this file watches every window of the program for it).
bool FocusFirstInput(QWidget& area);

// Selects row `row` of a list (the whole row, which becomes the current one) and scrolls it into view; -1
// clears the selection.
void SelectViewRow(QAbstractItemView& view, int row);
