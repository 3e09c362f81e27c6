// Room 0x225, the crank hall: the crank of area 4, turned by repeated presses, pushes the sliding block
// (set object 39) open; item 130 set in the receptacle of area 12 raises platform 37; the lift (set
// object 21) carries the player up to room 0x226 and back, its first ride up ending chapter 12; the
// platform of set object 46 links the room with room 0x21d; a camera fly-over plays on the first visit.
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/effect/fade/fade.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// These room flags record what the player has finished. CrankFinish sets the first and ItemWatcher
// the second, and R225Init reads both on the next entry to rebuild the opened block and the raised
// platform without playing their scenes.
enum : uint32_t { kFlagOpen = 0, kFlagItem = 1, kFlagFrom21b = 2, kFlagFlyover = 3, kFlagChapter = 4 };
// The first is on for as long as Area4Crank runs. The second is handed to RoomSkipArm and tested
// in FlyoverSkip to tell a skipped fly-over from one that ran to its end.
enum : uint32_t { kGlobalCrank = 0, kGlobalFlyoverSkip = 1 };
enum : uint32_t { kLockItem = 71, kProgressVisited = 71, kStatWorldPause = 35 };
enum : int { kObjLift = 21, kObjCrank = 22, kObjPlatform = 37, kObjBlock = 39, kObjGate = 40, kObjLink = 46 };
enum : int { kAreaPlatformExit = 0, kAreaLift = 1, kAreaCrank = 4, kAreaReceptacle = 12, kAreaFlyover = 16,
             kAreaLink = 17, kAreaPickup = 137 };
enum : int { kBlockPlayerCrank = 27, kBlockPlayerKeys = 28, kBlockCrank = 38, kBlockCrankKeys = 39,
             kBlockItemModel = 47, kBlockItemTexture = 48, kBlockPropModel = 49, kBlockPropTexture = 50,
             kBlockPropIdle = 51, kBlockPropFall = 52, kBlockPropTriggered = 53 };
enum : int { kCrankSpeeds = 8, kItem = 130, kEffectGroup = 2 };
enum : uint16_t { kRoomAbove = 0x226, kRoomFrom = 0x21B, kRoomLink = 0x21D };
// Either bit being set is enough for Arriving to suppress an arrival ride.
constexpr uint32_t kSysFlagsNoArrival = 0x80100u;
constexpr uint64_t kPadCancel = PADW_CANCEL;
constexpr float kDegree = 0.0174533f;
// Presses push the block up to x 800. From there CrankFinish slides it on to 1393 by itself.
constexpr float kBlockHandOver = 800.0f, kBlockOpen = 1393.0f, kPlatformUp = 4579.0f;

// A lift ride's constants: the kind (0 arrive from below, 1 leave down, 2 arrive from above, 3 leave
// up), the lift's set object, where lift and player rest, the ride's camera (-1 none), the running and
// stopping sounds and where the next room puts the player. The lift rests at the origin: its model
// carries its place in the world.
struct LiftRide {
  uint32_t kind, setObject;
  Vec4 liftPos, playerPos, playerRot;
  int32_t camera;
  uint32_t startSe, stopSe;
  Vec4 destPos, destRot;
  uint32_t destRoom;
};
enum : uint32_t { kRideArriveBelow = 0, kRideLeaveDown = 1, kRideArriveAbove = 2, kRideLeaveUp = 3 };
constexpr LiftRide kArrival{kRideArriveAbove,
                            kObjLift,
                            {0.0f, 0.0f, 0.0f, 1.0f},
                            {80130.0f, 1500.0f, -22530.0f, 1.0f},
                            {0.0f, -1.6f, 0.0f, 0.0f},
                            -1,
                            14,
                            15,
                            {-3300.0f, 5000.0f, 22200.0f, 1.0f},
                            {0.0f, 3.14f, 0.0f, 0.0f},
                            kRoomAbove};
