#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace eng {
namespace {

struct SinkEntry {
  int id;
  Log::Sink sink;
};

struct LogState {
  std::vector<SinkEntry> sinks;
  int nextId = 1;
  int echoFrom = 0;  // the least LogLevel echoed; past Error echoes nothing
};

LogState& state() {
  static LogState s;
  return s;
}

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
  int id = s.nextId++;
  s.sinks.push_back({id, std::move(sink)});
  return id;
}

void Log::removeSink(int id) {
  auto& v = state().sinks;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->id == id) {
      v.erase(it);
      return;
    }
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
