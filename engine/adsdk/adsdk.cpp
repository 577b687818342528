#include "engine/adsdk/adsdk.h"

#include <algorithm>
#include <cmath>

#include "engine/adsdk/ad_overlay.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"

namespace eng::ads {

namespace {

void traceCall(const char* call, AdFormat f, const std::string& unit, nlohmann::json extra = nlohmann::json::object()) {
  if (!Trace::enabled()) return;
  nlohmann::json j = {{"call", call}, {"format", formatName(f)}, {"unit", unit}};
  j.update(extra);
  Trace::emit("ad", std::move(j));
}

void traceEvent(const char* event, AdFormat f, const std::string& unit, std::optional<int> code = std::nullopt) {
  if (!Trace::enabled()) return;
  nlohmann::json j = {{"event", event}, {"format", formatName(f)}, {"unit", unit}};
  if (code) j["code"] = *code;
  Trace::emit("ad", std::move(j));
}

}  // namespace

struct AdSdk::Impl {
  Engine& engine;
  AdSdk& sdk;
  Random rng;
  double now = 0;  // real seconds since the SDK started
  uint64_t seq = 0;
  size_t forcedLoad = 0, forcedShow = 0;

  struct Pending {
    double due;
    uint64_t seq;
    std::function<void()> fire;
  };
  std::vector<Pending> queue;

  struct View {
    AdFormat format;
    std::string unit;
    bool created = false, shown = false, filled = false, loading = false;
    int creative = 0;
    double refreshAt = -1;  // when the banner loads its next ad; < 0 never
  };
  View banner{AdFormat::Banner}, mrec{AdFormat::MRec};

  struct Slot {
    std::string unit;
    bool loading = false, ready = false;
    int creative = 0;
  };
  Slot inter, reward;

  struct Showing {
    bool active = false;
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    int creative = 0;
    double started = 0;
    bool paid = false, closing = false;
  } showing;

  AdOverlay overlay;

  Impl(Engine& e, AdSdk& s)
      : engine(e), sdk(s), overlay({[this](AdFormat f) { sdk.clickAd(f); }, [this] { sdk.closeFullScreen(); }}) {}

  void post(double delay, std::function<void()> fire) { queue.push_back({now + std::max(0.0, delay), ++seq, std::move(fire)}); }

  FullScreenEvents& events(AdFormat f) { return f == AdFormat::Interstitial ? sdk.interstitialEvents : sdk.rewardedEvents; }
  Slot& slot(AdFormat f) { return f == AdFormat::Interstitial ? inter : reward; }
  View& view(AdFormat f) { return f == AdFormat::Banner ? banner : mrec; }

  bool decideFill(AdFormat f, bool useForced) {
    const AdConfig& c = sdk.config_;
    if (useForced && forcedLoad < c.forcedLoads.size()) return c.forcedLoads[forcedLoad++] == "fill";
    float rate = c.fill[static_cast<int>(f)];
    if (rate >= 1.f) return true;
    if (rate <= 0.f) return false;
    return rng.range(0.f, 1.f) < rate;
  }
  bool decideDisplayFail() {
    const AdConfig& c = sdk.config_;
    if (forcedShow < c.forcedShows.size()) return c.forcedShows[forcedShow++] == "fail";
    if (c.displayFail <= 0.f) return false;
    if (c.displayFail >= 1.f) return true;
    return rng.range(0.f, 1.f) < c.displayFail;
  }
  int pickCreative() { return rng.range(0, kCreativeCount); }

  // --- banner and rectangle
  void loadView(View& v) {
    v.loading = true;
    std::string unit = v.unit;
    AdFormat f = v.format;
    post(sdk.config_.latency, [this, f, unit] {
      View& w = view(f);
      if (w.unit != unit) return;
      ViewEvents& ev = f == AdFormat::Banner ? sdk.bannerEvents : sdk.mrecEvents;
      bool filled = isValidUnitId(unit) && decideFill(f, false);
      if (filled) w.creative = pickCreative();
      w.filled = w.filled || filled;  // a failed refresh keeps the ad it had
      if (filled) {
        traceEvent("loaded", f, unit);
        ev.loaded.raise(unit);
      } else {
        int code = isValidUnitId(unit) ? kNoFill : kUnknownUnit;
        traceEvent("load-failed", f, unit, code);
        ev.loadFailed.raise(unit, code);
      }
      w.loading = false;
      w.refreshAt = f == AdFormat::Banner ? now + sdk.config_.bannerRefresh : -1;
    });
  }

