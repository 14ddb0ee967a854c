// Content folders and scene data: a good folder loads into the objects,
// fields and bindings it describes; every kind of bad data is refused with a
// message naming the file, the place and the problem, and leaves the running
// scene as it was. Also the catalogue's checks and the template store.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/components/camera.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/scene_data.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using enginetest::journal;
using enginetest::nearVec;
using enginetest::note;
using enginetest::sameRotation;
using enginetest::ScratchFolder;
using enginetest::withPrefix;
using platform::Content;
using platform::LoadError;
using platform::SceneObject;
using platform::Vec3;

// One field of every kind the scene data can fill, and a private counter.
class SdProbe : public platform::Component {
  // The class body declares bind() nowhere else, so its declaration comes from this macro; the
  // definition below depends on it.
  ARBOOK_CLASS(SdProbe)

 public:
  // The defaults differ from what the good folder writes for "Book" (2.5 here), so a field that
  // was never filled shows up. A value such as 1e39 is a valid double but lies above the largest
  // float, about 3.4e38, and must be refused instead of becoming infinity.
  float speed = 1.0f;
  bool on = false;
  // Only numbers written as whole numbers within the int range are accepted. 4294967297 is 2^32 +
  // 1 and would turn into 1 if cut to 32 bits, -2147483649 is one below the smallest 32-bit int,
  // and 2.0 is refused although its fraction is zero.
  int count = -1;
  Vec3 offset{9.0f};
  std::string label = "unset";
  platform::ObjectSlot Target;
  // The slot is typed, so the path in the scene data names an object and the loader must find an
  // SdProbe on it. An object without one, such as "Plain" in the bad scenes, is a load error.
  platform::ComponentSlot<SdProbe> Peer;
  platform::EventList fired;
  // Registered with state() and not field(), so scene data that tries to set it is refused as
  // private state. Handlers raise it, which lets a test count how often a binding reached this
  // component.
  int hits = 0;
  // What the slot held when the creation step ran.
  SceneObject* targetAtCreate = nullptr;

  // Bindings reach this by the name "hit" given in bind(). It takes no arguments and only counts,
  // so a test can fire an event list and read the effect from hits.
  void hit() { ++hits; }

 private:
  // Copies the slot at the moment of creation, because reading Target after the load could not
  // tell whether it was filled before or after this step. The journal entry carries the label, so
  // it shows both the order of creation and whether the label was already set.
  void onCreate() override {
    targetAtCreate = Target.get();
    note("create:" + label);
  }
};

// The strings are the names that scene files use as keys and that error messages quote, so
// changing one breaks the data files and the expected messages below. A misspelt key such as
// "sped" matches none of them and is refused.
void SdProbe::bind(platform::ClassBuilder<SdProbe>& b) {
  b.field("speed", &SdProbe::speed)
      .field("on", &SdProbe::on)
      .field("count", &SdProbe::count)
      .field("offset", &SdProbe::offset)
      .field("label", &SdProbe::label)
      .field("Target", &SdProbe::Target)
      .field("Peer", &SdProbe::Peer)
      .field("fired", &SdProbe::fired)
      .state("hits", &SdProbe::hits);
  // Handlers are registered apart from fields, since a binding looks them up by class and name.
  // The binding case with "hut" fails at this lookup while the scene is loading, not later when
  // the event fires.
  b.handler("hit", &SdProbe::hit);
}

// The root of the good folder comes from the ARBOOK_TEST_DATA macro. Tests only read from it;
// those that need bad or linked files build their own ScratchFolder.
const fs::path kGood = fs::path(ARBOOK_TEST_DATA) / "scene_data";

class SceneData : public enginetest::EngineTest {
 protected:
  // The class has to be registered before a scene that names it is opened, so this happens in the
  // constructor, ahead of any test body and of derived fixtures' constructors. It runs again for
  // each test, so adding the same class repeatedly must be harmless.
  SceneData() { platform::ClassDB::instance().add<SdProbe>(); }
  void useGoodFolder() { engine.setContent(std::make_shared<Content>(Content::load(kGood))); }
  // Turns a missing object into an exception that carries the path, so the test fails with a
  // readable reason instead of dereferencing null. Paths start at a root object and join names
  // with '/'.
  SceneObject& at(std::string_view path) {
    SceneObject* o = engine.find(path);
    if (!o) throw std::logic_error("no object " + std::string(path));
    return *o;
  }
  // The object must carry an SdProbe: the result of getComponent is dereferenced directly, and
  // only a missing object is reported through at().
  SdProbe& probe(std::string_view path) { return *at(path).getComponent<SdProbe>(); }
};

// ---------------------------------------------------------------- a good folder

