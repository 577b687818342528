#pragma once
// The ad mediation SDK: an SDK key and initialisation; banner and medium-rectangle views with
// show and hide; interstitial and rewarded ads with load, ready test and show; and their events.
// Behind it sits a local test ad network that needs no connection (see ad_config.h for its
// settings) and draws house ads over the game.
//
// Events are queued and delivered during the engine's frame (late, after delayed calls), in
// the order they happened; never from inside an SDK call, so a handler may call the SDK again.
// An event raised while events are being delivered waits for the next frame.
//
// Every call and every delivered event writes an "ad" trace record.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/adsdk/ad_config.h"
#include "engine/core/engine.h"

namespace eng::ads {

struct AdReward {
  std::string label;
  int amount = 0;
};

// Error codes of failed loads and shows.
enum AdError : int {
  kNoFill = 204,
  kUnknownUnit = -5,
  kDisplayFailed = -23,
  kNotReady = -24,
};

// Handlers are called in the order they subscribed. A handler bound to an owner is skipped
// (and dropped) once the owner is gone.
template <class... A>
class AdEvent {
 public:
  using Handler = std::function<void(A...)>;
  void subscribe(Handler h) { handlers_.push_back({{}, false, std::move(h)}); }
  void subscribe(const Handleable& owner, Handler h) { handlers_.push_back({owner.aliveToken(), true, std::move(h)}); }
  // Live handlers.
  size_t size() const {
    size_t n = 0;
    for (auto& e : handlers_) n += !e.bound || !e.owner.expired();
    return n;
  }
  void raise(A... args) {
    auto copy = handlers_;  // a handler may subscribe more
    for (auto& e : copy)
      if (!e.bound || !e.owner.expired()) e.fn(args...);
    std::erase_if(handlers_, [](const Entry& e) { return e.bound && e.owner.expired(); });
  }

 private:
  struct Entry {
    std::weak_ptr<void> owner;
    bool bound;
    Handler fn;
  };
  std::vector<Entry> handlers_;
};

// Events of one full-screen format. `reward` is raised by rewarded ads only.
struct FullScreenEvents {
  AdEvent<std::string> loaded;
  AdEvent<std::string, int> loadFailed;
  AdEvent<std::string> displayed;
  AdEvent<std::string, int> failedToDisplay;
  AdEvent<std::string> clicked;
  AdEvent<std::string> hidden;
  AdEvent<std::string, AdReward> reward;
};

struct ViewEvents {
  AdEvent<std::string> loaded;
  AdEvent<std::string, int> loadFailed;
  AdEvent<std::string> clicked;
};

enum class BannerPosition { BottomCenter };
enum class MRecPosition { Centered };

class AdSdk : public Subsystem {
 public:
  explicit AdSdk(Engine& engine, AdConfig config = {});
  ~AdSdk() override;
  static AdSdk* of(Engine& engine) { return engine.subsystem<AdSdk>(); }

  // Replaces the settings (and reseeds the random source). Ads already on screen stay.
  void configure(AdConfig config);
  const AdConfig& config() const { return config_; }

  // The network's whole state (its settings without the key, its random source, the answers on
  // the way, the views and the ad on screen) as JSON, and putting such a state back, so an
  // attempt played again gets the answers it got. A state that does not read as one is
  // refused with `error` naming the field, and nothing changes.
  nlohmann::json saveState() const;
  bool restoreState(const nlohmann::json& state, std::string& error);

  // While held (a demo is playing), calls do nothing and write no trace, nothing is answered and
  // no ad is drawn; the state is as it was when the hold ends.
  void setHeld(bool held) { held_ = held; }
  bool held() const { return held_; }

  // --- set-up
  void setSdkKey(std::string key);
  // Raises `initialized` (next frame). Without a valid key it logs why and still answers.
  void initialize();
  AdEvent<> initialized;
  bool isInitialized() const { return initialized_; }

  // --- banner and medium rectangle. Creating starts loading; the banner refreshes itself.
  void createBanner(const std::string& unit, BannerPosition pos);
  void showBanner(const std::string& unit);
  void hideBanner(const std::string& unit);
  void createMRec(const std::string& unit, MRecPosition pos);
  void showMRec(const std::string& unit);
  void hideMRec(const std::string& unit);
  ViewEvents bannerEvents, mrecEvents;

  // --- interstitial and rewarded
  void loadInterstitial(const std::string& unit);
  bool isInterstitialReady(const std::string& unit);
  void showInterstitial(const std::string& unit);
  void loadRewarded(const std::string& unit);
  bool isRewardedReady(const std::string& unit);
  void showRewarded(const std::string& unit);
  FullScreenEvents interstitialEvents, rewardedEvents;

  // --- state, for tests and the overlay
  bool viewVisible(AdFormat f) const;  // banner or mrec created, shown and filled
  bool fullScreenShowing() const;
  // Closes the full-screen ad as its close button does (only once the button is up).
  void closeFullScreen();
  // Clicks the ad on screen (full screen first, else the rectangle, else the banner).
  void clickAd(AdFormat f);

  void lateFrame(Engine& engine) override;

  struct Impl;  // named by the state helpers of adsdk.cpp

 private:
  std::unique_ptr<Impl> impl_;
  AdConfig config_;
  std::string sdkKey_;  // handed over by the game; never logged or traced
  bool initialized_ = false;
  bool held_ = false;
};

}  // namespace eng::ads
