/*
 * Gives asset ids lasting numbers and looks up component types by name or C++ type. The asset
 * table is one for the whole process and guarded by a lock, while global() hands out the component
 * registry of the current context. addType fills both of the registry's maps together, so the two
 * find() forms agree on a type. The argument readers turn text into numbers and log a warning when
 * it does not fit.
 */
#include "engine/core/registry.h"

#include <deque>
#include <mutex>

#include "engine/core/check.h"
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/from_chars.h"
#include "engine/core/log.h"

namespace eng {

namespace {
// Ids by number and numbers by id; they only grow (a number keeps its id for good).
struct AssetNumbers {
  std::mutex lock;
  // A deque, because appending leaves references to earlier elements valid; assetIdOf returns such
  // references after releasing the lock. Slot 0 is taken from the start, so the first id added
  // gets 1.
  std::deque<std::string> ids{""};
  std::map<std::string, AssetHandle, std::less<>> numbers;
};
AssetNumbers& assetNumbers() {
  static AssetNumbers* n = new AssetNumbers;  // never freed: handles outlive every engine
  return *n;
}
}  // namespace

// The number is the id's index in `ids`, so lookup and append must stay under one lock, or two
// threads could number the same id twice.
AssetHandle assetHandle(std::string_view id) {
  if (id.empty()) return 0;
  AssetNumbers& n = assetNumbers();
  std::lock_guard<std::mutex> hold(n.lock);
  if (auto it = n.numbers.find(id); it != n.numbers.end()) return it->second;
  auto h = static_cast<AssetHandle>(n.ids.size());
  n.ids.emplace_back(id);
  n.numbers.emplace(std::string(id), h);
  return h;
}

// A handle beyond the table gets the string of slot 0 instead of an error.
const std::string& assetIdOf(AssetHandle handle) {
  AssetNumbers& n = assetNumbers();
  std::lock_guard<std::mutex> hold(n.lock);
  return handle < n.ids.size() ? n.ids[handle] : n.ids[0];
}

ComponentRegistry& ComponentRegistry::global() { return Context::current().state<ComponentRegistry>(); }

ComponentType& ComponentRegistry::addType(std::string name, std::type_index type,
                                          std::function<std::unique_ptr<Component>()> create) {
  // Every build stops here: a second type of the same name would leave scene files ambiguous.
  if (byName_.count(name) || byType_.count(type))
    invariantBroken(__FILE__, __LINE__, "component type '" + name + "' registered twice");
  // The name is copied here because it is moved into the map key below. byName_ owns the type
  // through the shared pointer; byType_ holds only a raw pointer, so entries must leave both maps
  // together.
  auto t = std::make_shared<ComponentType>(ComponentType{name, type, std::move(create), {}, {}});
  ComponentType* raw = t.get();
  byName_.emplace(std::move(name), std::move(t));
  byType_.emplace(type, raw);
  return *raw;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

namespace {

template <class N>
bool readArgument(std::string_view arg, N& out, const Component& c, const std::string& what, const char* needs) {
  auto [end, ec] = fromChars(arg.data(), arg.data() + arg.size(), out);
  // The whole text must be used up: "12px" is refused, not read as 12.
  if (ec == std::errc() && end == arg.data() + arg.size()) return true;
  Log::warning(what + " needs " + needs + ", got \"" + std::string(arg) + "\"", c.object().name());
  return false;
}

}  // namespace

bool readOperationArgument(std::string_view arg, int& out, const Component& c, const std::string& what) {
  return readArgument(arg, out, c, what, "a whole number");
}

bool readOperationArgument(std::string_view arg, float& out, const Component& c, const std::string& what) {
  return readArgument(arg, out, c, what, "a number");
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : byName_) out.push_back(n);
  return out;
}

}  // namespace eng
