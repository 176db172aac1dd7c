/*
 * Backs the options sheet. The constructor turns stored integers into edit texts, check states and
 * times; Validate checks the three integer edits before OK; ApplyTo writes every value back.
 * ApplyTo is meant to follow a successful Validate, but any edit text that fails to parse keeps
 * the option's current value.
 */
#include "shell/OptionsForm.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "model/NumberFormat.h"
#include "resources/Strings.h"

namespace {

constexpr int kParseIntId = 61010;       // "Please enter an integer."
constexpr int kParseIntRangeId = 61011;  // "Please enter an integer between %i and %i."

// An hour outside 0 to 23 or a minute outside 0 to 59, including a stored -1, gives an invalid
// time shown as 0:00. ApplyTo turns it back into -1.
OptionsForm::Time TimeOf(int hour, int minute) {
    OptionsForm::Time t;
    t.valid = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
    t.hour = t.valid ? hour : 0;
    t.minute = t.valid ? minute : 0;
    return t;
}

}  // namespace

// Each non-zero integer becomes a ticked check box. A non-zero StandardProxy selects choice 0, the
// system's settings.
OptionsForm::OptionsForm(const GeneralOptions& o)
    : numberDownloads(std::to_string(o.NumberDownloads)),
      downloadStatus(o.DownloadStatus != 0),
      showFileOnError(o.ShowFileOnError != 0),
      autoupdate(o.Autoupdate != 0),
      updateInterval(std::to_string(o.UpdateIntervall)),
      autoupdateTime(o.Autoupdate_Time != 0),
      startTime(TimeOf(o.Hour1, o.Minute1)),
      endTime(TimeOf(o.Hour2, o.Minute2)),
      disableIntraday(o.DisableIntraday != 0),
      proxyChoice(o.StandardProxy != 0 ? 0 : 1),
      proxyAddress(o.ProxyAddress),
      proxyPort(std::to_string(o.ProxyPort)),
      autoCreateCashAccountTransactions(o.AutoCreateCashAccountTransactions != 0),
      zipFile(o.ZipFile != 0),
      checkUpToDate(o.CheckUpToDate != 0),
      autoSaveAfterAutoUpdate(o.AutoSaveAfterAutoUpdate != 0),
      autosaveOnExit(o.AutosaveOnExit != 0),
      autosaveWindows(o.AutosaveWindows != 0) {}

std::optional<OptionsForm::Error> OptionsForm::Validate() const {
    struct Check {
        Page page;
        const char* field;
        const std::string* text;
        int min;
        int max;
    };
    // The ranges are the ones LoadOptions clamps to, so a value OK accepts comes back unchanged
    // after a reload.
    const Check checks[] = {
        {kGeneral, "numberDownloads", &numberDownloads, 1, 500},
        {kGeneral, "updateInterval", &updateInterval, 5, 500},
        {kConnection, "proxyPort", &proxyPort, INT_MIN, INT_MAX},
    };
    for (const Check& c : checks) {
        const std::optional<int> v = ParseInteger(*c.text);
        if (!v) return Error{c.page, c.field, tw::LoadString(kParseIntId)};
        // The checks run in table order and stop at the first failure. A "0" in numberDownloads
        // reports the General page with the 1-to-500 message, even when the port is wrong as well.
        if (*v < c.min || *v > c.max) return Error{c.page, c.field, tw::FormatString(kParseIntRangeId, c.min, c.max)};
    }
    return std::nullopt;
}

void OptionsForm::ApplyTo(GeneralOptions& o) const {
    // value_or keeps the current option when the text does not parse.
    o.NumberDownloads = ParseInteger(numberDownloads).value_or(o.NumberDownloads);
    o.DownloadStatus = downloadStatus;
    o.ShowFileOnError = showFileOnError;
    o.Autoupdate = autoupdate;
    o.UpdateIntervall = ParseInteger(updateInterval).value_or(o.UpdateIntervall);
    o.Autoupdate_Time = autoupdateTime;
    o.Hour1 = startTime.valid ? startTime.hour : -1;
    o.Minute1 = startTime.valid ? startTime.minute : -1;
    o.Hour2 = endTime.valid ? endTime.hour : -1;
    o.Minute2 = endTime.valid ? endTime.minute : -1;
    o.DisableIntraday = disableIntraday;
    // The reverse of the constructor's mapping: choice 0 stores 1, any other choice stores 0.
    o.StandardProxy = proxyChoice == 0 ? 1 : 0;
    o.ProxyAddress = proxyAddress;
    o.ProxyPort = ParseInteger(proxyPort).value_or(o.ProxyPort);
    o.AutoCreateCashAccountTransactions = autoCreateCashAccountTransactions;
    o.ZipFile = zipFile;
    o.CheckUpToDate = checkUpToDate;
    o.AutoSaveAfterAutoUpdate = autoSaveAfterAutoUpdate;
    o.AutosaveOnExit = autosaveOnExit;
    o.AutosaveWindows = autosaveWindows;
}
