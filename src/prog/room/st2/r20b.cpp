// Room 0x20b, a chapter's last room: area 2 plays the scene r20bs00 and chapter 7's end; five
// containers, the double door of instances 3 and 8 and the barred doors 6 and 7; a group of set objects
// shown only while the player stands above 100. With the game variant, the camera intro, call 15, item
// 122's lift of set object 143 and the spawner that brings the room's entries in as the trigger flags
// rise (none of it while the partner is along); without it, room flag 1 is forced, containers and the
// item boxes 9, 10, 14 and 15 go.
#include "prog/effect/area/eff_area.h"
#include "prog/effect/fade/fade.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_door.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t {
  kFlagScene = 0, kFlagLift = 1, kFlagCall = 17, kFlagIntro = 21,
  // The step numbers follow the order of the tests in SpawnerFrame, not the flag values. A new
  // flag must also keep clear of 13 to 16 and 19, which kRows in R20bInit uses.
  kFlagStep1 = 2, kFlagStep2 = 3, kFlagStep5 = 4, kFlagStep8 = 5, kFlagStep7 = 6, kFlagStep9 = 7,
  kFlagStep13 = 8, kFlagStep4 = 9, kFlagStep12 = 10, kFlagStep6 = 11, kFlagStep11 = 12, kFlagStep10 = 20,
};
// Game flags: the group hidden, the spawner's triggers, the group held hidden.
enum : uint32_t {
  // kTrig65 to kTrig73 count up from 64 by position, so an entry put between them would shift the
  // ones behind it; 74 is left out, which is why kTrig75 has its own value.
  kGlobalHidden = 0, kTrig64 = 64, kTrig65, kTrig66, kTrig67, kTrig68, kTrig69, kTrig70, kTrig71, kTrig72, kTrig73,
  kTrig75 = 75, kGlobalHoldHidden = 76,
};
enum : uint32_t { kLock55 = 55, kStatPartnerAlong = 101 };
enum : int { kDoorLeafA = 3, kDoorLeafB = 8, kDoorBar6 = 6, kDoorBar7 = 7, kBlockBarModel = 27, kBlockBarTexture = 28 };
enum : int { kItemLift = 122, kItemAlt1 = 58, kItemAlt2 = 105, kItemAreaLift = 140, kObjLift = 143, kChapter = 7 };
enum : uint32_t { kCall15 = 15, kEffectGroups = 0x800 };
enum : uint8_t { kVolumeHidden = 0x20, kVolumeSolid = 0x10 };
constexpr float kGroupHeight = 100.0f;
constexpr int kActors = 18;
constexpr int kSpawn24Frames = 150;

struct R20bWork {
  // Indexed by slot, not by enemy entry: slot 0 gets entry 17, slot 8 entry 23. Actor does no
  // range check, so a slot must stay within 0 to 17.
  ActorHandle actors[kActors];
  int32_t spawnTimer;
  // The intro's music for IntroSkip to stop, or -1 for none.
  int32_t bgmChannel;
  uint32_t liftSound;
};
R20bWork* g_work = nullptr;

ActorHandle* Actor(int n) { return &g_work->actors[n]; }
// Binding does not bring the enemy in by itself; Wake sets the status separately. Step 1 relies on
// this when it binds slots 2, 3 and 4 but wakes only slot 0.
void Bind(int n, int entry) { ActorBindEnemy(Actor(n), entry, -1, 0, 1, 1); }
void Wake(int n) { ActorSetStatus(Actor(n), 1); }
// Actors active right now. The spawner calls this anew for each step that has a limit, so steps
// later in a pass work with a fresh count.
int CountActive() {
  int n = 0;
  for (ActorHandle& h : g_work->actors) n += ActorIsActive(&h) ? 1 : 0;
  return n;
}
EnemyBase* Door(int instance) {
  EnemyBase* door = nullptr;
  return EtcGetDoor(instance, &door) ? door : nullptr;
}

// ---- The group above 100 ------------------------------------------------------------------------------

constexpr uint8_t kGroup[] = {51,  52,  70,  75,  80,  84,  85,  86,  89,  90,  92,  93,  94,  95,  96,  99,  100,
                              101, 102, 104, 105, 106, 109, 110, 111, 112, 113, 114, 118, 119, 120, 121, 122, 123,
                              124, 125, 126, 128, 129, 130, 145, 146, 147, 156, 157, 158, 159, 160};
