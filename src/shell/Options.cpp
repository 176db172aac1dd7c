/*
 * Maps GeneralOptions to and from the registry section. The two proxy values are handled by hand,
 * the integer options go through a table of member pointers with their allowed ranges, and the
 * last up-to-date check is stored as a 16-byte system-time block. Loading falls back to the
 * defaults and clamps each integer into its range. Saving collects every value into one batch that
 * is applied in a single call.
 */
#include "shell/Options.h"

#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The date value is a Windows system-time record: eight little-endian 16-bit fields.
constexpr size_t kSystemTimeSize = 16;
// The field order of the record: eight fields of two bytes fill kSystemTimeSize, and kFieldCount
// sizes the arrays.
enum SystemTimeField { kYear, kMonth, kDayOfWeek, kDay, kHour, kMinute, kSecond, kMilliseconds, kFieldCount };

// One table row: the value's name, the member it fills and the range LoadOptions clamps it to.
struct IntOption {
    const char* name;
    int GeneralOptions::*field;
    int min;
    int max;
};

// The integer options after ProxyAddress, in the order of the section, with the ranges of the options sheet.
constexpr IntOption kIntOptions[] = {
    {"ProxyPort", &GeneralOptions::ProxyPort, INT_MIN, INT_MAX},
    {"NumberDownloads", &GeneralOptions::NumberDownloads, 1, 500},
    {"AutosaveOnExit", &GeneralOptions::AutosaveOnExit, INT_MIN, INT_MAX},
    {"Autoupdate", &GeneralOptions::Autoupdate, INT_MIN, INT_MAX},
    {"Autoupdate_Time", &GeneralOptions::Autoupdate_Time, INT_MIN, INT_MAX},
    {"DownloadStatus", &GeneralOptions::DownloadStatus, INT_MIN, INT_MAX},
    {"Hour1", &GeneralOptions::Hour1, -1, 23},
    {"Hour2", &GeneralOptions::Hour2, -1, 23},
    {"Minute1", &GeneralOptions::Minute1, -1, 59},
    {"Minute2", &GeneralOptions::Minute2, -1, 59},
    {"UpdateIntervall", &GeneralOptions::UpdateIntervall, 5, 500},
    {"DisableIntraday", &GeneralOptions::DisableIntraday, INT_MIN, INT_MAX},
    {"AutoSaveAfterAutoUpdate", &GeneralOptions::AutoSaveAfterAutoUpdate, INT_MIN, INT_MAX},
    {"AutosaveWindows", &GeneralOptions::AutosaveWindows, INT_MIN, INT_MAX},
    {"ShowFileOnError", &GeneralOptions::ShowFileOnError, INT_MIN, INT_MAX},
    {"AutoCreateCashAccountTransactions", &GeneralOptions::AutoCreateCashAccountTransactions, INT_MIN, INT_MAX},
    {"ZipFile", &GeneralOptions::ZipFile, INT_MIN, INT_MAX},
    {"CheckUpToDate", &GeneralOptions::CheckUpToDate, INT_MIN, INT_MAX},
};

tw::DateTime FromSystemTime(const std::vector<uint8_t>& block) {
    std::array<int, kFieldCount> f{};
    // Low byte first: bytes 5 and 1 give 5 + 256 = 261. The caller has already checked that the
    // block holds 16 bytes, which indexing up to byte 15 needs.
    for (size_t i = 0; i < f.size(); ++i) f[i] = block[2 * i] | (block[2 * i + 1] << 8);
    tw::DateTime dt;
    dt.SetDateTime(f[kYear], f[kMonth], f[kDay], f[kHour], f[kMinute], f[kSecond]);  // invalid when impossible
    return dt;
}

std::vector<uint8_t> ToSystemTime(const tw::DateTime& dt) {
    std::array<int, kFieldCount> f{};
    f[kYear] = dt.GetYear();
    f[kMonth] = dt.GetMonth();
    f[kDayOfWeek] = dt.GetDayOfWeek() - 1;  // the record counts from 0 = Sunday
    f[kDay] = dt.GetDay();
    f[kHour] = dt.GetHour();
    f[kMinute] = dt.GetMinute();
    f[kSecond] = dt.GetSecond();
    // Milliseconds stay 0 from the zero-initialized array; each field is written low byte first.
    std::vector<uint8_t> block(kSystemTimeSize);
    for (size_t i = 0; i < f.size(); ++i) {
        block[2 * i] = static_cast<uint8_t>(f[i] & 0xFF);
        block[2 * i + 1] = static_cast<uint8_t>((f[i] >> 8) & 0xFF);
    }
    return block;
}

}  // namespace

tw::RegPath GeneralOptionsKey() { return tw::RegPath::Root().Child("GeneralOptions"); }

void LoadOptions(GeneralOptions& options, const tw::RegistryStore& store) {
    // A default-constructed GeneralOptions supplies the fallback for every value the store lacks.
    const GeneralOptions defaults;
    const tw::RegPath key = GeneralOptionsKey();
    options.StandardProxy = store.GetInt(key, "StandardProxy", defaults.StandardProxy);
    options.ProxyAddress = store.GetStringOr(key, "ProxyAddress", defaults.ProxyAddress);
    // std::clamp bounds what was read: a stored NumberDownloads of 0 becomes 1 and one of 900
    // becomes 500, while rows with INT_MIN and INT_MAX pass any value through.
    for (const IntOption& o : kIntOptions)
        options.*o.field = std::clamp(store.GetInt(key, o.name, defaults.*o.field), o.min, o.max);

    // Reset first, so a missing block, or one of the wrong size, leaves the default rather than a
    // date from an earlier load.
    options.LastUpToDateCheck = defaults.LastUpToDateCheck;
    std::vector<uint8_t> block;
    if (store.GetBinary(key, "LastUpToDateCheck", block) && block.size() == kSystemTimeSize) {
        options.LastUpToDateCheck = FromSystemTime(block);
        LOG_WRITE(LogLevel::Debug, "Last up-to-date check on: %s", options.LastUpToDateCheck.Format("%x").c_str());
    }
}

bool SaveOptions(const GeneralOptions& options, tw::RegistryStore& store) {
    const tw::RegPath key = GeneralOptionsKey();
    tw::RegistryBatch batch;
    batch.SetDword(key, "StandardProxy", static_cast<uint32_t>(options.StandardProxy));
    batch.SetString(key, "ProxyAddress", options.ProxyAddress);
    // The same table drives loading and saving, so a row added to kIntOptions is both read and
    // written, under the same name.
    for (const IntOption& o : kIntOptions) batch.SetDword(key, o.name, static_cast<uint32_t>(options.*o.field));
    // An invalid date only comes from a stored block that did not convert; that block stays as it is.
    if (options.LastUpToDateCheck.IsValid())
        batch.SetBinary(key, "LastUpToDateCheck", ToSystemTime(options.LastUpToDateCheck));
    return store.Apply(batch);
}

DebugOptions LoadDebugOptions(const tw::RegistryStore& store) {
    // The Debug section sits beside GeneralOptions under the root; a missing value reads as 0.
    const tw::RegPath key = tw::RegPath::Root().Child("Debug");
    DebugOptions d;
    d.LogToFile = store.GetInt(key, "LogToFile", 0);
    d.BetaLogToFile = store.GetInt(key, "BetaLogToFile", 0);
    return d;
}
