#include "audio/music.hpp"

#include "platform/runtime/engine.hpp"

namespace arbook::audio {

namespace {

// The music player in charge of one engine, kept until the engine ends.
struct MusicInCharge : platform::EngineService {
  explicit MusicInCharge(platform::Engine&) {}
  platform::ComponentSlot<MusicPlayer> player;
};

}  // namespace

platform::ComponentSlot<MusicPlayer>& MusicPlayer::Instance(platform::Engine& engine) {
  return engine.service<MusicInCharge>().player;
}

void MusicPlayer::bind(platform::ClassBuilder<MusicPlayer>& b) {
  b.sharedField("Instance", +[](platform::Component& c) -> platform::ComponentSlot<MusicPlayer>& {
    return Instance(c.engine());
  });
  b.field("delayTime", &MusicPlayer::delayTime);
  b.state("musicPlayerSource", &MusicPlayer::musicPlayerSource);
}

void MusicPlayer::onCreate() {
  platform::ComponentSlot<MusicPlayer>& Instance = MusicPlayer::Instance(engine());
  // An empty Instance also covers one whose object has gone since.
  if (Instance.empty()) {
    Instance = this;
  } else if (Instance.get() != this) {
    // A copy: gone at the end of this frame. It is not marked to survive, so
    // that a copy placed under another object cannot keep that whole object
    // (and so a piece of its scene) alive.
    engine().remove(&object());
    musicPlayerSource.set(object().getComponent<platform::AudioEmitter>());
    return;
  }
  engine().keepAcrossScenes(object());
  musicPlayerSource.set(object().getComponent<platform::AudioEmitter>());
}

void MusicPlayer::PlayClip(std::shared_ptr<const platform::SoundClip> clip) {
  stopAllRoutines();
  startRoutine(MusicDelay(std::move(clip)), "MusicDelay");
}

platform::Routine MusicPlayer::MusicDelay(std::shared_ptr<const platform::SoundClip> clip) {
  co_await platform::waitSeconds(delayTime);
  musicPlayerSource->stop();
  musicPlayerSource->setClip(std::move(clip));
  musicPlayerSource->play();
}

void ButtonClip::bind(platform::ClassBuilder<ButtonClip>& b) {
  b.field("clip", &ButtonClip::clip);
  b.state("musicPlayer", &ButtonClip::musicPlayer);
  b.handler("PlayMusic", &ButtonClip::PlayMusic);
}

void ButtonClip::onStart() { musicPlayer = MusicPlayer::Instance(engine()); }

void ButtonClip::PlayMusic() {
  std::shared_ptr<const platform::SoundClip> chosen = clip.lock();
  if (!chosen) {
    engine().log().error("No Music Clip is Attached to this button");
    return;
  }
  musicPlayer->PlayClip(std::move(chosen));
}

void Music::bind(platform::ClassBuilder<Music>& b) {
  b.field("emitter", &Music::emitter);
  b.handler("Play", &Music::Play);
}

void Music::Play() { emitter->play(); }

}  // namespace arbook::audio
