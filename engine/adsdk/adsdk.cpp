/*
 * Plays the part of an ad network inside the process: a request is put in a queue as an answer
 * with a due time, and lateFrame moves the clock, delivers the answers that are due as events and
 * redraws the overlay. Fill, display failure and the choice of art come from a seeded random
 * source, with forced lists asked first for the full-screen formats, so a run can be repeated.
 * Banner and rectangle are views that stay up, while interstitial and rewarded each have one slot
 * that a show uses up. While held_ is set, requests are dropped, not queued, and the clock stands
 * still. The network's state is plain data, which saveState writes out and restoreState checks in
 * full before putting it in place.
 */
#include "engine/adsdk/adsdk.h"

#include <algorithm>
#include <cmath>

#include "engine/adsdk/ad_overlay.h"
#include "engine/core/json_number.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"

namespace eng::ads {

namespace {

// Keys in `extra` are merged last, so they win over the three standard ones. Calls made by the
// game carry "call", the network's answers carry "event" (see traceEvent).
void traceCall(const char* call, AdFormat f, const std::string& unit, nlohmann::json extra = nlohmann::json::object()) {
  if (!Trace::enabled()) return;
  nlohmann::json j = {{"call", call}, {"format", formatName(f)}, {"unit", unit}};
  j.update(extra);
  Trace::emit("ad", std::move(j));
}

// `code` is written just for failures; leaving the key out keeps "no code" apart from a code of 0.
void traceEvent(const char* event, AdFormat f, const std::string& unit, std::optional<int> code = std::nullopt) {
  if (!Trace::enabled()) return;
  nlohmann::json j = {{"event", event}, {"format", formatName(f)}, {"unit", unit}};
  if (code) j["code"] = *code;
  Trace::emit("ad", std::move(j));
}

}  // namespace

// Holds the simulated network and the overlay that draws it. The overlay's handlers capture
// `this`, so an Impl must stay at its address; restoreState therefore copies fields into the live
// one instead of replacing it.
struct AdSdk::Impl {
  Engine& engine;
  AdSdk& sdk;
  Random rng;
  // Moved forward by lateFrame alone. Pending::due, View::refreshAt and Showing::started are times
  // on this clock, so they make sense only when saved and restored together with it.
  double now = 0;  // real seconds since the SDK started
  // Number of the last posted answer. It orders answers with the same due time, so they go out in
  // the order they were posted.
  uint64_t seq = 0;
  // Index of the next unused entry in each forced list; equal to the list's size once the list is
  // used up.
  size_t forcedLoad = 0, forcedShow = 0;

  // What the network answers later. Plain data, so the state of the network can be saved and
  // put back (a replayed attempt starts where the original did).
  enum class Answer { Initialized, ViewLoad, Load, LoadedAgain, FailedToDisplay, Displayed, Hidden, Reward, Clicked };
  // `due` is a time on the `now` clock, not a delay. The unit is kept with the answer so that a
  // late one can be told from the request that has since replaced it.
  struct Pending {
    double due;
    uint64_t seq;
    // Saved as its integer, so the order of the enumerators is part of the saved format.
    // restoreState takes Clicked as the highest value; an answer added after it needs that check
    // changed too.
    Answer what;
    AdFormat format = AdFormat::Banner;
    std::string unit;
    int code = 0;
  };
  // Unsorted between frames: post appends, and lateFrame sorts before it takes what is due.
  std::vector<Pending> queue;

  // The view is drawn when created, shown and filled are all true. `shown` is the game's wish and
  // `filled` the network's answer, so they may come in either order.
  struct View {
    AdFormat format;
    std::string unit;
    bool created = false, shown = false, filled = false, loading = false;
    int creative = 0;
    double refreshAt = -1;  // when the banner loads its next ad; < 0 never
  };
  View banner{AdFormat::Banner}, mrec{AdFormat::MRec};

  // One ad per full-screen format. A load sets `loading` and clears `ready`, a fill does the
  // reverse, and show clears `ready` again, so each show needs its own load.
  struct Slot {
    std::string unit;
    bool loading = false, ready = false;
    int creative = 0;
  };
  Slot inter, reward;

