// Room 0x11e: the giant's second arena. Area 2 plays its arrival (placement entry 241, replaced by entry
// 240 afterwards); the giant breaks four walls (it reports them in global flags 0 to 3), the last two
// taking doors 14 and 15 with them; two hanging traps drop when their props are shot; a key door needs
// item 139; the room music follows a live giant.
#include "dwr/files/dwr_stream.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/carried/em_carried_sequence.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_areas.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Keeps a boss arena in step with what has already happened in it. Setup takes a work block,
// builds the wall collisions and starts separate tasks for walls, traps, key and music, which poll
// with EvtWait(1). The tasks don't call one another: they meet in the room flags and in g_work, so
// a flag set on one visit makes the next setup skip the event or put its result in place directly.
// The arrival runs as an area script that hands over from one enemy entry to another and can also
// finish through its skip handler.
enum : uint32_t { kFlagTrapA = 4, kFlagTrapB = 5, kFlagArrival = 6, kDoorUnlockKey = 12 };
enum : uint8_t { kModuleGiant = 43 };
enum : int { kTypeGiant = 0x2B, kEntryArrival = 241, kEntryBoss = 240, kItemKey = 139, kKeyArea = 1 };
enum : int { kArrivalArea = 2, kEventMusic = 76, kTrapBank = 204, kDebrisModel = 32, kBlockTrapEffects = 30 };
enum : int { kBlockTrapModel = 31, kBlockTrapIdle = 32, kBlockLookFirst = 39, kCoreModel = 7, kCoreTexture = 8 };
enum : uint32_t { kStateActive = 5, kPartnerFree = 0x20000000u };

// door decides the kind of wall. At 0 or more, an EtcModel door falls with it and the break leaves
// fse, off and on alone; at -1 those three are switched instead. mainBlock is the mesh given to
// HitSysSat, secondBlock the one given to HitSysEat.
struct Wall {
  Vec4 at;
  float yaw;
  int mainBlock, secondBlock;
  Vec4 point, turn;  // the break's sound and effect
  int effect;
  std::initializer_list<int> hidden;
  int fse[2];                            // walls 0 and 1: the FSE entries switched off
  std::initializer_list<int> off, on;    // walls 0 and 1: the areas switched
  int door;                              // walls 2 and 3: the EtcModel door broken
  Vec4 doorFrom;
};
// The index is shared: wall n is global flag n, room flag n and slot n of main and second in the
// work block, so entries can't be reordered on their own.
const Wall kWalls[4] = {
    {{13389.0f, -56.0f, 38152.0f, 1.0f}, -3.21839f, 36, 37, {13370.0f, -70.0f, 38135.0f, 1.0f},
     {0.0f, 3.05433f, 0.0f, 0.0f}, 5, {4, 5}, {0, 2}, {128, 129, 130, 131, 132}, {160, 161, 162, 163, 164}, -1, {}},
    {{20505.0f, -56.0f, 36293.0f, 1.0f}, -2.90248f, 36, 37, {20500.0f, -60.0f, 36273.0f, 1.0f},
     {0.0f, 3.36849f, 0.0f, 0.0f}, 5, {6, 7}, {1, 3}, {133, 134, 135, 136, 137, 138, 139},
     {165, 166, 167, 168, 169, 170, 171}, -1, {}},
    {{1579.0f, 0.0f, 35259.0f, 1.0f}, 0.77737f, 38, 38, {1329.0f, 0.0f, 35360.0f, 1.0f},
     {0.0f, -2.35619f, 0.0f, 0.0f}, 3, {14, 15, 16}, {-1, -1}, {}, {}, 14, {-40.0f, 1500.0f, 33133.0f, 1.0f}},
    {{44737.0f, 0.0f, 37383.0f, 1.0f}, 1.5708f, 38, 38, {44629.0f, 0.0f, 37658.0f, 1.0f},
     {0.0f, -1.5708f, 0.0f, 0.0f}, 3, {18, 17, 19}, {-1, -1}, {}, {}, 15, {42462.0f, 1500.0f, 37512.0f, 1.0f}},
};

