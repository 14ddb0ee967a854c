// How the engine's costs grow with the size of a scene: loading and tearing
// down generated scenes of 1,000 to 100,000 objects (every object with a hit
// shape, most of them at the top level, where teardown used to be
// quadratic), and the frame and load cost of the Leafwise book copied 1, 10
// and 100 times, per anchor and per object. A step that is not linear shows
// as a per-object figure that grows along a row.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "bench/leafwise_pages.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Vec3;
using Json = nlohmann::json;

// A content folder in the temporary directory, removed at exit.
class Folder {
 public:
  Folder() : root_(fs::temp_directory_path() / ("arbook-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(root_ / "scenes");
    // The book's scenes name its sounds: the folder carries a copy of them.
    fs::copy(fs::path(ARBOOK_SOURCE_DIR) / "content" / "audio", root_ / "audio", fs::copy_options::recursive);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Writes scene `name` and a catalogue holding every scene written so far.
  std::shared_ptr<const platform::Content> add(const std::string& name, const Json& scene) {
    std::ofstream(root_ / "scenes" / (name + ".json")) << scene.dump();
    catalogue_["scenes"][name] = "scenes/" + name + ".json";
    catalogue_["start"] = name;
    std::ofstream(root_ / "catalogue.json") << catalogue_.dump();
    return std::make_shared<const platform::Content>(platform::Content::load(root_));
  }

 private:
  fs::path root_;
  Json catalogue_ = Json::object();
};

Folder& folder() {
  static Folder f;
  return f;
}

// `n` objects: nine in ten at the top level, the rest as children of the
// first ones, each with a hit box. tools/count_load_instructions.py writes
// the same scenes to count a load's instructions: change the two together.
Json generatedScene(int n) {
  Json objects = Json::array();
  const int tops = n - n / 10;
  for (int i = 0; i < tops; ++i)
    objects.push_back({{"name", fmt::format("O{}", i)},
                       {"position", {i % 10, 0, i / 10}},
                       {"components", {{{"class", "HitBox"}}}}});
  for (int i = 0; i < n - tops; ++i)
    objects[static_cast<std::size_t>(i)]["children"].push_back(
        {{"name", "C"}, {"components", {{{"class", "HitBox"}, {"fields", {{"size", {0.5, 0.5, 0.5}}}}}}}});
  return {{"objects", objects}};
}

// Opens a generated scene of `n` objects and replaces it with an empty one.
// With `cold`, the caches are emptied before each load (outside the timing),
// as when an app opens a scene after frames of other work: the small scene
// then no longer gains from staying in the caches between loads.
std::string generatedName(int n) { return "Generated" + std::to_string(n); }

// The content folder holding the generated scene of `n` objects and an empty
// one, written once per size: the benchmarks run several times.
std::shared_ptr<const platform::Content> generatedContent(int n) {
  static std::map<int, std::shared_ptr<const platform::Content>> written;
  std::shared_ptr<const platform::Content>& content = written[n];
  if (!content) {
    folder().add("Empty", {{"objects", Json::array()}});
    content = folder().add(generatedName(n), generatedScene(n));
  }
  return content;
}

void loadAndTearDown(benchmark::State& state, bool cold) {
  arbook::registerAllClasses();
  const int n = static_cast<int>(state.range(0));
  const std::string name = generatedName(n);
  const std::shared_ptr<const platform::Content> content = generatedContent(n);
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(content);
  // Twice the largest last-level cache seen here, read (not written, so that
  // no write-back of it falls into the timing).
  const std::vector<char> other(cold ? std::size_t{64} << 20 : 0, 1);
  long sum = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      for (std::size_t i = 0; i < other.size(); i += 64) sum += other[i];
      benchmark::DoNotOptimize(sum);
      state.ResumeTiming();
    }
    engine.openScene(name);
    engine.openScene("Empty");
  }
  if (engine.objectCount() != 0) state.SkipWithError("the scene did not end");
  state.counters["objects"] = n;
  state.counters["per_object"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void LoadAndTearDown(benchmark::State& state) { loadAndTearDown(state, false); }
void LoadAndTearDownCold(benchmark::State& state) { loadAndTearDown(state, true); }
BENCHMARK(LoadAndTearDown)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndTearDownCold)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Only the reading part of LoadAndTearDown: the generated file read the way
// a scene load reads it, its objects handed over and dropped unbuilt. Set
// beside LoadAndTearDown, it tells how the growth from 1,000 to 100,000
// objects splits between reading and the rest.
void ReadGenerated(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path file = generatedContent(n)->sceneFile(generatedName(n));
  std::size_t handed = 0;
  const platform::FlatJson::Stream stream{"objects",
                                          [&](std::span<const platform::FlatJson::Value> e) { handed += e.size(); }};
  for (auto _ : state) benchmark::DoNotOptimize(platform::readFlatJsonFile(file, &stream));
  if (handed == 0) state.SkipWithError("no object was handed over");
  state.counters["per_object"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ReadGenerated)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bundled Leafwise book with its pages copied `copies` times over (each
// copy's pages renamed), so that it keeps the book's own mix of objects.
Json leafwiseTimes(int copies) {
  std::ifstream in(fs::path(ARBOOK_SOURCE_DIR) / "content" / "scenes" / "Leafwise.json");
  Json scene = Json::parse(in);
  for (Json& top : scene["objects"]) {
    if (top["name"] != "Pages") continue;
    const Json pages = top["children"];
    for (int k = 1; k < copies; ++k)
      for (Json page : pages) {
        const std::string suffix = fmt::format("~{}", k);
        page["name"] = page["name"].get<std::string>() + suffix;
        for (Json& c : page["components"])
          if (c["class"] == "SmoothedPageAnchor") c["fields"]["page"] = c["fields"]["page"].get<std::string>() + suffix;
        top["children"].push_back(page);
      }
  }
  return scene;
}

std::shared_ptr<const platform::Content> leafwiseContent(int copies) {
  return folder().add("Leafwise" + std::to_string(copies), leafwiseTimes(copies));
}

// One frame with every page of the copied book found and posed.
void GrowthFrame(benchmark::State& state) {
  arbook::registerAllClasses();
  const int copies = static_cast<int>(state.range(0));
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(leafwiseContent(copies));
  engine.openScene("Leafwise" + std::to_string(copies));
  auto& tracker = dynamic_cast<platform::ScriptedTracker&>(engine.tracker());
  const std::vector<platform::PageAnchor*> pages = bookAnchors(engine);
  for (platform::PageAnchor* a : pages) tracker.found(*a);
  engine.step();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    poseEveryPage(tracker, pages, flip);
    engine.step();
  }
  const double n = static_cast<double>(pages.size());
  const double objects = static_cast<double>(engine.objectCount());
  state.counters["anchors"] = n;
  state.counters["objects"] = objects;
  state.counters["per_anchor"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_object"] =
      benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (engine.failureCount() != 0) state.SkipWithError("the frame logged failures");
}
BENCHMARK(GrowthFrame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Opening the copied book (reading its file included) and ending it again.
void GrowthLoad(benchmark::State& state) {
  arbook::registerAllClasses();
  const int copies = static_cast<int>(state.range(0));
  const std::string name = "Leafwise" + std::to_string(copies);
  leafwiseContent(copies);
  const auto content = folder().add("Empty", {{"objects", Json::array()}});
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(content);
  std::size_t objects = 0, pages = 0;
  for (auto _ : state) {
    engine.openScene(name);
    state.PauseTiming();
    objects = engine.objectCount();
    pages = engine.find("Pages")->children().size();
    state.ResumeTiming();
    engine.openScene("Empty");
  }
  state.counters["anchors"] = static_cast<double>(pages);
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["per_anchor"] = benchmark::Counter(static_cast<double>(pages),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(objects),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(GrowthLoad)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Reading the Leafwise scene file alone: into the flat document a scene
// load reads (against GrowthLoad/1, the share of the book's load that is
// JSON reading), and into a nlohmann::json tree (templates, background
// loads, the catalogue).
void ReadLeafwiseFlat(benchmark::State& state) {
  const fs::path file = fs::path(ARBOOK_SOURCE_DIR) / "content" / "scenes" / "Leafwise.json";
  for (auto _ : state) benchmark::DoNotOptimize(platform::readFlatJsonFile(file));
}
BENCHMARK(ReadLeafwiseFlat)->Unit(benchmark::kMillisecond);

void ReadLeafwiseJson(benchmark::State& state) {
  const fs::path file = fs::path(ARBOOK_SOURCE_DIR) / "content" / "scenes" / "Leafwise.json";
  for (auto _ : state) benchmark::DoNotOptimize(platform::readJsonFile(file));
}
BENCHMARK(ReadLeafwiseJson)->Unit(benchmark::kMillisecond);

}  // namespace
