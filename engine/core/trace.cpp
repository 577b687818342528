#include "engine/core/trace.h"

namespace eng {
namespace {
Trace::Sink& sink() {
  static Trace::Sink s;
  return s;
}
}  // namespace

bool Trace::enabled() { return static_cast<bool>(sink()); }
void Trace::emit(const std::string& type, nlohmann::json fields) {
  if (auto& s = sink()) s(type, std::move(fields));
}
void Trace::setSink(Sink s) { sink() = std::move(s); }

}  // namespace eng
