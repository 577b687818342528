// veggo: the game in a window, or headless for tests and tools.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/adsdk/adsdk.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/io/settings.h"
#include "engine/platform/headless/runner.h"
#include "engine/platform/sdl/platform.h"
#include "game/GameSetup.h"
#include "game/flow/SettingsKeys.h"

namespace {

constexpr const char* kUsage = R"(usage: veggo [options]
  --headless               no window: fixed 1/60 s frames
  --frames N               run N frames (headless)
  --until COND             finish | fail | time=S | frames=N (headless)
  --trace FILE             JSON-lines trace of the run
  --script FILE|-|TEXT     timed input ("1.20 tap KickButton"); - reads standard input
  --data-dir DIR           where the settings store lives
  --set KEY=VALUE          write a setting before the game starts (repeatable)
  --lang CODE              system language, e.g. ja, zh_CN, zh_TW, fr
  --seed N                 random seed
  --screen WxH             emulated screen size in pixels
  --safe-area L,B,W,H      emulated safe area in pixels
  --device NAME            device profile (phone, phone-notch, tablet)
  --screenshot FILE        draw offscreen and save a PNG (no display needed)
  --at S                   seconds of game time before the screenshot (default 1)
  --ads KEY=VALUE,...      test ad network: fill=R, fill.FORMAT=R, latency=S, displayFail=R,
                           loads=fill/nofill/..., shows=ok/fail/..., seed=N, watch=auto|tap
  --help                   this text
)";

struct Options {
  bool headless = false;
  std::optional<int64_t> frames;
  eng::headless::StopCondition until;
  std::string trace, script, dataDir, lang, screenshot;
  std::vector<std::pair<std::string, std::string>> sets;
  uint64_t seed = 1;
  std::optional<std::pair<int, int>> screen;
  std::optional<eng::RectPx> safeArea;
  std::string device;
  double at = 1.0;
  std::vector<std::string> ads;  // test ad network overrides, applied in order
};

[[noreturn]] void usageError(const std::string& msg) {
  std::fprintf(stderr, "veggo: %s\n%s", msg.c_str(), kUsage);
  std::exit(2);
}

template <class T>
bool parseNumber(const std::string& s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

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

Options parseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usageError(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      int64_t n;
      std::string v = value();
      if (!parseNumber(v, n) || n < 0) usageError("--frames wants a whole number, not '" + v + "'");
      o.frames = n;
    } else if (a == "--until") {
      std::string v = value();
      auto c = eng::headless::parseStopCondition(v);
      if (!c) usageError("--until wants finish, fail, time=S or frames=N, not '" + v + "'");
      o.until = *c;
    } else if (a == "--trace") {
      o.trace = value();
    } else if (a == "--script") {
      o.script = value();
    } else if (a == "--data-dir") {
      o.dataDir = value();
    } else if (a == "--set") {
      std::string v = value();
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) usageError("--set wants KEY=VALUE, not '" + v + "'");
      o.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--lang") {
      o.lang = value();
    } else if (a == "--seed") {
      std::string v = value();
      if (!parseNumber(v, o.seed)) usageError("--seed wants a whole number, not '" + v + "'");
    } else if (a == "--screen") {
      std::string v = value();
      std::vector<float> n;
      if (!parseList(v, 'x', 2, n) || n[0] < 1 || n[1] < 1) usageError("--screen wants WxH, not '" + v + "'");
      o.screen = {{static_cast<int>(n[0]), static_cast<int>(n[1])}};
    } else if (a == "--safe-area") {
      std::string v = value();
      std::vector<float> n;
      if (!parseList(v, ',', 4, n) || n[2] <= 0 || n[3] <= 0) usageError("--safe-area wants L,B,W,H, not '" + v + "'");
      o.safeArea = eng::RectPx{n[0], n[1], n[2], n[3]};
    } else if (a == "--device") {
      o.device = value();
      if (!eng::sdl::deviceProfile(o.device)) usageError("unknown device profile '" + o.device + "'");
    } else if (a == "--screenshot") {
      o.screenshot = value();
    } else if (a == "--at") {
      std::string v = value();
      if (!parseNumber(v, o.at) || o.at < 0) usageError("--at wants seconds, not '" + v + "'");
    } else if (a == "--ads") {
      o.ads.push_back(value());
    } else {
      usageError("unknown option '" + a + "'");
    }
  }
  return o;
}

