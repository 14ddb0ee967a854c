// The scenario expectations about audio emitters: their state, clip,
// playback time and the one-shots still sounding.
#include <fmt/format.h>

#include <cmath>

#include "platform/headless/scenario.hpp"
#include "platform/headless/scenario_table.hpp"
#include "platform/services/audio.hpp"

namespace platform {

namespace {

// A missing object already fails inside p.object, so the callers can use the result without a
// test.
AudioEmitter& emitterOf(ScenarioPlay& p, std::string_view path) {
  AudioEmitter* e = p.object(path).getComponent<AudioEmitter>();
  if (!e) p.fail(fmt::format("object '{}' has no AudioEmitter", path));
  return *e;
}

// The states are asked in order, playing first, and "stopped" means neither playing nor paused.
// `expect audio PATH paused` arrives as choice 1.
void expectAudio(ScenarioPlay& p, const ScenarioArgs& a) {
  const AudioEmitter& e = emitterOf(p, a.text(0));
  const int is = e.isPlaying() ? 0 : e.isPaused() ? 1 : 2;  // in the order of the A letter's words
  if (a.choice(1) != is) {
    const auto& names = scenarioChoices('A');
    p.fail(fmt::format("expected the emitter of '{}' to be {}, but it is {}", a.text(0),
                       names[static_cast<std::size_t>(a.choice(1))], names[static_cast<std::size_t>(is)]));
  }
}

void expectClip(ScenarioPlay& p, const ScenarioArgs& a) {
  const AudioEmitter& e = emitterOf(p, a.text(0));
  // The emitter does not own its clip. An unset or expired one reads as "none", so `expect clip
  // PATH none` checks that there is no clip; the lock keeps a live one in place while its name is
  // read.
  const auto clip = e.clip.lock();
  const std::string is = clip ? clip->name() : "none";
  if (a.text(1) != is)
    p.fail(fmt::format("expected the clip of '{}' to be '{}', but it is '{}'", a.text(0), a.text(1), is));
}

void expectPlaytime(ScenarioPlay& p, const ScenarioArgs& a) {
  const AudioEmitter& e = emitterOf(p, a.text(0));
  // The tolerance is the optional third argument, one millisecond if left out.
  const float tol = a.numberOr(2, 1e-3f);
  if (!within(e.time(), a.number(1), tol))
    p.fail(fmt::format("expected the playback time of '{}' to be {} s within {}, but it is {} s", a.text(0),
                       a.number(1), tol, e.time()));
}

void expectOneshots(ScenarioPlay& p, const ScenarioArgs& a) {
  const AudioEmitter& e = emitterOf(p, a.text(0));
  // Cast to the signed type the script's whole numbers use, so the comparison does not mix signs.
  const auto is = static_cast<std::int64_t>(e.oneShotsPlaying());
  if (a.whole(1) != is)
    p.fail(fmt::format("expected {} one-shots sounding on '{}', found {}", a.whole(1), a.text(0), is));
}

}  // namespace

// The letters give the argument positions the actions read: in "PF" with "F", a.text(0) is the
// path, a.number(1) the time and a.numberOr(2, ...) the tolerance. Changing a string means
// changing its action.
void addAudioScenarioCommands(ScenarioTable& t) {
  t.insert(t.end(), {
                        {"expect", "audio", "PA", "", expectAudio},
                        {"expect", "clip", "PP", "", expectClip},
                        {"expect", "playtime", "PF", "F", expectPlaytime},
                        {"expect", "oneshots", "PN", "", expectOneshots},
                    });
}

}  // namespace platform
