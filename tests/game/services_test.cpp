// Sound effects by name, the vibration bridge and the haptic stubs.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "engine/ui/ui.h"
#include "game/character/BottleControl.h"
#include "game/base/GameContext.h"
#include "game/services/AndroidVibration.h"
#include "game/services/AudioManager.h"
#include "game/services/HapticFeedback.h"
#include "game/services/Localization.h"
#include "game/services/SettingSwitch.h"

namespace {

using veggo::AudioManager;

// Checks sounds, vibration and haptics by their outward effects: the list of played clips, the
// pulses that reach the device handler, the log lines and the trace records. The sound tests load
// a scene whose builder makes the manager, so a reload replaces it as it would in play.
// TraceCapture takes over the trace sink for its lifetime and stores each record as one of these
// type and fields pairs. The switch tests work on one settings store, which the toggle writes and
// the sound and vibration calls obey.
struct TraceRecord {
  std::string type;
  nlohmann::json fields;
};

// Collects trace records while alive.
class TraceCapture {
 public:
  TraceCapture() {
    // The sink holds a pointer to this object, so the capture has to stay where it was made. The
    // sink is shared by the whole process, so use one capture at a time.
    eng::Trace::setSink([this](const std::string& type, nlohmann::json f) { records.push_back({type, std::move(f)}); });
  }
  ~TraceCapture() { eng::Trace::setSink(nullptr); }
  // Returns copies in order of arrival, so a result does not grow with later records; call it
  // again to see them.
  std::vector<nlohmann::json> of(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (auto& r : records)
      if (r.type == type) out.push_back(r.fields);
    return out;
  }
  std::vector<TraceRecord> records;
};

// An id is enough here: the tests tell played sounds apart by clip id alone.
eng::AudioClip clip(std::string id) {
  eng::AudioClip c;
  c = {std::move(id)};
  return c;
}

class AudioManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    audio = eng::Audio::of(engine);
    engine.setSceneBuilder([this](eng::Engine& e, const std::string&) {
      // The builder runs again on a scene load and points manager at the new object; a raw copy
      // taken before a reload would dangle.
      manager = makeManager(e);
      return true;
    });
    ASSERT_TRUE(engine.loadSceneNow("Main"));
    engine.frame(1 / 60.f);  // first frame: the manager finds its source
  }
  void TearDown() override {
    engine.clear();
  }

  static AudioManager* makeManager(eng::Engine& e) {
    eng::Object* o = e.createObject("AudioManager");
    // A volume other than full makes it visible that a sound takes its loudness from the source.
    o->addComponent<eng::AudioSource>()->volume = 0.5f;
    auto* m = o->addComponent<AudioManager>();
    m->jump = clip("sounds/jump");
    m->gameover = clip("sounds/gameover");
    m->clear = clip("sounds/clear");
    m->clear2 = clip("sounds/clear2");
    m->drumroll = clip("sounds/drumroll");
    m->people = clip("sounds/people");
    m->btn = clip("sounds/btn");
    return m;
  }

  // Lists the ids in playing order, counted from the last clearPlayed, so a test can compare both
  // which sounds played and when.
  std::vector<std::string> playedIds() const {
    std::vector<std::string> ids;
    for (auto& p : audio->played()) ids.push_back(p.clipId);
    return ids;
  }

  eng::Engine engine;
  eng::Audio* audio = nullptr;
  AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, KeysMapToClipsExactlyAndCaseSensitively) {
  // An empty clip list means that the key is unknown and must stay silent. Near misses belong here
  // too: another case or a trailing space is not trimmed or folded into a known key.
  struct Case {
    const char* key;
    std::vector<std::string> clips;
  };
  const Case cases[] = {
      {"jump", {"sounds/jump"}},
      {"clear", {"sounds/clear", "sounds/clear2"}},
      {"drumroll", {"sounds/drumroll"}},
      {"people", {"sounds/people"}},
      {"btn", {"sounds/btn"}},
      {"chakuchi", {}},
      {"Jump", {}},
      {"BTN", {}},
      {"jump ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The played list keeps growing over the loop, so it is emptied to leave only this key's
    // clips.
    audio->clearPlayed();
    TraceCapture trace;
    manager->PlaySound(c.key);
    EXPECT_EQ(playedIds(), c.clips);
    for (auto& p : audio->played()) EXPECT_FLOAT_EQ(p.volume, 0.5f);  // the source's own volume
    auto sounds = trace.of("sound");
    // One record per request, not per clip: "clear" starts two clips but leaves a single record
    // with played true, and an unknown key still leaves one with played false.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], (nlohmann::json{{"key", c.key}, {"played", !c.clips.empty()}}));
  }
}

TEST_F(AudioManagerTest, ClearStartsBothLayersInTheSameFrame) {
  manager->PlaySound("clear");
  ASSERT_EQ(audio->played().size(), 2u);
  // Equal frame numbers show that the second layer is not put off to a later frame.
  EXPECT_EQ(audio->played()[0].frame, audio->played()[1].frame);
}

TEST_F(AudioManagerTest, QuickRequestsOverlap) {
  manager->PlaySound("jump");
  manager->PlaySound("jump");
  manager->PlaySound("btn");
  // The second jump is neither dropped nor merged with the first, and order is kept.
  EXPECT_EQ(playedIds(), (std::vector<std::string>{"sounds/jump", "sounds/jump", "sounds/btn"}));
}

TEST_F(AudioManagerTest, GameOverPlaysOncePerSceneLoad) {
  EXPECT_FALSE(manager->isPlayGameOver);
  manager->PlaySound("gameover");
  // The repeat is swallowed by the manager's isPlayGameOver flag, so one clip is expected from two
  // requests.
  manager->PlaySound("gameover");
  EXPECT_EQ(playedIds(), std::vector<std::string>{"sounds/gameover"});
  EXPECT_TRUE(manager->isPlayGameOver);

  // The Ref can be asked whether its manager is still alive; the raw manager pointer cannot, and
  // the load overwrites it anyway.
  eng::Ref<AudioManager> first(manager);
  ASSERT_TRUE(engine.loadSceneNow("Main"));
  ASSERT_FALSE(first);  // the old manager went with its scene
  EXPECT_EQ(AudioManager::Instance.get(), manager);  // the new one registered itself
  EXPECT_FALSE(manager->isPlayGameOver);
  engine.frame(1 / 60.f);
  // Drops what was played before this point, so the one gameover found below must come from the
  // new manager.
  audio->clearPlayed();
  manager->PlaySound("gameover");
  EXPECT_EQ(playedIds(), std::vector<std::string>{"sounds/gameover"});
}

TEST_F(AudioManagerTest, UnsetClipOrMissingSourceIsSilent) {
  manager->drumroll = {};
  TraceCapture trace;
  manager->PlaySound("drumroll");
  EXPECT_TRUE(audio->played().empty());
  // The flag is set even when the gameover clip is unset.
  manager->gameover = {};
  manager->PlaySound("gameover");
  EXPECT_TRUE(manager->isPlayGameOver);
  // Both requests leave a record although neither had a clip to play.
  ASSERT_EQ(trace.of("sound").size(), 2u);
  EXPECT_FALSE(trace.of("sound")[0]["played"].get<bool>());

  // A manager on an object without a source plays nothing and does not crash.
  eng::Object* bare = engine.createObject("Bare");
  auto* m = bare->addComponent<AudioManager>();
  m->jump = clip("sounds/jump");
  // Gives the manager its first frame, in which it looks for a source and finds none.
  engine.frame(1 / 60.f);
  m->PlaySound("jump");
  EXPECT_TRUE(audio->played().empty());
}

TEST_F(AudioManagerTest, RequestBeforeTheFirstFrameFindsTheSource) {
  AudioManager* fresh = makeManager(engine);
  // No frame has run since this manager was made, so PlaySound has to find the source by itself
  // instead of counting on the first frame.
  fresh->PlaySound("jump");
  EXPECT_EQ(playedIds(), std::vector<std::string>{"sounds/jump"});
}

TEST_F(AudioManagerTest, PlaySoundIsAnOperationWithItsKey) {
  veggo::registerCharacterComponents();
  veggo::registerCharacterComponents();  // twice is fine
  // The call goes by name with the key as its argument; true means that the operation was found,
  // and the played clip shows that the key arrived.
  EXPECT_TRUE(manager->callOperation("PlaySound", "btn"));
  EXPECT_EQ(playedIds(), std::vector<std::string>{"sounds/btn"});
}

// The title's two switches: stored 0 silences every sound (the miss sound too) and every buzz;
// absent or 1 is on. A switch flips its stored value and shows its off mark while off.
TEST_F(AudioManagerTest, TheTitleSwitchesSilenceEverySoundAndEveryBuzz) {
  veggo::registerLocalizationComponents();
  eng::SettingsStore& st = engine.addSubsystem<eng::Settings>(std::make_unique<eng::SettingsStore>())->store();
  std::vector<int64_t> pulses;
  // The handler writes to a local vector, so it is taken off the shared device again before this
  // test ends.
  eng::Device::current().vibration().setPulseHandler([&](int64_t ms) { pulses.push_back(ms); });
  // An empty optional leaves the key out of the store, which is a different case from a stored 0
  // or 1.
  struct Case {
    const char* what;
    std::optional<int> sound, vibration;
    bool hears, feels;
  } cases[] = {{"nothing stored", {}, {}, true, true},
               {"both on", 1, 1, true, true},
               {"sound off", 0, 1, false, true},
               {"vibration off", 1, 0, true, false},
               {"both off", 0, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one store, so both keys are removed first; otherwise an absent value would
    // inherit the row before.
    st.remove("soundOn");
    st.remove("vibrationOn");
    if (c.sound) st.setInt("soundOn", *c.sound);
    if (c.vibration) st.setInt("vibrationOn", *c.vibration);
    audio->clearPlayed();
    pulses.clear();
    TraceCapture trace;
    manager->PlaySound("jump");
    manager->PlaySound("clear");
    manager->PlayMiss();
    veggo::AndroidVibration::Vibrate(6);
    // Four clips when on: one for jump, two for clear and one for the miss.
    EXPECT_EQ(audio->played().size(), c.hears ? 4u : 0u);
    // A silenced request is still traced, with played false, so the trace shows what was asked for
    // even with the sound off.
    for (auto& s : trace.of("sound")) EXPECT_EQ(s["played"], c.hears) << s.dump();
    EXPECT_EQ(pulses, c.feels ? std::vector<int64_t>{6} : std::vector<int64_t>{});
  }
  eng::Device::current().vibration().setPulseHandler(nullptr);

  // Leaves the key absent, so the switch has to start as on by default.
  st.remove("soundOn");
  eng::Object* o = engine.constructObject("soundToggle");
  auto* toggle = o->addComponent<eng::Toggle>();
  auto* sw = o->addComponent<veggo::SettingSwitch>();
  // The key and the mark are set before finishConstruction, so the switch has both when it first
  // reads the store. The checks after it run without a frame in between.
  sw->key = "soundOn";
  sw->offMark = engine.constructObject("Off", o);
  engine.finishConstruction(o);
  EXPECT_TRUE(toggle->isOn);
  EXPECT_FALSE(sw->offMark->activeSelf());
  // The manager keeps its reading of the switch; the very next sound after each flip follows it.
  for (bool on : {false, true, false, true}) {
    SCOPED_TRACE(on ? "switched on" : "switched off");
    toggle->click();
    // The fallback of -1 sets a missing value apart from a stored 0. The first click starts from
    // an absent key, counts it as on and so stores 0.
    EXPECT_EQ(st.getInt("soundOn", -1), on ? 1 : 0);
    EXPECT_EQ(sw->offMark->activeSelf(), !on);
    EXPECT_EQ(veggo::SoundOn(), on);
    audio->clearPlayed();
    manager->PlaySound("jump");
    manager->PlaySound("btn");
    // One clip each for jump and btn. No frame runs between the click and the sounds, so a reading
    // refreshed once a frame would be too late.
    EXPECT_EQ(audio->played().size(), on ? 2u : 0u);
  }
  // Written around the switch too: a batch, a removal, another store put in place.
  audio->clearPlayed();
  {
    // The inner block ends the batch before the next sound is asked for.
    eng::SettingsStore::Batch batch(st);
    st.setInt("soundOn", 0);
  }
  manager->PlaySound("jump");
  EXPECT_TRUE(audio->played().empty());
  // Removing the stored 0 brings back the default, which is on, so the next jump is heard.
  st.remove("soundOn");
  manager->PlaySound("jump");
  EXPECT_EQ(audio->played().size(), 1u);
  auto silent = std::make_unique<eng::SettingsStore>();
  silent->setInt("soundOn", 0);
  // The old store is handed back and kept owns it, so the reference st stays valid until the store
  // is put back.
  auto kept = engine.subsystem<eng::Settings>()->swapStore(std::move(silent));
  manager->PlaySound("jump");
  EXPECT_EQ(audio->played().size(), 1u) << "the swapped-in store says off";
  engine.subsystem<eng::Settings>()->swapStore(std::move(kept));
  manager->PlaySound("jump");
  // The first store has no soundOn value any more, so sound is on again and the count goes from 1
  // to 2.
  EXPECT_EQ(audio->played().size(), 2u);
}

// A switch made while the store already holds a value shows it at once (a sound switched off in
// an earlier session shows off after a restart); one without a key says so and stores nothing.
TEST_F(AudioManagerTest, ASwitchShowsTheStoredValueWhenItIsMade) {
  eng::SettingsStore& st = engine.addSubsystem<eng::Settings>(std::make_unique<eng::SettingsStore>())->store();
  // The mark field defaults to true, so only the row that tests a switch with no off mark has to
  // name it.
  struct Case {
    const char* what;
    std::optional<int64_t> stored;
    const char* key;
    bool shownOn;
    bool warns;
    bool mark = true;
  } cases[] = {
      {"stored off", 0, "soundOn", false, false},
      {"stored on", 1, "soundOn", true, false},
      {"nothing stored", std::nullopt, "soundOn", true, false},
      {"no key", 0, "", true, true},
      {"stored off, no off mark", 0, "soundOn", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    st.remove("soundOn");
    if (c.stored) st.setInt("soundOn", *c.stored);
    // Opened before the switch is built, because the warning is expected while construction
    // finishes.
    eng::LogCapture log;
    eng::Object* o = engine.constructObject("soundToggle");
    auto* toggle = o->addComponent<eng::Toggle>();
    auto* sw = o->addComponent<veggo::SettingSwitch>();
    sw->key = c.key;
    if (c.mark) sw->offMark = engine.constructObject("Off", o);
    engine.finishConstruction(o);
    EXPECT_EQ(toggle->isOn, c.shownOn);
    // Only rows with a key and a mark say anything about the mark: one row has no mark to look at,
    // and without a key its state is left open.
    if (!c.warns && c.mark) {
      EXPECT_EQ(sw->offMark->activeSelf(), !c.shownOn);
    }
    EXPECT_EQ(log.contains("SettingSwitch: needs a Toggle on its object and a key"), c.warns);
    if (c.warns) {
      // The toggle itself can still be clicked without a key, but the click must not reach the
      // store.
      toggle->click();
      EXPECT_FALSE(st.has(""));
    }
    // Each row removes its switch before the next one builds another on the same store.
    engine.destroy(o);
    engine.frame(1.f / 60.f);
  }
}

// ---------------------------------------------------------------- vibration

class VibrationTest : public testing::Test {
 protected:
  void SetUp() override {
    // Takes the place of a real motor and notes each duration in order.
    eng::Device::current().vibration().setPulseHandler([this](int64_t ms) { pulses.push_back(ms); });
  }
  std::vector<int64_t> pulses;
};

TEST_F(VibrationTest, LooksUpTheHandlesOnceAndPassesDurationsThrough) {
  auto& bridge = eng::Device::current().vibration();
  // The bridge belongs to the shared device, so the checks compare with this count and not with
  // zero.
  const int before = bridge.lookups();
  TraceCapture trace;
  veggo::AndroidVibration::Vibrate(6);
  // Three lookups for three handles: the player class, the current activity and the vibrator.
  EXPECT_EQ(bridge.lookups() - before, 3);
  EXPECT_TRUE(veggo::AndroidVibration::handles().playerClass);
  EXPECT_EQ(veggo::AndroidVibration::handles().currentActivity.kind, "currentActivity");
  EXPECT_EQ(veggo::AndroidVibration::handles().vibrator.kind, "vibrator");

  // Cut to 32 bits this value would become 0, so a narrow type anywhere on the way shows up. The
  // shift starts from a 64-bit one because an int cannot be shifted that far.
  const int64_t big = int64_t{1} << 40;  // wider than 32 bits
  veggo::AndroidVibration::Vibrate(250);
  veggo::AndroidVibration::Vibrate(big);
  // Still three after two more calls, so the handles are kept and not looked up for each pulse.
  EXPECT_EQ(bridge.lookups() - before, 3);
  EXPECT_EQ(pulses, (std::vector<int64_t>{6, 250, big}));
  auto records = trace.of("vibrate");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (nlohmann::json{{"ms", 6}}));
  // Read back as 64 bits, so the trace is held to the full width as well as the pulse.
  EXPECT_EQ(records[2]["ms"].get<int64_t>(), big);
}

// ---------------------------------------------------------------- haptics

TEST(HapticFeedbackTest, EveryEffectOnlyLogsItsLine) {
  eng::Log::setEcho(false);
  eng::Engine engine;
  veggo::registerCharacterComponents();
  auto* h = engine.createObject("Haptics")->addComponent<veggo::HapticFeedback>();
  using F = veggo::HapticFeedback::HapticForce;
  using N = veggo::HapticFeedback::NotificationType;
  // Pairs a label for failure messages with a call. DoHaptic is listed with no argument, with a
  // force and with a notification type, so each form is tried.
  const std::vector<std::pair<const char*, std::function<void()>>> effects = {
      {"DoNotificationHapticError", [&] { h->DoNotificationHapticError(); }},
      {"DoNotificationHapticSuccess", [&] { h->DoNotificationHapticSuccess(); }},
      {"DoNotificationHapticWarning", [&] { h->DoNotificationHapticWarning(); }},
      {"DoSelectionHaptic", [&] { h->DoSelectionHaptic(); }},
      {"DoLightImapactHaptic", [&] { h->DoLightImapactHaptic(); }},
      {"DoMediumImapactHaptic", [&] { h->DoMediumImapactHaptic(); }},
      {"DoHeavyImapactHaptic", [&] { h->DoHeavyImapactHaptic(); }},
      {"DoHaptic()", [] { veggo::HapticFeedback::DoHaptic(); }},
      {"DoHaptic(Light)", [] { veggo::HapticFeedback::DoHaptic(F::Light); }},
      {"DoHaptic(Heavy)", [] { veggo::HapticFeedback::DoHaptic(F::Heavy); }},
      {"DoHaptic(Error)", [] { veggo::HapticFeedback::DoHaptic(N::Error); }},
      {"DoHaptic(Warning)", [] { veggo::HapticFeedback::DoHaptic(N::Warning); }},
      {"DoFallbackHapticNope", [] { veggo::HapticFeedback::DoFallbackHapticNope(); }},
  };
  for (const auto& [name, fn] : effects) {
    SCOPED_TRACE(name);
    // A fresh capture for each effect: the exact comparison then fails on a second line as well as
    // on a missing one.
    eng::LogCapture log;
    fn();
    EXPECT_EQ(log.texts(), std::vector<std::string>{"HapticFeedback is not support on this platform"});
  }
  // The instance effects are operations that buttons can bind by name.
  for (const char* op : {"DoNotificationHapticError", "DoSelectionHaptic", "DoHeavyImapactHaptic", "DoHaptic"}) {
    SCOPED_TRACE(op);
    eng::LogCapture log;
    // DoHaptic is a static function with several forms, yet its name must work here without an
    // argument.
    EXPECT_TRUE(h->callOperation(op));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"HapticFeedback is not support on this platform"});
  }
  // Pins the numbers behind the names: a new enumerator put in front of either one would shift it
  // and fail here.
  EXPECT_EQ(static_cast<int>(F::Medium), 1);
  EXPECT_EQ(static_cast<int>(N::Success), 1);
}

}  // namespace
