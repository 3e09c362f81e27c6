// Room 0x518: the machinery room. Two lifts (set objects 42 and 43) behind three hinged gates (46, 47,
// 48), enemy introductions with their cameras, the falling prop of area 8 and the closing fight, whose
// end lowers the bridge (54) and saves the restart point; the mounted gun of area 30. The first visit
// opens with the chapter card 24 and the scene r518s00, then the map screen. The progress is the room
// flags alone, so every entry rebuilds the gates, lifts and bridge as they were left; lift B and the
// open gates 47 and 48 are set up again at every entry.
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/hud/hud.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Apart from kFlagLifts and kFlagBridgeDone, each flag goes up near the start of its event, before
// the waits and cameras, so an entry that follows a half-played event does not arm it again.
// R518Init reads them to choose which areas to arm and how to place the gates and the bridge.
enum : uint32_t {
  kFlagFirstVisit = 0,
  kFlagArea5 = 1,
  kFlagWaveA = 2,
  kFlagWaveB = 3,
  kFlagArea8 = 4,
  kFlagFinalWave = 5,
  kFlagLifts = 6,
  kFlagArea11 = 7,
  kFlagArea12 = 8,
  kFlagGateA = 11,
  kFlagGateB1 = 12,
  kFlagGateB2 = 13,
  kFlagBridgeDone = 14,
  kFlagBridgeDown = 15,
};
// kGlobalLiftADown and kGlobalLiftBDown go up as the last step of their half of the lift sequence,
// which is how LiftSkip knows what is left to do. kGlobalFallSkipped is raised through the skip
// armed in Area8 and polled by Fall.
enum : uint32_t { kGlobalFallSkipped = 0, kGlobalLiftADown = 1, kGlobalLiftBDown = 2, kGlobalLiftBLowered = 35,
                  kGlobalLiftBRaised = 36 };
enum : uint32_t { kUnlockBridge = 149, kUnlockLiftA = 150, kUnlockLiftB = 152 };
enum : uint32_t { kStatusIntroCamera = 70, kSysFlagRestart = 12, kRoomFlags3Entry = 42, kRoomFlags3Words = 2 };
enum : uint16_t { kRoom = 0x518, kRoomFrom519 = 0x519 };
enum : int { kCard = 24, kFadeSlot = 1, kEmitterFight = 3 };
enum : int { kLiftA = 42, kLiftB = 43, kGateA = 46, kGateB1 = 47, kGateB2 = 48, kBridge = 54 };
enum : int { kFallProp = 35, kGunArea = 30 };
enum : uint32_t { kGroupFall = 2, kGroupGateA = 3, kGroupGateB1 = 4, kGroupGateB2 = 5, kGroupBridge = 6,
                  kGroupLifts = 7 };
enum : int { kBlockGunModel = 31, kBlockGunTexture = 32, kBlockGunMotion = 33, kBlockPlayerGun = 30,
             kBlockIntroMotion = 44, kBlockIntroKeys = 45, kBlockDevices = 34 };
constexpr float kLiftTop = 10961.0f, kLiftABottom = 8124.0f, kLiftBBottom = 8184.0f;
constexpr float kGateClosed = -0.59f, kGateOpen = -1.24f, kBridgeDrop = 1140.0f, kFallFloor = 10470.0f;
constexpr char kScene[] = "event/evd/r518s00.evd", kGunModel[] = "XFile\\Obj\\obm\\obm9500.pmd";

// The code counts on this block starting out zeroed: waveCount and introMotion.base are read
// before anything here writes them.
struct R518Work {
  ActorHandle boss, actorArea12, actorArea11;
  ActorHandle handles[10];
  // Slots 0 to 3 are filled by Area8End and slots 4 to 14 by Waves, one for each of its eleven
  // entries.
  ActorHandle wave[15];
  RoomUnitRef gunModel;
  int16_t waveCount;
  // Bit i is set once wave[i] has been bound, so Waves does not ask about a handle that was not
  // filled yet.
  uint16_t waveMask;
  float fallSpeed;
  // The start and end sound of each lowering, kept here and not on the task's stack so that
  // LiftSkip, a separate routine, can stop them.
  uint32_t liftASe[2], liftBSe[2];
  // These stay in the work block because their addresses are handed to actors and models that go
  // on using them after the binding function has returned.
  MotionData introMotion, gunMotion, playerGunMotion;
  MotFrameTable introKeys;
};
R518Work* g_work = nullptr;

