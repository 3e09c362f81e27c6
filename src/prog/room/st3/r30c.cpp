// Room 0x30c: on the first visits the partner is held here, guarded by entries 64 and 80, in one of two
// poses: the second once the player carries item 131 or lock 19 is open, else the first with its idle
// motions, footstep and voice sounds and its reaction to area 9. Area 5 looks at the held partner once;
// area 2's scene frees it (chapter 14 ends, the stage's second state, active guards replaced by entries
// 86 and 87). Afterwards area 6 plays a one-time object scene, after which the object stands at the end
// of its motion as area 130's unit. Item 131 opens lock 19 (EtcModel door 1) at area 3; a double door
// opens through area 7's one-time prompt.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_motion_once.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags, set by number through RoomFlagOn. Flags 0, 1 and 3 are read back when the room is
// set up and choose its state, so renumbering one changes what a later visit finds.
enum : uint32_t { kFlagFreed = 0, kFlagLooked = 1, kFlagDoubleDoor = 2, kFlagObjectScene = 3, kFlagTouched = 4 };
enum : uint32_t { kLock19 = 19, kProgressLooked = 76, kProgressFreed = 78, kGlobalSkipped = 0 };
enum : int { kItem131 = 131, kEntryType = 83, kSelector = 6, kChapter = 14, kMusic = 239 };
// Motion turns a block into a slot by subtracting 27, so kBlockPose2 must stay the lowest motion
// block and 36 the highest that fits the ten slots.
enum : int { kBlockPose2 = 27, kBlockObjModel = 28, kBlockObjTexture = 29, kBlockObjMotion = 30, kBlockIdle = 31,
             kBlockReact = 32, kBlockIdleAfter = 33, kBlockVariation = 34, kBlockVariationCostume2 = 36 };
enum : int { kPartnerFollowAgain = 4, kPartnerHold = 5, kCostumeVariant = 2, kVoicePart = 4, kStepPart = 10 };
enum : uint32_t { kMusicFlags = 0x80000001u, kUnitEventBound = 0x200000u };
enum : uint8_t { kLightSceneObject = 0x20, kLightRoom = 0x10, kHeldTimer = 128, kIdleTimer = 2 };
constexpr uint16_t kRoom = 0x30c;
constexpr int kFrameCountMask = 0x3FFF;
// The first pose's place; the set-up turns the partner to -1.6, the idle task holds it at -1.57.
constexpr Vec4 kHeldAt{5250.0f, 0.0f, -7150.0f, 1.0f}, kHeldTurn{0.0f, -1.57f, 0.0f, 0.0f},
               kPoseTurn{0.0f, -1.6f, 0.0f, 0.0f};
constexpr char kObjectDrawing[] = "XFile\\Obj\\obm\\obm9100.pmd";
// The held partner's footsteps (room sound 5 at part 10) and its voice (room sound 2 at part 4, frame 70).
constexpr int kStepFrames[] = {9, 18, 30, 43, 58, 68, 79, 90, 100, 119, 133, 146};
constexpr int kVoiceFrame = 70;

struct R30cWork {
  RoomUnitRef door;
  ActorHandle guardA, guardB;
  RoomUnitRef captive;
  uint32_t voiceSound, stepSound;
  int32_t bgmChannel;
  // Set only by the first pose, and cleared once the task is killed so that nothing reaches a dead
  // slot.
  EventTaskSlot* captiveTask;
  RoomUnitRef sceneObject;
  MotionData motions[10];  // blocks 27 to 36, bound when first played (a motion keeps its data's address)
  uint64_t motionsRefused;  // those found missing
  // Kept in the work block because the object's motion points to it across many frames;
  // ObjectSceneDone removes it again.
  MotCameraRecord objectCamera;
};
// The tasks and area handlers use this without a null check, so R30cInit must take the block
// before it starts or registers any of them.
R30cWork* g_work = nullptr;

// Looks the unit up anew on each call. Code that waits must call it again afterwards, since the
// unit may have gone in the meantime.
ModelObject* Captive() { return RoomUnit<ModelObject>(g_work->captive); }
int Costume() { return g_SystemWork->game.costumeChoice; }

// Binds on first use and returns null when the block is missing. Block 31 takes slot 31 - 27 = 4,
// and block 36 the last slot, 9; there is no range check.
MotionData* Motion(int block) {
  MotionData* data = &g_work->motions[block - kBlockPose2];
  if (!data->base && !RoomMotionBindOnce(data, block, &g_work->motionsRefused)) return nullptr;
  return data;
}

