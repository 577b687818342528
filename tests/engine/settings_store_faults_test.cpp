// The settings store when the disk fills up, when another copy of the game holds the save, and
// when another process keeps the file busy: nothing is claimed written that is not in the file,
// a group of writes is kept whole or not at all, and the store says how it stands.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/settings_store.h"
#include "engine/io/size_limit_vfs.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using Health = SettingsStore::Health;

class StoreFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    std::string tmpl = (fs::path(::testing::TempDir()) / "store_faults.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "settings.db";
  }
  void TearDown() override {
    unsetenv("VEGGO_STORE_MAX_BYTES");
    sizeLimitVfs(0);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // What the listeners heard, in order: "write K", "delete K", "failed K (reason)".
  std::vector<std::string> events;
  void listen(SettingsStore& s) {
    s.setListeners([this](std::string_view k, const SettingValue&) { events.push_back("write " + std::string(k)); },
                   [this](std::string_view k) { events.push_back("delete " + std::string(k)); });
    s.addFailListener([this](const std::vector<std::string>& keys, std::string_view why) {
      for (auto& k : keys) events.push_back("failed " + k + " (" + std::string(why) + ")");
    });
  }

  // The value in the file, read by a connection of its own (the store's memory is not asked).
  int fileInt(const char* key, int def = -1) {
    sqlite3* db = nullptr;
    int v = def;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(StoreFaultsTest, AFullDiskKeepsTheOldValuesSaysSoAndRecoversWhenThereIsRoomAgain) {
  { SettingsStore(path_).setInt("coin", 954); }
  // Room for the file as it is and a little more: a few commits, then the log has no space.
  setenv("VEGGO_STORE_MAX_BYTES", "40000", 1);
  LogCapture log;
  SettingsStore store(path_);
  ASSERT_EQ(store.health(), Health::Ok);
  listen(store);
  const std::string big(3000, 'x');
  int kept = 0;
  for (int i = 0; i < 40 && store.health() == Health::Ok; ++i) {
    store.setString("filler" + std::to_string(i), big);
    if (store.health() == Health::Ok) ++kept;
  }
  ASSERT_EQ(store.health(), Health::Full) << "the limit was never reached";
  EXPECT_EQ(store.failedCommits(), 1u);
  EXPECT_EQ(events.back(), "failed filler" + std::to_string(kept) + " (the disk is full)");
  EXPECT_FALSE(store.has("filler" + std::to_string(kept)));

  // A group that does not fit is kept whole or not at all; the listeners hear no write of it.
  events.clear();
  {
    SettingsStore::Batch b(store);
    store.setInt("coin", 974);
    store.setString("more", big);
    store.remove("filler0");
  }
  EXPECT_EQ(events, (std::vector<std::string>{"failed coin (the disk is full)", "failed more (the disk is full)",
                                              "failed filler0 (the disk is full)"}));
  EXPECT_EQ(store.getInt("coin"), 954);
  EXPECT_TRUE(store.has("filler0"));
  EXPECT_EQ(fileInt("coin"), 954);
  EXPECT_EQ(store.health(), Health::Full);
  bool saidFull = false;
  for (auto& l : log.lines())
    saidFull |= l.level == LogLevel::Error && l.text.find("the disk is full") != std::string::npos;
  EXPECT_TRUE(saidFull);

  // Room again: the next write goes through and the store is well again.
  sizeLimitVfs(0);
  events.clear();
  store.setInt("coin", 955);
  EXPECT_EQ(store.health(), Health::Ok);
  EXPECT_EQ(events, std::vector<std::string>{"write coin"});
  EXPECT_EQ(fileInt("coin"), 955);
}

TEST_F(StoreFaultsTest, ASecondCopyOnTheSameFolderReadsButKeepsNothing) {
  // The second copy opens the file by a URI: characters of a path that mean something there.
  path_ = dir_ / "a b?c#d%e" / "settings.db";
  LogCapture log;
  auto first = std::make_unique<SettingsStore>(path_);
  first->setInt("coin", 100);  // in the write-ahead log only: the second copy must still see it
  {
    SettingsStore second(path_);
    EXPECT_EQ(second.health(), Health::InUse);
    EXPECT_TRUE(second.inMemory());
    EXPECT_EQ(second.getInt("coin"), 100);
    second.setInt("coin", 5);  // B's absolute write must not overwrite A's coins
    EXPECT_EQ(second.getInt("coin"), 5);
  }
  bool said = false;
  for (auto& l : log.lines())
    said |= l.text.find("the save is in use by another copy of the game") != std::string::npos;
  EXPECT_TRUE(said);
  first->setInt("coin", 120);
  EXPECT_EQ(first->health(), Health::Ok);
  first.reset();
  // The first copy is gone: the folder is free again.
  SettingsStore again(path_);
  EXPECT_EQ(again.health(), Health::Ok);
  EXPECT_EQ(again.getInt("coin"), 120);
  // A second copy that finds no file to read (gone under the first) still keeps this run's
  // values, in memory.
  fs::remove(path_);
  SettingsStore third(path_);
  EXPECT_EQ(third.health(), Health::InUse);
  third.setInt("coin", 5);
  EXPECT_EQ(third.getInt("coin"), 5);
}

TEST_F(StoreFaultsTest, WritesThatFindTheFileBusyWaitForTheNextFrameAndStayTogether) {
  for (bool groupFirst : {true, false}) {
    SCOPED_TRACE(groupFirst ? "a group finds the file busy" : "a single write finds the file busy, a group joins it");
    path_ = dir_ / (groupFirst ? "group.db" : "single.db");
    events.clear();
    SettingsStore store(path_);
    store.setInt("coin", 10);
    listen(store);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    {
      std::optional<SettingsStore::Batch> group;
      if (groupFirst) group.emplace(store);
      store.setInt("coin", 30);
      if (!groupFirst) group.emplace(store);  // begun while a write waits
      store.setInt("pendingCoin", 0);
      store.remove("pendingCoin");
    }
    store.setInt("skinNum", 3);
    EXPECT_TRUE(store.hasWaitingWrites());
    EXPECT_EQ(store.health(), Health::Ok) << "busy is not a failure";
    EXPECT_TRUE(events.empty()) << "nothing is reported written before it is";
    // The game reads what it wrote.
    EXPECT_EQ(store.getInt("coin"), 30);
    EXPECT_EQ(store.getInt("skinNum"), 3);
    EXPECT_FALSE(store.has("pendingCoin"));
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"coin", "skinNum"}));
    store.retryWaiting();  // a frame while the other process still holds the file
    EXPECT_TRUE(store.hasWaitingWrites());

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(fileInt("coin"), 10);
    store.retryWaiting();  // the next frame
    EXPECT_FALSE(store.hasWaitingWrites());
    EXPECT_EQ(fileInt("coin"), 30);
    EXPECT_EQ(fileInt("skinNum"), 3);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"write coin", "write skinNum"}));
  }
}

// A flush asked for inside a group (a draw, a payout) waits for the group's commit and then
// moves the log into the file; a later group without one stays in the log.
TEST_F(StoreFaultsTest, AFlushInsideAGroupHappensAtItsCommitAndOnlyForThatGroup) {
  SettingsStore store(path_);
  store.setInt("coin", 10);
  fs::path log = path_;
  log += "-wal";
  auto logBytes = [&] {
    std::error_code ec;
    auto n = fs::file_size(log, ec);
    return ec ? 0 : n;
  };
  {
    SettingsStore::Batch b(store);
    store.setInt("coin", 30);
    store.flush();
    EXPECT_GT(logBytes(), 0u) << "flushed before the group was committed";
  }
  EXPECT_EQ(logBytes(), 0u) << "the group's flush did not run at its commit";
  EXPECT_EQ(fileInt("coin"), 30);
  {
    SettingsStore::Batch b(store);
    store.setInt("coin", 40);
  }
  EXPECT_GT(logBytes(), 0u) << "a group that asked for no flush was flushed";
  EXPECT_EQ(fileInt("coin"), 40);
}

}  // namespace
}  // namespace eng