void Black() { SceEffectPortGet().FadeSet(kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0); }
void Effect(int number, uint32_t group) { RoomEffect(nullptr, 1, number, 1, group); }
// An entry that yields no enemy is only traced as "none"; the rest of the list is still made and
// the caller is not told.
void EnemiesMade(std::initializer_list<int> entries) {
  for (int n : entries) {
    EnemyBase* e = ActorFindEnemy(n, -1, 1, 1, 1);
    RoomTrace("ActorFindEnemy %d %s", n, e ? "made" : "none");
  }
}
// Returns a copy, with the origin standing in for an absent object, so callers can pass its
// address to RoomSound without a test.
Vec4 SetObjAt(int n) {
  const ModelObject* o = SetObjGet(n);
  return o ? o->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
EnemyBase* FallProp() {
  EnemyBase* e = nullptr;
  return EtcGetEm58(kFallProp, &e) ? e : nullptr;
}

// ---- Lifts, gates, bridge --------------------------------------------------------------------------------

// The lift's height moved by a random step in (0, 100] a frame until it stands exactly on `to`.
void LiftTravel(int lift, float to) {
  if (!RoomSetObjMoved(lift)) return;
  for (;;) {
    const float y = RoomSetObjY(lift);
    // The exact float comparison can end the loop because the last step is clamped to `to` itself.
    // Without the fmin and fmax below, the random steps would pass the target and swing about it.
    if (y == to) return;
    // From 10961 down to 8124 is 2837, so lift A needs at least 29 of these steps, and about twice
    // that on average.
    const float step = 100.0f - 100.0f * MathRandF();
    const float next = to > y ? std::fmin(y + step, to) : std::fmax(y - step, to);
    RoomSetObjSetY(lift, next);
    EvtWait(1);
  }
}

// A lift ridden to `to` between its start and end sounds (their handles kept in `se`).
void LiftRide(int lift, float to, int startSound, int endSound, uint32_t se[2]) {
  RoomSetObjMoved(lift);
  // Read before the lift moves, so the end sound is placed at the starting height as well.
  const Vec4 at = SetObjAt(lift);
  se[0] = RoomSound(startSound, &at);
  LiftTravel(lift, to);
  RoomSetObjSetY(lift, to);
  se[1] = RoomSound(endSound, &at);
}

// A lift raised, animated under the room's camera or at once.
void LiftUp(int lift, int camera, int effect, bool animated) {
  RoomSetObjMoved(lift);
  if (animated) {
    SceEventLock(1);
    RoomCamera(camera);
    Effect(effect, 0);
    // A local pair is enough here: no skip is armed around this ride, so nobody has to stop the
    // sounds later.
    uint32_t se[2];
    LiftRide(lift, kLiftTop, 16, 17, se);
    EvtWait(15);
    CamReturnToArea(0);
    SceEventUnlock(0);
  }
  // With `animated` false this is the whole move. That path never waits, which lets R518Init call
  // it directly.
  RoomSetObjSetY(lift, kLiftTop);
}
// AreaGate calls this with the animation, R518Init without it. LiftADown later takes back the
// unlock flag and area 31.
void LiftAUp(bool animated) {
  LiftUp(kLiftA, 21, 24, animated);
  RoomDoorUnlockOn(kUnlockLiftA);
  RoomSetObjsShow({18, 50, 51}, true);
  RoomAreasEnable({31, 39}, 0);
}
void LiftBUp(bool animated) {
  LiftUp(kLiftB, 22, 27, animated);
  RoomGlobalOn(kGlobalLiftBRaised);
  RoomDoorUnlockOn(kUnlockLiftB);
  RoomAreasEnable({32, 49}, 0);
}

// A gate's first part swung about z from `from` to `to`, faster every frame, ending exactly on `to`.
void SwingPart(int object, float from, float to) {
  ModelPart* part = RoomSetObjPart(object);
  if (!part) return;
  const Vec4 at = SetObjAt(object);
  RoomSound(15, &at);
  const bool up = to > from;
  float speed = 0.0f;
  for (;;) {
    // Looked up again on every pass, since the object may have gone during the wait; the swing
    // then just ends.
    part = RoomSetObjPart(object);
    if (!part) return;
    part->rotation.z += up ? speed : -speed;
    if (up ? part->rotation.z >= to : part->rotation.z <= to) break;
    // The first pass adds nothing and the speed then grows by 0.0148 a frame. The gates' swing of
    // 0.65 is passed on the tenth pass (0.0148 * 45 = 0.666), and the excess is dropped by the
    // assignment after the loop.
    speed += 0.008f * 1.85f;
    EvtWait(1);
  }
  part->rotation.z = to;
}
// Puts the gate straight at its angle, without sound or waiting, for room entry and for LiftSkip.
void GateSet(int object, float z) {
  if (ModelPart* part = RoomSetObjPart(object)) part->rotation.z = z;
}
// A task of its own, as is GateB2Close, so that both gates swing together while LiftBDown carries
// on with its own waits.
void GateB1Close(uint32_t) {
  SwingPart(kGateB1, kGateOpen, kGateClosed);
  EvtTaskEnd();
}
void GateB2Close(uint32_t) {
  SwingPart(kGateB2, kGateOpen, kGateClosed);
  EvtTaskEnd();
}

// First half of the lift sequence. The player's pause-run setting is on only for this half, and
// area 31 is enabled only when the lift is down. The global flag comes last: a skip at any earlier
// moment finds it clear and finishes the half itself.
void LiftADown() {
  RoomDoorUnlockOff(kUnlockLiftA);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomCamera(23);
  Effect(25, kGroupLifts);
  LiftRide(kLiftA, kLiftABottom, 18, 19, g_work->liftASe);
  Effect(14, kGroupLifts);
  EvtWait(15);
  AreaEnable(31, 1);
  RoomPauseRun(g_PlayerUnit, 0);
  CamReturnToArea(0);
  RoomGlobalOn(kGlobalLiftADown);
}

void LiftBDown() {
  RoomGlobalOn(kGlobalLiftBLowered);
  RoomDoorUnlockOff(kUnlockLiftB);
  RoomCamera(31);
  Effect(26, kGroupLifts);
  RoomStart(GateB1Close);
  RoomStart(GateB2Close);
  // Longer than the ten passes a gate needs, so both are shut before their effects are exchanged
  // and the lift starts.
  EvtWait(15);
  RoomEffectsEnd(kGroupGateB1);
  RoomEffectsEnd(kGroupGateB2);
  Effect(9, kGroupGateB1);
  Effect(11, kGroupGateB2);
  RoomSound(20);
  LiftRide(kLiftB, kLiftBBottom, 16, 17, g_work->liftBSe);
  Effect(15, kGroupLifts);
  EvtWait(15);
  RoomAreasEnable({32, 49}, 1);
  CamReturnToArea(0);
  RoomGlobalOn(kGlobalLiftBDown);
}

// Runs between the two lifts. There is no wait between making the enemies and setting the flag, so
// LiftSkip, which tests the flag, cannot make them a second time.
void LiftEnemies() {
  RoomEffectsEnd(kGroupFall);
  EnemiesMade({45, 46, 47, 51, 54, 58});
  RoomFlagOn(kFlagLifts);
}

// A skip of the lift sequence: both lifts down, both gates shut and the six enemies made, as the
// sequence leaves them.
void LiftSkip(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Each part is done only if the sequence had not finished it. A skip while lift B is moving
  // finds lift A's flag and kFlagLifts set, so only the lift B block runs. The steps after the
  // blocks are repeated in every case.
  if (!FlagArrayTest(kGlobalLiftADown)) {
    RoomSetObjSetY(kLiftA, kLiftABottom);
    AreaEnable(31, 1);
    for (uint32_t& se : g_work->liftASe) RoomSoundStop(&se);
    RoomGlobalOn(kGlobalLiftADown);
  }
  if (!RoomFlagIs(kFlagLifts)) LiftEnemies();
  if (!FlagArrayTest(kGlobalLiftBDown)) {
    RoomSetObjSetY(kLiftB, kLiftBBottom);
    RoomAreasEnable({32, 49}, 1);
    GateSet(kGateB1, kGateClosed);
    GateSet(kGateB2, kGateClosed);
    RoomEffectsEnd(kGroupGateB1);
    RoomEffectsEnd(kGroupGateB2);
    Effect(9, kGroupGateB1);
    Effect(11, kGroupGateB2);
    for (uint32_t& se : g_work->liftBSe) RoomSoundStop(&se);
    RoomGlobalOn(kGlobalLiftBDown);
  }
  RoomEffectsEnd(kGroupLifts);
  RoomPauseRun(g_PlayerUnit, 0);
  RoomDoorUnlockOff(kUnlockLiftA);
  RoomDoorUnlockOff(kUnlockLiftB);
  EvtTaskEnd();
}

// The event lock and the removal of the enemies come before the skip is armed, so LiftSkip has to
// release the lock but need not remove anyone. The skip is disarmed before the unlock here, so
// that the two endings do not both run.
void AreaLifts(uint32_t) {
  SceEventLock(0);
  ROOM_CALL(SceRemoveEnemies, 0x10, 0x20);
  RoomSkipArm(LiftSkip, -1);
  LiftADown();
  LiftEnemies();
  LiftBDown();
  RoomSkipDisarm();
  SceEventUnlock(0);
  EvtTaskEnd();
}

struct Gate {
  uint32_t flag;
  int camera, object;
  uint32_t group;
  int openEffect;
};
// Indexed by AreaGate's argument, so the rows must stay in the order of areas 27, 28 and 29.
// Argument 2, for example, sets flag 13, uses camera 20, swings object 48 and puts effect 12 into
// group 5.
constexpr Gate kGates[3] = {{kFlagGateA, 18, kGateA, kGroupGateA, 8},
                            {kFlagGateB1, 19, kGateB1, kGroupGateB1, 10},
                            {kFlagGateB2, 20, kGateB2, kGroupGateB2, 12}};

// Gate areas 27 to 29 (argument 0 to 2): the gate swung open, then its lift raised (lift B once both of
// its gates are open).
void AreaGate(uint32_t argument) {
  if (argument >= 3) return EvtTaskEnd();
  const Gate& g = kGates[argument];
  RoomFlagOn(g.flag);
  SceEventLock(1);
  RoomCamera(g.camera);
  SwingPart(g.object, kGateClosed, kGateOpen);
  // The effect of the closed gate and that of the open one share a group, so the old one has to
  // end before the new one is added.
  RoomEffectsEnd(g.group);
  Effect(g.openEffect, g.group);
  RoomSound(20);
  EvtWait(15);
  // Each of the two B gates tests the flag of the other. If gate 47 opens first, flag 13 is still
  // clear and nothing rises; when gate 48 follows, flag 12 is set and lift B goes up.
  if (argument == 0)
    LiftAUp(true);
  else if (RoomFlagIs(argument == 1 ? kFlagGateB2 : kFlagGateB1))
    LiftBUp(true);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The move is relative, so it may be applied only once to a bridge still in its raised place; a
// second call would take it another 1140 along x.
void BridgeDown() {
  if (ModelPart* part = RoomSetObjPart(kBridge)) part->position.x -= kBridgeDrop;
}
// The result of BridgeDrop without camera, sound or travel. R518Init chooses it by
// kFlagBridgeDown, which BridgeDrop sets before the bridge moves, so a lowering that was cut short
// counts as done at the next entry.
void BridgeSet() {
  RoomAreasEnable({44, 17}, 0);
  BridgeDown();
  Effect(20, kGroupBridge);
}

// The bridge lowered at the closing fight's end; the restart point saved.
void BridgeDrop() {
  RoomDoorUnlockOn(kUnlockBridge);
  RoomFlagOn(kFlagBridgeDown);
  RoomEffectsEnd(kGroupBridge);
  Effect(20, kGroupBridge);
  RoomSound(20);
  RoomAreasEnable({44, 17}, 0);
  SceEventLock(1);
  RoomCamera(37);
  Effect(23, 0);
  EvtWait(15);
  const Vec4 at = SetObjAt(kBridge);
  RoomSound(26, &at);
  RoomSound(27, &at);
  if (ModelPart* part = RoomSetObjPart(kBridge)) {
    const float target = part->position.x - kBridgeDrop;
    while ((part = RoomSetObjPart(kBridge)) && part->position.x > target) {
      // Steps of up to 38 cover the 1140 in 30 frames at the least. The part is looked up anew on
      // each pass, and any overshoot is replaced by the exact target after the loop.
      part->position.x -= 38.0f - 38.0f * MathRandF();
      if (part->position.x <= target) break;
      EvtWait(1);
    }
    if (part) part->position.x = target;
  }
  EvtWait(15);
  CamReturnToArea(0);
  RoomSetObjsShow({18, 50, 51}, true);
  SceEventUnlock(0);
  // Set before the snapshot so that the saved state contains it; RestartPlacement does nothing
  // without this flag.
  RoomFlagOn(kFlagBridgeDone);
  RoomSnapshotSave();
}

// ---- Enemy introductions and waves ----------------------------------------------------------------------

// The family's special motion of an introduced character (its slot 21): room blocks 44 and 45.
void IntroMotion(const ActorHandle* handle) {
  // Bound by the first introduction that needs it and reused by later ones; a null base or null
  // entries means not bound yet.
  if (!g_work->introMotion.base) RoomMotionBind(&g_work->introMotion, kBlockIntroMotion);
  if (!g_work->introKeys.entries) {
    uint32_t length = 0;
    const uint8_t* keys = RoomDataBlock(kBlockIntroKeys, &length);
    if (!keys || MotFrameTableBind(&g_work->introKeys, keys, length, "r518") != 1) {
      // Emptied again after a failure, so the call below passes null for the keys and the next
      // introduction tries the binding once more.
      g_work->introKeys = MotFrameTable{};
      RoomFault("key block %d", kBlockIntroKeys);
    }
  }
  ActorSetSpecialMotion(handle, g_work->introMotion.base ? &g_work->introMotion : nullptr,
                        g_work->introKeys.entries ? &g_work->introKeys : nullptr);
}

// `end` serves twice: the skip runs it, and the caller runs it itself when the camera has
// finished. Disarming the skip before returning keeps it from running both ways. Whatever `end`
// does must therefore suit a camera stopped at any point.
void IntroCamera(int camera, TaskEntry end) {
  StatFlagSet(kStatusIntroCamera);
  SceEventLock(1);
  RoomSkipArm(end, -1);
  RoomCamera(camera);
  RoomCameraWait();
  RoomSkipDisarm();
}
void IntroEnd() {
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusIntroCamera);
}

// Ends the task itself, which is why Area5 calls it last and has no EvtTaskEnd of its own. The two
// further enemies are bound here and not in Area5, so they come in whether or not the camera was
// skipped.
void Area5End(uint32_t) {
  IntroEnd();
  ActorBindSlot(2, 88, 0, g_work->handles);
  EvtWait(1);
  ActorBindSlot(3, 84, 0, g_work->handles);
  EvtTaskEnd();
}
void Area5(uint32_t) {
  RoomFlagOn(kFlagArea5);
  ActorBindSlot(1, 41, 0, g_work->handles);
  const ActorHandle* h = &g_work->handles[1];
  // Without a live actor only its set-up is left out; the camera and the two later enemies still
  // follow.
  if (ActorIsLive(h)) {
    IntroMotion(h);
    ActorSetPauseRun(h, 1);
    ActorCallOp12(h);
    const Vec4 to{40530.0f, 8667.0f, 31000.0f, 1.0f};
    ActorCallOp16(h, &to, 11);
  }
  IntroCamera(39, Area5End);
  Area5End(0);
}

// Puts the actor into routine 1, 0, 0, 0 and takes back the pause-run setting made in Area11, for
// both the played and the skipped camera.
void Area11End(uint32_t) {
  IntroEnd();
  ActorSetRoutine(&g_work->actorArea11, 1, 0, 0, 0);
  ActorSetPauseRun(&g_work->actorArea11, 0);
  EvtTaskEnd();
}
void Area11(uint32_t) {
  while (!ScePlayerIsFree()) EvtWait(1);
  // Set only after the wait for a free player, so leaving the room during that wait keeps the
  // introduction for the next visit.
  RoomFlagOn(kFlagArea11);
  ActorBindEnemy(&g_work->actorArea11, 133, -1, 1, 1, 1);
  ActorSetPauseRun(&g_work->actorArea11, 1);
  ActorCallOp12(&g_work->actorArea11);
  IntroCamera(41, Area11End);
  Area11End(0);
}

void Area12End(uint32_t) {
  IntroEnd();
  ActorSetPauseRun(&g_work->actorArea12, 0);
  EvtTaskEnd();
}
void Area12(uint32_t) {
  RoomFlagOn(kFlagArea12);
  ActorBindEnemy(&g_work->actorArea12, 132, -1, 1, 1, 1);
  ActorSetPauseRun(&g_work->actorArea12, 1);
  IntroMotion(&g_work->actorArea12);
  IntroCamera(42, Area12End);
  Area12End(0);
}

// A top-up: the farthest thinned to `keep`, then with c live (ids 0x10 to 0x20) of 8 or fewer the last
// 9 - c entries of the list, one frame apart.
template <class Bind>
void TopUp(int keep, int listSize, Bind bind) {
  ROOM_CALL(ActorCullFarthest, keep, 10, 1, g_work->handles);
  const int c = SceCountEnemies(0x10, 0x20);
  if (c > 8) return;
  // For WaveA, with six entries, c = 3 gives first = 0 and the whole list comes in; c = 6 gives
  // first = 3, so only entries 70, 71 and 72 do. The clamp to 0 covers a list shorter than the
  // free places. The count is taken once and not renewed between the binds.
  const int first = listSize - (9 - c) < 0 ? 0 : listSize - (9 - c);
  for (int i = first; i < listSize; ++i) {
    if (i != first) EvtWait(1);
    bind(i);
  }
}
void WaveA(uint32_t) {
  RoomFlagOn(kFlagWaveA);
  // Pairs of handle slot and set entry. The slots must stay below 10, the size of `handles`, which
  // is also the count given to the cull.
  static constexpr int kList[6][2] = {{4, 43}, {5, 78}, {6, 80}, {7, 70}, {8, 71}, {9, 72}};
  TopUp(3, 6, [](int i) {
    RoomTrace("ActorBindSlot %d %d", kList[i][0], kList[i][1]);
    ActorBindSlot(kList[i][0], kList[i][1], 0, g_work->handles);
  });
  EvtTaskEnd();
}
void WaveB(uint32_t) {
  RoomFlagOn(kFlagWaveB);
  // Set entries only: these enemies are made without a slot in `handles`.
  static constexpr int kList[4] = {63, 81, 85, 96};
  TopUp(5, 4, [](int i) { EnemiesMade({kList[i]}); });
  EvtTaskEnd();
}

// The same four entries that RestartPlacement makes, so a change here belongs there too.
void FinalWave() {
  RoomFlagOn(kFlagFinalWave);
  for (int n : {64, 65, 66}) {
    EnemiesMade({n});
    EvtWait(1);
  }
  EnemiesMade({97});
}

// The closing fight: the eleven of the list brought in while fewer than three of the wave are active,
// then, once none is, the final wave and the bridge.
void Waves(uint32_t) {
  constexpr int kList[11] = {59, 67, 74, 87, 92, 124, 125, 127, 128, 129, 130};
  while (g_work->waveCount < 11) {
    int active = 0;
    for (int i = 0; i < 15; ++i) active += (g_work->waveMask & (1u << i)) && ActorIsActive(&g_work->wave[i]);
    // At most one entry comes in per frame. With the first four bound, nothing happens until two
    // are gone; active is then 2, entry 59 goes into slot 4, and on the next frame the count is
    // back at 3 if the bind succeeded. An entry is used up even when its bind brings nobody in.
    if (active < 3) {
      const int slot = 4 + g_work->waveCount;
      ActorBindEnemy(&g_work->wave[slot], kList[g_work->waveCount], -1, 1, 1, 1);
      RoomTrace("Wave %d", kList[g_work->waveCount]);
      g_work->waveMask = static_cast<uint16_t>(g_work->waveMask | (1u << slot));
      ++g_work->waveCount;
    }
    EvtWait(1);
  }
  for (;;) {
    bool any = false;
    // No mask is needed now: all fifteen slots have been through a bind by this point.
    for (const ActorHandle& h : g_work->wave) any = any || ActorIsActive(&h);
    if (!any) break;
    EvtWait(1);
  }
  // Nobody waits for these four to be beaten; the bridge starts down while they are in the room.
  FinalWave();
  BridgeDrop();
  EvtTaskEnd();
}

// The prop of EtcModel 35 falls to the floor; a skip (global flag 0) stops it at once, without its
// landing sound.
void Fall(uint32_t) {
  EnemyBase* e = FallProp();
  if (!e) return EvtTaskEnd();
  RoomUnitRef ref;
  RoomUnitSet(&ref, e);
  e->flags |= UNIT_DATA_BOUND;
  g_work->fallSpeed = 0.0f;
  constexpr float kTurn = 0.017453292f * 4.0f, kTurnLimit = 0.017453292f * 120.0f;
  while ((e = RoomUnit<EnemyBase>(ref)) && e->position.y > kFallFloor) {
    // The speed starts at 0 and grows by 5 a frame, so the drops are 0, 5, 10, 15 and so on. The
    // height is not clamped, and the prop rests wherever the last step took it, at or a little
    // below the floor value.
    e->position.y -= g_work->fallSpeed;
    g_work->fallSpeed += 5.0f;
    // Four degrees a frame up to 120, so a prop that starts upright stops turning after about 30
    // frames, even if it is still falling.
    if (e->rotation.z < kTurnLimit) e->rotation.z += kTurn;
    e->Update();
    if (FlagArrayTest(kGlobalFallSkipped)) break;
    EvtWait(1);
  }
  // The loop also ends when the unit has gone, so it is looked up again before its position and
  // flags are used.
  if (!(e = RoomUnit<EnemyBase>(ref))) return EvtTaskEnd();
  if (!FlagArrayTest(kGlobalFallSkipped)) RoomSound(0, &e->position);
  e->flags &= ~UNIT_DATA_BOUND;
  EvtTaskEnd();
}

// Reached from both the skip and the normal end of Area8. The introduced actor is released here,
// and the fight proper begins with four other enemies.
void Area8End(uint32_t) {
  RoomEffectsEnd(kGroupFall);
  CamReturnToArea(0);
  SceEventUnlock(0);
  ActorRelease(&g_work->boss);
  Effect(22, kGroupFall);
  ROOM_CALL(SndEmitterEnable, kEmitterFight, 1);
  RoomAreasEnable({13, 14, 19}, 1);
  constexpr int kFirst[4] = {86, 93, 94, 126};
  for (int i = 0; i < 4; ++i) {
    if (i) EvtWait(1);
    ActorBindEnemy(&g_work->wave[i], kFirst[i], -1, 1, 1, 1);
  }
  // Bits 0 to 3 for the four just bound. This has to be set before Waves starts, because Waves
  // counts only marked slots and would otherwise bring in more at once.
  g_work->waveMask = 15;
  RoomStart(Waves);
  EvtTaskEnd();
}
void Area8(uint32_t) {
  RoomFlagOn(kFlagArea8);
  ROOM_CALL(SceRemoveEnemies, 0x10, 0x20);
  ActorBindEnemy(&g_work->boss, 131, -1, 1, 1, 1);
  ActorSetPauseRun(&g_work->boss, 1);
  if (ModelObject* b = ActorGet(&g_work->boss)) b->motion.blendTotal = b->motion.blendLeft = 0;
  SceEventLock(0);
  Effect(21, kGroupFall);
  // The second argument names the global flag for the skip. Fall runs in its own task, so it
  // learns of the skip only by polling that flag.
  RoomSkipArm(Area8End, kGlobalFallSkipped);
  RoomStart(Fall);
  RoomCamera(40);
  RoomCameraWait();
  RoomSkipDisarm();
  Area8End(0);
}

// ---- The mounted gun ------------------------------------------------------------------------------

void GunPlayerBody(bool on) {
  auto* p = dynamic_cast<EnemyBase*>(g_PlayerUnit);
  if (!p) return;
  if (on)
    p->body.flags |= HIT_BODY_ON;
  else
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

void AreaGun(uint32_t) {
  auto* player = dynamic_cast<PlayerBase*>(g_PlayerUnit);
  if (!player) return EvtTaskEnd();
  ModelObject* gun = RoomUnit<ModelObject>(g_work->gunModel);
  ROOM_CALL(PlEventBegin, player);
  GunPlayerBody(false);
  HitBodySetMode(&player->body, 1);
  EmHitSetTimer(&player->hitRecord, 0, 128);
  player->flags &= ~UNIT_ROOM_LIT;
  player->SetLeftHand(1);
  PlWeaponsSetShow(&player->weaponHolder, 0, 0);
  PlShowWeapon(1, 0);
  const Vec4 at{58241.0f, 16680.2f, -11855.78f, 1.0f}, turn{0.0f, -0.18653207f, 0.0f, 0.0f};
  ModelSetPos(player, &at);
  ModelSetRot(player, &turn);
  // Stays 0 when the motion block cannot be bound; the loop is then passed over and the player is
  // restored at once.
  int frames = 0;
  if (RoomMotionBind(&g_work->playerGunMotion, kBlockPlayerGun)) {
    ModelMotSet(player, &g_work->playerGunMotion, 0, 0, 0x201, nullptr);
    frames = static_cast<int>(MotGetFrameCount(&player->motion));
  }
  if (gun) {
    gun->SetPauseRun(0);
    if (g_work->gunMotion.base) ModelMotSet(gun, &g_work->gunMotion, 10, 0, 1, nullptr);
    gun->motion.speed = 1.0f;
  }
  RoomSound(24);
  for (int i = 0; i < frames; ++i) {
    // With a motion of 200 frames the shots run from i = 61 to 169. One of 91 frames or fewer
    // fires none.
    if (i > 60 && i < frames - 30) {
      const Vec4 from = player->position;
      ObjShoot(nullptr, &from, &from, 19, 2, 1500.0f);
    }
    EvtWait(1);
    if (i == 80) RoomSound(25);
    if (i == 102) RoomSoundOf(ROOM_SOUND_FOOT, 20);
  }
  // From here on the set-up above is undone: weapons, event state, hit record, hit body and room
  // lighting. An early return added between the two halves would leave the player in the gun's
  // state.
  PlShowWeapon(0, 0);
  player->SetLeftHand(1);
  PlWeaponsSetShow(&player->weaponHolder, 1, 0);
  ROOM_CALL(PlEventEnd, player, 5);
  EmHitClear(&player->hitRecord);
  GunPlayerBody(true);
  HitBodySetMode(&player->body, 0);
  player->flags |= UNIT_ROOM_LIT;
  // The reference is resolved again because the loop has waited many frames since the first
  // lookup.
  if ((gun = RoomUnit<ModelObject>(g_work->gunModel))) gun->SetPauseRun(1);
  EvtTaskEnd();
}

void MakeGun() {
  // For other player kinds gunModel stays unset, and AreaGun then plays the player's part without
  // a gun.
  if (g_SystemWork->game.playerKind != ROOM_DEVICE_SCENARIO_KIND) return;
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* gun = RoomSetObjFromBlocks(kBlockGunModel, kBlockGunTexture, origin, still, kGunModel);
  if (!gun) return;
  RoomUnitSet(&g_work->gunModel, gun);
  gun->drawClass = 4;
  if (RoomMotionBind(&g_work->gunMotion, kBlockGunMotion)) ModelMotSet(gun, &g_work->gunMotion, 10, 0, 1, nullptr);
  // Holds the gun still on its motion until AreaGun sets the speed to 1; it comes after
  // ModelMotSet so that starting the motion cannot override it.
  gun->motion.speed = 0.0f;
  gun->flags |= UNIT_FIXED_BOUND;
}

// ---- The first visit ---------------------------------------------------------------------------------

void Emitters(int on) {
  for (int n : {0, 1}) ROOM_CALL(SndEmitterEnable, n, on);
}

// Emitters 0 and 1 stay off until the map screen has closed. The sound set and ambience calls are
// those R518Init makes on later visits; here they wait until the opening scene is over.
void FirstVisit(uint32_t) {
  Emitters(0);
  EvtWait(1);
  RoomFlagOn(kFlagFirstVisit);
  St5ChapterOpening(kCard, kScene, 188);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ROOM_CALL(SndAmbienceStart, 0, 0);
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, 1);
  Black();
  // The map's visit clears status flag 6 on a later frame and sets it again as it ends.
  do EvtWait(1);
  while (!StatFlagTest(SS_STAT_MAY_OPEN));
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  Emitters(1);
  EvtTaskEnd();
}

void Message(uint32_t) {
  RoomMessage(2, 0);
  EvtTaskEnd();
}

// ---- Set-up -------------------------------------------------------------------------------------------

void EntrySetUp() {
  RoomAreasEnable({24, 25, 26, 36, 45, 54, 13, 14, 19}, 0);
  if (RoomFlagIs(kFlagLifts)) RoomAreasEnable({10, 39}, 0);
  // Prepares the prop for Fall: no hit points, hit body off and x fixed. Its height is left alone,
  // since Fall lowers it from where it stands.
  if (EnemyBase* e = FallProp()) {
    e->hp = 0;
    e->flags &= ~UNIT_DATA_BOUND;
    e->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    e->position.x = 73000.0f;
    e->flags |= EM_FLAG_NO_LINE_TEST;
  }
  RoomAreasEnable({15, 16}, 0);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(2, &door) && door) {
    const Vec4 from{72593.0f, 9390.0f, 7073.0f, 1.0f};
    ROOM_CALL(EmDoorOpenFrom, door, &from, 0, 1, 0);
  }
}

