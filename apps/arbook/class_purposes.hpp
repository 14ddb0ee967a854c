#pragma once
// The one-line purpose of every class the app registers, for `arbook
// classes`: what it prints beside each name, and the words a name asked for
// may match.
#include <string>
#include <vector>

namespace arbook {

// Writes the purposes into the class registry (call after
// registerAllClasses()); gives the names of the table that no registered
// class has (none, unless a class was renamed without its row).
std::vector<std::string> describeClasses();

}  // namespace arbook
