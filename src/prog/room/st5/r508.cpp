// Room 0x508: the cabin line. Ten cabins circle between an upper station (0) and a lower one (1); the
// lock opens with item 129, the machinery runs with item 142 used at one of two panels, and a powered
// line can be ridden. The first entry plays a chain of scenes (named for room r608) whose quick-time
// prompt decides between the continuation and the fatal ending. Four one-shot doors, an ambush, the
// battle music near enemies and the restart point at the first arrival.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t {
  kFlagArrived = 0,
  kFlagCheckpoint = 5,
  kFlagEntryDone = 7,
  kFlagPowered = 8,
  kFlagUnlocked = 9,
  // Unlike the other room flags this one goes both ways: on when entering from room 0x50a or
  // riding up from station 1, off again on arrival at station 1.
  kFlagNoBattleMusic = 10,
};
enum : uint32_t { kGlobalAnswered = 0, kGlobalVariant = 5, kGlobalFastForwarded = 8 };
enum : uint32_t { kSysFlagNoEntryScenes = 25, kUnlockLock = 131, kProgressShop = 191, kProgressPowered = 192 };
enum : uint32_t { kShopFlag = 122, kRoomR50bItemTaken = 1 };
// Flags count from the top bit, so flag 23 is 0x80000000 >> 23 = 0x100.
constexpr uint32_t kGameFlagPrompts = 0x80000000u >> 23;  // game flag 23: the action prompts held back
enum : uint16_t { kRoom = 0x508, kRoomR50a = 0x50a, kRoomR50b = 0x50b };
enum : uint16_t { kItemKey = 129, kItemPower = 142 };
// The three loop numbers belong together: 10 cabins at a gap of 450 frames fill the loop of 4500
// exactly. Change one and the spacing is no longer even.
enum : int { kCabins = 10, kCabinGap = 450, kLoop = 4500, kRideEmitter = 4 };
enum : int { kBlockCabinModel = 31, kBlockCabinTexture = 32, kBlockCabinAfter = 33, kBlockCabinLoop = 34 };
enum : int { kBlockBoard = 37, kBlockStation0 = 38, kBlockAlight = 41, kBlockStation1 = 42 };
enum : int { kBlockPathA = 46, kBlockPathB = 47, kBlockTraverse = 50 };
constexpr float kHalfPi = 1.5707964f;
constexpr char kCabinModel[] = "XFile\\Obj\\obm\\obm4600.pmd";
constexpr char kScene00[] = "event/evd/r508s00.evd", kScene00c[] = "event/evd/r508s00c.evd",
               kScene01[] = "event/evd/r508s01.evd", kScene02[] = "event/evd/r508s02.evd";

struct R508Work {
  int32_t stopCount;
  RoomUnitRef cabins[kCabins];
  // Written by Ride when it picks the cabin, read by Arrive to stop the same one.
  int32_t rideCabin;
  // Handles 0 to 6 hold the first wave of Ambush, 7 to 11 the second.
  ActorHandle ambush[12];
  MotionData player, model;  // the player's and the boarding model's motions of a ride's end
  MotionData traverse;
};
R508Work* g_work = nullptr;
ObjCabinPath* g_paths = nullptr;  // the ten cabins' path records (null when refused)
bool g_skipEnabled = false;       // the entry scene's instance has been made skippable again

const St5Door kDoors[4] = {{10, 129, 1, 13, 0, 28, -1, 53, -1},
                           {11, 142, 2, 15, 0, 28, -1, 54, -1},
                           {12, 141, 3, 14, 0, 28, -1, 56, -1},
                           {14, 135, 4, 16, 3, 91, 94, -1, -1}};

ObjBlock Block(int n) {
  ObjBlock b;
  b.data = RoomDataBlock(n, &b.length);
  return b;
}
// Looked up through the reference at each use, never kept over a wait. The result can be null when
// the cabin was not made, so callers test it.
ModelObject* Cabin(int i) { return RoomUnit<ModelObject>(g_work->cabins[i]); }
// Lets the cabins move on while an event holds the rest. Whoever turns this on has to turn it off
// before the event lock is given back, as Power, PowerSkip and Ride do.
void CabinsRun(int on) {
  for (int i = 0; i < kCabins; ++i) RoomPauseRun(Cabin(i), on);
}
void Black(int slot) { SceEffectPortGet().FadeSet(slot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0); }
bool NoBattleMusic() { return RoomFlagIs(kFlagNoBattleMusic); }
void BattleMusic(uint32_t) { St5FightMusic(90, NoBattleMusic); }

