#pragma once
// Tweens: values driven over time by the tween scheduler, a subsystem updated once per frame
// after routines and delayed calls and before cameras.
//
// Ownership: the scheduler owns every tween; code holds a TweenHandle, which reads as empty
// once the tween has ended. A tween may be bound to a target (the transform or component it
// writes) and linked to an object: it is dropped when either is destroyed, and it waits
// while either is inactive. A tween belongs to the scene load that made it and is dropped by
// the next load, unless its target or link is an object kept across loads. A dropped tween
// ends silently (no onComplete, no onKill): what its callbacks would touch is gone.
//
// Timing: a tween starts on the scheduler's next update after it was made, so its settings
// can be chained on the frame it is made; the start value is read when its delay has run out.
// Scaled tweens follow Time::delta, real-time ones (setUpdate(true)) Time::unscaledDelta.

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/tween/ease.h"

namespace eng {

class Component;
class Object;
class PhysicsBody;
class Sequence;
class Transform;
class Tweens;

enum class LoopType {
  Restart,  // every loop starts again from the start value
  Yoyo,     // every loop reverses the direction of the previous one
};

enum class RotateMode {
  Fast,           // each euler angle turns the short way (at most 180 degrees)
  FastBeyond360,  // angles are interpolated as given, so 360 is a full turn
};

class Tween : public Handleable {
 public:
  ~Tween() override;

  // --- settings: chain them on the frame the tween is made
  Tween& setEase(Ease e);
  // `flashes`: see evaluateEase; read by the flash family only.
  Tween& setEase(Ease e, float flashes);
  // count: number of loops, -1 endless. Yoyo: every loop plays the previous one backwards.
  Tween& setLoops(int count, LoopType type = LoopType::Restart);
  // The end value becomes an offset from the start value read when the tween starts.
  Tween& setRelative(bool relative = true);
  // Seconds (on the tween's own clock) before it starts.
  Tween& setDelay(float seconds);
  // true: run on real time, ignoring the time scale.
  Tween& setUpdate(bool ignoreTimeScale);
  // Dies with `o` and waits while `o` is inactive; survives scene loads if `o` is kept.
  Tween& setLink(Object& o);
  // The object or component the tween writes; set by the transform and body tweens.
  Tween& setTarget(Object& o);
  Tween& setTarget(Component& c);
  Tween& setId(std::string id);

  // Callbacks run inside the scheduler's update. They may make, kill and complete tweens and
  // destroy objects. onUpdate: after every write. onKill: when the tween ends by completing
  // or by kill(), after onComplete.
  Tween& onStart(std::function<void()> fn);
  Tween& onUpdate(std::function<void()> fn);
  Tween& onComplete(std::function<void()> fn);
  Tween& onKill(std::function<void()> fn);

  // complete=false: stops where it is, writing nothing more and skipping onComplete.
  // complete=true: writes the end value and completes; an endless tween completes at the end
  // of its current loop. A tween whose target is gone just ends.
  void kill(bool complete = false);
  void pause() { paused_ = true; }
  void play() { paused_ = false; }

  // Not ended (ended: completed, killed or dropped).
  bool isActive() const { return !ended_; }
  bool isPlaying() const { return !ended_ && !paused_; }
  bool isComplete() const { return completed_; }
  bool started() const { return started_; }
  // Seconds of one loop, without the delay.
  float duration() const { return duration_; }
  float delay() const { return delay_; }
  int loops() const { return loops_; }
  // Seconds on the tween's own clock, the delay included.
  float elapsed() const { return time_; }
  const std::string& id() const { return id_; }
  Ease ease() const { return ease_; }

 protected:
  Tween(Tweens& owner, float duration);
  // Reads the start values; runs once, when the delay has run out.
  virtual void begin() {}
  // Writes the state at `active` seconds past the delay (within [0, loops * duration]).
  virtual void seek(float active, bool silent) = 0;
  // Runs when the tween reaches its end, before onComplete.
  virtual void reachedEnd(bool silent) { (void)silent; }

  // Loop index and position in that loop for `active` seconds past the delay.
  std::pair<int, float> split(float active) const;
  // Eased progress of one loop (0..1 for most curves) for position `pos`; yoyo loops mirrored.
  float progress(int loop, float pos) const;
  bool forwardLoop(int loop) const { return loopType_ == LoopType::Restart || loop % 2 == 0; }
  float totalSpan() const;

