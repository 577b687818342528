#include "engine/io/resources.h"

#include <fstream>
#include <map>
#include <sstream>

namespace eng {
namespace {
struct Override {
  std::optional<std::string> text;
};
std::map<std::string, Override, std::less<>>& overrides() {
  static std::map<std::string, Override, std::less<>> m;
  return m;
}
std::filesystem::path& resDir() {
  static std::filesystem::path d = std::filesystem::path(VEGGO_CONTENT_DIR) / "resources";
  return d;
}
// Resource names are plain names, never paths that could leave the folder.
bool safeName(std::string_view n) {
  if (n.empty() || n.find("..") != std::string_view::npos) return false;
  for (char c : n)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '.')) return false;
  return n.front() != '/';
}
}  // namespace

std::filesystem::path contentDir() { return std::filesystem::path(VEGGO_CONTENT_DIR); }

std::optional<std::string> loadTextResource(std::string_view name) {
  auto& o = overrides();
  if (auto it = o.find(name); it != o.end()) return it->second.text;
  if (!safeName(name)) return std::nullopt;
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
void setResourceDir(std::filesystem::path dir) { resDir() = std::move(dir); }
std::filesystem::path resourceDir() { return resDir(); }

}  // namespace eng
