#pragma once
// Physics in the x-y plane on Box2D: bodies, colliders, contacts, trigger volumes, layers.
//
// Add it with engine.addSubsystem<Physics>() (one per engine). Each fixed step (0.02 s) the
// engine runs every component's onPhysicsStep, then Physics::physicsStep:
//   1. transforms changed since the last step (by code, tweens, a moving parent) and
//      changed colliders reach the world; pending physics moves are applied;
//   2. the world steps (8 velocity, 3 position iterations);
//   3. angular speeds are clamped, body poses are written back to the transforms
//      (x, y and rotation about z; z is kept);
//   4. contact and trigger events are delivered, begin / stay / end per collider pair, to
//      every active enabled component of each collider's object and, if different, of its
//      body's object, on both sides. Handlers may create, move, deactivate and destroy.
// Same inputs give the same poses, step for step.

#include <filesystem>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics_body.h"

class b2World;

namespace eng {

class Physics : public Subsystem {
 public:
  Physics();
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The engine's Physics, or null if it has none.
  static Physics* of(Engine& engine);

  // World units per second squared; z is ignored. Default (0, -9.81).
  Vec3 gravity() const;
  void setGravity(Vec3 g);

  // Named layers from content/config/layers.json, loaded on first use. Unknown names give
  // -1; unknown numbers an empty name.
  static int layerFromName(std::string_view name);
  static std::string layerName(int layer);
  // Replaces the table; on a bad file logs why (naming the file and field), keeps only
  // "Default" = 0 and returns false.
  static bool loadLayers(const std::filesystem::path& file = {});  // empty: config/layers.json of the content

  // Pushes pending transform and collider changes into the world now (the step does this
  // itself; for tests and tools that inspect the world between steps).
  void syncTransforms();
  // Colliders whose shapes overlap `c`'s now (other bodies only), whatever their body kinds:
  // Box2D makes no contacts between kinematic and static bodies, so movers placed into
  // furniture find it this way.
  std::vector<Collider*> overlapping(const Collider& c);
  // Benchmarks and tests only.
  b2World* world();

  void physicsStep(Engine& engine, float dt) override;
  void sceneUnloaded(Engine& engine) override;
  void validate(const Engine& engine, std::vector<std::string>& problems) const override;

 private:
  friend class PhysicsBody;
  friend class Collider;
  detail::PhysicsWorld* impl() { return impl_.get(); }
  std::unique_ptr<detail::PhysicsWorld> impl_;
};

// Registers PhysicsBody, BoxCollider, CircleCollider, CapsuleCollider and PolygonCollider
// with their fields in ComponentRegistry::global(). Safe to call more than once.
void registerPhysicsComponents();

}  // namespace eng
