#include "prog/weapon/weapon_services.h"

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/object/debris/obj_casing.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_sound.h"
#include "prog/scenario/data/read.h"
#include "prog/world/world_services.h"

namespace {
WeaponServices g_owners;
WeaponServices* g_standIn = nullptr;
enum : uint16_t { kVibrationPort = 1 };
}  // namespace

void WepServicesSet(WeaponServices* services) { g_standIn = services; }
WeaponServices& WepSvc() { return g_standIn ? *g_standIn : g_owners; }

uint32_t WeaponServices::SndSeRequest(int category, int index, const float* position, int subBank, int32_t volume,
                                      const uint32_t* tracked) {
  return ::SndSeRequest(category, index, position, subBank, volume, tracked);
}
int WeaponServices::SndSeStop(uint32_t handle) { return ::SndSeStop(handle); }

void WeaponServices::EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank,
                              int number, uint32_t effectId, uint32_t group, const void* tag, const void* block) {
  ::EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block);
}
int WeaponServices::EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) {
  return ::EffDataRegister(block, length, bank, mode);
}
int WeaponServices::EffDataRelease(int bank, int mode) { return ::EffDataRelease(bank, mode); }
void WeaponServices::EffKill(uint32_t effectId, uint32_t group, const void* tag) { ::EffKill(effectId, group, tag); }
uint32_t WeaponServices::EffKillParticles(uint32_t effectId, uint32_t group, const void* tag,
                                          const ModelObject* owner) {
  return ::EffKillParticles(effectId, group, tag, owner);
}
uint32_t WeaponServices::EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) {
  return ::EffKillObjects(effectId, group, tag);
}
int WeaponServices::EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor) {
  return ::EffBulletTrail(start, end, lengthFactor);
}
int WeaponServices::EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor,
                                       int plain) {
  return ::EffParticleAtPoint(bank, number, element, point, sizeFactor, plain);
}
int WeaponServices::EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end,
                                     const uint8_t rgba[4]) {
  return ::EffParticleAlong(bank, number, element, start, end, rgba);
}
bool WeaponServices::EffWaterHeight(const Vec4* point, float* height) { return ::EffWaterHeight(point, height); }
void WeaponServices::EffWaterRipple(const Vec4* position, float strength) { ::EffWaterRipple(position, strength); }
void WeaponServices::EffWaterBlast(const Vec4* position) { ::EffWaterBlast(position); }

void WeaponServices::PadVibratePattern(uint32_t pattern) {
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) ::PadVibratePattern(table, pattern, kVibrationPort);
}

uint32_t WeaponServices::ItemEquippedShots() { return ::ItemEquippedShots(); }
bool WeaponServices::ItemFireOnce() { return ::ItemFireOnce(); }
bool WeaponServices::ItemReloadEquipped() { return ::ItemReloadEquipped(); }
bool WeaponServices::ItemCanReloadEquipped() { return ::ItemCanReloadEquipped(); }

int WeaponServices::WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) {
  return EmShotPortGet().WepShoot(shooter, from, to, kind, flags, reach);
}

ModelObject* WeaponServices::ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                             uint32_t textureLength, const Vec4* position, const Vec4* rotation,
                                             const Vec4* velocity, float gravity, float size, int32_t lifetime,
                                             uint32_t flags, int modelChoice) {
  return ::ObjCreateCasing(model, modelLength, textures, textureLength, position, rotation, velocity, gravity, size,
                           lifetime, flags, modelChoice);
}
void WeaponServices::ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode,
                                        int32_t secondBank, int32_t secondNumber, int32_t spare1, int32_t spare2,
                                        int32_t waterBank, int32_t waterNumber) {
  ::ObjCasingSetParams(casing, endBank, endNumber, mode, secondBank, secondNumber, spare1, spare2, waterBank,
                       waterNumber);
}
