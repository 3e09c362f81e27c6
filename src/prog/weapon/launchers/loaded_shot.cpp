/*
 * Drives two launchers and the spare shot shown in the owner's hand. The create hook builds the
 * launcher, then the shot, and links them through a serial-checked reference. The state methods
 * are called repeatedly: step 0 starts a motion, later steps wait for a frame or for the motion's
 * end, and most finish by setting state and step back to 0. Firing goes through LaunchShot, which
 * works out the start and velocity from the owner's hand and hands them to the object enemies'
 * port. The equipped stock decides which motions play and what is visible.
 */
#include "prog/weapon/launchers/loaded_shot.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/lib/em_hit_test.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/hold/hold.h"
#include "prog/weapon/modules/wep_modules.h"
#include "prog/weapon/seam/wep_item_port.h"
#include "prog/weapon/seam/wep_objem_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { kOwnerHand = 10, kOwnerRoot = 0 };
enum : uint16_t { kShotMesh = 136, kShotTexture = 137, kShotRaise = 139 };
enum : uint8_t { kKindLauncher = 17, kKindShot = 16 };
constexpr float kLaunchSpeed = 1500.0f, kWallClearance = 2000.0f;
constexpr float kVolumeSize = 500.0f;

constexpr WepEntryBind kBind28[] = {{0, 9},   {2, 10},           {3, 16},  {6, 12},  {7, 18},  {8, 11},  {9, 17},
                                    {11, 13}, {12, 19},          {13, 14}, {14, 20}, {15, 15}, {16, 21}, {57, 24},
                                    {58, 25}, {61, kWepBindP92}, {63, 22}, {64, 23}, {65, 26}, {66, 27}};
// The seven entries from 57 to 66 that kBind28 fills are listed here as cleared instead of being
// left out.
constexpr WepEntryBind kBind50[] = {{0, 9},
                                    {2, 10},
                                    {3, 19},
                                    {6, 12},
                                    {7, 21},
                                    {8, 11},
                                    {9, 20},
                                    {11, 13},
                                    {12, 22},
                                    {13, 14},
                                    {14, 17},
                                    {15, 15},
                                    {16, 18},
                                    {87, 24},
                                    {91, 23},
                                    {57, WEP_BIND_CLEAR},
                                    {58, WEP_BIND_CLEAR},
                                    {61, WEP_BIND_CLEAR},
                                    {63, WEP_BIND_CLEAR},
                                    {64, WEP_BIND_CLEAR},
                                    {65, WEP_BIND_CLEAR},
                                    {66, WEP_BIND_CLEAR}};

// The gun's collision body, switched off, and the volume on part 0.
void BodyAndVolume(WeaponBase* w) {
  HitBodyInit(&w->body, 0.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100, 100.0f, 1, 0, 0);
  // Follows the init so that the body ends up off whatever flags the init leaves.
  w->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{kVolumeSize, 0.0f, 0.0f, 0.0f};
  ModelVolumeSet(&w->volume, 1, 0, &centre, &size, 1);
}

// Asked anew on every call and not cached here, so motions and visibility follow the count at that
// moment.
int Stock() { return static_cast<int>(WepItemPortGet().ItemEquippedShots()); }

// Player kind 4's extra body node (the attached model), shown or hidden.
void BodyNodeShown(PlayerBase* p, bool shown) {
  if (p) PlBodySetHidden(p, p->bodyParts.attached, !shown);
}

}  // namespace

void WepObjectRef::Set(WeaponBase* o) {
  object = o;
  serial = o ? o->serial : 0;
}

// The pool is asked before the object is read, since the pointer may be stale. The serial then
// catches a reused slot: a reference stored with serial 7 gives null once the slot holds serial 8.
WeaponBase* WepObjectRef::Get() const {
  if (!object || !g_ObjPool.Holds(object) || !UnitIsLive(object) || object->serial != serial) return nullptr;
  return object;
}

// ---- The launchers ---------------------------------------------------------------------------------

bool WepShotLauncher::LoadLauncher(PlayerBase* p, const char* file, int ownerPart) {
  // A failed bind returns before the parent and owner are touched. On success the model's first
  // part hangs from the given part of the owner, and LaunchShot later relies on the owner stored
  // here.
  if (!WepBindModel(this, 4, 5, file)) return false;
  BodyAndVolume(this);
  if (parts && p) parts->parent = ModelGetPart(p, ownerPart);
  owner = p;
  return true;
}

