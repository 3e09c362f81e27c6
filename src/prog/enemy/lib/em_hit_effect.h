// Where a hit struck a character, and the effects shown there: the point on the character from the hit
// posted into its EmHitRecord, the standard blood for a damage kind, the player's and the partner's
// forms at the height of an attacker's point, and two small position helpers.
//
// The record's source is trusted only for what it can be: a shape of the unit's own chain, or a live
// character of the pool (an attacker that posted a blow); anything else gives no position.
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
class ModelObject;

// The common hit effects (bank 0) and the default rule's markers.
enum : int { EM_EFFECT_BANK_COMMON = 0, EM_EFFECT_DEFAULT_BANK = 255, EM_EFFECT_DEFAULT_NUMBER = -1 };

// 1 with the hit's world point and rotation (0, yaw toward the record's position, 0), or 0.
int EmGetHitPos(EnemyBase* unit, Vec4* outPosition, Vec4* outRotation);
// An effect at the hit position (jitter: each coordinate +- 50); 1 when spawned, 0 when the hit has no
// position.
int EmSpawnHitEffect(EnemyBase* unit, int bank, int number, int jitter, uint32_t effectId, uint32_t group);
int EmSpawnHitEffectOwnRot(EnemyBase* unit, int bank, int number, int jitter, uint32_t effectId, uint32_t group);
// The standard blood of the unit's hit kind.
void EmSpawnBloodBurst(EnemyBase* unit);
// Effects at the player's hit position by the default rule (bank 255 or number -1: kind 1 gives (0, 1)
// then (0, 2), any other kind (0, 0)).
void PlSpawnHitEffect(int kind, int bank, int number);
// On the player's (the partner's) body at the height of point.
void PlSpawnHitEffectToward(const Vec4* point, int kind, int bank, int number);
void PartnerSpawnHitEffect(const Vec4* point, int kind, int bank, int number);
// Whether the unit stands in water (with a joint: that joint's y + 300 reaches the surface too).
bool EmInWaterAtJoint(ModelObject* unit, int joint);
// out = the unit's position + the root joint's offset from its reference position x scale (a null
// unit: the player).
Vec4* EmGetRootOffsetPos(Vec4* out, float scale, ModelObject* unit);

// The enemy framework's effect spawns, as the effect system takes them; an observer (tests) sees each
// one.
struct EmEffectCall {
  const ModelObject* owner;
  int bank;
  int number;
  Vec4 position;
  Vec4 rotation;
  bool placed;  // a position was given
  uint32_t effectId;
  uint32_t group;
  const void* tag;
};
void EmEffectSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                   uint32_t effectId, uint32_t group, const void* tag);
// Effect data of a package block registered under a bank, checked against the bytes the block reaches
// (the observer sees it with number -1 and no position).
void EmEffectDataRegister(const EmBlock& block, int bank);
// Everything of an effect group a tag owns: its particles, its effect instances and its effect objects
// (the lights and sounds they carry).
void EmEffectKillGroup(uint32_t group, const void* tag);
void EmEffectObserve(void (*observer)(const EmEffectCall& call));
