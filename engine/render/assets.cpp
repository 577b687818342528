/*
 * Turns asset ids into existing files. An id is checked segment by segment, then tried under each
 * root of the current Context's list, which is either a replacement set by a caller or the two
 * default folders. The default list is built anew for each lookup, so no folder is cached here.
 */
#include "engine/render/assets.h"

#include <string>

#include "engine/core/context.h"
#include "engine/io/resources.h"

namespace eng {
namespace {

std::vector<std::filesystem::path> defaultRoots() {
  return {contentDir(), generatedDir()};
}

// Tests may replace the roots; otherwise they follow the content folder in use.
struct AssetRoots {
  static constexpr bool kInherited = true;
  std::optional<std::vector<std::filesystem::path>> given;
};
std::optional<std::vector<std::filesystem::path>>& overrideRoots() { return Context::current().state<AssetRoots>().given; }

std::vector<std::filesystem::path> roots() { return overrideRoots() ? *overrideRoots() : defaultRoots(); }

constexpr const char* kExtensions[] = {".svg", ".png", ".wav", ".ogg", ".json", ".ttf", ".otf"};

}  // namespace

bool isSafeAssetId(std::string_view id) {
  if (id.empty() || id.front() == '/' || id.back() == '/') return false;
  size_t start = 0;
  // "a/b" passes after two rounds; "a//b" yields an empty segment and fails.
  while (start <= id.size()) {
    size_t slash = id.find('/', start);
    std::string_view seg = id.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg) {
      auto u = static_cast<unsigned char>(c);
      // The unsigned comparison lets bytes above 0x7f through, as in UTF-8 names.
      if (u < 0x20 || c == '\\' || c == ':') return false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::filesystem::path> resolveAsset(std::string_view id) {
  if (!isSafeAssetId(id)) return std::nullopt;
  std::error_code ec;
  for (const auto& root : roots()) {
    std::filesystem::path base = root / std::filesystem::path(std::string(id));
    if (std::filesystem::is_regular_file(base, ec)) return base;
    for (const char* ext : kExtensions) {
      std::filesystem::path p = base;
      // Appended, not substituted: "a.b" is tried as "a.b.svg". One root's endings are exhausted
      // before the next root, and the error code keeps a failed query from throwing.
      p += ext;
      if (std::filesystem::is_regular_file(p, ec)) return p;
    }
  }
  return std::nullopt;
}

void setAssetSearchPaths(std::vector<std::filesystem::path> r) { overrideRoots() = std::move(r); }
void resetAssetSearchPaths() { overrideRoots().reset(); }
std::vector<std::filesystem::path> assetSearchPaths() { return roots(); }

}  // namespace eng