void WepShotLauncher::SetShotVisible(int on) {
  if (ModelPart* part = ModelGetJoint(this, ShotPart())) {
    // The part is hidden by shrinking it to nothing; exactly 1 shows it, and other values hide it.
    const float s = on == 1 ? 1.0f : 0.0f;
    part->scale = Vec4{s, s, s, 1.0f};
  }
}

bool WepShotLauncher::MotionEnded() const { return ModelGetMotFrame(this) != MOT_STATUS_RUNNING; }

// An invalid slot leaves the current motion in place, so MotionEnded then reports on that one.
void WepShotLauncher::Play(uint16_t slot, uint32_t flags) {
  const PlPair m = WepSlotMotion(slot);
  if (m.Valid()) ModelMotSet(this, m.motion, 0, 0, flags, m.table);
}

void WepShotLauncher::LaunchShot(Vec4* start, Vec4* vector) {
  // Without an owner nothing is launched and both outputs keep their values, which is why the
  // callers zero them first.
  if (!owner) return;
  FrameObject* hand = ModelGetPart(owner, kOwnerHand);
  if (!hand) hand = owner;
  // The hand's matrix turns this into 1500 along the hand's negative x axis. The velocity is
  // settled before the wall test and is not changed by it.
  const Vec4 forward{-kLaunchSpeed, 0.0f, 0.0f, 0.0f};
  MtxApplyVector(&hand->world, &forward, vector);
  vector->w = 0.0f;
  const Vec4 local{0.0f, 0.0f, 140.0f, 1.0f};
  if (StartFromHand())
    *start = Vec4{hand->world.m[12], hand->world.m[13], hand->world.m[14], 1.0f};
  else
    MtxApplyPoint(&hand->world, &local, start);
  start->w = 1.0f;
  // The wall test starts at the owner's root part, so a hand pushed through a wall is still
  // noticed.
  const FrameObject* root = ModelGetPart(owner, kOwnerRoot);
  const Vec4 from = root ? Vec4{root->world.m[12], root->world.m[13], root->world.m[14], 1.0f} : owner->position;
  Vec4 hit{}, normal{};
  // The start moves 2000 out along the wall's normal: a hit at x 10000 with normal (-1, 0, 0)
  // gives a start at x 8000. The launcher is moved there too, and the hand as well when it is the
  // start.
  if (HitCheckLine(&HitSysEat, &from, start, &hit, &normal, 0, EM_WALL_MASK)) {
    *start = Vec4{hit.x + kWallClearance * normal.x, hit.y + kWallClearance * normal.y,
                  hit.z + kWallClearance * normal.z, 1.0f};
    ModelSetPos(this, start);
    if (StartFromHand()) {
      MtxSetTrans(&hand->world, start);
      hand->jointWorld = *start;
    }
  }
  // These are the same player slots that WepLoadedShot::Load binds, so the launched unit and the
  // shot in the hand share mesh and texture.
  const PlBlock mesh = WepSlotBlock(WepPlayerSlot(kShotMesh)), texture = WepSlotBlock(WepPlayerSlot(kShotTexture));
  WepObjemPortGet().Em5fCreate(const_cast<uint8_t*>(mesh.block), mesh.length, const_cast<uint8_t*>(texture.block),
                               texture.length, start, vector, ModelKind());
}

// ---- Wep28Launcher ---------------------------------------------------------------------------------

bool Wep28Launcher::Load(PlayerBase* p) {
  enum : int { kOwnerPart = 16 };
  if (!LoadLauncher(p, "XFile\\Em\\wep\\wep2800.pmd", kOwnerPart)) return false;
  // Loaded or empty, this launcher rests in the same motion; both fields are filled before
  // ReturnToIdle is called.
  idleMotion = emptyIdleMotion = WepSlotMotion(44);
  ReturnToIdle();
  SetShotVisible(0);
  // Load empties the reference, so the create hook must set it after loading.
  loadedShot = WepObjectRef{};
  WepSetSway(this, kWepSwayDefault);
  return true;
}

