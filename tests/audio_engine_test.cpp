// The engine's sound: clips read from the content's audio folder, the clip
// field of scene data, AudioEmitter on the null device's game-time clock,
// one-shots, the audio trace records and the choice of output device.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/components/engine_classes.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/scene_data.hpp"
#include "platform/services/audio.hpp"

namespace {

using platform::AudioEmitter;
using platform::AudioSystem;

// The data folder is a whole content folder of its own, so the sound files sit one level further
// down, in dataDir() / "audio".
std::filesystem::path dataDir() { return std::filesystem::path(ARBOOK_TEST_DATA) / "audio"; }

// The audio records the engine writes, and its warnings.
class Records : public platform::EngineObserver {
 public:
  // Registers itself with the engine and the destructor takes it off again, so the engine must
  // outlive this object and is held by plain reference.
  explicit Records(platform::Engine& engine) : engine_(engine) { engine_.addObserver(this); }
  ~Records() override { engine_.removeObserver(this); }
  void onRecord(std::string_view type, const nlohmann::json& data) override {
    // Records of other types are dropped, so the tests can compare the whole list and its size
    // with what the emitter alone should have caused.
    if (type != "audio") return;
    nlohmann::json r = data;
    // The game time is added to a copy, since the engine's data is const. Tests use it to check on
    // which frame a record was written, as with "ended" at 4.0.
    r["time"] = engine_.time();
    audio.push_back(r);
  }
  void onLog(platform::LogLevel level, std::string_view message) override {
    if (level == platform::LogLevel::Warning) warnings.emplace_back(message);
  }
  // "action clip" of each record, as text, for compact comparisons.
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    // A record's clip is null when the emitter has none, and getting a string from null would
    // throw. Such a record reads "play -" or "clip -".
    for (const auto& r : audio)
      out.push_back(r["action"].get<std::string>() + " " + (r["clip"].is_null() ? "-" : r["clip"].get<std::string>()));
    return out;
  }
  // Both lists keep the order of arrival and are not cleared within a test, so an expected list
  // has to start from the first record.
  std::vector<nlohmann::json> audio;
  std::vector<std::string> warnings;

 private:
  platform::Engine& engine_;
};

class AudioTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the observer is already listening while the
  // content is set.
  AudioTest() {
    platform::registerEngineClasses();
    engine.log().setConsole(false);
    engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(dataDir())));
    // Quarter seconds add up exactly, so clip ends fall on frame times.
    engine.setFixedStep(0.25f);
  }
  AudioSystem& audio() { return engine.service<AudioSystem>(); }
  // Makes an object with an emitter on it. An empty clip name leaves the slot unset. The slot is
  // assigned directly rather than through setClip(), which would add a "clip" record in front of
  // the "play" that the tests expect first.
  AudioEmitter& emitter(std::string_view clip = "three-seconds.flac", std::string name = "Speaker") {
    platform::SceneObject& o = engine.createObject(std::move(name));
    AudioEmitter& e = engine.addComponent<AudioEmitter>(o);
    if (!clip.empty()) e.clip = audio().clip(clip);
    return e;
  }
  // Runs frames until the frame at game time `t` has run.
  void runTo(double t) {
    while (engine.frame() == 0 || engine.time() + 1e-9 < t) engine.step();
  }

  // Must stay declared before the observer: members are built in this order and destroyed in
  // reverse, and the observer calls the engine in both its constructor and its destructor.
  platform::Engine engine;
  Records records{engine};
};

// ---------------------------------------------------------------- clips

struct ClipFile {
  const char* name;
  float length;
  int channels;
  int sampleRate;
};
// GoogleTest finds this overload by argument lookup and shows the name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const ClipFile& c, std::ostream* os) { *os << c.name; }

class ClipFiles : public AudioTest, public ::testing::WithParamInterface<ClipFile> {};

