// Room 0x30b: an overhead crane steered at area 4. Its claw moves over the floor, lowers, catches the
// crane enemies (entries 53, 54, 63, 67) standing within 600 units, carries them to the drop point and
// lets them go; the game ends once all four are caught or, 700 frames after the first catch, at the
// next return, and the enemies not caught run off. A shutter (set object 21) holds door lock 97 shut
// while down; raised the first time, it lets entries 55, 56 and 95 out. In the stage's second state the
// crane enemies are gone, a short scene lowers the shutter and area 3's scene leads on to room 0x310.
#include "prog/room/st3/r30b_crane.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_route.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_motion_once.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kFlagExitScene = 0, kFlagDoor = 1, kFlagGameOver = 2, kFlagShutterScene = 3, kFlagShutterDown = 5,
                  kFlagReleased = 6, kFlagArea16 = 7 };
enum : uint32_t { kLock97 = 97, kGlobalCaught = 0, kGlobalRetreat = 1, kGlobalCaughtFirst = 2 };
enum : int { kObjRail = 13, kObjShutter = 21, kObjDoor = 29, kCraneEnemies = 4, kTries = 3 };
enum : int { kBlockClaw = 27, kBlockClawTexture = 28, kBlockRest = 29, kBlockOpen = 30, kBlockHang = 34,
             kBlockHangDrop = 35, kBlockPart = 36 };
enum : int { kStateSteer = 0, kStateOpening, kStateLower, kStateCatch, kStateLift, kStateShake, kStateCarry,
             kStateDrop, kStatePause, kStateReturn, kStateSettle };
enum : uint16_t { kNextRoom = 0x310 };
// The index is the enemy's slot number in this room: 0 to 3 are the crane enemies, 4 to 6 those
// behind the shutter, 9 is entry 97, and 7, 8 and 10 are bound only in the second state. Loops
// over slots depend on this order.
constexpr int kEntries[11] = {53, 54, 63, 67, 55, 56, 95, 93, 96, 97, 99};
// kStep is the distance per frame and also the top speed while steering. kCatch2 is a squared
// distance, 600 times 600, to be compared without a square root.
constexpr float kStep = 100.0f, kAccel = 5.0f, kCatch2 = 360000.0f, kGameFramesRetreat = 700.0f;
constexpr float kXMin = -16500.0f, kXMax = -6200.0f, kZMin = -5400.0f, kZMax = 1400.0f, kYLow = 1300.0f,
                kYHigh = 3000.0f;
constexpr Vec4 kHome{-14000.0f, 3000.0f, -5000.0f, 1.0f}, kDrop{-16500.0f, 3000.0f, -1300.0f, 1.0f};
constexpr Vec4 kShadowOffset{-200.0f, -1000.0f, 700.0f, 0.0f};
// The shutter's enemies are sent off to these points, entry 97 up to the shutter (move-order values).
constexpr Vec4 kReleaseNear{10814.0f, 0.0f, 6055.0f, 1.0f}, kReleaseFar{14280.0f, 0.0f, 3170.0f, 1.0f};
constexpr Vec4 kWalk97{6630.0f, 0.0f, 3660.0f, 1.0f};
enum : uint32_t { kOrderWalk = 1, kOrderWalk97 = 4 };
// The caught enemies below the claw: one straight below; more at these offsets, turned these ways.
constexpr Vec4 kHangOffsets[4] = {{0.0f, -4000.0f, 200.0f, 0.0f}, {0.0f, -4000.0f, -200.0f, 0.0f},
                                  {-200.0f, -4000.0f, 0.0f, 0.0f}, {200.0f, -4000.0f, 0.0f, 0.0f}};
constexpr float kHangYaws[4] = {0.0f, 3.1415927f, 1.5707964f, -1.5707964f};
// Lowest height for a hanging enemy. With the claw at 1300 the offset of -4000 would give -2700,
// which is raised to -2000; at 3000 the result is -1000 and stays.
constexpr float kHangFloor = -2000.0f;
enum : uint32_t { kUnitClawFlags = UNIT_FIXED_BOUND, kUnitShadowFlags = UNIT_FIXED_BOUND | UNIT_ROOM_LIT };

struct Crane {
  int32_t state;
  Vec4 pos;
  // Shared by the states that count frames. Each of them depends on the state before it having set
  // this to 0.
  int32_t counter;
  int32_t running;
  // Slot numbers of the held enemies in the order they were caught. It is emptied from the end, so
  // those still held keep their index and with it their hanging place.
  int32_t grabbed[11];
  int32_t grabbedCount;
  Vec4 velocity;
};

struct R30bWork {
  RoomUnitRef claw, clawPart, clawShadow;
  // Indexed by purpose and slot: 0 and 2 hold the patrols, 11 to 14 the retreats and 22 to 25 the
  // reactions to the first catch, the last two groups in slot order.
  ActorRoute routes[33];
  ActorHandle enemies[11];
  Crane crane;
  int32_t triesLeft;
  // Frames since the first catch, counted in CranePlace and so only while the crane is being
  // worked. Leaving the crane and coming back does not reset it.
  int32_t gameFrames;
  uint32_t motorSound;
  uint64_t motionsRefused;  // the claw's motion blocks found missing
  uint8_t bgmPlaying;
  MotionData motions[2];  // blocks 29 and 30 (a motion keeps its data's address)
  MotionData hang[2];     // blocks 34 and 35, the caught enemies' hanging pair
};
R30bWork* g_work = nullptr;

