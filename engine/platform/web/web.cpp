/*
 * Passes calls between the engine and the page script's C functions. Outgoing calls are thin
 * wrappers; incoming ones reach handlers and a store pointer kept in file globals, each checked
 * before use, so the page may call in before anything is registered.
 */
#include "engine/platform/web/web.h"

#include <emscripten.h>

#include "engine/core/log.h"
#include "engine/io/settings_store.h"

// From web.js.
extern "C" {
int veggo_web_page_width();
int veggo_web_page_height();
void veggo_web_vibrate(int ms);
int veggo_web_fixed_frames();
int veggo_web_storage_kept();
void veggo_web_save();
void veggo_web_watch_page();
}

namespace eng::web {

namespace {
std::function<void(bool)> gVisibility;
std::function<void()> gLeave;
SettingsStore* gStore = nullptr;
}  // namespace

int pageWidth() { return veggo_web_page_width(); }
int pageHeight() { return veggo_web_page_height(); }

void onPageVisibility(std::function<void(bool hidden)> visibility, std::function<void()> leave) {
  gVisibility = std::move(visibility);
  gLeave = std::move(leave);
  veggo_web_watch_page();
}

bool fixedFrames() { return veggo_web_fixed_frames() != 0; }

void vibrate(int64_t ms) {
  // The cap comes before the cast, so 5000000000 becomes 10000 rather than a value no int can
  // hold.
  if (ms > 0) veggo_web_vibrate(static_cast<int>(std::min<int64_t>(ms, 10000)));
}

void keepStore(SettingsStore& store) {
  // Just the address is kept, so the store must outlive any later veggo_web_save_failed call.
  gStore = &store;
  if (!veggo_web_storage_kept()) store.markNotKept("the browser keeps no storage for this page (IndexedDB)");
  store.setCommitListener([] { veggo_web_save(); });
}

}  // namespace eng::web

// Called from web.js.
extern "C" {
EMSCRIPTEN_KEEPALIVE void veggo_web_visibility(int hidden) {
  if (eng::web::gVisibility) eng::web::gVisibility(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void veggo_web_leave() {
  if (eng::web::gLeave) eng::web::gLeave();
  // Requested after the handler returns, and also when none is set.
  veggo_web_save();
}

EMSCRIPTEN_KEEPALIVE void veggo_web_save_failed() {
  if (eng::web::gStore) eng::web::gStore->markNotKept("writing the save to IndexedDB failed");
}
}