std::string readScript(const std::string& arg) {
  if (arg == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  // A value with a line break, or that names no file, is the script itself.
  if (arg.find('\n') == std::string::npos) {
    std::ifstream in(arg, std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return arg;
}

void applySet(eng::SettingsStore& store, const std::string& key, const std::string& v) {
  auto type = veggo::settingTypeOf(key);
  int i;
  float f;
  bool isInt = parseNumber(v, i);
  bool isFloat = parseNumber(v, f);
  if (!type) type = isInt ? veggo::SettingType::Int : isFloat ? veggo::SettingType::Float : veggo::SettingType::String;
  switch (*type) {
    case veggo::SettingType::Int:
      if (!isInt) usageError("--set " + key + " wants a whole number, not '" + v + "'");
      store.setInt(key, i);
      break;
    case veggo::SettingType::Float:
      if (!isFloat) usageError("--set " + key + " wants a number, not '" + v + "'");
      store.setFloat(key, f);
      break;
    case veggo::SettingType::String: store.setString(key, v); break;
  }
}

std::string systemLocale() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseArgs(argc, argv);
  bool offscreen = !o.screenshot.empty();
  bool headless = o.headless || offscreen;

  eng::Device& dev = eng::Device::current();
  dev.setSystemLanguage(eng::languageFromLocale(o.lang.empty() ? systemLocale() : o.lang));
  if (!o.device.empty()) {
    auto p = eng::sdl::deviceProfile(o.device);
    dev.setScreen(p->width, p->height);
    dev.setSafeArea(p->safeArea);
  }
  if (o.screen) dev.setScreen(o.screen->first, o.screen->second);
  else if (o.device.empty() && !headless) dev.setScreen(540, 960);
  if (o.safeArea) dev.setSafeArea(*o.safeArea);

  std::vector<eng::headless::ScriptEvent> script;
  if (!o.script.empty()) {
    std::string err;
    auto parsed = eng::headless::parseScript(readScript(o.script), err);
    if (!parsed) usageError(err);
    script = std::move(*parsed);
  }

  if (headless) eng::Log::setEcho(false);
  std::filesystem::path dataDir = o.dataDir.empty() ? eng::SettingsStore::defaultDataDir() : std::filesystem::path(o.dataDir);

  veggo::GameSetup setup;
  setup.seed = o.seed;
  setup.store = std::make_unique<eng::SettingsStore>(dataDir / "settings.db");
  veggo::Game game = veggo::makeGame(std::move(setup));
  eng::Engine& engine = *game.engine;
  if (auto* sdk = eng::ads::AdSdk::of(engine); sdk && !o.ads.empty()) {
    eng::ads::AdConfig ads = sdk->config();
    std::string err;
    for (auto& a : o.ads)
      if (!eng::ads::applyAdOverrides(ads, a, err)) usageError(err);
    sdk->configure(std::move(ads));
  }

  std::unique_ptr<eng::headless::TraceWriter> trace;
  if (!o.trace.empty()) {
    trace = std::make_unique<eng::headless::TraceWriter>(engine, o.trace);
    if (!trace->ok()) usageError("cannot write the trace file '" + o.trace + "'");
    trace->install();
  }
  eng::SettingsStore& store = eng::Settings::of(engine);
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
  for (auto& [k, v] : o.sets) applySet(store, k, v);

  if (!engine.loadSceneNow("Start")) {
    std::fprintf(stderr, "veggo: the start scene could not be loaded (see the log above)\n");
    return 1;
  }

  int rc = 0;
  if (offscreen) {
    eng::headless::RunOptions ro;
    ro.script = std::move(script);
    ro.until = {eng::headless::StopCondition::Kind::Time, o.at};
    eng::headless::run(engine, ro);
    int w = dev.screenWidth(), h = dev.screenHeight();
    if (!eng::sdl::renderScreenshot(engine, o.screenshot, w, h)) {
      std::fprintf(stderr, "veggo: could not write the screenshot '%s'\n", o.screenshot.c_str());
      rc = 1;
    }
  } else if (headless) {
    eng::headless::RunOptions ro;
    ro.script = std::move(script);
    ro.until = o.until;
    ro.frames = o.frames;
    eng::headless::run(engine, ro);
  } else {
    eng::sdl::WindowOptions wo;
    wo.width = dev.screenWidth();
    wo.height = dev.screenHeight();
    rc = eng::sdl::runWindow(engine, wo);
  }
  trace.reset();
  engine.clear();
  return rc;
}
