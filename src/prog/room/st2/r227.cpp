// Room 0x227: the introduction (r227s00 with its quick-time prompt, r227s00c after a skip, then r227s01
// when the prompt was hit or r227s02 when not); the tall lift (set objects 227 and 214) that climbs
// only once both statues are off it and the load on it (a crate 1, a character in area 14 2) stays
// below 4, with enemies sent climbing onto it; the short lift (set object 162) on a mover from areas 5
// and 6; the springing lever that drops the explosive cart and starts the lever ambush; the elevator
// ambush of area 9 with its reinforcements; two one-shot doors.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/effect/fade/fade.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"

namespace {

// Progress kept as room flags. R227Init and the setups read them to choose between a first run and
// a state already reached: with kFlagTop on, for example, LiftSetup starts LiftToTop and never
// installs the lift's question.
enum : uint32_t { kFlagIntro = 0, kFlagStatueA = 1, kFlagStatueB = 2, kFlagTop = 3, kFlagDoor17 = 4, kFlagDoor18 = 5,
                  kFlagShortLift = 6, kFlagLeverAmbush = 7, kFlagElevatorAmbush = 8 };
// Game flags: the prompt hit, the prompt's layout, the scene seen, entry 239 bound, the reinforcements
// held back (a flag area of the room data).
enum : uint32_t { kGlobalHit = 0, kGlobalLayout = 1, kGlobalSeen = 2, kGlobalShortLift = 3, kGlobalHoldBack = 64 };
enum : uint32_t { kLockIntro = 70 };
// Status flags: the lift climbs (bit 0x4000 of the third word), the world pause (0x10000000 of the second).
enum : uint32_t { kStatClimbing = 64 + 17, kStatWorldPause = 32 + 3 };
// The game-flag word's bits the scripts switch: the quick-time cut's and the lever ambush's.
enum : uint32_t { kGameFlagPromptCut = 0x100u, kGameFlagAmbushCut = 0x10000000u };
enum : int { kObjHidden = 154, kObjDoorA = 188, kObjDoorB = 161, kObjShortLift = 162, kObjLiftTop = 214, kObjLift = 227 };
enum : int { kEtcLever = 4, kEtcStatueA = 5, kEtcStatueB = 9 };
constexpr int kEtcCrates[3] = {6, 7, 8};
enum : int { kAreaQuestion = 3, kAreaLeverAmbush = 4, kAreaShortDown = 5, kAreaShortUp = 6, kAreaElevator = 9,
             kAreaClimbing = 13, kAreaLoad = 14, kAreaClimbA = 15, kAreaClimbB = 16, kAreaClimbC = 20, kAreaOnLift = 19 };
enum : int { kBlockMain = 1, kBlockWall = 14, kBlockHookA = 30, kBlockHookB = 31, kModule14 = 20 };
enum : int { kCutPrompt = 10, kCutRelease = 11, kPromptFrom = 16, kPromptLabel = 37, kPromptBucket = 5, kPromptUser = 66 };
enum : uint32_t { kOrderToPlayer = 11 };
// Heights in world units. kLiftTop is measured from the lift's own base, kLiftStep is added once a
// frame, and a tracked climber more than kRiderDrop below the player counts as fallen.
constexpr float kLiftTop = 15015.0f, kLiftStep = 10.0f, kRiderDrop = 200.0f;
// Radians: 2 degrees a frame, 30 degrees as the point where a statue tips over, 90 degrees as
// lying flat.
constexpr float kStatueTurn = 0.034906585f, kStatueTip = 0.5235988f, kStatueDown = 1.5707964f;
constexpr float kStatueFallGrowth = 20.0f, kStatueGone = 10000.0f;
// The load must stay under kLoadLimit, so 3 still climbs and 4 halts. kRiders is the number of
// slots Track can fill.
constexpr int kLoadLimit = 4, kRiders = 16;

// The room's state, shared by its tasks through g_work. Units are held as references and looked up
// again at each use, since a task can wait many frames between two uses; Obj and Unit can give
// null, so callers test the result.
struct R227Work {
  RoomUnitRef lever;
  RoomUnitRef lift, liftTop;
  // Heights recorded once in LiftSetup, before the first LiftHeight call. LiftHeight adds its
  // argument to them, so recording them again on a raised lift would shift everything that
  // follows.
  float liftBaseY, liftTopBaseY;
  HitObject* liftHit;
  HitObject* liftWall;
  RoomUnitRef statueA, statueB;
  RoomUnitRef crates[3];
  float crateBaseY[3];
  int32_t climbers;
  RoomUnitRef riders[kRiders];
  Mover mover;
  // Indexed by fixed numbers: 0 and 2 to 4 for the lever ambush, 1 for the short lift, 5 to 11 for
  // the elevator ambush and its reinforcements, 17 and 20 to 23 for the climb. ClimbSpawner
  // releases 2 to 11, which ends both ambushes' hold on them.
  ActorHandle handles[24];
};
R227Work* g_work = nullptr;

ActorHandle* H(int k) { return &g_work->handles[k]; }
ModelObject* Obj(const RoomUnitRef& ref) { return RoomUnit<ModelObject>(ref); }
EnemyBase* Unit(const RoomUnitRef& ref) { return RoomUnit<EnemyBase>(ref); }
void GameFlagOn(uint32_t mask) { g_SystemWork->room.gameFlags |= mask; }
void GameFlagOff(uint32_t mask) { g_SystemWork->room.gameFlags &= ~mask; }
bool SkipPressed() { return g_PadWork.TRG & PADW_SKIP; }
// Sends the enemy of handle k the order with the player's present position, then sets mode 2.
// Without a player the order is left out but the mode is still set.
void ToPlayer(int k) {
  if (g_PlayerUnit) St2Send(H(k), k, g_PlayerUnit->position, kOrderToPlayer);
  ActorSetMode(H(k), 2);
}
void Bind(int k, int entry, uint8_t tag) {
  const bool made = ActorBindEnemy(H(k), entry, -1, tag, 1, 1);
  RoomTrace("Bind %d %d %s", k, entry, made ? "made" : "none");
}
// Slot 1 black at once, then clear over 15 frames.
void FadeIn() {
  FadeSet(1, 0xff000000u, 0xff000000u, 0, 0.0f, 0);
  FadeSet(1, 0xff000000u, 0x00000000u, 15, 0.0f, 0x80000000u);
}
// The camera's wait cut short by the skip button: slot 0 back from black and the menus held 20 frames.
bool CameraWaitOrSkip() {
  while (!CamMoveDone()) {
    if (SkipPressed()) {
      FadeFromBlack(0, 10);
      ROOM_CALL(SceItemPortGet().SsSetOpenDelay, 20);
      return false;
    }
    EvtWait(1);
  }
  return true;
}

// ---- The lift -----------------------------------------------------------------------------------------

bool IsObjem(const ModelObject* u) {
  const auto* e = dynamic_cast<const EnemyBase*>(u);
  return e && e->id >= EM_ID_OBJECT_FIRST && e->id <= EM_ID_OBJECT_LAST;
}
// The characters standing in area 14 this frame (the object enemies apart).
int UnitsOnLift() {
  const AreaRecord* a = AreaFind(kAreaLoad);
  if (!a) return 0;
  int n = 0;
  for (const ModelObject* u : a->presence) n += u && !IsObjem(u);
  return n;
}
// Only crates with hp left weigh, so breaking one lightens the lift at once. One character with
// one crate makes 2 + 1 = 3 and may climb; with two crates it makes 4 and may not, as do two
// characters alone.
int LiftLoad() {
  int crates = 0;
  for (const RoomUnitRef& c : g_work->crates)
    if (const EnemyBase* e = Unit(c); e && e->hp > 0) ++crates;
  return crates + 2 * UnitsOnLift();
}
bool LiftMayClimb() { return RoomFlagIs(kFlagStatueA) && RoomFlagIs(kFlagStatueB) && LiftLoad() < kLoadLimit; }

// Sets an absolute height above the recorded bases, not a step, so repeating a call with the same
// h changes nothing. The two objects are updated before the collision meshes take lift->world; the
// other way round the meshes would lag behind the visible lift. Crates are carried by their y
// alone, each from its own base.
void LiftHeight(float h) {
  R227Work& w = *g_work;
  ModelObject* lift = Obj(w.lift);
  ModelObject* top = Obj(w.liftTop);
  if (!lift || !top) return;
  lift->position.y = w.liftBaseY + h;
  top->position.y = w.liftTopBaseY + h;
  lift->Update();
  top->Update();
  for (HitObject* mesh : {w.liftHit, w.liftWall})
    if (mesh) HitObjSetMatrixFull(mesh, &lift->world);
  for (int k = 0; k < 3; ++k)
    if (ModelObject* c = Obj(w.crates[k])) c->position.y = w.crateBaseY[k] + h;
}

// Used when the room is set up with the lift already up: the height is applied in two successive
// frames instead of running the climb again.
void LiftToTop(uint32_t) {
  EvtWait(1);
  LiftHeight(kLiftTop);
  EvtWait(1);
  LiftHeight(kLiftTop);
  EvtTaskEnd();
}

void LiftSound(int sound) {
  ModelObject* lift = Obj(g_work->lift);
  RoomSound(sound, lift ? &lift->position : nullptr, lift);
}
void LiftShake(int sound) {
  LiftSound(sound);
  CamShakeStart(0, 0, 10, 20.0f, CAM_SHAKE_Y);
}

// The spawner's climbers and the units it tracks.
void Track(ModelObject* unit) {
  if (!unit || !UnitIsLive(unit)) return;
  for (RoomUnitRef& r : g_work->riders)
    if (!RoomUnitGet(r)) return RoomUnitSet(&r, unit);
}

// Runs beside the climb until kFlagTop comes on. It compares with the player's height, not the
// lift's: with the player at 5000, a tracked unit below 4800 loses its hp. The hp test makes this
// happen once per unit.
void FallWatch(uint32_t) {
  while (!RoomFlagIs(kFlagTop)) {
    for (const RoomUnitRef& r : g_work->riders) {
      EnemyBase* e = Unit(r);
      if (e && g_PlayerUnit && e->position.y < g_PlayerUnit->position.y - kRiderDrop && e->hp > 0) {
        e->hp = 0;
        RoomTrace("RiderFell %u", e->setNumber);
      }
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

// One ask of a climb handle: on its enemy's answer, the answer passed on and a climber counted.
bool AskClimber(int k) {
  if (!ActorIsSpent(H(k))) return false;
  ActorChainCall(0, H(k));
  ++g_work->climbers;
  RoomTrace("Climber %d", g_work->climbers);
  EvtWait(30);
  return true;
}

void BindClimbers(int k, int entry) {
  Bind(k, entry, 1);
  ActorSetStatus(H(k), 1);
  Track(ActorGet(H(k)));
}

// Each pass waits at least a frame: an unanswered round whose draw was 0 would loop in one frame.
void ClimbSpawner(uint32_t) {
  R227Work& w = *g_work;
  for (int k : {4, 2, 3, 5, 6, 7, 10, 11, 9, 8}) ActorRelease(H(k));
  BindClimbers(20, 129);
  BindClimbers(21, 130);
  w.climbers = 2;
  while (w.climbers <= 2 && !RoomFlagIs(kFlagTop)) {
    if (UnitsOnLift() > 2) {
      EvtWait(90);
      continue;
    }
    // The mask leaves 0 or 2. With r 0 and no answer from handle 20, n equals r, handle 21 is not
    // asked and a new draw follows a frame later. With r 2 both are asked: two answers wait 1
    // frame, one or none waits 90.
    const int r = static_cast<int>(MathRand() & 0x2u);
    int n = AskClimber(20) ? 1 : 0;
    if (n != r && AskClimber(21)) ++n;
    EvtWait(n != r ? 90 : 1);
  }
  if (RoomFlagIs(kFlagTop)) return EvtTaskEnd();
  BindClimbers(22, 131);
  BindClimbers(23, 132);
  // Counts the two climbers just bound, so the second phase starts at 5 or 6 depending on whether
  // one or both handles answered in the last pass.
  w.climbers += 2;
  while (w.climbers <= 14 && !RoomFlagIs(kFlagTop)) {
    if (UnitsOnLift() > 2) {
      EvtWait(120);
      continue;
    }
    // As in the first phase, the first handle is always asked; the rest until the answers reach r.
    const int r = static_cast<int>(MathRand() & 0x2u);
    int n = AskClimber(20) ? 1 : 0;
    // n only grows, so with r 0 an answer from handle 20 means that all three others are asked
    // too. With r 2 the asking stops at the second answer.
    for (int k = 21; k <= 23 && n != r; ++k) n += AskClimber(k) ? 1 : 0;
    EvtWait(n != r ? 120 : 1);
  }
  EvtTaskEnd();
}

// The watch starts before the spawner, which follows 360 frames later. Both run as tasks of their
// own and stop on kFlagTop, not when this one ends.
void Climb(uint32_t) {
  EvtWait(30);
  if (g_SystemWork->game.normalDifficulty) Bind(17, 134, 1);
  RoomStart(FallWatch);
  EvtWait(360);
  RoomStart(ClimbSpawner);
  EvtTaskEnd();
}

void Area3LiftQuestion(uint32_t) {
  // The question's area is off while it is being asked, so it cannot start a second copy of this
  // task. Both refusals turn it on again; an accepted climb leaves it off for good.
  AreaEnable(kAreaQuestion, 0);
  RoomMessage(0, 0);
  const int answer = static_cast<int8_t>(SceWaitAnswer());
  RoomTrace("Answer %d", answer);
  if (answer != 1) {
    AreaEnable(kAreaQuestion, 1);
    return EvtTaskEnd();
  }
  RoomSound(11);
  // Checked after the answer, since the load may have changed while the message was open. Nothing
  // has been started yet, so a refusal needs no undoing.
  if (!LiftMayClimb()) {
    RoomMessage(1, 0);
    AreaEnable(kAreaQuestion, 1);
    return EvtTaskEnd();
  }
  RoomSnapshotSave();
  RoomAreasEnable({kAreaClimbing, kAreaClimbA, kAreaClimbC}, 1);
  RoomStart(Climb);
  LiftSound(9);  // the start only sounds; the halts and the stop also shake
  // One step a frame: the last pass starts at 15010 and reaches 15020, so 1502 passes without
  // halts. The LiftHeight call after the loop then sets the exact 15015.
  for (float h = 0.0f; h <= kLiftTop;) {
    h += kLiftStep;
    LiftHeight(h);
    StatFlagSet(kStatClimbing);
    // The load is checked after every step. A halt keeps this task in place, with the climbing
    // status still set, until the load drops, then waits 30 frames more before moving on.
    if (!LiftMayClimb()) {
      RoomTrace("LiftHalted %d", LiftLoad());
      LiftShake(10);
      while (!LiftMayClimb()) EvtWait(1);
      EvtWait(30);
      RoomTrace("LiftResumed");
      LiftShake(9);
    }
    EvtWait(1);
  }
  LiftHeight(kLiftTop);
  StatFlagClear(kStatClimbing);
  LiftShake(10);
  // This flag ends FallWatch and ClimbSpawner, and makes a later set-up place the lift at the top.
  RoomFlagOn(kFlagTop);
  RoomAreasEnable({kAreaClimbing, kAreaClimbB}, 0);
  EvtTaskEnd();
}

// ---- The statues ----------------------------------------------------------------------------------------

// Statue A tips about x downward (sign -1), statue B about z upward (+1); its tip is sign x angle.
float* StatueAngle(const RoomUnitRef& ref, bool aboutX) {
  ModelPart* part = RoomModelPart(Obj(ref), 0);
  return part ? (aboutX ? &part->rotation.x : &part->rotation.z) : nullptr;
}
// Runs in three stages: wait until the statue has left area 14, turn it to the tipping angle, then
// drop it while it turns on to lying flat. A statue that vanishes ends whichever stage is running,
// since its reference then gives null.
void StatueFall(const RoomUnitRef& ref, uint32_t flag, float sign, bool aboutX) {
  while (EnemyBase* t = Unit(ref)) {
    if (!AreaHasObject(kAreaLoad, t)) break;
    EvtWait(1);
  }
  // Set before the statue has begun to turn, so for the lift it is off from this moment and not
  // from the end of its fall.
  RoomFlagOn(flag);
  // One turn a frame: the fall begins in the frame after the tip is passed.
  for (float* angle; (angle = StatueAngle(ref, aboutX)) != nullptr;) {
    *angle += sign * kStatueTurn;
    const bool tipped = sign * *angle > kStatueTip;
    EvtWait(1);
    if (tipped) break;
  }
  EnemyBase* t = Unit(ref);
  const float startY = t ? t->position.y : 0.0f;
  // The speed starts at 0 and grows by 20 a frame, so the drops add up as 0, 20, 60, 120. After 32
  // frames that is 9920 and after 33 it is 10560, past kStatueGone, which ends the fall.
  for (float speed = 0.0f; (t = Unit(ref)) != nullptr; speed += kStatueFallGrowth) {
    if (float* angle = StatueAngle(ref, aboutX); angle && sign * *angle < kStatueDown) *angle += sign * kStatueTurn;
    t->position.y -= speed;
    if (t->position.y < startY - kStatueGone) break;
    EvtWait(1);
  }
  if ((t = Unit(ref)) != nullptr) {
    const Vec4 at = t->position;
    ROOM_CALL(EmTopplerCollapse, t, &at);
  }
  EvtTaskEnd();
}
void StatueA(uint32_t) { StatueFall(g_work->statueA, kFlagStatueA, -1.0f, true); }
void StatueB(uint32_t) { StatueFall(g_work->statueB, kFlagStatueB, 1.0f, false); }

HitObject* Mesh(HitSystem* system, int block) { return St2MeshAtOrigin(system, block, 1); }

void TopplerTake(RoomUnitRef* ref, int instance) {
  EnemyBase* t = nullptr;
  if (EtcGetToppler(instance, &t) && t) RoomUnitSet(ref, t);
}

// Records the bases, makes the meshes and finds the crates before LiftHeight(0) first uses them.
// Without either set object it stops at once, leaving the lift, its question and the statues
// unset.
void LiftSetup() {
  R227Work& w = *g_work;
  ModelObject* lift = RoomSetObjMoved(kObjLift);
  ModelObject* top = RoomSetObjMoved(kObjLiftTop);
  if (!lift || !top) return RoomFault("no set object %d or %d", kObjLift, kObjLiftTop);
  RoomUnitSet(&w.lift, lift);
  RoomUnitSet(&w.liftTop, top);
  AreaAttach(kAreaOnLift, lift, 0);
  w.liftBaseY = lift->position.y;
  w.liftTopBaseY = top->position.y;
  w.liftHit = Mesh(&HitSysSat, kBlockMain);
  w.liftWall = Mesh(&HitSysEat, kBlockWall);
  for (int a : {10, 11, 12, 13}) AreaAttach(a, lift, 0);
  RoomAreasEnable({10, 11, 12}, 1);
  AreaEnable(kAreaClimbing, 0);
  TopplerTake(&w.statueA, kEtcStatueA);
  TopplerTake(&w.statueB, kEtcStatueB);
  for (int k = 0; k < 3; ++k) {
    EnemyBase* c = nullptr;
    // A crate that is not found keeps an empty reference, which LiftLoad and LiftHeight pass over.
    if (!EtcGetItemBox(kEtcCrates[k], &c) || !c) continue;
    RoomUnitSet(&w.crates[k], c);
    w.crateBaseY[k] = c->position.y;
  }
  LiftHeight(0.0f);
  // A raised lift gets only its height and the matching climb areas. Otherwise the load and
  // question areas are attached to the lift, so that they travel with it, and the question is
  // installed.
  if (RoomFlagIs(kFlagTop)) {
    AreaEnable(kAreaClimbB, 0);
    RoomStart(LiftToTop);
  } else {
    RoomAreasEnable({kAreaClimbA, kAreaClimbC}, 0);
    AreaAttach(kAreaLoad, lift, 0);
    AreaAttach(kAreaQuestion, lift, 0);
    RoomAreaSet(kAreaQuestion, Area3LiftQuestion);
  }
  if (EnemyBase* a = Unit(w.statueA); a && !RoomFlagIs(kFlagStatueA)) {
    EmTopplerSetZone(a, 0.0f, 0.0f, 3000.0f, 0.0f);
    RoomStart(StatueA);
  }
  if (EnemyBase* b = Unit(w.statueB); b && !RoomFlagIs(kFlagStatueB)) {
    EmTopplerSetZone(b, 0.0f, 0.0f, 0.0f, 3000.0f);
    RoomStart(StatueB);
  }
  for (RoomUnitRef& r : w.riders) r = RoomUnitRef{};
}

// ---- The ambushes ----------------------------------------------------------------------------------------

void Reinforcements(uint32_t) {
  bool first = true;
  for (;;) {
    while (SceCountEnemies(0x10, 0x20) >= 7 || FlagArrayTest(kGlobalHoldBack)) EvtWait(1);
    if (!first) break;
    first = false;
    Bind(9, 247, 0);
    if (ActorIsLive(H(9))) ToPlayer(9);
    EvtWait(1);
  }
  Bind(8, 245, 0);
  ToPlayer(8);
  EvtTaskEnd();
}

// The two tables are read in pairs: handle 5 takes entry 240, handle 10 takes entry 248. They must
// keep the same length and order.
constexpr int kElevatorHandles[5] = {5, 6, 7, 10, 11};
constexpr int kElevatorEntries[5] = {240, 241, 242, 248, 249};

// Handles 6 and 7 are sent at the player before the camera starts, 10 and 11 only 450 frames after
// control returns. Whether the camera ran out or was skipped makes no difference, so the wait's
// result is ignored.
void Area9ElevatorAmbush(uint32_t) {
  RoomFlagOn(kFlagElevatorAmbush);
  RoomStart(Reinforcements);
  for (int i = 0; i < 5; ++i) Bind(kElevatorHandles[i], kElevatorEntries[i], 0);
  ToPlayer(6);
  ToPlayer(7);
  SceEventLock(1);
  for (int k : kElevatorHandles) ActorSetPauseRun(H(k), 1);
  RoomCamera(5);
  FadeIn();
  CameraWaitOrSkip();
  CamReturnToArea(0);
  for (int k : kElevatorHandles) ActorSetPauseRun(H(k), 0);
  SceEventUnlock(0);
  EvtWait(450);
  ToPlayer(10);
  ToPlayer(11);
  EvtWait(3 * 450);
  EvtTaskEnd();
}

// Stands in for the area's ambush once kFlagElevatorAmbush is on: no camera and no delay, and all
// five enemies are sent at the player together.
void AmbushRepeat(uint32_t) {
  EvtWait(1);
  RoomStart(Reinforcements);
  for (int i = 0; i < 5; ++i) ActorBindEnemyEx(H(kElevatorHandles[i]), kElevatorEntries[i], -1, 0);
  for (int k : kElevatorHandles) ToPlayer(k);
  EvtTaskEnd();
}

void NoHit(int timer) {
  for (int k : {4, 2, 3})
    if (EnemyBase* e = ActorGetEnemy(H(k))) EmHitSetTimer(&e->hitRecord, 0, timer);
}

// The cut plays only if handle 4 has a live enemy and the lever was found; otherwise the four
// enemies are bound and the fight goes on without it.
void Area4LeverAmbush(uint32_t) {
  RoomFlagOn(kFlagLeverAmbush);
  Bind(0, 233, 1);
  Bind(4, 237, 1);
  Bind(2, 230, 1);
  Bind(3, 231, 1);
  if (ActorIsLive(H(4)) && Obj(g_work->lever)) {
    RoomTrace("TakeLever");  // the enemy's own use of the lever lies with its type
    SceEventLock(1);
    GameFlagOn(kGameFlagAmbushCut);
    StatFlagClear(kStatWorldPause);
    ActorSetFlag2(H(2), 0);
    ActorSetFlag2(H(3), 0);
    RoomCamera(6);
    ActorSetStatus(H(4), 1);
    FadeIn();
    bool go = true;
    // Camera 6 is already running when the loop starts, so only 7 is started here. The wait is
    // written out rather than left to CameraWaitOrSkip because the hit timers are renewed every
    // frame. A skip clears go, which also drops camera 7.
    for (int cam : {6, 7}) {
      if (!go) break;
      if (cam == 7) RoomCamera(7);
      while (!CamMoveDone() && go) {
        NoHit(128);
        if (SkipPressed()) {
          FadeFromBlack(0, 10);
          ROOM_CALL(SceItemPortGet().SsSetOpenDelay, 20);
          go = false;
          break;
        }
        EvtWait(1);
      }
    }
    // Reached after a full run and after a skip alike, so flags, lock and hit timers are undone in
    // one place.
    CamReturnToArea(0);
    ActorSetFlag2(H(2), 1);
    ActorSetFlag2(H(3), 1);
    GameFlagOff(kGameFlagAmbushCut);
    SceEventUnlock(0);
    NoHit(0);
  }
  EvtTaskEnd();
}

// Called from R227Init when the introduction is behind, else from the end of Intro. The lever
// ambush is armed only while its flag is off; the elevator ambush comes back in its short form.
void ArmFights() {
  if (!RoomFlagIs(kFlagLeverAmbush)) RoomAreaSet(kAreaLeverAmbush, Area4LeverAmbush);
  if (RoomFlagIs(kFlagElevatorAmbush)) RoomStart(AmbushRepeat);
  else RoomAreaSet(kAreaElevator, Area9ElevatorAmbush);
}

// ---- The introduction -------------------------------------------------------------------------------------

void PromptHit(void*, int32_t) { RoomGlobalOn(kGlobalHit); }

// Steers r227s00 by phase. The start jumps to cut 10 when the scene was seen before; cut 10
// forbids skipping; cut 11 offers the prompt from frame 16 on, again each frame, until PromptHit
// sets kGlobalHit, after which skipping is allowed again.
void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) {
    if (FlagArrayTest(kGlobalSeen)) {
      e->eventFlags |= EVT_FLAG_FF_TO_CUT;
      e->targetCut = kCutPrompt;
      RoomTrace("EvtFastForward %d", kCutPrompt);
      EvtFastForward(e, 1);
    }
  } else if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == kCutPrompt) {
      EvtDisableSkip(e);
    } else if (e->cut == kCutRelease) {
      GameFlagOff(kGameFlagPromptCut);
      if (e->frame == 0) RoomTrace("PromptCut %d", FlagArrayTest(kGlobalHit) ? 0 : 1);
      if (FlagArrayTest(kGlobalHit)) {
        EvtEnableSkip(e);
      } else if (e->frame >= kPromptFrom) {
        EvtReleaseScreen(e);
        const int mode = FlagArrayTest(kGlobalLayout) ? 3 : 4;
        ActionPromptAdd(g_ActionPrompts, kPromptLabel, kPromptBucket, PromptHit, nullptr, kPromptUser, mode, 0, 0);
      }
    }
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    // Only a skip of the scene itself (not the one the hit prompt allows again) marks it seen.
    if (!(e->eventFlags & EVT_FLAG_SKIP_NOW)) RoomGlobalOn(kGlobalSeen);
  }
}
void SceneEmpty(EventInstance*, uint32_t) {}