  // Stays active from show until the Hidden answer is delivered, not just until the close is asked
  // for.
  struct Showing {
    bool active = false;
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    int creative = 0;
    double started = 0;
    // `paid` keeps the reward from being posted again on later frames; `closing` covers the gap
    // between a close and its Hidden answer.
    bool paid = false, closing = false;
  } showing;

  AdOverlay overlay;

  // Button presses go through the SDK's public methods, so they meet the same held_ check as calls
  // from the game.
  Impl(Engine& e, AdSdk& s)
      : engine(e), sdk(s), overlay({[this](AdFormat f) { sdk.clickAd(f); }, [this] { sdk.closeFullScreen(); }}) {}

  // With a delay of 0 the answer is due at once but still waits for lateFrame, so the caller's
  // listeners don't run inside its own call. Example: at now = 10 a latency of 1 gives due = 11.
  // Negative delays count as 0.
  void post(double delay, Answer what, AdFormat f = AdFormat::Banner, std::string unit = {}, int code = 0) {
    queue.push_back({now + std::max(0.0, delay), ++seq, what, f, std::move(unit), code});
  }

  // Meant for the full-screen formats: whatever is not Interstitial gets the rewarded events. slot
  // works the same way, and view sends whatever is not Banner to the rectangle.
  FullScreenEvents& events(AdFormat f) { return f == AdFormat::Interstitial ? sdk.interstitialEvents : sdk.rewardedEvents; }
  Slot& slot(AdFormat f) { return f == AdFormat::Interstitial ? inter : reward; }
  View& view(AdFormat f) { return f == AdFormat::Banner ? banner : mrec; }

  // A forced entry goes before the rate, and any word but "fill" means no fill. Rates of 1 and 0
  // answer without a random draw, so they don't shift the numbers later decisions get. With a rate
  // of 0.25, a draw of 0.1 fills and 0.6 does not.
  bool decideFill(AdFormat f, bool useForced) {
    const AdConfig& c = sdk.config_;
    if (useForced && forcedLoad < c.forcedLoads.size()) return c.forcedLoads[forcedLoad++] == "fill";
    float rate = c.fill[static_cast<int>(f)];
    if (rate >= 1.f) return true;
    if (rate <= 0.f) return false;
    return rng.range(0.f, 1.f) < rate;
  }
  // Same order as decideFill: forced entry, fixed rates, then a draw. show asks this after its own
  // checks, so a show refused as not ready uses up no forced entry.
  bool decideDisplayFail() {
    const AdConfig& c = sdk.config_;
    if (forcedShow < c.forcedShows.size()) return c.forcedShows[forcedShow++] == "fail";
    if (c.displayFail <= 0.f) return false;
    if (c.displayFail >= 1.f) return true;
    return rng.range(0.f, 1.f) < c.displayFail;
  }
  // Asked after a fill, so a failed load takes no draw for it. The number is an index from 0 into
  // the overlay's creatives.
  int pickCreative() { return rng.range(0, kCreativeCount); }

  // --- banner and rectangle
  void loadView(View& v) {
    // Holds back lateFrame's refresh until the answer arrives; without it a passed refreshAt would
    // post another load every frame of the latency.
    v.loading = true;
    post(sdk.config_.latency, Answer::ViewLoad, v.format, v.unit);
  }

  void answerViewLoad(AdFormat f, const std::string& unit) {
    View& w = view(f);
    // The view was created again with another unit after this load went out. That newer request
    // has its own answer in the queue, so this one is dropped.
    if (w.unit != unit) return;
    ViewEvents& ev = f == AdFormat::Banner ? sdk.bannerEvents : sdk.mrecEvents;
    // The unit is checked first, so a malformed one costs no random draw. Views pass false and
    // leave the forced loads to the full-screen formats.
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
    // Counted from the answer, not the request, and set after a failure too, so the banner keeps
    // trying. With latency 1 and a refresh of 30, a load at 0 is answered at about 1 and repeated
    // at about 31. The rectangle gets -1 and does not reload.
    w.refreshAt = f == AdFormat::Banner ? now + sdk.config_.bannerRefresh : -1;
  }

