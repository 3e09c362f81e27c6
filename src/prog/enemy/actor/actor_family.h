// The common family's script operations and queries by the names the room scripts give them, over the
// family's operation slots (docs/ARCHITECTURE.md, "Service names"): Engage (slot 12, StartHunting),
// Hold (13, StopHunting), IsWaiting (29, HeldKind8Flag), ChainCall (19, ResetToHome), IsEngaged (11,
// IsHunting), SetEventMotions (22, SetScriptMotions), IsLinked (28, HasEm60), IsAttached (32,
// HasHeldObject) and IsInAction106 (35, IsScriptMoveDone). Each tests the handle first: a handle that is
// not live, or a unit outside the family (type 0x36 answers Engage), answers 0 and is left alone.
#pragma once

#include <cstdint>

#include "prog/world/actor/actor_handle.h"

struct MotionData;
struct MotFrameTable;
class ModelObject;

// Starts (or restarts) the unit's own behaviour; the type 0x36 answer, 0 for the family.
int ActorEngage(const ActorHandle* handle);
// The hold step, every frame a room holds a unit in place.
void ActorHold(const ActorHandle* handle);
// 1 when the unit waits at its post (behaviour state 8 with its arrival mark).
int ActorIsWaiting(const ActorHandle* handle);
// The unit back to its placement state: `value` unchanged for a handle that is not live, 0 otherwise
// (the family's slot answers nothing).
int ActorChainCall(int value, const ActorHandle* handle);
// 1 while the unit hunts (alive, awake, not variant 6, the engaged bit of its behaviour word).
int ActorIsEngaged(const ActorHandle* handle);
// The scripted motion pair the room hands the unit (its special motions 1 and 3; 2 and 4 empty). The
// motions stay the room's (its work block keeps them bound).
void ActorSetEventMotions(const ActorHandle* handle, const MotionData* first, const MotionData* second);
// The special motion with its key table (slot 21, SetSpecialMotion; either may be null). The motion
// and keys stay the room's.
void ActorSetSpecialMotion(const ActorHandle* handle, const MotionData* motion, const MotFrameTable* keys);
// The hanging pair: `hang` looped while a room holds the unit, `drop` once at its trigger (status bit
// 1), then the unit is gone (the script pair 101). The motions stay the room's.
void ActorSetHangMotions(const ActorHandle* handle, const MotionData* hang, const MotionData* drop);
// 1 while the unit's linked object (the shield held at a joint) is set.
int ActorIsLinked(const ActorHandle* handle);
// 1 while the unit holds an object.
int ActorIsAttached(const ActorHandle* handle);
// 1 in routine (1, 106, 1): the scripted move done.
int ActorIsInAction106(const ActorHandle* handle);
// Whether a live, active member of the family (ids 0x10 to 0x20) with hit points hunts (IsEngaged
// answers 1) within the squared distance of `who`; false without `who`.
bool ActorFamilyEngagedNear(const ModelObject* who, float range2);
// 1 once the unit is spent (its finished byte, slot 18 `IsVanished`).
int ActorIsSpent(const ActorHandle* handle);
// 1 while the unit is one a room's clean-up keeps: bit 14 of its behaviour word (EM_AI_PARTNER_HELD, it
// carries the partner); 0 for any other unit.
int ActorIsStaying(const ActorHandle* handle);
