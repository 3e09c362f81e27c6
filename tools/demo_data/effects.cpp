// The effect data the fight shows: the handgun's muzzle flash (weapon 2's bank, in its package), the
// common enemy's bank (in its package), whose numbers 1 and 2 its hit reaction spawns where a
// handgun's shot meets it, and the core package's bank 0: blood where a blow meets a body (0 to 2) and
// dust where a shot meets the scenery (31 and 32). Each is a few camera-facing soft spots that live a
// few frames.
#include "demo_files.h"

#include "effect/eff_blocks.h"
#include "prog/effect/area/eff_hit.h"
#include "prog/effect/particle/eff_particle.h"

namespace demo {
namespace {

using efftest::Billboard;
using efftest::Definition;
using efftest::Element;

enum : uint8_t { kFlashSet = 1, kBloodSet = 2, kDustSet = 3 };
enum : uint8_t { kWeaponPart = 0 };  // the weapon's root part, in its holder's hand

// A spot at (x, y, z) in the place the effect is spawned at (its position and turn), living `life`
// frames and fading after `hold`; on an owner's part with Joint.
Element Spot(uint8_t set, float size, float x, float y, float z, uint16_t life, uint16_t hold) {
  return Billboard(set, size).Joint(EFF_JOINT_MATRIX).V3(EL_POS, x, y, z).Timer(1, hold).Timer(4, life).Decay(0.6f);
}

}  // namespace

std::vector<uint8_t> WeaponEffects() {
  efftest::Block k;
  k.sets.push_back(efftest::TexSet{kFlashSet, efftest::SpotPack(16, 0x40D0FF), 16, 16});
  // Number 0, the flash at the muzzle (the barrel ends 260 along the hand's -x axis): a bright core
  // and a wider glow, added to what lies behind them, for three frames.
  Definition flash{0, 0, kWeaponPart, {}, {}, {}};
  flash.elements.push_back(Spot(kFlashSet, 90.0f, -300.0f, 0.0f, 0.0f, 3, 1).Joint(kWeaponPart).U8(EL_BLEND, PT_BLEND_ADD));
  flash.elements.push_back(Spot(kFlashSet, 200.0f, -330.0f, 0.0f, 0.0f, 3, 1).Joint(kWeaponPart).U8(EL_BLEND, PT_BLEND_ADD));
  k.definitions.push_back(flash);
  return efftest::EffBlock(k);
}

namespace {

// Blood: a small burst, a large one and a spatter.
Definition SmallBlood(uint8_t number) { return {number, 0, EFF_JOINT_WORLD, {}, {}, {Spot(kBloodSet, 140.0f, 0, 0, 0, 12, 4)}}; }
Definition LargeBlood(uint8_t number) {
  return {number, 0, EFF_JOINT_WORLD, {}, {}, {Spot(kBloodSet, 240.0f, 0, 0, 0, 14, 5), Spot(kBloodSet, 130.0f, 0, 80, 0, 12, 4)}};
}
Definition Spatter(uint8_t number) { return {number, 0, EFF_JOINT_WORLD, {}, {}, {Spot(kBloodSet, 80.0f, 0, 0, 0, 10, 3)}}; }
efftest::TexSet BloodSet() { return efftest::TexSet{kBloodSet, efftest::SpotPack(16, 0x1010B0), 16, 16}; }

}  // namespace

std::vector<uint8_t> EnemyEffects() {
  efftest::Block k;
  k.sets.push_back(BloodSet());
  // The handguns' hit (1) and the stronger hits' bleeding (2).
  k.definitions.push_back(SmallBlood(1));
  k.definitions.push_back(LargeBlood(2));
  return efftest::EffBlock(k);
}

std::vector<uint8_t> CoreEffects() {
  efftest::Block k;
  k.sets.push_back(BloodSet());
  k.sets.push_back(efftest::TexSet{kDustSet, efftest::SpotPack(16, 0x8898A8), 16, 16});
  k.definitions.push_back(SmallBlood(0));
  k.definitions.push_back(LargeBlood(1));
  k.definitions.push_back(Spatter(2));
  // Dust where a shot meets the scenery.
  k.definitions.push_back(Definition{EFF_HIT_DUST_NUMBER, 0, EFF_JOINT_WORLD, {}, {}, {Spot(kDustSet, 150.0f, 0, 0, 0, 14, 4)}});
  k.definitions.push_back(Definition{EFF_HIT_DUST2_NUMBER, 0, EFF_JOINT_WORLD, {}, {}, {Spot(kDustSet, 80.0f, 0, 40, 0, 10, 3)}});
  return efftest::EffBlock(k);
}

}  // namespace demo
