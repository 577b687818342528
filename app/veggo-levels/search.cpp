#include "app/veggo-levels/search.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_body.h"
#include "engine/platform/headless/runner.h"
#include "engine/ui/widgets.h"
#include "game/GameSetup.h"
#include "game/character/BottleControl.h"
#include "game/world/RoomDef.h"
#include "game/world/WorldControl.h"

namespace veggo::levels {
namespace {

std::filesystem::path g_content;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- shared memory

template <class T>
T* sharedNew(size_t n = 1) {
  void* p = mmap(nullptr, sizeof(T) * n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<T*>(p);  // zero-filled: every T here is plain data
}
template <class T>
void sharedDelete(T* p, size_t n = 1) {
  if (p) munmap(p, sizeof(T) * n);
}

void copyText(char* dst, size_t cap, const std::string& s) {
  size_t n = std::min(cap - 1, s.size());
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

constexpr size_t kVisitedSlots = size_t(1) << 20;
constexpr int kSharedTaps = 1024;

struct SharedTap {
  int64_t frame;
  char button[32];
};

// One solve: counters, the visited table and the winning schedule, seen by every process of it.
struct Shared {
  int nodes, segments, failedSegments;
  int solved;  // 0 open, 2 written
  int lock;    // guards the schedule while it is written
  int rank;    // candidate order of the written schedule: a lower one replaces it
  int aborted;
  int lostProcess;  // a game copy could not be started or died: the search cannot be trusted
  int finishByVolume;
  int tapCount;
  double deadline;
  int maxNodes;
  char why[256];
  SharedTap taps[kSharedTaps];
  uint64_t visited[kVisitedSlots];
};

int bump(int& counter) { return __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED); }

// fork() for every game copy: a copy ends with the process that made it, so a killed tool
// leaves nothing running.
pid_t forkChild() {
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);  // the parent went before the signal was armed
  }
  return pid;
}

// Idle cores, shared by every process of one tool run. A solve always has one core of its own;
// it takes more from here only when nothing else waits for them.
int* g_slots = nullptr;

bool borrowSlot() {
  if (!g_slots) return false;
  int v = __atomic_load_n(g_slots, __ATOMIC_ACQUIRE);
  while (v > 0)
    if (__atomic_compare_exchange_n(g_slots, &v, v - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return true;
  return false;
}

void returnSlot() {
  if (g_slots) __atomic_add_fetch(g_slots, 1, __ATOMIC_ACQ_REL);
}

// True when the key was new.
bool visit(Shared& sh, uint64_t key) {
  if (key == 0) key = 1;
  size_t i = key & (kVisitedSlots - 1);
  for (size_t probe = 0; probe < 64; ++probe, i = (i + 1) & (kVisitedSlots - 1)) {
    uint64_t expected = 0;
    if (__atomic_compare_exchange_n(&sh.visited[i], &expected, key, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      return true;
    if (expected == key) return false;
  }
  return true;  // table crowded here: treat as new rather than prune wrongly
}

bool solvedYet(const Shared& sh) { return __atomic_load_n(&sh.solved, __ATOMIC_ACQUIRE) != 0; }

// Side by side candidates may win in any order; the one a single job would take first (the
// lowest candidate index) is kept, so the schedule does not depend on timing or jobs.
// True when a win of the given rank can no longer be the one kept.
bool beaten(const Shared& sh, int rank) {
  return solvedYet(sh) && __atomic_load_n(&sh.rank, __ATOMIC_ACQUIRE) < rank;
}

// ---------------------------------------------------------------- the game run

struct Flags {
  bool finish = false, fail = false, complete = false;
} g_flags;

void installTraceSink() {
  eng::Trace::setSink([](const std::string& type, nlohmann::json f) {
    if (type == "finish") {
      g_flags.finish = true;
    } else if (type == "fail") {
      g_flags.fail = true;
    } else if (type == "screen") {
      auto root = f.find("root");
      auto shown = f.find("shown");
      if (root != f.end() && shown != f.end() && *root == "levelComplete" && *shown == true) g_flags.complete = true;
    }
  }, {"finish", "fail", "screen"});  // only these: the per-step records cost a tenth of a game frame
}

struct Sim {
  veggo::Game game;
  eng::Engine* e = nullptr;
  int64_t frame = 0;
  std::vector<Tap> taps;
  eng::Ref<eng::Object> finish;
  eng::Vec2 finishHalf{0.5f, 2.f};
  bool useVolume = false;
};

// A game is made once in each process that plays and is never torn down: the process ends with
// _exit once its result is written, and a teardown would only free (and so write, copying it
// from the process it was forked from) every page of the game's heap first.
Sim* makeSim(const Target& t) {
  if (t.levelList) eng::overrideTextResource("VeggoStageId", *t.levelList);
  installTraceSink();
  GameSetup setup;
  setup.contentDir = g_content;
  setup.seed = 1;
  auto sim = std::make_unique<Sim>();
  sim->game = makeGame(std::move(setup));
  sim->e = sim->game.engine.get();
  // Nothing reads draw lists here: frames skip the drawing point, as headless runs do.
  sim->e->setDrawing(false);
  eng::Settings::of(*sim->e).setInt("currentlevel", t.level);
  if (!sim->e->loadSceneNow("Start")) return nullptr;
  return sim.release();
}

bool canTap(eng::Engine& e, std::string_view name) {
  for (auto* w : e.findComponents<eng::Interactive>())
    if (w->object().name() == name && w->isActiveAndEnabled() && w->isInteractable()) return true;
  return false;
}

void step(Sim& s, const char* tap = nullptr) {
  if (tap) {
    s.e->input().queueTap(tap);
    s.taps.push_back({s.frame, tap});
  }
  s.e->frame(eng::headless::kFrameTime);
  ++s.frame;
}

BottleControl* bottle() { return BottleControl::Instance.get(); }

enum class Outcome { None, Win, WinByVolume, Fail };

Outcome outcome(const Sim& s) {
  if (g_flags.finish || g_flags.complete) return Outcome::Win;
  BottleControl* b = bottle();
  if (g_flags.fail || !b || b->getNoJumpFlag()) return Outcome::Fail;
  if (s.useVolume && s.finish) {
    eng::Vec3 p = b->transform().position();
    eng::Vec3 f = s.finish->transform().position();
    if (std::fabs(p.x - f.x) <= s.finishHalf.x && std::fabs(p.y - f.y) <= s.finishHalf.y) return Outcome::WinByVolume;
  }
  return Outcome::None;
}

float speed(BottleControl* b) {
  if (!b || !b->body) return 0;
  eng::Vec3 v = b->body->velocity();
  return std::sqrt(v.x * v.x + v.y * v.y);
}

bool calm(BottleControl* b) { return b && !b->isInAir && speed(b) < 0.15f; }

// The finish object sits in one of the placed rooms; without a finish component on it (an
// unfinished content build) entering its volume counts as the win.
void findFinish(Sim& s, const std::string& finishName) {
  WorldControl* wc = WorldControl::Instance.get();
  if (!wc || finishName.empty()) return;
  std::vector<eng::Object*> stack;
  for (auto& r : wc->Rooms)
    if (r) stack.push_back(&r->object());
  while (!stack.empty() && !s.finish) {
    eng::Object* o = stack.back();
    stack.pop_back();
    if (o->name() == finishName && o->parent()) {
      s.finish = o;
      break;
    }
    for (auto* c : o->children()) stack.push_back(c);
  }
  if (!s.finish) return;
  std::vector<eng::Component*> comps;
  s.finish->getComponentsInChildren<eng::Component>(comps, true);
  bool hasLogic = false;
  for (auto* c : comps)
    if (c->type() && c->type()->name.find("Finish") != std::string::npos) hasLogic = true;
  s.useVolume = !hasLogic;
  if (auto* box = s.finish->getComponent<eng::BoxCollider>()) {
    eng::Vec3 sc = s.finish->transform().lossyScale();
    s.finishHalf = {std::fabs(box->size.x * sc.x) / 2, std::fabs(box->size.y * sc.y) / 2};
  }
}

// ---------------------------------------------------------------- one kick sequence

// Kick sequences tried at a decision point, in rounds: an immediate kick first, then later ones
// (a wait lets movers come round and launchers throw). Every air kick timing is tried in each
// round: trying a few first saves a tenth of the search but skips rides the levels are built for.
struct Round {
  int wait;
  std::vector<int> airs;  // frames after the ground kick; -1: no air kick
};
const std::vector<int> kAirs = {-1, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 56};
const std::vector<Round> kRounds = {{0, kAirs}, {20, kAirs}, {50, kAirs}};
constexpr int kSegmentFrames = 720;

struct Candidate {
  int wait = 0;
  int air = -1;  // frames after the ground kick, -1 none
};

enum class SegKind : int { Invalid = 0, Settled, Fail, Win, Stuck };

struct SegResult {
  SegKind kind;
  int byVolume;
  float x, y;
  int64_t frame;
  uint64_t key;
  int counted;  // a simulated kick sequence, for the search statistics
};

uint64_t stateKey(const Sim& s, BottleControl* b) {
  eng::Vec3 p = b->transform().position();
  auto q = [](float v, float cell) { return static_cast<int64_t>(std::floor(v / cell)); };
  int64_t parts[] = {q(p.x, 0.1f), q(p.y, 0.1f), q(b->NormBodyAngle(), 15.f), s.frame / 30};
  uint64_t h = 1469598103934665603ull;
  for (int64_t v : parts) {
    h ^= static_cast<uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  }
  return h;
}

SegResult finishSeg(Sim& s, SegKind k, Outcome o = Outcome::None) {
  SegResult r{};
  r.kind = k;
  r.byVolume = o == Outcome::WinByVolume;
  BottleControl* b = bottle();
  if (b) {
    eng::Vec3 p = b->transform().position();
    r.x = p.x;
    r.y = p.y;
    if (k == SegKind::Settled) r.key = stateKey(s, b);
  }
  r.frame = s.frame;
  return r;
}

std::optional<SegResult> ended(Sim& s, Outcome o) {
  if (o == Outcome::Fail) return finishSeg(s, SegKind::Fail);
  if (o != Outcome::None) return finishSeg(s, SegKind::Win, o);
  return std::nullopt;
}

// The flight after a ground kick, resumable frame by frame.
struct Flight {
  int64_t kickFrame = 0;
  int air = -1;  // frames after the ground kick for the air kick, -1 none
  int calmFrames = 0, groundFrames = 0;
};

// One frame of a flight: a result when the segment ends with it.
std::optional<SegResult> flyStep(Sim& s, Flight& f) {
  BottleControl* b = bottle();
  const char* tap = nullptr;
  if (f.air >= 0 && s.frame - f.kickFrame == f.air) {
    // Landed already: the tap would be a ground kick, which another candidate covers.
    if (!b->isInAir || b->count != 0 || !canTap(*s.e, "KickButton")) return finishSeg(s, SegKind::Invalid);
    tap = "KickButton";
  }
  step(s, tap);
  if (auto r = ended(s, outcome(s))) return r;
  b = bottle();
  bool airPending = f.air >= 0 && s.frame - f.kickFrame <= f.air;
  if (airPending) return std::nullopt;
  f.groundFrames = b->isInAir ? 0 : f.groundFrames + 1;
  f.calmFrames = calm(b) ? f.calmFrames + 1 : 0;
  if ((f.calmFrames >= 3 || f.groundFrames >= 40) && canTap(*s.e, "KickButton")) return finishSeg(s, SegKind::Settled);
  return std::nullopt;
}

SegResult fly(Sim& s, Flight& f, int fromFrame) {
  for (int i = fromFrame; i < kSegmentFrames; ++i)
    if (auto r = flyStep(s, f)) return *r;
  return finishSeg(s, SegKind::Stuck);
}

// Plays the wait and the ground kick; a result when the segment ends before the flight.
std::optional<SegResult> waitAndKick(Sim& s, int wait, int64_t& kickFrame) {
  for (int i = 0; i < wait; ++i) {
    step(s);
    if (auto r = ended(s, outcome(s))) return r;
  }
  if (!canTap(*s.e, "KickButton")) return finishSeg(s, SegKind::Invalid);
  kickFrame = s.frame;
  step(s, "KickButton");
  return ended(s, outcome(s));
}

// Plays a wait, a ground kick and maybe an air kick, up to the next calm landing or the end.
SegResult playSegment(Sim& s, Candidate c) {
  int64_t kickFrame = 0;
  if (auto r = waitAndKick(s, c.wait, kickFrame)) return *r;
  Flight f{kickFrame, c.air};
  return fly(s, f, 0);
}

void writeSolution(Sim& s, Shared& sh, bool byVolume, int rank) {
  int expected = 0;
  while (!__atomic_compare_exchange_n(&sh.lock, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    expected = 0;
    sched_yield();
  }
  if (solvedYet(sh) && sh.rank <= rank) {
    __atomic_store_n(&sh.lock, 0, __ATOMIC_RELEASE);
    return;
  }
  int n = static_cast<int>(std::min<size_t>(s.taps.size(), kSharedTaps));
  for (int i = 0; i < n; ++i) {
    sh.taps[i].frame = s.taps[i].frame;
    copyText(sh.taps[i].button, sizeof sh.taps[i].button, s.taps[i].button);
  }
  sh.tapCount = n;
  sh.finishByVolume = byVolume;
  __atomic_store_n(&sh.rank, rank, __ATOMIC_RELEASE);
  __atomic_store_n(&sh.solved, 2, __ATOMIC_RELEASE);
  __atomic_store_n(&sh.lock, 0, __ATOMIC_RELEASE);
}

int kickCount(const Sim& s) {
  int n = 0;
  for (auto& t : s.taps) n += t.button == "KickButton";
  return n;
}

// ---------------------------------------------------------------- the search

enum ExpandResult { kSolved = 0, kExhausted = 1, kAborted = 2 };

constexpr int kBeam = 5;

int expand(Sim& s, Shared& sh, const Limits& lim, float here);

// The statistics are added up by the decision point once every result is in, so they count
// the same sequences whatever ran side by side.
void record(Sim& s, Shared& sh, const SegResult& r, SegResult& out, int rank) {
  if (r.kind == SegKind::Win) writeSolution(s, sh, r.byVolume, rank);
  out = r;
  out.counted = 1;
}

void loseProcess(Shared& sh) { __atomic_store_n(&sh.lostProcess, 1, __ATOMIC_RELEASE); }

// ---------------------------------------------------------------- held candidates
//
// A candidate's process, once it has its result, waits for a word from the decision point: end,
// or go on searching from its landing. So the best candidate needs no replay.

constexpr int kMaxCands = 16;
enum Command : int { kNoWord = 0, kEnd = 1, kGoOn = 2 };

struct Held {
  int done[kMaxCands];  // the candidate has its result
  int cmd[kMaxCands];   // the word for it
  int waiting[kMaxCands];  // its process is alive and waiting for the word
};

long futex(int* addr, int op, int val) { return syscall(SYS_futex, addr, op, val, nullptr, nullptr, 0); }

void setAndWake(int* addr, int value) {
  __atomic_store_n(addr, value, __ATOMIC_RELEASE);
  futex(addr, FUTEX_WAKE, INT32_MAX);
}

constexpr int kNobodyWent = 100;  // trunk exit code when no candidate went on


// Simulates every candidate of one wait. They share the wait, the ground kick and the flight up
// to their air kick, so one trunk plays that once and forks each candidate off at its air kick:
// one at a time on the solve's own core, side by side on cores borrowed while they are idle.
// Runs in the trunk process; writes one byte to `ready` when every result is in, then waits for
// the candidates and exits with the search result of the one told to go on.
[[noreturn]] void trunk(Sim& s, Shared& sh, const Limits& lim, const std::vector<Candidate>& cands, SegResult* out,
                        Held& held, int ready) {
  std::vector<std::pair<size_t, pid_t>> kids;
  std::vector<bool> reaped;  // by kids' index: ended and waited for already
  // Waits for the result of kids[j]; a process that ended without one makes the search lost.
  auto awaitResult = [&](size_t j) {
    auto [k, pid] = kids[j];
    while (!__atomic_load_n(&held.done[k], __ATOMIC_ACQUIRE)) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        reaped[j] = true;
        // A copy with nothing to go on with ends as soon as its result is in.
        if (!__atomic_load_n(&held.done[k], __ATOMIC_ACQUIRE) || !WIFEXITED(st)) loseProcess(sh);
        return;
      }
      timespec ts{0, 20'000'000};
      syscall(SYS_futex, &held.done[k], FUTEX_WAIT, 0, &ts, nullptr, 0);
    }
  };
  auto finish = [&]() {
    for (size_t j = 0; j < kids.size(); ++j)
      if (!reaped[j]) awaitResult(j);
    char byte = 1;
    ssize_t w = write(ready, &byte, 1);
    (void)w;
    close(ready);
    int code = kNobodyWent;
    for (size_t j = 0; j < kids.size(); ++j) {
      if (reaped[j]) continue;
      int st = 0;
      waitpid(kids[j].second, &st, 0);
      if (!WIFEXITED(st)) loseProcess(sh);
      if (WIFEXITED(st) && WEXITSTATUS(st) != kNobodyWent) code = WEXITSTATUS(st);
    }
    _exit(code);
  };
  std::vector<bool> open(cands.size(), true);
  auto endAll = [&](const SegResult& r) {
    for (size_t i = 0; i < cands.size(); ++i)
      if (open[i]) {
        record(s, sh, r, out[i], static_cast<int>(i));
        open[i] = false;
      }
    finish();
  };
  int64_t kickFrame = 0;
  if (auto r = waitAndKick(s, cands.empty() ? 0 : cands[0].wait, kickFrame)) endAll(*r);
  int lastAir = -1;
  size_t own = cands.size();
  for (size_t i = 0; i < cands.size(); ++i) {
    lastAir = std::max(lastAir, cands[i].air);
    if (cands[i].air < 0) own = i;
  }
  Flight mine{kickFrame, -1};
  std::optional<SegResult> mineDone;
  for (int i = 0; i < kSegmentFrames; ++i) {
    const int64_t rel = s.frame - kickFrame;
    for (size_t k = 0; k < cands.size(); ++k) {
      if (!open[k] || cands[k].air != rel || beaten(sh, static_cast<int>(k))) continue;
      open[k] = false;
      // Landed already (the tap would be a ground kick, which another candidate covers): the
      // copy would end at once on what the trunk sees now, so it is not made.
      if (BottleControl* b = bottle(); b && (!b->isInAir || b->count != 0 || !canTap(*s.e, "KickButton"))) {
        record(s, sh, finishSeg(s, SegKind::Invalid), out[k], static_cast<int>(k));
        held.done[k] = 1;
        continue;
      }
      const bool extra = borrowSlot();
      std::fflush(stdout);
      pid_t pid = forkChild();
      if (pid == 0) {
        close(ready);
        Flight f{kickFrame, cands[k].air};
        SegResult r = fly(s, f, i);
        record(s, sh, r, out[k], static_cast<int>(k));
        if (extra) returnSlot();
        // Only a copy standing in a landing can be told to go on; the others end now, so the
        // trunk's next writes find pages no copy shares any more.
        if (r.kind != SegKind::Settled) {
          setAndWake(&held.done[k], 1);
          _exit(kNobodyWent);
        }
        __atomic_store_n(&held.waiting[k], 1, __ATOMIC_RELEASE);
        setAndWake(&held.done[k], 1);
        // Waits for the word; a trunk that went away (the tool was killed) ends the wait too.
        const pid_t parent = getppid();
        while (__atomic_load_n(&held.cmd[k], __ATOMIC_ACQUIRE) == kNoWord) {
          if (getppid() != parent) _exit(kNobodyWent);
          timespec ts{0, 200'000'000};
          syscall(SYS_futex, &held.cmd[k], FUTEX_WAIT, kNoWord, &ts, nullptr, 0);
        }
        if (held.cmd[k] == kGoOn && r.kind == SegKind::Settled) _exit(expand(s, sh, lim, r.x));
        _exit(kNobodyWent);
      }
      if (pid < 0) {
        if (extra) returnSlot();
        loseProcess(sh);
        out[k] = {};
        held.done[k] = 1;
        continue;
      }
      kids.push_back({k, pid});
      reaped.push_back(false);
      // Without a borrowed core the trunk lends its own and waits.
      if (!extra) awaitResult(kids.size() - 1);
    }
    if (mineDone && rel >= lastAir) break;
    // Stop early only when every candidate still to play comes after the win already kept.
    if (solvedYet(sh)) {
      bool useful = !mineDone && own < cands.size() && !beaten(sh, static_cast<int>(own));
      for (size_t k = 0; k < cands.size() && !useful; ++k)
        useful = open[k] && k != own && !beaten(sh, static_cast<int>(k));
      if (!useful) break;
    }
    if (!mineDone) {
      if (auto r = flyStep(s, mine)) {
        mineDone = r;
        if (own < cands.size()) {
          record(s, sh, *r, out[own], static_cast<int>(own));
          open[own] = false;
          held.done[own] = 1;
        }
        // The game ended: every candidate still to fork would have ended the same way first.
        if (r->kind == SegKind::Fail || r->kind == SegKind::Win) endAll(*r);
      }
    } else {
      step(s);
      if (auto r = ended(s, outcome(s))) endAll(*r);
    }
  }
  if (!mineDone && own < cands.size() && open[own]) {
    record(s, sh, finishSeg(s, SegKind::Stuck), out[own], static_cast<int>(own));
    open[own] = false;
  }
  for (size_t k = 0; k < cands.size(); ++k)
    if (open[k]) {
      out[k] = finishSeg(s, SegKind::Invalid);
      open[k] = false;
    }
  finish();
  _exit(kNobodyWent);  // not reached: finish ends the process
}

int expand(Sim& s, Shared& sh, const Limits& lim, float here) {
  if (solvedYet(sh)) return kSolved;
  if (bump(sh.nodes) > sh.maxNodes || now() > sh.deadline) {
    __atomic_store_n(&sh.aborted, 1, __ATOMIC_RELAXED);
    return kAborted;
  }
  if (kickCount(s) >= lim.maxTaps) return kExhausted;
  bool aborted = false;
  for (const Round& round : kRounds) {
    std::vector<Candidate> cands;
    for (int a : round.airs) cands.push_back({round.wait, a});
    SegResult* res = sharedNew<SegResult>(cands.size());
    Held* held = sharedNew<Held>();
    int fds[2];
    if (!res || !held || cands.size() > kMaxCands || pipe(fds) != 0) {
      sharedDelete(res, cands.size());
      sharedDelete(held);
      return kAborted;
    }
    std::fflush(stdout);
    pid_t t = forkChild();
    if (t == 0) {
      close(fds[0]);
      trunk(s, sh, lim, cands, res, *held, fds[1]);
    }
    close(fds[1]);
    if (t > 0) {
      char byte;
      ssize_t r = read(fds[0], &byte, 1);
      (void)r;
    }
    close(fds[0]);
    // Every result is in: a win kept now is final for this round, so the sequences counted are
    // those up to it in candidate order, as a single job plays them.
    const int keptRank = solvedYet(sh) ? __atomic_load_n(&sh.rank, __ATOMIC_ACQUIRE) : INT_MAX;
    for (size_t k = 0; t > 0 && k < cands.size() && static_cast<int>(k) <= keptRank; ++k) {
      if (!res[k].counted) continue;
      bump(sh.segments);
      if (res[k].kind == SegKind::Fail) bump(sh.failedSegments);
    }
    std::vector<size_t> chosen;
    if (t > 0 && !solvedYet(sh) && !__atomic_load_n(&sh.lostProcess, __ATOMIC_ACQUIRE)) {
      std::vector<size_t> order;
      for (size_t i = 0; i < cands.size(); ++i)
        if (res[i].kind == SegKind::Settled && res[i].x > here - 2.f) order.push_back(i);
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (res[a].x != res[b].x) return res[a].x > res[b].x;
        return res[a].frame < res[b].frame;
      });
      for (size_t i : order)
        if (chosen.size() < kBeam && visit(sh, res[i].key)) chosen.push_back(i);
    }
    // The best candidate's process searches on from where it stands; the others end.
    const bool goes = !chosen.empty() && __atomic_load_n(&held->waiting[chosen[0]], __ATOMIC_ACQUIRE);
    for (size_t k = 0; k < cands.size(); ++k) setAndWake(&held->cmd[k], goes && k == chosen[0] ? kGoOn : kEnd);
    int firstRc = kExhausted;
    if (t > 0) {
      int st = 0;
      waitpid(t, &st, 0);
      if (!WIFEXITED(st)) loseProcess(sh);
      if (WIFEXITED(st) && WEXITSTATUS(st) != kNobodyWent) firstRc = WEXITSTATUS(st);
    }
    std::vector<SegResult> picked;
    std::vector<Candidate> pickedCands;
    for (size_t i : chosen) {
      picked.push_back(res[i]);
      pickedCands.push_back(cands[i]);
    }
    sharedDelete(res, cands.size());
    sharedDelete(held);
    if (t < 0) loseProcess(sh);
    if (__atomic_load_n(&sh.lostProcess, __ATOMIC_ACQUIRE)) {
      __atomic_store_n(&sh.aborted, 1, __ATOMIC_RELAXED);
      return kAborted;
    }
    if (solvedYet(sh)) return kSolved;

    for (size_t k = 0; k < picked.size(); ++k) {
      int rc = firstRc;
      if (k > 0 || !goes) {
        pid_t pid = forkChild();
        if (pid == 0) {
          // Replays the candidate to stand in its landing state, then searches on from there.
          SegResult r = playSegment(s, pickedCands[k]);
          if (r.kind != SegKind::Settled) _exit(kExhausted);
          _exit(expand(s, sh, lim, r.x));
        }
        if (pid < 0) {
          loseProcess(sh);
          return kAborted;
        }
        int st = 0;
        waitpid(pid, &st, 0);
        if (!WIFEXITED(st)) loseProcess(sh);
        rc = WIFEXITED(st) ? WEXITSTATUS(st) : kAborted;
      }
      if (solvedYet(sh)) return kSolved;
      if (rc == kAborted) aborted = true;
      if (aborted) return kAborted;
    }
  }
  return aborted ? kAborted : kExhausted;
}

// Runs fn in a forked child; false when the child did not end normally.
template <class F>
bool inChild(F fn, std::string* why) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = forkChild();
  if (pid == 0) {
    fn();
    _exit(0);
  }
  if (pid < 0) {
    if (why) *why = "cannot start a game process";
    return false;
  }
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFSIGNALED(st)) {
    if (why) *why = "the game process died of signal " + std::to_string(WTERMSIG(st));
    return false;
  }
  return true;
}

