// Room 0x51e: the second scenario's last room. The entry scene r51es00 (unless system flag 25), then a
// fight in the background: a gunman with his weapon fires at a two-part creature, and the player may
// hit the gunman's five targets. Area 20 starts the two-minute escape countdown, which ends in the time-
// out's game over; area 145 (the goal) stops it first and plays r51es10, the movie and r51es20 (both
// left out once a scene was fast-forwarded), then the scenario's results, the save question, the count,
// the completion marks, the save screen on a yes and the soft reset. Areas 21 to 26 bring the
// placements in (with the pool thinned first), area 27 the player's climb onto the ledge.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/option/results.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_ending.h"
#include "prog/room/frame/room_motion_once.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Raised by a fast-forwarded goal scene or a skipped movie; Goal tests it before the movie and
// again before the last scene.
enum : uint32_t { kFlagSkipped = 10 };
// The time-out flag is cleared just before the skip is armed, so GameOver finds it set only on the
// skipped path.
enum : uint32_t { kGlobalTimeoutSkipped = 1, kStatusLedge = 78, kStatusMovie = 115 };
enum : uint32_t { kSysFlagNoEntryScene = 0x40u };  // system flag 25
enum : int { kAreaStart = 20, kAreaGoal = 145, kAreaLedge = 27, kEmitters = 9, kHandles = 18, kTargets = 5 };
// The three cull numbers go to ActorCullFarthest; the cap is the highest enemy count at which
// Culled still lets a placement in.
enum : int { kEntryWatched = 98, kCullKeep = 4, kCullCount = 18, kCullCap = 4 };
enum : int { kCountdownMinutes = 2, kWarningSeconds = 10, kStartCameraA = 15, kStartCameraB = 16, kTimeoutCamera = 13 };
enum : int { kTimeoutMusic = 280, kResultsPage = 5, kFirstPageMessage = 4, kSecondPageMessage = 6 };
// Effects: id 1; groups 2 (the time-out), 3 (the escape), 4 and 5 (the room's).
enum : uint32_t { kEffectId = 1, kGroupTimeout = 2, kGroupEscape = 3, kGroupRoomA = 4, kGroupRoomB = 5, kGroupShots = 10 };
// The completion marks (option bits) and what each brings the first time (progress bits).
enum : uint32_t { kMarkCompleted = 0x10000000u, kExtrasCompleted = 0x800000u, kMarkSecond = 0x80000u, kExtrasSecond = 0x20000000u };
enum : uint32_t { kPageSecondMark = 0x20000u };
enum : uint8_t { kProgressDone = 4 };
constexpr char kEntryScene[] = "event/evd/r51es00.evd", kGoalScene[] = "event/evd/r51es10.evd",
               kAfterScene[] = "event/evd/r51es20.evd", kGoalMovie[] = "movie/r332s41.sfd",
               kResultsFile[] = "SS/___/ysa_res.dat";
// Set objects taken out of view before the time-out camera starts.
constexpr int kHiddenAtTimeout[] = {73, 90, 92, 98, 109, 111, 114, 117, 118, 124, 125};

// The background fight's motion blocks (81 to 88, 94 to 99, 101, 102), bound once a visit.
enum : int { kFirstMotion = 81, kMotions = 102 - 81 + 1 };

// The room's shared state. The area handlers, the countdown, the goal and the fight run as
// separate tasks and meet only here, so a field changed in one is seen by the others at their next
// step.
struct R51eWork {
  // Each placement has its own fixed slot: 1 and 2 at the countdown's start, 4, 6 and 8 after it,
  // 10 to 13 and 15 from the swap, 16, 0 and 17 from the culled areas.
  ActorHandle handles[kHandles];
  // The countdown task goes on while this is 1; clearing it is how the goal ends that task without
  // touching it.
  uint32_t countdownArmed;
  uint32_t countdownState;
  // Held as references and looked up anew every frame, so a unit that has gone is noticed before
  // it is used.
  RoomUnitRef npcModel, npcWeapon, foeModelA, foeModelB;
  RoomUnitRef targets[kTargets];
  // The time-out music's channel, or -1 while none has been started.
  int32_t bgmChannel;
  // The fight: the gunman's state and step, the creature's, the toggle between his two reactions.
  int gunman, gunmanStep, creature, creatureStep, toggle;
  // Indexed by block number less 81: block 81 is slot 0 and block 102 slot 21, the last of 22. The
  // numbers between that the fight skips leave their slots empty.
  MotionData motions[kMotions];
  uint64_t refused;
};
R51eWork* g_work = nullptr;