void Wep28Launcher::SetupOwner(PlayerBase* p) {
  WepBindEntries(p, kBind28);
  SetupOwnerMotions();
  BodyNodeShown(p, Stock() > 0);
}

void Wep28Launcher::SetupOwnerMotions() {
  PlayerBase* p = OwnerPlayer();
  WepOwnerMotionSet(p, 6, 10);
  WepOwnerHands(p, 0, 7);
}

bool Wep28Launcher::ActionAllowed() {
  // The ready input must be held in either case; the unlimited flag only replaces the need for
  // stock.
  if (!(g_PadWork.ON & PL_PAD_READY)) return false;
  return StatFlagTest(WEP_STAT_UNLIMITED_THROW) || Stock() > 0;
}

void Wep28Launcher::StateRaise() {
  if (step == 0) {
    Play(45, 0);
    // The spare shot plays its own raise motion alongside the launcher's, but only if the
    // reference still leads to a live object.
    if (WeaponBase* shot = loadedShot.Get()) {
      const PlPair m = WepSlotMotion(WepPlayerSlot(kShotRaise));
      if (m.Valid()) ModelMotSet(shot, m.motion, 0, 0, MOT_PLAY_ROOT_MOTION, m.table);
    }
    step = 1;
  }
  if (MotCheckFrame(&motion, 10.0f)) {
    WepSoundAtPart(this, 0, 0);
    if (Stock() > 0) BodyNodeShown(OwnerPlayer(), true);
  }
  if (MotionEnded()) state = step = 0;
}

void Wep28Launcher::StateFire() {
  if (step == 0) {
    // Nothing here lowers the stock; the count as it stands picks motion 46 while shots remain and
    // 43 at zero, where the extra body node is hidden as well.
    const int stock = Stock();
    Play(stock > 0 ? 46 : 43, 0);
    SetShotVisible(0);
    Vec4 start{}, vector{};
    LaunchShot(&start, &vector);
    if (stock == 0) BodyNodeShown(OwnerPlayer(), false);
    WepSoundAtPart(this, 0, 1);
    step = 1;
  }
  if (MotionEnded()) state = step = 0;
}

void Wep28Launcher::StateLower() {
  if (step != 0) return;
  SetShotVisible(0);
  ReturnToIdle();
}

void Wep28Launcher::PutAway() {
  WeaponBase::PutAway();
  SetShotVisible(0);
  WepSetShowFlag(loadedShot.Get(), 1, 0);
  ReturnToIdle();
  state = step = 0;
}

// ---- Wep50Launcher ---------------------------------------------------------------------------------

void Wep50Launcher::RestByStock() {
  const bool stock = Stock() > 0;
  Play(stock ? 42 : 43, MOT_PLAY_ROOT_MOTION);
  SetShotVisible(stock ? 1 : 0);
  // classCounter serves as a set of flag bits here, so only the unloaded bit is changed.
  if (stock)
    classCounter &= static_cast<uint8_t>(~WEP_MARK_UNLOADED);
  else
    classCounter |= WEP_MARK_UNLOADED;
}

bool Wep50Launcher::Load(PlayerBase* p) {
  if (!LoadLauncher(p, "XFile\\Em\\wep\\wep5000.pmd", kOwnerHand)) return false;
  RestByStock();
  loadedShot = WepObjectRef{};
  WepSetSway(this, kWepSwayDefault);
  return true;
}

void Wep50Launcher::SetupOwner(PlayerBase* p) {
  WepBindEntries(p, kBind50);
  SetupOwnerMotions();
}

void Wep50Launcher::SetupOwnerMotions() {
  PlayerBase* p = OwnerPlayer();
  const uint8_t costume = g_SystemWork->game.costume;
  WepOwnerMotionSet(p, costume == 3 ? 45 : costume == 1 ? 44 : 6, 4);
  WepOwnerHands(p, 1, 2);
}

