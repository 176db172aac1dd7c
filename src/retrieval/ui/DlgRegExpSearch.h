// The regular-expression test dialog: the user tries a rule on a downloaded page in each of its three forms.
// The caller fills Form() (item, server name, separators, page files and their encoding, page form, rule),
// runs the dialog modally and, after OK, reads Form().m_nFormat and Form().m_strRegExp. The dialog neither
// downloads nor deletes the page files.
#pragma once

#include <QDialog>

#include <array>
#include <memory>

#include "kit/ui/QtStatusSink.h"
#include "retrieval/RegExpSearch.h"
#include "retrieval/ui/PageView.h"

class IUserDialogs;
namespace tw {
class ThreadRegistry;
}
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class WrappingField;

class CDlgRegExpSearch : public QDialog {
    Q_OBJECT
public:
    // Searches run on threads of `threads` (the document's, joined when the program ends, or let go should
    // one not stop in time), so that the dialog never waits for one to end. `dialogs` shows the loading
    // messages; null: message boxes of the dialog's own.
    explicit CDlgRegExpSearch(tw::ThreadRegistry& threads, QWidget* parent = nullptr,
                              IUserDialogs* dialogs = nullptr);
    ~CDlgRegExpSearch() override;

    RegExpSearchForm& Form() { return m_form; }
    const RegExpSearchForm& Form() const { return m_form; }

    // OK takes over the page form and the rule as they stand. However the dialog ends, a search still
    // running is told to stop; its outcome goes nowhere.
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    // Search, or Stop while a search runs; the search itself runs on a worker thread, so the window stays
    // responsive however long a rule takes.
    void OnSearch();
    void OnSearchDone(std::unique_ptr<RegExpSearchForm::SearchOutcome> outcome);
    void OnSelChangeFormat(int index);
    void OnChangeRegExp();
    void StoreControls();
    void LoadResults();
    void RefreshState();

    tw::ThreadRegistry& m_threads;
    RegExpSearchForm m_form;
    page_view::DialogNotifier m_notifier;
    std::shared_ptr<tw::QtStatusSink<RegExpSearchForm::SearchOutcome>> m_sink;
    bool m_initialised = false;
    QComboBox* m_formats = nullptr;
    QPlainTextEdit* m_page = nullptr;
    QLineEdit* m_rule = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_ok = nullptr;
    WrappingField* m_match = nullptr;
    // The other results, each a line (none at kMatch).
    std::array<QLineEdit*, RegExpSearchForm::kResults> m_results{};
};