ModelObject* Claw() { return RoomUnit<ModelObject>(g_work->claw); }
ModelObject* ClawPart() { return RoomUnit<ModelObject>(g_work->clawPart); }
ModelObject* ClawShadow() { return RoomUnit<ModelObject>(g_work->clawShadow); }

// Only blocks 29 and 30 may be passed, as the block number less 29 indexes the two motions. The
// data is bound at first use and then kept; with no object or no data, nothing is played.
void MotionOn(ModelObject* o, int block) {
  MotionData* data = &g_work->motions[block - kBlockRest];
  if (!o || (!data->base && !RoomMotionBindOnce(data, block, &g_work->motionsRefused))) return;
  ModelMotSet(o, data, 0, 0, MOT_PLAY_ROOT_MOTION, nullptr);
}
// Claw and part get the same motion together, which is why the states can test the claw alone for
// its end.
void ClawMotion(int block) {
  MotionOn(Claw(), block);
  MotionOn(ClawPart(), block);
}

// The handle doubles as the mark that the motor runs. Steer can therefore call this on every idle
// frame, and the stopping sound is heard only when something was playing.
void MotorStop() {
  if (!g_work->motorSound) return;
  RoomSoundStop(&g_work->motorSound);
  RoomSound(6);
}
void MotorStart() {
  if (!g_work->motorSound) g_work->motorSound = RoomSound(5);
}

float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec4 Scaled(const Vec4& v, float f) { return Vec4{v.x * f, v.y * f, v.z * f, v.w * f}; }

}  // namespace

// Moves pos by one frame in one of two ways. A positive maxSpeed speeds up toward the target and
// returns true once within maxSpeed of it; otherwise the target is ignored, the speed falls by
// accel, and true means standing still.
bool R30bAccelToward(Vec4* pos, const Vec4& target, float maxSpeed, Vec4* velocity, float accel) {
  const float speed = Length(*velocity);
  if (maxSpeed > 0.0f) {
    Vec4 dir{target.x - pos->x, target.y - pos->y, target.z - pos->z, 0.0f};
    const float d = Length(dir);
    // At the target itself the distance is 0, so the direction becomes zero and the division is
    // avoided.
    dir = d > 0.0f ? Scaled(dir, 1.0f / d) : Vec4{};
    velocity->w = 1.0f;
    velocity->x += dir.x * accel, velocity->y += dir.y * accel, velocity->z += dir.z * accel;
    // The speed may rise by at most accel per call and not beyond maxSpeed: with accel 5 and a
    // limit of 100, 40 can become 45, but 98 becomes 100.
    const float cap = std::min(maxSpeed, speed + accel), now = Length(*velocity);
    if (now > cap) *velocity = Scaled(*velocity, cap / now);
    pos->x += velocity->x, pos->y += velocity->y, pos->z += velocity->z, pos->w = 1.0f;
    const float dx = target.x - pos->x, dy = target.y - pos->y, dz = target.z - pos->z;
    return dx * dx + dy * dy + dz * dz <= maxSpeed * maxSpeed;
  }
  // Stops outright when the next speed would be less than accel. With accel 5, a speed of 12 drops
  // to 7, and the next call stops it because 7 - 5 is 2. A speed of 0 also ends here, before the
  // division by speed.
  if (accel > speed - accel) {
    *velocity = Vec4{};
    return true;
  }
  *velocity = Scaled(*velocity, (speed - accel) / speed);
  pos->x += velocity->x, pos->y += velocity->y, pos->z += velocity->z, pos->w = 1.0f;
  return false;
}

