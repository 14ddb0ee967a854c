// The scenario commands about frames, pages, input, objects, the log and the
// engine's own state; the table that gathers every command.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/classdb.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/headless/scenario_table.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform {

namespace {

// The most frames one `seconds` line may run.
constexpr double kMaxSpanFrames = 9007199254740992.0;  // 2^53
// The shortest frame a run can have before the script sets its own: `arbook
// run --fps` allows at most 1000 frames a second.
constexpr float kShortestStep = 0.001f;

// Gives 0 for a word that is not a number. The checks run before parseLine converts the words, so
// `seconds abc` passes its check as 0 and is rejected right after as an invalid number.
float numberIn(std::string_view w) {
  float f = 0.0f;
  std::from_chars(w.data(), w.data() + w.size(), f);
  return f;
}

// The step is a float: 1/50 s is a little less than 0.02, so allow for that
// when counting how many frames make up the span.
double framesFor(double seconds, double step) { return std::ceil(seconds / step - 1e-3); }

// ---- frames and time

void frames(ScenarioPlay& p, const ScenarioArgs& a) {
  for (std::int64_t i = 0; i < a.whole(0); ++i) p.engine.step();
}

// Uses the latest `step` line above this one. Without one the frame length is unknown while
// parsing, so the shortest step is assumed, which gives the highest frame count.
std::string checkSeconds(const ScenarioWords& w, ScenarioParseState& state) {
  const float s = numberIn(w[0]);
  if (s < 0.0f) return "'seconds' takes a span of 0 or more";
  const float step = state.step > 0.0f ? state.step : kShortestStep;
  // "inf" and "nan" pass here on purpose of order: parseLine turns them away when it converts the
  // argument.
  if (std::isfinite(s) && framesFor(s, step) > kMaxSpanFrames)
    return fmt::format("'seconds {}' spans more than 2^53 frames at {} s a frame", w[0], step);
  return "";
}

// Rounds up to whole frames. At a step of 0.02, `seconds 1` runs 50 frames and `seconds 1.01`,
// being 50.5 steps, runs 51. The count is fixed at the start and does not follow a step changed
// meanwhile.
void seconds(ScenarioPlay& p, const ScenarioArgs& a) {
  const double n = framesFor(static_cast<double>(a.number(0)), p.engine.fixedStep());
  // Tested again because the engine's real step may differ from the one assumed while parsing. The
  // negated form also fails on NaN, and the limit keeps the cast to a 64-bit integer in range.
  if (!(n <= kMaxSpanFrames))
    p.fail(fmt::format("'seconds {}' spans more than 2^53 frames at {} s a frame", a.number(0),
                       p.engine.fixedStep()));
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(n); ++i) p.engine.step();
}

std::string checkStep(const ScenarioWords& w, ScenarioParseState& state) {
  const float s = numberIn(w[0]);
  if (s <= 0.0f) return "the step must be above 0 seconds";
  // Noted for the `seconds` lines that follow. If the word turns out to be invalid, parseLine
  // throws and the state is not used again.
  state.step = s;
  return "";
}

void step(ScenarioPlay& p, const ScenarioArgs& a) { p.engine.setFixedStep(a.number(0)); }

// The row's 'I' letter has already limited the value to what an int holds.
void loadpace(ScenarioPlay& p, const ScenarioArgs& a) { p.engine.setLoadPace(static_cast<int>(a.whole(0))); }

void scene(ScenarioPlay& p, const ScenarioArgs& a) {
  if (!p.engine.switchScene(a.text(0))) p.fail(fmt::format("scene '{}' is not in the catalogue", a.text(0)));
}

// ---- pages

void found(ScenarioPlay& p, const ScenarioArgs& a) {
  // The tracker is fetched before the page, so with another kind of tracker the failure says so
  // instead of complaining about the page.
  ScriptedTracker& t = p.scripted();
  t.found(p.anchor(a, 0));
}

void lost(ScenarioPlay& p, const ScenarioArgs& a) {
  ScriptedTracker& t = p.scripted();
  t.lost(p.anchor(a, 0));
}

