// Room 0x222, the water hall: a turning platform (set object 1) whose yaw switches status flag 28 and
// areas 7 and 8, and three large enemies (entries 22, 20, 21), each with two weak points of 2000 hit
// points on set objects (22/23, 13/14, 18/19). Either weak point worn down, the enemy spent or fallen
// below y -10000 starts that enemy's fall once; the first fall raises set object 46, the others a
// bridge (37/8/9 or 41/6/7). While the first enemy stands and game flag 0 is set, reinforcements come
// from entries 25, 26 and 27 in turn, 211 frames apart, at most 2 (8 from difficulty mode 4), the
// count kept in room flags 9 to 13 across visits. Three one-shot prompts open door 26 and valves 9, 7.
#include <cmath>

#include "prog/effect/area/eff_water.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"

namespace {

// Room flags: the three downs, the first enemy woken, the intro, the other two woken, the prompts and
// the reinforcement count's five bits.
enum : uint32_t {
  kFlagDown0 = 0,
  kFlagDown1 = 1,
  kFlagDown2 = 2,
  kFlagWoken0 = 3,
  kFlagIntro = 4,
  kFlagWoken12 = 5,
  kFlagDoor = 6,
  kFlagValve9 = 7,
  kFlagValve7 = 8,
  kFlagCountFirst = 9,
  kCountBits = 5,
};
// Game flags: reinforcements on, a bridge scene running (two), the platform's zone flags, intro skipped.
enum : uint32_t { kGlobalOn = 0, kGlobalRise1 = 2, kGlobalRise2 = 3, kGlobalZone8 = 64, kGlobalZone7 = 65, kGlobalIntroSkip = 66 };
// Status flags: the platform out of line, the alarm, and two set at every set-up.
enum : uint32_t { kStatOutOfLine = 28, kStatAlarm = 37, kStatEntered = 63, kStatEntered85 = 85 };
enum : int { kObjPlatform = 1, kObjRiser = 46, kObjDoor = 26, kObjValve9 = 9, kObjValve7 = 7 };
enum : int { kAreaHall = 5, kAreaWake = 6, kAreaYaw7 = 7, kAreaYaw8 = 8, kAreaValve9 = 9, kAreaValve7 = 10 };
enum : int { kItemDoor = 128, kItemValve7 = 129, kItemValve9 = 130 };
enum : int { kBlockMain = 1, kBlockWall = 14, kBlockFall = 27, kMeshMain = 4, kMeshWall = 5, kMeshFloor = 6 };
enum : int { kEntry0 = 22, kEntry1 = 20, kEntry2 = 21, kReinforceFirst = 25, kWeakHp = 2000 };
enum : int { kSpawnGap = 210, kSpawnMax = 2, kSpawnMaxHard = 8, kHardMode = 4, kCountMax = 31, kLiveMax = 3 };
enum : int { kEnemyFirst = 16, kEnemyLast = 32, kSoundGap = 30 };
enum : uint32_t { kEffIdAmbient = 0xc01, kEffIdAlarm = 0x901 };
// Status bit 1 (mask 0x1): the placement's trigger, which wakes a waiting unit of the common family.
enum : uint32_t { kStatusWoken = 0x1 };

// A yaw counts in radians. The valve's open angle, 2.1206448, is about 121.5 degrees, and
// ValveOpen and ValveOpened both finish on exactly this value.
constexpr float kPi = 3.14159265f, kQuarter = 1.5707964f, kValveOpen = 2.1206448f, kFallenY = -10000.0f;
constexpr Vec4 kFloorAt{-26987.0f, -1460.0f, -8329.0f, 1.0f};

// The fall and bridge of each enemy: its entry, its room flag, its weak points' set objects, the
// falling platform's set objects, the bridge's three set objects with their lowered heights, its
// gates and the area the bridge opens.
struct Pair {
  // The index of an entry in kPairs is also its creature slot and its falling slot, and its weak
  // points are 2n and 2n + 1, so the order of the table must not change.
  int entry;
  uint32_t flag;
  int weak[2];
  int falling[2];
  // Set for indexes 1 and 2 only. The first enemy raises set object 46 instead, so BridgeLower,
  // Rise and RiseEnd must not be called with 0.
  int bridge[3];
  float lowered[3];
  int gates[2];
  int area;
  int camera;
  // Game flags that keep the two bridge scenes apart: Rise waits while other is on and holds busy
  // until RiseEnd. Each pair's busy is the other pair's other.
  uint32_t busy, other;
};
constexpr Pair kPairs[3] = {
    {kEntry0, kFlagDown0, {22, 23}, {20, 21}, {}, {}, {}, kAreaHall, 0, 0, 0},
    {kEntry1, kFlagDown1, {13, 14}, {10, 11}, {37, 8, 9}, {-3677.0f, -3660.0f, -3338.0f}, {38, 39}, kAreaValve9, 12,
     kGlobalRise1, kGlobalRise2},
    {kEntry2, kFlagDown2, {18, 19}, {15, 16}, {41, 6, 7}, {-3589.0f, -3573.0f, -3250.0f}, {42, 43}, kAreaValve7, 14,
     kGlobalRise2, kGlobalRise1},
};

struct R222Work {
  ActorHandle creature[3];
  RoomUnitRef weakPoints[6];
  int32_t weakHp[6];
  HitObject* floorHit;
  Vec4 floorPos;
  Vec4 floorRot;
  // Frames left before R222Frame plays its next random sound.
  int32_t soundTimer;
  int32_t spawnDelay;
  // What BgmPlay returned in Intro, kept so that IntroEnd can still address that track after a
  // skip.
  int32_t bgm;
  // Raised heights, read by BridgeLower before it lowers the objects. The index is 3 * (n - 1) +
  // j, so the second enemy has 0 to 2 and the third 3 to 5.
  float bridgeY[6];
  // Final height of set object 46. Fall0 stores it before arming the skip, because Fall0End reads
  // it on either path.
  float riseTarget;
  // The running sound of a rise, shared by Fall0 and Rise so that their end functions can stop it
  // when the scene is cut short.
  uint32_t seHandle;
  uint8_t falling[3];     // the fall of that enemy started in this visit
  MotionData fallMotion;  // block 27's, bound by the first fall that plays it
};
R222Work* g_work = nullptr;

ModelObject* Obj(int n) { return SetObjGet(n); }

// Builds a hit object from one entry of a room data block. A missing block or a refused creation
// is reported and gives null, so whoever keeps the result must test it, as R222Frame does with
// floorHit.
HitObject* Mesh(HitSystem* system, int block, int entry, const Vec4* at = nullptr, const Vec4* turn = nullptr) {
  uint32_t length = 0;
  const uint8_t* table = RoomDataBlock(block, &length);
  HitObject* o = table ? ROOM_CALL(HitObjCreate, system, table, length, at, turn, static_cast<uint32_t>(entry)) : nullptr;
  if (!o) RoomFault("st2/r222.dat: block %d entry %d", block, entry);
  return o;
}
// The collision that belongs to the first enemy's fall. Fall0 adds it live, and R222Init adds it
// again on later visits, when the flag shows the fall has already happened.
void DownMeshes() {
  Mesh(&HitSysSat, kBlockMain, kMeshMain);
  Mesh(&HitSysEat, kBlockWall, kMeshWall);
}

// ---- The reinforcement count (room flags 9 to 13, flag 9 the lowest bit) -----------------------------

int Counter() {
  int n = 0;
  for (uint32_t b = 0; b < kCountBits; ++b)
    if (RoomFlagIs(kFlagCountFirst + b)) n |= 1 << b;
  return n;
}
// Writes all five bits, clearing as well as setting, so no bit of the previous value survives.
// Only 0 to 31 fit; a higher bit would be dropped, which is why Spawn caps the value first.
void CounterSet(int n) {
  for (uint32_t b = 0; b < kCountBits; ++b) {
    if (n & (1 << b)) RoomFlagOn(kFlagCountFirst + b);
    else RoomFlagOff(kFlagCountFirst + b);
  }
}

// Called by Watch once a frame while the first enemy stands. It makes at most one unit per call.
void Spawn() {
  const int limit = g_SystemWork->game.difficultyMode >= kHardMode ? kSpawnMaxHard : kSpawnMax;
  const int count = Counter();
  // Three counted enemies still let a fourth in; four or more block it. This return comes before
  // the delay is touched, so the delay stands still while the room is full.
  if (count >= limit || SceCountEnemies(kEnemyFirst, kEnemyLast) > kLiveMax) return;
  // A delay of 210 uses up 210 calls, and the call after them spawns, which gives the gap of 211
  // frames.
  if (g_work->spawnDelay > 0) {
    --g_work->spawnDelay;
    return;
  }
  // The count picks the entry: 0, 1, 2, 3 give 25, 26, 27, 25. As the count is kept between
  // visits, the turn goes on where it stopped.
  const int entry = kReinforceFirst + count % 3;
  RoomTrace("Reinforce %d", entry);
  if (EnemyBase* unit = EmSpawnFromEntry(g_SystemWork->game.enemySet[entry])) unit->placeFlags |= kStatusWoken;
  // The count goes up and the delay restarts even when no unit came back, so a refused entry uses
  // up its turn.
  CounterSet(count + 1 > kCountMax ? kCountMax : count + 1);
  g_work->spawnDelay = kSpawnGap;
}

// ---- Weak points ---------------------------------------------------------------------------------------

void WeakMake(int k, int object) {
  const ModelObject* at = Obj(object);
  PlacementData data{};
  // Health is set before the early returns. A weak point whose prop could not be made then still
  // has 2000 points, and WeakFollow doesn't take it for worn down.
  g_work->weakHp[k] = kWeakHp;
  if (!at) return RoomFault("no set object %d", object);
  if (!St2CoreProp(&data)) return;
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, &at->position, &at->rotation, 1);
  if (!prop) return;
  HitShapeInitEx(prop, 0.0f, -3500.0f, 0.0f, 550.0f, 1300.0f, 550.0f, 0, 1);
  RoomUnitSet(&g_work->weakPoints[k], prop);
}

