// Room 0x200, the first room of stage 2: a camera intro on the first visit, an ambush on area 0 that
// brings in entries 100 and 102, a wave of seven (entries 106 to 112, under placement list 1 only)
// once the player turns back or reaches area 11, the chapter-end scene r200s00 on area 4 with the shop's
// new stock, and set object 54 swung open by a one-shot area.
#include "prog/effect/data/eff_registry.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t { kFlagAmbush = 0, kFlagChapterEnd = 2, kFlagIntro = 4, kFlagObj54 = 5 };
// Game, system and progress flags.
enum : uint32_t { kGlobalEffect32 = 0, kSysFlagSceneSeen = 25, kProgressChapterScene = 40 };
// Entries, areas and the wave's placement list.
enum : int { kEntry100 = 100, kEntry102 = 102, kWaveFirst = 106, kWaveLast = 112, kWaveList = 1 };
enum : int { kAreaAmbush = 0, kAreaMessage = 2, kAreaBack = 3, kAreaChapter = 4, kAreaObj54 = 8, kAreaAhead = 11 };
enum : int { kAreaItem138 = 138, kItemArea132 = 132, kDoorArea = 9, kChapter = 5 };
enum : int { kBlockWall = 1, kBlockEnemyWall = 14, kMeshEntry = 1 };
enum : uint8_t { kModulePartner = 3, kModule18 = 18, kModule3b = 59 };
constexpr int kEnemyFirst = 0x10, kEnemyLast = 0x20;
// The wave's trigger: this many frames in a row facing back (yaw in [0, 3.14]).
constexpr int kTurnFrames = 15;
// The upper end lies just short of pi, so a yaw of 3.1416 is already outside the range.
constexpr float kYawBackLow = 0.0f, kYawBackHigh = 3.14f;
constexpr float kDegree = 0.0174533f;
// Thirty steps of 0.0566667 add up to 1.7, so the animated swing and the immediate opening finish
// at the same angle.
constexpr float kObj54Step = 0.0566667f, kObj54Open = 1.7f;

// Holds what one script has to leave for another: the skip handlers finish scenes that a different
// function began, so the music channel, the effect groups and the actor handles cannot be locals.
struct R200Work {
  int32_t bgmChannel;
  uint32_t sceneEffectGroup;
  uint32_t ambientEffectGroup;
  ActorHandle enemy100;
  ActorHandle enemy102;
  uint32_t introEffectGroup;
};
R200Work* g_work = nullptr;

// ---- The intro --------------------------------------------------------------------------------------

