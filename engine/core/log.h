#pragma once
// The engine log: info, warning and error lines. Sinks see every line as it is written,
// which is how the trace writer and the tests capture them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
  std::string context;  // name of the scene object the line is about, may be empty
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  static void info(std::string_view text, std::string_view context = {});
  static void warning(std::string_view text, std::string_view context = {});
  static void error(std::string_view text, std::string_view context = {});
  static void write(LogLevel level, std::string_view text, std::string_view context = {});

  // Returns an id for removeSink. Sinks are called in the order they were added.
  static int addSink(Sink sink);
  static void removeSink(int id);

  // Lines also go to stderr unless silenced (headless runs and tests keep stderr quiet).
  static void setEcho(bool echo);
  // Echo to stderr only lines of `least` and above (headless runs: warnings and errors).
  static void setEchoFrom(LogLevel least);
};

// Collects log lines while alive; for tests that compare lines exactly.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  std::vector<std::string> texts() const;
  std::vector<std::string> texts(LogLevel level) const;
  bool contains(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  int id_;
  std::vector<LogLine> lines_;
};

}  // namespace eng
