// The two JSON readers on any text: a file read the usual way (simdjson,
// then nlohmann's parser for what it refuses) and the same text through
// nlohmann's parser alone give the same document, or the same message.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"
#include "platform/core/content.hpp"
#include "platform/core/flat_json.hpp"

namespace {

template <class Read>
std::string outcome(Read&& read) {
  try {
    const platform::FlatJson doc = read();
    return std::to_string(doc.nodeCount()) + " nodes: " +
           doc.root().toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const platform::LoadError& e) {
    return std::string("refused: ") + e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzzsupport::writeInput("input.json", data, size);
  const std::string quick = outcome([&] { return platform::readFlatJsonFile(file); });
  const std::string plain = outcome([&] { return platform::FlatJson::parsePlain(fuzzsupport::text(data, size), file.string()); });
  if (quick != plain) {
    std::fprintf(stderr, "the readers disagree:\n  usual: %s\n  plain: %s\n", quick.c_str(), plain.c_str());
    std::abort();
  }
  return 0;
}
