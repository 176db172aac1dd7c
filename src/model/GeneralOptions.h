// The values of the program's general options (registry section "GeneralOptions"). They live below the
// shell because the data model and the downloads read them; loading and saving them stays with the shell.
#pragma once

#include <string>

#include "platform/DateTime.h"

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
