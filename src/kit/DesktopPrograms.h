// Programs and pages of the desktop that the main window opens: the calculator and the help pages.
#pragma once

#include <string>
#include <vector>

#include "platform/Environment.h"

// The first calculator program found on PATH (a full path), "" when none is installed.
std::string FindCalculator(const tw::EnvLookup& env = tw::SystemEnvironment());
// The calculators looked for, in order of preference.
const std::vector<std::string>& CalculatorCandidates();

// Where a help page lies: beside the program in "help/", else in the installed data folder
// "../share/tickwise/help/"; "" when neither exists.
std::string HelpPagePath(const std::string& programFolder, const std::string& page);


// Whether the windows can run: a display server is named (X11 or Wayland), or the platform Qt is told to
// use (`platformOption` from the command line, else QT_QPA_PLATFORM) needs none (offscreen, minimal).
bool HasDisplay(const tw::EnvLookup& env = tw::SystemEnvironment(), const std::string& platformOption = "");
