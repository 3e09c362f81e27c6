// The player's data: the package of player kind 0 ("em/pl00.dat": a jointed figure, its texture packs
// and its motions, the walks and runs travelling by their root, the turns turning by it) with its
// sound companion, and the package of the weapon a new game holds ("em/wep02.dat": a model, a texture
// pack, the effect data, the player's motion pairs the weapon binds, every other slot a motion) with
// its sound companion.
#include <numbers>

#include "demo_files.h"
#include "effect/eff_blocks.h"
#include "player/player_blocks.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/wep_data.h"
#include "scenario/data_packs.h"

namespace demo {
namespace {

constexpr size_t kEffectSlot = 25;  // the package's effect data (bank 3)
constexpr uint32_t kWeaponModelSlot = 5, kWeaponTextureSlot = 4, kWeaponEffectSlot = 3;
constexpr size_t kDoorHandSlot = 30;  // the motion a door opened by hand and its opener play

// A motion of the player: its frames, the root's travel forward over them and its turn.
struct Motion {
  uint32_t slot;
  uint16_t frames;
  float z = 0.0f;
  float turn = 0.0f;
};

// A turn on the spot of `frames` frames at the pad's turn rate; turn A (pad bit 2) lowers the yaw,
// turn B raises it.
constexpr float TurnOver(uint16_t frames, bool b) { return (b ? 1.0f : -1.0f) * kPlTurnRate * frames; }

// The pairs of the player's motion table the weapon's binding takes from its package, each motion's
// key table in the slot after it: the idle; the walk, 10 a frame; the walk back, 6 a frame back;
// the run, 30 a frame; the quick turn, half a turn; the two turns on the spot; the head looks of the
// walk, the run and the idle.
constexpr Motion kWeaponPairs[] = {
    {10, 10},
    {16, 40, 400.0f},
    {18, 40, -240.0f},
    {20, 46, 1380.0f},
    {22, 30, 0.0f, std::numbers::pi_v<float>},
    {12, 30, 0.0f, TurnOver(30, false)},
    {14, 30, 0.0f, TurnOver(30, true)},
    {24, 24},
    {26, 26},
    {28, 28},
};

// The kind's hurt turns in the player package (its hurt walks travel as the builder makes them): turn
// A, turn B and the quick turn, with the frames of their slots.
constexpr Motion kHurtTurns[] = {
    {57, 57, 0.0f, TurnOver(57, false)},
    {59, 59, 0.0f, TurnOver(59, true)},
    {61, 61, 0.0f, std::numbers::pi_v<float>},
};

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
  for (const Motion& m : kWeaponPairs) {
    slots[m.slot] = pltest::MotionBlock(m.frames, m.z, m.turn);
    slots[m.slot + 1] = pltest::KeyTable(m.frames);
  }
  return pltest::Package(slots);
}

}  // namespace

void AddPlayer(Files& files) {
  std::vector<std::vector<uint8_t>> slots = pltest::PackageSlots(0);
  slots[kEffectSlot] = efftest::EffBlock(efftest::Block{});
  for (const Motion& m : kHurtTurns) slots[m.slot] = pltest::MotionBlock(m.frames, m.z, m.turn);
  // No hand-opening motion (the door's slot 30): a door opened by hand turns its leaf by itself.
  slots[kDoorHandSlot].clear();
  files.push_back({"em/pl00.dat", pltest::Package(slots)});
  files.push_back({"em/pl00.snd", scenario_test::EmptyLinkFile()});
  files.push_back({"em/wep02.dat", WeaponPackage()});
  files.push_back({"em/wep02.snd", scenario_test::EmptyLinkFile()});
}

}  // namespace demo
