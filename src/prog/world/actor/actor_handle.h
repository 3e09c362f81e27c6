// ActorHandle: a room script's handle on a character of the character pool, kept by value in the
// scripts' work records across frames. Every operation tests again that the handle is live before it
// touches the unit, so a handle on a character that died, was released or never came to be answers
// the neutral value of each accessor (0, 0.0, false; setters do nothing).
//
// A handle is live when it is valid (1), its unit pointer is set, the unit is live (flags 0x1 without
// 0x200) and the unit's slot serial is the one the bind took: a slot the pool has since reused for
// another character is not reached by the old handle.
//
// This file holds what a handle does with the world core's ModelObject; what it does with a
// character's own fields, the placements and the pool lives with the character pool
// (prog/enemy/actor/actor_enemy.h).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class BaseObject;
class ModelObject;
class ModelData;
class FrameObject;
struct MotionData;
struct MotFrameTable;

enum : int8_t { ACTOR_SELECTOR_DIRECT = -1 };  // bound to a unit, not through a placement
enum : int16_t { ACTOR_SET_DIRECT = -1 };
enum : uint8_t { ACTOR_VALID = 1 };

struct ActorHandle {
  ModelObject* unit = nullptr;
  int16_t setIndex = 0;   // informational: the placement entry bound through, -1 direct
  int8_t selector = 0;    // informational: the area selector of the bind, -1 direct
  uint8_t valid = 0;      // ACTOR_VALID when a bind succeeded
  uint8_t tag = 0;        // the caller's byte; never read here
  uint32_t serial = 0;    // the unit's slot serial at the bind
};

// unit, set index, selector, valid and serial to zero; the tag stays.
void ActorClear(ActorHandle* handle);
// Fills the handle for a live unit (set index -1, selector -1, valid, the unit's serial).
void ActorBindDirect(ActorHandle* handle, ModelObject* unit);
// Stores the tag; binds directly when unit is live (true), else leaves the handle as it was (false).
bool ActorBindUnit(ActorHandle* handle, ModelObject* unit, uint8_t tag);

bool ActorIsLive(const ActorHandle* handle);
// The unit when the handle is live, else null.
ModelObject* ActorGet(const ActorHandle* handle);

// ---- Accessors on the unit's ModelObject (not live: the neutral value) -------------------------------

void ActorSetFlag2(const ActorHandle* handle, int on);
bool ActorTestFlag2(const ActorHandle* handle);
void ActorSetFlag20(const ActorHandle* handle, int on);
bool ActorTestFlag20(const ActorHandle* handle);
// flags |= mask (on == 1) or flags &= ~mask.
void ActorSetFlags(const ActorHandle* handle, uint32_t mask, int on);
bool ActorTestFlags(const ActorHandle* handle, uint32_t mask);
void ActorSetPauseRun(const ActorHandle* handle, uint8_t on);
bool ActorIsPauseRun(const ActorHandle* handle);
void ActorSetRoutine(const ActorHandle* handle, uint8_t main, uint8_t sub, uint8_t step, uint8_t arg);
bool ActorTestRoutine(const ActorHandle* handle, uint8_t main, uint8_t sub);
uint8_t ActorGetVariant(const ActorHandle* handle);
void ActorSetPos(const ActorHandle* handle, const Vec4* position);
void ActorSetRot(const ActorHandle* handle, const Vec4* rotation);
void ActorSetScale(const ActorHandle* handle, const Vec4* scale);
// Not live: x, y and z of out are 0, w is left alone.
void ActorGetPos(const ActorHandle* handle, Vec4* out);
float ActorGetX(const ActorHandle* handle);
float ActorGetY(const ActorHandle* handle);
float ActorGetZ(const ActorHandle* handle);
void ActorGetRot(const ActorHandle* handle, Vec4* out);
float ActorGetRotX(const ActorHandle* handle);
float ActorGetYaw(const ActorHandle* handle);
float ActorGetRotZ(const ActorHandle* handle);
void ActorMotSet(const ActorHandle* handle, const MotionData* data, uint32_t blend, int start, uint32_t flags,
                 const MotFrameTable* table);
void ActorMotUpdate(const ActorHandle* handle);
// Sets the frozen play flag (0x8) of the unit's motion.
void ActorMotFlag8(const ActorHandle* handle);
void ActorAddData(const ActorHandle* handle, ModelData* node);
void ActorAttachRoot(const ActorHandle* handle, FrameObject* frame, const Vec4* position, const Vec4* rotation);
void ActorSetPartFrame(const ActorHandle* handle, ModelObject* other, int n, const Vec4* position,
                       const Vec4* rotation);
// The unit's two reserved operations with argument 0.
void ActorCallOp1(const ActorHandle* handle);
void ActorCallOp2(const ActorHandle* handle);
void ActorCalcMatrix(const ActorHandle* handle);

// ---- The same on a unit, with no liveness test -----------------------------------------------------

void UnitSetFlag2(BaseObject* unit, int on);
void UnitSetFlag20(BaseObject* unit, int on);
bool UnitIsPauseRun(const BaseObject* unit);
bool UnitTestFlag2(const BaseObject* unit);
bool UnitTestFlag20(const BaseObject* unit);
void UnitSetRoutine(ModelObject* unit, uint8_t main, uint8_t sub, uint8_t step, uint8_t arg);
