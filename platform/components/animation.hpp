#pragma once
// An animation player: named states, each a clip of some length on a layer.
// Playing a state on a layer replaces what that layer played; states on
// different layers play together. Events at marked times fire their bindings.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/events.hpp"

namespace platform {

struct AnimationEvent {
  float time = 0.0f;  // seconds from the start of the clip
  EventList calls;
};

struct AnimationState {
  std::string name;
  float length = 1.0f;  // seconds
  int layer = 0;
  bool loop = false;
  std::vector<AnimationEvent> events;
};

template <>
struct FieldTraits<std::vector<AnimationState>> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void assign(std::vector<AnimationState>& out, const nlohmann::json& v, FieldResolver& r);
};

class AnimationPlayer : public Component {
  ARBOOK_CLASS(AnimationPlayer)

 public:
  std::vector<AnimationState> states;
  std::string startState;  // played when the player starts, if set

  // Plays `state` from its start on its layer. An unknown name is reported
  // to the log as a warning and changes nothing; returns false then.
  bool play(std::string_view state);
  // What the layer plays now (empty if nothing), and how far it has got.
  std::string_view playing(int layer = 0) const;
  float timeOf(int layer = 0) const;

 private:
  void onStart() override;
  void onTick() override;

  struct Layer {
    int layer = 0;
    const AnimationState* state = nullptr;
    float time = 0.0f;
  };
  std::vector<Layer> layers_;
};

}  // namespace platform
