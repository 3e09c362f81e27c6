// Room 0x226's cart rides: the player, run by a routine of the room with the cart as his linked unit,
// pumps the cart by pressing a button (the motion's speed follows the press rate) and ducks the
// obstacles (set objects 8, 10, 13 and 14) with a shoulder combination; a missed one, a fall or the
// time-out kills him. The first ride ends in the crash, the second in a struggle won by 11 presses in 90
// frames.
#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/rides/obj_room_vehicle.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r226_work.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/hud/hud.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

// Game flags of the rides (the others are in the work header).
enum : uint32_t { kGlobalObstacle8 = 5, kGlobalObstacle10 = 7, kGlobalObstacle13 = 10, kGlobalObstacle14 = 11 };
// The hazard flags run in six pairs, 24 with 65 up to 29 with 70, which Ride2Common tests by
// adding one index to both bases. The two bases must keep their members in the same order.
enum : uint32_t { kGlobalTurn = 18, kGlobalWindow2 = 30, kGlobalDrop = 31, kGlobalHazardA = 24, kGlobalHazardB = 65 };
enum : int { kAreaAfterCrash = 17, kAreaAfterRide2 = 22 };
// kBlockPumpTables is the first of R226_SPEEDS consecutive blocks, one frame table per speed
// level: level 2 reads block 43.
enum : int { kBlockPump = 40, kBlockPumpTables = 41, kBlockFall = 50, kBlockDuck = 51, kBlockCrashJump = 52 };
enum : int { kBlockCartStart = 53, kBlockObstacleA = 60, kBlockObstacleB = 61, kBlockCartIntro = 63, kBlockPitCamera = 92 };
enum : int { kBlockJump = 101, kBlockStruggle = 102, kBlockWin = 103, kBlockLose = 104, kBlockTimeOutPlayer = 105 };
enum : int { kBlockTimeOutCart = 106 };
// The ride's routine states (the player's routine step byte).
enum : uint8_t { RIDE_START = 0, RIDE_RESTART = 1, RIDE_PUMP = 2, RIDE_DUCK = 3, RIDE_DUCKING = 4, RIDE_CRASH = 5 };
// The second ride uses the same step byte and shares values 0 to 2 with the first, but 3 to 5 mean
// something else here. RIDE_OVER has no case of its own in either ride, so the routine then does
// nothing.
enum : uint8_t { RIDE2_JUMP = 3, RIDE2_JUMPING = 4, RIDE2_STRUGGLE = 5, RIDE2_WON = 6, RIDE2_LOST = 7, RIDE_OVER = 8 };
// The press that pumps (the action button) and the shoulders that duck.
constexpr uint64_t kPadPump = ROOM_PAD_ACTION;
constexpr uint64_t kPadDuckLeft = PADW_TAB_PREVIOUS, kPadDuckRight = PADW_TAB_NEXT;
enum : int { kPromptPump = 24, kPromptMash = 25, kPromptDuck = 37, kPromptDuck2 = 12, kPromptBucket = 5 };
// kNoHit is renewed on each pass of a protected state, so the protection outlasts the state's last
// pass instead of running out in the middle of a motion.
enum : int { kMashFrames = 90, kMashToWin = 11, kNoHit = 120 };
constexpr float kHalfPi = 1.5707964f;

// The pump law: the gap between presses runs up to a limit by rank, past which the power drains by 3;
// a press adds the gap (power at most 49); ten of power make a speed level, at most 4.
constexpr int kDivisor = 10, kBase = 5, kDecay = 3, kLevels = 5;
// A higher rank gives a shorter gap before the power drains: 9 frames up to rank 3, then 6, then
// 5, and 4 from rank 10 on.
int PumpLimit(int rank) {
  if (rank <= 3) return kBase + 4;
  if (rank <= 6) return kBase + 1;
  if (rank <= 9) return kBase;
  return kBase - 1;
}

R226Work* W() { return g_r226; }
// Kept at file level because CamSetOverride is given its address; a local block would be gone once
// the camera function returned.
CamBlock g_rideCamera;

