// The audio subsystem's components on the null device: the music player that
// survives scene switches and its buttons (MusicPlayer, ButtonClip, Music),
// the narration player with its slider (MusicPlayerForAudio) and the
// tracking cue sounds (AudioController).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "audio/music.hpp"
#include "audio/narration.hpp"
#include "audio/tracking_cues.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/content.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/services/audio.hpp"

namespace {

using arbook::audio::MusicPlayer;
using platform::AudioEmitter;
using platform::SceneObject;

// What the engine reports: audio records (with the game time they were
// written at), contained failures and error lines.
class Journal : public platform::EngineObserver {
 public:
  explicit Journal(platform::Engine& engine) : engine_(engine) { engine_.addObserver(this); }
  ~Journal() override { engine_.removeObserver(this); }
  void onRecord(std::string_view type, const nlohmann::json& data) override {
    if (type != "audio") return;
    // The record arrives const, so a copy takes the extra time field; tests compare that time with
    // the moment of a press to measure a delay.
    nlohmann::json r = data;
    r["time"] = engine_.time();
    audio.push_back(r);
  }
  void onFailure(const platform::Failure& f) override { failures.push_back(f); }
  void onLog(platform::LogLevel level, std::string_view message) override {
    if (level == platform::LogLevel::Error) errors.emplace_back(message);
  }
  // "path action clip" for each audio record.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    // A null clip is written as "-": clearing an emitter's clip reads "Narrator clip -".
    for (const auto& r : audio)
      out.push_back(r["path"].get<std::string>() + " " + r["action"].get<std::string>() + " " +
                    (r["clip"].is_null() ? "-" : r["clip"].get<std::string>()));
    return out;
  }
  void clear() {
    audio.clear();
    failures.clear();
    errors.clear();
  }
  std::vector<nlohmann::json> audio;
  std::vector<platform::Failure> failures;
  std::vector<std::string> errors;

 private:
  platform::Engine& engine_;
};

// An engine on the audio tests' content folder (tests/data/audio): scenes
// "Menu" and "Book" with a music player each, "Plain" without one,
// "Narration" and "Cues". Frames are a quarter second long.
class AudioScenes : public ::testing::Test {
 protected:
  AudioScenes() {
    // GoogleTest builds a new fixture for each test, so in one process this registration runs many
    // times and has to bear repetition.
    arbook::registerAllClasses();
    engine.log().setConsole(false);
    engine.setContent(std::make_shared<const platform::Content>(
        platform::Content::load(std::filesystem::path(ARBOOK_TEST_DATA) / "audio")));
    // A quarter is exact in binary, so sums of frame times carry no rounding and times can be
    // compared with EXPECT_DOUBLE_EQ; a delay of 0.5 s is exactly two frames.
    engine.setFixedStep(0.25f);
  }

  void open(std::string_view scene) {
    engine.openScene(scene);
    engine.step();
  }
  // Switches scenes the way a button does: asked for in a frame, done at its end.
  void switchTo(std::string_view scene) {
    // ASSERT_ macros return from the function they stand in: this helper must return void, and a
    // refused switch ends the helper but not the calling test.
    ASSERT_TRUE(engine.switchScene(scene));
    engine.step();
  }
  SceneObject& at(std::string_view path) {
    SceneObject* o = engine.find(path);
    // Throwing makes GoogleTest fail the test with the missing path named, where returning a
    // reference to nothing would be undefined behaviour.
    if (!o) throw std::invalid_argument("no object " + std::string(path));
    return *o;
  }
  // Clicks the button at `path` in the next frame, and runs that frame.
  void press(std::string_view path) {
    platform::Button* b = at(path).getComponent<platform::Button>();
    ASSERT_NE(b, nullptr) << path;
    // The click runs inside the frame stepped next, before this function returns, so the raw
    // pointer is used while its button exists. Afterwards engine.time() is the time of the click,
    // which tests store as the start of a delay.
    engine.queueAction([b] { b->click(); });
    engine.step();
  }
  void runFor(double seconds) {
    // Whole frames are run until the span is covered: runFor(1.0) takes four, and 0.3 would take
    // two and end at 0.5. The 1e-9 keeps a tiny rounding difference from adding a frame.
    const double until = engine.time() + seconds;
    while (engine.time() + 1e-9 < until) engine.step();
  }
  // Finds the component by its registered class name and invokes the handler at once, without
  // stepping a frame. A contained failure in the handler ends up in the journal rather than being
  // thrown here.
  void call(SceneObject& o, std::string_view className, std::string_view handler) {
    for (const auto& c : o.components())
      if (c->classInfo().name == className) {
        engine.invoke(platform::Binding{platform::ObjectRef(&o), c.get(), c->classInfo().handler(handler)});
        return;
      }
    FAIL() << o.path() << " carries no " << className;
  }
  // The cast is unchecked, so it holds only while the engine built by this fixture carries a
  // ScriptedTracker.
  platform::ScriptedTracker& tracker() { return static_cast<platform::ScriptedTracker&>(engine.tracker()); }
  AudioEmitter& emitterAt(std::string_view path) { return *at(path).getComponent<AudioEmitter>(); }
  std::string clipOf(const AudioEmitter& e) {
    // The emitter's slot may be empty, so the clip is locked before its name is read; "none"
    // stands for an empty slot here, where journal lines use "-".
    const auto c = e.clip.lock();
    return c ? c->name() : "none";
  }

