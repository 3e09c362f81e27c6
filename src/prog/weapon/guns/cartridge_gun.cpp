/*
 * Runs a firearm from a GunDef record that the concrete class supplies through Def(). Load binds
 * the model and idle motions, SetupOwner binds the owner's motion entries, motion set and hands,
 * and StateFire and StateReload play the motions with their sounds, effects and refill. These
 * methods fetch the definition anew on each call, so a changed variant or costume shows from the
 * next call on. Within a state, step 0 is the first frame and step 1 the rest; setting state and
 * step to 0 ends it.
 */
#include "prog/weapon/guns/cartridge_gun.h"

#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/seam/wep_item_port.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { kOwnerHand = 10 };
enum : uint8_t { kCostumeSettingArmoured = 2 };

uint32_t Sound(ModelObject* o, const GunSound& s) {
  if (s.index < 0) return 0;
  return s.at == GUN_AT_PART ? WepSoundAtPart(o, 0, s.index) : WepSoundAtObject(o, s.index);
}

}  // namespace

uint8_t GunVariant() { return g_SystemWork->game.weaponVariant; }
uint8_t GunPlayerKind() { return g_SystemWork->game.playerKind; }
uint8_t GunCostume() { return g_SystemWork->game.costume; }
bool GunCostumeSettingSpecial() {
  const SystemWorkGame& g = g_SystemWork->game;
  return g.costumeChoice == kCostumeSettingArmoured && g.playerKind == 0;
}

// Sounds past the seventh are dropped, and places not filled keep index -1, which Sound skips.
void GunSounds(GunDef& s, std::initializer_list<GunSound> sounds) {
  size_t i = 0;
  for (const GunSound& sound : sounds)
    if (i < GUN_FIRE_SOUNDS) s.fireSounds[i++] = sound;
}

WepCasing GunHandCasing(Vec4 point, uint16_t modelSlot, int32_t lifetime, int modelChoice) {
  WepCasing c;
  c.point = point;
  // The texture is expected right after the model: model slot 7 gives texture slot 8.
  c.modelSlot = modelSlot, c.textureSlot = static_cast<uint16_t>(modelSlot + 1);
  c.lifetime = lifetime;
  c.modelChoice = modelChoice;
  return c;
}

bool CartridgeGun::Load(PlayerBase* owner) {
  const GunDef s = Def();
  if (!WepBindModel(this, s.modelSlot, s.textureSlot, s.file)) {
    // Once released, the object belongs to the pool again, so the method returns without touching
    // another member.
    if (s.releaseOnFail) ObjRelease(&g_ObjPool, this);
    return false;
  }
  if (s.body)
    HitBodyInit(&body, 0.0f, 100.0f, 0.0f, 0.0f, s.bodyPush, static_cast<int32_t>(s.bodyPush), 100.0f, 1, 0, 0);
  // Done after HitBodyInit and also for guns without a body, so the flag ends up clear either way.
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  if (parts && owner) {
    parts->parent = ModelGetPart(owner, kOwnerHand);
    parts->position = s.attachOffset;
  }
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{s.volumeSize, 0.0f, 0.0f, 0.0f};
  ModelVolumeSet(&volume, 1, s.volumePart, &centre, &size, 1);
  this->owner = owner;
  // Zero means no motion here; without the test, weapon slot 0 would be looked up as if it were
  // one.
  idleMotion = s.idle ? WepSlotMotion(s.idle) : PlPair{};
  emptyIdleMotion = s.emptyIdle ? WepSlotMotion(s.emptyIdle) : PlPair{};
  if (s.itemId >= 0) itemId = static_cast<uint16_t>(s.itemId);
  ReturnToIdle();
  WepSetSway(this, s.sway);
  if (s.setsAimBytes)
    for (int i = 0; i < 3; ++i) aimBytes[i] = s.aimBytes[i];
  return true;
}

void CartridgeGun::SetupOwner(PlayerBase* owner) {
  const GunDef s = Def();
  WepBindEntries(owner, s.binds, s.bindCount);
  WepBindEntries(owner, s.binds2, s.bindCount2);
  // The hands are set once on either path. With handsInSetupOwner, later calls of
  // SetupOwnerMotions leave them alone.
  if (s.handsInSetupOwner)
    Hands(s);
  else
    SetupOwnerMotions();
}

void CartridgeGun::SetupOwnerMotions() {
  const GunDef s = Def();
  if (!s.handsInSetupOwner) Hands(s);
}