  // --- full-screen formats
  void load(AdFormat f, const std::string& unit) {
    Slot& s = slot(f);
    if (s.loading && s.unit == unit) return;  // the load under way answers for both
    // An ad is already waiting: it is kept with its creative, and the loaded event is repeated
    // without the latency.
    if (s.ready && s.unit == unit) return post(0, Answer::LoadedAgain, f, unit);
    // The format has one slot, so asking for another unit gives up the ad or the load it held.
    s.unit = unit;
    s.loading = true;
    s.ready = false;
    post(sdk.config_.latency, Answer::Load, f, unit);
  }

  void answerLoad(AdFormat f, const std::string& unit) {
    Slot& t = slot(f);
    // Drops answers that were overtaken. After loads of A, B and A again, the answer for B finds
    // another unit in the slot, and the second answer for A finds the load already answered by the
    // first.
    if (t.unit != unit || !t.loading) return;
    // Cleared before the events go out, so a listener may load the same unit again from
    // loadFailed. Were it still set, load would take that for a request under way and post
    // nothing.
    t.loading = false;
    bool valid = isValidUnitId(unit);
    // The form of the unit is checked first, so a malformed one uses up no forced entry.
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
  }

  // Delivers one answer. The trace line is written before the event is raised, so calls a listener
  // makes in response are traced after their cause.
  void fire(const Pending& p) {
    const std::string& unit = p.unit;
    AdFormat f = p.format;
    switch (p.what) {
      case Answer::Initialized:
        // Set before the event, so listeners run with the SDK already marked as initialized.
        sdk.initialized_ = true;
        sdk.initialized.raise();
        break;
      case Answer::ViewLoad: answerViewLoad(f, unit); break;
      case Answer::Load: answerLoad(f, unit); break;
      case Answer::LoadedAgain:
        traceEvent("loaded", f, unit);
        events(f).loaded.raise(unit);
        break;
      case Answer::FailedToDisplay:
        traceEvent("failed-to-display", f, unit, p.code);
        events(f).failedToDisplay.raise(unit, p.code);
        break;
      case Answer::Displayed:
        traceEvent("displayed", f, unit);
        events(f).displayed.raise(unit);
        break;
      case Answer::Hidden:
        // Cleared before the event, so a listener can show the next ad from `hidden`; show would
        // otherwise refuse it because one is still on screen.
        showing.active = false;
        traceEvent("hidden", f, unit);
        events(f).hidden.raise(unit);
        break;
      case Answer::Reward:
        traceEvent("reward", AdFormat::Rewarded, unit);
        sdk.rewardedEvents.reward.raise(unit, AdReward{"reward", 1});
        break;
      case Answer::Clicked:
        traceEvent("clicked", f, unit);
        if (f == AdFormat::Interstitial || f == AdFormat::Rewarded)
          events(f).clicked.raise(unit);
        else
          (f == AdFormat::Banner ? sdk.bannerEvents : sdk.mrecEvents).clicked.raise(unit);
        break;
    }
  }

  // Success and failure are both reported later as events. A show refused because the ad isn't
  // ready, or because another ad is up, leaves the slot as it was.
  void show(AdFormat f, const std::string& unit) {
    Slot& s = slot(f);
    auto fail = [this, f, unit](int code) { post(0, Answer::FailedToDisplay, f, unit, code); };
    if (!s.ready || s.unit != unit) return fail(kNotReady);
    if (showing.active) return fail(kDisplayFailed);
    // From here on the ad is spent, even if it then fails to display; the game must load again
    // before the next show.
    s.ready = false;
    if (decideDisplayFail()) return fail(kDisplayFailed);
    showing = {true, f, unit, s.creative, now, false, false};
    // On screen at once: a second press in the same frame (two fingers, a fast double tap)
    // must meet the ad, not the game under it.
    overlay.apply(engine, overlayState());
    post(0, Answer::Displayed, f, unit);
  }

