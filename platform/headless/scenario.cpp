#include "platform/headless/scenario.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/components/ui.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/services/audio.hpp"

namespace platform {

namespace {

std::vector<std::string> splitWords(const std::string& line, bool& unterminated) {
  std::vector<std::string> words;
  std::string cur;
  bool inQuote = false, have = false;
  unterminated = false;
  for (char ch : line) {
    if (inQuote) {
      if (ch == '"') inQuote = false;
      else cur += ch;
    } else if (ch == '"') {
      inQuote = true;
      have = true;
    } else if (ch == '#') {
      break;
    } else if (ch == ' ' || ch == '\t' || ch == '\r') {
      if (have) words.push_back(std::move(cur));
      cur.clear();
      have = false;
    } else {
      cur += ch;
      have = true;
    }
  }
  if (inQuote) unterminated = true;
  if (have) words.push_back(std::move(cur));
  return words;
}

bool toFloat(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

bool toInt(const std::string& s, long& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

const std::map<std::string, Key>& keyNames() {
  static const std::map<std::string, Key> m{{"space", Key::Space}, {"escape", Key::Escape},
                                            {"return", Key::Return}, {"left", Key::Left},
                                            {"right", Key::Right},   {"up", Key::Up},
                                            {"down", Key::Down}};
  return m;
}

const std::map<std::string, MouseButton>& buttonNames() {
  static const std::map<std::string, MouseButton> m{
      {"left", MouseButton::Left}, {"right", MouseButton::Right}, {"middle", MouseButton::Middle}};
  return m;
}

// Argument shapes: a word is one of
//   N  whole number >= 0     F  number     P  any text (path, name)
//   B  true|false            K  key name   M  mouse button name
//   A  playing|paused|stopped (an emitter's state)
struct Shape {
  std::string verb;
  std::string sub;  // second word, when the verb takes one
  std::string args;
  std::string optional;  // trailing arguments that may be left out
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> s{
      {"frames", "", "N", ""},
      {"seconds", "", "F", ""},
      {"step", "", "F", ""},
      {"loadpace", "", "N", ""},
      {"scene", "", "P", ""},
      {"found", "", "P", ""},
      {"lost", "", "P", ""},
      {"pose", "", "PFFF", "FFF"},
      {"touch", "down", "NFF", ""},
      {"touch", "move", "NFF", ""},
      {"touch", "up", "N", ""},
      {"touch", "cancel", "N", ""},
      {"pointer", "move", "FF", ""},
      {"pointer", "press", "P", "P"},
      {"pointer", "release", "", ""},
      {"mouse", "down", "M", ""},
      {"mouse", "up", "M", ""},
      {"key", "", "K", ""},
      {"click", "", "P", ""},
      {"slide", "", "PF", ""},
      {"call", "", "PPP", ""},
      {"expect", "active", "PB", ""},
      {"expect", "log", "P", ""},
      {"expect", "nolog", "P", ""},
      {"expect", "logcount", "PN", ""},
      {"expect", "scene", "P", ""},
      {"expect", "gone", "P", ""},
      {"expect", "failures", "N", ""},
      {"expect", "text", "PP", ""},
      {"expect", "fill", "PF", "F"},
      {"expect", "audio", "PA", ""},
      {"expect", "clip", "PP", ""},
      {"expect", "playtime", "PF", "F"},
      {"expect", "oneshots", "PN", ""},
      {"expect", "slider", "PF", "F"},
      {"expect", "range", "PFF", "F"},
      {"expect", "position", "PFFF", "F"},
      {"expect", "rotation", "PFFF", "F"},
      {"expect", "scale", "PFFF", "F"},
  };
  return s;
}

bool fits(char kind, const std::string& w) {
  float f;
  long n;
  switch (kind) {
    case 'N': return toInt(w, n) && n >= 0;
    case 'F': return toFloat(w, f);
    case 'B': return w == "true" || w == "false";
    case 'K': return keyNames().contains(w);
    case 'M': return buttonNames().contains(w);
    case 'A': return w == "playing" || w == "paused" || w == "stopped";
    // Any text; an empty word (written "") is text too, as in `expect text PATH ""`.
    default: return true;
  }
}

float num(const std::string& w) {
  float f = 0;
  toFloat(w, f);
  return f;
}

}  // namespace

Scenario Scenario::parse(const std::string& text, const std::string& fileName) {
  Scenario s;
  s.fileName_ = fileName;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    bool unterminated = false;
    std::vector<std::string> words = splitWords(line, unterminated);
    if (unterminated) throw ScenarioError(fmt::format("{}:{}: a quoted text is not closed", fileName, no));
    if (words.empty()) continue;
    bool verbKnown = false;
    bool matched = false;
    std::string expected;
    for (const Shape& shape : shapes()) {
      if (shape.verb != words[0]) continue;
      verbKnown = true;
      std::size_t first = 1;
      if (!shape.sub.empty()) {
        if (words.size() < 2 || words[1] != shape.sub) {
          expected += (expected.empty() ? "" : ", ") + shape.sub;
          continue;
        }
        first = 2;
      }
      const std::size_t given = words.size() - first;
      const std::string all = shape.args + shape.optional;
      if (given < shape.args.size() || given > all.size()) {
        throw ScenarioError(fmt::format("{}:{}: '{}{}' takes {} argument{}", fileName, no, words[0],
                                        shape.sub.empty() ? "" : " " + shape.sub,
                                        shape.optional.empty() ? std::to_string(shape.args.size())
                                                               : fmt::format("{} to {}", shape.args.size(), all.size()),
                                        all.size() == 1 ? "" : "s"));
      }
      if (words[0] == "pointer" && shape.sub == "press") {
        const bool onObject = given == 1 && words[2].size() > 1 && words[2].front() == '@';
        float x, y;
        const bool atPoint = given == 2 && toFloat(words[2], x) && toFloat(words[3], y);
        if (!onObject && !atPoint)
          throw ScenarioError(fmt::format("{}:{}: 'pointer press' takes X Y or @PATH", fileName, no));
        matched = true;
        break;
      }
      if (words[0] == "seconds" && num(words[1]) < 0.0f)
        throw ScenarioError(fmt::format("{}:{}: 'seconds' takes a span of 0 or more", fileName, no));
      if (words[0] == "step" && num(words[1]) <= 0.0f)
        throw ScenarioError(fmt::format("{}:{}: the step must be above 0 seconds", fileName, no));
      // `pose` takes 4 or 7 words, not 5 or 6.
      if (words[0] == "pose" && given != 4 && given != 7)
        throw ScenarioError(fmt::format("{}:{}: 'pose' takes a page and 3 or 6 numbers", fileName, no));
      for (std::size_t i = 0; i < given; ++i) {
        if (!fits(all[i], words[first + i]))
          throw ScenarioError(fmt::format("{}:{}: '{}' is not a valid {}", fileName, no, words[first + i],
                                          all[i] == 'N'   ? "whole number"
                                          : all[i] == 'F' ? "number"
                                          : all[i] == 'B' ? "flag (true or false)"
                                          : all[i] == 'K' ? "key name"
                                          : all[i] == 'M' ? "mouse button (left, right, middle)"
                                          : all[i] == 'A' ? "emitter state (playing, paused, stopped)"
                                                          : "argument"));
      }
      matched = true;
      break;
    }
    if (!verbKnown) throw ScenarioError(fmt::format("{}:{}: unknown command '{}'", fileName, no, words[0]));
    if (!matched)
      throw ScenarioError(fmt::format("{}:{}: '{}' expects one of: {}", fileName, no, words[0], expected));
    s.commands_.push_back({no, std::move(words)});
  }
  return s;
}

Scenario Scenario::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw ScenarioError(fmt::format("{}: cannot open the scenario", file.string()));
  std::stringstream buffer;
  buffer << in.rdbuf();
  return parse(buffer.str(), file.string());
}

void Scenario::failAt(const ScenarioCommand& c, const std::string& what) const {
  throw ScenarioFailure(fmt::format("{}:{}: {}", fileName_, c.line, what));
}

void Scenario::play(Engine& engine) const {
  // `expect failures` counts from here: failures in the creation steps of the
  // scene opened before the script started are not the script's.
  const std::size_t failuresBefore = engine.failureCount();
  for (const ScenarioCommand& c : commands_) run(engine, c, failuresBefore);
}

void Scenario::run(Engine& engine, const ScenarioCommand& c, std::size_t failuresBefore) const {
  const auto& w = c.words;
  const std::string& verb = w[0];
  InputState& in = engine.nextInput();

  auto object = [&](const std::string& path) -> SceneObject& {
    SceneObject* o = engine.find(path);
    if (!o) failAt(c, fmt::format("no object '{}' in scene '{}'", path, engine.sceneName()));
    return *o;
  };
  auto anchor = [&](const std::string& page) -> PageAnchor& {
    PageAnchor* a = findPageAnchor(engine, page);
    if (!a) failAt(c, fmt::format("no page '{}' in scene '{}'", page, engine.sceneName()));
    return *a;
  };
  auto scripted = [&]() -> ScriptedTracker& {
    auto* t = dynamic_cast<ScriptedTracker*>(&engine.tracker());
    if (!t) failAt(c, "page commands need the scripted tracker");
    return *t;
  };
  auto touch = [&](long id) -> Touch* {
    for (Touch& t : in.touches)
      if (t.id == id) return &t;
    return nullptr;
  };

  if (verb == "frames") {
    const long n = std::stol(w[1]);
    for (long i = 0; i < n; ++i) engine.step();
  } else if (verb == "seconds") {
    // The step is a float: 1/50 s is a little less than 0.02, so allow for
    // that when counting how many frames make up the span.
    const double frames = std::ceil(static_cast<double>(num(w[1])) / engine.fixedStep() - 1e-3);
    for (long i = 0; i < static_cast<long>(frames); ++i) engine.step();
  } else if (verb == "step") {
    engine.setFixedStep(num(w[1]));
  } else if (verb == "loadpace") {
    engine.setLoadPace(static_cast<int>(std::stol(w[1])));
  } else if (verb == "scene") {
    if (!engine.switchScene(w[1])) failAt(c, fmt::format("scene '{}' is not in the catalogue", w[1]));
  } else if (verb == "found") {
    scripted().found(anchor(w[1]));
  } else if (verb == "lost") {
    scripted().lost(anchor(w[1]));
  } else if (verb == "pose") {
    const Vec3 p(num(w[2]), num(w[3]), num(w[4]));
    const Vec3 r = w.size() == 8 ? Vec3(num(w[5]), num(w[6]), num(w[7])) : Vec3(0.0f);
    scripted().pose(anchor(w[1]), p, quatFromEuler(r));
  } else if (verb == "touch") {
    const long id = std::stol(w[2]);
    Touch* t = touch(id);
    if (w[1] == "down") {
      if (t) failAt(c, fmt::format("touch {} is already down", id));
      in.touches.push_back({static_cast<int>(id), TouchPhase::Began, {num(w[3]), num(w[4])}});
    } else {
      if (!t) failAt(c, fmt::format("touch {} is not down", id));
      if (w[1] == "move") {
        t->phase = TouchPhase::Moved;
        t->position = {num(w[3]), num(w[4])};
      } else {
        t->phase = w[1] == "up" ? TouchPhase::Ended : TouchPhase::Cancelled;
      }
    }
  } else if (verb == "pointer") {
    constexpr int left = static_cast<int>(MouseButton::Left);
    if (w[1] == "move") {
      in.pointer = Vec3(num(w[2]), num(w[3]), 0.0f);
    } else if (w[1] == "press") {
      in.held[left] = true;
      in.down[left] = true;
      if (w.size() == 3) {
        engine.queuePress(object(w[2].substr(1)));
      } else {
        in.pointer = Vec3(num(w[2]), num(w[3]), 0.0f);
        engine.queuePressAt(in.pointer);
      }
    } else {
      in.held[left] = false;
      engine.queueRelease();
    }
  } else if (verb == "mouse") {
    const int b = static_cast<int>(buttonNames().at(w[2]));
    if (w[1] == "down") {
      in.held[b] = true;
      in.down[b] = true;
    } else {
      in.held[b] = false;
    }
  } else if (verb == "key") {
    in.keysDown[static_cast<int>(keyNames().at(w[1]))] = true;
  } else if (verb == "click") {
    Button* b = object(w[1]).getComponent<Button>();
    if (!b) failAt(c, fmt::format("object '{}' has no Button", w[1]));
    ObjectRef ref(&b->object());
    engine.queueAction([ref, b] {
      if (ref.get()) b->click();
    });
  } else if (verb == "slide") {
    Slider* sl = object(w[1]).getComponent<Slider>();
    if (!sl) failAt(c, fmt::format("object '{}' has no Slider", w[1]));
    ObjectRef ref(&sl->object());
    const float v = num(w[2]);
    engine.queueAction([ref, sl, v] {
      if (ref.get()) sl->userMove(v);
    });
  } else if (verb == "call") {
    SceneObject& o = object(w[1]);
    const ClassInfo* info = ClassDB::instance().find(w[2]);
    if (!info) failAt(c, fmt::format("unknown class '{}'", w[2]));
    Binding binding;
    try {
      binding = bindHandler(o, *info, w[3]);  // the first component of the class, as scene data binds
    } catch (const DataError& e) {
      failAt(c, e.what());
    }
    engine.queueAction([&engine, binding] { engine.invoke(binding); });
  } else if (verb == "expect") {
    const std::string& what = w[1];
    if (what == "active") {
      const bool want = w[3] == "true";
      const bool is = object(w[2]).activeSelf();
      if (is != want) failAt(c, fmt::format("expected '{}' to be {}, but it is {}", w[2], want ? "shown" : "hidden",
                                            is ? "shown" : "hidden"));
    } else if (what == "log" || what == "nolog") {
      const bool has = engine.log().contains(w[2]);
      if (what == "log" && !has) failAt(c, fmt::format("expected the log line \"{}\"", w[2]));
      if (what == "nolog" && has) failAt(c, fmt::format("did not expect the log line \"{}\"", w[2]));
    } else if (what == "gone") {
      if (engine.find(w[2]))
        failAt(c, fmt::format("expected no object '{}' in scene '{}', but there is one", w[2], engine.sceneName()));
    } else if (what == "logcount") {
      const long want = std::stol(w[3]);
      const long is = engine.log().count(w[2]);
      if (is != want) failAt(c, fmt::format("expected the log line \"{}\" {} times, found it {} times", w[2], want, is));
    } else if (what == "scene") {
      if (engine.sceneName() != w[2])
        failAt(c, fmt::format("expected scene '{}', but '{}' is running", w[2], engine.sceneName()));
    } else if (what == "text") {
      TextLabel* t = object(w[2]).getComponent<TextLabel>();
      if (!t) failAt(c, fmt::format("object '{}' has no TextLabel", w[2]));
      if (t->text != w[3]) failAt(c, fmt::format("expected the text of '{}' to be \"{}\", but it is \"{}\"", w[2], w[3], t->text));
    } else if (what == "fill") {
      FillImage* f = object(w[2]).getComponent<FillImage>();
      if (!f) failAt(c, fmt::format("object '{}' has no FillImage", w[2]));
      const float tol = w.size() == 5 ? num(w[4]) : 1e-6f;
      if (std::fabs(f->fill - num(w[3])) > tol)
        failAt(c, fmt::format("expected the fill of '{}' to be {}, but it is {}", w[2], num(w[3]), f->fill));
    } else if (what == "audio" || what == "clip" || what == "playtime" || what == "oneshots") {
      AudioEmitter* e = object(w[2]).getComponent<AudioEmitter>();
      if (!e) failAt(c, fmt::format("object '{}' has no AudioEmitter", w[2]));
      if (what == "audio") {
        const char* is = e->isPlaying() ? "playing" : e->isPaused() ? "paused" : "stopped";
        if (w[3] != is) failAt(c, fmt::format("expected the emitter of '{}' to be {}, but it is {}", w[2], w[3], is));
      } else if (what == "clip") {
        const auto clip = e->clip.lock();
        const std::string is = clip ? clip->name() : "none";
        if (w[3] != is) failAt(c, fmt::format("expected the clip of '{}' to be '{}', but it is '{}'", w[2], w[3], is));
      } else if (what == "playtime") {
        const float tol = w.size() == 5 ? num(w[4]) : 1e-3f;
        if (std::fabs(e->time() - num(w[3])) > tol)
          failAt(c, fmt::format("expected the playback time of '{}' to be {} s within {}, but it is {} s", w[2],
                                num(w[3]), tol, e->time()));
      } else {
        const long want = std::stol(w[3]);
        const auto is = static_cast<long>(e->oneShotsPlaying());
        if (want != is) failAt(c, fmt::format("expected {} one-shots sounding on '{}', found {}", want, w[2], is));
      }
    } else if (what == "slider" || what == "range") {
      Slider* s = object(w[2]).getComponent<Slider>();
      if (!s) failAt(c, fmt::format("object '{}' has no Slider", w[2]));
      if (what == "slider") {
        const float tol = w.size() == 5 ? num(w[4]) : 1e-3f;
        if (std::fabs(s->value - num(w[3])) > tol)
          failAt(c, fmt::format("expected the slider '{}' at {} within {}, but it is at {}", w[2], num(w[3]), tol,
                                s->value));
      } else {
        const float tol = w.size() == 6 ? num(w[5]) : 1e-3f;
        if (std::fabs(s->minimum - num(w[3])) > tol || std::fabs(s->maximum - num(w[4])) > tol)
          failAt(c, fmt::format("expected the slider '{}' to run from {} to {}, but it runs from {} to {}", w[2],
                                num(w[3]), num(w[4]), s->minimum, s->maximum));
      }
    } else if (what == "failures") {
      const long want = std::stol(w[2]);
      const long is = static_cast<long>(engine.failureCount() - failuresBefore);
      if (want != is) failAt(c, fmt::format("expected {} contained failures so far, found {}", want, is));
    } else {
      SceneObject& o = object(w[2]);
      const Vec3 want(num(w[3]), num(w[4]), num(w[5]));
      const float tol = w.size() == 7 ? num(w[6]) : 1e-4f;
      Vec3 is = what == "position" ? o.position() : what == "scale" ? o.localScale() : o.eulerAngles();
      float err = 0.0f;
      if (what == "rotation") {
        // Compare rotations, not angle triples: (90, 90, 0) and (90, 0, 270) are one rotation.
        // In double precision, so that small gaps are not lost to rounding.
        const glm::dquat a(o.rotation()), b(quatFromEuler(want));
        const double d = std::min(1.0, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
        err = static_cast<float>(2.0 * std::acos(d) * 57.29577951308232);
      } else {
        for (int i = 0; i < 3; ++i) err = std::max(err, std::fabs(is[i] - want[i]));
      }
      if (err > tol)
        failAt(c, fmt::format("expected {} of '{}' to be ({}, {}, {}) within {}, but it is ({}, {}, {})", what, w[2],
                              want.x, want.y, want.z, tol, is.x, is.y, is.z));
    }
  }
}

// ---------------------------------------------------------------- account

AccountPrinter::AccountPrinter(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {
  engine_.addObserver(this);
}

AccountPrinter::~AccountPrinter() { engine_.removeObserver(this); }

std::string AccountPrinter::stamp() const {
  return fmt::format("[frame {:>5} {:>8.3f} s]", engine_.frame(), engine_.time());
}

void AccountPrinter::onActiveWrite(const SceneObject& object, bool value, bool changed) {
  if (!inPageEvent_ || !changed) return;
  (value ? shown_ : hidden_).push_back(object.name());
}

void AccountPrinter::onFailure(const Failure& failure) {
  ++failures_;
  out_ << stamp() << " failure: " << failure.message << '\n';
}

void AccountPrinter::onScene(std::string_view name) { out_ << stamp() << " scene '" << name << "' loaded\n"; }

void AccountPrinter::onPageEvent(const PageAnchor& anchor, bool found, bool done) {
  if (!done) {
    inPageEvent_ = true;
    shown_.clear();
    hidden_.clear();
    (found ? found_ : lost_)++;
    return;
  }
  inPageEvent_ = false;
  auto list = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& n : v) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  out_ << stamp() << " page '" << anchor.page << "' " << (found ? "found" : "lost");
  if (shown_.empty() && hidden_.empty()) out_ << ": nothing changed";
  if (!shown_.empty()) out_ << ": shown " << list(shown_);
  if (!hidden_.empty()) out_ << (shown_.empty() ? ": " : "; ") << "hidden " << list(hidden_);
  out_ << '\n';
}

void AccountPrinter::onRecord(std::string_view type, const nlohmann::json& data) {
  if (type == "click") out_ << stamp() << " clicked '" << data.value("path", "") << "'\n";
  if (type == "audio") {
    out_ << stamp() << " audio '" << data.value("path", "") << "' " << data.value("action", "");
    if (const auto clip = data.find("clip"); clip != data.end() && clip->is_string())
      out_ << ' ' << clip->get<std::string>();
    if (data.contains("at")) out_ << fmt::format(" at {:.3f} s", data["at"].get<double>());
    out_ << '\n';
  }
}

}  // namespace platform
