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

#include <nlohmann/json.hpp>

#include "support/picture.h"
#include "support/process.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::shellQuote;

namespace {

// Runs the built game as a child process through the shell and checks what a user would see: the
// exit code, stdout, stderr and the files left behind. The tests share one path: they make a
// scratch folder, prepare good or broken input in it, run the program from inside it and compare
// the captured text. Expected codes follow one scheme: 0 for a completed run, 1 for one that
// missed its goal or could not load or open what it needed, 2 for a refused argument. The captures
// have fixed names in the scratch folder, so runs sharing a folder must follow one another.
struct CliRun {
  int exitCode = -1;
  std::string out, err;
};

fs::path scratch(const std::string& tag) { return testing_support::freshDir("veggo-cli", tag); }

// Returns once the program has ended. The `cd` makes relative arguments such as `afile` resolve
// inside `dir`, and each argument is quoted on its own so that an empty value or a script
// containing a newline still arrives as one argument. `binary` can be another program, as the
// display tests do with `env`.
CliRun runVeggo(const std::vector<std::string>& args, const fs::path& dir, const std::string& binary = VEGGO_BINARY_DIR "/veggo") {
  std::string cmd = "cd " + shellQuote(dir.string()) + " && " + shellQuote(binary);
  for (auto& a : args) cmd += " " + shellQuote(a);
  // Stdin comes from /dev/null so that the program cannot wait on the terminal. Both captures are
  // overwritten by the next run in the same folder.
  cmd += " > out.txt 2> err.txt < /dev/null";
  CliRun r;
  int st = std::system(cmd.c_str());
  // The value from `system` is a wait status, not an exit code. A status that is no normal exit
  // becomes -1, which matches none of the codes expected here.
  r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = readFile(dir / "out.txt");
  r.err = readFile(dir / "err.txt");
  return r;
}

// A final newline adds no empty entry: "a\nb\n" gives two lines and "" gives none. A blank line in
// between is kept as an empty string, so comparisons of the whole list notice it.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Gives a test its own copy to damage, leaving the source tree as it is. Returns the destination
// so that the call can initialise a path.
fs::path copyContent(const fs::path& to) {
  fs::copy(fs::path(VEGGO_SOURCE_DIR) / "content", to, fs::copy_options::recursive);
  return to;
}

}  // namespace

// Walks a table of argument lists, each with its exit code and a piece of stderr. The expected
// numbers follow from 60 frames a second: 5 frames are 0.083 s, shown as 0.08, and `time=2` ends
// on frame 120. Some rows expect code 0 together with a message, because a bad key or button name
// in a script only warns.
TEST(CommandLine, ValuesAreCheckedWithExitCodesAndMessages) {
  fs::path d = scratch("table");
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // first run. This file and the folder below serve as values of the wrong kind.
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
      {{"--headless", "--log-level", "loud"}, 2, "--log-level wants error, warning, info or debug, not 'loud'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    bool namesData = false;
    // Looks for the exact word anywhere in the list. The `--lang --data-dir x` row therefore
    // counts as naming a folder too: nothing is appended to it and the folder check below is
    // skipped.
    for (auto& a : args) namesData |= a == "--data-dir";
    fs::path data = d / ("data" + std::to_string(n++));
    if (!namesData) args.insert(args.end(), {"--data-dir", data.string()});
    std::string shown;
    // Built from the row and not from `args`, so a failure shows the case as it is written in the
    // table.
    for (auto& a : c.args) shown += " " + a;
    SCOPED_TRACE("veggo" + shown);
    CliRun r = runVeggo(args, d);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Only refused runs are held to this, since runs ending in 0 or 1 got past the argument
    // checks. Rows that name their own folder have no generated one to look for.
    if (c.code == 2 && !namesData) {
      EXPECT_FALSE(fs::exists(data)) << "a refused run made its data folder";
    }
  }
  // Several rows passed this file as a data folder or as the parent of one; none may have replaced
  // or changed it.
  EXPECT_EQ(readFile(d / "afile"), "x");
}