// Takes the damage of one hit off weak point k. The prop must exist, since its position is read
// here; WeakFollow tests it first. Health may go below zero, so the test for worn down is <= 0.
void WeakHit(int k) {
  EnemyBase* prop = RoomUnit<EnemyBase>(g_work->weakPoints[k]);
  const int damage = EmGetDamage(prop, static_cast<uint32_t>(EmAnimPropGetHitKind(prop)), 0);
  g_work->weakHp[k] -= damage;
  RoomTrace("WeakHit %d %d", k, g_work->weakHp[k]);
  EmSpawnHitEffect(prop, 1, 13, 0, 0, 0);
  RoomSound(15, &prop->position);
}

// Weak points 2n and 2n + 1 follow their set objects and take their hits; whether either is worn down.
bool WeakFollow(int n) {
  bool worn = false;
  for (int j = 0; j < 2; ++j) {
    const int k = 2 * n + j;
    // The reference is resolved anew each frame, as the prop can be gone. Its health is still
    // tested below, so a worn point stays worn without its prop.
    EnemyBase* prop = RoomUnit<EnemyBase>(g_work->weakPoints[k]);
    const ModelObject* o = Obj(kPairs[n].weak[j]);
    if (prop && o) {
      ModelSetPos(prop, &o->position);
      ModelSetRot(prop, &o->rotation);
    }
    // The hit is taken before the health test, so the shot that wears the point down is reported
    // in the same frame.
    if (prop && EmAnimPropGetHit(prop) == 1) WeakHit(k);
    worn = worn || g_work->weakHp[k] <= 0;
  }
  return worn;
}