struct ProbeOut {
  int ok;
  int handMade, templates, records;
  char finishName[128];
  char why[256];
};

// The finish template's root name, learned from a throw-away copy of the game so the run being
// searched never builds anything the player's run would not.
std::string finishNameOf(Sim& s) {
  auto* out = sharedNew<ProbeOut>();
  if (!out) return {};
  inChild(
      [&] {
        WorldControl* wc = WorldControl::Instance.get();
        if (!wc || !wc->finishTemplate) return;
        eng::Object* o = wc->finishTemplate.tpl->build(*s.e, nullptr);
        if (o) copyText(out->finishName, sizeof out->finishName, o->name());
      },
      nullptr);
  std::string name = out->finishName;
  sharedDelete(out);
  return name;
}

std::string startup(Sim& s) {
  for (int i = 0; i < 600 && !canTap(*s.e, "MenuButton"); ++i) step(s);
  if (!canTap(*s.e, "MenuButton")) return "MenuButton never became tappable";
  if (!WorldControl::Instance) return "the Main scene has no WorldControl";
  if (!bottle()) return "the Main scene has no character";
  step(s, "MenuButton");
  int calmFrames = 0;
  for (int i = 0; i < 1200; ++i) {
    Outcome o = outcome(s);
    if (o == Outcome::Fail) return "the character failed before the first kick";
    calmFrames = calm(bottle()) && canTap(*s.e, "KickButton") ? calmFrames + 1 : 0;
    if (calmFrames >= 3) return {};
    step(s);
  }
  return canTap(*s.e, "KickButton") ? "the character never came to rest at the start"
                                    : "KickButton never became tappable";
}

