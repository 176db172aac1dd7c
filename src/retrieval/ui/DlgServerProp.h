// The quote-server template editor and its save-as dialog. The caller fills the editor's form, runs the
// editor with tw::ExecModal and, after OK, reads the form's values and server name (Save As may have
// changed it). The lower part with the regular expression collapses and expands.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "retrieval/ServerPropForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SpinEdit;

class CDlgServerProp : public QDialog {
    Q_OBJECT
public:
    // Opens a page of the program's help (the default looks beside the program and in the installed data).
    using HelpOpener = std::function<void(const std::string& page)>;

    explicit CDlgServerProp(ServerPropForm& form, QWidget* parent = nullptr);

    void SetHelpOpener(HelpOpener opener) { m_helpOpener = std::move(opener); }

    // OK takes the fields; an invalid one keeps the dialog open.
    void accept() override;

private:
    void OnOpenUrl();
    void OnHelp();
    void OnAdvancedToggle();
    void OnStandardSearch();
    void OnAdvancedSearch();
    void OnFormatChosen();
    void OnTestConfiguration();
    void OnSaveConfigurationAs();
    void ShowAdvanced();
    void UpdateEnabling();
    void LoadControls();
    // The controls into the form; false (the message shown, the field focused) for an invalid field.
    bool StoreControls();
    void OpenHelpPage(const std::string& page);

    ServerPropForm& m_form;
    HelpOpener m_helpOpener;
    QLineEdit* m_url = nullptr;
    SpinEdit* m_timeout = nullptr;
    QButtonGroup* m_formats = nullptr;
    QComboBox* m_separators = nullptr;
    QGroupBox* m_rulesGroup = nullptr;
    QCheckBox* m_noCase = nullptr;
    QButtonGroup* m_methods = nullptr;
    QRadioButton* m_standard = nullptr;
    QLabel* m_standardLabel = nullptr;
    QLineEdit* m_textBefore = nullptr;
    SpinEdit* m_tags = nullptr;
    SpinEdit* m_numbers = nullptr;
    QRadioButton* m_advanced = nullptr;
    QPushButton* m_toggle = nullptr;
    QGroupBox* m_regExpGroup = nullptr;
    QLineEdit* m_regExp = nullptr;
    std::array<QLabel*, 3> m_notes{};
};

class CDlgSaveServerProp : public QDialog {
    Q_OBJECT
public:
    // `dialogs` tells why a name cannot be a template.
    CDlgSaveServerProp(SaveServerPropForm& form, IUserDialogs& dialogs, QWidget* parent = nullptr);

    void accept() override;

private:
    SaveServerPropForm& m_form;
    IUserDialogs& m_dialogs;
    QRadioButton* m_itemSpecific = nullptr;
    QRadioButton* m_template = nullptr;
    QComboBox* m_names = nullptr;
};

// Runs the save-as dialog over `parent` for a configuration now named `name` (empty for the item's own
// definition): the chosen template name, string 40035 for the item's own definition, nothing on Cancel.
std::optional<std::string> RunSaveServerProp(const std::string& name, IUserDialogs& dialogs, QWidget* parent);
