// veggo-levels: level tools. Finds tap schedules that win levels headless, checks that every
// hand-made level, room template and level record can be won, builds the level list from the
// room templates and writes the JSON-lines export.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <map>
#include <random>
#include <set>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/veggo-levels/search.h"
#include "engine/core/from_chars.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "game/replay/ReplayRecord.h"
#include "game/world/LevelData.h"

namespace fs = std::filesystem;
using namespace veggo::levels;

namespace {

// Printed as it stands: on standard output with exit code 0 for help, on standard error with exit
// code 2 after a usage error. parseArgs matches the option names by hand, so a new option has to
// be added in both places.
constexpr const char* kUsage = R"(usage: veggo-levels COMMAND [options]
commands:
  solve --level N          find taps that win level N; prints a script for
                           veggo --headless --set currentlevel=N --script FILE --until finish
        [--room K]         instead: room template K alone, between an empty room and the finish
        [--record LIST]    instead: a level record such as 3,12,7
        [--out FILE]       write the script to FILE instead of standard output
  verify [--levels A-B]    solve every hand-made level, every room template alone and the
                           level records A to B, and check every room template for dead
                           ends; exits 1 if any has no solution or a dead end
         [--all]           and every record of the level list
         [--save]          write the winning schedules found to the schedules file
  build --start S --end E  compose level records S to E from the room templates with rising
        [--out FILE]       difficulty, keep the ones that can be won, write the level list
        [--seed N]         (default FILE: the content's resources/VeggoStageId.txt)
  export [--base DIR]      write the level list as JSON lines to DIR/Assets/Resources/RandomLevels.json
  tappers [--levels A-B]   play every hand-made level and the level records A to B as a
                           player who kicks at a steady rhythm whenever the character is down;
                           exits 1 if a run neither finishes nor misses
          [--all]          and every record of the level list
          [--every S,...]  the rhythms, seconds between taps (default 1.2,1.5)
          [--air]          beats in the air kick too
          [--play S]       give up on a run after S seconds of play (default 300)
  record --level N         print a replay record of level N's stored winning schedule
                           (veggo --replay FILE plays it; the title's demo is made the same way)
options for verify, build and record:
  --schedules FILE         winning schedules stored for levels, rooms and records, replayed
                           before any search (default: the content's levels/schedules.txt;
                           build adds the ones it keeps)
  --fresh                  ignore the stored schedules and search everything
options for every command:
  --content DIR            content folder (default: the built-in one)
  --time S                 search time limit per level, seconds (default 60)
  --nodes N                search node limit per level (default 20000)
  --jobs N                 game copies simulated side by side (default: one per core this
                           process may use)
  --help                   this text
)";

// parseArgs relies on this not returning: the code after a failed check goes straight on to use
// the value that was checked.
[[noreturn]] void usageError(const std::string& msg) {
  std::fprintf(stderr, "veggo-levels: %s\n%s", msg.c_str(), kUsage);
  std::exit(2);
}

// Succeeds only when the number takes up the whole string. In "12x" the parse stops at the x,
// short of the end, so the text is refused rather than read as 12.
template <class T>
bool parseNumber(const std::string& s, T& out) {
  auto r = eng::fromChars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The optional fields tell "not given" apart from a given value: 0 is a valid level, room and
// start, so no plain number could stand for a missing option.
struct Options {
  std::string command;
  std::optional<int> level, room, start, end;
  std::optional<std::string> record, out, base;
  std::optional<std::pair<int, int>> levels;
  bool all = false, save = false, fresh = false, air = false;
  std::vector<double> every = {1.2, 1.5};
  double play = 300;
  std::optional<std::string> schedules;
  std::string content;
  // Fixed unless --seed is given, so two builds with the same options and the same room ratings
  // draw the same compositions.
  uint64_t seed = 1;
  Limits limits;
};

// Each branch tests the command as well as the option name, so an option that belongs to another
// command falls through to the "unknown option" error at the end. Rules that involve several
// options can be checked only once the loop has seen them all. A repeated option replaces the
// earlier value.
Options parseArgs(int argc, char** argv) {
  Options o;
  if (argc < 2) usageError("missing command");
  o.command = argv[1];
  if (o.command == "--help" || o.command == "-h" || o.command == "help") {
    std::fputs(kUsage, stdout);
    std::exit(0);
  }
  if (o.command != "solve" && o.command != "verify" && o.command != "build" && o.command != "export" &&
      o.command != "tappers" && o.command != "record")
    usageError("unknown command '" + o.command + "'");
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Moves the loop's own index on, so the value is not read as an option next. It takes the next
    // argument whatever it looks like: in "--out --fresh" the file is named "--fresh".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usageError(a + " needs a value");
      return argv[++i];
    };
    auto count = [&](int min) {
      std::string v = value();
      int n;
      if (!parseNumber(v, n) || n < min) usageError(a + " wants a whole number of at least " + std::to_string(min) + ", not '" + v + "'");
      return n;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--level" && (o.command == "solve" || o.command == "record")) {
      o.level = count(0);
    } else if (a == "--room" && o.command == "solve") {
      o.room = count(0);
    } else if (a == "--record" && o.command == "solve") {
      o.record = value();
      // Only the form is checked here. Whether the rooms exist is checked in cmdSolve, once the
      // content has been probed and the number of templates is known.
      auto rec = veggo::RandomLevelsData::Parse(*o.record);
      if (rec.size() != 1 || rec[0].roomsIndexes.empty()) usageError("--record wants room indexes such as 3,12,7");
    } else if (a == "--out" && (o.command == "solve" || o.command == "build")) {
      o.out = value();
    } else if (a == "--base" && o.command == "export") {
      o.base = value();
    } else if (a == "--start" && o.command == "build") {
      o.start = count(0);
    } else if (a == "--end" && o.command == "build") {
      o.end = count(0);
    } else if (a == "--seed" && o.command == "build") {
      std::string v = value();
      if (!parseNumber(v, o.seed)) usageError("--seed wants a whole number, not '" + v + "'");
    } else if (a == "--every" && o.command == "tappers") {
      std::string v = value();
      // The given list replaces the default rhythms instead of adding to them.
      o.every.clear();
      std::istringstream in(v);
      for (std::string part; std::getline(in, part, ',');) {
        double t;
        // The lower bound is a negated comparison so that NaN is refused too: every comparison
        // with NaN is false, and t < 0.05 would let it through.
        if (!parseNumber(part, t) || !(t >= 0.05) || t > 60) usageError("--every wants seconds from 0.05 to 60 such as 1.2,1.5, not '" + v + "'");
        o.every.push_back(t);
      }
      if (o.every.empty()) usageError("--every wants seconds such as 1.2,1.5");
    } else if (a == "--air" && o.command == "tappers") {
      o.air = true;
    } else if (a == "--play" && o.command == "tappers") {
      std::string v = value();
      if (!parseNumber(v, o.play) || !(o.play > 0) || o.play > 3600) usageError("--play wants seconds from 0 to 3600, not '" + v + "'");
    } else if (a == "--levels" && (o.command == "verify" || o.command == "tappers")) {
      std::string v = value();
      // The split is at the first dash: "3-7" gives lo 3 and hi 7. A plain "5" means the range
      // 5-5.
      auto dash = v.find('-');
      int lo, hi;
      if (dash == std::string::npos) {
        if (!parseNumber(v, lo) || lo < 0) usageError("--levels wants A-B, not '" + v + "'");
        hi = lo;
      } else if (!parseNumber(v.substr(0, dash), lo) || !parseNumber(v.substr(dash + 1), hi) || lo < 0 || hi < lo) {
        usageError("--levels wants A-B with 0 <= A <= B, not '" + v + "'");
      }
      o.levels = {{lo, hi}};
    } else if (a == "--all" && (o.command == "verify" || o.command == "tappers")) {
      o.all = true;
    } else if (a == "--save" && o.command == "verify") {
      o.save = true;
    } else if (a == "--fresh" && (o.command == "verify" || o.command == "build")) {
      o.fresh = true;
    } else if (a == "--schedules" && (o.command == "verify" || o.command == "build" || o.command == "record")) {
      o.schedules = value();
    } else if (a == "--content") {
      o.content = value();
    } else if (a == "--time") {
      std::string v = value();
      double s;
      if (!parseNumber(v, s) || !(s > 0)) usageError("--time wants seconds, not '" + v + "'");
      o.limits.seconds = s;
    } else if (a == "--nodes") {
      o.limits.maxNodes = count(1);
    } else if (a == "--jobs") {
      o.limits.jobs = count(1);
    } else {
      usageError("unknown option '" + a + "' for " + o.command);
    }
  }
  if (o.command == "solve") {
    // Each has_value adds 0 or 1, so the sum counts the targets given. cmdSolve takes the first
    // one it finds and would silently ignore a second.
    int given = o.level.has_value() + o.room.has_value() + o.record.has_value();
    if (given != 1) usageError("solve wants exactly one of --level N, --room K, --record LIST");
  }
  if (o.command == "record" && !o.level) usageError("record wants --level N");
  // addRecords lets --all override the range, so giving both would drop the --levels values
  // without a word.
  if (o.all && o.levels) usageError(o.command + " wants --all or --levels, not both");
  if (o.command == "build") {
    if (!o.start || !o.end) usageError("build wants --start S and --end E");
    if (*o.end < *o.start) usageError("build wants --end at least --start");
  }
  if (!o.content.empty() && !fs::is_directory(o.content)) usageError("no content folder '" + o.content + "'");
  return o;
}

// Ends the tool with exit code 1 when the probe fails, so callers use the counts without checking
// them. The probe runs a game in a child process until the Main scene is up, which leaves no game
// state behind in this process.
ContentInfo needContent() {
  ContentInfo info = probeContent();
  if (!info.ok) {
    std::fprintf(stderr, "veggo-levels: cannot read the game content: %s\n", info.why.c_str());
    std::exit(1);
  }
  return info;
}

// A reason longer than the buffer is cut by snprintf; it cannot run past the end.
std::string describe(const SolveResult& r) {
  char buf[160];
  if (r.solved)
    std::snprintf(buf, sizeof buf, "solved, %d taps, %.2f s", r.kickTaps(), r.seconds);
  else
    std::snprintf(buf, sizeof buf, "no solution (%s), %.2f s", r.why.c_str(), r.seconds);
  std::string s = buf;
  if (r.solved && r.finishByVolume) s += " (finish volume reached; this build records no finish)";
  return s;
}

// With pad, a record is filled up with -1 to four pieces: rooms 3 and 12 give "3,12,-1,-1", and
// without it "3,12". A record of more than four rooms is not cut. The level list file gets the
// padded form; targets and schedule keys use the short one, so the same rooms give the same key in
// verify and build.
std::string recordText(const std::vector<int32_t>& rooms, bool pad) {
  std::string s;
  size_t pieces = pad ? std::max<size_t>(rooms.size(), 4) : rooms.size();
  for (size_t i = 0; i < pieces; ++i) {
    if (i) s += ',';
    s += i < rooms.size() ? std::to_string(rooms[i]) : "-1";
  }
  return s;
}

// Leaves the target's level list unset, so the game plays the level list of the content in use.
Target levelTarget(int level) {
  Target t;
  t.level = level;
  return t;
}

// Replaces the whole level list by this one record and plays the first level after the hand-made
// ones, which is the level that record 0 supplies.
Target recordTarget(const ContentInfo& info, const std::string& record) {
  Target t = levelTarget(info.handMade);
  t.levelList = record;
  return t;
}

Target roomAlone(const ContentInfo& info, int room) { return recordTarget(info, std::to_string(room)); }

// ---------------------------------------------------------------- commands

int cmdSolve(const Options& o) {
  ContentInfo info = needContent();
  Target t;
  std::string label;
  if (o.level) {
    t.level = *o.level;
    label = "level " + std::to_string(*o.level);
    // Levels from handMade upwards come from the level list, so with an empty list there is
    // nothing to play for them.
    if (*o.level >= info.handMade && info.records == 0) {
      std::fprintf(stderr, "veggo-levels: level %d needs the level list, which has no records\n", *o.level);
      return 1;
    }
  } else if (o.room) {
    // Cannot be checked in parseArgs: the number of templates is known only after the probe.
    if (*o.room >= info.templates) usageError("--room " + std::to_string(*o.room) + ": there are " + std::to_string(info.templates) + " room templates");
    t = roomAlone(info, *o.room);
    label = "room " + std::to_string(*o.room);
  } else {
    // Index 0 is valid below because parseArgs has refused text that does not parse to exactly one
    // record.
    const auto records = veggo::RandomLevelsData::Parse(*o.record);
    for (int32_t k : records[0].roomsIndexes)
      if (k >= info.templates) usageError("--record: room " + std::to_string(k) + " does not exist");
    t = {info.handMade, *o.record};
    label = "record " + *o.record;
  }
  SolveResult r = solve(t, o.limits);
  // The report goes to standard error, so standard output holds nothing but the script and can be
  // redirected to a file.
  std::fprintf(stderr, "%s: %s; %d decision points, %d kick sequences simulated\n", label.c_str(), describe(r).c_str(),
               r.nodes, r.segments);
  if (!r.solved) return 1;
  // kickTaps counts KickButton taps alone. The schedule also holds the MenuButton tap that starts
  // play, so a script headed "5 kicks" has six tap lines.
  std::string script = "# " + label + ": " + std::to_string(r.kickTaps()) + " kicks\n";
  if (o.level)
    script += "# veggo --headless --set currentlevel=" + std::to_string(*o.level) + " --script FILE --until finish\n";
  else
    script += "# plays with the level list \"" + *t.levelList + "\" at level " + std::to_string(t.level) + "\n";
  script += scriptText(r.taps);
  if (o.out) {
    std::ofstream out(*o.out, std::ios::binary);
    out << script;
    if (!out) {
      std::fprintf(stderr, "veggo-levels: cannot write '%s'\n", o.out->c_str());
      return 1;
    }
  } else {
    std::fputs(script.c_str(), stdout);
  }
  return 0;
}

// Tapper runs and failed dead-end checks carry their whole message in r.why, so only the time is
// added. A solve is turned back into a SolveResult, to be worded exactly as the solve command
// words it.
std::string describe(const TaskResult& r, Task::Kind kind) {
  char buf[160];
  if (kind == Task::Kind::Tapper) {
    std::snprintf(buf, sizeof buf, ", %.2f s", r.seconds);
    return r.why + buf;
  }
  if (kind == Task::Kind::DeadEnds) {
    if (r.ok) {
      std::snprintf(buf, sizeof buf, "no dead end, %d spots, %.2f s", r.spots, r.seconds);
      return buf;
    }
    std::snprintf(buf, sizeof buf, ", %.2f s", r.seconds);
    return r.why + buf;
  }
  SolveResult s;
  s.solved = r.ok;
  s.why = r.why;
  s.seconds = r.seconds;
  s.finishByVolume = r.finishByVolume;
  // The wording needs just the number of kicks, and kickTaps() gets it by counting taps named
  // KickButton, so r.kickTaps placeholder taps at frame 0 are enough.
  s.taps.assign(static_cast<size_t>(r.kickTaps), Tap{0, "KickButton"});
  return describe(s);
}

// Uses the steady clock, which changes to the system time do not move. Its starting point is
// arbitrary, so only the difference of two readings means something.
double wallClock() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The same choice runTasks makes, so the job count printed in the summaries is the one that was
// used.
int jobsOf(const Limits& lim) { return lim.jobs > 0 ? lim.jobs : defaultJobs(); }

// runLabelled fills task.known from the schedule stored under key. Composed records are keyed by
// their rooms, not their number, so a schedule found by build still serves verify after the record
// has moved in the list.
struct Labelled {
  Task task;
  std::string label;
  std::string key;  // what a stored schedule wins; empty: none is kept
};

// Winning schedules found before, one line each: what it wins, a tab, then frame:button pieces.
struct Schedules {
  fs::path path;
  // When false, stored schedules are not replayed, but newly found ones are still put into byKey.
  bool use = true;
  // Being an ordered map, it is written out in key order, so a new schedule changes just its own
  // line of the file. The order is that of text: "level 10" comes before "level 2".
  std::map<std::string, std::vector<Tap>> byKey;
  bool changed = false;
};

// A missing file gives an empty set, not an error. The file is read even with --fresh, because
// saveSchedules rewrites it whole and would otherwise lose every entry this run did not win again.
// When a key appears twice, the later line counts.
Schedules loadSchedules(const Options& o) {
  Schedules s;
  fs::path contentDir = o.content.empty() ? eng::contentDir() : fs::path(o.content);
  s.path = o.schedules ? fs::path(*o.schedules) : contentDir / "levels" / "schedules.txt";
  s.use = !o.fresh;
  std::ifstream in(s.path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto tab = line.find('\t');
    // line[0] is looked at only after a tab was found, so the line cannot be empty there.
    if (tab == std::string::npos || line[0] == '#') continue;
    std::vector<Tap> taps;
    std::istringstream pieces(line.substr(tab + 1));
    bool good = true;
    for (std::string piece; pieces >> piece;) {
      // A piece such as "120:KickButton" becomes a tap of KickButton at frame 120.
      auto colon = piece.find(':');
      Tap t;
      if (colon == std::string::npos || !parseNumber(piece.substr(0, colon), t.frame) || t.frame < 0) {
        // One bad piece discards the whole line: a schedule with a tap missing would play a
        // different run from the one that won.
        good = false;
        break;
      }
      t.button = piece.substr(colon + 1);
      taps.push_back(t);
    }
    if (good && !taps.empty()) s.byKey[line.substr(0, tab)] = std::move(taps);
  }
  return s;
}

// Does nothing and reports success when no schedule changed. Otherwise the full text goes to a
// temporary file beside the target, which then replaces it by a rename, so a failed write leaves
// the old file whole.
bool saveSchedules(Schedules& s) {
  if (!s.changed) return true;
  std::string text = "# winning tap schedules found by veggo-levels; verify replays them before searching\n";
  for (auto& [key, taps] : s.byKey) {
    text += key + "\t";
    for (size_t i = 0; i < taps.size(); ++i) text += (i ? " " : "") + std::to_string(taps[i].frame) + ":" + taps[i].button;
    text += "\n";
  }
  std::error_code ec;
  // The error code is not looked at here: without the folder, opening the temporary file below
  // fails and is reported there.
  if (s.path.has_parent_path()) fs::create_directories(s.path.parent_path(), ec);
  fs::path tmp = s.path;
  tmp += ".tmp";
  {
    // The enclosing block closes the stream, and so writes out its buffer, before the file is
    // renamed.
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    if (!out) {
      std::fprintf(stderr, "veggo-levels: cannot write '%s'\n", tmp.c_str());
      return false;
    }
  }
  fs::rename(tmp, s.path, ec);
  if (ec) {
    std::fprintf(stderr, "veggo-levels: cannot replace '%s': %s\n", s.path.c_str(), ec.message().c_str());
    return false;
  }
  s.changed = false;
  std::printf("wrote %s: %zu schedules\n", s.path.c_str(), s.byKey.size());
  return true;
}

bool sameTaps(const std::vector<Tap>& a, const std::vector<Tap>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].frame != b[i].frame || a[i].button != b[i].button) return false;
  return true;
}

