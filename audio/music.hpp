#pragma once
// Background music: one music player for the whole run, kept across scene
// switches, and the buttons that ask it for another track (MusicPlayer,
// ButtonClip) or start an emitter directly (Music).
#include <memory>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/routine.hpp"
#include "platform/services/audio.hpp"

namespace arbook::audio {

// The single music player. Its object (best a top-level one) survives scene
// switches; a copy that arrives with a later scene removes itself. A request
// for another track waits `delayTime` seconds of game time, and a newer
// request replaces a waiting one.
class MusicPlayer : public platform::Component {
  ARBOOK_CLASS(MusicPlayer)

 public:
  // The music player in charge in `engine`; only MusicPlayer's creation step
  // writes it. Each engine holds its own, kept across scene switches.
  static platform::ComponentSlot<MusicPlayer>& Instance(platform::Engine& engine);
  float delayTime = 0.0f;  // seconds between a request and the change

  // Cancels a change still waiting, then changes to `clip` after the delay.
  void PlayClip(std::shared_ptr<const platform::SoundClip> clip);

 private:
  void onCreate() override;
  platform::Routine MusicDelay(std::shared_ptr<const platform::SoundClip> clip);

  platform::ComponentSlot<platform::AudioEmitter> musicPlayerSource;
};

// A music button: hands its clip to the music player found when its scene
// started.
class ButtonClip : public platform::Component {
  ARBOOK_CLASS(ButtonClip)

 public:
  // Shown to authors under the heading "Attach Music Below".
  platform::ClipSlot clip;

  void PlayMusic();

 private:
  void onStart() override;

  platform::ComponentSlot<MusicPlayer> musicPlayer;
};

// A plain button that starts the emitter in its slot as the emitter is set up.
class Music : public platform::Component {
  ARBOOK_CLASS(Music)

 public:
  platform::ComponentSlot<platform::AudioEmitter> emitter;

  void Play();
};

}  // namespace arbook::audio
