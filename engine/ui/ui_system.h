#pragma once
// The UI subsystem: pointer routing at the start of the frame, scroll inertia late in the frame,
// and the draw list at drawing time.
//
// Pointer routing. Input's pointer events are in canvas units. A press goes to the topmost
// (last drawn) active graphic with raycastTarget under the pointer, inside the clip of any
// UIMask above it. From that graphic the routing walks up the hierarchy to the nearest
// interactable Button or Toggle (the press target) and the nearest ScrollView (the drag target).
// A graphic whose only handlers are not interactable lets the pointer through to the next
// graphic below; a graphic with no handler at all swallows it (a panel blocks what lies under
// it; give decorations raycastTarget false). A click happens on release over the same target.
// Once the pointer has moved dragThreshold screen pixels the drag target takes over: the press
// is cancelled, onBeginDrag gets the press position (so a drag is measured from where the
// finger went down) and onDrag the way from there.
//
// A modal object (setModal), while it is active, has the input to itself: pointers reach only
// what lies under it, scripted taps of buttons elsewhere are refused as covered, and the keys are
// held back from the game (Input::holdBackKeys).
//
// Keys (desktop): the game's rules (engine/core/game_rules.h) name the keys that tap a button,
// and the object names by which Escape closes the topmost open panel or quits.
// A game that wants more of the keys (a focus ring, a back key per screen) leaves these rules
// empty and asks which buttons a pointer would reach and presses one as a tap does.
//
// Draw list: one item per graphic with geometry, canvases by sortingOrder, then depth first in
// hierarchy order (later = on top). Vertices are a triangle list in canvas units (origin lower
// left). A sprite item ("sprite:<asset id>") samples the whole image, uv (0,0) at its lower
// left. A text item ("text:<key>") samples a block of its TextRenderInfo lines rendered white:
// one row per line from the top, rows of equal height, lines left aligned, the block as wide as
// the widest line; vertex colours tint it. "" is untextured (vertex colour only). `clip`, when
// set, is the canvas rectangle outside which nothing of the item may show.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace eng {

struct TextRenderInfo {
  std::string font;  // font asset id
  int size = 0;      // font size in canvas units
  std::vector<std::string> lines;
  float lineHeight = 0;  // row height in canvas units
};

struct UiDrawItem {
  std::vector<UIVertex> vertices;  // triangle list, canvas units
  std::string texture;             // "sprite:<asset id>", "text:<key>" or ""
  AssetHandle art = 0;             // a "sprite:" item's art, so the painter need not read the key
  std::optional<Rect> clip;        // canvas units
  TextRenderInfo text;             // for "text:" items
};

class UiSystem : public Subsystem {
 public:
  UiSystem() = default;
  // Installs the tap handler at once (otherwise at the first frame).
  explicit UiSystem(Engine& engine) { attach(engine); }
  ~UiSystem() override;
  static UiSystem* of(Engine& engine) { return engine.subsystem<UiSystem>(); }

  void input(Engine& engine) override;
  void lateFrame(Engine& engine) override;
  void draw(Engine& engine) override;
  void sceneUnloaded(Engine&) override { pointers_.clear(); }
  // Every element the layout would skip is in step with its parent's rectangle.
  void validate(const Engine& engine, std::vector<std::string>& problems) const override;

  // Built at drawing time; valid until the next frame's drawing.
  const std::vector<UiDrawItem>& drawList() const { return drawList_; }
  // Canvas units <-> screen pixels (origin lower left for both).
  Vec2 canvasToScreen(Vec2 p) const { return p * canvasScale(); }
  Vec2 screenToCanvas(Vec2 px) const { return px / canvasScale(); }

