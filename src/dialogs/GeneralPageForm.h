// The sheet's "General" page without its window: the item's name, symbol, category and note, and where
// its quotations come from (a registry template, or the item's own definition, the local entry) and
// whether they are downloaded at all. Four buttons act at once: Delete removes a registry template, Test
// downloads a quotation with the page's current values, and Open web page and Symbol Look-up open pages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialogs/ItemSheet.h"
#include "retrieval/ServerSettings.h"

class IWizardPages;

class ServerPropForm;

class GeneralPageForm : public ItemPageForm {
public:
    // What the controls show, exchanged in both directions.
    struct Controls {
        std::string name;
        std::string symbol;
        std::string category;
        std::string note;
        std::string templateName;  // the template combo's text
        bool download = false;
    };

    static constexpr PageId kId = PageId::kGeneral;

    explicit GeneralPageForm(ItemSheetForm& sheet) : ItemPageForm(sheet) {}

    PageId Id() const override { return kId; }
    void Fill(const ItemSheetValues& values) override;
    // Lists the categories and the templates; tells the user when the item's template is not installed.
    void OnFirstShow() override;
    void WriteBack(ItemSheetValues& values) const override;

    Controls ControlValues() const;
    // Takes the controls' values: the symbol loses its surrounding blanks; no template choice keeps the
    // template.
    void StoreControls(const Controls& controls);

    // The text of the local entry, string 40035.
    static const std::string& LocalEntry();
    bool IsLocalSelected() const { return m_templateName == LocalEntry(); }

    // ---- lists
    // The nine categories, and the item's own when it is none of them; sorted as the combo shows them.
    const std::vector<std::string>& CategoryEntries() const { return m_categories; }
    // The registry's templates, the local entry and a template the item names that is not installed;
    // sorted.
    const std::vector<std::string>& TemplateEntries() const { return m_templates; }

    // ---- reactions
    // The name field changed: the sheet is retitled.
    void OnNameChanged(const std::string& name);
    // Another template was chosen.
    void OnTemplateChanged(const std::string& templateName);
    // "For server ..." and how to find the symbol.
    const std::string& Hint() const { return m_hint; }
    // The look-up button is shown exactly when the chosen template has a symbol search page.
    bool LookupVisible() const { return !m_symbolSearchUrl.empty(); }
    void SetNote(const std::string& note) { m_note = note; }
    const std::string& Note() const { return m_note; }

    // ---- buttons (the widget stores its controls first)
    // The symbol search page of the chosen template, with the name in place of "[&name]" (blanks as "+")
    // and the template's address in place of "[&url]".
    std::string LookupUrl() const;
    void SymbolLookup();
    // The server's page: the address an update of the chosen template (or the item's own) fetches now.
    std::string WebPageAddress() const;
    void OpenWebPage();
    // Deletes the chosen registry template, after asking when other items of the portfolio use it; the
    // page then shows the local entry. Nothing for the local entry but the lists refilled.
    void DeleteTemplate();
    // A test download of the item with the page's values (and the currency page's conversion); the
    // result is shown by the list, nothing is stored.
    void TestQuotationUpdate();

    // The configuration wizard over `pages` (the widget stores its controls first). True when a rule was
    // kept, in the item's own definition or in a template the page then names: the widget reloads its
    // controls.
    bool RunWizard(IWizardPages& pages);

    // ---- the template editor (Edit)
    // Fills the editor with the page's name, symbol, the currency page's conversion and the chosen
    // definition: the item's own (without symbol information), or the template as the store holds it.
    void PrepareEditor(ServerPropForm& editor) const;
    // The editor ended (`accepted`: OK). On OK the page takes the editor's server name; the item's own
    // definition takes the edited values, a template is written once the user agreed. On Cancel after a
    // Save As into the item, the page takes the item's definition as it now stands. The template list is
    // refilled in every case (Save As may have added one).
    void TakeEditor(const ServerPropForm& editor, bool accepted);

    // The definition the page's choice stands for: the chosen template as the registry holds it (its
    // defaults when it is missing), or the item's own named as the local entry.
    ServerSettings ChosenDefinition() const;

private:
    void FillTemplates();
    // FillTemplates, keeping the chosen name in the list even when the store has no such template.
    void RefillTemplates();
    void UpdateHint();

    std::string m_name;
    std::string m_symbol;
    std::string m_category;
    std::string m_note;
    std::string m_templateName;
    bool m_download = false;
    ServerSettings m_embedded;  // the item's own definition
    std::vector<std::string> m_categories;
    std::vector<std::string> m_templates;
    std::string m_hint;
    std::string m_symbolSearchUrl;
};
