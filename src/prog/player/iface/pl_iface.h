// The player and partner interface for enemies, object enemies, trigger areas, room scripts, the
// event player and the sub-screens: nobody else writes the player's or the partner's routine bytes.
// The functions reach the player through PlPlayer() and the partner through PartnerCurrent(); every
// partner operation does nothing (or answers "no") without a partner. The world core, the runtime and
// the scenario engine call this set through their ports (WorldPlayerPort, RtPlayerPort,
// ScePlayerPort), whose owner's forms forward to it.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/player/base/pl_motion.h"

class ModelObject;
class PlayerBase;

// PlGetStatus bits.
enum : uint32_t {
  PL_STATUS_IDLE = 0x1,
  PL_STATUS_WALK = 0x2,
  PL_STATUS_WALK_BACK = 0x4,
  PL_STATUS_RUN = 0x8,
  PL_STATUS_READY = 0x10,
  PL_STATUS_AIM_HOLD = 0x20,
  PL_STATUS_FIRE = 0x40,
  PL_STATUS_DAMAGE = 0x80,
  PL_STATUS_WALL_A = 0x100,
  PL_STATUS_WALL_B = 0x200,
  PL_STATUS_PUSH = 0x400,
  PL_STATUS_RELOAD = 0x800,
  PL_STATUS_DEAD = 0x2000,
  PL_STATUS_READY_STEP6 = 0x4000,
  PL_STATUS_CROUCH_LOOK = 0x8000,
  PL_STATUS_SUB18 = 0x10000,
  PL_STATUS_EVENT = 0x20000,
  PL_STATUS_LADDER = 0x40000,
  PL_STATUS_WINDOW = 0x80000,
  PL_STATUS_OTHER = 0x80000000u,
};

// ---- Placement ---------------------------------------------------------------------------------
void ModelSetPosRotY(ModelObject* unit, const Vec4* point, float yaw);

// ---- Player queries ----------------------------------------------------------------------------
uint32_t PlGetStatus();
uint32_t PlStatusOf(const PlayerBase* player);
bool PlCanUseWeaponAction();
bool PlKnifeButton();
uint32_t PlEffectiveWeapon();
float PlGetBodyYaw();
float PlGetBodyTwist();
int32_t PlGetStateWord();
bool PlOwnsSpecialItem();
bool PlFireHeld();
bool PlFireReleased();
bool PlFirePressed();
bool PlReloadPressed();
int32_t PlMashGet();
bool PlIsAiming(const ModelObject* player);

// ---- Player commands ---------------------------------------------------------------------------
void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine);
void PlClearExtRoutine();
void PlForceIdle();
void PlCancelAim();
void PlWeaponRebind();
void PlEnterSubState17();
void PlSetCustomRoutine(EmRoutine routine);
void PlStartTraversal(const Vec4* point, float yaw, int kind);
void PlEventMoveTo(const Vec4* point, float turnRate);
bool PlTryAreaAction();
void PlMashReset();
void PlMashCount();
void PlMashCountFast();
uint32_t PlPlayVoice(int n);
void PlShowWeapon(int mode, int force);
void PlKillOwnEffects();
void PlSetFaceAnim(int n);
void PlSetHeadLookMode(uint8_t state);
void PlSetIdleAnimMode(uint8_t mode);
// Six (motion, key table) pairs; a value with a null block keeps the old one.
void PlSetEventHooks(const PlBlock values[12]);
// Reads the first three (bank, number) pairs of the table (a longer table's further pairs are not
// read); null: none.
void PlSetWaterEffects(const int32_t* table);
void PlSetLinkedActor(EnemyBase* unit, int32_t value);
int PlSelectCostume();
void PlSetKind(uint8_t kind);
void PlRebuildBody();
void PlReleaseWeaponObjects();
// The water step of Move (ripple and splashes from the water table).
void PlWaterStep(PlayerBase* player);

// ---- Partner commands and queries --------------------------------------------------------------
enum : int { PARTNER_SPAWN_ESCORT = 1, PARTNER_SPAWN_ARMED_ALLY = 2 };
enum : int { PARTNER_COMMAND_FLAG_MOVE = 0x1, PARTNER_COMMAND_FLAG_MARK = 0x2 };
enum : int { PARTNER_GOTO_WALK_ONLY = 0x1 };
void PartnerSpawn(int type, const float point[4], float yaw);
void PartnerCommand(int command, int flags);
void PartnerGoTo(float x, float y, float z, float yaw, int flags);
void PartnerSetWaitPos(EmRoutine routine, EmRoutine damageOverride);
void PartnerSetOwnRoutine(EmRoutine routine, EmRoutine damageOverride);
void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine);
void PartnerClearExtRoutine();
void PartnerHideAt(const Vec4* place, int kind);
void PartnerSetDropMotion(const PlBlock& motion, const PlBlock& keys);
void PartnerSetFace(int n);
void PartnerSetHands(int n);
void PartnerSetLookDelay(int32_t frames);
void PartnerSetWaitPoint(const Vec4* point, float yaw);
void PartnerStopVoice();
bool PartnerResetIfIdle();
bool PartnerIsFree();
bool PartnerIsAvailable();
int PartnerCanReach();

// ---- What the room objects read and write of the player and the partner (iface/pl_room_bytes) -----
// The player's special-state byte (0 none; 10 seized by an enemy's limb); 0 without a player.
int PlSpecialState();
void PlSetSpecialState(int state);
// 1 while the player's vault marks him (playerFlags 0x100): the moving platforms leave him alone.
int PlNotCarried();
// A character's carry record (unit_carry.h): the player's and the companion's their own, any other
// character's kept by its pool slot while the slot's serial holds. EmCarrySet with null clears it.
int EmCarriedByScript(const ModelObject* unit);
void EmCarrySet(ModelObject* unit, const Vec4* delta);
bool EmCarryGet(const ModelObject* unit, Vec4* delta);
// The companion's ride sub-step byte (0 without one).
int PartnerSubStep();
void PartnerSetSubStep(int value);
// The partner's costume setting (2 the armoured outfit), which the event models call the partner
// state byte.
int PartnerCostume();
uint8_t PartnerStateByte();

// The player's unit, and the water effects set for it.
void PlayerCreate();  // unit 0 as the player, with its start operation
void PlayerWaterEffectsSet();

// The player's left-hand pose (7 the traversal grip, 99 back to the pose before).
void PlSetLeftHand(int pose);

// Whether the player accepts an action prompt now (true without a player).
bool PlPromptAllowed();
