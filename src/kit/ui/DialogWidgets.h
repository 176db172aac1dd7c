// Small pieces the dialogs share: date and time pickers with the bridge between their values and the
// portfolio's date-time values, read-only value fields, action buttons and the selection of a list's row.
#pragma once

#include <QDate>
#include <QTime>

#include <string>

#include "platform/DateTime.h"

class QAbstractItemView;
class QDateEdit;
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

// A button of a page or dialog that acts when clicked (never the dialog's default button); its accessible
// name is its text without mnemonics and line breaks, `tip` (may be null) its tooltip.
QPushButton* NewActionButton(const char* text, const char* objectName, const char* tip, QWidget* parent = nullptr);

// Selects row `row` of a list (the whole row, which becomes the current one) and scrolls it into view; -1
// clears the selection.
void SelectViewRow(QAbstractItemView& view, int row);
