#pragma once
// Integration tests run the built programs: scratch folders, shell quoting, exit codes.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// An empty folder of its own for this process: <tmp>/<area>-<pid>-<tag>.
inline std::filesystem::path freshDir(const std::string& area, const std::string& tag) {
  std::filesystem::path d =
      std::filesystem::temp_directory_path() / (area + "-" + std::to_string(::getpid()) + "-" + tag);
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// One shell word, whatever the text holds.
inline std::string shellQuote(const std::string& a) {
  std::string q = "'";
  for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A program of the build tree, e.g. "veggo".
inline std::string builtProgram(const std::string& name) { return std::string(VEGGO_BINARY_DIR) + "/" + name; }

// Runs `program` with `args`, standard output and errors into `outFile`; the exit code, -1 when it
// did not exit normally.
inline int runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& outFile) {
  std::string cmd = shellQuote(program);
  for (auto& a : args) cmd += " " + shellQuote(a);
  cmd += " > " + shellQuote(outFile.string()) + " 2>&1";
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace testing_support
