/*
 * Runs the shared behaviour of a held weapon. The owner sets the state byte, Move dispatches it to
 * the class's routine once per call, and ReturnToIdle puts state, step, motion speed and the
 * state's sound back to rest. Ammunition and sounds go through the item and sound ports, so the
 * weapon keeps no round count of its own. WepAttach and WepDetach re-hang the root part, and the
 * owner pointer they set decides visibility in Move.
 */
#include "prog/weapon/base/weapon_base.h"

#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_aim.h"
#include "prog/weapon/seam/wep_item_port.h"
#include "prog/weapon/seam/wep_sound_port.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint8_t { kDrawKindHeld = 4 };
constexpr float kVolumeSize = 500.0f;

// The rooms whose held weapons take the player's draw pass (his water rooms).
bool TakesPlayerLight(uint16_t room) { return room == 0x321 || room == 0x513 || room == 0x519; }

}  // namespace

WeaponBase::WeaponBase() {
  showBits = 0;
  classCounter = 0;
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{kVolumeSize, 0.0f, 0.0f, 0.0f};
  ModelVolumeSet(&volume, 1, 1, &centre, &size, 1);
  flags |= WEP_OBJECT_HELD;
  motion.data = nullptr;
  // A new weapon starts with all its show permissions granted, so it is hidden only by its owner,
  // its class or a later call.
  showBits = WEP_SHOW_PERMISSIONS;
}

bool WeaponBase::Load(PlayerBase*) {
  WepSetSway(this, kWepSwayDefault);
  return true;
}

// The order matters: the state routine and PerFrame may change the motion or the show bits, which
// the visibility test and the motion update then use, and the aim ray comes last so that it starts
// from this step's pose.
void WeaponBase::Move() {
  switch (state) {
    case WEP_STATE_RAISE:
      StateRaise();
      break;
    case WEP_STATE_CHARGE:
      StateCharge();
      break;
    case WEP_STATE_FIRE:
      StateFire();
      break;
    case WEP_STATE_LOWER:
      StateLower();
      break;
    case WEP_STATE_RELOAD:
      StateReload();
      break;
    case WEP_STATE_EXTRA:
      StateExtra();
      break;
    default:
      break;
  }
  PerFrame();
  const bool permitted = (showBits & WEP_SHOW_PERMISSIONS) == WEP_SHOW_PERMISSIONS;
  // A weapon without an owner counts as shown. An owned one follows its owner's drawn bit and is
  // also hidden while STOP_PLAYER is set.
  const bool ownerShown = !owner || ((owner->flags & kWepDrawn) && !(g_SystemWork->stopFlags & STOP_PLAYER));
  if (permitted && ownerShown && Drawable())
    flags |= kWepDrawn;
  else
    flags &= ~kWepDrawn;
  if (owner) factors[0] = owner->factors[0], factors[1] = owner->factors[1];
  drawClass = kDrawKindHeld;
  // The draw class stays the held weapon's own; the three rooms hand it the player's light class.
  if (TakesPlayerLight(g_SystemWork->game.currentRoom) && g_PlayerUnit) lightClass = g_PlayerUnit->lightClass;
  // Without motion data there is nothing to play, but the model still needs its own update.
  if (motion.data)
    MotUpdate(this);
  else
    ModelObject::Update();
  if (showBits & WEP_SHOW_RAY_NEXT) AimRay(1, 0, 0);
  // A request lasts one step: the next-ray bit is consumed and becomes the drawn bit, and with no
  // new request the following Move clears that as well.
  showBits = static_cast<uint8_t>((showBits & ~(WEP_SHOW_RAY_NEXT | WEP_SHOW_RAY_DRAWN)) |
                                  ((showBits & WEP_SHOW_RAY_NEXT) ? WEP_SHOW_RAY_DRAWN : 0));
}

void WeaponBase::SetPauseRun(int on) { ModelObject::SetPauseRun(on); }
void WeaponBase::Update() { ModelObject::Update(); }

