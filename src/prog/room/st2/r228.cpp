// Room 0x228, the boss room: area 7 plays the introduction (r228s00 to r228s02; a skipped scene skips
// the rest) and starts the fight against entry 44 with entries 40 to 43 beside it and 46 to 50 around;
// entry 40's engagement shows both under camera 14 once. Entry 44 down: the movie r228c10, the enemies
// removed, door lock 69 open and the fight's collision meshes gone. Set objects 2 and 3 show the two
// render-texture screens.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

enum : uint32_t { kFlagIntro = 0, kFlagBeaten = 1, kFlagPairScene = 2 };
// Game flags: a skipped intro scene; the next scene loaded (set by other code, and by scene 01's start).
enum : uint32_t { kGlobalSkipped = 0, kGlobalNext01 = 10, kGlobalNext02 = 11 };
enum : uint32_t { kLockFight = 80, kLockAfter = 69 };
// Status flags: the pair scene runs (bit 0x2000000 of the third word), the fight is over (0x1000 of
// the fourth).
enum : uint32_t { kStatPairScene = 64 + 6, kStatFightOver = 96 + 19 };
enum : int { kObjHidden = 1, kObjScreenA = 2, kObjScreenB = 3, kObjWreck = 50, kObjPanelA = 118, kObjShutterA = 119,
             kObjPanelB = 120, kObjShutterB = 121 };
enum : int { kAreaAfter = 2, kAreaIntro = 7, kAreaFight = 8, kItemAreaAfter = 140 };
enum : int { kEntryBoss = 44, kEntryPartner = 40, kTypeRemoved = 0x25, kSoundCategoryFight = 8 };
enum : int { kBlockMain = 1, kBlockWall = 14, kCameraPair = 14, kFadeSlot = 2 };
enum : uint32_t { kIntroEffectId = 0x801 };
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f;
constexpr Vec4 kIntroPlace{115.522f, 4031.24f, 1885.42f, -2.71905f};  // w: the yaw

struct R228Work {
  RenderTexSlot* screenA;
  RenderTexSlot* screenB;
  uint32_t endEffectId;
  RoomUnitRef shutterA, shutterB, panelA, panelB;
  EventTaskSlot* sceneTask;  // the pair scene while it runs (it clears this at its end)
  uint8_t sceneLocked;       // the pair scene holds the event lock and its status bit
  uint32_t effectGroup;
  HitObject* hitMain;
  HitObject* hitWall;
  RoomUnitRef hudUnit;  // the boss, as the HUD's target unit
};
R228Work* g_work = nullptr;

// The screens' material records: enabled, no pairs, value 247 (any texture), the slot's id at byte 5.
uint8_t g_screenRecordA[16] = {1, 0, 0, 0, RENDER_TEX_ANY_TEXTURE};
uint8_t g_screenRecordB[16] = {1, 0, 0, 0, RENDER_TEX_ANY_TEXTURE};

ModelObject* Kept(const RoomUnitRef& ref) { return RoomUnit<ModelObject>(ref); }
void Keep(RoomUnitRef* ref, int object) {
  if (ModelObject* o = SetObjGet(object)) RoomUnitSet(ref, o);
}

HitObject* Mesh(HitSystem* system, int block) { return St2MeshAtOrigin(system, block, 1); }

// The screen keeps its object's own draw mode: the room sets only the record and the alpha.
void Screen(int object, uint8_t* record, int effect, RenderTexSlot** slot) {
  const ModelObject* o = SetObjGet(object);
  const uint8_t mode = o && o->dataList ? o->dataList->drawMode : 0;
  St2ScreenTexture(object, record, 16, effect, mode, slot);
}

// ---- The fight --------------------------------------------------------------------------------------

void PairScene(uint32_t) {
  ActorHandle boss, partner;
  ActorBindEnemyEx(&boss, kEntryBoss, -1, 1);
  ActorBindEnemyEx(&partner, kEntryPartner, -1, 1);
  EvtWait(45);
  SceEventLock(1);
  StatFlagSet(kStatPairScene);
  g_work->sceneLocked = 1;
  ActorSetPauseRun(&boss, 1);
  ActorSetPauseRun(&partner, 1);
  RoomCamera(kCameraPair);
  RoomCameraWait();
  ActorSetPauseRun(&boss, 0);
  ActorSetPauseRun(&partner, 0);
  CamReturnToArea(0);
  StatFlagClear(kStatPairScene);
  SceEventUnlock(0);
  g_work->sceneLocked = 0;
  g_work->sceneTask = nullptr;
  EvtTaskEnd();
}