// A null unit or a missing block leaves the current motion untouched and returns false, so callers
// may pass either without checking.
bool MotionOf(ModelObject* unit, int block, uint32_t blend, int start, uint32_t flags) {
  const MotionData* data = unit ? Motion(block) : nullptr;
  if (!data) return false;
  ModelMotSet(unit, data, blend, start, flags, nullptr);
  return true;
}

// The timer byte of the unit's hit record alone: a hit already posted keeps its state.
void HitTimer(ModelObject* unit, uint8_t timer) {
  // The cast gives null for a null unit or one that is not an EnemyBase, and then nothing is
  // written.
  if (auto* e = dynamic_cast<EnemyBase*>(unit)) e->hitRecord.timer = timer;
}

void PauseRunTask(EventTaskSlot* slot, uint8_t on) {
  if (slot && slot->control) Task::SetSystemPauseRun(slot->control, on);
}

// ---- The held partner --------------------------------------------------------------------------------------

// Partner command 5 on the captive: the partner pointer set to it for the call only.
void HoldCommand(ModelObject* captive) {
  ModelObject* was = g_PartnerUnit;
  g_PartnerUnit = captive;
  St3PartnerCommand(kPartnerHold);
  g_PartnerUnit = was;
}

// Repeated on every pass of the two idle loops, so that no motion or push can carry the captive
// away. With costume 2 the hit timer is rewritten each time as well.
void HoldInPlace(ModelObject* captive) {
  HoldCommand(captive);
  ModelSetPos(captive, &kHeldAt);
  ModelSetRot(captive, &kHeldTurn);
  if (Costume() == kCostumeVariant) HitTimer(captive, kIdleTimer);
}

// Frames are matched exactly, so this has to run once a frame: a second call on the same frame
// would start the sound twice, and a skipped frame would lose it. Frame 70 is no step frame, so
// voice and step never start together.
void CaptiveSounds(ModelObject* captive) {
  R30cWork& w = *g_work;
  const int frame = RoomMotionFrame(captive);
  for (int f : kStepFrames)
    if (frame == f) {
      const Vec4 at = RoomPartPoint(captive, kStepPart);
      w.stepSound = RoomSound(5, &at);
    }
  if (frame == kVoiceFrame) {
    const Vec4 at = RoomPartPoint(captive, kVoicePart);
    w.voiceSound = RoomSound(2, &at);
  }
}

// Three stages: the first idle with its sounds until area 9 is touched, one reaction, then a
// looping idle broken by variations. The captive is looked up again after each wait, and the task
// ends itself when it is gone.
void CaptiveIdle(uint32_t) {
  ModelObject* captive = Captive();
  if (!captive) return EvtTaskEnd();
  while (!AreaIsTouched(9)) {
    if (!(captive = Captive())) return EvtTaskEnd();
    HoldInPlace(captive);
    // This idle is played without the loop flag, so it is restarted here at its end, which also
    // brings the sound frames round again.
    if (RoomMotionEnded(captive)) MotionOf(captive, kBlockIdle, 10, 0, 0);
    CaptiveSounds(captive);
    EvtWait(1);
  }
  RoomFlagOn(kFlagTouched);
  MotionOf(captive, kBlockReact, 3, 0, 0);
  // One frame passes before the end test, so the test looks at the reaction already under way. The
  // captive is not put back in place while it reacts.
  EvtWait(1);
  while ((captive = Captive()) && !RoomMotionEnded(captive)) EvtWait(1);
  MotionOf(captive, kBlockIdleAfter, 3, 0, MOT_PLAY_LOOP);
  const int variation = Costume() == kCostumeVariant ? kBlockVariationCostume2 : kBlockVariation;
  // The wait is 150 to 420 frames in steps of 30: a random 27 gives 27 % 10 = 7, so 7 * 30 + 150 =
  // 360. A wait of 0 means the variation is playing; its end is first tested a frame after its
  // start, then the loop resumes and a new wait is drawn.
  for (int wait = (MathRand() % 10) * 30 + 150;; EvtWait(1)) {
    if (!(captive = Captive())) return EvtTaskEnd();
    HoldInPlace(captive);
    if (wait > 0 && --wait == 0) {
      MotionOf(captive, variation, 3, 0, 0);
    } else if (wait == 0 && RoomMotionEnded(captive)) {
      MotionOf(captive, kBlockIdleAfter, 3, 0, MOT_PLAY_LOOP);
      wait = (MathRand() % 10) * 30 + 150;
    }
  }
}

