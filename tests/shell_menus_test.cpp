// The menu scenes' panel switchboards, the brand links, and the display
// settings that outlive their scenes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/services/device.hpp"
#include "platform/services/links.hpp"
#include "switchboard_fixture.hpp"

namespace {

using namespace arbook::boardtest;

// ARBOOK_TEST_DATA is a macro the build must define as a string. dataFolder("menus") gives its
// value followed by /shell/menus. The bad-links test also builds its expected error text from this
// result.
std::string dataFolder(std::string_view name) { return std::string(ARBOOK_TEST_DATA) + "/shell/" + std::string(name); }

// ---------------------------------------------------------------- panels

struct Board {
  const char* className;
  const char* slots;     // in declaration order
  const char* handlers;  // in registration order
};
// Drives two things: PanelContract compares these lists with what each class registers, and
// PanelTest puts one board per row on its holder. The comparison is of whole ordered lists, so a
// slot or handler that is added, renamed or moved in a class needs the same change here.
constexpr Board kBoards[] = {
    {"BooksActivation", "FirstEdition SecondEdition warning BooksPanel MainHome", "firstEdition secondEdition bookspanel"},
    {"Backtomenu", "HideThis ActiveSubjectMenu Reading Blocker", "Menu AnimalsAudio ActiveBlocker DeActiveBlocker"},
    {"warning", "War Home", "warningg HomeButton"},
    {"ContactUs", "ContactUsPanel", "AContactUs DContactUs"},
    {"HideInstructions", "Inst", "ActiveIns HideIns"},
};

// What each handler writes, in order: +Slot shows, -Slot hides.
struct PanelCase {
  // className and handler together also become the generated test's name, so no two rows may share
  // both.
  const char* className;
  const char* handler;
  const char* writes;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print a failing case as, say,
// "warning.HomeButton" instead of raw bytes.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.className << "." << c.handler; }
// A slot missing from a row is a claim too: the handler must leave it alone. The bookspanel row
// has no warning entry, so a write to warning there would fail the exact list comparison.
constexpr PanelCase kPanelCases[] = {
    {"BooksActivation", "firstEdition", "+FirstEdition +warning -SecondEdition -BooksPanel -MainHome"},
    {"BooksActivation", "secondEdition", "-FirstEdition +warning +SecondEdition -BooksPanel -MainHome"},
    {"BooksActivation", "bookspanel", "-FirstEdition -SecondEdition +BooksPanel +MainHome"},
    {"Backtomenu", "Menu", "-HideThis +ActiveSubjectMenu +Reading"},
    {"Backtomenu", "AnimalsAudio", "-HideThis +ActiveSubjectMenu -Reading"},
    {"Backtomenu", "ActiveBlocker", "+Blocker"},
    {"Backtomenu", "DeActiveBlocker", "-Blocker"},
    {"warning", "warningg", "-War"},
    {"warning", "HomeButton", "+Home"},
    {"ContactUs", "AContactUs", "+ContactUsPanel"},
    {"ContactUs", "DContactUs", "-ContactUsPanel"},
    {"HideInstructions", "ActiveIns", "+Inst"},
    {"HideInstructions", "HideIns", "-Inst"},
};

// Every board on one object, every slot filled with an object named like the
// slot (no two boards share a slot name), shown or hidden as `setAll` says.
class PanelTest : public SwitchboardTest {
 protected:
  // Watching starts only after the boards are in place, because addBoard itself hides each object
  // it creates and those writes are no part of a test.
  PanelTest() : SwitchboardTest(arbook::registerAllClasses, "Menus") {
    for (const Board& b : kBoards) addBoard(b.className);
    watch();
  }

  // Reaches every slot's object, since the boards were added with the default shared fill, which
  // keeps them all in `objects`. The clear comes last because these setActive calls are recorded
  // as well; without it they would precede the handler's writes in every comparison.
  void setAll(bool shown) {
    for (auto& [name, o] : objects) o->setActive(shown);
    recorder.clear();
  }
};

TEST(PanelContract, EveryBoardOffersItsSlotsAndHandlersByName) {
  arbook::registerAllClasses();
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.className);
    const platform::ClassInfo* info = platform::ClassDB::instance().find(b.className);
    // An ASSERT, since the lines below dereference info. It ends the whole test, so later boards
    // go unchecked after a missing one.
    ASSERT_NE(info, nullptr);
    // registeredSlots does more than list names: it also expects every field to be settable, an
    // object slot, empty in a new instance and registered in declaration order.
    EXPECT_EQ(registeredSlots(*info), words(b.slots));
    EXPECT_EQ(registeredHandlers(*info), words(b.handlers));
    EXPECT_FALSE(info->ticks);
  }
}

class PanelWrites : public PanelTest, public ::testing::WithParamInterface<PanelCase> {};

