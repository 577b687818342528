// Saves through the real game: killed in the middle of a run that wins a level, is paid, draws two skins while
// the payout counts up and goes on with NEXT: once right before each of the store's commits in
// turn (the store's VEGGO_STORE_DIE_AT hook), and a few dozen times by SIGKILL at seeded random
// moments. After each kill a restart must find the file intact and every coin, skin and level
// where one of the run's commits left it: coins plus what is still promised never lower than at
// the start except by the draws' prices and never higher than the start plus what was earned,
// owned skins never fewer, the level never back. Also the same run on a disk that fills up, and
// a second copy of the game started on a save the first one holds.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/settings_store.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::builtProgram;

constexpr int kStartCoins = 150;
constexpr int kClearCoins = 20;
const int kPrices[] = {50, 60};  // the first two draws

// What a store holds after a restart.
struct Saved {
  int coin = 0, pending = 0, step = 0, level = 0, worn = 0, owned = 0;
  bool intact = false;
  std::string why;
};

Saved readSave(const fs::path& dir) {
  Saved s;
  eng::LogCapture log;
  eng::SettingsStore st(dir / "settings.db");
  s.intact = st.health() == eng::SettingsStore::Health::Ok && st.brokenPath().empty() && log.lines().empty();
  for (auto& l : log.lines()) s.why += l.text + "\n";
  s.coin = st.getInt("coin");
  s.pending = st.getInt("pendingCoin");
  s.step = st.getInt("gachaCostIndex");
  s.level = st.getInt("currentlevel");
  s.worn = st.getInt("skinNum");
  std::string data = st.getString("unlockedData", "True");
  std::vector<std::string> entries;
  for (size_t a = 0, e; a <= data.size(); a = e + 1) {
    e = data.find(',', a);
    if (e == std::string::npos) e = data.size();
    entries.push_back(data.substr(a, e - a));
  }
  for (auto& e : entries) s.owned += e == "True";
  if (s.worn < 0 || s.worn >= static_cast<int>(entries.size()) || entries[static_cast<size_t>(s.worn)] != "True")
    s.worn = -1;
  return s;
}

