// Room 0x104: the arrival scene r104s00 holds a quick-time prompt whose outcome picks r104s01 (answered)
// or r104s02 (missed). After it six placed enemies patrol between two points and, once area 14 has
// brought the reinforcement (room flag 15), groups of three come in from the part of the room away
// from the player. r104s20 (area 18) ends in the shop and binds entry 94, shown while global flag 64
// holds; r104s10 (area 17) plays once; five one-time areas swing or tilt set objects open.
#include "prog/effect/fade/fade.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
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
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr uint16_t kRoom = 0x104;
// Room flags.
enum : uint32_t {
  // Room flags 2 to 13 and 24 to 27 are taken by kGroups, so a new flag here must keep clear of
  // them.
  kFlagEntered = 1,
  kFlagArea10Shown = 14,
  kFlagReinforced = 15,
  kFlagScene10 = 21,
  kFlagScene20 = 22,
  kFlagDoorUsed = 23,
  kFlagSpecialA = 29,
  kFlagSpecialB = 30,
};
enum : uint32_t { kGlobalAnswered = 0, kGlobalPromptSide = 5, kGlobalPromptSeen = 8, kGlobalShow94 = 64 };
enum : uint32_t { kProgressScene10 = 49, kLockArea0 = 9 };
enum : uint32_t { kStatusRoom = 83, kStatusCamera = 35, kStatusScene = 115, kSysFlagNoIntro = 25 };
constexpr uint32_t kGameFlagPrompt = 0x80000000u >> 23;
enum : uint8_t { kModule13 = 0x13 };
enum : uint16_t { kItemKey = 166, kItemHalfA = 164, kItemHalfB = 165 };
constexpr int kGroupLimit = 7;
constexpr float kDegree = 0.017453292f;

// flagA to flagC and flagDone are room flags, while global indexes the global flag array.
// GroupStep sets global when it binds the three entries and flagDone once the group is finished.
struct Group {
  int entries[3];
  uint32_t flagA, flagB, flagC, global, flagDone;
};
// The row's index is the group number used by kOrder and g_work->groups. WaveTask repeats row 1's
// flags 5, 6 and 7 by number and MusicTask repeats 24 to 27, so a change here must be made there
// too.
constexpr Group kGroups[4] = {{{217, 218, 219}, 2, 3, 4, 1, 24},
                              {{220, 221, 222}, 5, 6, 7, 2, 25},
                              {{223, 224, 225}, 8, 9, 10, 3, 26},
                              {{226, 227, 228}, 11, 12, 13, 4, 27}};
struct PatrolRow {
  int entry;
  Vec4 point;
  int mode;  // at the reinforcement: 0 goes on, 1 released, 2 called back
};
const PatrolRow kPatrols[6] = {{240, {16350.0f, 70.0f, -4050.0f, 1.0f}, 0},  {241, {31430.0f, 6740.0f, -16170.0f, 1.0f}, 2},
                               {243, {28880.0f, 7900.0f, -29940.0f, 1.0f}, 1}, {244, {4690.0f, -1950.0f, -4430.0f, 1.0f}, 0},
                               {246, {11080.0f, -90.0f, -18990.0f, 1.0f}, 1},  {247, {24710.0f, 3570.0f, -27760.0f, 1.0f}, 2}};

struct GroupState {
  // 0 is not bound yet, 1 is bound, 2 is finished; GroupStep raises it and WaveTask can force
  // group 1 straight to 2.
  int count;
  ActorHandle handles[3];
};
struct Patrol {
  ActorHandle handle;
  bool active;
  int current;
  Vec4 points[2];
  int mode;
};
// The room's work block: the enemy counter, the groups, stream 21's channel, the doors, entry 94's
// handle and the music task.
struct R104Work {
  int32_t counter;
  GroupState groups[4];
  int32_t stream;
  RoomUnitRef doors[2];
  ActorHandle entry94;
  // Slot of the running music task, null when there is none to kill. MusicTask clears it before it
  // ends, so Area18Event cannot kill a slot whose task is already over.
  EventTaskSlot* music;
};
R104Work* g_work = nullptr;