  platform::Engine engine;
  // Declared after the engine, so it is built after it and destroyed before it; the destructor
  // still calls removeObserver on a living engine.
  Journal journal{engine};
};

// ---------------------------------------------------------------- music player

class MusicPlayerTest : public AudioScenes {};

TEST_F(MusicPlayerTest, TheFirstPlayerBecomesTheInstanceAndSurvivesTheSwitch) {
  open("Menu");
  SceneObject& player = at("MusicPlayer");
  EXPECT_EQ(MusicPlayer::Instance(engine).get(), player.getComponent<MusicPlayer>());
  AudioEmitter& music = *player.getComponent<AudioEmitter>();
  EXPECT_TRUE(music.isPlaying());
  EXPECT_EQ(clipOf(music), "ten-seconds.flac");
  const double started = journal.audio.at(0)["time"];

  runFor(1.0);
  journal.clear();
  switchTo("Book");
  runFor(3.0);

  // The same player and the same playback, neither stopped nor started over.
  EXPECT_EQ(engine.sceneName(), "Book");
  EXPECT_EQ(&at("MusicPlayer"), &player);
  EXPECT_EQ(MusicPlayer::Instance(engine).get(), player.getComponent<MusicPlayer>());
  EXPECT_TRUE(music.isPlaying());
  EXPECT_EQ(clipOf(music), "ten-seconds.flac");
  // One second, the switch frame and three more seconds give about 4.25 s of playback, within the
  // ten-second clip. Had the switch started the clip over, the emitter would stand near 3 s.
  EXPECT_NEAR(music.time(), engine.time() - started, 1e-5);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(journal.lines().empty()) << journal.lines().front();
  EXPECT_TRUE(journal.failures.empty());
}

TEST_F(MusicPlayerTest, ALaterCopyRemovesItselfAtTheEndOfItsFirstFrameAndItsButtonsTalkToTheSurvivor) {
  open("Menu");
  MusicPlayer* survivor = MusicPlayer::Instance(engine).get();
  journal.clear();
  ASSERT_TRUE(engine.switchScene("Book"));
  engine.step();  // the switch: Book's objects are made, its copy asks to be removed
  // The old scene's other roots go with the switch, while the copy is still present until the end
  // of the following frame, which is why the root count is read twice.
  ASSERT_EQ(engine.roots().size(), 3u);  // the survivor, Book's copy, Book's button
  engine.step();  // Book's first frame: scene-start steps, then the copy ends
  ASSERT_EQ(engine.roots().size(), 2u);
  EXPECT_EQ(MusicPlayer::Instance(engine).get(), survivor);
  EXPECT_EQ(&at("MusicPlayer"), &survivor->object());
  // The copy's emitter was to play by itself, and never did.
  EXPECT_TRUE(journal.lines().empty()) << journal.lines().front();

  // Book's button waits the survivor's delay (0.5 s), not the copy's (2 s).
  press("Three");
  // The change is due two frames after the press. Four frames are run, so with the copy's delay of
  // 2 s the journal would still be empty here.
  const double pressed = engine.time();
  runFor(1.0);
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"MusicPlayer stop ten-seconds.flac",
                                                       "MusicPlayer clip three-seconds.flac",
                                                       "MusicPlayer play three-seconds.flac"}));
  EXPECT_DOUBLE_EQ(journal.audio.back()["time"].get<double>(), pressed + 0.5);
}