// Handlers must write without looking at the present state. AContactUs called twice from hidden
// records +ContactUsPanel both times, the first with changed true and the second with changed
// false. Starting from shown as well catches a handler that skips objects already in the wanted
// state.
TEST_P(PanelWrites, WritesItsSlotsInOrderAndASecondCallChangesNothing) {
  const PanelCase& c = GetParam();
  for (bool start : {false, true}) {
    SCOPED_TRACE(start ? "all shown before" : "all hidden before");
    setAll(start);
    call(c.className, c.handler);
    EXPECT_EQ(recorder.marked(), words(c.writes));
    recorder.clear();
    call(c.className, c.handler);
    EXPECT_EQ(recorder.marked(), words(c.writes));
    for (const Write& w : recorder.writes) EXPECT_FALSE(w.changed) << w.object;
    EXPECT_TRUE(recorder.failures.empty());
  }
}

TEST_P(PanelWrites, StopsAtAnEmptySlotWithTheWritesBeforeItMade) {
  const PanelCase& c = GetParam();
  const std::vector<std::string> writes = words(c.writes);
  for (std::size_t k = 0; k < writes.size(); ++k) {
    const std::string emptied = writes[k].substr(1);
    SCOPED_TRACE(emptied + " empty");
    setAll(writes[k].front() == '-');  // so the write would change the object
    // A reference into the component itself, so assigning through it empties the very slot the
    // handler reads. The object stays in `objects`.
    ObjectSlot& s = slot(c.className, emptied);
    const ObjectSlot kept = s;
    s = ObjectSlot();
    call(c.className, c.handler);
    EXPECT_EQ(recorder.marked(), std::vector<std::string>(writes.begin(), writes.begin() + static_cast<long>(k)));
    EXPECT_EQ(recorder.failureLines(),
              (std::vector<std::string>{fmt::format("{}.{} {}", c.className, c.handler, emptied)}));
    // Without this the next round would still stop at the slot emptied here, short of the one it
    // means to test.
    s = kept;
  }
}

// GoogleTest accepts only letters, digits and underscores in these names, which identifiers joined
// by an underscore satisfy, as in BooksActivation_firstEdition.
INSTANTIATE_TEST_SUITE_P(Handlers, PanelWrites, ::testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.className) + "_" + info.param.handler; });

TEST_F(PanelTest, ChoosingOneEditionAfterTheOtherLeavesOnlyItAndTheWarning) {
  setAll(false);
  call("BooksActivation", "firstEdition");
  call("BooksActivation", "secondEdition");
  for (const char* s : {"FirstEdition", "SecondEdition", "warning", "BooksPanel", "MainHome"})
    EXPECT_EQ(shown(s), std::string_view(s) == "SecondEdition" || std::string_view(s) == "warning") << s;
}

// The warning stays because bookspanel never writes it; the value firstEdition left is what shows.
TEST_F(PanelTest, BackToTheBooksPanelKeepsTheWarningUp) {
  setAll(false);
  call("BooksActivation", "firstEdition");
  call("BooksActivation", "bookspanel");
  EXPECT_FALSE(shown("FirstEdition"));
  EXPECT_FALSE(shown("SecondEdition"));
  EXPECT_TRUE(shown("BooksPanel"));
  EXPECT_TRUE(shown("MainHome"));
  EXPECT_TRUE(shown("warning"));
}

// ---------------------------------------------------------------- links

// A BuyNow on a content folder's start scene; every address opened is kept.
class LinkTest : public ::testing::Test {
 protected:
  // Each test calls this first: until then holder and buyNow are null. Classes are registered
  // before anything else because the BuyNow lookup below is dereferenced unchecked.
  void open(std::string_view folder) {
    arbook::registerAllClasses();
    engine.log().setConsole(false);
    engine.setContent(std::make_shared<platform::Content>(platform::Content::load(dataFolder(folder))));
    engine.openScene("Start");
    // Replaces the opener with one that only records the address, so a test run launches no
    // browser.
    engine.service<platform::Links>().setOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    holder = &engine.createObject("Shop");
    buyNow = &engine.addComponent(*holder, *platform::ClassDB::instance().find("BuyNow"));
  }
  void call(std::string_view handler) {
    engine.invoke(platform::Binding{platform::ObjectRef(holder), buyNow, buyNow->classInfo().handler(handler)});
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    // The cast is needed because this method is const while the log is reached through a non-const
    // engine; entries are only read.
    for (const auto& e : const_cast<platform::Engine&>(engine).log().entries())
      if (e.level == platform::LogLevel::Error) out.push_back(e.message);
    return out;
  }

  platform::Engine engine;
  SceneObject* holder = nullptr;
  Component* buyNow = nullptr;
  std::vector<std::string> opened;
};

