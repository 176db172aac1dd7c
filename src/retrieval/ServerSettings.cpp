/*
 * Reads, writes, lists and deletes server and import-source templates, one registry key per name
 * under a root whose path comes from a string resource. Loading starts from a default-constructed
 * record and lays each value the key holds over it. Texts are cut to 1023 characters, a missing
 * text reads as empty (DECIMAL as ","), and a missing number keeps its default. Saving gathers
 * every value into one RegistryBatch and applies it in a single call, so the result is one success
 * flag. Both the name check and the text limit count UTF-8 characters, not bytes.
 */
#include "retrieval/ServerSettings.h"

#include <cstdint>

#include "platform/Registry.h"
#include "resources/Strings.h"

namespace {

// Names and text values are at most this many characters, as the store's readers have always allowed.
constexpr size_t kMaxTextCharacters = 1023;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" (two bytes) counts as
// one character.
size_t CharacterCount(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

// The text cut after `kMaxTextCharacters` characters, never inside a character.
std::string Limited(std::string text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The post-increment compares the count of characters before this lead byte. When 1023
        // precede it, the text is cut here, so a 1024-character text keeps 1023 characters.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == kMaxTextCharacters) {
            text.resize(i);
            break;
        }
    }
    return text;
}

tw::RegPath ParentKey(int textId) { return tw::RegPath::FromText(tw::LoadString(textId)); }

// A missing text reads as empty, whatever the default of the field.
void ReadText(const tw::RegistryStore& store, const tw::RegPath& key, const char* name, std::string& field,
              const char* missing = "") {
    std::string value;
    // `missing` is what an absent value yields. LoadServerSettings passes "," for DECIMAL, while
    // TAUSEND reads "" rather than its default ".".
    field = store.GetString(key, name, value) ? Limited(std::move(value)) : std::string(missing);
}

// A missing number keeps the field's default.
void ReadInt(const tw::RegistryStore& store, const tw::RegPath& key, const char* name, int& field) {
    uint32_t value;
    // WriteInt stores -1 as 0xFFFFFFFF, and the cast back to int reads it as -1 again.
    if (store.GetDword(key, name, value)) field = static_cast<int>(value);
}

void WriteText(tw::RegistryBatch& batch, const tw::RegPath& key, const char* name, const std::string& value) {
    batch.SetString(key, name, Limited(value));
}

void WriteInt(tw::RegistryBatch& batch, const tw::RegPath& key, const char* name, int value) {
    batch.SetDword(key, name, static_cast<uint32_t>(value));
}

void EnumNames(int parentTextId, std::vector<std::string>& names) {
    names.clear();
    for (std::string& name : tw::Registry().EnumSubKeys(ParentKey(parentTextId))) {
        // Listing stops at the first over-long name, so the names after it in the store's order
        // are left out too.
        if (CharacterCount(name) > kMaxTextCharacters) break;  // the listing ends at a name that long
        names.push_back(std::move(name));
    }
}

bool DeleteTemplate(int parentTextId, const std::string& name) {
    if (!IsValidTemplateName(name)) return false;
    tw::RegistryStore& store = tw::Registry();
    const tw::RegPath key = ParentKey(parentTextId).Child(name);
    // A missing key counts as deleted, so deleting the same name twice returns true both times.
    if (!store.KeyExists(key)) return true;
    return store.DeleteKey(key);
}

}  // namespace

std::string DefaultRegExpRule() {
    return R"([&symbol][ "';, \t\r\n]*[&quotation_close][ "';, \t\r\n]*[&day]/[&month]/[&year][ "';, \t\r\n]*[&hour]:[&minute])";
}

void SetDefaultRegExpRule(ServerSettings& s) {
    s.RegExp = DefaultRegExpRule();
    s.RegExpQuotationIndex = 1;
    s.bRegExpExtractDate = 0;
    s.RegExpDayIndex = 2;
    s.RegExpMonthIndex = 3;
    s.RegExpYearIndex = 4;
    s.bRegExpExtractTime = 0;
    s.RegExpHourIndex = 5;
    s.RegExpMinuteIndex = 6;
}

bool IsValidTemplateName(const std::string& name) {
    return !name.empty() && CharacterCount(name) <= kMaxTextCharacters && tw::RegPath::IsValidName(name);
}

