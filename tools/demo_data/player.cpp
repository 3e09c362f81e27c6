// The player's data: the package of player kind 0 ("em/pl00.dat": a jointed figure, its texture packs
// and its motions, the walks and runs travelling by their root, the turns turning by it) with its
// sound companion, and the package of the weapon a new game holds ("em/wep02.dat": a model, a texture
// pack, the effect data, the player's motion pairs the weapon binds, the aim poses the single-shot
// family plays, every other slot a motion) with its sound companion.
//
// The figure's right hand (joint 10) hangs from the top of the spine at the right side; every motion
// of the player sets its place and turn. At rest it hangs; while he aims it is held at the shoulder's
// height an arm's length in front, turned so that its -x axis (along which the shots and the weapon's
// aim ray go) points where he faces, raised or lowered by the aim poses' up and down blend.
#include <numbers>

#include "demo_files.h"
#include "effect/eff_blocks.h"
#include "player/player_blocks.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/world/motion/motion_data.h"
#include "scenario/data_packs.h"

namespace demo {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kEffectSlot = 25;  // the package's effect data (bank 3)
constexpr uint32_t kBodySlot = 3;
constexpr uint32_t kWeaponModelSlot = 5, kWeaponTextureSlot = 4, kWeaponEffectSlot = 3;
constexpr size_t kDoorHandSlot = 30;  // the motion a door opened by hand and its opener play

constexpr float kHalfTurn = std::numbers::pi_v<float>, kQuarterTurn = kHalfTurn / 2;
constexpr uint8_t kHandJoint = 10, kSpineTop = 3;
constexpr float kArm = 500.0f;            // from the shoulder to the hand
constexpr float kShoulder = 150.0f;       // above the spine's top (1300): 1450 above the floor
constexpr float kGripX = -180.0f;         // the hand held before his right shoulder

// The hand's place under the spine's top and its turn (x, y, z as the motions' rotation tracks take
// them). A turn of (0, a, -pi/2) points the hand's -x axis forward and up by pi/2 - a; (0, 0, pi/2)
// points it down, its +x axis up. The arm (models.cpp) runs along the hand's +x axis to the shoulder.
struct Hand {
  float x, y, z;
  float turnY = 0.0f, turnZ = 0.0f;
};
constexpr Hand kHandRest{-200.0f, -450.0f, 0.0f, 0.0f, kQuarterTurn};  // its +x axis up, to the shoulder
constexpr Hand kHandAim{kGripX, kShoulder, kArm, kQuarterTurn, -kQuarterTurn};
constexpr Hand kHandAimUp{kGripX, kShoulder + kArm, 0.0f, 0.0f, -kQuarterTurn};
constexpr Hand kHandAimDown{kGripX, kShoulder - kArm, 0.0f, kHalfTurn, -kQuarterTurn};
constexpr Hand kHandReload{kGripX, 0.0f, 350.0f, kQuarterTurn, -kQuarterTurn};

// The player tests' body with the right hand moved under the spine's top.
Bytes Figure() {
  std::vector<worldtest::Joint> joints{{255, 0.0f, 1000.0f, 0.0f}};
  for (int i = 1; i < 32; ++i) joints.push_back({static_cast<uint8_t>(i < 4 ? i - 1 : 0), 0.0f, 100.0f, 0.0f});
  joints[kHandJoint] = {kSpineTop, kHandRest.x, kHandRest.y, kHandRest.z};
  return worldtest::ModelBin(joints);
}

// A channel from a to b over the frames (held when they are equal).
std::vector<worldtest::Key> Keys(uint16_t frames, float a, float b) {
  const float slope = b - a;
  return {worldtest::Key{0, a, slope, slope}, worldtest::Key{frames, b, slope, slope}};
}

// A motion of the figure: the root travels forward by z over the frames and turns by `turn` (as the
// player tests' builder makes them), and the hand goes from one place and turn to another over the
// first `handFrames` frames (all of them when 0) and holds there.
Bytes FigureMotion(uint16_t frames, const Hand& from, const Hand& to, float z = 0.0f, float turn = 0.0f,
                   uint16_t handFrames = 0) {
  using worldtest::Key;
  using worldtest::Track;
  const uint16_t h = handFrames ? handFrames : frames;
  Track root{MOT_TARGET_ROOT_TRANSLATION, 0, {}};
  root.channels[0] = {Key{0, 0.0f}};
  root.channels[1] = {Key{0, 0.0f}};
  root.channels[2] = Keys(frames, 0.0f, z);
  std::vector<Track> tracks{root};
  if (turn != 0.0f) {
    Track spin{MOT_TARGET_ROOT_ROTATION, 0, {}};
    spin.channels[0] = spin.channels[2] = {Key{0, 0.0f}};
    spin.channels[1] = Keys(frames, 0.0f, turn);
    tracks.push_back(spin);
  }
  Track place{MOT_TARGET_TRANSLATION, kHandJoint, {}};
  place.channels[0] = Keys(h, from.x, to.x);
  place.channels[1] = Keys(h, from.y, to.y);
  place.channels[2] = Keys(h, from.z, to.z);
  Track twist{MOT_TARGET_ROTATION, kHandJoint, {}};
  twist.channels[0] = {Key{0, 0.0f}};
  twist.channels[1] = Keys(h, from.turnY, to.turnY);
  twist.channels[2] = Keys(h, from.turnZ, to.turnZ);
  tracks.push_back(place);
  tracks.push_back(twist);
  return worldtest::Motion(frames, tracks);
}
Bytes Held(uint16_t frames, const Hand& hand, float z = 0.0f, float turn = 0.0f) {
  return FigureMotion(frames, hand, hand, z, turn);
}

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
    {22, 30, 0.0f, kHalfTurn},
    {12, 30, 0.0f, TurnOver(30, false)},
    {14, 30, 0.0f, TurnOver(30, true)},
    {24, 24},
    {26, 26},
    {28, 28},
};

