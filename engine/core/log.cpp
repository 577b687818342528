#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/core/context.h"

namespace eng {
namespace {

struct SinkEntry {
  int id;
  Log::Sink sink;
};

// An engine made by a program logs where the program asked, so the sinks and the echo level go
// over to a context made from this one.
struct LogState {
  static constexpr bool kInherited = true;
  std::vector<SinkEntry> sinks;
  int echoFrom = 0;  // the least LogLevel echoed; past Error echoes nothing
};

// Sink ids are unique in the process, as copies of a sink in several contexts share one.
int nextSinkId() {
  static int next = 1;
  return next++;
}

LogState& state() { return Context::current().state<LogState>(); }

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::info(std::string_view text, std::string_view context) { write(LogLevel::Info, text, context); }
void Log::warning(std::string_view text, std::string_view context) { write(LogLevel::Warning, text, context); }
void Log::error(std::string_view text, std::string_view context) { write(LogLevel::Error, text, context); }

void Log::write(LogLevel level, std::string_view text, std::string_view context) {
  LogLine line{level, std::string(text), std::string(context)};
  auto& s = state();
  if (static_cast<int>(level) >= s.echoFrom) std::fprintf(stderr, "[%s] %s\n", logLevelName(level), line.text.c_str());
  // Copy: a sink may add or remove sinks while it runs.
  auto sinks = s.sinks;
  for (auto& e : sinks) e.sink(line);
}

int Log::addSink(Sink sink) {
  auto& s = state();
  int id = nextSinkId();
  s.sinks.push_back({id, std::move(sink)});
  return id;
}

void Log::removeSink(int id) {
  // Contexts made since the sink was added hold copies of it.
  for (Context* c : Context::live()) {
    auto& v = c->state<LogState>().sinks;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const SinkEntry& e) { return e.id == id; }), v.end());
  }
}

void Log::setEcho(bool echo) { state().echoFrom = echo ? 0 : static_cast<int>(LogLevel::Error) + 1; }
void Log::setEchoFrom(LogLevel least) { state().echoFrom = static_cast<int>(least); }

LogCapture::LogCapture() {
  id_ = Log::addSink([this](const LogLine& l) { lines_.push_back(l); });
}

LogCapture::~LogCapture() { Log::removeSink(id_); }

std::vector<std::string> LogCapture::texts() const {
  std::vector<std::string> out;
  for (auto& l : lines_) out.push_back(l.text);
  return out;
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::contains(std::string_view text) const {
  for (auto& l : lines_)
    if (l.text == text) return true;
  return false;
}

}  // namespace eng
