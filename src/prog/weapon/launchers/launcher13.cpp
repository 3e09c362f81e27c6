/*
 * Handles a launcher whose single round is a separate pool object attached to its model. The
 * launcher family supplies the aim segment, StateFire turns the round along it, cuts it loose and
 * raises WEP_LAUNCHER_FIRED, and PutAway or StateExtra then leaves a copy of the empty launcher on
 * the floor. The weapon variant in the shared game work changes the path: the tinted one tries a
 * lock first, the in-hand one reloads at once and is never dropped by PutAway. The player's
 * handed-over flag decides in SetupOwnerMotions whether the launcher shows at all.
 */
#include "prog/weapon/launchers/launcher13.h"

#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/family/family.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_aim.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/launchers/launcher_shot.h"
#include "prog/weapon/modules/wep_modules.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { kOwnerHand = 10, kOwnerBack = 2 };
enum : uint8_t { kVariantTinted = 1, kVariantInHand = 2, kKindLauncher = 35, kKindShot = 34 };
enum : uint16_t { kMotionInHand = 28, kMotionIdle = 29, kMotionBack = 30 };
enum : uint16_t { kModel = 116, kTexture = 117, kShotModel = 112, kShotTexture = 113 };
constexpr float kLockCone = 0.5235988f;  // 30 degrees
constexpr float kDropClearance = 100.0f, kDropProbe = 10000.0f;
enum : uint32_t { kFloorNoDrop = 0x40 };
enum : uint32_t { kLockPadLow = 0xEFCF1000u, kLockPadHigh = 0x540u };
constexpr float kVolumeSize = 500.0f;

constexpr WepEntryBind kBind[] = {{0, 7},  {2, 8},  {6, 10}, {8, 9},   {11, 11}, {13, 12}, {15, 13},         {1, 32},
                                  {3, 33}, {7, 35}, {9, 34}, {12, 36}, {14, 37}, {16, 38}, {61, kWepBindP92}};
// Bound for the variants other than the in-hand one, which goes without these entries.
constexpr WepEntryBind kBindAim[] = {{57, 41}, {58, 42}, {65, 43}, {66, 44}, {63, 39}, {64, 40}};
constexpr WepEntryBind kBindShared[] = {{85, 25}, {89, 45}, {91, 26}, {87, 27}};

uint8_t Variant() { return g_SystemWork->game.weaponVariant; }

}  // namespace

WepLauncher13::~WepLauncher13() {
  if (ObjLauncherShot* shot = Shot()) {
    // The delete mode belongs to the whole pool, so it is switched just for this release and then
    // put back.
    const uint8_t mode = g_ObjPool.DeleteMode();
    g_ObjPool.SetDeleteMode(POOL_DELETE_AT_ONCE);
    ObjRelease(&g_ObjPool, shot);
    g_ObjPool.SetDeleteMode(mode);
  }
  loaded = nullptr;
}

// The pool may remove the round or reuse its place, so the raw pointer is checked on each use.
// Holds comes first, before anything is read through the pointer, and the serial tells this round
// from a later object at the same address.
ObjLauncherShot* WepLauncher13::Shot() const {
  if (!loaded || !g_ObjPool.Holds(loaded) || !UnitIsLive(loaded) || loaded->serial != loadedSerial) return nullptr;
  return loaded;
}

void WepLauncher13::SetPauseRun(int on) {
  WeaponBase::SetPauseRun(on);
  if (ObjLauncherShot* shot = Shot()) shot->SetPauseRun(on);
}

void WepLauncher13::Hang(int joint, uint16_t motionSlot) {
  if (parts && owner) parts->parent = ModelGetPart(owner, joint);
  const PlPair m = WepSlotMotion(motionSlot);
  if (m.Valid()) ModelMotSet(this, m.motion, 0, 0, 0, m.table);
}