struct Trap {
  int setObject;
  uint32_t flag;
  Vec4 at, turn;       // the carried prop
  Vec4 effectAt;       // where the drop's effect plays
};
const Trap kTraps[2] = {
    {35, kFlagTrapA, {-8182.04f, 0.0f, 21888.1f, 1.0f}, {0.0f, 1.5708f, 0.0f, 0.0f},
     {-5776.0f, 10062.0f, 21841.0f, 1.0f}},
    {36, kFlagTrapB, {31737.5f, 0.0f, 28681.4f, 1.0f}, {}, {32079.0f, 10069.0f, 32556.0f, 1.0f}},
};

struct R11eWork {
  RoomUnitRef trapProps[2], trapHangers[2];
  // A slot is null when its mesh block was missing or its wall is gone.
  HitObject* main[4];
  HitObject* second[4];
  // Holds the arrival's giant only, from ArrivalEvent until ArrivalEnd releases it. The giant that
  // replaces it is bound through a local handle.
  ActorHandle boss;
  int32_t music;
  MotionData trapMotions[2][4];
  MotionData look[3];
};
R11eWork* g_work = nullptr;
// Trap B's effect turn, set once.
Vec4 g_trapTurn;
bool g_trapTurnSet = false;

// ---- Walls ---------------------------------------------------------------------------------------------

HitObject* Collision(HitSystem* system, int block, const Wall& w) {
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(block, &length);
  if (!mesh) {
    RoomFault("collision block %d", block);
    return nullptr;
  }
  const Vec4 turn{0.0f, w.yaw, 0.0f, 0.0f};
  return ROOM_CALL(HitObjCreate, system, mesh, length, &w.at, &turn, 0);
}
// Takes the slot by address so that it can be nulled after the delete; a second call for the same
// slot then deletes nothing.
void CollisionDrop(HitSystem* system, HitObject** object) {
  if (*object) HitObjDelete(system, *object);
  *object = nullptr;
}

// The wall's collisions and set objects gone; walls 0 and 1 also switch their FSE entries and areas.
void WallGone(int n) {
  // No sound or effect is started here, so R11eInit can use this for a wall broken on an earlier
  // visit and BreakWall for one breaking now.
  const Wall& w = kWalls[n];
  CollisionDrop(&HitSysSat, &g_work->main[n]);
  CollisionDrop(&HitSysEat, &g_work->second[n]);
  RoomSetObjsShow(w.hidden, false);
  // The door walls hold -1 in fse, which must not reach the uint8_t cast below, where it would
  // turn into entry 255.
  if (w.door >= 0) return;
  for (int e : w.fse) RoomFseEnable(static_cast<uint8_t>(e), 0);
  RoomAreasEnable(w.off, 0);
  RoomAreasEnable(w.on, 1);
}

// Plays the break itself and leaves the lasting changes to WallGone. If the door can't be found,
// only its break is passed over; the collisions still go.
void BreakWall(int n) {
  const Wall& w = kWalls[n];
  RoomTrace("SndSeRequest 8 27");
  const float at[4] = {w.point.x, w.point.y, w.point.z, 1.0f};
  SceSoundPortGet().SndSeRequest(8, 27, at, kModuleGiant, 0, nullptr);
  RoomTrace("EffSpawn 1 %d", w.effect);
  SceEffectPortGet().EffSpawn(nullptr, -1, &w.point, &w.turn, 1, w.effect, 0, 0, nullptr, nullptr);
  if (w.door >= 0) {
    EnemyBase* door = nullptr;
    if (EtcGetDoor(w.door, &door) && door) {
      RoomTrace("EmDoorBreak %d", w.door);
      EmDoorBreak(door, &w.doorFrom);
    }
  }
  WallGone(n);
}

// The global flag is the report and the room flag the memory, so each wall breaks once. With
// global flag 2 set and room flag 2 clear, room flag 2 goes on and BreakWall(2) breaks door 14,
// drops both collisions and hides objects 14, 15 and 16. The next pass finds room flag 2 set and
// does nothing.
void WallWatch(uint32_t) {
  // The wait is the loop's step, so all four flags are tested before the task yields, and two
  // walls can break in the same pass.
  for (;; EvtWait(1))
    for (uint32_t n = 0; n < 4; ++n)
      if (FlagArrayTest(n) && !RoomFlagIs(n)) {
        RoomFlagOn(n);
        BreakWall(static_cast<int>(n));
      }
}

// ---- Traps ---------------------------------------------------------------------------------------------

