// Coins and skins through the real binary: a won level pays and NEXT goes on to the next level,
// a draw in the skin panel unlocks and puts on a skin, a miss in a generated level offers the
// continue that revives where the character fell.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/levels.h"

namespace fs = std::filesystem;
using testing_support::readFile;

namespace {

struct AppRun {
  int exitCode = -1;
  std::vector<nlohmann::json> trace;
  std::string output;
  std::vector<nlohmann::json> of(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (auto& l : trace)
      if (l["type"] == type) out.push_back(l);
    return out;
  }
  // The last value written under `key`, if any.
  std::optional<nlohmann::json> setting(const std::string& key) const {
    std::optional<nlohmann::json> v;
    for (auto& l : of("setting"))
      if (l["key"] == key) v = l["value"];
    return v;
  }
  std::vector<std::string> texts(const std::string& pathEnd) const {
    std::vector<std::string> out;
    for (auto& l : of("text")) {
      std::string p = l["path"];
      if (p.size() >= pathEnd.size() && p.compare(p.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
        out.push_back(l["text"]);
    }
    return out;
  }
};

fs::path freshDir(const std::string& tag) { return testing_support::freshDir("veggo-econ-app", tag); }

AppRun run(const std::string& binary, std::vector<std::string> args, const fs::path& dir, bool trace = true) {
  if (trace) {
    args.push_back("--trace");
    args.push_back((dir / "t.jsonl").string());
  }
  AppRun r;
  r.exitCode = testing_support::runProgram(testing_support::builtProgram(binary), args, dir / "out.txt");
  r.output = testing_support::readFile(dir / "out.txt");
  std::ifstream t(dir / "t.jsonl");
  for (std::string line; std::getline(t, line);) r.trace.push_back(nlohmann::json::parse(line));
  fs::remove(dir / "t.jsonl");
  return r;
}

double lastTapTime(const std::string& script) {
  double last = 0;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') last = std::max(last, std::stod(line));
  return last;
}

}  // namespace

TEST(EconomyApp, AWonLevelPaysItsCoinsAndNextBuildsTheNextLevel) {
  fs::path d = freshDir("win");
  AppRun solve = run("veggo-levels", {"solve", "--level", "0", "--out", (d / "s.txt").string()}, d, false);
  ASSERT_EQ(solve.exitCode, 0) << solve.output;
  std::string script = readFile(d / "s.txt");
  // No interstitial loads, so the complete screen pays at once; NEXT comes up a second later.
  double t = lastTapTime(script) + 5.0;
  script += std::to_string(t) + " tap tapToContinue\n";
  AppRun r = run("veggo", {"--headless", "--data-dir", (d / "data").string(), "--ads", "fill=0", "--script", script,
                        "--until", "time=" + std::to_string(t + 1.0)},
              d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto levels = r.of("level");
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0]["currentLevel"], 0);
  EXPECT_EQ(levels[1]["currentLevel"], 1);
  EXPECT_EQ(r.setting("currentlevel"), nlohmann::json(1));
  EXPECT_EQ(r.setting("coin"), nlohmann::json(20));
  auto wallet = r.texts("CoinEffect/WalletBG/Coins");
  ASSERT_FALSE(wallet.empty());
  EXPECT_GT(wallet.size(), 3u) << "the wallet counts up through intermediate values";
  EXPECT_EQ(wallet.back(), "20");
  EXPECT_EQ(r.texts("CoinViewGet/GetCoin"), std::vector<std::string>{"+20"});
}

// Two fingers on the complete screen: the +50 bonus and NEXT in one frame, either way round. The
// ad takes the press that comes after it; a reward that comes after the screen was reloaded is
// paid into the next level's wallet. Either way the level's 20 and the bonus's 50 are kept.
TEST(EconomyApp, TheBonusAndNextPressedInOneFramePayTheBonus) {
  fs::path d = freshDir("bonus-next");
  AppRun solve = run("veggo-levels", {"solve", "--level", "0", "--out", (d / "s.txt").string()}, d, false);
  ASSERT_EQ(solve.exitCode, 0) << solve.output;
  const std::string won = readFile(d / "s.txt");
  const double t = lastTapTime(won) + 3.0;  // the buttons are up a second after the finish
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    bool nextRefused;  // by the ad, which is up before NEXT's turn
  } cases[] = {{"bonus first", "clearAdGetCoinButton", "tapToContinue", true},
               {"NEXT first", "tapToContinue", "clearAdGetCoinButton", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(d / "data");
    std::string script = won + std::to_string(t) + " tap " + c.first + "\n" + std::to_string(t) + " tap " + c.second + "\n";
    AppRun r = run("veggo", {"--headless", "--data-dir", (d / "data").string(), "--ads", "fill.interstitial=0,watch=auto",
                             "--script", script, "--until", "time=" + std::to_string(t + 8.0)},
                   d);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.setting("coin"), nlohmann::json(70));
    EXPECT_EQ(r.of("level").size(), c.nextRefused ? 1u : 2u);
    EXPECT_EQ(r.output.find("tap tapToContinue: the button is covered by AdFullScreen") != std::string::npos,
              c.nextRefused)
        << r.output;
  }
}

