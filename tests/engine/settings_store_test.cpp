/*
 * Drives SettingsStore against files in a throwaway folder and against stores held in memory, and
 * compares what comes back with tables of cases. Small helpers turn plain values into SettingValue
 * and choose the setter or getter by type tag, so one table can mix ints, floats and strings.
 * Tests of what lasts write in one scope, let the store close there, and open the same path again,
 * so the values have to come from the file. States the store does not write itself are made with
 * raw SQL or raw bytes while no store has the file open. A LogCapture placed just before the step
 * under test limits the log expectations to that step.
 */
#include "engine/io/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/game_rules.h"
#include "engine/core/log.h"
#include "support/unprivileged.h"

namespace eng {

// Exact comparison (floats by bit pattern, so -0 and 0 differ) and readable failures.
static bool operator==(const SettingValue& a, const SettingValue& b) {
  // The tag is compared first and after it the one field the tag selects, so an int 0 never equals
  // a float 0 and leftovers in the other fields do not matter.
  if (a.type != b.type) return false;
  switch (a.type) {
    case SettingValue::Type::Int: return a.i == b.i;
    // Comparing bits also makes a NaN equal to one with the same bits, which == on floats would
    // not.
    case SettingValue::Type::Float: return std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
    case SettingValue::Type::String: return a.s == b.s;
  }
  return false;
}

// googletest finds this printer, and std::vector finds the comparison above, by argument-dependent
// lookup. Both therefore stand in the namespace of SettingValue and not in the unnamed one below.
static void PrintTo(const SettingValue& v, std::ostream* os) {
  // The longest float text is 40 characters, for example "float -0x1.fffffep+127
  // (-3.40282347e+38)", so 64 bytes leave room.
  char buf[64];
  switch (v.type) {
    case SettingValue::Type::Int: *os << "int " << v.i; break;
    case SettingValue::Type::Float:
      // %a shows the exact value, and nine significant digits are enough to tell two different
      // floats apart in decimal.
      std::snprintf(buf, sizeof buf, "float %a (%.9g)", static_cast<double>(v.f), static_cast<double>(v.f));
      *os << buf;
      break;
    // The size is given in full but the text is cut after 60 bytes, so a failure of the
    // 100000-byte case stays readable.
    case SettingValue::Type::String:
      *os << "string of " << v.s.size() << " bytes \"" << v.s.substr(0, 60) << "\"";
      break;
  }
}

namespace {

namespace fs = std::filesystem;

// These three fill the fields by position, in the order type, int, float, string, and break if
// that order changes.
SettingValue I(int v) { return {SettingValue::Type::Int, v, 0.f, {}}; }
SettingValue F(float v) { return {SettingValue::Type::Float, 0, v, {}}; }
SettingValue S(std::string v) { return {SettingValue::Type::String, 0, 0.f, std::move(v)}; }

// The defaults every read passes; no stored test value equals them.
constexpr int kDefInt = 7;
// The defaults 7, 2.5 and dflt are spelled out again inside the expected warnings of the tables
// below, so a change here has to be made there too.
constexpr float kDefFloat = 2.5f;
constexpr const char* kDefString = "dflt";

// Reads `key` with the getter of `as`, giving the result in the same form as the stored values.
SettingValue readAs(const SettingsStore& store, std::string_view key, SettingValue::Type as) {
  // The getter follows `as` and not the stored type. The mismatch tables use this to ask for an
  // int where a string lies, while the round trips pass the type that was stored.
  switch (as) {
    case SettingValue::Type::Int: return I(store.getInt(key, kDefInt));
    case SettingValue::Type::Float: return F(store.getFloat(key, kDefFloat));
    case SettingValue::Type::String: return S(store.getString(key, kDefString));
  }
  return {};
}

// The counterpart of readAs: the tag of `v` picks the setter, so the type stored is the type the
// table row names.
void put(SettingsStore& store, std::string_view key, const SettingValue& v) {
  switch (v.type) {
    case SettingValue::Type::Int: store.setInt(key, v.i); break;
    case SettingValue::Type::Float: store.setFloat(key, v.f); break;
    case SettingValue::Type::String: store.setString(key, v.s); break;
  }
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  // A longer file already there is cut first, so no old bytes are left behind the new ones. The
  // folder must exist, since a stream creates files but not folders.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives the bytes unchanged, zero bytes included. A file that is missing gives an empty string,
// just as an empty file does.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs constant SQL on a file with a connection of its own, for building foreign or damaged files.
void rawExec(const fs::path& p, const char* sql) {
  sqlite3* db = nullptr;
  // An ASSERT_ macro needs a function returning void and leaves this function only; the calling
  // test goes on.
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  // SQLite leaves the message null on success. The text is copied because the buffer is freed on
  // the next line.
  std::string msg = err ? err : "";
  sqlite3_free(err);
  // Closed before the result is checked, so a failing statement does not leave a connection open
  // on the file.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Gives each test a folder of its own, so that files of one test cannot be seen by another or by a
// later run.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    // mkdtemp writes the chosen name over the X characters, so it needs a buffer it may change,
    // and the path is taken from that buffer afterwards.
    std::string tmpl = (fs::path(::testing::TempDir()) / "settings_store.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // Two levels that do not exist yet: opening must create them.
    path_ = dir_ / "data" / "veggo" / "settings.db";
  }
  void TearDown() override {
    // With an error code, a failed clean-up does not throw out of the fixture.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  // Tests that put their own bytes here before opening a store have to create the parent folders
  // first.
  fs::path path_;
};

// --- round trips ---------------------------------------------------------------------------

struct RoundTripCase {
  const char* name;
  // A std::string and not a char pointer, because one key holds a zero byte in its middle.
  std::string key;
  SettingValue value;
};

// The cases are stored side by side in one store, so the keys must differ from each other. Some
// are chosen to collide if keys were matched loosely: "a_c" also matches "abc" as a LIKE pattern,
// and "Coins", "coins" and "COINS" are one key when case is ignored. The floats test exactness:
// -123456.789f is really -123456.7890625, which a text of six significant digits would lose.
std::vector<RoundTripCase> roundTripCases() {
  return {
      {"single quotes", "it's", S("don't 'stop'")},
      {"double quotes", "say \"hi\"", S("\"quoted\"")},
      {"statement in key", "'; DROP TABLE settings;--", S("'; DROP TABLE settings;--")},
      {"statement in value", "victim", S("x'); DELETE FROM settings; --")},
      {"percent", "100%", S("%")},
      {"underscore", "a_c", S("_")},
      {"underscore look-alike", "abc", I(99)},
      {"backslashes", "C:\\games\\veggo\\", S("\\\\server\\share\\'")},
      {"emoji", "\U0001F955", S("\U0001F346\U0001F952 tap!")},
      {"Japanese", "コイン", S("設定を保存しました")},
      {"Chinese", "金币", S("保存设置")},
      {"empty key", "", S("value of the empty key")},
      {"empty value", "empty", S("")},
      {"embedded NUL", std::string("n\0l", 3), S(std::string("a\0b", 3))},
      {"newline in key", "line1\nline2", I(12)},
      {"long text", "long", S(std::string(100000, 'x'))},
      {"case: Coins", "Coins", I(1)},
      {"case: coins", "coins", I(2)},
      {"case: COINS", "COINS", I(3)},
      {"zero", "zero", I(0)},
      {"minus one", "minusOne", I(-1)},
      {"int min", "intMin", I(INT_MIN)},
      {"int max", "intMax", I(INT_MAX)},
      {"one third", "third", F(1.f / 3.f)},
      {"one tenth", "tenth", F(0.1f)},
      {"float max", "floatMax", F(FLT_MAX)},
      {"float lowest", "floatLowest", F(-FLT_MAX)},
      {"denormal", "denormal", F(std::numeric_limits<float>::denorm_min())},
      {"negative zero", "negZero", F(-0.f)},
      {"infinity", "inf", F(std::numeric_limits<float>::infinity())},
      {"position", "spawnPosX", F(-123456.789f)},
  };
}

// Checks both ways: each case must be found with its value, and the list of keys must hold nothing
// else.
void expectAll(const SettingsStore& store, const std::vector<RoundTripCase>& cases) {
  std::vector<std::string> expectedKeys;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(store.has(c.key));
    EXPECT_EQ(readAs(store, c.key, c.value.type), c.value);
    expectedKeys.push_back(c.key);
  }
  // Nothing lost and nothing extra: no value was read as SQL.
  std::sort(expectedKeys.begin(), expectedKeys.end());
  // keys() has to come back in byte order, which is how std::string sorts: the empty key first,
  // "COINS" before "Coins" before "coins", and the Japanese and Chinese keys after the ASCII ones.
  EXPECT_EQ(store.keys(), expectedKeys);
}

TEST_F(SettingsStoreTest, ValuesRoundTripAndSurviveReopening) {
  const auto cases = roundTripCases();
  LogCapture log;
  {
    SettingsStore store(path_);
    EXPECT_FALSE(store.inMemory());
    // The whole table is written before anything is checked, so a later key that overwrote or
    // deleted an earlier one shows up.
    for (const auto& c : cases) put(store, c.key, c.value);
    expectAll(store, cases);
  }
  EXPECT_TRUE(fs::is_regular_file(path_));
  {
    SettingsStore store(path_);
    SCOPED_TRACE("after reopening");
    expectAll(store, cases);
  }
  EXPECT_TRUE(log.lines().empty());
}

// The key changes from int to string to float, so the stored tag has to be replaced along with the
// value.
TEST_F(SettingsStoreTest, LastWriteDecidesValueAndType) {
  SettingsStore store(path_);
  store.setInt("k", 5);
  store.setInt("k", 6);
  EXPECT_EQ(store.getInt("k"), 6);
  store.setString("k", "six");
  EXPECT_EQ(store.getString("k"), "six");
  store.setFloat("k", 6.5f);
  EXPECT_EQ(readAs(store, "k", SettingValue::Type::Float), F(6.5f));
  // Four writes leave one key, so a write of another type replaces the entry and does not add a
  // second one.
  EXPECT_EQ(store.keys(), std::vector<std::string>{"k"});
}

// Guards binding: a default string_view has no buffer, which SQLite would store as NULL.
TEST_F(SettingsStoreTest, EmptyViewsAreStoredAsEmptyText) {
  LogCapture log;
  {
    SettingsStore store(path_);
    store.setString(std::string_view{}, std::string_view{});
  }
  SettingsStore store(path_);
  EXPECT_TRUE(store.has(""));
  // A value stored as NULL or a lost row would give the default "d" instead of the empty text.
  EXPECT_EQ(store.getString("", "d"), "");
  EXPECT_EQ(store.keys(), std::vector<std::string>{""});
  EXPECT_TRUE(log.lines().empty());
}

// --- has / remove / defaults ---------------------------------------------------------------

TEST_F(SettingsStoreTest, MissingKeysGiveDefaultsSilently) {
  SettingsStore store(path_);
  LogCapture log;
  EXPECT_FALSE(store.has("nope"));
  EXPECT_EQ(store.getInt("nope", 3), 3);
  EXPECT_EQ(store.getInt("nope"), 0);
  EXPECT_EQ(store.getFloat("nope", 1.5f), 1.5f);
  EXPECT_EQ(store.getString("nope", "d"), "d");
  EXPECT_EQ(store.getString("nope"), "");
  store.remove("nope");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsStoreTest, RemoveAndClearLastAcrossReopening) {
  {
    SettingsStore store(path_);
    store.setInt("coins", 10);
    store.setFloat("spawnPosX", 4.f);
    store.setString("skin", "carrot");
    EXPECT_TRUE(store.has("spawnPosX"));
    store.remove("spawnPosX");
    EXPECT_FALSE(store.has("spawnPosX"));
    EXPECT_EQ(store.getFloat("spawnPosX", -1.f), -1.f);
  }
  {
    // Opened anew, so the deletion must have reached the file and not just the first store's view
    // of it.
    SettingsStore store(path_);
    EXPECT_FALSE(store.has("spawnPosX"));
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"coins", "skin"}));
    store.clear();
    EXPECT_TRUE(store.keys().empty());
  }
  SettingsStore store(path_);
  EXPECT_TRUE(store.keys().empty());
  store.setInt("coins", 1);  // still writable after clear
  EXPECT_EQ(store.getInt("coins"), 1);
}

