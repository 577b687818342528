/*
 * Turns a script of timed input and a stop condition into a run of engine frames, and writes what
 * happens as JSON lines. run() feeds the events that are due, steps one frame, then tests the stop
 * condition. Finish and fail reach it through two file-level flags that the trace sink sets:
 * TraceWriter's sink if one is installed, else a small one that run() puts in for its own
 * duration. That choice is made once at the start, so a TraceWriter has to be installed before
 * run() is called.
 */
#include "engine/platform/headless/runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/from_chars.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace eng::headless {
namespace {

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      // clear() puts the moved-from string back into a known empty state. Repeated blanks push
      // nothing, so no word is ever empty, and parseScript relies on that when it reads w[0][0].
      if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

bool parseDouble(const std::string& s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = eng::fromChars(b, e, out);
  // The number must fill the whole word, so "1.5s" is refused, and so are infinities and NaN.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Set by the trace sink when a stop-worthy record goes by.
bool g_sawFinish = false;
bool g_sawFail = false;

}  // namespace

std::optional<std::vector<ScriptEvent>> parseScript(std::string_view text, std::string& error) {
  std::vector<ScriptEvent> out;
  int lineNo = 0;
  size_t pos = 0;
  // After a final line break pos equals text.size(); that last empty line gives no words and the
  // loop leaves by the break below.
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    ++lineNo;
    auto w = splitWords(line);
    if (!w.empty() && w[0][0] != '#') {
      ScriptEvent ev;
      ev.line = lineNo;
      // Returns nullopt so that each check can set the message and leave parseScript in one
      // statement.
      auto bad = [&](const std::string& why) {
        error = "script line " + std::to_string(lineNo) + ": " + why + ": " + std::string(line);
        return std::nullopt;
      };
      if (!parseDouble(w[0], ev.time) || ev.time < 0) return bad("the first word must be a time in seconds");
      if (w.size() < 2) return bad("missing action");
      const std::string& a = w[1];
      if (a == "tap" || a == "key-down" || a == "key-up") {
        if (w.size() != 3) return bad("'" + a + "' takes one name");
        ev.kind = a == "tap" ? ScriptEvent::Kind::Tap : a == "key-down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
        ev.arg = w[2];
        // Only key events are checked, since a tap names an object and not a key.
        if (ev.kind != ScriptEvent::Kind::Tap && !isKeyName(ev.arg))
          Log::warning("script line " + std::to_string(lineNo) + ": no input device has a key '" + ev.arg +
                       "'; it will do nothing");
      } else if (a == "press" || a == "move" || a == "release") {
        double x, y;
        if (w.size() != 4 || !parseDouble(w[2], x) || !parseDouble(w[3], y)) return bad("'" + a + "' takes X Y");
        ev.kind = a == "press" ? ScriptEvent::Kind::Press : a == "move" ? ScriptEvent::Kind::Move : ScriptEvent::Kind::Release;
        ev.pos = {static_cast<float>(x), static_cast<float>(y)};
      } else {
        return bad("unknown action '" + a + "'");
      }
      out.push_back(ev);
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
    // "\r\n" counts as one line break, otherwise every such line would add two to lineNo and the
    // messages would name the wrong line.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  // run() walks the events with one forward index, so they must be in time order. The stable sort
  // keeps events of equal time in script order, such as a press and release both at 2.
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  return out;
}

// rfind(prefix, 0) == 0 asks whether the text starts with the prefix. The floor test refuses
// "frames=1.5", and the upper bounds keep the later casts to int64_t in range.
std::optional<StopCondition> parseStopCondition(std::string_view t) {
  StopCondition c;
  double v = 0;
  if (t == "finish") {
    c.kind = StopCondition::Kind::Finish;
  } else if (t == "fail") {
    c.kind = StopCondition::Kind::Fail;
  } else if (t.rfind("time=", 0) == 0 && parseDouble(std::string(t.substr(5)), v) && v >= 0 && v <= kMaxRunSeconds) {
    c.kind = StopCondition::Kind::Time;
    c.value = v;
  } else if (t.rfind("frames=", 0) == 0 && parseDouble(std::string(t.substr(7)), v) && v >= 1 && v == std::floor(v) &&
             v <= kMaxRunSeconds / kFrameTime) {
    c.kind = StopCondition::Kind::Frames;
    c.value = v;
  } else {
    return std::nullopt;
  }
  return c;
}

std::string describe(const StopCondition& c) {
  char buf[64];
  switch (c.kind) {
    case StopCondition::Kind::None: return "none";
    case StopCondition::Kind::Finish: return "finish";
    case StopCondition::Kind::Fail: return "fail";
    case StopCondition::Kind::Time: std::snprintf(buf, sizeof buf, "time=%g", c.value); return buf;
    case StopCondition::Kind::Frames: std::snprintf(buf, sizeof buf, "frames=%.0f", c.value); return buf;
  }
  return "none";
}

// An explicit frame count wins over everything, maxFrames included. For time=6 the division gives
// just under 360, ceil makes it 360, and the extra frame makes the limit 361.
int64_t frameLimit(const RunOptions& o) {
  if (o.frames) return *o.frames;
  switch (o.until.kind) {
    case StopCondition::Kind::Frames: return static_cast<int64_t>(o.until.value);
    // One frame more than the time needs, so rounding never stops the run a frame short.
    case StopCondition::Kind::Time: return static_cast<int64_t>(std::ceil(o.until.value / kFrameTime)) + 1;
    default: return o.maxFrames;
  }
}

TraceWriter::TraceWriter(Engine& engine, const std::filesystem::path& file) : TraceWriter(file) { engine_ = &engine; }

// A failed open leaves out_ null; ok() then reports false and write() does nothing.
TraceWriter::TraceWriter(const std::filesystem::path& file) { out_ = std::fopen(file.c_str(), "wb"); }

TraceWriter::~TraceWriter() { close(); }

// Both sinks hold a pointer to this object, so they must be gone before it is. The installed_
// check also keeps a writer that was never installed from clearing someone else's trace sink.
void TraceWriter::uninstall() {
  if (!installed_) return;
  Trace::setSink({});
  Log::removeSink(logSink_);
  installed_ = false;
}

// The result is told once: a second call finds out_ null and returns false, as does a call on a
// file that never opened.
bool TraceWriter::close() {
  uninstall();
  if (!out_) return false;
  if (std::fflush(out_) != 0 || std::ferror(out_)) writeFailed_ = true;
  if (std::fclose(out_) != 0) writeFailed_ = true;
  out_ = nullptr;
  return !writeFailed_;
}

void TraceWriter::write(const std::string& type, const nlohmann::json& fields) {
  if (!out_) return;
  nlohmann::ordered_json line;
  // Times are whole microseconds, so a line counted from an origin reads the same as the
  // original line with the origin taken off.
  line["frame"] = engine_ ? engine_->time().frameCount() - originFrame_ : 0;
  // With an origin at 1.0 s, a record at 2.5 s gives 2500000 - 1000000 = 1500000 microseconds and
  // is written as 1.5.
  line["t"] = engine_ ? static_cast<double>(std::llround(engine_->time().time() * 1e6) - originMicros_) / 1e6 : 0.0;
  line["type"] = type;
  // fields must be a JSON object, or null, which adds nothing. A field called "frame", "t" or
  // "type" replaces the value set above.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
  // throw on such log text.
  std::string s = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  s += '\n';
  if (std::fwrite(s.data(), 1, s.size(), out_) != s.size()) writeFailed_ = true;
  // The first line goes out at once, so a file that takes no data shows before the run.
  if (!wroteLine_ && std::fflush(out_) != 0) writeFailed_ = true;
  wroteLine_ = true;
}

void TraceWriter::setOrigin(int64_t frame, double time) {
  originFrame_ = frame;
  originMicros_ = std::llround(time * 1e6);
}

// The sink sets the finish and fail flags as well as writing, because run() adds no sink of its
// own while this one is in place.
void TraceWriter::install() {
  installed_ = true;
  Trace::setSink([this](const std::string& type, nlohmann::json fields) {
    if (type == "finish") g_sawFinish = true;
    if (type == "fail") g_sawFail = true;
    write(type, fields);
  });
  logSink_ = Log::addSink([this](const LogLine& l) {
    nlohmann::json f = {{"level", logLevelName(l.level)}, {"text", l.text}};
    if (!l.context.empty()) f["context"] = l.context;
    write("log", f);
  });
}

RunResult run(Engine& engine, const RunOptions& o) {
  RunResult r;
  g_sawFinish = g_sawFail = false;
  // Without a trace file the stop conditions still need to see finish and fail records.
  bool ownSink = !Trace::enabled();
  if (ownSink) {
    Trace::setSink(
        [](const std::string& type, const nlohmann::json&) {
          if (type == "finish") g_sawFinish = true;
          if (type == "fail") g_sawFail = true;
        },
        {"finish", "fail"});
  }
  // Nothing looks at draw lists here.
  bool wasDrawing = engine.drawing();
  engine.setDrawing(false);
  size_t next = 0;
  // The engine's count keeps growing, so the run's own refusals are the difference taken at the
  // end.
  const int refusedBefore = engine.input().refusedTaps();
  int64_t limit = frameLimit(o);
  // The smaller number wins. With frames at 100 and frames=300 the run makes 100 frames and ends
  // as Frames; with 500 it makes 300 and ends as Condition.
  if (o.frames && o.until.kind == StopCondition::Kind::Frames)
    limit = std::min<int64_t>(limit, static_cast<int64_t>(o.until.value));
  const bool capped = !o.frames && (o.until.kind == StopCondition::Kind::None || o.until.kind == StopCondition::Kind::Finish ||
                                    o.until.kind == StopCondition::Kind::Fail);
  // The reason that holds if the loop simply runs out; a stop condition or a quit overwrites it.
  r.end = capped ? RunResult::End::Limit : RunResult::End::Frames;
  for (int64_t f = 0; f < limit; ++f) {
    // Script time is the frame index times the fixed length, whatever frameLength returns, and
    // multiplying avoids a growing sum of rounding errors. An event at 0.5 is sent just before the
    // frame with index 30.
    double realBefore = static_cast<double>(f) * kFrameTime;
    while (next < o.script.size() && o.script[next].time <= realBefore + 1e-9) {
      const ScriptEvent& ev = o.script[next++];
      Input& in = engine.input();
      switch (ev.kind) {
        case ScriptEvent::Kind::Tap: in.queueTap(ev.arg); break;
        case ScriptEvent::Kind::KeyDown: in.keyDown(ev.arg); break;
        case ScriptEvent::Kind::KeyUp: in.keyUp(ev.arg); break;
        case ScriptEvent::Kind::Press: in.pushPointer({PointerEvent::Kind::Press, ev.pos, 0}); break;
        case ScriptEvent::Kind::Move: in.pushPointer({PointerEvent::Kind::Move, ev.pos, 0}); break;
        case ScriptEvent::Kind::Release: in.pushPointer({PointerEvent::Kind::Release, ev.pos, 0}); break;
      }
    }
    if (o.beforeFrame) o.beforeFrame(engine);
    engine.frame(o.frameLength ? o.frameLength(kFrameTime) : kFrameTime);
    ++r.frames;
    bool stop = false;
    switch (o.until.kind) {
      case StopCondition::Kind::Finish: stop = g_sawFinish; break;
      case StopCondition::Kind::Fail: stop = g_sawFail; break;
      // The script's clock: slow motion must not make time=S unreachable within its frames.
      case StopCondition::Kind::Time: stop = engine.time().realTime() + 1e-9 >= o.until.value; break;
      default: break;
    }
    // Tested before the quit request, so a frame that brings both ends as Condition.
    if (stop) {
      r.stoppedByCondition = true;
      r.end = RunResult::End::Condition;
      break;
    }
    if (engine.quitRequested()) {
      r.end = RunResult::End::Quit;
      break;
    }
  }
  // frames=N is a condition met by running the frames.
  if (!r.stoppedByCondition && o.until.kind == StopCondition::Kind::Frames && r.frames >= static_cast<int64_t>(o.until.value)) {
    // This also replaces Quit when the game quits on the very frame that completes the count.
    r.stoppedByCondition = true;
    r.end = RunResult::End::Condition;
  }
  r.failedTaps = engine.input().refusedTaps() - refusedBefore;
  r.sawFinish = g_sawFinish;
  r.sawFail = g_sawFail;
  // Only the sink put in by this run is removed; an installed TraceWriter goes on recording.
  if (ownSink) Trace::setSink({});
  engine.setDrawing(wasDrawing);
  return r;
}

}  // namespace eng::headless
