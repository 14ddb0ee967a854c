// Moving between scenes: SceneLoader's loading screen frame by frame, its
// failure paths, two loads at once, and where every scene handler leads.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/scene_loading.hpp"
#include "shell/scene_loader.hpp"

namespace {

using platform::SceneObject;
using Entries = std::vector<std::string>;

// What the engine reports, one line per event, in order: active writes,
// texts, fills, loads, scene switches and contained failures. Error lines of
// the log are kept apart.
class Journal : public platform::EngineObserver {
 public:
  void onActiveWrite(const SceneObject& o, bool value, bool) override {
    entries.push_back(fmt::format("active {} {}", o.name(), value));
  }
  void onFailure(const platform::Failure& f) override {
    entries.push_back(fmt::format("failure {}.{} {}", f.className, f.operation, f.slot));
  }
  void onScene(std::string_view name) override { entries.push_back(fmt::format("scene {}", name)); }
  void onLog(platform::LogLevel level, std::string_view message) override {
    if (level == platform::LogLevel::Error) errors.emplace_back(message);
  }
  void onRecord(std::string_view type, const nlohmann::json& d) override {
    if (type == "text") entries.push_back("text " + d["text"].get<std::string>());
    else if (type == "fill") entries.push_back(fmt::format("fill {}", d["amount"].get<float>()));
    else if (type == "load")
      entries.push_back(fmt::format("load {} {}", d["event"].get<std::string>(), d["scene"].get<std::string>()));
  }
  Entries take() { return std::exchange(entries, {}); }

  Entries entries;
  Entries errors;
};

std::string dataFolder(std::string_view name) { return std::string(ARBOOK_TEST_DATA) + "/shell/" + std::string(name); }

// An engine on one of the test content folders, its start scene open, loads
// paced at one unit per frame, and a loader wired to a hidden loading screen
// ("LoadingScreen" with "Progress" reading "ready" and "Bar" filled to 0.25)
// and to a "GeneralList".
//
// The folder "menus" catalogues every scene the shell loads; "AlphabetLeafwise"
// is 10 units of loading work, "Fruits" 5, every other scene 2.
class LoaderTest : public ::testing::Test {
 protected:
  explicit LoaderTest(std::string_view folder = "menus") {
    arbook::registerAllClasses();
    engine.log().setConsole(false);
    engine.setContent(std::make_shared<platform::Content>(platform::Content::load(dataFolder(folder))));
    engine.openScene(engine.content()->startScene());
    engine.setLoadPace(1);

    menu = &engine.createObject("Menu");
    screen = &engine.createObject("LoadingScreen", menu);
    screen->setActive(false);
    text = &engine.addComponent<platform::TextLabel>(engine.createObject("Progress", screen));
    text->text = "ready";
    bar = &engine.addComponent<platform::FillImage>(engine.createObject("Bar", screen));
    bar->fill = 0.25f;
    list = &engine.createObject("GeneralList", menu);
    loader = &engine.addComponent<arbook::shell::SceneLoader>(*menu);
    loader->LoadingData = screen;
    loader->Loading = text;
    loader->loadingBar = bar;
    loader->GeneralList = list;
    engine.addObserver(&journal);
  }
  ~LoaderTest() override { engine.removeObserver(&journal); }

  // Presses a button bound to `handler` of the component of `className` on
  // Menu; the press happens in the next frame.
  void press(std::string_view className, std::string_view handler) {
    platform::Component* target = nullptr;
    for (const auto& c : menu->components())
      if (c->classInfo().name == className) target = c.get();
    ASSERT_NE(target, nullptr) << "Menu carries no " << className;
    const platform::HandlerInfo* h = target->classInfo().handler(handler);
    ASSERT_NE(h, nullptr) << className << " has no handler " << handler;
    const platform::Binding binding{platform::ObjectRef(menu), target, h};
    engine.queueAction([this, binding] { engine.invoke(binding); });
  }
  void press(std::string_view handler) { press("SceneLoader", handler); }
  // The components that switch at once, on Menu; Home shows a hidden
  // "HomeLoading".
  void addSwitches() {
    SceneObject& homeLoading = engine.createObject("HomeLoading", menu);
    homeLoading.setActive(false);
    engine.addComponent<arbook::shell::Home>(*menu).Loading = &homeLoading;
    engine.addComponent<arbook::shell::SceneLoading>(*menu);
    engine.addComponent<arbook::shell::LoadingAnim>(*menu);
    journal.take();
  }
  // Runs one frame and gives what it reported.
  Entries frame() {
    engine.step();
    return journal.take();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step();
    journal.take();
  }

