/*
 * Forwards a component's requests to its engine, reached through its object, and resolves named
 * operations through its registered type. Calls that go through object_ need the component to be
 * attached first.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  // Changed before the engine is told, so isActiveAndEnabled() already gives the new answer during
  // that call.
  enabled_ = e;
  engine().onComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyMarked_ && object_->activeInHierarchy(); }

const ComponentType* Component::type() const {
  if (!type_) {
    auto* self = const_cast<Component*>(this);
    // typeid(*this) names the most derived class. A found type is cached; a null result is not, so
    // an unregistered component is looked up again at each call.
    self->type_ = ComponentRegistry::global().find(std::type_index(typeid(*this)));
  }
  return type_;
}

bool Component::callOperation(std::string_view op, std::string_view arg) {
  const ComponentType* t = type();
  if (!t) return false;
  auto it = t->operations.find(op);
  if (it == t->operations.end()) return false;
  it->second(*this, arg);
  return true;
}

void Component::startRoutine(Routine r) { engine().startRoutine(*this, std::move(r)); }
void Component::stopAllRoutines() { engine().stopRoutines(*this); }
void Component::invoke(std::string_view op, float delay) { engine().invoke(*this, std::string(op), delay, 0.f); }
void Component::invokeRepeating(std::string_view op, float delay, float repeat) {
  engine().invoke(*this, std::string(op), delay, repeat);
}
void Component::cancelInvoke(std::string_view op) { engine().cancelInvoke(*this, op); }
bool Component::isInvoking(std::string_view op) const { return engine().isInvoking(*this, op); }

}  // namespace eng
