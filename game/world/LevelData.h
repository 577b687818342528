#pragma once
// The level list and the data types around it. The list is the text resource "VeggoStageId": one
// level record per line, comma-separated room indexes into the templates of `RandomRooms`.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace veggo {

// One level record: indexes into RandomRooms::templates, in laying order.
struct RandomLevel {
  std::vector<int32_t> roomsIndexes;

  RandomLevel() = default;
  explicit RandomLevel(std::vector<int32_t> roomsIndexes_) : roomsIndexes(std::move(roomsIndexes_)) {}
  bool operator==(const RandomLevel&) const = default;
};

// Data asset stand-in: put it on an object of the scene and point WorldControl::randomRooms at it.
class RandomRooms : public eng::Component {
 public:
  std::vector<eng::TemplateRef> templates;  // room templates carrying a RoomDef
  void describe(auto& v) { v.field("templates", templates); }
};

// Reads the level list; writes the development-time JSON-lines export.
class RandomLevelsData {
 public:
  static constexpr std::string_view dataName = "RandomLevels";
  static constexpr std::string_view dataExtension = ".json";
  // Most rooms one record may chain; a longer record is refused (an empty record in its place).
  static constexpr size_t kMaxRooms = 64;

  // The export path, relative to the working directory (or to the base given to Save).
  static std::filesystem::path ExportPath();

  // Records of the resource "VeggoStageId", in line order; an absent resource gives an empty list.
  static std::vector<RandomLevel> Load();
  // The same for a given text. Empty or blank pieces and negative values are dropped; a piece that
  // is not a whole int32 is skipped with a warning naming the line and the piece.
  static std::vector<RandomLevel> Parse(std::string_view text);

  // Writes one {"roomsIndexes":[...]} line per record to baseDir/ExportPath(), replacing the file.
  // Throws std::runtime_error naming the file when it cannot be created or written; the file is
  // closed either way.
  static void Save(const std::vector<RandomLevel>& levels, const std::filesystem::path& baseDir = {});
};

// Spreadsheet-shaped level table asset; nothing in the running game reads it.
class Entity_LoadStageIdList : public eng::Component {
 public:
  struct Param {
    int32_t room1 = 0;
    int32_t room2 = 0;
    int32_t room3 = 0;
    int32_t room4 = 0;
    void describe(auto& v) {
      v.field("room1", room1);
      v.field("room2", room2);
      v.field("room3", room3);
      v.field("room4", room4);
    }
  };
  struct Sheet {
    std::string name;
    std::vector<Param> list;
    void describe(auto& v) {
      v.field("name", name);
      v.field("list", list);
    }
  };

  std::vector<Sheet> sheets;
  void describe(auto& v) { v.field("sheets", sheets); }
};

// Development-time helper for level tools; no behaviour in the running game.
class RandomLevelsBuilder : public eng::Component {
 public:
  eng::Ref<RandomRooms> randomRooms;
  int32_t startIndex = 0;
  int32_t endIndex = 299;
  void describe(auto& v) {
    v.field("randomRooms", randomRooms);
    v.field("startIndex", startIndex);
    v.field("endIndex", endIndex);
  }
};

}  // namespace veggo
