#include "audio/tracking_cues.hpp"

namespace arbook::audio {

void AudioController::bind(platform::ClassBuilder<AudioController>& b) {
  b.field("trackingFound", &AudioController::trackingFound)
      .field("trackingLost", &AudioController::trackingLost)
      .state("emitter", &AudioController::emitter);
  b.handler("TrackingFound", &AudioController::TrackingFound)
      .handler("TrackingLost", &AudioController::TrackingLost);
}

void AudioController::onStart() { emitter.set(object().getComponent<platform::AudioEmitter>()); }

// An empty cue slot fails as a null reference naming the slot.
void AudioController::TrackingFound() { emitter->playOnce(*trackingFound); }

void AudioController::TrackingLost() { emitter->playOnce(*trackingLost); }

}  // namespace arbook::audio
