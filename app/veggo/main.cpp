// veggo: the game in a window, or headless for tests and tools.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/adsdk/adsdk.h"
#include "engine/core/from_chars.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/platform/headless/runner.h"
#include "engine/platform/sdl/platform.h"
#include "engine/ui/ui.h"
#include "game/GameSetup.h"
#include "game/economy/EconomyKeys.h"
#include "game/base/SettingsKeys.h"
#include "game/replay/Replays.h"
#include "game/world/WorldControl.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/web.h"
#endif

namespace {

namespace fs = std::filesystem;

// The limits in this text are typed by hand: 8192 and 600 repeat kMaxScreenSide and
// kMaxShotSeconds, so a change to either constant needs the text changed too. --help prints it to
// stdout and exits 0; usageError prints it to stderr after its message and exits 2.
constexpr const char* kUsage = R"(usage: veggo [options]
  --headless               no window: fixed 1/60 s frames
  --frames N               run N frames (headless)
  --until COND             finish | fail | time=S | frames=N (headless); exit 1 when not reached
  --trace FILE             JSON-lines trace of the run
  --script FILE|-|TEXT     timed input ("1.20 tap KickButton"); - reads standard input; a value
                           with a line break or of the form "SECONDS ACTION ..." is the script itself
  --data-dir DIR           where the settings store lives (an existing or creatable, writable folder)
  --content DIR            run with another content folder
  --set KEY=VALUE          write a setting before the game starts (repeatable)
  --lang CODE              system language, e.g. ja, zh_CN, zh_TW, fr
  --seed N                 random seed
  --screen WxH             emulated screen size in pixels (1 to 8192 each)
  --safe-area L,B,W,H      emulated safe area in pixels, inside the screen
  --device NAME            device profile (phone, phone-notch, phone-wide, tablet)
  --screenshot FILE        draw offscreen and save a PNG into an existing folder (no display needed)
  --at S                   seconds of game time before the screenshot (0 to 600, default 1)
  --ads KEY=VALUE,...      test ad network: fill=R, fill.FORMAT=R, latency=S, displayFail=R,
                           loads=fill/nofill/..., shows=ok/fail/..., seed=N, watch=auto|tap
  --log-level LEVEL        what the game's log shows on stderr: error, warning (default), info or
                           debug (every line); the trace gets every line whatever the level
  --replay FILE            play a recorded attempt again (on a copy of its stored values; the save
                           is not touched); Escape or a tap on the REPLAY label stops it
  --record FILE            also write the record of the run's last attempt to FILE
  --attract                start the title's demo at once (headless)
  --help                   this text
)";

constexpr int kMaxScreenSide = 8192;
// Both the usage text and the --at error message spell this bound out as 600, so they must change
// together with it.
constexpr double kMaxShotSeconds = 600;

// What parseArgs understood. An empty string means "not given", which works because parseArgs
// refuses an empty value for trace, script, lang, screenshot, replay and record. dataDir and
// content are optional instead, so an empty name stays distinct from a missing option and can be
// reported. at is optional so that --at without --screenshot can be refused, while the default of
// 1 second is filled in only when the picture is taken.
struct Options {
  bool headless = false;
  std::optional<int64_t> frames;
  eng::headless::StopCondition until;
  std::string trace, script, lang, screenshot;
  std::optional<std::string> dataDir, content;
  std::vector<std::pair<std::string, std::string>> sets;
  uint64_t seed = 1;
  std::optional<std::pair<int, int>> screen;
  std::optional<eng::RectPx> safeArea;
  std::string device;
  std::optional<double> at;
  std::vector<std::string> ads;  // test ad network overrides, applied in order
  eng::LogLevel logLevel = eng::LogLevel::Warning;  // the least level echoed to stderr
  std::string replay, record;
  bool attract = false;
};

// Never returns, so callers can go on as if their value were valid without a return of their own.
// Exit code 2 marks a refused command line, apart from the 1 of a run that went wrong.
[[noreturn]] void usageError(const std::string& msg) {
  std::fprintf(stderr, "veggo: %s\n%s", msg.c_str(), kUsage);
  std::exit(2);
}

// A problem with a value that names a file or folder: the message says what is wrong, without
// the whole usage text in the way.
[[noreturn]] void valueError(const std::string& msg) {
  std::fprintf(stderr, "veggo: %s\n", msg.c_str());
  std::exit(2);
}

// Succeeds only when the whole string is the number: "12abc" stops at the a, so r.ptr is not the
// end and the result is false. For floating types infinity and NaN are refused as well, so range
// checks in the callers never have to deal with a NaN that compares false both ways.
template <class T>
bool parseNumber(const std::string& s, T& out) {
  auto r = eng::fromChars(s.data(), s.data() + s.size(), out);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
  return true;
}