// Runs the tasks over the cores and prints one line per task, in order. Returns the failures.
int runLabelled(std::vector<Labelled> items, const Limits& lim, Schedules* sched,
                std::vector<TaskResult>* results = nullptr) {
  // Index i means the same entry in items, tasks and results; the callback finds the label and key
  // of a result through it.
  std::vector<Task> tasks;
  for (auto& it : items) {
    // sched is null for the tappers command, which has no schedules, and use is off with --fresh
    // and while build rates rooms. A stored schedule that no longer wins costs only its replay:
    // runTasks then searches as if there were none.
    if (sched && sched->use && !it.key.empty()) {
      auto f = sched->byKey.find(it.key);
      if (f != sched->byKey.end()) it.task.known = f->second;
    }
    tasks.push_back(it.task);
  }
  // Sized before the run because the callback writes by index.
  if (results) results->assign(items.size(), {});
  int failures = 0;
  // The callback runs in this process, not in the forked workers, and in task order, so it can
  // change failures, sched and results without locking.
  runTasks(tasks, lim, [&](size_t i, const TaskResult& r) {
    std::string line = describe(r, items[i].task.kind);
    if (r.replayed) line += " (stored schedule)";
    std::printf("%s: %s\n", items[i].label.c_str(), line.c_str());
    // Shows each line as soon as it is known, even when the output goes to a pipe or file, where
    // it would otherwise wait for a full buffer.
    std::fflush(stdout);
    if (!r.ok) ++failures;
    if (sched && r.ok && !items[i].key.empty() && !r.taps.empty()) {
      // A new key gets an empty entry here. r.taps is not empty at this point, so the two differ
      // and the entry is filled. A replayed schedule returns the same taps and leaves changed as
      // it was.
      auto& slot = sched->byKey[items[i].key];
      if (!sameTaps(slot, r.taps)) {
        slot = r.taps;
        sched->changed = true;
      }
    }
    if (results) (*results)[i] = r;
  });
  return failures;
}

