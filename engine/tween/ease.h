#pragma once
// Easing curves: pure functions of normalised time, chosen by an enum.

namespace eng {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  // Flashes: the value rises 0 -> 1, falls back, rises again ... once per flash.
  Flash, InFlash, OutFlash, InOutFlash,
};

constexpr Ease kDefaultEase = Ease::OutQuad;
// Number of flashes of the flash family unless a tween sets its own. A fractional count
// leaves the last flash partial, so the curve may end short of 1 (it does with this default).
constexpr float kDefaultFlashes = 1.70158f;

// t is clamped to [0, 1]. Every curve gives 0 at t = 0; every curve but the flash family
// gives exactly 1 at t = 1. Back and elastic curves leave [0, 1] in between.
float evaluateEase(Ease e, float t);
// `flashes` is read by the flash family only; a count <= 0 counts as 1.
float evaluateEase(Ease e, float t, float flashes);

const char* easeName(Ease e);

}  // namespace eng
