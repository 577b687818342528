#pragma once
// The browser around the web build: page size, visibility, vibration and the save's trip to
// IndexedDB. The page script (web/index.html) mounts the save folder and says whether
// IndexedDB answered; under node every call is a harmless no-op.

#include <cstdint>
#include <functional>

namespace eng {
class SettingsStore;
}

namespace eng::web {

// The page's inner size in CSS pixels (the window SDL makes has this size, the canvas the
// device pixels behind it).
int pageWidth();
int pageHeight();

// `visibility(true)` when the tab goes out of sight, `visibility(false)` when it is back;
// `leave()` when the page is hidden for good or may be (pagehide, or hidden on a phone).
void onPageVisibility(std::function<void(bool hidden)> visibility, std::function<void()> leave);

// The page asked for frames of a fixed 1/60 s whatever the browser's pace (a test that plays a
// stored schedule frame by frame; only the page on this machine asks).
bool fixedFrames();

// navigator.vibrate where the browser has it; nothing where not.
void vibrate(int64_t ms);

// Ties the store to the page's storage: every commit starts a write of the save folder to
// IndexedDB, and a store whose folder IndexedDB did not take (missing, refused, blocked) says
// so, which shows the "Progress can't be saved" notice; so does a write that fails later.
void keepStore(SettingsStore& store);

}  // namespace eng::web
