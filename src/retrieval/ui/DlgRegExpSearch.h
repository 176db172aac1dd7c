// The regular-expression test dialog: the user tries a rule on a downloaded page in each of its three forms.
// The caller fills Form() (item, server name, separators, page files and their encoding, page form, rule),
// runs the dialog modally and, after OK, reads Form().m_nFormat and Form().m_strRegExp. The dialog neither
// downloads nor deletes the page files.
#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <thread>

#include "kit/ui/QtStatusSink.h"
#include "retrieval/RegExpSearch.h"
#include "retrieval/ui/PageView.h"

class IUserDialogs;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CDlgRegExpSearch : public QDialog {
    Q_OBJECT
public:
    // `dialogs` shows the loading messages; null: message boxes of the dialog's own.
    explicit CDlgRegExpSearch(QWidget* parent = nullptr, IUserDialogs* dialogs = nullptr);
    ~CDlgRegExpSearch() override;

    RegExpSearchForm& Form() { return m_form; }
    const RegExpSearchForm& Form() const { return m_form; }

    // OK takes over the page form and the rule as they stand. However the dialog ends, a search still
    // running stops.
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
    void StopWorker();
    void OnSelChangeFormat(int index);
    void OnChangeRegExp();
    void StoreControls();
    void LoadResults();
    void RefreshState();

    RegExpSearchForm m_form;
    page_view::DialogNotifier m_notifier;
    std::shared_ptr<tw::QtStatusSink<RegExpSearchForm::SearchOutcome>> m_sink;
    std::thread m_worker;
    bool m_initialised = false;
    QComboBox* m_formats = nullptr;
    QPlainTextEdit* m_page = nullptr;
    QLineEdit* m_rule = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_ok = nullptr;
    std::array<QLineEdit*, RegExpSearchForm::kResults> m_results{};
};
