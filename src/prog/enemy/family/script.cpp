/*
 * Carries out what is asked of a member from outside its own routines: letting go of a held
 * object, ending quietly, reviving, waking, and taking motions or a device. The calls that accept
 * an EnemyBase pass it through Member first and do nothing, or answer 0, when it is turned away.
 * Vanish and EmCommonRespawn are opposites over shared state: the awake flag, EM_AI_INACTIVE and
 * vanished.
 */
#include "prog/enemy/family/script.h"

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/motion/motion_data.h"

namespace {

enum : uint16_t { kRoomKeepsHeld = 0x100 };
enum : uint8_t { kMerchant = 6, kVariantKeepsHeld = 24 };
enum : uint32_t { kPlaceDropsLit = 0x40 };

bool StaysAboveKeepHp(uint8_t kind) {
  switch (kind) {
    case 6: case 7: case 11: case 15: case 16: return true;
    default: return false;
  }
}

template <class T>
void Release(UnitRef<T>& ref) {
  EmReleaseUnit(ref.Get());
  ref.Clear();
}

}  // namespace

void EmCommonDropHeld(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  if (!held || u->variant == kMerchant || u->heldKind == EM_HELD_FUSED) return;
  // In this room a member with hit points left keeps its object.
  if (g_SystemWork->game.currentRoom == kRoomKeepsHeld && u->hp > 0) return;
  // A lit object, or whatever variant 24 holds, stays in the hand unless the tool is running or
  // the placement flag permits the drop.
  if (!(u->aiFlags & EM_AI_TOOL_RUNNING) && !(u->placeFlags & kPlaceDropsLit) &&
      (u->heldKind == EM_HELD_LIT || u->variant == kVariantKeepsHeld))
    return;
  // A kind such as 11 is kept at 301 hit points and let go at 300.
  if (StaysAboveKeepHp(u->heldKind) && u->hp > EM_HELD_KEEP_HP) return;
  EmEffectPortGet().EffKill(0, u->effectGroups[2], u);
  // The tool is never thrown: this branch returns with the link intact, and death only ends its
  // running effect and flag.
  if (u->heldKind == EM_HELD_TOOL) {
    if (u->hp <= 0 && (u->aiFlags & EM_AI_TOOL_RUNNING)) {
      EmEffectPortGet().EffKill(0, u->effectGroups[0], held);
      u->aiFlags &= ~EM_AI_TOOL_RUNNING;
    }
    return;
  }
  EmObjemPortGet().EmHeldObjectThrow(held, 0, nullptr, EM_DROP_THROW_SPEED);
  u->heldObject.Clear();
  u->heldKind = 0;
}

// Ends the enemy at once and silently: no collision, the kill recorded and its drop bookkeeping, the
// head prop and its parts given back, the mount reset, the held objects removed, the first further prop
// given back; inert and done.
void EmCommon::Vanish() {
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  EmRecordKill(this);
  EmUpdateDropItem(this);
  EmFlagClear(this, EM_STATE_AWAKE);
  Release(bodyLink.object);
  for (auto& prop : bodyLinkProps) Release(prop);
  if (EnemyBase* mount = bodyLink2.Get()) mount->ScriptReset();
  bodyLink2.Clear();
  factors[1] = 1.0f;
  // The held objects are removed directly, since the guards of EmCommonDropHeld could leave one in
  // the hand.
  EmObjemPortGet().EmHeldObjectRemove(heldObject.Get());
  EmObjemPortGet().EmHeldObjectRemove(heldObject2.Get());
  heldObject.Clear();
  heldObject2.Clear();
  heldKind = heldKind2 = 0;
  Release(hangingPropA.object);
  flags &= ~EM_FLAG_DRAWN;
  aiFlags |= EM_AI_INACTIVE;
  // The unit itself is not released here; it stays inert until EmCommonRespawn clears this mark.
  vanished = 1;
}

namespace {
// The pool test comes before the unit is read, so a pointer from outside the pool is not followed.
// The class test is what makes the cast valid.
EmCommon* Member(EnemyBase* unit) {
  return unit && g_EnemyPool.Holds(unit) && UnitIsLive(unit) && unit->unitClass == EM_UNIT_CLASS_COMMON
             ? static_cast<EmCommon*>(unit)
             : nullptr;
}
}  // namespace

int EmCommonIsAlert(EnemyBase* unit) {
  const EmCommon* u = Member(unit);
  return u && u->IsHunting() ? 1 : 0;
}

void EmCommonSetScriptMotion(EnemyBase* unit, const uint8_t* motion, uint32_t length, int, int, int) {
  EmCommon* u = Member(unit);
  // Bound into the member's own roomMotion and not a local, since SetScriptMotion is handed its
  // address.
  if (!u || !motion || !MotionDataBind(&u->roomMotion, motion, length, "script motion")) return;
  u->SetScriptMotion(&u->roomMotion);
}

int EmCommonIsRespawnReady(EnemyBase* unit) {
  const EmCommon* u = Member(unit);
  return u && u->IsVanished() ? 1 : 0;
}

void EmCommonSetSetByte(EnemyBase* unit, uint8_t value) {
  if (EmCommon* u = Member(unit)) u->SetStartKind(value);
}

void EmCommonRespawn(EnemyBase* unit) {
  EmCommon* u = Member(unit);
  if (!u) return;
  u->vanished = 0;
  u->aiFlags &= ~EM_AI_INACTIVE;
  EmFlagSet(u, EM_STATE_AWAKE);
  u->ResetToHome();
}

void EmCommonUseDevice(EnemyBase* unit, ModelObject* device) {
  EmCommon* u = Member(unit);
  if (!u) return;
  u->deviceObject.Set(device);
  // The last two steps return to 0 so that the new sub-state starts from its beginning.
  u->routine[0] = 1, u->routine[1] = EM_ROUTINE_USE_DEVICE, u->routine[2] = 0, u->routine[3] = 0;
}

void EmCommonAlert(EnemyBase* unit) {
  if (EmCommon* u = Member(unit)) u->StartHunting();
}

int EmCommonTestBit14(EnemyBase* unit) {
  const EmCommon* u = Member(unit);
  return u && (u->aiFlags & EM_AI_PARTNER_HELD) ? 1 : 0;
}

int EmCommonSetCarryMotions(EnemyBase* unit, ModelObject* collider, const uint8_t* const motions[EM_CARRY_MOTIONS],
                            const uint32_t lengths[EM_CARRY_MOTIONS]) {
  EmCommon* u = Member(unit);
  if (!u) return 0;
  // All the motions are bound into locals first, so one bad block leaves the member's earlier
  // motions and collider untouched.
  MotionData bound[EM_CARRY_MOTIONS] = {};
  for (int k = 0; k < EM_CARRY_MOTIONS; ++k)
    if (!motions[k] || !MotionDataBind(&bound[k], motions[k], lengths[k], "carry motion")) return 0;
  for (int k = 0; k < EM_CARRY_MOTIONS; ++k) u->carryMotions[k] = bound[k];
  u->carryCollider.Set(collider);
  return 1;
}