TEST_F(MusicPlayerTest, TwoPressesWithinTheDelayPlayOnlyTheSecondClipADelayAfterTheSecondPress) {
  open("Menu");
  journal.clear();
  // With Two pressed at t and Half at t + 0.25, an uncancelled first change would come at t + 0.5.
  // The first record is expected at t + 0.75, and the half-second clip then loops three times in
  // the remaining 1.5 s without a new record.
  press("Buttons/Two");
  press("Buttons/Half");  // a quarter second later
  const double second = engine.time();
  runFor(2.0);
  EXPECT_EQ(journal.lines(),
            (std::vector<std::string>{"MusicPlayer stop ten-seconds.flac", "MusicPlayer clip half-second.wav",
                                      "MusicPlayer play half-second.wav"}));  // and loops, as the emitter is set to
  EXPECT_DOUBLE_EQ(journal.audio.at(0)["time"].get<double>(), second + 0.5);
}

TEST_F(MusicPlayerTest, TheButtonOfThePlayingClipStartsItOverAfterTheDelay) {
  open("Menu");
  press("Buttons/Two");
  // The change comes 0.5 s after the press, so 1.5 s leave the clip at 1.0. The second press and
  // two more quarters would take it to 1.75, still inside the two seconds, so a reading of 0 can
  // only come from the restart.
  runFor(1.5);
  AudioEmitter& music = emitterAt("MusicPlayer");
  ASSERT_EQ(clipOf(music), "two-seconds.ogg");
  EXPECT_NEAR(music.time(), 1.0f, 1e-5);
  press("Buttons/Two");
  runFor(0.25);
  EXPECT_NEAR(music.time(), 1.5f, 1e-5);  // the change is still waiting
  runFor(0.25);
  EXPECT_EQ(music.time(), 0.0f);  // stopped and started again
  EXPECT_TRUE(music.isPlaying());
}

TEST_F(MusicPlayerTest, WithNoDelayTheChangeWaitsForTheNextFrame) {
  open("Menu");
  MusicPlayer::Instance(engine)->delayTime = 0.0f;
  journal.clear();
  // Called directly rather than through press, which would step a frame and hide the moment
  // between the handler and the change.
  call(at("Buttons/Two"), "ButtonClip", "PlayMusic");
  EXPECT_TRUE(journal.lines().empty());
  EXPECT_EQ(clipOf(emitterAt("MusicPlayer")), "ten-seconds.flac");
  engine.step();
  EXPECT_EQ(clipOf(emitterAt("MusicPlayer")), "two-seconds.ogg");
  EXPECT_TRUE(emitterAt("MusicPlayer").isPlaying());
}

TEST_F(MusicPlayerTest, AButtonWithoutAClipLogsTheErrorAndTheWaitingChangeStillHappens) {
  open("Menu");
  press("Buttons/Two");
  journal.clear();
  press("Buttons/Silent");
  EXPECT_EQ(journal.errors, (std::vector<std::string>{"No Music Clip is Attached to this button"}));
  EXPECT_TRUE(journal.failures.empty());
  EXPECT_TRUE(journal.lines().empty());
  EXPECT_EQ(clipOf(emitterAt("MusicPlayer")), "ten-seconds.flac");
  // Two was pressed a quarter second before Silent, so its change falls due after one more frame;
  // this run reaches past it and shows that Silent did not cancel the wait.
  runFor(0.5);
  EXPECT_EQ(clipOf(emitterAt("MusicPlayer")), "two-seconds.ogg");
}

TEST_F(MusicPlayerTest, AButtonPressedJustBeforeASwitchChangesTheTrackInTheNextScene) {
  open("Menu");
  journal.clear();
  // The click is queued and the switch requested before one step, so both fall in the same frame:
  // the button acts while Menu is still there, and the wait goes on in the player that survives
  // into Plain, which has none of its own.
  engine.queueAction([this] { at("Buttons/Half").getComponent<platform::Button>()->click(); });
  ASSERT_TRUE(engine.switchScene("Plain"));
  engine.step();
  const double pressed = engine.time();
  ASSERT_EQ(engine.sceneName(), "Plain");
  runFor(0.5);
  EXPECT_EQ(clipOf(emitterAt("MusicPlayer")), "half-second.wav");
  EXPECT_DOUBLE_EQ(journal.audio.at(0)["time"].get<double>(), pressed + 0.5);
}