// The keyboard alone: the arrows take the ring to SKINS and across the skin pages, Escape closes
// the panel, Return starts, Space kicks the won schedule, Return takes NEXT.
TEST(EconomyApp, AWholeLevelIsPlayedWithTheKeyboardAlone) {
  fs::path d = freshDir("keys");
  AppRun solve = run("veggo-levels", {"solve", "--level", "0", "--out", (d / "s.txt").string()}, d, false);
  ASSERT_EQ(solve.exitCode, 0) << solve.output;
  std::string script;
  auto key = [&](double t, const std::string& k) {
    script += std::to_string(t) + " key-down " + k + "\n" + std::to_string(t + 0.05) + " key-up " + k + "\n";
  };
  key(0.3, "Right");  // the ring comes up on START
  key(0.5, "Right");  // SKINS
  key(0.7, "Return");
  key(1.0, "Down");   // the ring comes up on the panel
  for (int i = 0; i < 6; ++i) key(1.2 + 0.2 * i, "Right");  // along a row and over the page's edge
  key(2.6, "Escape");
  // START on frame 182, three frames of 1/60 s to each two physics steps of 0.02 s after the
  // schedule's own frame 2: the physics meets the kicks in the same phase, so the schedule wins.
  const double start = 181.0 / 60;
  key(start, "Return");      // START: with the ring gone, the screen's main button
  double last = 0;
  std::istringstream won(readFile(d / "s.txt"));
  for (std::string line; std::getline(won, line);) {
    if (line.empty() || line[0] == '#' || line.find("KickButton") == std::string::npos) continue;
    last = start + std::stod(line) - 1.0 / 60;  // the schedule starts a frame into the scene
    key(last, "Space");
  }
  key(last + 3.0, "Return");  // NEXT
  AppRun r = run("veggo", {"--headless", "--data-dir", (d / "data").string(), "--ads", "fill.interstitial=0", "--script",
                           script, "--until", "time=" + std::to_string(last + 3.5)},
                 d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto pages = r.of("page");
  ASSERT_FALSE(pages.empty()) << "Right went on across the skin pages";
  EXPECT_EQ(pages[0]["page"], 1);
  std::string banner;
  for (auto& l : r.of("log")) {
    if (l["text"] == "[MAX] HideBanner called.") banner += "H";
    if (l["text"] == "[MAX] ShowBanner called.") banner += "S";
  }
  EXPECT_NE(banner.find("HS"), std::string::npos) << "the panel opened and closed";
  EXPECT_FALSE(r.of("finish").empty()) << r.output;
  EXPECT_EQ(r.of("level").size(), 2u) << "NEXT built level 1";
  EXPECT_EQ(r.setting("coin"), nlohmann::json(20));
}

TEST(EconomyApp, ADrawUnlocksAndPutsOnASkinAndTappingItsButtonsWearsOnlyOwnedOnes) {
  fs::path d = freshDir("draw");
  // The draw turns the panel to the page of the look won; a tap reaches only the buttons of the
  // page shown, so the script drags its way to page 0 and to page 3 as a finger would.
  auto drags = [](double t, int from, int to) {
    std::string s;
    for (int i = 0; i < 3; ++i, t += 0.2)
      s += std::to_string(t) + " press " + std::to_string(from) + " 735\n" + std::to_string(t + 0.05) + " move " +
           std::to_string(to) + " 735\n" + std::to_string(t + 0.1) + " release " + std::to_string(to) + " 735\n";
    return s;
  };
  std::string script = "0.3 tap openSkinPanelButton\n"
                       "0.8 tap buyButton\n"
                       "1.2 tap closeNewGetPanelButton\n" +
                       drags(1.3, 300, 800) +  // back to page 0
                       "1.9 tap SkinButton00\n" + drags(2.0, 800, 300) +  // on to page 3
                       "2.6 tap SkinButton50\n"  // locked (unless it was the one drawn): its cover takes the tap
                       "2.9 tap closeSkinPanelButton\n"
                       "3.2 tap openSkinPanelButton\n"
                       "3.5 key-down Escape\n"  // the back key closes the panel as its button does
                       "3.55 key-up Escape\n";
  AppRun r = run("veggo", {"--headless", "--data-dir", (d / "data").string(), "--set", "coin=70", "--seed", "7",
                        "--script", script, "--until", "time=3.9"},
              d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<int> worn;
  for (auto& l : r.of("setting"))
    if (l["key"] == "skinNum") worn.push_back(l["value"]);
  ASSERT_GE(worn.size(), 3u);  // loaded, drawn, back to 0
  int drawn = worn[1];
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(worn[2], 0);
  if (drawn != 50) {
    EXPECT_EQ(worn.size(), 3u);
    EXPECT_NE(r.output.find("tap SkinButton50: the button is covered by LockBG"), std::string::npos) << r.output;
  }
  EXPECT_EQ(r.setting("coin"), nlohmann::json(20));
  EXPECT_EQ(r.setting("gachaCostIndex"), nlohmann::json(1));
  std::string data = r.setting("unlockedData")->get<std::string>();
  std::vector<std::string> entries;
  for (size_t s = 0, e; s <= data.size(); s = e + 1) {
    e = data.find(',', s);
    if (e == std::string::npos) e = data.size();
    entries.push_back(data.substr(s, e - s));
  }
  ASSERT_EQ(entries.size(), 51u);
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(entries[i], i == 0 || static_cast<int>(i) == drawn ? "True" : "False") << i;
  EXPECT_EQ(r.texts("buyButton/GachaCost").back(), "60");
  std::string banner;
  for (auto& l : r.of("log")) {
    if (l["text"] == "[MAX] HideBanner called.") banner += "H";
    if (l["text"] == "[MAX] ShowBanner called.") banner += "S";
  }
  EXPECT_EQ(banner.substr(banner.size() - 4), "HSHS");
}

namespace {

// A generated level where kicking as fast as possible ends on a floor; its miss time and x.
struct Miss {
  int level = -1;
  double t = 0;
  double x = 0;
};

std::string spamScript(double until) {
  std::string s = "0.5 tap MenuButton\n";
  for (double t = 1.5; t < until; t += 0.2) s += std::to_string(t) + " tap KickButton\n";
  return s;
}

Miss findMiss(const fs::path& d) {
  const int first = testing_support::handMadeLevelCount();
  for (int level = first; level < first + 8; ++level) {
    AppRun r = run("veggo", {"--headless", "--data-dir", (d / ("m" + std::to_string(level))).string(), "--set",
                          "currentlevel=" + std::to_string(level), "--script", spamScript(9.5), "--until", "fail",
                          "--frames", "900"},
                d);
    auto fails = r.of("fail");
    if (fails.empty()) continue;
    return {level, fails[0]["t"].get<double>(), fails[0]["pos"][0].get<double>()};
  }
  return {};
}

}  // namespace

TEST(EconomyApp, AMissOffersTheContinueWhichRevivesWhereTheCharacterFell) {
  fs::path d = freshDir("continue");
  Miss m = findMiss(d);
  ASSERT_GE(m.level, 0) << "no generated level ended on a floor";
  std::string script = spamScript(m.t - 0.05) + std::to_string(m.t + 1.0) + " tap continueButton\n";
  AppRun r = run("veggo", {"--headless", "--data-dir", (d / "data").string(), "--set",
                        "currentlevel=" + std::to_string(m.level), "--ads", "watch=auto", "--script", script,
                        "--until", "time=" + std::to_string(m.t + 9.0)},
              d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto levels = r.of("level");
  ASSERT_EQ(levels.size(), 2u) << "the reward reloads the level";
  EXPECT_EQ(levels[1]["currentLevel"], m.level);
  // Props may knock the fallen character on to the floor again; each miss moves the resume point.
  auto fails = r.of("fail");
  ASSERT_FALSE(fails.empty());
  EXPECT_NEAR(fails[0]["pos"][0].get<double>(), m.x, 1e-3);
  double lastX = m.x;
  for (auto& f : fails)
    if (f["frame"].get<int64_t>() < levels[1]["frame"].get<int64_t>()) lastX = f["pos"][0].get<double>();
  EXPECT_NEAR(levels[1]["lastCheckpoint"][0].get<double>(), lastX, 1e-3);
  ASSERT_TRUE(r.setting("spawnPosX"));
  EXPECT_NEAR(r.setting("spawnPosX")->get<double>(), lastX, 1e-3);
}

TEST(EconomyApp, DecliningTheContinueShowsHowFarItCameAndRetryStartsOver) {
  fs::path d = freshDir("decline");
  Miss m = findMiss(d);
  ASSERT_GE(m.level, 0) << "no generated level ended on a floor";
  std::string script = spamScript(m.t - 0.05) + std::to_string(m.t + 1.2) + " tap noContinueButton\n" +
                       std::to_string(m.t + 2.5) + " tap /Canvas/LevelFail/Buttons/continueButton\n";
  AppRun r = run("veggo", {"--headless", "--data-dir", (d / "data").string(), "--set",
                        "currentlevel=" + std::to_string(m.level), "--lang", "ja", "--ads", "fill=0", "--script",
                        script, "--until", "time=" + std::to_string(m.t + 3.5)},
              d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::map<std::string, bool> shownOnce;
  for (auto& s : r.of("screen"))
    if (s["shown"] == true) shownOnce[s["root"]] = true;
  EXPECT_TRUE(shownOnce["continueLevel"]);
  EXPECT_TRUE(shownOnce["levelFail"]);
  auto line = r.texts("LevelFail/Buttons/CompleteText");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NE(line[0].find("% コンプリート"), std::string::npos) << line[0];
  auto levels = r.of("level");
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[1]["currentLevel"], m.level);
  EXPECT_FALSE(r.setting("spawnPosX"));
}

TEST(EconomyApp, AnInterstitialOnTheCompleteScreenHoldsThePayoutUntilItCloses) {
  fs::path d = freshDir("inste");
  AppRun solve = run("veggo-levels", {"solve", "--level", "0", "--out", (d / "s.txt").string()}, d, false);
  ASSERT_EQ(solve.exitCode, 0) << solve.output;
  std::string script = readFile(d / "s.txt");
  double t = lastTapTime(script);
  script += std::to_string(t + 3.5) + " tap AdClose\n";
  AppRun r = run("veggo", {"--headless", "--data-dir", (d / "data").string(), "--ads", "closeDelay=0.5", "--script",
                           script, "--until", "time=" + std::to_string(t + 6.0)},
                 d);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  double closed = -1;
  for (auto& a : r.of("ad"))
    if (a.value("event", "") == "hidden" && a["format"] == "interstitial") closed = a["t"];
  ASSERT_GT(closed, 0) << "the first complete screen of a run shows an interstitial";
  for (auto& s : r.of("setting"))
    if (s["key"] == "coin" && s["value"].get<int>() > 0) {
      EXPECT_GT(s["t"].get<double>(), closed);
    }
  EXPECT_EQ(r.setting("coin"), nlohmann::json(20));
}
