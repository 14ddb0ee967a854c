// `arbook check`: a small broken content folder per kind of finding gives
// exactly the lines expected; what it reports as a load error is what loading
// the scene refuses; exit statuses, the JSON form, and `arbook --version`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/check/checker.hpp"
#include "apps/arbook/cli.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace {

using Lines = std::vector<std::string>;

// Expected paths are built here too, since the JSON form and the error texts carry the folder path
// exactly as it was passed in. Spelling the path another way in one place would break those
// comparisons.
std::string folder(const std::string& name) { return std::string(ARBOOK_TEST_DATA) + "/check/" + name; }

// The report's lines, with the folder's own path left out of each.
Lines findings(const std::string& name, std::vector<std::string> scenes = {}) {
  // Registering here lets a test run alone under a filter. A test that calls this helper twice
  // registers twice in one process, so registration has to bear being repeated.
  arbook::registerAllClasses();
  const std::string dir = folder(name);
  // An empty scene list asks for the whole folder, including findings about the catalogue such as
  // scenes that nothing opens. A list with names limits the check to those scenes.
  const arbook::check::Report report = arbook::check::checkContent({dir, std::move(scenes)});
  Lines out;
  for (const arbook::check::Finding& f : report.findings) {
    std::string line = f.line();
    // The condition searches again from the start after each cut, and each cut shortens the line,
    // so the loop ends once the path is gone. The slash is part of the search and of the length
    // erased: with dir "/t/check/load", "error: /t/check/load/scenes/main.json: ..." becomes
    // "error: scenes/main.json: ...". The position is assigned in the condition before the body
    // reads it.
    for (std::size_t at; (at = line.find(dir + "/")) != std::string::npos;) line.erase(at, dir.size() + 1);
    out.push_back(line);
  }
  // The order of the report is kept, so the tests also pin the order in which findings are listed.
  return out;
}