// The flags are read after each scene returns, because Scene00 and PromptHit set them while it
// plays. A skipped r227s00 therefore leads into r227s00c, and kGlobalHit then picks the ending.
// Only the path with the prompt hit releases the lock, arms the fights and saves the snapshot.
void Intro(uint32_t) {
  RoomFlagOn(kFlagIntro);
  RoomDoorUnlockOn(kLockIntro);
  SceEventLock(0);
  EvtHoldFont(1);
  EvtWait(1);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomSetObjShow(kObjHidden, false);
  RoomPlayScene("event/evd/r227s00.evd", EVT_PLAY_KEEP_PLAYER);
  if (FlagArrayTest(kGlobalSeen)) RoomPlayScene("event/evd/r227s00c.evd", EVT_PLAY_KEEP_PLAYER);
  if (!FlagArrayTest(kGlobalHit)) {
    // The missed prompt's scene ends in the game over: the task ends there.
    RoomPlayScene("event/evd/r227s02.evd", EVT_PLAY_HOLD);
    return EvtTaskEnd();
  }
  RoomPlayScene("event/evd/r227s01.evd", EVT_PLAY_KEEP_PLAYER);
  RoomSetObjShow(kObjHidden, true);
  EvtHoldFont(0);
  SceEventUnlock(0);
  ArmFights();
  ROOM_CALL(BgmSetRoomSoundSet, 0x227, 1);
  RoomSnapshotSave();
  EvtTaskEnd();
}