void WeaponBase::ReturnToIdle() {
  // The empty pose needs both a shot count of 0 and a valid motion; otherwise the normal idle is
  // used. If neither is valid, the current motion stays, but the state is still reset.
  const PlPair& chosen =
      (WepItemPortGet().ItemEquippedShots() == 0 && emptyIdleMotion.Valid()) ? emptyIdleMotion : idleMotion;
  if (chosen.Valid()) {
    ModelMotSet(this, chosen.motion, 0, 0, MOT_PLAY_ROOT_MOTION, chosen.table);
    ModelMotUpdate(this);
  }
  if (stateSound) WepSoundPortGet().SndSeStop(stateSound);
  stateSound = 0;
  state = step = 0;
  motion.speed = 1.0f;
}

void WeaponBase::PutAway() {
  WepSetShowFlag(this, 1, 1);
  WepSetShowFlag(this, 2, 1);
  if (Drawable()) flags |= kWepDrawn;
  // Must come before ReturnToIdle, which zeroes the state tested here. Putting the weapon away in
  // mid-reload thus still completes the reload, and the second ReturnToIdle below chooses its pose
  // from the shot count after it.
  if (state == WEP_STATE_RELOAD) FinishReload(0);
  body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  ReturnToIdle();
  ModelClearBlendLayer(this);
}

void WeaponBase::FinishReload(int keep) {
  ReturnToIdle();
  // A non-zero keep ends the reload state without loading any rounds.
  if (keep == 0) WepItemPortGet().ItemReloadEquipped();
}

bool WeaponBase::AmmoQuery() { return WepItemPortGet().ItemCanReloadEquipped(); }
bool WeaponBase::ActionAllowed() { return (g_PadWork.ON & PL_PAD_READY) != 0; }

void WeaponBase::AimRay(int drawBeam, int skipTest, int strong) { WepAimRayOf(this, drawBeam, skipTest, strong); }

void WeaponBase::SetBodyPush(bool on) {
  if (on)
    body.flags |= HIT_BODY_PUSH;
  else
    body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
}

void WeaponBase::ReleaseNow() {
  // The delete mode belongs to the whole pool, so it is saved and put back for other releases.
  // After ObjRelease only the local copy is used, since this object may already be gone.
  const uint8_t mode = g_ObjPool.DeleteMode();
  g_ObjPool.SetDeleteMode(POOL_DELETE_AT_ONCE);
  ObjRelease(&g_ObjPool, this);
  g_ObjPool.SetDeleteMode(mode);
}

void WeaponBase::SetMotionSpeed(float speed) { motion.speed = speed; }

void WeaponBase::SetOpacity(float opacity) { ModelSetOpacity(this, opacity); }

int WeaponBase::ShotsLeft() { return static_cast<int>(WepItemPortGet().ItemEquippedShots()); }
void WeaponBase::UseShot() { WepItemPortGet().ItemFireOnce(); }

// The cast gives null both for no owner and for an owner of another class.
PlayerBase* WeaponBase::OwnerPlayer() const { return dynamic_cast<PlayerBase*>(owner); }

void WepSetSway(HeldWeapon* w, const float sway[4]) {
  for (int i = 0; i < 4; ++i) w->aimSway[i] = sway[i];
}

void WepAttach(WeaponBase* w, ModelObject* unit, int joint, const Vec4* position, const Vec4* rotation) {
  if (!w) return;
  // The owner is recorded even when the model has no parts yet, in which case the placement is
  // dropped and must be made again later. Position and rotation may not be null once parts exist.
  w->owner = unit;
  if (!w->parts) return;
  w->parts->parent = unit ? ModelGetPart(unit, joint) : nullptr;
  w->parts->position = *position;
  w->parts->rotation = *rotation;
}

void WepDetach(WeaponBase* w) {
  if (!w) return;
  if (w->parts) {
    const FrameObject* holder = w->parts->parent;
    // The joint's world position is read before the parent is replaced below, so the weapon stays
    // where it was held. A weapon that is already its own parent keeps its position.
    if (holder && holder != w) w->position = Vec4{holder->world.m[12], holder->world.m[13], holder->world.m[14], 1.0f};
    w->parts->parent = w;
    w->parts->position = Vec4{0.0f, 0.0f, 0.0f, w->parts->position.w};
    w->parts->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  w->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  w->owner = nullptr;
}

// A null weapon reads as 0, the same value as the idle state.
int WepGetState(const WeaponBase* w) { return w ? w->state : 0; }

WeaponBase* WepBase(HeldWeapon* w) { return dynamic_cast<WeaponBase*>(w); }
