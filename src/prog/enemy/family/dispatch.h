// The common family's dispatch and the helpers its routines share: the move table of (check, routine)
// pairs and its runner, the pause-run operation over the held and joined units, the sound sets and
// voices, the placement of held objects, the idle, walk and run motion choosers, the per-frame head,
// body and ground posture, the chase point and a few small state helpers.
#pragma once

#include <cstdint>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/sense/em_frame.h"

// ---- Dispatch -------------------------------------------------------------------------------------

// The pair without a check, and sub-state 107's routine: at once into the death routine (3, 0, 0, 0).
void EmCommonNoCheck(EnemyBase* unit);
void EmCommonGoDie(EnemyBase* unit);

// ---- Small helpers --------------------------------------------------------------------------------

// Flag n (most significant first) of the third system flag words (the game-flag bit array is the
// runtime's FlagArrayTest).
void SysFlag3Clear(uint32_t n);
// The spray of a head hit at part 4, turned from the hit position to the unit.
void EmStrikeEffect(EmCommon* unit);
// Whether the gory variant of the damage and death routines plays.
int EmCommonRoomRule(const EmCommon* unit);
// With a scripted goal: routine (1, 19, 0, 0) and 1.
int EmCommonGoalToTurn(EmCommon* unit);
// Backs off while shared counter 9 or the attack cooldown runs; 1 when the routine was switched (or is
// already the back-off state where that counts).
int EmTryBackOff(EmCommon* unit);

// ---- Sounds and voices ----------------------------------------------------------------------------

// Sound numbers of a sound set (1, 2, 3, any other); variant 6 then gets 14 first.
void EmCommonSetSoundSet(EmCommon* unit, int set);
// The voice slot of a variant.
int EmCommonVoiceSlot(uint8_t variant);
void EmCommonVoice(EmCommon* unit, int sound);
void EmCommonVoiceEx(EmCommon* unit, int sound, int category);
void EmCommonIdleVoice(EmCommon* unit);
void EmCommonEngineSound(EmCommon* unit);

// ---- Held objects -----------------------------------------------------------------------------------

// The local offset and rotation of a held kind in the right hand.
struct EmGrip {
  Vec4 offset;
  Vec4 rotation;
};
EmGrip EmCommonGripOf(uint8_t kind);
// Places the held object in the hand by its kind (mirrored for a left-handed member).
void EmCommonHeldGrip(EmCommon* unit);
// The sound and effect records of a new held object of the kind.
void EmCommonHeldSounds(int kind, ModelObject* object, EmCommon* unit);

// ---- Motion choosers ---------------------------------------------------------------------------------

// The data-package slot a chooser picks (motion, and its key table; 0 none).
struct EmMotionPick {
  uint32_t motion = 0;
  uint32_t keys = 0;
};
// The family's motion n is slot EM_FAMILY_MOTION_BASE + n of the member's package (the slots below
// hold the variant resources and the pieces).
enum : uint32_t { EM_FAMILY_MOTION_BASE = 1024 };
uint32_t EmFamilyMotionSlot(uint32_t motion);
EmMotionPick EmCommonIdlePick(const EmCommon* unit);
EmMotionPick EmCommonWalkPick(const EmCommon* unit);
EmMotionPick EmCommonRunPick(const EmCommon* unit);
// The gait: set number modulo 5; 1 in water; 2 and 4 become 1 and 3 under the system flag's two top bits.
int EmCommonGait(const EmCommon* unit);
// Each starts its pick on the body motion (play flags 5, mirrored for a left-handed member); false,
// with nothing started, when the package lacks the motion.
bool EmCommonSetIdleMotion(EmCommon* unit, uint32_t blend);
bool EmCommonSetWalkMotion(EmCommon* unit, uint32_t blend);
bool EmCommonSetRunMotion(EmCommon* unit);
// The stand and walk motions (looping): the idle and walk choosers, else the variant's motion word 0
// (stand) or 1 (walk).
void EmStartStandMotion(EmCommon* unit, uint32_t blend);
void EmStartWalkMotion(EmCommon* unit, uint32_t blend);

// ---- Posture (Move's step 12, unless inert) -----------------------------------------------------------

// The head aim, the body twist (EmSpineAim), the slope posture (EmBodySizeStep), and after the part
// matrices are linked the death squash (on fadeLevel). The body twist also turns the machine gun's
// joints for each of its shots; it does nothing to a unit idle far away (EM_AI_INACTIVE).
void EmHeadAim(EmCommon* unit);
void EmSpineAim(EmCommon* unit);
void EmBodySizeStep(EmCommon* unit);
void EmDeathSquashStep(EmCommon* unit);

// ---- The chase point --------------------------------------------------------------------------------

// 1 when chasePoint was set (the alarm point, or the player by nearness and the status flags).
int EmCommonPickChasePoint(EmCommon* unit);

// ---- Shared by the family's helpers ------------------------------------------------------------------

// The unit's yaw frames, the distances and the line tests are sense/em_frame's. A point of a part's
// frame (the unit's frame without the part), and a part's world position (the unit's without it).
Vec4 EmPartPoint(ModelObject* unit, int part, float x, float y, float z);
Vec4 EmPartPosition(ModelObject* unit, int part);
// Frame tests: the motion's frame within 0.3 of f.
bool EmAtFrame(const ModelObject* unit, float frame);
// The enemy category of sounds.
enum : int { EM_SOUND_CATEGORY = 8 };
// A blow along the segment from a to b (EmAttackPlayer's sphere put at the segment's point nearest the
// player's root, travelling from a).
struct EmAttackParam;
int EmAttackAlong(const EmAttackParam* attack, const Vec4& a, const Vec4& b, int playerOnly);