bool TrapMake(int k) {
  const Trap& t = kTraps[k];
  ModelObject* hanger = SetObjGet(t.setObject);
  if (!hanger) {
    RoomFault("no set object %d", t.setObject);
    return false;
  }
  uint32_t ml = 0, tl = 0, cl = 0, dl = 0;
  const uint8_t* model = CoreDataSlot(kCoreModel, &ml);
  const uint8_t* texture = CoreDataSlot(kCoreTexture, &tl);
  uint8_t* carried = RoomDataBlock(kBlockTrapModel, &cl);
  const uint8_t* debris = nullptr;
  // The result isn't tested because TrapTask has already made sure this model exists before it
  // builds either trap.
  EffModelGet(kDebrisModel, &debris, &dl);
  if (!model || !texture || !carried) {
    RoomFault("trap %d blocks", k);
    return false;
  }
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate,
                              PlacementData{const_cast<uint8_t*>(model), ml, const_cast<uint8_t*>(texture), tl},
                              &hanger->position, &hanger->rotation, 0);
  if (!prop) {
    RoomFault("no trap prop %d", k);
    return false;
  }
  RoomSetObjMoved(t.setObject);
  HitShapeInitEx(prop, 0.0f, 0.0f, 0.0f, 2000.0f, 2000.0f, 800.0f, 0, 1);
  RoomUnitSet(&g_work->trapHangers[k], prop);
  EnemyBase* fall = ROOM_CALL(EmCarriedPropCreate, EmBlock{carried, cl}, EmBlock{const_cast<uint8_t*>(debris), dl},
                              &t.at, &t.turn, CARRIED_KIND_TRAP, 1);
  if (!fall) {
    RoomFault("no carried trap %d", k);
    // Still true, since the hanging prop is stored: a shot is noticed, and TrapDrop then plays the
    // effect but finds nothing to release.
    return true;
  }
  MotionData* m = g_work->trapMotions[k];
  // Blocks 32 to 35 are bound for i from 0 to 3. Both traps use the same blocks, each with its own
  // four slots.
  for (int i = 0; i < 4; ++i) RoomMotionBind(&m[i], kBlockTrapIdle + i);
  EmCarriedPropStartTrap(fall, &m[0], &m[1], &m[2], &m[3]);
  fall->SetPauseRun(1);
  RoomUnitSet(&g_work->trapProps[k], fall);
  return true;
}

// Setting the flag first makes TrapTask pass over this trap from now on, and a later visit hide
// its set object at once. The fall is only triggered here, by a bit in the carried prop's
// placeFlags.
void TrapDrop(int k) {
  const Trap& t = kTraps[k];
  RoomFlagOn(t.flag);
  const Vec4 turn = k == 0 ? Vec4{} : g_trapTurn;
  RoomTrace("EffSpawn 1 0");
  SceEffectPortGet().EffSpawn(nullptr, -1, &t.effectAt, &turn, 1, 0, 0, 0, nullptr, nullptr);
  RoomSetObjShow(t.setObject, false);
  if (EnemyBase* fall = RoomUnit<EnemyBase>(g_work->trapProps[k])) {
    RoomTrace("TrapFall %d", k);
    fall->placeFlags |= CARRIED_TRIGGER;
  }
}

void TrapTask(uint32_t) {
  if (!g_trapTurnSet) g_trapTurn = {0.0f, -1.5708f, 0.0f, 0.0f}, g_trapTurnSet = true;
  uint32_t length = 0;
  if (const uint8_t* effects = RoomDataBlock(kBlockTrapEffects, &length))
    SceEffectPortGet().EffDataRegister(effects, length, kTrapBank, 0);
  const uint8_t* debris = nullptr;
  uint32_t debrisLength = 0;
  if (!EffModelGet(kDebrisModel, &debris, &debrisLength) || !debris) {
    RoomTrace("NoTraps");
    // Without the debris model no trap is built; the set objects stay as they are and there is
    // nothing to watch.
    return EvtTaskEnd();
  }
  for (int k = 0; k < 2; ++k) {
    if (RoomFlagIs(kTraps[k].flag)) RoomSetObjShow(kTraps[k].setObject, false);
    else TrapMake(k);
  }
  for (;; EvtWait(1))
    for (int k = 0; k < 2; ++k) {
      // This test comes first because a trap dropped on an earlier visit never had a hanger stored
      // on this one.
      if (RoomFlagIs(kTraps[k].flag)) continue;
      EnemyBase* prop = RoomUnit<EnemyBase>(g_work->trapHangers[k]);
      if (prop && EmAnimPropGetHit(prop) == 1) TrapDrop(k);
    }
}