// A game of the target played to its first kick; none, with the reason in `why`, when it
// cannot get there.
Sim* startedSim(const Target& target, char* why, size_t cap) {
  auto sim = makeSim(target);
  if (!sim) {
    copyText(why, cap, "the Start scene could not be loaded");
    return nullptr;
  }
  std::string err = startup(*sim);
  if (!err.empty()) {
    copyText(why, cap, err);
    return nullptr;
  }
  return sim;
}

// ---------------------------------------------------------------- dead ends

constexpr int kDeadEndFrames = 180;  // 3 s
constexpr int kDeadEndPhases[] = {0, 90, 180};  // frames of play before the drops
constexpr float kHalfWidth = 0.35f, kHalfHeight = 0.9f;
constexpr float kSkin = 0.01f;       // built shapes are this much larger than drawn
constexpr float kKickDrift = 2.6f;  // sideways speed of a kick

struct Piece {
  std::string name;
  float x0, x1, y0, y1;
};

struct Spot {
  float x, y;
  std::string where;
  float vx = 0;  // at rest, or drifting right as a kick leaves the character
};

// Solid, active colliders of every placed room; the character is none of them.
std::vector<Piece> solidPieces(WorldControl& wc) {
  std::vector<Piece> out;
  for (auto& r : wc.Rooms) {
    if (!r) continue;
    std::vector<eng::Collider*> cols;
    r->object().getComponentsInChildren<eng::Collider>(cols);
    for (auto* c : cols) {
      if (c->isTrigger || !c->isActiveAndEnabled() || c->object().tag() == "Player") continue;
      eng::Vec2 lo, hi;
      c->bounds(lo, hi);
      if (hi.x <= lo.x && hi.y <= lo.y) continue;
      out.push_back({c->object().name(), lo.x, hi.x, lo.y, hi.y});
    }
  }
  return out;
}

