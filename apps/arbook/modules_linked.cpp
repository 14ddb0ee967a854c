// The modules' parts when they are linked into the program (the tests, the
// other programs, the web build): always there, nothing to open.
#include "apps/arbook/modules.hpp"

namespace arbook {

const VisionModule* visionModule() { return arbook_vision_module(); }
const WindowModule* windowModule() { return arbook_window_module(); }
bool openModules(bool, const std::string&, std::ostream&) { return true; }

}  // namespace arbook
