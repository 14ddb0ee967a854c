#pragma once
// What the program was built from, for `arbook --version`.
#include <string_view>

namespace arbook {

// The project's version, "MAJOR.MINOR.PATCH".
std::string_view version();
// The commit the program was built from (short hash), or "unknown" when it
// was built outside a git checkout.
std::string_view buildCommit();

}  // namespace arbook