TEST_P(ClipFiles, DecodeWithTheirLengthAndShape) {
  const ClipFile f = GetParam();
  const auto clip = audio().clip(f.name);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), f.name);
  // The length is in seconds and gets a millisecond of leeway.
  EXPECT_NEAR(clip->length(), f.length, 1e-3);
  EXPECT_EQ(clip->channels(), f.channels);
  EXPECT_EQ(clip->sampleRate(), f.sampleRate);
  // The sample count covers all channels while frames() counts moments in time: one second of
  // stereo at 8000 Hz is about 8000 frames but 16000 samples.
  EXPECT_EQ(clip->samples().size(), clip->frames() * static_cast<std::size_t>(f.channels));
  // A tone, not silence: the decoder scaled the samples, whatever the format.
  int peak = 0;
  // Widened to int because the magnitude of -32768 does not fit in 16 bits.
  for (std::int16_t s : clip->samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // 3000 is about a tenth of the 16-bit range. A decoder that copied samples in the range -1 to 1
  // without scaling them would peak at 1 and fail here.
  EXPECT_GT(peak, 3000);
  // Decoded once: asking again gives the same clip.
  EXPECT_EQ(audio().clip(f.name), clip);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClipFiles,
                         ::testing::Values(ClipFile{"three-seconds.flac", 3.0f, 1, 8000},
                                           ClipFile{"one-second-stereo.wav", 1.0f, 2, 8000},
                                           ClipFile{"two-seconds.ogg", 2.0f, 1, 11025}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "three-seconds.flac" becomes "three_seconds_flac".
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '.' || ch == '-') ch = '_';
                           return n;
                         });

// One value for the clip field that must be refused. The label becomes the test's name, the value
// may be of any JSON type, and the problem is a piece of text the error has to contain.
struct BadClip {
  const char* label;
  nlohmann::json value;
  const char* problem;
};
void PrintTo(const BadClip& b, std::ostream* os) { *os << b.label; }

class BadClipField : public AudioTest, public ::testing::WithParamInterface<BadClip> {};

