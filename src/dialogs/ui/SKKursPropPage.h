// The sheet's "Quotations" page: the item's quotations, newest first, and the buttons that change them.
// The list is a model over the page's form that formats only the rows it shows, so an item with a hundred
// thousand quotations opens at once.
#pragma once

#include <QAbstractTableModel>

#include <memory>

#include "dialogs/QuotationsPageForm.h"
#include "dialogs/ui/ItemPageWidget.h"
#include "dialogs/ui/PageLists.h"

class IUserDialogs;
class QPushButton;
class QTreeView;
class QtQuotationDialogs;

// The rows of the form's list.
class QuotationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    QuotationListModel(const QuotationsPageForm& form, QObject* parent = nullptr);
    ~QuotationListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The form read its list again.
    void Reset();
    // Rising and falling rows in colours that stay readable on a dark background.
    void SetDarkBackground(bool dark) { m_dark = dark; }

private:
    const QuotationsPageForm& m_form;
    bool m_dark = false;
};

class CSKKursPropPage : public ItemPageWidget {
    Q_OBJECT
public:
    using Form = QuotationsPageForm;

    explicit CSKKursPropPage(QuotationsPageForm& form, QWidget* parent = nullptr);
    ~CSKKursPropPage() override;

    static QString Caption();
    void Load() override;
    // The page holds no values of the item: its buttons act on the document at once.
    void Store() override {}
    void OnSheetChange(SheetChange change) override;
    // Room for every column at its width beside the buttons, so that the sheet opens without hiding the
    // right-hand columns behind a scroll bar.
    QSize sizeHint() const override;

    QTreeView* List() const { return m_list; }
    QuotationListModel* Model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Runs a command of the form and shows what it left: the list when it was read again, the selection,
    // the buttons.
    template <class Command>
    void Act(Command command);
    void ShowList();
    void UpdateButtons();
    void FitColumns();
    // Rising and falling rows in colours readable on the list's background.
    void FollowPalette();

    QuotationsPageForm& m_form;
    std::unique_ptr<IUserDialogs> m_ownDialogs;
    std::unique_ptr<QtQuotationDialogs> m_dialogs;
    QuotationListModel* m_model = nullptr;
    QTreeView* m_list = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteInterval = nullptr;
    QPushButton* m_deleteMultiple = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_formula = nullptr;
    QPushButton* m_multiply = nullptr;
    ShownPageList m_shown;
};