// The rest positions equal those of kArrival, so the player leaves from the spot where an arrival
// sets him down. The ride differs in its kind, its camera 8 and its starting sound.
constexpr LiftRide kRideUp{kRideLeaveUp,
                           kObjLift,
                           {0.0f, 0.0f, 0.0f, 1.0f},
                           {80130.0f, 1500.0f, -22530.0f, 1.0f},
                           {0.0f, -1.6f, 0.0f, 0.0f},
                           8,
                           13,
                           15,
                           {-3300.0f, 5000.0f, 22200.0f, 1.0f},
                           {0.0f, 3.14f, 0.0f, 0.0f},
                           kRoomAbove};

struct R225Work {
  // Fetched again each time Area4Crank starts. It may be null, which CrankPlay and the yaw
  // calculation allow for.
  ModelObject* crankObject;
  // A reference rather than a plain pointer: ItemScene resolves it on every frame and skips the
  // item when nothing comes back.
  RoomUnitRef itemModel;
  MotionData playerCrank, crankMotion, propMotions[3];
  // One key table per speed level for the player and one for the crank. Both sides always change
  // level together so that hands and crank stay in step.
  MotFrameTable playerKeys[kCrankSpeeds], crankKeys[kCrankSpeeds];
  // Nonzero only when both tables of the level were bound. The tables of a level must not be used
  // without checking this.
  uint8_t keysBound[kCrankSpeeds];
};
// Taken at the top of R225Init. The functions here dereference it without a check, so none of the
// room's tasks may start before that.
R225Work* g_work = nullptr;

// ---- The crank ----------------------------------------------------------------------------------------

void CrankMotionsBind() {
  R225Work& w = *g_work;
  RoomMotionBind(&w.playerCrank, kBlockPlayerCrank);
  RoomMotionBind(&w.crankMotion, kBlockCrank);
  // Level k uses player block 28 + k and crank block 39 + k, so level 3 reads blocks 31 and 42.
  // The two runs cover 28 to 35 and 39 to 46, and the item's blocks begin right after at 47.
  for (int k = 0; k < kCrankSpeeds; ++k) {
    uint32_t pl = 0, cl = 0;
    const uint8_t* p = RoomDataBlock(kBlockPlayerKeys + k, &pl);
    const uint8_t* c = RoomDataBlock(kBlockCrankKeys + k, &cl);
    w.keysBound[k] = p && c && MotFrameTableBind(&w.playerKeys[k], p, pl, "r225") == 1 &&
                     MotFrameTableBind(&w.crankKeys[k], c, cl, "r225") == 1;
    // A level that fails is reported and left unbound while the loop goes on, so the other levels
    // still work.
    if (!w.keysBound[k]) RoomFault("key table blocks %d and %d", kBlockPlayerKeys + k, kBlockCrankKeys + k);
  }
}

// Both motions on the key tables of a speed level from a start frame; an unbound level leaves them.
void CrankPlay(int level, int start) {
  R225Work& w = *g_work;
  // Returning here keeps the motions on the keys they already have, so a missing level costs only
  // the change of animation speed.
  if (!w.keysBound[level]) return;
  if (ModelObject* player = g_PlayerUnit; player && w.playerCrank.base)
    ModelMotSet(player, &w.playerCrank, 3, start, 5, &w.playerKeys[level]);
  if (w.crankObject && w.crankMotion.base) ModelMotSet(w.crankObject, &w.crankMotion, 3, start, 5, &w.crankKeys[level]);
}