  platform::Engine engine;
  Journal journal;
  SceneObject* menu = nullptr;
  SceneObject* screen = nullptr;
  SceneObject* list = nullptr;
  platform::TextLabel* text = nullptr;
  platform::FillImage* bar = nullptr;
  arbook::shell::SceneLoader* loader = nullptr;
};

// ---------------------------------------------------------------- the loading screen

TEST_F(LoaderTest, ShowsThePressAtOnceAndThePercentFromTheNextFrameUntilTheNewSceneTakesOver) {
  // Frame 0 is the press. Each later frame shows the work done by the end of
  // the one before, in tenths: the raw per cent below nine tenths, a full
  // text from nine tenths on while the bar keeps the raw value.
  const std::vector<Entries> expected = {
      {"active LoadingScreen true"},
      {"load started AlphabetLeafwise", "text 0% Loading", "fill 0"},
      {"text 10% Loading", "fill 0.1"},
      {"text 20% Loading", "fill 0.2"},
      {"text 30.000002% Loading", "fill 0.3"},
      {"text 40% Loading", "fill 0.4"},
      {"text 50% Loading", "fill 0.5"},
      {"text 60.000004% Loading", "fill 0.6"},
      {"text 70% Loading", "fill 0.7"},
      {"text 80% Loading", "fill 0.8"},
      {"text 90% Loading", "fill 0.9", "text 100% Loading", "scene AlphabetLeafwise", "load done AlphabetLeafwise"},
  };
  press("AlphabetLeafwise");
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(frame(), expected[i]) << "frame " << i << " after the press";
  EXPECT_EQ(engine.sceneName(), "AlphabetLeafwise");
  EXPECT_EQ(engine.routineCount(), 0u);  // it ended with the scene it belonged to
  EXPECT_TRUE(journal.errors.empty());
}

TEST_F(LoaderTest, AnimalsBookSelectionRemovesTheListBeforeTheFirstFrameThatShowsTheLoadingScreen) {
  press("AnimalsBookSelection");
  EXPECT_EQ(frame(), (Entries{"active LoadingScreen true"}));
  EXPECT_FALSE(platform::ObjectRef(list).get());
  EXPECT_EQ(engine.find("Menu/GeneralList"), nullptr);
  EXPECT_EQ(frame(), (Entries{"load started Animals Books Selection", "text 0% Loading", "fill 0"}));
  EXPECT_EQ(frame(), (Entries{"text 50% Loading", "fill 0.5", "scene Animals Books Selection",
                              "load done Animals Books Selection"}));
}

TEST_F(LoaderTest, ALoadThatIsOverWritesNothing) {
  // A loader that survives scene switches can see its load report done.
  engine.keepAcrossScenes(*menu);
  const std::shared_ptr<platform::SceneLoad> load = engine.loadSceneInBackground("Fruits");
  ASSERT_NE(load, nullptr);
  for (int i = 0; i < 20 && !load->done(); ++i) engine.step();
  ASSERT_TRUE(load->done());
  journal.take();

  EXPECT_FALSE(loader->showProgress(*load));
  EXPECT_TRUE(journal.take().empty());
  EXPECT_EQ(text->text, "ready");
  EXPECT_FLOAT_EQ(bar->fill, 0.25f);
}

// A book's content still on its way (the web page fetches it when the book
// is opened): the load waits for it, the first half of the bar following it.
class ArrivingContent : public LoaderTest {
 protected:
  ArrivingContent() {
    arrivals = {};
    asked.clear();
    platform::setContentArrival([](const std::filesystem::path& file) {
      asked.push_back(file);
      if (arrivals.empty()) return 1.0f;
      const float got = arrivals.front();
      arrivals.erase(arrivals.begin());
      return got;
    });
  }
  ~ArrivingContent() override { platform::setContentArrival(nullptr); }
  static inline std::vector<float> arrivals;  // what each ask answers; then 1
  static inline std::vector<std::filesystem::path> asked;
};

TEST_F(ArrivingContent, TheLoadWaitsForTheFilesWithTheBarsFirstHalfFollowingThem) {
  arrivals = {0.0f, 0.5f, 0.5f};
  press("FruitsLeafwise");
  std::vector<Entries> seen;
  for (int i = 0; i < 12 && engine.sceneName() != "Fruits"; ++i) seen.push_back(frame());
  const std::vector<Entries> expected = {
      {"active LoadingScreen true"},
      {"load started Fruits", "text 0% Loading", "fill 0"},
      {"text 0% Loading", "fill 0"},
      {"text 25% Loading", "fill 0.25"},
      {"text 25% Loading", "fill 0.25"},
      // There: the file read and the five units of work share the second half.
      {"text 60.000004% Loading", "fill 0.6"},
      {"text 70% Loading", "fill 0.7"},
      {"text 80% Loading", "fill 0.8"},
      {"text 90% Loading", "fill 0.9", "text 100% Loading", "scene Fruits", "load done Fruits"},
  };
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked.front(), engine.content()->sceneFile("Fruits"));
}