void IntroEnd(uint32_t) {
  // Serves both as the skip handler and as the normal last step of Intro, so everything Intro
  // turned on is undone here and nowhere else.
  BgmControl(g_work->bgmChannel, BGM_FADE, 200, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomEffectsEnd(g_work->introEffectGroup);
  EvtTaskEnd();
}

void Intro(uint32_t) {
  RoomFlagOn(kFlagIntro);
  // The room flag is already on at this point, so when the scene has been seen before, R200Init
  // will not start this script again either.
  if (SysFlagTest(kSysFlagSceneSeen)) return EvtTaskEnd();
  SysFlagSet(kSysFlagSceneSeen);
  // The channel is stored before the skip is armed, because IntroEnd fades the music through it.
  g_work->bgmChannel = ROOM_CALL(BgmPlay, 0, 24, BGM_RESUME, 0, 0);
  RoomSkipArm(IntroEnd, -1);
  SceEventLock(0);
  g_work->introEffectGroup = RoomEffectGroup();
  RoomEffect(nullptr, 1, 4, 1, g_work->introEffectGroup);
  RoomCamera(5);
  RoomCameraWait();
  IntroEnd(0);
}

// ---- The ambush -------------------------------------------------------------------------------------

void Area2Message(uint32_t) {
  SceMessageEx(0, -1, 0, 0);
  EvtTaskEnd();
}

// Effect 32 of bank 1 on entry 100, tagged with it.
void Effect32() {
  ModelObject* unit = ActorGet(&g_work->enemy100);
  RoomEffect(unit, 1, 32, 0, 0, unit);
}

void Wave(uint32_t);

// Reached directly from Area0Ambush or through a skip at any of its waits, so it must bring both
// paths to the same state: player placed, camera and lock given back, scene effects ended. It then
// stays on as the script that waits for entry 100 and starts the wave.
void AmbushEnd(uint32_t) {
  if (g_PlayerUnit) {
    const Vec4 at{10850.0f, 88.0f, 86.0f, 1.0f};
    ModelSetPos(g_PlayerUnit, &at);
  }
  CamReturnToArea(0);
  RoomEffectsEnd(g_work->sceneEffectGroup);
  SceEventUnlock(0);
  // A skip in the first 20 frames comes before Area0Ambush has made effect 32 and set the flag;
  // the effect is then made here. Otherwise the test prevents a second one.
  if (!FlagArrayTest(kGlobalEffect32)) Effect32();
  ActorSetPauseRun(&g_work->enemy100, 0);
  ActorSetPauseRun(&g_work->enemy102, 0);
  while (ActorIsActive(&g_work->enemy100)) EvtWait(1);
  // From here on entry 100 is no longer active, so the area that R200Init switched off is enabled
  // and the two collision meshes are added. A missing mesh is reported but does not stop the wave.
  AreaEnable(kAreaItem138, 1);
  uint32_t length = 0;
  const uint8_t* wall = RoomDataBlock(kBlockWall, &length);
  if (!wall || !ROOM_CALL(HitObjCreate, &HitSysSat, wall, length, nullptr, nullptr, kMeshEntry))
    RoomFault("collision block %d", kBlockWall);
  const uint8_t* enemyWall = RoomDataBlock(kBlockEnemyWall, &length);
  if (!enemyWall || !ROOM_CALL(HitObjCreate, &HitSysEat, enemyWall, length, nullptr, nullptr, kMeshEntry))
    RoomFault("collision block %d", kBlockEnemyWall);
  RoomStart(Wave);
  EvtTaskEnd();
}

void Area0Ambush(uint32_t) {
  RoomAreaSet(kAreaMessage, Area2Message);
  AreaDropTableClear();
  ActorBindEnemyEx(&g_work->enemy100, kEntry100, -1, 1);
  ActorBindEnemyEx(&g_work->enemy102, kEntry102, -1, 1);
  if (ActorIsLive(&g_work->enemy102)) ActorSetFlags(&g_work->enemy102, EM_FLAG_BUILT_2, 0);
  // Only entry 100 is required; entry 102 may be absent. Leaving here keeps the ambush flag off,
  // so the next R200Init sets up area 0 again.
  if (!ActorIsLive(&g_work->enemy100)) return EvtTaskEnd();
  ActorSetPauseRun(&g_work->enemy100, 1);
  ActorSetPauseRun(&g_work->enemy102, 1);
  RoomFlagOn(kFlagAmbush);
  SceEventLock(1);
  RoomCamera(2);
  ActorSetStatus(&g_work->enemy100, 1);
  RoomSkipArm(AmbushEnd, -1);
  g_work->sceneEffectGroup = 0;
  g_work->sceneEffectGroup = RoomEffectGroup();
  EvtWait(10);
  // The actor is looked up through its handle again after the wait, since it may have gone in the
  // meantime and the part point needs a live object.
  if (ModelObject* unit = ActorGet(&g_work->enemy100)) {
    const Vec4 at = RoomPartPoint(unit, 1);
    RoomSound(5, &at, unit);
  }
  EvtWait(10);
  RoomGlobalOn(kGlobalEffect32);
  Effect32();
  RoomEffect(ActorGet(&g_work->enemy100), 1, 1, 1, g_work->sceneEffectGroup);
  EvtWait(70);
  ModelObject* unit = ActorGet(&g_work->enemy100);
  RoomEffect(unit, 1, 34, 1, 0, unit);
  RoomCameraWait();
  // Disarmed before the direct call, because AmbushEnd goes on waiting for a long time and a skip
  // then would run the same ending, with its walls and its wave, twice.
  RoomSkipDisarm();
  AmbushEnd(0);
}

// ---- The wave ---------------------------------------------------------------------------------------

// Whether the player faces back this frame (yaw in [0, 3.14], both ends in).
bool FacingBack() {
  // Without a player the yaw is taken as -1, which lies below the range and therefore counts as
  // not facing back.
  const float yaw = g_PlayerUnit ? g_PlayerUnit->rotation.y : -1.0f;
  return yaw >= kYawBackLow && yaw <= kYawBackHigh;
}

void Wave(uint32_t) {
  for (int count = 0;;) {
    if (!AreaIsTouched(kAreaBack) && FacingBack()) {
      // The test is greater-than after the increment, so the 16th frame in a row ends the wait.
      // Touching area 3 or turning away for a single frame starts the count again from 0.
      if (++count > kTurnFrames) break;
    } else {
      count = 0;
    }
    // Tested on every pass whatever the count, so reaching area 11 starts the wave at once.
    if (AreaIsTouched(kAreaAhead)) break;
    EvtWait(1);
  }
  RoomSound(3);
  for (int entry = kWaveFirst; entry <= kWaveLast; ++entry) {
    const EnemyBase* made = ActorFindEnemy(entry, kWaveList, 1, 1, 1);
    RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  }
  // The music lasts until no enemy in the given range is counted or the chapter-end flag comes on.
  // If no entry was made and no other such enemy is left, it is stopped again without a wait.
  BgmRoomPlay(1, 3, 1);
  while (SceCountEnemies(kEnemyFirst, kEnemyLast) && !RoomFlagIs(kFlagChapterEnd)) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  EvtTaskEnd();
}

// ---- The chapter end ------------------------------------------------------------------------------------

constexpr ShopItemRow I(int16_t id) { return {id, 1, {}}; }
// The four numbers are the levels in the order of the row, so U(35, 4, 3, 3, 4) gives weapon 35
// the levels 4, 3, 3 and 4.
constexpr ShopUpgradeRow U(int16_t weapon, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {weapon, {a, b, c, d}, {}};
}
// Every weapon listed here also has a row in kItems, so keep the two tables in step. The
// SHOP_EMPTY row closes the table, which is passed without a count.
const ShopUpgradeRow kUpgrades[] = {U(35, 4, 3, 3, 4),  U(37, 3, 2, 2, 3), U(39, 2, 2, 2, 2), U(41, 2, 1, 1, 2),
                                    U(44, 4, 1, 3, 4),  U(46, 4, 1, 3, 4), U(47, 2, 1, 2, 2), U(48, 4, 1, 2, 3),
                                    U(148, 2, 1, 1, 1), U(54, 1, 1, 1, 2), {SHOP_EMPTY, {}, {}}};
const ShopItemRow kItems[] = {I(5),  I(84), I(126), I(39), I(41), I(47), I(54), I(148), I(69), I(170),
                              I(33), I(35), I(37),  I(44), I(46), I(48), I(66), I(67),  I(68), {SHOP_EMPTY, 0, {}}};

void Area4ChapterEnd(uint32_t) {
  // Set first because it has two readers: a Wave still running leaves its loop, and R200Init takes
  // the finished branch on later visits.
  RoomFlagOn(kFlagChapterEnd);
  ROOM_CALL(BgmRoomStop, 3);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  // The characters are released and two frames pass before the modules requested in R200Init are
  // freed; keep this order, so that the release is over by then.
  g_EnemyPool.ReleaseAllButPlayer();
  EvtWait(2);
  ReadModuleFreeAll();
  RoomPlayScene("event/evd/r200s00.evd", EVT_PLAY_FADE_IN | EVT_PLAY_HOLD_AT_END);
  SceEventUnlock(0);
  RoomProgressOn(kProgressChapterScene);
  AreaDropTableClear();
  ShopStockRaiseLevels(&g_ShopStock, kUpgrades, SHOP_ADD_ROOM);
  ShopStockAddItems(&g_ShopStock, kItems, SHOP_ADD_ROOM);
  RoomTrace("SceChapterEnd %d %d", kChapter, kDoorArea);
  SceChapterEnd(kChapter, kDoorArea);
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 20 && e->frame == 2) {
    ROOM_CALL(BgmRoomStop, 3);
  } else if (e->phase == EVT_PHASE_END) {
    // After the scene the partner is put on the player's own position and rotation, which needs
    // both units to exist.
    if (g_PartnerUnit && g_PlayerUnit) {
      ModelSetPos(g_PartnerUnit, &g_PlayerUnit->position);
      ModelSetRot(g_PartnerUnit, &g_PlayerUnit->rotation);
    }
    ROOM_CALL(BgmRoomStop, 3);
  }
}