// ---- The short lift and the doors ---------------------------------------------------------------------------

void ShortLift(uint32_t up) {
  R227Work& w = *g_work;
  if (!FlagArrayTest(kGlobalShortLift)) {
    RoomGlobalOn(kGlobalShortLift);
    Bind(1, 239, 1);
  }
  ModelObject* player = g_PlayerUnit;
  SceEventLock(0);
  if (player) player->flags &= ~UNIT_ROOM_LIT;
  MoverSetReverse(&w.mover, up ? 1 : 0);
  RoomCamera(up ? 4 : 3);
  MoverAddRider(&w.mover, player);
  RoomPauseRun(player, 1);
  if (player) {
    const Vec4 turn{0.0f, -1.57f, 0.0f, 0.0f};
    ModelSetRot(player, &turn);
  }
  RoomSound(0);
  while (MoverStep(&w.mover)) EvtWait(1);
  RoomSound(1);
  BgmRoomStop(5);
  RoomFlagOn(kFlagShortLift);
  RoomPauseRun(player, 0);
  // The player is taken off the mover again, since it keeps its followers after a ride and
  // MoverAddRider adds the player at the start of the next one.
  for (ModelObject*& f : w.mover.followers)
    if (f == player) f = nullptr;
  CamReturnToArea(0);
  if (player) player->flags |= UNIT_ROOM_LIT;
  SceEventUnlock(0);
  EvtTaskEnd();
}

