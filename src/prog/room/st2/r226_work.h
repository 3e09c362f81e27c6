// Room 0x226's work block and the pieces its two files share: the fight, gates and ride starts
// (r226.cpp) and the cart rides (r226_ride.cpp).
#pragma once

#include <cstdint>

#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/motion/motion_data.h"

class EnemyBase;
class HitObject;
class ModelObject;

enum : int { R226_HANDLES = 22, R226_SPEEDS = 8 };

// The duck the cart's next obstacle asks for: both shoulders, the left or the right combination.
enum : int32_t { R226_DODGE_BOTH = 0, R226_DODGE_LEFT = 1, R226_DODGE_RIGHT = 2 };

// Room flags and game flags both files use.
enum : uint32_t {
  R226_FLAG_RIDE1 = 2,
  R226_FLAG_CRASH = 3,
  R226_FLAG_RIDE2 = 5,
  R226_FLAG_OVER = 13,
};
enum : uint32_t {
  R226_GLOBAL_WINDOW = 2,  // the duck window is open
  R226_GLOBAL_DUCKED = 3,
  R226_GLOBAL_LAST = 4,    // the last obstacle came: the next duck leads into the crash
  R226_GLOBAL_HIT = 32,
  R226_GLOBAL_FELL = 33,
  R226_GLOBAL_DYING = 34,
  R226_GLOBAL_TIMING = 36,  // the time-out counts
};

struct R226Work {
  RoomUnitRef cart;
  HitObject* mainHits[4];
  HitObject* wallHits[4];
  ActorHandle handles[R226_HANDLES];
  int32_t pumpPower, pumpLevel, pumpNewLevel, pumpCount;
  int32_t idleFrames;
  Vec4 eyeOffset, targetOffset;
  float fallSpeed;
  int32_t musicChannel;
  int32_t mashCount, mashFrames;
  int32_t dodgeKind;  // kept here: the cart object has no word for it
  // The ride's motions, bound at the set-up (an absent block leaves its entry empty).
  MotionData pumpMotion, fallMotion, duckMotion, crashJump, obstacleA, obstacleB;
  MotionData jumpMotion, struggleMotion, winMotion, loseMotion, timeOutPlayer, timeOutCart;
  MotionData pitCamera, cartStart, cartIntro;
  MotFrameTable pumpTables[R226_SPEEDS];
  uint8_t pumpTableBound[R226_SPEEDS];
};
extern R226Work* g_r226;

ModelObject* R226Cart();
// The units of the 22 handles that are active.
int R226CountActive();
// A collision object on or off (its enabled bit); nothing for null.
void R226HitOn(HitObject* object, bool on);

// The player routines of the rides and of the deaths, and the ride tasks.
void R226Ride1(EnemyBase* player);
void R226Ride2(EnemyBase* player);
void R226FallHit(EnemyBase* player);
void R226FallPit(EnemyBase* player);
void R226TimeOut(uint32_t);
void R226CartCrash(uint32_t);
// The ride's blocks bound into the work block.
void R226RideBind();
