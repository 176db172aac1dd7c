// The sheet's "General" page: name, symbol, category and note, and the item's quote source.
#pragma once

#include "dialogs/GeneralPageForm.h"
#include "dialogs/ui/ItemPageWidget.h"
#include "retrieval/ui/DlgWizardUrl.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CSKPropPage : public ItemPageWidget {
    Q_OBJECT
public:
    using Form = GeneralPageForm;

    explicit CSKPropPage(GeneralPageForm& form, QWidget* parent = nullptr);

    static QString Caption();
    void Load() override;
    void Store() override;

    // How the wizard shows a downloaded page (null: the desktop's web browser); tests look instead.
    void SetWizardPageOpener(CDlgWizardUrl::PageOpener opener) { m_wizardOpener = std::move(opener); }

private:
    void LoadTemplates();
    void ShowHint();
    void OnZoom();
    void OnDelete();
    void OnWizard();
    void OnEditServer();

    GeneralPageForm& m_form;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_symbol = nullptr;
    QPushButton* m_lookup = nullptr;
    QLabel* m_hint = nullptr;
    QComboBox* m_category = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_zoom = nullptr;
    QCheckBox* m_download = nullptr;
    QComboBox* m_template = nullptr;
    QPushButton* m_wizard = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_openWebPage = nullptr;
    // The note as the field showed it when filled: a note nobody edited goes back as it came, whatever
    // line ends it had.
    QString m_shownNote;
    CDlgWizardUrl::PageOpener m_wizardOpener;
    bool m_loading = false;
};
