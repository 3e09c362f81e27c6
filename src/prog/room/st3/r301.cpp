// Room 0x301, a fighting room beside room 0x300. Its enemies come in scripted groups: an opening enemy
// (entry 22) that runs to area 4 once it sees the player, the ambushes of areas 3 and 5, and three
// chains that call more while no more than eight live. A lamp (set object 1) can be shot down, a
// hanging prop blown off by a heavy hit, a door opened once at area 10, and the gate (set object 60)
// rises once the player answers yes at area 15. A task plays the room music while enemies are near.
#include "prog/effect/data/eff_registry.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t {
  // R301Init tests kFlagPropDown, kFlagArea3, kFlagArea5, kFlagGate and kFlagLampDown to leave out
  // what has already happened. kFlagFollow, kFlagEnemy24 and kFlagChainB are signals between
  // tasks: one sets them and another polls them.
  kFlagPropDown = 0,
  kFlagArea3 = 1,
  kFlagArea5 = 3,
  kFlagDoor = 4,
  kFlagGate = 5,
  kFlagChainB = 6,
  kFlagEnemy24 = 7,
  kFlagFollow = 8,
  kFlagLampDown = 9,
};
// Game flags: the chains may run; the gate scene was skipped.
enum : uint32_t { kGlobalChains = 0, kGlobalGateSkipped = 1 };
enum : uint32_t { kDoorLockGate = 91 };
enum : int { kObjLamp = 1, kObjHanging = 45, kObjDoor = 46, kObjGate = 60, kEtcHanging = 18 };
// kLimit is tested with <= just before a single call, so with eight counted one more still comes,
// and the next call waits until the count drops back to eight.
enum : int { kEnemyFirst = 0x10, kEnemyLast = 0x20, kLimit = 8, kEffectBank = 206 };
// Order codes for ActorCallOp16. The order and the target point are chosen apart: ChainA sends
// entry 24 to the centre of area 7 with kToPlayer, not kToArea.
enum : int { kToArea = 1, kToPlayer = 11, kChase = 8 };
// kFacing is in radians: 0.523599 is 30 degrees.
constexpr float kSightRaise = 1700.0f, kFacing = 0.523599f;

// The effect group and the sound live here and not in GateScene, because GateDone must end them
// when the scene is skipped midway.
struct R301Work {
  Mover gateMover;
  uint32_t gateEffectGroup;
  uint32_t gateSound;
  RoomUnitRef lamp;
  RoomUnitRef hangingProp;
};
R301Work* g_work = nullptr;

int Enemies() { return SceCountEnemies(kEnemyFirst, kEnemyLast); }
bool Active(const ActorHandle& h) { return ActorIsActive(&h); }
void BindEx(ActorHandle* h, int entry) { ActorBindEnemyEx(h, entry, -1, 0); }
void Bind(ActorHandle* h, int entry) { ActorBindEnemy(h, entry, -1, 0, 1, 1); }
// Without a player unit no order is given at all.
void ToPlayer(const ActorHandle* h, uint32_t order) {
  if (g_PlayerUnit) ActorCallOp16(h, &g_PlayerUnit->position, order);
}
void ToArea(const ActorHandle* h, int area, uint32_t order) {
  const Vec4 centre = RoomAreaCentre(area);
  ActorCallOp16(h, &centre, order);
}
// An entry called to the player: bound, marked with status 1 when asked, sent at him.
void Call(ActorHandle* h, int entry, bool status) {
  Bind(h, entry);
  RoomTrace("Call %d %s", entry, ActorGet(h) ? "made" : "none");
  if (status) ActorSetStatus(h, 1);
  ToPlayer(h, kToPlayer);
}
// No wall of the enemy-only system between the player and the unit, both raised by 1700.
bool InSight(const ActorHandle& h) {
  const ModelObject* u = ActorGet(&h);
  const ModelObject* p = g_PlayerUnit;
  // A missing unit or player counts as not in sight, so a caller that polls this simply goes on
  // waiting.
  if (!u || !p) return false;
  const Vec4 a{p->position.x, p->position.y + kSightRaise, p->position.z, 1.0f};
  const Vec4 b{u->position.x, u->position.y + kSightRaise, u->position.z, 1.0f};
  return HitCheckLine(&HitSysEat, &a, &b, nullptr, nullptr, 0, 0) == 0;
}
// Each handle gets `then` the first frame its action is 0; when all had it, returns.
template <int N>
void OnEachIdle(ActorHandle (&h)[N], void (*then)(const ActorHandle*)) {
  // Marks who has had its turn, so that a unit whose action returns to 0 later is not given `then`
  // a second time.
  bool done[N] = {};
  // The wait also runs after the pass that serves the last handle, so the return comes one frame
  // later. The loop needs an action of 0 from all N handles to finish.
  for (int left = N; left > 0; EvtWait(1)) {
    for (int k = 0; k < N; ++k) {
      if (done[k] || ActorGetAction(&h[k]) != 0) continue;
      then(&h[k]);
      done[k] = true;
      --left;
    }
  }
}
void Engage(const ActorHandle* h) { ActorEngage(h); }
void Chase(const ActorHandle* h) { ToPlayer(h, kToPlayer); }

