// Scripted runs: the cost of a posed page as the pages grow a hundredfold,
// parsing a long script, and one hour of play on the "Leafwise" book.
//
//   build/rel/bench/scenario_bench --benchmark_filter='Posed|Parse'
//   build/rel/bench/scenario_bench --benchmark_filter=Hour   # writes a 349 MB script once
//
// The hour's script stays in the system's temporary folder as
// arbook-hour.scenario, for a peak-memory run of the program itself:
//
//   /usr/bin/time -v build/rel/apps/arbook/arbook run --scene Leafwise
//       --scenario /tmp/arbook-hour.scenario --quiet
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "platform/components/engine_classes.hpp"
#include "platform/core/content.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"

namespace {

namespace fs = std::filesystem;

// One frame's poses for `pages`, then the frame itself.
std::string poseFrame(const std::vector<std::string>& pages, int frame) {
  std::string text;
  for (std::size_t i = 0; i < pages.size(); ++i)
    text += fmt::format("pose {} 0.{:03} 0.{:03} 1\n", pages[i], (frame + static_cast<int>(i)) % 1000,
                        (frame * 7) % 1000);
  text += "frames 1\n";
  return text;
}

// A scene of `n` page anchors under one top-level object, each page found.
std::vector<std::string> makePages(platform::Engine& engine, int n) {
  platform::SceneObject& book = engine.createObject("Pages");
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    names.push_back(fmt::format("page{}", i));
    platform::SceneObject& o = engine.createObject(names.back(), &book);
    engine.addComponent<platform::PageAnchor>(o).page = names.back();
  }
  std::string found;
  for (const std::string& p : names) found += "found " + p + "\n";
  platform::Scenario::parse(found + "frames 1\n", "found.scenario").play(engine);
  return names;
}

// One frame in which every page is posed, played from a parsed script: the
// per-page time ("page") should stay flat from 61 to 6,100 pages.
void PosedPagesFrame(benchmark::State& state) {
  platform::registerEngineClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  const auto pages = makePages(engine, static_cast<int>(state.range(0)));
  const platform::Scenario frame = platform::Scenario::parse(poseFrame(pages, 1), "frame.scenario");
  for (auto _ : state) frame.play(engine);
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["page"] = benchmark::Counter(static_cast<double>(pages.size()),
                                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PosedPagesFrame)->Arg(61)->Arg(6100)->Unit(benchmark::kMicrosecond);

std::shared_ptr<const platform::Content> bundledContent() {
  static const auto content = std::make_shared<const platform::Content>(
      platform::Content::load(fs::path(ARBOOK_SOURCE_DIR) / "content"));
  return content;
}

// The pages of the Leafwise book, in scene order, the first `n` of them.
std::vector<std::string> leafwisePages(platform::Engine& engine, std::size_t n) {
  std::vector<std::string> pages;
  for (platform::SceneObject* page : engine.find("Pages")->children())
    if (auto* a = page->getComponent<platform::PageAnchor>(); a && pages.size() < n) pages.push_back(a->page);
  return pages;
}

// Writes one hour of play at 60 frames a second with 59 pages posed every
// frame, unless the file is already there.
fs::path hourScript(const std::vector<std::string>& pages) {
  const fs::path file = fs::temp_directory_path() / "arbook-hour.scenario";
  if (fs::exists(file)) return file;
  const fs::path partial = file.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    for (const std::string& p : pages) out << "found " << p << '\n';
    for (int frame = 0; frame < 216000; ++frame) out << poseFrame(pages, frame);
  }
  fs::rename(partial, file);
  return file;
}

// Reading and playing the hour's script, as `arbook run --scenario` does.
void LeafwiseHourOfPoses(benchmark::State& state) {
  arbook::registerAllClasses();
  fs::path file;
  {
    platform::Engine engine;
    engine.log().setConsole(false);
    engine.setContent(bundledContent());
    engine.openScene("Leafwise");
    file = hourScript(leafwisePages(engine, 59));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    platform::Engine engine;
    engine.log().setConsole(false);
    engine.setContent(bundledContent());
    engine.openScene("Leafwise");
    const platform::Scenario script = platform::Scenario::load(file);
    script.play(engine);
    bytes = script.commandBytes();
    if (engine.frame() != 216000) state.SkipWithError("the script did not run to its end");
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  state.counters["held_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(LeafwiseHourOfPoses)->Iterations(1)->Unit(benchmark::kSecond);

// Parsing alone, per line of a pose-heavy script.
void ParsePoseScript(benchmark::State& state) {
  std::vector<std::string> pages;
  for (int i = 0; i < 59; ++i) pages.push_back(fmt::format("page{}", i));
  std::string text;
  for (int frame = 0; frame < 600; ++frame) text += poseFrame(pages, frame);
  for (auto _ : state) benchmark::DoNotOptimize(platform::Scenario::parse(text, "parse.scenario"));
  state.counters["line"] = benchmark::Counter(600.0 * 60.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParsePoseScript)->Unit(benchmark::kMillisecond);

}  // namespace