// ---- Set object 54 ----------------------------------------------------------------------------------

void Obj54Swing(uint32_t) {
  ModelPart* part = RoomSetObjPart(54);
  if (!part) return RoomFault("no set object %d", 54);
  RoomSound(91);
  for (int i = 0; i < 30; ++i) {
    // The part is fetched anew each frame, since the set object may disappear during the wait; the
    // swing then just stops.
    if (!(part = RoomSetObjPart(54))) return;
    part->rotation.x += kObj54Step;
    EvtWait(1);
  }
}

// Sets the final angle without sound or steps, for the case where the object is to stand open
// already.
void Obj54Open(uint32_t) {
  if (ModelPart* part = RoomSetObjPart(54))
    part->rotation.x = kObj54Open;
  else
    RoomFault("no set object %d", 54);
  EvtTaskEnd();
}

// Set objects 8 and 9 turned open about x, -50 and +50 degrees.
void LeavesOpen() {
  if (ModelPart* a = RoomSetObjPart(8)) a->rotation.x = kDegree * -50.0f;
  if (ModelPart* b = RoomSetObjPart(9)) b->rotation.x = kDegree * 50.0f;
}

// The kill of set number 0 (lists 2 and 3) or 29 (list 4) keeps the entry of the list in force out.
void KilledEntries() {
  // A kill under any of these lists counts, whichever is in force now: entry 0 killed under list 2
  // also keeps entry 29 out once list 4 applies. Under list 1 nothing is changed.
  if (!EmSetIsKilled(0, 2) && !EmSetIsKilled(0, 3) && !EmSetIsKilled(29, 4)) return;
  const int list = g_SystemWork->game.enemySetList;
  if (list == 2 || list == 3) EmSetEntrySetFlag(0, 0);
  else if (list == 4) EmSetEntrySetFlag(29, 0);
}

}  // namespace

