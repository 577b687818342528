#pragma once
// Particle systems: small sprites (or dots) emitted from a shape, moving in straight lines under
// an optional share of gravity, fading through a colour ramp, drawn by the Renderer. Random
// choices come from Engine::random(), so a seed repeats a run exactly.

#include <vector>

#include "engine/core/math.h"
#include "engine/render/render.h"

namespace eng {

class ParticleSystem : public RenderComponent {
 public:
  enum class EmitShape { Circle, Cone, Box };

  // --- settings (scene fields of the same names; world units and seconds)
  float duration = 5.f;  // one emission cycle
  bool looping = true;
  bool playOnAwake = true;  // play at every activation
  Vec2 startLifetime{5.f, 5.f};  // (min, max) seconds
  Vec2 startSpeed{5.f, 5.f};     // (min, max) world units per second
  float startSize = 1.f;         // world units
  Color startColor;
  // When not empty, each particle takes one of these at random (times startColor).
  std::vector<Color> randomColors;
  Vec2 startRotation{0, 0};  // (min, max) degrees about z
  Vec2 rotationSpeed{0, 0};  // (min, max) degrees per second
  // Colour ramp over a particle's life, evenly spaced stops that multiply startColor; empty = none.
  std::vector<Color> colorOverLifetime;
  float gravityModifier = 0.f;  // share of 9.81 world units/s^2, downwards
  float emissionRate = 10.f;    // particles per second while playing
  int burstCount = 0;           // particles emitted at once when play() starts a cycle
  // Circle: from a disc of `radius`, in all directions. Cone: from a line of `radius` across
  // the object's up, within `angle` degrees either side of up. Box: from a box of `boxSize`,
  // moving up.
  EmitShape shape = EmitShape::Cone;
  float radius = 1.f;
  float angle = 25.f;
  Vec2 boxSize{1, 1};
  int maxParticles = 1000;
  static constexpr int kMostParticles = 100000;  // what content may ask for
  AssetRef sprite;  // empty: round dots
  // True: particles stay where they were born when the emitter moves. False: they ride along.
  bool simulateInWorldSpace = true;
  void describe(auto& v) {
    v.field("duration", duration);
    v.field("looping", looping);
    v.field("playOnAwake", playOnAwake);
    v.field("startLifetime", startLifetime);
    v.field("startSpeed", startSpeed);
    v.field("startSize", startSize);
    v.field("startColor", startColor);
    v.field("randomColors", randomColors);
    v.field("startRotation", startRotation);
    v.field("rotationSpeed", rotationSpeed);
    v.field("colorOverLifetime", colorOverLifetime);
    v.field("gravityModifier", gravityModifier);
    v.field("emissionRate", emissionRate);
    v.field("burstCount", burstCount);
    emitShapeField(v, shape);
    v.field("radius", radius);
    v.field("angle", angle);
    v.field("boxSize", boxSize);
    v.field("maxParticles", maxParticles, 0, kMostParticles);
    v.field("sprite", sprite);
    v.field("sortingOrder", sortingOrder);
    v.field("simulateInWorldSpace", simulateInWorldSpace);
  }
  // The shape travels by name in scene files.
  static void emitShapeField(FieldVisitor& v, EmitShape& s);

  // Starts a cycle (and its burst). A playing system keeps playing.
  void play();
  // Stops emitting; `clear` also removes the living particles.
  void stop(bool clear = false);
  // Emits n particles now, playing or not (limited by maxParticles).
  void emit(int n);
  // "stop" with "clear" clears; "emit" reads the count's leading digits (none: 0).
  static void operations(auto& o) {
    o.op("play", &ParticleSystem::play);
    o.opWithArg("stop", [](ParticleSystem& p, std::string_view arg) { p.stop(arg == "clear"); });
    o.opWithArg("emit", [](ParticleSystem& p, std::string_view arg) {
      int n = 0;
      for (char ch : arg) {
        if (ch < '0' || ch > '9' || n > 100000) break;
        n = n * 10 + (ch - '0');
      }
      p.emit(n);
    });
  }
  // Emitting, or (for a cycle that ended on its own) particles still alive.
  bool isPlaying() const;
  int particleCount() const { return static_cast<int>(particles_.size()); }

  // Advances the simulation by dt seconds (the every-frame hook calls it with the frame time).
  void simulate(float dt);

  void onActivate() override;
  void onDeactivate() override;  // stops and clears: a hidden effect starts over when shown
  void onFrame() override;
  WorldRect worldBounds() const override;
  void collectDraw(WorldDrawList& out) const override;

 private:
  struct Particle {
    Vec3 position;  // world, or local to the emitter when not in world space
    Vec3 velocity;
    float age = 0, lifetime = 1, size = 1;
    float rotation = 0, spin = 0;  // degrees, degrees per second
    Color color;
  };
  Vec3 particleWorld(const Particle& p) const;
  Color colorAt(float t) const;

  std::vector<Particle> particles_;
  float time_ = 0;         // seconds into the current cycle
  int emittedInCycle_ = 0;  // by the emission rate, since the cycle started
  bool emitting_ = false;
  bool endedNaturally_ = false;
};

}  // namespace eng
