#pragma once
// Text resources by name from content/resources. An absent resource reads as none.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// content/resources/<name>.txt, or <name> with no extension.
std::optional<std::string> loadTextResource(std::string_view name);

// Tests and tools: replace a resource's text (nullopt = absent), or clear all overrides.
void overrideTextResource(std::string_view name, std::optional<std::string> text);
void clearTextResourceOverrides();
void setResourceDir(std::filesystem::path dir);
std::filesystem::path resourceDir();
std::filesystem::path contentDir();

}  // namespace eng