  // --- full-screen formats
  void load(AdFormat f, const std::string& unit) {
    Slot& s = slot(f);
    if (s.loading && s.unit == unit) return;  // the load under way answers for both
    if (s.ready && s.unit == unit) {
      post(0, [this, f, unit] {
        traceEvent("loaded", f, unit);
        events(f).loaded.raise(unit);
      });
      return;
    }
    s.unit = unit;
    s.loading = true;
    s.ready = false;
    post(sdk.config_.latency, [this, f, unit] {
      Slot& t = slot(f);
      if (t.unit != unit || !t.loading) return;
      t.loading = false;
      bool valid = isValidUnitId(unit);
      if (valid && decideFill(f, true)) {
        t.ready = true;
        t.creative = pickCreative();
        traceEvent("loaded", f, unit);
        events(f).loaded.raise(unit);
      } else {
        int code = valid ? kNoFill : kUnknownUnit;
        traceEvent("load-failed", f, unit, code);
        events(f).loadFailed.raise(unit, code);
      }
    });
  }

  void show(AdFormat f, const std::string& unit) {
    Slot& s = slot(f);
    auto fail = [this, f, unit](int code) {
      post(0, [this, f, unit, code] {
        traceEvent("failed-to-display", f, unit, code);
        events(f).failedToDisplay.raise(unit, code);
      });
    };
    if (!s.ready || s.unit != unit) return fail(kNotReady);
    if (showing.active) return fail(kDisplayFailed);
    s.ready = false;
    if (decideDisplayFail()) return fail(kDisplayFailed);
    showing = {true, f, unit, s.creative, now, false, false};
    // On screen at once: a second press in the same frame (two fingers, a fast double tap)
    // must meet the ad, not the game under it.
    overlay.apply(engine, overlayState());
    post(0, [this, f, unit] {
      traceEvent("displayed", f, unit);
      events(f).displayed.raise(unit);
    });
  }

  void close(bool byUser) {
    if (!showing.active || showing.closing) return;
    if (byUser && showing.format == AdFormat::Interstitial && now - showing.started < sdk.config_.closeDelay) return;
    showing.closing = true;
    AdFormat f = showing.format;
    std::string unit = showing.unit;
    post(0, [this, f, unit] {
      showing.active = false;
      traceEvent("hidden", f, unit);
      events(f).hidden.raise(unit);
    });
  }

  // Timed parts of the ad on screen: the reward at the end of a rewarded ad, closing by itself.
  void tickShowing() {
    if (!showing.active || showing.closing) return;
    const AdConfig& c = sdk.config_;
    double age = now - showing.started;
    if (showing.format == AdFormat::Rewarded) {
      if (!showing.paid && age >= c.rewardLength) {
        showing.paid = true;
        std::string unit = showing.unit;
        post(0, [this, unit] {
          traceEvent("reward", AdFormat::Rewarded, unit);
          sdk.rewardedEvents.reward.raise(unit, AdReward{"reward", 1});
        });
        if (c.watchAuto) close(false);
      }
    } else if (c.watchAuto && age >= c.closeDelay) {
      close(false);
    }
  }

  OverlayState overlayState() const {
    OverlayState o;
    o.banner = banner.created && banner.shown && banner.filled;
    o.bannerCreative = banner.creative;
    o.mrec = mrec.created && mrec.shown && mrec.filled;
    o.mrecCreative = mrec.creative;
    if (showing.active) {
      o.fullScreen = true;
      o.fullFormat = showing.format;
      o.fullCreative = showing.creative;
      double age = now - showing.started;
      if (showing.format == AdFormat::Rewarded) {
        o.closeButton = true;  // closing early forfeits the reward
        double left = sdk.config_.rewardLength - age;
        o.countdown = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) : "Reward earned";
      } else {
        o.closeButton = age >= sdk.config_.closeDelay;
      }
    }
    return o;
  }
};

AdSdk::AdSdk(Engine& engine, AdConfig config) : impl_(std::make_unique<Impl>(engine, *this)) { configure(std::move(config)); }

AdSdk::~AdSdk() = default;

void AdSdk::configure(AdConfig config) {
  config_ = std::move(config);
  impl_->rng.setSeed(config_.seed);
  impl_->forcedLoad = impl_->forcedShow = 0;
}

void AdSdk::setSdkKey(std::string key) {
  if (!isValidSdkKey(key)) Log::warning("Ad SDK: the SDK key is not 86 characters of letters, digits, '-' and '_'");
  sdkKey_ = std::move(key);
}

void AdSdk::initialize() {
  impl_->post(0, [this] {
    initialized_ = true;
    initialized.raise();
  });
}

void AdSdk::createBanner(const std::string& unit, BannerPosition) {
  traceCall("create-banner", AdFormat::Banner, unit);
  auto& v = impl_->banner;
  v.unit = unit;
  v.created = true;
  v.filled = false;
  impl_->loadView(v);
}