void CartridgeGun::Hands(const GunDef& s) {
  PlayerBase* p = OwnerPlayer();
  WepOwnerMotionSet(p, s.motionSet, s.holdKind);
  WepOwnerHands(p, s.left, s.right);
}

void CartridgeGun::Casing(const GunDef& s) {
  WepEjectCasing(this, s.casing);
  Sound(this, s.casingSound);
}

void CartridgeGun::StateFire() {
  const GunDef s = Def();
  if (step == 0) {
    const bool shots = WepItemPortGet().ItemEquippedShots() != 0;
    const uint16_t slot = shots ? s.fireMotion : s.fireEmptyMotion;
    // GUN_NO_MOTION skips the lookup, so a gun without a fire motion causes no absent-slot report.
    // The empty pair then clears motion.data below, and the previous motion stops.
    const PlPair fire = slot == GUN_NO_MOTION ? PlPair{} : WepSlotMotion(slot);
    if (fire.Valid())
      ModelMotSet(this, fire.motion, 0, 0, 0, fire.table);
    else
      motion.data = nullptr;
    for (const GunSound& sound : s.fireSounds) Sound(this, sound);
    if (s.noise) WepShotNoise();
    if (s.muzzleBank >= 0) WepMuzzleEffect(this, s.muzzleBank, s.muzzleNumber, s.muzzleGroup, s.muzzleTagged);
    // A casingFrame of 0 ejects here, 20 ejects in a later call once the motion passes frame 20,
    // and -1 fails both tests.
    if (s.casingFrame == 0) Casing(s);
    if (s.vibration >= 0) WepVibrate(static_cast<uint32_t>(s.vibration));
    FireStarted();
    step = 1;
  } else if (s.casingFrame > 0 && Passed(s.casingFrame)) {
    Casing(s);
  }
  // With fireEnds false the motion is not queried here at all, and the state lasts until something
  // else changes it.
  if (s.fireEnds && ModelGetMotFrame(this) != MOT_STATUS_RUNNING) state = step = 0;
}

bool CartridgeGun::Passed(float frame) const { return MotCheckFrame(&motion, frame); }

void CartridgeGun::MotionState(uint16_t slot) {
  if (step == 0) {
    const PlPair m = WepSlotMotion(slot);
    if (m.Valid()) ModelMotSet(this, m.motion, 0, 0, 0, m.table);
    // The step advances even if the slot is absent, so the start is tried once and the end test
    // takes over on the next call.
    step = 1;
    return;
  }
  if (ModelGetMotFrame(this) != MOT_STATUS_RUNNING) state = step = 0;
}

void CartridgeGun::StateReload() {
  const GunDef s = Def();
  if (step == 0) {
    // Kept for the whole reload, so motion, cues and refill frame stay on one level even if the
    // player's level changes midway.
    reloadLevel_ = PlReloadLevel();
    const bool shots = WepItemPortGet().ItemEquippedShots() != 0;
    const uint16_t slot = shots ? s.reloadMotion[reloadLevel_] : s.reloadEmptyMotion[reloadLevel_];
    // A zero in the empty table falls back to the ordinary reload of the same level, so a gun may
    // leave that table unset.
    const PlPair reload = WepSlotMotion(slot ? slot : s.reloadMotion[reloadLevel_]);
    if (reload.Valid()) ModelMotSet(this, reload.motion, 0, 0, s.reloadFlags, reload.table);
    const GunSound start{s.reloadSound[reloadLevel_], s.reloadSoundAt};
    if (start.index >= 0) stateSound = Sound(this, start);
    step = 1;
    return;
  }
  ReloadFrame(s, reloadLevel_);
  if (s.reloadEnds && ModelGetMotFrame(this) != MOT_STATUS_RUNNING) state = step = 0;
}

void CartridgeGun::ReloadFrame(const GunDef& s, int level) {
  for (const GunReloadCue& cue : s.cues) {
    // The negative tests come first, so an unused cue never reaches the motion check.
    if (cue.frame[level] < 0.0f || cue.sound[level] < 0 || !Passed(cue.frame[level])) continue;
    const uint32_t handle = WepSoundAtPart(this, 0, cue.sound[level]);
    if (cue.keep) stateSound = handle;
  }
  // Cues are handled before this return, since their frames may lie on either side of the refill
  // frame.
  if (!Passed(s.refill[level])) return;
  if (s.refillSound) WepSoundAtPart(this, 0, 4);
  WepItemPortGet().ItemReloadEquipped();
}
