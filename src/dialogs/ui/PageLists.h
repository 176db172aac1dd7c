// The lists of records on the item pages (quotations, transactions): their set-up, their column widths and
// their re-reading when the form's list has changed.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "kit/ui/DialogWidgets.h"

class QAbstractItemModel;
class QAbstractItemView;
class QTreeView;

// Sets up a page's list of records: read-only rows selected one at a time as a whole, all of one height
// (the view then never asks the rows it does not show), columns the user may move, `model` as its model,
// cells drawn by a PageListDelegate.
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