// The single-shot family's poses in the handgun's slots: the aim-in (keyed) raises the hand by frame
// 4, where the family goes on to the hold; the hold and fire poses (level, up, down) hold it, the
// fire's long enough for weapon 2's next shot from frame 14; the lower brings it back to rest; the
// reloads (by level) hold it at the chest, each past weapon 2's done frame of its level (36, 32, 18).
constexpr uint16_t kAimInFrames = 8, kHoldFrames = 30, kFireFrames = 20, kLowerFrames = 12;
constexpr uint16_t kReloadFrames[3] = {40, 36, 24};

void AddAimPoses(std::vector<Bytes>& slots) {
  const WepFamilySlots& s = kWepSlotsHandgun;
  slots[s.aimIn] = FigureMotion(kAimInFrames, kHandRest, kHandAim, 0.0f, 0.0f, 4);
  slots[s.aimInKeys] = pltest::KeyTable(kAimInFrames);
  for (const auto& [set, frames] : {std::pair{s.hold, kHoldFrames}, std::pair{s.fire, kFireFrames}}) {
    slots[set.level] = Held(frames, kHandAim);
    slots[set.up] = Held(frames, kHandAimUp);
    slots[set.down] = Held(frames, kHandAimDown);
  }
  slots[s.lower] = FigureMotion(kLowerFrames, kHandAim, kHandRest);
  for (int level = 0; level < 3; ++level) slots[s.reload[level]] = Held(kReloadFrames[level], kHandReload);
}

Bytes WeaponPackage() {
  std::vector<Bytes> slots(WEP_PACKAGE_SLOTS);
  for (uint32_t n = 0; n < WEP_PACKAGE_SLOTS; ++n) {
    if (n == kWeaponEffectSlot)
      slots[n] = WeaponEffects();
    else if (n == kWeaponModelSlot)
      slots[n] = pltest::BodyModel();
    else if (n == kWeaponTextureSlot)
      slots[n] = worldtest::TexturePack();
    else
      slots[n] = pltest::MotionBlock(static_cast<uint16_t>(n ? n : 1));
  }
  for (const Motion& m : kWeaponPairs) {
    slots[m.slot] = Held(m.frames, kHandRest, m.z, m.turn);
    slots[m.slot + 1] = pltest::KeyTable(m.frames);
  }
  AddAimPoses(slots);
  return pltest::Package(slots);
}

// The kind's hurt turns in the player package: turn A, turn B and the quick turn, with the frames of
// their slots.
constexpr Motion kHurtTurns[] = {
    {57, 57, 0.0f, TurnOver(57, false)},
    {59, 59, 0.0f, TurnOver(59, true)},
    {61, 61, 0.0f, kHalfTurn},
};

}  // namespace

void AddPlayer(Files& files) {
  std::vector<Bytes> slots = pltest::PackageSlots(0);
  slots[kBodySlot] = Figure();
  slots[kEffectSlot] = efftest::EffBlock(efftest::Block{});
  // The kind's 14 (the hurt idle, walks, run and turns with their key tables): the motions as the
  // builder makes them, with the hand at rest.
  for (uint32_t n = PL_KIND_PACKAGE_FIRST; n < PL_KIND_PACKAGE_FIRST + PL_KIND_ENTRIES; n += 2)
    slots[n] = Held(static_cast<uint16_t>(n), kHandRest, pltest::PackageTravel(n));
  for (const Motion& m : kHurtTurns) slots[m.slot] = Held(m.frames, kHandRest, m.z, m.turn);
  // No hand-opening motion (the door's slot 30): a door opened by hand turns its leaf by itself.
  slots[kDoorHandSlot].clear();
  files.push_back({"em/pl00.dat", pltest::Package(slots)});
  files.push_back({"em/pl00.snd", scenario_test::EmptyLinkFile()});
  files.push_back({"em/wep02.dat", WeaponPackage()});
  files.push_back({"em/wep02.snd", scenario_test::EmptyLinkFile()});
}

}  // namespace demo