// Splits at each separator and parses part by part, stopping at the first bad one. "0,0,540,960"
// with n = 4 gives four values and true; three or five numbers parse but fail the count at the
// end. On false, out may hold the parts read so far.
bool parseList(const std::string& s, char sep, size_t n, std::vector<float>& out) {
  out.clear();
  size_t pos = 0;
  while (true) {
    size_t e = s.find(sep, pos);
    std::string part = s.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    float v;
    if (!parseNumber(part, v)) return false;
    out.push_back(v);
    if (e == std::string::npos) break;
    pos = e + 1;
  }
  return out.size() == n;
}

// Splits at the first x, so "540x960" gives 540 and 960, while "540x960x2" leaves "960x2" for the
// height and fails. Zero and negative sizes pass here; the range is the caller's check. A failure
// may still have changed w.
bool parseSize(const std::string& s, int& w, int& h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  return parseNumber(s.substr(0, x), w) && parseNumber(s.substr(x + 1), h);
}

// Accepts 1 to 64 characters from a small set. The loop takes them as unsigned char because
// std::isalnum has undefined behaviour for negative values, which a plain char can hold for bytes
// above 127.
bool plainCode(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '@')) return false;
  return true;
}

// A script value is a path unless it reads as script text: a line break, or a first word that is
// a number followed by an action ("1.2 tap KickButton"). A file named like that is still a path.
bool looksLikeScriptText(const std::string& v) {
  // A line break settles it at once. Otherwise two words are needed: "1.20 tap KickButton" has
  // 1.20 as its first word and is text, "run.txt" has one word and is a path, and "my run.txt" has
  // two but no number in front.
  if (v.find('\n') != std::string::npos) return true;
  std::istringstream in(v);
  std::string first, second;
  if (!(in >> first >> second)) return false;
  double t;
  return parseNumber(first, t);
}