TEST_F(SceneData, TheCatalogueOfAGoodFolderNamesItsScenesStartAndSettings) {
  const Content c = Content::load(kGood);
  EXPECT_EQ(c.startScene(), "Main");
  EXPECT_TRUE(c.hasScene("Main"));
  EXPECT_TRUE(c.hasScene("Second"));
  EXPECT_FALSE(c.hasScene("main"));  // names match letter for letter
  EXPECT_EQ(c.sceneFile("Second"), kGood / "scenes/second.json");
  // An unknown scene gives an empty path and does not throw, so callers have to test for it.
  EXPECT_EQ(c.sceneFile("Nope"), fs::path());

  // Dots in a key step into nested objects and only text is returned. "links.shop" enters "links"
  // and finds text; "links" alone stops at an object, and "links.shop.more" tries to step into
  // text, so both give nullopt, just like a key that does not exist.
  struct Case {
    const char* key;
    std::optional<std::string> want;
  };
  for (const Case& s : {Case{"links.shop", "https://shop.example.invalid/books"}, Case{"links", std::nullopt},
                        Case{"count", std::nullopt}, Case{"links.nope", std::nullopt},
                        Case{"links.shop.more", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(c.setting(s.key), s.want) << "key '" << s.key << "'";
  }
}

TEST_F(SceneData, AGoodSceneBuildsItsObjectsWithTheirFlagsTagsAndPoses) {
  useGoodFolder();
  engine.openScene("Main");
  EXPECT_EQ(engine.sceneName(), "Main");
  // This has to be an ASSERT: the next two lines index the list, and continuing with fewer than
  // two roots would read past its end.
  ASSERT_EQ(engine.roots().size(), 2u);
  EXPECT_EQ(engine.roots()[0]->name(), "Book");
  EXPECT_EQ(engine.roots()[1]->name(), "Board");
  // The count covers the whole tree and includes inactive objects: Book, Pages, Cat, Dog and Board
  // make 5, though only two of them are roots.
  EXPECT_EQ(engine.objectCount(), 5u);

  SceneObject& book = at("Book");
  EXPECT_EQ(book.tag(), "Root");
  EXPECT_TRUE(nearVec(book.localPosition(), {1, 2, 3}));
  EXPECT_TRUE(sameRotation(book.localRotation(), platform::quatFromEuler({0, 90, 0})));
  EXPECT_TRUE(nearVec(book.localScale(), {2, 2, 2}));
  EXPECT_FALSE(at("Book/Pages/Cat").activeSelf());
  EXPECT_TRUE(at("Book/Pages/Dog").activeSelf());
  EXPECT_EQ(engine.findWithTag("Pet"), &at("Book/Pages/Dog"));
  // Unset keys keep their defaults.
  SceneObject& pages = at("Book/Pages");
  EXPECT_TRUE(nearVec(pages.localPosition(), {0, 0, 0}));
  EXPECT_TRUE(nearVec(pages.localScale(), {1, 1, 1}));
  EXPECT_EQ(pages.tag(), "");
}

TEST_F(SceneData, FieldsSlotsAndBindingsAreFilledBeforeTheCreationStep) {
  useGoodFolder();
  engine.openScene("Main");
  SdProbe& p = probe("Book");
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_TRUE(p.on);
  EXPECT_EQ(p.count, 7);
  EXPECT_TRUE(nearVec(p.offset, {0, 0.5f, -1}));
  EXPECT_EQ(p.label, "hello");
  // Cat is inactive in this scene, so a slot must resolve by path whatever the active flag says.
  // The next line checks the pointer saved in onCreate, which is set only if slots are filled
  // before creation runs.
  EXPECT_EQ(p.Target.get(), &at("Book/Pages/Cat"));
  EXPECT_EQ(p.targetAtCreate, &at("Book/Pages/Cat"));
  // A path to an object further down the file resolves as well.
  EXPECT_EQ(p.Peer.get(), &probe("Board"));

  // Fields the scene data leaves out keep the class's defaults.
  SdProbe& board = probe("Board");
  EXPECT_FLOAT_EQ(board.speed, 1.0f);
  EXPECT_FALSE(board.on);
  EXPECT_EQ(board.count, -1);
  EXPECT_EQ(board.label, "unset");
  EXPECT_TRUE(board.Target.empty());  // written as null
  EXPECT_TRUE(board.fired.empty());

  // Creation ran once per component, in file order.
  EXPECT_EQ(journal(), (std::vector<std::string>{"create:hello", "create:unset"}));

  // The bindings call the handler on the component of the named object, in order.
  ASSERT_EQ(p.fired.bindings().size(), 3u);
  // The three bindings split into two calls on Board and one on Book. Both counters start at 0, so
  // the exact values 2 and 1 also rule out a binding that is lost, doubled or sent to the wrong
  // component.
  engine.fire(p.fired);
  EXPECT_EQ(board.hits, 2);
  EXPECT_EQ(p.hits, 1);
}

// ---------------------------------------------------------------- bad scene data

struct BadScene {
  // Also used as the test's name suffix, so it must be unique within the suite and made of
  // letters, digits and underscores, as GoogleTest requires.
  std::string name;
  std::string text;   // the scene file
  std::string place;  // must appear in the message ("" when the whole file is meant)
  std::string what;   // must appear in the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadScene. It keeps failure output to the case name; some of the texts are hundreds of thousands
// of characters long.
void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

// A scene with a component and a child, so the checks afterwards can notice a lost component tree
// as well as a lost root. Opening it writes "create:calm" to the journal, which the fixture
// clears.
constexpr const char* kCalmScene = R"({"objects": [
  {"name": "Calm", "components": [{"class": "SdProbe", "fields": {"label": "calm"}}],
   "children": [{"name": "Inside"}]}
]})";

