/*
 * Creates tweens and advances them once per update. The factories put new tweens in a pending
 * list; lateFrame moves them to the active list and steps them through gotoTime, which calls begin
 * once, then seek, then reachedEnd at the end of the span. A Sequence takes tweens out of the
 * pending list, owns them and drives them through the same gotoTime, so they must be added before
 * either side has been picked up by an update. Ending a tween only marks it; lateFrame frees
 * marked ones after its loop, so pointers stay valid while callbacks run.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace eng {

namespace {

// The add overloads turn a relative setting into an end value. Colours are summed per channel,
// alpha included, without clamping.
float add(float a, float b) { return a + b; }
int add(int a, int b) { return a + b; }
Vec3 add(Vec3 a, Vec3 b) { return a + b; }
Color add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

// k is the eased progress; curves that overshoot take values past the ends.
float mix(float a, float b, float k) { return a + (b - a) * k; }
// Worked in double so that b - a cannot overflow int and large values keep their digits. Halves
// round away from zero: from 0 to 5 at k = 0.5 gives 3.
int mix(int a, int b, float k) {
  return static_cast<int>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * k));
}
Vec3 mix(Vec3 a, Vec3 b, float k) { return lerpUnclamped(a, b, k); }
Color mix(Color a, Color b, float k) {
  return {mix(a.r, b.r, k), mix(a.g, b.g, k), mix(a.b, b.b, k), mix(a.a, b.a, k)};
}

// Turns each angle of `end` so that it lies at most 180 degrees from `start`.
Vec3 shortWay(Vec3 start, Vec3 end) {
  // From 350 to 10 the difference is -340, which remainder turns into 20, so the end becomes 370
  // and the turn goes 20 degrees forward instead of 340 back.
  auto one = [](float s, float e) {
    float d = std::remainder(e - s, 360.f);  // in [-180, 180]
    return s + d;
  };
  return {one(start.x, end.x), one(start.y, end.y), one(start.z, end.z)};
}

// Moves one value from where it is when the tween starts to its end setting. The getter is read in
// begin, not at creation, so a tween placed after another in a sequence picks up where that one
// left the value.
template <class T>
class ValueTween final : public Tween {
 public:
  ValueTween(Tweens& owner, std::function<T()> get, std::function<void(T)> set, T end, float duration)
      : Tween(owner, duration), get_(std::move(get)), set_(std::move(set)), endSetting_(end) {}
  // Adjusts an absolute end value once the start is known (short-way rotation).
  std::function<T(T start, T end)> resolveEnd;

 protected:
  void begin() override {
    start_ = get_ ? get_() : T{};
    // A relative end is an offset from the start just read. resolveEnd is skipped for it, so a
    // relative turn of 720 degrees keeps both full turns.
    end_ = relative() ? add(start_, endSetting_) : endSetting_;
    if (resolveEnd && !relative()) end_ = resolveEnd(start_, end_);
  }
  // The value depends only on the position, not on the previous write, so seeking backwards or
  // jumping ahead needs no extra state.
  void seek(float active, bool) override {
    auto [loop, pos] = split(active);
    if (set_) set_(mix(start_, end_, progress(loop, pos)));
  }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T endSetting_;
  T start_{}, end_{};
};

// Adds a fading swing to the value read at the start and ends back on that value. Both functions
// are called without a check, so they must not be empty.
class PunchTween final : public Tween {
 public:
  // The swing count is vibrato times duration, rounded and at least 1: vibrato 10 over 0.5 seconds
  // gives 5 half waves. A whole number makes the sine end at a zero crossing.
  PunchTween(Tweens& owner, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 punch, float duration,
             int vibrato, float elasticity)
      : Tween(owner, duration), get_(std::move(get)), set_(std::move(set)), punch_(punch),
        swings_(std::max(1.f, std::round(static_cast<float>(std::max(vibrato, 1)) * duration))),
        elasticity_(std::clamp(elasticity, 0.f, 1.f)) {}

 protected:
  void begin() override { start_ = get_(); }
  void seek(float active, bool) override {
    auto [loop, pos] = split(active);
    set_(start_ + punch_ * shape(progress(loop, pos)));
  }

 private:
  // Swings that shrink to nothing: exactly 0 at both ends.
  float shape(float u) const {
    // Also catches eased progress outside 0 to 1, where the factor 1 - u would grow past 1 or turn
    // negative.
    if (u <= 0.f || u >= 1.f) return 0.f;
    // Half waves alternate sides, and elasticity scales the ones against the punch; 0 removes
    // them. With 5 swings, u = 0.3 and elasticity 0.5 the sine is -1, halved to -0.5, then faded
    // by 0.7 to -0.35.
    float s = fmath::sin(kPi * swings_ * u);
    if (s < 0.f) s *= elasticity_;
    return s * (1.f - u);
  }
  std::function<Vec3()> get_;
  std::function<void(Vec3)> set_;
  Vec3 punch_, start_{};
  float swings_, elasticity_;
};

// A tween without duration whose span is just its delay. The call hangs on reachedEnd, so it is
// made when the delay has run out and is skipped when a sequence moves silently.
class CallTween final : public Tween {
 public:
  CallTween(Tweens& owner, std::function<void()> fn) : Tween(owner, 0.f), fn_(std::move(fn)) {}

 protected:
  void seek(float, bool) override {}
  void reachedEnd(bool silent) override {
    if (!silent && fn_) {
      auto fn = fn_;  // the call may kill this tween
      fn();
    }
  }

 private:
  std::function<void()> fn_;
};

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// ---------------------------------------------------------------- Tween

Tween::Tween(Tweens& owner, float duration) : owner_(&owner), duration_(std::max(0.f, duration)) {}

Tween::~Tween() = default;

// Leaves the flash count as it was, so a count set earlier still applies if a flash curve is
// chosen here.
Tween& Tween::setEase(Ease e) {
  ease_ = e;
  return *this;
}
Tween& Tween::setEase(Ease e, float flashes) {
  ease_ = e;
  flashes_ = flashes;
  return *this;
}
// Any negative count is stored as -1, meaning endless; 0 counts as one loop.
Tween& Tween::setLoops(int count, LoopType type) {
  loops_ = count < 0 ? -1 : std::max(count, 1);
  loopType_ = type;
  return *this;
}
Tween& Tween::setRelative(bool relative) {
  relative_ = relative;
  return *this;
}
// The delay is waited out once, before the first loop; it is not repeated between loops.
Tween& Tween::setDelay(float seconds) {
  delay_ = std::max(0.f, seconds);
  return *this;
}
Tween& Tween::setUpdate(bool ignoreTimeScale) {
  realTime_ = ignoreTimeScale;
  return *this;
}
Tween& Tween::setLink(Object& o) {
  link_ = {Ref<Object>(&o), {}, true, false};
  return *this;
}
Tween& Tween::setTarget(Object& o) {
  target_ = {Ref<Object>(&o), {}, true, false};
  return *this;
}
// Keeps both the component and its object: the binding dies with either one, while the active
// state is read from the object.
Tween& Tween::setTarget(Component& c) {
  target_ = {Ref<Object>(&c.object()), Ref<Component>(&c), true, true};
  return *this;
}
Tween& Tween::setId(std::string id) {
  id_ = std::move(id);
  return *this;
}
Tween& Tween::onStart(std::function<void()> fn) {
  onStart_ = std::move(fn);
  return *this;
}
Tween& Tween::onUpdate(std::function<void()> fn) {
  onUpdate_ = std::move(fn);
  return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
  onComplete_ = std::move(fn);
  return *this;
}
Tween& Tween::onKill(std::function<void()> fn) {
  onKill_ = std::move(fn);
  return *this;
}

// An unbound tween counts as alive, so it runs without any target. A bound one dies as soon as its
// object or component is marked for destruction, before the memory is gone, which is what lets
// setters hold raw pointers.
bool Tween::Binding::alive() const {
  if (!bound) return true;
  Object* o = object.get();
  if (!o || o->destroyed()) return false;
  if (hasComponent) {
    Component* c = component.get();
    if (!c || c->destroyMarked()) return false;
  }
  return true;
}

// Separate from alive: an inactive object holds the tween where it is, while a dead one ends it.
bool Tween::Binding::active() const {
  if (!bound) return true;
  Object* o = object.get();
  return o && o->activeInHierarchy();
}

bool Tween::Binding::kept() const { return bound && alive() && object->keptAcrossLoads(); }

bool Tween::kept() const { return target_.kept() || link_.kept(); }

// Delay 0.5, duration 2 and 3 loops give 6.5. Endless loops give infinity, except with zero
// duration, where the span is only the delay.
float Tween::totalSpan() const {
  if (loops_ < 0 && duration_ > 0.f) return kInf;
  return delay_ + duration_ * static_cast<float>(std::max(loops_, 1));
}

// Maps time after the delay to a loop index and a position in it. With duration 2 and 3 loops, 5
// gives loop 2 at position 1. An inner boundary belongs to the next loop, so 2 gives loop 1 at 0,
// but the final 6 stays in loop 2 at position 2 rather than opening a fourth.
std::pair<int, float> Tween::split(float active) const {
  if (duration_ <= 0.f) return {0, 0.f};
  if (loops_ > 0 && active >= duration_ * static_cast<float>(loops_)) return {loops_ - 1, duration_};
  float whole = std::floor(active / duration_);
  int loop = static_cast<int>(whole);
  float pos = std::clamp(active - whole * duration_, 0.f, duration_);
  // Covers division rounding up to the loop count when active is still just under the end.
  if (loops_ > 0 && loop >= loops_) return {loops_ - 1, duration_};
  return {loop, pos};
}

float Tween::progress(int loop, float pos) const {
  float u = duration_ > 0.f ? pos / duration_ : 1.f;  // zero duration: straight to the end
  // Mirrored before easing, so the way back retraces the same curve: position 0.5 of duration 2 on
  // a backward loop gives u = 0.75.
  if (!forwardLoop(loop)) u = 1.f - u;
  return evaluateEase(ease_, u, flashes_);
}

// Moves to an absolute time, delay included, in either direction. The order is fixed: begin and
// onStart once, then seek, onUpdate, and at the end reachedEnd and onComplete. A silent move still
// writes values but makes none of these callbacks. ended_ is tested after the calls because a
// callback may kill this tween.
void Tween::gotoTime(float t, bool silent) {
  const float span = totalSpan();
  t = std::clamp(t, 0.f, span);
  // Stored even during the delay, since lateFrame adds the frame time to it; otherwise the delay
  // would not run down.
  time_ = t;
  if (!started_) {
    if (t < delay_) return;
    started_ = true;
    begin();
    if (!silent && onStart_) {
      // Called through a copy, here and below, so that a callback which replaces its own handler
      // does not destroy the function being run.
      auto fn = onStart_;
      fn();
      if (ended_) return;
    }
  }
  seek(std::max(0.f, t - delay_), silent);
  if (ended_) return;
  if (!silent && onUpdate_) {
    auto fn = onUpdate_;
    fn();
    if (ended_) return;
  }
  bool atEnd = std::isfinite(span) && t >= span;
  if (!atEnd) {
    // Moving back before the end re-arms completion, so a step in a looping sequence can complete
    // again on the next pass.
    completed_ = false;
    return;
  }
  if (completed_) return;
  completed_ = true;
  reachedEnd(silent);
  if (ended_) return;
  if (!silent && onComplete_) {
    auto fn = onComplete_;
    fn();
  }
}

// With complete, the tween first jumps to its end with callbacks, provided its bindings are alive.
// ended_ is set before onKill, so a kill from inside that callback returns at once.
void Tween::kill(bool complete) {
  if (ended_) return;
  if (complete && bindingsAlive()) {
    // An endless tween has no end to jump to, so it is cut off after the current loop: with no
    // delay, duration 2 and time 5, split gives loop 2, loops_ becomes 3 and the jump goes to 6.
    if (loops_ < 0) loops_ = split(std::max(0.f, time_ - delay_)).first + 1;
    gotoTime(totalSpan(), false);
    if (ended_) return;  // a callback ended it
  }
  ended_ = true;
  if (onKill_) {
    auto fn = onKill_;
    fn();
  }
}

// ---------------------------------------------------------------- Sequence

Sequence::Sequence(Tweens& owner) : Tween(owner, 0.f) { ease_ = Ease::Linear; }

// Moves a tween's ownership from the scheduler to this sequence, so lateFrame no longer advances
// it by itself. On refusal it returns null and the tween stays with whoever had it.
std::unique_ptr<Tween> Sequence::take(Tween& t, const char* how) {
  // The steps are sorted once at the start and the playhead relies on that order, so the list is
  // closed from then on.
  if (started() || entered_) {
    Log::error(std::string("Sequence ") + how + ": the sequence has already started", id());
    return nullptr;
  }
  if (&t == this || t.parent_ || t.owner_ != owner_) {
    Log::error(std::string("Sequence ") + how + ": the tween belongs to another sequence or scheduler", id());
    return nullptr;
  }
  // Only pending tweens can be released; one that an update has already moved to the active list
  // gives null.
  auto p = owner_->release(t);
  if (!p) {
    Log::error(std::string("Sequence ") + how + ": the tween has already started on its own", t.id());
    return nullptr;
  }
  // An endless step would make the sequence's own duration infinite.
  if (p->loops_ < 0) {
    Log::warning(std::string("Sequence ") + how + ": an endless tween plays once inside a sequence", t.id());
    p->loops_ = 1;
  }
  p->parent_ = this;
  return p;
}

// The length grows only when the step ends later: in a sequence of 3, a step at 1 with span 1
// leaves 3, one at 2.5 makes it 3.5. The span is read now, so set a step's delay and loops before
// adding it.
void Sequence::place(float at, std::unique_ptr<Tween> t) {
  float end = at + t->totalSpan();
  steps_.push_back({at, std::move(t), {}});
  duration_ = std::max(duration_, end);
}

void Sequence::shift(float seconds) {
  for (auto& s : steps_) s.at += seconds;
  lastPlaced_ += seconds;
  duration_ += seconds;
}

// lastPlaced_ remembers where this step starts, so a following join runs alongside it.
Sequence& Sequence::append(Tween& t) {
  if (auto p = take(t, "append")) {
    lastPlaced_ = duration_;
    place(duration_, std::move(p));
  }
  return *this;
}

// Existing steps move back by the new one's span, delay and loops included, before it takes time
// 0.
Sequence& Sequence::prepend(Tween& t) {
  if (auto p = take(t, "prepend")) {
    shift(p->totalSpan());
    lastPlaced_ = 0;
    place(0, std::move(p));
  }
  return *this;
}

// Starts together with the tween placed last. Callbacks leave that place unchanged, and so does an
// appended interval; a prepended interval shifts it along with the steps.
Sequence& Sequence::join(Tween& t) {
  if (auto p = take(t, "join")) place(lastPlaced_, std::move(p));
  return *this;
}

Sequence& Sequence::insert(float at, Tween& t) {
  if (auto p = take(t, "insert")) {
    lastPlaced_ = std::max(0.f, at);
    place(lastPlaced_, std::move(p));
  }
  return *this;
}

// A gap is only extra length without a step, so the next append starts after it.
Sequence& Sequence::appendInterval(float seconds) {
  if (started() || entered_)
    Log::error("Sequence appendInterval: the sequence has already started", id());
  else
    duration_ += std::max(0.f, seconds);
  return *this;
}

Sequence& Sequence::prependInterval(float seconds) {
  if (started() || entered_)
    Log::error("Sequence prependInterval: the sequence has already started", id());
  else
    shift(std::max(0.f, seconds));
  return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) { return insertCallback(duration_, std::move(fn)); }

Sequence& Sequence::prependCallback(std::function<void()> fn) { return insertCallback(0.f, std::move(fn)); }

// A callback takes up no time. One placed past the end stretches the sequence to its own time, so
// that the playhead can reach it.
Sequence& Sequence::insertCallback(float at, std::function<void()> fn) {
  if (started() || entered_) {
    Log::error("Sequence callback: the sequence has already started", id());
    return *this;
  }
  at = std::max(0.f, at);
  steps_.push_back({at, nullptr, std::move(fn)});
  duration_ = std::max(duration_, at);
  return *this;
}

// moveSteps walks the list in order going forward and in reverse going back, which matches time
// order only if it is sorted.
void Sequence::begin() {
  // Equal start times keep the order they were placed in.
  std::stable_sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
}

// Eases the time of the whole sequence, not the values of its steps. A curve that overshoots
// yields times below 0 or past the duration; runStep clamps them for each tween.
float Sequence::eased(float visual) const {
  if (duration_ <= 0.f) return 0.f;
  return evaluateEase(ease_, visual / duration_, flashes_) * duration_;
}

// Carries the steps from one playhead time to another. A callback fires for times in (from, to]
// going forward and [to, from) going back, so two moves that meet at its time fire it once: with a
// callback at 1, the move 0 to 1 fires it and 1 to 2 does not.
void Sequence::moveSteps(float from, float to, bool silent) {
  auto runStep = [&](Step& s) {
    Tween* c = s.tween.get();
    if (c->ended_) return;
    if (!c->bindingsAlive()) {
      c->drop();
      return;
    }
    // A step is left untouched until the playhead reaches it, so it reads its start value after
    // earlier steps have written theirs.
    if (!c->started_ && to < s.at) return;
    // A held step does not hold the sequence. Its local time comes from the playhead, so when
    // released it jumps to where it would have been.
    if (c->paused_ || !c->bindingsActive()) return;
    // A long move lands exactly on a step's end: at 1 with span 2, moving to 5 gives 2.
    float local = std::clamp(to - s.at, 0.f, c->totalSpan());
    if (c->started_ && local == c->time_) return;  // nothing changes: no rewrite, no callbacks
    c->gotoTime(local, silent);
  };
  if (to >= from) {
    for (auto& s : steps_) {
      if (s.call) {
        if (!silent && s.at > from && s.at <= to) {
          auto fn = s.call;
          fn();
        }
      } else {
        runStep(s);
      }
      if (ended_) return;
    }
  } else {
    // Going back in reverse order lets the earliest step write last, so when several steps drive
    // one value it ends on the earliest one's.
    for (size_t i = steps_.size(); i-- > 0;) {
      Step& s = steps_[i];
      if (s.call) {
        if (!silent && s.at >= to && s.at < from) {
          auto fn = s.call;
          fn();
        }
      } else if (s.tween->started_) {
        runStep(s);
      }
      if (ended_) return;
    }
  }
}

// On a backward loop the position is mirrored: 0.5 in a duration of 3 is time 2.5. The playhead is
// kept in eased time, the same scale as the steps' start times.
void Sequence::playTo(float pos, bool silent) {
  float visual = forwardLoop(curLoop_) ? pos : duration_ - pos;
  float e = eased(visual);
  moveSteps(playhead_, e, silent);
  playhead_ = e;
}

// Prepares the steps for a restarting loop. The jump is silent, so the rewind itself does not fire
// callbacks.
void Sequence::enterLoop(bool forward) {
  if (loopType_ != LoopType::Restart) return;  // yoyo turns around where it is
  if (forward) {
    // Rewind every step to its start, then play again from before time 0.
    moveSteps(playhead_, 0.f, true);
    // Below 0 because forward moves exclude their starting time; from 0, callbacks placed at 0
    // would not fire again.
    playhead_ = -1.f;
  } else {
    moveSteps(playhead_, eased(duration_), true);
    playhead_ = eased(duration_);
  }
}

// Plays crossed loops to their boundary one at a time, so a long frame does not lose their
// callbacks. With duration 1, going from loop 0 to time 2.3 finishes loop 0, plays loop 1 whole
// and then moves to 0.3 in loop 2.
void Sequence::seek(float active, bool silent) {
  auto [loop, pos] = split(active);
  while (curLoop_ < loop) {
    playTo(duration_, silent);
    if (ended_) return;
    ++curLoop_;
    enterLoop(true);
  }
  while (curLoop_ > loop) {
    playTo(0.f, silent);
    if (ended_) return;
    --curLoop_;
    enterLoop(false);
  }
  playTo(pos, silent);
}

// ---------------------------------------------------------------- Tweens

Tweens::Tweens() = default;
Tweens::~Tweens() = default;

// The reference outlives moves between the lists, as only the pointer moves. It ends when an
// update frees the tween or the scheduler is destroyed.
Tween& Tweens::adopt(std::unique_ptr<Tween> t) {
  Tween& ref = *t;
  pending_.push_back(std::move(t));
  return ref;
}

std::unique_ptr<Tween> Tweens::release(Tween& t) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it)
    if (it->get() == &t) {
      auto p = std::move(*it);
      pending_.erase(it);
      return p;
    }
  return nullptr;
}

Tween& Tweens::makeTo(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  return adopt(std::make_unique<ValueTween<float>>(*this, std::move(get), std::move(set), end, duration));
}
Tween& Tweens::makeTo(std::function<int()> get, std::function<void(int)> set, int end, float duration) {
  return adopt(std::make_unique<ValueTween<int>>(*this, std::move(get), std::move(set), end, duration));
}
Tween& Tweens::makeTo(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration) {
  return adopt(std::make_unique<ValueTween<Vec3>>(*this, std::move(get), std::move(set), end, duration));
}
Tween& Tweens::makeTo(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
  return adopt(std::make_unique<ValueTween<Color>>(*this, std::move(get), std::move(set), end, duration));
}

// The lambdas below hold raw transform pointers: they only run while the target is alive.
Tween& Tweens::move(Transform& t, Vec3 end, float duration) {
  Transform* tr = &t;
  return makeTo(std::function<Vec3()>([tr] { return tr->position(); }), [tr](Vec3 v) { tr->setPosition(v); }, end,
                duration)
      .setTarget(t.object());
}

namespace {
// Returns a reference into the caller's vector so that one axis can be overwritten in place; any
// index but 0 and 1 means z.
float& axisOf(Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
}  // namespace

Tween& Tweens::axisMove(Transform& t, int axis, bool local, float end, float duration) {
  Transform* tr = &t;
  auto read = [tr, local] { return local ? tr->localPosition() : tr->position(); };
  return makeTo(std::function<float()>([read, axis] {
                  Vec3 p = read();
                  return axisOf(p, axis);
                }),
                [tr, read, axis, local](float v) {
                  // The position is read again at each write and only one axis replaced, so moveX
                  // and moveY can run on the same transform without undoing each other.
                  Vec3 p = read();
                  axisOf(p, axis) = v;
                  if (local)
                    tr->setLocalPosition(p);
                  else
                    tr->setPosition(p);
                },
                end, duration)
      .setTarget(t.object());
}

Tween& Tweens::moveX(Transform& t, float end, float d) { return axisMove(t, 0, false, end, d); }
Tween& Tweens::moveY(Transform& t, float end, float d) { return axisMove(t, 1, false, end, d); }
Tween& Tweens::moveZ(Transform& t, float end, float d) { return axisMove(t, 2, false, end, d); }
Tween& Tweens::localMoveX(Transform& t, float end, float d) { return axisMove(t, 0, true, end, d); }
Tween& Tweens::localMoveY(Transform& t, float end, float d) { return axisMove(t, 1, true, end, d); }
Tween& Tweens::localMoveZ(Transform& t, float end, float d) { return axisMove(t, 2, true, end, d); }

Tween& Tweens::localMove(Transform& t, Vec3 end, float duration) {
  Transform* tr = &t;
  return makeTo(std::function<Vec3()>([tr] { return tr->localPosition(); }),
                [tr](Vec3 v) { tr->setLocalPosition(v); }, end, duration)
      .setTarget(t.object());
}

Tween& Tweens::rotationTween(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 eulerEnd,
                             float duration, RotateMode mode) {
  // Built here rather than through makeTo because resolveEnd belongs to ValueTween, and adopt
  // hands back only a Tween&. Modes other than Fast keep the end angles as given, so they can turn
  // further than half a circle.
  auto tw = std::make_unique<ValueTween<Vec3>>(*this, std::move(get), std::move(set), eulerEnd, duration);
  if (mode == RotateMode::Fast) tw->resolveEnd = shortWay;
  return adopt(std::move(tw));
}

Tween& Tweens::rotation(Transform& t, bool local, Vec3 eulerEnd, float duration, RotateMode mode) {
  Transform* tr = &t;
  return rotationTween([tr, local] { return local ? tr->localEulerAngles() : tr->eulerAngles(); },
                       [tr, local](Vec3 v) {
                         if (local)
                           tr->setLocalEulerAngles(v);
                         else
                           tr->setEulerAngles(v);
                       },
                       eulerEnd, duration, mode)
      .setTarget(t.object());
}

Tween& Tweens::rotate(Transform& t, Vec3 eulerEnd, float duration, RotateMode mode) {
  return rotation(t, false, eulerEnd, duration, mode);
}

Tween& Tweens::localRotate(Transform& t, Vec3 eulerEnd, float duration, RotateMode mode) {
  return rotation(t, true, eulerEnd, duration, mode);
}

Tween& Tweens::scale(Transform& t, Vec3 end, float duration) {
  Transform* tr = &t;
  return makeTo(std::function<Vec3()>([tr] { return tr->localScale(); }), [tr](Vec3 v) { tr->setLocalScale(v); },
                end, duration)
      .setTarget(t.object());
}

Tween& Tweens::scale(Transform& t, float end, float duration) { return scale(t, Vec3{end, end, end}, duration); }

Tween& Tweens::punch(Transform& t, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 punch,
                     float duration, int vibrato, float elasticity) {
  return adopt(std::make_unique<PunchTween>(*this, std::move(get), std::move(set), punch, duration, vibrato,
                                            elasticity))
      .setTarget(t.object());
}

Tween& Tweens::punchPosition(Transform& t, Vec3 p, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  return punch(
      t, [tr] { return tr->localPosition(); }, [tr](Vec3 v) { tr->setLocalPosition(v); }, p, duration, vibrato,
      elasticity);
}

Tween& Tweens::punchScale(Transform& t, Vec3 p, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  return punch(
      t, [tr] { return tr->localScale(); }, [tr](Vec3 v) { tr->setLocalScale(v); }, p, duration, vibrato,
      elasticity);
}

Tween& Tweens::punchRotation(Transform& t, Vec3 p, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  return punch(
      t, [tr] { return tr->localEulerAngles(); }, [tr](Vec3 v) { tr->setLocalEulerAngles(v); }, p, duration,
      vibrato, elasticity);
}

// The call comes from an update at the earliest, even with a delay of 0, not from inside this
// function.
Tween& Tweens::delayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale) {
  return adopt(std::make_unique<CallTween>(*this, std::move(fn))).setDelay(delay).setUpdate(ignoreTimeScale);
}

// Goes into the pending list like other tweens, so a sequence can itself be added to another one
// before the next update.
Sequence& Tweens::sequence() {
  auto s = std::unique_ptr<Sequence>(new Sequence(*this));
  Sequence& ref = *s;
  pending_.push_back(std::move(s));
  return ref;
}

// Returns how many matches were still valid when their turn came; one that an earlier kill or its
// callbacks invalidated is skipped. With nested, steps inside sequences are searched too, at any
// depth.
int Tweens::killMatching(const std::function<bool(const Tween&)>& match, bool nested, bool complete) {
  // Handles first: killing runs callbacks, which may make or end other tweens.
  std::vector<TweenHandle> hits;
  auto collect = [&](auto& self, Tween& t) -> void {
    if (t.ended_) return;
    if (match(t)) hits.emplace_back(t);
    if (!nested) return;
    if (auto* s = dynamic_cast<Sequence*>(&t))
      for (auto& step : s->steps_)
        if (step.tween) self(self, *step.tween);
  };
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (t) collect(collect, *t);
  int n = 0;
  for (auto& h : hits)
    if (h.valid()) {
      h.kill(complete);
      ++n;
    }
  return n;
}

int Tweens::kill(std::string_view id, bool complete) {
  return killMatching([id](const Tween& t) { return t.id_ == id; }, true, complete);
}

// Matches on either binding, so a tween targeting one of the object's components is found as well.
int Tweens::killTweensOf(const Object& o, bool complete) {
  return killMatching(
      [&o](const Tween& t) { return t.target_.object.get() == &o || t.link_.object.get() == &o; }, true, complete);
}

// Steps are not searched: they advance only through their sequence, so ending that stops them.
int Tweens::killAll(bool complete) {
  return killMatching([](const Tween&) { return true; }, false, complete);
}

// A sequence counts as one, whatever number of steps it holds.
int Tweens::activeCount() const {
  int n = 0;
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (t && !t->ended_) ++n;
  return n;
}

void Tweens::lateFrame(Engine& engine) {
  const float scaled = engine.time().delta();
  const float real = engine.time().unscaledDelta();
  // Tweens made from here on (in callbacks) wait for the next update.
  for (auto& p : pending_)
    if (p && !p->ended_) {
      // From here on a sequence accepts no more steps, even if a delay keeps it from starting.
      p->entered_ = true;
      active_.push_back(std::move(p));
    }
  pending_.clear();
  // Tweens made in callbacks go to the pending list and nothing is erased inside the loop, so t
  // stays valid across them.
  for (size_t i = 0; i < active_.size(); ++i) {
    Tween* t = active_[i].get();
    if (t->ended_) continue;
    if (!t->bindingsAlive()) {
      t->drop();
      continue;
    }
    // Skipped without adding time, so the tween later resumes from the same point.
    if (t->paused_ || !t->bindingsActive()) continue;
    t->gotoTime(t->time_ + (t->realTime_ ? real : scaled), false);
    // Finishing is turned into ending here and not in gotoTime, because a completed step of a
    // sequence must stay usable for rewinds and further loops. onKill therefore also runs after a
    // normal finish.
    if (!t->ended_ && t->completed_) {
      t->ended_ = true;
      if (t->onKill_) {
        auto fn = t->onKill_;
        fn();
      }
    }
  }
  active_.erase(std::remove_if(active_.begin(), active_.end(), [](auto& t) { return t->ended_; }), active_.end());
}

// Reports broken bookkeeping without changing anything: a tween sits in one place only, names this
// scheduler and its actual parent, and at top level has entered_ set exactly when it is in the
// active list.
void Tweens::validate(const Engine&, std::vector<std::string>& problems) const {
  std::unordered_set<const Tween*> seen;
  auto check = [&](auto& self, const Tween* t, const Sequence* parent, bool entered) -> void {
    if (!t) {
      problems.push_back("tweens: an empty place in a tween list");
      return;
    }
    const std::string who = "tweens: tween '" + t->id_ + "'";
    if (!seen.insert(t).second) problems.push_back(who + " is listed twice");
    if (t->owner_ != this) problems.push_back(who + " belongs to another scheduler");
    if (t->parent_ != parent) problems.push_back(who + (parent ? " is a step that names another sequence" : " is listed but names a sequence"));
    if (!parent && t->entered_ != entered)
      problems.push_back(who + (entered ? " is active but was never seen by an update" : " is pending but was seen by an update"));
    if (auto* s = dynamic_cast<const Sequence*>(t))
      for (const auto& step : s->steps_)
        if (step.tween) self(self, step.tween.get(), s, entered);
  };
  for (const auto& t : active_) check(check, t.get(), nullptr, true);
  for (const auto& t : pending_) check(check, t.get(), nullptr, false);
}

// A tween stays if its target or its link is kept across loads. One without any binding is
// dropped, since kept requires a bound object.
void Tweens::sceneUnloaded(Engine&) {
  // Only marks: code may still hold a Tween& made this frame. The next update frees them.
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (t && !t->ended_ && !t->kept()) t->drop();
}

}  // namespace eng
