#include "engine/platform/headless/runner.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace eng::headless {
namespace {

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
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
  auto r = std::from_chars(b, e, out);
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
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    ++lineNo;
    auto w = splitWords(line);
    if (!w.empty() && w[0][0] != '#') {
      ScriptEvent ev;
      ev.line = lineNo;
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
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  return out;
}

std::optional<StopCondition> parseStopCondition(std::string_view t) {
  StopCondition c;
  double v = 0;
  if (t == "finish") {
    c.kind = StopCondition::Kind::Finish;
  } else if (t == "fail") {
    c.kind = StopCondition::Kind::Fail;
  } else if (t.rfind("time=", 0) == 0 && parseDouble(std::string(t.substr(5)), v) && v >= 0) {
    c.kind = StopCondition::Kind::Time;
    c.value = v;
  } else if (t.rfind("frames=", 0) == 0 && parseDouble(std::string(t.substr(7)), v) && v >= 0 && v == std::floor(v)) {
    c.kind = StopCondition::Kind::Frames;
    c.value = v;
  } else {
    return std::nullopt;
  }
  return c;
}

TraceWriter::TraceWriter(Engine& engine, const std::filesystem::path& file) : engine_(engine) {
  out_ = std::fopen(file.c_str(), "wb");
}

TraceWriter::~TraceWriter() {
  if (installed_) {
    Trace::setSink({});
    Log::removeSink(logSink_);
  }
  if (out_) std::fclose(out_);
}

void TraceWriter::write(const std::string& type, const nlohmann::json& fields) {
  if (!out_) return;
  nlohmann::ordered_json line;
  line["frame"] = engine_.time().frameCount();
  line["t"] = std::round(engine_.time().time() * 1e6) / 1e6;
  line["type"] = type;
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  std::string s = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  s += '\n';
  std::fwrite(s.data(), 1, s.size(), out_);
}

void TraceWriter::install() {
  installed_ = true;
  Trace::setSink([this](const std::string& type, nlohmann::json fields) {
    if (type == "finish") g_sawFinish = true;
    if (type == "fail") g_sawFail = true;
    write(type, fields);
  });
  logSink_ = Log::addSink([this](const LogLine& l) { write("log", {{"level", logLevelName(l.level)}, {"text", l.text}}); });
}

RunResult run(Engine& engine, const RunOptions& o) {
  RunResult r;
  g_sawFinish = g_sawFail = false;
  // Without a trace file the stop conditions still need to see finish and fail records.
  bool ownSink = !Trace::enabled();
  if (ownSink) {
    Trace::setSink([](const std::string& type, const nlohmann::json&) {
      if (type == "finish") g_sawFinish = true;
      if (type == "fail") g_sawFail = true;
    });
  }
  size_t next = 0;
  int64_t limit = o.frames ? *o.frames : o.maxFrames;
  if (o.until.kind == StopCondition::Kind::Frames) limit = std::min<int64_t>(limit, static_cast<int64_t>(o.until.value));
  for (int64_t f = 0; f < limit; ++f) {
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
    engine.frame(kFrameTime);
    ++r.frames;
    bool stop = false;
    switch (o.until.kind) {
      case StopCondition::Kind::Finish: stop = g_sawFinish; break;
      case StopCondition::Kind::Fail: stop = g_sawFail; break;
      case StopCondition::Kind::Time: stop = engine.time().time() + 1e-9 >= o.until.value; break;
      default: break;
    }
    if (stop) {
      r.stoppedByCondition = true;
      break;
    }
    if (engine.quitRequested()) break;
  }
  if (ownSink) Trace::setSink({});
  return r;
}

}  // namespace eng::headless
