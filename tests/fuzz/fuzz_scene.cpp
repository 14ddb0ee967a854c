// Scene files: parsed, built, opened and run for a few frames. Bad data must
// end in a LoadError; a failure in a handler is contained by the engine.
#include <filesystem>

#include "apps/arbook/app_classes.hpp"
#include "fuzz_support.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  arbook::registerAllClasses();
  // The bundled templates and sounds, copied so that links stay inside.
  const fs::path content = fs::path(ARBOOK_SOURCE_DIR) / "content";
  for (const char* store : {"templates", "audio"})
    fs::copy(content / store, fuzzsupport::scratch() / store,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const char catalogue[] = R"({"start": "F", "scenes": {"F": "scenes/f.json"}})";
  fuzzsupport::writeInput("catalogue.json", reinterpret_cast<const std::uint8_t*>(catalogue), sizeof catalogue - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::writeInput("scenes/f.json", data, size);
  static const auto content =
      std::make_shared<const platform::Content>(platform::Content::load(fuzzsupport::scratch()));
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(content);
  engine.setLoadPace(4);  // background loads in the frames, not on a thread
  try {
    engine.openScene("F");
  } catch (const platform::LoadError&) {
    return 0;
  }
  for (int i = 0; i < 3; ++i) engine.step();
  return 0;
}
