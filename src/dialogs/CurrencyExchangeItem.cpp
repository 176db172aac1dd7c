/*
 * Holds the built-in table of currencies and metals and the sorted copy that the combo boxes show.
 * SortedEntries builds that copy once, on first use, and FindEntry searches it by a prefix with
 * letter case ignored. The constructor uses FindEntry to preselect the default pair. Each
 * preselected text is therefore an entry of the sorted list, or stays empty when no entry matches.
 */
#include "dialogs/CurrencyExchangeItem.h"

#include "resources/ServerPropTexts.h"
#include "retrieval/ComboOrder.h"

namespace {

// Exactly kCurrencies entries must be listed. Missing initializers would be null pointers, which
// SortedEntries would then try to turn into strings.
constexpr std::array<const char*, CurrencyExchangeItemForm::kCurrencies> kTable = {
    "Albanian Lek (ALL)", "Algerian Dinar (DZD)", "Aluminium Ounces (XAL)", "Argentine Peso (ARS)",
    "Aruba Florin (AWG)", "Australian Dollar (AUD)", "Bahamian Dollar (BSD)", "Bahraini Dinar (BHD)",
    "Bangladesh Taka (BDT)", "Barbados Dollar (BBD)", "Belarus Ruble (BYR)", "Belize Dollar (BZD)",
    "Bermuda Dollar (BMD)", "Bhutan Ngultrum (BTN)", "Bolivian Boliviano (BOB)", "Botswana Pula (BWP)",
    "Brazilian Real (BRL)", "British Pound (GBP)", "Brunei Dollar (BND)", "Bulgarian Lev (BGN)",
    "Burundi Franc (BIF)", "Cambodia Riel (KHR)", "Canadian Dollar (CAD)", "Cape Verde Escudo (CVE)",
    "Cayman Islands Dollar (KYD)", "CFA Franc (BCEAO) (XOF)", "CFA Franc (BEAC) (XAF)", "Chilean Peso (CLP)",
    "Chinese Yuan (CNY)", "Colombian Peso (COP)", "Comoros Franc (KMF)", "Copper Ounces (XCP)",
    "Costa Rica Colon (CRC)", "Croatian Kuna (HRK)", "Cuban Peso (CUP)", "Cyprus Pound (CYP)",
    "Czech Koruna (CZK)", "Danish Krone (DKK)", "Dijibouti Franc (DJF)", "Dominican Peso (DOP)",
    "East Caribbean Dollar (XCD)", "Ecuador Sucre (ECS)", "Egyptian Pound (EGP)", "El Salvador Colon (SVC)",
    "Eritrea Nakfa (ERN)", "Estonian Kroon (EEK)", "Ethiopian Birr (ETB)", "Euro (EUR)",
    "Falkland Islands Pound (FKP)", "Fiji Dollar (FJD)", "Gambian Dalasi (GMD)", "Ghanian Cedi (GHC)",
    "Gibraltar Pound (GIP)", "Gold Ounces (XAU)", "Guatemala Quetzal (GTQ)", "Guinea Franc (GNF)",
    "Guyana Dollar (GYD)", "Haiti Gourde (HTG)", "Honduras Lempira (HNL)", "Hong Kong Dollar (HKD)",
    "Hungarian Forint (HUF)", "Iceland Krona (ISK)", "Indian Rupee (INR)", "Indonesian Rupiah (IDR)",
    "Iran Rial (IRR)", "Iraqi Dinar (IQD)", "Israeli Shekel (ILS)", "Jamaican Dollar (JMD)",
    "Japanese Yen (JPY)", "Jordanian Dinar (JOD)", "Kazakhstan Tenge (KZT)", "Kenyan Shilling (KES)",
    "Korean Won (KRW)", "Kuwaiti Dinar (KWD)", "Lao Kip (LAK)", "Latvian Lat (LVL)", "Lebanese Pound (LBP)",
    "Lesotho Loti (LSL)", "Liberian Dollar (LRD)", "Libyan Dinar (LYD)", "Lithuanian Lita (LTL)",
    "Macau Pataca (MOP)", "Macedonian Denar (MKD)", "Malagasy Franc (MGF)", "Malawi Kwacha (MWK)",
    "Malaysian Ringgit (MYR)", "Maldives Rufiyaa (MVR)", "Maltese Lira (MTL)", "Mauritania Ougulya (MRO)",
    "Mauritius Rupee (MUR)", "Mexican Peso (MXN)", "Moldovan Leu (MDL)", "Mongolian Tugrik (MNT)",
    "Moroccan Dirham (MAD)", "Mozambique Metical (MZM)", "Myanmar Kyat (MMK)", "Namibian Dollar (NAD)",
    "Nepalese Rupee (NPR)", "Neth Antilles Guilder (ANG)", "New Turkish Lira (TRY)",
    "New Zealand Dollar (NZD)", "New Zimbabwe Dollar (ZWN)", "Nicaragua Cordoba (NIO)", "Nigerian Naira (NGN)",
    "North Korean Won (KPW)", "Norwegian Krone (NOK)", "Omani Rial (OMR)", "Pacific Franc (XPF)",
    "Pakistani Rupee (PKR)", "Palladium Ounces (XPD)", "Panama Balboa (PAB)", "Papua New Guinea Kina (PGK)",
    "Paraguayan Guarani (PYG)", "Peruvian Nuevo Sol (PEN)", "Philippine Peso (PHP)", "Platinum Ounces (XPT)",
    "Polish Zloty (PLN)", "Qatar Rial (QAR)", "Romanian Leu (ROL)", "Romanian New Leu (RON)",
    "Russian Rouble (RUB)", "Rwanda Franc (RWF)", "Samoa Tala (WST)", "Sao Tome Dobra (STD)",
    "Saudi Arabian Riyal (SAR)", "Seychelles Rupee (SCR)", "Sierra Leone Leone (SLL)", "Silver Ounces (XAG)",
    "Singapore Dollar (SGD)", "Slovak Koruna (SKK)", "Slovenian Tolar (SIT)", "Solomon Islands Dollar (SBD)",
    "Somali Shilling (SOS)", "South African Rand (ZAR)", "Sri Lanka Rupee (LKR)", "St Helena Pound (SHP)",
    "Sudanese Dinar (SDD)", "Surinam Guilder (SRG)", "Swaziland Lilageni (SZL)", "Swedish Krona (SEK)",
    "Swiss Franc (CHF)", "Syrian Pound (SYP)", "Taiwan Dollar (TWD)", "Tanzanian Shilling (TZS)",
    "Thai Baht (THB)", "Tonga Pa'anga (TOP)", "Trinidad&Tobago Dollar (TTD)", "Tunisian Dinar (TND)",
    "U.S. Dollar (USD)", "UAE Dirham (AED)", "Ugandan Shilling (UGX)", "Ukraine Hryvnia (UAH)",
    "Uruguayan New Peso (UYU)", "Vanuatu Vatu (VUV)", "Venezuelan Bolivar (VEB)", "Vietnam Dong (VND)",
    "Yemen Riyal (YER)", "Zambian Kwacha (ZMK)", "Zimbabwe Dollar (ZWD)",
};

}  // namespace