// Takes over from CrankLoop once the block has reached the hand-over point, and runs inside the
// same task, so Area4Crank continues only after the slide is over.
void CrankFinish() {
  SceEventLock(0);
  RoomCamera(7);
  RoomSound(5);
  // From x 800 the slide needs 27 steps of 22, since 27 * 22 = 594 and 593 are missing. The block
  // is fetched anew after every wait, so the loop ends if it disappears.
  for (ModelObject* b = RoomSetObjMoved(kObjBlock); b && b->position.x < kBlockOpen; b = RoomSetObjMoved(kObjBlock)) {
    EvtWait(1);
    b->position.x += 22.0f;
  }
  // Removes the overshoot of the last step, for example 1394 back to 1393, the same place R225Init
  // gives the block on a later visit.
  if (ModelObject* b = RoomSetObjMoved(kObjBlock)) b->position.x = kBlockOpen;
  EvtWait(35);
  // Must be on before control returns to Area4Crank, which reads it to decide whether the crank's
  // area is switched off for good.
  RoomFlagOn(kFlagOpen);
  RoomAreasEnable({5, 6}, 1);
  CamReturnToArea(0);
  SceEventUnlock(0);
}

// Each frame plays the sounds, checks for an end, works out the speed level, pushes the block and
// then reads the button. It ends on a cancel, on the loss of the player's event status, on a
// missing block or after CrankFinish.
void CrankLoop() {
  St2Rhythm pump;
  for (;;) {
    RoomCamera(5);
    ModelObject* player = g_PlayerUnit;
    // The crank sounds belong to frames 0, 50 and 100 of the player's motion, so they come faster
    // as the speed level rises.
    if (player && (MotCheckFrame(&player->motion, 0) || MotCheckFrame(&player->motion, 50) ||
                   MotCheckFrame(&player->motion, 100))) {
      RoomSound(53, &player->position);
      RoomSound(4, &player->position);
    }
    // Leaving here does not set the open flag, so the crank can be used again. The block keeps the
    // x it has reached and the next attempt goes on from there.
    if (!(ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) || (g_PadWork.TRG & kPadCancel)) break;
    St2RhythmCount(&pump, kSt2MashLaw);
    // The level indexes arrays of kCrankSpeeds entries, so it has to stay within 0 to 7.
    const int level = St2RhythmLevel(pump, kSt2MashLaw);
    if (level != pump.level) {
      const R225Work& w = *g_work;
      // A negative frame number is taken as 0 before it is converted.
      const int frame = RoomMotionFrame(player) > 0 ? RoomMotionFrame(player) : 0;
      // An unbound level has no table to take a length from and counts as one frame long.
      const int oldCount = w.keysBound[pump.level] ? w.playerKeys[pump.level].count : 1;
      const int newCount = w.keysBound[level] ? w.playerKeys[level].count : 1;
      // Levels have key tables of different lengths, so the frame is converted from the old length
      // to the new one. Keeping the raw number would make the turning jump at a change of speed.
      const int start = St2RetimeFrame(frame, oldCount, newCount);
      RoomTrace("CrankSpeed %d frame %d of %d to %d of %d", level, frame, oldCount, start, newCount);
      CrankPlay(level, start);
      // Stored even if CrankPlay left the motions alone, so the block takes the new speed in
      // either case.
      pump.level = level;
    }
    ModelObject* block = RoomSetObjMoved(kObjBlock);
    if (!block) break;  // no block: nothing to push
    // Tested before the push, so the step that carries the block past 800 is still a pumped one
    // and the slide begins a frame later.
    if (block->position.x >= kBlockHandOver) {
      CrankFinish();
      break;
    }
    // Level 0 moves the block 1.2 a frame and level 7 moves it 9.6. The block therefore creeps on
    // even when the player does not press.
    block->position.x += static_cast<float>(pump.level + 1) * 1.2f;
    // A press is counted after this frame's push and can change the level on the next pass at the
    // earliest.
    if (g_PadWork.TRG & ROOM_PAD_ACTION) St2RhythmPress(&pump, kSt2MashLaw);
    RoomTrace("CrankPump counter %d power %d level %d x %.1f", pump.gap, pump.power, pump.level, block->position.x);
    ActionPromptAdd(g_ActionPrompts, 42, 5, nullptr, nullptr, 2, 2, 0, 0);
    EvtWait(1);
  }
}

