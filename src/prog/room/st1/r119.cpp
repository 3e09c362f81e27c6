// Room 0x119: the giant's arena. Area 2 starts the fight against placement entry 40 (r119s00); the
// giant's attacks crack and break the three barriers (it reports them in global flags 0 to 5), each
// changing its collision, its set objects and its areas; a second enemy (entry 41) joins after a wait
// (r119s10), a side scene plays once (r119s30), and the giant's end plays r119s20. Lightning changes
// the arena's light.
#include "prog/effect/data/eff_system.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_node.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/em57/em57.h"
#include "prog/objem/em59/em59.h"
#include "prog/player/base/player_base.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Watch and FightEvent run as separate tasks over the same room flags and work block. Watch turns
// each global flag the giant raises into a room flag and one barrier change, while FightEvent
// spawns the giant, polls it every frame and starts the join and side scenes as further tasks.
// R119Init reads the room flags to rebuild barriers already cracked or broken, so a lasting change
// to a barrier belongs in CrackedLook or BrokenLook, which both paths use. Unit references are
// resolved again at each use, because a unit can leave the pool between frames.
enum : uint32_t { kFlagFight = 0, kFlagBossDead = 7 };
enum : uint32_t { kGlobalJoined = 6, kGlobalSide = 7, kStatusScene = 52, kProgressJoin = 12 };
enum : uint8_t { kModuleGiant = 43, kModule21 = 33 };
enum : int { kEntryBoss = 40, kEntrySecond = 41 };
enum : int { kBlockMain = 27, kBlockSecond = 28, kBlockCracked = 29, kBlockPoleModel = 30, kBlockPoleTexture = 31 };
enum : uint32_t { kStateActive = 5, kPlacedHeld = 0x10, kLightNode16 = 1u << 16 };
// The room objects that keep the second enemy waiting: thrown objects and the launcher's shot in
// flight.
enum : uint8_t { kObjThrownA = 26, kObjThrownB = 41, kObjThrownC = 42, kObjShot = 34 };
// FightEvent turns these off as the fight opens and on again at its end, so both loops have to
// walk the same list.
constexpr uint32_t kDoorLocks[] = {32, 37, 44, 45};

// Each array index is a row of kBarriers: main holds the object made in HitSysSat, other the one
// in HitSysEat. An entry is null after its barrier breaks or when its mesh block was not found.
struct R119Work {
  RoomUnitRef boss, second;
  HitObject* main[3];
  HitObject* other[3];
};
R119Work* g_work = nullptr;

// Cracking hides only intact[1] and intact[2] and shows the cracked pair, so intact[0] stays
// visible until the break hides all five objects. For the first row that means 4 and 5 go, 39 and
// 38 appear, and 1 remains.
struct Barrier {
  Vec4 at;
  float yaw;
  uint32_t breakFlag, crackFlag, brokenFlag, crackedFlag;  // global, global, room, room
  int intact[3], cracked[2];
  std::initializer_list<int> offWhenBroken, onWhenBroken;
  Vec4 point, turn;  // where its sounds and effects play
};
// The row number is also the index of the collision arrays, of the sound area given to
// RoomFseEnable and of the Em57 prop, so the rows can't be reordered alone. Across the rows the
// room flags run from 1 to 6, between kFlagFight at 0 and kFlagBossDead at 7.
const Barrier kBarriers[3] = {
    {{112971.0f, 2262.0f, 16941.0f, 1.0f}, -3.16428f, 0, 3, 1, 4, {1, 4, 5}, {39, 38}, {152, 153}, {163, 164},
     {113011.0f, 2270.0f, 16997.0f, 1.0f}, {0.0f, 3.14159f, 0.0f, 0.0f}},
    {{117073.0f, 2262.0f, 17411.0f, 1.0f}, -3.16428f, 1, 4, 2, 5, {2, 6, 7}, {41, 40}, {151}, {162},
     {117111.0f, 2270.0f, 17477.0f, 1.0f}, {0.0f, 3.14159f, 0.0f, 0.0f}},
    {{121549.0f, 2262.0f, 15823.0f, 1.0f}, -4.00204f, 2, 5, 3, 6, {3, 8, 9}, {43, 42}, {147, 148, 149},
     {159, 160, 161}, {121560.0f, 2270.0f, 15877.0f, 1.0f}, {0.0f, 2.26893f, 0.0f, 0.0f}},
};

const Vec4 kTurn33{-0.215984f, -1.462804f, -2.120575f, 0.0f}, kTurn34{-1.259219f, 1.570796f, 1.259219f, 0.0f};