// Covers the captive, both guards and the captive's idle task together. In the second pose there
// is no such task, which PauseRunTask accepts.
void LookPauseRun(int on) {
  R30cWork& w = *g_work;
  RoomPauseRun(Captive(), on);
  ActorSetPauseRun(&w.guardA, on);
  ActorSetPauseRun(&w.guardB, on);
  PauseRunTask(w.captiveTask, static_cast<uint8_t>(on));
}

// Reached both by skipping and by the normal end of Area5Look, so whatever that task locks or
// switches on must be undone here.
void LookDone(uint32_t) {
  CamReturnToArea(0);
  LookPauseRun(0);
  SceEventUnlock(0);
  RoomProgressOn(kProgressLooked);
  EvtTaskEnd();
}

void Area5Look(uint32_t) {
  // Set before the cameras run, so a skipped look also counts and HoldPartner does not register
  // area 5 again.
  RoomFlagOn(kFlagLooked);
  SceEventLock(1);
  LookPauseRun(1);
  RoomSkipArm(LookDone, -1);
  RoomCamera(1);
  RoomCameraWait();
  RoomCamera(2);
  RoomCameraWait();
  // Disarmed before the direct call, or a late skip could run LookDone a second time.
  RoomSkipDisarm();
  LookDone(0);
}

// The hold command goes out while g_PartnerUnit still points to the partner; only at the end is
// the pointer cleared and the unit left to the captive reference. Without a partner it stops
// early, and no guards are bound.
void HoldPartner() {
  R30cWork& w = *g_work;
  if (g_PlayerUnit)
    ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, &g_PlayerUnit->position.x, g_PlayerUnit->rotation.y);
  St3PartnerCommand(kPartnerHold);
  ModelObject* partner = g_PartnerUnit;
  if (!partner) return RoomFault("no partner to hold");
  // Either condition is enough: the open lock keeps the second pose even when no item 131 is left.
  if (ItemCount(kItem131) != 0 || RoomDoorUnlockIs(kLock19)) {
    const Vec4 at{3725.0f, 0.0f, -2625.0f, 1.0f}, none{};
    ModelSetPos(partner, &at);
    ModelSetRot(partner, &none);
    partner->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
    MotionOf(partner, kBlockPose2, 0, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_FROZEN);
    HitTimer(partner, kHeldTimer);
    RoomTrace("Held pose 2");
  } else {
    ModelSetPos(partner, &kHeldAt);
    ModelSetRot(partner, &kPoseTurn);
    partner->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    MotionOf(partner, kBlockIdle, 0, 0, 0);
    RoomTrace("Held pose 1");
    // Set before the task starts, because CaptiveIdle ends at once when it finds no captive.
    RoomUnitSet(&w.captive, partner);
    w.captiveTask = RoomStart(CaptiveIdle);
    if (!RoomFlagIs(kFlagLooked)) RoomAreaSet(5, Area5Look);
  }
  RoomUnitSet(&w.captive, partner);
  // From here the rest of the game sees no partner. HoldCommand lends the pointer back for one
  // call, and Area2Freeing restores it for good.
  g_PartnerUnit = nullptr;
  ActorBindEnemy(&w.guardA, 64, kSelector, 0, 1, 0);
  ActorBindEnemy(&w.guardB, 80, kSelector, 0, 1, 0);
}

// ---- The freeing -------------------------------------------------------------------------------------------

void Area6Scene(uint32_t);

// A guard no longer active gets no replacement: if only guardA is still active after the scene,
// entry 86 appears and 87 does not.
void ReplaceGuard(ActorHandle* guard, int entry) {
  if (!ActorIsActive(guard)) return;
  ActorRelease(guard);
  ROOM_CALL(ActorFindEnemy, entry, kSelector, 1, 1, 1);
}

