// The "Program Options" sheet without its window: the values of its three pages, which controls are
// enabled, what OK accepts and what it writes back into the options.
#pragma once

#include <optional>
#include <string>

#include "shell/Options.h"

class OptionsForm {
public:
    enum Page { kGeneral, kConnection, kAdvanced };

    // A time of the daily window; invalid when the stored hour or minute is -1.
    struct Time {
        int hour = 0;
        int minute = 0;
        bool valid = true;
    };

    explicit OptionsForm(const GeneralOptions& options);

    // ---- General ("Quotation download", "Automatic quotation download", "Intraday quotations")
    std::string numberDownloads;  // edit 1132, an integer 1 to 500
    bool downloadStatus = false;  // check 1080
    bool showFileOnError = false; // check 1081
    bool autoupdate = false;      // check 1083
    std::string updateInterval;   // edit 1084, an integer 5 to 500
    bool autoupdateTime = false;  // check 1086
    Time startTime;               // time picker 1123
    Time endTime;                 // time picker 1127
    bool disableIntraday = false; // check 1331

    // ---- Connection ("Proxy settings")
    int proxyChoice = 0;          // 0: the system's settings (radio 1170); 1: the address and port below (1171)
    std::string proxyAddress;     // edit 1172
    std::string proxyPort;        // edit 1173, any integer

    // ---- Advanced
    bool autoCreateCashAccountTransactions = false;  // 1089
    bool zipFile = false;                            // 1088
    bool checkUpToDate = false;                      // 1087
    bool autoSaveAfterAutoUpdate = false;            // 1086
    bool autosaveOnExit = false;                     // 1082
    bool autosaveWindows = false;                    // 1085

    // The interval edit and "Only between" follow "Automatically download quotations every"; the time
    // pickers need both checks.
    bool IntervalEnabled() const { return autoupdate; }
    bool TimesEnabled() const { return autoupdate && autoupdateTime; }
    bool ProxyEditsEnabled() const { return proxyChoice == 1; }

    // What stops OK: the page, the field's name (its control's object name) and the message.
    struct Error {
        Page page;
        std::string field;
        std::string message;
    };
    std::optional<Error> Validate() const;

    // Writes every value into `options` (call only after Validate found nothing). An invalid time stores
    // -1 as its hour and minute.
    void ApplyTo(GeneralOptions& options) const;
};
