// The rule page of the configuration wizard: the user types the quotation as the browser shows it, picks its
// number format and the page form, starts the rule search and chooses one of the rules found, which the page
// text highlights. The caller fills Form() and runs the page modally; after OK it reads the page form,
// separators and chosen rule from Form(), after Cancel its back flag.
#pragma once

#include <QDialog>

#include <memory>

#include "kit/ui/QtStatusSink.h"
#include "retrieval/WizardRule.h"
#include "retrieval/ui/PageView.h"

class IUserDialogs;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CDlgWizard : public QDialog {
    Q_OBJECT
public:
    // Searches run on threads of `threads` (the document's, joined when the program ends). `dialogs` shows
    // the page's messages; null: message boxes of its own.
    CDlgWizard(tw::ThreadRegistry& threads, QWidget* parent = nullptr, IUserDialogs* dialogs = nullptr);
    ~CDlgWizard() override;

    WizardRuleForm& Form() { return m_form; }

    // However the page ends, its search stops and no record reaches it any more; OK takes over the
    // separators and the rule at the list's caret.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnGetConfiguration();
    void OnRuleFound(std::unique_ptr<WizardRuleMessage> record);
    void OnSelChangeRule();
    void OnSelChangeFormat(int index);
    void OnBack();
    void RefreshRules();
    void RefreshState();

    WizardRuleForm m_form;
    page_view::DialogNotifier m_notifier;
    std::shared_ptr<tw::QtStatusSink<WizardRuleMessage>> m_sink;
    bool m_initialised = false;
    QComboBox* m_formats = nullptr;
    QPlainTextEdit* m_page = nullptr;
    QLineEdit* m_value = nullptr;
    QComboBox* m_separators = nullptr;
    QProgressBar* m_progress = nullptr;
    QListWidget* m_rules = nullptr;
    QPushButton* m_next = nullptr;
};
