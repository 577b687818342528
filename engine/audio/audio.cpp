/*
 * Carries a play request from a component to the speakers. A source checks its clip, active state
 * and mute flag, then passes the id and scaled volume to the engine's Audio subsystem, which
 * applies the master volume, records and traces the play, and calls the backend if there is one.
 */
#include "engine/audio/audio.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/trace.h"

namespace eng {

namespace {
constexpr size_t kMaxRecorded = 4096;
}

Audio* Audio::of(Engine& engine) {
  Audio* a = engine.subsystem<Audio>();
  if (!a) a = engine.addSubsystem<Audio>(&engine);
  a->engine_ = &engine;
  return a;
}

void Audio::play(const std::string& clipId, float volume) {
  if (clipId.empty()) return;
  float v = volume * master_;
  if (v < 0.f) v = 0.f;
  // At 4096 records the oldest 2048 go together, so the shift of the rest is paid once in 2048
  // plays.
  if (played_.size() >= kMaxRecorded) played_.erase(played_.begin(), played_.begin() + kMaxRecorded / 2);
  played_.push_back({clipId, v, engine_ ? engine_->time().frameCount() : 0});
  // Left unbuilt when nobody takes it: every kick plays a clip.
  if (Trace::heard("clip")) Trace::emit("clip", {{"clip", clipId}, {"volume", v}});
  if (backend_) backend_->play(clipId, v);
}

void AudioSource::play() { playOneShot(clip, 1.f); }

void AudioSource::playOneShot(const AudioClip& c, float volumeScale) {
  if (c.id().empty()) return;
  if (!isActiveAndEnabled()) {
    Log::warning("AudioSource is not active; " + c.id() + " not played", object().name());
    return;
  }
  if (mute) return;
  Audio::of(engine())->play(c.id(), volume * volumeScale);
}

void AudioSource::onActivate() {
  if (playOnAwake) play();
}

void registerAudioComponents() {
  auto& reg = ComponentRegistry::global();
  if (reg.has<AudioSource>()) return;
  reg.add<AudioSource>("AudioSource");
}

}  // namespace eng