// ---- The opening enemy and its follow-up ---------------------------------------------------------------

void ChainC(uint32_t);

void OpeningFollow(uint32_t) {
  ActorHandle h18;
  BindEx(&h18, 18);
  ActorEngage(&h18);
  EvtWait(180);
  while (Enemies() > kLimit - 1) EvtWait(1);
  // The wait above ends at seven or fewer, one below the limit of the chains, as two are bound
  // together here: seven and two make nine, the same top as one call made at eight.
  ActorHandle pair[2];
  BindEx(&pair[0], 34);
  BindEx(&pair[1], 15);
  ActorEngage(&pair[0]);
  ActorEngage(&pair[1]);
  ToArea(&pair[0], 6, kToPlayer);
  ToArea(&pair[1], 8, kToPlayer);
  // Lets ChainC past its first wait. It is set after entry 15 is bound above, because ChainC binds
  // that same entry to watch for its end.
  RoomFlagOn(kFlagFollow);
  OnEachIdle(pair, Engage);
  EvtTaskEnd();
}

void OpeningEnemy(uint32_t) {
  ActorHandle h;
  Bind(&h, 22);
  EvtWait(1);
  // Ends when the enemy has both passed the op test and has a clear line to the player, or when it
  // is no longer active.
  for (; Active(h); EvtWait(1)) {
    if (ActorTestOp(&h) == 1 && InSight(h)) {
      ToArea(&h, 4, kToArea);
      break;
    }
  }
  // Reached in both cases, so the follow-up starts 90 frames later even if the enemy fell before
  // it could run.
  EvtWait(90);
  RoomStart(OpeningFollow);
  for (; Active(h); EvtWait(1)) {
    // Action 0 is taken as the sign that the run to area 4 is over; then the enemy is turned on
    // the player. If it is gone, the loop is passed at once and ChainC still starts.
    if (ActorGetAction(&h) == 0) {
      ToPlayer(&h, kChase);
      break;
    }
  }
  EvtWait(300);
  RoomStart(ChainC);
  EvtTaskEnd();
}

// ---- The ambushes ------------------------------------------------------------------------------------

void Area3Ambush(uint32_t) {
  // Set before anything else, so that R301Init does not arm area 3 again once the ambush has
  // begun.
  RoomFlagOn(kFlagArea3);
  ROOM_CALL(EnemyCullFarthest, 4, 1);
  const int entries[5] = {13, 14, 32, 207, 208};
  ActorHandle h[5];
  for (int k = 0; k < 5; ++k) Bind(&h[k], entries[k]);
  while (!AreaIsTouched(9)) EvtWait(1);
  // The five were bound earlier but are engaged only now that area 9 has been touched.
  for (ActorHandle& a : h) ActorEngage(&a);
  int sent = 0;
  // Walks the live list for up to four other units of id 0x20, leaving out variant 6 and the first
  // three of the ambush, and sends the active ones at the player. A unit uses up one of the four
  // once it is bound, even if it is inactive and gets no order.
  for (BaseObject* o = g_EnemyPool.LiveHead(); o && sent < 4; o = o->next) {
    auto* u = static_cast<EnemyBase*>(o);
    if (u->id != 0x20 || u->variant == 6) continue;
    if (u == ActorGet(&h[0]) || u == ActorGet(&h[1]) || u == ActorGet(&h[2])) continue;
    ActorHandle any;
    if (!ActorBindUnit(&any, u, 0)) continue;
    ++sent;
    if (ActorIsActive(&any)) ToPlayer(&any, kToPlayer);
  }
  EvtTaskEnd();
}

void ChainA(uint32_t);
void ChainB(uint32_t);

// A task of its own, so that Area5Encounter can go on steering its enemy during these waits.
void ChainStart(uint32_t) {
  EvtWait(90);
  RoomStart(ChainA);
  EvtWait(300);
  RoomStart(ChainB);
  EvtTaskEnd();
}