  // Asks for the ad to go; it stays on screen until Hidden is delivered, and `closing` makes
  // further presses do nothing. closeDelay binds the user on interstitials but not on rewarded
  // ads. Example: started at 10 with a delay of 2, a press at 11.5 is ignored and one at 12
  // closes.
  void close(bool byUser) {
    if (!showing.active || showing.closing) return;
    if (byUser && showing.format == AdFormat::Interstitial && now - showing.started < sdk.config_.closeDelay) return;
    showing.closing = true;
    post(0, Answer::Hidden, showing.format, showing.unit);
  }

  // Timed parts of the ad on screen: the reward at the end of a rewarded ad, closing by itself.
  void tickShowing() {
    // An ad that is closing earns nothing more: a rewarded ad closed early is not paid, even if
    // its length runs out before Hidden is delivered.
    if (!showing.active || showing.closing) return;
    const AdConfig& c = sdk.config_;
    double age = now - showing.started;
    if (showing.format == AdFormat::Rewarded) {
      if (!showing.paid && age >= c.rewardLength) {
        showing.paid = true;
        // Posted before the automatic close below, so its seq is lower and the reward is delivered
        // before `hidden`, though both are due at the same time.
        post(0, Answer::Reward, AdFormat::Rewarded, showing.unit);
        if (c.watchAuto) close(false);
      }
    } else if (c.watchAuto && age >= c.closeDelay) {
      close(false);
    }
  }

  // Works out what should be on screen from the network's state and changes nothing, so show,
  // viewVisible and lateFrame can each ask for it at any point.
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
        // Rounded up, so the count doesn't show 0 while time is left. With a length of 5, an age
        // of 0.2 gives "Reward in 5", 4.5 gives "Reward in 1", and 5 gives "Reward earned".
        o.countdown = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) : "Reward earned";
      } else {
        // The same limit as in close, so the button appears at the moment a press starts to count.
        o.closeButton = age >= sdk.config_.closeDelay;
      }
    }
    return o;
  }
};

// Impl just stores the reference to this unfinished object; config_ gets its values in configure,
// before anything is posted.
AdSdk::AdSdk(Engine& engine, AdConfig config) : impl_(std::make_unique<Impl>(engine, *this)) { configure(std::move(config)); }

// Defined here, where Impl is a complete type, as deleting it through the unique_ptr requires.
AdSdk::~AdSdk() = default;

// Restarts the random sequence and both forced lists, but keeps the clock, loaded ads and queued
// answers. A load already under way keeps its due time, yet its fill is decided under the new
// settings, because that happens on delivery.
void AdSdk::configure(AdConfig config) {
  config_ = std::move(config);
  impl_->rng.setSeed(config_.seed);
  impl_->forcedLoad = impl_->forcedShow = 0;
}

namespace {

using nlohmann::json;

// The format is left out, since each view is saved under its own name. The keys here must match
// those readView asks for.
json viewJson(const AdSdk::Impl::View& v) {
  return {{"unit", v.unit},       {"created", v.created},   {"shown", v.shown},        {"filled", v.filled},
          {"loading", v.loading}, {"creative", v.creative}, {"refreshAt", v.refreshAt}};
}

json slotJson(const AdSdk::Impl::Slot& s) {
  return {{"unit", s.unit}, {"loading", s.loading}, {"ready", s.ready}, {"creative", s.creative}};
}

json configJson(const AdConfig& c) {
  json units = json::object();
  json fill = json::object();
  for (int i = 0; i < kFormatCount; ++i) {
    units[formatName(static_cast<AdFormat>(i))] = c.units[i];
    fill[formatName(static_cast<AdFormat>(i))] = c.fill[i];
  }
  // The SDK key stays out: it is content, and never written anywhere else.
  return {{"units", units},
          {"fill", fill},
          {"latency", c.latency},
          {"displayFail", c.displayFail},
          {"forcedLoads", c.forcedLoads},
          {"forcedShows", c.forcedShows},
          {"seed", c.seed},
          {"watchAuto", c.watchAuto},
          {"closeDelay", c.closeDelay},
          {"rewardLength", c.rewardLength},
          {"bannerRefresh", c.bannerRefresh}};
}

// Reads field `key` of `j` into `out`; false (with `error` naming it) when missing or of another type.
template <class T>
bool take(const json& j, const char* key, T& out, std::string& error, const std::string& where) {
  auto it = j.find(key);
  // `where` is the path up to the field, with its last dot: "ads.config." and "latency" give
  // "ads.config.latency is missing".
  if (it == j.end()) {
    error = where + key + " is missing";
    return false;
  }
  if (!readJson(*it, out)) {
    error = where + key + " has the wrong type or is out of range";
    return false;
  }
  return true;
}

// Formats are saved by name, not number. `out` is written only when the name is known.
bool formatOf(const json& j, const char* key, AdFormat& out, std::string& error, const std::string& where) {
  std::string name;
  if (!take(j, key, name, error, where)) return false;
  auto f = formatFromName(name);
  if (!f) {
    error = where + key + " names no ad format";
    return false;
  }
  out = *f;
  return true;
}

}  // namespace