// ---- The falls and the bridges ----------------------------------------------------------------------------

void Fall0(uint32_t);
void FallN(uint32_t);

// Block 27's motion played on the falling set objects (flags 1); skipped without the block.
void FallMotion(std::initializer_list<int> objects) {
  // A base that is set means the motion is already bound, so later falls reuse it. If binding
  // fails, the objects stay where they are and the fall goes on without the motion.
  if (!g_work->fallMotion.base && !RoomMotionBind(&g_work->fallMotion, kBlockFall)) return;
  for (int n : objects)
    if (ModelObject* o = Obj(n)) ModelMotSet(o, &g_work->fallMotion, 0, 0, 1, nullptr);
}
void Wake0(uint32_t);

// The room's main loop, which never returns. For each enemy still up it spawns, moves the weak
// points, wakes and finally decides on the fall, once a frame.
void Watch(uint32_t) {
  for (;;) {
    for (int n = 0; n < 3; ++n) {
      // A raised down flag takes the enemy out of the loop completely: no more spawns for the
      // first one, no weak point handling, no second fall.
      if (RoomFlagIs(kPairs[n].flag)) continue;
      const ActorHandle* c = &g_work->creature[n];
      if (n == 0 && FlagArrayTest(kGlobalOn)) Spawn();
      const bool worn = WeakFollow(n);
      // Wearing down one weak point kills the whole enemy. This repeats each frame until the fall
      // raises the down flag.
      if (worn) ActorSetHp(c, 0);
      // The waking scene plays once, since its flag outlasts the visit. It needs game flag 0, the
      // same one that lets the reinforcements in.
      if (n == 0 && !RoomFlagIs(kFlagWoken0) && FlagArrayTest(kGlobalOn)) {
        RoomFlagOn(kFlagWoken0);
        RoomStart(Wake0);
      }
      // A creature that isn't live is neither spent nor sunk. A worn weak point starts the fall
      // without a live creature.
      const bool spent = ActorIsLive(c) && ActorIsSpent(c) == 1;
      const bool sunk = ActorIsLive(c) && ActorGetY(c) < kFallenY;
      if ((worn || spent || sunk) && !g_work->falling[n]) {
        // Marked here and not left to the started task, which raises the room flag itself. The
        // fall therefore can't be started twice, whenever that task first runs.
        g_work->falling[n] = 1;
        RoomTrace("Fall %d", n);
        RoomStart(n == 0 ? Fall0 : FallN, static_cast<uint32_t>(n));
      }
    }
    EvtWait(1);
  }
}

