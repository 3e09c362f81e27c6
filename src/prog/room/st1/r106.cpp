// Room 0x106 closes a chapter: area 2 plays r106s00 and ends it (progress flag 10). Before that the room
// holds a swaying machine that shivers at random intervals, a carried prop a character takes away,
// nine characters made from placement records built here, two walkers sent on by areas 8 and 9, two
// cabinets that open once, a barricaded door, a toppler and an animated prop, and music switched by
// areas 4 and 5.
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/carried/em_carried_sequence.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"

namespace {

// R106Init builds the room and leaves the rest to tasks and area scripts, which yield through
// EvtWait and share g_work for the music state and the references to the machine and the prop.
// Progress flag 10 splits the set-up: while it is clear, the chapter event, the music areas and
// the machine are armed; afterwards area 14 is switched off instead. Room flag 2 serves the
// carried prop in the same way: the watcher raises it, and later entries leave out the prop and
// its keepers.
enum : uint32_t { kFlagPropTaken = 2, kProgressEntered = 20, kProgressClosed = 10, kProgressChapter = 21 };
// Character types in decimal: 18, 41 and 46 are the 0x12, 0x29 and 0x2e that open the placement
// rows below, so a row of a new type needs its module read in R106Init too.
enum : uint8_t { kModuleProps = 18, kModule29 = 41, kModule2A = 42, kModule2E = 46 };
enum : uint32_t { kPlacePropTaken = 0x1 };
constexpr float kDegree = 0.017453292f;

constexpr St1Placement kPropKeepers[3] = {{0x12, 3, 28, 0, 1933, 403, -483, 455, 1},
                                       {0x12, 1, 28, 0, 2074, 403, -472, -2002, 1},
                                       {0x12, 0, 28, 0, 1772, 410, -450, 2457, 1}};
constexpr St1Placement kGuards[6] = {{0x29, 0, 1, 10, 7772, -574, -2608, -7918, 11},
                                  {0x29, 0, 1, 10, 7723, -574, -2608, -7918, 10},
                                  {0x29, 0, 1, 10, 7902, -574, -2611, -7918, 11},
                                  {0x2e, 1, 0, 1000, 11412, -825, -3360, -3549, 0},
                                  {0x2e, 0, 1, 1000, 11111, -658, -3526, 15291, 0},
                                  {0x2e, 1, 1, 1000, 10919, -656, -3286, -9648, 0}};

// Parameter row 4 of the enemy-only walls.
const HitSurfaceRow kWallRow4{0, {{1, 255}, {1, 15}, {0, 11}, {0, 12}, {1, 14}, {1, 14}, {0, 54}, {214, 0}}};

// The room's work block: the music byte, the machine, the carried prop, the nine characters' records,
// the prop's chase motions and the animated prop's.
struct R106Work {
  uint8_t music;
  RoomUnitRef machine, prop;
  // Rows 0 to 2 belong to the prop's keepers and 3 to 8 to the guards, so neither spawn loop
  // writes over the other's records.
  uint8_t entries[9][EM_SET_ENTRY_SIZE];
  St1CarriedChase chase;
  MotionData propMotions[3];
};
R106Work* g_work = nullptr;

// ---- The carried prop ---------------------------------------------------------------------------------

void PropWatchTask(uint32_t) {
  for (;; EvtWait(1)) {
    const EnemyBase* prop = RoomUnit<EnemyBase>(g_work->prop);
    if (prop && (prop->placeFlags & kPlacePropTaken)) RoomFlagOn(kFlagPropTaken);
  }
}

void PropSetUp() {
  const Vec4 at{19880.0f, 6030.0f, -1540.0f, 1.0f}, turn{0.0f, 1.81355f, 0.0f, 0.0f};
  EnemyBase* prop = nullptr;
  // Without the prop there are no keepers and no watcher either, so the flag stays clear and the
  // next entry tries again.
  if (!St1CarriedPropSetUp(&g_work->chase, 42, 28, at, turn, &prop)) return;
  RoomUnitSet(&g_work->prop, prop);
  for (int i = 0; i < 3; ++i) St1SpawnInPlace(kPropKeepers[i], g_work->entries[i], true);
  ST1_START(PropWatchTask);
}

void Guards() {
  for (int i = 0; i < 6; ++i) St1SpawnInPlace(kGuards[i], g_work->entries[3 + i], false);
}

// ---- The machine ----------------------------------------------------------------------------------------

// A part turned about x or y up to a target and back to 0 (down first for a negative target).
void Sway(ModelPart* part, bool aboutX, float target, float step) {
  if (!part) return EvtTaskEnd();
  float& angle = aboutX ? part->rotation.x : part->rotation.y;
  if (target >= 0.0f) {
    // The test comes before the step, so the peak may pass the target by up to one step. From 0,
    // target 2 and step 1.5 degrees show 1.5 and 3.0; the return starts at 0.5, shows -1.0 and
    // ends at 0.
    while (angle <= target) {
      angle += step;
      EvtWait(1);
    }
    angle = target - step;
    while (angle >= 0.0f) {
      angle -= step;
      EvtWait(1);
    }
  } else {
    // The step stays positive here as well; the signs in the loops are turned round instead.
    // Target -2 with step 3 shows -3, then the return starts at 1, is already past 0 and is
    // skipped.
    while (angle >= target) {
      angle -= step;
      EvtWait(1);
    }
    angle = target + step;
    while (angle <= 0.0f) {
      angle += step;
      EvtWait(1);
    }
  }
  // Either return can stop up to a step beyond 0; without this the next sway would start from the
  // leftover.
  angle = 0.0f;
  EvtTaskEnd();
}
ModelPart* MachinePart(int n) { return RoomModelPart(RoomUnit<ModelObject>(g_work->machine), n); }
void SwayA(uint32_t) {
  Sway(MachinePart(0), true, (0.9f * MathRandF() + 0.4f) * kDegree, (0.5f * MathRandF() + 0.25f) * kDegree);
}
void SwayB(uint32_t) { Sway(MachinePart(2), false, (MathRandF() + 1.0f) * 2.0f * kDegree, 1.5f * kDegree); }
// 4r - 4 is negative for a draw below 1, which picks the downward branch of Sway: 0.5 gives -2
// degrees.
void SwayC(uint32_t) { Sway(MachinePart(1), false, (4.0f * MathRandF() - 4.0f) * kDegree, 3.0f * kDegree); }

void MachineTask(uint32_t) {
  const Vec4 at{158202.0f, -9297.0f, -43582.0f, 1.0f}, turn{0.0f, -90.0f * kDegree, 0.0f, 0.0f};
  ModelObject* machine = RoomSetObjFromBlocks(48, 49, at, turn, "XFile\\Obj\\obm\\obm4000.pmd");
  if (!machine) return EvtTaskEnd();
  RoomUnitSet(&g_work->machine, machine);
  machine->flags |= UNIT_FIXED_BOUND;
  for (int countdown = 0; !GameProgressFlagTest(kProgressClosed); EvtWait(1)) {
    // Starting from 0, the first pass goes straight on to a shiver. A countdown of 5 is then
    // skipped at 4, 3, 2 and 1 and fires at 0, five waits later.
    if (--countdown >= 1) continue;
    const Vec4 hum{157059.0f, -9245.0f, -43597.0f, 1.0f};
    RoomSound(4, &hum);
    ST1_START(SwayA);
    ST1_START(SwayB);
    ST1_START(SwayC);
    // A draw of 400 gives 100 % 64 = 36, plus 5 makes 41 passes; the 5 keeps a gap when the
    // remainder is 0.
    countdown = static_cast<int>((MathRand() / 4) % 64) + 5;
  }
  EvtTaskEnd();
}

// ---- Areas ------------------------------------------------------------------------------------------------

void WalkerA(uint32_t) {
  ActorHandle h{};
  ActorBindEnemyEx(&h, 143, -1, 0);
  const Vec4 to{118015.0f, -7720.0f, -18544.0f, 1.0f};
  ActorCallOp16(&h, &to, 1);
  EvtTaskEnd();
}

void WalkerB(uint32_t) {
  ActorHandle h{};
  ActorBindEnemyEx(&h, 140, -1, 0);
  const Vec4 to{120200.0f, -7720.0f, -23730.0f, 1.0f};
  ActorCallOp16(&h, &to, 1);
  while (ActorIsLive(&h) && ActorGetAction(&h) != 0) EvtWait(1);
  const Vec4 turn{0.0f, 1.305f, 0.0f, 0.0f};
  ActorSetRot(&h, &turn);
  EvtTaskEnd();
}

void MusicArea(uint32_t on) {
  // The byte changes together with the music, so walking into the same area again does not start
  // it twice.
  if (on && !g_work->music) {
    g_work->music = 1;
    St1FightMusicOn();
  } else if (!on && g_work->music) {
    g_work->music = 0;
    St1FightMusicOff();
  }
  EvtTaskEnd();
}
void MusicOn(uint32_t) { MusicArea(1); }
void MusicOff(uint32_t) { MusicArea(0); }

// Cabinet 0 is set objects 41 and 42, cabinet 1 43 and 44.
void Cabinet(uint32_t c, bool atOnce) { St1DoorPairTurn(c ? 43 : 41, c ? 44 : 42, !atOnce); }
void CabinetOpen(uint32_t c) { Cabinet(c, false); }
void CabinetSnap(uint32_t c) {
  Cabinet(c, true);
  EvtTaskEnd();
}

void ChapterEvent(uint32_t) {
  // The flags go up before anything else: flag 10 ends the machine's loop, and a later entry no
  // longer arms this event.
  RoomProgressOn(kProgressClosed);
  RoomProgressOn(kProgressChapter);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  St1FightMusicOff();
  // Characters are released first, and two waits pass before the modules go; the other way round,
  // the modules would vanish while their characters were still in the pool.
  g_EnemyPool.ReleaseAllButPlayer();
  EvtWait(2);
  ROOM_CALL(ReadModuleFreeAll);
  RoomPlayScene("event/evd/r106s00.evd", EVT_PLAY_FADE_IN);
  EvtPlacePlayer(157938.0f, -9244.99f, -43587.7f, 0.50596f);
  ROOM_CALL(PlSelectCostume);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  SceEventUnlock(0);
  RoomTrace("SceChapterEnd 0 3");
  SceChapterEnd(0, 3);
  EvtTaskEnd();
}

void Scene00(EventInstance*, uint32_t) {}

}  // namespace