bool Bound(const MotionData& m) { return m.base != nullptr; }
// A null unit or an unbound motion is skipped, so the unit keeps whatever it was playing. Callers
// that then wait for the motion's end must allow for this.
void Play(ModelObject* unit, const MotionData& m, uint32_t blend, uint32_t flags, const MotFrameTable* table = nullptr,
          int start = 0) {
  if (unit && Bound(m)) ModelMotSet(unit, &m, blend, start, flags, table);
}
void Step(ModelObject* unit) {
  if (unit && unit->motion.data) MotUpdate(unit);
}
// The time is a float, so a frame counts as reached within 0.3 of it. With one frame of motion per
// step this holds on a single step.
bool AtFrame(const ModelObject* unit, float f) { return unit && std::fabs(MotGetTime(&unit->motion) - f) < 0.3f; }
void NoHit(EnemyBase* player, int frames) { EmHitSetTimer(&player->hitRecord, 0, frames); }
void Sound(int category, int n, ModelObject* at) { RoomSoundOf(category, n, at ? &at->position : nullptr, at); }
void Place(ModelObject* unit, const Vec4& at, float yaw) {
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(unit, &at);
  ModelSetRot(unit, &turn);
}
void Background(ModelObject* player, bool on) {
  if (on) player->body.flags |= HIT_BODY_BACKGROUND;
  else player->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
}
void Prompt(int caption, uint32_t flags, int kind, int mode) {
  ActionPromptAdd(g_ActionPrompts, caption, kPromptBucket, nullptr, nullptr, flags, kind, mode, 0);
}
// Null for a level out of range or a table that failed to bind; the motion is then played without
// a frame table, or in Pump keeps the one it has.
const MotFrameTable* PumpTable(int level) {
  return level >= 0 && level < R226_SPEEDS && W()->pumpTableBound[level] ? &W()->pumpTables[level] : nullptr;
}

// ---- The pump ---------------------------------------------------------------------------------------------

void Pump(ModelObject* player) {
  R226Work* w = W();
  // With 10 of power to a level and 5 levels, the power stops at 49, which still divides to level
  // 4, the last valid table index; 50 would give a sixth level.
  const St2RhythmLaw law{PumpLimit(g_SystemWork->game.rank), kDecay, kDivisor * kLevels - 1, kDivisor, kLevels - 1};
  St2Rhythm r{w->pumpPower, w->pumpCount, w->pumpLevel};
  // The gap is counted and the level taken before the press is looked at, so a press changes the
  // speed on the next call at the earliest.
  St2RhythmCount(&r, law);
  w->pumpNewLevel = St2RhythmLevel(r, law);
  if (w->pumpNewLevel != w->pumpLevel) {
    w->pumpLevel = w->pumpNewLevel;
    const MotFrameTable* table = PumpTable(w->pumpLevel);
    if (table) {
      // The new table has its own length, so the current frame is converted to it and the pumping
      // carries on from the same point of the stroke. A negative frame is taken as 0.
      const int frame = RoomMotionFrame(player) > 0 ? RoomMotionFrame(player) : 0;
      const int length = static_cast<int>(MotGetFrameCount(&player->motion));
      Play(player, w->pumpMotion, player->motion.blendTotal, 5, table, St2RetimeFrame(frame, length, table->count));
    }
  }
  if (g_PadWork.TRG & kPadPump) St2RhythmPress(&r, law);
  // Only power and gap come back from the local copy; the level was already stored above when it
  // changed.
  w->pumpPower = r.power, w->pumpCount = r.gap;
  RoomTrace("Pump gap %d power %d level %d", w->pumpCount, w->pumpPower, w->pumpLevel);
}

void PumpStart(ModelObject* player) {
  // Uses the last computed level, so after a duck the pumping resumes at the speed it had before.
  // On a fresh start PumpClear has made it 0.
  Play(player, W()->pumpMotion, 10, 5, PumpTable(W()->pumpNewLevel));
}
void PumpClear() { W()->pumpPower = W()->pumpLevel = W()->pumpNewLevel = W()->pumpCount = 0; }

// States 0 to 2 of both rides: the start at x, the pumping motion (re)started, the ride's own step.
void PumpStates(EnemyBase* player, float x, void (*common)(EnemyBase*)) {
  // The cases fall through, so the call that starts a ride also starts the motion and runs the
  // ride's step, with no idle frame between. RIDE_RESTART keeps the player's place and pump power;
  // only RIDE_START resets them.
  switch (player->routine[1]) {
    case RIDE_START:
      HudShow(0);
      Place(player, Vec4{x, 1000.0f, -16430.0f, 1.0f}, -kHalfPi);
      // The ride's camera reads the player's world matrix later in this same call, so it has to be
      // rebuilt after the move.
      player->MatrixUpdate();
      PumpClear();
      [[fallthrough]];
    case RIDE_RESTART:
      PumpStart(player);
      player->routine[1] = RIDE_PUMP;
      [[fallthrough]];
    default: common(player);
  }
}