// Counterpart of restoreState: a field added here must be read there too. The overlay isn't saved,
// as it is redrawn from this state.
json AdSdk::saveState() const {
  const Impl& m = *impl_;
  // The seed in the configuration would restart the sequence; the generator's own state lets it go
  // on from the same draw.
  Random::State r = m.rng.state();
  json queue = json::array();
  for (auto& p : m.queue)
    queue.push_back({{"due", p.due}, {"seq", p.seq}, {"what", static_cast<int>(p.what)}, {"format", formatName(p.format)},
                     {"unit", p.unit}, {"code", p.code}});
  const Impl::Showing& sh = m.showing;
  return {{"config", configJson(config_)},
          {"random", {r.a, r.b}},
          {"now", m.now},
          {"seq", m.seq},
          {"forcedLoad", m.forcedLoad},
          {"forcedShow", m.forcedShow},
          {"initialized", initialized_},
          {"queue", queue},
          {"banner", viewJson(m.banner)},
          {"mrec", viewJson(m.mrec)},
          {"interstitial", slotJson(m.inter)},
          {"rewarded", slotJson(m.reward)},
          {"showing",
           {{"active", sh.active}, {"format", formatName(sh.format)}, {"unit", sh.unit}, {"creative", sh.creative},
            {"started", sh.started}, {"paid", sh.paid}, {"closing", sh.closing}}}};
}

