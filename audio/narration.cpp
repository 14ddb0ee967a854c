/*
 * Ties the AudioEmitter and the Slider of one object together: the start step looks both up and
 * plays the track, each tick copies the playback time to the slider, and the handlers pass the
 * user's actions to the emitter.
 */
#include "audio/narration.hpp"

namespace arbook::audio {

void MusicPlayerForAudio::bind(platform::ClassBuilder<MusicPlayerForAudio>& b) {
  b.state("emitter", &MusicPlayerForAudio::emitter);
  b.state("slider", &MusicPlayerForAudio::slider);
  b.field("track", &MusicPlayerForAudio::track);
  b.handler("MovePoition", &MusicPlayerForAudio::MovePoition)
      .handler("play", &MusicPlayerForAudio::play)
      .handler("pause", &MusicPlayerForAudio::pause);
}

void MusicPlayerForAudio::onStart() {
  emitter.set(object().getComponent<platform::AudioEmitter>());
  slider.set(object().getComponent<platform::Slider>());
  emitter->setClip(track.lock());
  emitter->play();
  // The span is in seconds, as are the times onTick and MovePoition pass on.
  slider->setMinimum(0.0f);
  // An empty track stops the step here, with the maximum as authored.
  slider->setMaximum(track->length());
}

void MusicPlayerForAudio::onTick() { slider->setValue(emitter->time()); }

void MusicPlayerForAudio::MovePoition() { emitter->setTime(slider->value); }

void MusicPlayerForAudio::play() { emitter->play(); }

void MusicPlayerForAudio::pause() { emitter->pause(); }

}  // namespace arbook::audio