// The table can express just a range, 4 to 7 words with the page included. Counts of 5 and 6 would
// leave the turn incomplete, so they are refused here.
std::string checkPose(const ScenarioWords& w, ScenarioParseState&) {
  return w.count == 4 || w.count == 7 ? "" : "'pose' takes a page and 3 or 6 numbers";
}

void pose(ScenarioPlay& p, const ScenarioArgs& a) {
  const Vec3 at(a.number(1), a.number(2), a.number(3));
  // Without the three angles the page is placed unturned.
  const Vec3 turn = a.size() == 7 ? Vec3(a.number(4), a.number(5), a.number(6)) : Vec3(0.0f);
  ScriptedTracker& t = p.scripted();
  t.pose(p.anchor(a, 0), at, quatFromEuler(turn));
}

// ---- input

Touch* touchOf(InputState& in, std::int64_t id) {
  // Searches by the id the script gave. The pointer leads into the list itself, so it must not be
  // kept once a touch is added.
  for (Touch& t : in.touches)
    if (t.id == id) return &t;
  return nullptr;
}

void touchDown(ScenarioPlay& p, const ScenarioArgs& a) {
  InputState& in = p.engine.nextInput();
  // touchUp and touchCancel leave the entry in the list, so reusing an id before a frame has run
  // fails here too.
  if (touchOf(in, a.whole(0))) p.fail(fmt::format("touch {} is already down", a.whole(0)));
  in.touches.push_back({static_cast<int>(a.whole(0)), TouchPhase::Began, glm::vec2(p.onScreen(a.number(1), a.number(2)))});
}

// Shared by move, up and cancel, which all need a touch that went down earlier.
Touch& downTouch(ScenarioPlay& p, const ScenarioArgs& a) {
  Touch* t = touchOf(p.engine.nextInput(), a.whole(0));
  if (!t) p.fail(fmt::format("touch {} is not down", a.whole(0)));
  return *t;
}

void touchMove(ScenarioPlay& p, const ScenarioArgs& a) {
  Touch& t = downTouch(p, a);
  t.phase = TouchPhase::Moved;
  // Moves before the next frame overwrite each other; the frame sees the last position.
  t.position = glm::vec2(p.onScreen(a.number(1), a.number(2)));
}

// Marks the touch but does not remove it, so the next frame can still see it end, at its last
// position.
void touchUp(ScenarioPlay& p, const ScenarioArgs& a) { downTouch(p, a).phase = TouchPhase::Ended; }
void touchCancel(ScenarioPlay& p, const ScenarioArgs& a) { downTouch(p, a).phase = TouchPhase::Cancelled; }

constexpr int kLeft = static_cast<int>(MouseButton::Left);

void pointerMove(ScenarioPlay& p, const ScenarioArgs& a) {
  p.engine.nextInput().pointer = p.onScreen(a.number(0), a.number(1));
}

