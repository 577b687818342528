#include "engine/platform/sdl/window.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include "engine/platform/web/web.h"
#endif

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/platform/sdl/fonts.h"
#include "engine/platform/sdl/input_map.h"
#include "engine/platform/sdl/mixer.h"
#include "engine/platform/sdl/painter.h"
#include "engine/platform/sdl/quiet_stderr.h"
#include "engine/render/render.h"
#include "engine/ui/layout.h"

namespace eng {

namespace {

constexpr Uint16 kRumbleStrength = 0xC000;
constexpr int64_t kMaxRumbleMs = 5000;

// The window, its renderer and everything fed from SDL's events, for one runWindow call.
class SdlPlatform {
 public:
  SdlPlatform(Engine& engine, const WindowOptions& options) : e_(engine), o_(options) {}
  ~SdlPlatform() { close(); }
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool open();
  int run();
  // One frame: events, the engine's step, drawing. False when the window is done.
  bool frame();
#ifdef __EMSCRIPTEN__
  // The page went out of sight or came back: sound and time stop while hidden.
  void setHidden(bool hidden);
  void pageHide();
#endif

 private:
  void close();
  void handle(const SDL_Event& ev);
  void updateScreen();
  void toggleFullscreen();
  Vec2 toCanvas(float logicalX, float logicalY) const;
  void pointer(PointerEvent::Kind kind, float logicalX, float logicalY, int id);
  void openFirstController();
  void closeController();
  void focus(bool gained);
  void capFrameRate(Uint64 frameStart);

  Engine& e_;
  WindowOptions o_;
  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  std::unique_ptr<Painter> painter_;
  SDL_GameController* pad_ = nullptr;
  SDL_JoystickID padId_ = -1;
  std::shared_ptr<MixerAudio> audio_;
  bool videoUp_ = false, padsUp_ = false, vsyncOn_ = false;
  int screenW_ = 0, screenH_ = 0;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;  // before fullscreen
  int refreshRate_ = 0;
  bool mouseDown_ = false;
  std::map<SDL_FingerID, int> fingers_;
  int nextFingerId_ = 1;
  bool quit_ = false;
  // Away from the player (another window has the keys, the window is minimised, or the page is
  // out of sight): no frames run, so the game stands where it was and goes on from there.
  bool focused_ = true, minimised_ = false, hidden_ = false;
  bool paused() const { return !focused_ || minimised_ || hidden_; }
  Uint64 last_ = 0, frameStart_ = 0;
  int frames_ = 0;
  bool stepped_ = false;  // the last frame() ran the game (not paused)
};

bool SdlPlatform::open() {
  // Touches arrive as touches; synthesised mouse clicks would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (auto why = displayProblem()) {
    Log::error("Window: no display: " + *why);
    return false;
  }
  videoUp_ = true;
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    Log::error(std::string("Window: cannot start video: ") + SDL_GetError());
    return false;
  }
  padsUp_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (o_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  win_ = SDL_CreateWindow(o_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, o_.width),
                          std::max(1, o_.height), flags);
  if (!win_) {
    Log::error(std::string("Window: cannot open a window: ") + SDL_GetError());
    return false;
  }
  Uint32 vsync = o_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (!o_.softwareRenderer) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_ACCELERATED | vsync);
  if (!ren_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE | vsync);
  if (!ren_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
  if (!ren_) {
    Log::error(std::string("Window: no renderer: ") + SDL_GetError());
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(ren_, &info);
  vsyncOn_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(win_, &mode) == 0) refreshRate_ = mode.refresh_rate;
  Log::info(std::string("Window: renderer ") + (info.name ? info.name : "?") + (vsyncOn_ ? ", vsync" : ""));
  SDL_SetRenderDrawBlendMode(ren_, SDL_BLENDMODE_BLEND);
  painter_ = std::make_unique<Painter>(ren_);
  updateScreen();

  if (padsUp_) openFirstController();
  Device::current().vibration().setPulseHandler([this](int64_t ms) {
#ifdef __EMSCRIPTEN__
    web::vibrate(ms);
#endif
    if (pad_ && ms > 0)
      SDL_GameControllerRumble(pad_, kRumbleStrength, kRumbleStrength, static_cast<Uint32>(std::min(ms, kMaxRumbleMs)));
  });
  if (o_.audio) {
    audio_ = MixerAudio::open();
    if (audio_) Audio::of(e_)->setBackend(audio_);
  }
  installFontMeasurer();
  Renderer::of(e_);
  return true;
}

