/*
 * Keeps one table of class names and purposes and passes it to the class registry, where the
 * `classes` command reads it. listClasses registers the classes first, then calls describeClasses,
 * and only then looks at any ClassInfo, so the purposes are there for the listing and for the
 * search by word. That search ranks a class by how early the word stands in its purpose, so the
 * wording of a row is also behaviour: "pinch" is at 0 in CSharpscaling's row and at 54 in
 * onClickForScaling's, which puts CSharpscaling ahead.
 */
#include "apps/arbook/class_purposes.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/classdb.hpp"

namespace arbook {

namespace {

// One line each, what the class is for: `arbook classes` prints it beside
// the name, and a class asked for by a word of its purpose ("Pinch") is
// offered by it. Every class the app registers has a row (CTest's
// classes.purposes); the book switchboards follow one rule (they show or
// hide a page's content when the tracker finds or loses it), the others
// are written one by one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 58> kPurposes = {{
    // The books' switchboards: a page's content on when found, off when lost.
    {"Activation", "Switchboard of the first-edition animals book: shows a page's animal, card, reset and sound when the page is found"},
    {"DeActivation", "Switchboard of the first-edition animals book: hides what Activation showed when the page is lost"},
    {"ActivationAge3to6", "Switchboard of the ages 3-to-6 animals book: shows a page's animal and its controls when the page is found"},
    {"DeActivationAge3to6", "Switchboard of the ages 3-to-6 animals book: hides a page's animal when the page is lost"},
    {"ActivationController", "Switchboard of the alphabet book: shows a letter's content and the sparkle when its page is found, hides it when lost"},
    {"FruitsAD", "Switchboard of the fruits book: shows a fruit, its character and talk with a sparkle when the page is found, hides them when lost"},
    {"VeggiesAD", "Switchboard of the vegetables book: shows a vegetable, its character and talk with a sparkle when the page is found, hides them when lost"},
    // The books' other boards and helpers.
    {"ExtraAnimalActivation", "Variant switcher: shows one animal of a group of related kinds (dogs, pigs, turtles) and hides the others"},
    {"UI", "Alphabet book: opens and closes the letter panels, the joker's and the light's"},
    {"AnimalsAudion", "Alphabet book: switches the sound objects of its items on and off"},
    {"Joker", "Alphabet book: keeps exactly one of the joker character's five alternatives shown"},
    {"Gorilla", "Alphabet book: pins its object to one world position and scale while it is shown"},
    {"ADTesting", "Animals fixtures: shows six animals for five seconds when the scene starts, for trying content without pages"},
    {"Demoactivation", "Animals fixtures: places the template General/Cube, swaps it for General/Inst on activate, removes it on request"},
    // The shell: menus, loading, display, links.
    {"AnimationController", "Intro: plays the logo, text and first-screen animations on a fixed timetable"},
    {"SceneLoader", "Opens a book behind the loading screen, whose label and bar show how far the load has got"},
    {"SceneLoading", "Switches at once to the first or second edition of the animals book, or to the books menu"},
    {"LoadingAnim", "Switches at once to a book, without a loading screen"},
    {"Home", "Home button: shows its loading object, then switches to the book selection"},
    {"BooksActivation", "Editions menu: the choice between the animals book's two editions"},
    {"Backtomenu", "Editions menu: closes a panel, brings back the subject menu, raises and drops the input blocker"},
    {"warning", "Editions menu: the warning dialog and the home button it gives way to"},
    {"ContactUs", "Books menu: opens and closes the contact panel"},
    {"HideInstructions", "Books menu: opens and closes the instructions on how to use the app"},
    {"BuyNow", "Buttons that open the brand's shop, Instagram, Facebook and YouTube pages in the browser"},
    {"ModelGallery", "Models gallery: shows one model at a time, stepped through with previous and next, with its count"},
    {"StandOnFoundPage", "Stands a figure shared by a book's pages on the page found last, its pose read in that page's units"},
    {"FrameRate", "Display setting: 60 frames a second, set when the scene is built"},
    {"ScreenSleep", "Display setting: keeps the screen on while the app runs"},
    {"LandscapeSide", "Display setting: locks the screen to landscape"},
    {"PotraitSide", "Display setting: locks the screen to portrait"},
    // Interaction: pinch, drag, reset, motion, page smoothing, camera.
    {"CSharpscaling", "Pinch to scale (zoom) a model: two fingers scale the pinch target by how far apart they move"},
    {"onClickForScaling", "Marks a model as scalable: a press on it makes it the pinch target"},
    {"rotateController", "Drag to turn: a drag that starts on the model turns it about its up axis"},
    {"ResetCSharp", "Reset button's model: notes the model's first pose and puts it back on reset"},
    {"ResetScaleAndPosition", "Copies one object's position, rotation and scale onto another"},
    {"Rotation", "Spins its object about its own up axis by a speed in degrees every frame"},
    {"TransformExtend", "Pose motion: moves, turns and scales its object towards targets, once or back and forth"},
    {"SpacebarToTriggerDemo", "Pose motion demo: the space key starts every motion of a TransformExtend"},
    {"SmoothedPageAnchor", "A page anchor whose pose is smoothed: holds still through jitter, follows motion, ignores jumps"},
    {"MoveCamera", "Desktop viewing: the mouse buttons turn, pan and dolly the camera"},
    // Sound.
    {"AudioEmitter", "Plays its own sound clip (play, pause, stop, seek) and one-shots of other clips over it"},
    {"AudioController", "Page cues: plays a found or lost sound when its page is found or lost"},
    {"MusicPlayer", "The one music player: survives scene switches, plays the track a music button asks for after a delay"},
    {"ButtonClip", "Music button: hands its clip to the music player"},
    {"Music", "A button that starts the sound emitter in its slot"},
    {"MusicPlayerForAudio", "Narration: plays a track and shows its time on a slider that seeks when moved"},
    // The engine's own classes.
    {"PageAnchor", "A printed page the tracker finds: its pose places the content, its found and lost events call bindings"},
    {"ViewCamera", "The camera the scene is seen through: its pose and field of view"},
    {"MeshView", "Draws its object as a shape or a model file, with a colour, a caption or sparkles"},
    {"AnimationPlayer", "Plays named animation states on layers, firing bindings at marked times"},
    {"HitBox", "A box the pointer can press: picks its object"},
    {"HitSphere", "A ball the pointer can press: picks its object"},
    {"Button", "A button on screen: a click fires its bindings in order"},
    {"TextLabel", "A line of text on screen"},
    {"FillImage", "An image on screen drawn partly, from empty to full (a loading bar)"},
    {"Slider", "A slider on screen between a minimum and a maximum; a change by the user fires its bindings"},
    {"ScreenShade", "Dims the screen behind a dialog or loading card and takes the presses meant for what lies behind"},
}};

}  // namespace

