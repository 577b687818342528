#pragma once
// Asset ids to files. An id is a path below one of the asset roots without its extension:
// "art/room/floor" -> <content>/art/room/floor.svg (or .png), "sounds/jump" ->
// <generated>/sounds/jump.wav, "anim/veggo" -> <content>/anim/veggo.json.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace eng {

// The first existing file for the id, trying the roots in order and, in each, the id as
// given and then with the known extensions (.svg .png .wav .ogg .json .ttf .otf). Ids that could
// leave a root (absolute, "..", backslashes, empty segments) resolve to nothing.
std::optional<std::filesystem::path> resolveAsset(std::string_view id);

// True when the id is a well-formed relative id (see above).
bool isSafeAssetId(std::string_view id);

// Tests and tools: search these roots instead of the built-in content and generated folders.
void setAssetSearchPaths(std::vector<std::filesystem::path> roots);
// Back to the built-in roots.
void resetAssetSearchPaths();
std::vector<std::filesystem::path> assetSearchPaths();

}  // namespace eng