  // Presses and releases the Button (or Toggle) on the active object of that name, or of that
  // whole path ("Canvas/LevelFail/Buttons/continueButton", a leading "/" allowed) when it has a
  // "/", as a pointer pressed and released at its centre would. False (with a warning if asked,
  // naming the cover: "the button is covered by LockBG") when there is none, it is not
  // interactable, or something else would take that pointer.
  bool tap(Engine& engine, const std::string& objectName, bool warn = true);
  // A name or path worked out once, for a caller that taps it again and again. The buttons are
  // found through an index by object name that follows buttons attached and removed and objects
  // renamed (Engine::componentsStamp, renameStamp), so an id never answers stale; the answers
  // are the scan's: the same button of several, the same refusals.
  using TapTarget = uint32_t;
  TapTarget tapTarget(std::string_view objectName);
  bool tap(Engine& engine, TapTarget target, bool warn = true);
  // Whether an active, interactable button answers to it (where a pointer would land aside).
  bool tappable(Engine& engine, TapTarget target);
  // Syncs the layout rectangles under the active canvases now (done every frame anyway) and
  // collects the hit list. Only what changed is laid out: an element whose Transform or layout
  // fields changed (Transform's layout marks), with everything below it, and a grid with
  // something marked below it; the rest is left as it is, but buttons refresh their look and
  // graphics join the hit list with the clips they had. A new walk (the hierarchy changed
  // shape) or a canvas of a new size lays out everything.
  void layout(Engine& engine);
  // Topmost graphic taking pointers at a canvas point, or null.
  Graphic* raycast(Engine& engine, Vec2 canvasPoint);
  // The object that takes all input while it is active (a full-screen view); null for none.
  void setModal(Object* o) { modal_ = o; }
  Object* activeModal() const;
  // Keeps of `buttons` those a pointer at their centre would press (one layout for all).
  void keepReachable(Engine& engine, std::vector<Interactive*>& buttons);
  // Presses the button as a tap does when a pointer at its centre would; false, silently, if not.
  bool pressIfReachable(Engine& engine, Interactive& w);
  // Pointer events came in this frame (a finger or the mouse is in use).
  bool pointerUsedThisFrame() const { return pointerUsed_; }
  // Screen pixels a pointer must move before a drag begins; default 3.
  void setDragThreshold(float px) { dragThreshold_ = px; }

 private:
  struct Hit {
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
    std::optional<Rect> clip;
  };
  struct Route {
    Interactive* press = nullptr;
    ScrollView* drag = nullptr;
  };
  struct PointerState {
    Ref<Interactive> press;
    Ref<ScrollView> drag;
    Vec2 pressPos, lastPos;  // canvas units
    bool dragging = false;
  };

  void attach(Engine& engine);
  std::vector<Canvas*> rootCanvases(Engine& engine) const;
  void rootCanvases(Engine& engine, std::vector<Canvas*>& out) const;
  // The layout, with or without the hit list.
  void layoutPass(Engine& engine, bool collectHits);
  void layoutNode(Object& o, const std::optional<Rect>& clip, const Rect& parentRect, bool root, const Ref<Canvas>& canvas);
  // The layout pass remembers its walk: the elements it visits, in order, with what each
  // component is to it. The walk depends only on the hierarchy's shape (Engine::shapeStamp)
  // and the root canvases, so while both stay the same the pass replays it without looking
  // at the objects' component lists and children again.
  struct PlanStep {
    Object* object;
    RectTransform* rect;
    UIMask* mask;
    uint32_t parent;  // step index; kNoParent for a canvas's own object
    uint32_t partsBegin, partsEnd;  // into planParts_
    uint32_t end;                   // one past the last step below this one
    uint32_t partStepsBegin;        // the first of partSteps_ at or after this step
    uint32_t looksBegin;            // the first of lookSteps_ at or after this step
  };
  struct PlanPart {
    Component* component;
    unsigned roles;
  };
  static constexpr uint32_t kNoParent = ~0u;
  bool planValid(Engine& engine) const;
  void buildPlan(Engine& engine);
  void planNode(Object& o, uint32_t parent);
  // False when a step changed the hierarchy's shape (the rest of the plan may be stale).
  bool replayPlan(Engine& engine);
  // What a pass does for steps [begin, end) that it leaves in place: the buttons refresh their
  // look and, when it collects hits, the graphics join the hit list; false as replayPlan.
  bool visitSkipped(Engine& engine, uint64_t shape, uint32_t begin, uint32_t end, const Ref<Canvas>& canvas);
  // The hit list entries of one step's graphics.
  void collectStepHits(const PlanStep& s, const Ref<Canvas>& canvas, const std::optional<Rect>& clip);
  // Calls `fn(step, parentRect, parentClip)` for each step the next pass would skip while
  // nothing changes.
  template <class F>
  void forEachSkipped(F&& fn) const;
  Route route(Vec2 canvasPoint) const;
  bool hitTest(const Hit& h, Vec2 canvasPoint) const;
  void pointerEvent(Engine& engine, const PointerEvent& ev);