EnemyBase* Door(int i) { return RoomUnit<EnemyBase>(g_work->doors[i]); }
int LiveCommon() { return SceCountEnemies(0x10, 0x20); }

// The room's entries come in untagged.
void BringIn(int entry) { St1BringIn(entry, 0); }

// ---- The patrols and the groups ----------------------------------------------------------------------

void PatrolStart(Patrol& p, const PatrolRow& row) {
  p = Patrol{};
  ActorBindEnemyEx(&p.handle, row.entry, -1, 0);
  // With no live actor behind the handle, active stays false and PatrolTask passes over this
  // patrol for good.
  if (!ActorIsLive(&p.handle)) return;
  p.active = true;
  p.points[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  ActorGetPos(&p.handle, &p.points[0]);
  p.points[1] = row.point;
  p.current = 1;
  p.mode = row.mode;
  ActorCallOp16(&p.handle, &p.points[1], 6);
}

// The reinforcement is tested before the patrol itself: modes 1 and 2 hand the enemy over and drop
// the patrol, while mode 0 falls through and keeps walking.
void PatrolStep(Patrol& p) {
  if (RoomFlagIs(kFlagReinforced)) {
    if (p.mode == 1) {
      ROOM_CALL(ActorRelease, &p.handle);
      p.active = false;
      return;
    }
    if (p.mode == 2) {
      ROOM_CALL(ActorCallOp12, &p.handle);
      p.active = false;
      return;
    }
  }
  if (!ActorIsLive(&p.handle) || ActorTestOp(&p.handle) == 1) {
    p.active = false;
    return;
  }
  if (ActorGetAction(&p.handle) == 0) {
    // The xor flips the goal between 1 and 0, so an enemy back at action 0 is sent to where it
    // stood when bound, then out to the row's point again.
    p.current ^= 1;
    ActorCallOp16(&p.handle, &p.points[p.current], 6);
  }
}

void PatrolTask(uint32_t) {
  EvtWait(1);
  Patrol patrols[6];
  for (int i = 0; i < 6; ++i) PatrolStart(patrols[i], kPatrols[i]);
  for (;; EvtWait(1))
    for (Patrol& p : patrols)
      if (p.active) PatrolStep(p);
}

// Whether group g advances this frame.
bool GroupStep(int g) {
  // A fresh group needs three successful stages. The first call binds the entries, sets the global
  // flag and makes count 1; a later one makes count 2 once ActorCallOp18 gives 1 for all three
  // handles; the next sets flagDone. False lets GroupPick try its other group.
  const Group& row = kGroups[g];
  GroupState& s = g_work->groups[g];
  if (s.count > 1) {
    RoomFlagOn(row.flagDone);
    return false;
  }
  if (RoomFlagIs(row.flagDone)) return false;
  if (FlagArrayTest(row.global)) {
    for (const ActorHandle& h : s.handles)
      if (ActorCallOp18(&h) != 1) return false;
    for (const ActorHandle& h : s.handles) ActorChainCall(0, &h);
    ++s.count;
    RoomTrace("Group %d on", g);
    return true;
  }
  for (int k = 0; k < 3; ++k) {
    RoomTrace("ActorBindEnemy %d", row.entries[k]);
    ActorBindEnemy(&s.handles[k], row.entries[k], -1, 0, 0, 1);
  }
  RoomGlobalOn(row.global);
  s.count = 1;
  RoomTrace("Group %d bound", g);
  return true;
}

// The groups tried for the player's part of the room: the far ones first.
void GroupPick(int part) {
  // The row is PlayerPart's result and must be 0 to 3. In part 0 group 2 is tried, then 3; in part
  // 3 group 1, then 0. The second is tried only when the first did not advance, so at most one
  // group moves on per call.
  static constexpr int kOrder[4][2] = {{2, 3}, {3, 2}, {0, 1}, {1, 0}};
  if (!GroupStep(kOrder[part][0])) GroupStep(kOrder[part][1]);
}

int PlayerPart() {
  // The first touched area wins, so a player in both 4 and 5 counts as part 0. The -1 for no area
  // keeps WaveTask from calling GroupPick.
  if (AreaIsTouched(4)) return 0;
  if (AreaIsTouched(5)) return 1;
  if (AreaIsTouched(6) || AreaIsTouched(7)) return 2;
  if (AreaIsTouched(8)) return 3;
  return -1;
}

void WaveTask(uint32_t) {
  EvtWait(1);
  // The counter starts at no less than 10: 4 live enemies give 10, 12 give 12.
  g_work->counter = LiveCommon() > 10 ? LiveCommon() : 10;
  for (int g = 0; g < 4; ++g) {
    g_work->groups[g].count = 0;
    const Group& row = kGroups[g];
    // A group's flags go back by one at most: with C set they stay, with B set only B is cleared,
    // otherwise A is cleared.
    if (RoomFlagIs(row.flagC)) continue;
    if (RoomFlagIs(row.flagB))
      RoomFlagOff(row.flagB);
    else
      RoomFlagOff(row.flagA);
  }
  for (;;) {
    EvtWait(1);
    if (!RoomFlagIs(kFlagReinforced)) continue;
    const int live = LiveCommon();
    if (AreaIsTouched(3)) {
      // Count 2 closes group 1 without any further binding: its next GroupStep sets flag 25, which
      // MusicTask waits for.
      g_work->groups[1].count = 2;
      for (uint32_t f : {5u, 6u, 7u}) RoomFlagOn(f);
    }
    // At most one branch of this chain runs per pass, and the two special pairs go before the
    // groups. With exactly 7 live enemies the pair 242 and 254 may still come, but no group
    // advances until the count is below 7.
    if (!RoomFlagIs(kFlagSpecialA) && AreaIsTouched(21)) {
      ROOM_CALL(EnemyCullFarthest, kGroupLimit, 0);
      RoomFlagOn(kFlagSpecialA);
      BringIn(248);
      BringIn(249);
    } else if (!RoomFlagIs(kFlagSpecialB) && live <= kGroupLimit && (AreaIsTouched(22) || AreaIsTouched(23))) {
      RoomFlagOn(kFlagSpecialB);
      BringIn(242);
      BringIn(254);
    } else if (const int part = PlayerPart(); part >= 0 && live < kGroupLimit) {
      GroupPick(part);
    }
  }
}

// The music holds through lulls between the waves. The live count is not looked at until the four
// groups, the reinforcement and both special pairs have set their flags; after that, zero enemies
// ends it.
void MusicTask(uint32_t) {
  while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
  St1FightMusicOn();
  const uint32_t all[] = {24, 25, 26, 27, kFlagReinforced, kFlagSpecialA, kFlagSpecialB};
  for (;;) {
    bool done = true;
    for (uint32_t f : all) done = done && RoomFlagIs(f);
    if (done) break;
    EvtWait(1);
  }
  while (LiveCommon() > 0) EvtWait(1);
  St1FightMusicOff();
  g_work->music = nullptr;
  EvtTaskEnd();
}

// ---- The arrival scene and its prompt ----------------------------------------------------------------

void PromptHit(void*, int32_t) { RoomGlobalOn(kGlobalAnswered); }

// Once the prompt has been seen, START fast-forwards to cut 30, so a repeat begins at the prompt.
// A skip without EVT_FLAG_SKIP_NOW is what sets that flag.
void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) {
    if (FlagArrayTest(kGlobalPromptSeen)) {
      e->eventFlags |= EVT_FLAG_FF_TO_CUT;
      e->targetCut = 30;
      RoomTrace("EvtFastForward 30");
      EvtFastForward(e, 1);
    }
  } else if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == 0) {
      if (e->frame == 0) FadeToBlack(2, 0);
      if (e->frame == 120) FadeFromBlack(2, 60);
    } else if (e->cut == 30) {
      // Skipping is shut off first and opened again only after PromptHit has set the answered
      // flag, so the cut cannot be skipped past an open prompt. There is no frame test, so this
      // runs on each FRAME call during the cut.
      EvtDisableSkip(e);
      g_SystemWork->room.gameFlags &= ~kGameFlagPrompt;
      if (FlagArrayTest(kGlobalAnswered)) {
        EvtEnableSkip(e);
      } else {
        EvtReleaseScreen(e);
        ActionPromptAdd(g_ActionPrompts, 37, 5, PromptHit, nullptr, 66, FlagArrayTest(kGlobalPromptSide) ? 3 : 4, 0, 0);
      }
    }
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    if (!(e->eventFlags & EVT_FLAG_SKIP_NOW)) RoomGlobalOn(kGlobalPromptSeen);
  }
}

