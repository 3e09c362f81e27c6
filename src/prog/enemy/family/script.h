// The common family's script interface beyond the class's own slots (common/em_common): letting go of
// the held object (slot 10) and the quiet end (slot 31), as room scripts, the hit intake and head
// destruction call them.
#pragma once

#include "prog/enemy/common/em_common.h"

// Held kinds the drop names.
enum : uint8_t { EM_HELD_TOOL = 4, EM_HELD_FUSED = 9, EM_HELD_LIT = 8 };
// Kinds 6, 7, 11, 15 and 16 stay in the hand above this many hit points.
enum : int16_t { EM_HELD_KEEP_HP = 300 };
// The gravity of the tumble when the enemy lets go.
constexpr float EM_DROP_THROW_SPEED = 20.0f;

// Slot 10's body (EmCommon::DropHeldObject); EmCommon::Vanish is slot 31.
void EmCommonDropHeld(EmCommon* unit);

// What room scripts ask and give a character of the pool: whether it is a common member that hunts (1:
// slot 11), and a script motion from a room data block (its bytes), bound into the member and kept as
// its first special motion, the others left as they are (the three further words room scripts pass
// are 0 and unused). Anything else (no live member, a block that is no motion) is refused: 0, nothing
// kept.
int EmCommonIsAlert(EnemyBase* unit);
void EmCommonSetScriptMotion(EnemyBase* unit, const uint8_t* motion, uint32_t length, int b, int c, int d);

// The sieges' operations on a member of the pool (anything else is left alone: 0): whether it lies
// spent and may be revived (its quiet end has run: the slot keeps it inert), its placement byte and the
// copy its reset restores, its revival at its placement point (fresh scale, full hit points, the move
// start again), and a device it is sent to use (its device link, main routine 1, sub-state 64).
int EmCommonIsRespawnReady(EnemyBase* unit);
void EmCommonSetSetByte(EnemyBase* unit, uint8_t value);
void EmCommonRespawn(EnemyBase* unit);
void EmCommonUseDevice(EnemyBase* unit, ModelObject* device);
enum : uint8_t { EM_ROUTINE_USE_DEVICE = 64 };

// A member woken to the hunt at once (slot 12: live, awake, not the merchant; else nothing), and bit 14
// of its behaviour word (EM_AI_PARTNER_HELD: it carries the partner), which room clean-ups read as the
// member to keep. Anything but a live member: nothing, 0.
void EmCommonAlert(EnemyBase* unit);
int EmCommonTestBit14(EnemyBase* unit);

// The carry operation of a member that carries an object: the collider unit it carries it onto and four
// carry motions from room data blocks (bytes and lengths), bound into the member and kept there. A unit
// that is no live member, or a block that is no motion, is refused: 0, nothing kept.
constexpr int EM_CARRY_MOTIONS = 4;
int EmCommonSetCarryMotions(EnemyBase* unit, ModelObject* collider, const uint8_t* const motions[EM_CARRY_MOTIONS],
                            const uint32_t lengths[EM_CARRY_MOTIONS]);
