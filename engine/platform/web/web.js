// The page side of engine/platform/web/web.cpp. Module.veggoStorageKept is set by the page's
// script once the save folder has been read from IndexedDB (false when it could not be).
mergeInto(LibraryManager.library, {
  // SDL2 built outside emscripten's ports calls these without declaring them.
  veggo_web_page_width__deps: ['$autoResumeAudioContext', '$dynCall'],
  veggo_web_page_width: function () {
    return typeof window === 'undefined' ? 540 : Math.max(1, Math.round(window.innerWidth));
  },
  veggo_web_page_height: function () {
    return typeof window === 'undefined' ? 960 : Math.max(1, Math.round(window.innerHeight));
  },
  veggo_web_vibrate: function (ms) {
    // Before the player's first tap the browser refuses (and says so on the console): silent.
    if (typeof navigator === 'undefined' || !navigator.vibrate) return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    try { navigator.vibrate(ms); } catch (e) { /* refused: silent */ }
  },
  // The page's test hook (?frames=fixed, on this machine only): every frame steps 1/60 s.
  veggo_web_fixed_frames: function () {
    return Module['veggoFixedFrames'] ? 1 : 0;
  },
  veggo_web_storage_kept: function () {
    return Module['veggoStorageKept'] === false ? 0 : 1;
  },
  // One write to IndexedDB at a time; commits during a write ask for one more after it, so the
  // last commit always reaches IndexedDB.
  veggo_web_save__deps: ['$FS'],
  veggo_web_save: function () {
    if (typeof IDBFS === 'undefined' || !Module['veggoStorageKept']) return;
    var s = Module['veggoSave'] || (Module['veggoSave'] = { busy: false, again: false, writes: 0 });
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    FS.syncfs(false, function (err) {
      s.busy = false;
      if (err) {
        console.warn('veggo: the save did not reach IndexedDB: ' + err);
        Module['veggoStorageKept'] = false;
        _veggo_web_save_failed();
        return;
      }
      s.writes++;
      if (Module['onSaved']) Module['onSaved'](s.writes);
      if (s.again) { s.again = false; _veggo_web_save(); }
    });
  },
  veggo_web_watch_page: function () {
    if (typeof document === 'undefined') return;
    document.addEventListener('visibilitychange', function () {
      _veggo_web_visibility(document.hidden ? 1 : 0);
      // A phone may end a hidden page without another word.
      if (document.hidden) _veggo_web_leave();
    });
    window.addEventListener('pagehide', function () { _veggo_web_leave(); });
  },
});
