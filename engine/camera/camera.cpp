/*
 * Maps points between world and pixels for an orthographic view, finds the main camera and drives
 * it from virtual cameras. Each late frame the rig moves the active virtual cameras towards their
 * targets, picks one by priority, then copies its position, rotation and size to the main camera.
 * Both mappings pass through camera-local space and a -1 to 1 range, which is what makes them
 * inverses.
 */
#include "engine/camera/camera.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/device/device.h"

namespace eng {

// ---------------------------------------------------------------- Camera

int Camera::pixelWidth() const { return Device::current().screenWidth(); }
int Camera::pixelHeight() const { return Device::current().screenHeight(); }

float Camera::aspect() const {
  if (aspectOverride_ > 0.f) return aspectOverride_;
  int w = pixelWidth(), h = pixelHeight();
  return (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.f;
}

void Camera::setAspect(float widthOverHeight) {
  // Zero, negative or non-finite input stores 0, which aspect() takes as "follow the screen".
  aspectOverride_ = (std::isfinite(widthOverHeight) && widthOverHeight > 0.f) ? widthOverHeight : 0.f;
}

Vec3 Camera::worldToScreen(Vec3 world) const {
  const Transform& t = transform();
  Vec3 local = t.rotation().inverse().rotate(world - t.position());
  float halfH = orthographicSize, halfW = halfWidth();
  float nx = halfW != 0.f ? local.x / halfW : 0.f;  // -1 .. 1 across the view
  float ny = halfH != 0.f ? local.y / halfH : 0.f;
  // With size 5 on a 1600x800 screen halfW is 10, so local x 5 gives nx 0.5 and pixel 1200.
  return {(nx * 0.5f + 0.5f) * static_cast<float>(pixelWidth()), (ny * 0.5f + 0.5f) * static_cast<float>(pixelHeight()),
          local.z};
}

Vec3 Camera::screenToWorld(Vec3 screen) const {
  const Transform& t = transform();
  float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  float nx = w > 0.f ? screen.x / w * 2.f - 1.f : 0.f;
  float ny = h > 0.f ? screen.y / h * 2.f - 1.f : 0.f;
  Vec3 local{nx * halfWidth(), ny * orthographicSize, screen.z};
  return t.position() + t.rotation().rotate(local);
}

Camera* Camera::main(Engine& engine) {
  Camera* first = nullptr;
  static thread_local std::vector<Camera*> cams;  // kept, so a frame allocates nothing
  engine.findComponents(cams);
  for (Camera* c : cams) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->object().compareTag(kMainTag)) return c;
    if (!first) first = c;
  }
  return first;
}

// ---------------------------------------------------------------- VirtualCamera

void VirtualCamera::onActivate() { activationOrder_ = engine().nextStamp(); }

// ---------------------------------------------------------------- CameraRig

namespace {

// Fraction of the gap to close this frame so that 99% is closed after `damping` seconds.
float dampFactor(float damping, float dt) {
  // Tested before dt, so zero damping snaps even in a frame with no elapsed time; the negated test
  // sends NaN here too.
  if (!(damping > 0.f)) return 1.f;
  if (!(dt > 0.f)) return 0.f;
  // The gap left is 0.01^(dt / damping), so the result does not depend on frame rate: with damping
  // 1, two steps of 0.5 s each leave 0.1, together the same 0.01 as one step of 1 s.
  return 1.f - fmath::exp(fmath::log(0.01f) * dt / damping);
}

void followTarget(VirtualCamera& v, float dt) {
  Transform* target = v.follow.get();
  if (!target || target->object().destroyed()) return;
  Vec3 goal = target->position() + v.followOffset;
  Vec3 p = v.transform().position();
  p.x += (goal.x - p.x) * dampFactor(v.damping.x, dt);
  p.y += (goal.y - p.y) * dampFactor(v.damping.y, dt);
  v.transform().setPosition(p);
}

}  // namespace

void CameraRig::lateFrame(Engine& engine) {
  const float dt = engine.time().delta();
  VirtualCamera* best = nullptr;
  engine.findComponents(scratch_);
  for (VirtualCamera* v : scratch_) {
    if (!v->isActiveAndEnabled()) continue;
    // Those not chosen follow as well, so a switch cuts to a placement that has kept up with its
    // target.
    followTarget(*v, dt);
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->activationOrder() > best->activationOrder()))
      best = v;
  }
  // Set before the early return, so live() is right even without a main camera and null when no
  // virtual camera is active.
  live_ = best;
  Camera* cam = Camera::main(engine);
  if (!best || !cam) return;
  // Cut straight to the live placement; no blending between virtual cameras.
  cam->transform().setPosition(best->transform().position());
  cam->transform().setRotation(best->transform().rotation());
  cam->orthographicSize = best->lensOrthographicSize;
}

// ---------------------------------------------------------------- registration

void registerCameraComponents() {
  auto& reg = ComponentRegistry::global();
  if (!reg.has<Camera>()) reg.add<Camera>("Camera");
  if (!reg.has<VirtualCamera>()) reg.add<VirtualCamera>("VirtualCamera");
}

}  // namespace eng
