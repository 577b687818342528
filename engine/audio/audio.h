#pragma once
// Sound: clips by asset id, audio sources that start one-shot sounds, and the Audio subsystem
// that hands each play to a backend (the mixer in the window). Every play is also recorded and
// traced as a "clip" record, so headless runs and tests can see what would be heard.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace eng {

// A sound by asset id, e.g. "sounds/jump".
struct AudioClip : AssetRef {
  using AssetRef::AssetRef;
};

// Where plays go to be heard. Called on the main thread.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // `volume` 0..1, already multiplied by the source volume and the master volume. Sounds that
  // start together must all be heard (one-shots overlap, they never cut each other off).
  virtual void play(const std::string& clipId, float volume) = 0;
  virtual void stopAll() {}
};

struct PlayedClip {
  std::string clipId;
  float volume = 1;
  int64_t frame = 0;  // engine frame count when it started
  bool operator==(const PlayedClip&) const = default;
};

// A backend that only remembers (tests that want a backend in place).
class RecordingAudioBackend : public AudioBackend {
 public:
  void play(const std::string& clipId, float volume) override { plays.push_back({clipId, volume, 0}); }
  std::vector<PlayedClip> plays;
};

class Audio : public Subsystem {
 public:
  // The engine's audio; installs one on first use. Call it at set-up, not from inside another
  // subsystem's hook.
  static Audio* of(Engine& engine);
  // The engine (for frame numbers) is picked up by of() and by the frame hooks.
  explicit Audio(Engine* engine = nullptr) : engine_(engine) {}
  void input(Engine& engine) override { engine_ = &engine; }

  // Null: headless (recorded and traced only).
  void setBackend(std::shared_ptr<AudioBackend> backend) { backend_ = std::move(backend); }
  AudioBackend* backend() const { return backend_.get(); }

  // Multiplies every play, 0..1.
  void setMasterVolume(float v) { master_ = v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
  float masterVolume() const { return master_; }

  // Starts a clip at once. Empty ids are ignored.
  void play(const std::string& clipId, float volume);

  // Plays since start or the last clearPlayed(); the oldest are dropped past a few thousand.
  const std::vector<PlayedClip>& played() const { return played_; }
  void clearPlayed() { played_.clear(); }

 private:
  Engine* engine_;
  std::shared_ptr<AudioBackend> backend_;
  std::vector<PlayedClip> played_;
  float master_ = 1.f;
};

class AudioSource : public Component {
 public:
  AudioClip clip;  // what play() starts
  float volume = 1;
  bool mute = false;
  bool playOnAwake = false;  // play `clip` at every activation
  void describe(auto& v) {
    v.field("clip", clip);
    v.field("volume", volume);
    v.field("mute", mute);
    v.field("playOnAwake", playOnAwake);
  }

  // Starts `clip` as a one-shot.
  void play();
  static void operations(auto& o) { o.op("play", &AudioSource::play); }
  // Starts a one-shot at volume * volumeScale; several may sound at once. A source that is not
  // active and enabled plays nothing (with a warning), like a muted speaker.
  void playOneShot(const AudioClip& clip, float volumeScale = 1.f);

  void onActivate() override;
};

// Registers AudioSource. Safe to call more than once.
void registerAudioComponents();

}  // namespace eng