namespace {

// ---- The crane enemies' routes -----------------------------------------------------------------------------

const Vec4 kPatrol53[] = {{-11900.0f, -2000.0f, -6500.0f, 1.0f}, {-7000.0f, -2000.0f, -5000.0f, 1.0f}};
const Vec4 kPatrol63[] = {{-11500.0f, -2000.0f, -600.0f, 1.0f}, {-7400.0f, -2000.0f, -200.0f, 1.0f}};
const ActorRouteEntry kReact53[] = {{{-6870.0f, -2000.0f, -3900.0f, 1.0f}, 14}};
const ActorRouteEntry kReact54[] = {{{-11590.0f, 1000.0f, -12800.0f, 1.0f}, 8}, {{-8790.0f, -2000.0f, -2610.0f, 1.0f}, 14}};
const ActorRouteEntry kReact63Long[] = {{{-11590.0f, 1000.0f, -12800.0f, 1.0f}, 8},
                                        {{-7480.0f, -2000.0f, 1400.0f, 1.0f}, 14}};
const ActorRouteEntry kReact63[] = {{{-7480.0f, -2000.0f, 1400.0f, 1.0f}, 14}};
const ActorRouteEntry kReact67[] = {{{-6000.0f, -2000.0f, -1200.0f, 1.0f}, 14}};
const Vec4 kRetreat3[] = {{-5600.0f, -2000.0f, -4900.0f, 1.0f}, {-5780.0f, 1000.0f, -14700.0f, 1.0f},
                          {-10000.0f, 1000.0f, -14700.0f, 1.0f}};
const Vec4 kRetreat1[] = {{-5600.0f, -2000.0f, -4900.0f, 1.0f}};

// Slots 0 to 3 are kept in global flags 2 to 5, following the flags for the first catch and the
// retreat.
bool Caught(int k) { return FlagArrayTest(kGlobalCaughtFirst + static_cast<uint32_t>(k)) != 0; }

// Started once, by the first catch, and sends the enemies still free to new places, 10 frames
// apart. Each is tested when its turn comes, so one caught during the waits is left out.
void ReactionRoutes(uint32_t) {
  R30bWork& w = *g_work;
  if (!Caught(1)) ActorRouteStartCmd(&w.routes[23], 54, kReact54, 2, 2, 0);
  if (!Caught(2)) {
    // The patrol of entry 63 has to be stopped before the reaction route takes over; entry 53 is
    // treated the same way below. Entries 54 and 67 have no patrol to stop.
    ActorRouteStop(&w.routes[2]);
    // With entry 54 caught, entry 63 first goes by the point that 54 would have used. The count
    // passed, 2 or 1, must match the length of the chosen array.
    if (Caught(1)) ActorRouteStartCmd(&w.routes[24], 63, kReact63Long, 2, 2, 0);
    else ActorRouteStartCmd(&w.routes[24], 63, kReact63, 1, 2, 0);
  }
  EvtWait(10);
  if (!Caught(0)) {
    ActorRouteStop(&w.routes[0]);
    ActorRouteStartCmd(&w.routes[22], 53, kReact53, 1, 2, 0);
  }
  EvtWait(10);
  if (!Caught(3)) ActorRouteStartCmd(&w.routes[25], 67, kReact67, 1, 2, 0);
  EvtTaskEnd();
}

// Sends off the enemies not caught, ending each one's reaction route before its walk starts. The
// points must stay in place after the call, which the constant arrays handed in by Retreat3 and
// Retreat1 do.
void Retreat(const Vec4* points, int n) {
  R30bWork& w = *g_work;
  struct Step {
    int k, ended, route, wait;
  };
  // For slot k the route to end is k + 22 and the one to start k + 11. The walks begin in the
  // order 0, 1, 3, 2, at frames 0, 20, 40 and 50, and the waits are kept even for a caught enemy.
  for (const Step& s : {Step{0, 22, 11, 20}, Step{1, 23, 12, 20}, Step{3, 25, 14, 10}, Step{2, 24, 13, 0}}) {
    if (!Caught(s.k)) {
      ActorRouteStop(&w.routes[s.ended]);
      ActorRouteStartWalk(&w.routes[s.route], kEntries[s.k], points, n, 2, 0);
    }
    if (s.wait) EvtWait(s.wait);
  }
  EvtTaskEnd();
}
void Retreat3(uint32_t) { Retreat(kRetreat3, 3); }
void Retreat1(uint32_t) { Retreat(kRetreat1, 1); }

// Closes the crane for good: the flag keeps R30bInit from setting it up again, and area 6 replaces
// area 4 just as it does there.
void GameOver() {
  RoomFlagOn(kFlagGameOver);
  AreaEnable(4, 0);
  AreaEnable(6, 1);
}

// ---- The crane game ----------------------------------------------------------------------------------------

void Catch() {
  R30bWork& w = *g_work;
  Crane& c = w.crane;
  const MotionData* hang[2] = {};
  // The hanging motions are bound at the first catch attempt and kept. One that cannot be bound is
  // handed on as null.
  for (int i = 0; i < 2; ++i)
    if (w.hang[i].base || RoomMotionBind(&w.hang[i], kBlockHang + i)) hang[i] = &w.hang[i];
  for (int k = 0; k < kCraneEnemies; ++k) {
    EnemyBase* e = ActorGetEnemy(&w.enemies[k]);
    if (!e || !ActorIsActive(&w.enemies[k])) continue;
    // Measured on the floor, without height. An enemy 400 off in both x and z gives 320000 and is
    // caught; 500 and 400 give 410000 and it is missed.
    const float dx = e->position.x - c.pos.x, dz = e->position.z - c.pos.z;
    if (dx * dx + dz * dz > kCatch2) continue;
    ActorSetHangMotions(&w.enemies[k], hang[0], hang[1]);
    RoomGlobalOn(kGlobalCaughtFirst + static_cast<uint32_t>(k));
    // At most four can be added per attempt, one for each crane slot, which matches the four
    // hanging places.
    c.grabbed[c.grabbedCount++] = k;
    RoomTrace("Crane caught %d", k);
  }
  // Only the first catch passes here. Its flag starts the frame count in CranePlace and keeps
  // ReactionRoutes from being started again.
  if (!FlagArrayTest(kGlobalCaught)) {
    RoomGlobalOn(kGlobalCaught);
    RoomStart(ReactionRoutes);
  }
}

void Steer() {
  R30bWork& w = *g_work;
  Crane& c = w.crane;
  ActionPromptAdd(g_ActionPrompts, 20, 5, nullptr, nullptr, 2, 15, 0, 0);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_GAME_OVER_BIT8;
  // Cancelling just leaves the controls: kFlagGameOver stays clear and area 4 can be used again.
  if (g_PadWork.TRG & PADW_CANCEL) {
    MotorStop();
    c.running = 0;
    return;
  }
  if (g_PadWork.TRG & ROOM_PAD_ACTION) {
    MotorStop();
    ClawMotion(kBlockOpen);
    // Cleared so the claw comes down without sideways speed and the next steering starts from
    // rest.
    c.velocity = Vec4{};
    RoomSound(7);
    c.state = kStateOpening;
    return;
  }
  // The target lies one step away from the present position and is set anew every frame, so it
  // gives a direction and not a place to reach. Left with right, or up with down, cancel out.
  Vec4 target = c.pos;
  const uint64_t on = g_PadWork.ON;
  if (on & PADW_MENU_LEFT) target.x += kStep;
  if (on & PADW_MENU_RIGHT) target.x -= kStep;
  if (on & PADW_MENU_UP) target.z += kStep;
  if (on & PADW_MENU_DOWN) target.z -= kStep;
  if (on & (PADW_MENU_LEFT | PADW_MENU_RIGHT | PADW_MENU_UP | PADW_MENU_DOWN)) {
    MotorStart();
    R30bAccelToward(&c.pos, target, kStep, &c.velocity, kAccel);
  } else {
    MotorStop();
    // A limit of 0 selects the braking branch, so the claw runs out over some frames after the pad
    // is let go.
    R30bAccelToward(&c.pos, c.pos, 0.0f, &c.velocity, kAccel);
  }
}

// Moves at a constant 100 per frame and lands exactly on the target. From 250 away two calls move
// 100 each and the third covers the last 50 and returns true. The test for the last step also
// keeps a distance of 0 out of the division.
bool StepTo(Vec4* pos, const Vec4& to) {
  const float dx = to.x - pos->x, dy = to.y - pos->y, dz = to.z - pos->z, d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d <= kStep) {
    *pos = to;
    return true;
  }
  pos->x += dx / d * kStep, pos->y += dy / d * kStep, pos->z += dz / d * kStep;
  return false;
}