// One pass fills the Options and checks each value by itself; rules between options wait until the
// loop is over, because they may come in any order. A repeated option overwrites its earlier
// value, except --set and --ads, which add up in the order given. --help acts when it is reached,
// so a bad option before it is reported first.
Options parseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the value and moves i past it, so each branch must call this once
    // at most. Values that begin with "--" and go on are refused; a single "-" gets through, which
    // --script needs for standard input, and so does a negative number such as "-5", left to the
    // range checks.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usageError(a + " needs a value");
      std::string v = argv[i + 1];
      // "--lang --data-dir X" means a forgotten value, not a language called "--data-dir".
      if (v.size() > 2 && v.compare(0, 2, "--") == 0) usageError(a + " needs a value before " + v);
      ++i;
      return v;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      // n has no starting value: the || chain reads it only after parseNumber has succeeded, so
      // the parse must stay first in the condition.
      int64_t n;
      std::string v = value();
      if (!parseNumber(v, n) || n < 1 || n > static_cast<int64_t>(eng::headless::kMaxRunSeconds / eng::headless::kFrameTime))
        usageError("--frames wants a whole number from 1 to 5184000 (a day of frames), not '" + v + "'");
      o.frames = n;
    } else if (a == "--until") {
      std::string v = value();
      auto c = eng::headless::parseStopCondition(v);
      if (!c) usageError("--until wants finish, fail, time=S or frames=N (N from 1, at most a day), not '" + v + "'");
      o.until = *c;
    } else if (a == "--trace") {
      o.trace = value();
      if (o.trace.empty()) usageError("--trace wants a file name");
    } else if (a == "--script") {
      o.script = value();
      if (o.script.empty()) usageError("--script wants a file, - or script text");
    } else if (a == "--data-dir") {
      o.dataDir = value();
    } else if (a == "--content") {
      o.content = value();
    } else if (a == "--set") {
      std::string v = value();
      // The split is at the first equals sign, so "a=b=c" sets a to "b=c", and "a=" sets a to an
      // empty string. Only an empty key is refused here; whether the value suits the key is
      // decided later by checkSets.
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) usageError("--set wants KEY=VALUE, not '" + v + "'");
      o.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--lang") {
      o.lang = value();
      if (!plainCode(o.lang)) usageError("--lang wants a language code such as ja or zh_CN, not '" + o.lang + "'");
    } else if (a == "--seed") {
      std::string v = value();
      if (!parseNumber(v, o.seed)) usageError("--seed wants a whole number from 0 to 18446744073709551615, not '" + v + "'");
    } else if (a == "--screen") {
      std::string v = value();
      int w = 0, h = 0;
      if (!parseSize(v, w, h) || w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
        usageError("--screen wants WxH, whole numbers from 1 to " + std::to_string(kMaxScreenSide) + ", not '" + v + "'");
      o.screen = {{w, h}};
    } else if (a == "--safe-area") {
      // Only the signs are checked here. Whether the area fits the screen depends on --screen,
      // --device or the default size, which may come later on the command line, so main checks
      // that once the size is final.
      std::string v = value();
      std::vector<float> n;
      if (!parseList(v, ',', 4, n) || n[0] < 0 || n[1] < 0 || n[2] <= 0 || n[3] <= 0)
        usageError("--safe-area wants L,B,W,H (L and B at least 0, W and H above 0), not '" + v + "'");
      o.safeArea = eng::RectPx{n[0], n[1], n[2], n[3]};
    } else if (a == "--device") {
      o.device = value();
      // main uses the result of the same lookup without testing it, so an unknown name must be
      // refused here.
      if (!eng::sdl::deviceProfile(o.device)) {
        std::string names;
        for (auto& p : eng::sdl::deviceProfileNames()) names += (names.empty() ? "" : ", ") + p;
        usageError("unknown device profile '" + o.device + "' (there are " + names + ")");
      }
    } else if (a == "--screenshot") {
      o.screenshot = value();
      if (o.screenshot.empty()) usageError("--screenshot wants a file name");
    } else if (a == "--at") {
      std::string v = value();
      double at;
      if (!parseNumber(v, at) || at < 0 || at > kMaxShotSeconds)
        usageError("--at wants seconds from 0 to 600, not '" + v + "'");
      o.at = at;
    } else if (a == "--ads") {
      o.ads.push_back(value());
    } else if (a == "--log-level") {
      std::string v = value();
      // There is no level below info: debug shows every line, as info does.
      if (v == "error") o.logLevel = eng::LogLevel::Error;
      else if (v == "warning") o.logLevel = eng::LogLevel::Warning;
      else if (v == "info" || v == "debug") o.logLevel = eng::LogLevel::Info;
      else usageError("--log-level wants error, warning, info or debug, not '" + v + "'");
    } else if (a == "--replay") {
      o.replay = value();
      if (o.replay.empty()) usageError("--replay wants a record file");
    } else if (a == "--record") {
      o.record = value();
      if (o.record.empty()) usageError("--record wants a file name");
    } else if (a == "--attract") {
      o.attract = true;
    } else {
      usageError("unknown option '" + a + "'");
    }
  }

  // Options that would be ignored are refused: a run that silently does something else than
  // asked is worse than no run.
  const bool shot = !o.screenshot.empty();
  if (o.at && !shot) usageError("--at only applies to --screenshot");
  if (shot && o.until.kind != eng::headless::StopCondition::Kind::None)
    usageError("--until does not apply to --screenshot (use --at S)");
  if (shot && o.frames) usageError("--frames does not apply to --screenshot (use --at S)");
  if (!o.replay.empty()) {
    // A replay brings its own start: its values, seed, screen, language and ad answers.
    const char* own[] = {"--script", "--set", "--data-dir", "--seed", "--screen", "--safe-area", "--device",
                         "--lang", "--ads", "--record", "--attract"};
    // This scans the raw arguments because the Options cannot tell a given --seed 1 from the
    // default. A value cannot be mistaken for an option, since value() has already refused values
    // that begin with "--" and go on.
    for (int i = 1; i < argc; ++i)
      for (const char* n : own)
        if (std::string(argv[i]) == n) usageError(std::string(n) + " does not apply to --replay (the record holds its own)");
  }
  if (o.attract && !o.headless && !shot) usageError("--attract needs --headless (the window plays the demo by itself)");
  // A window run ends when the player leaves it, so frame counts and stop conditions have no
  // effect there and are refused. A screenshot got its own refusals for both options above.
  if (!o.headless && !shot) {
    if (o.frames) usageError("--frames needs --headless");
    if (o.until.kind != eng::headless::StopCondition::Kind::None) usageError("--until needs --headless");
  }
  return o;
}

// The outermost folder this run made for --data-dir, removed again when a later check refuses
// the run: a refused run leaves nothing behind.
fs::path gMadeDataDir;

// Removes the folder tree only if this run made it; with a folder that was there before,
// gMadeDataDir is empty and nothing is deleted. Use this instead of valueError for a refusal that
// comes after checkDataDir. A failed removal is ignored, so the real reason is still the message
// shown.
[[noreturn]] void refuseAfterDataDir(const std::string& msg) {
  std::error_code ec;
  if (!gMadeDataDir.empty()) fs::remove_all(gMadeDataDir, ec);
  valueError(msg);
}