// Reads everything into `c` and `next` and touches the live state after the last check, so a false
// return leaves the SDK as it was.
bool AdSdk::restoreState(const json& j, std::string& error) {
  if (!j.is_object()) {
    error = "ads: not an object";
    return false;
  }
  AdConfig c = config_;  // the key is this run's own
  // A scratch copy to read into. Its overlay builds its objects on the first apply, which isn't
  // called here, so nothing is drawn.
  Impl next(impl_->engine, *this);
  bool init = false;
  std::vector<uint64_t> rnd;
  auto readView = [&](const char* key, Impl::View& v) {
    const std::string where = std::string("ads.") + key + ".";
    auto it = j.find(key);
    // The comma operator sets the error and then returns false; the same form is used further
    // down.
    if (it == j.end() || !it->is_object()) return error = "ads." + std::string(key) + " is missing", false;
    const json& o = *it;
    return take(o, "unit", v.unit, error, where) && take(o, "created", v.created, error, where) &&
           take(o, "shown", v.shown, error, where) && take(o, "filled", v.filled, error, where) &&
           take(o, "loading", v.loading, error, where) && take(o, "creative", v.creative, error, where) &&
           take(o, "refreshAt", v.refreshAt, error, where);
  };
  auto readSlot = [&](const char* key, Impl::Slot& s) {
    const std::string where = std::string("ads.") + key + ".";
    auto it = j.find(key);
    if (it == j.end() || !it->is_object()) return error = "ads." + std::string(key) + " is missing", false;
    const json& o = *it;
    return take(o, "unit", s.unit, error, where) && take(o, "loading", s.loading, error, where) &&
           take(o, "ready", s.ready, error, where) && take(o, "creative", s.creative, error, where);
  };
  auto cfg = j.find("config");
  if (cfg == j.end() || !cfg->is_object()) return error = "ads.config is missing", false;
  {
    const std::string w = "ads.config.";
    const json& o = *cfg;
    json units, fill;
    if (!take(o, "units", units, error, w) || !take(o, "fill", fill, error, w)) return false;
    for (int i = 0; i < kFormatCount; ++i) {
      const char* n = formatName(static_cast<AdFormat>(i));
      if (!take(units, n, c.units[i], error, w + "units.") || !take(fill, n, c.fill[i], error, w + "fill.")) return false;
    }
    if (!take(o, "latency", c.latency, error, w) || !take(o, "displayFail", c.displayFail, error, w) ||
        !take(o, "forcedLoads", c.forcedLoads, error, w) || !take(o, "forcedShows", c.forcedShows, error, w) ||
        !take(o, "seed", c.seed, error, w) || !take(o, "watchAuto", c.watchAuto, error, w) ||
        !take(o, "closeDelay", c.closeDelay, error, w) || !take(o, "rewardLength", c.rewardLength, error, w) ||
        !take(o, "bannerRefresh", c.bannerRefresh, error, w))
      return false;
  }
  const std::string w = "ads.";
  if (!take(j, "random", rnd, error, w) || !take(j, "now", next.now, error, w) || !take(j, "seq", next.seq, error, w) ||
      !take(j, "forcedLoad", next.forcedLoad, error, w) || !take(j, "forcedShow", next.forcedShow, error, w) ||
      !take(j, "initialized", init, error, w) || !readView("banner", next.banner) || !readView("mrec", next.mrec) ||
      !readSlot("interstitial", next.inter) || !readSlot("rewarded", next.reward))
    return false;
  if (rnd.size() != 2 || !next.rng.setState({rnd[0], rnd[1]})) return error = "ads.random is not a random state", false;
  // Equal to the size is allowed and means the list is used up: with two forced loads, 2 is
  // accepted and 3 is not.
  if (next.forcedLoad > c.forcedLoads.size() || next.forcedShow > c.forcedShows.size())
    return error = "ads.forcedLoad or forcedShow is past its list", false;
  json queue, sh;
  if (!take(j, "queue", queue, error, w) || !queue.is_array()) return error = "ads.queue is not a list", false;
  for (auto& q : queue) {
    Impl::Pending p{};
    int what = 0;
    const std::string qw = "ads.queue.";
    if (!q.is_object() || !take(q, "due", p.due, error, qw) || !take(q, "seq", p.seq, error, qw) ||
        !take(q, "what", what, error, qw) || !formatOf(q, "format", p.format, error, qw) ||
        !take(q, "unit", p.unit, error, qw) || !take(q, "code", p.code, error, qw))
      return error.empty() ? (error = "ads.queue: an entry is not an object", false) : false;
    // Checked before the cast, so fire's switch meets only answers it has a case for.
    if (what < 0 || what > static_cast<int>(Impl::Answer::Clicked)) return error = "ads.queue.what is out of range", false;
    p.what = static_cast<Impl::Answer>(what);
    next.queue.push_back(std::move(p));
  }
  if (!take(j, "showing", sh, error, w) || !sh.is_object()) return error.empty() ? (error = "ads.showing is missing", false) : false;
  {
    const std::string sw = "ads.showing.";
    Impl::Showing& s = next.showing;
    if (!take(sh, "active", s.active, error, sw) || !formatOf(sh, "format", s.format, error, sw) ||
        !take(sh, "unit", s.unit, error, sw) || !take(sh, "creative", s.creative, error, sw) ||
        !take(sh, "started", s.started, error, sw) || !take(sh, "paid", s.paid, error, sw) ||
        !take(sh, "closing", s.closing, error, sw))
      return false;
  }
  // The overlay uses these numbers as indexes into its creatives, so they are brought into range
  // instead of refused: 7 becomes 2 and -1 becomes 0.
  for (auto* v : {&next.banner, &next.mrec}) v->creative = std::clamp(v->creative, 0, kCreativeCount - 1);
  for (auto* v : {&next.inter, &next.reward}) v->creative = std::clamp(v->creative, 0, kCreativeCount - 1);
  next.showing.creative = std::clamp(next.showing.creative, 0, kCreativeCount - 1);
  config_ = std::move(c);
  // Copied field by field, so the live Impl keeps its overlay, with the objects already built and
  // the handlers bound to it. New state must be added to this list as well.
  Impl& m = *impl_;
  m.rng = next.rng;
  m.now = next.now;
  m.seq = next.seq;
  m.forcedLoad = next.forcedLoad;
  m.forcedShow = next.forcedShow;
  m.queue = std::move(next.queue);
  m.banner = next.banner;
  m.mrec = next.mrec;
  m.inter = next.inter;
  m.reward = next.reward;
  m.showing = next.showing;
  initialized_ = init;
  return true;
}

