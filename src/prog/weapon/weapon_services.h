// What the weapon objects call of the subsystems beside and above them: the sounds, the effects, the
// pad's vibration, the inventory, the shot, the room objects' casings and the object enemies' shot
// unit. Each call goes through the installed stand-in (tests record the calls and answer the queries
// there); the stand-in's own operations forward to the owners' functions under their names, and the
// two that wait for their owner (the casings, the shot unit) have their least bodies in
// prog/weapon/pending.cpp.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;
class EnemyBase;

// ---- The owners' functions the weapons reach (declared here under their names) --------------------

// The inventory (prog/menu/item): the equipped firearm's magazine refilled from the ammunition
// carried, and whether it can be now (its capacity unlimited, or fewer rounds than the capacity with
// ammunition carried).
bool ItemReloadEquipped();
bool ItemCanReloadEquipped();
// The effects (prog/effect): the bullet trail's beam particle and a water ripple (nothing here).
int EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor);
void EffWaterRipple(const Vec4* position, float strength);

// ---- The stand-in ----------------------------------------------------------------------------------

class WeaponServices {
 public:
  virtual ~WeaponServices() = default;
  // Sounds (the weapon category 2, the player's 1, the footsteps' 5).
  virtual uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                                const uint32_t* trackedFlags);
  virtual int SndSeStop(uint32_t handle);
  // Effects.
  virtual void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                        uint32_t effectId, uint32_t group, const void* tag, const void* block);
  virtual int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode);
  virtual int EffDataRelease(int bank, int mode);
  virtual void EffKill(uint32_t effectId, uint32_t group, const void* tag);
  virtual uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner);
  virtual uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag);
  virtual int EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor);
  virtual int EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor, int plain);
  virtual int EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end,
                               const uint8_t rgba[4]);
  virtual bool EffWaterHeight(const Vec4* point, float* height);
  virtual void EffWaterRipple(const Vec4* position, float strength);
  virtual void EffWaterBlast(const Vec4* position);
  // Pattern n of the core package's vibration table on pad port 1.
  virtual void PadVibratePattern(uint32_t pattern);
  // The inventory.
  virtual uint32_t ItemEquippedShots();
  virtual bool ItemFireOnce();
  virtual bool ItemReloadEquipped();
  virtual bool ItemCanReloadEquipped();
  // The shot (the enemy framework's stand-in, so that one recorder sees every shot of the game).
  virtual int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach);
  // The room objects' casing (kind 10) and its parameter block.
  virtual ModelObject* ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                       const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity,
                                       float size, int32_t lifetime, uint32_t flags, int modelChoice);
  virtual void ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode,
                                  int32_t secondBank, int32_t secondNumber, int32_t spare1, int32_t spare2,
                                  int32_t waterBank, int32_t waterNumber);
  // The object enemies' shot unit (id 0x5F) at the position with the launch vector and model kind;
  // least body: none made.
  virtual EnemyBase* Em5fCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                const Vec4* position, const Vec4* velocity, int kind);
};

// Installs the stand-in (null: the owners' functions again), and the one in use.
void WepServicesSet(WeaponServices* services);
WeaponServices& WepSvc();
