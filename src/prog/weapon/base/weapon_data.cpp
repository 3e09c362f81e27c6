/*
 * Turns the slot numbers used by weapon code into blocks of the weapon or player package, and
 * builds on that lookup to bind models, motion entries, motion sets, hand data and casings. Bit
 * 0x1000 of a slot number selects the player package; other numbers go through WeaponSlot, which
 * shares a record of the absences it has already reported. An absent slot comes back as a null
 * block, and the binding helpers then refuse the model or clear the entry. The sound, effect, pad
 * and casing helpers fill in the weapon side's arguments and forward to the ports.
 */
#include "prog/weapon/base/weapon_data.h"

#include <bitset>
#include <cstdio>

#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/modules/module_tables.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/seam/wep_effect_port.h"
#include "prog/weapon/seam/wep_object_port.h"
#include "prog/weapon/seam/wep_pad_port.h"
#include "prog/weapon/seam/wep_sound_port.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

namespace {

// One bit per weapon slot already reported; the bits mean something only for the package that
// g_reportedPackage points to.
std::bitset<WEP_PACKAGE_SLOTS> g_reported;
const void* g_reportedPackage = nullptr;
// kHandDataFlag has to equal the 0x10000 that WepHandData sets. It lies above the 16 slot bits, so
// it cannot collide with a slot number.
enum : int { kOwnerHand = 10, kHandDataFlag = 0x10000 };

// The weapon package's file as the weapon slot loaded it.
const char* WeaponPackageName() {
  // The row is looked up only if the slot holds the very package in work memory; otherwise the
  // name could belong to another file.
  const ModuleSlot& slot = ReadWeaponSlot();
  if (slot.data && slot.data == g_SystemWork->weaponData)
    if (const ModuleDataRow* row = ModuleWeaponRow(g_SystemWork->game.playerKind, slot.id))
      if (const char* name = FileNumberName(row->data)) return name;
  return "(weapon data)";
}

PlBlock WeaponSlot(uint32_t slot) {
  PlBlock b = WepDataBlock(slot);
  if (b.block) return b;
  // Bits kept from a previous package would silence reports about this one, so a changed pointer
  // clears them first.
  if (g_reportedPackage != g_SystemWork->weaponData) {
    g_reported.reset();
    g_reportedPackage = g_SystemWork->weaponData;
  }
  // A number beyond the bitset cannot be remembered, and test() would throw on it, so such a slot
  // is reported on each lookup.
  if (slot < WEP_PACKAGE_SLOTS) {
    if (g_reported.test(slot)) return b;
    g_reported.set(slot);
  }
  char fault[48];
  std::snprintf(fault, sizeof fault, "slot %u is absent; what needs it is skipped", slot);
  ReadErrorPrint("weapon", WeaponPackageName(), fault);
  return b;
}

}  // namespace

// For example 0x105C has the player bit set and reads player entry 92, while 0x005C reads weapon
// slot 92. WEP_BIND_CLEAR (0xFFFF) carries the bit too and would read entry 0xFFF, so callers must
// filter it out beforehand.
PlBlock WepSlotBlock(uint16_t slot) {
  if (slot & WEP_FROM_PLAYER) return PlDataBlock(slot & WEP_SLOT_MASK);
  return WeaponSlot(slot);
}

PlPair WepSlotMotion(uint16_t slot) {
  if (slot & WEP_FROM_PLAYER) {
    const uint32_t n = slot & WEP_SLOT_MASK;
    if (!PlDataBlock(n).block) return PlPair{};
    return PlPairOf(PlDataEntry(n), nullptr);
  }
  if (!WeaponSlot(slot).block) return PlPair{};
  return WepDataPair(slot);
}

// Needed when a new package lands at the address of the old one, which the pointer comparison in
// WeaponSlot cannot notice.
void WepSlotReportReset() {
  g_reported.reset();
  g_reportedPackage = g_SystemWork->weaponData;
}

bool WepBindModel(ModelObject* o, uint16_t modelSlot, uint16_t textureSlot, const char* file) {
  // Both slots are looked up before either is tested, so one call reports both if both are absent.
  const PlBlock model = WepSlotBlock(modelSlot), textures = WepSlotBlock(textureSlot);
  if (!model.block || !textures.block) return false;
  if (!ModelSetData(o, const_cast<uint8_t*>(model.block), model.length, const_cast<uint8_t*>(textures.block),
                    textures.length))
    return false;
  if (file) ModelPmdAttach(file, o, nullptr, MODEL_PMD_CLASS_ROOM);
  return true;
}