bool samePieces(const std::vector<Piece>& a, const std::vector<Piece>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i].x0 - b[i].x0) > 1e-3f || std::fabs(a[i].x1 - b[i].x1) > 1e-3f ||
        std::fabs(a[i].y0 - b[i].y0) > 1e-3f || std::fabs(a[i].y1 - b[i].y1) > 1e-3f)
      return false;
  return true;
}

// Height from which the upright character falls freely at x: just above the highest piece under
// or across that column.
float dropHeight(const std::vector<Piece>& pieces, float x) {
  float top = 0;
  for (auto& p : pieces)
    if (p.x1 > x - kHalfWidth - 0.03f && p.x0 < x + kHalfWidth + 0.03f) top = std::max(top, p.y1);
  return top + kHalfHeight + 0.05f;
}

char* fmt(char* buf, size_t n, const char* f, double a, double b) {
  std::snprintf(buf, n, f, a, b);
  return buf;
}

// Drop spots of the room spanning [x0, x1]: inside every gap between side-by-side pieces (middle
// and flush against each side) and on both sides of every top edge.
std::vector<Spot> dropSpots(const std::vector<Piece>& pieces, float x0, float x1) {
  std::vector<Spot> spots;
  std::set<long> seen;
  auto add = [&](float x, std::string where) {
    if (x < x0 || x > x1) return;
    long key = std::lround(x * 100);
    if (!seen.insert(key).second) return;
    spots.push_back({x, dropHeight(pieces, x), std::move(where)});
  };
  for (auto& a : pieces) {
    if (a.name.find("Floor") != std::string::npos) continue;
    // The nearest piece to the right whose height range meets a's or lies below its top.
    const Piece* b = nullptr;
    for (auto& c : pieces) {
      if (&c == &a || c.name.find("Floor") != std::string::npos || c.x0 < a.x1 - 1e-4f) continue;
      if (!b || c.x0 < b->x0) b = &c;
    }
    if (b && b->x0 - a.x1 < 2.5f) {
      float g = b->x0 - a.x1;
      std::string between = "between " + a.name + " and " + b->name;
      add(a.x1 + g / 2, between);
      // Flush against either side: the character slides down that side and meets the other
      // side's top corner at its flattest.
      if (g > kHalfWidth) {
        add(a.x1 + kHalfWidth + 0.01f, between);
        add(b->x0 - kHalfWidth - 0.01f, between);
      }
    }
    for (float d : {-0.45f, -0.25f, 0.25f, 0.45f}) {
      add(a.x0 + d, "at the left edge of " + a.name);
      add(a.x1 + d, "at the right edge of " + a.name);
    }
  }
  std::sort(spots.begin(), spots.end(), [](const Spot& p, const Spot& q) { return p.x < q.x; });
  // Kicks always carry the character rightwards; one drifting that way meets the right-hand side
  // of a gap first and may slide down it without a landing.
  const size_t n = spots.size();
  for (size_t i = 0; i < n; ++i) {
    Spot moving = spots[i];
    moving.vx = kKickDrift;
    spots.push_back(moving);
  }
  return spots;
}

