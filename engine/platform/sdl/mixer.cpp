/*
 * Plays sound clips through SDL_mixer, loading each on first use and keeping it until the mixer is
 * destroyed. open() starts the audio subsystem, then the device, then the channels, and returns
 * null if there is no sound to be had; the destructor undoes this in reverse.
 */
#include "engine/platform/sdl/mixer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <SDL2/SDL.h>

#include "engine/core/log.h"
#include "engine/platform/sdl/quiet_stderr.h"
#include "engine/render/assets.h"

namespace eng {

std::shared_ptr<MixerAudio> MixerAudio::open(int channels) {
  std::string why;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = std::string("no audio driver (") + SDL_GetError() + ")";
    } else if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      why = std::string("cannot open the mixer (") + Mix_GetError() + ")";
      // The subsystem did start here, so it is shut down again before null is returned.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!why.empty()) {
    // The details for the trace; the console gets the one line.
    Log::info("Audio: " + why + "; sounds are recorded only");
    Log::warning("no audio device: playing without sound");
    return nullptr;
  }
  Mix_AllocateChannels(std::max(2, channels));
  return std::shared_ptr<MixerAudio>(new MixerAudio());
}

MixerAudio::~MixerAudio() {
  // Playback stops first, because a playing channel still reads from its chunk.
  Mix_HaltChannel(-1);
  for (auto& [id, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Failures are cached as null, so a missing or unreadable clip warns once and stays silent
// afterwards.
Mix_Chunk* MixerAudio::chunk(const std::string& clipId) {
  if (auto it = chunks_.find(clipId); it != chunks_.end()) return it->second;
  Mix_Chunk* c = nullptr;
  if (auto path = resolveAsset(clipId)) {
    c = Mix_LoadWAV(path->c_str());
    if (!c) Log::warning("Audio: cannot read " + path->string() + ": " + Mix_GetError());
  } else {
    Log::warning("Audio: no sound file for " + clipId);
  }
  chunks_.emplace(clipId, c);
  return c;
}

void MixerAudio::play(const std::string& clipId, float volume) {
  Mix_Chunk* c = chunk(clipId);
  if (!c) return;
  // A free channel, else the oldest sound gives way. Volume first, so the start does not click.
  int ch = Mix_GroupAvailable(-1);
  if (ch < 0) {
    ch = Mix_GroupOldest(-1);
    if (ch >= 0) Mix_HaltChannel(ch);
  }
  if (ch < 0) return;
  // Adding 0.5 rounds to the nearest step: with a maximum of 128, a volume of 0.3 gives 38.9 and
  // is cut to 38.
  Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f));
  Mix_PlayChannel(ch, c, 0);
}

void MixerAudio::stopAll() { Mix_HaltChannel(-1); }

void MixerAudio::pause(bool paused) {
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

}  // namespace eng