// ---- The arrival ---------------------------------------------------------------------------------------

void PartnerMotion(EnemyBase* p, int n) {
  const MotionData& m = g_work->look[n];
  if (m.base) ModelMotSet(p, &m, 10, 0, 1, nullptr);
}

// The partner's look after the arrival: three motions in turn, turned toward the giant's perch.
void PartnerLook(EnemyBase* p) {
  // The step lives in routine[2]. Even steps start a motion and odd steps wait for it to end: 0
  // starts motion 0, 2 starts motion 1 (2 / 2), 4 starts motion 2 (4 / 2). When step 5 ends, the
  // whole routine is zeroed and signal 0 follows the signal 3 sent at the start.
  uint8_t& step = p->routine[2];
  switch (step) {
    case 0:
      RoomTrace("PartnerSignal 3");
      EmPlayerPortGet().PartnerSignal(3);
      PartnerMotion(p, 0);
      step = 1;
      break;
    case 2:
    case 4:
      PartnerMotion(p, step / 2);
      ++step;
      break;
    default:
      if (!RoomMotionEnded(p)) break;
      if (step == 5) {
        for (uint8_t& b : p->routine) b = 0;
        RoomTrace("PartnerSignal 0");
        EmPlayerPortGet().PartnerSignal(0);
        return;
      }
      ++step;
  }
  // Runs on each call but the last, so the partner keeps turning while a motion plays. The step of
  // 0.628319 is a tenth of a full turn, 36 degrees.
  const Vec4 target{-5734.0f, 11312.0f, 23207.0f, 1.0f};
  p->rotation.y = MathYawStepTo(&p->position, &target, p->rotation.y, 0.628319f);
}

// Edits the raw placement entry that ArrivalEnd binds later, so it must run before that bind. The
// values are stored as little-endian 16-bit numbers two bytes apart, and the cast keeps negative
// ones intact: -165 is stored as 65371.
void EntryRewrite() {
  uint8_t* e = g_SystemWork->game.enemySet[kEntryBoss];
  e[EM_SET_ENTRY_STATE] |= EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_BEHAVIOUR] = 1;
  const int16_t at[3] = {-165, 8, 3078};
  for (int i = 0; i < 3; ++i) DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2 * i, static_cast<uint16_t>(at[i]));
  DwrStoreLE16(e + EM_SET_ENTRY_ROTATION + 2, 16292);
  RoomTrace("EnemySetEntry %d", kEntryBoss);
}

// Reached either as the skip handler or by a direct call from ArrivalEvent, so it has to leave the
// same state wherever the scene was cut. The old giant's effects and pause setting are dealt with
// while its handle is still bound; only then is it released and entry 240 brought in.
void ArrivalEnd(uint32_t) {
  if (ModelObject* boss = ActorGet(&g_work->boss)) SceEffectPortGet().EffKill(1, 0, boss);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomPauseRun(ActorGet(&g_work->boss), 0);
  EvtPlacePlayer(219.0f, 0.0f, 25932.0f, 3.1f);
  ROOM_CALL(GameRankFloor);
  ActorRelease(&g_work->boss);
  ActorHandle next{};
  ROOM_CALL(ActorBindEnemy, &next, kEntryBoss, -1, 1, 1, 1);
  ActorPlace(&next, 529.26f, -25.64f, 5624.71f, -0.3f);
  // The partner takes part only while trap A still hangs and its free bit is set. It is put 2000
  // units from the player along z (25932 against 23932), and PartnerLook takes over from there.
  if (!RoomFlagIs(kFlagTrapA) && g_PartnerUnit && (PartnerGetStateBits() & kPartnerFree)) {
    const Vec4 at{219.0f, 0.0f, 23932.0f, 1.0f};
    ModelSetPos(g_PartnerUnit, &at);
    g_PartnerUnit->rotation.y = 3.1f;
    ROOM_CALL(PartnerSetWaitPos, PartnerLook, nullptr);
    RoomSound(2, &g_PartnerUnit->position, g_PartnerUnit);
  }
  EvtTaskEnd();
}

