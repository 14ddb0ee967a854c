/*
 * Adds the audio component classes to the shared class database, one call per class, so a new
 * class needs its own line.
 */
#include "audio/register.hpp"

#include "audio/music.hpp"
#include "audio/narration.hpp"
#include "audio/tracking_cues.hpp"
#include "platform/core/classdb.hpp"

namespace arbook {

void registerAudioClasses() {
  platform::ClassDB& db = platform::ClassDB::instance();
  db.add<audio::MusicPlayer>();
  db.add<audio::ButtonClip>();
  db.add<audio::Music>();
  db.add<audio::MusicPlayerForAudio>();
  db.add<audio::AudioController>();
}

}  // namespace arbook
