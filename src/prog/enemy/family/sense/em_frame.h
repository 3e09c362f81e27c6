// The geometry the common family's checks share: points of a unit's yaw frame (x to its side, y up,
// z ahead; the unit's scale and tilt left out), world points taken into such a frame, the squared
// ground distance, and the line tests of the two collision systems (the main one, HitSysSat, and the
// enemy-walls one, HitSysEat), clear when nothing is hit.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class FrameObject;
class HitSystem;

// The point (x, y, z) of the frame at `at` turned by `yaw`, and of a unit's own frame.
Vec4 EmYawFramePoint(const Vec4& at, float yaw, float x, float y, float z);
Vec4 EmFramePoint(const FrameObject* unit, float x, float y, float z);
// A world point seen in the frame at `at` turned by `yaw`, and in a unit's frame.
Vec4 EmToYawFrame(const Vec4& at, float yaw, const Vec4& point);
Vec4 EmToFrame(const FrameObject* unit, const Vec4& point);
// The point raised by h.
Vec4 EmRaised(const Vec4& point, float h);
float EmFlatDist2(const Vec4& a, const Vec4& b);
float EmDist2(const Vec4& a, const Vec4& b);

// The main collision system (the room's walls and floors, system 0) and the enemy-walls one (system 1).
HitSystem* EmMainSystem();
HitSystem* EmSecondSystem();
// Line tests: true when the segment meets no triangle outside the mask.
bool EmMainClear(const Vec4& from, const Vec4& to, uint32_t mask = 0);
bool EmWallsClear(const Vec4& from, const Vec4& to, uint32_t mask = 0);
// The two tests between the points h above each unit.
bool EmMainClearAbove(const FrameObject* a, const FrameObject* b, float h, uint32_t mask = 0);
bool EmWallsClearAbove(const FrameObject* a, const FrameObject* b, float h, uint32_t mask = 0);