void Scene01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) FadeSet(2, 0, 0xff000000u, 0, 0.0f, 0);
}

void WaveTaskStart();

void IntroTask(uint32_t) {
  // Set before anything plays, so the next R104Init goes straight to WaveTaskStart.
  RoomFlagOn(kFlagEntered);
  // Bit 7 of the random number decides. The result is kept in a flag because Scene00 reads it on
  // later frames and must get the same side.
  if (MathRand() & 0x80)
    RoomGlobalOn(kGlobalPromptSide);
  else
    RoomGlobalOff(kGlobalPromptSide);
  // Kept in a local so that the event lock below and the unlock near the end follow the same
  // decision.
  const bool scene = !SysFlagTest(kSysFlagNoIntro);
  if (scene) {
    SceEventLock(0);
    SysFlagSet(ROOM_SYS_FLAG_SCENE);
    if (EnemyBase* d = Door(0)) EmDoorSetOpen(d, 1);
    if (EnemyBase* d = Door(1)) EmDoorSetOpen(d, 0);
    EvtHoldFont(1);
    bool played = RoomPlayScene("event/evd/r104s00.evd", EVT_PLAY_KEEP_PLAYER);
    if (played && FlagArrayTest(kGlobalPromptSeen)) played = RoomPlayScene("event/evd/r104s00c.evd", EVT_PLAY_KEEP_PLAYER);
    if (played) {
      SysFlagSet(ROOM_SYS_FLAG_SCENE);
      if (!FlagArrayTest(kGlobalAnswered)) {
        SysFlagClear(kSysFlagNoIntro);
        RoomPlayScene("event/evd/r104s02.evd", EVT_PLAY_HOLD);
        // The missed prompt's scene leaves the room by what it does: the task waits for ever.
        for (;;) EvtWait(1);
      }
      RoomPlayScene("event/evd/r104s01.evd", EVT_PLAY_KEEP_PLAYER);
    }
  }
  for (int i = 0; i < 2; ++i)
    if (EnemyBase* d = Door(i)) ROOM_CALL(EmDoorRelease, d);
  EvtHoldFont(0);
  if (scene) SceEventUnlock(0);
  // The entries must be in before WaveTaskStart, because PatrolTask binds them by number and gives
  // up on one that is not live. 251 has no row in kPatrols and gets no patrol.
  for (int entry : {240, 241, 243, 244, 246, 247, 251}) BringIn(entry);
  WaveTaskStart();
  BgmSetRoomSoundSet(kRoom, 3);
  FadeStop(2);
  if (scene) {
    StatFlagClear(kStatusScene);
    ROOM_CALL(SsCommCall, 4, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  ROOM_CALL(SndAmbienceSetVolume, 0, 40, 0);
  EvtTaskEnd();
}

void WaveTaskStart() {
  ST1_START(PatrolTask);
  ST1_START(WaveTask);
}

// ---- Areas -----------------------------------------------------------------------------------------

void Area14Event(uint32_t) {
  // This flag opens WaveTask's loop, ends the patrols of modes 1 and 2, and is one of those
  // MusicTask needs before it can stop.
  RoomFlagOn(kFlagReinforced);
  St1EntriesEnable({252, 253}, 1);
  BringIn(252);
  BringIn(253);
  g_work->counter += 2;
  EvtTaskEnd();
}

// Serves as both skip handler and normal ending, so whatever Area10Event locks or freezes must be
// undone here.
void Area10End(uint32_t) {
  BgmControl(g_work->stream, BGM_CONTROL_FADE, 50, 0);
  CamReturnToArea(0);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_FREEZE_PLAYER;
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area10Event(uint32_t) {
  // Set before the check below, so the event is spent even when ActorNearestToPlayer finds
  // something and no camera is shown.
  RoomFlagOn(kFlagArea10Shown);
  if (ActorNearestToPlayer(nullptr)) return EvtTaskEnd();
  // The channel must be stored before the skip is armed, since Area10End fades whatever stream
  // holds.
  g_work->stream = ROOM_CALL(BgmPlay, 0, 21, BGM_RESUME, 0, 0);
  RoomSkipArm(Area10End, -1, 1);
  SceEventLock(1);
  g_SystemWork->room.gameFlags |= GAME_FLAG_FREEZE_PLAYER;
  StatFlagClear(kStatusCamera);
  RoomCamera(4);
  RoomCameraWait();
  // Disarmed first, so a late skip cannot run Area10End a second time.
  RoomSkipDisarm();
  Area10End(0);
}

void MusicStart() { g_work->music = ST1_START(MusicTask); }

void Area18Event(uint32_t) {
  while (!ScePlayerIsFree()) EvtWait(1);
  St1FightMusicOff();
  // The old task goes before the scene plays; MusicStart below begins a fresh one that waits for
  // an enemy again.
  if (g_work->music) EvtTaskKill(g_work->music);
  g_work->music = nullptr;
  RoomFlagOn(kFlagScene20);
  RoomPlayScene("event/evd/r104s20.evd", 0);
  ROOM_CALL(FadeSet, 1, 0, 0xff000000u, 0, 0.0f, 0);
  if (EnemyBase* u = St1BringIn(94, 0)) ActorBindUnit(&g_work->entry94, u, 1);
  St1PlayerSetDown(Vec4{-11843.0f, 0.0f, 12672.0f, 1.0f}, 0.5f);
  FadeSet(1, 0, 0xff000000u, 0, 0.0f, 0);
  ROOM_CALL(SsRequest, SS_REQUEST_SHOP, 0);
  EvtWait(1);
  MusicStart();
  EvtTaskEnd();
}

void Area17Event(uint32_t) {
  while (!ScePlayerIsFree()) EvtWait(1);
  RoomProgressOn(kProgressScene10);
  RoomFlagOn(kFlagScene10);
  RoomPlayScene("event/evd/r104s10.evd", 0);
  EvtTaskEnd();
}

void Area0Event(uint32_t) {
  // True with item 166, or with exactly one each of 164 and 165; two of 164 and one of 165 do not
  // count.
  St1UseItHere(0, 12, 2, ItemCount(kItemKey) > 0 || (ItemCount(kItemHalfA) == 1 && ItemCount(kItemHalfB) == 1));
  EvtTaskEnd();
}

void ItemUseTask(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  SceEventLock(0);
  RoomCamera(12);
  EvtWait(20);
  AreaEnable(151, 1);
  RoomSound(3);
  RoomMessage(1, 0);
  // The unlock is the lasting record: with it on, R104Init leaves area 151 enabled and sets up
  // neither Area0Event nor this task.
  RoomDoorUnlockOn(kLockArea0);
  AreaClearCallback(0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void DoorHook(uint32_t) {
  BgmSetRoomSoundSet(kRoom, 1);
  RoomFlagOn(kFlagDoorUsed);
}

// The swinging set objects 41 to 43 (about y) and the tilting 54 and 56 (about z), at once or animated.
void SwingTurn(uint32_t n, bool animated) {
  static constexpr float kTo[3] = {-120.0f, -160.0f, -160.0f};
  if (n > 2) return;
  ModelPart* part = RoomSetObjPart(41 + static_cast<int>(n));
  if (!part) return;
  const float to = kTo[n] * kDegree;
  if (!animated) {
    part->rotation.y = to;
    return;
  }
  RoomSound(28);
  // A thirtieth of the way still to go: from 0, object 41 turns by about -0.07 radians a frame to
  // -2.094. The assignment after the loop removes the rounding left by the additions.
  const float step = (to - part->rotation.y) / 30.0f;
  for (int k = 0; k < 30; ++k) {
    part->rotation.y += step;
    EvtWait(1);
  }
  part->rotation.y = to;
}
void TiltTurn(uint32_t n, bool animated) {
  if (n > 1) return;
  ModelPart* part = RoomSetObjPart(n == 0 ? 54 : 56);
  if (!part) return;
  if (!animated) {
    part->rotation.z = 1.7f;
    return;
  }
  RoomSound(91);
  for (int k = 0; k < 30; ++k) {
    // Thirty steps of 0.05666667 add up to 1.7, the angle TiltSnap sets, provided the part starts
    // at 0.
    part->rotation.z += 0.05666667f;
    EvtWait(1);
  }
}
void SwingOpen(uint32_t n) { SwingTurn(n, true); }
void SwingSnap(uint32_t n) {
  SwingTurn(n, false);
  EvtTaskEnd();
}
void TiltOpen(uint32_t n) { TiltTurn(n, true); }
void TiltSnap(uint32_t n) {
  TiltTurn(n, false);
  EvtTaskEnd();
}

}  // namespace

void R104Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatusRoom);
  EnemyBase* doors[2] = {};
  // Door 2 is asked for only when door 1 is found, and its pointer stays null unless it is filled
  // in, hence the tests before the link and in the loop.
  if (EtcGetDoor(1, &doors[0])) {
    EtcGetDoor(2, &doors[1]);
    if (doors[1]) EmDoorLinkPair(doors[0], doors[1]);
    for (int i = 0; i < 2; ++i) {
      if (!doors[i]) continue;
      RoomUnitSet(&g_work->doors[i], doors[i]);
      doors[i]->tint[0] = doors[i]->tint[1] = doors[i]->tint[2] = 40;
      doors[i]->flags |= EM_FLAG_TINTED;
    }
  }
  EvtRegisterFunc("evt_r104s00_func", Scene00);
  EvtRegisterFunc("evt_r104s01_func", Scene01);
  if (SceSkipKeyHeld(1)) RoomFlagOn(kFlagEntered);
  ROOM_CALL(ReadModuleGet, kModule13, nullptr, 0);
  if (RoomFlagIs(kFlagEntered))
    WaveTaskStart();
  else
    ST1_START(IntroTask);
  if (!RoomFlagIs(kFlagScene10)) RoomAreaSet(17, Area17Event);
  if (!RoomFlagIs(kFlagScene20)) {
    if (RoomFlagIs(kFlagEntered)) EvtLoad("event/evd/r104s20.evd", 0, nullptr, nullptr, 0, 0);
    RoomAreaSet(18, Area18Event);
  }
  AreaEnable(151, 1);
  if (ModelObject* pickup = AreaGetItemUnit(151)) {
    // Clears bit 0x20 and sets 0x10: 0x21 becomes 0x11.
    pickup->volume.flags = static_cast<uint8_t>((pickup->volume.flags & ~0x20u) | 0x10u);
    RoomPauseRun(pickup, 1);
  }
  if (!RoomDoorUnlockIs(kLockArea0)) {
    AreaEnable(151, 0);
    RoomAreaSet(0, Area0Event);
    ST1_START(ItemUseTask);
  }
  if (!RoomFlagIs(kFlagArea10Shown)) RoomAreaSet(10, Area10Event);
  if (!RoomFlagIs(kFlagReinforced)) RoomAreaSet(14, Area14Event);
  // The last argument but one reaches the handlers as n: 0 to 2 picks objects 41 to 43 for the
  // swing, 0 and 1 pick 54 and 56 for the tilt.
  SceAreaOneShot(11, 132, 16, 7, SwingOpen, SwingSnap, 0, 0);
  SceAreaOneShot(12, 142, 17, 8, SwingOpen, SwingSnap, 1, 0);
  SceAreaOneShot(13, 137, 18, 9, SwingOpen, SwingSnap, 2, 0);
  SceAreaOneShot(15, 143, 19, 10, TiltOpen, TiltSnap, 0, 0);
  SceAreaOneShot(16, 144, 20, 11, TiltOpen, TiltSnap, 1, 0);
  MusicStart();
  if (!RoomFlagIs(kFlagDoorUsed)) AreaSetDoorHook(0, DoorHook, 0);
  RoomSetObjShow(18, false);
}

void R104Frame() {
  // Nothing is driven until Area18Event has set flag 22; from then on entry 94 follows global flag
  // 64 in both directions.
  if (!g_work || !RoomFlagIs(kFlagScene20)) return;
  const int on = FlagArrayTest(kGlobalShow94) ? 1 : 0;
  ActorSetFlag2(&g_work->entry94, on);
  ActorSetFlag20(&g_work->entry94, on);
}
