#include "game/world/RespawnShelf.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics.h"

namespace veggo {

void RespawnShelf::onContactStay(const eng::Contact& contact) { lift(contact.other); }

void RespawnShelf::onPhysicsStep() {
  eng::Physics* physics = eng::Physics::of(engine());
  auto* own = object().getComponent<eng::Collider>();
  if (!physics || !own) return;
  std::vector<uint64_t> now;
  std::vector<eng::Ref<eng::Object>> continuing;
  for (eng::Collider* c : physics->overlapping(*own)) {
    if (c->isTrigger) continue;
    // Moving bodies come through onContactStay.
    if (const eng::PhysicsBody* b = c->attachedBody(); b && !b->isKinematic()) continue;
    eng::Object* o = &c->object();
    if (std::find(now.begin(), now.end(), o->id()) != now.end()) continue;
    now.push_back(o->id());
    // A first overlap is the contact's beginning; it counts from the next step on.
    if (std::find(overlapping_.begin(), overlapping_.end(), o->id()) == overlapping_.end()) continue;
    continuing.emplace_back(o);
  }
  overlapping_.swap(now);
  // Lifting moves what is listed, so the list is made first.
  for (auto& o : continuing)
    if (o) lift(o.get());
}

void RespawnShelf::lift(eng::Object* other) {
  if (!other || other->compareTag("Player")) return;
  eng::Object* target = other;
  if (auto* shelf = other->getComponentInParent<ShelfObject>()) target = &shelf->object();
  // The braces stay as written; the line names the moved object through its context.
  eng::Log::info("<color=red>{0}><color>", target->name());
  eng::Vec3 p = target->transform().position();
  target->transform().setPosition({p.x, 2.f, p.z});
}

}  // namespace veggo