// Runs a good scene first and then hands the bad one to the test, so that each case can prove two
// things: the message is precise, and the running scene was not touched.
class BadSceneData : public SceneData, public ::testing::WithParamInterface<BadScene> {
 protected:
  BadSceneData() {
    // GetParam() is already valid in a fixture's constructor. All three files must exist before
    // Content::load reads the folder; loading succeeds despite the bad scene, because a scene
    // file's contents are read only when that scene is opened.
    folder.write("scenes/calm.json", kCalmScene);
    folder.write("scenes/bad.json", GetParam().text);
    folder.write("catalogue.json",
                 enginetest::catalogueFor({{"Calm", "scenes/calm.json"}, {"Bad", "scenes/bad.json"}}));
    engine.setContent(std::make_shared<Content>(Content::load(folder.path())));
    engine.openScene("Calm");
    engine.step();
    // Drops the entry written when Calm was created. Without this, the check for an empty journal
    // in expectUnchanged would fail even when the bad scene created nothing.
    journal().clear();
    // Keeps the object pointers themselves. Comparing them later shows that the very same objects
    // are still running, which a scene torn down and rebuilt with equal names would not satisfy.
    rootsBefore = engine.roots();
    countBefore = engine.objectCount();
  }
  // The message must start with the file and name the place and the problem.
  void expectMessage(const std::string& message) {
    const std::string file = (folder.path() / "scenes/bad.json").string();
    EXPECT_TRUE(message.starts_with(file + ": ")) << message;
    // Searching for an empty place succeeds at position 0, so cases about the file as a whole pass
    // this line without a special branch.
    EXPECT_NE(message.find(GetParam().place), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().what), std::string::npos) << message;
    // The limit includes the folder's path. It matters for the case whose value is a list of 20000
    // numbers, which must be cut short in the message.
    EXPECT_LT(message.size(), 400u) << "the message quotes too much of the bad value";
  }
  void expectUnchanged() {
    EXPECT_EQ(engine.sceneName(), "Calm");
    EXPECT_EQ(engine.roots(), rootsBefore);
    EXPECT_EQ(engine.objectCount(), countBefore);
    EXPECT_NE(engine.find("Calm/Inside"), nullptr);
    // Loading has to find every problem before any creation step runs. If components were created
    // while later objects were still being checked, their entries would appear here.
    EXPECT_EQ(journal(), std::vector<std::string>{});  // no creation step of the bad scene ran
  }
  std::vector<SceneObject*> rootsBefore;
  std::size_t countBefore = 0;
};

