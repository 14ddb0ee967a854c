// `arbook classes`: the class reference in both forms, read from the class
// registry, and what an unknown class name does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/cli.hpp"
#include "platform/core/classdb.hpp"

namespace {

// The unnamed namespace keeps this type local to its source file, so other tests can use the same
// name for a type of their own.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// The vector holds bare pointers and is handed to runCli as it is, so each argument must outlive
// the call; string literals do. An empty list runs plain "arbook classes", which lists every
// class.
CliRun classes(std::vector<const char*> args) {
  args.insert(args.begin(), {"arbook", "classes"});
  std::ostringstream out;
  std::ostringstream err;
  const int status = arbook::runCli(static_cast<int>(args.size()), args.data(), out, err);
  return {status, out.str(), err.str()};
}

// The status check is not fatal. If the command fails and prints nothing, the error text is shown
// first and then parse throws, which ends the calling test.
nlohmann::json classesJson(std::vector<const char*> args) {
  args.push_back("--json");
  const CliRun r = classes(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out).at("classes");
}

// Returns a reference into the list, so the list must be kept in a variable: calling this on the
// result of classesJson() directly would leave the reference dangling. A missing name throws,
// which fails the test at once. It serves for classes and for fields, as both carry a "name".
const nlohmann::json& named(const nlohmann::json& list, const std::string& name) {
  for (const auto& item : list)
    if (item.at("name") == name) return item;
  throw std::invalid_argument("nothing named " + name);
}

// The names are compared as ordered lists, so a class that is left out, listed twice or moved
// fails. Registration comes first because the expected list is read straight from the registry.
TEST(ClassesCommand, JsonListsEveryRegisteredClassInRegistryOrder) {
  arbook::registerAllClasses();
  std::vector<std::string> listed;
  for (const auto& c : classesJson({})) listed.push_back(c.at("name"));
  EXPECT_EQ(listed, platform::ClassDB::instance().names());
}

// A switchboard with a call step, a class with routines and state, and one
// with a companion, each field with kind, type, default and who may set it.
TEST(ClassesCommand, JsonDescribesFieldsHandlersRoutinesCompanionsAndSteps) {
  // The size check is an ASSERT since the lines after it index into the list.
  const nlohmann::json list = classesJson({"FruitsAD", "TransformExtend", "rotateController", "SmoothedPageAnchor"});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].at("name"), "FruitsAD");  // in the order asked for

  const nlohmann::json& fruits = named(list, "FruitsAD");
  EXPECT_TRUE(fruits.at("switchboard"));
  const nlohmann::json& fields = fruits.at("fields");
  // 28 * 2 + 3 makes 59 fields. Index 0 opens the first run of 28, index 28 the second, and 'te'
  // is the last, at index 58.
  ASSERT_EQ(fields.size(), 28u * 2 + 3);
  // Whole JSON objects are compared: the order of keys doesn't matter, but an extra or missing key
  // fails.
  EXPECT_EQ(fields[0], nlohmann::json::parse(R"({"name": "BlackCurrant", "kind": "object", "type": "ObjectSlot",
                                                 "settable": true, "static": false, "default": null})"));
  EXPECT_EQ(fields[28].at("name"), "BlackCurrantTalk");
  EXPECT_EQ(fields.back(), nlohmann::json::parse(R"({"name": "te", "kind": "component",
      "type": "ComponentSlot<TransformExtend>", "settable": true, "static": false, "default": null})"));
  // Steps are in running order, and the two kinds differ in their key: "value" for a slot that is
  // set, "call" for a method called on the slot's component.
  EXPECT_EQ(fruits.at("handlers")[0], nlohmann::json::parse(R"({"name": "BlackcurrantA", "steps": [
      {"slot": "BlackCurrant", "value": true}, {"slot": "Boy", "value": true},
      {"slot": "BlackCurrantTalk", "value": true}, {"slot": "Magic", "value": true},
      {"slot": "te", "call": "MoveAll"}]})"));
  EXPECT_EQ(fruits.at("handlers")[1].at("steps").size(), 4u);

  const nlohmann::json& motion = named(list, "TransformExtend");
  EXPECT_FALSE(motion.at("switchboard"));
  EXPECT_TRUE(motion.at("ticks"));
  // The key "steps" is absent here, not an empty array; an empty one would make this comparison
  // fail.
  EXPECT_EQ(motion.at("handlers")[3], nlohmann::json::parse(R"({"name": "MoveAll"})"));  // no steps
  EXPECT_EQ(motion.at("routines"), nlohmann::json::parse(R"(["positionLoopLeg", "rotationLoopLeg", "scaleLoopLeg"])"));
  const nlohmann::json& animating = named(motion.at("fields"), "animatePos");
  EXPECT_FALSE(animating.at("settable"));

  EXPECT_EQ(named(list, "rotateController").at("requires"), nlohmann::json::parse(R"(["MeshView"])"));

  // Defaults are a new component's values, written as the scene data would.
  const nlohmann::json& anchor = named(list, "SmoothedPageAnchor").at("fields");
  // The default has to come out as the short decimal. A 32-bit 0.06 widened to double is about
  // 0.0599999987 and would not compare equal.
  EXPECT_EQ(named(anchor, "trasMin").at("default"), 0.06);
  EXPECT_EQ(named(anchor, "onFound").at("default"), nlohmann::json::array());
  EXPECT_EQ(named(anchor, "page").at("default"), "");
}