// Puts the player into the event state, stands him at the crank and runs CrankLoop to its end.
// What is begun before the loop is undone after it, on every way out.
void Area4Crank(uint32_t) {
  R225Work& w = *g_work;
  RoomGlobalOn(kGlobalCrank);
  w.crankObject = RoomSetObjMoved(kObjCrank);
  ModelObject* player = g_PlayerUnit;
  if (player) SceUnitEventBegin(player);
  ROOM_CALL(PlShowWeapon, 1, 0);
  RoomCamera(5);
  CrankPlay(0, 0);
  if (player) {
    const Vec4 at{82071.0f, player->position.y, -18900.0f, 1.0f};
    // The player faces a quarter turn less than the crank's own yaw. With the crank at 0 he is
    // turned to about -1.571 radians, and a missing crank counts as yaw 0.
    const float yaw = w.crankObject ? w.crankObject->rotation.y : 0.0f;
    const Vec4 turn{0.0f, yaw - 90.0f * kDegree, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  CrankLoop();
  // The crank's motion would otherwise play on after the player has let go.
  if (ModelObject* crank = SetObjGet(kObjCrank)) crank->motion.playFlags |= MOT_PLAY_FROZEN;
  ROOM_CALL(PlShowWeapon, 0, 0);
  // The player is read again because many frames have passed in the loop since the first read.
  if ((player = g_PlayerUnit)) SceUnitEventEnd(player, 0);
  // The area stays on after a cancelled attempt and goes off once the block is open.
  AreaEnable(kAreaCrank, RoomFlagIs(kFlagOpen) ? 0 : 1);
  CamReturnToArea(0);
  RoomGlobalOff(kGlobalCrank);
  EvtTaskEnd();
}

// ---- The receptacle -------------------------------------------------------------------------------------

void Area12Receptacle(uint32_t) {
  SceMessageEx(0, -1, 6, 0);
  // The item screen opens only if the player carries the item. Using it there is noticed by
  // ItemWatcher, not by this task.
  if (ItemCount(kItem) != 0) St2ItemScreen();
  EvtTaskEnd();
}

void ItemScene() {
  R225Work& w = *g_work;
  RoomDoorUnlockOn(kLockItem);
  SceEventLock(0);
  RoomCamera(9);
  EvtWait(15);
  const Vec4 at{78329.0f, 3145.0f, -22522.0f, 1.0f}, turn{1.5707964f, 4.712389f, 0.0f, 0.0f};
  // If the model cannot be made the scene still plays: the reference stays unset and the platform
  // rises alone.
  if (ModelObject* item = RoomSetObjFromBlocks(kBlockItemModel, kBlockItemTexture, at, turn, "XFile\\Obj\\id\\idm082.pmd"))
    RoomUnitSet(&w.itemModel, item);
  RoomEffect(nullptr, 1, 0, 1, kEffectGroup);
  RoomSound(3);
  EvtWait(30);
  RoomSound(1);
  float v = 0.0f;
  for (ModelObject* p = RoomSetObjMoved(kObjPlatform); p && p->position.y < kPlatformUp; p = RoomSetObjMoved(kObjPlatform)) {
    // The speed closes a tenth of its gap to 50 each frame, giving 5, 9.5, 13.55 and so on. The
    // platform starts softly and never moves more than 50 in a frame.
    v += (50.0f - v) * 0.1f;
    p->position.y += v;
    // The item gets the same step as the platform, which keeps it seated in the receptacle on the
    // way up.
    if (ModelObject* item = RoomUnit<ModelObject>(w.itemModel)) item->position.y += v;
    EvtWait(1);
  }
  RoomSound(2);
  EvtWait(25);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomEffectsEnd(kEffectGroup);
  RoomAreasEnable({13, 12}, 0);
}

void ItemWatcher(uint32_t) {
  while (!ItemTakeUsed(kItem)) EvtWait(1);
  // Set before the scene, so a later visit finds the platform raised and does not start this
  // watcher again.
  RoomFlagOn(kFlagItem);
  ItemScene();
  EvtTaskEnd();
}

// ---- The lift -------------------------------------------------------------------------------------------

void LiftRest(ModelObject* lift, const LiftRide& r) {
  ModelSetPos(lift, &r.liftPos);
  if (ModelObject* player = g_PlayerUnit) {
    ModelSetPos(player, &r.playerPos);
    ModelSetRot(player, &r.playerRot);
  }
}
// Ten frames of the lift and the player shaken on y (each by its own draw of +-10), then at rest.
void LiftJitter(ModelObject* lift, const LiftRide& r) {
  for (int i = 0; i < 10; ++i) {
    // Each shake starts from the rest position, so the random offsets do not add up over the ten
    // frames.
    LiftRest(lift, r);
    lift->position.y += 10.0f * MathRandSF();
    if (ModelObject* player = g_PlayerUnit) player->position.y += 10.0f * MathRandSF();
    EvtWait(1);
  }
  LiftRest(lift, r);
}
// Lift and player always move by the same amount, otherwise he would sink into the floor or float
// above it.
void LiftMove(ModelObject* lift, float dy) {
  lift->position.y += dy;
  if (ModelObject* player = g_PlayerUnit) player->position.y += dy;
}

// Shakes the lift, speeds it up, fades to black at full speed, then either ends the chapter or
// jumps to the next room. The lift goes on moving through the whole fade.
void LiftLeave(ModelObject* lift, const LiftRide& r) {
  RoomSound(static_cast<int>(r.startSe), &lift->position, lift);
  LiftJitter(lift, r);
  SceEffectPort& fx = SceEffectPortGet();
  bool fading = false;
  for (int o = 0;;) {
    // The step grows 2, 4, 6 up to 100, reached on the fiftieth frame after a travel of 2550.
    o = o + 2 > 100 ? 100 : o + 2;
    LiftMove(lift, r.kind == kRideLeaveDown ? static_cast<float>(-o) : static_cast<float>(o));
    if (o == 100 && !fading) {
      ROOM_CALL(fx.FadeSet, 2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 30, 0u);
      // The fade is asked for once. Its running bit is first tested a frame later, through the
      // else branch.
      fading = true;
    } else if (fading && !(fx.FadeSlotFlags(2) & FADE_RUNNING)) {
      break;
    }
    EvtWait(1);
  }
  if (RoomFlagIs(kFlagChapter)) {
    ROOM_CALL(SceJumpRoom, static_cast<uint16_t>(r.destRoom), &r.destPos, &r.destRot, 0, 1);
    return;
  }
  // Set before the chapter ends, so the next ride up takes the room jump above.
  RoomFlagOn(kFlagChapter);
  // LiftRideTask took this lock, but the endless wait below never returns to it, so the lock has
  // to be released here.
  SceEventUnlock(0);
  SceSoundPort& snd = SceSoundPortGet();
  snd.SndStopGameSe();
  snd.SndStopCategory(3);
  snd.SndStopCategory(4);
  ROOM_CALL(SceChapterEnd, 12, 1);
  for (;;) EvtWait(1);
}

// Starts the lift at distance a from rest and runs it in at 100 a frame until the gap is below d,
// then brakes. Here a is d + 4000, so about 40 frames pass at full speed.
void LiftArrive(ModelObject* lift, const LiftRide& r, float d, float a) {
  StatFlagClear(kStatWorldPause);
  const float offset = r.kind == kRideArriveBelow ? -a : a;
  LiftRest(lift, r);
  LiftMove(lift, offset);
  CamReturnToArea(0);
  ROOM_CALL(SceEffectPortGet().FadeSet, 2, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 30, FADE_MODE_END_OFF);
  uint32_t running = RoomSound(static_cast<int>(r.startSe), &lift->position, lift);
  for (float f = 100.0f;;) {
    const float gap = lift->position.y - r.liftPos.y;
    // Braking takes 2 off the speed each frame but stops at 10, so the lift cannot come to a halt
    // short of its rest position.
    if ((gap < 0.0f ? -gap : gap) < d) f = f - 2.0f < 10.0f ? 10.0f : f - 2.0f;
    const float h = r.kind == kRideArriveAbove ? -f : f;
    LiftMove(lift, h);
    g_CamWorldShift = Vec4{0.0f, h, 0.0f, 0.0f};  // the camera moves with the lift
    RoomTrace("LiftStep %.0f y %.0f", h, lift->position.y);
    // The last step may go past the rest height. LiftJitter puts lift and player back on it
    // exactly.
    if (r.kind == kRideArriveAbove ? lift->position.y <= r.liftPos.y : lift->position.y >= r.liftPos.y) break;
    EvtWait(1);
  }
  // The shift has to be cleared, or the last step would stay behind in the camera's world shift.
  g_CamWorldShift = Vec4{};
  RoomSoundStop(&running);
  RoomSound(static_cast<int>(r.stopSe), &lift->position, lift);
  LiftJitter(lift, r);
}

void LiftRideTask(uint32_t argument) {
  const LiftRide& r = argument == kRideLeaveUp ? kRideUp : kArrival;
  ModelObject* lift = RoomSetObjMoved(static_cast<int>(r.setObject));
  // Ends before the lock is taken or the player is touched, so nothing needs undoing.
  if (!lift) return EvtTaskEnd();
  const float d = MathDecelDistance(100.0f, 2.0f);
  const float a = d + 4000.0f;
  SceEventLock(0);
  // Lift and player are marked to run during the world pause, in which the ride would otherwise
  // stand still.
  RoomPauseRun(lift, 1);
  ModelObject* player = g_PlayerUnit;
  RoomPauseRun(player, 1);
  if (player) SceUnitEventBegin(player);
  LiftRest(lift, r);
  // Off for the length of the ride and set again below, on the player as he is read after the
  // waits.
  if (player) player->flags &= ~static_cast<uint32_t>(UNIT_ROOM_LIT);
  if (r.camera != -1) RoomCamera(r.camera);
  if (r.kind == kRideLeaveDown || r.kind == kRideLeaveUp)
    LiftLeave(lift, r);
  else
    LiftArrive(lift, r, d, a);
  if ((player = g_PlayerUnit)) player->flags |= UNIT_ROOM_LIT;
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- The platform to room 0x21d ---------------------------------------------------------------------------

// The platform of set object 46: down 3000 to leave, up from there to arrive, a frame's settle first.
void PlatformRide(uint32_t leaving) {
  static constexpr St2Platform kLink{kObjLink, {0.0f, -3000.0f, 0.0f, 0.0f}, 6, 10, 1};
  St2PlatformRide(kLink, leaving != 0);
  // On leaving, the caller still has to trigger the exit and ends the task itself. On arrival this
  // function is the whole task.
  if (!leaving) EvtTaskEnd();
}

void Area0PlatformExit(uint32_t) {
  PlatformRide(1);
  ROOM_CALL(AreaTrigger, kAreaPlatformExit);
  EvtTaskEnd();
}

// ---- The fly-over ---------------------------------------------------------------------------------------

void FlyoverSkip(uint32_t) {
  // Serves both as the skip handler and as the ordinary end of Area16Flyover. Only a skip stops
  // the music.
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (FlagArrayTest(kGlobalFlyoverSkip)) ROOM_CALL(BgmRoomStop, 0);
  EvtTaskEnd();
}

void Area16Flyover(uint32_t) {
  RoomFlagOn(kFlagFlyover);
  SceEventLock(1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  RoomSkipArm(FlyoverSkip, kGlobalFlyoverSkip, 1);
  RoomCamera(12);
  RoomCameraWait();
  // Disarmed before the ordinary end, so a late skip cannot run the same ending a second time.
  RoomSkipDisarm();
  FlyoverSkip(0);
}

// ---- The set-up's steps -----------------------------------------------------------------------------------

void PropCreate() {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockPropModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockPropTexture, &tl);
  if (!model || !texture) return RoomFault("prop blocks %d and %d", kBlockPropModel, kBlockPropTexture);
  const Vec4 at{24535.0f, 5550.0f, -12411.0f, 1.0f}, turn{0.0f, -2.65f, 0.0f, 0.0f};
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, PlacementData{model, ml, texture, tl}, &at, &turn, 2);
  if (!prop) return;
  ModelPmdAttach("XFile\\Obj\\obm\\obm9c00.pmd", prop, nullptr, MODEL_PMD_CLASS_ROOM);
  MotionData* m = g_work->propMotions;
  // The motions are handed over as idle, triggered, fall, while their blocks are numbered 51, 53
  // and 52. The prop gets them only if all three were bound.
  if (RoomMotionBind(&m[0], kBlockPropIdle) && RoomMotionBind(&m[1], kBlockPropTriggered) &&
      RoomMotionBind(&m[2], kBlockPropFall))
    EmAnimPropSetMotions(prop, &m[0], &m[1], &m[2]);
}

bool Arriving(uint16_t from) {
  return g_SystemWork->game.previousRoom == from && !(g_SystemWork->sysFlags & kSysFlagsNoArrival);
}

}  // namespace

// Rebuilds the room from its flags: each finished puzzle is put straight into its end state, and
// each open one gets its area callback or watcher.
void R225Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  CrankMotionsBind();
  if (RoomFlagIs(kFlagOpen)) {
    RoomAreasEnable({5, 6}, 1);
    AreaEnable(10, 0);
    if (ModelObject* b = RoomSetObjMoved(kObjBlock)) b->position.x = kBlockOpen;
  } else {
    RoomAreaSet(kAreaCrank, Area4Crank);
    RoomAreasEnable({5, 6}, 0);
    AreaEnable(10, 1);
  }
  if (RoomFlagIs(kFlagItem)) {
    RoomSetObjSetY(kObjPlatform, kPlatformUp);
    AreaEnable(13, 0);
  } else {
    RoomAreaSet(kAreaReceptacle, Area12Receptacle);
    RoomStart(ItemWatcher);
    AreaEnable(13, 1);
  }
  // Coming from room 0x21b once sets a lasting flag, so the gate stays open on later visits from
  // anywhere.
  if (g_SystemWork->game.previousRoom == kRoomFrom) RoomFlagOn(kFlagFrom21b);
  if (RoomFlagIs(kFlagFrom21b)) {
    if (ModelObject* g = RoomSetObjMoved(kObjGate)) g->position.x = 71275.0f;
    RoomAreasEnable({9, 8}, 1);
    AreaEnable(11, 0);
  } else {
    RoomAreasEnable({9, 8}, 0);
    AreaEnable(11, 1);
  }
  AreaSetCallback(kAreaLift, ROOM_TASK_LEVEL, 0, LiftRideTask, kRideLeaveUp, ROOM_TASK_PLAIN);
  if (Arriving(kRoomAbove)) RoomStart(LiftRideTask, kRideArriveAbove);
  if (!AreaIsItemTaken(kAreaPickup)) {
    if (ModelObject* link = SetObjGet(kObjLink)) AreaAttach(kAreaLink, link, 0);
    AreaEnable(kAreaPickup, 1);
  }
  RoomAreaSet(kAreaPlatformExit, Area0PlatformExit);
  if (Arriving(kRoomLink)) RoomStart(PlatformRide, 0);
  if (!RoomFlagIs(kFlagFlyover)) RoomAreaSet(kAreaFlyover, Area16Flyover);
  PropCreate();
  RoomProgressOn(kProgressVisited);
}

// Empty because the room's running work is done by tasks that wait frame by frame.
void R225Frame() {}
