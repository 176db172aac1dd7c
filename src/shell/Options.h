// Loading and saving the general options (registry section "GeneralOptions"), and the "Debug" switches of the
// log file.
#pragma once

#include <string>

#include "model/GeneralOptions.h"
#include "platform/Registry.h"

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