struct RoomRating {
  int room;
  bool solved;
  double difficulty;
};

std::vector<RoomRating> rateRooms(const ContentInfo& info, const std::vector<TaskResult>& solved) {
  std::vector<RoomRating> out;
  for (int k = 0; k < info.templates; ++k) {
    // Index k is room k because roomSolves makes exactly one item per template, in order.
    const TaskResult& r = solved[static_cast<size_t>(k)];
    // Share of kick sequences that end on the floor, plus a little per kick needed.
    double d = r.segments ? static_cast<double>(r.failedSegments) / r.segments : 1.0;
    // With 40 of 100 sequences failed and 5 kicks the rating is 0.40 + 0.10 = 0.50. A room without
    // any simulated sequence starts from 1.0, the worst share.
    out.push_back({k, r.ok, d + 0.02 * r.kickTaps});
  }
  return out;
}

// Shared by verify and build, so both store a room's schedule under the same key, such as "room
// 7".
std::vector<Labelled> roomSolves(const ContentInfo& info) {
  std::vector<Labelled> items;
  for (int k = 0; k < info.templates; ++k)
    items.push_back({{Task::Kind::Solve, roomAlone(info, k)}, "room " + std::to_string(k), "room " + std::to_string(k)});
  return items;
}

// The level records asked for by --levels or --all, each given to `add` with its level number,
// its label and its rooms; false (after saying why) when the range starts past the list.
bool addRecords(const Options& o, const ContentInfo& info,
                const std::function<void(int, const std::string&, const std::string&)>& add) {
  std::optional<std::pair<int, int>> range = o.levels;
  // With an empty level list --all leaves the range unset, so nothing is added and that counts as
  // success.
  if (o.all && info.records > 0) range = {{0, info.records - 1}};
  if (!range) return true;
  // lo and hi are copies, so cutting hi below does not touch the options.
  auto [lo, hi] = *range;
  if (lo >= info.records) {
    std::fprintf(stderr, "veggo-levels: --levels %d-%d: the level list has %d records\n", lo, hi, info.records);
    return false;
  }
  // With 50 records, 40-60 is reported as missing 50-60 and goes on as 40-49.
  if (hi >= info.records) {
    std::printf("records %d-%d do not exist; the level list has %d\n", info.records, hi, info.records);
    hi = info.records - 1;
  }
  const auto records = veggo::RandomLevelsData::Load();
  for (int rec = lo; rec <= hi; ++rec) {
    // The range counts records, not levels: with 10 hand-made levels, record 0 is level 10.
    int lv = info.handMade + rec;
    std::string rooms = rec < static_cast<int>(records.size()) ? recordText(records[rec].roomsIndexes, false) : "?";
    add(lv, "level " + std::to_string(lv) + " (record " + std::to_string(rec) + ")", rooms);
  }
  return true;
}