// One row of the table. The folder name serves twice, as the directory under check/ and as the
// last part of the test's name, so it has to be unique in the table and hold only characters
// GoogleTest accepts in a test name: letters, digits and underscores.
struct FolderCase {
  const char* folder;
  Lines lines;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderCase. Without it a parameter would be printed as the raw bytes of the struct, which hold
// pointers and so can differ from run to run.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.folder; }

// Each row lists all lines of its folder in report order. Long lines are split into adjacent
// literals that the compiler joins, so a comma lost between two findings merges them into one
// string. In "slots", the numbers count the steps done before the empty slot: BlackcurrantA writes
// four slots and then calls MoveAll on 'te', so an empty 'te' stops it "after 4 of its 5 steps",
// while ActiveIns fails on its single step, "after 0 of its 1 steps".
const FolderCase kFolders[] = {
    {"load",
     {"error: catalogue.json: scenes/Outside: '../outside.json' is not a path inside the content folder",
      "error: scenes/broken.json: invalid JSON at line 1, column 14: syntax error while parsing value - unexpe...",
      "error: scenes/main.json: object 'Book': unknown key 'tags'",
      "error: scenes/main.json: object 'Book': unknown class 'Buton'",
      "error: scenes/main.json: object 'Book', component Button, field 'colour': class Button has no such field",
      "error: scenes/main.json: object 'Book/Bell': expected three numbers [x, y, z], found [0, 1]",
      "error: scenes/main.json: object 'Book/Bell': two objects with this path; sibling names must differ",
      "error: scenes/main.json: object 'Book', component Button, field 'enabled': expected true or false, found 0",
      "warning: catalogue.json: scenes/Broken: no button or loader on the way from the start scene 'Main' opens "
      "this scene: only '--scene' or a scenario opens it"}},
    {"clips",
     {"error: scenes/main.json: object 'Speaker', component AudioEmitter, field 'clip': no sound file "
      "'missing.ogg' in audio (names are paths inside that folder)",
      "error: scenes/main.json: object 'Noise', component AudioEmitter, field 'clip': audio/noise.ogg: not a "
      "readable sound file (Format not recognised.)"}},
    {"pages",
     {"error: scenes/main.json: object 'Pages/Cat2', component PageAnchor, field 'page': page 'cat' is anchored at "
      "'Pages/Cat' already: the tracker drives the first anchor of a page only, so this one is never found",
      "error: scenes/main.json: object 'Pages/Nameless', component PageAnchor, field 'page': the anchor names no "
      "page: the tracker cannot find it",
      "warning: scenes/main.json: object 'Pages/Dog', component PageAnchor: no handler is bound to page 'dog' being "
      "found or lost: finding it shows nothing",
      "warning: scenes/main.json: no pictures of its 2 pages (no folder pages/main/): the camera tracker cannot find "
      "them, scenarios still can"}},
    {"pictures",
     {"error: scenes/book.json: object 'Book/Cat', component PageAnchor, field 'page': pages/book/cat.png is too "
      "plain to be recognised: 0 features, the camera tracker needs at least 80 to load the book",
      "error: scenes/book.json: object 'Book/Dog', component PageAnchor, field 'page': page 'dog' has no picture "
      "(pages/book/dog.png): the camera tracker cannot load the book",
      "error: scenes/book.json: object 'Book/Up', component PageAnchor, field 'page': '../cat' is not a page name: "
      "page pictures are files named after their page",
      "warning: scenes/other.json: no pictures of its page (no folder pages/other/): the camera tracker cannot find "
      "it, scenarios still can",
      "warning: catalogue.json: scenes/Other: no button or loader on the way from the start scene 'Book' opens this "
      "scene: only '--scene' or a scenario opens it"}},
    {"templates",
     {"error: scenes/main.json: object 'Demo', component Demoactivation: Demoactivation places template "
      "'General/Inst', which the template store does not hold (no templates/General/Inst.json): placing it would "
      "fail with a null reference",
      "error: templates/General/Cube.json: a template must hold exactly one root object"}},
    {"links",
     {"error: catalogue.json: settings.links.shop: 'javascript:alert(1)' is not an http or https address: a button "
      "opening it would open nothing",
      "error: catalogue.json: settings.links.youtube: expected a web address, found 7: a button opening it would "
      "open nothing"}},
    {"scenes",
     {"error: scenes/main.json: object 'Menu/Books', component Button, field 'clicked': SceneLoading.HomeScene "
      "opens scene 'Books', which the catalogue does not hold: the engine would log it and stay in the current "
      "scene",
      "warning: catalogue.json: scenes/Lonely: no button or loader on the way from the start scene 'Main' opens "
      "this scene: only '--scene' or a scenario opens it"}},
    {"slots",
     {"error: scenes/main.json: object 'Editions', component BooksActivation, field 'warning': empty, but "
      "BooksActivation.firstEdition (bound at object 'Buttons/Edition', component Button, field 'clicked') writes "
      "it: the engine would stop that handler at this step with a null reference, after 1 of its 5 steps",
      "error: scenes/main.json: object 'Fruit', component FruitsAD, field 'te': empty, but FruitsAD.BlackcurrantA "
      "(bound at object 'Buttons/Berry', component Button, field 'clicked') calls MoveAll on it: the engine would "
      "stop that handler at this step with a null reference, after 4 of its 5 steps",
      "error: scenes/main.json: object 'Help', component HideInstructions, field 'Inst': empty, but "
      "HideInstructions.ActiveIns (bound at object 'Buttons/Help', component Button, field 'clicked') writes it: "
      "the engine would stop that handler at this step with a null reference, after 0 of its 1 steps"}},
    {"switch",
     {"error: scenes/main.json: object 'Boards/Shows', component ActivationController, field 'Spark': empty, but "
      "ActivationController.a (bound at object 'Pages/Stop', component PageAnchor, field 'onFound') writes it: the "
      "engine would stop that handler at this step with a null reference, after 1 of its 2 steps",
      // The lost handler stops at this empty slot, before the step that would hide the card.
      "error: scenes/main.json: object 'Boards/Stops', component ActivationController, field 'A': empty, but "
      "ActivationController.ad (bound at object 'Pages/Stop', component PageAnchor, field 'onLost') writes it: the "
      "engine would stop that handler at this step with a null reference, after 0 of its 2 steps",
      "error: scenes/main.json: object 'Pages/Open', component PageAnchor, field 'onLost': page 'open': the found "
      "handlers show 'Pages/Open/Card' and the lost handlers do not hide it, so it stays on after the page is lost",
      "warning: scenes/main.json: object 'Pages/Kept', component PageAnchor, field 'onLost': page 'kept': the found "
      "handlers show 'Pages/Kept/Model' and the lost handlers do not hide it; it stays on, though the anchor draws "
      "it only while the page is tracked",
      "warning: scenes/main.json: object 'Pages/Tidy', component PageAnchor, field 'onFound': page 'tidy': the lost "
      "handlers hide 'Gone', which no handler bound in the scene shows: once the page is lost it stays hidden",
      "error: scenes/main.json: object 'Pages/Stop', component PageAnchor, field 'onLost': page 'stop': the found "
      "handlers show 'Pages/Stop/Card' and the lost handlers do not hide it, so it stays on after the page is lost",
      "warning: scenes/main.json: no pictures of its 4 pages (no folder pages/main/): the camera tracker cannot find "
      "them, scenarios still can"}},
    {"objects",
     {"warning: scenes/main.json: object 'Attic': hidden from the start, and no slot or binding names it: nothing "
      "can show it"}},
    // A page the names table leaves out; a mesh that is no model file and has
    // no shape, one naming a model that is not there (one with a shape is
    // fine); an emitter played without a clip; a sound control without one
    // (one with its clip is fine).
    {"drawing",
     {"warning: scenes/main.json: object 'Dog', component PageAnchor, field 'page': page 'dog' has no display name "
      "in names.json: readers see its code name",
      "warning: scenes/main.json: no pictures of its 2 pages (no folder pages/main/): the camera tracker cannot find "
      "them, scenarios still can",
      "warning: scenes/main.json: object 'Cat/Cube', component MeshView, field 'mesh': 'Cube' is neither a model "
      "file (.gltf or .glb) nor a built-in shape (field 'shape'): the object draws nothing of its own",
      "error: scenes/main.json: object 'Cat/Model', component MeshView, field 'mesh': no model file "
      "'models/missing.gltf' in the content folder: the window cannot show the scene",
      "error: scenes/main.json: object 'Cat/Bell', component AudioEmitter, field 'clip': 'Cat' plays it, but it has "
      "no clip: the sound control is silent",
      "warning: scenes/main.json: object 'Dog/DogSound': a sound control without a clip (an AudioEmitter with "
      "'clip', or a binding playing one): it plays nothing"}},
};

// The fixture has no state of its own. It exists to tie the parameter type to the suite name,
// which TEST_P and INSTANTIATE_TEST_SUITE_P below must both use.
class CheckFolder : public ::testing::TestWithParam<FolderCase> {};

// Whole vectors are compared, so a missing, extra, reordered or reworded line fails the case. A
// new kind of finding that also fires in one of these folders therefore needs its line added to
// that row.
TEST_P(CheckFolder, ReportsEveryFindingOfTheFolderAndNothingElse) {
  EXPECT_EQ(findings(GetParam().folder), GetParam().lines);
}

// The lambda replaces the default index with the folder's name, so a case is called
// Kinds/CheckFolder.ReportsEveryFindingOfTheFolderAndNothingElse/load and can be picked by that
// name in a filter, whatever its place in the table.
INSTANTIATE_TEST_SUITE_P(Kinds, CheckFolder, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.folder); });

