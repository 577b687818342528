#include "game/world/RespawnShelf.h"

#include "engine/core/log.h"
#include "engine/physics/contact.h"

namespace veggo {

void RespawnShelf::onContactStay(const eng::Contact& contact) {
  eng::Object* other = contact.other;
  if (!other || other->compareTag("Player")) return;
  eng::Object* target = other;
  if (auto* shelf = other->getComponentInParent<ShelfObject>()) target = &shelf->object();
  // The braces stay as written; the line names the moved object through its context.
  eng::Log::info("<color=red>{0}><color>", target->name());
  eng::Vec3 p = target->transform().position();
  target->transform().setPosition({p.x, 2.f, p.z});
}

}  // namespace veggo