TEST_P(BadSceneData, OpeningItThrowsANamedLoadErrorAndChangesNothing) {
  try {
    engine.openScene("Bad");
    // Only LoadError is caught, so another exception type escapes and fails the test by itself.
    // ADD_FAILURE does not return, so the state checks after the block still run if the load
    // wrongly succeeds.
    ADD_FAILURE() << "the bad scene loaded";
  } catch (const LoadError& e) {
    expectMessage(e.what());
  }
  expectUnchanged();
  // The running scene is intact and keeps running.
  engine.step();
  // The failed load was reported to the caller by throwing, so it must not be counted as a failure
  // of the running engine, and the step after it must add none.
  EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_P(BadSceneData, SwitchingToItLogsTheErrorAndTheSceneStays) {
  // switchScene checks only that the name is in the catalogue and returns true; the file is read
  // in the following step. An error found there has no caller left to catch it, so it is logged.
  ASSERT_TRUE(engine.switchScene("Bad"));  // catalogued: accepted, fails when loaded
  engine.step();
  const auto lines = errors();
  // Exactly one line is expected, and the ASSERT guards the index below. The logged line begins
  // with the file name just like the thrown message, so expectMessage serves both ways of loading.
  ASSERT_EQ(lines.size(), 1u);
  expectMessage(lines[0]);
  expectUnchanged();
}

// A scene whose one object "Root" holds the given component text and a
// plain object "Plain" beside it.
std::string withComponent(const std::string& component) {
  // The component text goes in as it is, so it may be deliberately wrong. The resulting paths are
  // "Root", "Root/Kid" and "Plain"; a slot that names just "Kid" therefore finds nothing, because
  // paths are resolved from the top and not by searching the tree.
  return R"({"objects": [{"name": "Root", "components": [)" + component +
         R"(], "children": [{"name": "Kid"}]}, {"name": "Plain"}]})";
}
// Takes the inside of the "fields" object without its braces. For example, "on": 1 becomes
// {"class": "SdProbe", "fields": {"on": 1}} on the object Root.
std::string withFields(const std::string& fields) {
  return withComponent(R"({"class": "SdProbe", "fields": {)" + fields + "}}");
}
// Puts the keys on a child and not on the root, so the message must give the full path 'Root/Kid'.
// Keys are added after "name", which lets a case repeat a key or supply a value of the wrong type.
std::string withObjectKeys(const std::string& keys) {
  return R"({"objects": [{"name": "Root", "children": [{"name": "Kid", )" + keys + "}]}]}";
}
// The part of the message shared by all field errors. It ends in a space because each case appends
// the quoted field name, giving for example: field 'speed'.
const std::string kFieldPlace = "object 'Root', component SdProbe, field ";

// `levels` lists inside each other, or objects each the only child of the last.
std::string nestedLists(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }
// Opens every level first and then closes them all, so each object is the only child of the one
// before. Every level adds an object and a list to the JSON nesting, which means the depth limit
// is reached after far fewer objects than 128.
std::string nestedChildren(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"name": "N", "children": [)";
  for (int i = 0; i < levels; ++i) s += "]}";
  return R"({"objects": [)" + s + "]}";
}
// The separator goes in front of every number but the first, so 3 gives [0, 1, 2]. With 20000
// numbers the text is 128890 characters long, against the 400 allowed for a whole message.
std::string longList(int count) {
  std::string s = "[";
  for (int i = 0; i < count; ++i) s += (i ? ", " : "") + std::to_string(i);
  return s + "]";
}

// Each case runs through both tests above, once thrown and once logged. The expected place depends
// on the stage that finds the problem: repeated keys and excessive depth are reported by position,
// such as objects/0/children/0, while later checks know the names and say object 'Root/Kid'. For
// numbers, 1e400 already exceeds a double and is refused with line and column, whereas -4e38 fits
// a double but not a float and is refused at its object. The byte \xe9 before a closing quote is
// an incomplete UTF-8 sequence, so that text counts as invalid JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneData,
    ::testing::Values(
        BadScene{"bad_json", "{\n  \"objects\": [\n    {\"name\": \"A\",, }\n  ]\n}", "", "invalid JSON at line 3, column"},
        BadScene{"no_object_list", R"({"objects": {"name": "A"}})", "", "expected an object with a list 'objects'"},
        BadScene{"object_not_a_json_object", R"({"objects": ["A"]})", "objects", "expected an object description"},
        BadScene{"missing_name", R"({"objects": [{"active": true}]})", "objects", "needs a 'name'"},
        BadScene{"name_with_slash", R"({"objects": [{"name": "A/B"}]})", "objects", "without '/'"},
        BadScene{"unknown_object_key", withObjectKeys(R"("colour": "red")"), "object 'Root/Kid'",
                 "unknown key 'colour'"},
        BadScene{"duplicate_siblings",
                 R"({"objects": [{"name": "Root", "children": [{"name": "Twin"}, {"name": "Twin"}]}]})",
                 "object 'Root/Twin'", "sibling names must differ"},
        BadScene{"duplicate_roots", R"({"objects": [{"name": "Root"}, {"name": "Root"}]})", "object 'Root'",
                 "sibling names must differ"},
        BadScene{"children_not_a_list", withObjectKeys(R"("children": {"name": "X"})"), "object 'Root/Kid'",
                 "'children' must be a list"},
        BadScene{"active_not_a_flag", withObjectKeys(R"("active": "yes")"), "object 'Root/Kid'",
                 "expected true or false"},
        BadScene{"tag_not_text", withObjectKeys(R"("tag": 3)"), "object 'Root/Kid'", "expected text"},
        BadScene{"position_two_numbers", withObjectKeys(R"("position": [1, 2])"), "object 'Root/Kid'",
                 "expected three numbers"},
        BadScene{"rotation_with_text", withObjectKeys(R"("rotation": [1, "2", 3])"), "object 'Root/Kid'",
                 "expected three numbers"},
        BadScene{"unknown_class", withObjectKeys(R"("components": [{"class": "SdNoSuchClass"}])"),
                 "object 'Root/Kid'", "unknown class 'SdNoSuchClass'"},
        BadScene{"component_without_class", withComponent(R"({"fields": {}})"), "object 'Root'",
                 "every component needs a 'class'"},
        BadScene{"unknown_component_key", withComponent(R"({"class": "SdProbe", "field": {}})"), "object 'Root'",
                 "component SdProbe: unknown key 'field'"},
        BadScene{"fields_not_an_object", withComponent(R"({"class": "SdProbe", "fields": []})"), "object 'Root'",
                 "'fields' must be an object"},
        BadScene{"unknown_field", withFields(R"("sped": 2)"), kFieldPlace + "'sped'", "class SdProbe has no such field"},
        BadScene{"private_field", withFields(R"("hits": 3)"), kFieldPlace + "'hits'", "private state"},
        BadScene{"number_as_text", withFields(R"("speed": "fast")"), kFieldPlace + "'speed'", "expected a number"},
        BadScene{"flag_as_number", withFields(R"("on": 1)"), kFieldPlace + "'on'", "expected true or false"},
        BadScene{"whole_number_with_fraction", withFields(R"("count": 2.0)"), kFieldPlace + "'count'",
                 "expected a whole number"},
        BadScene{"vector_too_short", withFields(R"("offset": [1, 2])"), kFieldPlace + "'offset'",
                 "expected three numbers"},
        BadScene{"text_as_number", withFields(R"("label": 5)"), kFieldPlace + "'label'", "expected text"},
        BadScene{"object_slot_as_number", withFields(R"("Target": 5)"), kFieldPlace + "'Target'",
                 "expected an object path"},
        BadScene{"events_not_a_list", withFields(R"("fired": {})"), kFieldPlace + "'fired'",
                 "expected a list of bindings"},
        BadScene{"dangling_object_path", withFields(R"("Target": "Root/Nope")"), kFieldPlace + "'Target'",
                 "no object 'Root/Nope' in this scene"},
        BadScene{"path_not_from_the_top", withFields(R"("Target": "Kid")"), kFieldPlace + "'Target'",
                 "no object 'Kid' in this scene"},
        BadScene{"component_slot_on_object_without_class", withFields(R"("Peer": "Plain")"),
                 kFieldPlace + "'Peer'", "object 'Plain' carries no SdProbe"},
        BadScene{"binding_unknown_handler",
                 withFields(R"("fired": [{"object": "Root", "class": "SdProbe", "handler": "hut"}])"),
                 kFieldPlace + "'fired'", "class SdProbe has no handler 'hut'"},
        BadScene{"binding_object_lacks_class",
                 withFields(R"("fired": [{"object": "Plain", "class": "SdProbe", "handler": "hit"}])"),
                 kFieldPlace + "'fired'", "object 'Plain' carries no SdProbe"},
        BadScene{"binding_unknown_class",
                 withFields(R"("fired": [{"object": "Root", "class": "SdNoSuchClass", "handler": "hit"}])"),
                 kFieldPlace + "'fired'", "unknown class 'SdNoSuchClass' in binding"},
        BadScene{"binding_dangling_object",
                 withFields(R"("fired": [{"object": "Root/Nope", "class": "SdProbe", "handler": "hit"}])"),
                 kFieldPlace + "'fired'", "no object 'Root/Nope' in this scene"},
        BadScene{"binding_missing_key", withFields(R"("fired": [{"object": "Root", "handler": "hit"}])"),
                 kFieldPlace + "'fired'", "a binding needs text fields 'object', 'class' and 'handler'"},
        // Values the parser or a field's type cannot hold, and sizes past the limits.
        BadScene{"number_beyond_a_double", "{\"objects\": [\n  {\"name\": \"A\", \"position\": [1e400, 0, 0]}]}",
                 "line 2, column", "the number 1e400 is out of range"},
        BadScene{"number_beyond_a_float", withFields(R"("speed": 1e39)"), kFieldPlace + "'speed'",
                 "beyond the range of a float"},
        BadScene{"vector_beyond_a_float", withObjectKeys(R"("scale": [1, -4e38, 1])"), "object 'Root/Kid'",
                 "beyond the range of a float"},
        BadScene{"whole_number_wraps", withFields(R"("count": 4294967297)"), kFieldPlace + "'count'",
                 "beyond the range"},
        BadScene{"whole_number_below_int", withFields(R"("count": -2147483649)"), kFieldPlace + "'count'",
                 "beyond the range"},
        BadScene{"key_twice", withObjectKeys(R"("active": true, "active": false)"), "objects/0/children/0",
                 "the key 'active' is written twice"},
        BadScene{"key_twice_at_the_top", R"({"objects": [], "objects": []})", "at the top",
                 "the key 'objects' is written twice"},
        BadScene{"lists_nested_too_deep", withFields("\"offset\": " + nestedLists(100000)), "objects/0/components",
                 "nested deeper than 128 levels"},
        BadScene{"children_nested_too_deep", nestedChildren(100000), "objects/0/children/0",
                 "nested deeper than 128 levels"},
        BadScene{"long_value_quoted_short", withFields("\"Target\": " + longList(20000)), kFieldPlace + "'Target'",
                 "expected an object path, found [0, 1, 2"},
        BadScene{"text_not_utf8", withFields("\"label\": \"caf\xe9\""), "", "invalid JSON at line 1"}),
    [](const ::testing::TestParamInfo<BadScene>& info) { return info.param.name; });