// Checks that `dir` is a folder the store can write into, creating it if missing. Nothing else
// is written there.
void checkDataDir(const std::string& dir) {
  if (dir.empty()) valueError("--data-dir wants a folder, not an empty name");
  std::error_code ec;
  fs::path p(dir);
  if (!fs::exists(p, ec)) {
    // Finds the outermost missing folder before anything is created, since afterwards they would
    // all exist. With only /tmp present, "/tmp/a/b/c" climbs from /tmp/a/b/c to /tmp/a and stops
    // there, because its parent exists. Removing /tmp/a later undoes all three levels. The
    // comparison of a path with its own parent ends the climb at the root.
    fs::path made = fs::absolute(p, ec).lexically_normal();
    while (made.has_parent_path() && made.parent_path() != made && !fs::exists(made.parent_path(), ec))
      made = made.parent_path();
    fs::create_directories(p, ec);
    if (ec) valueError("--data-dir: cannot create the folder '" + dir + "': " + ec.message());
    // Set only once the folders have been made, so a later refusal never removes a folder this run
    // did not create.
    gMadeDataDir = made;
  }
  if (!fs::is_directory(p, ec)) valueError("--data-dir: '" + dir + "' is not a folder");
  // A probe file: permission bits say nothing under a read-only mount or for root.
  fs::path probe = p / (".veggo-probe-" + std::to_string(::getpid()));
  // Cleared so that a value left by an earlier call is not taken for the cause of this probe's
  // failure.
  errno = 0;
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  // The flush matters: fputc only fills the stream's buffer, so a full disk would not show until
  // the byte is really written.
  bool ok = f && std::fputc('x', f) != EOF && std::fflush(f) == 0;
  // Saved at once, because fclose and the removal below may change errno.
  int err = errno;
  // The file is closed whenever it was opened, as fclose stands before the test of ok. Its error
  // counts only if all went well until then; otherwise the first failure stays the reported one.
  if (f && std::fclose(f) != 0 && ok) ok = false, err = errno;
  fs::remove(probe, ec);
  if (!ok && (err == ENOSPC || err == EDQUOT)) refuseAfterDataDir("--data-dir: the disk holding '" + dir + "' is full");
  if (!ok) refuseAfterDataDir("--data-dir: the folder '" + dir + "' is not writable");
}

// Checks that the parent folder exists and that the name is not itself a folder. A bare name such
// as "run.json" has no parent path, so the current folder is checked. The file is neither opened
// nor created here, so a permission problem shows up only when it is written.
void checkWritableFileTarget(const std::string& option, const std::string& file) {
  fs::path p(file);
  std::error_code ec;
  fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, ec)) valueError(option + ": the folder '" + parent.string() + "' does not exist");
  if (fs::is_directory(p, ec)) valueError(option + ": '" + file + "' is a folder");
}

std::string readScript(const std::string& arg) {
  // Reads standard input to its end, so the run does not go on until that input is closed.
  if (arg == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::error_code ec;
  // The file test comes second on purpose: a value that reads as script text but names an existing
  // regular file falls through and is read as that file.
  if (looksLikeScriptText(arg) && !fs::is_regular_file(arg, ec)) return arg;
  // Tested before the open, since opening a folder for reading can succeed on some systems and
  // fail only at the read, with a less helpful message.
  if (fs::is_directory(arg, ec)) valueError("--script: '" + arg + "' is a folder, not a script file");
  if (!fs::exists(arg, ec))
    valueError("--script: cannot read '" + arg + "': it is neither script text (lines such as \"1.2 tap KickButton\") nor a file");
  std::ifstream in(arg, std::ios::binary);
  if (!in) valueError("--script: cannot read '" + arg + "' (no permission)");
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) valueError("--script: cannot read '" + arg + "'");
  return text;
}

// A known key dictates the type; for an unknown one the value decides: "3" becomes an Int, "3.5" a
// Float and "abc" a String. A Float key given "3" stores it as a float, while an Int key given
// "3.5" ends the program with a usage error. i and f are read only in the cases where their parse
// succeeded.
void applySet(eng::SettingsStore& store, const std::string& key, const std::string& v) {
  auto type = veggo::settingTypeOf(key);
  int i;
  float f;
  bool isInt = parseNumber(v, i);
  bool isFloat = parseNumber(v, f);
  if (!type) type = isInt ? veggo::SettingType::Int : isFloat ? veggo::SettingType::Float : veggo::SettingType::String;
  switch (*type) {
    case veggo::SettingType::Int:
      if (!isInt) usageError("--set " + key + " wants a whole number from -2147483648 to 2147483647, not '" + v + "'");
      store.setInt(key, i);
      break;
    case veggo::SettingType::Float:
      if (!isFloat) usageError("--set " + key + " wants a finite number, not '" + v + "'");
      store.setFloat(key, f);
      break;
    case veggo::SettingType::String: store.setString(key, v); break;
  }
}

// Checks every --set value before the store is opened, so a bad one writes nothing.
void checkSets(const Options& o) {
  // A throwaway store. main later sends the same pairs through the same applySet into the engine's
  // store, so a pair that passes here picks the same type there.
  eng::SettingsStore scratch;
  for (auto& [k, v] : o.sets) applySet(scratch, k, v);
}