TEST_F(MusicPlayerTest, WithoutAMusicPlayerAButtonFailsOnItsEmptySlotAndNothingChanges) {
  open("Plain");
  EXPECT_TRUE(MusicPlayer::Instance(engine).empty());
  press("Two");
  runFor(1.0);
  ASSERT_EQ(journal.failures.size(), 1u);
  EXPECT_EQ(journal.failures[0].className, "ButtonClip");
  EXPECT_EQ(journal.failures[0].operation, "PlayMusic");
  EXPECT_EQ(journal.failures[0].slot, "musicPlayer");
  EXPECT_TRUE(journal.lines().empty());
}

TEST_F(MusicPlayerTest, EachEngineHasAMusicPlayerOfItsOwn) {
  open("Menu");
  // Both engines are alive together. A player kept per process would make Instance(other) filled
  // before that engine opens a scene, and would have Book's player removed as a copy.
  platform::Engine other;
  other.log().setConsole(false);
  other.setContent(std::make_shared<const platform::Content>(
      platform::Content::load(std::filesystem::path(ARBOOK_TEST_DATA) / "audio")));
  EXPECT_TRUE(MusicPlayer::Instance(other).empty()) << "the first engine's player is not the second's";
  other.openScene("Book");
  other.step();
  ASSERT_FALSE(MusicPlayer::Instance(other).empty());
  EXPECT_EQ(&MusicPlayer::Instance(other)->object(), other.find("MusicPlayer"));
  EXPECT_EQ(&MusicPlayer::Instance(engine)->object(), &at("MusicPlayer"));
  EXPECT_FALSE(other.find("MusicPlayer")->removalPending()) << "not taken for a copy of the first engine's player";
}

TEST_F(MusicPlayerTest, OnceTheInstanceIsGoneTheNextPlayerTakesOver) {
  open("Menu");
  engine.remove(&at("MusicPlayer"));
  // Removal takes effect at the end of a frame, so Instance reads empty only after this step.
  engine.step();
  EXPECT_TRUE(MusicPlayer::Instance(engine).empty());
  switchTo("Book");
  engine.step();
  ASSERT_FALSE(MusicPlayer::Instance(engine).empty());
  EXPECT_EQ(&MusicPlayer::Instance(engine)->object(), &at("MusicPlayer"));
  EXPECT_EQ(clipOf(emitterAt("MusicPlayer")), "three-seconds.flac");
  EXPECT_TRUE(emitterAt("MusicPlayer").isPlaying());
  EXPECT_FALSE(at("MusicPlayer").removalPending());
}

// A player made under another object: only a player that became the
// instance keeps its top-level object across switches.
TEST_F(MusicPlayerTest, ACopyUnderAnotherObjectDoesNotKeepThatObjectAcrossSwitches) {
  open("Menu");
  SceneObject& holder = engine.createObject("Holder");
  SceneObject& copy = engine.createObject("Copy", &holder);
  engine.addComponent<AudioEmitter>(copy);
  engine.addComponent<MusicPlayer>(copy);
  engine.step();
  // The copy has left its parent, while Holder itself remains; its absence after the switch is
  // therefore the switch's doing.
  EXPECT_EQ(holder.children().size(), 0u);
  switchTo("Plain");
  EXPECT_EQ(engine.find("Holder"), nullptr);
  EXPECT_NE(engine.find("MusicPlayer"), nullptr);
}

TEST_F(MusicPlayerTest, APlayerWithoutAnEmitterFailsWhenTheChangeComes) {
  open("Plain");
  SceneObject& bare = engine.createObject("Bare");
  MusicPlayer& player = engine.addComponent<MusicPlayer>(bare);
  player.delayTime = 0.25f;
  // The missing emitter goes unnoticed until the wait of one frame is over, so the failure names
  // MusicDelay and not PlayClip.
  player.PlayClip(engine.service<platform::AudioSystem>().clip("two-seconds.ogg"));
  runFor(0.5);
  ASSERT_EQ(journal.failures.size(), 1u);
  EXPECT_EQ(journal.failures[0].operation, "MusicDelay");
  EXPECT_EQ(journal.failures[0].slot, "musicPlayerSource");
}