// ---- Machinery ----------------------------------------------------------------------------------------

// The cabins' and the line's set objects updated every frame or not (10, 41, 42 and 45 with the parts
// linked before them).
void Machinery(bool on) {
  auto update = [on](ModelObject* o) {
    if (!o) return;
    if (on)
      o->flags |= UNIT_ACTIVE;
    else
      o->flags &= ~UNIT_ACTIVE;
  };
  for (int i = 0; i < kCabins; ++i) update(Cabin(i));
  for (int n : {9, 24, 37, 40, 43, 44, 46}) update(SetObjGet(n));
  for (int n : {10, 41, 42, 45})
    for (ModelObject* o = SetObjGetRaw(n); o; o = SetObjGetPrevPart(o)) update(o);
  RoomTrace("Machinery %s", on ? "on" : "off");
}
// The one place that makes the line count as powered, shared by the scene, its skip and a later
// entry. It only sets bits, so a repeat changes nothing.
void PowerOn() {
  RoomFlagOn(kFlagPowered);
  Machinery(true);
}
// Covers emitters 0 to 3. Emitter 4 belongs to the ride and is switched by Ride itself.
void Emitters(int on) {
  for (int n = 0; n <= 3; ++n) ROOM_CALL(SndEmitterEnable, n, on);
}

// On an unpowered entry the machinery still gets up to 60 frames before it is halted. The count
// lives in the work block, so a count already at 60 halts it at once.
void Stop(uint32_t) {
  while (g_work->stopCount < 60) {
    ++g_work->stopCount;
    EvtWait(1);
  }
  Machinery(false);
  EvtTaskEnd();
}

