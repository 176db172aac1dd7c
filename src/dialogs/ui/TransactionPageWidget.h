// What the windows of the sheet's three transaction pages share: the striped list over the page's form,
// which formats only the rows it shows, the buttons beside it, and the keys of the list (Insert, Enter,
// Delete). The pages lay these out with what else they show.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QTreeView>

#include "dialogs/TransactionPageForm.h"
#include "dialogs/ui/ItemPageWidget.h"
#include "dialogs/ui/PageLists.h"
#include "dialogs/ui/TransactionDlg.h"

class QBoxLayout;
class QPushButton;
class QTimer;

// The rows of a transaction page's form.
class TransactionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TransactionListModel(const TransactionPageForm& form, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The form built its rows again.
    void Reset();

private:
    const TransactionPageForm& m_form;
    QList<QIcon> m_icons;
};

// The list of a transaction page: as wide as its columns when the sheet asks how large to open.
class TransactionListView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    QSize sizeHint() const override;
    // The columns' widths together.
    void SetContentWidth(int width);

private:
    int m_contentWidth = 0;
};

class TransactionPageWidget : public ItemPageWidget {
    Q_OBJECT
public:
    ~TransactionPageWidget() override;

    // The list as the form read it, its columns as wide as their headings and figures need.
    void Load() override;
    // The list's buttons act on the document at once; the page keeps no values for OK.
    void Store() override {}
    void OnSheetChange(SheetChange change) override;

    // In place of the transaction dialogs (tests); the port outlives the page.
    void SetTransactionDialogs(ITransactionDialogs& dialogs) { m_form.SetTransactionDialogs(&dialogs); }
    QTreeView* List() const { return m_list; }

protected:
    struct Texts {
        const char* caption;
        const char* newTip;        // null: the page has no "New"
        const char* deleteAllTip;
    };
    TransactionPageWidget(TransactionPageForm& form, const Texts& texts, const char* objectName,
                          QWidget* parent);

    // The list with its buttons beside it, for the page's layout (which takes it over).
    QBoxLayout* TakeListRow();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a command of the form and shows what it left.
    template <class Command>
    void Act(Command command);
    // The rows as the form has them, then the keyboard on the list.
    void ShowList();
    // The rows as the form has them, with the timer armed for the moment they next change by themselves.
    void ShowRows();
    void UpdateButtons();
    void FitColumns();
    // The page's list wants more room than the window gives it on first show: the window grows (up to the
    // screen's width).
    void WidenWindowToColumns();

    TransactionPageForm& m_form;
    QtTransactionDialogs m_dialogs{this};
    TransactionListModel* m_model = nullptr;
    TransactionListView* m_list = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QBoxLayout* m_listRow = nullptr;
    // Fires when something dated ahead comes due (TransactionPageForm::NextDue).
    QTimer* m_dueTimer = nullptr;
    ShownPageList m_shown;
    bool m_widenPending = false;
};