// The exact text is pinned, spaces included. Columns are padded per class: 'War' is filled up to
// the width of 'Home', '_rotation' to that of '_mouseReference'. Empty sections say "none" instead
// of being dropped, and a blank line stands between classes but not after the last.
TEST(ClassesCommand, TextIsAReadableReference) {
  const CliRun r = classes({"warning", "rotateController"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "warning (switchboard)\n"
            "  Editions menu: the warning dialog and the home button it gives way to\n"
            "  fields:\n"
            "    War   object  ObjectSlot  scene data   default null\n"
            "    Home  object  ObjectSlot  scene data   default null\n"
            "  handlers:\n"
            "    warningg: -War\n"
            "    HomeButton: +Home\n"
            "  routines: none\n"
            "  requires: none\n"
            "\n"
            "rotateController (frame tick)\n"
            "  Drag to turn: a drag that starts on the model turns it about its up axis\n"
            "  fields:\n"
            "    _sensitivity     number  float  state        default 1.0\n"
            "    _mouseReference  vector  Vec3   state        default [0.0,0.0,0.0]\n"
            "    _mouseOffset     vector  Vec3   state        default [0.0,0.0,0.0]\n"
            "    _rotation        vector  Vec3   state        default [0.0,0.0,0.0]\n"
            "    _isRotating      flag    bool   state        default false\n"
            "  handlers: none\n"
            "  routines: none\n"
            "  requires: MeshView\n");
}

// An unknown name anywhere in the list: one line naming it, exit 2, and
// nothing listed.
TEST(ClassesCommand, UnknownClassIsBadInput) {
  struct Case {
    std::vector<const char*> args;
    const char* unknown;
    const char* near;  // the nearest names offered
  };
  // Shared by the three cases with the same misspelling, which differ only in what surrounds it:
  // nothing, a valid name before it, or --json after it.
  const char* activation = "; did you mean 'Activation' or 'DeActivation'?";
  for (const Case& c :
       std::vector<Case>{{{"Activationn"}, "Activationn", activation},
                         {{"warning", "Activationn"}, "Activationn", activation},
                         {{"Activationn", "--json"}, "Activationn", activation},
                         {{"activation"}, "activation",
                          "; did you mean 'Activation', 'ActivationAge3to6' or 'ActivationController'?"},
                         {{"Zebra"}, "Zebra", ""}}) {
    // The lower-case "activation" shows that names must match in case, though the suggestions
    // still find the capitalised ones. "Zebra" is near nothing, so its message has no "did you
    // mean" part.
    const CliRun r = classes(c.args);
    EXPECT_EQ(r.status, 2);
    // Holds even where the valid "warning" comes first, so the names have to be checked before
    // anything is written.
    EXPECT_EQ(r.out, "");
    // The message is the same plain line with --json, so a caller that parses the output must look
    // at the status first.
    EXPECT_EQ(r.err, std::string("error: classes: no class named '") + c.unknown + "' is registered" + c.near +
                         " (arbook classes lists them all)\n");
  }
}

}  // namespace