// --- reading a value of another type -------------------------------------------------------

struct MismatchCase {
  const char* name;
  std::string key;
  SettingValue stored;
  // The type asked for, which in each row of the table differs from the type of `stored`.
  SettingValue::Type readAs;
  // Carries the tag of the type asked for, since the comparison looks at the tag too.
  SettingValue expected;
  std::string warning;  // empty: no log line
};

TEST(SettingsStoreMismatch, ReadsFollowTheStoredValue) {
  Log::setEcho(false);
  // A number converts where the result fits: 16777217 is 2^24 + 1, has no float of its own and
  // rounds to 16777216, and -2.9 gives -2. The limit needs care: 2147483648 is one above INT_MAX,
  // yet INT_MAX itself turns into 2147483648 as a float, so a plain "not greater than" test in
  // floats would let it through to a cast with undefined behaviour. A string is never parsed, so
  // "12" read as an int gives the default.
  const MismatchCase cases[] = {
      {"int as float", "coins", I(42), SettingValue::Type::Float, F(42.f), ""},
      {"int as float rounds", "coins", I(16777217), SettingValue::Type::Float, F(16777216.f), ""},
      {"float as int truncates", "coins", F(2.9f), SettingValue::Type::Int, I(2), ""},
      {"negative float as int truncates toward zero", "coins", F(-2.9f), SettingValue::Type::Int, I(-2), ""},
      {"float above int range", "coins", F(3e9f), SettingValue::Type::Int, I(kDefInt),
       "settings store: \"coins\" holds 3e+09, outside the int range; using the default 7"},
      {"float just above int range", "coins", F(2147483648.f), SettingValue::Type::Int, I(kDefInt),
       "settings store: \"coins\" holds 2147483648, outside the int range; using the default 7"},
      {"float below int range", "coins", F(-3e9f), SettingValue::Type::Int, I(kDefInt),
       "settings store: \"coins\" holds -3e+09, outside the int range; using the default 7"},
      {"infinity as int", "coins", F(-std::numeric_limits<float>::infinity()), SettingValue::Type::Int, I(kDefInt),
       "settings store: \"coins\" holds -inf, outside the int range; using the default 7"},
      {"int as string", "coins", I(-42), SettingValue::Type::String, S("-42"), ""},
      {"float as string is shortest", "coins", F(0.1f), SettingValue::Type::String, S("0.1"), ""},
      {"string as int", "coins", S("12"), SettingValue::Type::Int, I(kDefInt),
       "settings store: \"coins\" holds a string, not an int; using the default 7"},
      {"string as float", "spawnPosX", S("1.5"), SettingValue::Type::Float, F(kDefFloat),
       "settings store: \"spawnPosX\" holds a string, not a float; using the default 2.5"},
      {"key is escaped in the line", "say \"hi\"\n\\", S("x"), SettingValue::Type::Int, I(kDefInt),
       "settings store: \"say \\\"hi\\\"\\n\\\\\" holds a string, not an int; using the default 7"},
      {"control bytes of a key are written as codes, a space and UTF-8 as they are", "a\x01 b\x7f\xc3\xa9", S("x"),
       SettingValue::Type::Int, I(kDefInt),
       "settings store: \"a\\x01 b\\x7f\xc3\xa9\" holds a string, not an int; using the default 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, because many rows use the same key.
    SettingsStore store;
    put(store, c.key, c.stored);
    // Started after the write, so the lines it holds come from the read alone.
    LogCapture log;
    EXPECT_EQ(readAs(store, c.key, c.readAs), c.expected);
    std::vector<std::string> expected;
    if (!c.warning.empty()) expected.push_back(c.warning);
    EXPECT_EQ(log.texts(LogLevel::Warning), expected);
    // The check above looks at warnings; the total count shows that nothing was logged at another
    // level either.
    EXPECT_EQ(log.lines().size(), expected.size());
  }
}

struct BadRowCase {
  const char* name;
  const char* insert;  // a row for key 'coins' the store itself never writes
  SettingValue::Type readAs;
  SettingValue expected;
  std::string warning;
};

TEST_F(SettingsStoreTest, DamagedRowsFallBackToDefaultsWithAWarning) {
  // As the inserts show, tag 0 stands for int, 1 for float and 2 for string. 1099511627776 is
  // 2^40, too big for an int, and 1e300 is far above the largest float, about 3.4e38. That last
  // row is read as an int and still reported as a bad stored value, not as outside the int range:
  // the row is judged by its own tag before it is converted.
  const BadRowCase cases[] = {
      {"int tag with text", "INSERT INTO settings VALUES ('coins', 0, 'abc')", SettingValue::Type::Int,
       I(kDefInt), "settings store: \"coins\" has a bad stored value; using the default 7"},
      {"int beyond 32 bits", "INSERT INTO settings VALUES ('coins', 0, 1099511627776)", SettingValue::Type::Int,
       I(kDefInt), "settings store: \"coins\" has a bad stored value; using the default 7"},
      {"float tag with NULL", "INSERT INTO settings VALUES ('coins', 1, NULL)", SettingValue::Type::Float,
       F(kDefFloat), "settings store: \"coins\" has a bad stored value; using the default 2.5"},
      {"float beyond float range", "INSERT INTO settings VALUES ('coins', 1, 1e300)", SettingValue::Type::Int,
       I(kDefInt), "settings store: \"coins\" has a bad stored value; using the default 7"},
      {"string tag with a number", "INSERT INTO settings VALUES ('coins', 2, 5)", SettingValue::Type::String,
       S(kDefString), "settings store: \"coins\" has a bad stored value; using the default \"dflt\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    { SettingsStore store(path_); store.clear(); }
    // Relies on the line above: opening creates the table, and clear() removes the 'coins' row of
    // the case before, which would otherwise break the primary key. The insert names no columns,
    // so it also depends on their order.
    rawExec(path_, c.insert);
    SettingsStore store(path_);
    LogCapture log;
    // has() tells whether the row exists, not whether its value can be used.
    EXPECT_TRUE(store.has("coins"));
    EXPECT_EQ(readAs(store, "coins", c.readAs), c.expected);
    EXPECT_EQ(log.texts(), std::vector<std::string>{c.warning});
    EXPECT_TRUE(store.brokenPath().empty());  // one bad row does not cost the other settings
    // The values a replay records as its start: the good ones only.
    store.setInt("level", 3);
    auto values = store.values();
    // The store holds two rows here, 'coins' and 'level', and the damaged one must be left out.
    // The assertion also guards the index on the next line.
    ASSERT_EQ(values.size(), 1u) << "a damaged row is handed on as a value";
    EXPECT_EQ(values[0].first, "level");
  }
}

TEST(SettingsStoreNaN, IsRefusedAndTheOldValueKept) {
  Log::setEcho(false);
  SettingsStore store;
  store.setFloat("spawnPosX", 1.f);
  int writes = 0;
  // Set after the first write, so the counter sees nothing but the write of the NaN.
  store.setListeners([&](std::string_view, const SettingValue&) { ++writes; }, nullptr);
  LogCapture log;
  // SQLite turns a bound NaN into NULL, so it could not be read back as a float. Infinity is
  // different and is stored, as the round trips show.
  store.setFloat("spawnPosX", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(log.texts(), std::vector<std::string>{"settings store: not storing NaN under \"spawnPosX\""});
  EXPECT_EQ(store.getFloat("spawnPosX"), 1.f);
  EXPECT_EQ(writes, 0);
}

// --- durability ----------------------------------------------------------------------------

TEST_F(SettingsStoreTest, WritesSurviveAKillRightAfterTheCallReturns) {
  {
    SettingsStore store(path_);
    store.setInt("coins", 1);
    store.setString("gone", "x");
  }
  // The parent's store is closed by now. An SQLite connection must not be carried across a fork.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // No destructor, no close, no checkpoint: only what each call committed counts.
    SettingsStore store(path_);
    // An overwrite, a delete and two new keys, so each kind of change has to be on disk by the
    // time its call returns.
    store.setInt("coins", 250);
    store.remove("gone");
    store.setFloat("spawnPosX", 12.5f);
    store.setString("skin", "carrot");
    // SIGKILL cannot be caught, so neither destructors nor exit handlers run. The _exit below is
    // reached only if the signal could not be raised, and the parent then sees a normal exit and
    // fails.
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  // Opening after the kill has to bring back the committed writes without a log line, as the last
  // check demands.
  LogCapture log;
  SettingsStore store(path_);
  EXPECT_EQ(store.getInt("coins"), 250);
  EXPECT_FALSE(store.has("gone"));
  EXPECT_EQ(store.getFloat("spawnPosX"), 12.5f);
  EXPECT_EQ(store.getString("skin"), "carrot");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsStoreTest, FlushPutsWritesIntoTheMainFile) {
  SettingsStore store(path_);
  store.setInt("coins", 77);
  // The store stays open while the file is copied. Closing the last connection also moves the
  // write-ahead log into the main file, and the test would then pass without flush().
  store.flush();
  // A copy of the main file alone, without the write-ahead log, must hold the value.
  fs::path copy = dir_ / "copy.db";
  fs::copy_file(path_, copy);
  SettingsStore reader(copy);
  EXPECT_EQ(reader.getInt("coins"), 77);
}

// --- broken files --------------------------------------------------------------------------

std::string noise(size_t n) {
  std::string out(n, '\0');
  // A fixed start value gives the same bytes on each run, so a failure can be repeated. Unsigned
  // overflow wraps by definition.
  uint32_t x = 12345;
  for (auto& c : out) {
    x = x * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after a short period.
    c = static_cast<char>(x >> 24);
  }
  return out;
}

struct BrokenCase {
  const char* name;
  // Writes the file at the given path. The folder exists by then, and a store used to build the
  // file must be closed again before this returns.
  std::function<void(const fs::path&)> make;
  // The part of the warning between the brackets, compared word for word.
  std::string reason;
};

TEST_F(SettingsStoreTest, BrokenFileIsSetAsideAndAFreshStoreStarts) {
  // The rows move from files SQLite itself rejects, through valid databases that are not a store
  // this build can read, to stores whose content fails the integrity check. The expected reason
  // shows which check must catch each one.
  const BrokenCase cases[] = {
      {"text", [](const fs::path& p) { writeBytes(p, "not a settings file\n"); }, "file is not a database"},
      // SQLite alone would take a file this short for an empty database and write over it.
      {"one byte", [](const fs::path& p) { writeBytes(p, "x"); }, "file is not a database"},
      {"noise", [](const fs::path& p) { writeBytes(p, noise(4096)); }, "file is not a database"},
      {"header then junk",
       [](const fs::path& p) { writeBytes(p, std::string("SQLite format 3\0", 16) + std::string(4000, 'z')); },
       "file is not a database"},
      {"foreign schema", [](const fs::path& p) { rawExec(p, "CREATE TABLE x (a, b); INSERT INTO x VALUES (1, 2);"); },
       "unknown schema"},
      {"look-alike without our mark",
       [](const fs::path& p) {
         // The table and column names are those of a store, but no application_id is set, so it
         // stays 0. Likeness alone does not make a file ours.
         rawExec(p, "CREATE TABLE settings (key TEXT PRIMARY KEY, type INTEGER, value);"
                    "INSERT INTO settings VALUES ('coins', 0, 5);");
       },
       "unknown schema"},
      {"our mark, other columns",
       [](const fs::path& p) {
         // The reverse of the row above: mark and version are accepted, and the columns give the
         // file away.
         rawExec(p, "PRAGMA application_id = 1449486183; PRAGMA user_version = 1;"
                    "CREATE TABLE settings (name TEXT, data BLOB);");
       },
       "unknown schema"},
      {"newer version",
       [](const fs::path& p) {
         // Here the mark and the columns fit and the version alone is one too high, so the reason
         // must name the version and not the schema.
         rawExec(p, "PRAGMA application_id = 1449486183; PRAGMA user_version = 2;"
                    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);");
       },
       "store version 2, this build reads 1"},
      {"row out of step with its index",
       [](const fs::path& p) {
         {
           SettingsStore store(p);
           for (int i = 0; i < 50; ++i) store.setString("alpha" + std::to_string(i), std::string(100, 'q'));
         }
         // The scope above has closed the store, which brings its write-ahead log into the main
         // file, so the rows can be found in these bytes.
         std::string bytes = readBytes(p);
         size_t at = bytes.find("alpha17");
         ASSERT_NE(at, std::string::npos);
         // Offset 6 is the last digit, so "alpha17" becomes "alpha19" in the first copy found
         // while the other copy keeps the old key.
         bytes[at + 6] = '9';  // the key now differs between the table and its index
         writeBytes(p, bytes);
       },
       "failed the integrity check"},
      // No objects and no mark, so it looked like a new store; but its header (page size 4096 in a
      // 138-byte file, incremental vacuum) fails the check, and so would the store built on it.
      {"empty, with a header SQLite cannot build on",
       [](const fs::path& p) {
         static const unsigned char bytes[] = {
             0x53, 0x51, 0x4c, 0x69, 0x74, 0x65, 0x20, 0x66, 0x6f, 0x72, 0x6d, 0x61, 0x74, 0x20, 0x33, 0x00,
             0x10, 0x00, 0x02, 0x02, 0x00, 0x40, 0x20, 0x20, 0xf8, 0xff, 0xff, 0xfd, 0xff, 0xff, 0xff, 0xfc,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
             0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00,
             0x56, 0x65, 0x67, 0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x00, 0x2e, 0x63, 0x01, 0x0d, 0x0f, 0x93, 0x00, 0x00, 0x00, 0xf8, 0x00, 0x00, 0x2e, 0x00, 0x00,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6c, 0x4f,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00};
         // Built from pointer and length, because the zero bytes in the table would end a C string
         // early.
         writeBytes(p, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
       },
       "failed the integrity check"},
      {"unknown type tag",
       [](const fs::path& p) {
         { SettingsStore store(p); }
         rawExec(p, "PRAGMA ignore_check_constraints = 1; INSERT INTO settings VALUES ('coins', 9, 1);");
       },
       "failed the integrity check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears away the database, its side files and the file set aside by the case before.
    fs::remove_all(dir_ / "data");
    fs::create_directories(path_.parent_path());
    c.make(path_);
    // Taken before a store sees the file, as the measure for the copy set aside.
    const std::string original = readBytes(path_);
    // An empty string would also equal a missing file in the comparisons below, so they would
    // prove nothing.
    ASSERT_FALSE(original.empty());

    // Declared outside the scope because the file is read once more after the second opening.
    fs::path aside;
    {
      LogCapture log;
      SettingsStore store(path_);
      aside = store.brokenPath();
      ASSERT_FALSE(aside.empty());
      EXPECT_EQ(aside.parent_path(), path_.parent_path());
      // rfind with position 0 tests for a prefix. The rest of the name depends on when the store
      // was opened, so it is not compared.
      EXPECT_EQ(aside.filename().string().rfind("settings.db.broken-", 0), 0u) << aside;
      EXPECT_EQ(readBytes(aside), original);
      EXPECT_EQ(log.texts(), std::vector<std::string>{"settings store: " + path_.string() +
                                                      " is not a readable settings store (" + c.reason +
                                                      "); moved it to " + aside.string() +
                                                      " and starting on defaults"});
      EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
      EXPECT_FALSE(store.inMemory());
      EXPECT_TRUE(store.keys().empty());
      EXPECT_EQ(store.getInt("coins", 3), 3);
      // The fresh store must be a lasting one: the value is looked for again after reopening,
      // which must also find nothing to complain about.
      store.setInt("coins", 5);
    }
    LogCapture log;
    SettingsStore store(path_);
    EXPECT_TRUE(store.brokenPath().empty());
    EXPECT_EQ(store.getInt("coins"), 5);
    EXPECT_TRUE(log.lines().empty());
    // Opening the new store a second time must leave the old file as it was.
    EXPECT_EQ(readBytes(aside), original);
  }
}

TEST_F(SettingsStoreTest, SideFilesMoveWithTheBrokenFile) {
  fs::create_directories(path_.parent_path());
  writeBytes(path_, "garbage");
  fs::path wal = path_;
  // SQLite finds a write-ahead log by this name, the database's name with "-wal" added. Left in
  // place, the old log would lie beside the fresh database as if it were its own.
  wal += "-wal";
  writeBytes(wal, "stale log");
  SettingsStore store(path_);
  fs::path asideWal = store.brokenPath();
  // The log gets the new name of its database plus the same ending, so the two still belong
  // together by name.
  asideWal += "-wal";
  EXPECT_EQ(readBytes(asideWal), "stale log");
  store.setInt("coins", 9);
  EXPECT_EQ(store.getInt("coins"), 9);
}

struct BrokenNameCase {
  const char* name;
  // Files that already exist in the folder when the name is chosen.
  std::vector<std::string> taken;
  std::string expected;
};

TEST_F(SettingsStoreTest, BrokenNameTakesTheFirstFreeSuffix) {
  // In the last row "s.db.broken-1000" begins with the wanted name but is another file, so names
  // must be compared whole and not by prefix.
  const BrokenNameCase cases[] = {
      {"free", {}, "s.db.broken-100"},
      {"base taken", {"s.db.broken-100"}, "s.db.broken-100-1"},
      {"two taken", {"s.db.broken-100", "s.db.broken-100-1"}, "s.db.broken-100-2"},
      {"other second", {"s.db.broken-99", "s.db.broken-1000"}, "s.db.broken-100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so the names taken in one do not count in the next.
    fs::path d = dir_ / c.name;
    fs::create_directories(d);
    for (const auto& t : c.taken) writeBytes(d / t, "x");
    // The number is passed in, so the result does not depend on the clock.
    EXPECT_EQ(SettingsStore::brokenName(d / "s.db", 100), d / c.expected);
  }
  // A dangling link still takes the name.
  fs::path d = dir_ / "link";
  fs::create_directories(d);
  // A check that follows links would call this name free, since the target does not exist, so the
  // link itself has to be looked at.
  fs::create_symlink(d / "missing", d / "s.db.broken-100");
  EXPECT_EQ(SettingsStore::brokenName(d / "s.db", 100), d / "s.db.broken-100-1");
}

// --- unusable paths ------------------------------------------------------------------------

struct UnusableCase {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;  // returns the store path
  // Built from the path, because the folder's name is different on each run.
  std::function<std::string(const fs::path& storePath)> expected;
};

TEST_F(SettingsStoreTest, UnusablePathKeepsSettingsInMemoryWithAnError) {
  const UnusableCase cases[] = {
      {"folder is a file",
       [](const fs::path& dir) {
         // A plain file stands where a folder is needed, so the parent of the store path cannot be
         // created.
         writeBytes(dir / "file.txt", "x");
         return dir / "file.txt" / "settings.db";
       },
       [](const fs::path& p) {
         return "settings store: could not create folder " + p.parent_path().string() +
                " (Not a directory); keeping settings in memory only";
       }},
      {"path is a folder",
       [](const fs::path& dir) {
         // The folder above exists but the name itself is a folder, so this case gets past
         // creating folders and fails at opening.
         fs::create_directories(dir / "settings.db");
         return dir / "settings.db";
       },
       [](const fs::path& p) {
         return "settings store: could not open " + p.string() +
                " (unable to open database file); keeping settings in memory only";
       }},
      {"empty path", [](const fs::path&) { return fs::path(); },
       [](const fs::path&) {
         return std::string("settings store: no file path given; keeping settings in memory only");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the test's folder, which works because each uses another name in it.
    fs::path p = c.make(dir_);
    LogCapture log;
    SettingsStore store(p);
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{c.expected(p)});
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(store.inMemory());
    EXPECT_EQ(store.health(), SettingsStore::Health::Memory) << "the game's notice that progress is not kept reads this";
    // path() goes on giving the path that was asked for, although nothing is kept there.
    EXPECT_EQ(store.path(), p);
    EXPECT_TRUE(store.brokenPath().empty());
    store.setInt("coins", 4);
    EXPECT_EQ(store.getInt("coins"), 4);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "settings.db"));  // never moved aside
}

using testing_support::runUnprivileged;

TEST_F(SettingsStoreTest, AStoreThatCanBeReadButNotWrittenIsReadAndSaysSo) {
  enum class Lock { File, Folder, NewerFormat };  // NewerFormat: the header says a newer SQLite wrote it
  struct Case {
    const char* name;
    Lock lock;
  };
  const Case cases[] = {{"read-only file", Lock::File},
                        {"read-only folder", Lock::Folder},
                        {"a format only a newer SQLite writes", Lock::NewerFormat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path_.parent_path());
    {
      SettingsStore store(path_);
      store.setInt("currentlevel", 7);
      store.setInt("coin", 250);
      store.setString("skin", "carrot");
    }
    // The header's write version (byte 18) says which SQLite may write the file.
    auto setWriteVersion = [&](char v) {
      // Opened for reading and writing, which keeps the existing content. Opened for writing
      // alone, the stream would empty the file.
      std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(18);
      f.put(v);
    };
    // SQLite opens a file for reading only when this byte is above 2, whatever the file
    // permissions say.
    if (c.lock == Lock::NewerFormat) setWriteVersion(4);
    // Walks from the store's folder up to and including the test's own. mkdtemp makes that one for
    // its owner alone, so another user could not even reach the file. The temporary folder above
    // it is left as it is.
    for (fs::path p = path_.parent_path(); p != dir_.parent_path(); p = p.parent_path())
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // The newer format case keeps its write permission, and the folder case locks the file as well
    // as the folder.
    if (c.lock != Lock::NewerFormat)
      fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Without write permission on the folder, SQLite cannot create the side files that write-ahead
    // logging needs.
    if (c.lock == Lock::Folder)
      fs::permissions(path_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root may write in spite of the permission bits, so the check runs without those rights. Its
    // findings come back as one number with a bit for each kind: 5 would mean wrong values (1) and
    // a wrong warning (4).
    int code = runUnprivileged([&] {
      LogCapture log;
      SettingsStore store(path_);
      int bad = 0;
      if (store.getInt("currentlevel") != 7 || store.getInt("coin") != 250 || store.getString("skin") != "carrot") bad |= 1;
      // Such a store counts as in memory as well as read-only: the values come from the file, and
      // later writes stay in the process.
      if (!store.readOnly() || !store.inMemory() || store.health() != SettingsStore::Health::ReadOnly) bad |= 2;
      auto warnings = log.texts(LogLevel::Warning);
      if (warnings.size() != 1 || warnings[0].find("can be read but not written") == std::string::npos ||
          warnings[0].find("progress will not be kept") == std::string::npos)
        bad |= 4;
      if (!log.texts(LogLevel::Error).empty()) bad |= 8;
      store.setInt("coin", 999);  // kept for this run only
      if (store.getInt("coin") != 999) bad |= 16;
      return bad;
    });
    EXPECT_EQ(code, 0) << "1 values, 2 flags, 4 warning, 8 errors, 16 writes in memory";
    // The folder comes first, then the file. Without write permission the reopening below could
    // not be a normal one, and the next case could not remove the folder's content.
    fs::permissions(path_.parent_path(), fs::perms::owner_all);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    // 2 is the value SQLite writes for a file that uses write-ahead logging.
    if (c.lock == Lock::NewerFormat) setWriteVersion(2);
    SettingsStore again(path_);
    // Still the value from before the lock: the 999 written above must not have reached the file.
    EXPECT_EQ(again.getInt("coin"), 250);
    EXPECT_FALSE(again.readOnly());
  }
}

TEST(SettingsStoreInMemory, WorksAndStaysPrivate) {
  LogCapture log;
  SettingsStore a;
  SettingsStore b;
  EXPECT_TRUE(a.inMemory());
  EXPECT_TRUE(a.path().empty());
  a.setString("skin", "carrot");
  EXPECT_EQ(a.getString("skin"), "carrot");
  // Two stores without a path must not share one database.
  EXPECT_FALSE(b.has("skin"));
  // Memory chosen by the caller is no failure, so nothing is logged, unlike when a path cannot be
  // used.
  EXPECT_TRUE(log.lines().empty());
}

// --- listeners -----------------------------------------------------------------------------

TEST(SettingsStoreListeners, FireAfterWritesAndDeletes) {
  Log::setEcho(false);
  SettingsStore store;
  std::vector<std::string> events;
  std::vector<SettingValue> values;
  store.setListeners(
      [&](std::string_view key, const SettingValue& v) {
        // The store is already updated when the listener runs.
        events.push_back("write " + std::string(key) + " = " + store.getString(key));
        values.push_back(v);
      },
      [&](std::string_view key) {
        events.push_back("delete " + std::string(key) + (store.has(key) ? " (still there)" : ""));
      });
  store.setInt("coins", 5);
  store.setInt("coins", 5);
  store.setFloat("spawnPosX", 1.5f);
  store.setString("skin", "carrot");
  store.remove("coins");
  store.remove("coins");  // nothing left to delete
  store.remove("never");
  store.clear();
  store.clear();
  // Writing the same value again is still reported, while removing a missing key or clearing an
  // empty store is not. clear() reports each key it deletes, in key order; "coins" is absent there
  // because it was removed before.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "write coins = 5",
                        "write coins = 5",
                        "write spawnPosX = 1.5",
                        "write skin = carrot",
                        "delete coins",
                        "delete skin",
                        "delete spawnPosX",
                    }));
  // The listener gets the value with the type it was written with, not as text.
  EXPECT_EQ(values, (std::vector<SettingValue>{I(5), I(5), F(1.5f), S("carrot")}));

  // Null takes the listeners off again. The count stays at seven, from four writes and three
  // deletes.
  store.setListeners(nullptr, nullptr);
  store.setInt("coins", 1);  // no listener, no call
  EXPECT_EQ(events.size(), 7u);
}

// A value kept beside the revision it was read at stays right: every change moves the revision
// (also one that changes nothing, and again when the call ends, after listeners read inside it),
// reads leave it, and no two stores ever show the same number.
TEST(SettingsStoreRevision, MovesWithEveryChangeAndNeverRepeats) {
  Log::setEcho(false);
  SettingsStore a;
  SettingsStore b;
  // The starting numbers count too, so even two untouched stores must differ.
  std::vector<std::uint64_t> seen{a.revision(), b.revision()};
  const std::vector<std::pair<const char*, std::function<void(SettingsStore&)>>> changes = {
      {"setInt", [](SettingsStore& s) { s.setInt("soundOn", 0); }},
      {"setInt, same value", [](SettingsStore& s) { s.setInt("soundOn", 0); }},
      {"setFloat", [](SettingsStore& s) { s.setFloat("spawnPosX", 1.5f); }},
      {"setString", [](SettingsStore& s) { s.setString("skin", "carrot"); }},
      {"remove", [](SettingsStore& s) { s.remove("soundOn"); }},
      {"remove, missing key", [](SettingsStore& s) { s.remove("never"); }},
      {"batch", [](SettingsStore& s) { SettingsStore::Batch batch(s); s.setInt("coins", 3); }},
      {"flush", [](SettingsStore& s) { s.flush(); }},
      {"clear", [](SettingsStore& s) { s.clear(); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Both stores go through the same changes in turn. A counter kept per store would give the
    // same numbers twice, which the search for repeats at the end would find.
    for (SettingsStore* s : {&a, &b}) {
      const std::uint64_t before = s->revision();
      change(*s);
      EXPECT_NE(s->revision(), before);
      const std::uint64_t after = s->revision();
      (void)s->getInt("soundOn", 1);
      (void)s->has("coins");
      (void)s->keys();
      (void)s->values();
      s->retryWaiting();  // nothing waits
      EXPECT_EQ(s->revision(), after) << "reads moved it";
      seen.push_back(after);
    }
  }
  std::sort(seen.begin(), seen.end());
  // After sorting, equal numbers stand next to each other, so one pass finds a repeat.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a revision repeated";

  // Zero stands for "the listener never ran", which is checked first.
  std::uint64_t inside = 0;
  a.setListeners([&](std::string_view, const SettingValue&) { inside = a.revision(); }, nullptr);
  a.setInt("soundOn", 1);
  EXPECT_NE(inside, 0u);
  EXPECT_NE(a.revision(), inside) << "a value read by a listener would outlive the call";
}

// --- commits and storage that does not last ----------------------------------------------

// The value of `key` as a second connection reads it from the file ("-" when there is none).
std::string valueInFile(const fs::path& p, const char* key) {
  sqlite3* db = nullptr;
  // "?" stays when the file cannot be opened or queried, so a failure is not mistaken for a
  // missing key.
  std::string out = "?";
  if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      // SQLITE_STATIC makes no copy of the key, which is fine because the caller's text outlives
      // the statement.
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      int rc = sqlite3_step(st);
      // The text belongs to the statement and is copied into `out` before the statement ends.
      // SQLite turns a stored int into text here, so 5 is read as "5".
      out = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : rc == SQLITE_DONE ? "-" : "?";
    }
    // A statement still open would keep sqlite3_close from closing the connection. Finalizing a
    // null statement does nothing.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

TEST_F(SettingsStoreTest, CommitListenerRunsOnceEachCommitIsInTheFile) {
  SettingsStore store(path_);
  std::vector<std::string> seen;  // what another reader of the file sees at each commit
  // A second connection sees committed data only, so a listener called too early would record the
  // old value.
  store.setCommitListener([&] { seen.push_back(valueInFile(path_, "coins")); });
  store.setInt("coins", 5);
  {
    SettingsStore::Batch batch(store);  // one commit for the whole group, after its last write
    store.setInt("coins", 6);
    {
      // The end of an inner batch must not commit. That is why the list still has one entry after
      // it, and why the 6 never shows up in the file.
      SettingsStore::Batch inner(store);
      store.setInt("coins", 7);
    }
    EXPECT_EQ(seen.size(), 1u);
  }
  store.remove("coins");
  store.setInt("coins", 1);
  store.clear();
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "7", "-", "1", "-"}));

  SettingsStore memory;
  int calls = 0;
  memory.setCommitListener([&] { ++calls; });
  memory.setInt("coins", 3);
  EXPECT_EQ(calls, 0) << "an in-memory store has nothing to copy";
}

TEST_F(SettingsStoreTest, AStoreMarkedNotKeptSaysSoOnceAndGoesOnWorking) {
  LogCapture log;
  SettingsStore store(path_);
  ASSERT_EQ(store.health(), SettingsStore::Health::Ok);
  store.markNotKept("the browser keeps no storage");
  // The same call again must not add a second warning.
  store.markNotKept("the browser keeps no storage");
  EXPECT_EQ(store.health(), SettingsStore::Health::Memory);
  store.setInt("coins", 9);
  EXPECT_EQ(store.getInt("coins"), 9);
  EXPECT_EQ(store.health(), SettingsStore::Health::Memory) << "a commit to the file does not make it last";
  auto warnings = log.texts(LogLevel::Warning);
  // Looks for the wording inside the line instead of comparing the whole line, so the text around
  // it may change.
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& l) {
                            return l.find("the browser keeps no storage; progress will not be kept") != std::string::npos;
                          }),
            1);
}

