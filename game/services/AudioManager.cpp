#include "game/services/AudioManager.h"

#include <string>

#include "engine/core/trace.h"

namespace veggo {

void AudioManager::onFirstFrame() { AS = object().getComponent<eng::AudioSource>(); }

bool AudioManager::playClip(const eng::AudioClip& clip) {
  // A request before the first frame still finds the source.
  if (!AS) AS = object().getComponent<eng::AudioSource>();
  if (!clip || !AS) return false;
  if (!sound_.on()) return false;  // the title's switch: nothing plays, the trace says so
  // An inactive or muted source plays nothing; the trace should say so.
  bool audible = AS->isActiveAndEnabled() && !AS->mute;
  AS->playOneShot(clip, 1.f);
  return audible;
}

void AudioManager::PlaySound(std::string_view key) {
  bool played = false;
  if (key == "jump") {
    played = playClip(jump);
  } else if (key == "gameover") {
    if (!isPlayGameOver) {
      played = playClip(gameover);
      isPlayGameOver = true;
    }
  } else if (key == "clear") {
    bool first = playClip(clear);
    bool second = playClip(clear2);
    played = first || second;
  } else if (key == "drumroll") {
    played = playClip(drumroll);
  } else if (key == "people") {
    played = playClip(people);
  } else if (key == "btn") {
    played = playClip(btn);
  }
  if (eng::Trace::heard("sound")) eng::Trace::emit("sound", {{"key", std::string(key)}, {"played", played}});
}

void AudioManager::PlayMiss() {
  bool played = playClip(gameover);
  if (eng::Trace::heard("sound")) eng::Trace::emit("sound", {{"key", "miss"}, {"played", played}});
}

}  // namespace veggo