// At the claw's opening end every enemy still held is let go too (one 10 frames apart would otherwise
// stay hanging, out of reach, once the opening is shorter than the drops).
void DropAll() {
  R30bWork& w = *g_work;
  Crane& c = w.crane;
  while (c.grabbedCount > 0) ActorSetStatus(&w.enemies[c.grabbed[--c.grabbedCount]], 1);
}

// One frame of the game. A round runs from steering through opening, lowering, catching, lifting,
// shaking, carrying, dropping, the pause and the return to settling, after which it either steers
// again or ends.
void CraneState() {
  R30bWork& w = *g_work;
  Crane& c = w.crane;
  switch (c.state) {
    case kStateSteer: return Steer();
    case kStateOpening:
      if (RoomMotionEnded(Claw())) c.state = kStateLower;
      return;
    case kStateLower:
      // From 3000 down to 1300 at 100 per frame takes 17 frames; the height is then set exactly,
      // so a different step would not overshoot.
      if ((c.pos.y -= kStep) <= kYLow) {
        c.pos.y = kYLow;
        ClawMotion(kBlockRest);
        c.state = kStateCatch;
      }
      return;
    case kStateCatch:
      // The catch is tested when the closing motion has ended, not when the claw reaches the
      // bottom. Enemies can still walk in or out in between.
      if (!RoomMotionEnded(Claw())) return;
      Catch();
      c.state = kStateLift;
      return;
    case kStateLift:
      if ((c.pos.y += kStep) >= kYHigh) {
        c.counter = 0, c.pos.y = kYHigh, c.state = kStateShake;
      }
      return;
    case kStateShake:
      // CranePlace limits the height to 3000, so a random offset upwards has no visible effect and
      // only the downward ones show.
      c.pos.y = kYHigh + MathRandSF() * 100.0f;
      if (++c.counter > 10) {
        MotorStart();
        c.pos.y = kYHigh, c.state = kStateCarry;
      }
      return;
    case kStateCarry:
      if (!StepTo(&c.pos, kDrop)) return;
      // Tested only on arrival at the drop point. A count of exactly 700 does not start the
      // retreat but 701 does, and the global flag prevents a second one.
      if (!FlagArrayTest(kGlobalRetreat) && static_cast<float>(w.gameFrames) > kGameFramesRetreat) {
        RoomGlobalOn(kGlobalRetreat);
        RoomStart(Retreat3);
      }
      MotorStop();
      ClawMotion(kBlockOpen);
      RoomSound(8);
      c.counter = 0, c.state = kStateDrop;
      return;
    case kStateDrop:
      // Lets one enemy go every tenth frame, the last caught first. Those left when the opening
      // motion ends are handled by DropAll.
      if (c.grabbedCount > 0 && ++c.counter % 10 == 0) {
        ActorSetStatus(&w.enemies[c.grabbed[c.grabbedCount - 1]], 1);
        --c.grabbedCount;
      }
      if (RoomMotionEnded(Claw())) {
        DropAll();
        c.counter = 0, c.state = kStatePause;
      }
      return;
    case kStatePause:
      if (++c.counter > 30) {
        ClawMotion(kBlockRest);
        c.state = kStateReturn;
      }
      return;
    case kStateReturn:
      if (StepTo(&c.pos, kHome)) c.counter = 0, c.state = kStateSettle;
      return;
    case kStateSettle: {
      c.pos.x = kHome.x + MathRandSF() * 10.0f;
      c.pos.z = kHome.z + MathRandSF() * 10.0f;
      // Both conditions are needed: more than 10 frames of shaking and the end of the closing
      // motion, whichever takes longer. The claw is then put back exactly on its home position.
      if (++c.counter <= 10 || !RoomMotionEnded(Claw())) return;
      c.pos.x = kHome.x, c.pos.z = kHome.z;
      --w.triesLeft;
      bool all = true;
      for (int k = 0; k < kCraneEnemies; ++k) all = all && Caught(k);
      // Steering goes on while no retreat has begun and at least one enemy is free. Otherwise the
      // crane stops running, which ends the loop in Area4Crane.
      if (!FlagArrayTest(kGlobalRetreat) && !all) {
        c.state = kStateSteer;
        return;
      }
      c.running = 0;
      GameOver();
      for (int k = 0; k < kCraneEnemies; ++k)
        if (!Caught(k)) ActorRouteStop(&w.routes[k]);
      return;
    }
  }
}