void Turn(int n, const Vec4& turn) {
  if (ModelObject* o = SetObjGet(n)) ModelSetRot(o, &turn);
}
// Puts objects 33 and 34 back to their resting turn. FightEvent gives them another turn for the
// fight, so this runs at room start, as r119s20 ends and once more when the fight task finishes.
void SetUpTurns() {
  Turn(33, kTurn33);
  Turn(34, kTurn34);
}

// Builds a mesh at the barrier's own place and yaw. A missing block is reported and gives null,
// which the callers store as it is because CollisionDrop skips null.
HitObject* Collision(HitSystem* system, int block, const Barrier& b) {
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(block, &length);
  if (!mesh) {
    RoomFault("collision block %d", block);
    return nullptr;
  }
  const Vec4 turn{0.0f, b.yaw, 0.0f, 0.0f};
  return ROOM_CALL(HitObjCreate, system, mesh, length, &b.at, &turn, 0);
}
// Clearing the pointer makes a second drop harmless, which BrokenLook relies on when a barrier's
// objects are already gone.
void CollisionDrop(HitSystem* system, HitObject** object) {
  if (*object) HitObjDelete(system, *object);
  *object = nullptr;
}

void IntactLook() {
  for (const Barrier& b : kBarriers) {
    RoomSetObjsShow({b.intact[0], b.intact[1], b.intact[2]}, true);
    RoomSetObjsShow({b.cracked[0], b.cracked[1]}, false);
  }
}
// Swaps only the HitSysEat object for the cracked mesh; the one in HitSysSat stays until the
// barrier breaks.
void CrackedLook(int n) {
  const Barrier& b = kBarriers[n];
  CollisionDrop(&HitSysEat, &g_work->other[n]);
  g_work->other[n] = Collision(&HitSysEat, kBlockCracked, b);
  RoomSetObjsShow({b.intact[1], b.intact[2]}, false);
  RoomSetObjsShow({b.cracked[0], b.cracked[1]}, true);
}
// Works from the intact and the cracked state alike, since it drops whatever collision is left and
// hides both sets of objects. For the second barrier it also turns area 151 off and 162 on.
void BrokenLook(int n) {
  const Barrier& b = kBarriers[n];
  CollisionDrop(&HitSysSat, &g_work->main[n]);
  CollisionDrop(&HitSysEat, &g_work->other[n]);
  RoomSetObjsShow({b.intact[0], b.intact[1], b.intact[2], b.cracked[0], b.cracked[1]}, false);
  RoomAreasEnable(b.offWhenBroken, 0);
  RoomAreasEnable(b.onWhenBroken, 1);
}

void BarrierSound(const Barrier& b) {
  RoomTrace("SndSeRequest 8 27");
  const float at[4] = {b.point.x, b.point.y, b.point.z, 1.0f};
  SceSoundPortGet().SndSeRequest(8, 27, at, kModuleGiant, 0, nullptr);
}
void BarrierEffect(const Barrier& b, int number) {
  RoomTrace("EffSpawn 1 %d", number);
  SceEffectPortGet().EffSpawn(nullptr, -1, &b.point, &b.turn, 1, number, 0, 0, nullptr, nullptr);
}

// Effect 5 is for a barrier that was cracked first and 3 for one broken straight from intact;
// CrackBarrier uses 4. The cracked flag is not changed by a break, so it still tells the two apart
// here. The Em57 prop is optional and comes last.
void BreakBarrier(int n) {
  const Barrier& b = kBarriers[n];
  BarrierSound(b);
  BarrierEffect(b, RoomFlagIs(b.crackedFlag) ? 5 : 3);
  BrokenLook(n);
  RoomFseEnable(static_cast<uint8_t>(n), 0);
  EnemyBase* prop = nullptr;
  if (EtcGetEm57(n, &prop) && prop) ROOM_CALL(Em57Trigger, prop);
}
void CrackBarrier(int n) {
  const Barrier& b = kBarriers[n];
  BarrierSound(b);
  BarrierEffect(b, 4);
  CrackedLook(n);
}

void Watch(uint32_t) {
  for (;; EvtWait(1)) {
    for (int n = 0; n < 3; ++n) {
      const Barrier& b = kBarriers[n];
      // The break is tested before the crack, so if both global flags are up in one frame only the
      // break plays, and the crack is then refused because the barrier counts as broken. The room
      // flag goes on before the change, so a global flag that stays up does not repeat it.
      if (FlagArrayTest(b.breakFlag) && !RoomFlagIs(b.brokenFlag)) {
        RoomFlagOn(b.brokenFlag);
        BreakBarrier(n);
      } else if (FlagArrayTest(b.crackFlag) && !RoomFlagIs(b.crackedFlag) && !RoomFlagIs(b.brokenFlag)) {
        RoomFlagOn(b.crackedFlag);
        CrackBarrier(n);
      }
    }
  }
}