// Every row is tried, so one that fails does not keep the later ones from being written. The check
// runs one way only: a row without a class is reported, but a class without a row is not, and
// shows only by its empty purpose, which `arbook classes --json` writes as null and the text
// listing leaves out. If the class Music were renamed and its row kept, the result would be
// {"Music"}, and the other 57 rows would still be written.
std::vector<std::string> describeClasses() {
  // The same registry that listClasses reads afterwards, so the purposes need not be handed back;
  // only the misses are.
  platform::ClassDB& db = platform::ClassDB::instance();
  // Owns copies of the names rather than views, so a caller may keep the list without knowing of
  // the table.
  std::vector<std::string> unknown;
  // The size in the table's type has to follow its rows: a row too many does not compile, while a
  // size too large compiles and leaves rows with an empty name at the end, which this loop would
  // pass to describe() like the others. The purpose is turned into a std::string for the call, and
  // emplace_back builds one from the name, since a string_view does not convert to a string by
  // itself. A false from describe() is what counts as a miss.
  for (const auto& [name, purpose] : kPurposes)
    if (!db.describe(name, std::string(purpose))) unknown.emplace_back(name);
  // In table order, and empty when each row found its class. Nothing removes duplicates, so two
  // failing rows with the same name give that name twice.
  return unknown;
}

}  // namespace arbook
