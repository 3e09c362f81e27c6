// What every weapon class does with its packages and its owner: the slots of the weapon and player
// data packages (read only through the checked package access, an absent slot named once per package),
// the model bound from two slots with its drawing model, the owner's motion-table entries bound to
// slots, the owner's weapon motion set and hands, and the sounds, muzzle effects, vibration and casings
// of a shot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prog/player/base/pl_motion.h"
#include "prog/runtime/memory/vecmath.h"

class ModelObject;
class PlayerBase;
class WeaponBase;

// A slot of one of the two packages.
enum : uint16_t { WEP_FROM_PLAYER = 0x1000, WEP_SLOT_MASK = 0x0FFF };
constexpr uint16_t WepPlayerSlot(uint16_t slot) { return static_cast<uint16_t>(WEP_FROM_PLAYER | slot); }

// The slot's block (null when absent, with one line naming the package and the slot the first time).
PlBlock WepSlotBlock(uint16_t slot);
// The slot as a motion (no motion when absent).
PlPair WepSlotMotion(uint16_t slot);
// Forgets which absent slots were named (a new weapon package).
void WepSlotReportReset();

// Binds the model and texture slots to the object and hangs the drawing model file on it; false
// (nothing bound) when a slot is absent or the data are refused.
bool WepBindModel(ModelObject* object, uint16_t modelSlot, uint16_t textureSlot, const char* file);

// The owner's motion-table entries: entry n bound to a slot, or cleared.
enum : uint16_t { WEP_BIND_CLEAR = 0xFFFF };
constexpr uint16_t kWepBindP92 = WepPlayerSlot(92);
struct WepEntryBind {
  uint8_t entry;
  uint16_t slot;  // a weapon slot, WepPlayerSlot(n), or WEP_BIND_CLEAR
};
void WepBindEntries(PlayerBase* owner, const WepEntryBind* binds, size_t count);
template <size_t N>
void WepBindEntries(PlayerBase* owner, const WepEntryBind (&binds)[N]) {
  WepBindEntries(owner, binds, N);
}

// The owner's weapon motion set (a slot, or none) with its hold kind, then its hands: a stock hand
// number, or the model data of a slot (WepHandData).
enum : int32_t { WEP_NO_MOTION_SET = -1 };
constexpr int WepHandData(uint16_t slot) { return 0x10000 | slot; }
void WepOwnerMotionSet(PlayerBase* owner, int32_t slot, int32_t holdKind);
void WepOwnerHands(PlayerBase* owner, int left, int right);

// A weapon-category sound at a point (null: none), its handle.
uint32_t WepSound(int index, const Vec4* at);
// ... at the object's own position, or at part n's world position.
uint32_t WepSoundAtObject(const ModelObject* object, int index);
uint32_t WepSoundAtPart(ModelObject* object, int part, int index);
// A muzzle effect on the weapon (its default joint, group 10 unless given; tagged with the weapon
// when asked).
enum : uint32_t { WEP_EFFECT_GROUP = 10 };
void WepMuzzleEffect(WeaponBase* weapon, int bank, int number, uint32_t group = WEP_EFFECT_GROUP, bool tagged = false);
void WepVibrate(uint32_t pattern);
// The shot-noise flag the enemies test.
enum : uint32_t { WEP_STAT_SHOT_NOISE = 8, WEP_STAT_IMPACT = 34 };
void WepShotNoise();

// A casing (or a dropped magazine): a point and a velocity in the frame of the owner's joint 10, or of
// a part of the weapon itself; velocity = base + spread x (MathRandSF, MathRandSF, MathRandSF).
struct WepCasing {
  bool weaponFrame = false;  // the weapon's part `part`, else the owner's joint 10
  int part = 0;
  Vec4 point{};
  Vec4 velocity{3.0f, 60.0f, 60.0f, 0.0f};
  Vec4 spread{15.0f, 15.0f, 15.0f, 0.0f};
  Vec4 rotation{};
  uint16_t modelSlot = 7, textureSlot = 8;
  float gravity = 10.0f;
  int32_t lifetime = 30;
  int modelChoice = 2;
};
// The casing made, its parameters set and its sound type that of the player's weapons (lands with
// weapon sound 10); null when none was made.
ModelObject* WepEjectCasing(WeaponBase* weapon, const WepCasing& casing);
// The sound type a player weapon's casing carries in its variant byte.
enum : uint8_t { WEP_CASING_SOUND_PLAYER = 1 };
