// Type 0x36's scripted placements: poses and entrances held until the room's script sets the release
// bit of the placement flag word, then handed to the hunt.
#include "prog/em/em36.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// 135 degrees in radians (three quarters of pi); Em36ScriptEntryLong compares the absolute yaw to
// the target with it.
constexpr float kBehind = 2.3561945f;

void Place(Em36* u, float x, float y, float z, float yaw) {
  const Vec4 at{x, y, z, 1.0f};
  ModelSetPos(u, &at);
  // The previous position follows the jump, so the two don't span the way from the old place to
  // the new one.
  u->prevPosition = u->position;
  u->rotation.y = yaw;
}

void Body(Em36* u, bool on) {
  if (on) u->body.flags |= HIT_BODY_ON;
  else u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// The release request: taken (and cleared) once.
bool Released(Em36* u) {
  if (!(u->placeFlags & EM36_RELEASE)) return false;
  u->placeFlags &= ~EM36_RELEASE;
  return true;
}

// Called anew on every frame of the states that use it, so the value is set again each time and
// not just once on entry.
void HoldHits(Em36* u) { EmHitSetTimer(&u->hitRecord, 0, 2); }

}  // namespace

// The release bit isn't tested here, so this pose doesn't leave by itself and its hit body stays
// off.
void Em36ScriptPoseA(Em36* u) {
  HoldHits(u);
  if (EmEnterStep(u)) {
    EmTypePlay(u, 135, EM_NO_KEYS, 0, kPlay5);
    Place(u, -8906.54f, 1005.07f, -4882.06f, 1.8358682f);
    Body(u, false);
  }
  EmTypeStep(u);
}

void Em36ScriptPoseB(Em36* u) {
  HoldHits(u);
  if (EmEnterStep(u)) {
    EmTypePlay(u, 37, EM_NO_KEYS, 0, kPlay5);
    Em36IdleEffects(u);
    Place(u, -6050.54f, 0.0f, -3660.0f, 1.573289f);
  }
  EmTypeStep(u);
  if (!Released(u)) return;
  Body(u, true);
  u->Wake();
  EmFlagSet(u, 5);
  EmSetMoveState(u, EM36_CHASE);
}

void Em36ScriptPoseC(Em36* u) {
  HoldHits(u);
  if (EmEnterStep(u)) {
    EmTypePlay(u, 37, EM_NO_KEYS, 0, kPlay5);
    EmFlagSet(u, 5);
  }
  EmTypeStep(u);
  if (!Released(u)) return;
  u->dashPause = 300;
  u->Wake();
  EmSetMoveState(u, EM36_CHASE);
}

void Em36ScriptEntry(Em36* u) {
  HoldHits(u);
  switch (u->routine[2]) {
    case 0:
      Place(u, -1767.99f, 0.0f, -4187.12f, 0.0f);
      EmTypePlay(u, 150, 151, 0, kPlay5);
      // With no hit points while it waits; case 1 gives back hpMax on the release.
      u->hp = 0;
      u->routine[2] = 1;
      break;
    case 1:
      EmTypeStep(u);
      if (!Released(u)) break;
      u->hp = u->hpMax;
      EmFlagSet(u, 5);
      u->Wake();
      u->routine[2] = 2;
      break;
    case 2:
      EmTypePlay(u, 152, 153, 0, kPlay1);
      Em36IdleEffects(u);
      u->routine[2] = 3;
      break;
    default:
      // The motion 152 plays without the loop flag, so its first completed cycle ends the
      // entrance. Damaged legs lead to the crawl instead of standing up.
      if (EmCycled(EmTypeStep(u)))
        EmSetMoveState(u, (u->damagedParts & EM36_LEGS) ? EM36_CRAWL_IDLE : EM36_STAND_UP);
      break;
  }
}

void Em36ScriptEntryLong(Em36* u) {
  switch (u->routine[2]) {
    case 0:
      Place(u, -7148.93f, 899.44f, -29680.91f, kMathPi);
      u->hp = 0;
      Body(u, false);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      // Asked for on every waiting frame, unlike in Em36ScriptEntry, where the waiting motion is
      // started once and loops. The release asks for it once more with root motion.
      EmTypePlay(u, 154, 155, 0, MOT_PLAY_NO_CAMERA);
      EmTypeStep(u);
      if (!Released(u)) break;
      Body(u, true);
      u->hp = u->hpMax;
      EmFlagSet(u, 5);
      u->Wake();
      EmTypePlay(u, 154, 155, 0, kPlay1);
      Em36IdleEffects(u);
      u->holdCounter = 98;
      u->routine[2] = 2;
      break;
    default: {
      HoldHits(u);
      if (EmTypeEvents(u) & EM36_EV_NO_REACT) u->typeFlags |= EM36_NO_REACTION;
      // From 98 the counter reaches 0 on the 98th frame of this case; the glow is set from the
      // 99th on.
      if (u->holdCounter > 0) --u->holdCounter;
      else u->typeFlags |= EM36_GLOW;
      // Once the sub-step is 3 the motion is no longer stepped, and the tests below run on every
      // frame until one picks a state.
      if (u->routine[2] == 2 && EmCycled(EmTypeStep(u))) u->routine[2] = 3;
      if (u->routine[2] != 3) break;
      uint8_t sub = 0xFF;
      if (u->targetYawAbs > kBehind) sub = EM36_TURN_AROUND;
      // 9.0e6 is 3000 squared. This test comes last, so a far player is chased even when he is
      // also behind.
      if (u->playerDist2 > 9.0e6f) sub = EM36_CHASE;
      if (sub != 0xFF) EmSetMoveState(u, sub);
      break;
    }
  }
}
