// What the ridden characters (the chase vehicle and the lake boat) and their riders share: the tilt
// of a moving hull, the lean blend that plays a body motion and a lean of the steer's sign frame-locked
// for the vehicle and both riders, the glue that carries a rider with the hull, the static room models
// they place, and the ridden unit kept by the player.
#pragma once

#include <cstdint>

#include "prog/player/base/unit_pack.h"
#include "prog/runtime/memory/work.h"

class ModelObject;
class PlayerBase;
struct MotWork;

// The tilt of a hull from its movement (moveSpeed, headingDiff and the two tilt angles).
struct RideAttitude {
  float rollTilt = 0.0f, pitchTilt = 0.0f;
  float bobPhase = 0.0f;
  float moveSpeed = 0.0f;
  float headingDiff = 0.0f, headingDiffAbs = 0.0f;
};
// Updates the attitude from the unit's movement since its previous position (a heading change above
// `threshold` of movement) and rotates its world matrix about z by the roll and about x by the pitch
// and its bob; extraX and extraZ are further turns (the boat's knock shake).
void RideAttitudeStep(ModelObject* unit, RideAttitude* a, float threshold, float extraX, float extraZ);

// The lean blend of a rider or a hull: body motion `body` of the pack on the model at the motion frame
// with the blend countdown, the lean (`leanPos` for a steer at or above 0, else `leanNeg`) on the lean
// layer weighted |steer| / 256; the countdown drops to 0 and the frame advances, wrapping at the body
// motion's frame count (a motion of no frames stays at frame 0).
void RideLeanBlend(UnitPack* pack, ModelObject* model, MotWork* lean, uint32_t body, uint32_t leanPos,
                   uint32_t leanNeg, float steer, int32_t* blend, int32_t* frame);

// The rider glued to the hull: its position, world matrix and rotation, and the matrix kept by its
// motions (the layer too when given).
void RideGlue(ModelObject* rider, const ModelObject* hull, MotWork* layer);
// The motion flag that keeps a glued rider's matrix, cleared on both motions.
void RideUnglue(ModelObject* rider, MotWork* layer);

// A static room model (kind 0) of two model blocks at a place; null when a block is absent or the
// pool is full.
ModelObject* RideObjCreateModel(const uint8_t* model, uint32_t modelLength, const uint8_t* texture,
                                uint32_t textureLength, const Vec4* position, const Vec4* rotation);
// Core package slots 7 and 8 (the vehicle's trail and path frame) as such a model.
ModelObject* RideCoreModel();

// The unit the player rides while it is live with the slot serial taken when it was stored; a gone one
// clears PlCharacterHook, the player's data block goes back to his own and he stands again.
class EnemyBase;
EnemyBase* RideUnitOrRelease(PlayerBase* player);

// A point of a unit's yaw frame (x sideways, y up, z ahead).
Vec4 RideYawPoint(const ModelObject* unit, float x, float y, float z);
// The same frame at a given position and yaw.
Vec4 RideFramePoint(const Vec4& at, float yaw, float x, float y, float z);
// Whether the motion lies within 0.3 of the frame.
bool RideAtFrame(const MotWork* motion, float frame);

// A hull placed at a point with a yaw, its matrices rebuilt and its placed effects (the group, tagged with
// it) ended.
void RidePlace(ModelObject* hull, const Vec4* at, float yaw, uint32_t group);
// The player's normal sub-state 15 (riding) at a ride step.
void RidePlayerStep(uint8_t step);

// Registers the ride modules ("rel/pl03.rel", "rel/pl0e.rel", "rel/pl0f.rel").
void RideModulesRegister(bool replace = true);
