/*
 * Passes trace records to a sink and a watcher that share one slot of the current context, looked
 * up afresh on each call. A record's type goes to the watcher first, unfiltered; the sink then
 * gets type and fields if its list takes that type.
 */
#include "engine/core/trace.h"

#include <algorithm>

#include "engine/core/context.h"

namespace eng {
namespace {
struct SinkSlot {
  static constexpr bool kInherited = true;
  Trace::Sink sink;
  std::vector<std::string> types;
  std::function<void(const std::string&)> watcher;
};
SinkSlot& slot() { return Context::current().state<SinkSlot>(); }
}  // namespace

bool Trace::enabled() { return static_cast<bool>(slot().sink); }

bool Trace::wants(std::string_view type) {
  const SinkSlot& s = slot();
  if (!s.sink) return false;
  return s.types.empty() || std::find(s.types.begin(), s.types.end(), type) != s.types.end();
}

bool Trace::heard(std::string_view type) { return slot().watcher || wants(type); }

void Trace::emit(const std::string& type, nlohmann::json fields) {
  if (slot().watcher) slot().watcher(type);
  if (wants(type)) slot().sink(type, std::move(fields));
}

void Trace::setSink(Sink s, std::vector<std::string> types) {
  // An empty sink turns wants() off whatever the list holds, while the watcher stays as it was.
  slot().sink = std::move(s);
  slot().types = std::move(types);
}

}  // namespace eng

namespace eng {
void Trace::setWatcher(std::function<void(const std::string&)> w) { slot().watcher = std::move(w); }
}  // namespace eng