void Area5Encounter(uint32_t) {
  RoomFlagOn(kFlagArea5);
  ActorHandle h;
  BindEx(&h, 17);
  for (;; EvtWait(1)) {
    if (!Active(h)) break;
    const ModelObject* u = ActorGet(&h);
    // Both must hold in the same frame: a clear line, and the player turned towards the enemy
    // within kFacing.
    if (InSight(h) && g_PlayerUnit && u && UnitIsFacing(g_PlayerUnit, u, kFacing)) break;
  }
  ActorSetStatus(&h, 1);
  // Also reached when the enemy went inactive before being seen, so the chains do not depend on
  // the meeting itself.
  RoomStart(ChainStart);
  for (;; EvtWait(1)) {
    // From here on the enemy is needed, so its loss ends the task; until then the loop waits for
    // it to be detached.
    if (!Active(h)) return EvtTaskEnd();
    if (ActorIsAttached(&h) == 0) break;
  }
  ToArea(&h, 14, kToArea);
  while (ActorGetAction(&h) != 0) EvtWait(1);
  ActorHold(&h);
  ToPlayer(&h, kChase);
  EvtTaskEnd();
}

// ---- The chains ----------------------------------------------------------------------------------------

void WatchEnemy24(uint32_t) {
  // A second handle on the entry that ChainA has just bound, as ChainA's own handle is a local of
  // another task.
  ActorHandle h;
  BindEx(&h, 24);
  for (; Active(h); EvtWait(1)) {
    if (ActorGetY(&h) < -5000.0f) {
      ToPlayer(&h, kToPlayer);
      break;
    }
  }
  // This loop has no exit. Once entry 24 is inactive it sets the flag again each frame, and ChainB
  // needs that flag before it calls entry 28.
  for (;; EvtWait(1))
    if (!Active(h)) RoomFlagOn(kFlagEnemy24);
}

