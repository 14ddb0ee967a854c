// A page shown and hidden through the books' switchboards, the way the page
// tracker's found and lost events call them: the first-edition animals
// book's Activation / DeActivation and the fruits book's FruitsAD, whose show
// handler also starts the book's pose motion.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "apps/arbook/app_classes.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace {

std::shared_ptr<const platform::Content> bundledContent() {
  static const auto content = std::make_shared<const platform::Content>(
      platform::Content::load(std::filesystem::path(ARBOOK_SOURCE_DIR) / "content"));
  return content;
}

// The binding of `handler` on the `className` component of `holder`.
platform::Binding bindingOf(platform::Engine& engine, std::string_view holder, std::string_view className,
                            std::string_view handler) {
  platform::SceneObject& o = *engine.find(holder);
  for (const auto& c : o.components())
    if (c->classInfo().name == className) return {&o, c.get(), c->classInfo().handler(handler)};
  return {};
}

void PageShownAndHidden(benchmark::State& state, const char* scene, const char* holder, const char* show,
                        const char* hide, const char* showHandler, const char* hideHandler) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(bundledContent());
  engine.openScene(scene);
  engine.step();
  const platform::Binding on = bindingOf(engine, holder, show, showHandler);
  const platform::Binding off = bindingOf(engine, holder, hide, hideHandler);
  if (!on.handler || !off.handler) {
    state.SkipWithError("no such handler");
    return;
  }
  for (auto _ : state) {
    engine.invoke(on);
    engine.invoke(off);
  }
  if (engine.failureCount() != 0) state.SkipWithError("the handlers logged failures");
}
BENCHMARK_CAPTURE(PageShownAndHidden, Leafwise_bat, "Leafwise", "Switchboards", "Activation", "DeActivation", "bat",
                  "bat");
BENCHMARK_CAPTURE(PageShownAndHidden, Fruits_Apple, "Fruits", "Boards", "FruitsAD", "FruitsAD", "AppleA", "AppleD");

}  // namespace