// The player on the floor under him; a miss keeps his height.
void PlayerToFloor() {
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  const float y = HitGetFloorY(&HitSysSat, &player->position, nullptr, kFloorUp, kFloorDown, 0);
  if (y == kHitNoFloor) return;
  Vec4 at = player->position;
  at.y = y;
  ModelSetPos(player, &at);
}

void FightEnd(ActorHandle* h) {
  R228Work& w = *g_work;
  BgmRoomStop(3);
  ROOM_CALL(SndStopCategory, kSoundCategoryFight);
  // The pair scene stopped mid-way leaves nothing held: its camera, status bit and event lock undone.
  if (w.sceneTask) {
    EvtTaskKill(w.sceneTask);
    w.sceneTask = nullptr;
    RoomTrace("PairSceneStopped");
    if (w.sceneLocked) {
      CamReturnToArea(0);
      StatFlagClear(kStatPairScene);
      SceEventUnlock(0);
      w.sceneLocked = 0;
    }
  }
  w.endEffectId = RoomEffectGroup();
  PlayerToFloor();
  SceEventLock(0);
  for (int k = 0; k < 5; ++k) ActorSetPauseRun(&h[k], 1);
  ROOM_CALL(MovieStart, "movie/r228c10.sfd", MOVIE_FLAG_KEEP_SYS21);
  EvtWait(1);
  for (int k = 0; k < 5; ++k) ActorRelease(&h[k]);
  ROOM_CALL(SceRemoveEnemies, kTypeRemoved, kTypeRemoved);
  if (SetObjGet(kObjWreck) && SetObjGet(kObjScreenA)) RoomSetObjsShow({kObjWreck, kObjScreenA}, false);
  AreaEnable(kAreaAfter, 1);
  SceEventUnlock(0);
  StatFlagSet(kStatFightOver);
  RoomEffect(nullptr, 1, 4, 0, 0);
  RoomFlagOn(kFlagBeaten);
  RoomDoorUnlockOn(kLockAfter);
  AreaEnable(kItemAreaAfter, 1);
  for (HitObject** mesh : {&w.hitMain, &w.hitWall})
    if (*mesh) HitObjDelete(mesh == &w.hitMain ? &HitSysSat : &HitSysEat, *mesh), *mesh = nullptr;
}

void Fight(uint32_t) {
  R228Work& w = *g_work;
  GameRankFloor();
  ActorHandle h[5];  // entry 44, then 40 to 43
  ActorBindEnemyEx(&h[0], kEntryBoss, -1, 1);
  RoomUnitSet(&w.hudUnit, ActorGet(&h[0]));
  for (int k = 1; k < 5; ++k) ActorBindEnemyEx(&h[k], kEntryPartner + k - 1, -1, 1);
  while (ActorIsActive(&h[0])) {
    if (!RoomFlagIs(kFlagPairScene) && ActorIsEngaged(&h[1]) == 1) {
      RoomFlagOn(kFlagPairScene);
      w.sceneTask = RoomStart(PairScene);
    }
    EvtWait(1);
  }
  FightEnd(h);
  EvtTaskEnd();
}

// ---- The introduction -------------------------------------------------------------------------------

void PlayPlaced(const char* file) {
  RoomPlayScene(file, 0);
  EvtPlacePlayer(kIntroPlace.x, kIntroPlace.y, kIntroPlace.z, kIntroPlace.w);
}