void Area2Freeing(uint32_t) {
  R30cWork& w = *g_work;
  if (RoomFlagIs(kFlagFreed)) return EvtTaskEnd();
  // Set before the scene, which takes many frames, so that a second run of this task ends at the
  // test above.
  RoomFlagOn(kFlagFreed);
  AreaEnable(2, 0);
  ROOM_CALL(BgmRoomStop, 1);
  RoomPlayScene("event/evd/r30cs00.evd", EVT_FLAG_FADE_END);
  EvtPlacePlayer(8137.39f, -0.0017f, -2169.75f, -3.10954f);
  if (g_PlayerUnit) {
    const Vec4 turn{0.0f, 1.5707964f, 0.0f, 0.0f};
    ModelSetRot(g_PlayerUnit, &turn);
  }
  g_SystemWork->game.status4 |= STATUS4_PARTNER_SPAWN;  // the stage's second state: the partner goes along
  // The idle task must die before the partner is given back, or it would go on sending the hold
  // command and moving the partner to kHeldAt.
  EvtTaskKill(w.captiveTask);
  w.captiveTask = nullptr;
  // The partner pointer is given back only to the held partner while it lives.
  if (ModelObject* captive = Captive()) {
    g_PartnerUnit = captive;
    captive->body.flags |= HIT_BODY_BACKGROUND;
    ModelUpdateBindPose(captive, 1);
    captive->flags |= kUnitEventBound;
    // Clears the timer that the second pose or costume 2 left on the hit record.
    HitTimer(captive, 0);
    St3PartnerCommand(kPartnerFollowAgain);
  }
  RoomUnitSet(&w.captive, nullptr);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  RoomProgressOn(kProgressFreed);
  ROOM_CALL(SceChapterEnd, kChapter, -1);
  ReplaceGuard(&w.guardA, 86);
  ReplaceGuard(&w.guardB, 87);
  RoomAreaSet(6, Area6Scene);
  // The channel is kept because Area6Scene later controls this music through it.
  w.bgmChannel = ROOM_CALL(BgmPlay, 1, kMusic, kMusicFlags, 0, 0);
  EvtTaskEnd();
}

// ---- The object scene --------------------------------------------------------------------------------------

ModelObject* SceneObject() {
  ModelObject* o = RoomSetObjFromBlocks(kBlockObjModel, kBlockObjTexture, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{},
                                        kObjectDrawing);
  RoomUnitSet(&g_work->sceneObject, o);
  return o;
}

// The object at its motion's last frame.
void ObjectAtEnd(ModelObject* o) {
  const MotionData* data = o ? Motion(kBlockObjMotion) : nullptr;
  // The low 14 bits of the frame word serve as the start frame: 0x4078 & 0x3FFF = 0x78, frame 120.
  // With no loop flag the motion has nothing left to play, so the object stays there.
  if (data) ModelMotSet(o, data, 0, MotDataFrameWord(data) & kFrameCountMask, MOT_PLAY_ROOT_MOTION, nullptr);
}

// Does nothing without the object or area 130. The light bits are swapped and the others kept: a
// mask of 0x11 becomes 0x21.
void ObjectServesArea130(ModelObject* o) {
  if (!o || !AreaFind(130)) return;
  AreaAttach(130, o, 0);
  o->lightMask = static_cast<uint8_t>((o->lightMask | kLightSceneObject) & ~kLightRoom);
}

// Only a count for 0x1f starts the music, but it then lasts until the counts for both 0x1f and
// 0x25 are zero. Enemies of 0x25 alone start nothing.
void BgmWatch(uint32_t) {
  EvtWait(1);
  if (SceCountEnemies(0x1f, 0x1f) > 0) {
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    while (SceCountEnemies(0x1f, 0x1f) > 0 || SceCountEnemies(0x25, 0x25) > 0) EvtWait(1);
    ROOM_CALL(BgmRoomStop, 3);
  }
  EvtTaskEnd();
}

void Area8Bgm(uint32_t) {
  RoomStart(BgmWatch);
  EvtTaskEnd();
}

// Runs after a skip as well as after the full scene. Only a skip needs the object moved to its
// last frame, since otherwise the motion has played to its end.
void ObjectSceneDone(uint32_t) {
  ModelObject* o = RoomUnit<ModelObject>(g_work->sceneObject);
  if (FlagArrayTest(kGlobalSkipped)) ObjectAtEnd(o);
  if (o) CamMotionCamRemove(&g_work->objectCamera, o);
  CamReturnToArea(0);
  SceEventUnlock(0);
  AreaEnable(130, 1);
  ObjectServesArea130(o);
  for (int entry : {83, 84, 98, 103, 104}) ROOM_CALL(ActorFindEnemy, entry, kSelector, 1, 1, 1);
  RoomAreaSet(8, Area8Bgm);
  EvtTaskEnd();
}

