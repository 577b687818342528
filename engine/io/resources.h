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

// The content folder in use and the folder of content made at build time (sounds).
std::filesystem::path contentDir();
std::filesystem::path generatedDir();
// Switches the content folder: text resources, art and sounds, and the layer table come from
// it from now on. Generated content stays where it is.
void useContentDir(std::filesystem::path dir);
// Tests: take the generated content from another folder.
void useGeneratedDir(std::filesystem::path dir);

// Where this binary's content is: <prefix>/share/veggo/content for a binary installed as
// <prefix>/bin/..., else the source tree's content folder the build was made from.
std::filesystem::path installedContentDir();
// The first file a content folder must have and does not (the game's content markers,
// engine/core/game_rules.h), or none.
std::optional<std::string> missingContentFile(const std::filesystem::path& dir);

}  // namespace eng