void WepBindEntries(PlayerBase* owner, const WepEntryBind* binds, size_t count) {
  if (!owner || !owner->motionTable) return;
  for (size_t i = 0; i < count; ++i) {
    if (binds[i].entry >= PL_WEAPON_ENTRIES) continue;
    PlMotionEntry* e = &owner->motionTable->entries[binds[i].entry];
    // Tested before the lookup, because WepSlotBlock would take 0xFFFF for a player entry.
    if (binds[i].slot == WEP_BIND_CLEAR) {
      PlEntryClear(e);
      continue;
    }
    // An absent slot clears the entry, so a binding made earlier does not stay in force.
    const PlBlock b = WepSlotBlock(binds[i].slot);
    if (b.block)
      PlEntrySet(e, b.block, b.length);
    else
      PlEntryClear(e);
  }
}

void WepOwnerMotionSet(PlayerBase* owner, int32_t slot, int32_t holdKind) {
  if (!owner) return;
  // A negative slot such as WEP_NO_MOTION_SET becomes an empty block, and the hold kind is still
  // passed on with it.
  const PlBlock set = slot < 0 ? PlBlock{} : WepSlotBlock(static_cast<uint16_t>(slot));
  PlSetWeaponMotionSet(&owner->bodyParts, set, holdKind);
}

void WepOwnerHands(PlayerBase* owner, int left, int right) {
  if (!owner) return;
  // WepHandData(5) is 0x10005: the flag selects the data path and the low 16 bits give slot 5. A
  // plain 4 goes through as a stock hand number.
  if (left & kHandDataFlag)
    owner->SetLeftHandData(WepSlotBlock(static_cast<uint16_t>(left & 0xFFFF)));
  else
    owner->SetLeftHand(left);
  if (right & kHandDataFlag)
    owner->SetRightHandData(WepSlotBlock(static_cast<uint16_t>(right & 0xFFFF)));
  else
    owner->SetRightHand(right);
}

uint32_t WepSound(int index, const Vec4* at) {
  enum : int { kWeaponCategory = 2 };
  return WepSoundPortGet().SndSeRequest(kWeaponCategory, index, at ? &at->x : nullptr, 0, 0, nullptr);
}

uint32_t WepSoundAtObject(const ModelObject* o, int index) { return WepSound(index, &o->position); }

uint32_t WepSoundAtPart(ModelObject* o, int part, int index) {
  const FrameObject* p = ModelGetPart(o, part);
  // Elements 12 to 14 hold the translation of the part's world matrix; if the part is not found,
  // the object's own position serves.
  const Vec4 at = p ? Vec4{p->world.m[12], p->world.m[13], p->world.m[14], 1.0f} : o->position;
  return WepSound(index, &at);
}

void WepMuzzleEffect(WeaponBase* w, int bank, int number, uint32_t group, bool tagged) {
  WepEffectPortGet().EffSpawn(w, -1, nullptr, nullptr, bank, number, 0, group, tagged ? w : nullptr, nullptr);
}

void WepVibrate(uint32_t pattern) { WepPadPortGet().PadVibratePattern(pattern); }

void WepShotNoise() { StatFlagSet(WEP_STAT_SHOT_NOISE); }

ModelObject* WepEjectCasing(WeaponBase* w, const WepCasing& c) {
  const FrameObject* frame = nullptr;
  if (c.weaponFrame)
    frame = ModelGetPart(w, c.part);
  else if (w->owner)
    frame = ModelGetPart(w->owner, kOwnerHand);
  // Without a joint or part, the weapon's own matrix is the frame, so a weapon with no owner can
  // still eject.
  const Mtx44& m = frame ? frame->world : w->world;
  Vec4 at{}, velocity{};
  MtxApplyPoint(&m, &c.point, &at);
  // Braced initialisers are evaluated left to right, so the random numbers are drawn in x, y, z
  // order. With the default y values, a draw of 0.5 gives 60 + 15 x 0.5 = 67.5.
  at.w = 1.0f;
  const Vec4 local{c.velocity.x + c.spread.x * MathRandSF(), c.velocity.y + c.spread.y * MathRandSF(),
                   c.velocity.z + c.spread.z * MathRandSF(), 0.0f};
  MtxApplyVector(&m, &local, &velocity);
  velocity.w = 0.0f;
  const PlBlock model = WepSlotBlock(c.modelSlot), textures = WepSlotBlock(c.textureSlot);
  enum : uint32_t { kCasingFlags = 3 };
  enum : int32_t { kSpareSound = 19 };
  constexpr float kCasingSize = 50.0f;
  ModelObject* casing = WepObjectPortGet().ObjCreateCasing(
      const_cast<uint8_t*>(model.block), model.length, const_cast<uint8_t*>(textures.block), textures.length, &at,
      &c.rotation, &velocity, c.gravity, kCasingSize, c.lifetime, kCasingFlags, c.modelChoice);
  if (!casing) return nullptr;
  WepObjectPortGet().ObjCasingSetParams(casing, 0, 0, 0, 0, 0, 0, kSpareSound, 0, 0);
  casing->variant = WEP_CASING_SOUND_PLAYER;
  return casing;
}