// A gap between two solid pieces side by side (their heights within the character's length of
// each other) that is neither clearly narrower nor clearly wider than the character: the capsule
// can jam in it with its round end on a corner too steep to count as a landing.
std::optional<std::string> wedgeGap(const std::vector<Piece>& pieces, float x0, float x1) {
  constexpr float kBandLo = 2 * kHalfWidth - 0.1f, kBandHi = 2 * kHalfWidth + 0.1f;
  const Piece* worstA = nullptr;
  const Piece* worstB = nullptr;
  for (auto& a : pieces) {
    if (a.name.find("Floor") != std::string::npos) continue;
    for (auto& b : pieces) {
      if (&a == &b || b.name.find("Floor") != std::string::npos) continue;
      float g = b.x0 - a.x1 + 2 * kSkin;
      if (g <= kBandLo + 1e-3f || g >= kBandHi - 1e-3f) continue;
      float mid = a.x1 + g / 2;
      if (mid < x0 || mid > x1) continue;
      float apart = std::max(a.y0, b.y0) - std::min(a.y1, b.y1);
      if (apart > 2 * kHalfHeight) continue;
      if (!worstA || mid < worstA->x1) {
        worstA = &a;
        worstB = &b;
      }
    }
  }
  if (!worstA) return std::nullopt;
  char buf[256];
  float g = worstB->x0 - worstA->x1 + 2 * kSkin;
  std::snprintf(buf, sizeof buf, "dead end: a gap of %.2f between %s and %s at (%.2f, %.2f), room-local x %.2f", g,
                worstA->name.c_str(), worstB->name.c_str(), worstA->x1 - kSkin + g / 2,
                std::min(worstA->y1, worstB->y1) - kSkin, worstA->x1 - kSkin + g / 2 - x0);
  return std::string(buf) + "; the character is 0.70 wide and can wedge in it";
}

