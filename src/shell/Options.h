// The program's general options (registry section "GeneralOptions") and the "Debug" switches of the log file.
#pragma once

#include <string>

#include "platform/DateTime.h"
#include "platform/Registry.h"

// Member names are the registry value names. Integers are stored as DWORDs, the address as a string and the
// date of the last up-to-date check as a 16-byte system-time block.
struct GeneralOptions {
    int StandardProxy = 1;  // 1: the system's proxy settings; 0: ProxyAddress:ProxyPort
    std::string ProxyAddress = "proxy";
    int ProxyPort = 80;
    int NumberDownloads = 5;  // simultaneous page transfers, 1 to 500
    int AutosaveOnExit = 0;
    int Autoupdate = 0;
    int Autoupdate_Time = 1;  // restrict the periodic update to Hour1:Minute1 .. Hour2:Minute2
    int DownloadStatus = 1;
    int Hour1 = 9;  // -1 marks an invalid time
    int Hour2 = 18;
    int Minute1 = 30;
    int Minute2 = 30;
    int UpdateIntervall = 60;  // minutes, 5 to 500
    int DisableIntraday = 0;
    int AutoSaveAfterAutoUpdate = 0;
    int AutosaveWindows = 1;
    int ShowFileOnError = 0;
    int AutoCreateCashAccountTransactions = 1;
    int ZipFile = 0;
    int CheckUpToDate = 1;
    tw::DateTime LastUpToDateCheck = tw::DateTime::NoDate();
};

// The section key of the options.
tw::RegPath GeneralOptionsKey();

// Reads every option; a missing value, or one of another type, gives the default. Values outside the ranges
// of the options sheet are brought into them, so that, say, zero download slots cannot stall every update.
void LoadOptions(GeneralOptions& options, const tw::RegistryStore& store);

// Writes every option in one change of the store; false when the write failed (the caller may ignore it).
bool SaveOptions(const GeneralOptions& options, tw::RegistryStore& store);

// The switches of the "Debug" section; either one non-zero turns the log file on. They are only read.
struct DebugOptions {
    int LogToFile = 0;
    int BetaLogToFile = 0;
};
DebugOptions LoadDebugOptions(const tw::RegistryStore& store);