TEST_P(BadClipField, FailsTheSceneWithFilePlaceAndProblem) {
  const BadClip b = GetParam();
  // The JSON library reads a brace list of pairs that start with a string as an object and other
  // lists as arrays. The extra braces therefore make "objects" and "components" arrays of one
  // element each.
  const nlohmann::json doc = {
      {"objects",
       {{{"name", "Box"}, {"components", {{{"class", "AudioEmitter"}, {"fields", {{"clip", b.value}}}}}}}}}};
  try {
    platform::SceneBuilder(engine, *engine.content(), 99).buildDocument(doc, "inline.json");
    // Reached only if no exception came. The handler below takes LoadError alone, so an exception
    // of an unrelated type also fails the test.
    FAIL() << "the scene was built";
  } catch (const platform::LoadError& e) {
    const std::string message = e.what();
    // rfind with position 0 can match only at the start, so this checks a prefix: the message has
    // to open with the file, object, component and field.
    EXPECT_EQ(message.rfind("inline.json: object 'Box', component AudioEmitter, field 'clip': ", 0), 0u) << message;
    EXPECT_NE(message.find(b.problem), std::string::npos) << message;
    // The message must stay on one line, also when it wraps the decoder's own error text.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// A path that climbs out of the audio folder and an absolute path get the same message as a
// missing file. The three bad sound files are found but refused for what they hold, and the last
// case fails on its type before any file is looked for.
INSTANTIATE_TEST_SUITE_P(
    Values, BadClipField,
    ::testing::Values(BadClip{"missing", "nowhere.ogg", "no sound file 'nowhere.ogg'"},
                      BadClip{"leaves_the_folder", "../catalogue.json", "no sound file '../catalogue.json'"},
                      BadClip{"absolute", "/etc/hostname", "no sound file '/etc/hostname'"},
                      BadClip{"folder", "", "no sound file ''"},
                      BadClip{"not_sound", "not-sound.wav", "not-sound.wav: not a readable sound file"},
                      BadClip{"no_samples", "no-sound.wav", "no-sound.wav: the file holds no sound"},
                      BadClip{"four_channels", "four-channels.wav", "4 channels; clips must be mono or stereo"},
                      BadClip{"a_number", 3, "expected the path of a sound file inside audio/, found 3"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AudioTest, ALinkInsideTheAudioFolderMayNotLeadOutOfIt) {
  // The process id keeps test programs running side by side apart, and the counter keeps folders
  // within one process apart.
  static std::atomic<int> counter{0};
  const auto folder = std::filesystem::temp_directory_path() /
                      ("arbook-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(folder / "audio");
  std::ofstream(folder / "catalogue.json") << R"({"start": "S", "scenes": {"S": "s.json"}})";
  // The link and the copy lead to the same sound data. Since the copy decodes, the refusal of the
  // link can only come from where it points, not from its contents.
  std::filesystem::create_symlink(dataDir() / "audio" / "half-second.wav", folder / "audio" / "outside.wav");
  std::filesystem::copy_file(dataDir() / "audio" / "half-second.wav", folder / "audio" / "inside.wav");

  // A second engine, because the fixture's own engine already has the shared test data as its
  // content.
  platform::Engine other;
  other.log().setConsole(false);
  other.setContent(std::make_shared<const platform::Content>(platform::Content::load(folder)));
  AudioSystem& store = other.service<AudioSystem>();
  EXPECT_NEAR(store.clip("inside.wav")->length(), 0.5f, 1e-3);
  EXPECT_THROW(store.clip("outside.wav"), platform::DataError);
  // Deletes the link itself and not the file it points to, so the shared test data stays intact.
  std::filesystem::remove_all(folder);
}

TEST_F(AudioTest, ClipSlotsReadEmptyOnceTheStoreHasLetTheClipGoAndNothingPlaysIt) {
  AudioEmitter& e = emitter("three-seconds.flac");
  // A slot does not keep its clip alive. This one is not being played by anything, so it goes
  // empty as soon as the store lets go, while the emitter's clip is still held by its voice.
  platform::ClipSlot idle = audio().clip("two-seconds.ogg");
  runTo(0.0);
  e.play();
  audio().releaseClip("three-seconds.flac");
  audio().releaseClip("two-seconds.ogg");
  EXPECT_TRUE(idle.empty());
  try {
    (void)idle->length();
    FAIL() << "an empty clip slot was read";
  } catch (const platform::NullReference& r) {
    // The exception carries the address of the slot that was read, which lets a handler tell which
    // one was empty.
    EXPECT_EQ(r.slot(), &idle);
  }
  // The playing clip lasts until its voice has run out.
  runTo(2.75);
  // The last frame before the end: the store released the clip long ago, yet slot, state and time
  // still read as normal.
  EXPECT_FALSE(e.clip.empty());
  EXPECT_TRUE(e.isPlaying());
  EXPECT_NEAR(e.time(), 2.75f, 1e-6);
  runTo(3.0);
  EXPECT_FALSE(e.isPlaying());
  EXPECT_TRUE(e.clip.empty());
  // With the slot now empty, play() must neither throw nor start anything.
  e.play();
  EXPECT_FALSE(e.isPlaying());
  // Asked for again, the clip is decoded anew.
  EXPECT_NEAR(audio().clip("three-seconds.flac")->length(), 3.0f, 1e-3);
}

// ---------------------------------------------------------------- emitter

TEST_F(AudioTest, AClipOfThreeSecondsPlayedAtOneEndsAtFour) {
  AudioEmitter& e = emitter("three-seconds.flac");
  runTo(1.0);
  e.play();
  // With quarter-second steps this is the last frame before the end: 3.75 - 1.0 gives 2.75 of the
  // 3 seconds.
  runTo(3.75);
  EXPECT_TRUE(e.isPlaying());
  EXPECT_NEAR(e.time(), 2.75f, 1e-6);
  runTo(4.0);
  EXPECT_FALSE(e.isPlaying());
  EXPECT_EQ(e.time(), 0.0f);
  ASSERT_EQ(records.actions(), (std::vector<std::string>{"play three-seconds.flac", "ended three-seconds.flac"}));
  // Exact comparison works because the record's time is a sum of quarters, which floating point
  // holds without rounding.
  EXPECT_EQ(records.audio[0]["time"], 1.0);
  EXPECT_EQ(records.audio[1]["time"], 4.0);
}

// Check makes no move and just reads the state, which is how a script looks at what the passing of
// time has done.
enum class Op { Check, Play, Pause, Stop, Seek };
enum class Is { Playing, Paused, Stopped };

// Moves must be listed by rising time, since the clock cannot run back. Two moves at the same time
// are made after the same frame, without a step between them.
struct Move {
  double at;  // game time of the frame after which the move is made
  Op op;
  float arg;  // seek target
  Is expectState;
  float expectTime;
};

struct Script {
  const char* name;
  bool loop;
  std::vector<Move> moves;
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

class EmitterScripts : public AudioTest, public ::testing::WithParamInterface<Script> {};

// Each move is made, then the emitter's state and playback time are read.
TEST_P(EmitterScripts, PlaybackFollowsTheCommands) {
  // The emitter is made before the first frame, and the loop flag is set before the first move, so
  // it holds for the whole script.
  const Script& s = GetParam();
  AudioEmitter& e = emitter("three-seconds.flac");  // 3 s long
  e.loop = s.loop;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Move& m : s.moves) {
    SCOPED_TRACE(::testing::Message() << "move at t = " << m.at);
    runTo(m.at);
    switch (m.op) {
      case Op::Check: break;
      case Op::Play: e.play(); break;
      case Op::Pause: e.pause(); break;
      case Op::Stop: e.stop(); break;
      // In the table -99 stands for NaN, which would be awkward to write there. It is not a seek
      // to -99 seconds; the -5 in the same script covers negative targets.
      case Op::Seek: e.setTime(m.arg == -99.0f ? nan : m.arg); break;
    }
    // Stopped is what remains when the emitter is neither playing nor paused.
    const Is state = e.isPlaying() ? Is::Playing : e.isPaused() ? Is::Paused : Is::Stopped;
    EXPECT_EQ(state, m.expectState);
    EXPECT_NEAR(e.time(), m.expectTime, 1e-5);
  }
}

using enum Op;
using enum Is;
// The expected times follow from the 3-second clip. Paused at 1 and resumed at 2, it stands at 1 +
// 1.75 = 2.75 at time 3.75 and is over at 4. The loop is at 7.25 - 2 * 3 = 1.25 when paused;
// resumed at 8, it has reached 3.25 by time 10, which wraps to 0.25. A seek past the end finishes
// a clip that does not loop, so it reads as stopped at 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, EmitterScripts,
    ::testing::Values(
        Script{"PauseHoldsTheTimeAndPlayResumes", false,
               {{0, Play, 0, Playing, 0}, {1, Pause, 0, Paused, 1}, {2, Check, 0, Paused, 1},
                {2, Play, 0, Playing, 1}, {3.75, Check, 0, Playing, 2.75f}, {4, Check, 0, Stopped, 0}}},
        Script{"PlayWhilePlayingStartsOver", false,
               {{0, Play, 0, Playing, 0}, {1.5, Play, 0, Playing, 0}, {4, Check, 0, Playing, 2.5f},
                {4.5, Check, 0, Stopped, 0}}},
        Script{"SeekWhilePlayingPlaysOnFromThere", false,
               {{0, Play, 0, Playing, 0}, {0.5, Seek, 2, Playing, 2}, {1, Check, 0, Playing, 2.5f},
                {1.5, Check, 0, Stopped, 0}}},
        Script{"SeekWhilePausedStaysPaused", false,
               {{0, Play, 0, Playing, 0}, {0.5, Pause, 0, Paused, 0.5f}, {1, Seek, 2.5f, Paused, 2.5f},
                {2, Check, 0, Paused, 2.5f}, {2, Play, 0, Playing, 2.5f}, {2.5, Check, 0, Stopped, 0}}},
        Script{"SeekWhileStoppedIsWherePlayStarts", false,
               {{0, Seek, 1, Stopped, 1}, {0.5, Play, 0, Playing, 1}, {1.5, Check, 0, Playing, 2},
                {2.5, Check, 0, Stopped, 0}}},
        Script{"StopGoesBackToTheStart", false,
               {{0, Play, 0, Playing, 0}, {1, Stop, 0, Stopped, 0}, {2, Check, 0, Stopped, 0},
                {2, Play, 0, Playing, 0}}},
        Script{"SeeksStayWithinTheClip", false,
               {{0, Play, 0, Playing, 0}, {0.25, Seek, -5, Playing, 0}, {0.5, Seek, -99, Playing, 0},
                {0.75, Seek, 99, Stopped, 0}}},
        Script{"PauseWhileStoppedChangesNothing", false,
               {{0, Pause, 0, Stopped, 0}, {0.5, Play, 0, Playing, 0}, {1, Check, 0, Playing, 0.5f}}},
        Script{"AfterTheEndPlayStartsOver", false,
               {{0, Play, 0, Playing, 0}, {3, Check, 0, Stopped, 0}, {3.5, Play, 0, Playing, 0}}},
        Script{"ALoopWrapsAroundAndNeverEnds", true,
               {{0, Play, 0, Playing, 0}, {3.5, Check, 0, Playing, 0.5f}, {7.25, Pause, 0, Paused, 1.25f},
                {8, Play, 0, Playing, 1.25f}, {10, Check, 0, Playing, 0.25f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, WithoutAClipPlayDoesNothingAndSetClipStopsWhatPlayed) {
  AudioEmitter& e = emitter("");
  runTo(0.0);
  e.play();
  EXPECT_FALSE(e.isPlaying());
  e.setClip(audio().clip("three-seconds.flac"));
  e.play();
  runTo(1.0);
  e.setClip(audio().clip("two-seconds.ogg"));
  EXPECT_FALSE(e.isPlaying());
  EXPECT_EQ(e.time(), 0.0f);
  EXPECT_EQ(e.clip.lock()->name(), "two-seconds.ogg");
  e.setClip(nullptr);
  EXPECT_TRUE(e.clip.empty());
  // The play without a clip is still recorded. Changing the clip during playback writes one "clip"
  // record and no separate "stop".
  EXPECT_EQ(records.actions(),
            (std::vector<std::string>{"play -", "clip three-seconds.flac", "play three-seconds.flac",
                                      "clip two-seconds.ogg", "clip -"}));
}

TEST_F(AudioTest, OneShotsOverlapAndLeaveTheEmittersOwnPlaybackAlone) {
  AudioEmitter& e = emitter("three-seconds.flac");
  const auto half = audio().clip("half-second.wav");
  runTo(0.0);
  e.play();
  runTo(0.5);
  e.pause();
  // Ends at 1.0. The two started at 0.75 end at 1.25 and 1.75, which gives the counts 3, 2, 1 and
  // 0 below.
  e.playOnce(*half);
  runTo(0.75);
  e.playOnce(*half);
  e.playOnce(*audio().clip("one-second-stereo.wav"));
  EXPECT_EQ(e.oneShotsPlaying(), 3u);
  EXPECT_TRUE(e.isPaused());
  // The pause was made at 0.5, and the one-shots running since then have not moved the emitter's
  // own time.
  EXPECT_EQ(e.time(), 0.5f);
  EXPECT_EQ(e.clip.lock()->name(), "three-seconds.flac");
  runTo(1.0);  // the first one-shot has run out
  EXPECT_EQ(e.oneShotsPlaying(), 2u);
  runTo(1.25);
  EXPECT_EQ(e.oneShotsPlaying(), 1u);
  e.stop();  // stops the emitter's clip, not the one-shot
  EXPECT_EQ(e.oneShotsPlaying(), 1u);
  runTo(1.75);
  EXPECT_EQ(e.oneShotsPlaying(), 0u);
  EXPECT_EQ(records.actions(),
            (std::vector<std::string>{"play three-seconds.flac", "pause three-seconds.flac", "oneshot half-second.wav",
                                      "oneshot half-second.wav", "oneshot one-second-stereo.wav",
                                      "oneshot-ended half-second.wav", "oneshot-ended half-second.wav",
                                      "stop three-seconds.flac", "oneshot-ended one-second-stereo.wav"}));
}

TEST_F(AudioTest, EveryCommandIsRecordedWithTheEmitterPathClipAndPlaybackTime) {
  platform::SceneObject& parent = engine.createObject("Room");
  // The emitter sits on a child object so that the recorded path has to show both names, joined by
  // a slash.
  AudioEmitter& e = engine.addComponent<AudioEmitter>(engine.createObject("Radio", &parent));
  runTo(0.0);
  e.setClip(audio().clip("three-seconds.flac"));
  e.play();
  runTo(1.0);
  e.pause();
  e.setTime(2.0f);
  e.play();
  e.playOnce(*audio().clip("half-second.wav"));
  e.stop();
  // The number is the playback time each record should carry, and -1 marks a record that should
  // carry none. The moves from "pause" on share one frame, so the 2.0 comes from the seek alone.
  // "stop" reports the position before it goes back to 0.
  const std::vector<std::pair<std::string, double>> expected{{"clip", 0.0}, {"play", 0.0},   {"pause", 1.0},
                                                             {"seek", 2.0}, {"play", 2.0},   {"oneshot", -1.0},
                                                             {"stop", 2.0}};
  // An assertion that ends the test, because the loop indexes the records by the expected list.
  ASSERT_EQ(records.audio.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const nlohmann::json& r = records.audio[i];
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(r["path"], "Room/Radio");
    EXPECT_EQ(r["action"], expected[i].first);
    EXPECT_EQ(r["clip"], expected[i].first == "oneshot" ? "half-second.wav" : "three-seconds.flac");
    if (expected[i].second < 0) EXPECT_FALSE(r.contains("at"));
    else EXPECT_NEAR(r["at"].get<double>(), expected[i].second, 1e-6);
  }
}

// ---------------------------------------------------------------- lifetime and devices

// Counts the voices it holds; plays on the null device underneath.
class CountingDevice : public platform::AudioDevice {
 public:
  // The inner device runs on this engine's game time, so voices end on the same frames as without
  // the wrapper.
  explicit CountingDevice(const platform::Engine& engine) : inner_(platform::makeNullAudioDevice(engine)) {}
  std::string_view name() const override { return "counting"; }
  platform::Voice start(std::shared_ptr<const platform::SoundClip> clip, float offset, float gain,
                        bool loop) override {
    // The handle is the inner device's own, which is why the other calls can pass it on unchanged.
    const platform::Voice v = inner_->start(std::move(clip), offset, gain, loop);
    voices_.push_back(v);
    return v;
  }
  void release(platform::Voice v) override {
    std::erase(voices_, v);
    inner_->release(v);
  }
  void setPaused(platform::Voice v, bool p) override { inner_->setPaused(v, p); }
  void seek(platform::Voice v, float s) override { inner_->seek(v, s); }
  void setGain(platform::Voice v, float g) override { inner_->setGain(v, g); }
  void setLoop(platform::Voice v, bool l) override { inner_->setLoop(v, l); }
  platform::VoiceState state(platform::Voice v) const override { return inner_->state(v); }
  float offset(platform::Voice v) const override { return inner_->offset(v); }
  // Voices started and not yet given back.
  std::size_t live() const { return voices_.size(); }

 private:
  std::unique_ptr<platform::AudioDevice> inner_;
  std::vector<platform::Voice> voices_;
};

TEST_F(AudioTest, RemovingTheEmittersObjectEndsAllItsVoices) {
  auto device = std::make_unique<CountingDevice>(engine);
  // Taken before the pointer is moved away. The reference stays good for as long as the audio
  // system keeps this device.
  CountingDevice& counting = *device;
  // The device has to be in place before anything plays, because changing it ends the voices
  // already started.
  audio().setDevice(std::move(device));
  AudioEmitter& e = emitter("three-seconds.flac");
  runTo(0.0);
  e.play();
  e.playOnce(*audio().clip("half-second.wav"));
  // One voice for the emitter's clip and one for the one-shot.
  EXPECT_EQ(counting.live(), 2u);
  engine.remove(&e.object());
  // The count is read after a further frame, by which time the removal must have released both
  // voices. The emitter is not used again after remove().
  engine.step();
  EXPECT_EQ(counting.live(), 0u);
}

TEST_F(AudioTest, AnOutputThatCannotBeOpenedWarnsOnceAndTheNullDeviceGoesOn) {
  AudioEmitter& e = emitter("three-seconds.flac");
  runTo(0.0);
  e.play();
  // Stands in for opening a real output: it returns no device and puts the reason in its argument,
  // which must turn up in the warning.
  const auto refuse = [](std::string& why) -> std::unique_ptr<platform::AudioDevice> {
    why = "no sound device could be opened";
    return nullptr;
  };
  // Returns the name of the device in use afterwards, here the null device that was already
  // running.
  EXPECT_EQ(audio().useOutput("openal", refuse), "null");
  ASSERT_EQ(records.warnings.size(), 1u);
  EXPECT_NE(records.warnings[0].find("no sound device could be opened"), std::string::npos) << records.warnings[0];
  EXPECT_NE(records.warnings[0].find("null device"), std::string::npos) << records.warnings[0];
  // Nothing that was playing noticed.
  runTo(1.0);
  EXPECT_TRUE(e.isPlaying());
  // The clip began at 0.0, so an exact 1.0 shows that the failed switch neither restarted nor
  // delayed it.
  EXPECT_EQ(e.time(), 1.0f);
}

TEST_F(AudioTest, ANewDeviceEndsTheVoicesOfTheOldOne) {
  AudioEmitter& e = emitter("three-seconds.flac");
  runTo(0.0);
  e.play();
  e.playOnce(*audio().clip("half-second.wav"));
  audio().setDevice(std::make_unique<CountingDevice>(engine));
  EXPECT_EQ(audio().device().name(), "counting");
  // Read straight after the switch, with no frame in between: the emitter must notice at once that
  // its voice is gone.
  EXPECT_FALSE(e.isPlaying());
  EXPECT_EQ(e.oneShotsPlaying(), 0u);
  e.play();
  EXPECT_TRUE(e.isPlaying());
  // Only the new play() counts, since the two earlier voices belonged to the old device. The cast
  // relies on the device set above still being the current one.
  EXPECT_EQ(static_cast<CountingDevice&>(audio().device()).live(), 1u);
}

TEST_F(AudioTest, PlayOnStartWaitsForTheSceneStartAndAnObjectBeingRemovedStaysSilent) {
  AudioEmitter& kept = emitter("three-seconds.flac", "Kept");
  AudioEmitter& doomed = emitter("three-seconds.flac", "Doomed");
  // Set before the first frame has run, so the flags are in place when the objects start. Setting
  // them plays nothing by itself.
  kept.playOnStart = doomed.playOnStart = true;
  EXPECT_FALSE(kept.isPlaying());
  // Removed before its first frame, so its start must not sound even though the flag is set.
  engine.remove(&doomed.object());
  engine.step();
  EXPECT_TRUE(kept.isPlaying());
  // A single record means the removed emitter did not even write a "play"; the next line shows
  // whose record it is.
  ASSERT_EQ(records.audio.size(), 1u);
  EXPECT_EQ(records.audio[0]["path"], "Kept");
}

}  // namespace
