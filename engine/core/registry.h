#pragma once
// Component types by name: how to create one, its fields (the type's own describe) and its
// named operations (its own operations: for delayed calls, buttons bound in scene files,
// animation events).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {

class Component;
class Engine;
class Object;
class Transform;

// Something that builds a fresh copy of an object tree: a template file, or code in tests.
// build() makes the objects in construction mode; Engine::instantiate finishes them.
class ObjectTemplate {
 public:
  virtual ~ObjectTemplate() = default;
  virtual const std::string& id() const = 0;
  virtual Object* build(Engine& engine, Object* parent) const = 0;
};

struct TemplateRef {
  std::string id;
  std::shared_ptr<const ObjectTemplate> tpl;
  explicit operator bool() const { return tpl != nullptr; }
};

// Asset ids numbered once each, so drawing refers to art by a small number instead of looking
// its id's string up every frame. The numbering is fixed for the whole process (a key, not
// state, like the context's record slots): a number names the same id in every context, so art
// referred to in one engine's scene is the same art to a painter outside it. 0 is no asset.
using AssetHandle = uint32_t;
AssetHandle assetHandle(std::string_view id);  // "" gives 0
const std::string& assetIdOf(AssetHandle handle);  // "" for 0 or a number never given

// A content file by id (path below content/ without extension), e.g. "art/ui/button_kick",
// numbered when the reference is made (a scene loads, code sets it).
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(std::string id) : id_(std::move(id)), handle_(assetHandle(id_)) {}  // NOLINT: an id names its asset
  const std::string& id() const { return id_; }
  AssetHandle handle() const { return handle_; }
  explicit operator bool() const { return !id_.empty(); }

 private:
  std::string id_;
  AssetHandle handle_ = 0;
};

// What kind of target a reference field wants.
struct RefInfo {
  enum class Kind { Object, Transform, Component } kind;
  std::type_index type;
  std::string typeName;
  // Returns the target cast to the field's type, or null if it is not one.
  std::function<void*(Component*)> cast;
  std::function<std::weak_ptr<void>(void*)> token;

  template <class T>
  static RefInfo of();
};

class FieldVisitor;

// Type-erased access to a std::vector field.
class ListAccess {
 public:
  virtual ~ListAccess() = default;
  virtual size_t size() const = 0;
  virtual void resize(size_t n) = 0;
  virtual void visitElement(size_t i, FieldVisitor& v, std::string_view name) = 0;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void field(std::string_view name, bool& v) = 0;
  virtual void field(std::string_view name, int& v) = 0;
  virtual void field(std::string_view name, float& v) = 0;
  virtual void field(std::string_view name, std::string& v) = 0;
  virtual void field(std::string_view name, Vec2& v) = 0;
  virtual void field(std::string_view name, Vec3& v) = 0;
  virtual void field(std::string_view name, Color& v) = 0;
  virtual void field(std::string_view name, TemplateRef& v) = 0;
  virtual void field(std::string_view name, AssetRef& v) = 0;
  virtual void refField(std::string_view name, RefBase& r, const RefInfo& info) = 0;
  virtual void listField(std::string_view name, ListAccess& list) = 0;
  // A nested record: `visit` names the record's own fields on the visitor it is given.
  virtual void structField(std::string_view name, const std::function<void(FieldVisitor&)>& visit) = 0;
  // Fields whose value is also a count or a size the engine allocates by: a loader refuses a
  // value outside [least, most]; other visitors treat them as plain fields.
  virtual void field(std::string_view name, int& v, int least, int most) {
    (void)least;
    (void)most;
    field(name, v);
  }

  // Records with a member `describe` naming their fields, as component types have.
  template <class T>
    requires requires(T t, FieldVisitor& v) { t.describe(v); }
  void field(std::string_view name, T& t) {
    structField(name, [&t](FieldVisitor& v) { t.describe(v); });
  }

  template <class T>
  void field(std::string_view name, Ref<T>& r) {
    refField(name, r, RefInfo::of<T>());
  }
  template <class T>
  void field(std::string_view name, std::vector<T>& v);
  template <class E>
    requires std::is_enum_v<E>
  void field(std::string_view name, E& e) {
    int i = static_cast<int>(e);
    field(name, i);
    e = static_cast<E>(i);
  }
  // Derived asset reference types (sprites, clips, fonts ...).
  template <class A>
    requires(std::is_base_of_v<AssetRef, A> && !std::is_same_v<A, AssetRef>)
  void field(std::string_view name, A& a) {
    field(name, static_cast<AssetRef&>(a));
  }
};

template <class T>
class VectorAccess : public ListAccess {
 public:
  explicit VectorAccess(std::vector<T>& v) : v_(v) {}
  size_t size() const override { return v_.size(); }
  void resize(size_t n) override { v_.resize(n); }
  void visitElement(size_t i, FieldVisitor& vis, std::string_view name) override { vis.field(name, v_[i]); }

 private:
  std::vector<T>& v_;
};

template <class T>
void FieldVisitor::field(std::string_view name, std::vector<T>& v) {
  VectorAccess<T> a(v);
  listField(name, a);
}

using Operation = std::function<void(Component&, std::string_view arg)>;