void ShortLiftSetup() {
  R227Work& w = *g_work;
  AreaSetCallback(kAreaShortDown, ROOM_TASK_LEVEL, 0, ShortLift, 0, ROOM_TASK_PLAIN);
  AreaSetCallback(kAreaShortUp, ROOM_TASK_LEVEL, 0, ShortLift, 1, ROOM_TASK_PLAIN);
  MoverInit(&w.mover);
  ModelObject* car = RoomSetObjMoved(kObjShortLift);
  if (!car) return RoomFault("no set object %d", kObjShortLift);
  const Vec4 rise{0.0f, 6850.0f, 0.0f, 0.0f};
  MoverStart(&w.mover, car, 140, &rise, 20.0f, 20.0f);
  MoverSetParams(&w.mover, 10, 10, 2.0f, 0.5f, 2.0f);
  // Coming from room 0x228 or resuming, the mover is set reversed from the start, the same setting
  // ShortLift uses for area 6.
  if (g_SystemWork->game.previousRoom == 0x228 || (g_SystemWork->sysFlags & SYS_FLAG_RESUME)) MoverSetReverse(&w.mover, 1);
}

// a picks the set object, 0 for 188 and otherwise 161. DoorOpen animates it; DoorSet applies it at
// once and ends its task.
void Door(uint32_t a, int atOnce) {
  SceDoorAnimate(8, atOnce, atOnce ? -1 : 91, a == 0 ? kObjDoorA : kObjDoorB, -1, -1);
}
void DoorOpen(uint32_t a) { Door(a, 0); }
void DoorSet(uint32_t a) {
  Door(a, 1);
  EvtTaskEnd();
}

}  // namespace

