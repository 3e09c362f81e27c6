// Room 0x300, the first room of stage 3: an outdoor yard with a lift (set object 66). The first entry
// plays r300s00 and communicator call 19. A searchlight sweeps the yard until its lamp is shot down, a
// floating object bobs on the water, a carried prop waits with three enemies, a queue of eight
// reinforcements keeps the count up and a task plays the battle music. Three scenes play once: the
// raid (area 15), the partner's figure carried down on the lift (area 1) and the ambush (areas 13 and
// 14). A beam from a fixed source is turned by two mirrors (60 and 61, controls on areas 6 and 7);
// both on their solution and at rest for 25 frames, the lift rises.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/particle/eff_particle.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

// Set-up reads the room flags to decide which scenes, area handlers and tasks still have to be
// armed, and the per-frame function then moves the light, the mirrors and the beam. Scenes run as
// event tasks: each one locks events, arms a skip handler and ends by calling that same handler,
// so a skipped scene and a full one leave the room in the same state. Tasks, handlers and the
// frame function share one work block, which must be taken before anything else runs. Game flags
// carry the beam's state from the frame code to the mirror controls, which start the lift scene.
constexpr uint16_t kRoom = 0x300;
// Room flags. The reinforcement count keeps 0 to 7 in flags 10 to 12; the eighth call is flag 14.
enum : uint32_t {
  kFlagOpening = 0,
  kFlagVisited = 1,
  kFlagRaid = 2,
  kFlagKidnap = 3,
  kFlagCarried = 4,
  kFlagSolved = 5,
  kFlagLampDown = 6,
  kFlagBeamOn = 7,
  kFlagAmbush = 8,
  kFlagPair = 9,
  // The count also takes the two flags after this one, 11 and 12, so neither number is free for
  // another use.
  kFlagQueueLow = 10,
  kFlagMusicTask = 13,
  kFlagQueueFull = 14,
};
// Game flags (flagArray).
enum : uint32_t {
  // Set by BeamFrame once the mirrors have held still long enough, and dropped whenever the beam
  // leaves the solution. It only asks for the lift scene; the lasting record that the lift has
  // risen is room flag kFlagSolved, set in LiftUpDone.
  kGlobalSolved = 0,
  kGlobalBeam60 = 1,
  // R300Frame clears this each frame and BeamFrame sets it again, so it holds only while the beam
  // runs. Beam 60 is set only when mirror 61 is also on its solution.
  kGlobalBeam61 = 2,
  kGlobalMusicForced = 3,
  kGlobalObjectsHidden = 4,
  kGlobalGlow = 5,
  kGlobalKidnapPlayed = 6,
  // This flag and the next two are only read in this room: they switch the light's target, the
  // lift's random sound and the hiding of four set objects.
  kGlobalFollowPlayer = 64,
  kGlobalLiftSound = 65,
  kGlobalHideObjects = 66,
};
enum : uint32_t { kSysFlagMusicBack = 12, kStatScene = 52, kStatAmbush = 70 };
enum : uint32_t { kDoorLockRoom = 106, kDoorLockLift = 90, kProgressLift = 73 };
enum : int { kObjMount = 54, kObjHead = 55, kObjLift = 66, kObjMirror60 = 60, kObjMirror61 = 61, kObjVariant = 0 };
// The two eights are separate rules: kQueueLength is how many reinforcements exist in all,
// kQueueLimit how many live enemies hold back the next one.
enum : int { kEnemyFirst = 0x10, kEnemyLast = 0x20, kQueueLength = 8, kQueueLimit = 8 };
// Effect groups (effect id 1).
enum : uint32_t { kEffectId = 1, kGroupBeam = 0, kGroupLamp = 2, kGroupGlow = 3, kGroupScene = 4 };
enum : uint32_t { kLightGroupLamp = 1 };
enum : int { kFadeSlot = 2 };
constexpr uint32_t kOpaqueBlack = 0xff000000u, kFadeFromOpaque = 0x80000000u;
constexpr float kPi = 3.14159265f;

// The saved count is the index into this list, so a change of order changes who comes next for a
// player returning with a half-used queue.
const int kQueue[kQueueLength] = {68, 60, 10, 62, 12, 76, 61, 79};

// The beam's fixed points, the mirrors' solution and control ranges.
constexpr Vec4 kBeamSource{-8993.0f, -10906.0f, -38000.0f, 0.0f};
constexpr Vec4 kMirror61Point{-33246.0f, -10906.0f, -40283.0f, 0.0f};
// One frame of turning is 0.3 degrees, about 0.00524 radians, while the window round a solution is
// 2 x 0.0055 = 0.011 wide. A held button therefore puts at least two successive targets inside it;
// a tolerance under half a step could be jumped over.
constexpr float kSolution60 = 2.99148f, kSolution61 = 1.0125f, kTolerance = 0.0055f;
// Mirror 60 starts 3.776878 - 2.99148 = 0.785398 radians off its solution, which is 45 degrees or
// 150 frames of held turning. Mirror 61 starts 0.1625 off, about 31 frames.
constexpr float kStart60 = 3.776878f, kStart61 = 0.85f;
constexpr float kTurnSpeed = 0.3f * 0.0174533f;
constexpr int kAlignedFramesNeeded = 25;
constexpr float kLiftRaise = 3000.0f, kLiftStep = 66.666664f, kLiftUpY = -8825.0f;

// What one control routine needs to serve either mirror. The limits low and high must enclose that
// mirror's solution, or the clamp in MirrorControlRun would make it unreachable; beamFlag is the
// game flag saying that a beam arrives at this mirror.
struct MirrorControl {
  int object;
  float low, high;
  int lookCamera, turnCamera;
  float pivotX, pivotZ;
  uint32_t beamFlag;
};
const MirrorControl kMirror60{kObjMirror60, 2.59f, 3.92f, 17, 13, -20664.0f, -19603.0f, kGlobalBeam60};
const MirrorControl kMirror61{kObjMirror61, 0.67f, 1.26f, 18, 12, -33306.0f, -40392.0f, kGlobalBeam61};

// State that outlives a single function. A skip handler cannot see the locals of the scene it
// replaces, so whatever it has to undo, such as the lift's height, the player's position, sound
// handles and actor handles, is kept here.
struct R300Work {
  ActorHandle reinforcements[kQueueLength];
  ActorHandle ambushEnemy;
  ActorHandle ambushFollower;
  RoomUnitRef floatingObject;
  RoomUnitRef figure;
  float bobPhase, pitchPhase, rollPhase;
  RoomUnitRef carriedProp;
  Vec4 aimPoint;
  float sweepPhaseSlow, sweepPhaseFast;
  float mirrorTarget60, mirrorTarget61;
  CamBlock mirrorCamera;
  RoomUnitRef lamp;
  Vec4 beamEnd1, beamEnd2;
  int32_t liftSoundTimer;
  int32_t alignedFrames;
  ActorHandle kidnapper;
  float liftRestY;
  uint32_t liftSound1, liftSound2;
  Vec4 savedPlayerPos;
  int32_t kidnapMusic;
  DataRecord* figureFiles[7];
  int32_t reinforcementSpawned[kQueueLength];
  // The motions of room blocks the scenes play (bound when they start, kept while units hold them).
  MotionData raidMotion, figureMotion, ambushMotion1, ambushMotion2;
};
// Null until R300Init takes the block. R300Frame tests it; the tasks and helpers do not, as they
// are started or called only after it is set.
R300Work* g_work = nullptr;