// Effects and sound read the objects' positions, and the props are released before the objects are
// hidden. The references are cleared so that nothing finds the released props through them.
void WeakGone(int n) {
  for (int j = 0; j < 2; ++j) {
    if (const ModelObject* o = Obj(kPairs[n].weak[j])) St2EffectAt(nullptr, o->position, 1, 11, 1, 0);
    // The props go with their hidden objects: no hit lands on a weak point that is no longer there.
    if (EnemyBase* prop = RoomUnit<EnemyBase>(g_work->weakPoints[2 * n + j])) g_EnemyPool.Release(prop);
    g_work->weakPoints[2 * n + j] = RoomUnitRef{};
  }
  RoomSetObjsShow({kPairs[n].weak[0], kPairs[n].weak[1]}, false);
  if (const ModelObject* o = Obj(kPairs[n].weak[0])) RoomSound(13, &o->position);
}

// Ends the scene for both paths, played out or skipped, so it must put everything in its final
// state by itself. EvtTaskEnd comes last.
void Fall0End(uint32_t) {
  RoomSoundStop(&g_work->seHandle);
  RoomSetObjSetY(kObjRiser, g_work->riseTarget);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomEffectsEnd(2);
  EvtTaskEnd();
}

void Fall0(uint32_t) {
  SceEventLock(1);
  // The object starts 7500 low. The target computed further down is then -7500 + 7500 = 0, the
  // same height R222Init gives it on later visits.
  RoomSetObjSetY(kObjRiser, -7500.0f);
  // Raised at the start of the scene, so Watch lets go of this enemy while the scene still waits
  // between its steps.
  RoomFlagOn(kFlagDown0);
  DownMeshes();
  AreaEnable(kAreaHall, 0);
  // R222Init raised these objects by 30000, so they are put at a fixed height and yaw before the
  // fall motion plays on them.
  for (int n : {20, 21})
    if (ModelObject* o = RoomSetObjMoved(n)) {
      o->position.y = -2362.0f;
      o->rotation.y = 1.5708f;
    }
  ActorSetPauseRun(&g_work->creature[0], 1);
  RoomEffect(Obj(20), 1, 7, 1, 0);
  RoomCamera(3);
  FallMotion({20, 21});
  ROOM_CALL(BgmPlay, 1, 5, 0x80000003u, 0, 0);
  EvtWait(15);
  WeakGone(0);
  EvtWait(60);
  if (const ModelObject* o = Obj(20)) RoomSound(14, &o->position);
  RoomCameraWait();
  RoomEffect(Obj(20), 1, 8, 1, 0);
  RoomCamera(4);
  RoomCameraWait();
  g_work->riseTarget = RoomSetObjY(kObjRiser) + 7500.0f;
  // The skip is armed only here, after the target is known and the weak points are gone. The
  // earlier shots can't be skipped.
  RoomSkipArm(Fall0End, -1);
  RoomEffect(nullptr, 1, 9, 1, 2);
  RoomCamera(5);
  const ModelObject* riser = Obj(kObjRiser);
  g_work->seHandle = RoomSound(16, riser ? &riser->position : nullptr);
  // 120 frames of 62.5 make 7500, so the object arrives exactly at riseTarget.
  for (int i = 0; i < 120; ++i) {
    RoomSetObjSetY(kObjRiser, RoomSetObjY(kObjRiser) + 62.5f);
    EvtWait(1);
  }
  RoomSound(17);
  // The closing sound replaces the running one, so the handle is dropped before Fall0End tries to
  // stop it.
  g_work->seHandle = 0;
  EvtWait(15);
  RoomCameraWait();
  // Disarmed before the direct call, so that the end function can't run a second time through the
  // skip.
  RoomSkipDisarm();
  Fall0End(0);
}

