// Items the document creates with fixed settings: the cash account, the investment history, exchange-rate
// items, and new items whose quote-server template follows the user's country.
#include <array>
#include <string_view>

#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "resources/Strings.h"

using sekurodoc::FormatText;
using sekurodoc::kModule;

namespace {

constexpr int kCashAccountNameId = 122;
constexpr int kInvestmentHistoryNameId = 41005;

constexpr const char* kCurrencyTemplate = "Yahoo Currencies";
constexpr const char* kDefaultCountryTemplate = "US-Yahoo";

enum class Builtin { kCashAccount, kInvestmentHistory, kExchangeRate };

// The settings shared by the built-in kinds, over the fields a new item leaves alone: the name, symbol,
// category and symbol texts, the separators and the reserved fields are set (or kept) by the caller.
void ApplyBuiltinSettings(CSekuro& item, Builtin kind, const tw::DateTime& now) {
    item.m_strNote.clear();
    item.m_bDownload = kind == Builtin::kExchangeRate ? 1 : 0;
    item.m_bInvestmentHistory = kind == Builtin::kInvestmentHistory ? 1 : 0;
    item.m_bCashAccount = kind == Builtin::kCashAccount ? 1 : 0;
    item.m_bUpdating = 0;

    ServerSettings& s = item.m_serverSettings;
    s.name = kind == Builtin::kExchangeRate ? kCurrencyTemplate : tw::LoadString(tw::kLocalDefinitionString);
    s.URL = "http://";
    s.Timeout = 180;
    s.Text_before_Value = "[&symbol]";
    s.Format = 0;
    s.Nr_HTML_before_Value = 0;
    s.Numbers_before_Value = 0;
    s.NoCaseSensitiv = 1;
    s.Filtering = 0;
    SetDefaultRegExpRule(s);

    switch (kind) {
        case Builtin::kCashAccount:
            item.m_colorChart = 0xFF0000;
            break;
        case Builtin::kInvestmentHistory:
            item.m_colorChart = 0x000000;
            break;
        case Builtin::kExchangeRate:
            item.m_colorChart = 0x7F7F7F;
            break;
    }
    item.m_bChartOptions = 1;
    item.m_bChartGrid = 1;
    item.m_nChartValues = CSekuro::kChartValuesNone;
    item.m_nChartAxes = CSekuro::kChartAxesNominal;
    item.m_dateChartBegin = now;
    item.m_dateChartEnd = now.AddDays(365);
    item.m_bChartBegin = 0;
    item.m_bChartEnd = 0;
    item.m_bChartBreakEven = 0;
    item.m_bChartTransactions = 0;

    item.m_bWarnAbove = 0;
    item.m_bWarnBelow = 0;
    item.m_bWarnDeviation = 0;
    item.m_dWarnAbove = 0;
    item.m_dWarnBelow = 0;
    item.m_dWarnDeviation = 20.0;

    item.m_dUnitsHeld = 0;
    item.m_dBreakEven = 0;
    item.m_dAveragePrice = 0;

    item.ClearConversionAndFormula();
}

// A new built-in item: the texts a new definition does not have stay empty.
std::unique_ptr<CSekuro> NewBuiltin(Builtin kind, const std::string& name, const std::string& symbol) {
    auto item = std::make_unique<CSekuro>();
    item->m_strName = name;
    item->m_strSymbol = symbol;
    item->m_serverSettings.TAUSEND.clear();
    item->m_serverSettings.DECIMAL.clear();
    ApplyBuiltinSettings(*item, kind, tw::GetClock().Now());
    return item;
}

bool IsLiquidityName(const std::string& name) { return name.compare(0, 9, "Liquidity") == 0; }

struct CountryRow {
    std::array<const char*, 4> texts;  // unused places are null
    const char* templateName;
};

// The first row that holds the country text names the template.
constexpr CountryRow kCountryTable[] = {
    {{"DE", "Germany", "Deutschland", nullptr}, "DE-Yahoo Finanzen"},
    {{"AT", "Austria", "\xC3\x96sterreich", nullptr}, "AT-Wiener Boerse"},
    {{"CH", "Switzerland", "Schweiz", nullptr}, "CH-SWX"},
    {{"PT", "Portugal", nullptr, nullptr}, "PT-BVL"},
    {{"BR", "Brazil", "Brasil", nullptr}, "BR-Yahoo"},
    {{"US", "United States", nullptr, nullptr}, "US-Yahoo"},
    {{"GB", "UK", "United Kingdom", nullptr}, "UK-Yahoo Finance"},
    {{"FR", "France", nullptr, nullptr}, "FR-Yahoo Finance"},
    {{"ES", "Spain", nullptr, nullptr}, "ES-Yahoo Finanzas"},
    {{"IT", "Italy", "Italia", nullptr}, "IT-Yahoo Finanza"},
};

}  // namespace

// ---------------------------------------------------------------- cash account and investment history