  struct Binding {
    Ref<Object> object;
    Ref<Component> component;
    bool bound = false;
    bool hasComponent = false;
    bool alive() const;
    bool active() const;
    bool kept() const;
  };
  bool bindingsAlive() const { return target_.alive() && link_.alive(); }
  bool bindingsActive() const { return target_.active() && link_.active(); }
  bool kept() const;

  // Moves the tween's clock to `t` (delay included) and writes the state there. Silent moves
  // (rewinds inside sequences) write values but run no callbacks.
  void gotoTime(float t, bool silent);
  // Ends without callbacks.
  void drop() { ended_ = true; }
  bool relative() const { return relative_; }

  Tweens* owner_;
  Sequence* parent_ = nullptr;
  Ease ease_ = kDefaultEase;
  float flashes_ = kDefaultFlashes;
  float duration_ = 0;

 private:
  friend class Tweens;
  friend class Sequence;
  friend class TweenHandle;
  friend struct BookkeepingTestAccess;

  Binding target_, link_;
  std::string id_;
  std::function<void()> onStart_, onUpdate_, onComplete_, onKill_;
  float delay_ = 0;
  float time_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  bool relative_ = false;
  bool realTime_ = false;
  bool started_ = false;
  bool completed_ = false;
  bool ended_ = false;
  bool paused_ = false;
  bool entered_ = false;  // seen by the scheduler's update; too late to join a sequence
};

// A weak handle to a tween; empty once the tween has ended.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tween& t) : ptr_(&t), token_(t.aliveToken()) {}  // NOLINT: implicit on purpose
  Tween* get() const { return token_.expired() || ptr_->ended_ ? nullptr : ptr_; }
  Tween* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool valid() const { return get() != nullptr; }
  bool isPlaying() const { return valid() && ptr_->isPlaying(); }
  void kill(bool complete = false) {
    if (Tween* t = get()) t->kill(complete);
  }
  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

 private:
  Tween* ptr_ = nullptr;
  std::weak_ptr<void> token_;
};

// Tweens laid on one timeline. Steps may overlap; each is placed at a start time:
//   append   after everything so far          join     with the last placed tween
//   insert   at a given time                  prepend  before everything (shifts the rest)
// A tween can join a sequence only on the frame it was made, before the scheduler has seen it,
// and only while the sequence has not started; set its delay and loops first (an endless
// tween plays once inside a sequence). The sequence then owns it: it is no longer updated on
// its own. Default ease of a sequence: Linear (easing applies to the whole timeline).
class Sequence : public Tween {
 public:
  Sequence& append(Tween& t);
  Sequence& prepend(Tween& t);
  Sequence& join(Tween& t);
  Sequence& insert(float at, Tween& t);
  Sequence& appendInterval(float seconds);
  Sequence& prependInterval(float seconds);
  Sequence& appendCallback(std::function<void()> fn);
  Sequence& prependCallback(std::function<void()> fn);
  Sequence& insertCallback(float at, std::function<void()> fn);

 protected:
  void begin() override;
  void seek(float active, bool silent) override;

 private:
  friend class Tweens;
  explicit Sequence(Tweens& owner);
  // A tween or a callback, placed at `at` seconds on the timeline.
  struct Step {
    float at = 0;
    std::unique_ptr<Tween> tween;
    std::function<void()> call;
  };
  std::unique_ptr<Tween> take(Tween& t, const char* how);
  void place(float at, std::unique_ptr<Tween> t);
  void shift(float seconds);
  void enterLoop(bool forward);
  float eased(float visual) const;
  void playTo(float pos, bool silent);
  void moveSteps(float from, float to, bool silent);

  std::vector<Step> steps_;
  float lastPlaced_ = 0;
  int curLoop_ = 0;
  float playhead_ = -1;  // eased timeline position last written; -1 before the first write
};

class Tweens : public Subsystem {
 public:
  Tweens();
  ~Tweens() override;
  static Tweens* of(Engine& engine) { return engine.subsystem<Tweens>(); }

