/*
 * Takes a projectile launcher through raise, fire, lower and reload, moving its grip between hand
 * and body on the way. StateFire calls Launch, which works out a start point and velocity from the
 * weapon variant and ammunition kind, keeps the start on the player's side of walls and creates
 * the projectile through the object port. StateReload refills the weapon at a set frame of its
 * motion. Each state keeps its place in step, and fire, lower and reload reset both state and step
 * when their motion ends.
 */
#include "prog/weapon/launchers/launcher14.h"

#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/seam/wep_item_port.h"
#include "prog/weapon/seam/wep_objem_port.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { kOwnerHand = 10, kOwnerCarry = 9, kOwnerRoot = 0 };
enum : int { kMuzzleBank = 75 };
constexpr float kWallClearance = 500.0f;
constexpr float kShellFrame = 24.0f;
enum : uint16_t { kProjectileMesh = 113, kProjectileTexture = 114, kShellMesh = 121 };

constexpr WepEntryBind kBind[] = {{0, 10},  {1, 37},  {2, 13},           {3, 38},  {6, 15},  {7, 39},  {8, 14},
                                  {9, 40},  {11, 16}, {12, 41},          {13, 11}, {14, 42}, {15, 12}, {16, 43},
                                  {57, 48}, {58, 49}, {61, kWepBindP92}, {63, 46}, {64, 47}, {65, 50}, {66, 51},
                                  {87, 28}, {88, 45}, {91, 27},          {92, 44}};

Vec4 WorldOf(const FrameObject* f) { return Vec4{f->world.m[12], f->world.m[13], f->world.m[14], 1.0f}; }

}  // namespace

float WepLaunchSpeed(uint8_t ammoKind) { return ammoKind == 1 ? 600.0f : 1500.0f; }

// Goes with the motion StateReload chooses: frame 58 belongs to slot 36 at level 1, frame 74 to
// slot 30 at the other levels.
float WepLauncher14RefillFrame(int level) { return level == 1 ? 58.0f : 74.0f; }

bool WepLauncher14::Load(PlayerBase* p) {
  itemId = 54;
  if (!LoadOnJoint9(p, 7, 6, "XFile\\Em\\wep\\wep1400.pmd")) return false;
  idleMotion = WepSlotMotion(32);
  ReturnToIdle();
  WepSetSway(this, kWepSwayDefault);
  return true;
}

void WepLauncher14::SetupOwner(PlayerBase* p) { WepBindEntries(p, kBind); }

void WepLauncher14::PutAway() {
  WeaponBase::PutAway();
  GripToBody();
  ReturnToIdle();
  state = step = 0;
  SetupOwnerMotions();
}

// The grip stays on the body through the raise motion and passes to the hand only when that has
// ended; step 3 then holds.
void WepLauncher14::StateRaise() {
  switch (step) {
    case 0:
      Play(33);
      GripToBody();
      step = 1;
      break;
    case 1:
      if (MotionEnded()) step = 2;
      break;
    case 2:
      GripToHand();
      Play(31);
      step = 3;
      break;
    default:
      break;
  }
}

void WepLauncher14::StateFire() {
  const bool first = g_SystemWork->game.weaponVariant == 0;
  if (step == 0) {
    GripToHand();
    Vec4 point{}, velocity{};
    Launch(&point, &velocity);
    Play(29);
    WepSoundAtObject(this, 0);
    WepShotNoise();
    if (first) WepMuzzleEffect(this, kMuzzleBank, 0);
    WepVibrate(0);
    step = 1;
  }
  // Only variant 0 throws out a casing, at frame 24 and not at the shot. Its point, rotation and
  // velocity are given in the frame of the weapon's part 0.
  if (first && MotCheckFrame(&motion, kShellFrame)) {
    WepCasing shell;
    shell.weaponFrame = true, shell.part = 0;
    shell.point = Vec4{-348.0f, -63.0f, 38.0f, 1.0f};
    shell.rotation = Vec4{0.0f, 0.0f, kMathHalfPi, 0.0f};
    shell.velocity = Vec4{3.0f, 60.0f, 40.0f, 0.0f};
    // The casing's texture slot follows its mesh slot: 121 and 122, each passed through
    // WepPlayerSlot.
    shell.modelSlot = WepPlayerSlot(kShellMesh), shell.textureSlot = WepPlayerSlot(kShellMesh + 1);
    shell.modelChoice = 6;
    WepEjectCasing(this, shell);
  }
  if (MotionEnded()) state = step = 0;
}