// ---- The cameras --------------------------------------------------------------------------------------------

void CameraFrom(ModelObject* player, const Vec4& eyeLocal, const Vec4& targetLocal) {
  // The share of the way from the current camera to the wanted one. At 1 the camera lands exactly
  // on the player's offsets each frame; a smaller value would make it trail behind.
  constexpr float t = 1.0f;
  CamBlock& c = g_rideCamera;
  c.fov = 85.0f;
  Vec4 eye{}, target{};
  // The offsets arrive with w at 0. As points they need w at 1, or the matrix would turn them
  // without adding the player's position.
  const Vec4 e{eyeLocal.x, eyeLocal.y, eyeLocal.z, 1.0f}, g{targetLocal.x, targetLocal.y, targetLocal.z, 1.0f};
  MtxApplyPoint(&player->world, &e, &eye);
  MtxApplyPoint(&player->world, &g, &target);
  const CamBlock& now = g_CamController.block;
  c.eye = Vec4{now.eye.x + (eye.x - now.eye.x) * t, now.eye.y + (eye.y - now.eye.y) * t, now.eye.z + (eye.z - now.eye.z) * t, 1.0f};
  c.target = Vec4{now.target.x + (target.x - now.target.x) * t, now.target.y + (target.y - now.target.y) * t,
                  now.target.z + (target.z - now.target.z) * t, 1.0f};
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  const float dx = c.eye.x - c.target.x, dy = c.eye.y - c.target.y, dz = c.eye.z - c.target.z;
  c.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}
