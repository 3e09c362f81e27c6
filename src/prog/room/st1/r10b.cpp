// Room 0x10B: the boss arena that closes a chapter. Five guards stand ready and four roaming creatures
// move about; area 4 plays r10bs00 once; global flag 66 starts the fight with r10bs10; when the boss
// goes down r10bs20's button prompt decides between the chapter end (r10bs22) and the failure
// (r10bs21).
#include "prog/effect/area/eff_area.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/props/obj_roamer.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagScene00 = 0, kProgressScene00 = 90 };
enum : uint32_t { kGlobalShown = 0, kGlobalFight = 1, kGlobalMirror = 2, kGlobalSkipped20 = 6 };
// Flags 64 to 66 are requests that MainTask polls and does not clear. kStatusWeather belongs to
// the status flags, a different array read through StatFlagTest.
enum : uint32_t { kGlobalShowOn = 64, kGlobalShowOff = 65, kGlobalStart = 66, kStatusWeather = 42 };
enum : int { kEntryBoss = 161, kEntryEscort = 162, kEntryEscortLater = 163, kSetNumber160 = 160 };
// kResultMissing must stay at or above kResultPass: a button scene that cannot be played then
// scores 30 against a limit of 15 and the chapter can still end.
enum : int { kPromptValue = 41, kResultMissing = 30, kResultPass = 15, kCutPrompt = 9 };
enum : int { kDebrisSlot = 96, kDebrisObject = 88, kEffAreaForced = 2048 };
enum : uint32_t { kStateActive = 1u << 5 };
enum : uint32_t { kScene21Flags = 2, kScene22Flags = 16 };

// Units are held as references and looked up again at each use, so a unit that has gone yields
// null instead of a stale pointer. inputResult is how Scene20 hands its count to BossWatch.
struct R10bWork {
  RoomUnitRef boss, escort, set160;
  int32_t inputResult;
  RoomUnitRef creatures[4];
  uint8_t guards[5][EM_SET_ENTRY_SIZE];
};
// Null until R10bInit takes the block. The tasks and scene callbacks use it unchecked, so nothing
// here may be started before that.
R10bWork* g_work = nullptr;

EnemyBase* Spawn(int entry) {
  RoomTrace("EmSpawnSetEntry %d", entry);
  return EmSpawnSetEntry(entry, 1);
}
void Release(RoomUnitRef* ref) {
  // The reference is reset even when it no longer resolves to a unit, so the next lookup cannot go
  // through the old one.
  if (EnemyBase* u = RoomUnit<EnemyBase>(*ref)) g_EnemyPool.Release(u);
  *ref = RoomUnitRef{};
}
// The scene's start: effects killed, the alert events released, two frames.
void ClearForScene() {
  ROOM_CALL(EffKillAll);
  ROOM_CALL(AlertEventReleaseAll, &g_AlertEventPool);
  EvtWait(2);
}

void GuardsSpawn() {
  struct Guard {
    int16_t x, y, z, yaw;
  };
  // The fields are int16_t, so each value must lie within -32768 to 32767; a position such as the
  // first creature's x of 79072 would not fit.
  constexpr Guard kGuards[5] = {{-4068, -130, 2076, -3003}, {-4240, -130, 2580, -6644}, {-4312, -130, 1894, -6644},
                                {-4190, -130, 2293, -3003}, {-3949, -130, 2362, -3003}};
  for (int k = 0; k < 5; ++k)
    St1SpawnInPlace(St1Placement{0x27, 0, 0, 1000, kGuards[k].x, kGuards[k].y, kGuards[k].z, kGuards[k].yaw, 0},
                    g_work->guards[k], false);
}

// Builds the four roamers from one shared model, texture and motion set. If block 30 or 31 is
// absent the room goes on without creatures.
void CreaturesMake() {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(30, &ml);
  uint8_t* texture = RoomDataBlock(31, &tl);
  if (!model || !texture) return RoomFault("creature blocks 30 and 31");
  struct Creature {
    Vec4 at;
    float yaw, scale;
  };
  constexpr float kPi = 3.1415927f;
  constexpr Creature kCreatures[4] = {{{79072.0f, -1300.0f, 45680.0f, 1.0f}, 0.0f, 1.5f},
                                      {{12708.0f, -1300.0f, 33719.0f, 1.0f}, kPi, 2.0f},
                                      {{412.0f, -1300.0f, 64963.0f, 1.0f}, kPi / 2.0f, 1.7f},
                                      {{55820.0f, -1300.0f, 81636.0f, 1.0f}, kPi / 4.0f, 1.5f}};
  ObjBlock motions[ROAMER_MOTIONS];
  for (int m = 0; m < ROAMER_MOTIONS; ++m) motions[m].data = RoomDataBlock(32 + m, &motions[m].length);
  for (int k = 0; k < 4; ++k) {
    const Creature& c = kCreatures[k];
    const Vec4 turn{0.0f, c.yaw, 0.0f, 0.0f};
    ObjRoamer* r = ROOM_CALL(ObjCreateRoamer, PlacementData{model, ml, texture, tl}, &c.at, &turn);
    // A failure ends the whole loop: if the third roamer fails, the fault names number 3, the
    // first two stay and the fourth is not tried.
    if (!r) return RoomFault("no creature %d", k + 1);
    // The scale has to be in place before the motions are set, because the motion pair is picked
    // by it. All four table scales are 1.5 or more, so all four roamers take the large pair.
    r->scale = Vec4{c.scale, c.scale, c.scale, 1.0f};
    ObjRoamerSetMotions(r, motions);  // the large pair from a scale of 1.5
    RoomUnitSet(&g_work->creatures[k], r);
  }
}