// --- data folder ---------------------------------------------------------------------------

struct DataDirCase {
  const char* name;
  // No value means the variable is not set, while an empty string means it is set to nothing. The
  // table has a row for each.
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  fs::path expected;
};

// Sets one environment variable for a test and puts back its former state on destruction, so later
// tests in the same process are not affected.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    // Copied at once, because a later setenv or unsetenv may make the pointer from getenv invalid.
    if (const char* v = getenv(name)) saved_ = v;
  }
  ~EnvGuard() { set(saved_); }
  void set(const std::optional<std::string>& v) {
    if (v)
      setenv(name_, v->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Kept as a pointer without a copy, so the name has to outlive the guard. The string literals
  // used here do.
  const char* name_;
  // Empty when the variable was not set at first, which makes the destructor unset it again.
  std::optional<std::string> saved_;
};

TEST(SettingsStoreDataDir, FollowsTheEnvironment) {
  const DataDirCase cases[] = {
      {"data home wins", "/xdg", "/home/u", "/xdg/veggo"},
      {"no data home", std::nullopt, "/home/u", "/home/u/.local/share/veggo"},
      {"empty data home", "", "/home/u", "/home/u/.local/share/veggo"},
      {"relative data home is ignored", "rel/dir", "/home/u", "/home/u/.local/share/veggo"},
      {"nothing set", std::nullopt, std::nullopt, "./veggo-data"},
      {"empty home", std::nullopt, "", "./veggo-data"},
  };
  GameRules rules;
  // This name becomes the last folder of the expected paths, and with "-data" added it is the
  // folder used when neither variable helps.
  rules.saveFolder = "veggo";
  useGameRules(rules);
  EnvGuard xdg("XDG_DATA_HOME");
  EnvGuard home("HOME");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set or unset for each case, so nothing is left over from the one before.
    xdg.set(c.xdg);
    home.set(c.home);
    EXPECT_EQ(SettingsStore::defaultDataDir(), c.expected);
  }
}

}  // namespace
}  // namespace eng
