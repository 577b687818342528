/*
 * Simulates a particle emitter on the CPU and turns its living particles into one draw item. Each
 * frame simulate first moves and retires old particles, then advances the emission clock, which
 * calls emit for however many are due. Starting, stopping and the natural end of a cycle only
 * change flags that simulate and isPlaying read, so particles already out can outlive the
 * emission. Positions are stored in world or local space depending on simulateInWorldSpace, and
 * particleWorld hides the difference from bounds and drawing.
 */
#include "engine/anim/particles.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace eng {

namespace {
constexpr float kGravity = 9.81f;
constexpr int kDotSides = 8;

Color mulColor(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

// Does nothing while already emitting, so a running cycle is not restarted. The burst is not
// counted in emittedInCycle_, so it comes on top of the rate.
void ParticleSystem::play() {
  if (emitting_) return;
  emitting_ = true;
  endedNaturally_ = false;
  time_ = 0;
  emittedInCycle_ = 0;
  if (burstCount > 0) emit(burstCount);
}

void ParticleSystem::stop(bool clear) {
  emitting_ = false;
  endedNaturally_ = false;
  if (clear) particles_.clear();
}

// After a natural end this stays true until the last particle dies; after stop it is false at
// once, even if particles were left to fade.
bool ParticleSystem::isPlaying() const { return emitting_ || (endedNaturally_ && !particles_.empty()); }

void ParticleSystem::emit(int n) {
  if (n <= 0 || !object().activeInHierarchy()) return;
  Random& rnd = engine().random();
  const Transform& t = transform();
  Quat rot = t.rotation();
  // Room for the whole burst at once (an effect bursts as it is made: one allocation, not one
  // per doubling).
  const int fits = std::clamp(maxParticles - static_cast<int>(particles_.size()), 0, n);
  const size_t room = particles_.size() + static_cast<size_t>(fits);
  // Growing to at least double keeps a steady trickle from reallocating on every call: at capacity
  // 10, needing 11 reserves 20.
  if (particles_.capacity() < room) particles_.reserve(std::max(room, 2 * particles_.capacity()));
  for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    // The floor keeps the age / lifetime division in collectDraw away from zero.
    p.lifetime = std::max(0.001f, rnd.range(startLifetime.x, startLifetime.y));
    float speed = rnd.range(startSpeed.x, startSpeed.y);
    Vec3 local, dir;
    switch (shape) {
      case EmitShape::Circle: {
        float a = rnd.range(0.f, 2.f * kPi);
        // The square root spreads particles evenly over the disc's area; without it they would
        // crowd the centre. A draw of 0.25 lands at half the radius.
        float r = radius * std::sqrt(rnd.range(0.f, 1.f));
        dir = {fmath::cos(a), fmath::sin(a), 0};
        local = dir * r;
        break;
      }
      case EmitShape::Cone: {
        local = {rnd.range(-radius, radius), 0, 0};
        // Measured from straight up to either side, so an angle of 30 opens a 60 degree fan.
        float a = rnd.range(-angle, angle) * kDeg2Rad;
        dir = {fmath::sin(a), fmath::cos(a), 0};
        break;
      }
      case EmitShape::Box:
        local = {rnd.range(-boxSize.x * 0.5f, boxSize.x * 0.5f), rnd.range(-boxSize.y * 0.5f, boxSize.y * 0.5f), 0};
        dir = {0, 1, 0};
        break;
    }
    p.size = startSize;
    p.rotation = rnd.range(startRotation.x, startRotation.y);
    p.spin = rnd.range(rotationSpeed.x, rotationSpeed.y);
    p.color = startColor;
    if (!randomColors.empty()) {
      int k = rnd.range(0, static_cast<int>(randomColors.size()));
      p.color = mulColor(startColor, randomColors[static_cast<size_t>(k)]);
    }
    // World-space particles take the emitter's transform once, here, and ignore its later moves;
    // local ones keep following it.
    if (simulateInWorldSpace) {
      p.position = t.transformPoint(local);
      p.velocity = rot.rotate(dir) * speed;
    } else {
      p.position = local;
      p.velocity = dir * speed;
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0.f) return;
  Vec3 g{0, -kGravity * gravityModifier, 0};
  // Gravity points down in the world, so it is turned into the emitter's frame for velocities
  // stored there.
  if (!simulateInWorldSpace) g = transform().rotation().inverse().rotate(g);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  // Removing the dead before emitting frees their places under maxParticles.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!emitting_) return;
  float step = dt;
  // A step that crosses the cycle's end is split there. With duration 1, time_ 0.9 and dt 0.3, the
  // first pass uses 0.1 and a looping system spends the other 0.2 in the next cycle.
  while (step > 0.f && emitting_) {
    float remaining = std::max(0.f, duration - time_);
    bool hitsEnd = step >= remaining;
    time_ = hitsEnd ? duration : time_ + step;
    step = hitsEnd ? step - remaining : 0.f;
    // Counted from the cycle's start, so rate x duration particles come out exactly.
    int target = static_cast<int>(std::floor(emissionRate * time_ + 1e-4f));
    if (target > emittedInCycle_) {
      emit(target - emittedInCycle_);
      // Advances even when emit was held back by maxParticles, so refused particles are dropped
      // rather than owed.
      emittedInCycle_ = target;
    }
    if (hitsEnd) {
      // A looping cycle of zero length would never use up step, so it ends instead of spinning
      // forever.
      if (looping && duration > 0.f) {
        time_ = 0;
        emittedInCycle_ = 0;
        if (burstCount > 0) emit(burstCount);
      } else {
        emitting_ = false;
        endedNaturally_ = true;
      }
    }
  }
}

void ParticleSystem::onActivate() {
  if (playOnAwake) play();
}

void ParticleSystem::onDeactivate() { stop(true); }

void ParticleSystem::onFrame() { simulate(engine().time().delta()); }

Vec3 ParticleSystem::particleWorld(const Particle& p) const {
  return simulateInWorldSpace ? p.position : transform().transformPoint(p.position);
}

Color ParticleSystem::colorAt(float t) const {
  if (colorOverLifetime.empty()) return {};
  if (colorOverLifetime.size() == 1) return colorOverLifetime[0];
  float x = clamp01(t) * static_cast<float>(colorOverLifetime.size() - 1);
  // Capping the index leaves a next colour to blend with. Three colours at t 0.75 give x 1.5,
  // halfway from the second to the third; at t 1 the index stays 1 and the blend reaches the last.
  size_t i = std::min(static_cast<size_t>(x), colorOverLifetime.size() - 2);
  return Color::lerp(colorOverLifetime[i], colorOverLifetime[i + 1], x - static_cast<float>(i));
}

WorldRect ParticleSystem::worldBounds() const {
  if (particles_.empty()) {
    Vec2 c = transform().position().xy();
    return {c, c};
  }
  std::vector<Vec2> pts;
  pts.reserve(particles_.size() * 2);
  for (const Particle& p : particles_) {
    Vec2 c = particleWorld(p).xy();
    float h = p.size * 0.5f;
    pts.push_back({c.x - h, c.y - h});
    pts.push_back({c.x + h, c.y + h});
  }
  return WorldRect::around(pts);
}

void ParticleSystem::collectDraw(WorldDrawList& out) const {
  if (particles_.empty()) return;
  WorldDrawItem& item = out.add();
  item.texture = sprite.handle();
  item.quads = static_cast<bool>(sprite);
  item.textureSize = {startSize, startSize};
  item.sortingOrder = sortingOrder;
  item.z = transform().position().z;
  item.mask = maskInteraction;
  // Room in powers of two: the item's list is reused frame to frame (and passed round other
  // items by the sort), and an effect's particle count rises and falls.
  size_t need = particles_.size() * (!sprite ? kDotSides * 3 : 4);
  // Ten dots need 240 vertices and reserve 256.
  if (item.vertices.capacity() < need) item.vertices.reserve(std::bit_ceil(need));
  for (const Particle& p : particles_) {
    Vec2 c = particleWorld(p).xy();
    Color32 col = Color32::from(mulColor(p.color, colorAt(p.age / p.lifetime)));
    float h = p.size * 0.5f;
    float ca = fmath::cos(p.rotation * kDeg2Rad), sa = fmath::sin(p.rotation * kDeg2Rad);
    auto at = [&](float x, float y) { return Vec2{c.x + x * ca - y * sa, c.y + x * sa + y * ca}; };
    if (!sprite) {
      for (int k = 0; k < kDotSides; ++k) {
        float a0 = 2.f * kPi * static_cast<float>(k) / kDotSides, a1 = 2.f * kPi * static_cast<float>(k + 1) / kDotSides;
        item.vertices.push_back({c, col, {0.5f, 0.5f}});
        item.vertices.push_back({at(h * fmath::cos(a0), h * fmath::sin(a0)), col, {0.5f, 0.5f}});
        item.vertices.push_back({at(h * fmath::cos(a1), h * fmath::sin(a1)), col, {0.5f, 0.5f}});
      }
    } else {
      // V runs downward, so the lower corners take 1 and the image stands upright.
      WorldVertex q[4] = {{at(-h, -h), col, {0, 1}}, {at(h, -h), col, {1, 1}}, {at(h, h), col, {1, 0}},
                          {at(-h, h), col, {0, 0}}};
      item.vertices.insert(item.vertices.end(), q, q + 4);
    }
  }
}

}  // namespace eng