// A value in the file, read past any lock the game holds; `def` when there is none.
int fileInt(const fs::path& dir, const char* key, int def = 0) {
  sqlite3* db = nullptr;
  int v = def;
  if (sqlite3_open_v2((dir / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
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

std::vector<nlohmann::json> traceLines(const fs::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

// Starts veggo with `args` (output to `log`), with VEGGO_STORE_DIE_AT set when dieAt > 0.
pid_t startGame(const std::vector<std::string>& args, long dieAt, const fs::path& log) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (dieAt > 0) setenv("VEGGO_STORE_DIE_AT", std::to_string(dieAt).c_str(), 1);
  std::FILE* out = std::freopen(log.c_str(), "w", stdout);
  if (out) dup2(fileno(stdout), 2);
  std::string program = builtProgram("veggo");
  std::vector<char*> argv{program.data()};
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// 0 when the game ended by itself with exit 0, -SIGNAL when it was killed, else its exit code.
int waitGame(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return 999;
  if (WIFSIGNALED(st)) return -WTERMSIG(st);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 998;
}

class SaveRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    eng::Log::setEcho(false);
    root_ = testing_support::freshDir("veggo-saves", "suite");
    fs::path solved = root_ / "solve.txt";
    int rc = testing_support::runProgram(builtProgram("veggo-levels"),
                                         {"solve", "--level", "0", "--out", solved.string()}, root_ / "solve.log");
    ASSERT_EQ(rc, 0) << testing_support::readFile(root_ / "solve.log");
    script_ = testing_support::readFile(solved);
    // The win ends near 4 s; the payout counts up from about 5.2 s to 5.6 s, both draws fall
    // inside it; NEXT builds level 1.
    script_ +=
        "4.6 tap openSkinPanelButton\n"
        "5.3 tap buyButton\n"
        "5.4 tap closeNewGetPanelButton\n"
        "5.5 tap buyButton\n"
        "5.7 tap closeNewGetPanelButton\n"
        "6.1 tap closeSkinPanelButton\n"
        "8.5 tap tapToContinue\n";
    // The starting save, copied for every run.
    fs::create_directories(root_ / "start");
    eng::SettingsStore st(root_ / "start" / "settings.db");
    st.setInt("coin", kStartCoins);
    st.flush();
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::vector<std::string> runArgs(const fs::path& data) const {
    return {"--headless", "--data-dir", data.string(), "--ads", "fill=0", "--seed", "5",
            "--script", script_, "--until", "time=9.5"};
  }

  fs::path freshSave(const std::string& name) {
    fs::path d = root_ / name;
    fs::remove_all(d);
    fs::copy(root_ / "start", d, fs::copy_options::recursive);
    return d;
  }

  // Restarts the game on `data` twice (a promise is paid once) and checks the save against the
  // run's rules and against `before`, the save of an earlier moment of the same run.
  Saved restartAndCheck(const fs::path& data, const Saved& before, const std::string& what) {
    SCOPED_TRACE(what);
    Saved s;
    for (int i = 0; i < 2; ++i) {
      fs::path log = data.string() + ".restart.txt";
      int rc = waitGame(startGame({"--headless", "--frames", "3", "--data-dir", data.string()}, 0, log));
      EXPECT_EQ(rc, 0) << testing_support::readFile(log);
      Saved now = readSave(data);
      if (i == 1) {
        EXPECT_EQ(now.coin, s.coin) << "the second restart changed the wallet";
      }
      s = now;
    }
    EXPECT_TRUE(s.intact) << s.why;
    EXPECT_EQ(s.pending, 0) << "a restart pays what was promised";
    int spent = 0;
    for (int d = 0; d < s.step && d < 2; ++d) spent += kPrices[d];
    EXPECT_LE(s.step, 2);
    // Level and its promise are one commit, each draw's price and its skin another: the coins
    // are exactly the start, plus the level's coins once it is stored, minus the draws made.
    EXPECT_EQ(s.coin + spent, kStartCoins + kClearCoins * s.level) << "coin " << s.coin << ", step " << s.step;
    EXPECT_EQ(s.owned, 1 + s.step) << "owned skins follow the draws";
    EXPECT_GE(s.worn, 0) << "the worn skin is owned";
    EXPECT_GE(s.level, 0);
    EXPECT_LE(s.level, 1);
    // Nothing goes back against an earlier moment of the run.
    EXPECT_GE(s.level, before.level);
    EXPECT_GE(s.step, before.step);
    EXPECT_GE(s.owned, before.owned);
    return s;
  }

  static inline fs::path root_;
  static inline std::string script_;
};

TEST_F(SaveRuns, AKillAtEachCommitOfARunLosesAndMakesUpNothing) {
  // The whole run first: what it ends with, and that it draws twice during the count-up.
  fs::path whole = freshSave("whole");
  ASSERT_EQ(waitGame(startGame(runArgs(whole), 0, whole.string() + ".txt")), 0)
      << testing_support::readFile(whole.string() + ".txt");
  Saved end = readSave(whole);
  ASSERT_EQ(end.level, 1);
  ASSERT_EQ(end.step, 2) << "both draws were made";
  ASSERT_EQ(end.coin, kStartCoins + kClearCoins - kPrices[0] - kPrices[1]);

  Saved before = readSave(root_ / "start");
  int killed = 0;
  for (long n = 1; n < 400; ++n) {
    fs::path data = freshSave("at" + std::to_string(n));
    int rc = waitGame(startGame(runArgs(data), n, data.string() + ".txt"));
    if (rc == 0) break;  // the run has fewer commits: every one was killed in turn
    ASSERT_EQ(rc, -SIGKILL) << "commit " << n << ": " << testing_support::readFile(data.string() + ".txt");
    ++killed;
    before = restartAndCheck(data, before, "killed before commit " + std::to_string(n));
    fs::remove_all(data);
    if (HasFailure()) break;
  }
  EXPECT_GT(killed, 20) << "the run's commits were not reached";
  EXPECT_EQ(before.level, 1) << "the last kill comes after NEXT";
}

TEST_F(SaveRuns, SigkillsAtRandomMomentsLoseAndMakeUpNothing) {
  // How long a whole run takes here, so the kills spread over all of it.
  fs::path whole = freshSave("timed");
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(waitGame(startGame(runArgs(whole), 0, whole.string() + ".txt")), 0);
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  std::mt19937 rng(18);  // fixed: the same moments every time
  std::uniform_int_distribution<long> at(0, span.count());
  const Saved start = readSave(root_ / "start");
  for (int k = 0; k < 30; ++k) {
    fs::path data = freshSave("random" + std::to_string(k));
    long delay = at(rng);
    pid_t pid = startGame(runArgs(data), 0, data.string() + ".txt");
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    int rc = waitGame(pid);
    EXPECT_TRUE(rc == 0 || rc == -SIGKILL) << rc;
    restartAndCheck(data, start, "SIGKILL after " + std::to_string(delay) + " us");
    fs::remove_all(data);
    if (HasFailure()) break;
  }
}

TEST_F(SaveRuns, ADiskThatFillsUpDuringTheRunKeepsOnlyWhatWasWrittenAndSaysItIsFull) {
  fs::path data = freshSave("full");
  // Room for a handful of commits in the write-ahead log; a checkpoint (the worn skin is saved
  // with one) makes room again, so writes fail and recover during the run.
  setenv("VEGGO_STORE_MAX_BYTES", "30000", 1);
  std::vector<std::string> args = runArgs(data);
  args.insert(args.end(), {"--trace", (data.string() + ".jsonl")});
  int rc = waitGame(startGame(args, 0, data.string() + ".txt"));
  unsetenv("VEGGO_STORE_MAX_BYTES");
  std::string out = testing_support::readFile(data.string() + ".txt");
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("the disk is full"), std::string::npos) << out;
  EXPECT_EQ(out.find("not writable"), std::string::npos) << out;
  int failed = 0, kept = 0;
  for (auto& l : traceLines(data.string() + ".jsonl")) {
    if (l.value("type", "") == "setting-failed") {
      ++failed;
      EXPECT_EQ(l.value("reason", ""), "the disk is full");
    }
    kept += l.value("type", "") == "setting";
  }
  EXPECT_GT(failed, 0) << "the limit was never reached";
  EXPECT_GT(kept, 0);
  restartAndCheck(data, readSave(root_ / "start"), "after the full disk");
}

TEST_F(SaveRuns, ASecondCopyOnTheSameSaveFindsItInUseAndPlaysReadOnly) {
  fs::path data = freshSave("copies");
  // Copy A wins a level and keeps running (a day of play: only the kill below ends it).
  std::vector<std::string> a = runArgs(data);
  a.back() = "time=86400";
  pid_t first = startGame(a, 0, data.string() + ".a.txt");
  // Wait for A's draws to reach the file, however slow a loaded machine makes A, as long as A runs.
  const int coinsOfA = kStartCoins + kClearCoins - kPrices[0] - kPrices[1];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool aRuns = true;
  while (fileInt(data, "coin") != coinsOfA && (aRuns = waitpid(first, nullptr, WNOHANG) == 0) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (aRuns && fileInt(data, "coin") != coinsOfA) {
    kill(first, SIGKILL);
    waitGame(first);
  }
  ASSERT_TRUE(aRuns) << "copy A ended: " << testing_support::readFile(data.string() + ".a.txt");
  ASSERT_EQ(fileInt(data, "coin"), coinsOfA) << "copy A did not make its draws within two minutes";
  ASSERT_EQ(fileInt(data, "currentlevel"), 1);

  // Copy B on the same folder: its absolute writes must not replace A's coins.
  fs::path trace = data.string() + ".b.jsonl";
  int rc = waitGame(startGame({"--headless", "--data-dir", data.string(), "--set", "coin=5", "--set",
                               "currentlevel=0", "--frames", "120", "--trace", trace.string()},
                              0, data.string() + ".b.txt"));
  std::string out = testing_support::readFile(data.string() + ".b.txt");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("the save is in use by another copy of the game"), std::string::npos) << out;
  bool noticeSays = false;
  for (auto& l : traceLines(trace))
    if (l.value("type", "") == "text" && l.value("path", "").find("SaveNotice") != std::string::npos)
      noticeSays |= l.value("text", "") == "The save is in use by another copy of the game";
  EXPECT_TRUE(noticeSays);

  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "copy A ended before copy B was done";
  kill(first, SIGKILL);
  waitGame(first);
  EXPECT_EQ(fileInt(data, "coin"), coinsOfA);
  EXPECT_EQ(fileInt(data, "currentlevel"), 1);
  restartAndCheck(data, readSave(root_ / "start"), "after both copies");
}

}  // namespace