struct SpotOut {
  int done, ok;
  float x, y;
  int loop;          // a ground kick from where it came to rest keeps coming back there
  float restX, restY;
};

constexpr int kLoopKicks = 3;         // returns to the same spot that make a loop
constexpr float kLoopDistance = 0.05f;
constexpr int kRestFrames = 720;      // a kick that has not come to rest by then ends the probe

// Plays until the character rests with the kick button ready; false on a finish, a miss or
// when it keeps moving.
bool comeToRest(Sim& s) {
  int calmFrames = 0;
  for (int f = 0; f < kRestFrames; ++f) {
    if (outcome(s) != Outcome::None) return false;
    calmFrames = calm(bottle()) && canTap(*s.e, "KickButton") ? calmFrames + 1 : 0;
    if (calmFrames >= 3) return true;
    step(s);
  }
  return false;
}

constexpr int kLoopChain = 12;  // ground kicks followed from one resting spot

// From a resting spot, ground kick after ground kick: true when the character comes back to rest
// within kLoopDistance of a spot it rested on kLoopKicks times, a loop a steady tapper never
// leaves; `at` is that spot. Resting somewhere new each time, or ending, is no loop.
bool kicksLoop(Sim& s, eng::Vec3 rest, eng::Vec3& at) {
  std::vector<std::pair<eng::Vec3, int>> spots{{rest, 0}};  // where it rested, and how often it came back
  for (int k = 0; k < kLoopChain; ++k) {
    step(s, "KickButton");
    if (!comeToRest(s)) return false;
    eng::Vec3 p = bottle()->transform().position();
    auto seen = std::find_if(spots.begin(), spots.end(), [&](const auto& sp) {
      return std::hypot(p.x - sp.first.x, p.y - sp.first.y) <= kLoopDistance;
    });
    if (seen == spots.end()) {
      spots.push_back({p, 0});
    } else if (++seen->second >= kLoopKicks) {
      at = seen->first;
      return true;
    }
  }
  return false;
}

}  // namespace