std::string systemLocale() {
  // The usual POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG. A variable set to
  // an empty string counts as unset and the next one is tried.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "";
}

// Builds the error screen over the failed scene, with the error's words; false if even that fails.
bool showLoadError(eng::Engine& e, eng::ContentLibrary& content, const std::string& what) {
  // The error screen is a scene too and can fail to load like any other. Catching that here keeps
  // the exception from leaving the scene builder, which asks the engine to quit when this returns
  // false.
  try {
    content.buildScene(e, "LoadError");
  } catch (const eng::LoadError& err) {
    eng::Log::error(err.what());
    return false;
  }
  // Without this object or its Text component the player would see a screen with no explanation,
  // so that counts as failure as well.
  eng::Object* detail = e.find("Canvas/Detail");
  auto* text = detail ? detail->getComponent<eng::Text>() : nullptr;
  if (text) text->text = what;
  return text != nullptr;
}

std::string levelText() {
  // There may be no WorldControl, for instance after a scene failed to load, so the pointer is
  // tested before the level is read.
  if (auto* w = veggo::WorldControl::Instance.get()) return "level " + std::to_string(w->currentLevel);
  return "no level";
}

// The one line a headless run ends with; returns the exit code.
int reportRun(const Options& o, const eng::headless::RunResult& r, eng::Engine& engine) {
  using End = eng::headless::RunResult::End;
  using Kind = eng::headless::StopCondition::Kind;
  const std::string where = levelText() + ", frame " + std::to_string(engine.time().frameCount());
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.2f s", engine.time().time());
  std::string how;
  int rc = 0;
  // A condition that was met gives exit code 0 whatever it was: with --until fail, a failed
  // attempt is the success asked for. Without --until, the other endings give 0 too.
  if (r.end == End::Condition) {
    switch (o.until.kind) {
      case Kind::Finish: how = "finished"; break;
      case Kind::Fail: how = "failed"; break;
      case Kind::Time:
        // A time condition reports realTime(), while the frame-count ending below keeps the time()
        // text made above; the buffer is reused for it.
        std::snprintf(secs, sizeof secs, "%.2f s", engine.time().realTime());
        how = "time reached (" + std::string(secs) + ")";
        break;
      default: how = std::to_string(r.frames) + " frames reached"; break;
    }
  } else {
    if (r.end == End::Quit)
      how = "the game quit after " + std::to_string(r.frames) + " frames";
    else if (r.end == End::Limit)
      how = "stopped at the ten-minute limit (" + std::to_string(r.frames) + " frames)";
    else
      how = std::to_string(r.frames) + " frames run (" + std::string(secs) + ")";
    // Added only when no condition ended the run, so a run of plain --frames still tells whether
    // the level was finished or an attempt failed on the way.
    if (r.sawFinish) how += "; the level was finished";
    if (r.sawFail) how += "; an attempt failed";
    // A condition was asked for and something else ended the run, be it a quit, the limit or the
    // frame count. The text so far becomes the explanation after "not reached:".
    if (o.until.kind != Kind::None) {
      how = "--until " + eng::headless::describe(o.until) + " not reached: " + how;
      rc = 1;
    }
  }
  // Refused taps are mentioned but leave the exit code alone, so a script that misses a button can
  // still end with 0.
  if (r.failedTaps > 0)
    how += "; " + std::to_string(r.failedTaps) + (r.failedTaps == 1 ? " scripted tap was" : " scripted taps were") +
           " refused";
  std::fprintf(stderr, "veggo: %s, %s\n", how.c_str(), where.c_str());
  return rc;
}

// Reads a record for --replay, or exits with a message naming the file and the line.
veggo::replay::Record readReplay(const std::string& file, const fs::path& contentDir) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) valueError("--replay: '" + file + "' is a folder, not a record");
  std::ifstream in(file, std::ios::binary);
  if (!in) valueError("--replay: cannot read '" + file + "' (no such file, or no permission)");
  std::string text(std::istreambuf_iterator<char>(in), {});
  veggo::replay::ReadError err;
  // The hash of the content folder in use goes into the reading, so contentDir must already be the
  // final one, after --content has been applied.
  auto r = veggo::replay::readRecord(text, veggo::replay::contentHash(contentDir), err);
  if (!r) valueError("--replay: '" + file + "' is refused: " + veggo::replay::describe(err));
  return *r;
}

// Success means the replay got to the end of its attempt, even if that attempt was a failed one.
// The level, frames, ending and kicks printed are those stored in the record, not counted anew.
int reportReplay(const veggo::replay::Record& r, veggo::replay::Replays& replays, eng::Engine& engine) {
  if (!replays.replayOver()) {
    std::fprintf(stderr, "veggo: the replay did not reach its attempt's end (frame %lld of the run)\n",
                 static_cast<long long>(engine.time().frameCount()));
    return 1;
  }
  std::fprintf(stderr, "veggo: replay of level %d played: %lld frames, %s, %d kicks\n", r.level,
               static_cast<long long>(r.frames), r.end.c_str(), r.kicks);
  return 0;
}

}  // namespace