void GateEvent(uint32_t) {
  // The flag is raised before the first wait, so a second trigger during the scene stops here.
  if (RoomFlagIs(kFlagScene00)) return EvtTaskEnd();
  AreaEnable(4, 0);
  RoomFlagOn(kFlagScene00);
  RoomProgressOn(kProgressScene00);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  // The first escort must go before the scene; entry 163 takes over the same reference afterwards,
  // so FightStart has one reference to release whichever escort is present.
  Release(&g_work->escort);
  ClearForScene();
  RoomPlayScene("event/evd/r10bs00.evd", 0);
  St1PlayerSetDown({-27513.0f, 10074.6f, -29873.0f, 1.0f}, 0.49188f);
  RoomUnitSet(&g_work->escort, Spawn(kEntryEscortLater));
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The set-160 character's placement operation (a point and a turn) and the operation after it.
void Set160Place(EnemyBase* u) {
  if (!u) return;
  // The height is the unit's own, so just x and z change. The turn of -1.12 radians is about -64
  // degrees.
  const Vec4 at{67713.0f, u->position.y, -31975.0f, 1.0f}, turn{0.0f, -1.12f, 0.0f, 0.0f};
  RoomTrace("Set160 ScriptHoldTest");
  u->ScriptHoldTest(&at, &turn);
}

void BossWatch(uint32_t) {
  EvtWait(1);
  RoomUnitSet(&g_work->set160, EmFindBySetNo(kSetNumber160));
  for (;;) {
    EnemyBase* boss = RoomUnit<EnemyBase>(g_work->boss);
    // Defeat means a boss that still resolves but has lost its active bit. A null lookup does not
    // count, and the wait goes on.
    if (boss && !(boss->stateBits & kStateActive)) break;
    EvtWait(1);
  }
  ROOM_CALL(BgmRoomStop, 0);
  ROOM_CALL(BgmStopEvent, 0);
  if (EnemyBase* u = RoomUnit<EnemyBase>(g_work->set160)) {
    RoomTrace("Set160 ScriptHoldSet");
    u->ScriptHoldSet();
  }
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  Release(&g_work->boss);
  ClearForScene();
  EvtHoldFont(1);
  if (!RoomPlayScene("event/evd/r10bs20.evd", 0)) g_work->inputResult = kResultMissing;
  // A skipped r10bs20 has no button count. Scene20 raises this flag on the skip, and the second
  // scene is then played to get one.
  if (FlagArrayTest(kGlobalSkipped20) && !RoomPlayScene("event/evd/r10bs20c.evd", 0))
    g_work->inputResult = kResultMissing;
  St1PlayerSetDown({39974.7f, -50000.0f, 62609.1f, 1.0f}, 0.24977f);
  RoomTrace("InputResult %d", g_work->inputResult);
  // A count of 14 leads to the failure scene, 15 to the chapter end. This must come after both
  // button scenes, since either may have written the result.
  if (g_work->inputResult < kResultPass) {
    RoomPlayScene("event/evd/r10bs21.evd", kScene21Flags);
    RoomTrace("Failure scene over");
    // Back from the failure scene without a game over: the lock and the font go.
    if (g_SystemWork->room.gameFlags != 0xFFFFFFFFu) {
      EvtHoldFont(0);
      SceEventUnlock(0);
    }
    return EvtTaskEnd();
  }
  RoomPlayScene("event/evd/r10bs22.evd", kScene22Flags);
  St1PlayerSetDown({127672.0f, -174.998f, 170985.0f, 1.0f}, 2.99185f);
  EvtHoldFont(0);
  SceEventLock(0);
  ROOM_CALL(SceChapterEnd, 2, 6);
  EvtTaskEnd();
}

void FightStart() {
  // Raised first because MainTask tests it before calling here; the fight is started once.
  RoomGlobalOn(kGlobalFight);
  Release(&g_work->escort);
  ClearForScene();
  RoomPlayScene("event/evd/r10bs10.evd", 0);
  St1PlayerSetDown({123990.0f, -50000.0f, 1733.15f, 1.0f}, 0.77766f);
  ROOM_CALL(GameRankFloor);
  // The reference is filled before BossWatch is started, because that task polls it.
  RoomUnitSet(&g_work->boss, Spawn(kEntryBoss));
  ST1_START(BossWatch, 0, ROOM_TASK_INHERIT);
  CamReturnToArea(0);
  SceEffectPortGet().LightSetEnv(0, 0);
  SceEffectPortGet().FadeSet(1, 0xff000000u, 0, 40, 0x80000000u);
  Set160Place(EmFindBySetNo(kSetNumber160));
}

void MainTask(uint32_t) {
  for (;;) {
    // The whole opening scene runs inside this call, so the polling below pauses until the fight
    // is set up.
    if (!FlagArrayTest(kGlobalFight) && FlagArrayTest(kGlobalStart)) FightStart();
    // Flag 0 records what was last applied. With 65 held on, the first pass clears flag 0 and
    // later passes do nothing until 64 asks for the opposite.
    if (FlagArrayTest(kGlobalShown) && FlagArrayTest(kGlobalShowOff)) {
      RoomGlobalOff(kGlobalShown);
      EvtWait(1);
    } else if (!FlagArrayTest(kGlobalShown) && FlagArrayTest(kGlobalShowOn)) {
      RoomGlobalOn(kGlobalShown);
      EvtWait(1);
    }
    // Copied on each pass, so a change made to the global flag by hand lasts until the next pass
    // at most.
    const bool weather = StatFlagTest(kStatusWeather) != 0;
    weather ? FlagArraySet(kGlobalMirror) : FlagArrayClear(kGlobalMirror);
    EffWeatherFollowSet(weather ? 1 : 0);
    EvtWait(1);
  }
}

void SceneNone(EventInstance*, uint32_t) {}

void Scene10(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 6 && e->frame == 10) BgmPlay(0, 4, BGM_RESUME, 0, 0);
  // A skip can jump past cut 6, frame 10, where the music would start, so the room music is
  // started here instead.
  if (e->phase == EVT_PHASE_SKIPPED) ROOM_CALL(BgmRoomPlay, 1, 0, 1);
}