void AdSdk::setSdkKey(std::string key) {
  // A malformed key is still stored; the warning describes the expected form without printing the
  // key.
  if (!isValidSdkKey(key)) Log::warning("Ad SDK: the SDK key is not 86 characters of letters, digits, '-' and '_'");
  sdkKey_ = std::move(key);
}

// The initialized event comes from a later lateFrame, so listeners may still be added after this
// call.
void AdSdk::initialize() {
  if (held_) return;
  impl_->post(0, Impl::Answer::Initialized);
}

// The position is ignored: the overlay keeps the banner at the bottom centre. `shown` is left
// alone, so a first banner loads unseen until showBanner.
void AdSdk::createBanner(const std::string& unit, BannerPosition) {
  if (held_) return;
  traceCall("create-banner", AdFormat::Banner, unit);
  auto& v = impl_->banner;
  v.unit = unit;
  v.created = true;
  // Takes the previous ad off the screen until the new load is answered.
  v.filled = false;
  impl_->loadView(v);
}

void AdSdk::showBanner(const std::string& unit) {
  if (held_) return;
  traceCall("show-banner", AdFormat::Banner, unit);
  // A show before the create, or for another unit, has no effect. An unfilled banner appears by
  // itself once its load fills.
  if (impl_->banner.created && impl_->banner.unit == unit) impl_->banner.shown = true;
}

void AdSdk::hideBanner(const std::string& unit) {
  if (held_) return;
  traceCall("hide-banner", AdFormat::Banner, unit);
  // Just stops the drawing; a hidden banner goes on refreshing.
  if (impl_->banner.unit == unit) impl_->banner.shown = false;
}

// The position is ignored here too, the overlay centres the rectangle. It loads once per create,
// with no refresh.
void AdSdk::createMRec(const std::string& unit, MRecPosition) {
  if (held_) return;
  traceCall("create-mrec", AdFormat::MRec, unit);
  auto& v = impl_->mrec;
  v.unit = unit;
  v.created = true;
  v.shown = true;  // a new view shows until hidden
  v.filled = false;
  impl_->loadView(v);
}

void AdSdk::showMRec(const std::string& unit) {
  if (held_) return;
  traceCall("show-mrec", AdFormat::MRec, unit);
  if (impl_->mrec.created && impl_->mrec.unit == unit) impl_->mrec.shown = true;
}

void AdSdk::hideMRec(const std::string& unit) {
  if (held_) return;
  traceCall("hide-mrec", AdFormat::MRec, unit);
  if (impl_->mrec.unit == unit) impl_->mrec.shown = false;
}

void AdSdk::loadInterstitial(const std::string& unit) {
  if (held_) return;
  traceCall("load", AdFormat::Interstitial, unit);
  impl_->load(AdFormat::Interstitial, unit);
}

// True for the unit that was loaded last, and just until it is shown. While held the answer is
// false and no call is traced.
bool AdSdk::isInterstitialReady(const std::string& unit) {
  if (held_) return false;
  bool r = impl_->inter.ready && impl_->inter.unit == unit;
  traceCall("is-ready", AdFormat::Interstitial, unit, {{"ready", r}});
  return r;
}

