// What an ActorHandle (prog/world/actor/actor_handle.h) does with a character of the character pool:
// binding through enemy placements, releasing, the character's own fields and the script operations
// of the common enemy family (with the few that ids 0x2D and 0x36 answer). Every operation tests the
// handle's liveness first; a handle that is not live answers the neutral value (0, 0.0, false, -1.0
// for the player distance) and setters do nothing.
#pragma once

#include <cstdint>

#include "prog/world/actor/actor_handle.h"

class EnemyBase;

// ---- Binding ----------------------------------------------------------------------------------------

// Through placement entry setIndex: refused (unit null, valid kept) when selector >= 0 is not the
// current area; the existing character (entry bit 0x2) or a new one (spawnCheck 1: not one killed in
// the area); markEntry 1 marks the entry.
bool ActorBindEnemy(ActorHandle* handle, int setIndex, int selector, uint8_t tag, int spawnCheck, int markEntry);
// The live character with that set number directly; else through the entry, always marking it.
bool ActorBindEnemyEx(ActorHandle* handle, int setIndex, int selector, uint8_t tag);
// handles[slot] on the new character of entry setIndex; command 16 holds it, another non-zero command
// sends it toward the player with that command.
void ActorBindSlot(int slot, int setIndex, int command, ActorHandle* handles);
// A live handle's character back to the pool (its entry's bit 0 cleared); the handle cleared always.
void ActorRelease(ActorHandle* handle);

// ---- The character's fields ----------------------------------------------------------------------

EnemyBase* ActorGetEnemy(const ActorHandle* handle);
bool ActorIsActive(const ActorHandle* handle);  // state bit 5
bool ActorHitIsActive(const ActorHandle* handle);
void ActorSetHp(const ActorHandle* handle, int16_t hp);
int16_t ActorGetHp(const ActorHandle* handle);
int16_t ActorGetMaxHp(const ActorHandle* handle);
uint8_t ActorGetMode(const ActorHandle* handle);
void ActorSetMode(const ActorHandle* handle, uint8_t mode);
float ActorGetParam(const ActorHandle* handle);
void ActorSetParam(const ActorHandle* handle, float value);
bool ActorTestFlag(const ActorHandle* handle, uint32_t n);
void ActorSetStatus(const ActorHandle* handle, uint32_t bits);
bool ActorTestStatus(const ActorHandle* handle, uint32_t bits);

// ---- Script operations (common family; ids 0x2D and 0x36 where listed) -----------------------------

bool ActorIsCommonEnemy(const ActorHandle* handle);  // the common family but id 0x18
void ActorCallOp16(const ActorHandle* handle, const Vec4* point, uint32_t command);
void ActorCallOp17(const ActorHandle* handle, ModelObject* unit, int flag, const Vec4* point);
uint32_t ActorGetAction(const ActorHandle* handle);
int ActorTestOp(const ActorHandle* handle);
void ActorCallOp12(const ActorHandle* handle);
void ActorCallOp13(const ActorHandle* handle);
int ActorCallOp14(const ActorHandle* handle);
int ActorCallOp18(const ActorHandle* handle);
void ActorCallOp19(const ActorHandle* handle);
int ActorCallOp29(const ActorHandle* handle);
// Id 0x2D's slot 11 with a place and a rotation record (either may be null).
void ActorCallOp11Ex(const ActorHandle* handle, const Vec4* position, const Vec4* rotation);
float ActorGetPlayerDistSq(const ActorHandle* handle);

// The hold query of a live unit, as ActorTestOp answers it.
int EnemyHoldQuery(EnemyBase* unit);

// Character ids the handle operations tell apart.
enum : uint8_t { ACTOR_ID_NOT_COMMON = 0x18, ACTOR_ID_QUERY_DONE = 0x2D, ACTOR_ID_QUERY_STATE = 0x36 };
// Commands of the common family that these send.
enum : uint32_t { ACTOR_CMD_NONE = 0, ACTOR_CMD_HOLD = 16 };
// ActorBindSlot's status bit: the character runs on a handle only.
enum : uint32_t { ACTOR_STATUS_HANDLE_ONLY = 0x1 };
