// The window module's entry point (modules.hpp).
#include "apps/arbook/modules.hpp"

extern "C" const arbook::WindowModule* arbook_window_module() {
  static const arbook::WindowModule module{.addPlayCommand = arbook::addPlayCommand};
  return &module;
}
