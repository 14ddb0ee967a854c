#pragma once
// Short sounds for a page found and a page lost.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/services/audio.hpp"

namespace arbook::audio {

// Plays its found or lost cue once on the AudioEmitter of its own object,
// over whatever that emitter plays; quick cues overlap.
class AudioController : public platform::Component {
  ARBOOK_CLASS(AudioController)

 public:
  void TrackingFound();
  void TrackingLost();

 private:
  void onStart() override;

  // Filled by the scene data, never by the code.
  platform::ClipSlot trackingFound;
  platform::ClipSlot trackingLost;
  platform::ComponentSlot<platform::AudioEmitter> emitter;
};

}  // namespace arbook::audio