void SdlPlatform::close() {
  Device::current().vibration().setPulseHandler({});
  if (audio_) {
    if (Audio* a = e_.subsystem<Audio>(); a && a->backend() == audio_.get()) a->setBackend(nullptr);
    audio_.reset();
  }
  closeController();
  painter_.reset();
  if (ren_) SDL_DestroyRenderer(ren_);
  ren_ = nullptr;
  if (win_) SDL_DestroyWindow(win_);
  win_ = nullptr;
  if (padsUp_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  padsUp_ = false;
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoUp_ = false;
}

void SdlPlatform::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!full) {
    SDL_GetWindowPosition(win_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(win_, &windowedW_, &windowedH_);
    SDL_SetWindowFullscreen(win_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(win_, 0);
    // Without a window manager nobody gives the old size back, and the picture would hang off
    // the screen at the old place with the full screen's size.
    if (windowedW_ > 0 && windowedH_ > 0) {
      SDL_SetWindowSize(win_, windowedW_, windowedH_);
      SDL_SetWindowPosition(win_, windowedX_, windowedY_);
    }
  }
  updateScreen();
}

void SdlPlatform::updateScreen() {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(ren_, &outW, &outH);
  // Copies: GCC cannot see that SDL keeps no pointer to the two it was given.
  const int ow = outW, oh = outH;
  if (ow <= 0 || oh <= 0) return;
  if (o_.profile) {
    screenW_ = o_.profile->width;
    screenH_ = o_.profile->height;
    applyDeviceProfile(*o_.profile);
  } else {
    screenW_ = ow;
    screenH_ = oh;
    Device::current().setScreen(ow, oh);
  }
  // Drawing and mouse positions in screen pixels; SDL scales them to the window.
  SDL_RenderSetLogicalSize(ren_, screenW_, screenH_);
}

Vec2 SdlPlatform::toCanvas(float x, float y) const {
  float s = canvasScale();
  return {x / s, (static_cast<float>(screenH_) - y) / s};
}

void SdlPlatform::pointer(PointerEvent::Kind kind, float x, float y, int id) {
  e_.input().pushPointer({kind, toCanvas(x, y), id});
}

void SdlPlatform::openFirstController() {
  for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) {
    if (!SDL_IsGameController(i)) continue;
    pad_ = SDL_GameControllerOpen(i);
    if (pad_) {
      padId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
      const char* name = SDL_GameControllerName(pad_);
      Log::info(std::string("Game controller: ") + (name ? name : "unnamed"));
    }
  }
}

void SdlPlatform::closeController() {
  if (pad_) SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  padId_ = -1;
}

void SdlPlatform::focus(bool gained) {
  for (Component* c : e_.findComponents<Component>())
    if (c->isActiveAndEnabled()) c->onFocus(gained);
}

void SdlPlatform::handle(const SDL_Event& ev) {
  Input& in = e_.input();
  switch (ev.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: updateScreen(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          focus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          focus(false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: minimised_ = false; break;
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (ev.key.repeat) break;
      if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F11) toggleFullscreen();
      std::string name = sdlKeyName(ev.key.keysym.sym);
      if (name.empty()) break;
      if (ev.type == SDL_KEYDOWN)
        in.keyDown(name);
      else
        in.keyUp(name);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      pointer(PointerEvent::Kind::Press, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), 0);
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      pointer(PointerEvent::Kind::Move, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y), 0);
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      pointer(PointerEvent::Kind::Release, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), 0);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      float x = ev.tfinger.x * static_cast<float>(screenW_), y = ev.tfinger.y * static_cast<float>(screenH_);
      if (ev.type == SDL_FINGERDOWN) {
        int id = nextFingerId_++;
        fingers_[ev.tfinger.fingerId] = id;
        pointer(PointerEvent::Kind::Press, x, y, id);
        break;
      }
      auto it = fingers_.find(ev.tfinger.fingerId);
      if (it == fingers_.end()) break;
      if (ev.type == SDL_FINGERMOTION) {
        pointer(PointerEvent::Kind::Move, x, y, it->second);
      } else {
        pointer(PointerEvent::Kind::Release, x, y, it->second);
        fingers_.erase(it);
        if (fingers_.empty()) nextFingerId_ = 1;
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad_) openFirstController();
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && ev.cdevice.which == padId_) {
        closeController();
        openFirstController();
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (ev.cbutton.which != padId_) break;
      std::string name = sdlGamepadButtonName(ev.cbutton.button);
      if (name.empty()) break;
      if (ev.type == SDL_CONTROLLERBUTTONDOWN)
        in.keyDown(name);
      else
        in.keyUp(name);
      break;
    }
    default:
      break;
  }
}

