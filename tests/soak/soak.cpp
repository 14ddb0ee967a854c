// Random play over the bundled scenes: a seeded generator writes scenario
// lines for whatever the running scene holds (pages found, lost and posed,
// touches, pointer presses, clicks, slides, keys, scene switches) and plays
// them, for a given number of frames. It checks that nothing crashes, that
// every contained failure is one the content is known to raise, and that
// memory does not grow with frames.
//
//   arbook_soak [--seed N] [--frames N] [--content DIR] [--loadpace N]
//
// CTest runs a short play (tests/CMakeLists.txt); the long run, a few
// minutes: `build/default/tests/soak/arbook_soak --seed 7 --frames 2000000`.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/content.hpp"
#include "platform/core/progress_line.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define ARBOOK_SOAK_MEASURES_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARBOOK_SOAK_MEASURES_MEMORY 0
#endif
#endif
#ifndef ARBOOK_SOAK_MEASURES_MEMORY
// The address sanitizer holds freed memory back for a while, so resident
// memory says nothing about growth there; it checks leaks instead.
#define ARBOOK_SOAK_MEASURES_MEMORY 1
#endif

namespace {

// Resident memory in bytes.
long residentBytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Resident memory in one state, whatever the play before: the loads in
// flight taken over, every scene built once (so that what the content keeps
// once read is there), then the start scene just opened. With loads on a
// worker thread the play itself depends on the machine's speed (which scene
// runs when a load ends), so the scene and the loads of the moment differ
// from one run to the next.
long settledResidentBytes(platform::Engine& engine, const platform::Content& content) {
  // A worker's load takes over at the end of a frame: wait for it in few
  // frames, not in many (a sanitizer build loads some hundred times slower).
  for (int i = 0; i < 100000 && engine.loadsInFlight(); ++i) {
    engine.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const auto& [name, file] : content.scenes()) {
    try {
      engine.openScene(name);
    } catch (const platform::LoadError&) {
      // a scene the play cannot switch to either
    }
  }
  engine.openScene(content.startScene());
  return residentBytes();
}

std::string quoted(const std::string& s) { return '"' + s + '"'; }

// Contained failures the bundled content raises by design, by the start of
// their message. Anything else fails the soak.
const std::vector<std::string>& knownFailures() {
  static const std::vector<std::string> known{
      // The pinch target is one for the whole app and outlives its scene
      // (docs/interaction.md): touching after a switch reads it as gone.
      "null reference in CSharpscaling.tick: 'ScaleTransform' is empty or gone",
  };
  return known;
}

class FailureWatch : public platform::EngineObserver {
 public:
  void onFailure(const platform::Failure& f) override { ++byMessage[f.message]; }
  std::map<std::string, long> byMessage;
};

struct Scene {
  std::vector<std::string> pages, buttons, sliders, objects;
};

Scene look(platform::Engine& engine) {
  Scene s;
  std::vector<const platform::SceneObject*> stack(engine.roots().begin(), engine.roots().end());
  while (!stack.empty()) {
    const platform::SceneObject* o = stack.back();
    stack.pop_back();
    s.objects.push_back(o->path());
    if (const auto* a = o->getComponent<platform::PageAnchor>(); a && !a->page.empty()) s.pages.push_back(a->page);
    if (o->getComponent<platform::Button>()) s.buttons.push_back(o->path());
    if (o->getComponent<platform::Slider>()) s.sliders.push_back(o->path());
    stack.insert(stack.end(), o->children().begin(), o->children().end());
  }
  return s;
}

bool number(const char* text, long& out) {
  const std::string_view t(text);
  return std::from_chars(t.data(), t.data() + t.size(), out).ec == std::errc();
}

}  // namespace