void Area7Intro(uint32_t) {
  R228Work& w = *g_work;
  RoomFlagOn(kFlagIntro);
  SceEventLock(0);
  PlayPlaced("event/evd/r228s00.evd");
  if (!FlagArrayTest(kGlobalSkipped)) PlayPlaced("event/evd/r228s01.evd");
  if (!FlagArrayTest(kGlobalSkipped)) PlayPlaced("event/evd/r228s02.evd");
  SceEventUnlock(0);
  RoomEffect(nullptr, 1, 2, kIntroEffectId, w.effectGroup);
  AreaEnable(kAreaFight, 1);
  RoomDoorUnlockOff(kLockFight);
  RoomUnitShow(Kept(w.panelA), true);
  RoomUnitShow(Kept(w.panelB), true);
  RoomUnitShow(Kept(w.shutterA), false);
  RoomUnitShow(Kept(w.shutterB), false);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  for (int entry : {44, 40, 41, 42, 43}) {
    ActorHandle h;
    ActorBindEnemy(&h, entry, -1, 1, 1, 1);
  }
  for (int entry = 46; entry <= 50; ++entry) ActorFindEnemy(entry, -1, 1, 1, 1);
  RoomStart(Fight);
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 2) {
    if (e->frame == e->cutFrames - 1 - 10) FadeToBlack(kFadeSlot, 10);
  } else if (e->phase == EVT_PHASE_FRAME && e->cut == 3) {
    if (e->frame == 0) {
      SysFlagSet(ROOM_SYS_FLAG_SCENE);
      FadeFromBlack(kFadeSlot, 10);
    }
    if (e->frame == 1) SysFlagClear(ROOM_SYS_FLAG_SCENE);
    if (e->frame == e->cutFrames - 30) FadeToBlack(kFadeSlot, 30);
    if (e->frame == e->cutFrames - 1) SysFlagSet(ROOM_SYS_FLAG_SCENE);
  } else if (e->phase == EVT_PHASE_END) {
    RoomSetObjShow(kObjHidden, true);
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    RoomGlobalOn(kGlobalSkipped);
    if (FlagArrayTest(kGlobalNext01)) ROOM_CALL(EvtUnload, "event/evd/r228s01.evd");
  }
}

void Scene01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 0) {
    if (e->frame == 0) {
      RoomGlobalOn(kGlobalNext02);
      FadeFromBlack(kFadeSlot, 20);
    }
    if (e->frame == 1) SysFlagClear(ROOM_SYS_FLAG_SCENE);
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    RoomGlobalOn(kGlobalSkipped);
    if (FlagArrayTest(kGlobalNext02)) ROOM_CALL(EvtUnload, "event/evd/r228s02.evd");
  }
}

void Scene02(EventInstance*, uint32_t) {}

void LoadModuleOf(int entry) {
  const uint8_t id = g_SystemWork->game.enemySet[entry][EM_SET_ENTRY_ID];
  ROOM_CALL(ReadModuleGet, id, nullptr, 0);
}

}  // namespace

void R228Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R228Work& w = *g_work;
  Screen(kObjScreenA, g_screenRecordA, 0, &w.screenA);
  Screen(kObjScreenB, g_screenRecordB, 1, &w.screenB);
  EvtRegisterFunc("evt_r228s00_func", Scene00);
  EvtRegisterFunc("evt_r228s01_func", Scene01);
  EvtRegisterFunc("evt_r228s02_func", Scene02);
  w.effectGroup = RoomEffectGroup();
  Keep(&w.panelA, kObjPanelA);
  Keep(&w.panelB, kObjPanelB);
  Keep(&w.shutterA, kObjShutterA);
  Keep(&w.shutterB, kObjShutterB);
  if (RoomFlagIs(kFlagIntro)) {
    AreaEnable(kAreaFight, 1);
    RoomUnitShow(Kept(w.shutterA), false);
    RoomUnitShow(Kept(w.shutterB), false);
    if (!RoomFlagIs(kFlagBeaten)) RoomStart(Fight);
  } else {
    LoadModuleOf(kEntryBoss);
    LoadModuleOf(46);
    ROOM_CALL(EvtLoad, "event/evd/r228s00.evd", 0, nullptr, nullptr, 0, 0);
    RoomAreaSet(kAreaIntro, Area7Intro);
    AreaEnable(kAreaFight, 0);
    RoomSetObjShow(kObjHidden, false);
    RoomUnitShow(Kept(w.panelA), false);
    RoomUnitShow(Kept(w.panelB), false);
    AreaEnable(kItemAreaAfter, 0);
  }
  if (RoomFlagIs(kFlagBeaten)) {
    RoomSetObjsShow({kObjWreck, kObjScreenA}, false);
  } else {
    AreaEnable(kAreaAfter, 0);
    w.hitMain = Mesh(&HitSysSat, kBlockMain);
    w.hitWall = Mesh(&HitSysEat, kBlockWall);
  }
}

void R228Frame() {}
