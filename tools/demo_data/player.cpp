// The player's data: the package of player kind 0 ("em/pl00.dat": a jointed figure, its texture packs
// and its motions, the walks and runs travelling by their root) with its sound companion, and the
// package of the weapon a new game holds ("em/wep02.dat": a model, a texture pack, the effect data and
// the walk, run and turn
// motions of the player, every other slot a motion) with its sound companion.
#include "demo_files.h"
#include "effect/eff_blocks.h"
#include "player/player_blocks.h"
#include "prog/player/weapon/wep_data.h"
#include "scenario/data_packs.h"

namespace demo {
namespace {

constexpr size_t kEffectSlot = 25;  // the package's effect data (bank 3)
constexpr uint32_t kWeaponModelSlot = 5, kWeaponTextureSlot = 4, kWeaponEffectSlot = 3;

// The player's motions the weapon's package carries (the handgun's binding): the walk, 10 a frame
// over 40 frames; the run, 30 a frame over 46; the walk back, 6 a frame back over 40; the quick turn
// and the two turns of 30 frames (the turn itself is the code's).
struct Travel {
  uint32_t slot;
  uint16_t frames;
  float z;
};
constexpr Travel kWeaponTravel[] = {{16, 40, 400.0f}, {20, 46, 1380.0f}, {18, 40, -240.0f},
                                    {22, 30, 0.0f},   {12, 30, 0.0f},    {14, 30, 0.0f}};

std::vector<uint8_t> WeaponPackage() {
  std::vector<std::vector<uint8_t>> slots(WEP_PACKAGE_SLOTS);
  for (uint32_t n = 0; n < WEP_PACKAGE_SLOTS; ++n) {
    if (n == kWeaponEffectSlot)
      slots[n] = efftest::EffBlock(efftest::Block{});
    else if (n == kWeaponModelSlot)
      slots[n] = pltest::BodyModel();
    else if (n == kWeaponTextureSlot)
      slots[n] = worldtest::TexturePack();
    else
      slots[n] = pltest::MotionBlock(static_cast<uint16_t>(n ? n : 1));
  }
  for (const Travel& t : kWeaponTravel) slots[t.slot] = pltest::MotionBlock(t.frames, t.z);
  return pltest::Package(slots);
}

}  // namespace

void AddPlayer(Files& files) {
  std::vector<std::vector<uint8_t>> slots = pltest::PackageSlots(0);
  slots[kEffectSlot] = efftest::EffBlock(efftest::Block{});
  files.push_back({"em/pl00.dat", pltest::Package(slots)});
  files.push_back({"em/pl00.snd", scenario_test::EmptyLinkFile()});
  files.push_back({"em/wep02.dat", WeaponPackage()});
  files.push_back({"em/wep02.snd", scenario_test::EmptyLinkFile()});
}

}  // namespace demo
