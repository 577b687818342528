/*
 * Checks both ends of the level data: parsing the VeggoStageId text into a list of room records,
 * and exporting such a list as one JSON object per line. The parsing tests replace the text
 * resource, open a log capture and then call Load, in that order, so that the messages of the
 * parse are caught. An override is not undone when a test ends, so each of them sets its own. The
 * export tests write to a fresh temporary folder that is removed afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "game/world/LevelData.h"

namespace veggo {
namespace {

using Records = std::vector<std::vector<int32_t>>;

Records indexesOf(const std::vector<RandomLevel>& levels) {
  Records out;
  for (auto& l : levels) out.push_back(l.roomsIndexes);
  return out;
}

class LevelListTest : public ::testing::Test {
 protected:
};

struct ListCase {
  const char* name;
  std::string text;
  // One entry per line of text, left empty where a line yields no rooms, so a record's position
  // still matches its line.
  Records records;
  std::vector<std::string> warnings;
};

TEST_F(LevelListTest, ReadsRecordsLineByLine) {
  // A line end closes a record and does not open one: "1,2\n" gives one record, "\n" one empty
  // record and empty text none. Blank pieces are dropped silently, and so are negative values that
  // fit int32: -2147483648 vanishes without a word while -2147483649 is reported. The byte order
  // mark is a separate literal because its last hex escape would otherwise swallow the digits 1
  // and 2 that follow.
  const std::vector<ListCase> cases = {
      {"two lines", "4,9,2\n7,7", {{4, 9, 2}, {7, 7}}, {}},
      {"empty pieces", "5,,6,", {{5, 6}}, {}},
      {"spaces around values", " 1 , 2", {{1, 2}}, {}},
      {"tabs and a plus sign", "\t+3\t,4", {{3, 4}}, {}},
      {"only negatives", "-1,-1", {{}}, {}},
      {"negative padding", "3,12,7,-1", {{3, 12, 7}}, {}},
      {"int32 limits", "2147483647,-2147483648,0", {{2147483647, 0}}, {}},
      {"trailing line end", "1,2\n", {{1, 2}}, {}},
      {"blank line between", "1\n\n2", {{1}, {}, {2}}, {}},
      {"only a line end", "\n", {{}}, {}},
      {"empty text", "", {}, {}},
      {"LF", "1\n2", {{1}, {2}}, {}},
      {"CR", "1\r2\r", {{1}, {2}}, {}},
      {"CRLF", "1\r\n2\r\n", {{1}, {2}}, {}},
      {"CRLF blank line", "1\r\n\r\n2", {{1}, {}, {2}}, {}},
      {"mixed endings", "1\r2\n3\r\n4", {{1}, {2}, {3}, {4}}, {}},
      {"byte order mark", "\xEF\xBB\xBF" "12,3\n4", {{12, 3}, {4}}, {}},
      {"letters",
       "1,x2,3\n4,5",
       {{1, 3}, {4, 5}},
       {"VeggoStageId line 1: skipped piece \"x2\", not a whole number in the int32 range"}},
      {"header line",
       "room1,room2\n6",
       {{}, {6}},
       {"VeggoStageId line 1: skipped piece \"room1\", not a whole number in the int32 range",
        "VeggoStageId line 1: skipped piece \"room2\", not a whole number in the int32 range"}},
      {"beyond int32",
       "8\n4, 2147483648 ,5\n-2147483649",
       {{8}, {4, 5}, {}},
       {"VeggoStageId line 2: skipped piece \"2147483648\", not a whole number in the int32 range",
        "VeggoStageId line 3: skipped piece \"-2147483649\", not a whole number in the int32 range"}},
      {"stray signs and inner spaces",
       "+-1,-,1 2,7",
       {{7}},
       {"VeggoStageId line 1: skipped piece \"+-1\", not a whole number in the int32 range",
        "VeggoStageId line 1: skipped piece \"-\", not a whole number in the int32 range",
        "VeggoStageId line 1: skipped piece \"1 2\", not a whole number in the int32 range"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::overrideTextResource("VeggoStageId", c.text);
    eng::LogCapture log;
    EXPECT_EQ(indexesOf(RandomLevelsData::Load()), c.records);
    EXPECT_EQ(log.texts(eng::LogLevel::Warning), c.warnings);
    EXPECT_TRUE(log.texts(eng::LogLevel::Error).empty());
  }
}

// Every room of a record is built at once, so a record may hold at most 64; a longer one (a
// million rooms would take gigabytes) is refused and named, the others stay in their places.
TEST_F(LevelListTest, ARecordOfMoreThanSixtyFourRoomsIsRefusedNamingItsLine) {
  // Joins n values that cycle through 0 to 6, without a trailing comma: rooms(9) is
  // 0,1,2,3,4,5,6,0,1.
  auto rooms = [](size_t n) {
    std::string line;
    for (size_t i = 0; i < n; ++i) line += (i ? "," : "") + std::to_string(i % 7);
    return line;
  };
  std::string huge;
  huge.reserve(2000000);
  for (int i = 0; i < 1000000; ++i) huge += "3,";
  // Five lines: at the limit, one over, short, far over, and one of 66 pieces whose two -1 values
  // drop out to leave 64. The limit therefore applies to the rooms kept, not to the pieces read.
  eng::overrideTextResource("VeggoStageId", rooms(64) + "\n" + rooms(65) + "\n1,2\n" + huge + "\n" +
                                                rooms(64) + ",-1,-1");
  eng::LogCapture log;
  Records r = indexesOf(RandomLevelsData::Load());
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].size(), 64u);
  EXPECT_TRUE(r[1].empty());
  EXPECT_EQ(r[2], (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(r[3].empty());
  EXPECT_EQ(r[4].size(), 64u) << "padding does not count";
  EXPECT_EQ(log.texts(eng::LogLevel::Error),
            (std::vector<std::string>{"VeggoStageId line 2: more than 64 rooms; the record is refused",
                                      "VeggoStageId line 4: more than 64 rooms; the record is refused"}));
}

TEST_F(LevelListTest, MissingResourceGivesEmptyListSilently) {
  // No resource at all, unlike the empty text in the table above. The list is empty here too, and
  // a log line of any level fails the test.
  eng::overrideTextResource("VeggoStageId", std::nullopt);
  eng::LogCapture log;
  EXPECT_TRUE(RandomLevelsData::Load().empty());
  EXPECT_TRUE(log.lines().empty());
}

// ---------------------------------------------------------------- export

class LevelExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "veggo-levels-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer, so the name can be copied to
    // dir only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Binary mode gives the bytes as written. A file that cannot be opened reads as an empty string,
  // so existence has to be checked separately where that matters.
  std::string read(const std::filesystem::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path file() const { return dir / "Assets/Resources/RandomLevels.json"; }
  std::filesystem::path dir;
};

TEST_F(LevelExportTest, WritesOneJsonLinePerRecord) {
  struct Case {
    const char* name;
    std::vector<RandomLevel> levels;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, ""},
      {"empty record", {RandomLevel(std::vector<int32_t>{})}, "{\"roomsIndexes\":[]}\n"},
      {"one record", {RandomLevel({3, 12, 7})}, "{\"roomsIndexes\":[3,12,7]}\n"},
      {"list order",
       {RandomLevel({1}), RandomLevel(std::vector<int32_t>{}), RandomLevel({2147483647, 0})},
       "{\"roomsIndexes\":[1]}\n{\"roomsIndexes\":[]}\n{\"roomsIndexes\":[2147483647,0]}\n"},
  };
  EXPECT_EQ(RandomLevelsData::ExportPath(), std::filesystem::path("Assets/Resources/RandomLevels.json"));
  // A longer file first, so each case also shows that the file is replaced, not appended to.
  RandomLevelsData::Save({RandomLevel({9, 9, 9}), RandomLevel({9})}, dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RandomLevelsData::Save(c.levels, dir);
    // Needed for the empty list, whose expected content is "": a missing file would read the same.
    ASSERT_TRUE(std::filesystem::is_regular_file(file()));
    EXPECT_EQ(read(file()), c.content);
  }
}

TEST_F(LevelExportTest, DefaultsToTheWorkingDirectory) {
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  RandomLevelsData::Save({RandomLevel({4, 2})});
  // The working directory belongs to the whole process, so it is put back before TearDown removes
  // the folder.
  std::filesystem::current_path(old);
  EXPECT_EQ(read(file()), "{\"roomsIndexes\":[4,2]}\n");
}

TEST_F(LevelExportTest, FailureReachesTheCaller) {
  std::filesystem::create_directories(file());  // a folder where the file should go
  try {
    RandomLevelsData::Save({RandomLevel({1})}, dir);
    FAIL() << "Save should throw";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("RandomLevels.json"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace veggo