// Callers must keep kGlobalHidden in line with what they show, because R20bFrame acts only when
// that flag and the player's height disagree. Objects 158 and 159 also belong to container 141,
// which therefore comes and goes with the group.
void ShowGroup(bool on) {
  RoomTrace("Group %s", on ? "shown" : "hidden");
  for (uint8_t n : kGroup) RoomSetObjShow(n, on);
}

// ---- Containers and the scene ---------------------------------------------------------------------------

struct Container {
  // The key for ContainerOf. The rows in R20bInit pass the same number as the handlers' argument,
  // so both tables must list the same item areas.
  uint32_t itemArea;
  // second is -1 for a container with one set object; 141 is the one with two, 158 and 159.
  int kind, sound, first, second;
};
constexpr Container kContainers[] = {
    {134, 3, 91, 135, -1}, {137, 3, 91, 136, -1}, {132, 6, 91, 137, -1}, {135, 3, 91, 138, -1}, {141, 23, 25, 158, 159}};
const Container* ContainerOf(uint32_t itemArea) {
  for (const Container& c : kContainers)
    if (c.itemArea == itemArea) return &c;
  return nullptr;
}
// Item area 141 gives SceDoorAnimate(23, 0, 25, 158, 159, -1); an area outside the table animates
// nothing.
void ContainerOpen(uint32_t itemArea) {
  if (const Container* c = ContainerOf(itemArea)) SceDoorAnimate(c->kind, 0, c->sound, c->first, c->second, -1);
}
void ContainerOpened(uint32_t itemArea) {
  if (const Container* c = ContainerOf(itemArea)) SceDoorAnimate(c->kind, 1, -1, c->first, c->second, -1);
  EvtTaskEnd();
}

// The room as the scene leaves it. R20bInit uses it too when the scene has already played, so a
// change here covers both cases.
void SceneEndState() {
  RoomSetObjShow(81, false);
  RoomSetObjsShow({82, 83}, true);
  AreaEnable(27, 0);
}
void SceneFunc(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) SceneEndState();
}

void Area2Scene(uint32_t) {
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  // Set before the first wait, so a second start of this task ends at the test above.
  RoomFlagOn(kFlagScene);
  AreaEnable(2, 0);
  ROOM_CALL(SceRemoveEnemies, 0x22, 0x22);
  EvtWait(1);
  RoomPlayScene("event/evd/r20bs00.evd", 0);
  EvtPlacePlayer(32128.6f, 3999.99f, 1743.32f, -2.86485f);
  RoomTrace("SceChapterEnd %d %d", kChapter, -1);
  SceChapterEnd(kChapter, -1);
  EvtTaskEnd();
}

// ---- Item 122 and the lift --------------------------------------------------------------------------------

void Area4Message(uint32_t) {
  if (RoomFlagIs(kFlagLift)) return EvtTaskEnd();
  SceMessageEx(1, 4, 2, AREA_MESSAGE_KEEP_CAMERA);
  // Item 122 alone is enough, or 58 and 105 together; with only one of those two the message is
  // all that happens. The message keeps its camera, so that branch has to hand it back.
  if (ItemCount(kItemLift) > 0 || (ItemCount(kItemAlt1) > 0 && ItemCount(kItemAlt2) > 0))
    St2ItemScreen();
  else
    CamReturnToArea(0);
  EvtTaskEnd();
}

