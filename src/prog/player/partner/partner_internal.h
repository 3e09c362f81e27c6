// What the partner's files share: the routine bytes, the motions of her package, the turns, the
// collision switches, the status flags she reads and sets, and the routines of her tables.
#pragma once

#include <cstdint>

#include "prog/player/base/pl_flags.h"
#include "prog/player/partner/partner_base.h"

// Package slots the partner's states name.
enum : uint32_t {
  PT_SLOT_BODY = 3,
  PT_SLOT_TEXTURES = 4,
  PT_SLOT_EFFECTS = 19,
  PT_SLOT_IDLE = 20,
  PT_SLOT_WALK = 21,
  PT_SLOT_WAIT_RELEASE = 22,
  PT_SLOT_WALK_OVERLAY = 23,
  PT_SLOT_RUN = 24,
  PT_SLOT_RUN_OVERLAY = 25,
  PT_SLOT_IDLE_OVERLAY = 26,
  PT_SLOT_VARIATION = 27,
  PT_SLOT_TURN_AROUND = 28,
  PT_SLOT_CROUCH_IN = 31,
  PT_SLOT_CROUCH = 32,
  PT_SLOT_CROUCH_OUT = 33,
  PT_SLOT_CROUCH_LOW = 34,
  PT_SLOT_LOOKED_IN = 35,
  PT_SLOT_LOOKED = 36,
  PT_SLOT_LOOKED_OUT = 37,
  PT_SLOT_WALK_START = 38,
  PT_SLOT_RUN_START = 39,
  PT_SLOT_TURN_START = 40,
  PT_SLOT_HOLD_IN = 41,
  PT_SLOT_HOLD = 42,
  PT_SLOT_HOLD_OUT = 43,
  PT_SLOT_CLIMB = 46,
  PT_SLOT_FRONT_HIT = 48,
  PT_SLOT_BACK_HIT = 49,
  PT_SLOT_DEATH = 50,
  PT_SLOT_BLAST_BACK = 51,
  PT_SLOT_BLAST_FRONT = 52,
  PT_SLOT_GET_UP_FRONT = 53,
  PT_SLOT_GET_UP_BACK = 54,
  PT_SLOT_TURN_LEFT = 55,
  PT_SLOT_TURN_RIGHT = 56,
  PT_SLOT_CATCH = 65,
  PT_SLOT_COVER_IN = 69,
  PT_SLOT_COVER = 70,
  PT_SLOT_COVER_OUT = 71,
  PT_SLOT_JUMP_HELP = 72,
  PT_SLOT_JUMP = 73,
  PT_SLOT_DROPPED = 108,
  PT_SLOT_DROPPED_LAND = 109,
  PT_SLOT_IDLE_HURT = 112,
  PT_SLOT_WALK_HURT = 113,
  PT_SLOT_WAIT_RELEASE_HURT = 114,
  PT_SLOT_RUN_HURT = 115,
  PT_SLOT_TURN_AROUND_HURT = 116,
  PT_SLOT_TURN_RIGHT_HURT = 117,
  PT_SLOT_TURN_LEFT_HURT = 118,
  PT_SLOT_FACE_A = 110,
  PT_SLOT_FACE_B = 111,
  PT_KEYS_NONE = 0,
  PT_KEYS_IDLE = 81,
  PT_KEYS_WALK = 82,
  PT_KEYS_RUN = 84,
  PT_KEYS_TURN_AROUND = 85,
  PT_KEYS_WALK_START = 88,
  PT_KEYS_RUN_START = 89,
  PT_KEYS_TURN_START = 90,
  PT_KEYS_TURN_LEFT = 95,
  PT_KEYS_TURN_RIGHT = 96,
  PT_KEYS_CATCH = 97,
  PT_KEYS_CLIMB = 105,
  PT_KEYS_WALK_HURT = 120,
  PT_KEYS_RUN_HURT = 122,
  PT_KEYS_TURN_RIGHT_HURT = 124,
  PT_KEYS_TURN_LEFT_HURT = 125,
  PT_KEYS_DEATH = 127,
};