// Applies the state's new position to all that hangs on the crane, after first holding it to the
// allowed box. CraneState may therefore overstep for one frame without it being seen.
void CranePlace() {
  R30bWork& w = *g_work;
  Crane& c = w.crane;
  // At an edge the speed along that axis is dropped, so pushing on against the limit stores up
  // nothing that would delay the way back. Tested before the clamp, this also covers a position
  // beyond the edge.
  if (c.pos.x >= kXMax || c.pos.x <= kXMin) c.velocity.x = 0.0f;
  if (c.pos.z >= kZMax || c.pos.z <= kZMin) c.velocity.z = 0.0f;
  c.pos.x = std::clamp(c.pos.x, kXMin, kXMax);
  c.pos.z = std::clamp(c.pos.z, kZMin, kZMax);
  c.pos.y = std::clamp(c.pos.y, kYLow, kYHigh);
  // The shadow is placed with the others here and then moved to its own offset just below, so that
  // order must stay.
  for (ModelObject* o : {Claw(), ClawPart(), ClawShadow()})
    if (o) ModelSetPos(o, &c.pos);
  if (ModelObject* shadow = ClawShadow()) {
    const Vec4 at{c.pos.x + kShadowOffset.x, c.pos.y + kShadowOffset.y, c.pos.z + kShadowOffset.z, 1.0f};
    ModelSetPos(shadow, &at);
  }
  // The rail follows the claw along z only and keeps its own x and y.
  if (ModelObject* rail = RoomSetObjMoved(kObjRail)) {
    const Vec4 at{rail->position.x, rail->position.y, c.pos.z, 1.0f};
    ModelSetPos(rail, &at);
  }
  for (int j = 0; j < c.grabbedCount; ++j) {
    const ActorHandle* h = &w.enemies[c.grabbed[j]];
    // A single enemy hangs straight below the claw. With more, each has its own offset and turn by
    // catch order, so when the drops leave one, it moves to the middle.
    const Vec4 offset = c.grabbedCount == 1 ? Vec4{0.0f, -4000.0f, 0.0f, 0.0f} : kHangOffsets[j];
    Vec4 at{c.pos.x + offset.x, std::max(c.pos.y + offset.y, kHangFloor), c.pos.z + offset.z, 1.0f};
    ActorSetPos(h, &at);
    if (c.grabbedCount > 1) {
      const Vec4 turn{0.0f, kHangYaws[j], 0.0f, 0.0f};
      ActorSetRot(h, &turn);
    }
  }
  if (FlagArrayTest(kGlobalCaught)) ++w.gameFrames;
}

// The crane enemies, and the claw with its part and shadow, run through the game's play lock (the
// claw's motions end the opening, catching and dropping states).
void CranePauseRun(int on) {
  for (int k = 0; k < kCraneEnemies; ++k)
    if (ActorIsActive(&g_work->enemies[k])) ActorSetPauseRun(&g_work->enemies[k], on);
  for (ModelObject* o : {Claw(), ClawPart(), ClawShadow()}) RoomPauseRun(o, on);
}