  // Value tweens through a getter and a setter; the value type (float, int, Vec3, Color)
  // follows the getter. Int tweens round to nearest.
  template <class Get, class Set, class E>
    requires std::is_invocable_v<Get&>
  Tween& to(Get&& get, Set&& set, E end, float duration) {
    using V = std::remove_cvref_t<std::invoke_result_t<Get&>>;
    static_assert(std::is_same_v<V, float> || std::is_same_v<V, int> || std::is_same_v<V, Vec3> ||
                      std::is_same_v<V, Color>,
                  "value tweens run on float, int, Vec3 or Color");
    return makeTo(std::function<V()>(std::forward<Get>(get)), std::function<void(V)>(std::forward<Set>(set)),
                  static_cast<V>(end), duration);
  }

  // Transform tweens: bound to the transform's object. World position unless "local".
  Tween& move(Transform& t, Vec3 end, float duration);
  Tween& moveX(Transform& t, float end, float duration);
  Tween& moveY(Transform& t, float end, float duration);
  Tween& moveZ(Transform& t, float end, float duration);
  Tween& localMove(Transform& t, Vec3 end, float duration);
  Tween& localMoveX(Transform& t, float end, float duration);
  Tween& localMoveY(Transform& t, float end, float duration);
  Tween& localMoveZ(Transform& t, float end, float duration);
  // Euler angles in degrees; world rotation / local rotation.
  Tween& rotate(Transform& t, Vec3 eulerEnd, float duration, RotateMode mode = RotateMode::Fast);
  Tween& localRotate(Transform& t, Vec3 eulerEnd, float duration, RotateMode mode = RotateMode::Fast);
  Tween& scale(Transform& t, Vec3 end, float duration);
  Tween& scale(Transform& t, float end, float duration);
  // Shakes the local position / scale / euler angles by up to `punch` and comes back exactly
  // to where it started. vibrato: swings per second; elasticity in [0, 1]: how far the back
  // swings go past the rest value (0: never).
  Tween& punchPosition(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1.f);
  Tween& punchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1.f);
  Tween& punchRotation(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1.f);

  // Physics moves of a body's position and rotation (x-y plane, rotation about z), bound to
  // the body. Defined with the physics module (body_tweens.cpp).
  Tween& moveBody(PhysicsBody& body, Vec3 end, float duration);
  Tween& rotateBody(PhysicsBody& body, Vec3 eulerEnd, float duration, RotateMode mode = RotateMode::Fast);

  // Runs `fn` after `delay` seconds (real seconds if ignoreTimeScale).
  Tween& delayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale = false);
  Sequence& sequence();

  // Each returns how many tweens it ended.
  int kill(std::string_view id, bool complete = false);
  int killTweensOf(const Object& o, bool complete = false);
  int killAll(bool complete = false);
  // Tweens not ended, sequence steps not included.
  int activeCount() const;

  void lateFrame(Engine& engine) override;
  void sceneUnloaded(Engine& engine) override;
  // Each tween once, owned by this scheduler; the ones seen by an update in the active list,
  // the ones made since in the pending list; each sequence step names its sequence.
  void validate(const Engine& engine, std::vector<std::string>& problems) const override;

 private:
  friend class Sequence;
  friend class Tween;
  Tween& makeTo(std::function<float()> get, std::function<void(float)> set, float end, float duration);
  Tween& makeTo(std::function<int()> get, std::function<void(int)> set, int end, float duration);
  Tween& makeTo(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
  Tween& makeTo(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
  Tween& adopt(std::unique_ptr<Tween> t);
  // Hands a tween made this frame over to a sequence; null if the scheduler has seen it.
  std::unique_ptr<Tween> release(Tween& t);
  Tween& punch(Transform& t, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 punch, float duration,
               int vibrato, float elasticity);
  Tween& rotation(Transform& t, bool local, Vec3 eulerEnd, float duration, RotateMode mode);
  Tween& rotationTween(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 eulerEnd, float duration,
                       RotateMode mode);
  Tween& axisMove(Transform& t, int axis, bool local, float end, float duration);
  int killMatching(const std::function<bool(const Tween&)>& match, bool nested, bool complete);

  std::vector<std::unique_ptr<Tween>> active_;
  std::vector<std::unique_ptr<Tween>> pending_;  // made since the last update
};

}  // namespace eng