void CameraFixed(ModelObject* player) { CameraFrom(player, Vec4{100.0f, 100.0f, 2000.0f, 0.0f}, Vec4{0.0f, 2000.0f, 0.0f, 0.0f}); }
void CameraRide(ModelObject* player) {
  R226Work* w = W();
  // The offsets grow in the work on each frame the flag is set, so the camera draws away steadily:
  // after 60 frames the eye has moved by 1800, 1800 and 2400, and the target by 1200 in x.
  if (FlagArrayTest(kGlobalTurn)) {
    w->eyeOffset.x += 30.0f, w->eyeOffset.y += 30.0f, w->eyeOffset.z += 40.0f;
    w->targetOffset.x += 20.0f;
  }
  CameraFrom(player, w->eyeOffset, w->targetOffset);
}
// Holds the eye where the current camera has it and only turns to follow the player's part 0, with
// a narrow field of 27 against the ride's 85.
void CameraDeath(ModelObject* player) {
  CamBlock& c = g_rideCamera;
  c.fov = 27.0f;
  c.target = RoomPartPoint(player, 0);
  c.eye = g_CamController.block.eye;
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  const float dx = c.eye.x - c.target.x, dy = c.eye.y - c.target.y, dz = c.eye.z - c.target.z;
  c.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

// ---- The obstacles ------------------------------------------------------------------------------------------

void Obstacle(uint32_t argument) {
  const int n = static_cast<int>(argument);
  ModelObject* o = RoomSetObjMoved(n);
  if (!o) return EvtTaskEnd();
  constexpr int kEffects[8] = {3, 3, 5, 3, 3, 4, 6, 3};
  // Turns the object number into a table index: 8 gives entry 0, 10 entry 2, 13 entry 5 and 14
  // entry 6. The mask keeps other numbers inside the table.
  const int slot = (n - 8) & 7;
  // Tells the first ride that the duck now coming is the last one, so its end leads to the crash
  // instead of back to pumping.
  if (n == 14) RoomGlobalOn(R226_GLOBAL_LAST);
  Play(o, n <= 11 ? W()->obstacleA : W()->obstacleB, 0, 1);
  RoomEffect(o, 1, kEffects[slot], 1, 2);
  RoomSound(10, &o->position, o);
  bool live = true;
  for (int k = 1; k < 60; ++k) {
    // Object and player are fetched anew on each pass, since the task yields in between and either
    // may have gone.
    const ModelObject* obj = SetObjGet(n);
    const float objX = obj ? obj->position.x : 0.0f, playerX = g_PlayerUnit ? g_PlayerUnit->position.x : 0.0f;
    // An obstacle still live at pass 54 hits wherever the player is. This comes before the ducked
    // test below, so a duck must be flagged by pass 53 to count.
    if (live && k >= 54) {
      RoomTrace("Obstacle %d hit at %d", n, k);
      RoomGlobalOn(R226_GLOBAL_HIT);
      live = false;
    }
    // The ride runs toward smaller x, so a larger x means the player is not far enough ahead. The
    // reach grows by 160 a pass: at pass 48 he is hit unless he is at least 10680 past the object,
    // at pass 53 11480.
    if (FlagArrayTest(R226_GLOBAL_WINDOW) && live && k >= 48 && playerX > objX - 3000.0f - 160.0f * static_cast<float>(k)) {
      RoomTrace("Obstacle %d hit at %d", n, k);
      RoomGlobalOn(R226_GLOBAL_HIT);
      live = false;
    }
    // Once ducked, the obstacle stays harmless even after the routine clears the flag, and the
    // window can't open again for it.
    if (FlagArrayTest(R226_GLOBAL_DUCKED)) live = false;
    else if (live && objX - 8000.0f > playerX && !FlagArrayTest(R226_GLOBAL_WINDOW)) RoomGlobalOn(R226_GLOBAL_WINDOW);
    EvtWait(1);
  }
  if (ModelObject* obj = SetObjGet(n)) {
    RoomSound(11, &obj->position, obj);
    RoomUnitShow(obj, false);
  }
  // After a miss the window is still open; closing it lets the ride go back to pumping.
  RoomGlobalOff(R226_GLOBAL_WINDOW);
  EvtTaskEnd();
}

// Starts an obstacle's task once, when the player has passed the object's x plus the offset: with
// the object at -20000 and an offset of -3000, below -23000. The flag blocks later calls. There is
// a single dodgeKind, so arming another obstacle replaces the combination asked for.
void ObstacleArm(uint32_t flag, int n, float offset, int32_t kind) {
  const ModelObject* o = SetObjGet(n);
  if (FlagArrayTest(flag) || !o || !g_PlayerUnit || !(o->position.x + offset > g_PlayerUnit->position.x)) return;
  W()->dodgeKind = kind;
  RoomTrace("Obstacle %d armed", n);
  RoomStart(Obstacle, static_cast<uint32_t>(n), ROOM_TASK_SYSTEM_PAUSE | ROOM_TASK_GAME_PAUSE);
  RoomGlobalOn(flag);
}

// The duck combinations: one shoulder newly pressed, or both (one newly, the other held).
bool Ducked(int32_t kind) {
  // A fresh press is needed in each case: two shoulders held since before the window don't count.
  // The single-shoulder kinds ignore the other shoulder.
  const uint64_t trg = g_PadWork.TRG, on = g_PadWork.ON;
  switch (kind) {
    case R226_DODGE_LEFT: return (trg & kPadDuckLeft) != 0;
    case R226_DODGE_RIGHT: return (trg & kPadDuckRight) != 0;
    default: return ((trg & kPadDuckLeft) && (on & kPadDuckRight)) || ((on & kPadDuckLeft) && (trg & kPadDuckRight));
  }
}

// The ducked flag stays set until the state that follows has finished, so the obstacle's task has
// time to see it. Callers return at once, leaving the motion step to the next state.
void DuckDone(EnemyBase* player, uint8_t next) {
  RoomGlobalOff(R226_GLOBAL_WINDOW);
  RoomGlobalOn(R226_GLOBAL_DUCKED);
  RoomTrace("Duck");
  player->routine[1] = next;
}

// ---- The first ride -------------------------------------------------------------------------------------------

void Ride1Common(EnemyBase* player) {
  CameraFixed(player);
  ObstacleArm(kGlobalObstacle8, 8, -3000.0f, R226_DODGE_LEFT);
  ObstacleArm(kGlobalObstacle13, 13, -3000.0f, R226_DODGE_RIGHT);
  ObstacleArm(kGlobalObstacle10, 10, -3000.0f, R226_DODGE_BOTH);
  ObstacleArm(kGlobalObstacle14, 14, -4500.0f, R226_DODGE_BOTH);
  // While the window is open the pump isn't run at all, so its power neither drains nor grows and
  // the motion keeps its current speed.
  if (FlagArrayTest(R226_GLOBAL_WINDOW)) {
    const int32_t kind = W()->dodgeKind;
    Prompt(kPromptDuck, 66, kind == R226_DODGE_LEFT ? 9 : kind == R226_DODGE_RIGHT ? 10 : 3, 1);
    if (Ducked(kind)) return DuckDone(player, RIDE_DUCK);
  } else {
    Pump(player);
    Prompt(kPromptPump, 2, 2, 0);
  }
  Step(player);
}

}  // namespace

