/*
 * Records attempts, replays a stored one and runs the title's demo. In Record mode the input
 * observer, the trace watcher and lateFrame() fill cur_, and each unload of the main scene hands
 * it to the Shelf and starts another. In Replay and Demo modes, sceneUnloaded() restores the start
 * state and beforeFrame() feeds play_ into the engine's input. Frames are counted from startFrame_
 * in both directions. frameLength() must run before beforeFrame() within a frame, because the
 * latter moves next_ past the entries it looks up.
 */
#include "game/replay/Replays.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/adsdk/adsdk.h"
#include "engine/core/json_number.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/ui/ui.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/MAXInsteManager.h"
#include "game/ads/MAXRewardManager.h"
#include "game/character/BottleControl.h"
#include "game/base/SettingsKeys.h"
#include "game/base/UI.h"

namespace veggo::replay {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kMainScene = "Main";
constexpr const char* kLabelName = "ReplayLabel";
// Above the game's canvases, under the ads' overlay.
constexpr int kLabelSortingOrder = 31000;

// --- the game's ad pacing, which lives on a kept object and so outlives the scene

json saveAdManager() {
  MAXAdManager* m = MAXAdManager::Find();
  // Null tells startAttempt() that nothing was set up before the attempt, and that makes the
  // record fresh.
  if (!m || !m->isSetUp()) return nullptr;
  json j = {{"crntInsteInterval", m->crntInsteInterval},
            {"interstitialStarted", m->InterstitialStarted()},
            {"rewardedStarted", m->RewardedStarted()}};
  // Saves the pending timed calls with their remaining time, so a retry that was 3 s away is 3 s
  // away again after the restore.
  auto calls = [&](eng::Component* c) {
    json out = json::array();
    if (c)
      for (auto& p : c->engine().pendingInvokes(*c)) out.push_back({{"op", p.op}, {"left", p.left}, {"repeat", p.repeat}});
    return out;
  };
  if (MAXInsteManager* i = m->insteManager.get()) j["interstitial"] = {{"retryAttempt", i->retryAttempt}, {"calls", calls(i)}};
  if (MAXRewardManager* r = m->rewardManager.get()) j["rewarded"] = {{"retryAttempt", r->retryAttempt}, {"calls", calls(r)}};
  return j;
}

// Works in two passes: the whole of `j` is parsed into locals, then the managers are changed. A
// bad field therefore returns false with the ad manager untouched.
bool restoreAdManager(const json& j, std::string& error) {
  MAXAdManager* m = MAXAdManager::Find();
  if (!m) return error = "adManager: the game has no ad manager", false;
  auto bad = [&] { return error = "adManager: a field is missing, of the wrong type or out of range", false; };
  auto read = [](const json& o, const char* key, auto& out) { return o.is_object() && o.contains(key) && eng::readJson(o[key], out); };
  float interval = 0;
  bool started = false, rewardedStarted = false;
  if (!read(j, "crntInsteInterval", interval) || !read(j, "interstitialStarted", started) ||
      !read(j, "rewardedStarted", rewardedStarted))
    return bad();
  struct Call {
    std::string op;
    double left = 0;
    float repeat = 0;
  };
  // Read whole before anything changes.
  auto calls = [&](const char* key, int& retry, std::vector<Call>& out) {
    // A missing block is fine, since the saver omits it when that manager does not exist; put()
    // skips it as well.
    if (!j.contains(key)) return true;
    const json& o = j[key];
    json list;
    if (!read(o, "retryAttempt", retry) || !read(o, "calls", list) || !list.is_array()) return false;
    for (const json& c : list) {
      Call call;
      if (!read(c, "op", call.op) || !read(c, "left", call.left) || !read(c, "repeat", call.repeat)) return false;
      out.push_back(std::move(call));
    }
    return true;
  };
  int insteRetry = 0, rewardRetry = 0;
  std::vector<Call> insteCalls, rewardCalls;
  if (!calls("interstitial", insteRetry, insteCalls) || !calls("rewarded", rewardRetry, rewardCalls)) return bad();
  m->crntInsteInterval = interval;
  m->setInterstitialStarted(started);
  m->setRewardedStarted(rewardedStarted);
  // Cancelling comes before the saved calls are queued, as the other order would cancel those too.
  // Remaining times are held between 0 and 1e6 seconds, so a saved -0.5 runs with no delay, and a
  // negative repeat becomes 0.
  auto put = [&](eng::Component* c, int& retry, int value, const std::vector<Call>& list, const char* key) {
    if (!c || !j.contains(key)) return;
    retry = value;
    c->engine().cancelInvoke(*c, "");
    for (auto& call : list)
      c->engine().invoke(*c, call.op, static_cast<float>(std::clamp(call.left, 0.0, 1e6)), std::max(0.f, call.repeat));
  };
  if (MAXInsteManager* i = m->insteManager.get()) put(i, i->retryAttempt, insteRetry, insteCalls, "interstitial");
  if (MAXRewardManager* r = m->rewardManager.get()) put(r, r->retryAttempt, rewardRetry, rewardCalls, "rewarded");
  return true;
}

void putSettings(eng::SettingsStore& st, const std::vector<std::pair<std::string, eng::SettingValue>>& values) {
  // Cleared first, so a key that `values` lacks does not survive from before.
  st.clear();
  for (auto& [k, v] : values) switch (v.type) {
      case eng::SettingValue::Type::Int: st.setInt(k, v.i); break;
      case eng::SettingValue::Type::Float: st.setFloat(k, v.f); break;
      case eng::SettingValue::Type::String: st.setString(k, v.s); break;
    }
}

// Asks the device's clock and not the system's, so during a replay it follows the time that
// restore() and frameLength() set.
int64_t clockMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(eng::Device::current().now().time_since_epoch()).count();
}