void AdSdk::showBanner(const std::string& unit) {
  traceCall("show-banner", AdFormat::Banner, unit);
  if (impl_->banner.created && impl_->banner.unit == unit) impl_->banner.shown = true;
}

void AdSdk::hideBanner(const std::string& unit) {
  traceCall("hide-banner", AdFormat::Banner, unit);
  if (impl_->banner.unit == unit) impl_->banner.shown = false;
}

void AdSdk::createMRec(const std::string& unit, MRecPosition) {
  traceCall("create-mrec", AdFormat::MRec, unit);
  auto& v = impl_->mrec;
  v.unit = unit;
  v.created = true;
  v.shown = true;  // a new view shows until hidden
  v.filled = false;
  impl_->loadView(v);
}

void AdSdk::showMRec(const std::string& unit) {
  traceCall("show-mrec", AdFormat::MRec, unit);
  if (impl_->mrec.created && impl_->mrec.unit == unit) impl_->mrec.shown = true;
}

void AdSdk::hideMRec(const std::string& unit) {
  traceCall("hide-mrec", AdFormat::MRec, unit);
  if (impl_->mrec.unit == unit) impl_->mrec.shown = false;
}

void AdSdk::loadInterstitial(const std::string& unit) {
  traceCall("load", AdFormat::Interstitial, unit);
  impl_->load(AdFormat::Interstitial, unit);
}

bool AdSdk::isInterstitialReady(const std::string& unit) {
  bool r = impl_->inter.ready && impl_->inter.unit == unit;
  traceCall("is-ready", AdFormat::Interstitial, unit, {{"ready", r}});
  return r;
}

void AdSdk::showInterstitial(const std::string& unit) {
  traceCall("show", AdFormat::Interstitial, unit);
  impl_->show(AdFormat::Interstitial, unit);
}

void AdSdk::loadRewarded(const std::string& unit) {
  traceCall("load", AdFormat::Rewarded, unit);
  impl_->load(AdFormat::Rewarded, unit);
}

bool AdSdk::isRewardedReady(const std::string& unit) {
  bool r = impl_->reward.ready && impl_->reward.unit == unit;
  traceCall("is-ready", AdFormat::Rewarded, unit, {{"ready", r}});
  return r;
}

void AdSdk::showRewarded(const std::string& unit) {
  traceCall("show", AdFormat::Rewarded, unit);
  impl_->show(AdFormat::Rewarded, unit);
}

bool AdSdk::viewVisible(AdFormat f) const {
  auto s = impl_->overlayState();
  return f == AdFormat::Banner ? s.banner : f == AdFormat::MRec ? s.mrec : (s.fullScreen && s.fullFormat == f);
}

bool AdSdk::fullScreenShowing() const { return impl_->showing.active; }

void AdSdk::closeFullScreen() { impl_->close(true); }

void AdSdk::clickAd(AdFormat f) {
  Impl& m = *impl_;
  if (f == AdFormat::Interstitial || f == AdFormat::Rewarded) {
    if (!m.showing.active || m.showing.format != f) return;
    std::string unit = m.showing.unit;
    m.post(0, [this, f, unit] {
      traceEvent("clicked", f, unit);
      impl_->events(f).clicked.raise(unit);
    });
    return;
  }
  Impl::View& v = m.view(f);
  if (!viewVisible(f)) return;
  std::string unit = v.unit;
  m.post(0, [this, f, unit] {
    traceEvent("clicked", f, unit);
    (f == AdFormat::Banner ? bannerEvents : mrecEvents).clicked.raise(unit);
  });
}

void AdSdk::lateFrame(Engine& engine) {
  Impl& m = *impl_;
  m.now += engine.time().unscaledDelta();
  if (m.banner.created && !m.banner.loading && m.banner.refreshAt >= 0 && m.now >= m.banner.refreshAt)
    m.loadView(m.banner);  // a refresh; the answer comes after the load latency
  m.tickShowing();
  // Deliver what is due, oldest first; events raised meanwhile wait for the next frame.
  std::stable_sort(m.queue.begin(), m.queue.end(),
                   [](const Impl::Pending& a, const Impl::Pending& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  std::vector<Impl::Pending> due;
  auto it = std::find_if(m.queue.begin(), m.queue.end(), [&](const Impl::Pending& p) { return p.due > m.now + 1e-9; });
  due.assign(std::make_move_iterator(m.queue.begin()), std::make_move_iterator(it));
  m.queue.erase(m.queue.begin(), it);
  for (auto& p : due) p.fire();
  m.overlay.apply(engine, m.overlayState());
}

}  // namespace eng::ads
