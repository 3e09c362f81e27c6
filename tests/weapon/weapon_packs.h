// The weapon tests' packages, free of the test framework (the whole-game walk's data set takes them): a
// weapon package and the player's package with models in the slots the weapon objects take theirs from.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "effect/eff_blocks.h"
#include "player/player_blocks.h"
#include "prog/player/weapon/wep_data.h"
#include "world/world_fixtures.h"

namespace weptest {

using pltest::Bytes;

// A weapon package (its slots, and built): the model and texture slots given, every other slot up to
// 127 a motion of as many frames as its number (slot 0 a frame); the absent slots left out, an empty
// effect block in the effect slot.
inline std::vector<Bytes> WeaponPackageSlots(const std::set<uint32_t>& models, const std::set<uint32_t>& textures,
                                             const std::set<uint32_t>& absent = {}, uint32_t effectSlot = 0xFFFF) {
  std::vector<Bytes> slots(WEP_PACKAGE_SLOTS);
  for (uint32_t n = 0; n < WEP_PACKAGE_SLOTS; ++n) {
    if (absent.count(n)) continue;
    if (n == effectSlot)
      slots[n] = efftest::EffBlock({});
    else if (models.count(n))
      slots[n] = pltest::BodyModel();
    else if (textures.count(n))
      slots[n] = worldtest::TexturePack();
    else
      slots[n] = pltest::MotionBlock(static_cast<uint16_t>(n ? n : 1));
  }
  return slots;
}
inline Bytes WeaponPackageOf(const std::set<uint32_t>& models, const std::set<uint32_t>& textures,
                             const std::set<uint32_t>& absent = {}, uint32_t effectSlot = 0xFFFF) {
  return pltest::Package(WeaponPackageSlots(models, textures, absent, effectSlot));
}

// The player's package of the kind with models in the slots the weapon objects take theirs from.
inline Bytes PlayerPackageForWeapons(uint8_t kind) {
  std::vector<Bytes> slots = pltest::PackageSlots(kind);
  slots.resize(200);
  for (uint32_t n : {105u, 112u, 116u, 121u, 124u, 136u}) slots[n] = pltest::BodyModel();
  for (uint32_t n : {106u, 108u, 110u, 113u, 117u, 122u, 125u, 126u, 127u, 137u}) slots[n] = worldtest::TexturePack();
  for (uint32_t n : {115u, 139u, 140u}) slots[n] = pltest::MotionBlock(static_cast<uint16_t>(n));
  return pltest::Package(slots);
}

}  // namespace weptest