// The byte goes from pumping to ducking and back to RIDE_RESTART for each obstacle. After the last
// one the crash task takes over and the player's routine is given up.
void R226Ride1(EnemyBase* player) {
  if (!W()) return;
  switch (player->routine[1]) {
    case RIDE_START:
    case RIDE_RESTART:
    case RIDE_PUMP: return PumpStates(player, -8540.0f, Ride1Common);
    case RIDE_DUCK:
      CameraFixed(player);
      Play(player, W()->duckMotion, 10, 1);
      Sound(ROOM_SOUND_PLAYER, 67, player);
      player->routine[1] = RIDE_DUCKING;
      [[fallthrough]];
    case RIDE_DUCKING:
      CameraFixed(player);
      NoHit(player, kNoHit);
      Step(player);
      if (!RoomMotionEnded(player)) return;
      // Must be cleared before the next obstacle is armed, as its task would otherwise take the
      // old flag for a duck and could not hit.
      RoomGlobalOff(R226_GLOBAL_DUCKED);
      if (FlagArrayTest(R226_GLOBAL_LAST)) {
        player->routine[1] = RIDE_CRASH;
        RoomStart(R226CartCrash);
        RoomTrace("PlClearExtRoutine");
        PlClearExtRoutine();
      } else {
        player->routine[1] = RIDE_RESTART;
      }
      return;
    default: return;
  }
}

namespace {

// The drop flag outranks the duck window, and a successful duck returns before the hazard pairs
// are tested. Falling is only flagged here; the motion still steps on.
void Ride2Common(EnemyBase* player) {
  CameraRide(player);
  if (FlagArrayTest(kGlobalDrop)) {
    RoomGlobalOn(R226_GLOBAL_FELL);
  } else if (FlagArrayTest(kGlobalWindow2)) {
    Prompt(kPromptDuck2, 66, 3, 1);
    if (Ducked(R226_DODGE_BOTH)) {
      Sound(ROOM_SOUND_PLAYER, 67, player);
      return DuckDone(player, RIDE2_JUMP);
    }
  } else {
    Pump(player);
    Prompt(kPromptPump, 2, 2, 0);
  }
  for (uint32_t k = 0; k < 6; ++k)
    if (FlagArrayTest(kGlobalHazardA + k) && FlagArrayTest(kGlobalHazardB + k)) RoomGlobalOn(R226_GLOBAL_FELL);
  Step(player);
}

// Presses of the struggle, each with its prompt.
void Mash() {
  Prompt(kPromptMash, 2, 2, 0);
  if (g_PadWork.TRG & kPadPump) ++W()->mashCount;
}

}  // namespace

