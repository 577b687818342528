// The command line as a user meets it: every value checked, exit codes, and the messages.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::shellQuote;

namespace {

struct CliRun {
  int exitCode = -1;
  std::string out, err;
};

fs::path scratch(const std::string& tag) { return testing_support::freshDir("veggo-cli", tag); }

CliRun runVeggo(const std::vector<std::string>& args, const fs::path& dir, const std::string& binary = VEGGO_BINARY_DIR "/veggo") {
  std::string cmd = "cd " + shellQuote(dir.string()) + " && " + shellQuote(binary);
  for (auto& a : args) cmd += " " + shellQuote(a);
  cmd += " > out.txt 2> err.txt < /dev/null";
  CliRun r;
  int st = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = readFile(dir / "out.txt");
  r.err = readFile(dir / "err.txt");
  return r;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

fs::path copyContent(const fs::path& to) {
  fs::copy(fs::path(VEGGO_SOURCE_DIR) / "content", to, fs::copy_options::recursive);
  return to;
}

}  // namespace

TEST(CommandLine, ValuesAreCheckedWithExitCodesAndMessages) {
  fs::path d = scratch("table");
  std::ofstream(d / "afile") << "x";
  fs::create_directories(d / "adir");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;  // part of stderr
  };
  // Every case runs in `d` with its own data folder unless it names one.
  const std::vector<Case> cases = {
      {{"--headless", "--frames", "5"}, 0, "5 frames run (0.08 s), level 0, frame 5"},
      {{"--headless", "--until", "time=2"}, 0, "time reached (2.00 s), level 0, frame 120"},
      {{"--headless", "--until", "frames=10"}, 0, "10 frames reached, level 0, frame 10"},
      {{"--headless", "--until", "finish", "--frames", "30"}, 1, "--until finish not reached: 30 frames run"},
      {{"--headless", "--until", "fail", "--frames", "30"}, 1, "--until fail not reached"},
      {{"--headless", "--frames", "3", "--data-dir", "afile"}, 2, "'afile' is not a folder"},
      {{"--headless", "--frames", "3", "--data-dir", ""}, 2, "--data-dir wants a folder, not an empty name"},
      {{"--headless", "--frames", "3", "--data-dir", "/proc"}, 2, "the folder '/proc' is not writable"},
      {{"--headless", "--frames", "3", "--data-dir", "afile/sub"}, 2, "cannot create the folder"},
      {{"--headless", "--script", "adir"}, 2, "--script: 'adir' is a folder"},
      {{"--headless", "--script", "nothing.txt"}, 2, "--script: cannot read 'nothing.txt'"},
      {{"--headless", "--script", "1 jump A"}, 2, "script line 1: unknown action 'jump'"},
      {{"--headless", "--script", "1 key-down Hyper", "--frames", "2"}, 0,
       "script line 1: no input device has a key 'Hyper'"},
      {{"--headless", "--script", "0 tap NoSuchButton", "--frames", "3"}, 0, "tap NoSuchButton: no active button"},
      {{"--headless", "--script", "0 tap NoSuchButton\n0 tap Nor", "--until", "frames=3"}, 0,
       "3 frames reached; 2 scripted taps were refused, level 0, frame 3"},
      {{"--lang", "--data-dir", "x"}, 2, "--lang needs a value before --data-dir"},
      {{"--headless", "--lang", "j a"}, 2, "--lang wants a language code"},
      {{"--headless", "--frames", "3", "--trace", "/proc/version"}, 2, "--trace"},
      {{"--headless", "--frames", "3", "--trace", "nodir/t.jsonl"}, 2, "--trace: the folder 'nodir' does not exist"},
      {{"--screenshot", "x.png", "--screen", "16384x16384"}, 2, "--screen wants WxH"},
      {{"--screenshot", "x.png", "--screen", "0x10"}, 2, "--screen wants WxH"},
      {{"--screenshot", "nodir/x.png"}, 2, "--screenshot: the folder 'nodir' does not exist"},
      {{"--screenshot", "x.png", "--at", "1e9"}, 2, "--at wants seconds from 0 to 600"},
      {{"--screenshot", "x.png", "--at", "nan"}, 2, "--at wants seconds"},
      {{"--screenshot", "x.png", "--until", "finish"}, 2, "--until does not apply to --screenshot"},
      {{"--headless", "--at", "2"}, 2, "--at only applies to --screenshot"},
      {{"--frames", "3"}, 2, "--frames needs --headless"},
      {{"--until", "time=1"}, 2, "--until needs --headless"},
      {{"--headless", "--frames", "0"}, 2, "--frames wants a whole number"},
      {{"--headless", "--until", "time=1e300"}, 2, "--until wants"},
      {{"--headless", "--until", "frames=0"}, 2, "--until wants"},
      {{"--headless", "--script", "tap KickButton"}, 2, "is neither script text"},
      {{"--headless", "--seed", "-1"}, 2, "--seed wants a whole number"},
      {{"--headless", "--device", "watch"}, 2, "phone-wide"},
      {{"--headless", "--device", "phone", "--safe-area", "0,0,2000,10"}, 2, "--safe-area must lie inside"},
      {{"--headless", "--safe-area", "0,0,inf,10"}, 2, "--safe-area wants"},
      {{"--headless", "--set", "currentlevel=99999999999"}, 2, "--set currentlevel wants a whole number"},
      {{"--headless", "--set", "spawnPosX=inf"}, 2, "--set spawnPosX wants a finite number"},
      {{"--headless", "--content", "adir"}, 2, "--content: 'adir' is not a content folder: it has no config/layers.json"},
      {{"--headless", "--content", "nowhere"}, 2, "--content: there is no folder 'nowhere'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    bool namesData = false;
    for (auto& a : args) namesData |= a == "--data-dir";
    fs::path data = d / ("data" + std::to_string(n++));
    if (!namesData) args.insert(args.end(), {"--data-dir", data.string()});
    std::string shown;
    for (auto& a : c.args) shown += " " + a;
    SCOPED_TRACE("veggo" + shown);
    CliRun r = runVeggo(args, d);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.code == 2 && !namesData) {
      EXPECT_FALSE(fs::exists(data)) << "a refused run made its data folder";
    }
  }
  EXPECT_EQ(readFile(d / "afile"), "x");
}