void R106Init() {
  // The tasks and areas set up below use g_work unchecked, so nothing may be started before this
  // succeeds.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomProgressOn(kProgressEntered);
  EvtRegisterFunc("evt_r106s00_func", Scene00);
  HitSysSetSlotParams(&HitSysEat, 4, &kWallRow4);
  St1DoorBar(8, 46, 47);
  // The third argument is a room flag, as the named ones in room 0x107 show, so 0 and 1 are taken
  // here and the prop uses 2. The seventh picks the cabinet.
  SceAreaOneShot(6, 133, 0, 6, CabinetOpen, CabinetSnap, 0, 0);
  SceAreaOneShot(7, 134, 1, 7, CabinetOpen, CabinetSnap, 1, 0);
  if (GameProgressFlagTest(kProgressClosed)) {
    AreaEnable(14, 0);
  } else {
    RoomAreaSet(2, ChapterEvent);
    for (uint8_t module : {kModuleProps, kModule29, kModule2A, kModule2E}) ROOM_CALL(ReadModuleGet, module, nullptr, 0);
    RoomAreaSet(4, MusicOn);
    RoomAreaSet(5, MusicOff);
    ST1_START(MachineTask);
  }
  RoomAreaSet(8, WalkerA);
  RoomAreaSet(9, WalkerB);
  if (!RoomFlagIs(kFlagPropTaken)) PropSetUp();
  Guards();
  EnemyBase* toppler = nullptr;
  if (EtcGetToppler(0, &toppler)) EmTopplerSetZone(toppler, 0.0f, 1800.0f, 0.0f, 2200.0f);
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(50, &modelLength);
  uint8_t* texture = RoomDataBlock(51, &textureLength);
  // The rest of the room is set up by now, so a missing block costs the animated prop alone; steps
  // added below would be lost with it.
  if (!model || !texture) return RoomFault("animated prop blocks 50 and 51");
  const Vec4 at{33528.0f, -7745.0f, -10770.0f, 1.0f}, turn{0.0f, 2.75f, 0.0f, 0.0f};
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, PlacementData{model, modelLength, texture, textureLength}, &at, &turn, 2);
  if (!prop) return;
  ModelPmdAttach("XFile\\Obj\\obm\\obm9c00.pmd", prop, nullptr, MODEL_PMD_CLASS_ROOM);
  MotionData* m = g_work->propMotions;
  const bool bound = RoomMotionBind(&m[0], 52) && RoomMotionBind(&m[1], 54) && RoomMotionBind(&m[2], 53);
  if (bound) EmAnimPropSetMotions(prop, &m[0], &m[1], &m[2]);
}

void R106Frame() {}