void Area4Crane(uint32_t) {
  R30bWork& w = *g_work;
  Crane& c = w.crane;
  // Starts each use of the crane afresh. The count of frames since the first catch lies outside
  // this struct and carries on.
  c = Crane{};
  if (!Claw() || !ClawPart() || !ClawShadow() || !SetObjGet(kObjRail)) return EvtTaskEnd();
  // If an enemy is found near the player, the crane refuses to run: the free crane enemies retreat
  // and the game is closed for good, without the question being asked.
  if (ActorNearestToPlayer(nullptr)) {
    RoomMessage(3, 0);
    RoomGlobalOn(kGlobalRetreat);
    RoomStart(Retreat3);
    GameOver();
    return EvtTaskEnd();
  }
  RoomMessage(0, 0);
  if (SceWaitAnswer() != 1) return EvtTaskEnd();
  SceEventLock(0);
  RoomCamera(3);
  // The event lock holds the world still, so the enemies and the claw are let run through it.
  // Without that the claw's motions would not end and the states that wait for them would stay
  // put; the call after the loop takes it back.
  CranePauseRun(1);
  c.running = 1, w.motorSound = 0;
  while (c.running) {
    // The model holds the position between uses, as the struct was just zeroed. Each frame reads
    // it, lets the state change it and writes it back through CranePlace, and that order must be
    // kept.
    c.pos = Claw() ? Claw()->position : c.pos;
    CraneState();
    CranePlace();
    EvtWait(1);
  }
  CranePauseRun(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Can end the game early once something has been caught and no retreat is under way, sending the
// rest off by the short route. The flag is set before that test, so the area counts once, whether
// or not it ended the game.
void Area16End(uint32_t) {
  if (RoomFlagIs(kFlagArea16)) return EvtTaskEnd();
  RoomFlagOn(kFlagArea16);
  AreaEnable(16, 0);
  if (FlagArrayTest(kGlobalCaught) && !FlagArrayTest(kGlobalRetreat) && !RoomFlagIs(kFlagGameOver)) {
    RoomGlobalOn(kGlobalRetreat);
    RoomStart(Retreat1);
    GameOver();
  }
  EvtTaskEnd();
}

// ---- The shutter -------------------------------------------------------------------------------------------

void ShutterSet(bool down) {
  if (ModelObject* s = RoomSetObjMoved(kObjShutter)) {
    const Vec4 at{s->position.x, down ? 0.0f : 2500.0f, s->position.z, 1.0f};
    ModelSetPos(s, &at);
  }
  RoomAreasEnable({13, 15}, down ? 1 : 0);
  if (down) {
    RoomFlagOn(kFlagShutterDown);
    RoomDoorUnlockOff(kLock97);
  } else {
    RoomFlagOff(kFlagShutterDown);
    RoomDoorUnlockOn(kLock97);
  }
}

// The enemies behind the shutter let out: running during the pause, sent off and engaged.
void ShutterRelease() {
  R30bWork& w = *g_work;
  for (int k = 4; k <= 6; ++k) {
    ActorSetPauseRun(&w.enemies[k], 1);
    ActorSetStatus(&w.enemies[k], 1);
    // Slot 6, entry 95, is sent to the far point, and slots 4 and 5 to the near one.
    ActorCallOp16(&w.enemies[k], k == 6 ? &kReleaseFar : &kReleaseNear, kOrderWalk);
    ActorEngage(&w.enemies[k]);
  }
}

void ShutterMove(bool down, bool release) {
  R30bWork& w = *g_work;
  RoomCamera(7);
  if (ModelObject* s = RoomSetObjMoved(kObjShutter)) {
    AreaEnable(13, down ? 1 : 0);
    // The handle is kept in the room's work so that the skip handlers can stop the sound in the
    // middle of a move.
    w.motorSound = RoomSound(down ? 2 : 0, &s->position);
    // 21 frames in steps of 125: raising goes from 0 to 2500 and lowering from 2500 to 0, both
    // ends included. The enemies are let out on the first frame of raising, before the shutter has
    // moved.
    for (int i = 0; i <= 20; ++i) {
      if (!down && i == 0 && release) {
        ShutterRelease();
      }
      RoomSetObjSetY(kObjShutter, down ? 2500.0f - 125.0f * static_cast<float>(i) : 125.0f * static_cast<float>(i));
      EvtWait(1);
    }
    w.motorSound = RoomSound(down ? 3 : 1, &s->position);
  }
  RoomCameraWait();
}

// Common end of raising, watched or skipped. It sets the final height itself and repeats the
// enemies' status, since a skip may come before ShutterRelease has run.
void ShutterRaised(uint32_t) {
  R30bWork& w = *g_work;
  RoomSoundStop(&w.motorSound);
  ShutterSet(false);
  // Area8Switch leaves this flag clear on purpose of this test; setting it here makes the enemies'
  // release happen once.
  if (!RoomFlagIs(kFlagReleased)) {
    RoomFlagOn(kFlagReleased);
    for (int k = 4; k <= 6; ++k) {
      ActorSetStatus(&w.enemies[k], 1);
      ActorSetPauseRun(&w.enemies[k], 0);
    }
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area8Switch(uint32_t) {
  R30bWork& w = *g_work;
  if (!RoomFlagIs(kFlagShutterDown)) {
    SceMessageEx(6, 255, -1, AREA_MESSAGE_KEEP_CAMERA);
    return EvtTaskEnd();
  }
  SceEventLock(1);
  SceMessageCam(5, -1, -1);
  if (SceWaitAnswer() != 1) {
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  const bool release = !RoomFlagIs(kFlagReleased);
  if (release) {
    for (int k = 4; k <= 6; ++k) {
      // Bound before the skip is armed, because ShutterRaised works on these handles and may be
      // called at any moment from then on.
      ActorBindEnemy(&w.enemies[k], kEntries[k], -1, 0, 1, 1);
      ActorSetPauseRun(&w.enemies[k], 1);
    }
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    w.bgmPlaying = 1;
  }
  w.motorSound = 0;
  RoomSkipArm(ShutterRaised, -1);
  RoomSound(4);
  ShutterMove(false, release);
  if (release) EvtWait(30);
  RoomSkipDisarm();
  ShutterRaised(0);
}

// Common end of lowering, watched or skipped: the shutter is put fully down and entry 97 loses its
// run through the pause.
void ShutterLowered(uint32_t) {
  R30bWork& w = *g_work;
  RoomSoundStop(&w.motorSound);
  ShutterSet(true);
  ActorSetPauseRun(&w.enemies[9], 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Entry 97 walks up to the shutter before it comes down.
void Enemy97Walk() {
  R30bWork& w = *g_work;
  ActorBindEnemy(&w.enemies[9], 97, -1, 0, 1, 1);
  ActorSetPauseRun(&w.enemies[9], 1);
  // The walk is over when the enemy's action is back at 0; the task checks this once a frame
  // before the switch sound is played.
  ActorCallOp16(&w.enemies[9], &kWalk97, kOrderWalk97);
  while (ActorGetAction(&w.enemies[9]) != 0) EvtWait(1);
  RoomSound(4);
  EvtWait(20);
}

void Area9Scene(uint32_t) {
  R30bWork& w = *g_work;
  // Does nothing with the shutter already down, and runs at most once. In the first case
  // kFlagShutterScene stays clear, so the scene can still come later.
  if (RoomFlagIs(kFlagShutterDown) || RoomFlagIs(kFlagShutterScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagShutterScene);
  AreaEnable(9, 0);
  SceEventLock(1);
  w.motorSound = 0;
  RoomSkipArm(ShutterLowered, -1);
  RoomCamera(6);
  Enemy97Walk();
  RoomCameraWait();
  ShutterMove(true, false);
  RoomSkipDisarm();
  ShutterLowered(0);
}

// ---- The second state and the exit -------------------------------------------------------------------------

void BindSecondState(uint32_t) {
  R30bWork& w = *g_work;
  EvtWait(2);
  // The crane enemies are bound only in order to be released, which takes them out of the second
  // state.
  for (int k = 0; k < kCraneEnemies; ++k) {
    ActorBindEnemy(&w.enemies[k], kEntries[k], -1, 0, 1, 1);
    ActorRelease(&w.enemies[k]);
  }
  EvtWait(1);
  // The other enemies depend on what has happened: entries 55, 56 and 95 are bound if the shutter
  // has let them out, and entry 97 if its scene has played. Entries 93, 96 and 99 are bound in
  // either case.
  if (RoomFlagIs(kFlagReleased))
    for (int k = 4; k <= 6; ++k) ActorBindEnemy(&w.enemies[k], kEntries[k], -1, 0, 1, 1);
  for (int k : {7, 8, 10}) ActorBindEnemy(&w.enemies[k], kEntries[k], -1, 0, 1, 1);
  if (RoomFlagIs(kFlagShutterScene)) ActorBindEnemy(&w.enemies[9], 97, -1, 0, 1, 1);
  EvtTaskEnd();
}

// Runs without an end while the room lasts. bgmPlaying lets it act only on a change; Area8Switch
// sets it too when it starts the same music, so that is not started twice.
void BgmWatch(uint32_t) {
  R30bWork& w = *g_work;
  for (w.bgmPlaying = 0;; EvtWait(1)) {
    const bool live = ActorNearestToPlayer(nullptr);
    if (live && !w.bgmPlaying) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      w.bgmPlaying = 1;
    } else if (!live && w.bgmPlaying) {
      ROOM_CALL(BgmRoomStop, 3);
      w.bgmPlaying = 0;
    }
  }
}

void Area3Exit(uint32_t) {
  if (RoomFlagIs(kFlagExitScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagExitScene);
  AreaEnable(3, 0);
  // The enemies are removed and the music stopped before the scene begins, with two frames left in
  // between for this to take effect.
  ROOM_CALL(SceRemoveEnemies, 16, 32);
  ROOM_CALL(BgmRoomStop, 3);
  EvtWait(2);
  RoomPlayScene("event/evd/r30bs00.evd", 0);
  // Uses the same slot 2 as the fade to black in Scene00, set between the end of the scene and the
  // room jump.
  SceEffectPortGet().FadeSet(2, 0, 0xff000000u, 0, 0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  const Vec4 position{-6200.0f, 0.0f, -26100.0f, 1.0f}, angles{};
  ROOM_CALL(SceJumpRoom, kNextRoom, &position, &angles, 0, 0);
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 5 && e->frame == 25) FadeToBlack(2, 40);
}

void DoorOpen(uint32_t a) {
  if (a == 128) SceDoorAnimate(2, 0, 28, kObjDoor, -1, -1);
}
void DoorSetOpen(uint32_t a) {
  if (a == 128) SceDoorAnimate(2, 1, 28, kObjDoor, -1, -1);
  EvtTaskEnd();
}

void ClawMake() {
  R30bWork& w = *g_work;
  ModelObject* claw = RoomSetObjFromBlocks(kBlockClaw, kBlockClawTexture, kHome, Vec4{}, "XFile\\Obj\\obm\\obm7200.pmd");
  RoomUnitSet(&w.claw, claw);
  // Without a claw neither the shadow nor the part is made. Area4Crane checks for all of them and
  // for the rail, and ends at once if one is missing.
  if (!claw) return;
  MotionOn(claw, kBlockRest);
  claw->flags |= kUnitClawFlags;
  // The shadow is built from the claw's own model blocks, with its own scale, light mask and
  // flags. It gets the resting motion too, but ClawMotion leaves it out afterwards.
  ModelObject* shadow = RoomSetObjFromBlocks(kBlockClaw, kBlockClawTexture, claw->position, claw->rotation, nullptr);
  if (shadow) {
    const Vec4 at{claw->position.x + kShadowOffset.x, claw->position.y + kShadowOffset.y,
                  claw->position.z + kShadowOffset.z, 1.0f};
    MotionOn(shadow, kBlockRest);
    ModelSetPos(shadow, &at);
    shadow->scale = Vec4{0.01f, 0.01f, 0.01f, 1.0f};
    shadow->lightMask = 4;
    shadow->flags |= kUnitShadowFlags;
  }
  RoomUnitSet(&w.clawShadow, shadow);
  ModelObject* part = RoomSetObjFromBlocks(kBlockPart, kBlockClawTexture, claw->position, claw->rotation,
                                           "XFile\\Obj\\obm\\obm9200.pmd");
  if (part) part->flags |= kUnitClawFlags;
  RoomUnitSet(&w.clawPart, part);
  // Lines the rail up with the claw from the start, as CranePlace does later while the crane runs.
  if (ModelObject* rail = RoomSetObjMoved(kObjRail)) {
    const Vec4 at{rail->position.x, rail->position.y, claw->position.z, 1.0f};
    ModelSetPos(rail, &at);
  }
}

}  // namespace

void R30bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R30bWork& w = *g_work;
  EvtRegisterFunc("evt_r30bs00_func", Scene00);
  const bool second = (g_SystemWork->game.status4 & STATUS4_PARTNER_SPAWN) != 0;
  if (second) {
    if (!RoomFlagIs(kFlagExitScene)) RoomAreaSet(3, Area3Exit);
    AreaEnable(2, 0);
    AreaEnable(3, 1);
  } else {
    AreaEnable(2, 1);
    AreaEnable(3, 0);
  }
  // The crane is set up only in the first state and only until its game is over; in the other
  // cases area 6 stands in for it.
  if (second || RoomFlagIs(kFlagGameOver)) {
    AreaEnable(6, 1);
  } else {
    RoomAreaSet(4, Area4Crane);
    RoomAreaSet(16, Area16End);
    AreaEnable(6, 0);
  }
  ClawMake();
  w.triesLeft = kTries;
  w.gameFrames = 0;
  if (second) {
    ROOM_CALL(ReadModuleGet, EmSetEntryGetType(53), nullptr, 0);
    RoomStart(BindSecondState);
    RoomStart(BgmWatch);
    if (!RoomFlagIs(kFlagShutterScene)) RoomAreaSet(9, Area9Scene);
  } else {
    // All four crane enemies are bound, but only entries 53 and 63 get a patrol.
    for (int k = 0; k < kCraneEnemies; ++k) ActorBindEnemyEx(&w.enemies[k], kEntries[k], -1, 0);
    ActorStartScript(&w.routes[0], 53, kPatrol53, 2, 2, 0);
    ActorStartScript(&w.routes[2], 63, kPatrol63, 2, 2, 0);
  }
  RoomAreaSet(8, Area8Switch);
  // Rebuilds the shutter from its stored flag, so the height, the areas and the door lock agree
  // again after the room is entered anew.
  ShutterSet(RoomFlagIs(kFlagShutterDown));
  SceAreaOneShot(5, 128, kFlagDoor, 4, DoorOpen, DoorSetOpen, 128, 0);
}

void R30bFrame() {}