// One form takes a path and the other two numbers, so the table declares plain texts and this
// check does the number test that parseLine would otherwise do. A lone "@" is refused because no
// path follows it.
std::string checkPress(const ScenarioWords& w, ScenarioParseState&) {
  const bool onObject = w.count == 1 && w[0].size() > 1 && w[0].front() == '@';
  float x, y;
  const auto isNumber = [](std::string_view s, float& out) {
    const char* end = s.data() + s.size();
    auto [q, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && q == end && std::isfinite(out);
  };
  const bool atPoint = w.count == 2 && isNumber(w[0], x) && isNumber(w[1], y);
  return onObject || atPoint ? "" : "'pointer press' takes X Y or @PATH";
}

void pointerPress(ScenarioPlay& p, const ScenarioArgs& a) {
  InputState& in = p.engine.nextInput();
  // pointerRelease clears `held` but leaves `down` alone.
  in.held[kLeft] = true;
  in.down[kLeft] = true;
  if (a.size() == 1) {
    // Goes to the named object directly, with the '@' cut off; the pointer stays where it was.
    p.engine.queuePress(p.object(a.text(0).substr(1)));
  } else {
    // Reading the texts as numbers cannot fall back to 0 here, as checkPress has accepted both.
    in.pointer = p.onScreen(numberIn(a.text(0)), numberIn(a.text(1)));
    // A control under the pointer gets the first chance; the press is queued for the scene just
    // when none takes it.
    if (!p.pressControl(in.pointer)) p.engine.queuePressAt(in.pointer);
  }
}

// Releases both the control and the queued press, so the script need not say which of them the
// matching press reached.
void pointerRelease(ScenarioPlay& p, const ScenarioArgs&) {
  p.engine.nextInput().held[kLeft] = false;
  p.releaseControl();
  p.engine.queueRelease();
}

// Sets the button state alone. Unlike pointerPress it neither presses a control nor queues a press
// on an object.
void mouseDown(ScenarioPlay& p, const ScenarioArgs& a) {
  InputState& in = p.engine.nextInput();
  in.held[a.choice(0)] = true;
  in.down[a.choice(0)] = true;
}

void mouseUp(ScenarioPlay& p, const ScenarioArgs& a) { p.engine.nextInput().held[a.choice(0)] = false; }

// A choice is the Key value itself, so it indexes the array directly.
void key(ScenarioPlay& p, const ScenarioArgs& a) { p.engine.nextInput().keysDown[a.choice(0)] = true; }

// Object, class and handler are resolved at once, so a wrong name fails on this script line; the
// handler itself runs later, from the engine's queue.
void call(ScenarioPlay& p, const ScenarioArgs& a) {
  SceneObject& o = p.object(a.text(0));
  const ClassInfo* info = ClassDB::instance().find(a.text(1));
  if (!info) p.fail(fmt::format("unknown class '{}'", a.text(1)));
  Binding binding;
  // A DataError would carry no script position, so it is turned into a failure that names file and
  // line.
  try {
    binding = bindHandler(o, *info, std::string(a.text(2)));  // the first component of the class, as scene data binds
  } catch (const DataError& e) {
    p.fail(e.what());
  }
  Engine& engine = p.engine;
  // The binding is copied into the action because this function has returned by the time it runs.
  // The engine is captured on its own so that the action does not depend on `p`.
  engine.queueAction([&engine, binding] { engine.invoke(binding); });
}

// ---- expectations about objects, the log and the engine

void expectActive(ScenarioPlay& p, const ScenarioArgs& a) {
  const bool want = a.flag(1);
  const bool is = p.object(a.text(0)).activeSelf();
  if (is != want)
    p.fail(fmt::format("expected '{}' to be {}, but it is {}", a.text(0), want ? "shown" : "hidden",
                       is ? "shown" : "hidden"));
}

void expectLog(ScenarioPlay& p, const ScenarioArgs& a) {
  if (!p.engine.log().contains(a.text(0))) p.fail(fmt::format("expected the log line \"{}\"", a.text(0)));
}

void expectNolog(ScenarioPlay& p, const ScenarioArgs& a) {
  if (p.engine.log().contains(a.text(0))) p.fail(fmt::format("did not expect the log line \"{}\"", a.text(0)));
}

void expectLogcount(ScenarioPlay& p, const ScenarioArgs& a) {
  const std::int64_t want = a.whole(1);
  const std::int64_t is = p.engine.log().count(a.text(0));
  if (is != want)
    p.fail(fmt::format("expected the log line \"{}\" {} times, found it {} times", a.text(0), want, is));
}

void expectScene(ScenarioPlay& p, const ScenarioArgs& a) {
  if (p.engine.sceneName() != a.text(0))
    p.fail(fmt::format("expected scene '{}', but '{}' is running", a.text(0), p.engine.sceneName()));
}

// Holds for a path that never existed as well as for an object that was removed, so the spelling
// of the path matters.
void expectGone(ScenarioPlay& p, const ScenarioArgs& a) {
  if (p.engine.find(a.text(0)))
    p.fail(fmt::format("expected no object '{}' in scene '{}', but there is one", a.text(0), p.engine.sceneName()));
}

void expectFailures(ScenarioPlay& p, const ScenarioArgs& a) {
  const std::int64_t want = a.whole(0);
  // Counts from the value taken when play() started, over the whole run so far, not since the
  // previous expectation.
  const auto is = static_cast<std::int64_t>(p.engine.failureCount() - p.failuresBefore);
  if (want != is) p.fail(fmt::format("expected {} contained failures so far, found {}", want, is));
}

void expectNamed(ScenarioPlay& p, const ScenarioArgs& a) {
  const std::int64_t want = a.whole(1);
  const auto is = static_cast<std::int64_t>(p.engine.index().countNamed(a.text(0)));
  if (want != is)
    p.fail(fmt::format("expected {} live objects named '{}', found {}", want, a.text(0), is));
}

// Walks every tree of the scene with its own stack instead of recursion, so deep trees do not use
// up the call stack. Inactive objects count as well, since nothing here tests for them.
void expectTagged(ScenarioPlay& p, const ScenarioArgs& a) {
  const std::int64_t want = a.whole(1);
  std::int64_t is = 0;
  std::vector<const SceneObject*> stack(p.engine.roots().begin(), p.engine.roots().end());
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    is += o->tag() == a.text(0);
    // Children are added whether or not their parent matched.
    stack.insert(stack.end(), o->children().begin(), o->children().end());
  }
  if (want != is)
    p.fail(fmt::format("expected {} live objects tagged '{}', found {}", want, a.text(0), is));
}

