#pragma once
// Base of single-instance components. `Instance()` finds the component on first use; a second
// component of the same kind removes itself at creation (unless the deriving type replaces the
// creation step).

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/base/GameContext.h"

namespace veggo {

template <class T>
class SingletonComponent : public eng::Component {
 public:
  static T* Instance() {
    if (!instance) {
      if (eng::Engine* e = gameEngine()) instance = e->findComponent<T>();
    }
    if (!instance) {
      eng::Log::error(componentTypeName(typeid(T)) + " " +
                      "このコンポーネントを持つシーンオブジェクトがシーンにありません。");
    }
    return instance.get();
  }

  // The same without the error line when there is none (optional collaborators).
  static T* Find() {
    if (!instance) {
      if (eng::Engine* e = gameEngine()) instance = e->findComponent<T>(true);
    }
    return instance.get();
  }

  void onCreate() override { CheckInstance(); }

 protected:
  bool CheckInstance() {
    if (!instance) {
      instance = static_cast<T*>(this);
      return true;
    }
    if (Instance() == static_cast<T*>(this)) return true;
    engine().destroy(this);
    return false;
  }

  static inline eng::ContextRef<T, SingletonComponent<T>> instance;
};

}  // namespace veggo
