// Small pieces the item dialogs share: date and time pickers with the bridge between their values and the
// portfolio's date-time values, and read-only value fields.
#pragma once

#include <QDate>
#include <QTime>

#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

class QAbstractItemModel;
class QAbstractItemView;
class QTreeView;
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

// Sets up a page's list of records: read-only rows selected one at a time as a whole, all of one height
// (the view then never asks the rows it does not show), columns the user may move, `model` as its model.
void SetUpPageList(QTreeView& list, QAbstractItemModel* model, const char* objectName, const QString& accessibleName);

// Sets the widths of a page list's columns and returns them together. A width stored in the page's
// settings `section` stands, widened when the column's heading or samples would not fit in it; another
// column takes what its heading and `samples(column)` need in the list's own font and style, and one
// without samples (notes, or an empty list) at least its room in `defaults`.
int FitPageColumns(QTreeView& list, const char* section, const char* defaults,
                   const std::function<std::vector<std::string>(int column)>& samples);

// A page's list as last shown from its form: the model is read again only when the form's list has changed
// since (its version), then the form's row is selected. The selection signals raised meanwhile are the
// page's own, not the user's: `Busy()` tells them apart.
class ShownPageList {
public:
    bool IsOutdated(unsigned version) const { return version != m_version; }
    bool Busy() const { return m_busy; }
    // `reread` resets the model (and may scroll) when the list is outdated.
    template <class Reread>
    void Show(QAbstractItemView& view, unsigned version, int row, Reread reread) {
        m_busy = true;
        if (IsOutdated(version)) {
            m_version = version;
            reread();
        }
        SelectViewRow(view, row);
        m_busy = false;
    }

private:
    unsigned m_version = 0;
    bool m_busy = false;
};
