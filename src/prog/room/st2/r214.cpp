// Room 0x214: three ways of running. Through entrance 2 the double door (set objects 21 and 22) opens
// under a camera tour and area 8 triggers; the normal layout asks its question on area 27 (the movie,
// then the door open for good); the variant layout has two patrols until area 9 brings out the crews of
// three catapults (set objects 78 to 80), and after the door the gates of area 13 and the
// reinforcements of entries 251 to 254, eight in all (room flags 10 to 13).
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_route.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/player/base/player_base.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/movie/movie.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/mover/mover.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/sound/music/bgm.h"

namespace {

// Room flags.
enum : uint32_t {
  kFlagCrews = 0,
  kFlagGates = 1,
  kFlagFirstGroup = 2,
  kFlagPatrolsOut = 3,
  kFlagReinforced = 4,
  kFlagScene = 5,
  kFlagEscortsGone = 7,
  // The four flags form a binary number. A count of 5 sets flags 10 and 12, and the full eight
  // sets flag 13 alone.
  kFlagCountLow = 10,  // flags 10 to 13: the reinforcements spawned, flag 10 the lowest bit
};
// Set once the player accepts the question on area 27. Both layouts read it at set-up to choose
// between the room before the door and the room after it.
enum : uint32_t { kProgressDoor = 33 };
// kGlobalFire lets a loaded catapult light its prop. kGlobalReplay marks a door replay in
// progress. kGlobalHidden remembers what R214Frame last did with its set objects, so it acts only
// on a change.
enum : uint32_t { kGlobalTourDone = 0, kGlobalFire = 1, kGlobalHidden = 2, kGlobalReplay = 33, kGlobalShow = 64 };
enum : int { kAreaPassOpen = 5, kAreaPassShut = 6, kAreaEnd = 8, kAreaCrews = 9, kAreaGates = 13, kAreaScene = 18 };
enum : int { kAreaQuestion = 27, kAreaMessage = 3, kAreaFlag = 7 };
enum : int { kObjLeafA = 21, kObjLeafB = 22, kObjFan = 48, kGateA = 17, kGateB = 18 };
// The gates' model-volume bit cleared at the set-up.
constexpr uint8_t kGateVolumeBit = 0x40;
enum : int { kBlockWall = 14, kBlockProp = 27, kBlockPropTexture = 28, kBlockCrewMotion = 29 };
enum : int { kSelector = 4, kEntryLeader = 224, kEntryPatrolA = 236, kEntryPatrolB = 237 };
enum : uint32_t { kStatusLoose = 1, kActorFlagWorking = 5 };
enum : uint8_t { kModuleA = 26, kModuleB = 37 };
// kCooldown counts passes of CatapultTask. kPairs is the capacity of a catapult's area arrays, of
// which the table below fills three.
enum : int { kReinforceMax = 8, kReinforceSlots = 4, kCooldown = 15, kCatapults = 3, kPairs = 4 };

// kOpen is a quarter turn in radians. At kLeafStep a pass, a leaf starting from 0 needs 158 steps
// and ends a little over, at about 1.58, so Entrance2End sets the exact value.
constexpr float kOpen = 1.5708f, kLeafStep = 0.01f;
constexpr float kArcHeight = 8000.0f;

// The catapults' states.
enum : int32_t {
  // CatapultUpdate goes through these in order and returns from CATAPULT_THROWN to CATAPULT_WAIT.
  // CATAPULT_LOADING and CATAPULT_THROWN each wait for a task to raise a flag in the record.
  CATAPULT_WAIT = 0,
  CATAPULT_LOAD = 1,
  CATAPULT_LOADING = 2,
  CATAPULT_FUSE = 3,
  CATAPULT_AIM = 4,
  CATAPULT_ARM = 5,
  CATAPULT_DRAW = 6,
  CATAPULT_SWING = 7,
  CATAPULT_THROWN = 8,
};

// One catapult with its crew member and prop. CatapultUpdate owns the state, while the load and
// throw tasks work beside it and report back through loaded and thrown.
struct R214Catapult {
  int32_t crewEntry;
  ActorHandle crew;
  RoomUnitRef prop;  // the carried prop in use: once thrown or dropped it is let go and never moved again
  int32_t catapult;  // the set object; its first part is the arm
  // The one timer serves several states: the pause before loading, the shortest aim and the delay
  // before the swing. Each of them is given its value before the state that counts it down.
  int32_t state, timer;
  uint8_t thrown, loaded, useFixedTarget;
  // Goes before the area targets when useFixedTarget is 1.
  Vec4 fixedTarget;
  uint8_t enabled, enabledToo;
  // Parallel to targetAreas: entry k here is the trigger for target k, and only the first
  // areaCount entries are valid.
  uint8_t triggerAreas[kPairs];
  int8_t targetAreas[kPairs];  // negative: a point near the player
  int8_t areaCount;
  // hitIndex is the pair the player touched while aiming. It is kept until Launch, so the throw
  // goes to that pair's target even if the player has moved on.
  uint8_t hitIndex, active, armed;
  float arcHeight;
  uint8_t fuseOn;
};

struct CatapultRow {
  int object;
  float yaw;
  int entry;
};
constexpr CatapultRow kCatapultRows[kCatapults] = {{78, 4.45059f, 233}, {79, 4.45059f, 235}, {80, 4.45059f, 234}};
// Every catapult's area pairs: the trigger area the player touches, the area it then throws at.
struct AreaPair {
  int trigger, target;
};
// The order is a priority, because TouchedArea returns the first match. A player touching areas 14
// and 11 together draws a throw at area 10.
constexpr AreaPair kAreaPairs[] = {{14, 10}, {11, 11}, {12, 12}};

struct R214Work {
  uint8_t viaEntrance2;
  R214Catapult catapults[kCatapults];
  // Shared by the three catapults, so that one starting a throw holds back the other two.
  int32_t throwCooldown;
  EventTaskSlot* catapultTask;
  EventTaskSlot* cameraTask;
  RoomUnitRef gateA, gateB;
  ActorRoute patrolA, patrolB;
  ActorHandle leader;
  // The cut-scene's own handles, in the order of entries 233, 234, 235. The catapult table runs
  // 233, 235, 234, so index i here is not always the crew of catapult i.
  ActorHandle crew[kCatapults];
  Vec4 crewRot[kCatapults];
  // Used by both variant cut-scenes: area 9 fills three places, area 13 all five. They cannot
  // meet, as one is set up only before the door opens and the other only after.
  Vec4 savedPos[5];
  float savedYaw[5];
  ActorHandle wave[5];
  ActorHandle flankers[2];
  ActorHandle escorts[2];
  // The current collision wall of the doorway. DoorState deletes it and puts another in its place.
  HitObject* doorWall;
  Mover fanMover;
  MotionData crewMotion;
};
// Taken in R214Init. R214Frame does nothing while it is null, but the tasks use it without a test.
R214Work* g_work = nullptr;

bool Variant() { return g_SystemWork->game.normalDifficulty != 0; }
// The remainder keeps any task argument inside the array.
R214Catapult* Record(uint32_t argument) { return &g_work->catapults[argument % kCatapults]; }
// The inverse of Record, used to hand a catapult to a task as a number. The pointer must be into
// g_work->catapults.
uint32_t Index(const R214Catapult* c) { return static_cast<uint32_t>(c - g_work->catapults); }
EnemyBase* Prop(const R214Catapult* c) { return RoomUnit<EnemyBase>(c->prop); }
// False both for a handle with no enemy behind it and for an enemy with no health left, so callers
// need no separate null test.
bool HasHp(const ActorHandle* h) {
  const EnemyBase* u = ActorGetEnemy(h);
  return u && u->hp > 0;
}
void Place(int entry, uint8_t tag = 0) {
  RoomTrace("Place %d", entry);
  ActorFindEnemy(entry, kSelector, tag, 1, 0);
}
// Returns how many entries were really found, not how many were asked for. SetupVariant bases its
// last group on this count.
int PlaceCounted(std::initializer_list<int> entries) {
  int found = 0;
  for (int n : entries) {
    RoomTrace("Place %d", n);
    if (ActorFindEnemy(n, kSelector, 0, 1, 0)) ++found;
  }
  return found;
}

// ---- The double door ------------------------------------------------------------------------------------

void LeavesYaw(float yaw) {
  for (int n : {kObjLeafA, kObjLeafB})
    if (ModelObject* o = RoomSetObjMoved(n)) o->rotation.y = yaw;
}

// Wall mesh n of the enemy walls' table; an absent table or entry is the fault naming the file.
HitObject* Wall(int entry) {
  uint32_t length = 0;
  const uint8_t* table = RoomDataBlock(kBlockWall, &length);
  HitObject* o = table ? ROOM_CALL(HitObjCreate, &HitSysEat, table, length, nullptr, nullptr, static_cast<uint32_t>(entry)) : nullptr;
  if (!o) RoomFault("st2/r214.dat: block %d entry %d", kBlockWall, entry);
  return o;
}

// Keeps leaves, passage areas and wall in step. Exactly one of areas 5 and 6 is on, and the old
// wall goes before wall mesh 2 (open) or 1 (shut) is made. Shutting does not turn the leaves back.
void DoorState(bool open) {
  if (g_work->doorWall) HitObjDelete(&HitSysEat, g_work->doorWall);
  if (open) LeavesYaw(kOpen);
  AreaEnable(kAreaPassOpen, open ? 1 : 0);
  AreaEnable(kAreaPassShut, open ? 0 : 1);
  g_work->doorWall = Wall(open ? 2 : 1);
}

// ---- The entrance-2 sequence -------------------------------------------------------------------------

void DoorCameras(uint32_t) {
  for (int camera : {3, 4, 5}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  EvtWait(30);
  // The flag tells Entrance2Sequence the tour is over, and the cleared pointer keeps Entrance2End
  // from killing a task that has already ended.
  RoomGlobalOn(kGlobalTourDone);
  g_work->cameraTask = nullptr;
  EvtTaskEnd();
}

// Reached by the skip as well as by the normal end, so it must complete whatever the sequence had
// left undone: a tour still running, leaves half open, the event lock.
void Entrance2End(uint32_t) {
  if (g_work->cameraTask) EvtTaskKill(g_work->cameraTask);
  g_work->cameraTask = nullptr;
  LeavesYaw(kOpen);
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Lets R214Frame accept the next replay.
  RoomGlobalOff(kGlobalReplay);
  // Only when the room was entered this way. A replay started from R214Frame in another layout
  // leaves the area alone.
  if (g_work->viaEntrance2 == 1) ROOM_CALL(AreaTrigger, kAreaEnd);
  EvtTaskEnd();
}

void Entrance2Sequence(uint32_t) {
  SceEventLock(0);
  // Cleared before the tour starts. Left over from an earlier run, it would end the wait below at
  // once.
  RoomGlobalOff(kGlobalTourDone);
  // The tour on the highest free level, as every script (it used to take level 8 whatever held it).
  g_work->cameraTask = RoomStart(DoorCameras);
  EvtWait(30);
  RoomSkipArm(Entrance2End, -1);
  // Leaf 21 alone decides when both leaves stop. It is fetched anew on each pass, so the loop also
  // ends if the object is gone.
  for (ModelObject* a = SetObjGet(kObjLeafA); a && a->rotation.y < kOpen; a = SetObjGet(kObjLeafA)) {
    for (int n : {kObjLeafA, kObjLeafB})
      if (ModelObject* o = RoomSetObjMoved(n)) o->rotation.y += kLeafStep;
    EvtWait(1);
  }
  while (g_work->cameraTask && !FlagArrayTest(kGlobalTourDone)) EvtWait(1);
  // Disarmed before the direct call, so that a late skip cannot run the end a second time.
  RoomSkipDisarm();
  Entrance2End(0);
}

// ---- The normal layout --------------------------------------------------------------------------------

void Layout(bool normal) {
  // Object 49 and area 26 are on in both layouts. The rest are opposites: what one layout shows or
  // enables, the other hides or disables.
  RoomSetObjShow(49, true);
  AreaEnable(26, 1);
  RoomSetObjsShow({43, 45}, !normal);
  RoomSetObjsShow({44, 48, 47}, normal);
  RoomAreasEnable({23, 25}, normal ? 0 : 1);
  RoomAreasEnable({24, 27}, normal ? 1 : 0);
  AreaSetFlagNumber(kAreaFlag, normal ? 1 : 0);
  if (normal) {
    AreaSetPromptStyle(kAreaMessage, 0);
    AreaSetScriptKind(kAreaMessage);
  }
}

void Area3Message(uint32_t) {
  SceMessageEx(1, 255, 0, 0);
  EvtTaskEnd();
}

void Area27Movie(uint32_t) {
  SceEventLock(0);  // held from the question on (a decline gives it back)
  // On a decline the area stays enabled and the progress flag unset, so the question can come up
  // again.
  if (!St2Ask(3, SCE_STYLE_QUESTION)) return EvtTaskEnd();
  // Recorded as soon as the player agrees, ahead of the fan and the movie. The next set-up of the
  // room then finds the door open.
  RoomProgressOn(kProgressDoor);
  AreaEnable(kAreaQuestion, 0);
  RoomSound(1);
  while (MoverStep(&g_work->fanMover)) EvtWait(1);
  EvtWait(15);
  SysSetDisplaySuspend(1);
  ROOM_CALL(MovieStart, "movie/r214_ev_jp.sfd", 0);
  EvtWait(1);
  SceEventUnlock(0);
  // The door changes only after the movie call, so the player sees it already open and never sees
  // it swing.
  DoorState(true);
  SndAmbienceStart(0, 0);
  SndAmbienceStart(1, 0);
  EvtTaskEnd();
}

// The fan's move is started even when the door is already open, because MoverFinish then needs a
// move to bring to its end. Otherwise the move waits for Area27Movie to step it.
void SetupNormal() {
  Layout(true);
  RoomAreaSet(kAreaMessage, Area3Message);
  Place(228);
  MoverInit(&g_work->fanMover);
  const Vec4 turn{0.0f, 0.0f, 1.6f, 0.0f};
  if (ModelObject* fan = RoomSetObjMoved(kObjFan)) {
    MoverStartEx(&g_work->fanMover, fan, 20, &turn, 20.0f, 0.0f, 4);
    MoverSetParams(&g_work->fanMover, 3, 3, 2.0f, 0.0f, 2.0f);
  }
  if (GameProgressFlagTest(kProgressDoor)) {
    DoorState(true);
    MoverFinish(&g_work->fanMover);  // the fan at the end of its turn
    return;
  }
  DoorState(false);
  RoomAreaSet(kAreaQuestion, Area27Movie);
}

// ---- The catapults ------------------------------------------------------------------------------------

void CatapultLoad(uint32_t);
void CatapultThrow(uint32_t);

void SetState(R214Catapult* c, int32_t state) {
  c->state = state;
  RoomTrace("Catapult %u state %d cooldown %d", Index(c), state, g_work->throwCooldown);
}

// Besides marking the catapults, this raises the flag that CATAPULT_LOADING waits for. It is
// called at the start and again with every throw.
void CatapultsArm() {
  for (R214Catapult& c : g_work->catapults) c.armed = 1;
  RoomGlobalOn(kGlobalFire);
}

// Gives the index of the first touched pair, or -1 if the player is in none.
int TouchedArea(const R214Catapult* c) {
  for (int k = 0; k < c->areaCount; ++k)
    if (AreaIsTouched(c->triggerAreas[k])) return k;
  return -1;
}

// Ends the fuse effect once, when the crew is lost. fuseOn is cleared even if the prop no longer
// exists, so later passes return at once.
void FuseOut(R214Catapult* c) {
  if (!c->fuseOn) return;
  if (EnemyBase* prop = Prop(c)) {
    const EmCarriedProp* p = EmCarriedPropOf(prop);
    SceEffectPortGet().EffKill(0, p ? p->effectGroup : 0, prop);
    RoomEffect(prop, 1, 7, 0, 0, prop);
  }
  c->fuseOn = 0;
}

void CatapultUpdate(R214Catapult* c) {
  // Without a working crew member the state freezes where it is; only the fuse is put out.
  if (!ActorIsActive(&c->crew) || !ActorTestFlag(&c->crew, kActorFlagWorking)) return FuseOut(c);
  if (!c->enabled) return;
  switch (c->state) {
    case CATAPULT_WAIT:
      // The timer starts at 0, so after CatapultsStart the first pass moves straight on to
      // loading.
      if (--c->timer < 1) SetState(c, CATAPULT_LOAD);
      break;
    case CATAPULT_LOAD:
      // Cleared before the task starts, so that a value from the last round is not taken for the
      // new load. If no task can be started, the state stays and the next pass tries again.
      c->loaded = 0;
      if (RoomStart(CatapultLoad, Index(c))) SetState(c, CATAPULT_LOADING);
      break;
    case CATAPULT_LOADING:
      if (c->loaded == 1 && FlagArrayTest(kGlobalFire)) SetState(c, CATAPULT_FUSE);
      break;
    case CATAPULT_FUSE:
      if (EnemyBase* prop = Prop(c)) ROOM_CALL(EmCarriedPropSpawnEffect, prop, 1, 0);
      c->fuseOn = 1;
      // The shortest time the lit prop is held. The aim state tests before it counts down, so 60
      // passes must go by before a throw is possible.
      c->timer = 60;
      SetState(c, CATAPULT_AIM);
      break;
    case CATAPULT_AIM: {
      const int k = TouchedArea(c);
      // Three conditions together: the fuse has burnt long enough, no other catapult has just
      // started a throw, and the player stands in a trigger area.
      if (c->timer < 1 && g_work->throwCooldown < 1 && k >= 0) {
        c->hitIndex = static_cast<uint8_t>(k);
        // Set at once, so that the next catapult in this same pass already sees 15 and holds back.
        // CATAPULT_ARM sets it again a pass later, which puts two throws at least 16 passes apart.
        g_work->throwCooldown = kCooldown;
        SetState(c, CATAPULT_ARM);
      }
      --c->timer;
      break;
    }
    case CATAPULT_ARM:
      CatapultsArm();
      g_work->throwCooldown = kCooldown;
      c->timer = 30;
      SetState(c, CATAPULT_DRAW);
      break;
    case CATAPULT_DRAW:
      if (--c->timer < 1) SetState(c, CATAPULT_SWING);
      break;
    case CATAPULT_SWING:
      // As with loading, a task that cannot be started is tried again on the next pass.
      if (RoomStart(CatapultThrow, Index(c))) SetState(c, CATAPULT_THROWN);
      break;
    case CATAPULT_THROWN:
      if (c->thrown == 1) {
        c->thrown = 0;
        // A random pause, so that the catapults do not fall into step with one another.
        c->timer = static_cast<int32_t>(MathRand()) / 10;
        // Cleared without FuseOut: the prop has been let go, and its effect goes on with it in
        // flight.
        c->fuseOn = 0;
        SetState(c, CATAPULT_WAIT);
      }
      break;
    default: break;
  }
}

void CatapultTask(uint32_t) {
  EvtWait(1);
  for (R214Catapult& c : g_work->catapults) ActorBindEnemyEx(&c.crew, c.crewEntry, kSelector, 0);
  for (;;) {
    for (R214Catapult& c : g_work->catapults) {
      c.active = 1;
      CatapultUpdate(&c);
    }
    // Counted once a pass, not once per catapult. It runs below zero while nobody throws, which is
    // why it is tested with < 1 and not against 0.
    --g_work->throwCooldown;
    EvtWait(1);
  }
}

// Resets the records and starts the one task that drives them. Called from SetupVariant when the
// crews are already out, otherwise from the end of the area 9 cut-scene.
void CatapultsStart() {
  for (int i = 0; i < kCatapults; ++i) {
    R214Catapult& c = g_work->catapults[i];
    const CatapultRow& row = kCatapultRows[i];
    c.enabled = c.enabledToo = 1;
    c.catapult = row.object;
    if (ModelObject* o = RoomSetObjMoved(row.object)) o->rotation.y = MathWrapAngle(row.yaw);
    else RoomFault("no set object %d", row.object);
    c.state = c.timer = 0;
    c.thrown = 0;
    c.areaCount = 0;
    c.arcHeight = kArcHeight;
    c.crewEntry = row.entry;
    for (const AreaPair& pair : kAreaPairs) {
      if (c.areaCount >= kPairs) break;
      c.triggerAreas[c.areaCount] = static_cast<uint8_t>(pair.trigger);
      c.targetAreas[c.areaCount] = static_cast<int8_t>(pair.target);
      ++c.areaCount;
    }
  }
  CatapultsArm();
  g_work->catapultTask = RoomStart(CatapultTask);
}

// The prop into the catapult: placed against the catapult's scale, held at its root.
void SeatProp(R214Catapult* c, EnemyBase* prop) {
  ModelObject* catapult = SetObjGet(c->catapult);
  if (!catapult) return;
  const Vec4& s = catapult->scale;
  // The offset is divided by the catapult's scale because the attachment multiplies it back. With
  // a scale of 2, 800 is stored as 400 and still comes out as 800.
  const Vec4 at{0.0f / s.x, 800.0f / s.y, -2400.0f / s.z, 1.0f};
  ModelSetPos(prop, &at);
  EmCarriedPropAttach(prop, catapult, 0, 0);
}

// Runs the crew member's loading beside the state machine. Every early exit leaves loaded at 0, so
// the catapult stays in CATAPULT_LOADING and cannot throw a prop it does not have.
void CatapultLoad(uint32_t argument) {
  R214Catapult* c = Record(argument);
  if (!HasHp(&c->crew)) return EvtTaskEnd();
  ActorSetStatus(&c->crew, kStatusLoose);
  if (g_work->crewMotion.base) ActorMotSet(&c->crew, &g_work->crewMotion, 10, 0, 1, nullptr);
  EvtWait(54);
  // Tested again, as the crew member may have died during the wait.
  if (!HasHp(&c->crew)) return EvtTaskEnd();
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(kBlockProp, &modelLength);
  uint8_t* texture = RoomDataBlock(kBlockPropTexture, &textureLength);
  if (!model || !texture) {
    St2BlockFault(model ? kBlockPropTexture : kBlockProp);
    return EvtTaskEnd();
  }
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  EnemyBase* prop = ROOM_CALL(EmCarriedPropCreate, EmBlock{model, modelLength}, EmBlock{texture, textureLength},
                              &origin, &still, 0, 0);
  RoomUnitSet(&c->prop, prop);
  if (!prop) return EvtTaskEnd();
  // The prop is first carried by the crew member, and moves to the catapult only after the 50
  // passes below.
  if (ModelObject* crew = ActorGet(&c->crew)) EmCarriedPropAttach(prop, crew, 10, 0);
  for (int i = 0; i < 50; ++i) {
    // Checked on every pass, so that a crew member killed while carrying drops the prop at once.
    if (!HasHp(&c->crew)) {
      if (EnemyBase* p = Prop(c)) ROOM_CALL(EmCarriedPropDrop, p, nullptr);
      RoomUnitSet(&c->prop, nullptr);  // dropped: the catapult never touches it again
      return EvtTaskEnd();
    }
    EvtWait(1);
  }
  // Looked up through the reference again, since the prop may have gone during the waits.
  if (EnemyBase* p = Prop(c)) SeatProp(c, p);
  St2ArmLoad(c->catapult);
  // Raised last: the state machine may light the fuse as soon as it sees this.
  c->loaded = 1;
  EvtTaskEnd();
}

// Picks the target, then throws. A fixed target comes first, then a point near the player for a
// negative area, then a random point in the area. If the area is not found, the target stays at
// the origin.
void Launch(R214Catapult* c) {
  Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
  const int8_t area = c->targetAreas[c->hitIndex % kPairs];
  if (c->useFixedTarget == 1) {
    target = c->fixedTarget;
  } else if (area < 0) {
    target = St2PointNearPlayer();
  } else if (const AreaRecord* record = AreaFind(area)) {
    const AreaShape shape = AreaWorldShape(record);
    AreaShapeRandomPoint(&target, &shape);
  }
  if (EnemyBase* prop = Prop(c)) {
    const Vec4 from = RoomPartPoint(SetObjGet(c->catapult), 0);
    Vec4 velocity{};
    // Works out the starting speed that carries the prop from the arm to the target on an arc of
    // the given height.
    MathJumpVelocity(&velocity, &from, &target, c->arcHeight);
    RoomTrace("EmCarriedPropThrow %.0f %.0f %.0f", target.x, target.y, target.z);
    EmCarriedPropThrow(prop, &velocity, nullptr);
  }
  RoomUnitSet(&c->prop, nullptr);  // thrown: its flight is its own
  // Set even when there was no prop to throw, so the state machine always gets back to
  // CATAPULT_WAIT.
  c->thrown = 1;
}

void CatapultThrow(uint32_t argument) {
  // The arm's swing calls Launch back with the record, so the prop leaves during the motion. The
  // lambda captures nothing and can therefore pass as a plain function pointer.
  St2ArmThrow(Record(argument)->catapult, [](void* c) { Launch(static_cast<R214Catapult*>(c)); }, Record(argument));
  EvtTaskEnd();
}

// ---- The reinforcements ------------------------------------------------------------------------------

int SpawnedCount() {
  int n = 0;
  for (uint32_t b = 0; b < 4; ++b)
    if (RoomFlagIs(kFlagCountLow + b)) n |= 1 << b;
  return n;
}
// Writes all four flags, clearing as well as setting. Going from 7 to 8 turns flags 10 to 12 off
// and flag 13 on.
void SpawnedSet(int n) {
  for (uint32_t b = 0; b < 4; ++b) {
    if (n & (1 << b)) RoomFlagOn(kFlagCountLow + b);
    else RoomFlagOff(kFlagCountLow + b);
  }
}

// Keeps the number of enemies up until eight reinforcements have come. The count lives in room
// flags, so when the room is set up again the task goes on from where it stopped.
void Reinforce(uint32_t) {
  for (const RoomUnitRef* g : {&g_work->gateA, &g_work->gateB})
    if (EnemyBase* gate = RoomUnit<EnemyBase>(*g)) ROOM_CALL(EmGateSetOpen, gate);
  constexpr int kEntries[kReinforceSlots] = {251, 252, 253, 254};
  ActorHandle slots[kReinforceSlots]{};
  uint8_t bound[kReinforceSlots]{};
  int n = SpawnedCount();
  // The level to hold is the number of enemies at the start, but at least 5. Starting with 3 it
  // fills up to 5, starting with 7 it fills up to 7.
  int threshold = SceCountEnemies(16, 32);
  if (threshold < 5) threshold = 5;
  for (;;) {
    if (n > 7) {
      // Tells SetupVariant not to start this task again.
      RoomFlagOn(kFlagReinforced);
      return EvtTaskEnd();
    }
    if (SceCountEnemies(16, 32) < threshold) {
      for (int k = 0; k < kReinforceSlots; ++k) {
        bool counted = false;
        // A slot already used serves again once its actor is spent, which is how four entries can
        // give eight reinforcements.
        if (bound[k] && ActorIsSpent(&slots[k]) == 1) {
          ActorChainCall(0, &slots[k]);
          ActorSetStatus(&slots[k], kStatusLoose);
          counted = true;
        } else if (!bound[k] && ActorBindEnemy(&slots[k], kEntries[k], kSelector, 1, 0, 0)) {
          ActorSetStatus(&slots[k], kStatusLoose);
          bound[k] = 1;
          counted = true;
        }
        if (!counted) continue;
        RoomTrace("Reinforce %d", kEntries[k]);
        // Stored before the wait, so that leaving the room in the meantime does not lose the one
        // just counted.
        if (n <= kReinforceMax) SpawnedSet(++n);
        EvtWait(30);
        // One reinforcement at a time. After the wait the enemies are counted again before another
        // is brought in.
        break;
      }
    }
    EvtWait(1);
  }
}

// ---- The variant layout's cut-scenes -------------------------------------------------------------------

void Keep(const ActorHandle* h, int on) { ActorSetPauseRun(h, static_cast<uint8_t>(on)); }
// Sets w to 1, so the result can be used directly as a point to place or send an actor to.
Vec4 Pos(const ActorHandle* h) {
  Vec4 at{};
  ActorGetPos(h, &at);
  at.w = 1.0f;
  return at;
}

// Shared by the skip and the normal end. The crews may still be on their way, so they are put at
// their saved places and turns before the catapults start to use them.
void Area9End(uint32_t) {
  for (int i = 0; i < kCatapults; ++i) {
    ActorSetPos(&g_work->crew[i], &g_work->savedPos[i]);
    ActorSetRot(&g_work->crew[i], &g_work->crewRot[i]);
    Keep(&g_work->crew[i], 0);
  }
  SceEventUnlock(0);
  CatapultsStart();
  EvtWait(10);
  St2Send(&g_work->leader, 0, RoomAreaCentre(15), 1);
  Keep(&g_work->leader, 0);
  EvtTaskEnd();
}

// Needs at least one of the two patrols alive. The survivor's route is stopped, the leader and
// crews are brought in, and Area9End hands the crews to the catapults.
void Area9Cutscene(uint32_t) {
  RoomFlagOn(kFlagPatrolsOut);
  ActorHandle a{}, b{};
  ActorBindEnemyEx(&a, kEntryPatrolA, -1, 1);
  ActorBindEnemyEx(&b, kEntryPatrolB, -1, 1);
  ActorRoute* released = nullptr;
  if (HasHp(&a)) {
    released = &g_work->patrolA;
  } else if (!HasHp(&b)) {
    // With both patrols dead there is no scene. The entries are placed instead and kFlagCrews
    // stays unset, so the catapults remain without crews.
    for (int n : {228, 236, 237, 238, 239}) Place(n, 1);
    return EvtTaskEnd();
  } else {
    released = &g_work->patrolB;
  }
  ActorBindEnemy(&g_work->leader, kEntryLeader, -1, 1, 1, 0);
  ActorBindEnemyEx(&g_work->leader, kEntryLeader, -1, 1);
  released->running = 0;
  const int entries[kCatapults] = {233, 234, 235};
  for (int i = 0; i < kCatapults; ++i) {
    ActorBindEnemy(&g_work->crew[i], entries[i], kSelector, 0, 1, 0);
    // Taken before the crews are moved for the camera: these are both the goals of their walk and
    // the places Area9End restores.
    g_work->savedPos[i] = Pos(&g_work->crew[i]);
    ActorGetRot(&g_work->crew[i], &g_work->crewRot[i]);
  }
  // From here on a new set-up of the room places the crews and starts the catapults without the
  // scene.
  RoomFlagOn(kFlagCrews);
  BgmRoomPlay(1, 0, 1);
  RoomSkipArm(Area9End, -1);
  SceEventLock(0);
  RoomCamera(6);
  Keep(&g_work->leader, 1);
  ActorPlace(&g_work->leader, -18813.0f, 8021.0f, -17090.0f, 0.44f);
  ActorEngage(&g_work->leader);
  EvtWait(1);
  St2Send(&g_work->leader, 0, Vec4{-15330.0f, 8021.0f, -12526.0f, 1.0f}, 1);
  // Waits for the leader's action to return to 0, but for no more than 120 passes, so a blocked
  // walk cannot hold up the scene.
  for (int i = 0; i < 120 && ActorGetAction(&g_work->leader) != 0; ++i) EvtWait(1);
  if (g_PlayerUnit) St2Send(&g_work->leader, 0, g_PlayerUnit->position, 8);
  EvtWait(60);
  RoomCameraWait();
  Keep(&g_work->leader, 0);
  RoomCamera(7);
  constexpr Vec4 kCrewAt[kCatapults] = {{52000.0f, 10500.0f, -1300.0f, 1.0f}, {51170.0f, 10500.0f, 6130.0f, 1.0f},
                                        {51720.0f, 10500.0f, 2360.0f, 1.0f}};
  for (int i = 0; i < kCatapults; ++i) {
    Keep(&g_work->crew[i], 1);
    ActorSetPos(&g_work->crew[i], &kCrewAt[i]);
    St2Send(&g_work->crew[i], i, g_work->savedPos[i], 1);
  }
  EvtWait(80);
  RoomSkipDisarm();
  Area9End(0);
}

// The wave held again and back at its saved places and yaws.
void WaveBack() {
  for (int i = 0; i < 5; ++i) {
    Keep(&g_work->wave[i], 0);
    ActorPlace(&g_work->wave[i], g_work->savedPos[i].x, g_work->savedPos[i].y, g_work->savedPos[i].z, g_work->savedYaw[i]);
  }
}

void Area13End(uint32_t) {
  // The escorts are released once only: by the cut-scene, or here if the skip came before it got
  // that far.
  if (!RoomFlagIs(kFlagEscortsGone))
    for (ActorHandle& e : g_work->escorts) ActorRelease(&e);
  WaveBack();
  for (ActorHandle& f : g_work->flankers) Keep(&f, 0);
  RoomPauseRun(g_PlayerUnit, 0);
  SceEventUnlock(0);
  // Started only now, so that no reinforcements appear and open the gates further during the
  // scene.
  RoomStart(Reinforce);
  EvtTaskEnd();
}

void Area13Cutscene(uint32_t) {
  RoomFlagOn(kFlagGates);
  for (const RoomUnitRef* g : {&g_work->gateA, &g_work->gateB}) {
    if (EnemyBase* gate = RoomUnit<EnemyBase>(*g)) {
      gate->SetPauseRun(1);
      ROOM_CALL(EmGateOpen, gate, 0);
    }
  }
  const int wave[5] = {240, 241, 242, 248, 249};
  for (int i = 0; i < 5; ++i) {
    ActorBindEnemy(&g_work->wave[i], wave[i], kSelector, 0, 1, 0);
    // Saved before the wave is moved to its starting points for the shot, since WaveBack returns
    // it here.
    g_work->savedPos[i] = Pos(&g_work->wave[i]);
    g_work->savedYaw[i] = ActorGetYaw(&g_work->wave[i]);
  }
  ActorBindEnemy(&g_work->flankers[0], 245, kSelector, 0, 1, 0);
  ActorBindEnemy(&g_work->flankers[1], 246, kSelector, 0, 1, 0);
  // Cleared before the skip is armed, because Area13End reads it to decide whether the escorts
  // still need releasing.
  RoomFlagOff(kFlagEscortsGone);
  RoomSkipArm(Area13End, -1);
  BgmRoomPlay(1, 3, 1);
  SceEventLock(0);
  RoomCamera(10);
  ActorBindEnemy(&g_work->escorts[0], 243, kSelector, 0, 1, 0);
  ActorBindEnemy(&g_work->escorts[1], 244, kSelector, 0, 1, 0);
  for (ActorHandle& e : g_work->escorts) {
    Keep(&e, 1);
    ActorSetStatus(&e, kStatusLoose);
  }
  RoomCameraWait();
  for (ActorHandle& e : g_work->escorts) Keep(&e, 0);
  RoomCamera(8);
  struct At {
    float x, z, yaw;
  };
  constexpr At kWaveAt[5] = {{28427.0f, -30253.0f, -0.05f}, {28320.0f, -31210.0f, -0.05f}, {29250.0f, -15550.0f, -3.14f},
                             {28427.0f, -30253.0f, -0.05f}, {28590.0f, -13870.0f, -3.14f}};
  for (int i = 0; i < 5; ++i) {
    Keep(&g_work->wave[i], 1);
    ActorPlace(&g_work->wave[i], kWaveAt[i].x, 0.0f, kWaveAt[i].z, kWaveAt[i].yaw);
    St2Send(&g_work->wave[i], i, g_work->savedPos[i], 1);
  }
  EvtWait(1);
  for (ActorHandle& e : g_work->escorts) ActorRelease(&e);
  RoomFlagOn(kFlagEscortsGone);
  RoomCameraWait();
  WaveBack();
  RoomCamera(9);
  // The flankers and the player are held for the last shot only. Area13End lets them go.
  for (ActorHandle& f : g_work->flankers) Keep(&f, 1);
  RoomPauseRun(g_PlayerUnit, 1);
  if (PlayerBase* player = PlPlayer()) ROOM_CALL(PlSetMotionByHealth, player, PL_MT_IDLE, PL_MT_HURT_IDLE, 0, 0, 4);
  RoomCameraWait();
  RoomSkipDisarm();
  Area13End(0);
}

// ---- The variant layout --------------------------------------------------------------------------------

void SetupVariant() {
  Layout(false);
  if (GameProgressFlagTest(kProgressDoor)) {
    DoorState(true);
    ROOM_CALL(ReadModuleGet, kModuleA, nullptr, 0);
    ROOM_CALL(ReadModuleGet, kModuleB, nullptr, 0);
    int count = 0;
    // The flag makes the group permanent: once brought in by room option 1, it is placed whatever
    // the option is next time.
    if (RoomFlagIs(kFlagFirstGroup) || g_SystemWork->game.roomOption == 1) {
      RoomFlagOn(kFlagFirstGroup);
      count += PlaceCounted({203, 204, 205});
    }
    if (RoomFlagIs(kFlagGates)) {
      count += PlaceCounted({240, 241, 242, 245, 246, 248, 249});
      // Takes up the reinforcements again if the gates had opened but the eight were not complete.
      if (!RoomFlagIs(kFlagReinforced)) RoomStart(Reinforce);
    } else {
      RoomAreaSet(kAreaGates, Area13Cutscene);
      // Stands for the seven entries that the area 13 scene will bring. With it the count is above
      // 3, so the extra group below stays out until the gates have been opened.
      count += 7;
    }
    // A thin room gets three more. With the gates open, no first group and two of the seven found,
    // the count is 2 and the group is placed.
    if (count <= 3) PlaceCounted({207, 208, 209});
    return;
  }
  DoorState(false);
  if (RoomFlagIs(kFlagPatrolsOut)) {
    for (int n : {228, 236, 237, 238, 239}) Place(n);
    if (RoomFlagIs(kFlagCrews))
      for (int n : {233, 234, 235}) Place(n);
  } else {
    Place(228);
    for (int n : {236, 237, 238, 239}) Place(n, 1);
  }
  const Vec4 a[3] = {RoomAreaCentre(15), RoomAreaCentre(16), RoomAreaCentre(17)};
  // The same three points moved on by one: patrol A goes 15, 16, 17 and patrol B 16, 17, 15, so
  // they do not start together.
  const Vec4 b[3] = {a[1], a[2], a[0]};
  if (ActorStartScript(&g_work->patrolA, kEntryPatrolA, a, 3, 0, 0)) ActorPlace(&g_work->patrolA.handle, a[0].x, a[0].y, a[0].z, 0.0f);
  if (ActorStartScript(&g_work->patrolB, kEntryPatrolB, b, 3, 0, 0)) ActorPlace(&g_work->patrolB.handle, b[0].x, b[0].y, b[0].z, 0.0f);
  if (RoomFlagIs(kFlagCrews)) CatapultsStart();
  else RoomAreaSet(kAreaCrews, Area9Cutscene);
}

void Area18Cutscene(uint32_t) {
  // Set before the scene starts, so R214Init does not bind the area again.
  RoomFlagOn(kFlagScene);
  SsCommCall(18, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  SceEventLock(0);
  RoomPlayScene("event/evd/r214s00.evd", 32);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Does nothing; it is there to be registered under the scene's function name in R214Init.
void Scene00(EventInstance*, uint32_t) {}

}  // namespace

void R214Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r214s00_func", Scene00);
  RoomMotionBind(&g_work->crewMotion, kBlockCrewMotion);
  // The gate references are filled before either layout is set up, as the area 13 scene and
  // Reinforce reach the gates through them. A missing gate leaves its reference empty and is
  // skipped there.
  for (auto [instance, ref] : {std::pair{kGateA, &g_work->gateA}, std::pair{kGateB, &g_work->gateB}}) {
    EnemyBase* gate = nullptr;
    if (EtcGetGate(instance, &gate) && gate) {
      RoomUnitSet(ref, gate);
      EmGateSetClosed(gate);
    }
  }
  // Entry through entrance 2 runs the door sequence only: neither layout is set up and area 18 is
  // not bound.
  if (g_SystemWork->game.roomOption == 2) {
    g_work->viaEntrance2 = 1;
    RoomStart(Entrance2Sequence);
  } else {
    if (!RoomFlagIs(kFlagScene)) RoomAreaSet(kAreaScene, Area18Cutscene);
    if (Variant()) SetupVariant();
    else SetupNormal();
  }
  for (const RoomUnitRef* g : {&g_work->gateA, &g_work->gateB})
    if (EnemyBase* gate = RoomUnit<EnemyBase>(*g)) gate->volume.flags &= static_cast<uint8_t>(~kGateVolumeBit);
  RoomStart(St2BattleMusic);
}

void R214Frame() {
  if (!g_work) return;
  // The debug replay of the door sequence (the skip key refuses itself while sysFlags bit 0x8 holds).
  if (SceSkipKeyHeld(0) && !FlagArrayTest(kGlobalReplay)) {
    // Raised at once, so that holding the key over many frames starts one replay. Entrance2End
    // lowers it.
    RoomGlobalOn(kGlobalReplay);
    // The opening loop runs only while leaf 21 is short of kOpen, so the leaves must be shut
    // first.
    LeavesYaw(0.0f);
    RoomStart(Entrance2Sequence);
  }
  // Compares the wish with what was last done. The four objects are touched only on the frame
  // where the two disagree, such as the first one with both flags off, which hides them.
  const bool show = FlagArrayTest(kGlobalShow);
  if (show && FlagArrayTest(kGlobalHidden)) {
    RoomGlobalOff(kGlobalHidden);
    RoomSetObjsShow({4, 16, 25, 33}, true);
  } else if (!show && !FlagArrayTest(kGlobalHidden)) {
    RoomGlobalOn(kGlobalHidden);
    RoomSetObjsShow({4, 16, 25, 33}, false);
  }
}