// A refused run leaves an existing trace file as it was and makes none.
TEST(CommandLine, TheTraceFileIsTouchedOnlyAfterEveryOtherCheck) {
  fs::path d = scratch("trace-last");
  std::ofstream(d / "afile") << "x";
  // Each entry is refused for a reason other than the trace. The last two name a usable data
  // folder, so that only the script or the `--until` value can be at fault.
  const std::vector<std::vector<std::string>> refused = {
      {"--data-dir", "afile"},
      {"--data-dir", "afile/sub"},
      {"--script", "nothing.txt", "--data-dir", "data"},
      {"--until", "frames=0", "--data-dir", "data"},
  };
  for (const auto& extra : refused) {
    SCOPED_TRACE(extra[0] + " " + extra[1]);
    // Written afresh each round, so damage done in one round cannot show up as a failure in the
    // next.
    std::ofstream(d / "old.jsonl") << "kept\n";
    std::vector<std::string> args = {"--headless", "--frames", "3", "--trace", "old.jsonl"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(runVeggo(args, d).exitCode, 2);
    EXPECT_EQ(readFile(d / "old.jsonl"), "kept\n");
    // Index 4 is the value after `--trace`. The extra arguments were added behind it, so the index
    // stays right for every entry; putting options in front of `--trace` would shift it.
    args[4] = "new.jsonl";
    EXPECT_EQ(runVeggo(args, d).exitCode, 2);
    EXPECT_FALSE(fs::exists(d / "new.jsonl"));
  }
}

TEST(CommandLine, AHeadlessRunEndsWithOneLineSayingHowItEnded) {
  fs::path d = scratch("oneline");
  CliRun r = runVeggo({"--headless", "--frames", "5", "--data-dir", (d / "data").string()}, d);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Compares the whole list, so one additional warning on stderr fails the test as surely as a
  // wrong closing line.
  EXPECT_EQ(lines(r.err), std::vector<std::string>{"veggo: 5 frames run (0.08 s), level 0, frame 5"});
  EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST(CommandLine, HelpNamesEveryDeviceProfile) {
  fs::path d = scratch("help");
  CliRun r = runVeggo({"--help"}, d);
  EXPECT_EQ(r.exitCode, 0);
  // The comma in "phone," matters: a bare "phone" would also be found inside "phone-notch" and
  // "phone-wide".
  for (const char* p : {"phone,", "phone-notch", "phone-wide", "tablet", "--content"})
    EXPECT_NE(r.out.find(p), std::string::npos) << p;
}

// Tries three copies of the content. A missing scene file is refused up front with code 2, while a
// scene file that exists but is cut short passes that check and fails on loading with code 1.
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
  // The text must be read in full before the next line opens the file, because opening it with
  // `trunc` empties it.
  std::string main = readFile(cut / "scenes" / "Main.json");
  std::ofstream(cut / "scenes" / "Main.json", std::ios::trunc) << main.substr(0, main.size() / 2);
  CliRun c = runVeggo({"--headless", "--frames", "30", "--content", cut.string(), "--data-dir", (d / "data3").string()}, d);
  EXPECT_EQ(c.exitCode, 1);
  // The message names the file under `content/`, although the folder passed in is called `cut`.
  EXPECT_NE(c.err.find("content/scenes/Main.json: -: not valid JSON"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("veggo: the scene \"Main\" could not be loaded"), std::string::npos) << c.err;
}

// A level missing a room (a template that does not build, art that is not there) is a load error:
// exit 1 with the file, object and field named, nothing written, and a picture of the error
// instead of the level; never a free win on what was left.
TEST(CommandLine, ALevelThatCannotBeBuiltWholeIsALoadError) {
  fs::path d = scratch("unbuilt");
  // Puts an unknown field in front of the first "startPoint" key, so `"startPoint": …` becomes
  // `"noSuchField": 1, "startPoint": …`. The file stays valid JSON, and the error must therefore
  // come from the field and not from parsing. A failed ASSERT leaves only this lambda; the test
  // itself goes on.
  auto breakTemplate = [](const fs::path& file) {
    std::string t = readFile(file);
    size_t at = t.find("\"startPoint\"");
    ASSERT_NE(at, std::string::npos) << file;
    std::ofstream(file, std::ios::trunc) << t.insert(at, "\"noSuchField\": 1, ");
  };
  fs::path badRoom = copyContent(d / "badroom");
  breakTemplate(badRoom / "templates" / "rooms" / "Level01.json");
  fs::path noArt = copyContent(d / "noart");
  fs::remove(noArt / "art" / "room" / "backdrop.svg");
  fs::path badRandom = copyContent(d / "badrandom");
  // `rfind` with position 0 is a prefix test. All templates whose names start with Random are
  // broken, so the case does not depend on which of them level 40 uses.
  for (auto& f : fs::directory_iterator(badRandom / "templates" / "rooms"))
    if (f.path().filename().string().rfind("Random", 0) == 0) breakTemplate(f.path());
  struct Case {
    const char* name;
    fs::path content;
    std::string level;
    std::vector<std::string> said;
  } cases[] = {
      {"a room template with an unknown field", badRoom, "0",
       {"content/templates/rooms/Level01.json: /Level01: RoomDef.noSuchField",
        "content/scenes/Main.json: World: roomsTemplates[0]: level 0 cannot be built whole"}},
      {"no art/room/backdrop.svg", noArt, "2", {"no asset 'art/room/backdrop'", "emptyRoomTemplate"}},
      {"a room of the level list", badRandom, "40", {"randomRooms.templates[", "level 40 cannot be built whole"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path trace = d / ("t" + std::to_string(n) + ".jsonl");
    fs::path data = d / ("data" + std::to_string(n++));
    // Running out of the 600 frames without a finish would also give code 1, so the code alone
    // does not prove a load error. The messages checked below tell the two apart.
    CliRun r = runVeggo({"--headless", "--content", c.content.string(), "--data-dir", data.string(), "--set",
                         "currentlevel=" + c.level, "--until", "finish", "--frames", "600", "--trace", trace.string()},
                        d);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (const std::string& words : c.said) EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
    EXPECT_NE(r.err.find("veggo: the scene \"Main\" could not be loaded"), std::string::npos) << r.err;
    int writes = 0;
    // Matches the raw text, which relies on the trace being written without spaces around the
    // colon. Each matching line adds one.
    for (auto& line : lines(readFile(trace))) writes += line.find("\"type\":\"setting\"") != std::string::npos;
    EXPECT_EQ(writes, 1) << "only the --set: no coins, no level, no skin";
  }
  // The run fails with code 1 and must still write its picture, which is then opened and sampled.
  CliRun shot = runVeggo({"--content", noArt.string(), "--data-dir", (d / "shot").string(), "--screenshot", "err.png",
                          "--at", "1"},
                         d);
  EXPECT_EQ(shot.exitCode, 1) << shot.err;
  testing_support::Picture pic(d / "err.png");
  ASSERT_TRUE(pic.s) << "the error screen is drawn";
  // Samples the middle column a tenth of the way down; in a 540x960 picture that is x 270, y 96.
  EXPECT_EQ(pic.rgb(pic.s->w / 2, pic.s->h / 10), 0x3b2a2au) << "the error screen's background";
}

// The console shows warnings, errors and the run's own lines; the game's informational lines
// (every object touched, the ad calls) go to the trace always, and to stderr when asked.
TEST(CommandLine, InfoLinesReachTheConsoleOnlyWhenTheLogLevelAsks) {
  struct Case {
    std::string level;  // empty: the default
    bool info, warning;
  };
  // Each row gives the level and whether info and warning lines should reach stderr. The default
  // behaves like `warning`, and `error` hides both kinds.
  const std::vector<Case> cases = {
      {"", false, true}, {"warning", false, true}, {"info", true, true}, {"debug", true, true}, {"error", false, false}};
  fs::path d = scratch("loglevel");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("--log-level " + (c.level.empty() ? std::string("(default)") : c.level));
    fs::path trace = d / ("t" + std::to_string(n) + ".jsonl");
    // A tap of no button is a warning; the ad manager's start writes info lines.
    std::vector<std::string> args = {"--headless", "--frames", "30", "--script", "0.1 tap NoSuchButton", "--trace",
                                     trace.string(), "--data-dir", (d / ("data" + std::to_string(n++))).string()};
    // The flag is left out for the empty level, so that row tests the real default and not an
    // empty value.
    if (!c.level.empty()) args.insert(args.end(), {"--log-level", c.level});
    CliRun r = runVeggo(args, d);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Comparing the search result with the flag checks both directions: the line must be there
    // when expected and absent when not.
    EXPECT_EQ(r.err.find("[info] ") != std::string::npos, c.info) << r.err;
    EXPECT_EQ(r.err.find("[warning] tap NoSuchButton: no active button") != std::string::npos, c.warning)
        << r.err;
    EXPECT_NE(r.err.find("veggo: 30 frames run"), std::string::npos) << r.err;
    int infoInTrace = 0, warningInTrace = 0;
    std::istringstream in(readFile(trace));
    for (std::string line; std::getline(in, line);) {
      // `parse` throws on malformed text, so this loop also requires every trace line to be JSON
      // of its own.
      auto j = nlohmann::json::parse(line);
      if (j["type"] != "log") continue;
      infoInTrace += j["level"] == "info";
      warningInTrace += j["level"] == "warning";
    }
    EXPECT_GT(infoInTrace, 0);
    // The same counts are expected for every row, even `error`: the log level filters the console,
    // not the trace.
    EXPECT_EQ(warningInTrace, 1);
  }
}

// The windowed game with nothing to show a window on says so in one line and stops before it
// writes anything, instead of running on where nobody sees it.
TEST(CommandLine, WithoutADisplayTheWindowedGameSaysSoAndExitsAtOnce) {
  struct Case {
    std::string display;  // empty: unset
    std::string why;
  };
  const std::vector<Case> cases = {{"", "no display: DISPLAY and WAYLAND_DISPLAY are not set; "},
                                   {":7391", "no display: cannot open the display ':7391'; "}};
  fs::path d = scratch("nodisplay");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("DISPLAY=" + c.display);
    fs::path data = d / ("data" + std::to_string(n++));
    // `SDL_VIDEODRIVER` is removed as well, since an inherited value such as `dummy` would let the
    // game open without a display.
    std::vector<std::string> args = {"-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"};
    if (c.display.empty()) args.insert(args.end(), {"-u", "DISPLAY"});
    else args.push_back("DISPLAY=" + c.display);
    // `env` takes its `-u` options first, then assignments, then the command, so this must be
    // appended last. A game that kept running would be stopped after 60 seconds, and `timeout`
    // would return 124 instead of the expected 1.
    args.insert(args.end(), {"timeout", "60", VEGGO_BINARY_DIR "/veggo", "--data-dir", data.string()});
    CliRun r = runVeggo(args, d, "env");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    // A prefix test: the line must begin with the reason. The hints naming the two options that
    // need no window are looked for separately.
    EXPECT_EQ(r.err.rfind("veggo: " + c.why, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--screenshot"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(data)) << "the refused run made its data folder";
  }
}

// A window run says in one line what it plays and where it keeps it; without a sound device it
// adds one line of its own, not the sound library's complaints. SDL's dummy video driver, named
// on purpose, stands in for a display.
TEST(CommandLine, AWindowRunStartsWithOneLineAndOneForTheMissingSound) {
  // The windowed game is stopped by `timeout` with TERM after 3 seconds, so the exit code says
  // nothing about success and is not checked. Only the stderr lines are compared, in order and in
  // full, which also catches any complaint from the sound library.
  fs::path d = scratch("window");
  fs::path data = d / "data";
  // ALSA without its configuration finds no device on any machine, and says so loudly.
  CliRun r = runVeggo({"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=alsa",
                       "ALSA_CONFIG_PATH=" + (d / "no-alsa.conf").string(), "timeout", "-s", "TERM", "3",
                       VEGGO_BINARY_DIR "/veggo", "--data-dir", data.string()},
                      d, "env");
  EXPECT_EQ(lines(r.err),
            (std::vector<std::string>{"veggo: level 0 in a 540x960 window, settings in " + (data / "settings.db").string(),
                                      "[warning] no audio device: playing without sound"}))
      << r.err;
}
