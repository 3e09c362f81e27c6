/*
 * Turns points into and out of a yaw-only frame and asks the two collision systems whether a
 * segment is free. EmYawFramePoint and EmToYawFrame undo each other, and the unit forms feed them
 * the unit's position and rotation.y. The "Above" tests raise both ends by the same height before
 * handing them to the plain line tests.
 */
#include "prog/enemy/family/sense/em_frame.h"

#include <cmath>

#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/base_object.h"

// At a quarter turn s is 1 and c is 0, so 10 ahead adds 10 to x and 10 to the side takes 10 from
// z.
Vec4 EmYawFramePoint(const Vec4& at, float yaw, float x, float y, float z) {
  const float s = std::sin(yaw), c = std::cos(yaw);
  return Vec4{at.x + x * c + z * s, at.y + y, at.z - x * s + z * c, 1.0f};
}

Vec4 EmFramePoint(const FrameObject* unit, float x, float y, float z) {
  return EmYawFramePoint(unit->position, unit->rotation.y, x, y, z);
}

Vec4 EmToYawFrame(const Vec4& at, float yaw, const Vec4& point) {
  const float s = std::sin(yaw), c = std::cos(yaw);
  const float dx = point.x - at.x, dz = point.z - at.z;
  return Vec4{dx * c - dz * s, point.y - at.y, dx * s + dz * c, 1.0f};
}

Vec4 EmToFrame(const FrameObject* unit, const Vec4& point) {
  return EmToYawFrame(unit->position, unit->rotation.y, point);
}

Vec4 EmRaised(const Vec4& point, float h) { return Vec4{point.x, point.y + h, point.z, 1.0f}; }

// Left squared, so a limit must be squared too before it is compared.
float EmFlatDist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

float EmDist2(const Vec4& a, const Vec4& b) {
  const float dy = a.y - b.y;
  return EmFlatDist2(a, b) + dy * dy;
}

HitSystem* EmMainSystem() { return &HitSysSat; }
HitSystem* EmSecondSystem() { return &HitSysEat; }

bool EmMainClear(const Vec4& from, const Vec4& to, uint32_t mask) {
  return HitCheckLine(&HitSysSat, &from, &to, nullptr, nullptr, 0, mask) == 0;
}

bool EmWallsClear(const Vec4& from, const Vec4& to, uint32_t mask) {
  return HitCheckLine(&HitSysEat, &from, &to, nullptr, nullptr, 0, mask) == 0;
}

bool EmMainClearAbove(const FrameObject* a, const FrameObject* b, float h, uint32_t mask) {
  return EmMainClear(EmRaised(a->position, h), EmRaised(b->position, h), mask);
}

bool EmWallsClearAbove(const FrameObject* a, const FrameObject* b, float h, uint32_t mask) {
  return EmWallsClear(EmRaised(a->position, h), EmRaised(b->position, h), mask);
}