void Wep50Launcher::StateFire() {
  switch (step) {
    case 0: {
      const bool stock = Stock() > 0;
      const PlPair base = WepSlotMotion(stock ? 37 : 38);
      const float aim = g_PlAim.value;
      // The sign of the aim value picks the pose and its size the weight, capped at 1: with stock,
      // -0.4 gives pose 41 at 0.4, and 1.7 gives pose 40 at 1. Without stock, 38 is both base and
      // pose.
      const PlPair pose = WepSlotMotion(stock ? (aim >= 0.0f ? 40 : 41) : 38);
      if (base.Valid()) ModelMotSet(this, base.motion, 0, 0, MOT_PLAY_LOOP, base.table);
      if (pose.Valid()) {
        MotSet(this, &aimLayer, pose.motion, pose.table, 0, MOT_PLAY_LOOP, 0);
        blendLayer = &aimLayer;
        aimLayer.layerWeight = std::min(std::fabs(aim), 1.0f);
      }
      // The base motion must stop looping because the last step waits for its end; the aim layer
      // keeps its own loop flag.
      motion.playFlags &= static_cast<uint16_t>(~MOT_PLAY_LOOP);
      WepVibrate(0);
      WepSoundAtPart(this, 0, 0);
      step = 1;
      fireFrames = 0;
      break;
    }
    case 1:
      // The first call after the start counts 1 and waits; the second counts 2, hides the loaded
      // part and launches.
      if (++fireFrames < 2) break;
      SetShotVisible(0);
      {
        Vec4 start{}, vector{};
        LaunchShot(&start, &vector);
      }
      step = 2;
      break;
    default:
      if (!MotionEnded()) break;
      state = step = 0;
      ModelClearBlendLayer(this);
      break;
  }
}

void Wep50Launcher::StateLower() {
  if (step == 0) {
    ReturnToIdle();
    // Lowering may cut the fire state short, before its last step has removed the aim layer.
    ModelClearBlendLayer(this);
    step = 1;
    return;
  }
  if (MotionEnded()) state = step = 0;
}

void Wep50Launcher::StateReload() {
  if (step == 0) {
    Play(39, MOT_PLAY_ROOT_MOTION);
    step = 1;
    return;
  }
  // The reload is booked at frame 23 of the motion, so one broken off earlier leaves the stock as
  // it was.
  if (MotCheckFrame(&motion, 23.0f)) WepItemPortGet().ItemReloadEquipped();
}

void Wep50Launcher::PutAway() {
  WeaponBase::PutAway();
  // Brings the loaded part and the unloaded mark back in line with the stock, whatever state was
  // interrupted.
  RestByStock();
  WepSetShowFlag(loadedShot.Get(), 1, 0);
  ReturnToIdle();
  state = step = 0;
}

// ---- The loaded shots ----------------------------------------------------------------------------

bool WepLoadedShot::Load(PlayerBase* p) {
  if (!WepBindModel(this, WepPlayerSlot(kShotMesh), WepPlayerSlot(kShotTexture), File())) return false;
  BodyAndVolume(this);
  // The shot hangs from owner part 10, turned a quarter turn back about y, at an offset each
  // weapon supplies.
  const Vec4 offset = HandOffset(), rotation{0.0f, -kMathHalfPi, 0.0f, 0.0f};
  WepAttach(this, p, kOwnerHand, &offset, &rotation);
  return true;
}

// ---- The create hook -------------------------------------------------------------------------------

void WepLoadedShotCreate(PlayerBase* p) {
  // The cast also covers a failed creation. If the shot cannot be made or loaded, the launcher
  // stays in the main slot with an empty reference, which Get reports as null.
  auto* launcher = dynamic_cast<WepShotLauncher*>(WepCreateMain(p, kKindLauncher, 0, 0));
  if (!launcher) return;
  WeaponBase* shot = WepCreateFromEnd(kKindShot);
  if (!shot) return;
  if (!shot->Load(p)) {
    WepDiscard(shot);
    return;
  }
  p->weaponHolder.subWeapon = shot;
  WepSetShowFlag(shot, 1, 0);
  launcher->loadedShot.Set(shot);
  WepEffectDataRegister(3, 83);
}

void Wep28EpilogBodyNode() {
  PlayerBase* p = PlPlayer();
  // Shows the node whatever the stock, undoing the hiding done by SetupOwner or StateFire; the
  // player pointer is checked for validity as well as null.
  if (p && SysIsValidPtr(p)) BodyNodeShown(p, true);
}