TEST_F(SceneData, ACataloguedSceneWhoseFileIsMissingFailsOnlyWhenLoaded) {
  useGoodFolder();  // the catalogue lists it: loading the folder is fine
  // A scene is running before the failed open, so the last check can show that a missing file
  // leaves it in place.
  engine.openScene("Main");
  try {
    engine.openScene("Unreadable");
    ADD_FAILURE() << "a missing scene file loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()), (kGood / "scenes/not_there.json").string() + ": cannot open the file");
  }
  EXPECT_EQ(engine.sceneName(), "Main");
}

TEST_F(SceneData, SwitchingToAnUncataloguedSceneIsLoggedAndChangesNothing) {
  useGoodFolder();
  engine.openScene("Main");
  engine.step();
  const auto roots = engine.roots();
  // Unlike a catalogued scene with bad contents, an unknown name is refused at once with false,
  // and no switch is left waiting for the next step.
  EXPECT_FALSE(engine.switchScene("Nope"));
  // This file exists in the good folder and is catalogued as "Second", yet its path is not
  // accepted as a scene name.
  EXPECT_FALSE(engine.switchScene("scenes/second.json"));  // files are reached only through the catalogue
  engine.step();
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "cannot load scene 'Nope': the catalogue has no scene of that name",
                          "cannot load scene 'scenes/second.json': the catalogue has no scene of that name"}));
  EXPECT_EQ(engine.sceneName(), "Main");
  EXPECT_EQ(engine.roots(), roots);
  EXPECT_EQ(recorder.scenes, std::vector<std::string>{"Main"});
  // An uncatalogued name does not cancel a good switch asked for in the same frame.
  EXPECT_TRUE(engine.switchScene("Second"));
  // The refused request must leave the pending one alone: the step below still has to carry out
  // the switch to "Second".
  EXPECT_FALSE(engine.switchScene("Nope"));
  engine.step();
  EXPECT_EQ(engine.sceneName(), "Second");
}

TEST_F(SceneData, OpeningWithoutContentOrAnUnknownNameThrows) {
  // No content has been set at this point, so this must be reported as a LoadError too. openScene
  // throws where switchScene would return false and log.
  EXPECT_THROW(engine.openScene("Main"), LoadError);
  useGoodFolder();
  EXPECT_THROW(engine.openScene("Nope"), LoadError);
  EXPECT_TRUE(engine.roots().empty());
}