// Brings an interrupted Power to its end state. With argument 0 it also does the effect, the power
// and the emitters, which the scene may not have reached; with another value it only gives back
// camera, cabins and lock.
void PowerSkip(uint32_t argument) {
  if (argument == 0) {
    RoomEffect(nullptr, 1, 3, 1, 2);
    PowerOn();
    Emitters(1);
  }
  CamReturnToArea(0);
  CabinsRun(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Ride(uint32_t argument);
// Called on entry and again from Power. The areas are armed even without power, because Ride
// itself answers with a message in that case. Area 8 needs the wrapper to pass station 1.
void ArmRides() {
  RoomAreasEnable({7, 8}, 1);
  RoomAreaSet(7, Ride);
  RoomAreaSet(8, [](uint32_t) { Ride(1); });
}

void Power(uint32_t) {
  while (!ItemTakeUsed(kItemPower)) EvtWait(1);
  // The panels are shut as soon as the item is used, so that Panel cannot ask for it again.
  RoomAreasEnable({15, 16}, 0);
  ArmRides();
  RoomSkipArm(PowerSkip, -1);
  SceEventLock(1);
  // Set ahead of the scene's first EvtWait. A skip during the waits finds the progress flag and
  // the ride areas already done, and PowerSkip need not repeat them.
  RoomProgressOn(kProgressPowered);
  CabinsRun(1);
  RoomCamera(19);
  EvtWait(20);
  RoomEffect(nullptr, 1, 3, 1, 2);
  EvtWait(1);
  RoomSound(16);
  RoomMessage(4, 0x20);
  SceWaitMessage();
  RoomCameraWait();
  RoomCamera(20);
  EvtWait(30);
  PowerOn();
  Emitters(1);
  RoomCameraWait();
  // Disarmed before the closing steps: PowerSkip performs the same three, and running both would
  // give the event lock back twice.
  RoomSkipDisarm();
  CamReturnToArea(0);
  CabinsRun(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- Lock, panels, notices ------------------------------------------------------------------------------

// The item screen over a black screen when the player carries the item.
void ItemScreenIfCarried(uint16_t item) {
  if (ItemCount(item) != 1) return;
  Black(1);
  ROOM_CALL(SsRequest, 0x80, 1);
}
// Only shows the way to the item screen. The use of the key is picked up by the Key task, which
// polls for it; Panel and Power share the work in the same way.
void Lock(uint32_t) {
  RoomSound(0);
  RoomMessage(2, 0);
  ItemScreenIfCarried(kItemKey);
  EvtTaskEnd();
}
void Key(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  RoomDoorUnlockOn(kUnlockLock);
  RoomFlagOn(kFlagUnlocked);
  // From here on area 1 no longer runs Lock. A later entry gets the same result by enabling the
  // area without a callback.
  AreaClearCallback(1);
  RoomSound(1);
  RoomMessage(3, 0);
  EvtTaskEnd();
}
void Panel(uint32_t) {
  RoomMessage(1, 0);
  ItemScreenIfCarried(kItemPower);
  EvtTaskEnd();
}
void Notice(uint32_t n) {
  // Indexed by the notice number: 0 gives sound 17 with message 0, 1 sound 7 with message 8, 2
  // sound 17 with message 7. Other numbers do nothing.
  constexpr int kSound[3] = {17, 7, 17}, kMessage[3] = {0, 8, 7};
  if (n < 3) {
    RoomSound(kSound[n]);
    RoomMessage(kMessage[n], 0);
  }
  EvtTaskEnd();
}
// R508Init shuts area 25; touching area 24 opens it 86 frames later.
void Delay(uint32_t) {
  EvtWait(86);
  AreaEnable(25, 1);
  EvtTaskEnd();
}

void Ambush(uint32_t) {
  ActorHandle* h = g_work->ambush;
  const int first[7] = {2, 0, 1, 29, 32, 33, 51};
  for (int i = 0; i < 7; ++i) ActorBindEnemy(&h[i], first[i], -1, 1, 1, 1);
  int active = 0;
  for (int i = 0; i < 7; ++i) active += ActorIsActive(&h[i]) ? 1 : 0;
  // Trims the first wave to four active enemies, lowest handle first. With six active, the first
  // two active handles are released and the loop ends as the count reaches 4. With four or fewer
  // nothing is released.
  for (int i = 0; i < 7 && active > 4; ++i) {
    if (!ActorIsActive(&h[i])) continue;
    ActorRelease(&h[i]);
    --active;
  }
  const int later[5] = {53, 59, 39, 38, 37};
  for (int i = 0; i < 5; ++i) ActorBindEnemy(&h[7 + i], later[i], -1, 0, 1, 1);
  EvtTaskEnd();
}

// Carries the shop's flag over into the game's progress. If it is already on, the task finishes
// without waiting.
void ShopWatch(uint32_t) {
  while (!ShopFlagTest(kShopFlag)) EvtWait(1);
  RoomProgressOn(kProgressShop);
  EvtTaskEnd();
}

// ---- Riding -------------------------------------------------------------------------------------------

struct Station {
  // Ride places the player at board of the station left, Arrive at alight of the station reached.
  Vec4 board, alight;
  int model;  // the boarding model's motion block
};
constexpr Station kStations[2] = {{{22720.64f, 10254.28f, -35939.13f, 1.0f}, {24750.64f, 10254.28f, -35129.55f, 1.0f}, kBlockStation0},
                                  {{22720.64f, -18215.59f, -150858.22f, 1.0f}, {24892.95f, -18215.59f, -149970.91f, 1.0f}, kBlockStation1}};

void PlayerTo(const Vec4& at, float yaw) { RoomPlayerPlace(at, yaw); }
void PlayerMotion(int block) {
  if (g_PlayerUnit && RoomMotionBind(&g_work->player, block))
    ModelMotSet(g_PlayerUnit, &g_work->player, 3, 0, 0x201, nullptr);
}
// The cabin at a station that the player steps into or out of, running while paused; null (the step
// skipped) when it cannot be made.
ModelObject* BoardingModel(int station) {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockCabinModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockCabinTexture, &tl);
  ModelObject* o = model && texture ? ROOM_CALL(ObjCreateModel, model, ml, texture, tl, nullptr, nullptr) : nullptr;
  if (!o) {
    RoomFault("no boarding model");
    return nullptr;
  }
  // The model is made under the event lock, so without pause run its motion would stand still
  // while the player's plays. BoardingModelRelease takes it off before the object goes back to the
  // pool.
  o->SetPauseRun(1);
  ModelPmdAttach(kCabinModel, o, nullptr, MODEL_PMD_CLASS_ROOM);
  if (RoomMotionBind(&g_work->model, kStations[station].model)) ObjSetMotion(o, &g_work->model, 1, nullptr);
  return o;
}
void BoardingModelRelease(ModelObject* o) {
  if (!o) return;
  o->SetPauseRun(0);
  ObjRelease(&g_ObjPool, o);
}
void WaitPlayerMotion() {
  while (!RoomMotionEnded(g_PlayerUnit)) EvtWait(1);
}

// Runs inside Ride's task, with fade slot 0 still black from there. The player is moved and the
// model made behind that black, and only then is the picture faded in, so the jump between
// stations is not seen.
void Arrive(int b) {
  AreaEnable(9, 0);
  SceEventLock(0);
  ROOM_CALL(BgmPlay, 1, 226, BGM_RESUME, 0, 0);
  RoomPauseRun(g_PlayerUnit, 1);
  PlayerTo(kStations[b].alight, -kHalfPi);
  PlayerMotion(kBlockAlight);
  ModelObject* model = BoardingModel(b);
  SceEffectPortGet().FadeSet(0, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 10, 0x80000000u);
  WaitPlayerMotion();
  BoardingModelRelease(model);
  RoomPauseRun(g_PlayerUnit, 0);
  // The upper station leaves the player at a yaw of its own instead of the quarter turn used for
  // stepping out.
  if (b == 0 && g_PlayerUnit) g_PlayerUnit->rotation.y = -0.35f;
  SceEventUnlock(0);
  if (ModelObject* c = Cabin(g_work->rideCabin)) ROOM_CALL(ObjCabinStop, c);
  RoomFlagOn(kFlagArrived);
  if (!RoomFlagIs(kFlagCheckpoint)) {
    // Raised before the save, so that the state being saved already has it on and the restart
    // point is set only at the first arrival, whichever station that is.
    RoomFlagOn(kFlagCheckpoint);
    RoomSnapshotSave();
  }
  // Ends the silence a ride from the lower station began. The flag has to go off before the music
  // task starts, since that task is given NoBattleMusic to ask.
  if (b == 1) {
    RoomFlagOff(kFlagNoBattleMusic);
    RoomStart(BattleMusic);
  }
}

void Ride(uint32_t argument) {
  // Station the ride leaves from; any non-zero argument counts as 1, and the ride ends at 1 - a.
  const int a = argument ? 1 : 0;
  if (!RoomFlagIs(kFlagPowered)) {
    RoomMessage(5, 0);
    return EvtTaskEnd();
  }
  if (a == 1) RoomFlagOn(kFlagNoBattleMusic);
  // Input is locked for one frame before the event lock. Between clearing this bit and taking the
  // lock there is no wait, so the player gets no free frame.
  g_SystemWork->room.gameFlags |= GAME_FLAG_INPUT_LOCKED;
  EvtWait(1);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  SceEventLock(0);
  ROOM_CALL(BgmPlay, 1, 225, BGM_RESUME, 0, 0);
  RoomPauseRun(g_PlayerUnit, 1);
  PlayerTo(kStations[a].board, kHalfPi);
  PlayerMotion(kBlockBoard);
  ModelObject* model = BoardingModel(a);
  WaitPlayerMotion();
  for (int i = 0; i < kCabins; ++i) {
    ModelObject* c = Cabin(i);
    if (!c) continue;
    // Puts all cabins at known frames, so the one to be boarded is in the same place at each ride.
    // From station 0 cabin 1 starts at 450 + 150 = 600; from station 1 cabin 4 starts at 1800 +
    // 400 = 2200. The highest value is 4050 + 400 = 4450, still inside the loop.
    const int frame = (kCabinGap * i + (a == 0 ? 150 : 400)) % kLoop;
    RoomTrace("ObjCabinPlayMotion %d from %d", i, frame);
    ObjCabinPlayMotion(c, Block(i == 0 ? kBlockCabinAfter : kBlockCabinLoop), frame);
    RoomPauseRun(c, 1);
  }
  g_work->rideCabin = a == 0 ? 1 : 4;
  const float yaw = a == 0 ? kHalfPi : -kHalfPi;
  // Turned on only for the ride from station 0, but turned off after either, which does no harm to
  // the other.
  if (a == 0) ROOM_CALL(SndEmitterEnable, kRideEmitter, 1);
  if (ModelObject* c = Cabin(g_work->rideCabin)) ROOM_CALL(ObjCabinBoard, c);
  if (g_PlayerUnit) g_PlayerUnit->rotation.y = yaw;
  RoomCamera(a == 0 ? 6 : 5);
  RoomCameraWait();
  // The cabins, camera, model and player are put back only when this fade has finished. The slot
  // is left black for Arrive to lift.
  SceEffectPortGet().FadeSet(0, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 10, 0);
  while (SceEffectPortGet().FadeSlotFlags(0) & 1) EvtWait(1);
  CabinsRun(0);
  CamReturnToArea(0);
  BoardingModelRelease(model);
  ROOM_CALL(SndEmitterEnable, kRideEmitter, 0);
  RoomPauseRun(g_PlayerUnit, 0);
  SceEventUnlock(0);
  // Arrive takes the event lock again with no wait after the unlock above, so control does not
  // return to the player in between.
  Arrive(1 - a);
  EvtTaskEnd();
}

// ---- Entry and the quick-time event -----------------------------------------------------------------------

void PromptHit(void*, int32_t) { RoomGlobalOn(kGlobalAnswered); }

// Called by the event player with the phase it is in. It shares its result with Entry through
// global flags: answered says the prompt was hit, fast-forwarded says the scene was skipped before
// that. With the second already on, a start jumps straight to cut 2, ahead of the prompt in cuts 3
// and 4.
void Scene608s00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) {
    g_skipEnabled = false;
    if (FlagArrayTest(kGlobalFastForwarded)) {
      e->eventFlags |= EVT_FLAG_FF_TO_CUT;
      e->targetCut = 2;
      RoomTrace("EvtFastForward 2");
      EvtFastForward(e, 1);
      EvtDisableSkip(e);
    }
  } else if (e->phase == EVT_PHASE_FRAME && (e->cut == 3 || e->cut == 4)) {
    // Has to come before the answered test: in cut 3 skipping is shut off every frame, and a frame
    // with the answer turns it on again below.
    if (e->cut == 3) EvtDisableSkip(e);
    g_SystemWork->room.gameFlags &= ~kGameFlagPrompts;
    if (FlagArrayTest(kGlobalAnswered)) {
      EvtEnableSkip(e);
      g_skipEnabled = true;
    } else {
      EvtReleaseScreen(e);
      // Added anew on each frame of cuts 3 and 4 until PromptHit records the answer. The variant
      // drawn in Entry chooses between the values 3 and 4.
      ActionPromptAdd(g_ActionPrompts, 37, 5, PromptHit, nullptr, 66, FlagArrayTest(kGlobalVariant) ? 3 : 4, 0, 0);
    }
  } else if (e->phase == EVT_PHASE_SKIPPED && !g_skipEnabled) {
    RoomGlobalOn(kGlobalFastForwarded);
  }
}
void Scene608s01(EventInstance*, uint32_t) {}

// Coming from room 0x50a the battle music is held back; Arrive starts it later at the lower
// station.
void AfterEntry() {
  if (g_SystemWork->game.previousRoom == kRoomR50a)
    RoomFlagOn(kFlagNoBattleMusic);
  else
    RoomStart(BattleMusic);
}

void Entry(uint32_t) {
  if (RoomFlagIs(kFlagEntryDone)) {
    const RoomState* r50b = RoomGetState(kRoomR50b);
    // Room flags also count from the top bit, so flag 1 is 0x40000000. Without a state for room
    // 0x50b the item counts as not taken and sound set 1 is used.
    const bool taken = r50b && (r50b->flags & (0x80000000u >> kRoomR50bItemTaken));
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, taken ? 2 : 1);
    AfterEntry();
    return EvtTaskEnd();
  }
  EvtWait(1);
  RoomFlagOn(kFlagEntryDone);
  PlayerTo(Vec4{4100.0f, -16741.0f, -109100.0f, 1.0f}, 2.07f);
  // Draws the prompt variant from one random bit. It must be settled before the scene, whose
  // callback reads it.
  if (MathRand() & 0x80)
    RoomGlobalOn(kGlobalVariant);
  else
    RoomGlobalOff(kGlobalVariant);
  // With this system flag on, the scenes and the prompt are passed over; placing the player, the
  // sound set and the music still happen.
  if (!SysFlagTest(kSysFlagNoEntryScenes)) {
    SceEventLock(0);
    SysFlagSet(ROOM_SYS_FLAG_SCENE);
    EvtHoldFont(1);
    RoomPlayScene(kScene00, EVT_PLAY_KEEP_PLAYER);
    if (FlagArrayTest(kGlobalFastForwarded)) RoomPlayScene(kScene00c, EVT_PLAY_KEEP_PLAYER);
    SysFlagSet(ROOM_SYS_FLAG_SCENE);
    // Read once both scenes are over. An unanswered prompt leads to the fatal ending.
    if (!FlagArrayTest(kGlobalAnswered)) {
      SysFlagClear(kSysFlagNoEntryScenes);
      RoomFailureScene(kScene02, EVT_PLAY_HOLD);
    }
    RoomPlayScene(kScene01, EVT_PLAY_KEEP_PLAYER);
    EvtHoldFont(0);
    // Two fades on one slot with no wait between: the first covers the screen at once, the second
    // clears it over 15, so the room comes up out of black.
    SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
    SceEffectPortGet().FadeSet(1, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 15, 0x80000000u);
    SceEventUnlock(0);
  }
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  AfterEntry();
  EvtTaskEnd();
}