// Loading stops at the first problem of a file; the check lists it first.
TEST(Check, WhatLoadingRefusesIsTheFirstFindingOfItsFile) {
  // This test calls the checker and the engine directly, not through findings(), so it has to
  // register the classes itself.
  arbook::registerAllClasses();
  // The full paths are left in this report, because the exception texts it is compared with carry
  // them as well.
  const arbook::check::Report report = arbook::check::checkContent({folder("load"), {}});
  // Takes a path relative to the folder and gives the first line reported for that file; later
  // ones, such as the catalogue's warning about scene Broken, are passed over. Since the report
  // holds full paths, the folder is put back in front before comparing.
  const auto firstOf = [&](const std::string& file) {
    for (const arbook::check::Finding& f : report.findings)
      if (f.file == folder("load") + "/" + file) return f.line();
    // This cannot equal an expected text, as those begin with "error: ", so a file without
    // findings fails the comparison with a readable value.
    return std::string("none");
  };
  // Loading must throw here. If it returned, no comparison would run and the test would pass
  // without having checked anything, hence the explicit failure after the call. That failure is
  // not fatal, so the scenes below are still tried.
  try {
    platform::Content::load(folder("load"));
    ADD_FAILURE() << "the catalogue loaded";
  } catch (const platform::LoadError& e) {
    EXPECT_EQ(firstOf("catalogue.json"), std::string("error: ") + e.what());
  }
  // load() has just thrown on this catalogue, so the scenes can't be reached through it. read()
  // puts the problems in the list and still returns the content. They are not looked at, as the
  // catalogue's first one was compared above.
  std::vector<platform::LoadProblem> ignored;
  auto content = std::make_shared<const platform::Content>(platform::Content::read(folder("load"), ignored));
  for (const char* scene : {"Main", "Broken"}) {
    // Each scene gets a new engine, so whatever a refused openScene leaves behind cannot affect
    // the next one. The content itself is shared and const.
    platform::Engine engine;
    engine.setContent(content);
    try {
      engine.openScene(scene);
      ADD_FAILURE() << scene << " loaded";
    } catch (const platform::LoadError& e) {
      // The scene's name is turned into its file through the catalogue, as firstOf works by file.
      // The expected text includes the severity, so a warning listed ahead of the error would fail
      // too.
      EXPECT_EQ(firstOf(content->scenes().at(scene)), std::string("error: ") + e.what());
    }
  }
}

