#pragma once
// Short sound effects by name, played as overlapping one-shots on the audio source of the
// manager's own scene object.

#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "game/base/SettingsKeys.h"
#include "game/services/SettingSwitch.h"

namespace veggo {

class AudioManager : public eng::Component {
 public:
  // The manager of the loaded scene; set on creation, never cleared.
  static inline eng::ContextRef<AudioManager> Instance;

  eng::AudioClip jump;
  eng::AudioClip gameover;
  eng::AudioClip clear;
  eng::AudioClip clear2;  // second layer of "clear", started together with it
  eng::AudioClip drumroll;
  eng::AudioClip people;
  eng::AudioClip btn;
  void describe(auto& v) {
    v.field("jump", jump);
    v.field("gameover", gameover);
    v.field("clear", clear);
    v.field("clear2", clear2);
    v.field("drumroll", drumroll);
    v.field("people", people);
    v.field("btn", btn);
  }
  eng::Ref<eng::AudioSource> AS;  // found on the first frame
  bool isPlayGameOver = false;    // the failure sound plays once per scene load

  // "jump", "gameover", "clear", "drumroll", "people", "btn" (exact case); other keys are silent.
  void PlaySound(std::string_view key);
  static void operations(auto& o) {
    o.opWithArg("PlaySound", [](AudioManager& c, std::string_view key) { c.PlaySound(key); });
  }
  // The miss sound for a press that cannot act (a draw short of coins): the failure clip, which
  // leaves the once-per-load rule of "gameover" alone. Traced as the key "miss".
  void PlayMiss();

  void onCreate() override { Instance = this; }
  void onFirstFrame() override;

 private:
  bool playClip(const eng::AudioClip& clip);
  SwitchReading sound_{keys::kSoundOn};  // the title's switch
};

}  // namespace veggo