void MakeCabins() {
  g_paths = static_cast<ObjCabinPath*>(RoomWorkAlloc(kCabins * sizeof(ObjCabinPath)));
  // Cabins are still made without this block, only without their paths; the loop tests for it.
  if (!g_paths) RoomFault("no cabin path block");
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockCabinModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockCabinTexture, &tl);
  // Returns with no cabin made. The rest of the room goes on, since the users of Cabin accept
  // null.
  if (!model || !texture) return RoomFault("cabin blocks %d and %d", kBlockCabinModel, kBlockCabinTexture);
  const Vec4 at{0.0f, -1000.0f, 0.0f, 1.0f}, still{};
  for (int i = 0; i < kCabins; ++i) {
    ObjHangingCabin* c = ROOM_CALL(ObjCreateHangingCabin, PlacementData{model, ml, texture, tl}, &at, &still);
    if (!c) {
      RoomFault("no cabin %d", i);
      continue;
    }
    RoomUnitSet(&g_work->cabins[i], c);
    RoomTrace("ObjCabinPlayMotion %d from %d", i, kCabinGap * i);
    // The start frames run 0, 450, 900 up to 4050, one gap apart over the loop.
    ObjCabinPlayMotion(c, Block(kBlockCabinLoop), kCabinGap * i);
    if (g_paths) ObjCabinSetPath(c, &g_paths[i], Block(kBlockPathA), Block(kBlockPathB));
  }
}

}  // namespace

