/*
 * Turns normalised time into eased progress without keeping state. The three-argument evaluateEase
 * settles the ends itself, sends the flash family to a local zigzag built from rising and falling
 * steps, and runs other named curves through tweeny from 0 to 1. The two-argument form only fills
 * in the default flash count.
 */
#include "engine/tween/ease.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

using tweeny::easing;

float inOutQuad(float x) { return x < 0.5f ? 2.f * x * x : 1.f - 2.f * (1.f - x) * (1.f - x); }

// Odd flashes rise along the base curve, even ones retrace it backwards in time.
float flash(Ease e, float t, float flashes) {
  // With 2 flashes and t = 0.75, stepLen is 0.5, step is ceil(1.5) = 2 and local is 0.5, halfway
  // down the falling step. With 1.70158 flashes, t = 1 is about 0.70 into step 2, so the plain
  // Flash curve ends near 0.30.
  float n = flashes > 0.f ? flashes : 1.f;
  float stepLen = 1.f / n;
  // Rounding up gives a boundary to the step that ends there: with 2 flashes, t = 0.5 is step 1
  // with local 1, the peak.
  int step = std::max(1, static_cast<int>(std::ceil(t * n)));
  float local = std::clamp((t - static_cast<float>(step - 1) * stepLen) / stepLen, 0.f, 1.f);
  float x = (step % 2 == 1) ? local : 1.f - local;
  float y = x;
  switch (e) {
    case Ease::InFlash: y = x * x; break;
    case Ease::OutFlash: y = 1.f - (1.f - x) * (1.f - x); break;
    case Ease::InOutFlash: y = inOutQuad(x); break;
    default: break;
  }
  return std::min(y, 1.f);
}

bool isFlash(Ease e) { return e == Ease::Flash || e == Ease::InFlash || e == Ease::OutFlash || e == Ease::InOutFlash; }

}  // namespace

float evaluateEase(Ease e, float t) { return evaluateEase(e, t, kDefaultFlashes); }

float evaluateEase(Ease e, float t, float flashes) {
  // The test is negated because a comparison with NaN is false, so NaN leaves here too.
  if (!(t > 0.f)) return 0.f;  // also NaN
  // Flashes branch off before the end test below because they need not end at 1: with an even
  // whole count the last step falls back to 0.
  if (isFlash(e)) return flash(e, std::min(t, 1.f), flashes);
  // Returning the end value directly keeps rounding in a library curve out of a tween's final
  // value.
  if (t >= 1.f) return 1.f;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return easing::sinusoidalIn.run(t, 0.f, 1.f);
    case Ease::OutSine: return easing::sinusoidalOut.run(t, 0.f, 1.f);
    case Ease::InOutSine: return easing::sinusoidalInOut.run(t, 0.f, 1.f);
    case Ease::InQuad: return easing::quadraticIn.run(t, 0.f, 1.f);
    case Ease::OutQuad: return easing::quadraticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuad: return easing::quadraticInOut.run(t, 0.f, 1.f);
    case Ease::InCubic: return easing::cubicIn.run(t, 0.f, 1.f);
    case Ease::OutCubic: return easing::cubicOut.run(t, 0.f, 1.f);
    case Ease::InOutCubic: return easing::cubicInOut.run(t, 0.f, 1.f);
    case Ease::InQuart: return easing::quarticIn.run(t, 0.f, 1.f);
    case Ease::OutQuart: return easing::quarticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuart: return easing::quarticInOut.run(t, 0.f, 1.f);
    case Ease::InQuint: return easing::quinticIn.run(t, 0.f, 1.f);
    case Ease::OutQuint: return easing::quinticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuint: return easing::quinticInOut.run(t, 0.f, 1.f);
    case Ease::InExpo: return easing::exponentialIn.run(t, 0.f, 1.f);
    case Ease::OutExpo: return easing::exponentialOut.run(t, 0.f, 1.f);
    case Ease::InOutExpo: return easing::exponentialInOut.run(t, 0.f, 1.f);
    case Ease::InCirc: return easing::circularIn.run(t, 0.f, 1.f);
    case Ease::OutCirc: return easing::circularOut.run(t, 0.f, 1.f);
    case Ease::InOutCirc: return easing::circularInOut.run(t, 0.f, 1.f);
    case Ease::InBack: return easing::backIn.run(t, 0.f, 1.f);
    case Ease::OutBack: return easing::backOut.run(t, 0.f, 1.f);
    case Ease::InOutBack: return easing::backInOut.run(t, 0.f, 1.f);
    case Ease::InElastic: return easing::elasticIn.run(t, 0.f, 1.f);
    case Ease::OutElastic: return easing::elasticOut.run(t, 0.f, 1.f);
    case Ease::InOutElastic: return easing::elasticInOut.run(t, 0.f, 1.f);
    case Ease::InBounce: return easing::bounceIn.run(t, 0.f, 1.f);
    case Ease::OutBounce: return easing::bounceOut.run(t, 0.f, 1.f);
    case Ease::InOutBounce: return easing::bounceInOut.run(t, 0.f, 1.f);
    default: return t;
  }
}

const char* easeName(Ease e) {
  // Indexed by the enum's value, so the names must stay in the order of Ease; a curve added in the
  // middle there needs its name at the same place here.
  static const char* const names[] = {
      "Linear",     "InSine",     "OutSine",      "InOutSine",  "InQuad",    "OutQuad",    "InOutQuad",
      "InCubic",    "OutCubic",   "InOutCubic",   "InQuart",    "OutQuart",  "InOutQuart", "InQuint",
      "OutQuint",   "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo", "InCirc",     "OutCirc",
      "InOutCirc",  "InBack",     "OutBack",      "InOutBack",  "InElastic", "OutElastic", "InOutElastic",
      "InBounce",   "OutBounce",  "InOutBounce",  "Flash",      "InFlash",   "OutFlash",   "InOutFlash"};
  auto i = static_cast<size_t>(e);
  return i < sizeof(names) / sizeof(names[0]) ? names[i] : "Unknown";
}

}  // namespace eng