// ---- The fight ---------------------------------------------------------------------------------------

EnemyBase* Spawn(int entry) {
  RoomTrace("EmSpawnSetEntry %d", entry);
  return EmSpawnSetEntry(entry, 0);
}

// Leaves the status flag on when it returns. The caller clears it after placing the player and
// finishing its own changes.
void Scene(const char* file, uint32_t flags) {
  StatFlagSet(kStatusScene);
  RoomPlayScene(file, flags);
}

void JoinEvent(uint32_t) {
  Scene("event/evd/r119s10.evd", 0);
  EvtPlacePlayer(113346.0f, 2301.75f, 7198.34f, -2.42343f);
  StatFlagClear(kStatusScene);
  RoomUnitSet(&g_work->second, Spawn(kEntrySecond));
  // The giant is looked up after the scene because it may have left the pool meanwhile; the new
  // enemy is kept in g_work so that FightEvent can release it at the end.
  if (EnemyBase* boss = RoomUnit<EnemyBase>(g_work->boss)) {
    const Vec4 at{116292.0f, 2298.0f, 4229.0f, 1.0f};
    RoomTrace("Em2bPlaceAndWalk");
    EmTypePortGet().Em2bPlaceAndWalk(boss, &at, -0.47f);
  }
  St1PlayerSetDown({113872.0f, 2298.0f, 8485.0f, 1.0f}, 2.77f);
  EvtTaskEnd();
}

void SideEvent(uint32_t) {
  Scene("event/evd/r119s30.evd", 160);
  StatFlagClear(kStatusScene);
  EvtTaskEnd();
}

// A thrown object or a shot in flight (kind 34 at its state 1) among the room objects.
bool Projectiles() {
  for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next) {
    const auto* r = static_cast<const ModelObject*>(o);
    if (r->id == kObjThrownA || r->id == kObjThrownB || r->id == kObjThrownC) return true;
    if (r->id == kObjShot && r->routine[0] == 1) return true;
  }
  return false;
}

void FightEvent(uint32_t) {
  // Set before the scene, so that R119Init no longer binds area 2 once the fight has begun.
  RoomFlagOn(kFlagFight);
  Scene("event/evd/r119s00.evd", 0);
  EvtPlacePlayer(117298.0f, 2306.12f, 11272.3f, 2.70456f);
  RoomUnitSet(&g_work->boss, Spawn(kEntryBoss));
  ROOM_CALL(GameRankFloor);
  StatFlagClear(kStatusScene);
  if (g_PlayerUnit) g_PlayerUnit->rotation.y = 3.03f;
  for (uint32_t lock : kDoorLocks) RoomDoorUnlockOff(lock);
  Turn(33, {0.0f, -1.51458f, 0.0f, 0.0f});
  Turn(34, {0.0f, 1.60316f, 0.0f, 0.0f});
  RoomAreasEnable({3, 4, 5}, 1);
  EmTypePort& giant = EmTypePortGet();
  for (int i = 0;; EvtWait(1)) {
    EnemyBase* boss = RoomUnit<EnemyBase>(g_work->boss);
    // The fight is over when the giant has left the pool or is no longer active. In the second
    // case the reference still resolves, and the code after the loop can force it down.
    if (!boss || !EmFlagTest(boss, kStateActive)) break;
    ++i;
    if (GameProgressFlagTest(kProgressJoin) && !FlagArrayTest(kGlobalJoined) && i >= 900) {
      // A projectile sets the count back to 600, so the next try comes 300 frames later. With none
      // about, frame 900 only passes this test and frame 901 is the first that can start the
      // scene. A busy player or a held or staggered giant costs no such delay: the test is
      // repeated on the next frame.
      if (Projectiles()) i = 600;
      if (i > 900 && g_PlayerUnit && PlIsIdleState(static_cast<EnemyBase*>(g_PlayerUnit)) &&
          !(boss->placeFlags & kPlacedHeld) && !giant.Em2bIsStaggered(boss)) {
        // Raised before the task starts, so the next pass of the loop cannot start a second one.
        RoomGlobalOn(kGlobalJoined);
        ST1_START(JoinEvent);
      }
    }
    if (giant.Em2bHasWeakPointProp(boss) && !FlagArrayTest(kGlobalSide)) {
      RoomGlobalOn(kGlobalSide);
      ST1_START(SideEvent);
    }
  }
  RoomFlagOn(kFlagBossDead);
  ROOM_CALL(BgmRoomStop, 3);
  Scene("event/evd/r119s20.evd", 0);
  EvtPlacePlayer(120559.0f, 2307.02f, 10776.4f, 2.62251f);
  RoomAreasEnable({3, 4}, 0);
  StatFlagClear(kStatusScene);
  if (EnemyBase* boss = RoomUnit<EnemyBase>(g_work->boss)) {
    RoomTrace("Em2bForceDown");
    giant.Em2bForceDown(boss);
    RoomEffect(boss, 1, 15, 0, 0, boss);
  }
  // If the second enemy never joined, the reference is empty and there is nothing to release.
  if (EnemyBase* second = RoomUnit<EnemyBase>(g_work->second)) g_EnemyPool.Release(second);
  for (uint32_t lock : kDoorLocks) RoomDoorUnlockOn(lock);
  SetUpTurns();
  EvtTaskEnd();
}