bool WepLauncher13::Load(PlayerBase* p) {
  if (!WepBindModel(this, WepPlayerSlot(kModel), WepPlayerSlot(kTexture), "XFile\\Em\\wep\\wep1300.pmd")) return false;
  if (Variant() == kVariantTinted && dataList) ModelDataSetColour(dataList, 160, 208, 224);
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{kVolumeSize, 0.0f, 0.0f, 0.0f};
  ModelVolumeSet(&volume, 1, 1, &centre, &size, 1);
  itemId = 53;
  // Set before Hang, which needs the owner to find the joint.
  owner = p;
  const bool inHand = Variant() == kVariantInHand;
  Hang(inHand ? kOwnerHand : kOwnerBack, inHand ? kMotionInHand : kMotionBack);
  idleMotion = emptyIdleMotion = WepSlotMotion(inHand ? kMotionInHand : kMotionIdle);
  ReturnToIdle();
  if (WepHasShot(this)) LoadShot();
  // With no round to load, the player is marked as having handed the launcher over, and
  // SetupOwnerMotions then picks the other motion set and hides the model.
  if (p && !WepHasShot(this)) p->playerFlags |= PL_FLAG_HANDED_OVER;
  WepSetSway(this, kWepSwayDefault);
  return true;
}

// Does nothing while a round is attached, so callers may repeat it freely. A round whose model
// cannot be bound is released again and the launcher stays empty.
void WepLauncher13::LoadShot() {
  if (Shot()) return;
  auto* shot = dynamic_cast<ObjLauncherShot*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(kKindShot)));
  if (!shot) return;
  if (!WepBindModel(shot, WepPlayerSlot(kShotModel), WepPlayerSlot(kShotTexture), "XFile\\Em\\bal\\bal04.pmd")) {
    ObjRelease(&g_ObjPool, shot);
    return;
  }
  if (Variant() == kVariantTinted && shot->dataList) ModelDataSetColour(shot->dataList, 255, 0, 0);
  const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f}, turn{kMathHalfPi, 0.0f, -kMathHalfPi, 0.0f};
  ModelAttachRoot(shot, ModelGetPart(this, 0), &at, &turn);
  shot->motion.data = nullptr;
  loaded = shot;
  loadedSerial = shot->serial;
}

void WepLauncher13::SetupOwner(PlayerBase* p) {
  WepBindEntries(p, kBind);
  if (Variant() == kVariantInHand) {
    // An in-hand launcher that now hangs on the back is left there; otherwise it is put into the
    // hand.
    const bool onBack = parts && owner && parts->parent == ModelGetPart(owner, kOwnerBack);
    if (!onBack) HoldInHand(1);
  } else {
    WepBindEntries(p, kBindAim);
  }
  WepBindEntries(p, kBindShared);
  SetupOwnerMotions();
}

void WepLauncher13::SetupOwnerMotions() {
  PlayerBase* p = OwnerPlayer();
  if (!p) return;
  if (p->playerFlags & PL_FLAG_HANDED_OVER) {
    WepOwnerMotionSet(p, WepPlayerSlot(17), 0);
    WepOwnerHands(p, 1, 0);
    WepSetShowFlag(this, 0, 0);
    return;
  }
  WepOwnerMotionSet(p, 6, 8);
  WepOwnerHands(p, 1, 4);
  WepSetShowFlag(this, 0, 1);
  LoadShot();
}

bool WepLauncher13::ActionAllowed() { return (g_PadWork.ON & PL_PAD_READY) && WepHasShot(this); }

void WepLauncher13::LauncherSetAim(const Vec4* start, const Vec4* end) {
  aimStart = *start;
  aimEnd = *end;
}

// The in-hand variant goes to the hand whatever force says; the others need force, and without it
// go to the back.
void WepLauncher13::HoldInHand(int force) {
  if (Variant() == kVariantInHand || force)
    Hang(kOwnerHand, kMotionInHand);
  else
    Holster();
}

void WepLauncher13::Holster() { Hang(kOwnerBack, kMotionBack); }

// Needs a living target within the cone in front of the player. On success the system flag and the
// pad lock are set and the aim segment is refreshed, but the round stays attached: StateFire
// launches nothing on that pass.
bool WepLauncher13::LockOn() {
  PlayerBase* p = OwnerPlayer();
  EnemyBase* target = p ? p->lockTarget.Get() : nullptr;
  if (!target || target->hp <= 0 || !UnitIsFacing(p, target, kLockCone)) return false;
  // Bring the part matrices up to date before the aim segment is taken from the weapon.
  ModelLinkPartMatrices(this);
  WepAimSegment(this, &aimStart, &aimEnd);
  SysFlagSet(WEP_SYS_FLAG_LAUNCHER_LOCK);
  PadLock(kLockPadLow, kLockPadHigh);
  return true;
}