// The status flags she reads and sets (numbered from the top bit of the first status word).
constexpr uint32_t PlStatusFlag(uint32_t word, uint32_t mask) {
  uint32_t n = 0;
  while (mask && !(mask & 0x80000000u)) mask <<= 1, ++n;
  return word * 32 + n;
}
enum : uint32_t {
  PT_STAT_HIDING = PlStatusFlag(0, 0x800),        // 20
  PT_STAT_STILL = PlStatusFlag(0, 0x20),          // 26
  PT_STAT_NO_WATER = PlStatusFlag(1, 0x200000),   // 42
  PT_STAT_DUCK_LOW = PlStatusFlag(1, 0x20000),    // 46
  PT_STAT_LIFTED_FRAME = PlStatusFlag(1, 0x10000),  // 47: she is lifted this frame
  PT_STAT_COVER = PlStatusFlag(1, 0x8000),        // 48
  PT_STAT_LIFTED = PlStatusFlag(1, 0x8),          // 60
  PT_STAT_CROUCH_NEAR = PlStatusFlag(2, 0x40000000),  // 65
  PT_STAT_NO_CALL = PlStatusFlag(2, 0x20000000),  // 66
  PT_STAT_SPECIAL = PlStatusFlag(2, 0x800000),    // 72
};

constexpr float kPtDegree = 0.017453292f;
constexpr float kPtPi = 3.14159265f;

void PtRoutine(PartnerBase* p, uint8_t main, uint8_t sub, uint8_t step = 0, uint8_t argument = 0);
bool PtPlay(PartnerBase* p, uint32_t slot, uint32_t keys, uint32_t blend, uint32_t flags, int start = 0);
uint16_t PtStep(PartnerBase* p);
bool PtEnded(uint16_t status);
bool PtAtFrame(const PartnerBase* p, float frame);
// Her yaw turned toward the point by at most max; the turn made.
float PtTurnToward(PartnerBase* p, const Vec4* point, float max);
float PtTurnToYaw(PartnerBase* p, float yaw, float max);
void PtCollision(PartnerBase* p, bool on);
bool PtHurt();       // her hit points below 400
bool PtArmoured();   // the armoured costume
int PtHp();
bool PtPlayerAlive();
// The idle motion (slot 20, or 112 while hurt).
void PtPlayIdle(PartnerBase* p, uint32_t blend, uint32_t flags);
// The chest capsule and the fifth back to their sizes, the collision body to 300 and 200.
void PtRestoreCapsules(PartnerBase* p);
void PtStand(PartnerBase* p);
float PtPlayerDistance2(const PartnerBase* p);
Vec4 PtFramePoint(const ModelObject* unit, float x, float y, float z);
Vec4 PtJoint(ModelObject* unit, int joint);
bool PtLineClear(const Vec4* a, const Vec4* b);

// The sub-states of the normal routine (partner_base.cpp: standing and following; the rest
// partner_actions.cpp).
void PartnerStanding(PartnerBase* p);
void PartnerFollowing(PartnerBase* p);
void PartnerDuck(PartnerBase* p);
void PartnerLineOfFire(PartnerBase* p);
void PartnerLookedAt(PartnerBase* p);
void PartnerCover(PartnerBase* p);
void PartnerVault(PartnerBase* p);
void PartnerJumpToArms(PartnerBase* p);
void PartnerDrop(PartnerBase* p);
void PartnerLadder(PartnerBase* p);
void PartnerWaitRelease(PartnerBase* p);
void PartnerOwnSubState(PartnerBase* p);
void PartnerHide(PartnerBase* p);
void PartnerHoldStill(PartnerBase* p);
void PartnerWaitHelp(PartnerBase* p);
void PartnerWaitBelow(PartnerBase* p);
// The main routines (partner_damage.cpp).
void PartnerDamageRoutine(PartnerBase* p);
void PartnerDieRoutine(PartnerBase* p);
void PartnerOwnRoutine(PartnerBase* p);
void PartnerScriptRoutine(PartnerBase* p);
void PartnerPlayerDownRoutine(PartnerBase* p);
// The sound events of her motion (partner_damage.cpp).
void PartnerMotionSounds(PartnerBase* p);
