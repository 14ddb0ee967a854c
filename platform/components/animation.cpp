/*
 * Reads animation states from JSON and plays them as timers that fire events at marked times. The
 * parsed states land in a player's `states`; play() points a layer at one of them and onTick()
 * advances each layer's clock by the engine's delta time. Layers run side by side, one state at a
 * time on each. They hold pointers into `states`, so that list must stay unchanged once something
 * has played.
 */
#include "platform/components/animation.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace platform {

// Builds into a local list and moves it to `out` last, so a DataError leaves the previous states
// untouched.
void FieldTraits<std::vector<AnimationState>>::assign(std::vector<AnimationState>& out, const nlohmann::json& v,
                                                      FieldResolver& r) {
  if (!v.is_array()) throw DataError("expected a list of animation states, found " + jsonExcerpt(v));
  std::vector<AnimationState> states;
  for (const auto& s : v) {
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
      throw DataError("every animation state needs a 'name'");
    AnimationState st;
    st.name = s["name"].get<std::string>();
    for (const auto& [key, value] : s.items()) {
      if (key == "name") continue;
      if (key == "length") assignNumber(st.length, value);
      else if (key == "layer") assignInteger(st.layer, value);
      else if (key == "loop") assignFlag(st.loop, value);
      else if (key == "events") {
        if (!value.is_array()) throw DataError(fmt::format("state '{}': 'events' must be a list", st.name));
        for (const auto& e : value) {
          if (!e.is_object() || !e.contains("time") || !e.contains("calls"))
            throw DataError(fmt::format("state '{}': an event needs 'time' and 'calls'", st.name));
          AnimationEvent ev;
          assignNumber(ev.time, e["time"]);
          assignEvents(ev.calls, e["calls"], r);
          st.events.push_back(std::move(ev));
        }
      } else {
        throw DataError(fmt::format("state '{}': unknown key '{}'", st.name, key));
      }
    }
    // Written as a negation so NaN is refused too; onTick() divides by the length when it wraps a
    // loop.
    if (!(st.length > 0.0f)) throw DataError(fmt::format("state '{}': 'length' must be above 0", st.name));
    for (const AnimationState& other : states)
      if (other.name == st.name) throw DataError(fmt::format("two states named '{}'", st.name));
    states.push_back(std::move(st));
  }
  out = std::move(states);
}

void AnimationPlayer::bind(ClassBuilder<AnimationPlayer>& b) {
  b.field("states", &AnimationPlayer::states).field("startState", &AnimationPlayer::startState);
}

void AnimationPlayer::onStart() {
  if (!startState.empty()) play(startState);
}

// Starts a state from time 0, even if it is already playing. An unknown name leaves every layer as
// it was.
bool AnimationPlayer::play(std::string_view name) {
  const AnimationState* state = nullptr;
  for (const AnimationState& s : states)
    if (s.name == name) state = &s;
  if (!state) {
    engine().log().warn(fmt::format("animation player on '{}' has no state '{}'", object().path(), name));
    return false;
  }
  Layer* layer = nullptr;
  for (Layer& l : layers_)
    if (l.layer == state->layer) layer = &l;
  if (!layer) layer = &layers_.emplace_back(Layer{state->layer, nullptr, 0.0f});
  // Set before the events fire, so an event that calls play() on this layer has the last word.
  layer->state = state;
  layer->time = 0.0f;
  engine().record("animation", {{"path", object().path()}, {"state", state->name}, {"layer", state->layer}});
  // Events marked at the very start fire as the state begins.
  for (const AnimationEvent& e : state->events)
    if (e.time <= 0.0f) engine().fire(e.calls);
  return true;
}

// A finished state that does not loop is still reported, since its layer keeps it.
std::string_view AnimationPlayer::playing(int layer) const {
  for (const Layer& l : layers_)
    if (l.layer == layer && l.state) return l.state->name;
  return {};
}

float AnimationPlayer::timeOf(int layer) const {
  for (const Layer& l : layers_)
    if (l.layer == layer) return l.time;
  return 0.0f;
}

void AnimationPlayer::onTick() {
  const float dt = engine().deltaTime();
  // Goes by index because an event's play() may add a layer during the loop.
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    Layer& l = layers_[i];
    const AnimationState* s = l.state;
    if (!s) continue;
    const float before = l.time;
    float after = before + dt;
    // Events whose mark falls in (before, after]; a looping state wraps.
    for (const AnimationEvent& e : s->events)
      if (e.time > before && e.time <= after) engine().fire(e.calls);
    if (after >= s->length) {
      if (s->loop) {
        // With length 2, a step from 1.9 to 2.2 wraps to 0.2, then fires the marks from the start
        // up to 0.2, those at 0 included.
        after = std::fmod(after, s->length);
        for (const AnimationEvent& e : s->events)
          if (e.time <= after) engine().fire(e.calls);
      } else {
        // Resting exactly at the length keeps a mark there from firing again, as the next interval
        // excludes its start.
        after = s->length;
      }
    }
    if (layers_[i].state == s) layers_[i].time = after;  // an event may have played another state
  }
}

}  // namespace platform