void RiseEnd(uint32_t n) {
  const Pair& p = kPairs[n];
  RoomSoundStop(&g_work->seHandle);
  // The loop in Rise stops at 59/60 of the way, or earlier when skipped. This sets the exact
  // raised heights.
  for (int j = 0; j < 3; ++j) RoomSetObjSetY(p.bridge[j], g_work->bridgeY[3 * (n - 1) + j]);
  // Lets the other bridge's Rise, if it is waiting, go ahead.
  RoomGlobalOff(p.busy);
  CamReturnToArea(0);
  SceEventUnlock(0);
  AreaEnable(p.area, 1);
  EvtTaskEnd();
}
// The skip is armed with a function and no index, so each bridge has its own wrapper.
void Rise1End(uint32_t) { RiseEnd(1); }
void Rise2End(uint32_t) { RiseEnd(2); }

void Rise(uint32_t n) {
  const Pair& p = kPairs[n];
  while (FlagArrayTest(p.other)) EvtWait(1);
  // No EvtWait stands between the test of the other bridge's flag and raising this one's. Two
  // rises due at the same time therefore run one after the other.
  SceEventLock(1);
  RoomGlobalOn(p.busy);
  RoomCamera(p.camera);
  for (int g : p.gates)
    if (ModelObject* o = RoomSetObjMoved(g)) o->rotation.z = 0.0f;
  RoomSkipArm(n == 1 ? Rise1End : Rise2End, -1);
  // A linear blend from the lowered to the raised height: at i = 30, d is 0.5 and the three parts
  // are halfway, which is when the sound starts.
  for (int i = 0; i < 60; ++i) {
    const float d = static_cast<float>(i) / 60.0f;
    for (int j = 0; j < 3; ++j)
      RoomSetObjSetY(p.bridge[j], d * g_work->bridgeY[3 * (n - 1) + j] + (1.0f - d) * p.lowered[j]);
    if (i == 30) g_work->seHandle = RoomSound(18);
    EvtWait(1);
  }
  EvtWait(15);
  RoomSkipDisarm();
  RiseEnd(n);
}