void CSekuroDoc::EnsureCashAccountItem() {
    std::lock_guard lock(m_mutexItems);
    // No list entry is ever empty here, but a list that held one would lose it.
    const size_t before = m_items.size();
    std::erase_if(m_items, [](const auto& item) { return item == nullptr; });
    if (m_items.size() != before) RebuildIndex();

    bool hasCash = false;
    CSekuro* liquidity = nullptr;
    for (const auto& item : m_items) {
        if (item->m_bCashAccount) {
            hasCash = true;
        } else if (!item->m_bInvestmentHistory && IsLiquidityName(item->m_strName)) {
            liquidity = item.get();  // the last one counts
        }
    }
    if (hasCash) return;

    // Files written before the cash account existed kept the money in an item of this name. A portfolio
    // with a cash account, used or not, keeps such an item as the user made it.
    if (liquidity != nullptr) {
        Log::Write(LogLevel::Info, kModule, "Converting '%s' into the cash account", liquidity->m_strName.c_str());
        // The item keeps its transactions, quotations, category, separators, reserved fields and symbol texts.
        liquidity->m_strName = tw::LoadString(kCashAccountNameId);
        liquidity->m_strSymbol.clear();
        ApplyBuiltinSettings(*liquidity, Builtin::kCashAccount, tw::GetClock().Now());
        liquidity->RecalculateCashAccountQuotationList();
    } else {
        AppendItem(NewBuiltin(Builtin::kCashAccount, tw::LoadString(kCashAccountNameId), ""));
    }
}

void CSekuroDoc::AddInvestmentHistoryItem() {
    auto item = NewBuiltin(Builtin::kInvestmentHistory, tw::LoadString(kInvestmentHistoryNameId), "");
    AppendItem(std::move(item));
}

bool CSekuroDoc::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    m_strPathName.clear();
    m_strTitle.clear();
    m_diskPath.clear();
    m_diskStamp = {};
    EnsureCashAccountItem();
    AddInvestmentHistoryItem();
    UpdateAllViews(kNoItem);
    return true;
}

// ---------------------------------------------------------------- exchange-rate items

std::string CSekuroDoc::CurrencyCode(const std::string& text) {
    const auto open = text.find('(');
    const auto close = text.find(')');
    if (close == std::string::npos) return text;
    // Without an opening parenthesis the code is what stands before the closing one.
    const long first = open == std::string::npos ? 0 : static_cast<long>(open) + 1;
    const long length = static_cast<long>(close) - first;
    if (length < 2) return text;
    return text.substr(static_cast<size_t>(first), static_cast<size_t>(length));
}

const char* CSekuroDoc::CurrencyTemplateName() { return kCurrencyTemplate; }

ItemId CSekuroDoc::CreateCurrencyItem(const std::string& from, const std::string& to) {
    auto item = NewBuiltin(Builtin::kExchangeRate, FormatText("%s / %s", from.c_str(), to.c_str()),
                           CurrencyCode(from) + CurrencyCode(to));
    std::lock_guard lock(m_mutexItems);
    const ItemId id = AppendItem(std::move(item));
    SetModifiedAndRefresh();
    return id;
}

// ---------------------------------------------------------------- new items

std::string CSekuroDoc::TemplateForCountry(const std::string& country) {
    for (const CountryRow& row : kCountryTable) {
        for (const char* text : row.texts) {
            if (text != nullptr && country == text) return row.templateName;
        }
    }
    return kDefaultCountryTemplate;
}

ItemId CSekuroDoc::CreateItemForLocalCountry(const std::string& name, const std::string& symbol,
                                             const std::string& category, const std::string& note, bool download,
                                             const ServerSettings& settings, const ItemProperties& properties) {
    auto item = std::make_unique<CSekuro>();
    item->m_bUpdating = 0;
    item->m_strName = name;
    item->m_strSymbol = symbol;
    item->m_strCategory = category;
    item->m_strNote = note;
    item->m_bDownload = download ? 1 : 0;
    item->m_bCashAccount = 0;
    item->m_bInvestmentHistory = 0;

    const std::string country = m_hooks.country ? m_hooks.country->CountryText() : tw::UserCountryCode();
    std::string templateName = kDefaultCountryTemplate;
    if (!country.empty()) {
        Log::Write(LogLevel::Info, kModule, "** Local country: %s", country.c_str());
        templateName = TemplateForCountry(country);
    }

    std::lock_guard lock(m_mutexItems);
    // The definition and the properties as given; the template name by the country; the reserved fields
    // and the symbol texts stay empty.
    ServerSettings own = settings;
    own.name = templateName;
    item->m_serverSettings = ServerSettings();
    item->m_serverSettings.TAUSEND.clear();
    item->m_serverSettings.DECIMAL.clear();
    ApplyServerSettings(*item, own);
    ApplyProperties(*item, properties);
    const ItemId id = AppendItem(std::move(item));
    SetModifiedAndRefresh();
    return id;
}