// Switches all nine of the room's sound emitters together: off at the room's start, on with the
// escape, off again at the time-out or the goal.
void Emitters(int on) {
  for (int n = 0; n < kEmitters; ++n) SndEmitterEnable(n, on);
}

// The countdown stopped: its running bit cleared, the display taken away, the watch disarmed.
void CountdownOff(R51eWork& w) {
  CountdownSetFlags(0);
  CountdownHide();
  CountdownHide();
  w.countdownState = 0;
  // The waiting countdown task sees this at its next check and ends without starting the time-out.
  w.countdownArmed = 0;
}

// ---- The placements ------------------------------------------------------------------------------------

void Bind(int handle, int entry) { ActorBindEnemy(&g_work->handles[handle], entry, -1, 1, 1, 1); }
// The farthest thinned out, then the bind only while few enough live.
bool Culled() {
  // The thinning runs before the count, so that the count sees what is left after it.
  ActorCullFarthest(kCullKeep, kCullCount, 1, g_work->handles);
  // A count of 4 still passes and lets one more in; at 5 the placement is left out.
  return SceCountEnemies(0x10, 0x20) <= kCullCap;
}
// Starts a freshly bound enemy in routine 1, 67 from its first step. It finds the enemy through
// the handle, so it must follow Bind, and it does nothing when the handle holds no enemy.
void Routine(int handle) {
  if (EnemyBase* e = ActorGetEnemy(&g_work->handles[handle]))
    e->routine[0] = 1, e->routine[1] = 67, e->routine[2] = 0, e->routine[3] = 0;
}

void AreaPair(uint32_t) {
  Bind(4, 102);
  Bind(6, 108);
  EvtTaskEnd();
}
void AreaSingle(uint32_t) {
  Bind(8, 110);
  EvtTaskEnd();
}
void AreaSwap(uint32_t) {
  // The five earlier placements are let go first, so the five new ones do not come on top of them.
  for (int h : {1, 2, 4, 6, 8}) ActorRelease(&g_work->handles[h]);
  // Handle 10 takes entry 112 and handle 13 entry 115; entry 116 and handle 14 are passed over.
  for (int h = 10; h <= 13; ++h) Bind(h, 112 + (h - 10));
  Bind(15, 117);
  EvtTaskEnd();
}
void AreaCullA(uint32_t) {
  // When too many enemies live, the handler simply ends and binds nothing.
  if (Culled()) Bind(16, 118);
  EvtTaskEnd();
}
void AreaCullB(uint32_t) {
  if (Culled()) {
    Bind(0, 4);
    Routine(0);
  }
  EvtTaskEnd();
}
void AreaCullC(uint32_t) {
  if (Culled()) {
    Bind(17, 119);
    Routine(17);
  }
  EvtTaskEnd();
}

// ---- The ledge ------------------------------------------------------------------------------------------

