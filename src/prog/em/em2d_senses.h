// Type 0x2D's senses: the per-frame targeting with the leash, the alert and pack rules, the aim and
// screen tests, the contact boxes of its attacks, the probes that start its jumps onto walls and
// ceilings, the alignment of its body to the surface under it, the door bashing and the motion's
// footstep and landing events.
//
// Those that return an int answer 1 for yes or for a state changed.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class Em2d;

// The collision attributes the surface probes skip, those a vault's wall carries and those the
// floating and airborne bodies' background test skips.
enum : uint32_t { EM2D_PROBE_MASK = 0x383830, EM2D_VAULT_ATTRIBUTES = 0x102010, EM2D_AIR_BG_MASK = 0x980800 };
// The leash's margin beyond the territory radius.
constexpr float EM2D_LEASH_MARGIN = 10000.0f;

// The targeting block (skipped while the route planner picks another creature, and at 0 hit points).
void Em2dUpdateTarget(Em2d* unit);
int Em2dCheckAlert(Em2d* unit);
int Em2dPackAlerted(const Em2d* unit);
int Em2dPackAllows(const Em2d* unit);
// Damage reaction 2 (sub-state 1) when the creature stands in an enemy call.
int Em2dCheckCall(Em2d* unit);
int Em2dPlayerAimsAtMe(const Em2d* unit);
int Em2dOnScreen(const Em2d* unit);
int Em2dContactFront(Em2d* unit);
int Em2dContactTall(Em2d* unit);
int Em2dContactUnder(Em2d* unit);
int Em2dCheckFall(Em2d* unit);
int Em2dTryCeilingJump(Em2d* unit);
int Em2dTryCeilingJumpSide(Em2d* unit);
int Em2dTryRearUp(Em2d* unit);
int Em2dTryDive(Em2d* unit);
int Em2dTryVault(Em2d* unit);
int Em2dTryClimbWall(Em2d* unit);
int Em2dFindWallJump(Em2d* unit);
int Em2dEdgeAhead(const Em2d* unit);
float Em2dCeilingHeight(const Em2d* unit);
int Em2dCheckHomeMarker(Em2d* unit);
int Em2dNearDropMarker(const Em2d* unit);
// The yaw of a point in the body frame: atan2 of its x and z.
float Em2dLocalYaw(const Em2d* unit, const Vec4& point);
// The line between two points of the body frame against the main collision system (a mask of skipped
// attributes); the hit's attribute word (0: none) with its point and normal.
uint32_t Em2dProbe(const Em2d* unit, const Vec4& from, const Vec4& to, uint32_t mask, Vec4* point, Vec4* normal);
// The floor height under the place (600 above to 100000 below; -100000 when none).
float Em2dFloorBelow(const Vec4& at);
// The body's up axis turned toward the direction by rate x the angle between them (an up axis
// opposite it turns about an axis across it); the place kept.
void Em2dTurnUp(Em2d* unit, const Vec4& toward, float rate);
void Em2dSnapToSurface(Em2d* unit);
int Em2dCrawlAlign(Em2d* unit, float rate);
void Em2dUpright(Em2d* unit);
void Em2dBashDoors(Em2d* unit);
void Em2dMotionEvents(Em2d* unit);
void Em2dLandSound(Em2d* unit);
void Em2dLandSoundHeavy(Em2d* unit);
void Em2dLandSoundLight(Em2d* unit);