int cmdVerify(const Options& o) {
  ContentInfo info = needContent();
  const double t0 = wallClock();
  std::vector<Labelled> items;
  for (int lv = 0; lv < info.handMade; ++lv)
    items.push_back({{Task::Kind::Solve, levelTarget(lv)}, "level " + std::to_string(lv), "level " + std::to_string(lv)});
  for (auto& it : roomSolves(info)) items.push_back(it);
  // These items have no key: a dead-end check yields no taps, so there is nothing to store or
  // replay.
  for (int lv = 0; lv < info.handMade; ++lv)
    items.push_back({{Task::Kind::DeadEnds, levelTarget(lv)}, "level " + std::to_string(lv) + " dead ends"});
  for (int k = 0; k < info.templates; ++k)
    items.push_back({{Task::Kind::DeadEnds, roomAlone(info, k)}, "room " + std::to_string(k) + " dead ends"});
  // Runs before any search, so a range past the end of the list ends the command with 2 straight
  // after the probe instead of after a long run.
  if (!addRecords(o, info, [&](int lv, const std::string& label, const std::string& rooms) {
        items.push_back({{Task::Kind::Solve, levelTarget(lv)}, label, "rooms " + rooms});
      }))
    return 2;
  Schedules sched = loadSchedules(o);
  int failures = runLabelled(items, o.limits, &sched);
  // Happens even when some tasks failed, so the schedules that were found are kept. Without --save
  // they are dropped when the tool ends.
  if (o.save && !saveSchedules(sched)) return 1;
  std::printf("%s\n", failures ? (std::to_string(failures) + " without a solution or with a dead end").c_str() : "all solved");
  std::printf("verified %zu in %.1f s with %d jobs\n", items.size(), wallClock() - t0, jobsOf(o.limits));
  return failures ? 1 : 0;
}