// Fall of the second or third enemy, without a locked scene. The bridge is started as a separate
// task only after the 90 frames of falling.
void FallN(uint32_t n) {
  const Pair& p = kPairs[n];
  RoomFlagOn(p.flag);
  WeakGone(static_cast<int>(n));
  FallMotion({p.falling[0], p.falling[1]});
  float speed = 0.0f;
  bool splashed = false;
  for (int i = 0; i < 90; ++i) {
    // The speed grows by 15 a frame, so after k frames the drop is 15 * k * (k + 1) / 2: 3795
    // after 22 frames, 61425 after all 90.
    speed += 15.0f;
    for (int o : p.falling) RoomSetObjSetY(o, RoomSetObjY(o) - speed);
    // One splash per fall, triggered by the first object passing -3500 but placed at -10000 below
    // it.
    if (const ModelObject* m = Obj(p.falling[0]); m && !splashed && m->position.y < -3500.0f) {
      splashed = true;
      const Vec4 at{m->position.x, kFallenY, m->position.z, 1.0f};
      St2EffectAt(nullptr, at, 1, 12, 1, 0);
      RoomSound(14, &at);
    }
    EvtWait(1);
  }
  RoomStart(Rise, n);
  EvtTaskEnd();
}

// ---- The intro and the wakes ----------------------------------------------------------------------------

void IntroEnd(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Shows again what Intro hid. A skip can come at any camera, so this can't be left to Intro's
  // own last steps.
  RoomSetObjsShow({22, 23, 20, 21}, true);
  if (FlagArrayTest(kGlobalIntroSkip)) ROOM_CALL(BgmControl, g_work->bgm, 8, 0, 0);
  EvtTaskEnd();
}