void R226Ride2(EnemyBase* player) {
  R226Work* w = W();
  if (!w) return;
  switch (player->routine[1]) {
    case RIDE_START:
      Background(player, false);
      [[fallthrough]];
    case RIDE_RESTART:
    case RIDE_PUMP: return PumpStates(player, -70500.0f, Ride2Common);
    case RIDE2_JUMP:
      // The jump starts from a fixed spot whatever x the ride had reached, so that the motion's
      // path fits the scenery.
      Place(player, Vec4{-92879.0f, 1000.0f, -16405.8f, 1.0f}, -kHalfPi);
      // Switched off for the jump and struggle; winning sets it again, along with the background
      // collision dropped at the ride's start.
      player->flags &= ~UNIT_ROOM_LIT;
      Play(player, w->jumpMotion, 3, 0x201);
      player->routine[1] = RIDE2_JUMPING;
      [[fallthrough]];
    case RIDE2_JUMPING:
      NoHit(player, kNoHit);
      Step(player);
      // Presses in the jump show the prompt but count for nothing: the struggle starts from 0.
      if (RoomMotionFrame(player) >= 40) Mash();
      if (AtFrame(player, 10)) Sound(ROOM_SOUND_PLAYER, 16, player);
      if (AtFrame(player, 24)) Sound(ROOM_SOUND_PLAYER, 52, player);
      if (AtFrame(player, 30)) Sound(ROOM_SOUND_PLAYER, 79, player);
      if (!RoomMotionEnded(player)) return;
      // Both counters are zeroed before the state changes, as the presses made late in the jump
      // have already raised mashCount.
      w->mashCount = w->mashFrames = 0;
      Play(player, w->struggleMotion, 10, 0x204);
      player->routine[1] = RIDE2_STRUGGLE;
      return;
    case RIDE2_STRUGGLE:
      NoHit(player, kNoHit);
      Mash();
      Step(player);
      // The counter rises before the test, so pass 90 still returns and the 91st decides, with its
      // own press counted. 10 presses lose, 11 win.
      if (++w->mashFrames <= kMashFrames) return;
      RoomTrace("Struggle %d presses", w->mashCount);
      if (w->mashCount < kMashToWin) {
        g_SystemWork->game.playerHp = 0;
        player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
        Play(player, w->loseMotion, 3, 0x201);
        Sound(ROOM_SOUND_PLAYER, 74, player);
        player->routine[1] = RIDE2_LOST;
      } else {
        Play(player, w->winMotion, 3, 0x201);
        w->musicChannel = ROOM_CALL(BgmPlay, 1, 47, BGM_START, 0, 0);
        player->routine[1] = RIDE2_WON;
      }
      return;
    case RIDE2_WON:
      // Longer than the other states' time, so some protection is left when the player gets
      // control back.
      NoHit(player, 130);
      Step(player);
      if (!RoomMotionEnded(player)) return;
      RoomGlobalOff(R226_GLOBAL_DUCKED);
      RoomFlagOn(R226_FLAG_OVER);
      player->flags |= UNIT_ROOM_LIT;
      player->routine[1] = RIDE_OVER;
      AreaEnable(kAreaAfterRide2, 1);
      R226HitOn(w->wallHits[3], false);
      Background(player, true);
      SceEventLock(0);
      SceEventUnlock(0);
      RoomTrace("PlClearExtRoutine");
      PlClearExtRoutine();
      return;
    case RIDE2_LOST:
      NoHit(player, kNoHit);
      Step(player);
      if (!RoomMotionEnded(player)) return;
      // The routine is not given up after a loss: the player stays hidden in RIDE_OVER, where
      // further calls do nothing.
      RoomUnitShow(player, false);
      player->routine[1] = RIDE_OVER;
      return;
    default: return;
  }
}

// Death by an obstacle. The first call sets up the fall and goes straight on to step it; later
// calls only step and keep the camera on him. Without the work the motion is skipped, but the
// health still goes to 0.
void R226FallHit(EnemyBase* player) {
  if (player->routine[1] == 0) {
    if (W()) Play(player, W()->fallMotion, 3, 1);  // the work's own record: the motion keeps its address
    g_SystemWork->game.playerHp = 0;
    ROOM_CALL(PlPlayVoice, 10);
    Sound(ROOM_SOUND_PLAYER, 75, player);
    player->routine[1] = 1;
  }
  if (player->routine[1] == 1) {
    if (MotCheckFrame(&player->motion, 23)) PlPlayVoice(13);
    if (MotCheckFrame(&player->motion, 22)) Sound(ROOM_SOUND_FOOT, 5, player);
    Step(player);
  }
  CameraDeath(player);
}

void R226FallPit(EnemyBase* player) {
  R226Work* w = W();
  if (!w) return;
  if (player->routine[1] == 0) {
    Play(player, w->fallMotion, 3, 1);
    if (Bound(w->pitCamera)) CamPlayScript(&w->pitCamera, 0.0f, 0);
    g_SystemWork->game.playerHp = 0;
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    ROOM_CALL(PlPlayVoice, 10);
    w->fallSpeed = 100.0f;
    player->routine[1] = 1;
  }
  // The speed rises before it is used, so the first frame drops him 110, the second 120, and ten
  // frames make 1550.
  w->fallSpeed += 10.0f;
  Vec4 at = player->position;
  at.y -= w->fallSpeed;
  ModelSetPos(player, &at);
  if (MotCheckFrame(&player->motion, 23)) PlPlayVoice(13);
  Step(player);  // the pit's camera record films the fall: no death camera here
}