// Runs in a fixed order: arguments and files are checked, then the data folder, the trace and the
// store are opened, the game is built, one of the three ways to run is taken, and the replays,
// trace and engine are closed. A new check that can refuse the run belongs before the data folder
// step. Exit code 2 means a refused command line or a trace that could not be written; 1 covers a
// failed scene, an unmet condition, an unfinished replay, a missing display or a failed
// screenshot.
int main(int argc, char** argv) {
  eng::useGameRules(veggo::gameRules());
  Options o = parseArgs(argc, argv);
  bool offscreen = !o.screenshot.empty();
  // A screenshot counts as headless even without --headless, so it needs no display. Code that
  // must tell the two apart looks at o.headless or offscreen instead.
  bool headless = o.headless || offscreen;

  // Everything the command line names is checked before anything is written.
  fs::path contentDir = eng::installedContentDir();
  if (o.content) {
    std::error_code ec;
    if (!fs::is_directory(*o.content, ec)) valueError("--content: there is no folder '" + *o.content + "'");
    if (auto missing = eng::missingContentFile(*o.content))
      valueError("--content: '" + *o.content + "' is not a content folder: it has no " + *missing);
    contentDir = *o.content;
  } else if (auto missing = eng::missingContentFile(contentDir)) {
    valueError("cannot find the game's content (looked in " + contentDir.string() + ", which has no " + *missing +
               "); --content DIR names another folder");
  }
  eng::useContentDir(contentDir);
  std::optional<veggo::replay::Record> replay;
  if (!o.replay.empty()) replay = readReplay(o.replay, contentDir);
  if (!o.record.empty()) checkWritableFileTarget("--record", o.record);
  if (!o.trace.empty()) checkWritableFileTarget("--trace", o.trace);
  if (offscreen) checkWritableFileTarget("--screenshot", o.screenshot);
  checkSets(o);
  {
    // A dry run on a scratch configuration. The overrides that matter are applied further down,
    // once the engine exists and its own configuration can be the base.
    eng::ads::AdConfig scratch;
    std::string err;
    for (auto& a : o.ads)
      if (!eng::ads::applyAdOverrides(scratch, a, err)) usageError(err);
  }

  eng::Device& dev = eng::Device::current();
  dev.setSystemLanguage(eng::languageFromLocale(o.lang.empty() ? systemLocale() : o.lang));
  if (!o.device.empty()) {
    auto p = eng::sdl::deviceProfile(o.device);
    dev.setScreen(p->width, p->height);
    dev.setSafeArea(p->safeArea);
  }
  // --screen comes after the profile and so wins over its size. Only a window with neither option
  // gets 540x960; a headless run with neither keeps the size the device already has.
  if (o.screen) dev.setScreen(o.screen->first, o.screen->second);
  else if (o.device.empty() && !headless) dev.setScreen(540, 960);
  // Overrides nothing the user asked for, since parseArgs refuses the screen, device, safe area
  // and language options together with --replay.
  if (replay) {
    dev.setScreen(replay->screenW, replay->screenH);
    dev.setSafeArea(replay->safeArea);
    dev.setSystemLanguage(replay->systemLanguage());
  }
  if (o.safeArea) {
    // Needs the final screen size, hence its place after the lines above. The half pixel allows
    // for rounding in floats: on a 540 pixel wide screen, L = 0 and W = 540 pass, while L = 10 and
    // W = 540 reach 550, beyond 540.5, and are refused.
    const eng::RectPx& s = *o.safeArea;
    if (s.x + s.w > static_cast<float>(dev.screenWidth()) + 0.5f ||
        s.y + s.h > static_cast<float>(dev.screenHeight()) + 0.5f)
      usageError("--safe-area must lie inside the " + std::to_string(dev.screenWidth()) + "x" +
                 std::to_string(dev.screenHeight()) + " screen");
    dev.setSafeArea(s);
  }

  // Info lines (every object touched, every ad call) are for the trace; the console shows
  // warnings and errors unless --log-level asks for more or less.
  eng::Log::setEchoFrom(o.logLevel);

  std::vector<eng::headless::ScriptEvent> script;
  if (!o.script.empty()) {
    std::string err;
    auto parsed = eng::headless::parseScript(readScript(o.script), err);
    if (!parsed) usageError(err);
    script = std::move(*parsed);
  }

  // A window nobody can see helps nobody: say so before anything is written.
  if (!headless) {
    if (auto why = eng::sdl::displayProblem()) {
      std::fprintf(stderr,
                   "veggo: no display: %s; use --headless to play without a window, or --screenshot FILE to "
                   "draw a picture\n",
                   why->c_str());
      return 1;
    }
  }

  // It may make the folder; the trace file is made only once every other check has passed.
  if (o.dataDir) checkDataDir(*o.dataDir);

  // The trace opens before the store and says what was asked, so a file that takes no data is
  // found before the store is touched.
  std::unique_ptr<eng::headless::TraceWriter> trace;
  if (!o.trace.empty()) {
    trace = std::make_unique<eng::headless::TraceWriter>(o.trace);
    trace->write("run", {{"args", std::vector<std::string>(argv + 1, argv + argc)}, {"content", contentDir.string()}});
    // By now --data-dir may have made a folder, so this refusal must also take it away again.
    if (!trace->ok()) refuseAfterDataDir("--trace: cannot write the file '" + o.trace + "'");
  }

  fs::path dataDir = o.dataDir ? fs::path(*o.dataDir) : eng::SettingsStore::defaultDataDir();

  veggo::GameSetup setup;
  setup.seed = replay ? replay->seed : o.seed;
  setup.contentDir = contentDir;
  // A replay plays on its own copy of the stored values, in memory: the save is never opened.
  if (!replay) setup.store = std::make_unique<eng::SettingsStore>(dataDir / "settings.db");
  veggo::Game game = veggo::makeGame(std::move(setup));
  eng::Engine& engine = *game.engine;
  // Starts from the network's current configuration, so settings not named in --ads keep their
  // values. The overrides are gathered in a copy and handed over in one step.
  if (auto* sdk = eng::ads::AdSdk::of(engine); sdk && !o.ads.empty()) {
    eng::ads::AdConfig ads = sdk->config();
    std::string err;
    for (auto& a : o.ads)
      if (!eng::ads::applyAdOverrides(ads, a, err)) usageError(err);
    sdk->configure(std::move(ads));
  }

  // A scene that cannot be built ends the run: playing on in an empty world helps nobody. A
  // window (and a screenshot) shows the error instead of vanishing.
  std::string failedScene;
  auto content = game.content;
  // Uses o.headless, not headless, so that a screenshot taken without --headless shows the error
  // screen in its picture.
  const bool showErrors = !o.headless;
  // failedScene is captured by reference and read after the run, so it must live as long as the
  // engine can load scenes. Once it is set, the exit code becomes 1 at the end, even when the
  // error screen was shown and the window stayed open.
  engine.setSceneBuilder([content, &failedScene, showErrors](eng::Engine& e, const std::string& name) {
    try {
      content->buildScene(e, name);
      return true;
    } catch (const eng::LoadError& err) {
      eng::Log::error(err.what());
      failedScene = name;
      if (!showErrors || !showLoadError(e, *content, err.what())) e.requestQuit();
      return false;
    }
  });

  if (trace) {
    // For a normal run, tracing starts here, before the settings and the first scene. For a replay
    // it is only attached, and the startTrace hook installs it when the attempt begins.
    trace->attach(engine);
    if (!replay) trace->install();
  }
  veggo::replay::Replays::Options rpo;
  // Left unset for a replay, in keeping with its in-memory store.
  if (!replay) rpo.dataDir = dataDir;
  rpo.recordFile = o.record;
  rpo.contentDir = contentDir;
  rpo.seed = o.seed;
  rpo.attract = !headless || o.attract;
  auto* replays = engine.addSubsystem<veggo::replay::Replays>(engine, rpo);
  if (replay) {
    veggo::replay::Hooks hooks;
    // The replay's trace starts with its attempt, counted from there like the original's.
    eng::headless::TraceWriter* tw = trace.get();
    hooks.startTrace = [tw](int64_t frame, double time) {
      if (!tw) return;
      tw->setOrigin(frame, time);
      tw->install();
    };
    hooks.stopTrace = [tw] {
      if (tw) tw->uninstall();
    };
    replays->play(*replay, std::move(hooks));
  } else if (o.attract) {
    replays->demoWhenTitleShows();
  }
  eng::SettingsStore& store = eng::Settings::of(engine);
  // Registered before the --set values are applied below, so those writes appear in the trace as
  // well.
  store.setListeners(
      [](std::string_view key, const eng::SettingValue& v) {
        nlohmann::json value;
        switch (v.type) {
          case eng::SettingValue::Type::Int: value = v.i; break;
          case eng::SettingValue::Type::Float: value = v.f; break;
          case eng::SettingValue::Type::String: value = v.s; break;
        }
        eng::Trace::emit("setting", {{"key", std::string(key)}, {"value", value}});
      },
      [](std::string_view key) { eng::Trace::emit("setting-delete", {{"key", std::string(key)}}); });
  // A write that did not reach the file is traced as such: the "setting" lines are only what was kept.
  store.addFailListener([](const std::vector<std::string>& keys, std::string_view why) {
    for (const std::string& k : keys) eng::Trace::emit("setting-failed", {{"key", k}, {"reason", std::string(why)}});
  });
#ifdef __EMSCRIPTEN__
  eng::web::keepStore(store);
#endif
  // Must come before the Start scene is loaded, so the game finds these values from its first
  // moment. A replay has none, as parseArgs refuses --set with it.
  for (auto& [k, v] : o.sets) applySet(store, k, v);

  int rc = 0;
  bool started = engine.loadSceneNow("Start");
  // Tested again after the scene has loaded, so a trace file that stopped taking data ends the
  // program before the run begins.
  if (trace && !trace->ok()) valueError("--trace: cannot write the file '" + o.trace + "'");
  if (!started) {
    rc = 1;
    if (failedScene.empty()) failedScene = "Start";
  } else if (offscreen) {
    eng::headless::RunOptions ro;
    // The same two hooks are set in each of the three ways to run; without them the replays
    // subsystem would not take part in the frames or their lengths.
    ro.beforeFrame = [replays](eng::Engine& e) { replays->beforeFrame(e); };
    ro.frameLength = [replays](float f) { return replays->frameLength(f); };
    ro.script = std::move(script);
    // The optional's default is applied here: without --at the picture is taken after 1 second.
    ro.until = {eng::headless::StopCondition::Kind::Time, o.at.value_or(1.0)};
    eng::headless::run(engine, ro);
    int w = dev.screenWidth(), h = dev.screenHeight();
    std::string why;
    // A scene that failed still gives its picture: the error screen.
    if (!eng::sdl::renderScreenshot(engine, o.screenshot, w, h, &why)) {
      std::fprintf(stderr, "veggo: could not write the screenshot '%s': %s\n", o.screenshot.c_str(), why.c_str());
      rc = 1;
    }
  } else if (headless) {
    eng::headless::RunOptions ro;
    ro.beforeFrame = [replays](eng::Engine& e) { replays->beforeFrame(e); };
    ro.frameLength = [replays](float f) { return replays->frameLength(f); };
    ro.script = std::move(script);
    ro.until = o.until;
    ro.frames = o.frames;
    // A replay runs to its own end, however long the attempt was.
    if (replay) ro.maxFrames = std::max<int64_t>(ro.maxFrames, replay->frames + 600);
    // The limit raised above leaves 600 spare frames, 10 seconds at 1/60 s each: an attempt of
    // 100000 frames gets at least 100600, and a short one keeps the normal limit.
    auto result = eng::headless::run(engine, ro);
    // After a failed scene the report is left out, because the message further down names the
    // scene and sets the exit code.
    if (failedScene.empty()) rc = replay ? reportReplay(*replay, *replays, engine) : reportRun(o, result, engine);
  } else {
    eng::sdl::WindowOptions wo;
    wo.title = "Veggo";
    wo.beforeFrame = [replays](eng::Engine& e) { replays->beforeFrame(e); };
    wo.frameLength = [replays](float f) { return replays->frameLength(f); };
    wo.width = dev.screenWidth();
    wo.height = dev.screenHeight();
    // The one line a window run starts with: what is played and where it is kept.
    if (replay)
      std::fprintf(stderr, "veggo: replay of level %d in a %dx%d window, on a copy of its stored values\n", replay->level,
                   wo.width, wo.height);
    else
      std::fprintf(stderr, "veggo: level %d in a %dx%d window, settings in %s\n",
                   std::max(0, store.getInt(veggo::keys::kCurrentLevel, 0)), wo.width, wo.height, store.path().c_str());
    // In a browser the loop never returns; this is what follows it here, run when the page is left.
    wo.onPageHide = [&](eng::Engine& e) {
      // Closes the trace and flushes the store here because the closing steps at the end of main
      // would not be reached.
      if (trace) trace->close();
      eng::Settings::of(e).flush();
    };
    rc = eng::sdl::runWindow(engine, wo);
  }
  // Also covers a scene that failed in the middle of a run, and replaces whatever exit code that
  // run had.
  if (!failedScene.empty()) {
    std::fprintf(stderr, "veggo: the scene \"%s\" could not be loaded (see the error above), %s, frame %lld\n",
                 failedScene.c_str(), levelText().c_str(), static_cast<long long>(engine.time().frameCount()));
    rc = 1;
  }
  replays->finish();  // the last attempt goes to the replays folder before the run ends
  // Comes after replays->finish(), so that what finishing emits can still be traced. A trace that
  // could not be written outranks the other results and makes the exit code 2.
  if (trace && !trace->close()) {
    std::fprintf(stderr, "veggo: --trace: writing '%s' failed\n", o.trace.c_str());
    rc = 2;
  }
  // The writer was attached to this engine, so it is destroyed while the engine still has its
  // contents.
  trace.reset();
  engine.clear();
  return rc;
}
