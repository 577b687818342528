#include "engine/core/math.h"

namespace eng {

Quat Quat::axisAngle(Vec3 axis, float deg) {
  float len = axis.length();
  if (len == 0.f) return {};
  Vec3 n = axis / len;
  float h = deg * kDeg2Rad * 0.5f;
  float s = fmath::sin(h);
  return {n.x * s, n.y * s, n.z * s, fmath::cos(h)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
  // Applied z first, then x, then y: q = qy * qx * qz.
  Quat qz = axisAngle({0, 0, 1}, zDeg);
  // A turn about z alone (the game turns things in its plane every physics step): the first
  // factor is the same numbers each time, worked out once by the same operations.
  const bool plusZero = xDeg == 0.f && yDeg == 0.f && !std::signbit(xDeg) && !std::signbit(yDeg);
  if (plusZero) {
    static const Quat kNoTurnYX = axisAngle({0, 1, 0}, 0.f) * axisAngle({1, 0, 0}, 0.f);
    return kNoTurnYX * qz;
  }
  Quat qx = axisAngle({1, 0, 0}, xDeg);
  Quat qy = axisAngle({0, 1, 0}, yDeg);
  return (qy * qx) * qz;
}

Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(Vec3 v) const {
  Vec3 u{x, y, z};
  Vec3 t = cross(u, v) * 2.f;
  return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
  float n = std::sqrt(x * x + y * y + z * z + w * w);
  if (n == 0.f) return {};
  return {x / n, y / n, z / n, w / n};
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): rotation matrix of qy*qx*qz, then read the angles back.
  const Quat q = normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // m[row][col]
  float m01 = 2 * (xy - wz), m11 = 1 - 2 * (xx + zz), m21 = 2 * (yz + wx);
  float m20 = 2 * (xz - wy), m22 = 1 - 2 * (xx + yy);
  float m10 = 2 * (xy + wz), m00 = 1 - 2 * (yy + zz), m02 = 2 * (xz + wy);
  float sx = -(2 * (yz - wx));  // -m12
  sx = std::clamp(sx, -1.f, 1.f);
  float ax, ay, az;
  if (std::fabs(sx) < 0.9999f) {
    ax = fmath::asin(sx);
    ay = fmath::atan2(m02, m22);
    az = fmath::atan2(m10, m11);
  } else {
    // Gimbal lock: put everything into y.
    ax = sx > 0 ? kPi / 2 : -kPi / 2;
    ay = fmath::atan2(-m20, m00);
    az = 0;
  }
  (void)m01;
  (void)m21;
  return {normalizeAngle(ax * kRad2Deg), normalizeAngle(ay * kRad2Deg), normalizeAngle(az * kRad2Deg)};
}

}  // namespace eng