// Runs as a task that does not return: it stages the death on the cart, then idles with the event
// lock it took still held.
void R226TimeOut(uint32_t) {
  SceEventLock(0);
  RoomTrace("TimeOut");
  ModelObject* cart = R226Cart();
  if (cart) ObjVehicleFreeze(cart);
  ModelObject* player = g_PlayerUnit;
  if (player) {
    SceUnitEventBegin(player);
    RoomPauseRun(player, 1);
  }
  if (cart) {
    const Vec4 at{-50000.0f, 1200.0f, -16499.0f, 1.0f};
    ModelSetPos(cart, &at);
    Play(cart, W()->timeOutCart, 0, 1);
    RoomEffect(cart, 1, 34, 1, 0);
    Place(cart, cart->position, -kHalfPi);
    if (player) {
      Play(player, W()->timeOutPlayer, 0, 0x201);
      // The player is set relative to the cart so the two motions line up: from the cart's place
      // above that gives x -59062.5 and z -15456.05.
      Place(player, Vec4{cart->position.x - 9062.5f, cart->position.y, cart->position.z + 1042.95f, 1.0f}, -kHalfPi);
    }
  }
  g_SystemWork->game.playerHp = 0;
  for (;;) EvtWait(1);
}

void R226CartCrash(uint32_t) {
  // The room flag makes the crash a one-time event; a second start ends before taking the event
  // lock.
  if (RoomFlagIs(R226_FLAG_CRASH)) return EvtTaskEnd();
  RoomFlagOn(R226_FLAG_CRASH);
  SceEventLock(0);
  ModelObject* player = g_PlayerUnit;
  if (player) {
    SceUnitEventBegin(player);
    RoomPauseRun(player, 1);
  }
  if (ModelObject* cart = R226Cart()) ObjVehicleFreeze(cart);
  if (player) {
    Place(player, Vec4{-57500.0f, 1000.0f, -16400.0f, 1.0f}, player->rotation.y);
    Play(player, W()->crashJump, 3, 1);
    // Waits for the jump to end, but at most 600 frames, so a stuck motion can't hold the event
    // lock for good. With the motion unbound the wait is skipped, since the player would still be
    // playing something else.
    for (int f = 0; Bound(W()->crashJump) && !RoomMotionEnded(g_PlayerUnit) && f < 600; ++f) {
      if (AtFrame(g_PlayerUnit, 12)) St2EffectAt(nullptr, g_PlayerUnit->position, 3, 19, 0, 0);
      EvtWait(1);
    }
  }
  // The cart is looked up again because many frames may have passed. It was frozen for the jump
  // and is now moved and set running.
  if (ModelObject* cart = R226Cart()) {
    const Vec4 at{-30000.0f, 1000.0f, -15089.0f, 1.0f};
    ModelSetPos(cart, &at);
    ObjClearPauseRun(cart);
    ObjSetRoutine(cart, ROOM_VEHICLE_MOVING, 0);
  }
  RoomTrace("CartCrash");
  AreaEnable(kAreaAfterCrash, 1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Fills the work's motions and tables from the room's data blocks. It must run before the rides,
// as Play skips what isn't bound.
void R226RideBind() {
  R226Work* w = W();
  const struct {
    MotionData* motion;
    int block;
  } rows[] = {{&w->pumpMotion, kBlockPump}, {&w->fallMotion, kBlockFall}, {&w->duckMotion, kBlockDuck}, {&w->crashJump, kBlockCrashJump}, {&w->cartStart, kBlockCartStart}, {&w->obstacleA, kBlockObstacleA}, {&w->obstacleB, kBlockObstacleB}, {&w->cartIntro, kBlockCartIntro}, {&w->pitCamera, kBlockPitCamera}, {&w->jumpMotion, kBlockJump}, {&w->struggleMotion, kBlockStruggle}, {&w->winMotion, kBlockWin}, {&w->loseMotion, kBlockLose}, {&w->timeOutPlayer, kBlockTimeOutPlayer}, {&w->timeOutCart, kBlockTimeOutCart}};
  for (const auto& [m, block] : rows)
    St2MotionBind(m, block);
  for (int k = 0; k < R226_SPEEDS; ++k) {
    uint32_t length = 0;
    const uint8_t* bytes = RoomDataBlock(kBlockPumpTables + k, &length);
    // A table counts as bound only if its block exists and the bind returns 1. A failed one is
    // reported and the ride goes on without it, through the check in PumpTable.
    w->pumpTableBound[k] = bytes && MotFrameTableBind(&w->pumpTables[k], bytes, length, "r226") == 1;
    if (!w->pumpTableBound[k]) St2BlockFault(kBlockPumpTables + k);
  }
}
