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

namespace {

// Materials are named by id in scene files.
void materialField(eng::FieldVisitor& v, std::string_view name, std::shared_ptr<eng::Material>& m) {
  std::string id = m ? m->id() : std::string();
  v.field(name, id);
  if (id != (m ? m->id() : std::string())) m = eng::Material::get(id);
}

template <class T>
void addTriggerDecoration(eng::ComponentRegistry& r, const char* name) {
  r.add<T>(name).fields([](T& c, eng::FieldVisitor& v) { v.field("_animator", c._animator); });
}

}  // namespace

void registerPropComponents() {
  auto& r = eng::ComponentRegistry::global();
  if (r.has<VerticalMover>()) return;

  r.add<GenericInteractive>("GenericInteractive").fields([](GenericInteractive&, eng::FieldVisitor&) {});
  r.add<VerticalMover>("VerticalMover")
      .fields([](VerticalMover& c, eng::FieldVisitor& v) {
        v.field("minY", c.minY);
        v.field("maxY", c.maxY);
        v.field("timeAnim", c.timeAnim);
        v.field("timeAnimRndBias", c.timeAnimRndBias);
      })
      .op("Init", &VerticalMover::Init)
      .op("Run", &VerticalMover::Run);
  r.add<CleanerMover>("CleanerMover").fields([](CleanerMover& c, eng::FieldVisitor& v) {
    v.field("cleaner", c.cleaner);
    v.field("maxX", c.maxX);
    v.field("PathTime", c.PathTime);
  });
  r.add<SkateboardMover>("SkateboardMover").fields([](SkateboardMover& c, eng::FieldVisitor& v) {
    v.field("thisTransform", c.thisTransform);
    v.field("destination", c.destination);
    v.field("difPosX", c.difPosX);
    v.field("duration", c.duration);
  });
  r.add<LightStand>("LightStand").fields([](LightStand& c, eng::FieldVisitor& v) {
    v.field("_animator", c._animator);
    v.field("lightStandTransform", c.lightStandTransform);
  });
  r.add<BreakRightMover>("BreakRightMover")
      .fields([](BreakRightMover& c, eng::FieldVisitor& v) {
        v.field("angleTurn", c.angleTurn);
        v.field("timeAnim", c.timeAnim);
      })
      .op("DoRotation", &BreakRightMover::DoRotation);
  r.add<FaillingChair>("FaillingChair")
      .fields([](FaillingChair& c, eng::FieldVisitor& v) {
        v.field("rotation", c.rotation);
        v.field("time", c.time);
      })
      .op("DoRotation", &FaillingChair::DoRotation);
  r.add<Book>("Book").fields([](Book& c, eng::FieldVisitor& v) { v.field("shelf", c.shelf); });
  r.add<RoomObjectResetter>("RoomObjectResetter").fields([](RoomObjectResetter& c, eng::FieldVisitor& v) {
    v.field("resetPosition", c.resetPosition);
    v.field("resetRotation", c.resetRotation);
    v.field("resetBody", c.resetBody);
    v.field("thisBody", c.thisBody);
  });

  r.add<DeskFanBlow>("DeskFanBlow").fields([](DeskFanBlow& c, eng::FieldVisitor& v) {
    v.field("maxDistance", c.maxDistance);
    v.field("blowPower", c.blowPower);
    v.field("windBlowParticles", c.windBlowParticles);
  });
  r.add<DownSlope>("DownSlope").fields([](DownSlope& c, eng::FieldVisitor& v) {
    v.field("slipVelocity", c.slipVelocity);
  });
  r.add<RunningMachine>("RunningMachine").fields([](RunningMachine& c, eng::FieldVisitor& v) {
    v.field("runnerVelocity", c.runnerVelocity);
  });
  r.add<ChangeJumpDirectionTrriger>("ChangeJumpDirectionTrriger")
      .fields([](ChangeJumpDirectionTrriger&, eng::FieldVisitor&) {});
  r.add<Hakari>("Hakari")
      .fields([](Hakari& c, eng::FieldVisitor& v) { v.field("_animator", c._animator); })
      .op("AddForcePlayer", &Hakari::AddForcePlayer);
  r.add<RoomToaster>("RoomToaster").fields([](RoomToaster& c, eng::FieldVisitor& v) {
    v.field("firstToast", c.firstToast);
    v.field("secondToast", c.secondToast);
    v.field("animDelay", c.animDelay);
  });
  r.add<ToasterKick>("ToasterKick").fields([](ToasterKick& c, eng::FieldVisitor& v) { v.field("bottle", c.bottle); });
  r.add<CanCollapse>("CanCollapse").fields([](CanCollapse& c, eng::FieldVisitor& v) {
    v.field("JumpOutCan", c.JumpOutCan);
    v.field("jumpVector3", c.jumpVector3);
  });

  addTriggerDecoration<Clock>(r, "Clock");
  addTriggerDecoration<WaterServer>(r, "WaterServer");
  addTriggerDecoration<Renji>(r, "Renji");
  addTriggerDecoration<RoomLoudspeaker>(r, "RoomLoudspeaker");
  r.add<RoomLight>("RoomLight").fields([](RoomLight& c, eng::FieldVisitor& v) { v.field("_animator", c._animator); });
  r.add<HorseToy>("HorseToy").fields([](HorseToy& c, eng::FieldVisitor& v) {
    v.field("_animator", c._animator);
    v.field("isReverse", c.isReverse);
  });
  r.add<TV>("TV").fields([](TV& c, eng::FieldVisitor& v) { v.field("screenSprite", c.screenSprite); });
  r.add<RoomMicrowave>("RoomMicrowave").fields([](RoomMicrowave& c, eng::FieldVisitor& v) {
    v.field("microwaveMesh", c.microwaveMesh);
    materialField(v, "microwaveOffMat", c.microwaveOffMat);
    materialField(v, "microwaveOnMat", c.microwaveOnMat);
  });
  r.add<Gacha>("Gacha").fields([](Gacha& c, eng::FieldVisitor& v) {
    v.field("_animator", c._animator);
    v.field("currentBallColorNum", c.currentBallColorNum);
  });
}

}  // namespace veggo
