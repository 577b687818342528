#pragma once
// Scene objects and their transforms. Objects are owned by the Engine; hold them through
// Ref<Object> (or Ref<Transform>) across frames, never through raw pointers.

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/type_match.h"

namespace eng {

class Engine;
class Object;
class Component;

// Position, rotation and scale relative to the parent (or the world for a root object).
class Transform {
 public:
  Object& object() const { return *object_; }
  std::weak_ptr<void> aliveToken() const;

  Vec3 localPosition() const { return localPos_; }
  Quat localRotation() const { return localRot_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }
  Vec3 localEulerAngles() const { return localRot_.eulerAngles(); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
  void translate(Vec3 d) { setPosition(position() + d); }

  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  Transform* parent() const;
  // Keeps the world pose by default; nullptr makes the object a root again.
  void setParent(Transform* parent, bool keepWorldPose = true);
  size_t childCount() const;
  Transform* child(size_t i) const;
  Transform* find(std::string_view path) const;

  // Bumped on every change of this transform; physics compares it along the parent chain
  // to notice code (or a moving parent) moving a body.
  uint64_t changeStamp() const { return stamp_; }
  uint64_t hierarchyStamp() const;

  // Layout marks, for the UI layout to skip what did not change (engine/ui/ui_system.h): a
  // change of this transform (or markLayout) marks it, and each ancestor up to one already
  // marked so learns that something below it is. The layout clears the marks of what it lays
  // out. A new transform starts marked.
  void markLayout();
  bool layoutMarked() const { return layoutSelf_; }
  bool layoutMarkedBelow() const { return layoutBelow_; }
  void clearLayoutMarks() { layoutSelf_ = layoutBelow_ = false; }

 private:
  friend class Object;
  friend class Engine;
  // A new stamp; the layout marks only when the pose moved (the same bits written again
  // leave what the layout did in step).
  void touch(bool moved = true);
  // The world pose, worked out from the parent's as position(), rotation() and lossyScale()
  // always did, and kept until a transform of the chain changes (hierarchyStamp()): the same
  // numbers, without walking the parents again for each.
  struct World {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  const World& world() const;
  Object* object_ = nullptr;
  Vec3 localPos_{};
  Quat localRot_{};
  Vec3 localScale_{1, 1, 1};
  uint64_t stamp_ = 0;
  bool layoutSelf_ = true, layoutBelow_ = true;
  mutable uint64_t worldStamp_ = 0;  // 0: not worked out
  mutable World world_;
};

class Object : public Handleable {
 public:
  ~Object() override;

  const std::string& name() const { return name_; }
  void setName(std::string n);
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  // 0 to 31 (a layer is a bit of the collision masks); content is checked when it loads.
  void setLayer(int l) {
    ENG_ASSERT(l >= 0 && l < 32, "'" + name_ + "' given layer " + std::to_string(l) + ", not 0 to 31");
    layer_ = l;
  }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  // Survives scene loads (only meaningful on root objects).
  void keepAcrossLoads();
  bool keptAcrossLoads() const;

  // A rider is carried by its parent but does not share its fate: when an ancestor is
  // deactivated or destroyed during play, the rider first becomes a root object again, its
  // world pose kept. Scene loads and Engine::clear take riders down with everything else.
  void setRider(bool rider) { rider_ = rider; }
  bool rider() const { return rider_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  // "a/b/c" below this object.
  Object* find(std::string_view path) const;
  std::string path() const;
  // The content file this object was built from (its own, or the nearest ancestor's: a template
  // root or a scene root records it); empty for objects made in code. For messages.
  void setSourceFile(std::string file) { sourceFile_ = std::move(file); }
  const std::string& sourceFile() const;
  Engine& engine() const { return *engine_; }
  uint64_t id() const { return id_; }
  bool destroyed() const { return destroyMarked_; }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Counts the components attached and removed, so what was found among them once can tell
  // when to look again.
  uint32_t componentsVersion() const { return componentsVersion_; }

  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->template learnHooksOf<T>();
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  void attach(std::unique_ptr<Component> c);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = typeMatch<T>(c.get()); t && !c->destroyMarked()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = typeMatch<T>(c.get()); t && !c->destroyMarked()) out.push_back(t);
    return out;
  }
  // Depth first, this object first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto* ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend struct BookkeepingTestAccess;
  Object(Engine& engine, std::string name, uint64_t id);

  Engine* engine_;
  std::string name_;
  std::string sourceFile_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  uint64_t id_;
  bool activeSelf_ = true;
  bool constructing_ = false;   // fields being set; lifecycle waits for finishConstruction
  bool destroyMarked_ = false;
  bool kept_ = false;
  bool rider_ = false;
  Transform transform_;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  uint32_t componentsVersion_ = 0;
};

}  // namespace eng
