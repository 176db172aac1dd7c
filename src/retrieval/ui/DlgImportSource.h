// The first page of the historical import: where the quotations come from (a download through an import
// template with the item's symbol, or a local file) and the time frame. Bound to a form the caller keeps,
// so the page shows the user's last choices again.
#pragma once

#include <QDialog>

#include "retrieval/ImportForms.h"
#include "retrieval/ui/ImportWidgets.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgImportSource : public QDialog, private IImportPort {
    Q_OBJECT
public:
    CDlgImportSource(ImportSourceForm& form, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // ---- IImportPort
    std::string AskOpenPath(const std::string& filter, const std::string& start) override;
    bool AskTemplateName(const std::vector<std::string>&, std::string&) override { return false; }
    bool OpenFile(const std::string&) override { return false; }
    void ShowMessage(const std::string&) override {}

    void Refresh();
    void Take();

    ImportSourceForm& m_form;
    QRadioButton* m_internet = nullptr;
    QRadioButton* m_local = nullptr;
    QComboBox* m_templates = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLabel* m_note = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QDateEdit* m_begin = nullptr;
    QDateEdit* m_end = nullptr;
    importui::WizardButtons m_buttons;
    bool m_opened = false;
};