  // The active, interactable buttons of that name (or path), in scene order, into `out`;
  // `sawInactive` when an active one is not interactable. Without `out`, whether there is one.
  bool findTapTargets(Engine& engine, TapTarget target, std::vector<Ref<Interactive>>* out, bool& sawInactive);
  void refreshTapIndex(Engine& engine);
  void validateTapIndex(const Engine& engine, std::vector<std::string>& problems) const;
  uint32_t tapLeaf(std::string_view objectName);
  // Whether a pointer at the button's centre reaches it, and what it meets instead if not.
  struct Reach {
    bool reached = false;
    bool outOfSight = false;
    const Object* cover = nullptr;
  };
  Reach reachAtCentre(Engine& engine, Interactive& w, bool relayout = true);
  void handleKeys(Engine& engine);

  Engine* engine_ = nullptr;
  std::vector<Hit> hits_;  // draw order
  std::map<int, PointerState> pointers_;
  Ref<Object> modal_;
  std::vector<UiDrawItem> drawList_;
  std::vector<Canvas*> canvases_, drawCanvases_;
  std::vector<Object*> kids_;
  std::vector<PlanStep> plan_;
  std::vector<PlanPart> planParts_;
  std::vector<Canvas*> planCanvases_;
  std::vector<uint32_t> planCanvasBegin_;  // first step of each canvas, and the end
  std::vector<Rect> planCanvasRect_;       // each canvas's rectangle at its last pass
  std::vector<uint32_t> partSteps_;        // the steps with buttons or graphics, in order
  std::vector<uint32_t> lookSteps_;        // the steps with buttons, in order
  bool planFresh_ = false;                 // not yet replayed: everything is laid out
  uint64_t planShape_ = 0;
  const Engine* planEngine_ = nullptr;
  std::vector<Rect> stepRect_;                  // the rectangle each step hands its children
  std::vector<std::optional<Rect>> stepClip_;  // and the clip
  // Tap targets: what was asked for, and every Interactive by its object's name in scene
  // order (destroy-marked ones stay until they are removed; lookups pass over them).
  struct TapName {
    std::string given;  // as asked
    std::string path;   // the whole path when given one
    bool byPath;
    uint32_t leaf;      // tapLeaves_ of the object's own name
  };
  std::vector<TapName> tapNames_;
  std::map<std::string, TapTarget, std::less<>> tapTargetOf_;
  std::map<std::string, uint32_t, std::less<>> tapLeafOf_;
  std::vector<std::vector<Interactive*>> tapLeaves_;
  std::vector<Interactive*> tapScan_;
  const Engine* tapIndexEngine_ = nullptr;
  uint64_t tapIndexList_ = 0, tapIndexRenames_ = 0;
  bool slashNames_ = false;  // some button's object has a '/' in its name: paths are scanned
  bool collectHits_ = true;
  bool pointerUsed_ = false;
  float dragThreshold_ = 3.f;
};

// Registers Canvas, RectTransform, GridLayout, Text, Image, Button, Toggle, ScrollView and
// UIMask with their fields. Safe to call more than once.
void registerUiComponents();

}  // namespace eng