struct ComponentType {
  std::string name;
  std::type_index type;
  std::function<std::unique_ptr<Component>()> create;
  std::function<void(Component&, FieldVisitor&)> visit;  // the type's describe
  std::map<std::string, Operation, std::less<>> operations;
};

// A component type names the fields scene files may set in a member beside them,
//   void describe(auto& v) { Base::describe(v); v.field("speed", speed); ... }
// one line a field: its name, the member, and bounds or a conversion where the loader checks
// them (the member's initializer is the default). Registration takes it from there, and the
// loader, the animation tracks and the UI's change check all read that one declaration. A type
// that declares none has its base's fields; one whose bases declare none has no fields.
// The visitor is a template parameter so that the types of reference fields need to be
// complete only where the type is registered, not in its header.
template <class T>
concept DescribesFields = requires(T& t, FieldVisitor& v) { t.describe(v); };

// An operation's argument read whole as a number; false after a warning naming `what` and the
// component's object.
bool readOperationArgument(std::string_view arg, int& out, const Component& c, const std::string& what);
bool readOperationArgument(std::string_view arg, float& out, const Component& c, const std::string& what);

// A component type names the operations content may call by name (bound button calls, delayed
// calls, animation events) in a public static member beside the methods, as it does its fields:
//   static void operations(auto& o) { o.op("click", &Button::click); }
// Registration reads it; a type that declares none has its base's operations.
template <class T>
class OperationList {
 public:
  explicit OperationList(ComponentType& t) : t_(t) {}
  // Takes no argument; one given is ignored.
  void op(std::string name, void (T::*m)()) {
    t_.operations[std::move(name)] = [m](Component& c, std::string_view) { (static_cast<T&>(c).*m)(); };
  }
  // Reads its argument itself.
  template <class F>
  void opWithArg(std::string name, F fn) {
    t_.operations[std::move(name)] = [fn](Component& c, std::string_view a) { std::invoke(fn, static_cast<T&>(c), a); };
  }
  // Takes a whole number; anything else is logged ("Type.name needs a whole number") and skipped.
  template <class F>
  void opWithInt(std::string name, F fn) {
    std::string what = t_.name + "." + name;
    reading<int>(std::move(name), std::move(what), fn);
  }
  // Takes a number; anything else is logged ("Type: name needs a number") and skipped.
  template <class F>
  void opWithNumber(std::string name, F fn) {
    std::string what = t_.name + ": " + name;
    reading<float>(std::move(name), std::move(what), fn);
  }

 private:
  template <class N, class F>
  void reading(std::string name, std::string what, F fn) {
    t_.operations[std::move(name)] = [fn, what = std::move(what)](Component& c, std::string_view a) {
      N n{};
      if (readOperationArgument(a, n, c, what)) std::invoke(fn, static_cast<T&>(c), n);
    };
  }
  ComponentType& t_;
};

template <class T>
concept DeclaresOperations = requires(OperationList<T>& o) { T::operations(o); };

class ComponentRegistry {
 public:
  // The registry of the current context (engine/core/context.h). Types registered before an
  // engine is made are known to it; the descriptions are shared, never changed once made.
  static ComponentRegistry& global();
  static constexpr bool kInherited = true;

  // Registers T under `name`; a name or type registered twice is a programming error and aborts.
  template <class T>
  void add(std::string name) {
    ComponentType& t = addType(std::move(name), std::type_index(typeid(T)), [] {
      auto c = std::make_unique<T>();
      c->template learnHooksOf<T>();
      return std::unique_ptr<Component>(std::move(c));
    });
    if constexpr (DescribesFields<T>)
      t.visit = [](Component& c, FieldVisitor& v) { static_cast<T&>(c).describe(v); };
    else
      t.visit = [](Component&, FieldVisitor&) {};
    if constexpr (DeclaresOperations<T>) {
      OperationList<T> ops(t);
      T::operations(ops);
    }
  }
  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  template <class T>
  const ComponentType* find() const {
    return find(std::type_index(typeid(T)));
  }
  template <class T>
  bool has() const {
    return find<T>() != nullptr;
  }
  std::vector<std::string> names() const;

 private:
  ComponentType& addType(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create);
  std::map<std::string, std::shared_ptr<ComponentType>, std::less<>> byName_;
  std::map<std::type_index, ComponentType*> byType_;
};

}  // namespace eng

#include "engine/core/object.h"

namespace eng {

template <class T>
RefInfo RefInfo::of() {
  if constexpr (std::is_same_v<T, Object>) {
    return {Kind::Object, typeid(Object), "Object", {}, [](void* p) { return static_cast<Object*>(p)->aliveToken(); }};
  } else if constexpr (std::is_same_v<T, Transform>) {
    return {Kind::Transform, typeid(Transform), "Transform", {},
            [](void* p) { return static_cast<Transform*>(p)->aliveToken(); }};
  } else {
    static_assert(std::is_base_of_v<Component, T>, "Ref<T> fields point at objects, transforms or components");
    const ComponentType* ct = ComponentRegistry::global().find<T>();
    return {Kind::Component, typeid(T), ct ? ct->name : std::string(typeid(T).name()),
            [](Component* c) -> void* { return static_cast<void*>(dynamic_cast<T*>(c)); },
            [](void* p) { return static_cast<T*>(p)->aliveToken(); }};
  }
}

}  // namespace eng