std::string languageCode(eng::SystemLanguage l) { return eng::systemLanguageName(l); }

// The attempt's first line in the trace; a replay writes the same one at the same point.
void traceAttempt(int level) { eng::Trace::emit("attempt", {{"level", level}}); }

}  // namespace

// ---------------------------------------------------------------- the shelf

Shelf::Shelf(fs::path dir, fs::path content, fs::path extra)
    : dir_(std::move(dir)), content_(std::move(content)), extra_(std::move(extra)) {
  // Started in the body, when the members that work() uses have been built.
  if (kThreads) thread_ = std::thread([this] { work(); });
}

// Blocks until the records still queued are written, because work() returns only on an empty
// queue. The flag is set under the lock so that the worker cannot miss it between its test and its
// wait.
Shelf::~Shelf() {
  if (!kThreads) return;
  {
    std::lock_guard<std::mutex> l(m_);
    done_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

// Without threads the caller waits for the disk; with them it only takes the lock long enough to
// queue the record.
void Shelf::put(Record r) {
  if (!kThreads) {
    store(r);
    return;
  }
  {
    std::lock_guard<std::mutex> l(m_);
    queue_.push_back(std::move(r));
  }
  cv_.notify_all();
}

void Shelf::work() {
  for (;;) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return done_ || !queue_.empty(); });
    // Reached with an empty queue only when done_ is set. While records remain, the loop goes on
    // storing them even after done_.
    if (queue_.empty()) return;
    Record r = std::move(queue_.front());
    queue_.pop_front();
    // Released before the slow part, so put() on the game's thread does not wait for file work.
    l.unlock();
    store(r);
  }
}