void AdSdk::showInterstitial(const std::string& unit) {
  if (held_) return;
  traceCall("show", AdFormat::Interstitial, unit);
  impl_->show(AdFormat::Interstitial, unit);
}

void AdSdk::loadRewarded(const std::string& unit) {
  if (held_) return;
  traceCall("load", AdFormat::Rewarded, unit);
  impl_->load(AdFormat::Rewarded, unit);
}

bool AdSdk::isRewardedReady(const std::string& unit) {
  if (held_) return false;
  bool r = impl_->reward.ready && impl_->reward.unit == unit;
  traceCall("is-ready", AdFormat::Rewarded, unit, {{"ready", r}});
  return r;
}

// The reward doesn't come from this call: tickShowing posts it once the ad has run for
// rewardLength.
void AdSdk::showRewarded(const std::string& unit) {
  if (held_) return;
  traceCall("show", AdFormat::Rewarded, unit);
  impl_->show(AdFormat::Rewarded, unit);
}

// Answers from the network's state, not from the drawn objects, so a change counts before the next
// frame draws it.
bool AdSdk::viewVisible(AdFormat f) const {
  auto s = impl_->overlayState();
  return f == AdFormat::Banner ? s.banner : f == AdFormat::MRec ? s.mrec : (s.fullScreen && s.fullFormat == f);
}

// Still true between a close and the delivery of `hidden`.
bool AdSdk::fullScreenShowing() const { return impl_->showing.active; }

void AdSdk::closeFullScreen() {
  // Counts as a press by the user, so an interstitial younger than closeDelay stays up.
  if (!held_) impl_->close(true);
}

void AdSdk::clickAd(AdFormat f) {
  if (held_) return;
  Impl& m = *impl_;
  if (f == AdFormat::Interstitial || f == AdFormat::Rewarded) {
    if (!m.showing.active || m.showing.format != f) return;
    // The unit comes from the ad on screen, not from the slot, which may already be loading
    // another unit.
    m.post(0, Impl::Answer::Clicked, f, m.showing.unit);
    return;
  }
  Impl::View& v = m.view(f);
  if (!viewVisible(f)) return;
  m.post(0, Impl::Answer::Clicked, f, v.unit);
}

// Runs once a frame, and its order matters: clock, refresh and timed parts, delivery, drawing.
// While held, the ads are taken off the screen and the queue waits; afterwards the clock goes on
// from where it stopped, so the held time counts toward no delay.
void AdSdk::lateFrame(Engine& engine) {
  Impl& m = *impl_;
  if (held_) {
    m.overlay.apply(engine, OverlayState{});
    return;
  }
  // Unscaled time, so ads keep running when the game slows or pauses its own time.
  m.now += engine.time().unscaledDelta();
  if (m.banner.created && !m.banner.loading && m.banner.refreshAt >= 0 && m.now >= m.banner.refreshAt)
    m.loadView(m.banner);  // a refresh; the answer comes after the load latency
  // Before the delivery, so a reward or close posted here with no delay goes out in this same
  // frame.
  m.tickShowing();
  // Deliver what is due, oldest first; events raised meanwhile wait for the next frame.
  std::stable_sort(m.queue.begin(), m.queue.end(),
                   [](const Impl::Pending& a, const Impl::Pending& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  // Moved out of the queue before the first event: a listener may call the SDK and append to the
  // queue, which could move its elements during the loop.
  std::vector<Impl::Pending> due;
  // The clock is a sum of frame times and carries rounding errors; the small margin lets an answer
  // due at 1 go out at 0.9999999999 instead of a frame later.
  auto it = std::find_if(m.queue.begin(), m.queue.end(), [&](const Impl::Pending& p) { return p.due > m.now + 1e-9; });
  due.assign(std::make_move_iterator(m.queue.begin()), std::make_move_iterator(it));
  m.queue.erase(m.queue.begin(), it);
  for (auto& p : due) m.fire(p);
  // Drawn after the events, so what listeners showed or hid appears in this frame.
  m.overlay.apply(engine, m.overlayState());
}

}  // namespace eng::ads
