#include "shell/register.hpp"

namespace arbook {

void registerShellClasses() {}

}  // namespace arbook
