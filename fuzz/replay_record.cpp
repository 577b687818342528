// Replay records: any text is read into a record or refused with a message naming its line; a
// record read back is written and read again to the same record, and its ad network state is
// put back or refused without harm.

#include <string>

#include "engine/adsdk/adsdk.h"
#include "fuzz/fuzz_game.h"
#include "game/replay/ReplayRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& g = veggo::fuzz::FuzzGame::get();
  std::string text(veggo::fuzz::text(data, size));
  veggo::replay::ReadError err;
  auto r = veggo::replay::readRecord(text, "", err);
  if (!r) {
    if (err.message.empty()) __builtin_trap();
    return 0;
  }
  std::string again = veggo::replay::writeRecord(*r);
  auto back = veggo::replay::readRecord(again, "", err);
  if (!back || veggo::replay::writeRecord(*back) != again) __builtin_trap();
  if (auto* sdk = eng::ads::AdSdk::of(g.engine()); sdk && !r->ads.is_null()) {
    nlohmann::json before = sdk->saveState();
    std::string why;
    if (!sdk->restoreState(r->ads, why) && sdk->saveState() != before) __builtin_trap();
    std::string none;
    sdk->restoreState(before, none);
  }
  return 0;
}