void WepLauncher14::StateLower() {
  if (step == 0) {
    Play(34);
    GripToBody();
    step = 1;
    return;
  }
  if (MotionEnded()) state = step = 0;
}

void WepLauncher14::StateReload() {
  const int level = PlReloadLevel();
  if (step == 0) {
    GripToHand();
    Play(level == 1 ? 36 : 30, 0, MOT_PLAY_ROOT_MOTION);
    WepMuzzleEffect(this, kMuzzleBank, 1);
    stateSound = WepSoundAtPart(this, 0, level == 1 ? 32 : 2);
    step = 1;
    return;
  }
  // The refill waits for this frame, so a reload broken off earlier adds no ammunition. The level
  // is read anew on each call and must stay the same during the motion for the frame to fit it.
  if (MotCheckFrame(&motion, WepLauncher14RefillFrame(level))) WepItemPortGet().ItemReloadEquipped();
  if (MotionEnded()) {
    // Hang the weapon back on the joint LoadOnJoint9 gave it before the state is left.
    if (parts && owner) parts->parent = ModelGetPart(owner, kOwnerCarry);
    state = step = 0;
  }
}

void WepLauncher14::Launch(Vec4* point, Vec4* velocity) {
  PlayerBase* p = OwnerPlayer();
  if (!p) return;
  const SystemWorkGame& g = g_SystemWork->game;
  const float speed = WepLaunchSpeed(g.weaponAmmoKind);
  const FrameObject* hand = ModelGetPart(p, kOwnerHand);
  if (!hand) hand = p;
  // Bit 0 of the variant chooses the aim. Even variants fire along the hand's negative x axis; odd
  // ones start beside the camera eye and head for the camera's target.
  if (!(g.weaponVariant & 1)) {
    const Vec4 forward{-speed, 0.0f, 0.0f, 0.0f};
    MtxApplyVector(&hand->world, &forward, velocity);
    *point = WorldOf(hand);
  } else {
    Vec4 eye{}, target{};
    CamEventGetEye(&eye, &target);
    EnemyBase* unit = nullptr;
    uint32_t attribute = 0;
    EmHitTestLine(&eye, &target, 0, &unit, &attribute);
    // An offset in the player's frame, turned into world space without translation. The direction
    // is then taken from the shifted start, so the flight still leads to the target and not
    // parallel to the view.
    const Vec4 side{-100.0f, -100.0f, -300.0f, 0.0f};
    Vec4 offset{};
    MtxApplyVector(&p->world, &side, &offset);
    *point = Vec4{eye.x + offset.x, eye.y + offset.y, eye.z + offset.z, 1.0f};
    const Vec4 along{target.x - point->x, target.y - point->y, target.z - point->z, 0.0f};
    Vec4 direction{};
    VecNormalizeOrZero(&along, &direction);
    *velocity = Vec4{direction.x * speed, direction.y * speed, direction.z * speed, 0.0f};
  }
  velocity->w = 0.0f;
  const FrameObject* root = ModelGetPart(p, kOwnerRoot);
  const Vec4 from = root ? WorldOf(root) : p->position;
  Vec4 hit{}, normal{};
  // If a wall stands between the player's root joint and the start, the start moves to 500 out
  // from the wall along its normal: a hit at x 2000 with normal (-1, 0, 0) gives x 1500. The
  // velocity is unchanged.
  if (HitCheckLine(&HitSysEat, &from, point, &hit, &normal, 0, EM_WALL_MASK))
    *point = Vec4{hit.x + kWallClearance * normal.x, hit.y + kWallClearance * normal.y,
                  hit.z + kWallClearance * normal.z, 1.0f};
  const PlBlock mesh = WepSlotBlock(WepPlayerSlot(kProjectileMesh));
  const PlBlock texture = WepSlotBlock(WepPlayerSlot(kProjectileTexture));
  // The final argument is 1 at firepower level 3 and 0 at the other levels.
  WepObjemPortGet().Em5fCreate(const_cast<uint8_t*>(mesh.block), mesh.length, const_cast<uint8_t*>(texture.block),
                               texture.length, point, velocity, PlFirepowerLevel() == 3 ? 1 : 0);
}