// Returns the table in its written order; its indices need not match those of SortedEntries.
const std::array<const char*, CurrencyExchangeItemForm::kCurrencies>& CurrencyExchangeItemForm::Currencies() {
    return kTable;
}

const std::vector<std::string>& CurrencyExchangeItemForm::SortedEntries() {
    // A function-local static: built on the first call and shared by every later one. Since C++11
    // its initialization is thread-safe.
    static const std::vector<std::string> sorted = [] {
        std::vector<std::string> entries(kTable.begin(), kTable.end());
        // Sorted by the same rule as the combo boxes, so an index from FindEntry names the same
        // text there.
        SortAsCombo(entries);
        return entries;
    }();
    return sorted;
}

int CurrencyExchangeItemForm::FindEntry(const std::string& prefix) {
    // Both sides are folded the same way, so "u.s." finds "U.S. Dollar (USD)".
    const std::string folded = FoldCase(prefix);
    const std::vector<std::string>& entries = SortedEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Compares only the entry's first folded.size() characters; an entry shorter than the
        // prefix compares unequal. An empty prefix matches index 0. When several entries share the
        // prefix, the first in sorted order wins.
        if (FoldCase(entries[i]).compare(0, folded.size(), folded) == 0) return static_cast<int>(i);
    }
    return -1;
}

CurrencyExchangeItemForm::CurrencyExchangeItemForm() {
    // A default text that begins no entry leaves its field empty.
    const int from = FindEntry(text::currencyitem::kDefaultFrom);
    const int into = FindEntry(text::currencyitem::kDefaultInto);
    // The first construction builds SortedEntries if nothing has asked for it before.
    if (from >= 0) m_strFrom = SortedEntries()[static_cast<size_t>(from)];
    if (into >= 0) m_strInto = SortedEntries()[static_cast<size_t>(into)];
}
