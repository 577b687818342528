/*
 * Finds bodies, reparents carried objects and traces the player's parent changes.
 */
#include "game/props/PropSupport.h"

#include "engine/core/trace.h"

namespace veggo {

eng::PhysicsBody* bodyOf(eng::Object* o) { return o ? o->getComponentInParent<eng::PhysicsBody>() : nullptr; }

void carry(eng::Object& rider, eng::Transform* carrier) {
  // The rider mark follows the carrier: set while carried, cleared when released.
  rider.setRider(carrier != nullptr);
  rider.transform().setParent(carrier, true);
}

void installPropTracing(eng::Engine& engine) {
  engine.setParentObserver([](eng::Object& o) {
    if (!o.compareTag(kPlayerTag) || !eng::Trace::enabled()) return;
    eng::Object* p = o.parent();
    // A character at the top level is traced with a null parent.
    eng::Trace::emit("parent", {{"object", o.name()}, {"parent", p ? nlohmann::json(p->path()) : nlohmann::json()}});
  });
}

}  // namespace veggo
