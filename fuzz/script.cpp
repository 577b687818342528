// Headless scripts and stop conditions: any text is parsed or refused with a message, and a
// parsed script runs against an engine without a scene.

#include <string>

#include "engine/platform/headless/runner.h"
#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& g = veggo::fuzz::FuzzGame::get();
  std::string text(veggo::fuzz::text(data, size));
  std::string error;
  auto script = eng::headless::parseScript(text, error);
  eng::headless::parseStopCondition(text.substr(0, text.find('\n')));
  if (!script) return 0;
  eng::headless::RunOptions o;
  o.script = std::move(*script);
  // Events past the first few seconds never arrive in a short run; that is fine.
  o.frames = 30;
  g.play([](eng::Engine&) {}, 0);
  eng::headless::run(g.engine(), o);
  g.check();
  return 0;
}