float* Target(const MirrorControl& m) { return m.object == kObjMirror60 ? &g_work->mirrorTarget60 : &g_work->mirrorTarget61; }
// A missing object reads as yaw 0, which is far from both solutions, so the puzzle cannot be
// solved without its mirrors.
float Yaw(int object) {
  const ModelObject* o = SetObjGet(object);
  return o ? o->rotation.y : 0.0f;
}
// Falls back to the origin when the object is missing, so a sound placed with it still plays, only
// from there.
Vec4 SetObjPoint(int object) {
  const ModelObject* o = SetObjGet(object);
  return o ? Vec4{o->position.x, o->position.y, o->position.z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
void PlayerPut(const Vec4& at, float yaw) {
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
}
void LiftSound(int n) {
  const Vec4 at = SetObjPoint(kObjLift);
  RoomSound(n, &at);
}
void CallUp(std::initializer_list<int> entries) {
  for (int entry : entries) {
    const EnemyBase* made = ActorFindEnemy(entry, -1, 1, 1, 1);
    RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  }
}
void StartMusicTask();

// ---- The searchlight -----------------------------------------------------------------------------------

// The mount (54) turned toward the point about y, the head (55) also tilted down to it.
void AimSearchlight(const Vec4& point) {
  ModelObject* mount = RoomSetObjMoved(kObjMount);
  ModelObject* head = RoomSetObjMoved(kObjHead);
  if (!head) return;
  const float dx = head->position.x - point.x, dy = head->position.y - point.y, dz = head->position.z - point.z;
  const float yaw = std::atan2(dx, dz);
  // The tilt is a quarter turn less the angle from the vertical: a point level with the head gives
  // atan2(l, 0) = pi/2 and tilt 0, a point straight below gives atan2(0, dy) = 0 and tilt pi/2.
  const Vec4 angles{0.0f, yaw - kPi / 2.0f, kPi / 2.0f - std::atan2(std::sqrt(dx * dx + dz * dz), dy), 0.0f};
  Mtx44 m;
  // Yaw and tilt are combined in ZXY order and read back as XYZ angles for ModelSetRot. Passing
  // the first angles directly would apply them in another order and point the lamp elsewhere once
  // both are non-zero.
  MtxMakeRotZXY(&m, &angles);
  Vec4 euler{};
  MtxToEulerXYZ(&m, &euler);
  euler.w = 0.0f;
  ModelSetRot(head, &euler);
  if (mount) {
    const Vec4 turn{0.0f, yaw - kPi / 2.0f, 0.0f, 0.0f};
    ModelSetRot(mount, &turn);
  }
}

// The sweep's point at the two phases: the mean of two pendulums between A/B and C/D, less (A + B) / 2.
Vec4 SweepTarget(float slow, float fast) {
  const Vec4 a{-12080.0f, -17612.0f, -11880.0f, 0.0f}, b{-26030.0f, -17612.0f, -9145.0f, 0.0f};
  const Vec4 c{-30199.0f, -18000.0f, -14034.0f, 0.0f}, d{-17458.0f, -18000.0f, -8171.0f, 0.0f};
  const float s1 = (std::sin(slow) + 1.0f) * 0.5f, s2 = (std::sin(fast) + 1.0f) * 0.5f;
  const auto mix = [&](float pa, float pb, float pc, float pd) {
    // The two swings are added, and taking off the A/B midpoint leaves the fast one as an offset
    // round the slow one. With both phases 0 each share is 0.5, the A/B part cancels and x is
    // (-30199 - 17458) / 2 = -23828.5; the fast swing then moves x by up to 6975 either way.
    // Height stays at -18000, since each pair has equal heights.
    return s1 * pd + (1.0f - s1) * pc + s2 * pb + (1.0f - s2) * pa - (pa + pb) * 0.5f;
  };
  return Vec4{mix(a.x, b.x, c.x, d.x), mix(a.y, b.y, c.y, d.y), mix(a.z, b.z, c.z, d.z), 1.0f};
}

// Before the raid the target sweeps: the slow phase takes about 898 frames for a cycle, the fast
// one about 203. Once the raid flag is set the target is the current aim point itself, so the
// light stands still, unless the follow flag hands it the player's position.
void SearchlightFrame() {
  R300Work& w = *g_work;
  Vec4 target = w.aimPoint;
  if (!RoomFlagIs(kFlagRaid)) {
    w.sweepPhaseSlow = MathWrapAngle(w.sweepPhaseSlow + 0.007f);
    w.sweepPhaseFast = MathWrapAngle(w.sweepPhaseFast + 0.031f);
    target = SweepTarget(w.sweepPhaseSlow, w.sweepPhaseFast);
  } else if (FlagArrayTest(kGlobalFollowPlayer) && g_PlayerUnit) {
    target = g_PlayerUnit->position;
  }
  // The aim closes 3.5% of the remaining gap each frame, which halves a distance in about 20
  // frames. This hides the jump when the target changes from the sweep to the player.
  w.aimPoint.x += (target.x - w.aimPoint.x) * 0.035f;
  w.aimPoint.y += (target.y - w.aimPoint.y) * 0.035f;
  w.aimPoint.z += (target.z - w.aimPoint.z) * 0.035f;
  w.aimPoint.w = 1.0f;
  AimSearchlight(w.aimPoint);
}

// The room flag makes the fall permanent: R300Frame stops aiming the light, Area15Raid leaves out
// its scene, and the next set-up disables the light group in place of making a lamp.
void LampFrame() {
  if (!St3LampFell(g_work->lamp, kObjHead, 7)) return;
  RoomFlagOn(kFlagLampDown);
  ROOM_CALL(LightGroupDisable, kLightGroupLamp);
}

// ---- The reinforcements and the music ---------------------------------------------------------------

void CallReinforcement() {
  R300Work& w = *g_work;
  const int n = St3CountGet(kFlagQueueLow, kFlagQueueFull);
  if (n >= kQueueLength || w.reinforcementSpawned[n]) return;
  ActorBindEnemy(&w.reinforcements[n], kQueue[n], -1, 0, 1, 1);
  ActorEngage(&w.reinforcements[n]);
  // Marked whether or not an enemy was made, so an entry that fails is tried once rather than on
  // each frame of ReinforceTask. The count moves on only after a success.
  w.reinforcementSpawned[n] = 1;
  const bool made = ActorGet(&w.reinforcements[n]) != nullptr;
  RoomTrace("Reinforcement %d entry %d %s", n, kQueue[n], made ? "made" : "none");
  if (made) St3CountSet(kFlagQueueLow, kFlagQueueFull, n + 1);
}

// Makes at most one call a frame, so several losses at once are refilled over several frames. It
// keeps looping after the queue is used up, when CallReinforcement returns at once.
void ReinforceTask(uint32_t) {
  for (;;) {
    if (SceCountEnemies(kEnemyFirst, kEnemyLast) < kQueueLimit) CallReinforcement();
    EvtWait(1);
  }
}

// The forced flag keeps the battle music on with nobody near. RaidScene sets it and LiftUpDone
// clears it.
bool FightOn() { return ActorNearestToPlayer(nullptr) || FlagArrayTest(kGlobalMusicForced); }

// Two waits in turn make the music change only when FightOn changes, instead of being restarted
// each frame. The room flag lets Ambush see that the raid has already started this task, so that
// two copies do not drive the music.
void BattleMusic(uint32_t) {
  RoomFlagOn(kFlagMusicTask);
  for (;;) {
    while (!FightOn()) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    while (FightOn()) EvtWait(1);
    ROOM_CALL(BgmRoomStop, 3);
  }
}
void StartMusicTask() { RoomStart(BattleMusic); }

// ---- The opening, the notices and area 16 ----------------------------------------------------------------

void Opening(uint32_t) {
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  EvtLoad("event/evd/r300s00.evd", 0, nullptr, nullptr, 0, 0);
  StatFlagSet(kStatScene);
  EvtWait(1);
  EvtWait(1);
  RoomPlayScene("event/evd/r300s00.evd", 0);
  EvtPlacePlayer(38112.4f, -100000.0f, -41599.2f, -1.95251f);
  SceEffectPortGet().FadeSet(kFadeSlot, kOpaqueBlack, 0, 60, kFadeFromOpaque);
  SceEventUnlock(0);
  StatFlagClear(kStatScene);
  // Has to follow EvtPlacePlayer, which is given another spot at height -100000; this is where the
  // player starts play.
  PlayerPut(Vec4{28550.0f, -17000.0f, -40370.0f, 1.0f}, -2.23f);
  CamReturnToArea(0);
  ROOM_CALL(SsCommCall, 19, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 3);
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  // The exact frame test starts the fade once. A range of frames would start it again on each of
  // them.
  if (e->phase == EVT_PHASE_FRAME && e->cut == 13 && e->frame == 82) FadeToBlack(kFadeSlot, 60);
}

// A negative camera means a message over normal play: no camera change and no event lock. Both
// camera tests must stay alike, or a lock would be left held or released without having been
// taken.
void Notice(int notice, int camera) {
  if (camera >= 0) {
    SceEventLock(1);
    RoomCamera(camera);
    EvtWait(1);
  }
  RoomMessage(notice, 0);
  SceWaitAnswer();
  if (camera >= 0) {
    CamReturnToArea(0);
    SceEventUnlock(0);
  }
  EvtTaskEnd();
}
void Notice1(uint32_t) { Notice(1, 19); }
void Notice2(uint32_t) { Notice(2, 20); }
void Notice3(uint32_t) { Notice(3, -1); }
void NoticesArm() {
  RoomAreaSet(9, Notice1);
  RoomAreaSet(10, Notice2);
  RoomAreaSet(12, Notice3);
}

// The flag records that entries 3 and 4 have been called, so later visits go through PairPlace
// instead of arming this area again.
void Area16(uint32_t) {
  CallUp({3, 4});
  RoomFlagOn(kFlagPair);
  EvtTaskEnd();
}

// ---- The raid ------------------------------------------------------------------------------------------

void FarSound(uint32_t) {
  const Vec4 at{-9506.0f, -1238.0f, -25208.0f, 1.0f};
  RoomSound(6, &at);
  EvtWait(360);
  EvtTaskEnd();
}

// Binds the same three entries each time it is called. RaidScene and RaidDone both use it because
// the handles are locals, and the skip handler cannot reach those of the scene.
void RaidGroup(ActorHandle handles[3]) {
  const int entries[3] = {73, 74, 5};
  for (int k = 0; k < 3; ++k) ActorBindEnemy(&handles[k], entries[k], -1, 1, 1, 1);
}

// Reached from the scene's end or by a skip at almost any point, so it ends the effect and the
// player's pause-run again even where the scene has done so. The group is then sent to the
// player's current position, and the music task takes over from the music the scene began.
void RaidDone(uint32_t) {
  RoomEffectsEnd(kGroupScene);
  RoomPauseRun(g_PlayerUnit, 0);
  ActorHandle group[3];
  RaidGroup(group);
  for (ActorHandle& h : group) {
    ActorSetPauseRun(&h, 0);
    if (g_PlayerUnit) ActorCallOp16(&h, &g_PlayerUnit->position, 12);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  StartMusicTask();
  EvtTaskEnd();
}

void RaidScene(uint32_t) {
  RoomStart(FarSound);
  ROOM_CALL(BgmRoomStop, 3);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  RoomGlobalOn(kGlobalMusicForced);
  EvtWait(15);
  // Raised only after the 15 frames. From here SearchlightFrame stops sweeping and holds the aim
  // point set just below.
  RoomFlagOn(kFlagRaid);
  if (ModelObject* o = SetObjGet(kObjVariant)) o->variant = 0;
  PlayerPut(Vec4{-19430.0f, -18000.0f, -7920.0f, 1.0f}, -3.04f);
  g_work->aimPoint = Vec4{-27548.0f, -18000.0f, -10660.0f, 1.0f};
  SceEventLock(0);
  RoomSkipArm(RaidDone, -1);
  RoomCamera(9);
  RoomCameraWait();
  RoomEffect(nullptr, 1, 12, kEffectId, kGroupScene);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomCamera(24);
  if (ModelObject* p = g_PlayerUnit; p && RoomMotionBind(&g_work->raidMotion, 45)) {
    ModelMotSet(p, &g_work->raidMotion, 10, 0, 1, nullptr);
    // The scene lasts as long as the motion, rounded to whole frames and never less than one.
    // Without the player or the motion block both the motion and the wait are left out.
    const int frames = static_cast<int>(std::lround(MotGetFrameCount(&p->motion)));
    EvtWait(frames > 0 ? frames : 1);
  }
  RoomPauseRun(g_PlayerUnit, 0);
  RoomEffectsEnd(kGroupScene);
  ActorHandle group[3];
  RaidGroup(group);
  const Vec4 gather{-26388.0f, -18000.0f, -15860.0f, 1.0f};
  for (int k = 0; k < 3; ++k) {
    ActorSetPauseRun(&group[k], 1);
    // Only the first two go to the gathering point. The third, entry 5, gets no order here and is
    // the one the sound below is attached to.
    if (k < 2) ActorCallOp16(&group[k], &gather, 12);
    ActorEngage(&group[k]);
  }
  RoomCamera(10);
  EvtWait(15);
  if (ModelObject* u = ActorGet(&group[2])) RoomSoundOf(8, 26, &u->position, u);
  RoomCameraWait();
  RoomSkipDisarm();
  RaidDone(0);
}

// The scene is about the searchlight finding the player, so once the lamp is down the five enemies
// come without it.
void Area15Raid(uint32_t) {
  CallUp({0, 1, 2, 7, 11});
  if (!RoomFlagIs(kFlagLampDown)) RoomStart(RaidScene);
  EvtTaskEnd();
}

// ---- The lift scene and the figure -----------------------------------------------------------------------

struct FigureFiles {
  const char* files[7];
  const char* models[4];  // body, second body part, right hand, left hand
};
const FigureFiles kFigure[3] = {
    {{"etc/morwen/pl0100.bin", "etc/morwen/pl0100.tpl", "etc/morwen/pl0101.bin", "etc/morwen/pl0101.tpl",
      "etc/morwen/pl01rh00.bin", "etc/morwen/pl01lh00.bin", "etc/morwen/pl01rh00.tpl"},
     {"XFile\\Em\\pl01\\pl0100.pmd", "XFile\\Em\\pl01\\pl0101.pmd", "XFile\\Em\\pl01\\pl01rh01.pmd",
      "XFile\\Em\\pl01\\pl01lh01.pmd"}},
    {{"etc/morwen/pl0500.bin", "etc/morwen/pl0500.tpl", "etc/morwen/pl0501.bin", "etc/morwen/pl0501.tpl",
      "etc/morwen/pl05rh00.bin", "etc/morwen/pl05lh00.bin", "etc/morwen/pl05rh00.tpl"},
     {"XFile\\Em\\pl05\\pl0500.pmd", "XFile\\Em\\pl05\\pl0501.pmd", "XFile\\Em\\pl05\\pl05rh01.pmd",
      "XFile\\Em\\pl05\\pl05lh01.pmd"}},
    {{"etc/morwen/pl1700.bin", "etc/morwen/pl1700.tpl", "etc/morwen/pl1701.bin", "etc/morwen/pl1701.tpl",
      "etc/morwen/pl17rh00.bin", "etc/morwen/pl17lh00.bin", "etc/morwen/pl17rh00.tpl"},
     {"XFile\\Em\\pl17\\pl1700.pmd", "XFile\\Em\\pl17\\pl1701.pmd", "XFile\\Em\\pl17\\pl17rh01.pmd",
      "XFile\\Em\\pl17\\pl17lh01.pmd"}},
};
// The files by the costume setting (2: group 17, 1: group 05, else 01); the models by it mod 3.
const FigureFiles& FigureOfCostume() {
  const uint8_t c = g_SystemWork->game.costumeChoice;
  return kFigure[c == 2 ? 2 : c == 1 ? 1 : 0];
}
const char* FigureModel(int part) { return kFigure[g_SystemWork->game.costumeChoice % 3].models[part]; }

// The seven files opened as host files; only the records opened start their load.
void LoadFigureFiles() {
  const FigureFiles& f = FigureOfCostume();
  for (int k = 0; k < 7; ++k) {
    DataRecord* r = ROOM_CALL(DataCtrlOpenHostFile, f.files[k]);
    g_work->figureFiles[k] = r;
    if (r)
      DataCtrlRecordStart(r, DC_CMD_TO_MAIN, 0, 1);
    else
      RoomFault("host file %s", f.files[k]);
  }
}

// Gives null for a record that never opened, has not finished loading into main memory or holds no
// data. The size is written only on success.
uint8_t* FileData(int k, uint32_t* size) {
  const DataRecord* r = g_work->figureFiles[k];
  if (!r || r->state != DC_MAIN || !r->data) return nullptr;
  *size = r->size;
  return r->data;
}

// The figure from the seven files and its four PC models, only when all seven are in.
void MakeFigure() {
  uint8_t* data[7];
  uint32_t size[7] = {};
  for (int k = 0; k < 7; ++k) {
    if (!(data[k] = FileData(k, &size[k]))) return RoomFault("figure file %d not loaded", k);
  }
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* o = ROOM_CALL(SetObjCreate, data[0], size[0], data[1], size[1], &zero, &still, nullptr, 1);
  if (!o) return RoomFault("figure set object");
  RoomUnitSet(&g_work->figure, o);
  ROOM_CALL(ModelPmdAttach, FigureModel(0), o, nullptr, MODEL_PMD_CLASS_ROOM);
  o->modelKind = 1;
  if (RoomMotionBind(&g_work->figureMotion, 44)) ModelMotSet(o, &g_work->figureMotion, 0, 0, 5, nullptr);
  // Each row is model file, texture file, PC model. The row {5, 6, 3} is the left hand: model file
  // 5, the shared hand texture 6 and model 3.
  const int parts[3][3] = {{2, 3, 1}, {4, 6, 2}, {5, 6, 3}};
  for (const auto& p : parts) {
    ModelData* node = ModelDataCreate(g_DataPool, data[p[0]], size[p[0]], data[p[1]], size[p[1]]);
    if (!node) {
      RoomFault("figure part %d", p[2]);
      continue;
    }
    ModelAddData(o, node);
    ModelPmdAttach(FigureModel(p[2]), o, node, MODEL_PMD_CLASS_ROOM);
  }
}

// Carries the figure by placing it at a fixed offset in the kidnapper's own frame, turned half a
// circle from him. It must run each frame, as nothing else ties the two together; with either one
// missing it does nothing.
void HoldFigure() {
  ModelObject* figure = RoomUnit<ModelObject>(g_work->figure);
  ModelObject* kidnapper = ActorGet(&g_work->kidnapper);
  if (!figure || !kidnapper) return;
  const Vec4 local{-176.17f, 0.0f, 40.95f, 1.0f};
  Vec4 at{};
  MtxApplyPoint(&kidnapper->world, &local, &at);
  at.w = 1.0f;
  ModelSetPos(figure, &at);
  const Vec4 turn{0.0f, MathWrapAngle(kidnapper->rotation.y + kPi), 0.0f, 0.0f};
  ModelSetRot(figure, &turn);
}

void KidnapDone(uint32_t) {
  R300Work& w = *g_work;
  // The played flag is raised only after the scene's loop, so on the first showing a clear flag
  // here means a skip, and the music is cut. After a full showing the music is left to run on.
  if (!FlagArrayTest(kGlobalKidnapPlayed)) ROOM_CALL(BgmControl, w.kidnapMusic, BGM_STOP, 0, 0);
  ActorRelease(&w.kidnapper);
  if (ModelObject* figure = RoomUnit<ModelObject>(w.figure)) SceObjectPortGet().SetObjPoolRelease(figure);
  RoomUnitSet(&w.figure, nullptr);
  RoomSoundStop(&w.liftSound1);
  RoomSoundStop(&w.liftSound2);
  // Puts back the exact height. The scene's 44 steps of 66.666664 lower the lift by about 2933.3
  // of the 3000 it was raised, and a skip may come before any of them.
  RoomSetObjSetY(kObjLift, w.liftRestY);
  AreaEnable(8, 1);
  RoomFlagOn(kFlagKidnap);
  RoomPauseRun(g_PlayerUnit, 0);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_FREEZE_PLAYER;
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Taken after the flag, the lift and the area are final, so that the snapshot does not hold a
  // half-finished scene.
  RoomSnapshotSave();
  EvtTaskEnd();
}

// Starts with the lift 3000 above its resting height and brings it down while the camera move
// plays. The camera decides the length: the frame counter only times the sounds and the descent,
// and without the kidnapper the whole loop is skipped.
void KidnapScene(uint32_t) {
  R300Work& w = *g_work;
  SceEventLock(1);
  w.kidnapMusic = ROOM_CALL(BgmPlay, 0, 57, BGM_RESUME, 0, 0);
  RoomPauseRun(g_PlayerUnit, 1);
  g_SystemWork->room.gameFlags |= GAME_FLAG_FREEZE_PLAYER;
  // The height must be read before the lift is raised, since KidnapDone returns the lift to this
  // value.
  w.liftRestY = RoomSetObjY(kObjLift);
  RoomSetObjSetY(kObjLift, w.liftRestY + kLiftRaise);
  AreaEnable(8, 0);
  MakeFigure();
  ActorBindEnemy(&w.kidnapper, 39, -1, 1, 1, 1);
  RoomSkipArm(KidnapDone, -1);
  if (ActorGet(&w.kidnapper)) {
    ActorSetPauseRun(&w.kidnapper, 1);
    RoomCamera(21);
    for (int i = 0; !CamMoveDone(); EvtWait(1)) {
      HoldFigure();
      ++i;
      if (i == 150) w.liftSound1 = RoomSound(13, nullptr, SetObjGet(kObjLift));
      if (i >= 151 && i <= 194) {
        RoomSetObjSetY(kObjLift, RoomSetObjY(kObjLift) - kLiftStep);
        HoldFigure();
      }
      if (i == 12) w.liftSound2 = RoomSound(15, nullptr, SetObjGet(kObjLift));
      if (i == 122 || i == 137) LiftSound(16);
    }
  }
  RoomGlobalOn(kGlobalKidnapPlayed);
  RoomSkipDisarm();
  KidnapDone(0);
}

// ---- The ambush ----------------------------------------------------------------------------------------

void AmbushDone(uint32_t) {
  R300Work& w = *g_work;
  ActorRelease(&w.ambushEnemy);
  ActorBindEnemy(&w.ambushFollower, 191, -1, 1, 1, 1);
  ActorEngage(&w.ambushFollower);
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatAmbush);
  if (g_PlayerUnit) ModelSetPos(g_PlayerUnit, &w.savedPlayerPos);
  RoomStart(ReinforceTask);
  EvtTaskEnd();
}

void Ambush(uint32_t) {
  R300Work& w = *g_work;
  // Areas 13 and 14 both lead here. The flag turns away a second task, and disabling both areas
  // keeps them from starting more.
  if (RoomFlagIs(kFlagAmbush)) return EvtTaskEnd();
  RoomFlagOn(kFlagAmbush);
  RoomAreasEnable({13, 14}, 0);
  if (!RoomFlagIs(kFlagMusicTask)) {
    ROOM_CALL(BgmRoomStop, 3);
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    StartMusicTask();
  }
  SceEventLock(1);
  StatFlagSet(kStatAmbush);
  ActorBindEnemy(&w.ambushEnemy, 75, -1, 1, 1, 1);
  if (RoomMotionBind(&w.ambushMotion1, 47) && RoomMotionBind(&w.ambushMotion2, 48))
    ActorSetEventMotions(&w.ambushEnemy, &w.ambushMotion1, &w.ambushMotion2);
  ActorSetPauseRun(&w.ambushEnemy, 1);
  ActorEngage(&w.ambushEnemy);
  if (g_PlayerUnit) {
    // Saved before the player is moved out of the way, and before the skip is armed, so AmbushDone
    // has a real position to restore however early the skip comes.
    w.savedPlayerPos = g_PlayerUnit->position;
    const Vec4 at{-28074.0f, -18000.0f, -14061.0f, 1.0f};
    ModelSetPos(g_PlayerUnit, &at);
  }
  RoomCamera(22);
  RoomSkipArm(AmbushDone, -1);
  EvtWait(10);
  RoomCameraWait();
  const Vec4 jump{-28500.0f, -14200.0f, -24783.0f, 1.0f}, turn{0.0f, 1.32f, 0.0f, 0.0f};
  ActorSetPos(&w.ambushEnemy, &jump);
  ActorSetRot(&w.ambushEnemy, &turn);
  if (g_PlayerUnit) ActorCallOp16(&w.ambushEnemy, &g_PlayerUnit->position, 11);
  // Runs 35 of the enemy's steps within one frame, with no wait between them, so the next camera
  // opens with his move well under way. The handle is read again for each step in case he is gone.
  for (int k = 0; k < 35; ++k)
    if (EnemyBase* e = ActorGetEnemy(&w.ambushEnemy)) e->Move();
  RoomCamera(23);
  RoomCameraWait();
  RoomSkipDisarm();
  AmbushDone(0);
}

// ---- The beam and the mirrors ------------------------------------------------------------------------

void BeamSegment(const Vec4& from, Vec4 to, float r, float g, float b, float alpha) {
  Vec4 hit{};
  if (HitCheckLine(&HitSysEat, &from, &to, &hit, nullptr, 0, 0)) to = Vec4{hit.x, hit.y, hit.z, 1.0f};
  RoomTrace("BeamSegment %.0f %.0f %.0f to %.0f %.0f %.0f", from.x, from.y, from.z, to.x, to.y, to.z);
  for (int element = 0; element < 3; ++element) {
    EffParticle* p = nullptr;
    if (EffParticleFromElement(1, 8, element, &p, 0) != 1 || !p) continue;
    p->pos = Vec4{from.x, from.y, from.z, 1.0f};
    p->drawMtx.at(3, 0) = from.x, p->drawMtx.at(3, 1) = from.y, p->drawMtx.at(3, 2) = from.z;
    p->extra = Vec4{to.x - from.x, to.y - from.y, to.z - from.z, 1.0f};
    const float factors[4] = {r, g, b, alpha};
    // Each factor is a share of 255: 255 leaves a channel as it is, 0 removes it, and an alpha of
    // 128 leaves about half. BeamFrame's values therefore keep only the red.
    for (int k = 0; k < 4; ++k) p->color[k] = p->color[k] * factors[k] * (1.0f / 255.0f);
    p->drawFlags |= 0x40;
  }
}

// The direction d reflected on the mirror of yaw a (its normal (sin a, 0, cos a)).
Vec4 Reflect(const Vec4& d, float a) {
  const float nx = std::sin(a), nz = std::cos(a);
  const float dot = d.x * nx + d.z * nz;
  return Vec4{d.x - 2.0f * dot * nx, d.y, d.z - 2.0f * dot * nz, 0.0f};
}
Vec4 Along(const Vec4& from, const Vec4& r, float scale) {
  return Vec4{from.x + r.x * scale, from.y + r.y * scale, from.z + r.z * scale, 1.0f};
}
// A mirror's yaw within the tolerance of its solution, a full turn apart being the same yaw (the mirrors
// turn the short way round and may stand a turn off the solution's number).
bool OnSolution(float yaw, float solution) { return std::fabs(MathWrapAngle(yaw - solution)) < kTolerance; }
bool AtRest(int object, float target) { return std::fabs(MathAngleStep(Yaw(object), target, 0.25f)) < kTolerance; }

// Follows the beam from the source to mirror 61, then to mirror 60, then out. Each stage runs only
// when the mirror before it is on its solution, and an early return clears the flags of the stages
// not reached.
void BeamFrame() {
  R300Work& w = *g_work;
  constexpr float kRed = 255.0f, kAlpha = 128.0f;
  const Vec4 m1{kMirror61Point.x, kMirror61Point.y, kMirror61Point.z, 1.0f};
  BeamSegment(Vec4{kBeamSource.x, kBeamSource.y, kBeamSource.z, 1.0f}, m1, kRed, 0.0f, 0.0f, kAlpha);
  const float a61 = Yaw(kObjMirror61);
  const bool ok61 = OnSolution(a61, kSolution61);
  const Vec4 d1{m1.x - kBeamSource.x, m1.y - kBeamSource.y, m1.z - kBeamSource.z, 0.0f};
  // The scale is relative to the incoming segment's length. At yaw 1.0125 the reflected beam ends
  // near (-20693, -19719), close to mirror 60's pivot at (-20664, -19603), so the next stage can
  // start there. Off the solution the beam runs three times as far, until a wall cuts it.
  w.beamEnd1 = Along(m1, Reflect(d1, a61), ok61 ? 0.989f : 2.967f);
  BeamSegment(m1, w.beamEnd1, kRed, 0.0f, 0.0f, kAlpha);
  FlagArraySet(kGlobalBeam61);
  if (!ok61) {
    FlagArrayClear(kGlobalBeam60);
    FlagArrayClear(kGlobalSolved);
    return;
  }
  // Tested before the flag is set, so the sound plays on the frame the beam first reaches mirror
  // 60 and not again while it stays.
  if (!FlagArrayTest(kGlobalBeam60)) {
    const Vec4 at = SetObjPoint(kObjMirror60);
    RoomSound(18, &at);
  }
  FlagArraySet(kGlobalBeam60);
  const float a60 = Yaw(kObjMirror60);
  const bool ok60 = OnSolution(a60, kSolution60);
  const Vec4 d2{w.beamEnd1.x - m1.x, w.beamEnd1.y - m1.y, w.beamEnd1.z - m1.z, 0.0f};
  w.beamEnd2 = Along(w.beamEnd1, Reflect(d2, a60), ok60 ? 0.66f : 1.98f);
  BeamSegment(w.beamEnd1, w.beamEnd2, kRed, 0.0f, 0.0f, kAlpha);
  if (!ok60) return FlagArrayClear(kGlobalSolved);
  if (AtRest(kObjMirror60, w.mirrorTarget60) && AtRest(kObjMirror61, w.mirrorTarget61)) {
    // Being within the tolerance is enough; the targets are then moved to the exact solution,
    // which also keeps the mirrors from drifting out during the count. The first counted frame
    // makes alignedFrames non-zero, and MirrorControlRun stops taking input from then on.
    w.mirrorTarget60 = kSolution60;
    w.mirrorTarget61 = kSolution61;
    if (++w.alignedFrames >= kAlignedFramesNeeded && !FlagArrayTest(kGlobalSolved)) RoomGlobalOn(kGlobalSolved);
  } else {
    w.alignedFrames = 0;
  }
}

// The controls move only the targets; the mirrors trail behind, taking a fifth of the angle step
// each frame. That is why BeamFrame also asks AtRest: a mirror just passing through its solution
// must not count.
void MirrorsFrame() {
  const float targets[2] = {g_work->mirrorTarget60, g_work->mirrorTarget61};
  const int objects[2] = {kObjMirror60, kObjMirror61};
  for (int k = 0; k < 2; ++k) {
    ModelObject* o = RoomSetObjMoved(objects[k]);
    if (!o) continue;
    Vec4 turn = o->rotation;
    turn.y += 0.2f * MathAngleStep(turn.y, targets[k], 0.25f);
    ModelSetRot(o, &turn);
  }
}

// The glow flag remembers what has been started, so the effect is made once when the beam arrives
// and ended once when it leaves, instead of being made anew each frame.
void GlowFrame() {
  if (FlagArrayTest(kGlobalBeam60)) {
    if (!FlagArrayTest(kGlobalGlow)) {
      FlagArraySet(kGlobalGlow);
      RoomEffect(nullptr, 1, 10, kEffectId, kGroupGlow);
    }
  } else if (FlagArrayTest(kGlobalGlow)) {
    FlagArrayClear(kGlobalGlow);
    RoomEffectsEnd(kGroupGlow);
  }
}

void BeamSwitchDone(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  NoticesArm();
  AreaEnable(11, 0);
  EvtTaskEnd();
}

void BeamSwitch(uint32_t) {
  RoomEffect(nullptr, 1, 9, kEffectId, kGroupBeam);
  SceEventLock(1);
  // From this frame on R300Frame runs the beam, so it is already lit during the two camera shots.
  // On later visits the flag makes set-up start the effect again.
  RoomFlagOn(kFlagBeamOn);
  LiftSound(17);
  RoomSkipArm(BeamSwitchDone, -1);
  RoomCamera(15);
  RoomCameraWait();
  RoomCamera(16);
  RoomCameraWait();
  RoomSkipDisarm();
  BeamSwitchDone(0);
}

// Sets the lift to its fixed upper height, so a skip and the 45 steps of about 66.67 end alike.
// The mirror and notice areas go off for good, and the forced battle music is released, leaving
// BattleMusic to judge by the enemies near. New enemies are called only into an empty room.
void LiftUpDone(uint32_t) {
  RoomDoorUnlockOn(kDoorLockLift);
  RoomEffectsEnd(kGroupScene);
  RoomSetObjSetY(kObjLift, kLiftUpY);
  RoomFlagOn(kFlagSolved);
  RoomProgressOn(kProgressLift);
  RoomAreasEnable({8, 6, 7, 9, 10, 12}, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomGlobalOff(kGlobalMusicForced);
  if (SceCountEnemies(kEnemyFirst, kEnemyLast) == 0) CallUp({69, 57, 65, 66});
  RoomSnapshotSave();
  EvtTaskEnd();
}

void LiftUpScene(uint32_t) {
  if (RoomFlagIs(kFlagSolved)) return EvtTaskEnd();
  SceEventLock(1);
  RoomEffect(nullptr, 1, 11, kEffectId, kGroupScene);
  RoomSkipArm(LiftUpDone, -1);
  RoomCamera(14);
  EvtWait(1);
  EvtWait(20);
  EvtWait(40);
  LiftSound(13);
  for (int k = 0; k < 45; ++k) {
    RoomSetObjSetY(kObjLift, RoomSetObjY(kObjLift) + kLiftStep);
    EvtWait(1);
  }
  EvtWait(35);
  RoomSkipDisarm();
  LiftUpDone(0);
}

// The camera swung round the mirror's pivot: its target and eye keep their heights and their
// horizontal distances, the target on the side of angle q and the eye opposite.
void MirrorCameraFrame(const MirrorControl& m) {
  R300Work& w = *g_work;
  float q = Yaw(m.object);
  if (FlagArrayTest(m.beamFlag)) {
    const Vec4 m1{kMirror61Point.x, kMirror61Point.y, kMirror61Point.z, 1.0f};
    const Vec4 from = m.object == kObjMirror60 ? w.beamEnd1 : m1;
    const Vec4 to = m.object == kObjMirror60 ? w.beamEnd2 : w.beamEnd1;
    const float b = std::atan2(to.x - from.x, to.z - from.z);
    // With a beam on the mirror the view mostly follows the outgoing beam, moved 0.3 of the step
    // back towards the mirror's yaw, so the player sees where the beam goes. Without one it
    // follows the yaw alone.
    q = b + 0.3f * MathAngleStep(b, q, kPi);
  }
  CamBlock& c = w.mirrorCamera;
  // The distance from the pivot is measured from the current point and used again, so repeated
  // turns keep the same radius. Target and eye lie on opposite sides, with the mirror between
  // them.
  const auto around = [&](Vec4& v, float sign) {
    const float dx = v.x - m.pivotX, dz = v.z - m.pivotZ, l = std::sqrt(dx * dx + dz * dz);
    v = Vec4{m.pivotX + sign * std::sin(q) * l, v.y, m.pivotZ + sign * std::cos(q) * l, 1.0f};
  };
  around(c.target, 1.0f);
  around(c.eye, -1.0f);
  c.roll = 0.0f;
  CamCalcViewMatrixRoll(&c);
  CamSetOverride(&c);
}

void MirrorControlRun(const MirrorControl& m) {
  R300Work& w = *g_work;
  SceEventLock(1);
  RoomCamera(m.lookCamera);
  EvtWait(1);
  RoomMessage(0, 0);
  if (SceWaitAnswer() != 1) {
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  RoomCamera(m.turnCamera);
  EvtWait(1);
  // Clears any count and solved flag left from before; a stale solved flag would start the lift
  // scene on the loop's first pass. The camera is copied after a frame's wait, as the starting
  // point for MirrorCameraFrame.
  w.alignedFrames = 0;
  FlagArrayClear(kGlobalSolved);
  w.mirrorCamera = g_SystemWork->camera;
  float* target = Target(m);
  RoomTrace("MirrorControl %d", m.object);
  for (;;) {
    ActionPromptAdd(g_ActionPrompts, 66, 5, nullptr, nullptr, 2, 11, 0, 0);
    g_SystemWork->room.gameFlags &= ~GAME_FLAG_GAME_OVER_BIT8;
    // Turning and leaving are possible only while no aligned frame has been counted. After that
    // the player waits out the 25 frames and cannot spoil the solution.
    if (w.alignedFrames == 0) {
      if (g_PadWork.TRG & PADW_CANCEL) break;
      if (g_PadWork.ON & PADW_MENU_LEFT) *target += kTurnSpeed;
      if (g_PadWork.ON & PADW_MENU_RIGHT) *target -= kTurnSpeed;
    }
    if (w.alignedFrames == 1) LiftSound(18);
    if (FlagArrayTest(kGlobalSolved)) {
      RoomStart(LiftUpScene);
      break;
    }
    *target = *target < m.low ? m.low : *target > m.high ? m.high : *target;
    MirrorCameraFrame(m);
    EvtWait(1);
  }
  // Leaving with the beam on mirror 60 makes mirror 61 exact. A yaw 0.0055 off turns the reflected
  // beam by twice that, about 265 units sideways at mirror 60, which would upset the second half
  // of the puzzle.
  if (m.object == kObjMirror61 && FlagArrayTest(kGlobalBeam60)) w.mirrorTarget61 = kSolution61;
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void Mirror60Control(uint32_t) { MirrorControlRun(kMirror60); }
void Mirror61Control(uint32_t) { MirrorControlRun(kMirror61); }

// ---- The set-up's pieces ---------------------------------------------------------------------------------

void FloatingObjectMake() {
  const Vec4 at{40449.0f, -20000.0f, -40999.0f, 1.0f}, turn{0.0f, -2.19f, 0.0f, 0.0f};
  ModelObject* o = RoomSetObjFromBlocks(38, 39, at, turn, "XFile\\Obj\\obm\\obm3600.pmd");
  if (!o) return;
  o->SetPauseRun(0);
  RoomUnitSet(&g_work->floatingObject, o);
}

// Height swings 100 either way round -20000 in about 126 frames, pitch 0.05 radians in about 180
// and roll 0.01 in about 97. As the periods differ, the motion does not visibly repeat.
void FloatingObjectFrame() {
  R300Work& w = *g_work;
  w.bobPhase = MathWrapAngle(w.bobPhase + 0.05f);
  w.pitchPhase = MathWrapAngle(w.pitchPhase + 0.035f);
  w.rollPhase = MathWrapAngle(w.rollPhase + 0.065f);
  ModelObject* o = RoomUnit<ModelObject>(w.floatingObject);
  if (!o) return;
  Vec4 at = o->position, turn = o->rotation;
  at.y = std::sin(w.bobPhase) * 100.0f - 20000.0f;
  turn.x = std::sin(w.pitchPhase) * 0.05f;
  turn.z = std::cos(w.rollPhase) * 0.01f;
  ModelSetPos(o, &at);
  ModelSetRot(o, &turn);
}

// The three guards of the carried prop, each from its own built record.
void CarriedGuards() {
  struct Guard {
    uint8_t variant;
    int16_t x, y, z, yaw;
  };
  const Guard guards[3] = {{14, -589, -690, -1107, 15837}, {15, -658, -690, -1118, 12196}, {16, -488, -690, -1136, -4551}};
  for (const Guard& g : guards) {
    uint8_t entry[EM_SET_ENTRY_SIZE] = {};
    entry[EM_SET_ENTRY_ID] = 0x1d;
    entry[EM_SET_ENTRY_VARIANT] = g.variant;
    entry[EM_SET_ENTRY_START_KIND] = 28;
    entry[EM_SET_ENTRY_BEHAVIOUR] = 1;
    const int16_t position[3] = {g.x, g.y, g.z}, angles[3] = {0, g.yaw, 0};
    std::memcpy(entry + EM_SET_ENTRY_POSITION, position, sizeof position);
    std::memcpy(entry + EM_SET_ENTRY_ROTATION, angles, sizeof angles);
    const uint16_t territory = 1;
    std::memcpy(entry + EM_SET_ENTRY_TERRITORY, &territory, 2);
    ROOM_CALL(EmSpawnFromEntry, entry);
  }
}

void CarriedGroupMake() {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(29, &modelLength);
  uint8_t* texture = RoomDataBlock(30, &textureLength);
  EnemyBase* prop = nullptr;
  if (model && texture) {
    const Vec4 at{-5451.59f, -12058.55f, -13416.52f, 1.0f}, still{};
    prop = ROOM_CALL(EmCarriedPropCreate, EmBlock{model, modelLength}, EmBlock{texture, textureLength}, &at, &still,
                     CARRIED_KIND_TRAP, 2);
  } else {
    RoomFault("carried prop blocks %d and %d", 29, 30);
  }
  if (prop) {
    RoomUnitSet(&g_work->carriedProp, prop);
    EmBlock motions[7];
    // The place in this list decides which motion a block serves, and it is not in block order: 34
    // comes before 33.
    const int blocks[7] = {31, 32, 34, 33, 35, 36, 37};
    for (int k = 0; k < 7; ++k) motions[k].data = RoomDataBlock(blocks[k], &motions[k].length);
    EmCarriedPropSetMotions(prop, motions);
    prop->SetPauseRun(1);
  }
  CarriedGuards();
}

// Fires while exactly three enemies are alive and the player, alive and not in a hit reaction, is
// within 2500 of the prop (2500 squared is 6250000). The room flag keeps later visits from
// building the group again.
void CarriedTrigger() {
  EnemyBase* prop = RoomUnit<EnemyBase>(g_work->carriedProp);
  const EnemyBase* player = static_cast<EnemyBase*>(g_PlayerUnit);
  if (!prop || !player || SceCountEnemies(kEnemyFirst, kEnemyLast) != 3) return;
  if (g_SystemWork->game.playerHp <= 0 || player->hitRecord.state || player->hitRecord.kind) return;
  const float dx = player->position.x - prop->position.x, dz = player->position.z - prop->position.z;
  if (dx * dx + dz * dz >= 6250000.0f) return;
  RoomFlagOn(kFlagCarried);
  prop->placeFlags |= CARRIED_TRIGGER;
}

void HiddenObjectsFrame() {
  if (FlagArrayTest(kGlobalHideObjects)) {
    if (!FlagArrayTest(kGlobalObjectsHidden)) {
      FlagArraySet(kGlobalObjectsHidden);
      RoomSetObjsShow({19, 21, 22, 26}, false);
    }
  } else if (FlagArrayTest(kGlobalObjectsHidden)) {
    FlagArrayClear(kGlobalObjectsHidden);
    RoomSetObjsShow({19, 21, 22, 26}, true);
  }
}

// Entries 3 and 4 bound; back from room 0x301, they stand where entries 101 and 85 do.
void PairPlace() {
  ActorHandle pair[2];
  for (int k = 0; k < 2; ++k) ActorBindEnemy(&pair[k], 3 + k, -1, 1, 1, 1);
  if (g_SystemWork->game.previousRoom != 0x301) return;
  St3PlaceAtEntry(&pair[0], 101);
  St3PlaceAtEntry(&pair[1], 85);
}

}  // namespace

// Taking the work block comes first, since the rest writes into it. The room flags then sort a
// first visit from a return: a finished scene gets its end state applied, an unfinished one gets
// its area handler.
void R300Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R300Work& w = *g_work;
  EvtRegisterFunc("evt_r300s00_func", Scene00);
  EvtRegisterFunc("evt_r300s99_func", Scene00);
  RoomDoorUnlockOn(kDoorLockRoom);
  PlBlock hooks[12] = {};
  hooks[0].block = RoomDataBlock(27, &hooks[0].length);
  hooks[1].block = RoomDataBlock(28, &hooks[1].length);
  PlSetEventHooks(hooks);
  FloatingObjectMake();
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  if (RoomFlagIs(kFlagLampDown))
    ROOM_CALL(LightGroupDisable, kLightGroupLamp);
  else
    St3LampMake(kObjHead, 6, &g_work->lamp);
  if (!RoomFlagIs(kFlagCarried)) CarriedGroupMake();
  if (!RoomFlagIs(kFlagOpening)) {
    RoomFlagOn(kFlagOpening);
    RoomStart(Opening);
  } else if (SysFlagTest(kSysFlagMusicBack) && !RoomFlagIs(kFlagSolved)) {
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  }
  if (!RoomFlagIs(kFlagVisited)) {
    RoomFlagOn(kFlagVisited);
    ROOM_CALL(AreaDropTableClear);
  }
  if (!RoomFlagIs(kFlagKidnap)) {
    RoomAreaSet(1, KidnapScene);
    w.liftSoundTimer = static_cast<int32_t>(MathRand() % 60);
  }
  if (!RoomFlagIs(kFlagRaid)) RoomAreaSet(15, Area15Raid);
  if (RoomFlagIs(kFlagSolved)) {
    RoomSetObjSetY(kObjLift, RoomSetObjY(kObjLift) + kLiftRaise);
    AreaEnable(8, 0);
    w.mirrorTarget60 = kSolution60;
    w.mirrorTarget61 = kSolution61;
    const int objects[2] = {kObjMirror60, kObjMirror61};
    const float yaws[2] = {kSolution60, kSolution61};
    for (int k = 0; k < 2; ++k)
      if (ModelObject* o = RoomSetObjMoved(objects[k])) {
        Vec4 turn = o->rotation;
        // Yaw and target are both set to the solution, so the mirrors already stand there on the
        // first frame instead of turning into place.
        turn.y = yaws[k];
        ModelSetRot(o, &turn);
      }
    // Set beforehand so that BeamFrame does not take the beam as newly arrived and play its sound
    // on each return to the solved room.
    FlagArraySet(kGlobalBeam60);
    w.alignedFrames = 1;
    StartMusicTask();
    RoomAreasEnable({6, 7}, 0);
  } else {
    w.mirrorTarget60 = kStart60;
    w.mirrorTarget61 = kStart61;
    RoomAreaSet(6, Mirror60Control);
    RoomAreaSet(7, Mirror61Control);
    if (RoomFlagIs(kFlagBeamOn))
      NoticesArm();
    else
      RoomAreaSet(11, BeamSwitch);
  }
  if (RoomFlagIs(kFlagBeamOn)) RoomEffect(nullptr, 1, 9, kEffectId, kGroupBeam);
  w.aimPoint = Vec4{-30199.0f, -18000.0f, -14034.0f, 0.0f};
  AimSearchlight(w.aimPoint);
  if (!RoomFlagIs(kFlagAmbush)) {
    RoomAreaSet(13, Ambush);
    RoomAreaSet(14, Ambush);
  } else if (St3CountGet(kFlagQueueLow, kFlagQueueFull) < kQueueLength) {
    RoomStart(ReinforceTask);  // the queue goes on where the last visit left it
  }
  if (!RoomFlagIs(kFlagPair))
    RoomAreaSet(16, Area16);
  else
    PairPlace();
  LoadFigureFiles();
}

// Order matters: the mirrors turn before the beam is traced, so the beam uses this frame's yaws,
// and the glow comes last because it reads the flag the beam has just written.
void R300Frame() {
  if (!g_work) return;
  R300Work& w = *g_work;
  CarriedTrigger();
  if (!RoomFlagIs(kFlagLampDown)) {
    LampFrame();
    SearchlightFrame();
  }
  // The timer is counted only while both conditions hold, so it pauses with the flag. Set-up
  // starts it at 0 to 59, and each sound then sets it to 90 to 269 frames.
  if (!RoomFlagIs(kFlagKidnap) && FlagArrayTest(kGlobalLiftSound) && --w.liftSoundTimer < 0) {
    w.liftSoundTimer = static_cast<int32_t>(MathRand() % 180 + 90);
    LiftSound(25);
  }
  HiddenObjectsFrame();
  FloatingObjectFrame();
  MirrorsFrame();
  FlagArrayClear(kGlobalBeam61);
  if (RoomFlagIs(kFlagBeamOn)) BeamFrame();
  GlowFrame();
}