TEST_F(MusicPlayerTest, MusicPlaysTheEmitterInItsSlotAndFailsOnAnEmptyOne) {
  open("Plain");
  SceneObject& o = engine.createObject("Jukebox");
  AudioEmitter& e = engine.addComponent<AudioEmitter>(o);
  e.clip = engine.service<platform::AudioSystem>().clip("two-seconds.ogg");
  auto& button = engine.addComponent<arbook::audio::Music>(o);
  // An emitter sits on the same object, yet the call fails: Music uses just what its slot holds
  // and does not look for a neighbour.
  call(o, "Music", "Play");
  ASSERT_EQ(journal.failures.size(), 1u);
  EXPECT_EQ(journal.failures[0].slot, "emitter");
  EXPECT_FALSE(e.isPlaying());
  button.emitter.set(&e);
  call(o, "Music", "Play");
  EXPECT_TRUE(e.isPlaying());
  EXPECT_EQ(journal.failures.size(), 1u);
}

// ---------------------------------------------------------------- narration

class NarrationTest : public AudioScenes {
 protected:
  void SetUp() override { open("Narration"); }
  platform::Slider& slider() { return *at("Narrator").getComponent<platform::Slider>(); }
  AudioEmitter& narration() { return emitterAt("Narrator"); }
  void use(std::string_view handler) { call(at("Narrator"), "MusicPlayerForAudio", handler); }
  // The user drags the slider to `v` in the next frame.
  void drag(float v) {
    platform::Slider* s = &slider();
    // userMove stands for the user's hand: it makes the narrator seek, while the values the
    // narrator itself writes to the slider do not.
    engine.queueAction([s, v] { s->userMove(v); });
    engine.step();
  }
  std::size_t seeks() const {
    std::size_t n = 0;
    for (const auto& r : journal.audio) n += r["action"] == "seek";
    return n;
  }
};

TEST_F(NarrationTest, TheSliderRunsOverTheTrackAndFollowsThePlaybackTime) {
  EXPECT_EQ(slider().minimum, 0.0f);
  EXPECT_NEAR(slider().maximum, 10.0f, 1e-3);
  EXPECT_EQ(clipOf(narration()), "ten-seconds.flac");
  EXPECT_TRUE(narration().isPlaying());
  EXPECT_EQ(slider().value, 0.0f);
  for (int i = 0; i < 6; ++i) {
    engine.step();
    EXPECT_EQ(slider().value, narration().time());
  }
  EXPECT_NEAR(slider().value, 1.5f, 1e-5);
  // The slider's changed event calls MovePoition, yet the frame's own writes
  // never seek.
  EXPECT_EQ(seeks(), 0u);
  EXPECT_TRUE(journal.failures.empty());
}

TEST_F(NarrationTest, WhilePausedTheSliderStandsStillAndPlayMovesOnFromThere) {
  runFor(1.0);
  use("pause");
  const float held = slider().value;
  runFor(2.0);
  EXPECT_EQ(slider().value, held);
  EXPECT_TRUE(narration().isPaused());
  use("play");
  runFor(0.5);
  EXPECT_NEAR(slider().value, held + 0.5f, 1e-5);
}

TEST_F(NarrationTest, MovingTheSliderSeeksOnceAndTheNarrationGoesOnFromThatSecond) {
  runFor(1.0);
  // The frame of the drag ends at the chosen 7.0; its own quarter second is not added, and the
  // next frame gives 7.25.
  drag(7.0f);
  EXPECT_EQ(seeks(), 1u);
  EXPECT_NEAR(narration().time(), 7.0f, 1e-5);
  EXPECT_TRUE(narration().isPlaying());
  engine.step();
  EXPECT_NEAR(slider().value, 7.25f, 1e-5);
  // Paused, a seek keeps it paused at the chosen second.
  use("pause");
  drag(2.0f);
  runFor(1.0);
  EXPECT_TRUE(narration().isPaused());
  EXPECT_NEAR(slider().value, 2.0f, 1e-5);
  EXPECT_EQ(seeks(), 2u);
}

TEST_F(NarrationTest, AtTheEndOfTheTrackTheNarrationStopsAndTheSliderReturnsToTheStart) {
  runFor(10.0);
  EXPECT_FALSE(narration().isPlaying());
  EXPECT_EQ(slider().value, 0.0f);
  EXPECT_EQ(journal.lines().back(), "Narrator ended ten-seconds.flac");
}

