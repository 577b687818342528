#pragma once
// Sound through SDL_mixer: the device is opened once with enough channels for one-shots to
// overlap; clips are loaded on first play and kept.

#include <map>
#include <memory>
#include <string>

#include <SDL2/SDL_mixer.h>

#include "engine/audio/audio.h"

namespace eng {

class MixerAudio : public AudioBackend {
 public:
  // Null (with an info line) when there is no audio device.
  static std::shared_ptr<MixerAudio> open(int channels = 16);
  ~MixerAudio() override;

  void play(const std::string& clipId, float volume) override;
  void stopAll() override;
  // Silences every channel while the game is out of sight, and lets them go on after.
  void pause(bool paused);

 private:
  MixerAudio() = default;
  Mix_Chunk* chunk(const std::string& clipId);
  std::map<std::string, Mix_Chunk*> chunks_;  // null: known missing
};

}  // namespace eng