TEST_F(ArrivingContent, FilesAlreadyThereCostTheLoadNoFrame) {
  press("FruitsLeafwise");
  frames(5);  // as without waiting: the press, then four units of five
  EXPECT_EQ(frame(), (Entries{"text 80% Loading", "fill 0.8", "scene Fruits", "load done Fruits"}));
  EXPECT_EQ(asked.size(), 1u);
}

// A switch without a loading screen cannot open a scene whose files are
// missing: the running scene goes on until they are there, and a later
// switch replaces the waiting one.
TEST_F(ArrivingContent, ASwitchAtOnceWaitsForTheFilesWhileTheSceneRunsOn) {
  engine.keepAcrossScenes(*menu);
  addSwitches();
  arrivals = {0.0f, 0.4f, 0.9f};
  press("LoadingAnim", "Fruits");
  EXPECT_EQ(frame(), Entries{});
  EXPECT_EQ(frame(), Entries{});
  EXPECT_EQ(frame(), Entries{});
  EXPECT_EQ(engine.sceneName(), "Start");
  EXPECT_EQ(frame(), (Entries{"scene Fruits"}));
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked.front(), engine.content()->sceneFile("Fruits"));
  EXPECT_TRUE(journal.errors.empty());

  asked.clear();
  arrivals = {0.0f};
  press("LoadingAnim", "Veggies");
  frame();
  press("LoadingAnim", "Alphabet");
  EXPECT_EQ(frame(), (Entries{"scene AlphabetLeafwise"}));
  EXPECT_EQ(asked.back(), engine.content()->sceneFile("AlphabetLeafwise"));
  EXPECT_EQ(engine.sceneName(), "AlphabetLeafwise");
}

TEST_F(LoaderTest, ARoutineThatOutlivesItsSceneStopsWritingOnceTheLoadIsDone) {
  engine.keepAcrossScenes(*menu);
  press("FruitsLeafwise");
  frames(5);  // the press, then four units of five
  EXPECT_EQ(frame(), (Entries{"text 80% Loading", "fill 0.8", "scene Fruits", "load done Fruits"}));
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_EQ(text->text, "80% Loading");
}

TEST_F(LoaderTest, TwoPressesRunTwoLoadsAndTheScreenShowsWhicheverWroteLast) {
  press("AlphabetLeafwise");
  frame();
  press("FruitsLeafwise");
  EXPECT_EQ(frame(), (Entries{"active LoadingScreen true", "load started AlphabetLeafwise", "text 0% Loading",
                              "fill 0"}));
  EXPECT_EQ(frame(), (Entries{"text 10% Loading", "fill 0.1", "load started Fruits", "text 0% Loading", "fill 0"}));
  EXPECT_EQ(frame(), (Entries{"text 20% Loading", "fill 0.2", "text 20% Loading", "fill 0.2"}));
  EXPECT_EQ(frame(), (Entries{"text 30.000002% Loading", "fill 0.3", "text 40% Loading", "fill 0.4"}));
  EXPECT_EQ(text->text, "40% Loading");
  EXPECT_FLOAT_EQ(bar->fill, 0.4f);
  frames(2);
  EXPECT_EQ(engine.sceneName(), "Fruits");  // the smaller scene finished first
}