// A refused run leaves an existing trace file as it was and makes none.
TEST(CommandLine, TheTraceFileIsTouchedOnlyAfterEveryOtherCheck) {
  fs::path d = scratch("trace-last");
  std::ofstream(d / "afile") << "x";
  const std::vector<std::vector<std::string>> refused = {
      {"--data-dir", "afile"},
      {"--data-dir", "afile/sub"},
      {"--script", "nothing.txt", "--data-dir", "data"},
      {"--until", "frames=0", "--data-dir", "data"},
  };
  for (const auto& extra : refused) {
    SCOPED_TRACE(extra[0] + " " + extra[1]);
    std::ofstream(d / "old.jsonl") << "kept\n";
    std::vector<std::string> args = {"--headless", "--frames", "3", "--trace", "old.jsonl"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(runVeggo(args, d).exitCode, 2);
    EXPECT_EQ(readFile(d / "old.jsonl"), "kept\n");
    args[4] = "new.jsonl";
    EXPECT_EQ(runVeggo(args, d).exitCode, 2);
    EXPECT_FALSE(fs::exists(d / "new.jsonl"));
  }
}

TEST(CommandLine, AHeadlessRunEndsWithOneLineSayingHowItEnded) {
  fs::path d = scratch("oneline");
  CliRun r = runVeggo({"--headless", "--frames", "5", "--data-dir", (d / "data").string()}, d);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.err), std::vector<std::string>{"veggo: 5 frames run (0.08 s), level 0, frame 5"});
  EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST(CommandLine, HelpNamesEveryDeviceProfile) {
  fs::path d = scratch("help");
  CliRun r = runVeggo({"--help"}, d);
  EXPECT_EQ(r.exitCode, 0);
  for (const char* p : {"phone,", "phone-notch", "phone-wide", "tablet", "--content"})
    EXPECT_NE(r.out.find(p), std::string::npos) << p;
}

TEST(CommandLine, ContentFolderGoodAndBroken) {
  fs::path d = scratch("content");
  fs::path good = copyContent(d / "good");
  CliRun ok = runVeggo({"--headless", "--frames", "3", "--content", good.string(), "--data-dir", (d / "data1").string()}, d);
  EXPECT_EQ(ok.exitCode, 0) << ok.err;

  fs::path missing = copyContent(d / "missing");
  fs::remove(missing / "scenes" / "Main.json");
  CliRun m = runVeggo({"--headless", "--frames", "3", "--content", missing.string(), "--data-dir", (d / "data2").string()}, d);
  EXPECT_EQ(m.exitCode, 2);
  EXPECT_NE(m.err.find("it has no scenes/Main.json"), std::string::npos) << m.err;

  // A scene that cannot be read ends the run with an error and a non-zero exit.
  fs::path cut = copyContent(d / "cut");
  std::string main = readFile(cut / "scenes" / "Main.json");
  std::ofstream(cut / "scenes" / "Main.json", std::ios::trunc) << main.substr(0, main.size() / 2);
  CliRun c = runVeggo({"--headless", "--frames", "30", "--content", cut.string(), "--data-dir", (d / "data3").string()}, d);
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_NE(c.err.find("content/scenes/Main.json: -: not valid JSON"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("veggo: the scene \"Main\" could not be loaded"), std::string::npos) << c.err;
}