// ---------------------------------------------------------------- the catalogue

struct BadCatalogue {
  std::string name;
  std::string text;  // catalogue.json; "" leaves the file out
  std::string what;  // must appear in the message, after the file's name
};

void PrintTo(const BadCatalogue& c, std::ostream* os) { *os << c.name; }

// Derives from the plain parameterised test and not from the engine fixture, because Content::load
// needs no engine.
class BadCatalogues : public ::testing::TestWithParam<BadCatalogue> {};

TEST_P(BadCatalogues, LoadingTheFolderThrowsANamedLoadError) {
  ScratchFolder folder;
  // The scene file that most cases point to is really there, so the expected error comes from the
  // catalogue text and not from an absent scene.
  folder.write("scenes/a.json", R"({"objects": []})");
  if (!GetParam().text.empty()) folder.write("catalogue.json", GetParam().text);
  try {
    (void)Content::load(folder.path());
    ADD_FAILURE() << "the catalogue loaded";
  } catch (const LoadError& e) {
    const std::string message = e.what();
    const std::string file = (folder.path() / "catalogue.json").string();
    EXPECT_TRUE(message.starts_with(file + ": ")) << message;
    EXPECT_NE(message.find(GetParam().what), std::string::npos) << message;
  }
}

// The path is pasted into JSON text without escaping. The backslash case therefore passes two
// backslashes, written as four in C++, and the parsed path holds one.
std::string catalogueWithPath(const std::string& path) {
  return R"({"start": "A", "scenes": {"A": ")" + path + R"("}})";
}

// Paths are judged part by part and not by where they end up: scenes/./a.json would stay inside
// the folder but is still refused. Columns count from 1 and point at the start of the value: in
// the number_beyond_a_double case the text before the minus sign is 72 characters long, so the
// message says column 73. The 5000 nested lists must be reported by their position under settings,
// although nothing asks for that setting.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCatalogues,
    ::testing::Values(
        BadCatalogue{"missing_file", "", "cannot open the file"},
        BadCatalogue{"bad_json", "{\n  \"start\": \"A\"\n  \"scenes\": {}\n}", "invalid JSON at line 3, column"},
        BadCatalogue{"not_an_object", "[]", "must be a JSON object"},
        BadCatalogue{"no_scenes", R"({"start": "A"})", "'scenes' must be an object"},
        BadCatalogue{"missing_start", R"({"scenes": {"A": "scenes/a.json"}})", "'start' must name the start scene"},
        BadCatalogue{"start_not_text", R"({"start": 1, "scenes": {"A": "scenes/a.json"}})",
                     "'start' must name the start scene"},
        BadCatalogue{"start_not_catalogued", R"({"start": "B", "scenes": {"A": "scenes/a.json"}})",
                     "start: scene 'B' is not in the catalogue"},
        BadCatalogue{"path_not_text", R"({"start": "A", "scenes": {"A": 3}})", "scenes/A: expected a file path"},
        BadCatalogue{"path_up_and_out", catalogueWithPath("../a.json"),
                     "scenes/A: '../a.json' is not a path inside the content folder"},
        BadCatalogue{"path_up_in_the_middle", catalogueWithPath("scenes/../../a.json"),
                     "is not a path inside the content folder"},
        BadCatalogue{"absolute_path", catalogueWithPath("/etc/passwd"), "is not a path inside the content folder"},
        BadCatalogue{"dot_part", catalogueWithPath("scenes/./a.json"), "is not a path inside the content folder"},
        BadCatalogue{"empty_part", catalogueWithPath("scenes//a.json"), "is not a path inside the content folder"},
        BadCatalogue{"backslash", catalogueWithPath("scenes\\\\a.json"), "is not a path inside the content folder"},
        BadCatalogue{"empty_path", catalogueWithPath(""), "is not a path inside the content folder"},
        BadCatalogue{"settings_not_an_object",
                     R"({"start": "A", "scenes": {"A": "scenes/a.json"}, "settings": "x"})",
                     "'settings' must be an object"},
        BadCatalogue{"number_beyond_a_double",
                     R"({"start": "A", "scenes": {"A": "scenes/a.json"}, "settings": {"volume": -1e999}})",
                     "line 1, column 73: the number -1e999 is out of range"},
        BadCatalogue{"key_twice", R"({"start": "A", "scenes": {"A": "scenes/a.json", "A": "scenes/b.json"}})",
                     "scenes: the key 'A' is written twice"},
        BadCatalogue{"nested_too_deep",
                     R"({"start": "A", "scenes": {"A": "scenes/a.json"}, "settings": {"x": )" + std::string(5000, '[') +
                         std::string(5000, ']') + "}}",
                     "settings/x/0/0/0"}),
    [](const ::testing::TestParamInfo<BadCatalogue>& info) { return info.param.name; });

// ---------------------------------------------------------------- the template store

TEST(TemplateStore, NamesThatWouldLeaveTheStoreAreRefused) {
  const Content c = Content::load(kGood);
  EXPECT_EQ(c.templateFile("General/Cube"), kGood / "templates/General/Cube.json");
  EXPECT_EQ(c.templateFile("Two"), kGood / "templates/Two.json");
  // A malformed name and a missing template give the same nullopt. Existence is not enough:
  // "../catalogue" would lead to the folder's real catalogue.json, and "General/../Two" to a
  // template that exists. "General/Cube.json" fails because the store adds the extension itself.
  for (const char* name : {"../x", "../catalogue", "/etc/passwd", "a/../../b", "General/../Two", "./Two",
                           "General//Cube", "General\\Cube", "", "General/", "..", "General/Cube.json",
                           "General/Nope"}) {
    EXPECT_EQ(c.templateFile(name), std::nullopt) << "name '" << name << "'";
  }
}

