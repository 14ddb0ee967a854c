#pragma once
// Narration: a track played with a slider showing, and moving, its position.
#include "platform/components/ui.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/services/audio.hpp"

namespace arbook::audio {

// Sits on an object that also carries an AudioEmitter and a Slider. At the
// scene's start it plays `track` and lets the slider span 0 to the track's
// duration in seconds; every frame the slider shows the playback time.
// Writing the slider from code fires none of its events, so binding
// MovePoition to the slider's `changed` seeks only when the user moves it.
class MusicPlayerForAudio : public platform::Component {
  ARBOOK_CLASS(MusicPlayerForAudio)

 public:
  platform::ClipSlot track;

  // Seeks the track to the slider's value; playing or paused stays as it was.
  void MovePoition();
  void play();
  void pause();

 private:
  void onStart() override;
  void onTick() override;

  platform::ComponentSlot<platform::AudioEmitter> emitter;
  platform::ComponentSlot<platform::Slider> slider;
};

}  // namespace arbook::audio