// Runs as the skip handler and as the normal end of LiftScene. A skip can come in the middle of
// the rise, so the sound is stopped and both the set object and its pickup are removed here,
// wherever they had got to.
void LiftEnd(uint32_t) {
  RoomSoundStop(&g_work->liftSound);
  AreaEnable(5, 0);
  RoomSetObjShow(kObjLift, false);
  AreaEnable(kItemAreaLift, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void LiftScene(uint32_t) {
  // Started on entering the room, this task idles until item 122 is used, then plays the lift.
  // Area4Message only opens the item screen; the two meet through ItemTakeUsed.
  if (RoomFlagIs(kFlagLift)) return EvtTaskEnd();
  while (!ItemTakeUsed(kItemLift)) EvtWait(1);
  SceEventLock(1);
  RoomDoorUnlockOn(kLock55);
  // The lock and the flag are set before the skip is armed, so skipping cannot lose the result.
  RoomFlagOn(kFlagLift);
  RoomAreasEnable({4, 25}, 0);
  AreaEnable(kItemAreaLift, 1);
  RoomSound(0);
  RoomCamera(4);
  RoomMessage(2, SCE_STYLE_CAMERA);
  SceWaitMessage();
  RoomSkipArm(LiftEnd, -1);
  RoomCamera(5);
  ModelObject* lift = RoomSetObjMoved(kObjLift);
  ModelObject* pickup = AreaGetItemUnit(kItemAreaLift);
  if (lift && pickup) {
    g_work->liftSound = RoomSound(1);
    for (int i = 0; i < 60; ++i) {
      // y runs from 4000 to about 7933 in 60 frames. The old height is read before the move and
      // the pickup gets the difference, about 66.67 per frame, so it keeps its own offset from the
      // lift even if the first step is a jump.
      const float before = lift->position.y, y = 4000.0f + static_cast<float>(i) * 66.666664f;
      RoomSetObjSetY(kObjLift, y);
      pickup->position.y += y - before;
      EvtWait(1);
    }
  }
  EvtWait(30);
  g_work->liftSound = 0;  // a one-shot sound: it ends by itself
  // Disarmed first so that LiftEnd runs once.
  RoomSkipDisarm();
  LiftEnd(0);
}

// ---- The intro and the call -------------------------------------------------------------------

void IntroSkip(uint32_t) {
  // The first fade ends on 0xff000000 and the one below starts from it, so the music stop falls
  // between the two.
  FadeSet(0, 0, 0xff000000u, 0, 0.0f, 0);
  if (g_work->bgmChannel != -1) {
    EvtBgmStop(g_work->bgmChannel);
    g_work->bgmChannel = -1;
  }
  FadeSet(0, 0xff000000u, 0, 10, 0.0f, FADE_MODE_END_OFF);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Plays once per room flag. A full run leaves the music on; only IntroSkip stops it, through the
// channel kept in the work block.
void CameraIntro(uint32_t) {
  if (RoomFlagIs(kFlagIntro)) return EvtTaskEnd();
  RoomFlagOn(kFlagIntro);
  SceEventLock(1);
  RoomSkipArm(IntroSkip, -1);
  g_work->bgmChannel = ROOM_CALL(BgmPlay, 0, 21, BGM_RESUME, 0, 0);
  RoomCamera(1);
  RoomCameraWait();
  RoomSkipDisarm();
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area22Call(uint32_t) {
  AreaEnable(22, 0);
  RoomFlagOn(kFlagCall);
  ROOM_CALL(SsCommCall, kCall15, 0, 34050.0f, 4000.0f, -7340.0f, 2.45f);
  EvtTaskEnd();
}

// ---- The spawner --------------------------------------------------------------------------------------

// A step guarded by its room flag: runs (and sets it) once while the flag is clear.
bool Step(uint32_t flag, bool trigger) {
  // The flag goes up inside the test. Where a caller adds a further condition after Step, as steps
  // 4 and 6 do, a trigger that comes while that condition fails still uses the step up.
  if (RoomFlagIs(flag) || !trigger) return false;
  RoomFlagOn(flag);
  return true;
}
bool Trig(uint32_t n) { return FlagArrayTest(n) != 0; }
// The active test comes first, so an actor that is not active never counts as wounded, whatever
// its health reads.
bool Wounded(int n) { return ActorIsActive(Actor(n)) && ActorGetHp(Actor(n)) < ActorGetMaxHp(Actor(n)); }
void Burst(int instance, const Vec4& from) {
  if (EnemyBase* door = Door(instance)) {
    RoomTrace("EmDoorOpenFrom %d", instance);
    EmDoorOpenFrom(door, &from, 0, 0, 1);
  }
}

// One pass over the steps. Each fires at most once, guarded by its room flag, and several can fire
// in the same pass. The limits of 3 or 4 active actors hold a step back without losing it: it is
// tested again on the next pass.
void SpawnerFrame() {
  if (Step(kFlagStep1, Trig(kTrig64))) {
    Bind(0, 17);
    Wake(0);
    // These three are bound but not woken here; steps 2 and 5 bind them again and wake them, so
    // those steps also work if step 1 never ran.
    Bind(4, 6);
    Bind(2, 4);
    Bind(3, 5);
  }
  if (Step(kFlagStep2, Trig(kTrig65) || Trig(kTrig66))) {
    Bind(2, 4);
    Bind(3, 5);
    Wake(2);
    Wake(3);
  }
  const bool wounded = Wounded(2) || Wounded(3);
  // Door 6 bursts on the trigger or as soon as actor 2 or 3 is hurt, provided one of them is
  // active at that moment.
  if (Step(kFlagStep4, Trig(kTrig73) || wounded) && (ActorIsActive(Actor(2)) || ActorIsActive(Actor(3))))
    Burst(kDoorBar6, Vec4{17000.0f, 87.0f, -3600.0f, 1.0f});
  if (Step(kFlagStep5, Trig(kTrig67) || Trig(kTrig68))) {
    Bind(4, 6);
    Wake(4);
  }
  if (Step(kFlagStep6, Trig(kTrig75)) && ActorIsActive(Actor(4))) Burst(kDoorBar7, Vec4{-1100.0f, 0.0f, -39000.0f, 1.0f});
  if (Step(kFlagStep7, CountActive() <= 4 && Trig(kTrig70))) {
    Bind(8, 23);
    Wake(8);
  }
  if (Step(kFlagStep8, CountActive() <= 3 && Trig(kTrig69))) {
    // Three equal chances: 1 and 4 bind slot 6, 2 and 5 slot 7, 0 and 3 slot 5. The loop after it
    // addresses all three slots and does not track which one was drawn.
    const uint32_t r = MathRand() % 6;
    if (r == 1 || r == 4) Bind(6, 21);
    else if (r == 2 || r == 5) Bind(7, 22);
    else Bind(5, 20);
    for (int n : {5, 6, 7}) Wake(n);
  }
  const bool taken129 = AreaIsItemTaken(129) != 0;
  if (Step(kFlagStep9, taken129 && Trig(kTrig71) && CountActive() <= 4)) {
    Bind(9, 26);
    Bind(10, 27);
    Wake(9);
    Wake(10);
  }
  // Same condition as step 9 but with a fresh count. With 3 active, step 9 adds 2, and once those
  // count as active this step waits until one has gone.
  if (Step(kFlagStep10, taken129 && Trig(kTrig71) && CountActive() <= 4)) {
    // Leaves one of three slots out: 0 binds 17 and 11, 1 binds 17 and 12, 2 binds 11 and 12.
    const uint32_t r = MathRand() % 3;
    if (r != 2) Bind(17, 28);
    if (r != 1) Bind(11, 13);
    if (r != 0) Bind(12, 14);
    Wake(11);
    Wake(12);
  }
  const bool taken134 = AreaIsItemTaken(134) != 0;
  if (Step(kFlagStep11, CountActive() <= 4 && taken134)) {
    Bind(16, 25);
    Wake(16);
  }
  // Written out because of the timer. The increment stands last, so it counts only passes with
  // item 134 taken and at most 4 active; a fuller room pauses it without resetting it. The step
  // fires on the 151st counted pass.
  if (!RoomFlagIs(kFlagStep12) && CountActive() <= 4 && taken134 && ++g_work->spawnTimer > kSpawn24Frames) {
    RoomFlagOn(kFlagStep12);
    Bind(15, 24);
    Wake(15);
  }
  const auto burst = [](int instance) {
    EnemyBase* door = Door(instance);
    return door && EmDoorGetState(door) == EM_DOOR_GONE;  // destroyed or already opening
  };
  if (Step(kFlagStep13, CountActive() <= 3 && (burst(kDoorBar6) || burst(kDoorBar7)) && Trig(kTrig72))) {
    // An even chance between entry 11 in slot 14 and entry 10 in slot 13.
    if (MathRand() & 1) Bind(14, 11);
    else Bind(13, 10);
    Wake(13);
    Wake(14);
  }
}

void Spawner(uint32_t) {
  EvtWait(1);
  // On a later visit the room flags keep steps 2 and 5 from firing again, so their actors are
  // brought back here. The other steps are not repeated.
  if (RoomFlagIs(kFlagStep2)) {
    Bind(2, 4);
    Bind(3, 5);
    Wake(2);
    Wake(3);
  }
  if (RoomFlagIs(kFlagStep5)) {
    Bind(4, 6);
    Wake(4);
  }
  for (;;) {
    SpawnerFrame();
    EvtWait(1);
  }
}

}  // namespace

void R20bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  const bool variant = g_SystemWork->game.normalDifficulty != 0;
  const bool partnerAlong = StatFlagTest(kStatPartnerAlong) != 0;
  if (!variant) {
    // Must come before the kFlagLift test further down: it sends that test into the finished
    // branch, so neither Area4Message nor LiftScene is set up.
    RoomFlagOn(kFlagLift);
    RoomSetObjsShow({134, 135, 136, 137, 138}, false);
    RoomAreasEnable({128, 129, 130, 136}, 0);
    for (int instance : {9, 10, 14, 15}) {
      EnemyBase* box = nullptr;
      if (EtcGetItemBox(instance, &box)) {
        RoomTrace("ItemBoxRelease %d", instance);
        g_EnemyPool.Release(box);
      }
    }
  } else {
    AreaEnable(28, 0);
    RoomSetObjShow(166, false);
  }
  // Both event names share one handler, so whichever of them ends leaves the same state.
  EvtRegisterFunc("evt_r20bs00_func", SceneFunc);
  EvtRegisterFunc("evt_r20bs99_func", SceneFunc);
  // The flag and the group are reset together, which gives R20bFrame a matching start; it hides
  // the group again if the player is not above the limit.
  RoomGlobalOff(kGlobalHidden);
  ShowGroup(true);
  if (EnemyBase* a = Door(kDoorLeafA))
    if (EnemyBase* b = Door(kDoorLeafB)) EmDoorLinkPair(a, b);
  if (RoomFlagIs(kFlagScene)) {
    SceneEndState();
  } else {
    RoomAreaSet(2, Area2Scene);
    RoomSetObjShow(81, true);
    RoomSetObjsShow({82, 83}, false);
  }
  // Asks for the module of entry 17's type, the entry that step 1 of the spawner binds first.
  if (!partnerAlong) ROOM_CALL(ReadModuleGet, EmSetEntryGetType(17), nullptr, 0);
  St2DoorBar(kDoorBar6, kBlockBarModel, kBlockBarTexture);
  St2DoorBar(kDoorBar7, kBlockBarModel, kBlockBarTexture);
  // The item area is turned on only to reach its unit and off again below; LiftScene turns it on
  // for good.
  AreaEnable(kItemAreaLift, 1);
  if (ModelObject* pickup = AreaGetItemUnit(kItemAreaLift)) {
    // Clears 0x20 and sets 0x10, leaving the other bits alone: 0x21 becomes 0x11.
    pickup->volume.flags = static_cast<uint8_t>((pickup->volume.flags & ~kVolumeHidden) | kVolumeSolid);
    RoomPauseRun(pickup, 1);
  }
  AreaEnable(kItemAreaLift, 0);
  if (RoomFlagIs(kFlagLift)) {
    AreaEnable(5, 0);
    RoomSetObjShow(kObjLift, false);
  } else {
    RoomAreaSet(4, Area4Message);
    RoomStart(LiftScene);
  }
  struct Row {
    int area, itemArea;
    uint32_t flag;
    int camera;
  };
  static constexpr Row kRows[] = {{18, 134, 13, 6}, {19, 137, 14, 9}, {20, 132, 15, 8}, {21, 135, 16, 7}, {24, 141, 19, 11}};
  for (const Row& r : kRows)
    SceAreaOneShot(r.area, r.itemArea, r.flag, r.camera, ContainerOpen, ContainerOpened,
                   static_cast<uint32_t>(r.itemArea), 0);
  if (variant) {
    if (!RoomFlagIs(kFlagCall)) RoomAreaSet(22, Area22Call);
    if (!RoomFlagIs(kFlagIntro)) RoomStart(CameraIntro);
    // The call and the intro depend on the variant alone; the spawner and the battle music also
    // need the partner not to be along.
    if (!partnerAlong) {
      g_work->spawnTimer = 0;
      RoomStart(Spawner);
      RoomStart(St2BattleMusic);
    }
  }
  RoomSetObjShow(161, false);
  EffAreaForceGroups(kEffectGroups);
  g_work->bgmChannel = -1;
  // Entry 2 of list 3 and entry 16 of list 4 are treated as one enemy. If either was killed, the
  // one in the current list is marked, so a kill under list 3 also counts under list 4.
  if (EmSetIsKilled(2, 3) || EmSetIsKilled(16, 4)) {
    const int list = g_SystemWork->game.enemySetList;
    if (list == 3) EmSetEntrySetFlag(2, 0);
    if (list == 4) EmSetEntrySetFlag(16, 0);
  }
}

void R20bFrame() {
  if (!g_work) return;
  const ModelObject* player = g_PlayerUnit;
  // Exactly 100 counts as low, and so does having no player; the hold flag forces low at any
  // height.
  const bool high = !FlagArrayTest(kGlobalHoldHidden) && player && player->position.y > kGroupHeight;
  if (high) {
    // The group is touched only when the state changes, not on each frame.
    if (FlagArrayTest(kGlobalHidden)) {
      RoomGlobalOff(kGlobalHidden);
      ShowGroup(true);
    }
  } else if (!FlagArrayTest(kGlobalHidden)) {
    RoomGlobalOn(kGlobalHidden);
    ShowGroup(false);
  }
}
