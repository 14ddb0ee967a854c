// The `arbook` program's modules (modules.hpp): shared objects in the
// program's own folder, found from its real path (/proc/self/exe), never
// from the current folder or the library search path.
#include <dlfcn.h>
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "apps/arbook/modules.hpp"

namespace arbook {

namespace {

const VisionModule* vision = nullptr;
const WindowModule* window = nullptr;

// The module `file` beside the program, its entry point `entry` called; on
// failure one line on `err`, and nullptr.
template <class Part>
const Part* openModule(const char* file, const char* entry, const std::string& command, std::ostream& err) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !program.is_absolute()) {
    err << fmt::format("error: {}: its module {} cannot be found: /proc/self/exe does not give the program's "
                       "folder ({})\n",
                       command, file, ec ? ec.message() : program.string());
    return nullptr;
  }
  const std::filesystem::path path = program.parent_path() / file;
  // By its absolute path, so that dlopen searches no folder for it. The
  // window module takes the vision module's code from the global scope.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    err << fmt::format("error: {}: its module {} does not open ({}); build the program again, or install it whole\n",
                       command, file, ::dlerror());
    return nullptr;
  }
  using Entry = const Part* (*)();
  const auto get = reinterpret_cast<Entry>(::dlsym(handle, entry));
  if (!get) {
    err << fmt::format("error: {}: {} is not a module of this program (no {}); build the program again\n", command,
                       path.string(), entry);
    return nullptr;
  }
  return get();
}

}  // namespace

const VisionModule* visionModule() { return vision; }
const WindowModule* windowModule() { return window; }

bool openModules(bool withWindow, const std::string& command, std::ostream& err) {
  if (!vision) vision = openModule<VisionModule>("arbook-vision.so", "arbook_vision_module", command, err);
  if (!vision) return false;
  if (withWindow && !window)
    window = openModule<WindowModule>("arbook-window.so", "arbook_window_module", command, err);
  return !withWindow || window;
}

}  // namespace arbook