int main(int argc, char** argv) {
  long seed = 1, frames = 20000, pace = 3;
  std::string contentDir = std::string(ARBOOK_SOURCE_DIR) + "/content";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    bool ok = true;
    if (opt == "--seed") ok = number(argv[i + 1], seed);
    else if (opt == "--frames") ok = number(argv[i + 1], frames);
    else if (opt == "--loadpace") ok = number(argv[i + 1], pace);
    else if (opt == "--content") contentDir = argv[i + 1];
    else ok = false;
    if (!ok) {
      std::cerr << "error: " << opt << ": bad option or value\n";
      return 2;
    }
  }

  arbook::registerAllClasses();
  std::shared_ptr<const platform::Content> content;
  try {
    content = std::make_shared<const platform::Content>(platform::Content::load(contentDir));
  } catch (const platform::LoadError& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 2;
  }
  std::vector<std::string> sceneNames;
  for (const auto& [name, file] : content->scenes()) sceneNames.push_back(name);

  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(content);
  engine.setLoadPace(static_cast<int>(pace));
  FailureWatch watch;
  engine.addObserver(&watch);
  engine.openScene(content->startScene());

  std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
  auto pick = [&](const std::vector<std::string>& v) -> const std::string& {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
  };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  auto coord = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };

  std::set<int> touchesDown;
  long chunks = 0, stale = 0, switches = 0;
  long memoryAtWarmUp = 0;
  const long warmUp = frames / 5;
  platform::ProgressLine progress("soak", static_cast<std::size_t>(frames));
  while (static_cast<long>(engine.frame()) < frames) {
    progress.update(engine.frame());
    if (!memoryAtWarmUp && static_cast<long>(engine.frame()) >= warmUp)
      memoryAtWarmUp = settledResidentBytes(engine, *content);
    const Scene scene = look(engine);
    std::ostringstream script;
    for (int n = 0; n < 6; ++n) {
      const int kind = std::uniform_int_distribution<int>(0, 11)(rng);
      if (kind <= 2 && !scene.pages.empty()) {
        const std::string& page = pick(scene.pages);
        if (kind == 0) script << "found " << quoted(page) << '\n';
        else if (kind == 1) script << "lost " << quoted(page) << '\n';
        else
          script << "pose " << quoted(page) << ' ' << coord(-1, 1) << ' ' << coord(-1, 1) << ' ' << coord(0.2f, 3)
                 << ' ' << coord(0, 360) << ' ' << coord(0, 360) << ' ' << coord(0, 360) << '\n';
      } else if (kind == 3) {
        const int id = std::uniform_int_distribution<int>(0, 3)(rng);
        if (!touchesDown.count(id)) {
          script << "touch down " << id << ' ' << coord(0, 1080) << ' ' << coord(0, 1920) << '\n';
          touchesDown.insert(id);
        } else if (chance(0.6)) {
          script << "touch move " << id << ' ' << coord(0, 1080) << ' ' << coord(0, 1920) << '\n';
        } else {
          script << "touch " << (chance(0.8) ? "up " : "cancel ") << id << '\n';
          touchesDown.erase(id);
        }
      } else if (kind == 4) {
        if (chance(0.5) && !scene.objects.empty()) script << "pointer press " << quoted("@" + pick(scene.objects)) << '\n';
        else script << "pointer press " << coord(0, 1080) << ' ' << coord(0, 1920) << '\n';
      } else if (kind == 5) {
        if (chance(0.5)) script << "pointer release\n";
        else script << "pointer move " << coord(0, 1080) << ' ' << coord(0, 1920) << '\n';
      } else if (kind <= 7 && !scene.buttons.empty()) {
        script << "click " << quoted(pick(scene.buttons)) << '\n';
      } else if (kind == 8 && !scene.sliders.empty()) {
        script << "slide " << quoted(pick(scene.sliders)) << ' ' << coord(-0.5f, 1.5f) << '\n';
      } else if (kind == 9) {
        static const char* keys[] = {"space", "escape", "return", "left", "right", "up", "down"};
        script << "key " << keys[std::uniform_int_distribution<int>(0, 6)(rng)] << '\n';
      } else if (kind == 10 && chance(0.05)) {
        script << "scene " << quoted(pick(sceneNames)) << '\n';
        ++switches;
        break;  // the next chunk looks at the new scene
      }
    }
    script << "frames " << std::uniform_int_distribution<int>(1, 12)(rng) << '\n';
    ++chunks;
    try {
      platform::Scenario::parse(script.str(), "soak-chunk").play(engine);
    } catch (const platform::ScenarioError& e) {
      std::cerr << "soak: the generator wrote a bad line: " << e.what() << "\n" << script.str();
      return 1;
    } catch (const platform::ScenarioFailure&) {
      ++stale;  // an object or page gone since the scene was looked at
    }
  }
  progress.clear();
  const long memoryAtEnd = settledResidentBytes(engine, *content);

  int status = 0;
  for (const auto& [message, count] : watch.byMessage) {
    bool known = false;
    for (const std::string& k : knownFailures()) known = known || message.starts_with(k);
    if (!known) {
      std::cerr << "soak: unexpected failure (" << count << " times): " << message << '\n';
      status = 1;
    }
  }
  const long growth = memoryAtEnd - memoryAtWarmUp;
  constexpr long kAllowedGrowth = 16L << 20;
  if (ARBOOK_SOAK_MEASURES_MEMORY && memoryAtWarmUp && growth > kAllowedGrowth) {
    std::cerr << "soak: memory grew by " << growth / 1024 << " KiB after the warm-up\n";
    status = 1;
  }
  // The contained failures are the content's known ones when the soak
  // passes: each is logged as an error too, so the two counts agree.
  std::cout << "soak: seed " << seed << ", " << engine.frame() << " frames, " << chunks << " chunks, " << switches
            << " scene switches, " << stale << " stale chunks, " << engine.failureCount() << " contained failures ("
            << (status == 0 ? "all of them the kinds the content raises by design" : "some unexpected: see above")
            << "), " << engine.log().levelCount(platform::LogLevel::Error) << " errors logged, memory "
            << memoryAtWarmUp / 1024 << " -> " << memoryAtEnd / 1024 << " KiB\n";
  engine.removeObserver(&watch);
  return status;
}
