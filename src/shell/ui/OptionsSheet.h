// The "Program Options" sheet: three pages as tabs over an OptionsForm. OK checks the form and, when it
// holds, leaves the values in the form for the caller to apply; a value out of range keeps the sheet open.
#pragma once

#include <QDialog>

#include "shell/OptionsForm.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class IUserDialogs;

class COptionsSheet : public QDialog {
    Q_OBJECT
public:
    COptionsSheet(OptionsForm& form, IUserDialogs& dialogs, QWidget* parent = nullptr);

    void accept() override;

protected:
    // The keyboard starts in the first field of the page, as in the item sheet.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildConnectionPage();
    QWidget* BuildAdvancedPage();
    // Moves the controls' contents into the form.
    void Store();
    // Enables the controls after the form's rules.
    void ApplyRules();

    OptionsForm& m_form;
    IUserDialogs& m_dialogs;
    QTabWidget* m_tabs = nullptr;
    bool m_focused = false;
    QLineEdit* m_numberDownloads = nullptr;
    QCheckBox* m_downloadStatus = nullptr;
    QCheckBox* m_showFileOnError = nullptr;
    QCheckBox* m_autoupdate = nullptr;
    QLineEdit* m_updateInterval = nullptr;
    QCheckBox* m_autoupdateTime = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QTimeEdit* m_endTime = nullptr;
    QCheckBox* m_disableIntraday = nullptr;
    QRadioButton* m_standardProxy = nullptr;
    QRadioButton* m_ownProxy = nullptr;
    QLineEdit* m_proxyAddress = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QCheckBox* m_autoCreateCash = nullptr;
    QCheckBox* m_zipFile = nullptr;
    QCheckBox* m_checkUpToDate = nullptr;
    QCheckBox* m_autoSaveAfterUpdate = nullptr;
    QCheckBox* m_autosaveOnExit = nullptr;
    QCheckBox* m_autosaveWindows = nullptr;
};