void ChainA(uint32_t) {
  ROOM_CALL(EnemyCullFarthest, 7, 1);
  ActorHandle h23, h24;
  BindEx(&h23, 23);
  BindEx(&h24, 24);
  ActorSetStatus(&h23, 1);
  ActorSetStatus(&h24, 1);
  EvtWait(10);
  ToArea(&h23, 11, kToArea);
  ToArea(&h24, 7, kToPlayer);
  RoomStart(WatchEnemy24);
  while ((Active(h23) || Active(h24)) && !AreaIsTouched(13)) EvtWait(1);
  // Reached when entries 23 and 24 are both gone or area 13 is touched. ChainB and ChainC stand
  // still until this is on.
  RoomGlobalOn(kGlobalChains);
  ActorHandle h26, h27, h30, h31;
  bool c26 = false, c27 = false, c30 = false, c31 = false;
  // Calls four entries once each. The end of 23 brings 26, the end of 26 brings 27 and the end of
  // 27 brings 31, while 30 waits for ChainB's flag. The wait after a call lets a frame pass before
  // the count is read again.
  while (!(c26 && c27 && c30 && c31)) {
    if (!c26 && !Active(h23) && Enemies() <= kLimit) {
      Call(&h26, 26, true), c26 = true;
      EvtWait(1);
    }
    // c26 is tested first because h26 is not bound until then, and an unbound handle says nothing
    // about a fallen enemy.
    if (c26 && !c27 && !Active(h26) && Enemies() <= kLimit) {
      Call(&h27, 27, true), c27 = true;
      EvtWait(1);
    }
    if (!c30 && RoomFlagIs(kFlagChainB) && Enemies() <= kLimit) {
      Call(&h30, 30, true), c30 = true;
      EvtWait(1);
    }
    if (c27 && !c31 && !Active(h27) && Enemies() <= kLimit) {
      Call(&h31, 31, true), c31 = true;
      EvtWait(1);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

void ChainB(uint32_t) {
  while (!FlagArrayTest(kGlobalChains)) EvtWait(1);
  while (Enemies() > kLimit) EvtWait(1);
  // Entries 17 and 18 were bound before by Area5Encounter and OpeningFollow; here they are
  // watched, and their ends release the calls below.
  ActorHandle h17, h18, h19, h28, h29;
  BindEx(&h17, 17);
  BindEx(&h18, 18);
  bool called19 = false, second = false;
  for (;; EvtWait(1)) {
    if (!called19 && !Active(h17) && Enemies() <= kLimit) {
      Call(&h19, 19, false), called19 = true;
      EvtWait(1);
    }
    if (!second && !Active(h18) && RoomFlagIs(kFlagEnemy24) && Enemies() <= kLimit) {
      Call(&h28, 28, false);
      // The whole loop stands still here, so entry 19 cannot be called until 29 has been.
      EvtWait(300);
      while (Enemies() > kLimit) EvtWait(1);
      Call(&h29, 29, false);
      second = true;
    }
    // The loss of either 28 or 29 is enough to release entry 30 in ChainA.
    if (second && (!Active(h28) || !Active(h29))) RoomFlagOn(kFlagChainB);
  }
}

void ChainC(uint32_t) {
  while (!FlagArrayTest(kGlobalChains) || !RoomFlagIs(kFlagFollow)) EvtWait(1);
  ActorHandle h15;
  BindEx(&h15, 15);
  EvtWait(1);
  while (Active(h15)) EvtWait(1);
  EvtWait(300);
  const Vec4 centre = RoomAreaCentre(12);
  ActorHandle pair[2];
  const int entries[2] = {16, 21};
  for (int k = 0; k < 2; ++k) {
    // The first of the pair has no delay. The second comes at least 30 frames later, and both wait
    // until area 19 is untouched and the count is within the limit.
    if (k) EvtWait(30);
    while (AreaIsTouched(19) || Enemies() > kLimit) EvtWait(1);
    Bind(&pair[k], entries[k]);
    RoomTrace("Call %d %s", entries[k], ActorGet(&pair[k]) ? "made" : "none");
    ActorCallOp16(&pair[k], &centre, kToPlayer);
  }
  OnEachIdle(pair, Chase);
  EvtTaskEnd();
}

// ---- The music, the hanging prop, the door and the gate ----------------------------------------------------

void BattleMusic(uint32_t) {
  // Start and stop use different tests: a nearest enemy starts the music, but it stops only when
  // the count reaches 0, so an enemy that merely moves away does not end it.
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, 3, 1);
    while (Enemies() > 0) EvtWait(1);
    ROOM_CALL(BgmRoomStop, 3);
    EvtWait(90);
  }
}

bool HeavyHit(int kind) { return kind == 13 || kind == 18 || kind == 19; }

void HangingProp(uint32_t) {
  // Used when the holder cannot be found.
  Vec4 at{9293.0f, -6600.0f, 8202.0f, 1.0f};
  EnemyBase* holder = nullptr;
  if (EtcGetEm58(kEtcHanging, &holder) && holder) at = holder->position;
  EnemyBase* prop = St3CommonProp(at, Vec4{}, ST3_PROP_REPORTS_HITS);
  if (!prop) return EvtTaskEnd();
  HitShapeInit(prop, 0.0f, 0.0f, 0.0f, 100.0f, 100.0f, 0, 65);
  RoomUnitSet(&g_work->hangingProp, prop);
  for (;; EvtWait(1)) {
    // Looked up again each frame, as the prop may be gone. In that case the task ends without
    // kFlagPropDown, so R301Init would set the prop up again.
    prop = RoomUnit<EnemyBase>(g_work->hangingProp);
    if (!prop) return EvtTaskEnd();
    if (EmAnimPropGetHit(prop) != 1) continue;
    const int kind = EmAnimPropGetHitKind(prop);
    RoomTrace("HangingProp hit kind %d", kind);
    // Cleared for light hits too, so that the next pass waits for a new hit and does not read this
    // one again.
    EmAnimPropClearEvent(prop);
    if (HeavyHit(kind)) break;
  }
  RoomFlagOn(kFlagPropDown);
  // Area 2 off and object 45 hidden is the same state that R301Init restores when kFlagPropDown is
  // on.
  AreaEnable(2, 0);
  g_EnemyPool.Release(prop);
  RoomUnitSet(&g_work->hangingProp, nullptr);
  RoomSetObjShow(kObjHanging, false);
  if (const ModelObject* o = SetObjGet(kObjHanging)) {
    const Vec4 point{o->position.x, o->position.y, o->position.z, 1.0f};
    RoomSound(2, &point);
  }
  RoomEffect(nullptr, 1, 0, 0, 0);
  EvtTaskEnd();
}

void DoorOpen(uint32_t a) {
  if (a == 0) SceDoorAnimate(9, 0, 91, kObjDoor, -1, -1);
}
void DoorClose(uint32_t) {
  SceDoorAnimate(9, 1, 91, kObjDoor, -1, -1);
  EvtTaskEnd();
}

// Common end of the gate scene, called by GateScene or run as the skip handler. When skipped, it
// first stops the effects and the sound and puts the gate at the end of its move.
void GateDone(uint32_t) {
  R301Work& w = *g_work;
  if (FlagArrayTest(kGlobalGateSkipped)) {
    RoomEffectsEnd(w.gateEffectGroup);
    RoomSoundStop(&w.gateSound);
    MoverFinish(&w.gateMover);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomAreasEnable({16, 17}, 0);
  RoomSnapshotSave();
  EvtTaskEnd();
}

void GateScene(uint32_t) {
  R301Work& w = *g_work;
  RoomMessage(1, 0);
  const int answer = SceWaitAnswer();
  RoomTrace("Gate answer %d", answer);
  // These answers leave area 15 enabled and the flag off, so the gate stays shut.
  if (answer == 2 || answer == 0 || answer == -1) return EvtTaskEnd();
  // The result is recorded before the scene plays, so a skip cannot lose it.
  RoomFlagOn(kFlagGate);
  RoomDoorUnlockOn(kDoorLockGate);
  AreaEnable(15, 0);
  // Zeroed before the skip is armed, so that a skip before the effect or sound starts does not
  // hand GateDone old values.
  w.gateEffectGroup = 0;
  w.gateSound = 0;
  RoomSkipArm(GateDone, kGlobalGateSkipped);
  SceEventLock(0);
  RoomCamera(6);
  w.gateEffectGroup = RoomEffectGroup();
  RoomEffect(nullptr, 1, 4, 1, w.gateEffectGroup);
  RoomSound(5);
  EvtWait(15);
  w.gateSound = RoomSound(6);
  while (MoverStep(&w.gateMover)) EvtWait(1);
  RoomSound(7);
  RoomSoundStop(&w.gateSound);
  RoomCameraWait();
  EvtWait(15);
  // Must come before GateDone, or a skip could run it a second time. GateDone ends the task.
  RoomSkipDisarm();
  GateDone(0);
}

void GateSetUp() {
  Mover* m = &g_work->gateMover;
  MoverInit(m);
  ModelObject* gate = SetObjGet(kObjGate);
  if (!gate) return RoomFault("no set object %d", kObjGate);
  const Vec4 rise{0.0f, 3270.0f, 0.0f, 0.0f};
  // Only prepares the rise of 3270 in y. The gate moves when GateScene steps the mover, or jumps
  // to the end through MoverFinish.
  MoverStart(m, gate, 90, &rise, 20.0f, 20.0f);
  MoverSetParams(m, 5, 5, 1.0f, 0.4f, 2.0f);
}

}  // namespace

void R301Init() {
  // Must succeed before any task starts, since the prop and gate code use g_work without a check.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  RoomStart(OpeningEnemy);
  if (!RoomFlagIs(kFlagArea3)) RoomAreaSet(3, Area3Ambush);
  if (!RoomFlagIs(kFlagArea5)) RoomAreaSet(5, Area5Encounter);
  PlBlock hooks[12] = {};
  const int blocks[6][2] = {{0, 27}, {1, 28}, {8, 30}, {9, 31}, {10, 32}, {11, 33}};
  // Each pair is a hook slot and a data block: {8, 30} puts block 30 and its length in hooks[8].
  // Slots 2 to 7 stay zero.
  for (const auto& b : blocks) hooks[b[0]].block = RoomDataBlock(b[1], &hooks[b[0]].length);
  PlSetEventHooks(hooks);
  if (!RoomFlagIs(kFlagPropDown)) {
    RoomStart(HangingProp);
  } else {
    AreaEnable(2, 0);
    RoomSetObjShow(kObjHanging, false);
  }
  SceAreaOneShot(10, 128, kFlagDoor, 5, DoorOpen, DoorClose, 0, 0);
  uint32_t length = 0;
  if (const uint8_t* effects = RoomDataBlock(29, &length))
    ROOM_CALL(EffDataRegister, effects, length, kEffectBank, 0);
  else
    RoomFault("effect block %d", 29);
  // Has to run before MoverFinish below, which needs a mover that already knows the gate and its
  // rise.
  GateSetUp();
  if (RoomFlagIs(kFlagGate)) {
    MoverFinish(&g_work->gateMover);
    RoomAreasEnable({16, 17}, 0);
  } else {
    RoomAreaSet(15, GateScene);
  }
  RoomStart(BattleMusic);
  if (!RoomFlagIs(kFlagLampDown)) St3LampMake(kObjLamp, 1, &g_work->lamp);
}

void R301Frame() {
  // g_work is still null if R301Init could not take its block. Once the lamp is down there is
  // nothing left to poll.
  if (!g_work || RoomFlagIs(kFlagLampDown)) return;
  if (St3LampFell(g_work->lamp, kObjLamp, 2)) RoomFlagOn(kFlagLampDown);
}