void R508Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  St5TraverseSet(2, kBlockTraverse, &g_work->traverse);
  // Comes before PowerOn and the Stop and Entry tasks, because the machinery is switched through
  // the cabin references filled here.
  MakeCabins();
  RoomStart(ShopWatch);
  AreaSetPromptStyle(20, 1);
  AreaEnable(25, 0);
  RoomAreaSet(24, Delay);
  RoomAreaSet(0, Notice);
  RoomAreaSet(2, [](uint32_t) { Notice(1); });
  RoomAreaSet(3, [](uint32_t) { Notice(2); });
  ArmRides();
  // A powered line gets the end state of Power without its scene. The emitters are switched off
  // only in the other branch, so here they are left alone.
  if (RoomFlagIs(kFlagPowered)) {
    PowerOn();
    RoomAreasEnable({15, 16}, 0);
    RoomEffect(nullptr, 1, 3, 1, 2);
  } else {
    RoomStart(Stop);
    RoomAreaSet(15, Panel);
    RoomAreaSet(16, Panel);
    RoomStart(Power);
    RoomStart(Key);
    // Runs to 4, one further than Emitters, to silence the ride's emitter as well.
    for (int n = 0; n <= 4; ++n) ROOM_CALL(SndEmitterEnable, n, 0);
  }
  AreaEnable(22, 0);
  if (RoomFlagIs(kFlagUnlocked)) {
    AreaEnable(1, 1);
    // The ambush waits for an unlocked door and exactly one item 142 in the inventory, both judged
    // at entry.
    if (ItemCount(kItemPower) == 1) RoomStart(Ambush);
  } else {
    RoomAreaSet(1, Lock);
  }
  // Must precede the start of Entry: with the flag on, that task takes its short branch and plays
  // no scenes.
  if (SceSkipKeyHeld(1)) RoomFlagOn(kFlagEntryDone);
  // Both names have to be known before Entry plays the scenes, so they are registered ahead of its
  // start.
  EvtRegisterFunc("evt_r608s00_func", Scene608s00);
  EvtRegisterFunc("evt_r608s01_func", Scene608s01);
  RoomStart(Entry);
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(12, &panel) && panel) ROOM_CALL(EmVaultPanelDestroy, panel);
  St5DoorsArm(kDoors, 4);
}

void R508Frame() {}