// Where a continue from the bridge's restart point puts the player, with the final wave again.
void RestartPlacement() {
  if (g_SystemWork->game.previousRoom == kRoomFrom519) return;
  if (!RoomFlagIs(kFlagBridgeDone) || !SysFlagTest(kSysFlagRestart)) return;
  RoomTrace("RestartPlacement");
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 at{82984.0f, 10468.0f, 5357.0f, 1.0f}, turn{0.0f, -2.28f, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
  // Brings back what Area8End and BridgeDrop had switched on. It must run after EntrySetUp, which
  // turns areas 13, 14 and 19 off, and after the last hiding of objects 18, 50 and 51 in R518Init.
  RoomSetObjsShow({18, 50, 51}, true);
  Effect(22, kGroupFall);
  ROOM_CALL(SndEmitterEnable, kEmitterFight, 1);
  RoomAreasEnable({13, 14, 19}, 1);
  EnemiesMade({64, 65, 66, 97});
}


}  // namespace

// Runs once per entry and must not wait; whatever takes time is started as a task or hung on an
// area. Order matters, as later steps override earlier ones on the same objects and areas.
void R518Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagFirstVisit)) St5ChapterCardLoad();
  FlagWordsSet(&g_SystemWork->roomFlags, kRoomFlags3Words, kRoomFlags3Entry);
  EntrySetUp();
  if (!RoomFlagIs(kFlagFirstVisit)) {
    RoomStart(FirstVisit);
  } else {
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
    ROOM_CALL(SndAmbienceStart, 0, 0);
  }
  if (!RoomFlagIs(kFlagArea8)) ActorBindSlot(0, 40, 0, g_work->handles);
  if (!RoomFlagIs(kFlagArea5)) RoomAreaSet(5, Area5);
  if (!RoomFlagIs(kFlagWaveA)) RoomAreaSet(6, WaveA);
  if (!RoomFlagIs(kFlagWaveB)) RoomAreaSet(7, WaveB);
  if (!RoomFlagIs(kFlagArea8)) {
    RoomAreaSet(8, Area8);
    ROOM_CALL(SndEmitterEnable, kEmitterFight, 0);
  }
  if (!RoomFlagIs(kFlagLifts)) RoomAreaSet(10, AreaLifts);
  if (!RoomFlagIs(kFlagArea11)) RoomAreaSet(11, Area11);
  if (!RoomFlagIs(kFlagArea12)) RoomAreaSet(12, Area12);
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(30, &panel) && panel) {
    ROOM_CALL(EmVaultPanelDestroy, panel);
    panel->flags &= ~UNIT_DATA_BOUND;
  }
  RoomSetObjsShow({37, 39, 22, 23, 24, 18, 50, 51, 31, 21}, false);
  AreaEnable(18, 0);
  AreaEnable(38, 1);
  RoomSetObjsShow({33, 9, 16, 22}, false);
  AreaEnable(40, 1);
  RoomSetObjShow(23, false);
  AreaEnable(41, 1);
  for (int n : {kGateA, kGateB1, kGateB2}) RoomSetObjMoved(n);
  // Three cases: gate shut, so area 27 is armed; gate open but the lift sequence still to come, so
  // gate and lift A are put in their raised state; sequence done, so both are left as the room
  // places them.
  if (!RoomFlagIs(kFlagGateA)) {
    RoomAreaSet(27, [](uint32_t) { AreaGate(0); });
    Effect(7, kGroupGateA);
  } else if (!RoomFlagIs(kFlagLifts)) {
    GateSet(kGateA, kGateOpen);
    Effect(8, kGroupGateA);
    LiftAUp(false);
  }
  if (!RoomFlagIs(kFlagGateB1)) RoomAreaSet(28, [](uint32_t) { AreaGate(1); });
  Effect(10, kGroupGateB1);
  if (!RoomFlagIs(kFlagGateB2)) RoomAreaSet(29, [](uint32_t) { AreaGate(2); });
  Effect(12, kGroupGateB2);
  GateSet(kGateB1, kGateOpen);
  GateSet(kGateB2, kGateOpen);
  Effect(10, kGroupGateB1);
  Effect(12, kGroupGateB2);
  LiftBUp(false);
  RoomAreaSet(kGunArea, AreaGun);
  if (!RoomFlagIs(kFlagBridgeDown))
    Effect(19, kGroupBridge);
  else
    BridgeSet();
  RoomSetObjsShow({22, 23, 24, 18, 50, 51}, false);
  MakeGun();
  RoomSetObjShow(34, false);
  for (int n = 0; n < 64; ++n) {
    EnemyBase* em = nullptr;
    if (EtcGetEm58(n, &em) && em) em->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  }
  // Has to follow the hiding a few lines up, which would otherwise undo the showing of these three
  // objects by LiftAUp.
  if (RoomFlagIs(kFlagGateA)) {
    RoomSetObjsShow({18, 50, 51}, true);
    AreaEnable(49, 0);
  }
  RoomAreaSet(0, Message);
  RestartPlacement();
  St5DeviceMotions(5, kBlockDevices);
  St5DeviceMotions(29, kBlockDevices);
}

// Empty because the room's running work is done by the tasks that R518Init and the areas start.
void R518Frame() {}
