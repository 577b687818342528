/*
 * Pairs each room prop type with its name in the global component registry. The list runs from
 * moving furniture through props that push or launch to decorations. A new prop type needs its own
 * line here and its header included above.
 */
#include "engine/core/registry.h"
#include "game/character/BottleControl.h"
#include "game/props/Book.h"
#include "game/props/CleanerMover.h"
#include "game/props/Decorations.h"
#include "game/props/ForceProps.h"
#include "game/props/LaunchProps.h"
#include "game/props/LightStand.h"
#include "game/props/PropSupport.h"
#include "game/props/RoomObjectResetter.h"
#include "game/props/SkateboardMover.h"
#include "game/props/TippingProps.h"
#include "game/props/VerticalMover.h"

namespace veggo {

void registerPropComponents() {
  auto& r = eng::ComponentRegistry::global();
  // VerticalMover stands for the whole list: once it is registered, a further call adds nothing,
  // so it must not be registered separately beforehand.
  if (r.has<VerticalMover>()) return;

  r.add<GenericInteractive>("GenericInteractive");
  r.add<VerticalMover>("VerticalMover");
  r.add<CleanerMover>("CleanerMover");
  r.add<SkateboardMover>("SkateboardMover");
  r.add<LightStand>("LightStand");
  r.add<BreakRightMover>("BreakRightMover");
  r.add<FaillingChair>("FaillingChair");
  r.add<Book>("Book");
  r.add<RoomObjectResetter>("RoomObjectResetter");

  r.add<DeskFanBlow>("DeskFanBlow");
  r.add<DownSlope>("DownSlope");
  r.add<RunningMachine>("RunningMachine");
  r.add<ChangeJumpDirectionTrriger>("ChangeJumpDirectionTrriger");
  r.add<Hakari>("Hakari");
  r.add<RoomToaster>("RoomToaster");
  r.add<ToasterKick>("ToasterKick");
  r.add<CanCollapse>("CanCollapse");

  // These four add no code to TriggerAnimatedDecoration; being separate types lets each have its
  // own name.
  r.add<Clock>("Clock");
  r.add<WaterServer>("WaterServer");
  r.add<Renji>("Renji");
  r.add<RoomLoudspeaker>("RoomLoudspeaker");
  r.add<RoomLight>("RoomLight");
  r.add<HorseToy>("HorseToy");
  r.add<TV>("TV");
  r.add<RoomMicrowave>("RoomMicrowave");
  r.add<Gacha>("Gacha");
}

}  // namespace veggo