void R200Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagIntro)) RoomStart(Intro);
  // Once the chapter end has run, the leaves stand open and neither the scene nor its modules are
  // loaded. Before that the scene is loaded on entry, ahead of the area that plays it.
  if (RoomFlagIs(kFlagChapterEnd)) {
    LeavesOpen();
  } else {
    RoomAreaSet(kAreaChapter, Area4ChapterEnd);
    EvtLoad("event/evd/r200s00.evd", 0, nullptr, nullptr, 0, 0);
    for (uint8_t module : {kModulePartner, kModule18, kModule3b}) ROOM_CALL(ReadModuleGet, module, nullptr, 0);
    if (!RoomFlagIs(kFlagAmbush)) {
      RoomAreaSet(kAreaAmbush, Area0Ambush);
      // Stays off until AmbushEnd enables it after entry 100 is gone. With the ambush flag already
      // on, this step is passed over.
      AreaEnable(kAreaItem138, 0);
    }
  }
  EvtRegisterFunc("evt_r200s00_func", Scene00);
  SceAreaOneShot(kAreaObj54, kItemArea132, kFlagObj54, 6, Obj54Swing, Obj54Open, 0, 0);
  g_work->ambientEffectGroup = RoomEffectGroup();
  RoomEffect(nullptr, 1, 2, 1, g_work->ambientEffectGroup);
  // Comes last but does not depend on the branch above, so the killed entries are kept out both
  // before and after the chapter end.
  KilledEntries();
}

void R200Frame() {}