void Scene20(EventInstance* e, uint32_t) {
  switch (e->phase) {
    case EVT_PHASE_START:
      if (FlagArrayTest(kGlobalSkipped20)) {
        // The flag and target cut are stored in the event before EvtFastForward is given it. A
        // scene started after a skip thus runs straight to cut 9, where the buttons are asked for.
        e->eventFlags |= EVT_FLAG_FF_TO_CUT;
        e->targetCut = kCutPrompt;
        RoomTrace("EvtFastForward %d", kCutPrompt);
        EvtFastForward(e, 1);
      }
      break;
    case EVT_PHASE_FRAME:
      if (e->cut != kCutPrompt) break;
      // Once the prompt cut is reached the scene can no longer be skipped, so a count is taken at
      // its end.
      EvtDisableSkip(e);
      if (e->frame == 100) {
        RoomTrace("EvtPromptStart %d", kPromptValue);
        EvtPromptStart(e, kPromptValue);
      }
      break;
    case EVT_PHASE_END:
      // The count is read before the prompt is stopped and is what BossWatch compares with 15.
      g_work->inputResult = EvtPromptCount(e);
      EvtPromptStop(e);
      break;
    case EVT_PHASE_SKIPPED:
      RoomGlobalOn(kGlobalSkipped20);
      break;
  }
}

}  // namespace

void R10bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ST1_START(MainTask, 0, ROOM_TASK_SYSTEM_PAUSE);
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  // On a later visit the flag is already on and area 4 gets no handler, so r10bs00 does not play
  // again.
  if (!RoomFlagIs(kFlagScene00)) RoomAreaSet(4, GateEvent);
  EvtRegisterFunc("evt_r10bs00_func", SceneNone);
  EvtRegisterFunc("evt_r10bs10_func", Scene10);
  EvtRegisterFunc("evt_r10bs20_func", Scene20);
  EvtRegisterFunc("evt_r10bs21_func", SceneNone);
  EvtRegisterFunc("evt_r10bs22_func", SceneNone);
  CreaturesMake();
  RoomUnitSet(&g_work->escort, Spawn(kEntryEscort));
  if (ModelObject* o = SetObjGet(kDebrisObject))
    ROOM_CALL(EffModelRegisterUnit, o, kDebrisSlot);
  else
    RoomFault("no set object %d", kDebrisObject);
  EffAreaForceGroups(kEffAreaForced);
  GuardsSpawn();
}

// Empty because MainTask and BossWatch do the running work of the room.
void R10bFrame() {}
