// The quote-server template editor without its window: one definition (the item's own, or a registry
// template) with its address, time-out, page form, separators and extraction rule, the rules of what is
// enabled, the range checks of its number fields, and its commands (test, save as, open the address).
// Save As acts at once, whether the editor then ends with OK or Cancel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/ItemId.h"
#include "model/SekuroDoc.h"
#include "platform/DateTime.h"
#include "retrieval/ServerSettings.h"

class IUserDialogs;

class ServerPropForm {
public:
    // The number fields, in the order their checks run.
    enum class Field { kTags, kTimeout, kNumbers };

    // What the controls show, exchanged both ways. The number fields are texts: the user may empty them.
    struct Controls {
        std::string textBefore;
        std::string url;
        int format = -1;  // the checked conversion radio, -1 for none
        std::string tags;
        std::string timeout;
        std::string numbers;
        bool noCase = true;
        std::string regExp;
        int filtering = -1;     // 0 standard search, 1 advanced search, -1 none checked
        int separatorRow = -1;  // the separator list's selection
    };

    struct FieldError {
        Field field;
        std::string message;
    };

    // What the method and page-form radios leave enabled.
    struct Enabling {
        bool rule = false;
        bool searchText = false;
        bool tags = false;
        bool numbers = false;
        bool toggle = false;  // the lower part can be collapsed
    };

    // `dialogs` shows the messages of Save As; the document holds the item and runs the test download.
    ServerPropForm(CSekuroDoc& doc, ItemId item, IUserDialogs& dialogs);

    // ---- set by the caller before the editor opens, read after OK
    std::string Text_before_Value;
    std::string TAUSEND;
    std::string DECIMAL;
    std::string URL;
    int Format = -1;
    int Nr_HTML_before_Value = 0;
    int Timeout = 0;
    int Numbers_before_Value = 0;
    int NoCaseSensitiv = 1;
    std::string RegExp;
    int Filtering = -1;
    std::string m_strName;
    std::string m_strSymbol;
    std::string SymbolInfo;  // carried along only
    // A template name, or string 40035 for the item's own definition.
    std::string m_strServerName;
    // The currency conversion a test download uses (the sheet's values as they stand).
    bool m_bConvertCurrency = false;
    ItemId m_exchangeItem = kNoItem;

    // The eleven values of a definition, both ways; the record's name and other fields are left alone.
    void SetDefinition(const ServerSettings& settings);
    void CopyDefinitionTo(ServerSettings& settings) const;

    ItemId Item() const { return m_item; }
    CSekuroDoc& Document() const { return m_doc; }
    IUserDialogs& Dialogs() const { return m_dialogs; }
    bool IsLocal() const;

    // ---- opening
    // The lower part opens expanded exactly for the advanced search.
    void OnInitDialog();
    std::string Title() const;
    Controls LoadControls() const;
    // The controls into the values, in the exchange order; the first field that is no integer or lies
    // outside its range stops it (the values before it are taken).
    std::optional<FieldError> StoreControls(const Controls& controls);

    static Enabling EnablingFor(int filtering, int format);
    // The number range the field's check allows, and the one its up-down control steps in.
    static std::pair<int, int> CheckRange(Field field);
    static std::pair<int, int> StepRange(Field field);

    // ---- the lower part
    bool Expanded() const { return m_bExpanded; }
    void OnAdvancedToggle() { m_bExpanded = !m_bExpanded; }
    // The advanced search was chosen: the lower part stays open.
    void OnAdvancedSearch() { m_bExpanded = true; }

    // ---- commands (the widget stores its controls first and stops at a field error)
    // The address as the browser gets it: the one an update fetches at `now`.
    std::string WebPageAddress(const tw::DateTime& now) const;
    // The record a test or Save As builds from the values, named as given.
    ServerSettings Record(const std::string& name) const;
    // The standard search: a test download of the item with these values; the list shows the result.
    void TestStandardSearch();
    // The advanced search fetches the page of `URL` (the download puts name, symbol and dates in) and opens
    // the rule test on it; its result is taken over.
    void TakeTestResult(int format, const std::string& rule);
    // What Save As offers as the name: empty for the item's own definition.
    std::string SaveAsStartName() const;
    // Save As chose `name`: a template is written to the store at once, string 40035 replaces the
    // item's own definition in the document at once; the editor then edits what it saved. False (with a
    // message) when the store refused or could not write the template: nothing changed.
    bool SaveAs(const std::string& name);
    // Save As changed the item's own definition in the document (whatever the editor then ends with).
    bool SavedToItem() const { return m_bSavedToItem; }

private:
    CSekuroDoc& m_doc;
    ItemId m_item;
    IUserDialogs& m_dialogs;
    bool m_bExpanded = false;
    bool m_bSavedToItem = false;
};

// The save-as dialog without its window: keep the configuration as the item's own or as a template.
class SaveServerPropForm {
public:
    enum Choice { kItemSpecific = 0, kTemplate = 1 };

    // The name offered (empty or a template name).
    explicit SaveServerPropForm(std::string name) : m_strName(std::move(name)) {}

    int m_nChoice = kItemSpecific;
    std::string m_strName;

    // The templates of the store, sorted as the combo shows them.
    static std::vector<std::string> TemplateNames();
    // OK: the chosen name, string 40035 for the item's own definition. A template name the store would
    // refuse keeps the dialog open with this message.
    std::optional<std::string> CheckOk() const;
    // After OK: the chosen name.
    std::string ChosenName() const;
};
