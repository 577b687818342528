/*
 * Keeps the content and generated folders in use, per engine context, and reads text resources by
 * name from them. A new Dirs picks the installed share folder when its content passes the marker
 * check, and the build-time folders otherwise; the functions below read or change the current
 * context's copy. A text lookup tries the overrides first and then the resource folder on disk.
 */
#include "engine/io/resources.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/context.h"
#include "engine/core/game_rules.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

// <prefix>/share/<game> beside <prefix>/bin/<this binary> (as installed), when it holds the
// game's content.
std::optional<fs::path> installedShareDir() {
  std::error_code ec;
#ifdef __EMSCRIPTEN__
  // The page's files are packed at a fixed place.
  if (fs::is_regular_file("/veggo/content/scenes/Main.json", ec)) return fs::path("/veggo");
#endif
  // Where this link cannot be read, ec is set and the caller falls back to the build-time folders.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  fs::path share = (exe.parent_path() / VEGGO_SHARE_FROM_BIN).lexically_normal();
  if (fs::is_directory(share / "content", ec) && !missingContentFile(share / "content")) return share;
  return std::nullopt;
}

// An entry with no text means the resource reads as absent; having no entry at all means the disk
// decides.
struct Override {
  std::optional<std::string> text;
};

// The folders in use and the text resources replaced by tests and tools; an engine made by a
// program reads from where the program pointed.
struct Dirs {
  static constexpr bool kInherited = true;
  fs::path content, generated;
  std::optional<fs::path> resources;  // replaces <content>/resources
  std::map<std::string, Override, std::less<>> overrides;
  Dirs() {
    if (auto share = installedShareDir()) {
      content = *share / "content";
      generated = *share / "generated";
    } else {
      content = VEGGO_CONTENT_DIR;
      generated = VEGGO_GENERATED_DIR;
    }
  }
};

Dirs& dirs() { return Context::current().state<Dirs>(); }
std::optional<fs::path>& resDirOverride() { return dirs().resources; }
std::map<std::string, Override, std::less<>>& overrides() { return dirs().overrides; }

fs::path resDir() { return resDirOverride() ? *resDirOverride() : dirs().content / "resources"; }
// Resource names are plain names, never paths that could leave the folder.
bool safeName(std::string_view n) {
  if (n.empty() || n.find("..") != std::string_view::npos) return false;
  for (char c : n)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '.')) return false;
  return n.front() != '/';
}
}  // namespace

std::filesystem::path contentDir() { return dirs().content; }
std::filesystem::path generatedDir() { return dirs().generated; }

void useContentDir(std::filesystem::path dir) {
  dirs().content = std::move(dir);
  // A resource folder set earlier would otherwise keep winning over the new content folder in
  // resDir.
  resDirOverride().reset();
}

void useGeneratedDir(std::filesystem::path dir) { dirs().generated = std::move(dir); }

// Builds a fresh Dirs, so an earlier useContentDir does not affect the answer.
std::filesystem::path installedContentDir() { return Dirs().content; }

std::optional<std::string> missingContentFile(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const std::string& f : gameRules().contentMarkers)
    if (!fs::is_regular_file(dir / f, ec)) return f;
  return std::nullopt;
}

std::optional<std::string> loadTextResource(std::string_view name) {
  auto& o = overrides();
  // Overrides come before the name check, and one without text returns here without trying the
  // disk.
  if (auto it = o.find(name); it != o.end()) return it->second.text;
  if (!safeName(name)) return std::nullopt;
  // The name "intro" tries intro.txt first and then intro; a file that exists but cannot be opened
  // is passed over like a missing one.
  for (auto p : {resDir() / (std::string(name) + ".txt"), resDir() / std::string(name)}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    if (!in) continue;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  return std::nullopt;
}

void overrideTextResource(std::string_view name, std::optional<std::string> text) {
  overrides()[std::string(name)] = Override{std::move(text)};
}
void clearTextResourceOverrides() { overrides().clear(); }
void setResourceDir(std::filesystem::path dir) { resDirOverride() = std::move(dir); }
std::filesystem::path resourceDir() { return resDir(); }

}  // namespace eng
