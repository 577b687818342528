/*
 * Gives the game layer its engine and readable type names for messages.
 */
#include "game/base/GameContext.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>

#include "engine/core/context.h"
#include "engine/core/registry.h"

namespace veggo {
eng::Engine* gameEngine() { return eng::Context::current().engine(); }

std::string componentTypeName(const std::type_info& type) {
  if (auto* t = eng::ComponentRegistry::global().find(std::type_index(type))) return t->name;
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so the deleter has to be std::free, not delete.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string n = status == 0 && d ? d.get() : type.name();
  // Drops the namespace: "veggo::UI" becomes "UI".
  if (auto p = n.rfind("::"); p != std::string::npos) n = n.substr(p + 2);
  return n;
}

}  // namespace veggo