void SceneNone(EventInstance*, uint32_t) {}
void Scene20(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) SetUpTurns();
}

// ---- Lightning -----------------------------------------------------------------------------------------

void Light(uint32_t node, float value) {
  if (LightNode* n = LightPoolNode(node)) n->intensityFactor = value;
}
// Modes other than 1 and 2 leave both lights as they are. NormalHook sets the same resting values
// whatever the mode.
void FlashHook() {
  const uint8_t mode = EffModeGet();
  if (mode == 1) Light(2, 1.5f), Light(6, 1.5f);
  else if (mode == 2) Light(2, 1.0f), Light(6, 0.95f);
}
void NormalHook() { Light(2, 0.509f), Light(6, 0.897f); }

void LightningTask(uint32_t) { St1LightningRun({FlashHook, NormalHook, 240, 5, 240, 5, 0, -1}); }

void PolesMake() {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockPoleModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockPoleTexture, &tl);
  // Both blocks are needed before the first pole is made. If a creation fails later, the loop
  // stops and the poles already made stay.
  if (!model || !texture) return RoomFault("pole blocks %d and %d", kBlockPoleModel, kBlockPoleTexture);
  constexpr Vec4 kPoles[3] = {{108540.0f, 2350.0f, 9387.0f, 1.0f}, {109167.0f, 2350.0f, 18073.0f, 1.0f},
                              {123623.0f, 2350.0f, 8190.0f, 1.0f}};
  const Vec4 still{};
  for (const Vec4& at : kPoles) {
    EnemyBase* pole = ROOM_CALL(Em59Create, PlacementData{model, ml, texture, tl}, &at, &still);
    if (!pole) return RoomFault("no pole");
    // Takes out one bit only, so the pole keeps the rest of its light mask.
    pole->lightEnableMask &= ~kLightNode16;
  }
}

}  // namespace

void R119Init() {
  ROOM_CALL(DataCtrlSetMode, 0);
  // Everything below writes through g_work, so without the block the setup stops here and no task
  // is started.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  for (uint8_t id : {kModuleGiant, kModule21}) ROOM_CALL(ReadModuleGet, id, nullptr, 0);
  for (uint32_t n : {kGlobalJoined, kGlobalSide}) FlagArrayClear(n);
  EvtRegisterFunc("evt_r119s00_func", SceneNone);
  EvtRegisterFunc("evt_r119s10_func", SceneNone);
  EvtRegisterFunc("evt_r119s20_func", Scene20);
  // Area 5 stays on once the fight has begun: FightEvent enables 3, 4 and 5 but turns off only 3
  // and 4 at the end, and this branch restores the same state.
  if (RoomFlagIs(kFlagFight)) {
    AreaEnable(5, 1);
    RoomSetObjsShow({36, 37}, false);
  } else {
    RoomAreaSet(2, FightEvent);
    RoomSetObjShow(44, false);
    AreaEnable(5, 0);
  }
  for (int n : {44, 37, 36})
    if (ModelObject* o = SetObjGet(n)) o->flags |= UNIT_ACTIVE;
  ST1_START(Watch);
  for (int n = 0; n < 3; ++n) {
    g_work->main[n] = Collision(&HitSysSat, kBlockMain, kBarriers[n]);
    g_work->other[n] = Collision(&HitSysEat, kBlockSecond, kBarriers[n]);
  }
  IntactLook();
  // Replays the recorded damage over the intact setup above. The crack has to come before the
  // break: for a barrier with both flags the cracked mesh and objects are made and then removed,
  // while the other order would bring them back.
  for (int n = 0; n < 3; ++n) {
    const Barrier& b = kBarriers[n];
    if (RoomFlagIs(b.crackedFlag)) CrackedLook(n);
    if (RoomFlagIs(b.brokenFlag)) BrokenLook(n);
    else RoomAreasEnable(b.onWhenBroken, 0);
  }
  ST1_START(LightningTask);
  RoomAreasEnable({3, 4}, 0);
  PolesMake();
  SetUpTurns();
}

void R119Frame() {}