// Without names this folder gives two lines, an error in main.json and a warning that nothing
// opens Lonely. Checking Lonely alone gives neither: the other scene is not checked, and reach
// cannot be judged from one scene. A name the catalogue lacks is an exception and not a finding.
TEST(Check, NamedScenesAloneAreCheckedAndReachIsLeftOut) {
  EXPECT_EQ(findings("scenes", {"Lonely"}), Lines{});
  EXPECT_THROW(findings("scenes", {"Nope"}), std::invalid_argument);
}

// ---------------------------------------------------------------- the command line

struct CliRun {
  // 0 when there are no errors, even with warnings; 1 when the check found errors; 2 when the
  // folder or a scene name could not be used.
  int status;
  std::string out, err;
};

// The arguments are owned strings because callers pass temporaries such as folder("pages"). The
// program name goes in first, as in a real argv.
CliRun cli(std::vector<std::string> args) {
  args.insert(args.begin(), "arbook");
  // These pointers point into the strings of args, so args must not be changed once the loop has
  // run. No null pointer closes the array: the count alone marks its end.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = arbook::runCli(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

TEST(CheckCommand, ExitsOneWithErrorsZeroWithWarningsOnlyTwoWhenTheContentCannotBeRead) {
  EXPECT_EQ(cli({"check", "--content", folder("pages")}).status, 1);
  const CliRun warned = cli({"check", "--content", folder("objects")});
  EXPECT_EQ(warned.status, 0);
  // Only the end is compared, because the finding's own line comes before the summary. The text
  // also pins the singular forms "1 scene file" and "1 warning" beside the plural "0 errors".
  EXPECT_THAT(warned.out, ::testing::EndsWith("checked 1 scene file and 0 templates: 0 errors, 1 warning\n"));
  const CliRun missing = cli({"check", "--content", folder("none")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "error: " + folder("none") + ": no such content folder (a content folder holds catalogue.json)\n");
  // The folder can be read here and only the scene name is wrong, yet the status is 2 as for a
  // missing folder, so a mistyped name can't pass for a clean check.
  const CliRun unknown = cli({"check", "--content", folder("objects"), "--scene", "Nope"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "error: " + folder("objects") + "/catalogue.json: no scene named 'Nope'\n");
}

// The numbers are those of the "pages" row in kFolders: two error lines and two warning lines from
// one scene file. A change to that folder has to be followed in both places.
TEST(CheckCommand, JsonHoldsEachFindingInPartsAndTheCounts) {
  const CliRun run = cli({"check", "--content", folder("pages"), "--json"});
  // The JSON form keeps the exit status of the text form.
  EXPECT_EQ(run.status, 1);
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["errors"], 2);
  EXPECT_EQ(doc["warnings"], 2);
  EXPECT_EQ(doc["sceneFiles"], 1);
  // This is the row's first line taken apart: object 'Pages/Cat2', component PageAnchor, field
  // 'page'. The file keeps its full path, as nothing strips it here.
  const nlohmann::json& first = doc["findings"][0];
  EXPECT_EQ(first["severity"], "error");
  EXPECT_EQ(first["kind"], "page-shared");
  EXPECT_EQ(first["file"], folder("pages") + "/scenes/main.json");
  EXPECT_EQ(first["object"], "Pages/Cat2");
  EXPECT_EQ(first["component"], "PageAnchor");
  EXPECT_EQ(first["field"], "page");
  // Loader problems are split into the same parts.
  const nlohmann::json load = nlohmann::json::parse(cli({"check", "--content", folder("load"), "--json"}).out);
  // Index 4 is the fifth line of the "load" row, the one about 'colour'. A problem added to that
  // folder and listed earlier would shift it. The message holds only what follows the location, so
  // object, component and field are not repeated in it.
  EXPECT_EQ(load["findings"][4]["object"], "Book");
  EXPECT_EQ(load["findings"][4]["component"], "Button");
  EXPECT_EQ(load["findings"][4]["field"], "colour");
  EXPECT_EQ(load["findings"][4]["message"], "class Button has no such field");
}

// regex_match has to cover the whole output, so anything before or after the line fails, as does a
// missing newline. "arbook 1.2.3 (commit 0a1b2c3)" fits; a hash of six digits, or one with
// capitals, does not. The word "unknown" is accepted in place of a hash.
TEST(Cli, VersionNamesTheProjectVersionAndTheCommit) {
  const CliRun run = cli({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(arbook \d+\.\d+\.\d+ \(commit ([0-9a-f]{7,}|unknown)\)\n)")))
      << run.out;
}

}  // namespace