void LoadServerSettings(const std::string& name, ServerSettings& settings) {
    ServerSettings defaults;
    defaults.name = name;
    // reserved is carried over from the caller's record before the reset, so assigning the
    // defaults does not change it.
    for (int i = 0; i < 4; ++i) defaults.reserved[i] = settings.reserved[i];  // never touched
    settings = defaults;
    // A refused name or a missing key still leaves `settings` reset to the defaults with the given
    // name.
    if (!IsValidTemplateName(name)) return;
    const tw::RegistryStore& store = tw::Registry();
    const tw::RegPath key = ParentKey(kServerKeyText).Child(name);
    if (!store.KeyExists(key)) return;
    // The RegExp group indexes and the date/time flags are not read, so they keep the defaults of
    // a new record.
    ReadText(store, key, "URL", settings.URL);
    ReadText(store, key, "TAUSEND", settings.TAUSEND);
    ReadText(store, key, "DECIMAL", settings.DECIMAL, ",");
    ReadText(store, key, "Text_before_Value", settings.Text_before_Value);
    ReadInt(store, key, "Timeout", settings.Timeout);
    ReadInt(store, key, "Format", settings.Format);
    ReadInt(store, key, "Nr_HTML_before_Value", settings.Nr_HTML_before_Value);
    ReadInt(store, key, "Numbers_before_Value", settings.Numbers_before_Value);
    ReadInt(store, key, "NoCaseSensitiv", settings.NoCaseSensitiv);
    ReadInt(store, key, "Filtering", settings.Filtering);
    ReadText(store, key, "RegExp", settings.RegExp);
    ReadText(store, key, "SymbolInfo", settings.SymbolInfo);
    ReadText(store, key, "SymbolSearchUrl", settings.SymbolSearchUrl);
}

bool SaveServerSettings(const std::string& name, const ServerSettings& settings) {
    if (!IsValidTemplateName(name)) return false;
    const tw::RegPath key = ParentKey(kServerKeyText).Child(name);
    tw::RegistryBatch batch;
    // Creating the key first means the template's key exists even if every value is at its
    // default.
    batch.CreateKey(key);
    WriteText(batch, key, "URL", settings.URL);
    WriteText(batch, key, "TAUSEND", settings.TAUSEND);
    WriteText(batch, key, "DECIMAL", settings.DECIMAL);
    WriteText(batch, key, "Text_before_Value", settings.Text_before_Value);
    WriteInt(batch, key, "Timeout", settings.Timeout);
    WriteInt(batch, key, "Format", settings.Format);
    WriteInt(batch, key, "Nr_HTML_before_Value", settings.Nr_HTML_before_Value);
    WriteInt(batch, key, "Numbers_before_Value", settings.Numbers_before_Value);
    WriteInt(batch, key, "NoCaseSensitiv", settings.NoCaseSensitiv);
    WriteInt(batch, key, "Filtering", settings.Filtering);
    // SymbolInfo and SymbolSearchUrl are not written, so any values already under the key stay.
    WriteText(batch, key, "RegExp", settings.RegExp);
    return tw::Registry().Apply(batch);
}

bool DeleteServerSettings(const std::string& name) { return DeleteTemplate(kServerKeyText, name); }

void EnumServerNames(std::vector<std::string>& names) { EnumNames(kServerKeyText, names); }

void LoadImportServerSettings(const std::string& name, ImportServerSettings& settings) {
    // Unlike LoadServerSettings, nothing of the caller's record is kept.
    settings = ImportServerSettings();
    settings.name = name;
    if (!IsValidTemplateName(name)) return;
    const tw::RegistryStore& store = tw::Registry();
    const tw::RegPath key = ParentKey(kImportServerKeyText).Child(name);
    if (!store.KeyExists(key)) return;
    ReadText(store, key, "URL", settings.URL);
    ReadText(store, key, "TAUSEND", settings.TAUSEND);
    ReadText(store, key, "DECIMAL", settings.DECIMAL, ",");
    ReadInt(store, key, "Format", settings.Format);
    ReadInt(store, key, "NoCaseSensitiv", settings.NoCaseSensitiv);
    ReadText(store, key, "RegExp", settings.RegExp);
    ReadText(store, key, "SymbolInfo", settings.SymbolInfo);
    ReadText(store, key, "SymbolSearchUrl", settings.SymbolSearchUrl);
}

bool SaveImportServerSettings(const std::string& name, const ImportServerSettings& settings) {
    if (!IsValidTemplateName(name)) return false;
    const tw::RegPath key = ParentKey(kImportServerKeyText).Child(name);
    tw::RegistryBatch batch;
    batch.CreateKey(key);
    WriteText(batch, key, "URL", settings.URL);
    WriteText(batch, key, "TAUSEND", settings.TAUSEND);
    WriteText(batch, key, "DECIMAL", settings.DECIMAL);
    WriteInt(batch, key, "Format", settings.Format);
    WriteInt(batch, key, "NoCaseSensitiv", settings.NoCaseSensitiv);
    WriteText(batch, key, "RegExp", settings.RegExp);
    return tw::Registry().Apply(batch);
}

bool DeleteImportServerSettings(const std::string& name) { return DeleteTemplate(kImportServerKeyText, name); }

void EnumImportServerNames(std::vector<std::string>& names) { EnumNames(kImportServerKeyText, names); }
