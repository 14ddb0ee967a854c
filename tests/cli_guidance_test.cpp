// Mistyped commands and options: the message names the mistake, the nearest
// valid names and where the full list is, and the exit status is 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/class_purposes.hpp"
#include "apps/arbook/cli.hpp"
#include "apps/arbook/near_names.hpp"

namespace {

// Runs the arbook command line inside the test process through runCli, with string streams in
// place of the console, so exit status and text can be compared directly. Wrong calls must give
// status 2 and an exact error line, while the scene listing must succeed with the bundled content.
// The ranking of suggestions and their wording are also tested on their own, through nearestNames
// and didYouMean. The scene rows and some suggestions depend on the files under the content
// folder, so a change there can require new expected text here.
struct Mistake {
  // The arguments after the program name, which the test puts in front.
  std::vector<const char*> args;
  // The bare message: the "error: " in front and the newline at the end are added in the
  // comparison.
  std::string message;
};

}  // namespace

TEST(CliGuidance, MistakesAreNamedWithTheNearestValidNames) {
  // Each row is compared in full, so any change of wording in the program must be repeated here.
  // In the '--quite' row the scene is given as --scene=Leafwise, and the blame must still fall on
  // the later option. The '--zzz' row has no valid name close to it, so its message goes straight
  // to the help hint.
  const std::vector<Mistake> table = {
      {{"runn"}, "'runn' is not a command of arbook; did you mean 'run'? (arbook --help lists them)"},
      {{"Check"}, "'Check' is not a command of arbook; did you mean 'check'? (arbook --help lists them)"},
      {{"pages", "scor"}, "'scor' is not a command of arbook pages; did you mean 'score'? "
                          "(arbook pages --help lists them)"},
      {{"run", "--scenaro", "x.scenario"},
       "'--scenaro' is not an option of arbook run; did you mean '--scenario'? (arbook run --help lists them)"},
      {{"run", "--scene=Leafwise", "--quite"},
       "'--quite' is not an option of arbook run; did you mean '--quiet'? (arbook run --help lists them)"},
      {{"run", "--scene", "Leafwise", "Leafwise"},
       "arbook run takes no argument 'Leafwise' (arbook run --help says what it takes)"},
      {{"check", "--zzz"}, "'--zzz' is not an option of arbook check (arbook check --help lists them)"},
      {{"run", "--content", ARBOOK_SOURCE_DIR "/content", "--scene", "leafwise"},
       ARBOOK_SOURCE_DIR "/content/catalogue.json: no scene named 'leafwise'; did you mean 'Leafwise' or "
                         "'AlphabetLeafwise'? (arbook scenes lists them)"},
      // A class found by a word of its purpose.
      {{"classes", "Pinch"}, "classes: no class named 'Pinch' is registered; did you mean 'CSharpscaling' or "
                             "'onClickForScaling'? (arbook classes lists them all)"},
      {{"classes", "zoom"}, "classes: no class named 'zoom' is registered; did you mean 'CSharpscaling'? (arbook "
                            "classes lists them all)"},
      {{"classes", "Buton"}, "classes: no class named 'Buton' is registered; did you mean 'Button'? (arbook classes "
                             "lists them all)"},
      // The camera options' guidance.
      {{"run", "--list-camera"}, "'--list-camera' is not an option of arbook run; did you mean '--list-cameras'? "
                                 "(arbook run --help lists them)"},
      {{"run", "--camera-size", "640x480"}, "--camera-size requires --camera"},
  };
  for (const Mistake& m : table) {
    // The row is const, so a copy takes the program name. {"runn"} becomes {"arbook", "runn"},
    // which makes the count passed below 2.
    std::vector<const char*> args = m.args;
    args.insert(args.begin(), "arbook");
    std::ostringstream out, err;
    // The array has no null pointer after its last entry, so runCli can go only by the count.
    EXPECT_EQ(arbook::runCli(static_cast<int>(args.size()), args.data(), out, err), 2) << m.message;
    EXPECT_EQ(err.str(), "error: " + m.message + "\n");
    // Nothing of a failed call may reach the normal output, where a script would read it as a
    // result.
    EXPECT_EQ(out.str(), "");
  }
  // A command that needs one of its own names them all.
  for (std::vector<const char*> args : {std::vector<const char*>{"arbook"}, {"arbook", "pages"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(arbook::runCli(static_cast<int>(args.size()), args.data(), out, err), 2);
    const std::string line = args.size() == 1 ? "arbook" : "arbook pages";
    // Only the start and the end are fixed, which leaves the list between them free to grow.
    EXPECT_TRUE(err.str().starts_with("error: " + line + " needs a command: ")) << err.str();
    EXPECT_TRUE(err.str().ends_with(" (" + line + " --help says what each does)\n")) << err.str();
    EXPECT_NE(err.str().find(args.size() == 1 ? "run, pages, " : "score"), std::string::npos) << err.str();
  }
}

// The scene list a user is pointed to: every scene once, with its pages.
TEST(CliGuidance, ScenesListsTheCatalogue) {
  std::vector<const char*> args = {"arbook", "scenes", "--content", ARBOOK_SOURCE_DIR "/content"};
  std::ostringstream out, err;
  // Stops here on failure, since the checks below read the listing.
  ASSERT_EQ(arbook::runCli(static_cast<int>(args.size()), args.data(), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("'Leafwise'                scenes/Leafwise.json                  61 pages  opened by "
                           "SceneLoading.FirstEdition\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("'Intro'                   scenes/intro.json                     no pages  the start scene"),
            std::string::npos);
  // The same call again with one more argument. It writes to a fresh stream, so the text listing
  // cannot satisfy the JSON check.
  args.push_back("--json");
  std::ostringstream json;
  ASSERT_EQ(arbook::runCli(static_cast<int>(args.size()), args.data(), json, err), 0);
  EXPECT_NE(json.str().find(R"("africanelephant")"), std::string::npos);
  args = {"arbook", "scenes", "--content", "/nonexistent"};
  std::ostringstream none, noneErr;
  EXPECT_EQ(arbook::runCli(static_cast<int>(args.size()), args.data(), none, noneErr), 2);
  // The advice repeats the folder the user gave, so the command can be copied as it stands.
  EXPECT_NE(noneErr.str().find("(arbook check --content /nonexistent lists every problem)"), std::string::npos);
}

TEST(CliGuidance, NearestNamesRankCaseThenPrefixThenEdits) {
  const std::vector<std::string> scenes = {"Leafwise", "AlphabetLeafwise", "Age3to6", "3to6", "Fruits", "Veggies"};
  // The order counts: the name that differs only in case comes before the one that merely contains
  // the word.
  EXPECT_EQ(arbook::nearestNames("leafwise", scenes), (std::vector<std::string>{"Leafwise", "AlphabetLeafwise"}));
  EXPECT_EQ(arbook::nearestNames("Fruit", scenes), (std::vector<std::string>{"Fruits"}));
  EXPECT_EQ(arbook::nearestNames("Vegies", scenes), (std::vector<std::string>{"Veggies"}));
  EXPECT_EQ(arbook::nearestNames("Age3ot6", scenes), (std::vector<std::string>{"Age3to6"}));  // two letters swapped
  // With nothing close enough the list is empty, and didYouMean turns an empty list into no text
  // at all.
  EXPECT_TRUE(arbook::nearestNames("Dinosaurs", scenes).empty());
  // The text brings its own "; " so that it can directly follow a statement, as in "'runn' is not
  // a command of arbook; did you mean 'run'?".
  EXPECT_EQ(arbook::didYouMean({"a", "b", "c"}), "; did you mean 'a', 'b' or 'c'?");
  EXPECT_EQ(arbook::didYouMean({}), "");
}

// Every row of the purposes table names a registered class (a class renamed
// without its row would lose its purpose); that every class has a row is
// CTest's classes.purposes, in a process that registers the app's classes
// alone.
TEST(CliGuidance, EveryPurposeNamesARegisteredClass) {
  arbook::registerAllClasses();
  // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
  // the offending entries.
  EXPECT_EQ(arbook::describeClasses(), std::vector<std::string>{});
}