enum class PoseKind { Position, Rotation, Scale };

// One comparison for three rows of the table. Position and scale are judged by the largest gap on
// a single axis, rotation by the angle between the two. The scale is the local one.
template <PoseKind kind>
void expectPose(ScenarioPlay& p, const ScenarioArgs& a) {
  const SceneObject& o = p.object(a.text(0));
  const Vec3 want(a.number(1), a.number(2), a.number(3));
  // The default applies to units for position and scale, and to degrees for rotation.
  const float tol = a.numberOr(4, 1e-4f);
  const Vec3 is = kind == PoseKind::Position ? o.position() : kind == PoseKind::Scale ? o.localScale() : o.eulerAngles();
  // A component that is not finite (NaN from a division by zero) fails
  // whatever the tolerance.
  float err = 0.0f;
  if (!std::isfinite(is.x) || !std::isfinite(is.y) || !std::isfinite(is.z)) {
    // No tolerance from a script can be infinite, as toFloat rejects that, so the test below is
    // sure to fail.
    err = INFINITY;
  } else if constexpr (kind == PoseKind::Rotation) {
    // Compare rotations, not angle triples: (90, 90, 0) and (90, 0, 270) are one rotation.
    // In double precision, so that small gaps are not lost to rounding.
    const glm::dquat x(o.rotation()), y(quatFromEuler(want));
    // A quaternion and its negative are the same rotation, hence the absolute value.
    const double d = std::fabs(glm::dot(glm::normalize(x), glm::normalize(y)));
    // The angle is 2 * acos(d), turned into degrees: rotations 90 degrees apart give d of about
    // 0.7071 and an error of 90. Rounding can lift d just above 1, where acos would give NaN, so
    // that case counts as no gap.
    err = d >= 1.0 ? 0.0f : static_cast<float>(2.0 * std::acos(d) * 57.29577951308232);  // NaN stays NaN
  } else {
    for (int i = 0; i < 3; ++i) err = std::max(err, std::fabs(is[i] - want[i]));
  }
  const char* what = kind == PoseKind::Position ? "position" : kind == PoseKind::Scale ? "scale" : "rotation";
  // Written as a negation so that a NaN error fails instead of passing.
  if (!(err <= tol))
    p.fail(fmt::format("expected {} of '{}' to be ({}, {}, {}) within {}, but it is ({}, {}, {})", what, a.text(0),
                       want.x, want.y, want.z, tol, is.x, is.y, is.z));
}

}  // namespace