// A file that cannot be opened gives no lines, which lets build start a new list. Carriage returns
// are removed, so a rewritten list ends its lines with a plain newline.
std::vector<std::string> readLines(const fs::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

int cmdBuild(const Options& o) {
  // First rates every template on its own, then composes records S to E from the winnable ones,
  // searches each of them, and replaces the list from record S on.
  ContentInfo info = needContent();
  fs::path outPath = o.out ? fs::path(*o.out) : eng::resourceDir() / "VeggoStageId.txt";
  Schedules sched = loadSchedules(o);
  std::vector<TaskResult> solved;
  // Rooms are rated by how their search went, so they are searched even with stored schedules.
  const bool use = sched.use;
  sched.use = false;
  runLabelled(roomSolves(info), o.limits, &sched, &solved);
  // Composed records only have to be won, not rated, so stored schedules may serve them again
  // unless --fresh was given.
  sched.use = use;
  std::vector<RoomRating> usable;
  for (auto& r : rateRooms(info, solved))
    if (r.solved) usable.push_back(r);
  if (usable.empty()) {
    std::fprintf(stderr, "veggo-levels: no room template can be won on its own; nothing to build\n");
    return 1;
  }
  // Stable, so rooms of equal difficulty stay in template order and the draws below can be
  // repeated.
  std::stable_sort(usable.begin(), usable.end(), [](auto& a, auto& b) { return a.difficulty < b.difficulty; });

  const int S = *o.start, E = *o.end;
  std::vector<std::string> lines = readLines(outPath);
  // The gap is not filled: with 10 lines and S = 20, the first record kept becomes record 10 of
  // the file, although its progress line calls it 20.
  if (static_cast<int>(lines.size()) < S)
    std::printf("%s has %zu records; the new ones follow them from record %zu\n", outPath.c_str(), lines.size(),
                lines.size());
  // Keeps records 0 to S-1 and drops all the rest, including any that come after E.
  lines.resize(std::min<size_t>(lines.size(), static_cast<size_t>(S)));

  // No two records alike: every composition proposed so far, kept or not, is taken.
  std::set<std::vector<int32_t>> taken;
  for (auto& l : lines) {
    auto rec = veggo::RandomLevelsData::Parse(l);
    // The order of rooms counts: 3,12 and 12,3 are two different records.
    if (!rec.empty()) taken.insert(rec[0].roomsIndexes);
  }
  const int L = static_cast<int>(usable.size());
  auto compose = [&](int i, int attempt) {
    // Progress through the range, from 0 at S to 1 at E; for 100 to 200, record 150 gets 0.5. A
    // single record gets 0 and so draws from the easiest rooms.
    double t = E > S ? static_cast<double>(i - S) / (E - S) : 0.0;
    // Seeded from the seed, the record and the attempt alone, so a draw does not depend on how
    // many draws other records needed, and a further attempt at the same record starts a different
    // sequence.
    std::mt19937 rng(static_cast<uint32_t>(o.seed * 1000003u + static_cast<uint64_t>(i) * 7919u + attempt * 104729u));
    // Gives 2 rooms at t = 0, 3 at t = 0.5 (floor of 1.4995 is 1) and 4 at t = 1. With a factor of
    // 3 instead of 2.999 the last record would get 5.
    int n = 2 + static_cast<int>(std::floor(t * 2.999));
    // Three times in ten a longer record loses one room, which mixes the lengths; none falls below
    // two.
    if (n > 2 && std::uniform_int_distribution<int>(0, 9)(rng) < 3) --n;
    // Later records draw from harder rooms: a window sliding up the difficulty order.
    double centre = t * (L - 1);
    // With 20 usable rooms half is 5: at t = 0.5 the centre is 9.5 and the window runs from 4 to
    // 15, at t = 0 it is cut to 0 to 5. The minimum of 1.5 keeps a choice of rooms when few are
    // usable.
    double half = std::max(1.5, L / 4.0);
    int lo = std::max(0, static_cast<int>(std::floor(centre - half)));
    int hi = std::min(L - 1, static_cast<int>(std::ceil(centre + half)));
    std::vector<int32_t> rooms;
    for (int k = 0; k < n; ++k) {
      int pick = std::uniform_int_distribution<int>(lo, hi)(rng);
      // Avoids the same room twice in a row by taking the next one in the window, or the first
      // when pick is the last. Each index is a different template, so the substitute differs from
      // the room before. A window of one room has no substitute and repeats it.
      if (!rooms.empty() && usable[pick].room == rooms.back() && hi > lo) pick = pick == hi ? lo : pick + 1;
      rooms.push_back(usable[pick].room);
    }
    return rooms;
  };
  const int count = E - S + 1;
  std::vector<std::optional<std::vector<int32_t>>> accepted(static_cast<size_t>(count));
  // Counts on through all rounds, so a record whose composition was not won gets new draws, not
  // the same ones again.
  std::vector<int> attempts(static_cast<size_t>(count), 0);
  constexpr int kRounds = 4, kDraws = 64;
  // Each round proposes one composition for every record still open and searches them all side by
  // side; those not won try another in the next round. A record therefore has at most four
  // compositions searched.
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Labelled> items;
    std::vector<std::pair<int, std::vector<int32_t>>> proposed;
    for (int i = S; i <= E; ++i) {
      size_t slot = static_cast<size_t>(i - S);
      if (accepted[slot]) continue;
      std::vector<int32_t> rooms;
      for (int d = 0; d < kDraws; ++d) {
        rooms = compose(i, attempts[slot]++);
        // Inserting at once reserves the composition, so two records of the same round cannot
        // propose the same rooms.
        if (taken.insert(rooms).second) break;
        // Left empty after the last draw, rooms tells the code below that all 64 draws were taken
        // already.
        rooms.clear();
      }
      if (rooms.empty()) continue;  // every draw repeats a record: left for the next round
      std::string rec = recordText(rooms, false);
      items.push_back({{Task::Kind::Solve, recordTarget(info, rec)}, "record " + std::to_string(i) + " [" + rec + "]",
                       "rooms " + rec});
      proposed.push_back({i, rooms});
    }
    if (items.empty()) break;
    std::vector<TaskResult> results;
    runLabelled(items, o.limits, &sched, &results);
    // items and proposed were filled in step, so result k belongs to proposal k.
    for (size_t k = 0; k < proposed.size(); ++k) {
      if (!results[k].ok) continue;
      accepted[static_cast<size_t>(proposed[k].first - S)] = proposed[k].second;
    }
  }
  int kept = 0;
  for (int i = S; i <= E; ++i) {
    auto& a = accepted[static_cast<size_t>(i - S)];
    if (a) {
      // A dropped record leaves no gap: if 101 is dropped, the one composed as 102 becomes record
      // 101 of the file.
      lines.push_back(recordText(*a, true));
      ++kept;
    } else {
      std::printf("record %d: dropped, no composition could be won\n", i);
    }
  }
  std::string text;
  for (auto& l : lines) text += l + "\n";
  std::error_code ec;
  if (outPath.has_parent_path()) fs::create_directories(outPath.parent_path(), ec);
  // Goes through a temporary file and a rename, as in saveSchedules, so the level list in use
  // stays whole if writing fails.
  fs::path tmp = outPath;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    if (!out) {
      std::fprintf(stderr, "veggo-levels: cannot write '%s'\n", tmp.c_str());
      return 1;
    }
  }
  fs::rename(tmp, outPath, ec);
  if (ec) {
    std::fprintf(stderr, "veggo-levels: cannot replace '%s': %s\n", outPath.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("wrote %s: %zu records, %d of %d new ones kept\n", outPath.c_str(), lines.size(), kept, E - S + 1);
  // Comes last: when the list could not be written, the function has already returned and the
  // schedules file is unchanged.
  if (!saveSchedules(sched)) return 1;
  return 0;
}

int cmdExport(const Options& o) {
  auto levels = veggo::RandomLevelsData::Load();
  fs::path base = o.base ? fs::path(*o.base) : fs::path();
  // Turns an exception from writing the export into a message and exit code 1 instead of ending
  // the program abruptly.
  try {
    veggo::RandomLevelsData::Save(levels, base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veggo-levels: %s\n", e.what());
    return 1;
  }
  fs::path written = base.empty() ? veggo::RandomLevelsData::ExportPath() : base / veggo::RandomLevelsData::ExportPath();
  std::printf("wrote %s: %zu records\n", written.c_str(), levels.size());
  return 0;
}

// A stored winning schedule as a replay record on standard output.
int cmdRecord(const Options& o) {
  fs::path contentDir = o.content.empty() ? eng::contentDir() : fs::path(o.content);
  fs::path file = o.schedules ? fs::path(*o.schedules) : contentDir / "levels" / "schedules.txt";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "veggo-levels: cannot read the schedules file '%s'\n", file.c_str());
    return 1;
  }
  // Reads the file whole, line breaks included, because scheduleFor does its own search through
  // the text.
  std::string text(std::istreambuf_iterator<char>(in), {});
  auto taps = veggo::replay::scheduleFor(text, *o.level);
  if (!taps) {
    std::fprintf(stderr, "veggo-levels: '%s' keeps no winning schedule for level %d (verify --save finds one)\n",
                 file.c_str(), *o.level);
    return 1;
  }
  // The hash is that of the content folder in use, even when --schedules names a file somewhere
  // else.
  veggo::replay::Record r = veggo::replay::recordFromSchedule(*o.level, *taps, 1, veggo::replay::contentHash(contentDir));
  std::fputs(veggo::replay::writeRecord(r).c_str(), stdout);
  // A write error such as a full disk may show only when the buffer is flushed, so the exit code
  // comes from the flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// Steady tappers: every run has to end, in a finish or a miss; one that plays on is a loop the
// player cannot leave.
int cmdTappers(const Options& o) {
  ContentInfo info = needContent();
  const double t0 = wallClock();
  std::vector<Labelled> items;
  auto add = [&](int lv, const std::string& label) {
    // One task per level and rhythm: 10 levels with the two default rhythms make 20 runs.
    for (double every : o.every) {
      char rhythm[48];
      std::snprintf(rhythm, sizeof rhythm, ", a kick every %.2g s", every);
      Task t{Task::Kind::Tapper, levelTarget(lv)};
      t.period = every;
      t.airKicks = o.air;
      t.seconds = o.play;
      items.push_back({t, label + rhythm});
    }
  };
  // The hand-made levels are played in every case; --levels and --all add records to them.
  for (int lv = 0; lv < info.handMade; ++lv) add(lv, "level " + std::to_string(lv));
  if (!addRecords(o, info, [&](int lv, const std::string& label, const std::string&) { add(lv, label); })) return 2;
  // No schedules are passed: a steady rhythm is neither looked up nor stored as a winning
  // schedule.
  int failures = runLabelled(items, o.limits, nullptr);
  std::printf("%s\n", failures ? (std::to_string(failures) + " runs that never end").c_str() : "every run ends");
  std::printf("played %zu in %.1f s with %d jobs\n", items.size(), wallClock() - t0, jobsOf(o.limits));
  return failures ? 1 : 0;
}

int main(int argc, char** argv) {
  Options o = parseArgs(argc, argv);
  eng::Log::setEcho(false);
  // Has to come before any command: the games run in forked children, which inherit the content
  // folder set here, and build takes its default output path from the resource folder.
  useContent(o.content);
  if (o.command == "solve") return cmdSolve(o);
  if (o.command == "verify") return cmdVerify(o);
  if (o.command == "build") return cmdBuild(o);
  if (o.command == "tappers") return cmdTappers(o);
  if (o.command == "record") return cmdRecord(o);
  // Only export is left here, since parseArgs has refused every other command name.
  return cmdExport(o);
}