TEST_F(LinkTest, EachButtonOpensItsPageAndTheShopIsTheInstagramPage) {
  open("menus");
  const std::pair<const char*, const char*> cases[] = {
      {"buynow", "https://www.instagram.com/leafwise.test/"},
      {"Facebook", "https://www.facebook.com/leafwise.test"},
      {"Instagram", "https://www.instagram.com/leafwise.test/"},
      {"YouTube", "https://www.youtube.com/@leafwise.test"},
  };
  for (const auto& [handler, url] : cases) {
    SCOPED_TRACE(handler);
    opened.clear();
    call(handler);
    EXPECT_EQ(opened, (std::vector<std::string>{url}));
  }
  // The log is not cleared in this test, so an error logged while the content was opened would
  // show here too.
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(LinkTest, AnAddressThatIsMissingOrNotAWebAddressIsReportedAndNotOpened) {
  open("badlinks");
  const std::string catalogue = dataFolder("badlinks") + "/catalogue.json";
  // buynow repeats Instagram's error, key included, because the shop button reads the instagram
  // setting and has none of its own.
  const std::pair<const char*, std::string> cases[] = {
      {"Instagram", "settings.links.instagram: 'javascript:alert(1)' is not an http or https address; nothing opened"},
      {"buynow", "settings.links.instagram: 'javascript:alert(1)' is not an http or https address; nothing opened"},
      {"YouTube",
       "settings.links.youtube: 'ftp://videos.example.com/leafwise' is not an http or https address; nothing opened"},
      {"Facebook", "settings.links.facebook: no web address is set; nothing opened"},  // a number, not a text
  };
  for (const auto& [handler, error] : cases) {
    SCOPED_TRACE(handler);
    // Leaves just this handler's lines, so the comparison also proves that each press logs exactly
    // one error.
    engine.log().clear();
    call(handler);
    EXPECT_EQ(errors(), (std::vector<std::string>{catalogue + ": " + error}));
  }
  EXPECT_TRUE(opened.empty());
  // A bad address is a logged error, not an engine failure, so the failure count must stay at
  // zero.
  EXPECT_EQ(engine.failureCount(), 0u);
}

// ---------------------------------------------------------------- display settings

TEST(DisplaySettings, StayAsTheLastSceneSetThemAndTurnWithEachScene) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(std::make_shared<platform::Content>(platform::Content::load(dataFolder("display"))));
  engine.openScene("Plain");

  struct Setting {
    std::uint64_t frame;
    std::string name;
    std::string value;
  };
  struct Settings : platform::EngineObserver {
    explicit Settings(platform::Engine& e) : engine(e) {}
    void onRecord(std::string_view type, const nlohmann::json& d) override {
      // dump() writes JSON text, so strings keep their quotes and numbers have none. That is why
      // the expected lines read sleepTimeout "never" but targetFrameRate 60.
      if (type == "setting") log.push_back({engine.frame(), d["name"].get<std::string>(), d["value"].dump()});
    }
    platform::Engine& engine;
    std::vector<Setting> log;
  } settings(engine);
  // Added after Plain has opened, so the log starts with the first visit.
  engine.addObserver(&settings);
  platform::DeviceSettings& device = engine.service<platform::DeviceSettings>();

  struct Visit {
    const char* scene;
    std::vector<std::string> atSwitch;  // creation steps, in the frame of the switch
    std::vector<std::string> atStart;   // scene-start steps, in the frame after
    platform::Orientation orientation;
  };
  // Landscape must come first: it alone sets the frame rate and sleep timeout that the checks
  // after every visit expect. Its second visit expects the same records although both values
  // already hold, so a repeated setting is still reported.
  const Visit visits[] = {
      {"Landscape", {"targetFrameRate 60"}, {"sleepTimeout \"never\"", "orientation \"landscapeCounterClockwise\""},
       platform::Orientation::LandscapeCounterClockwise},
      {"Portrait", {}, {"orientation \"portrait\""}, platform::Orientation::Portrait},
      {"Landscape", {"targetFrameRate 60"}, {"sleepTimeout \"never\"", "orientation \"landscapeCounterClockwise\""},
       platform::Orientation::LandscapeCounterClockwise},
      {"Plain", {}, {}, platform::Orientation::LandscapeCounterClockwise},
  };
  auto take = [&](std::uint64_t frame) {
    std::vector<std::string> out;
    for (const Setting& s : settings.log)
      if (s.frame == frame) out.push_back(s.name + " " + s.value);
    return out;
  };
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.scene);
    ASSERT_TRUE(engine.switchScene(v.scene));
    // The switch takes effect within this step, so creation records carry this frame's number and
    // scene-start records the next one's. Merging the two steps would lose that distinction.
    engine.step();
    EXPECT_EQ(take(engine.frame()), v.atSwitch);
    engine.step();
    EXPECT_EQ(take(engine.frame()), v.atStart);
    // Whatever the scene carries, what was set last holds.
    EXPECT_EQ(device.orientation(), v.orientation);
    EXPECT_EQ(device.sleepTimeout(), platform::kSleepNever);
    EXPECT_EQ(device.targetFrameRate(), 60);
  }
  // settings is declared after engine and so destroyed before it; removing it keeps the engine
  // from holding a pointer to a dead observer.
  engine.removeObserver(&settings);
}

}  // namespace
