/*
 * Assembles a runnable game: makeGame registers the component types, creates the engine, gives it
 * the rules and the random seed, adds the subsystems and installs the content last. The steps
 * depend on one another, since the content folder is looked up only after the rules that describe
 * it are in force, and the ad settings are then read from that folder. The returned Game holds
 * both the engine and its content library.
 */
#include "game/GameSetup.h"

#include "engine/adsdk/adsdk.h"
#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/io/resources.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ads/MAXAdManager.h"
#include "game/character/BottleControl.h"
#include "game/character/StepTracer.h"
#include "game/economy/EconomyComponents.h"
#include "game/base/GameContext.h"
#include "game/flow/LevelFlowComponents.h"
#include "game/ScreenKeys.h"
#include "game/flow/ScreenTracer.h"
#include "game/base/UI.h"
#include "game/props/PropSupport.h"
#include "game/services/Localization.h"
#include "game/world/WorldControl.h"

namespace veggo {

// Runs on each makeGame call, so a register function added here must tolerate being repeated, as
// registerAdsComponents does by looking for one of its own names first.
void registerGameComponents() {
  eng::registerPhysicsComponents();
  eng::registerUiComponents();
  eng::registerRenderComponents();
  eng::registerAnimComponents();
  eng::registerAudioComponents();
  eng::registerCameraComponents();
  registerFlowComponents();
  registerCharacterComponents();
  registerWorldComponents();
  registerLevelFlowComponents();
  registerLocalizationComponents();
  registerAdsComponents();
  registerEconomyComponents();
  registerPropComponents();
}

eng::GameRules gameRules() {
  eng::GameRules r;
  // No key taps and no Escape rule: ScreenKeys has the keys of every screen (the kick among them).
  r.contentMarkers = {"config/layers.json", "scenes/Start.json", "scenes/Main.json", "resources/VeggoStageId.txt",
                      "anim/veggo.json"};
  r.saveFolder = "veggo";
  return r;
}

// A refused ad configuration leaves the game without ads, never without a game.
static eng::ads::AdConfig loadAdSettings(const std::filesystem::path& file) {
  std::string error;
  if (auto c = eng::ads::loadAdConfig(file, error)) return *c;
  eng::Log::error(error + "; advertising is off for this run");
  eng::ads::AdConfig off;
  // The AdSdk subsystem is still added with this configuration, so adSdk() finds one even when the
  // file was refused.
  off.fill.fill(0.f);
  return off;
}

Game makeGame(GameSetup setup) {
  registerGameComponents();
  Game g;
  g.engine = std::make_unique<eng::Engine>();
  eng::Engine& e = *g.engine;
  // Must come before eng::contentDir() below, because contentMarkers name the files by which a
  // content folder is known.
  eng::useGameRules(gameRules());
  e.random().setSeed(setup.seed);
  e.addSubsystem<eng::Settings>(setup.store ? std::move(setup.store) : std::make_unique<eng::SettingsStore>());
  // Subsystems run in the order they are added, so a new one belongs after those whose results it
  // reads in the same frame.
  e.addSubsystem<eng::UiSystem>();
  e.addSubsystem<ScreenKeys>();  // after the UI: it has routed this frame's pointers by then
  e.addSubsystem<eng::Physics>();
  e.addSubsystem<StepTracer>();
  e.addSubsystem<eng::Tweens>();
  e.addSubsystem<eng::CameraRig>();
  e.addSubsystem<eng::Renderer>();
  e.addSubsystem<eng::Audio>();
  e.addSubsystem<ScreenTracer>(e);
  std::filesystem::path contentDir = setup.contentDir.empty() ? eng::contentDir() : setup.contentDir;
  e.addSubsystem<eng::ads::AdSdk>(e, loadAdSettings(contentDir / "config" / "ads.json"));
  installPropTracing(e);
  g.content = eng::ContentLibrary::create(contentDir);
  g.content->install(e);
  return g;
}

}  // namespace veggo