// The frame the track reaches its end, before the emitter has noticed: a
// seek then must not start the finished narration again.
TEST_F(NarrationTest, MovingTheSliderInTheFrameTheNarrationEndsLeavesItEnded) {
  // After 39 frames the track stands at 9.75, and the frame that carries the drag takes it to
  // 10.0. The second check a second later catches a restart that comes late.
  runFor(9.75);
  ASSERT_TRUE(narration().isPlaying());
  drag(5.0f);
  EXPECT_FALSE(narration().isPlaying());
  runFor(1.0);
  EXPECT_FALSE(narration().isPlaying());
  EXPECT_EQ(slider().value, 5.0f) << "the next play starts where the slider was left";
}

// The narration player on an object set up by hand, to take parts away.
struct NarratorParts {
  const char* label;
  bool emitter;
  bool slider;
  bool track;
  const char* failingSlot;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in this type's namespace;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const NarratorParts& p, std::ostream* os) { *os << p.label; }

class NarrationWithoutAPart : public AudioScenes, public ::testing::WithParamInterface<NarratorParts> {};

TEST_P(NarrationWithoutAPart, FailsOnTheMissingPartFromTheStepThatUsesIt) {
  const NarratorParts p = GetParam();
  open("Plain");
  SceneObject& o = engine.createObject("Narrator");
  AudioEmitter* e = p.emitter ? &engine.addComponent<AudioEmitter>(o) : nullptr;
  platform::Slider* s = p.slider ? &engine.addComponent<platform::Slider>(o) : nullptr;
  // 42 marks the authored maximum: finding it again at the end shows that start failed before
  // writing one.
  if (s) s->maximum = 42.0f;
  auto& narrator = engine.addComponent<arbook::audio::MusicPlayerForAudio>(o);
  if (p.track) narrator.track = engine.service<platform::AudioSystem>().clip("three-seconds.flac");
  journal.clear();
  engine.step();  // scene-start step and the first tick
  engine.step();
  ASSERT_FALSE(journal.failures.empty());
  EXPECT_EQ(journal.failures[0].className, "MusicPlayerForAudio");
  EXPECT_EQ(journal.failures[0].operation, "start");
  EXPECT_EQ(journal.failures[0].slot, p.failingSlot);
  // Only the no_track row takes this branch, and it has both an emitter and a slider, so e and s
  // are not null.
  if (!p.track) {
    // The emitter was cleared and told to play (nothing), the minimum was
    // set, the maximum stays as authored; the ticks go on.
    EXPECT_TRUE(e->clip.empty());
    EXPECT_FALSE(e->isPlaying());
    EXPECT_EQ(s->minimum, 0.0f);
    EXPECT_EQ(s->maximum, 42.0f);
    EXPECT_EQ(journal.failures.size(), 1u);
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"Narrator clip -", "Narrator play -"}));
  } else {
    // Every tick then fails the same way.
    ASSERT_EQ(journal.failures.size(), 3u);
    // Index 0 is the failed start; the two frames stepped above add one failed tick each.
    for (std::size_t i = 1; i < 3; ++i) {
      EXPECT_EQ(journal.failures[i].operation, "tick");
      EXPECT_EQ(journal.failures[i].slot, p.failingSlot);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, NarrationWithoutAPart,
                         ::testing::Values(NarratorParts{"no_emitter", false, true, true, "emitter"},
                                           NarratorParts{"no_slider", true, false, true, "slider"},
                                           NarratorParts{"no_track", true, true, false, "track"}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- tracking cues

class CuesTest : public AudioScenes {
 protected:
  void SetUp() override { open("Cues"); }
  platform::PageAnchor& page() { return *at("Page").getComponent<platform::PageAnchor>(); }
};

TEST_F(CuesTest, APageFoundAndLostInQuickSuccessionPlaysBothCuesOverlapping) {
  AudioEmitter& cues = emitterAt("Cues");
  journal.clear();
  tracker().found(page());
  engine.step();
  tracker().lost(page());
  engine.step();
  // The found cue lasts half a second and the lost cue starts a quarter second after it, so the
  // two sound together.
  EXPECT_EQ(cues.oneShotsPlaying(), 2u);
  // The emitter's own clip plays on untouched.
  EXPECT_TRUE(cues.isPlaying());
  EXPECT_EQ(clipOf(cues), "ten-seconds.flac");
  EXPECT_NEAR(cues.time(), engine.time(), 1e-5);
  EXPECT_EQ(journal.lines(),
            (std::vector<std::string>{"Cues oneshot half-second.wav", "Cues oneshot one-second-stereo.wav"}));
}

TEST_F(CuesTest, EachEventPlaysItsCueAnewEvenWithinOneFrame) {
  tracker().found(page());
  tracker().lost(page());
  tracker().found(page());
  engine.step();
  // The found cue plays twice and the lost cue once; the two half-second found cues are over by
  // the next check.
  EXPECT_EQ(emitterAt("Cues").oneShotsPlaying(), 3u);
  runFor(0.5);
  EXPECT_EQ(emitterAt("Cues").oneShotsPlaying(), 1u);  // the lost cue lasts a second
}

TEST_F(CuesTest, AMissingEmitterOrAnEmptyCueFailsOnThatSlot) {
  SceneObject& bare = engine.createObject("Bare");
  engine.addComponent<arbook::audio::AudioController>(bare);
  SceneObject& mute = engine.createObject("Mute");
  engine.addComponent<AudioEmitter>(mute);
  engine.addComponent<arbook::audio::AudioController>(mute);
  engine.step();
  journal.clear();
  call(bare, "AudioController", "TrackingFound");
  call(mute, "AudioController", "TrackingLost");
  ASSERT_EQ(journal.failures.size(), 2u);
  // Bare lacks the emitter and the cue, and the failure names the emitter, so that slot is used
  // first; Mute has an emitter and gets as far as its empty cue.
  EXPECT_EQ(journal.failures[0].operation, "TrackingFound");
  EXPECT_EQ(journal.failures[0].slot, "emitter");
  EXPECT_EQ(journal.failures[1].operation, "TrackingLost");
  EXPECT_EQ(journal.failures[1].slot, "trackingLost");
  EXPECT_TRUE(journal.lines().empty());
}

// ---------------------------------------------------------------- scenario expectations

// The audio expectations of scenario scripts hold when they should and
// fail when they should not, so that the bundled scenarios prove something.
struct Expectation {
  const char* line;
  bool holds;
};
void PrintTo(const Expectation& e, std::ostream* os) { *os << e.line; }

class AudioExpectations : public AudioScenes, public ::testing::WithParamInterface<Expectation> {};

TEST_P(AudioExpectations, HoldOrFailAsTheSceneIs) {
  open("Narration");
  runFor(0.75);
  tracker().found(*at("Page").getComponent<platform::PageAnchor>());
  engine.step();  // t = 1: a second into the story, the found cue just begun
  // Parsing stands outside the throw checks: a misspelt line raises ScenarioError here and fails
  // the test, so it cannot pass for an expectation that does not hold.
  const platform::Scenario script = platform::Scenario::parse(GetParam().line, "test.scenario");
  if (GetParam().holds) {
    EXPECT_NO_THROW(script.play(engine));
  } else {
    EXPECT_THROW(script.play(engine), platform::ScenarioFailure);
  }
}

// The two 1.25 rows differ in their tolerance: the narration stands at 1, a quarter second off,
// which 0.3 admits and the default does not.
INSTANTIATE_TEST_SUITE_P(
    Lines, AudioExpectations,
    ::testing::Values(Expectation{"expect audio Narrator playing", true},
                      Expectation{"expect audio Narrator paused", false},
                      Expectation{"expect clip Narrator ten-seconds.flac", true},
                      Expectation{"expect clip Narrator three-seconds.flac", false},
                      Expectation{"expect clip Page none", false},  // no emitter there
                      Expectation{"expect playtime Narrator 1", true},
                      Expectation{"expect playtime Narrator 1.25", false},
                      Expectation{"expect playtime Narrator 1.25 0.3", true},
                      Expectation{"expect oneshots Cues 1", true},
                      Expectation{"expect oneshots Cues 2", false},
                      Expectation{"expect slider Narrator 1", true},
                      Expectation{"expect slider Narrator 2", false},
                      Expectation{"expect range Narrator 0 10", true},
                      Expectation{"expect range Narrator 0 25", false}),
    [](const auto& info) {
      std::string n;
      // Test names may hold only letters, digits and underscores and must be unique. substr(7)
      // drops "expect ", so "expect playtime Narrator 1.25" becomes playtime_Narrator_1_25. The
      // cast is needed since isalnum is undefined for negative char values.
      for (char ch : std::string_view(info.param.line).substr(7)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(AudioExpectationScripts, AnUnknownEmitterStateIsAScriptError) {
  // The unknown word is refused by parse itself, so neither an engine nor a scene is needed.
  EXPECT_THROW(platform::Scenario::parse("expect audio Narrator loud", "test.scenario"), platform::ScenarioError);
}

}  // namespace