void WepLauncher13::StateFire() {
  if (step == 0) {
    ObjLauncherShot* shot = Shot();
    if (!shot) return;
    if (Variant() == kVariantTinted && LockOn()) {
      step = 1;
      return;
    }
    const float dx = aimEnd.x - aimStart.x, dy = aimEnd.y - aimStart.y, dz = aimEnd.z - aimStart.z;
    // Pitch is negative for an upward aim: dx 0, dy 1, dz 1 gives -45 degrees of pitch and yaw 0.
    shot->rotation = Vec4{-std::atan2(dy, std::sqrt(dx * dx + dz * dz)), std::atan2(dx, dz), 0.0f, 0.0f};
    shot->position = aimStart;
    // The round's root part hung on the launcher; under the round itself, it follows the position
    // and rotation just set.
    if (shot->parts) shot->parts->parent = shot;
    shot->flags |= kWepDrawn;
    ObjLauncherShotLaunch(shot);
    // Gives the round up, so pausing or destroying the launcher no longer reaches it, and LoadShot
    // below finds the place empty.
    loaded = nullptr;
    launcherFlags |= WEP_LAUNCHER_FIRED;
    WepMuzzleEffect(this, 74, 0);
    WepSoundAtObject(this, 0);
    WepShotNoise();
    if (Variant() == kVariantInHand) LoadShot();
    step = 1;
    return;
  }
  if (ModelGetMotFrame(this) != MOT_STATUS_RUNNING) state = step = 0;
}

void WepLauncher13::StateExtra() {
  if (step != 0) return;
  Drop(true);
  step = 1;
}

// The copy is loaded onto the same owner first, so it starts from where the launcher is carried,
// and is then detached. That Load can also raise the player's handed-over flag when the copy has
// no round. Whether or not a copy remains, the fired flag is cleared and this launcher hidden.
void WepLauncher13::Drop(bool sound) {
  PlayerBase* p = OwnerPlayer();
  auto* copy = dynamic_cast<WepLauncher13*>(WepCreateFromEnd(kKindLauncher));
  if (copy) {
    if (!copy->Load(p)) {
      WepDiscard(copy);
      copy = nullptr;
    }
  }
  if (copy) {
    WepDetach(copy);
    copy->motion.data = nullptr;
    if (copy->parts) {
      copy->parts->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
      copy->parts->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const Vec4 from{copy->position.x, copy->position.y + 1.0f, copy->position.z, 1.0f};
    const Vec4 to{copy->position.x, copy->position.y - kDropProbe, copy->position.z, 1.0f};
    Vec4 hit{}, normal{};
    const uint32_t floor = HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0);
    // The copy is discarded where no floor lies within 10000 below, or where the floor has the
    // no-drop bit.
    if (floor && !(floor & kFloorNoDrop)) {
      const Vec4 at{hit.x, hit.y + kDropClearance, hit.z, 1.0f};
      ModelSetPos(copy, &at);
      copy->rotation = Vec4{0.0f, MathWrapAngle((p ? p->rotation.y : 0.0f) + kMathHalfPi), 0.0f, 0.0f};
      // Step 1 matters: StateExtra drops at step 0, so the copy would otherwise make a copy of its
      // own.
      copy->state = WEP_STATE_EXTRA, copy->step = 1;
      if (sound) WepSoundAtObject(copy, 3);
    } else {
      WepDiscard(copy);
    }
  }
  launcherFlags &= ~WEP_LAUNCHER_FIRED;
  WepSetShowFlag(this, 0, 0);
}

void WepLauncher13::PutAway() {
  WeaponBase::PutAway();
  if (Variant() == kVariantInHand)
    HoldInHand(1);
  else if (launcherFlags & WEP_LAUNCHER_FIRED)
    Drop(false);
  else
    Holster();
}
