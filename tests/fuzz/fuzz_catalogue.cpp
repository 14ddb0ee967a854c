// Catalogues: read, then every lookup the engine makes in them.
#include "fuzz_support.hpp"
#include "platform/core/content.hpp"

// Writes the input as catalogue.json, loads it and looks up scenes, a setting, a template and a
// sound; a LoadError is an accepted answer, while another exception would escape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::writeInput("catalogue.json", data, size);
  try {
    const platform::Content c = platform::Content::load(fuzzsupport::scratch());
    for (const auto& [name, file] : c.scenes()) (void)c.sceneFile(name);
    (void)c.setting("links.instagram");
    (void)c.templateFile(c.startScene());
    (void)c.audioFile(c.startScene());
  } catch (const platform::LoadError&) {
  }
  return 0;
}
