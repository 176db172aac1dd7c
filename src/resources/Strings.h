// The user-visible texts of the program, keyed by their resource numbers.
#pragma once

#include <string>

namespace tw {

// The text of string resource `id`; an unknown number gives "".
const std::string& LoadString(int id);

}  // namespace tw
