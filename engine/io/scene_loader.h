#pragma once
// Scenes and templates from JSON content files.
//
//   content/scenes/<Name>.json    {"version":1,"kind":"scene","objects":[<object>...]}
//   content/templates/<id>.json   {"version":1,"kind":"template","root":<object>}
//
// Loading is strict: unknown keys, fields, component types and unresolved references stop the
// load with a message naming the file, the object path and the field, and every object built so
// far is discarded before any lifecycle call runs.
//
// An object reference is a path: "./a/b" from the holding object, "/a/b" (or "a/b") from the
// file's own top (a scene's roots, a template's root), and "scene:/a/b" from the roots of the
// scene a template is put into (a screen's button calling the sound manager); a template built
// on its own finds those among the engine's objects of the moment.

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace eng {

class LoadError : public std::runtime_error {
 public:
  LoadError(std::string file, std::string objectPath, std::string field, std::string what);
  const std::string& file() const { return file_; }
  const std::string& objectPath() const { return objectPath_; }
  const std::string& field() const { return field_; }

 private:
  std::string file_, objectPath_, field_;
};

class ContentLibrary : public std::enable_shared_from_this<ContentLibrary> {
 public:
  static std::shared_ptr<ContentLibrary> create(std::filesystem::path contentDir);

  // Parsed template by id ("rooms/empty"); throws LoadError naming `requester` on failure.
  std::shared_ptr<const ObjectTemplate> getTemplate(const std::string& id);
  // Builds the scene's objects into the engine. Throws LoadError; nothing is left behind.
  void buildScene(Engine& engine, const std::string& name);
  // The same for a scene document already read (`display` names it in messages).
  void buildSceneFromJson(Engine& engine, const std::string& display, const nlohmann::json& doc);
  // Scene builder for Engine::setSceneBuilder: logs a LoadError as an error line.
  void install(Engine& engine);
  // Template made from JSON text, for tests and tools (id used in messages).
  std::shared_ptr<const ObjectTemplate> templateFromJson(const std::string& id, const nlohmann::json& doc);

  const std::filesystem::path& contentDir() const { return dir_; }
  // Whether a content or generated file exists for an asset id.
  bool assetExists(const std::string& id) const;
  std::vector<std::string> templateIds() const;
  std::vector<std::string> sceneNames() const;

 private:
  explicit ContentLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}
  nlohmann::json readFile(const std::filesystem::path& p, const std::string& display) const;
  const nlohmann::json& templateJson(const std::string& id);
  std::string templateFile(const std::string& id);
  std::filesystem::path dir_;
  std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> templates_;
  mutable std::unordered_set<std::string> foundAssets_;  // asset ids seen to exist
  friend class JsonTemplate;
  friend class TreeBuilder;
};

}  // namespace eng