namespace {

// Writes through a temporary name, so a reader never sees half a record.
bool writeFile(const fs::path& p, const std::string& text, std::string& why) {
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    // Flushing brings buffered write errors into the stream's state before it is tested. The block
    // around the stream closes the file before the rename.
    out.flush();
    if (!out) {
      why = "cannot write '" + tmp.string() + "'";
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  if (ec) {
    why = "cannot replace '" + p.string() + "': " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// A missing file and a refused record look the same to the caller, so in store() either one lets a
// new win take the place.
std::optional<Record> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(std::istreambuf_iterator<char>(in), {});
  ReadError err;
  return readRecord(text, "", err);
}

}  // namespace

// Runs on the worker thread when there is one. hash_ and seq_ are used here without the lock, so
// store() must not be called from two threads at once.
void Shelf::store(Record& r) {
  // Counted once, here, so the game's start never waits for it.
  if (hash_.empty()) hash_ = contentHash(content_);
  r.contentHash = hash_;
  std::string text = writeRecord(r);
  std::string why;
  // The extra file is replaced at each attempt and ends up holding the last one. A failure here
  // does not stop the copy in the folder.
  if (!extra_.empty() && !writeFile(extra_, text, why)) eng::Log::warning("Replays: --record: " + why + "; not written");
  if (dir_.empty()) return;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  // Names sort in the order the attempts ended: milliseconds, then a count within the run.
  char name[64];
  // Zero padding makes text order equal number order: 0009 sorts before 0010. The count separates
  // attempts that end in the same millisecond and wraps after 9999.
  std::snprintf(name, sizeof name, "attempt-%013lld-%04llu.jsonl", static_cast<long long>(clockMillis()),
                static_cast<unsigned long long>(seq_++ % 10000));
  if (!writeFile(dir_ / name, text, why)) {
    eng::Log::warning("Replays: the attempt was not kept: " + why);
    return;
  }
  std::vector<fs::path> attempts;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    // The prefix test keeps the best-level files out of the pruning, and the suffix test leaves
    // out temporary files.
    if (n.rfind("attempt-", 0) == 0 && n.size() > 6 && n.substr(n.size() - 6) == ".jsonl") attempts.push_back(it->path());
  }
  std::sort(attempts.begin(), attempts.end());
  // Adding on the left avoids an unsigned subtraction that would wrap when there are fewer files
  // than the limit. With a limit of 20 and 23 files, i runs from 0 to 2 and the three oldest go.
  for (size_t i = 0; i + kKeptAttempts < attempts.size(); ++i) fs::remove(attempts[i], ec);
  if (!r.won()) return;
  fs::path best = dir_ / ("best-level-" + std::to_string(r.level) + ".jsonl");
  auto old = readFile(best);
  // A tie keeps the old file, since betterWinThan() is false for equal wins.
  if (old && !r.betterWinThan(*old)) return;
  if (!writeFile(best, text, why)) eng::Log::warning("Replays: the best win was not kept: " + why);
}

// ---------------------------------------------------------------- recording and playing

Replays::Replays(eng::Engine& engine, Options options) : e_(engine), o_(std::move(options)) {
  fs::path dir = o_.dataDir.empty() ? fs::path() : o_.dataDir / "replays";
  // With neither a data folder nor a record file there is no shelf, and endAttempt() then drops
  // the finished record.
  if (!dir.empty() || !o_.recordFile.empty()) shelf_ = std::make_unique<Shelf>(dir, o_.contentDir, o_.recordFile);
  e_.input().setObserver([this](const eng::InputRecord& in) { return onInput(in); });
  eng::Trace::setWatcher([this](const std::string& type) {
    // The first finish counts; later ones in the same attempt leave finishFrame alone.
    if (type == "finish" && cur_ && !sawFinish_) {
      sawFinish_ = true;
      cur_->finishFrame = rel();
    }
    if (type == "fail") sawMiss_ = true;
  });
}

// Both callbacks capture this object, so they are removed before it goes.
Replays::~Replays() {
  e_.input().setObserver({});
  eng::Trace::setWatcher({});
}

int64_t Replays::rel() const { return e_.time().frameCount() - startFrame_; }

// A pending load counts as not on the title, so a demo cannot be started on top of another scene
// change.
bool Replays::onTitle() const {
  UI* ui = UI::instance.get();
  return ui && ui->title && ui->title->activeInHierarchy() && e_.sceneName() == kMainScene && !e_.sceneLoadPending();
}

bool Replays::onInput(const eng::InputRecord& in) {
  // Input that beforeFrame() feeds in comes back through this observer. It must neither stop the
  // playback nor count as the player's activity.
  if (injecting_) return true;
  idleSince_ = e_.time().realTime();
  if (mode_ == Mode::Record) {
    // Nothing is recorded until the first main-scene unload has started an attempt.
    if (!cur_) return true;
    RecordedInput r;
    r.frame = rel();
    switch (in.kind) {
      case eng::InputRecord::Kind::KeyDown: r.kind = RecordedInput::Kind::KeyDown, r.name = in.name; break;
      case eng::InputRecord::Kind::KeyUp: r.kind = RecordedInput::Kind::KeyUp, r.name = in.name; break;
      case eng::InputRecord::Kind::Tap: r.kind = RecordedInput::Kind::Tap, r.name = in.name; break;
      case eng::InputRecord::Kind::Pointer:
        r.kind = in.pointer.kind == eng::PointerEvent::Kind::Press  ? RecordedInput::Kind::Press
                 : in.pointer.kind == eng::PointerEvent::Kind::Move ? RecordedInput::Kind::Move
                                                                     : RecordedInput::Kind::Release;
        r.pos = in.pointer.position;
        r.pointer = in.pointer.id;
        break;
    }
    cur_->inputs.push_back(std::move(r));
    return true;
  }
  // A replay or a demo plays its own input: the player's only stops it. Any key or tap ends a
  // demo; a replay stops at Escape or a tap on its label.
  bool stop = false;
  if (mode_ == Mode::Demo) {
    stop = in.kind != eng::InputRecord::Kind::Pointer || in.pointer.kind == eng::PointerEvent::Kind::Press;
  } else if (in.kind == eng::InputRecord::Kind::KeyDown) {
    stop = in.name == "Escape";
  } else if (in.kind == eng::InputRecord::Kind::Pointer && in.pointer.kind == eng::PointerEvent::Kind::Press) {
    if (eng::Object* l = label_ ? label_->find("Label") : nullptr)
      if (auto* rt = l->getComponent<eng::RectTransform>()) stop = rt->worldRect().contains(in.pointer.position);
  }
  // Only noted here; beforeFrame() ends the playback at the start of a frame, outside the input
  // callback.
  if (stop) stopAsked_ = true;
  return false;
}

float Replays::frameLength(float real) {
  if (mode_ == Mode::Record) {
    // An exact comparison is enough: a fixed-step run passes the constant itself and adds no
    // entries, and any other value is worth storing.
    if (cur_ && real != kFixedStep) {
      RecordedInput r;
      r.kind = RecordedInput::Kind::FrameLength;
      r.frame = rel();
      r.length = real;
      cur_->inputs.push_back(r);
    }
    return real;
  }
  float length = kFixedStep;
  if (mode_ == Mode::Replay && arm_ == Arm::Running) {
    // Looks ahead without moving next_, which beforeFrame() advances later. The frame test stops
    // the scan at the first entry of another frame, so it relies on earlier frames having been
    // consumed.
    for (size_t i = next_; i < play_.inputs.size() && play_.inputs[i].frame == rel(); ++i)
      if (play_.inputs[i].kind == RecordedInput::Kind::FrameLength) length = play_.inputs[i].length;
    // Keeps the device's clock in step with the replayed frames. The cast cuts fractions: 1/60 s
    // adds 16,666 microseconds.
    eng::Device::current().advanceClock(std::chrono::microseconds(static_cast<int64_t>(length * 1e6)));
  }
  return length;
}

void Replays::beforeFrame(eng::Engine& e) {
  if (mode_ == Mode::Record) {
    if (demoAtOnce_ && onTitle()) {
      demoAtOnce_ = false;
      startDemo();
    } else if (o_.attract && onTitle() && e.time().realTime() - idleSince_ >= kAttractSeconds) {
      startDemo();
    }
    return;
  }
  if (stopAsked_) {
    stopAsked_ = false;
    if (mode_ == Mode::Demo) return endDemo(e);
    return endPlay(e);
  }
  if (arm_ != Arm::Running) return;
  injecting_ = true;
  eng::Input& in = e.input();
  // The comparison is <= and not ==, so an entry whose frame has already passed is still delivered
  // and cannot block those behind it.
  while (next_ < play_.inputs.size() && play_.inputs[next_].frame <= rel()) {
    const RecordedInput& r = play_.inputs[next_++];
    switch (r.kind) {
      case RecordedInput::Kind::Tap: in.queueTap(r.name); break;
      case RecordedInput::Kind::KeyDown: in.keyDown(r.name); break;
      case RecordedInput::Kind::KeyUp: in.keyUp(r.name); break;
      case RecordedInput::Kind::Press: in.pushPointer({eng::PointerEvent::Kind::Press, r.pos, r.pointer}); break;
      case RecordedInput::Kind::Move: in.pushPointer({eng::PointerEvent::Kind::Move, r.pos, r.pointer}); break;
      case RecordedInput::Kind::Release: in.pushPointer({eng::PointerEvent::Kind::Release, r.pos, r.pointer}); break;
      // Already used by frameLength(); here it is only stepped over.
      case RecordedInput::Kind::FrameLength: break;
    }
  }
  injecting_ = false;
}

void Replays::lateFrame(eng::Engine& e) {
  if (mode_ == Mode::Record) {
    if (!cur_) return;
    // A kick shows as a change of the last kick's frame, so one frame adds at most one. Kicks
    // after the finish update the marker but not the count.
    if (BottleControl* b = BottleControl::Instance.get(); b && b->getLastKickFrame() != lastKickFrame_) {
      lastKickFrame_ = b->getLastKickFrame();
      if (!sawFinish_) ++cur_->kicks;
    }
    return;
  }
  if (arm_ == Arm::WarmingUp) {
    // The ad manager sets itself up on its first frame; then the attempt's own load follows.
    if (MAXAdManager* m = MAXAdManager::Find(); m && m->isSetUp() && !e.sceneLoadPending()) {
      arm_ = Arm::Armed;
      e.loadScene(kMainScene);
    }
    return;
  }
  // The end is tested after the frame, so inputs recorded for frame frames - 1 have been played by
  // then.
  if (arm_ == Arm::Running && rel() >= play_.frames) {
    if (mode_ == Mode::Demo) return endDemo(e);
    endPlay(e);
  }
}

// Captures the state before the new scene runs, so a replay can put the same values back at the
// same point. The settings are copied whole, along with the level read from them.
void Replays::startAttempt(eng::Engine& e) {
  Record r;
  r.seed = o_.seed;
  r.random = e.random().state();
  r.settings = eng::Settings::of(e).values();
  r.level = eng::Settings::of(e).getInt("currentlevel", 0);
  const eng::Device& d = eng::Device::current();
  r.screenW = d.screenWidth();
  r.screenH = d.screenHeight();
  r.safeArea = d.safeArea();
  r.language = languageCode(d.systemLanguage());
  r.clock = clockMillis();
  r.adManager = saveAdManager();
  r.fresh = r.adManager.is_null();
  r.time = e.time().state();
  if (auto* sdk = eng::ads::AdSdk::of(e)) r.ads = sdk->saveState();
  cur_ = std::move(r);
  // From here rel() counts from 0; the kick marker below starts at the present value so that an
  // older kick is not counted.
  startFrame_ = e.time().frameCount();
  lastKickFrame_ = BottleControl::Instance ? BottleControl::Instance->getLastKickFrame() : 0;
  sawFinish_ = sawMiss_ = false;
  traceAttempt(cur_->level);
}

void Replays::endAttempt(eng::Engine&) {
  if (!cur_) return;
  cur_->frames = rel();
  // A finish outranks a miss: an attempt whose trace showed both ends as "finish".
  cur_->end = sawFinish_ ? "finish" : sawMiss_ ? "miss" : "quit";
  if (shelf_) shelf_->put(std::move(*cur_));
  cur_.reset();
}

void Replays::finish() {
  if (mode_ == Mode::Record) endAttempt(e_);
  // Destroying the shelf waits for its queue, so the last attempt is on disk when this returns.
  shelf_.reset();
}

// Carries the playback states. A fresh record or a demo goes from Waiting straight to Running. Any
// other record goes through WarmingUp, where lateFrame() waits for the ad manager and loads the
// scene again, then Armed, then Running. Breaking out of the switch leads to the restore below;
// returning skips it.
void Replays::sceneUnloaded(eng::Engine& e) {
  if (e.sceneName() != kMainScene) return;
  if (mode_ == Mode::Record) {
    endAttempt(e);
    startAttempt(e);
    return;
  }
  switch (arm_) {
    case Arm::Waiting:
      if (play_.fresh || mode_ == Mode::Demo) break;
      arm_ = Arm::WarmingUp;  // the run's first load: the ads set up, then the attempt's load
      return;
    case Arm::Armed: break;
    case Arm::Running:
      // The original attempt ended with this load; the replay ends with it too.
      if (mode_ == Mode::Replay) endPlay(e);
      return;
    default: return;
  }
  std::string error;
  if (!restore(e, play_, error)) {
    eng::Log::error("Replay: " + error + "; the replay stops");
    arm_ = Arm::Over;
    e.requestQuit();
    return;
  }
  arm_ = Arm::Running;
  next_ = 0;
  // Taken after the restore, because setState() may have changed the frame count that rel()
  // subtracts from.
  startFrame_ = e.time().frameCount();
  showLabel(mode_ == Mode::Demo ? "DEMO" : "REPLAY");
  if (hooks_.startTrace) hooks_.startTrace(startFrame_, e.time().time());
  if (mode_ == Mode::Replay) traceAttempt(play_.level);
}

bool Replays::restore(eng::Engine& e, const Record& r, std::string& error) {
  if (mode_ == Mode::Replay) {
    // A fresh record has no saved time block, so the engine's own start time is kept for it.
    if (!r.fresh) e.time().setState(r.time);
    if (r.random.a || r.random.b) e.random().setState(r.random);
    auto* sdk = eng::ads::AdSdk::of(e);
    if (sdk && !r.ads.is_null() && !sdk->restoreState(r.ads, error)) return false;
    if (!r.adManager.is_null() && !restoreAdManager(r.adManager, error)) return false;
    eng::Device::current().setClock(std::chrono::system_clock::time_point(std::chrono::milliseconds(r.clock)));
    // Replaces the stored values altogether, including those the warm-up load may have changed.
    putSettings(eng::Settings::of(e), r.settings);
    return true;
  }
  // A demo starts its level as a fresh run would, on the seed its schedule was found with.
  eng::Time::State t = e.time().state();
  // Matches a run that has taken one fixed step: time stands at 1/60 s, physics time is still 0
  // and the step waits in the accumulator. The frame count is left as it was.
  t.delta = t.unscaledDelta = kFixedStep;
  t.timeScale = 1;
  t.time = t.realTime = t.physicsAccumulator = kFixedStep;
  t.physicsTime = 0;
  e.time().setState(t);
  e.random().setSeed(r.seed);
  return true;
}

// Only arms the replay. Nothing is restored or fed in until the next unload of the main scene.
void Replays::play(Record record, Hooks hooks) {
  mode_ = Mode::Replay;
  play_ = std::move(record);
  hooks_ = std::move(hooks);
  arm_ = Arm::Waiting;
}

void Replays::endPlay(eng::Engine& e) {
  // The end can be reached from a stop request, from the last frame and from a scene load; the
  // guard makes the trace hook and the quit happen once.
  if (arm_ == Arm::Over) return;
  arm_ = Arm::Over;
  if (hooks_.stopTrace) hooks_.stopTrace();
  hideLabel();
  e.requestQuit();
}

// Falls back to level 0 when the current level has no good schedule. A missing schedules file
// reads as empty text and gives nullopt.
std::optional<Record> Replays::demoRecord() {
  std::ifstream in(o_.contentDir / "levels" / "schedules.txt", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  int level = eng::Settings::of(e_).getInt("currentlevel", 0);
  auto taps = scheduleFor(text, level);
  if (!taps) {
    level = 0;
    taps = scheduleFor(text, 0);
  }
  if (!taps) return std::nullopt;
  return recordFromSchedule(level, *taps, 1, "");
}

bool Replays::startDemo() {
  if (mode_ != Mode::Record || !onTitle()) return false;
  auto rec = demoRecord();
  if (!rec) {
    eng::Log::warning("Replays: no stored winning schedule for a demo");
    // Restarts the idle time, so that the attract check warns again after another full wait and
    // not at each frame.
    idleSince_ = e_.time().realTime();
    return false;
  }
  // The attempt on the title is dropped: nothing happened in it, and the demo is no attempt.
  cur_.reset();
  Before b;
  // This snapshot has to be taken before the scene load below, since the demo changes the clock,
  // the random state and the ad pacing. endDemo() puts it back.
  b.time = e_.time().state();
  b.random = e_.random().state();
  b.adManager = saveAdManager();
  auto* sdk = eng::ads::AdSdk::of(e_);
  if (sdk) {
    b.ads = sdk->saveState();
    sdk->setHeld(true);
  }
  // The demo plays on a copy of the player's values: whatever it does is forgotten.
  auto* settings = e_.subsystem<eng::Settings>();
  auto copy = std::make_unique<eng::SettingsStore>();
  auto values = settings->store().values();
  putSettings(*copy, values);
  copy->remove("spawnPosX");
  // Taken from the record and not from the player's values, because demoRecord() may have fallen
  // back to level 0.
  copy->setInt("currentlevel", rec->level);
  // The player's own store is moved into before_, which owns it until endDemo() swaps it back.
  b.store = settings->swapStore(std::move(copy));
  before_ = std::move(b);
  play_ = std::move(*rec);
  mode_ = Mode::Demo;
  arm_ = Arm::Waiting;
  e_.loadScene(kMainScene);
  eng::Log::info("Replays: the title plays its demo of level " + std::to_string(play_.level));
  return true;
}

void Replays::endDemo(eng::Engine& e) {
  // before_ exists only while a demo runs, so a second call does nothing.
  if (!before_) return;
  Before b = std::move(*before_);
  before_.reset();
  hideLabel();
  // The clock goes back to where the title was; the frame count goes on.
  b.time.frameCount = e.time().frameCount();
  e.time().setState(b.time);
  e.random().setState(b.random);
  // The demo's copy comes back from the swap and is discarded here, along with whatever the demo
  // wrote to it.
  e.subsystem<eng::Settings>()->swapStore(std::move(b.store));
  if (auto* sdk = eng::ads::AdSdk::of(e)) {
    std::string error;
    if (!b.ads.is_null() && !sdk->restoreState(b.ads, error)) eng::Log::warning("Replays: " + error);
    sdk->setHeld(false);
  }
  std::string error;
  if (!b.adManager.is_null() && !restoreAdManager(b.adManager, error)) eng::Log::warning("Replays: " + error);
  // Set before the load, so that the unload it causes is handled as recording and starts a new
  // attempt. cur_ is empty at that point, and no record of the demo is stored.
  mode_ = Mode::Record;
  arm_ = Arm::Waiting;
  // Read after the clock was set back; a value from the demo's clock would shift the next wait.
  idleSince_ = e.time().realTime();
  e.loadScene(kMainScene);
  eng::Log::info("Replays: the demo ends; back to the title");
}

void Replays::showLabel(const char* text) {
  // Built on the first call and then reused, so a repeated demo only changes the text and shows
  // the object again.
  eng::Object* root = label_.get();
  if (!root) {
    root = e_.createObject(kLabelName);
    root->keepAcrossLoads();
    root->addComponent<eng::Canvas>()->sortingOrder = kLabelSortingOrder;
    eng::Object* tag = e_.createObject("Label", root);
    auto* rt = tag->addComponent<eng::RectTransform>();
    rt->setAnchors({0.5f, 1.f}, {0.5f, 1.f});
    rt->setPivot({0.5f, 1.f});
    rt->setSizeDelta({260, 84});
    // Below a notch: the safe area's top, as a share of the screen.
    const eng::Device& d = eng::Device::current();
    eng::RectPx a = d.safeArea();
    float top = d.screenHeight() > 0 ? (d.screenHeight() - (a.y + a.h)) / static_cast<float>(d.screenHeight()) : 0.f;
    // With a screen 1920 high and a safe area that ends at 1840, `top` is 80/1920. On a canvas
    // 1920 high the label then hangs 104 units below the edge.
    rt->setAnchoredPosition({0, -24 - top * eng::canvasSize().y});
    auto* bg = tag->addComponent<eng::Image>();
    bg->color = {0.1f, 0.1f, 0.1f, 0.6f};
    eng::Object* word = e_.createObject("Text", tag);
    auto* wrt = word->addComponent<eng::RectTransform>();
    wrt->setAnchors({0, 0}, {1, 1});
    wrt->setSizeDelta({0, 0});
    auto* t = word->addComponent<eng::Text>();
    t->fontSize = 48;
    t->alignment = eng::TextAnchor::MiddleCenter;
    t->color = {1, 1, 1, 1};
    t->wrap = false;
    t->raycastTarget = false;
    // Neither part takes pointer hits; onInput() finds a press on the label by testing its
    // rectangle itself.
    bg->raycastTarget = false;
    label_ = root;
  }
  if (eng::Object* w = root->find("Label/Text"))
    if (auto* t = w->getComponent<eng::Text>(); t && t->text != text) {
      t->text = text;
      t->setVerticesDirty();
    }
  root->setActive(true);
}

void Replays::hideLabel() {
  if (eng::Object* l = label_.get()) l->setActive(false);
}

}  // namespace veggo::replay