int defaultJobs() {
  // The cores this process may run on: under taskset or a container's cpuset the machine's
  // core count would start more copies than can run at once.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

DeadEndResult checkDeadEnds(const Target& target) {
  DeadEndResult res;
  double t0 = now();
  struct Out {
    int ran, ok, spots;
    char why[512];
  };
  auto* out = sharedNew<Out>();
  auto* spot = sharedNew<SpotOut>();
  if (!out || !spot) {
    sharedDelete(out);
    sharedDelete(spot);
    res.why = "out of memory";
    return res;
  }
  std::string why;
  bool ran = inChild(
      [&] {
        auto sim = startedSim(target, out->why, sizeof out->why);
        if (!sim) return;
        WorldControl* wc = WorldControl::Instance.get();
        if (wc->Rooms.size() < 2 || !wc->Rooms[1]) {
          copyText(out->why, sizeof out->why, "the level has no room");
          return;
        }
        RoomDef& room = *wc->Rooms[1];
        const float rx = room.object().transform().position().x;
        const float x0 = rx + room.StartPointLocalPos().x, x1 = room.EndPointPos().x;
        out->ran = 1;
        out->ok = 1;
        const int64_t start = sim->frame;
        std::vector<Piece> before;
        // Movers are checked where they stand at the start and at two later moments of play.
        for (int phase : kDeadEndPhases) {
        while (sim->frame < start + phase && outcome(*sim) == Outcome::None) step(*sim);
        if (outcome(*sim) != Outcome::None) break;
        const std::vector<Piece> pieces = solidPieces(*wc);
        if (phase > 0 && samePieces(pieces, before)) continue;
        before = pieces;
        char when[48] = "";
        if (phase > 0) std::snprintf(when, sizeof when, ", %.1f s into the level", phase * eng::headless::kFrameTime);
        const std::vector<Spot> spots = dropSpots(pieces, x0, x1);
        if (auto wedge = wedgeGap(pieces, x0, x1)) {
          copyText(out->why, sizeof out->why, *wedge + when);
          out->ok = 0;
          return;
        }
        for (const Spot& sp : spots) {
          ++out->spots;
          *spot = {};
          std::fflush(stdout);
          pid_t pid = forkChild();
          if (pid == 0) {
            BottleControl* b = bottle();
            b->transform().setPosition({sp.x, sp.y, 0});
            b->transform().setRotation(eng::Quat::identity());
            if (b->body) {
              b->body->setVelocity({sp.vx, 0, 0});
              b->body->setAngularVelocity(0);
            }
            b->isInAir = true;
            b->count = 1;
            int ok = 0;
            for (int f = 0; f < kDeadEndFrames && !ok; ++f) {
              step(*sim);
              b = bottle();
              if (outcome(*sim) != Outcome::None || !b || !b->isInAir || b->count == 0) ok = 1;
            }
            if (b) {
              eng::Vec3 p = b->transform().position();
              spot->x = p.x;
              spot->y = p.y;
            }
            // Down: the spot it comes to rest on must not hold a steady tapper for good.
            eng::Vec3 at;
            if (ok && comeToRest(*sim) && kicksLoop(*sim, bottle()->transform().position(), at)) {
              spot->loop = 1;
              spot->restX = at.x;
              spot->restY = at.y;
            }
            spot->ok = ok && !spot->loop;
            spot->done = 1;
            _exit(0);
          }
          if (pid < 0) {
            copyText(out->why, sizeof out->why, "cannot start a game process");
            out->ok = 0;
            return;
          }
          int st = 0;
          waitpid(pid, &st, 0);
          if (spot->done && spot->ok) continue;
          char a[64], c[64], e[64];
          std::string msg = std::string("dead end: dropped ") + (sp.vx != 0 ? "drifting right " : "") + "at " +
                            fmt(a, sizeof a, "(%.2f, %.2f)", sp.x, sp.y) + " " +
                            sp.where + " (room-local " + fmt(c, sizeof c, "(%.2f, %.2f)", sp.x - rx, sp.y) + "): ";
          if (!spot->done)
            msg += "the game process died";
          else if (spot->loop)
            msg = std::string("loop: dropped at ") + fmt(a, sizeof a, "(%.2f, %.2f)", sp.x, sp.y) + " " + sp.where +
                  ", ground kicks bring it back to rest at " + fmt(c, sizeof c, "(%.2f, %.2f)", spot->restX, spot->restY) +
                  fmt(e, sizeof e, " (room-local (%.2f, %.2f))", spot->restX - rx, spot->restY) +
                  " within 0.05 three times";
          else
            msg += std::string("still airborne after 3 s with both kicks spent at ") +
                   fmt(a, sizeof a, "(%.2f, %.2f)", spot->x, spot->y);
          copyText(out->why, sizeof out->why, msg + when);
          out->ok = 0;
          return;
        }
        }
      },
      &why);
  res.seconds = now() - t0;
  res.spots = out->spots;
  res.ok = ran && out->ran && out->ok;
  if (!res.ok) res.why = !ran ? why : out->why[0] ? std::string(out->why) : "the check did not run";
  sharedDelete(out);
  sharedDelete(spot);
  return res;
}

// ---------------------------------------------------------------- steady tappers

TapperResult playTapper(const Target& target, double period, bool airKicks, double seconds) {
  TapperResult res;
  const double t0 = now();
  struct Out {
    int ran, end, kicks;  // end: 0 still playing, 1 finished, 2 missed
    float x, y, t;
    char why[256];
  };
  auto* out = sharedNew<Out>();
  if (!out) {
    res.why = "out of memory";
    return res;
  }
  std::string why;
  bool ran = inChild(
      [&] {
        auto sim = startedSim(target, out->why, sizeof out->why);
        if (!sim) return;
        out->ran = 1;
        const int64_t start = sim->frame;
        const int64_t last = start + static_cast<int64_t>(std::llround(seconds / eng::headless::kFrameTime));
        int64_t beat = 0;
        while (sim->frame < last) {
          Outcome o = outcome(*sim);
          if (o != Outcome::None) {
            out->end = o == Outcome::Fail ? 2 : 1;
            break;
          }
          const char* tap = nullptr;
          const double t = static_cast<double>(sim->frame - start) * eng::headless::kFrameTime;
          if (t + 1e-9 >= static_cast<double>(beat) * period) {
            ++beat;
            BottleControl* b = bottle();
            if (b && canTap(*sim->e, "KickButton") && (airKicks || !b->isInAir)) tap = "KickButton";
          }
          if (tap) ++out->kicks;
          step(*sim, tap);
        }
        if (BottleControl* b = bottle()) {
          eng::Vec3 p = b->transform().position();
          out->x = p.x;
          out->y = p.y;
        }
        out->t = static_cast<float>(static_cast<double>(sim->frame - start) * eng::headless::kFrameTime);
      },
      &why);
  res.seconds = now() - t0;
  res.kicks = out->kicks;
  res.ok = ran && out->ran && out->end != 0;
  char buf[200];
  if (!ran) {
    res.why = why;
  } else if (!out->ran) {
    res.why = out->why;
  } else if (out->end == 0) {
    std::snprintf(buf, sizeof buf, "never ends: still playing after %.0f s and %d kicks, at (%.2f, %.2f)", out->t,
                  out->kicks, out->x, out->y);
    res.why = buf;
  } else {
    std::snprintf(buf, sizeof buf, "%s after %.1f s and %d kicks at (%.2f, %.2f)", out->end == 1 ? "finished" : "missed",
                  out->t, out->kicks, out->x, out->y);
    res.why = buf;
  }
  sharedDelete(out);
  return res;
}

// ---------------------------------------------------------------- spreading the work

namespace {

struct SharedTaskResult {
  int finished, ok, finishByVolume, replayed;
  int nodes, segments, failedSegments, kickTaps, spots;
  double seconds;
  char why[512];
  int tapCount;
  SharedTap taps[kSharedTaps];
};

void storeTaps(SharedTaskResult& out, const std::vector<Tap>& taps) {
  out.tapCount = static_cast<int>(std::min<size_t>(taps.size(), kSharedTaps));
  for (int i = 0; i < out.tapCount; ++i) {
    out.taps[i].frame = taps[i].frame;
    copyText(out.taps[i].button, sizeof out.taps[i].button, taps[i].button);
  }
}

}  // namespace

void runTasks(const std::vector<Task>& tasks, const Limits& limits,
              const std::function<void(size_t, const TaskResult&)>& done) {
  const size_t n = tasks.size();
  if (n == 0) return;
  const int jobs = std::max(1, limits.jobs > 0 ? limits.jobs : defaultJobs());
  auto* res = sharedNew<SharedTaskResult>(n);
  int* slots = sharedNew<int>();
  auto report = [&](size_t i) {
    TaskResult r;
    if (res) {
      const SharedTaskResult& s = res[i];
      r.ok = s.finished && s.ok;
      r.why = s.why;
      r.seconds = s.seconds;
      r.nodes = s.nodes;
      r.segments = s.segments;
      r.failedSegments = s.failedSegments;
      r.kickTaps = s.kickTaps;
      r.spots = s.spots;
      r.finishByVolume = s.finishByVolume;
      r.replayed = s.replayed;
      for (int k = 0; k < s.tapCount; ++k) r.taps.push_back({s.taps[k].frame, s.taps[k].button});
    } else {
      r.why = "out of memory";
    }
    done(i, r);
  };
  if (!res || !slots) {
    for (size_t i = 0; i < n; ++i) report(i);
    sharedDelete(res, n);
    sharedDelete(slots);
    return;
  }
  // Cores that no task will ever hold are idle from the start.
  *slots = std::max(0, jobs - static_cast<int>(n));
  int* saved = g_slots;
  g_slots = slots;
  std::map<pid_t, size_t> running;
  std::vector<bool> ended(n, false);
  size_t next = 0, reported = 0;
  auto flush = [&] {
    while (reported < n && ended[reported]) report(reported++);
  };
  while (reported < n) {
    while (static_cast<int>(running.size()) < jobs && next < n) {
      size_t i = next++;
      std::fflush(stdout);
      std::fflush(stderr);
      pid_t pid = forkChild();
      if (pid == 0) {
        const double t0 = now();
        Limits lim = limits;
        SharedTaskResult& out = res[i];
        if (tasks[i].kind == Task::Kind::Tapper) {
          TapperResult r = playTapper(tasks[i].target, tasks[i].period, tasks[i].airKicks, tasks[i].seconds);
          out.ok = r.ok;
          out.kickTaps = r.kicks;
          out.seconds = r.seconds;
          copyText(out.why, sizeof out.why, r.why);
        } else if (tasks[i].kind == Task::Kind::DeadEnds) {
          DeadEndResult r = checkDeadEnds(tasks[i].target);
          out.ok = r.ok;
          out.spots = r.spots;
          out.seconds = r.seconds;
          copyText(out.why, sizeof out.why, r.why);
        } else if (!tasks[i].known.empty() && replay(tasks[i].target, tasks[i].known, nullptr)) {
          out.ok = 1;
          out.replayed = 1;
          out.seconds = now() - t0;
          int kicks = 0;
          for (auto& t : tasks[i].known) kicks += t.button == "KickButton";
          out.kickTaps = kicks;
          storeTaps(out, tasks[i].known);
        } else {
          SolveResult r = solve(tasks[i].target, lim);
          storeTaps(out, r.taps);
          out.ok = r.solved;
          out.seconds = r.seconds;
          out.nodes = r.nodes;
          out.segments = r.segments;
          out.failedSegments = r.failedSegments;
          out.kickTaps = r.kickTaps();
          out.finishByVolume = r.finishByVolume;
          copyText(out.why, sizeof out.why, r.why);
        }
        out.finished = 1;
        _exit(0);
      }
      if (pid < 0) {
        copyText(res[i].why, sizeof res[i].why, "cannot start a worker process");
        ended[i] = true;
        continue;
      }
      running[pid] = i;
    }
    flush();
    if (running.empty()) continue;
    int st = 0;
    pid_t pid = waitpid(-1, &st, 0);
    if (pid <= 0) break;
    auto it = running.find(pid);
    if (it == running.end()) continue;
    size_t i = it->second;
    running.erase(it);
    if (!res[i].finished)
      copyText(res[i].why, sizeof res[i].why,
               WIFSIGNALED(st) ? "the worker died of signal " + std::to_string(WTERMSIG(st)) : "the worker ended early");
    ended[i] = true;
    // With nothing left to start, the freed core goes to the solves still running.
    if (next >= n) returnSlot();
    flush();
  }
  for (size_t i = reported; i < n; ++i) report(i);
  g_slots = saved;
  sharedDelete(res, n);
  sharedDelete(slots);
}

bool replay(const Target& target, const std::vector<Tap>& taps, std::string* why) {
  auto* ok = sharedNew<int>();
  if (!ok) return false;
  std::string err;
  inChild(
      [&] {
        auto sim = makeSim(target);
        if (!sim) return;
        size_t next = 0;
        const int64_t last = taps.empty() ? 0 : taps.back().frame;
        while (sim->frame <= last + kSegmentFrames + 600) {
          Outcome o = outcome(*sim);
          if (o == Outcome::Win) {
            *ok = 1;
            return;
          }
          if (o == Outcome::Fail && next > 0) return;
          if (next < taps.size() && taps[next].frame == sim->frame) {
            if (!canTap(*sim->e, taps[next].button)) return;
            step(*sim, taps[next].button.c_str());
            ++next;
          } else {
            step(*sim);
          }
        }
      },
      &err);
  bool won = *ok == 1;
  sharedDelete(ok);
  if (!won && why) *why = err.empty() ? "the schedule does not reach the finish" : err;
  return won;
}

int SolveResult::kickTaps() const {
  int n = 0;
  for (auto& t : taps) n += t.button == "KickButton";
  return n;
}

void useContent(const std::filesystem::path& dir) {
  g_content = dir;
  if (!dir.empty()) eng::setResourceDir(dir / "resources");
}

ContentInfo probeContent() {
  ContentInfo info;
  auto* out = sharedNew<ProbeOut>();
  if (!out) {
    info.why = "out of memory";
    return info;
  }
  std::string why;
  bool ran = inChild(
      [&] {
        auto sim = makeSim(Target{});
        if (!sim) {
          copyText(out->why, sizeof out->why, "the Start scene could not be loaded");
          return;
        }
        // A sanitizer build takes more frames to get there.
        for (int i = 0; i < 300 && sim->e->sceneName() != "Main"; ++i) step(*sim);
        WorldControl* wc = WorldControl::Instance.get();
        if (sim->e->sceneName() != "Main" || !wc) {
          copyText(out->why, sizeof out->why, "the Main scene did not load or has no WorldControl");
          return;
        }
        out->handMade = static_cast<int>(wc->roomsTemplates.size());
        out->templates = static_cast<int>(wc->RandomRoomsTemplates().size());
        out->records = wc->RandomLevelsCount();
        out->ok = 1;
      },
      &why);
  info.ok = ran && out->ok;
  info.why = !ran ? why : out->why;
  info.handMade = out->handMade;
  info.templates = out->templates;
  info.records = out->records;
  sharedDelete(out);
  return info;
}

SolveResult solve(const Target& target, const Limits& limits) {
  SolveResult res;
  double t0 = now();
  Shared* sh = sharedNew<Shared>();
  if (!sh) {
    res.why = "out of memory";
    return res;
  }
  sh->deadline = t0 + limits.seconds;
  sh->maxNodes = limits.maxNodes;
  // Alone (not under runTasks): every core but the solve's own one may be borrowed.
  int* localSlots = nullptr;
  if (!g_slots && (localSlots = sharedNew<int>())) {
    *localSlots = std::max(1, limits.jobs > 0 ? limits.jobs : defaultJobs()) - 1;
    g_slots = localSlots;
  }
  std::string why;
  bool ran = inChild(
      [&] {
        auto sim = makeSim(target);
        if (!sim) {
          copyText(sh->why, sizeof sh->why, "the Start scene could not be loaded");
          return;
        }
        std::string err = startup(*sim);
        if (!err.empty()) {
          copyText(sh->why, sizeof sh->why, err);
          return;
        }
        findFinish(*sim, finishNameOf(*sim));
        if (!sim->finish) {
          copyText(sh->why, sizeof sh->why, "the level has no finish object");
          return;
        }
        visit(*sh, stateKey(*sim, bottle()));
        int rc = expand(*sim, *sh, limits, bottle()->transform().position().x);
        if (rc == kExhausted)
          copyText(sh->why, sizeof sh->why, "every kick sequence tried ends on the floor or stuck");
        else if (sh->lostProcess)
          copyText(sh->why, sizeof sh->why, "a game process could not be started or died");
        else if (rc == kAborted)
          copyText(sh->why, sizeof sh->why,
                   now() > sh->deadline ? "time limit reached" : "search node limit reached");
      },
      &why);
  res.seconds = now() - t0;
  res.nodes = sh->nodes;
  res.segments = sh->segments;
  res.failedSegments = sh->failedSegments;
  if (sh->solved == 2 && !sh->lostProcess) {
    res.solved = true;
    res.finishByVolume = sh->finishByVolume;
    for (int i = 0; i < sh->tapCount; ++i) res.taps.push_back({sh->taps[i].frame, sh->taps[i].button});
  } else {
    res.why = !ran ? why : sh->why[0] ? std::string(sh->why) : "no solution found";
  }
  sharedDelete(sh);
  if (localSlots) {
    g_slots = nullptr;
    sharedDelete(localSlots);
  }
  return res;
}

double tapTime(int64_t frame) {
  // The runner applies an event before frame f when its time is at most f * frame time; rounding
  // down to microseconds keeps the printed time inside that frame's window.
  double exact = static_cast<double>(frame) * eng::headless::kFrameTime;
  return std::floor(exact * 1e6 + 1e-7) / 1e6;
}

std::string scriptText(const std::vector<Tap>& taps) {
  std::string out;
  char line[96];
  for (auto& t : taps) {
    std::snprintf(line, sizeof line, "%.6f tap %s\n", tapTime(t.frame), t.button.c_str());
    out += line;
  }
  return out;
}

}  // namespace veggo::levels