void AreaLedge(uint32_t) {
  ModelObject* player = g_PlayerUnit;
  // The lock and the status flag are taken before the player is tested and given back after that
  // block, so they stay paired even without a player.
  SceEventLock(0);
  StatFlagSet(kStatusLedge);
  if (player) {
    SceUnitEventBegin(player);
    RoomPauseRun(player, 1);
    // The climb begins from one fixed spot, turned a quarter circle about y (1.5707964 is half of
    // pi), wherever the player entered the area.
    const Vec4 at{-71831.47f, 26282.19f, 71039.39f, 1.0f}, turn{0.0f, 1.5707964f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
    // The last slot belongs to block 102: 102 - 81 = 21.
    MotionData* climb = &g_work->motions[kMotions - 1];
    // If the motion cannot be bound, the player is still placed on the spot, but there is no climb
    // to wait for and control comes back at once.
    if (RoomMotionBindOnce(climb, 102, &g_work->refused)) {
      ModelMotSet(player, climb, 0, 0, 1, nullptr);
      // The count starts at 1 and goes up once a wait, so the foot sound at 36 comes after 35
      // waits, and once only. A motion that ended sooner would give no sound.
      for (int frame = 1; !RoomMotionEnded(player); ++frame, EvtWait(1))
        if (frame == 36) RoomSoundOf(ROOM_SOUND_FOOT, 20, &player->position, player);
    }
    RoomPauseRun(player, 0);
  }
  SceEventUnlock(0);
  StatFlagClear(kStatusLedge);
  EvtTaskEnd();
}

// ---- The countdown and the time-out --------------------------------------------------------------------

void GameOver(uint32_t) {
  R51eWork& w = *g_work;
  // On a skip the scene was cut short, so its effect and music are still going and are ended here.
  // When the camera ran to its end they are left alone.
  if (FlagArrayTest(kGlobalTimeoutSkipped)) {
    RoomEffectsEnd(kGroupTimeout);
    // With -1 no music was started and there is no channel to stop.
    if (w.bgmChannel != -1) ROOM_CALL(SceSoundPortGet().BgmControl, w.bgmChannel, BGM_CONTROL_STOP, 0, 0);
  }
  ROOM_CALL(SceGamePortGet().GameOverStart, 0, 0);
  EvtTaskEnd();
}

// Runs the time-out's camera scene, then hands over to GameOver, either directly at the end or
// through the skip.
void Timeout(uint32_t) {
  R51eWork& w = *g_work;
  SceEventLock(0);
  for (int n : kHiddenAtTimeout) RoomSetObjShow(n, false);
  Emitters(0);
  RoomCamera(kTimeoutCamera);
  // Ends both the effect started with the countdown and the one Entry put in the same group.
  RoomEffectsEnd(kGroupEscape);
  RoomEffect(nullptr, 1, 22, kEffectId, kGroupTimeout);
  // The channel is kept in the work block because GameOver may be reached through the skip and
  // must still find it.
  w.bgmChannel = ROOM_CALL(SceSoundPortGet().BgmPlay, 1, kTimeoutMusic, BGM_RESUME, 0, 0);
  // A flag left set from before would make GameOver take an unskipped scene for a skipped one, so
  // it is cleared before arming.
  RoomGlobalOff(kGlobalTimeoutSkipped);
  RoomSkipArm(GameOver, kGlobalTimeoutSkipped, 1);
  RoomCameraWait();
  // Disarmed before the direct call, so that a late skip cannot bring GameOver in a second time.
  RoomSkipDisarm();
  GameOver(0);
}

// Sets the clock going and then watches it once a frame until it reaches zero or is disarmed.
void Countdown(uint32_t) {
  R51eWork& w = *g_work;
  // The setting goes by task level, so the running task's own slot is asked for it; without a
  // current slot nothing is set.
  if (const TaskSlot* self = g_TaskScheduler.current) TaskSlotSetSystemPauseRun(self->level, 0);
  CountdownSetFlags(COUNTDOWN_RUNNING);
  CountdownInit(kCountdownMinutes, 0, 0);
  CountdownSetWarning(0, kWarningSeconds, 0);
  CountdownShow();
  // The watch is armed after the clock has been given its two minutes, so the loop below starts
  // from a full clock.
  w.countdownState = 1;
  w.countdownArmed = 1;
  RoomTrace("CountdownShow");
  // Time is up only when the watch is armed, the clock is running and no frames are left. A clock
  // standing at zero without running does not count.
  while (!(w.countdownArmed == 1 && CountdownRunning() && CountdownGetFrames() == 0)) {
    if (w.countdownArmed != 1) return EvtTaskEnd();  // the goal stopped it
    EvtWait(1);
  }
  // The clock is taken off the screen before the time-out scene begins.
  CountdownOff(w);
  ROOM_CALL(BgmStopEvent, 0);
  RoomStart(Timeout);
  // Time may run out during the climb, so the ledge's status flag is dropped here as well.
  StatFlagClear(kStatusLedge);
  EvtTaskEnd();
}

// Waits until the player is free before locking, so the cameras do not cut into something already
// under way.
void CountdownStart(uint32_t) {
  while (!ScePlayerIsFree()) EvtWait(1);
  SceEventLock(0);
  Emitters(1);
  RoomEffect(nullptr, 1, 23, kEffectId, kGroupEscape);
  // Each camera is waited out before the next, so 15 plays in full and then 16.
  for (int camera : {kStartCameraA, kStartCameraB}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  EvtWait(15);
  SceEventUnlock(0);
  // The clock starts after the cameras and the unlock, so the player loses none of the two minutes
  // to them.
  RoomStart(Countdown);
  Bind(1, 98);
  Bind(2, 99);
  EvtTaskEnd();
}

// The handler ends at once and leaves the waiting to a task of its own.
void AreaStart(uint32_t) {
  RoomStart(CountdownStart);
  EvtTaskEnd();
}

// ---- The goal and the results ------------------------------------------------------------------------

const RoomEndingScreen kRecords{[](const uint8_t* pack, uint32_t size) { SceGamePortGet().ResultsFinalOpen(pack, size, 0, 0); },
                                [] { return SceGamePortGet().ResultsFinalCount(); }};
// The two pages differ from the records screen in the third argument and in waiting instead of
// counting; the last argument, 0 or 1, tells the pages apart.
const RoomEndingScreen kPageFirst{[](const uint8_t* pack, uint32_t size) { SceGamePortGet().ResultsFinalOpen(pack, size, 1, 0); },
                                  [] { return SceGamePortGet().ResultsFinalWait(); }};
const RoomEndingScreen kPageSecond{[](const uint8_t* pack, uint32_t size) { SceGamePortGet().ResultsFinalOpen(pack, size, 1, 1); },
                                   [] { return SceGamePortGet().ResultsFinalWait(); }};

void Results(uint32_t) {
  SceEventLock(0);
  RoomEndingHold();
  EvtWait(2);
  SceEventLock(0);
  uint32_t size = 0;
  // One package serves the records and both pages, so it is held until the last of them and the
  // save question are over.
  uint8_t* pack = RoomEndingPackage(kResultsFile, &size, {3, 4});
  RoomEndingResults(kRecords, pack, size);
  OptionWork& o = *g_OptionWork;
  // Progress is only ever raised: 2 becomes 4, while 5 stays 5.
  if (o.scenarioProgress < kProgressDone) o.scenarioProgress = kProgressDone;
  // The mark is tested here but set further down. Setting it earlier would keep the first page
  // from ever showing.
  if (!(o.optionBits & kMarkCompleted))
    RoomEndingPage(kPageFirst, pack, size, {kResultsFile, kResultsPage, kFirstPageMessage, true});
  // The title word is tested first, so without it the second page's mark is not even asked for.
  // The mark's result then decides whether the page is shown.
  if (g_TitleModeWord != 0 && RoomEndingMark(kPageSecondMark, 0))
    RoomEndingPage(kPageSecond, pack, size, {kResultsFile, kResultsPage, kSecondPageMessage, true});
  // The answer is kept and acted on last, because the count and the marks must be in place before
  // a save is written.
  const int answer = RoomEndingAsk();
  ResultsHudRestore();
  RoomEndingPackageFree(pack);
  RoomEndingCount();
  RoomEndingMark(kMarkCompleted, kExtrasCompleted);
  RoomEndingMark(kMarkSecond, kExtrasSecond);
  RoomEndingClose(ROOM_ENDING_SAVE_ANSWERED, answer);
  EvtTaskEnd();
}

// The order matters: music, emitters and clock are stopped before the first scene, so the time
// cannot run out while it plays.
void Goal(uint32_t) {
  R51eWork& w = *g_work;
  ROOM_CALL(BgmRoomStop, 3);
  Emitters(0);
  CountdownOff(w);
  ROOM_CALL(SndAmbienceStop, 0, 3);
  // SceneGoal is called from within this scene and may raise the skip flag before it returns.
  RoomPlayScene(kGoalScene, 0);
  if (!RoomFlagIs(kFlagSkipped)) {
    // The status flag is down while the movie plays and is set again below, on the skipped path
    // too.
    StatFlagClear(kStatusMovie);
    RoomTrace("MovieStart %s", kGoalMovie);
    SceSoundPortGet().MovieStart(kGoalMovie, MOVIE_FLAG_KEEP_SYS21);
    EvtWait(1);
    // Skipping the movie counts like fast-forwarding the scene: the last scene is left out as
    // well.
    if (g_MovieRequest.flags & MOVIE_REQ_SKIP) RoomFlagOn(kFlagSkipped);
  }
  if (!RoomFlagIs(kFlagSkipped)) RoomPlayScene(kAfterScene, 0);
  StatFlagSet(kStatusMovie);
  // Brought up to date before the results task starts.
  ROOM_CALL(GamePlayTimeUpdate);
  RoomStart(Results);
  EvtTaskEnd();
}

// "evt_r61es10_func": a fast-forwarded goal scene leaves the movie and the last scene out for good.
void SceneGoal(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_SKIPPED) RoomFlagOn(kFlagSkipped);
}

// ---- The background fight -----------------------------------------------------------------------------

enum : int { kIdle = 0, kFire = 1, kReactA = 2, kReactB = 3, kHit = 4 };
// The two figures drive each other: the gunman sets the creature to attack or recoil, and the
// creature's attack sets the gunman to one of his two reactions.
enum : int { kCreatureIdle = 0, kCreatureAttack = 1, kCreatureRecoil = 2 };

// A figure's motion from its block (traced "R51eMotion block"); nothing for a missing one.
bool Play(ModelObject* unit, int block, uint32_t blend, uint32_t flags, int start = 0) {
  // Block 94, for example, uses slot 13.
  MotionData* slot = &g_work->motions[block - kFirstMotion];
  // With no unit or no motion the figure keeps what it was playing. The callers ignore the result
  // and move to their next step all the same.
  if (!unit || !RoomMotionBindOnce(slot, block, &g_work->refused)) return false;
  RoomTrace("R51eMotion %d", block);
  // ModelMotSet takes the start frame before the flags, the other way round from Play.
  ModelMotSet(unit, slot, blend, start, flags, nullptr);
  return true;
}

// One frame of the gunman. He runs before the creature, so a state he gives it is acted on in the
// same frame.
void Gunman(R51eWork& w, ModelObject* npc, ModelObject* weapon) {
  int& g = w.gunman;
  int& s = w.gunmanStep;
  // Targets are tested only while he idles or fires, so a reaction or a hit already playing is not
  // restarted. Two targets hit in one frame give two effects but one hit motion.
  if (g == kIdle || g == kFire)
    for (RoomUnitRef& ref : w.targets)
      if (EnemyBase* t = RoomUnit<EnemyBase>(ref); t && EmAnimPropGetHit(t) == 1) {
        EmSpawnHitEffect(t, 0, 1, 0, 0, 0);
        g = kHit, s = 0;
      }
  // Read before any motion is set below, so it speaks of the motion that was playing when the
  // frame began.
  const bool ended = RoomMotionEnded(npc);
  switch (g) {
    case kIdle:
      if (s == 0) {
        Play(npc, 81, 3, 4);
        s = 1;
      } else if (s == 1 && w.creature == kCreatureIdle) {
        // An even choice: 0 to 4 he fires, 5 to 9 the creature attacks.
        if (MathRand() % 10 < 5) {
          g = kFire, s = 0;
        } else {
          w.creature = kCreatureAttack, w.creatureStep = 0;
          // No branch of the idle state answers to step 2, so he waits there until the creature's
          // attack or a hit gives him a new state.
          s = 2;
        }
      }
      break;
    case kFire:
      if (s == 0) {
        Play(npc, 82, 3, 0);
        s = 1;
      } else if (s == 1 && ended) {
        // This pose lasts a single step; the shot follows in the next frame.
        Play(npc, 83, 3, 4);
        s = 2;
      } else if (s == 2) {
        Play(npc, 84, 3, 0);
        RoomSound(0, &npc->position, npc);
        RoomEffect(weapon, 1, 27, 0, kGroupShots);
        // Each shot starts the recoil from its beginning, even when the last one has not finished.
        w.creature = kCreatureRecoil, w.creatureStep = 0;
        // An even chance again: step 3 leads out of firing, step 1 waits for the shot's motion to
        // end and fires once more.
        s = (MathRand() & 1) ? 3 : 1;
      } else if (s == 3 && ended) {
        Play(npc, 83, 3, 4);
        s = 4;
      } else if (s == 4) {
        Play(npc, 85, 3, 0, 3);
        s = 5;
      } else if (s == 5 && ended) {
        // At step 0, unlike after a reaction, so the idle motion is set again.
        g = kIdle, s = 0;
      }
      break;
    case kReactA:
    case kReactB:
      if (s == 0) {
        Play(npc, g == kReactA ? 86 : 87, 3, 1);
        // Records which reaction was used, so the next attack brings the other: after 86 the
        // toggle is 1 and selects 87, after 87 it is 0 and selects 86.
        w.toggle = g == kReactA ? 1 : 0;
        s = 1;
      } else if (ended) {
        g = kIdle;  // at step 1: he chooses again at once, without the idle motion
      }
      break;
    default:  // hit
      if (s == 0) {
        Play(npc, 101, 3, 0);
        s = 1;
      } else if (ended) {
        // The step stays at 1, so he goes straight to his next choice once the creature is idle.
        g = kIdle;
      }
      break;
  }
}

// One frame of the creature. Both parts are started together, but all timing is read from the
// first.
void Creature(R51eWork& w, ModelObject* a, ModelObject* b) {
  int& c = w.creature;
  int& t = w.creatureStep;
  switch (c) {
    case kCreatureIdle:
      if (t == 0) {
        Play(a, 94, 10, 4);
        Play(b, 95, 10, 4);
        t = 1;
      }
      break;
    case kCreatureAttack:
      if (t == 0) {
        // Both parts enter the attack at frame 20, so the gunman's reaction at frame 50 comes 30
        // motion frames later.
        Play(a, 96, 10, 0, 20);
        Play(b, 98, 10, 0, 20);
        RoomSound(2, &a->position, a);
        t = 1;
      } else if (t == 1 && RoomMotionFrame(a) >= 50) {
        // A gunman who has just been hit is not idle, and his hit motion is left to finish.
        if (w.gunman == kIdle) w.gunman = w.toggle ? kReactB : kReactA, w.gunmanStep = 0;
        t = 2;
      } else if (t == 2) {
        if (MotCheckFrame(&a->motion, 65) || MotCheckFrame(&a->motion, 72)) RoomSound(1, &a->position, a);
        // The attack is over at frame 130 or at the motion's end, whichever comes first; the
        // motion's end keeps a shorter one from holding the creature here.
        if (MotCheckFrame(&a->motion, 130) || RoomMotionEnded(a)) c = kCreatureIdle, t = 0;
      }
      break;
    default:  // recoil
      if (t == 0) {
        Play(a, 97, 5, 0);
        Play(b, 99, 5, 0);
        t = 1;
      } else if (MotCheckFrame(&a->motion, 70) || RoomMotionEnded(a)) {
        c = kCreatureIdle, t = 0;
      }
      break;
  }
}

// The figures drawn and run by the room (fixed bounds, held volume, lit, running through no pause).
void Figure(ModelObject* o) {
  o->flags |= UNIT_FIXED_BOUND | UNIT_ROOM_LIT;
  o->volume.flags = 2;
  RoomPauseRun(o, 0);
}

// A data node from two blocks with its drawing model, added to the unit.
void Node(ModelObject* unit, int model, int textures, const char* drawing) {
  uint32_t ml = 0, tl = 0;
  uint8_t* m = RoomDataBlock(model, &ml);
  uint8_t* t = RoomDataBlock(textures, &tl);
  ModelData* node = m && t ? ModelDataCreate(g_DataPool, m, ml, t, tl) : nullptr;
  // A missing block costs the figure this node only: it is reported and the setup goes on.
  if (!node) return RoomFault("model node from blocks %d and %d", model, textures);
  ModelAddData(unit, node);
  ModelPmdAttach(drawing, unit, node, MODEL_PMD_CLASS_ROOM);
}

// A target's hit shape: the gunman's joint it hangs on, its offset from that joint, its radius and
// its length.
struct TargetRow {
  int joint;
  float x, y, z, radius, length;
};
constexpr TargetRow kTargetRows[kTargets] = {{1, 0, -30, 0, 200, 100}, {2, 0, 0, 0, 210, 130}, {4, 0, 0, 0, 120, 80},
                                             {18, -20, -300, 0, 170, 300}, {22, 20, -300, 0, 170, 300}};
const Vec4 kFoeAt{-53500.0f, 17311.0f, 71800.0f, 1.0f};

// Builds the figures in the order they hang on one another: gunman, weapon, targets, then the
// creature's two parts. It gives up with false at the first one that cannot be made, and Scene
// then ends.
bool SceneSetUp(R51eWork& w) {
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* npc = RoomSetObjFromBlocks(72, 73, Vec4{-51500.0f, 17311.0f, 75300.0f, 1.0f}, Vec4{0.0f, 3.14f, 0.0f, 0.0f},
                                          "XFile\\Em\\pl21\\pl2100.pmd");
  if (!npc) return false;
  Node(npc, 74, 75, "XFile\\Em\\pl21\\pl2101.pmd");
  Node(npc, 76, 78, "XFile\\Em\\pl00\\rh02.pmd");
  Node(npc, 77, 78, "XFile\\Em\\pl00\\lh02.pmd");
  Figure(npc);
  RoomUnitSet(&w.npcModel, npc);
  ModelObject* weapon = RoomSetObjFromBlocks(79, 80, origin, still, "XFile\\Em\\wep\\wep3300.pmd");
  if (!weapon) return false;
  Figure(weapon);
  // The weapon moves with the hand, so it must neither collide with the background nor push
  // anything.
  weapon->body.flags &= ~(HIT_BODY_BACKGROUND | HIT_BODY_PUSH);
  // Tied to the gunman's part 10 with no offset or turn, so the origin it was created at does not
  // matter.
  ModelSetPartFrame(weapon, npc, 10, &origin, &still);
  RoomUnitSet(&w.npcWeapon, weapon);
  uint32_t ml = 0, tl = 0;
  uint8_t* m = const_cast<uint8_t*>(CoreDataSlot(7, &ml));
  uint8_t* t = const_cast<uint8_t*>(CoreDataSlot(8, &tl));
  for (int i = 0; i < kTargets; ++i) {
    EnemyBase* target = m && t ? EmAnimPropCreate(PlacementData{m, ml, t, tl}, nullptr, nullptr, 1) : nullptr;
    if (!target) return false;
    const TargetRow& r = kTargetRows[i];
    // Tied to the gunman's joint, so each target follows his motions.
    EmAnimPropAttach(target, npc, r.joint, 0);
    HitShapeInit(target, r.x, r.y, r.z, r.radius, r.length, 0, 1);
    RoomUnitSet(&w.targets[i], target);
  }
  ModelObject* a = RoomSetObjFromBlocks(90, 93, kFoeAt, still, "XFile\\Em\\em81\\em8100.pmd");
  if (!a) return false;
  Node(a, 92, 93, "XFile\\Em\\em81\\em8102.pmd");
  ModelObject* b = RoomSetObjFromBlocks(91, 93, origin, still, "XFile\\Em\\em81\\em8101.pmd");
  if (!b) return false;
  Figure(a);
  Figure(b);
  // The second part hangs on part 1 of the first, and its own second model part is given the same
  // parent below.
  ModelSetPartFrame(b, a, 1, &origin, &still);
  if (b->parts && b->parts->nextPart) b->parts->nextPart->parent = ModelGetPart(a, 1);
  RoomUnitSet(&w.foeModelA, a);
  RoomUnitSet(&w.foeModelB, b);
  Play(npc, 81, 0, 4);
  Play(weapon, 88, 10, 1);
  Play(a, 94, 0, 4);
  Play(b, 95, 10, 1);
  // The first attack therefore brings the second reaction, block 87.
  w.toggle = 1;
  return true;
}

void Scene(uint32_t) {
  R51eWork& w = *g_work;
  if (!SceneSetUp(w)) return EvtTaskEnd();
  for (;; EvtWait(1)) {
    ModelObject* npc = RoomUnit<ModelObject>(w.npcModel);
    ModelObject* weapon = RoomUnit<ModelObject>(w.npcWeapon);
    ModelObject* a = RoomUnit<ModelObject>(w.foeModelA);
    ModelObject* b = RoomUnit<ModelObject>(w.foeModelB);
    // If any of the four has gone, the whole fight ends for good; neither state machine is written
    // for a missing figure.
    if (!npc || !weapon || !a || !b) return EvtTaskEnd();
    Gunman(w, npc, weapon);
    Creature(w, a, b);
    // Put back every frame after the motions are chosen, so the creature stays on its spot.
    ModelSetPos(a, &kFoeAt);
  }
}

void Entry(uint32_t) {
  if (!(g_SystemWork->sysFlags & kSysFlagNoEntryScene)) {
    EvtWait(1);
    RoomPlayScene(kEntryScene, 0);
  }
  // The fight's figures are made after the entry scene, so they are not there while it plays.
  RoomStart(Scene);
  RoomEffect(g_PlayerUnit, 1, 9, kEffectId, kGroupRoomA);
  RoomEffect(nullptr, 1, 10, kEffectId, kGroupRoomA);
  RoomEffect(nullptr, 1, 12, kEffectId, kGroupRoomB);
  // Put in the escape's group so that the time-out ends it along with the countdown's effect.
  RoomEffect(nullptr, 1, 26, kEffectId, kGroupEscape);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  ROOM_CALL(SndAmbienceStart, 0, 0);
  EvtTaskEnd();
}

// The traversal rows 7 and 8 from the room's motion blocks (null entries where a block is missing).
void TraverseSets(R51eWork& w) {
  // Static because pointers to these rows are handed out and must hold after the function returns.
  static MotionData rows[10];
  const int blocks[10] = {66, 62, 67, 63, 68, 64, 69, 65, 70, 71};
  // The rows outlast a visit, so one that cannot be bound now is emptied, or it would still show
  // the last visit's motion.
  for (int i = 0; i < 10; ++i)
    if (!RoomMotionBindOnce(&rows[i], blocks[i], &w.refused)) rows[i] = MotionData{};
  const auto at = [](int i) -> const MotionData* { return rows[i].base ? &rows[i] : nullptr; };
  const MotionData* seven[AREA_TRAVERSE_MOTIONS] = {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
  // Two motions only; the remaining entries are null.
  const MotionData* eight[AREA_TRAVERSE_MOTIONS] = {at(8), at(9)};
  AreaSetTraverseSet(7, seven);
  AreaSetTraverseSet(8, eight);
}

}  // namespace

void R51eInit() {
  // Without the block no area handler is set and no task started, since all of them read it
  // unchecked.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R51eWork& w = *g_work;
  w.bgmChannel = -1;
  TraverseSets(w);
  // Reads the module for the type of placement 98, which CountdownStart binds later.
  ReadModuleGet(EmSetEntryGetType(kEntryWatched), nullptr, 0);
  RoomAreaSet(kAreaStart, AreaStart);
  RoomAreaSet(21, AreaPair);
  RoomAreaSet(22, AreaSingle);
  RoomAreaSet(23, AreaSwap);
  RoomAreaSet(24, AreaCullA);
  RoomAreaSet(25, AreaCullB);
  RoomAreaSet(26, AreaCullC);
  RoomStart(Entry);
  RoomAreaSet(kAreaGoal, Goal);
  RoomAreaSet(kAreaLedge, AreaLedge);
  EvtRegisterFunc("evt_r61es10_func", SceneGoal);
  // The emitters stay silent until the countdown's start turns them on.
  Emitters(0);
}

// Nothing to do per frame: the room's work runs in its tasks and area handlers.
void R51eFrame() {}
