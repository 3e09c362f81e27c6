/*
 * Helpers for placing guards, hiding groups of objects and running a machine the player rides. For
 * the machine, St4MachineMake creates the unit and keeps a reference in the St4Machine, and
 * St4MachineRide later needs that same block to find it. The ride is a task body: it holds the
 * player, plays the player's and the machine's motions side by side, gives the player back and
 * ends the task.
 */
#include "prog/room/st4/st4_arena.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/object/common/obj_calls.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr char kMachineDrawing[] = "XFile\\Obj\\obm\\obm9500.pmd";
constexpr uint32_t kPlayerMotionFlags = 0x201, kMachineMotionFlags = 1;
enum : int { kShotKind = 19, kShotFlags = 2, kLateFrame = 80, kShotsFrom = 60, kShotsEndBefore = 30,
             kEventBlend = 5 };
constexpr float kShotReach = 1500.0f;

bool Kind2() { return g_SystemWork->game.playerKind == ROOM_DEVICE_SCENARIO_KIND; }

// A block that does not bind leaves the unit's motion as it was. Rate 0 holds the machine still, 1
// plays it.
void MachinePlay(St4Machine* m, ModelObject* unit, int block, float rate) {
  if (!RoomMotionBind(&m->motion, block)) return;
  ModelMotSet(unit, &m->motion, 0, 0, kMachineMotionFlags, nullptr);
  unit->motion.speed = rate;
}

// The player held for the ride and given back: collision, hit timer, lighting bit and weapons.
void PlayerHeld(ModelObject* player, PlayerBase* pl, bool held) {
  // The two branches must stay paired: what is switched off here is restored below. Without a
  // PlayerBase only the model's side and PlShowWeapon are handled.
  if (held) {
    if (pl) PlEventBegin(pl);
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    HitBodySetMode(&player->body, 1);
    if (pl) EmHitSetTimer(&pl->hitRecord, 0, 128);
    player->flags &= ~UNIT_ROOM_LIT;
    if (pl) PlWeaponsSetShow(&pl->weaponHolder, 0, 0);
    PlShowWeapon(1, 0);
    return;
  }
  PlShowWeapon(0, 0);
  if (pl) {
    PlWeaponsSetShow(&pl->weaponHolder, 1, 0);
    PlEventEnd(pl, kEventBlend);
    EmHitClear(&pl->hitRecord);
  }
  player->body.flags |= HIT_BODY_ON;
  HitBodySetMode(&player->body, 0);
  player->flags |= UNIT_ROOM_LIT;
}

}  // namespace

void St4GuardsPlace(std::span<const uint8_t> entries, bool random) {
  for (uint8_t n : entries) {
    EnemyBase* unit = ActorFindEnemy(n, -1, 1, 1, 1);
    // An entry with no unit found is passed over, and the rest are still placed.
    if (!unit) continue;
    ActorHandle guard{};
    ActorBindUnit(&guard, unit, 1);
    RoomTrace("Guard %d", n);
    ActorCallOp12(&guard);
    if (random)
      RoomActorRandomMode(&guard);
    else
      ActorSetMode(&guard, 0);
  }
}

void St4HideGroup(uint32_t ask, uint32_t mark, std::span<const uint8_t> objects) {
  // The mark remembers what was last applied, so repeated calls touch the objects only on a
  // change. With ask on and mark off, the mark goes on and the objects are hidden; the next call
  // returns at once.
  const bool hide = FlagArrayTest(ask) != 0, hidden = FlagArrayTest(mark) != 0;
  if (hide == hidden) return;
  if (hide)
    RoomGlobalOn(mark);
  else
    RoomGlobalOff(mark);
  for (uint8_t n : objects) RoomSetObjShow(n, !hide);
}

void St4MachineMake(St4Machine* m, int model, int texture, int motion2, int motionOther) {
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* unit = RoomSetObjFromBlocks(model, texture, origin, still, kMachineDrawing);
  if (!unit) return;
  RoomUnitSet(&m->unit, unit);
  // Bound at rate 0, the machine waits in its motion until the ride plays it at 1.
  MachinePlay(m, unit, Kind2() ? motion2 : motionOther, 0.0f);
  unit->flags |= UNIT_FIXED_BOUND;
  unit->SetPauseRun(0);
}

void St4MachineRide(St4Machine* m, const St4Ride& ride) {
  ModelObject* player = g_PlayerUnit;
  // Nothing is held yet, so ending the task is enough.
  if (!player) return EvtTaskEnd();
  PlayerBase* pl = PlPlayer();
  PlayerHeld(player, pl, true);
  const St4RidePose& pose = Kind2() ? ride.kind2 : ride.other;
  const Vec4 turn{0.0f, pose.yaw, 0.0f, 0.0f};
  ModelSetPos(player, &pose.at);
  ModelSetRot(player, &turn);
  // Stays 0 when the player's motion does not bind: the loop is then skipped and the player is
  // given back at once.
  int count = 0;
  if (RoomMotionBind(&m->playerMotion, pose.playerBlock)) {
    ModelMotSet(player, &m->playerMotion, 0, 0, kPlayerMotionFlags, nullptr);
    count = static_cast<int>(MotGetFrameCount(&player->motion));
  }
  if (ModelObject* machine = RoomUnit<ModelObject>(m->unit)) MachinePlay(m, machine, pose.machineBlock, 1.0f);
  RoomSound(ride.soundStart);
  RoomTrace("Ride %d", count);
  for (int i = 0; i < count; ++i) {
    // Both bounds are exclusive: a ride of 200 frames shoots on frames 61 to 169, and one under 92
    // frames never shoots.
    if (ride.shots && i > kShotsFrom && i < count - kShotsEndBefore && g_PlayerUnit)
      ObjShoot(nullptr, &g_PlayerUnit->position, &g_PlayerUnit->position, kShotKind, kShotFlags, kShotReach);
    EvtWait(1);
    // Heard only in rides longer than 80 frames.
    if (i == kLateFrame) RoomSound(ride.soundLate);
  }
  // Fetched again because the player's unit may have changed during the waits.
  if ((player = g_PlayerUnit)) PlayerHeld(player, PlPlayer(), false);
  EvtTaskEnd();
}
