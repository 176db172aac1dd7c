/*
 * Holds the "General" page's own copy of the item's name, symbol, category, note, download flag
 * and embedded server definition. Fill copies them in from the sheet, StoreControls and
 * ControlValues exchange them with the widget, and WriteBack copies them out again. m_templateName
 * is either a registry template's name or the local-entry text, and IsLocalSelected tells the two
 * apart by comparing text. UpdateHint must run after every change of m_templateName, because it
 * rebuilds both m_hint and m_symbolSearchUrl, which LookupVisible and SymbolLookup read. The
 * template list is refilled after the wizard, the editor or a deletion, since these can change the
 * registry.
 */
#include "dialogs/GeneralPageForm.h"

#include <algorithm>
#include <cctype>

#include "model/SekuroDoc.h"
#include "model/UserDialogs.h"
#include "platform/Clock.h"
#include "platform/TextTools.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/ComboOrder.h"
#include "retrieval/ConfigurationWizard.h"
#include "retrieval/Placeholders.h"
#include "retrieval/ServerPropForm.h"
#include "retrieval/WebPageUrl.h"

namespace {

// The combos are sorted without regard to case; "-- Local definition ..." comes first.
void SortEntries(std::vector<std::string>& entries) { SortAsCombo(entries); }

// An exact, case-sensitive match, although the lists are sorted without regard to case.
bool Contains(const std::vector<std::string>& entries, const std::string& text) {
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a replacement that itself contains `what` is
    // not replaced again. For example, "a[&name]b" with "X+Y" becomes "aX+Yb", and the next search
    // starts at index 4.
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

// A name for a search query: blanks as "+", everything that could end or change the query encoded.
std::string QueryName(const std::string& name) {
    std::string out;
    // Each character other than a blank goes through PercentEncode on its own, so "Big Co" yields
    // "Big+Co" plus whatever PercentEncode makes of each letter.
    for (const char c : name) out += c == ' ' ? std::string("+") : PercentEncode(std::string_view(&c, 1));
    return out;
}

// The wizard's messages reach the user as the page's own do.
class DialogsNotifier : public INotifier {
public:
    // Keeps only a reference, so the notifier must not outlive the dialogs. RunWizard creates it
    // on the stack for the length of one call.
    explicit DialogsNotifier(IUserDialogs& dialogs) : m_dialogs(dialogs) {}
    void Notify(const std::string& text, Icon icon) override { m_dialogs.ShowMessage(text, icon); }

private:
    IUserDialogs& m_dialogs;
};

}  // namespace

// The local entry is identified by its text alone, so every test of the choice compares against
// this string.
const std::string& GeneralPageForm::LocalEntry() { return tw::LoadString(tw::kLocalDefinitionString); }

void GeneralPageForm::Fill(const ItemSheetValues& v) {
    m_name = v.name;
    m_symbol = v.symbol;
    m_category = v.category;
    m_note = v.note;
    m_download = v.download;
    m_embedded = v.server;
    // An empty server name in the item means its own definition, which the combo shows as the
    // local entry.
    m_templateName = v.server.name.empty() ? LocalEntry() : v.server.name;
}

void GeneralPageForm::WriteBack(ItemSheetValues& v) const {
    v.name = m_name;
    v.symbol = m_symbol;
    v.category = m_category;
    v.note = m_note;
    v.download = m_download;
    ServerSettings& s = v.server;
    // The local entry goes back as an empty name. The definition fields below come from m_embedded
    // whichever entry is chosen, so the item's own definition survives a template choice. Fields
    // of v.server that are not listed here keep the values v already had.
    s.name = IsLocalSelected() ? std::string() : m_templateName;
    s.URL = m_embedded.URL;
    s.Timeout = m_embedded.Timeout;
    s.TAUSEND = m_embedded.TAUSEND;
    s.DECIMAL = m_embedded.DECIMAL;
    s.Format = m_embedded.Format;
    s.Text_before_Value = m_embedded.Text_before_Value;
    s.Nr_HTML_before_Value = m_embedded.Nr_HTML_before_Value;
    s.Numbers_before_Value = m_embedded.Numbers_before_Value;
    s.NoCaseSensitiv = m_embedded.NoCaseSensitiv;
    s.Filtering = m_embedded.Filtering;
    s.RegExp = m_embedded.RegExp;
}

GeneralPageForm::Controls GeneralPageForm::ControlValues() const {
    return Controls{m_name, m_symbol, m_category, m_note, m_templateName, m_download};
}

void GeneralPageForm::StoreControls(const Controls& c) {
    m_name = c.name;
    m_symbol = tw::Trimmed(c.symbol);
    m_category = c.category;
    m_note = c.note;
    m_download = c.download;
    // An empty combo text leaves the current choice as it is.
    if (!c.templateName.empty()) m_templateName = c.templateName;
}

void GeneralPageForm::OnFirstShow() {
    m_categories.clear();
    for (const char* category : text::general::kCategories) m_categories.emplace_back(category);
    // A category outside the fixed list is added so the combo can still show the item's value.
    if (!m_category.empty() && !Contains(m_categories, m_category)) m_categories.push_back(m_category);
    SortEntries(m_categories);

    FillTemplates();
    // The message appears only when the item has a name or a note and the sheet has dialogs.
    if (!Contains(m_templates, m_templateName)) {
        // The item keeps the template it names: installing the template later makes it work again.
        if ((!m_name.empty() || !m_note.empty()) && Sheet().HasDialogs())
            Sheet().Dialogs().ShowMessage(tw::FormatString(40037, m_templateName.c_str()), INotifier::kNoIcon);
        // The missing name is listed anyway so the combo can show the item's choice.
        m_templates.push_back(m_templateName);
        SortEntries(m_templates);
    }
    UpdateHint();
}

// The registry's names plus the local entry. A chosen name that is not installed is not kept here;
// RefillTemplates adds it back.
void GeneralPageForm::FillTemplates() {
    EnumServerNames(m_templates);
    m_templates.push_back(LocalEntry());
    SortEntries(m_templates);
}

void GeneralPageForm::RefillTemplates() {
    FillTemplates();
    if (!Contains(m_templates, m_templateName)) {
        m_templates.push_back(m_templateName);
        SortEntries(m_templates);
    }
}

void GeneralPageForm::OnNameChanged(const std::string& name) { Sheet().SetTitleName(name); }

void GeneralPageForm::OnTemplateChanged(const std::string& templateName) {
    // Empty text is ignored, so the previous template stays chosen.
    if (templateName.empty()) return;
    m_templateName = templateName;
    UpdateHint();
}

// The wizard works on a copy. The page takes the definition and the template name only when the
// wizard reports success.
bool GeneralPageForm::RunWizard(IWizardPages& pages) {
    WizardPageValues values;
    values.name = m_name;
    values.symbol = m_symbol;
    values.templateName = m_templateName;
    values.own = m_embedded;
    DialogsNotifier notifier(Sheet().Dialogs());
    if (!RunConfigurationWizard(values, pages, notifier)) return false;
    m_embedded = values.own;
    m_templateName = values.templateName;
    // A template the wizard saved may be new.
    RefillTemplates();
    return true;
}

void GeneralPageForm::PrepareEditor(ServerPropForm& editor) const {
    // Collected from the whole sheet for the currency page's conversion settings.
    const ItemSheetValues values = Sheet().CollectValues();
    editor.m_strName = m_name;
    editor.m_strSymbol = m_symbol;
    editor.m_strServerName = m_templateName;
    editor.m_bConvertCurrency = values.properties.currency.m_bConvertCurrency;
    editor.m_exchangeItem = values.properties.currency.exchangeItem;
    const ServerSettings chosen = ChosenDefinition();
    editor.SetDefinition(chosen);
    // The local entry gets no symbol information.
    editor.SymbolInfo = IsLocalSelected() ? std::string() : chosen.SymbolInfo;
}

void GeneralPageForm::TakeEditor(const ServerPropForm& editor, bool accepted) {
    if (accepted) {
        m_templateName = editor.m_strServerName;
        if (IsLocalSelected()) {
            editor.CopyDefinitionTo(m_embedded);
        } else if (Sheet().Dialogs().AskYesNo(tw::FormatText(text::wizard::kSaveToTemplate, m_templateName.c_str()))) {
            ServerSettings edited;
            edited.name = m_templateName;
            editor.CopyDefinitionTo(edited);
            // The failure message depends on whether the name itself is valid.
            if (!SaveServerSettings(m_templateName, edited)) {
                Sheet().Dialogs().ShowMessage(
                    IsValidTemplateName(m_templateName) ? tw::FormatText(text::wizard::kSaveFailed, m_templateName.c_str())
                                                         : tw::FormatString(61260, m_templateName.c_str()),
                    INotifier::kExclamation);
            }
        }
    } else if (editor.SavedToItem()) {
        // What Save As put into the item stays: the page's older values would undo it on OK.
        if (const CSekuro* item = Sheet().Document().GetItem(Sheet().Item())) {
            // If the item is no longer in the document, the page keeps its values.
            m_embedded = item->m_serverSettings;
            m_templateName = m_embedded.name.empty() ? LocalEntry() : m_embedded.name;
        }
    }
    // Runs after OK and after Cancel alike, keeping the chosen name listed.
    RefillTemplates();
    UpdateHint();
}

ServerSettings GeneralPageForm::ChosenDefinition() const {
    if (IsLocalSelected()) {
        ServerSettings own = m_embedded;
        own.name = LocalEntry();
        return own;
    }
    ServerSettings chosen;
    // The return value is not checked, so a missing template yields whatever LoadServerSettings
    // leaves in a default-constructed value.
    LoadServerSettings(m_templateName, chosen);
    return chosen;
}

void GeneralPageForm::UpdateHint() {
    using namespace text::general;
    // Cleared first so that a search address from the previous template does not survive.
    m_symbolSearchUrl.clear();
    ServerSettings chosen;
    // For the local entry nothing is loaded.
    if (!IsLocalSelected()) LoadServerSettings(m_templateName, chosen);
    m_hint = std::string(kHintForServer) + " \"" + m_templateName + "\" " +
             (chosen.SymbolInfo.empty() ? std::string(kHintNoSymbolInfo) : chosen.SymbolInfo);
    // The look-up needs both the symbol information and a search address.
    if (!chosen.SymbolInfo.empty() && !chosen.SymbolSearchUrl.empty()) {
        m_symbolSearchUrl = chosen.SymbolSearchUrl;
        m_hint += "\n";
        m_hint += kHintLookup;
    }
}

std::string GeneralPageForm::LookupUrl() const {
    std::string url = m_symbolSearchUrl;
    // "[&url]" is replaced only for a template; for the local entry it stays in the text. For
    // example, "[&url]?q=[&name]" with the name "Acme Corp" becomes the template's URL followed by
    // "?q=Acme+Corp".
    if (url.find("[&url]") != std::string::npos && !IsLocalSelected()) {
        ServerSettings chosen;
        LoadServerSettings(m_templateName, chosen);
        ReplaceAll(url, "[&url]", chosen.URL);
    }
    ReplaceAll(url, "[&name]", QueryName(m_name));
    return url;
}

void GeneralPageForm::SymbolLookup() {
    // The same test as LookupVisible, so a hidden button does nothing.
    if (m_symbolSearchUrl.empty()) return;
    ::OpenWebPage(Sheet().Dialogs(), LookupUrl());
}

std::string GeneralPageForm::WebPageAddress() const {
    // The current time goes in, so the address can differ from one call to the next.
    return WebPageUrl(ChosenDefinition().URL, m_name, m_symbol, tw::GetClock().Now());
}

void GeneralPageForm::OpenWebPage() { ::OpenWebPage(Sheet().Dialogs(), WebPageAddress()); }

void GeneralPageForm::DeleteTemplate() {
    if (!IsLocalSelected()) {
        const std::string name = m_templateName;
        // An invalid name produces a message and nothing is deleted.
        if (!IsValidTemplateName(name)) {
            Sheet().Dialogs().ShowMessage(tw::FormatString(61260, name.c_str()), INotifier::kExclamation);
            return;
        }
        int users = 0;
        const CSekuroDoc& doc = Sheet().Document();
        // Counts other items of the portfolio that name this template; the item being edited is
        // not counted.
        for (const CSekuro* item : doc.GetItemsSnapshot()) {
            if (item->GetItemId() != Sheet().Item() && item->m_serverSettings.name == name) ++users;
        }
        // The user is asked only when other items use the template; declining ends the command.
        if (users > 0 && !Sheet().Dialogs().AskYesNo(tw::FormatString(61262, name.c_str(), users))) return;
        if (!DeleteServerSettings(name)) {
            Sheet().Dialogs().ShowMessage(tw::FormatString(61261, name.c_str()), INotifier::kExclamation);
            return;
        }
        // After a deletion the page shows the local entry.
        m_templateName = LocalEntry();
    }
    // Reached for the local entry too, where it only refreshes the list and the hint.
    FillTemplates();
    UpdateHint();
}

void GeneralPageForm::TestQuotationUpdate() {
    // The other pages' values as they stand: the currency page's conversion goes with the request.
    const ItemSheetValues values = Sheet().CollectValues();
    CSekuroDoc::TestItemValues test;
    test.name = m_name;
    test.symbol = m_symbol;
    test.convertCurrency = values.properties.currency.m_bConvertCurrency;
    test.exchangeItem = values.properties.currency.exchangeItem;
    // Uses the same definition as the editor and the web page: the chosen template or the item's
    // own.
    Sheet().Document().TestQuotationUpdate(Sheet().Item(), test, ChosenDefinition());
}
