// The user's Documents and Desktop folders: the XDG user directories ($XDG_CONFIG_HOME/user-dirs.dirs),
// else ~/Documents and ~/Desktop.
#pragma once

#include <string>

#include "platform/Environment.h"

namespace tw {

// The folders as paths without a trailing slash; "" when the home folder is unknown. The folders are
// not created.
std::string DocumentsFolder(const EnvLookup& env = SystemEnvironment());
std::string DesktopFolder(const EnvLookup& env = SystemEnvironment());

// Creates the folder and its parents when missing; true when it exists as a folder afterwards.
bool EnsureFolder(const std::string& path);

}  // namespace tw
