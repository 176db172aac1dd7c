/*
 * Holds one server definition's eleven values as public fields the caller fills, turns them into
 * control texts and back, and runs the editor's commands. LoadControls builds a Controls from the
 * values; StoreControls checks and writes them back in the order tags, time-out, numbers, and
 * stops at the first bad field. Save As writes either a registry template through
 * SaveServerSettings or the item's own definition in the document. It then puts the chosen name in
 * m_strServerName, which IsLocal and Title read. m_bExpanded tracks the collapsible lower part;
 * OnInitDialog sets it from Filtering.
 */
#include "retrieval/ServerPropForm.h"

#include "model/NumberFormat.h"
#include "model/SekuroItem.h"
#include "model/UserDialogs.h"
#include "resources/ServerPropTexts.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/ComboOrder.h"
#include "retrieval/SeparatorFormat.h"
#include "retrieval/WebPageUrl.h"

namespace {

constexpr int kNoIntegerId = 61010;     // "Please enter an integer."
constexpr int kOutOfRangeId = 61011;    // "Please enter an integer between %i and %i."
constexpr int kRefusedNameId = 61260;   // a name the store cannot hold

// The entry that stands for the item's own definition; IsLocal, SaveAs and ChosenName compare
// names with it.
const std::string& LocalEntry() { return tw::LoadString(tw::kLocalDefinitionString); }

}  // namespace

ServerPropForm::ServerPropForm(CSekuroDoc& doc, ItemId item, IUserDialogs& dialogs)
    : m_doc(doc), m_item(item), m_dialogs(dialogs) {}

void ServerPropForm::SetDefinition(const ServerSettings& s) {
    URL = s.URL;
    Timeout = s.Timeout;
    TAUSEND = s.TAUSEND;
    DECIMAL = s.DECIMAL;
    Format = s.Format;
    Text_before_Value = s.Text_before_Value;
    Nr_HTML_before_Value = s.Nr_HTML_before_Value;
    Numbers_before_Value = s.Numbers_before_Value;
    NoCaseSensitiv = s.NoCaseSensitiv;
    Filtering = s.Filtering;
    RegExp = s.RegExp;
}

void ServerPropForm::CopyDefinitionTo(ServerSettings& s) const {
    s.URL = URL;
    s.Timeout = Timeout;
    s.TAUSEND = TAUSEND;
    s.DECIMAL = DECIMAL;
    s.Format = Format;
    s.Text_before_Value = Text_before_Value;
    s.Nr_HTML_before_Value = Nr_HTML_before_Value;
    s.Numbers_before_Value = Numbers_before_Value;
    s.NoCaseSensitiv = NoCaseSensitiv;
    s.Filtering = Filtering;
    s.RegExp = RegExp;
}

bool ServerPropForm::IsLocal() const { return m_strServerName == LocalEntry(); }

void ServerPropForm::OnInitDialog() { m_bExpanded = Filtering == 1; }

std::string ServerPropForm::Title() const {
    const std::string& shown = IsLocal() ? m_strName : m_strServerName;
    return tw::FormatString(text::serverprop::kTitleId, shown.c_str());
}

ServerPropForm::Controls ServerPropForm::LoadControls() const {
    Controls c;
    c.textBefore = Text_before_Value;
    c.url = URL;
    c.format = Format;
    c.tags = std::to_string(Nr_HTML_before_Value);
    c.timeout = std::to_string(Timeout);
    c.numbers = std::to_string(Numbers_before_Value);
    c.noCase = NoCaseSensitiv != 0;
    c.regExp = RegExp;
    c.filtering = Filtering;
    // A pair not in the table gives -1, so the list has no selection, and storing it back then
    // writes row 1's pair.
    c.separatorRow = SeparatorFormatRow(TAUSEND, DECIMAL);
    return c;
}

std::pair<int, int> ServerPropForm::CheckRange(Field field) {
    // Time-out must be 1 to 600, tags and numbers 0 to 10000; e.g. "0" fails in the time-out but
    // passes in tags.
    return field == Field::kTimeout ? std::pair(1, 600) : std::pair(0, 10000);
}

std::pair<int, int> ServerPropForm::StepRange(Field field) {
    // The time-out's arrows stop at 300 although up to 600 may be typed.
    return field == Field::kTimeout ? std::pair(0, 300) : std::pair(0, 10000);
}