TEST(TemplateStore, ALinkInsideTheStoreThatLeadsOutOfItIsRefused) {
  ScratchFolder folder;
  folder.write("catalogue.json", enginetest::catalogueFor({{"A", "scenes/a.json"}}));
  // This file lies inside the content folder but outside templates, so the boundary checked here
  // is the template store and not the whole folder.
  const fs::path outside = folder.write("secret.json", R"({"objects": [{"name": "Secret"}]})");
  folder.write("templates/Fine.json", R"({"objects": [{"name": "Fine"}]})");
  std::error_code ec;
  // The overload with an error code does not throw, so a system that forbids symbolic links leads
  // to a skip and not to a failure.
  fs::create_symlink(outside, folder.path() / "templates/Leak.json", ec);
  if (ec) GTEST_SKIP() << "cannot make a symbolic link here: " << ec.message();
  const Content c = Content::load(folder.path());
  // A normal template in the same store is found, which shows that the refusal on the next line is
  // due to the link and not to a store that fails as a whole.
  EXPECT_TRUE(c.templateFile("Fine").has_value());
  EXPECT_EQ(c.templateFile("Leak"), std::nullopt);
}

// Every kind of file the engine reads is refused when a link on its way
// leads out of the content folder, as a ".." path is; links that stay inside
// are fine.
TEST(ContentLinks, ALinkOutOfTheFolderIsRefusedForEveryKindOfFile) {
  // Holds a valid file of every kind, so each link below leads to something readable. A refusal
  // can then come only from where the target lies.
  ScratchFolder outside;
  outside.write("scenes/a.json", R"({"objects": []})");
  outside.write("templates/T.json", R"({"objects": [{"name": "T"}]})");
  outside.write("audio/a.wav", "RIFF");
  outside.write("catalogue.json", enginetest::catalogueFor({{"A", "scenes/a.json"}}));
  struct Case {
    std::string name;
    std::string link;    // made inside the folder
    std::string target;  // inside `outside`
  };
  const std::vector<Case> cases{{"scene file", "scenes/a.json", "scenes/a.json"},
                                {"scenes folder", "scenes", "scenes"},
                                {"templates folder", "templates", "templates"},
                                {"template file", "templates/T.json", "templates/T.json"},
                                {"audio folder", "audio", "audio"},
                                {"sound file", "audio/a.wav", "audio/a.wav"},
                                {"catalogue", "catalogue.json", "catalogue.json"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // When the link itself is to be catalogue.json, no real file may be written there first, or
    // creating the link would fail because the name is taken.
    if (c.link != "catalogue.json") folder.write("catalogue.json", enginetest::catalogueFor({{"A", "scenes/a.json"}}));
    std::error_code ec;
    // Creates only the parent, since the last part of the path must stay free for the link. For a
    // link named "scenes" the parent is the scratch folder itself, which already exists.
    fs::create_directories((folder.path() / c.link).parent_path());
    fs::create_symlink(outside.path() / c.target, folder.path() / c.link, ec);
    // This leaves the whole test and not only the current case.
    if (ec) GTEST_SKIP() << "cannot make a symbolic link here: " << ec.message();
    // The catalogue lists scenes/a.json, so a bad link on the way to it, or to the catalogue, is
    // found while the folder loads. Templates and sounds are not listed there and are refused when
    // looked up, which the lines after this block check.
    if (c.link.starts_with("scenes") || c.link == "catalogue.json") {
      try {
        (void)Content::load(folder.path());
        ADD_FAILURE() << "the folder loaded";
      } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("content folder"), std::string::npos) << e.what();
      }
      continue;
    }
    const Content content = Content::load(folder.path());
    // Both lookups run in every remaining case. The folder contains only the kind that is linked,
    // so the other one gives nullopt because nothing is there.
    EXPECT_EQ(content.templateFile("T"), std::nullopt);
    EXPECT_EQ(content.audioFile("a.wav"), std::nullopt);
    EXPECT_EQ(content.contentFile(c.link), std::nullopt);
  }
  // A link that stays inside the folder is followed.
  ScratchFolder folder;
  folder.write("catalogue.json", enginetest::catalogueFor({{"A", "scenes/a.json"}}));
  folder.write("library/a.json", R"({"objects": []})");
  fs::create_directories(folder.path() / "scenes");
  // Without an error code this call throws on failure, but it is reached only after the loop has
  // already managed to create links here.
  fs::create_symlink(folder.path() / "library/a.json", folder.path() / "scenes/a.json");
  EXPECT_NO_THROW((void)Content::load(folder.path()));
  // The result is the path of the link inside the folder, not its target library/a.json.
  EXPECT_EQ(Content::load(folder.path()).contentFile("scenes/a.json"), folder.path() / "scenes/a.json");
}

