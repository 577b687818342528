/*
 * Reads level records from text and writes them out as JSON lines. Load fetches the resource and
 * Parse cuts it into lines, each of which parseLine turns into exactly one record, so record
 * numbers stay in step with line numbers even for blank or refused lines. Save writes a different
 * format from the one Parse reads, so its output cannot serve as the level list.
 */
#include "game/world/LevelData.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/from_chars.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace veggo {
namespace {

// Line ends are missing here because Parse has already cut the text at them.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal int32 with an optional sign and nothing else.
bool parseInt32(std::string_view s, int32_t& out) {
  bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  // After a plus a minus is refused, so "+5" gives 5 but "+-5" fails. A lone "+" fails as empty.
  if (s.empty() || (plus && s.front() == '-')) return false;
  auto [end, ec] = eng::fromChars(s.data(), s.data() + s.size(), out);
  // The whole piece must be used up: "12x" stops at the x and is refused.
  return ec == std::errc() && end == s.data() + s.size();
}

// Splits at commas and keeps the order and any duplicates: "3, 1,,-1,x,3" gives 3, 1, 3 and one
// warning, for x.
RandomLevel parseLine(std::string_view line, size_t lineIndex) {
  RandomLevel level;
  size_t from = 0;
  while (from <= line.size()) {
    size_t comma = line.find(',', from);
    if (comma == std::string_view::npos) comma = line.size();
    std::string_view piece = trim(line.substr(from, comma - from));
    // For the last piece comma equals the line's size, so this steps past it and ends the loop.
    from = comma + 1;
    if (piece.empty()) continue;
    int32_t value = 0;
    if (!parseInt32(piece, value)) {
      eng::Log::warning("VeggoStageId line " + std::to_string(lineIndex + 1) + ": skipped piece \"" +
                        std::string(piece) + "\", not a whole number in the int32 range");
      continue;
    }
    if (value >= 0) level.roomsIndexes.push_back(value);  // negative values pad a line
    // Tested after each push, so the 65th room refuses the record at once; dropped values do not
    // count.
    if (level.roomsIndexes.size() > RandomLevelsData::kMaxRooms) {
      // Every room is built at once: a record without bound would take all the memory there is.
      eng::Log::error("VeggoStageId line " + std::to_string(lineIndex + 1) + ": more than " +
                      std::to_string(RandomLevelsData::kMaxRooms) + " rooms; the record is refused");
      return {};
    }
  }
  return level;
}

}  // namespace

std::filesystem::path RandomLevelsData::ExportPath() {
  return std::filesystem::path("Assets") / "Resources" / (std::string(dataName) + std::string(dataExtension));
}

std::vector<RandomLevel> RandomLevelsData::Load() {
  auto text = eng::loadTextResource("VeggoStageId");
  // A missing resource and an empty text both end as an empty list, which callers must handle.
  if (!text) return {};
  return Parse(*text);
}

std::vector<RandomLevel> RandomLevelsData::Parse(std::string_view text) {
  std::vector<RandomLevel> levels;
  // A UTF-8 byte order mark would otherwise stick to the first number and make it unreadable.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t pos = 0;
  // A line ends at LF, CR LF or CR; the last line needs no end, and a final line end opens no line.
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    // The number of records so far is also the zero-based line index used in warnings.
    levels.push_back(parseLine(text.substr(pos, end - pos), levels.size()));
    pos = end;
    // CR LF is stepped over as one end, or it would add an empty record. "1\r\n2" gives two
    // records, "1\n\n2" gives three with an empty one in the middle.
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
  }
  return levels;
}

void RandomLevelsData::Save(const std::vector<RandomLevel>& levels, const std::filesystem::path& baseDir) {
  std::filesystem::path path = baseDir.empty() ? ExportPath() : baseDir / ExportPath();
  std::error_code ec;
  // The error code is not looked at here: if the folder is missing, opening the file fails and
  // throws.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("RandomLevelsData.Save: cannot create " + path.string());
  for (const auto& level : levels) {
    std::string line = "{\"roomsIndexes\":[";
    for (size_t i = 0; i < level.roomsIndexes.size(); ++i) {
      if (i) line += ',';
      line += std::to_string(level.roomsIndexes[i]);
    }
    line += "]}\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (!out) break;
  }
  // Closing flushes buffered data, so the stream is tested once more afterwards to catch a write
  // that fails only then.
  out.close();
  if (!out) throw std::runtime_error("RandomLevelsData.Save: writing " + path.string() + " failed");
}

}  // namespace veggo
