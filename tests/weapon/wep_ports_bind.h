// A test's form of every weapon-object port at once. Each operation answers as the form installed
// beneath it does (for the owners below the weapons, their own functions; for the inventory, the
// menus' form); a test overrides what it records or answers and binds the form to all the ports with
// WepPortsBindAll (null unbinds them).
#pragma once

#include "prog/weapon/seam/wep_effect_port.h"
#include "prog/weapon/seam/wep_item_port.h"
#include "prog/weapon/seam/wep_objem_port.h"
#include "prog/weapon/seam/wep_object_port.h"
#include "prog/weapon/seam/wep_pad_port.h"
#include "prog/weapon/seam/wep_player_port.h"
#include "prog/weapon/seam/wep_sound_port.h"

// Gathers the seven weapon-object ports in one class, so that a test derives once and overrides
// just the operations it cares about. Each body asks its port's Installed function for the form
// and hands on the arguments and the result unchanged. That function has to give the form beneath,
// not the bound object, or the virtual call would come back here without end. The class holds no
// state of its own; WepPortsBindAll puts one object behind all the ports, and it must outlive that
// binding.
class WepPortsBind : public WepSoundPort,
                     public WepEffectPort,
                     public WepPadPort,
                     public WepItemPort,
                     public WepPlayerPort,
                     public WepObjectPort,
                     public WepObjemPort {
 public:
  // ---- WepSoundPort ----
  uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags, const uint32_t* trackedFlags) override { return WepSoundPortInstalled().SndSeRequest(category, index, position, subBank, volumeAndFlags, trackedFlags); }
  // The handle is one that SndSeRequest gave. A form that numbers its own sounds, as the fixture's
  // recorder does from 1, has to override both, or its numbers would be passed to the form
  // beneath.
  int SndSeStop(uint32_t handle) override { return WepSoundPortInstalled().SndSeStop(handle); }
  // ---- WepEffectPort ----
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number, uint32_t effectId, uint32_t group, const void* tag, const void* block) override { WepEffectPortInstalled().EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block); }
  // The recorder counts the bank, then calls this body by its qualified name when
  // forwardEffectData is set. The flag should stay the same until the matching release, or the two
  // calls reach different registries.
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override { return WepEffectPortInstalled().EffDataRegister(block, length, bank, mode); }
  int EffDataRelease(int bank, int mode) override { return WepEffectPortInstalled().EffDataRelease(bank, mode); }
  // The recorder answers this and the two kills below without logging or forwarding, so its call
  // list shows none of them.
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override { WepEffectPortInstalled().EffKill(effectId, group, tag); }
  uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) override { return WepEffectPortInstalled().EffKillParticles(effectId, group, tag, owner); }
  uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override { return WepEffectPortInstalled().EffKillObjects(effectId, group, tag); }
  int EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor) override { return WepEffectPortInstalled().EffBulletTrail(start, end, lengthFactor); }
  int EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor, int plain) override { return WepEffectPortInstalled().EffParticleAtPoint(bank, number, element, point, sizeFactor, plain); }
  int EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end, const uint8_t rgba[4]) override { return WepEffectPortInstalled().EffParticleAlong(bank, number, element, start, end, rgba); }
  // False means no water at the point. The recorder then leaves the height unwritten, so read it
  // only after true.
  bool EffWaterHeight(const Vec4* point, float* height) override { return WepEffectPortInstalled().EffWaterHeight(point, height); }
  void EffWaterRipple(const Vec4* position, float strength) override { WepEffectPortInstalled().EffWaterRipple(position, strength); }
  void EffWaterBlast(const Vec4* position) override { WepEffectPortInstalled().EffWaterBlast(position); }
  // ---- WepPadPort ----
  void PadVibratePattern(uint32_t pattern) override { WepPadPortInstalled().PadVibratePattern(pattern); }
  // ---- WepItemPort ----
  uint32_t ItemEquippedShots() override { return WepItemPortInstalled().ItemEquippedShots(); }
  bool ItemFireOnce() override { return WepItemPortInstalled().ItemFireOnce(); }
  // The recorder refills to its capacity without asking canReload: with the defaults, five shots
  // fire, the sixth is refused, and a reload gives ten.
  bool ItemReloadEquipped() override { return WepItemPortInstalled().ItemReloadEquipped(); }
  bool ItemCanReloadEquipped() override { return WepItemPortInstalled().ItemCanReloadEquipped(); }
  // ---- WepPlayerPort ----
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override { return WepPlayerPortInstalled().WepShoot(shooter, from, to, kind, flags, reach); }
  // ---- WepObjectPort ----
  ModelObject* ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength, const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity, float size, int32_t lifetime, uint32_t flags, int modelChoice) override { return WepObjectPortInstalled().ObjCreateCasing(model, modelLength, textures, textureLength, position, rotation, velocity, gravity, size, lifetime, flags, modelChoice); }
  // The recorder does not override this one, so it reaches the form beneath even though the
  // recorder's ObjCreateCasing builds nothing and returns null.
  void ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode, int32_t secondBank, int32_t secondNumber, int32_t spare1, int32_t spare2, int32_t waterBank, int32_t waterNumber) override { WepObjectPortInstalled().ObjCasingSetParams(casing, endBank, endNumber, mode, secondBank, secondNumber, spare1, spare2, waterBank, waterNumber); }
  // ---- WepObjemPort ----
  EnemyBase* Em5fCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength, const Vec4* position, const Vec4* velocity, int kind) override { return WepObjemPortInstalled().Em5fCreate(model, modelLength, textures, textureLength, position, velocity, kind); }
};

// The fixture binds its recorder after the player's set-up and unbinds it only after the module's
// epilog, so calls made while the module ends still reach the recorder.
inline void WepPortsBindAll(WepPortsBind* form) {
  // Each call converts the pointer to that port's own base; a null form stays null in every
  // conversion.
  WepSoundPortBind(form);
  WepEffectPortBind(form);
  WepPadPortBind(form);
  WepItemPortBind(form);
  WepPlayerPortBind(form);
  WepObjectPortBind(form);
  WepObjemPortBind(form);
}