// Positions in these lists are what commands store and actions receive, so words may be added at
// the end of a list but not reordered without changing the code that reads them.
const std::vector<std::string_view>& scenarioChoices(char letter) {
  // "false" comes first so that the index, 0 or 1, is the flag's value.
  static const std::vector<std::string_view> flags{"false", "true"};
  // In the order of Key and MouseButton, so that a choice is the value.
  static const std::vector<std::string_view> keys{"space", "escape", "return", "left", "right", "up", "down"};
  static const std::vector<std::string_view> buttons{"left", "right", "middle"};
  // expectAudio numbers the states 0, 1 and 2 in this order.
  static const std::vector<std::string_view> states{"playing", "paused", "stopped"};
  static const std::vector<std::string_view> settings{"targetFrameRate", "sleepTimeout", "orientation"};
  // For letters that name no choice. The empty list makes choiceOf answer -1 instead of failing.
  static const std::vector<std::string_view> none;
  switch (letter) {
    case 'B': return flags;
    case 'K': return keys;
    case 'M': return buttons;
    case 'A': return states;
    case 'S': return settings;
    default: return none;
  }
}

// Each row holds the verb, its second word, the letters of the required and then the optional
// arguments, the action and sometimes a check made while parsing. A verb with several rows needs a
// distinct second word in each, because parseLine stops at the first row that fits and a row
// without one fits any line of its verb.
void addCoreScenarioCommands(ScenarioTable& t) {
  t.insert(t.end(), {
                        {"frames", "", "N", "", frames},
                        {"seconds", "", "F", "", seconds, checkSeconds},
                        {"step", "", "F", "", step, checkStep},
                        {"loadpace", "", "I", "", loadpace},
                        {"scene", "", "P", "", scene},
                        {"found", "", "P", "", found},
                        {"lost", "", "P", "", lost},
                        {"pose", "", "PFFF", "FFF", pose, checkPose},
                        {"touch", "down", "IFF", "", touchDown},
                        {"touch", "move", "IFF", "", touchMove},
                        {"touch", "up", "I", "", touchUp},
                        {"touch", "cancel", "I", "", touchCancel},
                        {"pointer", "move", "FF", "", pointerMove},
                        {"pointer", "press", "P", "P", pointerPress, checkPress},
                        {"pointer", "release", "", "", pointerRelease},
                        {"mouse", "down", "M", "", mouseDown},
                        {"mouse", "up", "M", "", mouseUp},
                        {"key", "", "K", "", key},
                        {"call", "", "PPP", "", call},
                        {"expect", "active", "PB", "", expectActive},
                        {"expect", "log", "P", "", expectLog},
                        {"expect", "nolog", "P", "", expectNolog},
                        {"expect", "logcount", "PN", "", expectLogcount},
                        {"expect", "scene", "P", "", expectScene},
                        {"expect", "gone", "P", "", expectGone},
                        {"expect", "failures", "N", "", expectFailures},
                        {"expect", "named", "PN", "", expectNamed},
                        {"expect", "tagged", "PN", "", expectTagged},
                    });
}

// The pose expectations close the list, after those of each component kind.
static void addPoseScenarioCommands(ScenarioTable& t) {
  // The fifth argument is the optional tolerance, read by expectPose as number 4.
  t.insert(t.end(), {
                        {"expect", "position", "PFFF", "F", expectPose<PoseKind::Position>},
                        {"expect", "rotation", "PFFF", "F", expectPose<PoseKind::Rotation>},
                        {"expect", "scale", "PFFF", "F", expectPose<PoseKind::Scale>},
                    });
}

// Built on first use and constant afterwards, which the encoded commands need, since they refer to
// rows by number. The order of the calls sets those numbers and the order in which an error lists
// the words that may follow a verb.
const ScenarioTable& scenarioCommands() {
  static const ScenarioTable table = [] {
    ScenarioTable t;
    addCoreScenarioCommands(t);
    addUiScenarioCommands(t);
    addAudioScenarioCommands(t);
    addDeviceScenarioCommands(t);
    addScreenScenarioCommands(t);
    addPoseScenarioCommands(t);
    return t;
  }();
  return table;
}

}  // namespace platform