void Area6Scene(uint32_t) {
  // Set at the start, so a later visit places the object at its end instead of playing the scene
  // again.
  RoomFlagOn(kFlagObjectScene);
  SceEventLock(1);
  CamClearCurrent();
  ModelObject* o = SceneObject();
  RoomPauseRun(o, 1);
  if (o) o->motion.camera = &g_work->objectCamera;
  // When the motion is missing, the null makes the wait below end at once, so the scene still
  // reaches its clean-up. The object itself stays in g_work->sceneObject, where ObjectSceneDone
  // finds it.
  if (o && !MotionOf(o, kBlockObjMotion, 0, 0, MOT_PLAY_ROOT_MOTION)) o = nullptr;
  ROOM_CALL(BgmControl, g_work->bgmChannel, 2, 0, 0);
  RoomSkipArm(ObjectSceneDone, static_cast<int>(kGlobalSkipped));
  EvtWait(1);
  while (o && RoomUnit<ModelObject>(g_work->sceneObject) && !RoomMotionEnded(o)) EvtWait(1);
  RoomSkipDisarm();
  ObjectSceneDone(0);
}

// ---- Lock 19 and the doors -----------------------------------------------------------------------------------

void WaitItem131(uint32_t) {
  while (!ItemTakeUsed(kItem131)) EvtWait(1);
  // The open lock is what R30cInit tests on later visits; it then registers neither area 3 nor
  // this task.
  RoomDoorUnlockOn(kLock19);
  AreaEnable(3, 0);
  SceMessageEx(1, 255, 1, 0);
  EvtTaskEnd();
}

// With the item the message leads to the items screen, and WaitItem131, running beside this task,
// picks up its use. Without the item the camera simply goes back to the area.
void Area3Lock(uint32_t) {
  if (ItemCount(kItem131) != 0) {
    SceMessageEx(3, 255, 0, AREA_MESSAGE_KEEP_CAMERA);
    ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, 1);
  } else {
    SceMessageEx(0, 255, 0, AREA_MESSAGE_KEEP_CAMERA);
    CamReturnToArea(0);
  }
  EvtTaskEnd();
}

void DoorOpen(uint32_t) { SceDoorAnimate(0, 0, 6, 15, 16, -1); }
void DoorSetOpen(uint32_t) {
  SceDoorAnimate(0, 1, 6, 15, 16, -1);
  EvtTaskEnd();
}

void Scene00(EventInstance*, uint32_t) {}

}  // namespace

// Flags 0 and 3 choose among three states: not yet freed, the partner is held and area 2 waits;
// freed, area 6 waits with the music playing; object scene seen, the object is rebuilt at its end.
void R30cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R30cWork& w = *g_work;
  w.bgmChannel = -1;
  EnemyBase* door = nullptr;
  if (EtcGetDoor(1, &door) && door) {
    RoomUnitSet(&w.door, door);
    EmDoorSetLock(door, kLock19);
  }
  if (!RoomDoorUnlockIs(kLock19)) {
    RoomAreaSet(3, Area3Lock);
    RoomStart(WaitItem131);
  }
  EvtRegisterFunc("evt_r30cs00_func", Scene00);
  // Requests the module for entry 83's type here, ahead of any enemy entry this room sets up.
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryType), nullptr, 0);
  if (RoomFlagIs(kFlagFreed)) {
    if (!RoomFlagIs(kFlagObjectScene)) {
      RoomAreaSet(6, Area6Scene);
      w.bgmChannel = ROOM_CALL(BgmPlay, 1, kMusic, kMusicFlags, 0, 0);
    }
    RoomStart(BgmWatch);
  } else {
    HoldPartner();
    RoomAreaSet(2, Area2Freeing);
  }
  SceAreaOneShot(7, 128, kFlagDoubleDoor, 3, DoorOpen, DoorSetOpen, 15, 0);
  // Area 130 stays off until the object scene has run, because its unit does not exist before
  // then.
  if (!RoomFlagIs(kFlagObjectScene)) return AreaEnable(130, 0);
  ModelObject* o = SceneObject();
  ObjectAtEnd(o);
  ObjectServesArea130(o);
}

// Nothing is done per frame here; the room runs through its tasks and area handlers.
void R30cFrame() {}