void SdlPlatform::capFrameRate(Uint64 frameStart) {
  int fps = e_.targetFrameRate();
  if (fps <= 0) return;
  // Vsync already paces frames at the display's rate; only slower targets need a wait.
  if (vsyncOn_ && refreshRate_ > 0 && fps >= refreshRate_ - 1) return;
  double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
  double wait = 1.0 / fps - spent;
  if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
}

bool SdlPlatform::frame() {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 start = SDL_GetPerformanceCounter();
  frameStart_ = start;
  stepped_ = false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle(ev);
  if (quit_) return false;
  if (paused()) {
#ifndef __EMSCRIPTEN__
    // Wait for the player without spinning (the browser calls no frames while the page is hidden).
    if (SDL_WaitEventTimeout(&ev, 250)) handle(ev);
#endif
    if (!minimised_ && !hidden_) {
      painter_->drawFrame(e_, screenW_, screenH_);  // keep the picture for an uncovered window
      SDL_RenderPresent(ren_);
    }
    last_ = SDL_GetPerformanceCounter();  // the time away is not game time
    return !quit_;
  }
  float dt = frames_ == 0 ? 1.f / static_cast<float>(std::max(1, e_.targetFrameRate()))
                          : static_cast<float>(static_cast<double>(start - last_) / freq);
  last_ = start;
  if (o_.beforeFrame) o_.beforeFrame(e_);
  if (o_.frameLength) dt = o_.frameLength(dt);
  e_.frame(dt);
  painter_->drawFrame(e_, screenW_, screenH_);
  SDL_RenderPresent(ren_);
  ++frames_;
  stepped_ = true;
  if (o_.afterFrame) o_.afterFrame(e_);
  return !(e_.quitRequested() || (o_.maxFrames > 0 && frames_ >= o_.maxFrames));
}

#ifdef __EMSCRIPTEN__
void SdlPlatform::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (audio_) audio_->pause(hidden);
  // No frames are called while hidden: the time away is not game time.
  if (!hidden) last_ = SDL_GetPerformanceCounter();
  // A page out of sight has lost the player as a window without focus has.
  if (focused_) focus(!hidden);
}

void SdlPlatform::pageHide() {
  setHidden(true);
  if (o_.onPageHide) o_.onPageHide(e_);
}
#endif

int SdlPlatform::run() {
  last_ = SDL_GetPerformanceCounter();
  while (frame())
    if (stepped_) capFrameRate(frameStart_);
  return 0;
}

}  // namespace

std::optional<std::string> displayProblem() {
#ifdef __EMSCRIPTEN__
  return std::nullopt;  // the page is the display
#endif
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool named = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const bool none = (!x || !*x) && (!wayland || !*wayland);
  // With neither set only a console display (KMS) can be there; asking for it alone also keeps
  // the other drivers' own complaints off the console.
  if (none && !named) SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  int up;
  {
    QuietStderr quiet;
    up = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (up != 0) {
    std::string why = none ? "DISPLAY and WAYLAND_DISPLAY are not set" : std::string("SDL: ") + SDL_GetError();
    return why;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (named || (driver != "offscreen" && driver != "dummy")) return std::nullopt;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (none) return std::string("DISPLAY and WAYLAND_DISPLAY are not set");
  return std::string("cannot open the display ") + (x && *x ? std::string("'") + x + "'" : std::string("of WAYLAND_DISPLAY"));
}

#ifdef __EMSCRIPTEN__
namespace {
SdlPlatform* gPage = nullptr;  // the page's one window, alive for the page's life

void pageFrame() {
  if (!gPage->frame()) emscripten_cancel_main_loop();
}
}  // namespace

int runWindow(Engine& engine, const WindowOptions& options) {
  WindowOptions o = options;
  // The canvas fills the page; the browser's window is the screen.
  o.width = web::pageWidth();
  o.height = web::pageHeight();
  if (web::fixedFrames()) {
    auto given = o.frameLength;
    // The headless runner's step, so a schedule found there plays the same frames here.
    constexpr float kStep = 1.f / 60.f;
    o.frameLength = [given](float) { return given ? given(kStep) : kStep; };
  }
  gPage = new SdlPlatform(engine, o);
  if (!gPage->open()) return 1;
  web::onPageVisibility([](bool hidden) { gPage->setHidden(hidden); }, [] { gPage->pageHide(); });
  // Paced by the browser's frames; never returns, and what main holds stays alive.
  emscripten_set_main_loop(pageFrame, 0, 1);
  return 0;
}
#else
int runWindow(Engine& engine, const WindowOptions& options) {
  SdlPlatform p(engine, options);
  if (!p.open()) return 1;
  return p.run();
}
#endif

}  // namespace eng