void Intro(uint32_t) {
  RoomSetObjsShow({22, 23, 20, 21}, false);
  SceEventLock(1);
  g_work->bgm = ROOM_CALL(BgmPlay, 0, 46, 0x80000003u, 0, 0);
  RoomSkipArm(IntroEnd, kGlobalIntroSkip);
  for (int camera : {10, 11, 6}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  RoomSkipDisarm();
  IntroEnd(0);
}

void Wake0End(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  // The creature was paused by Wake0. Letting it go here covers the skipped scene too.
  ActorSetPauseRun(&g_work->creature[0], 0);
  EvtTaskEnd();
}

void Wake0(uint32_t) {
  SceEventLock(1);
  ActorSetPauseRun(&g_work->creature[0], 1);
  RoomEffect(nullptr, 1, 10, 1, 0);
  RoomSkipArm(Wake0End, -1);
  RoomCamera(2);
  RoomCameraWait();
  RoomSkipDisarm();
  Wake0End(0);
}

void Bind(int n) {
  RoomTrace("Bind %d", kPairs[n].entry);
  ActorBindEnemy(&g_work->creature[n], kPairs[n].entry, -1, 1, 1, 1);
}

void Area6End(uint32_t) {
  ActorSetPauseRun(&g_work->creature[1], 0);
  ActorSetPauseRun(&g_work->creature[2], 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area6Wake(uint32_t) {
  // Raised first, so a later visit binds these enemies in R222Init and no longer sets the callback
  // of area 6.
  RoomFlagOn(kFlagWoken12);
  for (int n : {1, 2})
    if (!RoomFlagIs(kPairs[n].flag)) Bind(n);
  // With the second enemy already down there is no camera scene; a third enemy still up has been
  // bound above and is not paused.
  if (RoomFlagIs(kFlagDown1)) return EvtTaskEnd();
  SceEventLock(1);
  ActorSetPauseRun(&g_work->creature[1], 1);
  ActorSetPauseRun(&g_work->creature[2], 1);
  RoomSkipArm(Area6End, -1);
  RoomCamera(7);
  RoomCameraWait();
  RoomSkipDisarm();
  Area6End(0);
}

// ---- The prompts and the alarm -------------------------------------------------------------------------

void DoorOpen(uint32_t object) {
  RoomTrace("SceDoorAnimate 5 0 91 %u", object);
  SceDoorAnimate(5, 0, 91, static_cast<int>(object), -1, -1);
}
void DoorOpened(uint32_t object) {
  RoomTrace("SceDoorAnimate 5 1 -1 %u", object);
  SceDoorAnimate(5, 1, -1, static_cast<int>(object), -1, -1);
  EvtTaskEnd();
}

void ValveOpen(uint32_t object) {
  ModelObject* o = RoomSetObjMoved(static_cast<int>(object));
  if (!o) return RoomFault("no set object %u", object);
  RoomSound(91, &o->position);
  // The object is fetched again after each wait in case it has gone. From 0 the angle reaches 2.10
  // in 42 steps and 2.15 in the 43rd, so the line after the loop pulls it back to kValveOpen.
  while ((o = RoomSetObjMoved(static_cast<int>(object))) && o->rotation.x <= kValveOpen) {
    o->rotation.x += 0.05f;
    EvtWait(1);
  }
  if (o) o->rotation.x = kValveOpen;
}
void ValveOpened(uint32_t object) {
  if (ModelObject* o = RoomSetObjMoved(static_cast<int>(object))) o->rotation.x = kValveOpen;
  EvtTaskEnd();
}

void AlarmFx(uint32_t) {
  // A group of its own, so ending the alarm effect leaves the room's other effects running.
  const uint32_t group = RoomEffectGroup();
  bool on = false;
  for (;;) {
    // Compares the flag with the last frame, so the effect starts once and ends once per change
    // and is not started anew each frame.
    const bool now = StatFlagTest(kStatAlarm) != 0;
    if (now && !on) RoomEffect(nullptr, 1, 18, kEffIdAlarm, group);
    if (!now && on) RoomEffectsEnd(group);
    on = now;
    EvtWait(1);
  }
}

// ---- Set-up pieces -------------------------------------------------------------------------------------

void BridgeLower(int n) {
  const Pair& p = kPairs[n];
  for (int j = 0; j < 3; ++j) {
    // The raised height must be saved before the object moves. Calling this twice in a visit would
    // save the lowered height, and the bridge would then never rise.
    g_work->bridgeY[3 * (n - 1) + j] = RoomSetObjY(p.bridge[j]);
    RoomSetObjSetY(p.bridge[j], p.lowered[j]);
  }
  if (ModelObject* g = RoomSetObjMoved(p.gates[0])) g->rotation.z = -kQuarter;
  if (ModelObject* g = RoomSetObjMoved(p.gates[1])) g->rotation.z = kQuarter;
  AreaEnable(p.area, 0);
}

}  // namespace

void R222Init() {
  // Without the work block nothing is set up, and R222Frame does nothing as long as g_work is
  // null.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatEntered);
  ROOM_CALL(EffWaterQueryBlock, 1);
  for (int n : {10, 11, 15, 16, 20, 21}) RoomSetObjMoved(n);
  if (RoomFlagIs(kFlagDown0)) {
    DownMeshes();
    AreaEnable(kAreaHall, 0);
    RoomSetObjsShow({20, 21, 22, 23}, false);
    RoomSetObjSetY(kObjRiser, 0.0f);
  } else {
    AreaEnable(kAreaHall, 1);
    WeakMake(0, 22);
    WeakMake(1, 23);
    for (int n : {20, 21, 22, 23}) RoomSetObjSetY(n, RoomSetObjY(n) + 30000.0f);
  }
  Bind(0);
  // Kills recorded in the enemy set are turned into room flags before the loop below reads those
  // flags.
  if (EmSetIsKilled(kEntry1, -1)) RoomFlagOn(kFlagDown1);
  if (EmSetIsKilled(kEntry2, -1)) RoomFlagOn(kFlagDown2);
  for (int n : {1, 2}) {
    const Pair& p = kPairs[n];
    if (RoomFlagIs(p.flag)) {
      RoomSetObjsShow({p.falling[0], p.falling[1], p.weak[0], p.weak[1]}, false);
    } else {
      WeakMake(2 * n, p.weak[0]);
      WeakMake(2 * n + 1, p.weak[1]);
      BridgeLower(n);
    }
  }
  g_work->floorPos = kFloorAt;
  const ModelObject* platform = Obj(kObjPlatform);
  // The floor's collision starts at the platform's present yaw, so the two agree before the first
  // R222Frame.
  g_work->floorRot = Vec4{0.0f, platform ? platform->rotation.y : 0.0f, 0.0f, 0.0f};
  g_work->floorHit = Mesh(&HitSysEat, kBlockWall, kMeshFloor, &g_work->floorPos, &g_work->floorRot);
  if (!RoomFlagIs(kFlagIntro)) {
    RoomFlagOn(kFlagIntro);
    RoomStart(Intro);
  }
  if (RoomFlagIs(kFlagWoken12)) {
    // On later visits both are bound at once, and one already down is released again straight
    // away.
    for (int n : {1, 2}) {
      Bind(n);
      if (RoomFlagIs(kPairs[n].flag)) ActorRelease(&g_work->creature[n]);
    }
  } else {
    RoomAreaSet(kAreaWake, Area6Wake);
  }
  RoomStart(Watch);
  AreaEnable(kItemDoor, 1);
  if (ModelObject* pickup = AreaGetItemUnit(kItemDoor)) {
    const Vec4 scale{0.65f, 0.65f, 0.65f, 0.0f};
    ModelSetScale(pickup, &scale);
  }
  SceAreaOneShot(1, kItemDoor, kFlagDoor, 8, DoorOpen, DoorOpened, kObjDoor, 0);
  SceAreaOneShot(kAreaValve9, kItemValve9, kFlagValve9, 13, ValveOpen, ValveOpened, kObjValve9, 0);
  SceAreaOneShot(kAreaValve7, kItemValve7, kFlagValve7, 15, ValveOpen, ValveOpened, kObjValve7, 0);
  StatFlagSet(kStatEntered85);
  RoomEffect(nullptr, 1, 17, kEffIdAmbient, 0);
  RoomEffect(nullptr, 1, 19, kEffIdAmbient, 0);
  RoomStart(AlarmFx);
}

void R222Frame() {
  if (!g_work) return;
  ModelObject* platform = RoomSetObjMoved(kObjPlatform);
  // Without the platform the rest of the frame is left out, including the sound timer.
  if (!platform) return;
  // Brings the yaw into -pi to pi so that fixed windows can test it: 4.0 becomes about -2.28,
  // inside the second window of line8. It is written back, so the value never grows with the
  // turns.
  float yaw = std::remainder(platform->rotation.y, 2.0f * kPi);
  platform->rotation.y = yaw;
  // Two windows of 0.4, roughly half a turn apart, so the platform is in line either way round.
  const bool line8 = (yaw > 0.68f && yaw < 1.08f) || (yaw > -2.53f && yaw < -2.13f);
  // Only a zone flag lets the yaw change status flag 28; with both zone flags off it keeps its
  // value. With both on, the test for zone 7 comes last and decides.
  if (FlagArrayTest(kGlobalZone8)) {
    if (line8) StatFlagClear(kStatOutOfLine);
    else StatFlagSet(kStatOutOfLine);
  }
  // The area is open only while the platform is out of line, whatever the zone flags say.
  AreaEnable(kAreaYaw8, line8 ? 0 : 1);
  const bool line7 = (yaw > 2.77f && yaw < 3.17f) || (yaw > -0.29f && yaw < 0.13f);
  if (FlagArrayTest(kGlobalZone7)) {
    if (line7) StatFlagClear(kStatOutOfLine);
    else StatFlagSet(kStatOutOfLine);
  }
  AreaEnable(kAreaYaw7, line7 ? 0 : 1);
  g_work->floorRot.y = yaw;
  if (g_work->floorHit) HitObjSetMatrix(g_work->floorHit, &g_work->floorPos, &g_work->floorRot);
  if (g_work->soundTimer > 0) {
    // Counting 30 down takes 30 frames and the next one plays, so a sound comes every 31 frames.
    --g_work->soundTimer;
    return;
  }
  g_work->soundTimer = kSoundGap;
  const float r1 = MathRandSF(), r2 = MathRandSF();
  const Vec4 at{-37635.0f + r1 * 32107.0f, -7165.0f, -10599.0f + r2 * 12726.0f, 1.0f};
  RoomSound(4, &at);
}