void ArrivalEvent(uint32_t) {
  // Set before anything else, so that R11eInit won't arm the area again on a later visit.
  RoomFlagOn(kFlagArrival);
  ROOM_CALL(ActorBindEnemy, &g_work->boss, kEntryArrival, -1, 1, 1, 1);
  EntryRewrite();
  SceEventLock(0);
  BgmControl(g_work->music, BGM_CONTROL_PLAY, 0, 0);
  RoomPauseRun(ActorGet(&g_work->boss), 1);
  // Armed only now because the handler needs the giant bound and entry 240 rewritten.
  RoomSkipArm(ArrivalEnd, -1);
  RoomCamera(2);
  RoomCameraWait();
  if (!RoomFlagIs(kFlagTrapA)) {
    RoomCamera(3);
    RoomCameraWait();
  }
  // Disarmed before the direct call, so a late skip can't run ArrivalEnd a second time.
  RoomSkipDisarm();
  ArrivalEnd(0);
}

// ---- Key door and music --------------------------------------------------------------------------------

void KeyDoor(uint32_t) {
  // Having the item only opens the item screen; the unlocking waits in KeyWatch until the item is
  // used there.
  if (ItemCount(kItemKey) > 0) {
    RoomSound(4);
    ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, SS_MODE_EVENT);
  } else {
    SceMessageEx(0, -1, 4, 0);
  }
  EvtTaskEnd();
}
// Uses up one key, then records the unlock and detaches KeyDoor from its area. On later visits the
// recorded unlock stops R11eInit from starting either of them.
void KeyWatch(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  ItemUseOne(kItemKey);
  RoomSound(5);
  RoomMessage(1, 0);
  RoomDoorUnlockOn(kDoorUnlockKey);
  AreaClearCallback(kKeyArea);
  EvtTaskEnd();
}

// Walks the live list and wants all four tests to hold, so a giant at 0 hp counts as dead even
// while it is still in the pool.
bool GiantAlive() {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* e = static_cast<const EnemyBase*>(o);
    if (e->id == kTypeGiant && UnitIsLive(e) && EmFlagTest(e, kStateActive) && e->hp > 0) return true;
  }
  return false;
}

void MusicTask(uint32_t) {
  // playing remembers the last request, so the music is started or stopped only when the answer
  // changes, not on every pass.
  for (bool playing = false;; EvtWait(1)) {
    const bool alive = GiantAlive();
    if (alive && !playing) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      playing = true;
    } else if (!alive && playing) {
      ROOM_CALL(BgmRoomStop, 3);
      playing = false;
    }
  }
}

}  // namespace

void R11eInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ROOM_CALL(ReadModuleGet, kModuleGiant, nullptr, 0);
  if (!RoomDoorUnlockIs(kDoorUnlockKey)) {
    RoomAreaSet(kKeyArea, KeyDoor);
    ST1_START(KeyWatch);
  }
  ST1_START(WallWatch);
  for (int n = 0; n < 4; ++n) {
    g_work->main[n] = Collision(&HitSysSat, kWalls[n].mainBlock, kWalls[n]);
    g_work->second[n] = Collision(&HitSysEat, kWalls[n].secondBlock, kWalls[n]);
  }
  // Every wall got its collisions above, so a broken one simply has them dropped again. An intact
  // one has its after-break areas switched off; for walls 2 and 3 that list is empty.
  for (uint32_t n = 0; n < 4; ++n) {
    if (RoomFlagIs(n)) WallGone(static_cast<int>(n));
    else RoomAreasEnable(kWalls[n].on, 0);
  }
  for (int n = 0; n < 3; ++n) RoomMotionBind(&g_work->look[n], kBlockLookFirst + n);
  ST1_START(TrapTask);
  if (!RoomFlagIs(kFlagArrival)) {
    g_work->music = ROOM_CALL(BgmPlay, 1, kEventMusic, BGM_OPEN, 0, 0);
    RoomAreaSet(kArrivalArea, ArrivalEvent);
  }
  ST1_START(MusicTask, 0, ROOM_TASK_SYSTEM_PAUSE);
}

void R11eFrame() {
  // The arrival flag is needed because before the arrival there may be no giant to count either.
  if (g_work && RoomFlagIs(kFlagArrival) && SceCountEnemies(kTypeGiant, kTypeGiant) == 0)
    CamAreaSetState(1, 0, 0);
}
