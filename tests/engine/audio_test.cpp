/*
 * Plays sounds through an audio source component and checks what the engine's audio records, what
 * its trace reports and what a recording backend receives. Plays that should stay silent must
 * leave the record empty, and a source set to play on awake must play as soon as construction
 * finishes. The tests build their own engine, so the records start empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

using namespace eng;

namespace {

AudioClip clip(const char* id) {
  AudioClip c;
  c = {id};
  return c;
}

// Collects "clip" trace records while alive.
struct TraceClips {
  std::vector<nlohmann::json> records;
  TraceClips() {
    Trace::setSink([this](const std::string& type, nlohmann::json f) {
      if (type == "clip") records.push_back(std::move(f));
    });
  }
  // The sink captures this object's address, so it must be cleared before the object goes.
  ~TraceClips() { Trace::setSink({}); }
};

}  // namespace

TEST(AudioSource, OneShotsStartedTogetherAreAllHeard) {
  struct Case {
    const char* what;
    bool withBackend;
  };
  for (const Case c : {Case{"headless", false}, Case{"with a backend", true}}) {
    Engine e;
    Audio* audio = Audio::of(e);
    auto backend = std::make_shared<RecordingAudioBackend>();
    if (c.withBackend) audio->setBackend(backend);
    TraceClips trace;
    auto* src = e.createObject("AudioManager")->addComponent<AudioSource>();
    src->volume = 0.5f;
    e.frame(1 / 60.f);
    src->playOneShot(clip("sounds/clear"));
    src->playOneShot(clip("sounds/clear2"), 0.5f);

    // The recorded volume is the source's volume times the shot's own scale: 0.5 * 1 = 0.5, then
    // 0.5 * 0.5 = 0.25.
    const std::vector<PlayedClip> want{{"sounds/clear", 0.5f, 1}, {"sounds/clear2", 0.25f, 1}};
    EXPECT_EQ(audio->played(), want) << c.what;
    ASSERT_EQ(trace.records.size(), 2u) << c.what;
    EXPECT_EQ(trace.records[1]["clip"], "sounds/clear2");
    EXPECT_FLOAT_EQ(trace.records[1]["volume"].get<float>(), 0.25f);
    if (c.withBackend) {
      ASSERT_EQ(backend->plays.size(), 2u);
      EXPECT_EQ(backend->plays[0].clipId, "sounds/clear");
      EXPECT_EQ(backend->plays[1].clipId, "sounds/clear2");
    }
  }
}

TEST(AudioSource, SilentCases) {
  Engine e;
  Audio* audio = Audio::of(e);
  audio->setMasterVolume(0.5f);
  Object* o = e.createObject("speaker");
  auto* src = o->addComponent<AudioSource>();

  src->playOneShot(clip(""));  // no clip
  EXPECT_TRUE(audio->played().empty());

  src->mute = true;
  src->playOneShot(clip("sounds/btn"));
  EXPECT_TRUE(audio->played().empty()) << "muted";
  src->mute = false;

  // Capturing starts here, so the one warning counted below comes from the play on the inactive
  // object.
  LogCapture log;
  o->setActive(false);
  src->playOneShot(clip("sounds/btn"));
  EXPECT_TRUE(audio->played().empty()) << "inactive";
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);

  o->setActive(true);
  src->clip = clip("sounds/btn");
  src->play();
  ASSERT_EQ(audio->played().size(), 1u);
  EXPECT_FLOAT_EQ(audio->played()[0].volume, 0.5f) << "the master volume scales every play";
}

TEST(AudioSource, PlayOnAwakeAndRegisteredFields) {
  registerAudioComponents();
  registerAudioComponents();
  const ComponentType* t = ComponentRegistry::global().find("AudioSource");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->operations.count("play"));

  Engine e;
  // The object stays under construction while its fields are filled in, so the play at
  // finishConstruction already sees the clip and the flag.
  Object* o = e.constructObject("jingle");
  auto* src = o->addComponent<AudioSource>();
  src->playOnAwake = true;
  src->clip = clip("sounds/people");
  e.finishConstruction(o);
  ASSERT_EQ(Audio::of(e)->played().size(), 1u);
  EXPECT_EQ(Audio::of(e)->played()[0].clipId, "sounds/people");
}
