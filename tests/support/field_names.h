/*
 * Runs a component type's visitor over a live component with a collector that ignores the field
 * values and keeps just their names.
 */
#pragma once
// The field names a component type's visitor reports, in visiting order: registration tests
// compare them with the names scene files use.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace testing_support {

class FieldNameCollector : public eng::FieldVisitor {
 public:
  std::vector<std::string> names;
  void field(std::string_view n, bool&) override { add(n); }
  void field(std::string_view n, int&) override { add(n); }
  void field(std::string_view n, float&) override { add(n); }
  void field(std::string_view n, std::string&) override { add(n); }
  void field(std::string_view n, eng::Vec2&) override { add(n); }
  void field(std::string_view n, eng::Vec3&) override { add(n); }
  void field(std::string_view n, eng::Color&) override { add(n); }
  void field(std::string_view n, eng::TemplateRef&) override { add(n); }
  void field(std::string_view n, eng::AssetRef&) override { add(n); }
  void refField(std::string_view n, eng::RefBase&, const eng::RefInfo&) override { add(n); }
  // A list adds one name however many elements it holds, even when empty.
  void listField(std::string_view n, eng::ListAccess&) override { add(n); }
  // The callback is never called, so a struct adds its own name and nothing from inside it.
  void structField(std::string_view n, const std::function<void(eng::FieldVisitor&)>&) override { add(n); }

 private:
  // Copies the text, because a string_view does not own it and the names outlive the visit. A name
  // reported twice is kept twice.
  void add(std::string_view n) { names.emplace_back(n); }
};

inline std::vector<std::string> fieldNamesOf(const eng::ComponentType& type, eng::Component& component) {
  FieldNameCollector v;
  type.visit(component, v);
  return v.names;
}

}  // namespace testing_support