// ---------------------------------------------------------------- empty slots

struct EmptySlot {
  const char* slot;
  const char* handler;
  Entries press;       // the frame of the press
  Entries firstPoll;   // the frame after
  const char* scene;   // where the engine is a few frames later
};
void PrintTo(const EmptySlot& c, std::ostream* os) { *os << c.slot << " empty, " << c.handler; }

class LoaderEmptySlot : public LoaderTest, public ::testing::WithParamInterface<EmptySlot> {
 protected:
  void empty(std::string_view slot) {
    if (slot == "LoadingData") loader->LoadingData = {};
    if (slot == "Loading") loader->Loading = {};
    if (slot == "loadingBar") loader->loadingBar = {};
    if (slot == "GeneralList") loader->GeneralList = {};
  }
};

TEST_P(LoaderEmptySlot, StopsAtTheFirstUseOfTheSlotAndTheLoadGoesOnIfItStarted) {
  const EmptySlot& c = GetParam();
  empty(c.slot);
  press(c.handler);
  EXPECT_EQ(frame(), c.press);
  EXPECT_EQ(frame(), c.firstPoll);
  frames(6);
  EXPECT_EQ(engine.sceneName(), c.scene);
  EXPECT_EQ(engine.failureCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, LoaderEmptySlot,
    ::testing::Values(
        // The handler stops before any routine or load is started.
        EmptySlot{"LoadingData", "FruitsLeafwise", {"failure SceneLoader.FruitsLeafwise LoadingData"}, {}, "Start"},
        EmptySlot{"GeneralList",
                  "AnimalsBookSelection",
                  {"failure SceneLoader.AnimalsBookSelection GeneralList"},
                  {},
                  "Start"},
        // The routine stops at its first write; the load it started goes on.
        EmptySlot{"Loading",
                  "FruitsLeafwise",
                  {"active LoadingScreen true"},
                  {"load started Fruits", "failure SceneLoader.LoadScene Loading"},
                  "Fruits"},
        EmptySlot{"loadingBar",
                  "FruitsLeafwise",
                  {"active LoadingScreen true"},
                  {"load started Fruits", "text 0% Loading", "failure SceneLoader.LoadScene loadingBar"},
                  "Fruits"}),
    [](const auto& info) { return std::string(info.param.slot); });

// ---------------------------------------------------------------- loads that fail

class FaultyContent : public LoaderTest {
 protected:
  FaultyContent() : LoaderTest("faulty") {}
};

TEST_F(FaultyContent, AnUncataloguedSceneLeavesTheLoadingScreenAsItIsAndTheSceneRunning) {
  press("General");
  EXPECT_EQ(frame(), (Entries{"active LoadingScreen true"}));
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(journal.errors, (Entries{"cannot load scene 'General': the catalogue has no scene of that name"}));
  EXPECT_EQ(engine.routineCount(), 0u);
  frames(3);
  EXPECT_EQ(engine.sceneName(), "Start");
  EXPECT_TRUE(screen->activeSelf());
  EXPECT_EQ(text->text, "ready");
  EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(FaultyContent, ALoadThatFailsOnBadSceneDataEndsTheRoutineWithTheLastValuesShown) {
  press("VeggiesLeafwise");
  frame();
  EXPECT_EQ(frame(), (Entries{"load started Veggies", "text 0% Loading", "fill 0"}));
  EXPECT_EQ(frame(), (Entries{"text 33.333336% Loading", "fill 0.33333334"}));
  EXPECT_EQ(frame(), (Entries{"text 66.66667% Loading", "fill 0.6666667", "load failed Veggies"}));
  ASSERT_EQ(journal.errors.size(), 1u);
  EXPECT_NE(journal.errors[0].find("unknown class 'NoSuchClass'"), std::string::npos) << journal.errors[0];
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_EQ(engine.sceneName(), "Start");
  EXPECT_EQ(text->text, "66.66667% Loading");
}

TEST_F(FaultyContent, AnImmediateSwitchToAnUncataloguedSceneIsLoggedAndChangesNothingElse) {
  addSwitches();

  press("Home", "home");
  press("SceneLoading", "FirstEdition");
  press("LoadingAnim", "Alphabet");
  EXPECT_EQ(frame(), (Entries{"active HomeLoading true"}));  // home still shows its loading object
  EXPECT_EQ(journal.errors, (Entries{"cannot load scene 'Selection Scene': the catalogue has no scene of that name",
                                     "cannot load scene 'Leafwise': the catalogue has no scene of that name",
                                     "cannot load scene 'AlphabetLeafwise': the catalogue has no scene of that name"}));
  EXPECT_EQ(engine.sceneName(), "Start");
  EXPECT_EQ(engine.failureCount(), 0u);
}

// ---------------------------------------------------------------- where each handler leads

struct Route {
  const char* className;
  const char* handler;
  const char* scene;
  bool behindLoadingScreen;
};
void PrintTo(const Route& r, std::ostream* os) { *os << r.className << "." << r.handler; }

constexpr Route kRoutes[] = {
    {"Home", "home", "Selection Scene", false},
    {"SceneLoader", "AnimalsBookSelection", "Animals Books Selection", true},
    {"SceneLoader", "AlphabetLeafwise", "AlphabetLeafwise", true},
    {"SceneLoader", "FruitsLeafwise", "Fruits", true},
    {"SceneLoader", "VeggiesLeafwise", "Veggies", true},
    {"SceneLoader", "General", "General", true},
    {"SceneLoader", "NewAnimalsBook", "3to6", true},
    {"SceneLoading", "FirstEdition", "Leafwise", false},
    {"SceneLoading", "SecondEdition", "Age3to6", false},
    {"SceneLoading", "HomeScene", "Books", false},
    {"LoadingAnim", "Fruits", "Fruits", false},
    {"LoadingAnim", "Veggies", "Veggies", false},
    {"LoadingAnim", "Alphabet", "AlphabetLeafwise", false},
    {"LoadingAnim", "Animals", "AllinOne", false},
};

class Routes : public LoaderTest, public ::testing::WithParamInterface<Route> {};

TEST_P(Routes, EachHandlerReachesItsScene) {
  const Route& r = GetParam();
  addSwitches();

  press(r.className, r.handler);
  const Entries pressFrame = frame();
  if (r.behindLoadingScreen) {
    EXPECT_EQ(pressFrame, (Entries{"active LoadingScreen true"}));
    frames(11);
  } else if (std::string_view(r.className) == "Home") {
    EXPECT_EQ(pressFrame, (Entries{"active HomeLoading true", fmt::format("scene {}", r.scene)}));
  } else {
    EXPECT_EQ(pressFrame, (Entries{fmt::format("scene {}", r.scene)}));
  }
  EXPECT_EQ(engine.sceneName(), r.scene);
  EXPECT_TRUE(journal.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Routes, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.className) + "_" + info.param.handler; });

// Content checks follow the registry's word for where a handler leads.
TEST(Routes, TheClassRegistryNamesWhereEachHandlerLeads) {
  arbook::registerAllClasses();
  std::size_t annotated = 0;
  for (const std::string& name : platform::ClassDB::instance().names())
    for (const platform::HandlerInfo& h : platform::ClassDB::instance().find(name)->handlers)
      annotated += h.opens.empty() ? 0 : 1;
  EXPECT_EQ(annotated, std::size(kRoutes));
  for (const Route& r : kRoutes)
    EXPECT_EQ(platform::ClassDB::instance().find(r.className)->handler(r.handler)->opens,
              std::vector<std::string>{r.scene})
        << r.className << "." << r.handler;
}

TEST(BundledCatalogue, HoldsEverySceneTheShellLoads) {
  const platform::Content content = platform::Content::load(std::string(ARBOOK_SOURCE_DIR) + "/content");
  std::set<std::string> scenes;
  for (const Route& r : kRoutes) scenes.insert(r.scene);
  for (const std::string& s : scenes) EXPECT_TRUE(content.hasScene(s)) << s;
}

}  // namespace