std::optional<ServerPropForm::FieldError> ServerPropForm::StoreControls(const Controls& c) {
    // Parses one number field and checks it against CheckRange; the value is written only on
    // success, so a failing field keeps its previous value.
    const auto number = [](Field field, const std::string& text, int& value) -> std::optional<FieldError> {
        const std::optional<int> v = ParseInteger(text);
        if (!v) return FieldError{field, tw::LoadString(kNoIntegerId)};
        const auto [low, high] = CheckRange(field);
        if (*v < low || *v > high) return FieldError{field, tw::FormatString(kOutOfRangeId, low, high)};
        value = *v;
        return std::nullopt;
    };
    // The three texts are taken before any number check, so they are stored even when a later
    // field fails.
    Text_before_Value = c.textBefore;
    URL = c.url;
    Format = c.format;
    // E.g. tags "abc" returns at once and leaves Timeout, Numbers_before_Value, NoCaseSensitiv,
    // RegExp, Filtering and the separators as they were.
    if (auto e = number(Field::kTags, c.tags, Nr_HTML_before_Value)) return e;
    if (auto e = number(Field::kTimeout, c.timeout, Timeout)) return e;
    if (auto e = number(Field::kNumbers, c.numbers, Numbers_before_Value)) return e;
    NoCaseSensitiv = c.noCase ? 1 : 0;
    RegExp = c.regExp;
    Filtering = c.filtering;
    TakeSeparatorFormat(c.separatorRow, TAUSEND, DECIMAL);
    return std::nullopt;
}

ServerPropForm::Enabling ServerPropForm::EnablingFor(int filtering, int format) {
    Enabling e;
    // E.g. filtering 0 with format 1 enables search text, numbers, tags and the toggle; filtering
    // -1 (none checked) enables only the toggle.
    e.rule = filtering == 1;
    e.searchText = filtering == 0;
    e.numbers = filtering == 0;
    e.tags = filtering == 0 && format == 1;
    e.toggle = filtering != 1;
    return e;
}

std::string ServerPropForm::WebPageAddress(const tw::DateTime& now) const {
    return WebPageUrl(URL, m_strName, m_strSymbol, now);
}

ServerSettings ServerPropForm::Record(const std::string& name) const {
    ServerSettings s;
    s.name = name;
    CopyDefinitionTo(s);
    return s;
}

void ServerPropForm::TestStandardSearch() {
    CSekuroDoc::TestItemValues values;
    values.name = m_strName;
    values.symbol = m_strSymbol;
    values.convertCurrency = m_bConvertCurrency;
    values.exchangeItem = m_exchangeItem;
    // The test uses the form's current values under the current server name, not what the store
    // holds for that name.
    m_doc.TestQuotationUpdate(m_item, values, Record(m_strServerName));
}

void ServerPropForm::TakeTestResult(int format, const std::string& rule) {
    Format = format;
    RegExp = rule;
}

std::string ServerPropForm::SaveAsStartName() const { return IsLocal() ? std::string() : m_strServerName; }

bool ServerPropForm::SaveAs(const std::string& name) {
    if (name == LocalEntry()) {
        // Only the eleven values change: what else the item's definition holds stays as it was.
        const CSekuro* item = m_doc.GetItem(m_item);
        // Without the item nothing is written, and false is returned without a message.
        if (item == nullptr) return false;
        ServerSettings own = item->m_serverSettings;
        // An empty name marks the copy as the item's own definition.
        own.name.clear();
        CopyDefinitionTo(own);
        m_doc.SetItemServerSettings(m_item, own);
        m_strServerName = name;
        m_bSavedToItem = true;
        return true;
    }
    if (!IsValidTemplateName(name)) {
        m_dialogs.ShowMessage(tw::FormatString(kRefusedNameId, name.c_str()), INotifier::kExclamation);
        return false;
    }
    // The record carries an empty name; the template's name comes only from the key it is written
    // under.
    if (!SaveServerSettings(name, Record(std::string()))) {
        m_dialogs.ShowMessage(tw::FormatText(text::wizard::kSaveFailed, name.c_str()), INotifier::kExclamation);
        return false;
    }
    // The editor now edits the saved template, so Title and IsLocal follow the new name.
    m_strServerName = name;
    return true;
}

// ---------------------------------------------------------------- save as

std::vector<std::string> SaveServerPropForm::TemplateNames() {
    std::vector<std::string> names;
    EnumServerNames(names);
    SortAsCombo(names);
    return names;
}

std::optional<std::string> SaveServerPropForm::CheckOk() const {
    // The item-specific choice needs no check; only a template name is tested.
    if (m_nChoice != kTemplate || IsValidTemplateName(m_strName)) return std::nullopt;
    return tw::FormatString(kRefusedNameId, m_strName.c_str());
}

std::string SaveServerPropForm::ChosenName() const {
    return m_nChoice == kTemplate ? m_strName : LocalEntry();
}
