#include "apps/arbook/app_classes.hpp"

#include "books/animals/register.hpp"
#include "platform/ui.hpp"

namespace arbook {

void registerAllClasses() {
  platform::registerEngineClasses();
  registerAnimalsClasses();
}

}  // namespace arbook