TEST_F(SceneData, ATemplateIsReadOnceAndEachCopyJoinsTheSceneWithItsOwnSlots) {
  useGoodFolder();
  engine.openScene("Second");
  engine.step();
  journal().clear();
  const platform::Template* t = engine.loadTemplate("General/Cube");
  ASSERT_NE(t, nullptr);
  // The same pointer comes back, so the second request is answered from the engine's stored
  // template and not with a new one.
  EXPECT_EQ(engine.loadTemplate("General/Cube"), t);

  // Creation runs within instantiate: the journal is checked below without a step in between and
  // already holds one entry for each copy.
  SceneObject& first = engine.instantiate(t);
  SceneObject& second = engine.instantiate(t);
  EXPECT_NE(&first, &second);
  // One root belongs to the scene and two are the copies, added at the end in the order they were
  // made.
  ASSERT_EQ(engine.roots().size(), 3u);
  EXPECT_EQ(engine.roots()[1], &first);
  EXPECT_EQ(engine.roots()[2], &second);
  // Paths inside the template start at its own top object, per copy.
  EXPECT_EQ(first.getComponent<SdProbe>()->Target.get(), first.child("Face"));
  EXPECT_EQ(second.getComponent<SdProbe>()->Target.get(), second.child("Face"));
  EXPECT_EQ(first.getComponent<SdProbe>()->targetAtCreate, first.child("Face"));
  EXPECT_EQ(journal(), (std::vector<std::string>{"create:cube", "create:cube"}));
  // Copies belong to the running scene and end with it.
  const platform::ObjectRef ref(&first);
  engine.openScene("Main");
  EXPECT_FALSE(ref);
}

TEST_F(SceneData, TemplateProblemsAreLoggedOrThrownAndAddNothing) {
  useGoodFolder();
  engine.openScene("Second");
  const auto roots = engine.roots();

  // A name the store does not hold gives a null pointer and a log line, without an exception. A
  // path that leads out of the store gets the same answer as a misspelt one.
  EXPECT_EQ(engine.loadTemplate("General/Cub"), nullptr);
  EXPECT_EQ(engine.loadTemplate("../catalogue"), nullptr);
  EXPECT_EQ(errors(), (std::vector<std::string>{"the template store holds no template 'General/Cub'",
                                                "the template store holds no template '../catalogue'"}));

  try {
    // Loading and placing share one try block, so the test holds whichever of the two calls
    // reports the problem. The template must have a single root because instantiate returns one
    // object.
    engine.instantiate(engine.loadTemplate("Two"));
    ADD_FAILURE() << "a template with two top objects was placed";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              (kGood / "templates/Two.json").string() + ": a template must hold exactly one root object");
  }
  try {
    engine.instantiate(engine.loadTemplate("Bad"));
    ADD_FAILURE() << "a template with an unknown class was placed";
  } catch (const LoadError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with((kGood / "templates/Bad.json").string() + ": object 'Bad'"))
        << e.what();
  }
  // A null template is a caller's mistake and not bad data, so it raises a different type from
  // LoadError. This is also what happens when the null result of a failed loadTemplate is passed
  // straight on.
  EXPECT_THROW(engine.instantiate(nullptr), platform::NullReference);
  EXPECT_EQ(engine.roots(), roots);
  // The scene "Second" has a single object, so any part of a rejected template left behind would
  // raise this count.
  EXPECT_EQ(engine.objectCount(), 1u);
}

}  // namespace

namespace {

// A class that needs a MeshView beside it, as a drawn model does.
class NeedsMesh : public platform::Component {
  ARBOOK_CLASS(NeedsMesh)
};
// States the requirement once for the class; the engine then ensures that an object with NeedsMesh
// also has a MeshView, whether or not the scene lists one.
void NeedsMesh::bind(platform::ClassBuilder<NeedsMesh>& b) { b.requireComponent<platform::MeshView>(); }

class RequiredComponents : public enginetest::EngineTest {
 protected:
  RequiredComponents() { platform::ClassDB::instance().add<NeedsMesh>(); }
  // Counts every match by trying a cast on each component and adding the true or false result as 1
  // or 0. getComponent returns a single component and could not reveal a duplicate. The object
  // must exist, as the result of find is used unchecked.
  std::size_t meshViews(const std::string& path) {
    std::size_t n = 0;
    for (const auto& c : engine.find(path)->components()) n += dynamic_cast<platform::MeshView*>(c.get()) != nullptr;
    return n;
  }
};

TEST_F(RequiredComponents, AreAddedOnceWhereverTheSceneListsThemAndKeepTheirFields) {
  // "After" is the difficult case: NeedsMesh comes first, so adding its MeshView at once and then
  // the listed one would give 2. The listed component has to satisfy the requirement, wherever it
  // stands.
  openScenes({{"s", R"({"objects": [
      {"name": "Before", "components": [{"class": "MeshView", "fields": {"mesh": "cat"}}, {"class": "NeedsMesh"}]},
      {"name": "After", "components": [{"class": "NeedsMesh"}, {"class": "MeshView", "fields": {"mesh": "dog"}}]},
      {"name": "Missing", "components": [{"class": "NeedsMesh"}]}]})"}});
  EXPECT_EQ(meshViews("Before"), 1u);
  EXPECT_EQ(meshViews("After"), 1u);
  EXPECT_EQ(meshViews("Missing"), 1u);
  // The one MeshView must be the one that received the scene's fields; a default component added
  // for the requirement would not hold "dog".
  EXPECT_EQ(engine.find("After")->getComponent<platform::MeshView>()->mesh, "dog");
}

}  // namespace