// The work block comes first, as everything after it writes there. The held skip key clears
// kFlagIntro before that flag is tested, so the introduction plays again.
void R227Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R227Work& w = *g_work;
  EnemyBase* lever = nullptr;
  if (EtcGetLever(kEtcLever, &lever) && lever) {
    RoomUnitSet(&w.lever, lever);
    EmLeverSetMode3(lever);
    EmLeverSetCart(lever);
  }
  if (SceSkipKeyHeld(1)) RoomFlagOff(kFlagIntro);
  ROOM_CALL(ReadModuleGet, kModule14, nullptr, 0);
  if (RoomFlagIs(kFlagIntro)) {
    ArmFights();
    if (!RoomFlagIs(kFlagShortLift)) ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  } else {
    // Drawn once per introduction, bit 0x80 of the random number choosing the layout; Scene00
    // turns it into prompt mode 3 or 4.
    if (MathRand() & 0x80u) RoomGlobalOn(kGlobalLayout);
    else RoomGlobalOff(kGlobalLayout);
    RoomStart(Intro);
    EvtRegisterFunc("evt_r227s00_func", Scene00);
    EvtRegisterFunc("evt_r227s01_func", SceneEmpty);
    EvtRegisterFunc("evt_r227s02_func", SceneEmpty);
  }
  ShortLiftSetup();
  LiftSetup();
  // Zeroed as a whole, so the ten hooks that get no block stay empty.
  PlBlock hooks[12] = {};
  hooks[0].block = RoomDataBlock(kBlockHookA, &hooks[0].length);
  hooks[1].block = RoomDataBlock(kBlockHookB, &hooks[1].length);
  PlSetEventHooks(hooks);
  SceAreaOneShot(17, 134, kFlagDoor17, 9, DoorOpen, DoorSet, 0, 0);
  SceAreaOneShot(18, 133, kFlagDoor18, 10, DoorOpen, DoorSet, 1, 0);
}

void R227Frame() {}
