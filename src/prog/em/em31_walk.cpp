// Type 0x31's walker on the move: the half and perch tests, the floor snap, the attack choice, the charge
// and leap checks, the kind-31 objects in its way, and its movement states (awaken, watch, walk, heavy
// walk, turn, rear, lower, cross, the two strike stances).
#include <cmath>

#include "prog/em/em31.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

// Chooses what the walker does next and runs the movement states that follow. A state sets itself
// up on its first frame, steps its motion and then asks the decision functions, which change the
// state themselves and report whether they did. Em31Watch and Em31Walk finish with
// Em31DecisionTail, so a charge, leap or crossing can replace a state picked earlier in the same
// frame. The walker's stances command the matching strike from the rider, while the cooldown
// fields and the rider's hit flag space the attacks out.
constexpr float kPi = kMathPi;
// In degrees: 45, 135, 30 and 60 here; below, the walk turns by at most 2.8 a frame and the
// crossing by 11.25.
constexpr float kQuarter = 0.7853982f, kThreeQuarters = 2.3561945f, kSixth = 0.5235988f, kThird = 1.0471976f;
constexpr float kWalkTurn = kPi / 64.0f, kCrossTurn = 0.19634955f;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirror1 = kPlay1 | MOT_PLAY_MIRRORED;
constexpr uint16_t kMirror5 = kPlay5 | MOT_PLAY_MIRRORED;

uint8_t& Step(Em31* u) { return u->routine[2]; }
// Starts the state at step 0, so going to the state already running sets it up again; Em31Turn
// uses this to turn twice.
void To(Em31* u, uint8_t sub, uint8_t argument = 0) { EmSetRoutine(u, EM_ROUTINE_NORMAL, sub, 0, argument); }
// Tells whether an earlier line of the same frame has already changed the state.
bool In(const Em31* u, uint8_t sub) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub; }

EnemyBase* Player() { return Em31Player(); }

bool RiderHitPlayer(const Em31* w) {
  const Em31* r = Em31RiderOf(w);
  return r && (r->typeFlags & EM31_HIT_PLAYER);
}
bool RiderActive(const Em31* w) {
  const Em31* r = Em31RiderOf(w);
  return r && r->riderActive;
}
bool Reared(const Em31* w) { return (w->typeFlags & EM31_REARED) != 0; }

bool Across(const Em31* w) {
  const EnemyBase* p = Player();
  return p && Em31PlayerAcross(w->position, p->position);
}
// The crossing's start: the count of crossings in a row cleared.
bool CrossIfAcross(Em31* w) {
  if (!Across(w)) return false;
  w->crossCount = 0;
  To(w, EM31_CROSS);
  return true;
}

// The player pushed ahead along his recent movement, kept at his height.
Vec4 PlayerAhead() {
  const EnemyBase* p = Player();
  if (!p) return Vec4{0, 0, 0, 1};
  Vec4 at{};
  EmGetRootOffsetPos(&at, 18.0f, nullptr);
  at.y = p->position.y;
  at.w = 1.0f;
  return at;
}

// The kind-31 objects that stand idle, one by one.
template <class F>
bool AnyIdleObject(F&& test) {
  // Stops at the first object the test accepts, so a test can leave details of that object in a
  // captured variable.
  EmObjectPort& objects = EmObjectPortGet();
  for (ModelObject* o = objects.ObjKind31Next(nullptr); o; o = objects.ObjKind31Next(o))
    if (objects.ObjKind31IsIdle(o) && test(o)) return true;
  return false;
}

bool Within(float v, float half) { return v >= -half && v <= half; }

// The target is copied, so the charge goes to where the player stood when it was chosen.
void Charge(Em31* w, const Vec4& target) {
  w->chargeTarget = target;
  w->typeFlags &= ~EM31_REARED;
  To(w, EM31_CHARGE);
}

// The turn motion by the size of a turn (flags 1 for a turn to the negative side, else mirrored).
void PlayTurn(Em31* w, float size, bool negative, bool largest) {
  const uint32_t flags = negative ? kPlay1 : kMirror1;
  // A turn of 150 degrees plays 18, 100 plays 16 and 50 plays 20; largest forces the first
  // whatever the size.
  if (largest || size > kThreeQuarters) EmTypePlay(w, 18, 19, 10, flags);
  else if (size > kThird) EmTypePlay(w, 16, 17, 10, flags);
  else EmTypePlay(w, 20, 21, 10, flags);
}

void TurnToward(Em31* w, const Vec4& point, float max) {
  w->rotation.y = MathWrapAngle(w->rotation.y + MathYawStepTo(&w->position, &point, w->rotation.y, max));
}

// The end of a strike stance: turn, watch or walk.
void StanceEnd(Em31* w) {
  // More than 45 degrees off comes first; otherwise a running attack pause means watching and none
  // means walking.
  if (w->turnYawAbs > kQuarter) return To(w, EM31_TURN);
  To(w, w->attackCooldown > 0 ? EM31_WATCH : EM31_WALK);
}

void StanceStep(Em31* w) {
  // Done before the motion's end is tested, so StanceEnd already sees the new pause and picks
  // watching.
  if (Em31RiderOf(w) && RiderHitPlayer(w)) Em31AttackCooldownByRank(w);
  if (EmCycled(EmTypeStep(w))) StanceEnd(w);
}

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------------------

bool Em31PlayerAcross(const Vec4& w, const Vec4& p, bool strict) {
  // West is x below -49000 and east is x above -39000; a player in the gap between isn't across.
  // With the player west, the walker must also stand in a strip of the east side. That strip ends
  // at -35000, or at -34000 with strict, so x -34500 passes only with strict.
  const float east = strict ? -34000.0f : -35000.0f;
  if (p.x < -49000.0f && w.x > -39000.0f && w.x < east && w.z > 55000.0f) return true;
  return p.x > -39000.0f && w.x < -49000.0f;
}

bool Em31PlayerOnPerch(const Vec4& p) {
  static const Vec4 kPerches[2] = {{-51085.0f, 19361.0f, 52299.0f, 1.0f}, {-37130.0f, 17861.0f, 87721.0f, 1.0f}};
  // Within 3000 on the flat and less than 500 in height of either perch.
  for (const Vec4& perch : kPerches)
    if (EmWithin(EmFlatDist2(p, perch), 3000.0f) && std::fabs(p.y - perch.y) < 500.0f) return true;
  return false;
}

// Moves the body to one of three standing places by where it is now: west, east, or the single
// point for the rest of the room. In the first two z is kept but held to 65000 to 75000, so 80000
// becomes 75000.
void Em31SnapToFloor(Em31* u, bool facePlayer) {
  Vec4 at = u->position;
  const auto clampZ = [](float z) { return std::fmax(65000.0f, std::fmin(75000.0f, z)); };
  if (at.x < -44500.0f) {
    at = Vec4{-53000.0f, EM31_WEST_FLOOR, clampZ(at.z), 1.0f};
  } else if (at.x < -32000.0f && at.z > 55188.0f) {
    at = Vec4{-35000.0f, EM31_EAST_FLOOR, clampZ(at.z), 1.0f};
  } else {
    at = Vec4{-28822.0f, EM31_EAST_FLOOR, 53249.0f, 1.0f};
  }
  // The yaw snaps to the nearer of the two directions along z. With facePlayer it is exactly 0 or
  // 180 degrees, without it 30 or 210.
  const bool ahead = std::fabs(MathWrapAngle(u->rotation.y)) <= kPi / 2.0f;
  const float yaw = ahead ? (facePlayer ? 0.0f : kSixth) : (facePlayer ? kPi : 3.66519f);
  Em31PlaceAt(u, at, yaw);
}

// ---- Decisions ------------------------------------------------------------------------------------------

bool Em31RearTest(const Em31* w) {
  const EnemyBase* p = Player();
  // 6.4e7 is 8000 squared: rearing needs a player more than 8000 away, within 30 degrees of the
  // front and level with the walker.
  return p && w->playerDist2 > 6.4e7f && w->raiseCooldown == 0 && w->turnYawAbs < kSixth &&
         std::fabs(p->position.y - w->position.y) <= 100.0f && !Reared(w) && Em31Rank() > 1;
}

bool Em31ObjectAhead(Em31* w) {
  float side = 0.0f;
  const bool found = AnyIdleObject([&](ModelObject* o) {
    const Vec4 l = EmToFrame(w, o->position);
    // The search stops at the object that fits, so side holds that object's x afterwards. It gives
    // stance 1 or 4, which overrides the direction the stance would work out.
    side = l.x;
    return Within(l.x, 3500.0f) && Within(l.y, 500.0f) && l.z >= 0.0f && l.z <= 4000.0f;
  });
  if (found) To(w, EM31_STRIKE_STANCE, side < 0.0f ? 1 : 4);
  return found;
}

// The result is also the rider's strike argument in Em31Cross: 1 for the positive side, 2 for the
// negative, 0 for none. An object too far to the side is passed over and the next one tried.
int Em31ObjectBeside(Em31* w) {
  int side = 0;
  AnyIdleObject([&](ModelObject* o) {
    const Vec4 l = EmToFrame(w, o->position);
    if (!Within(l.y, 500.0f) || l.z < -1500.0f || l.z > 3500.0f) return false;
    if (l.x >= 0.0f && l.x <= 2500.0f) side = 1;
    else if (l.x >= -2500.0f && l.x < 0.0f) side = 2;
    return side != 0;
  });
  return side;
}

bool Em31ChargeCheck(Em31* w) {
  const EnemyBase* p = Player();
  // 2.25e8 is 15000 squared, so nearer players are not charged.
  if (!p || !(w->typeFlags & EM31_DETOUR) || w->playerDist2 < 2.25e8f) return false;
  if (std::fabs(p->position.y - w->position.y) > 100.0f) return false;
  const Vec4& q = p->position;
  // Parts of the room where a charge isn't started: two stretches of z within this band of x, and
  // a circle of 4000 around the point below.
  const bool band = q.x > -52000.0f && q.x < -36000.0f;
  if (band && ((q.z > 55000.0f && q.z < 61000.0f) || q.z > 79000.0f)) return false;
  if (EmWithin(EmFlatDist2(q, Vec4{-43811.0f, 0.0f, 47353.0f, 1.0f}), 4000.0f)) return false;
  const float yaw = MathYawTo(&w->position, &q);
  const bool blocked = AnyIdleObject([&](ModelObject* o) {
    const Vec4 l = EmToYawFrame(w->position, yaw, o->position);
    // An object blocks when it lies within 3500 of the straight line and nearer than the player.
    // The squares are compared to save a root, so z must be tested for being positive first.
    return Within(l.x, 3500.0f) && l.z > 0.0f && l.z * l.z < w->playerDist2;
  });
  if (blocked) return false;
  Charge(w, q);
  return true;
}

// Looks for a take-off point near the walker and a landing point with the same paramB, then
// charges to the landing. The first pair that fits is taken.
bool Em31LeapCheck(Em31* w) {
  const EnemyBase* p = Player();
  if (!p) return false;
  const uint32_t n = EmiPointCount();
  for (uint32_t i = 0; i < n; ++i) {
    EmiPoint off{};
    if (!EmiPointGet(i, &off) || off.kind != EMI_KIND_LEAP || off.subKind != 0 || off.paramA != EMI_LEAP_TAKE_OFF)
      continue;
    if (!EmWithin(EmFlatDist2(off.position, w->position), 3000.0f)) continue;
    // The player must be at least 6000 ahead, measured along the take-off point's yaw and not the
    // walker's.
    if (EmToYawFrame(off.position, off.yaw, p->position).z < 6000.0f) continue;
    for (uint32_t j = 0; j < n; ++j) {
      EmiPoint land{};
      if (!EmiPointGet(j, &land) || land.kind != EMI_KIND_LEAP || land.subKind != 0 ||
          land.paramA != EMI_LEAP_LANDING || land.paramB != off.paramB)
        continue;
      // The limit of pi gives the full angle, so the walker must already face the landing to
      // within 15 degrees.
      if (std::fabs(MathYawStepTo(&w->position, &land.position, w->rotation.y, kPi)) > 0.2617994f) continue;
      Vec4 at = land.position;
      at.w = 1.0f;
      Charge(w, at);
      return true;
    }
  }
  return false;
}

void Em31DecisionTail(Em31* w) {
  // The order is the priority: a leap is looked for only without a charge, and a crossing only
  // without either.
  if (Em31ChargeCheck(w) || Em31LeapCheck(w)) return;
  CrossIfAcross(w);
}

bool Em31ChooseAttack(Em31* w) {
  // Comes before the pause is tested, so an object in the way is struck even while attacks are
  // held back.
  if (Em31ObjectAhead(w)) return true;
  if (w->attackCooldown > 0) return false;
  const EnemyBase* p = Player();
  if (!p) return false;
  // The attacks below are aimed at where the player is heading, so a running player is met and not
  // followed.
  const Vec4 ahead = PlayerAhead();
  const Vec4 l = EmToFrame(w, ahead);
  // The sweep and swipe need no active rider; the attacks after them do, hence the test that
  // follows.
  if (w->position.y + 1000.0f > p->position.y && !Reared(w) && Within(l.x, 2500.0f) && l.z >= 3000.0f &&
      l.z <= 4000.0f) {
    To(w, Em31Coin10(5) ? EM31_SWEEP : EM31_SWIPE);
    return true;
  }
  if (!RiderActive(w)) return false;
  if (Within(l.x, 1000.0f) && l.y > 1000.0f && l.z < 6000.0f) {
    To(w, EM31_REACH_HIGH);
    return true;
  }
  if (w->decisionCooldown > 0) return false;
  if (!Em31Coin10(5)) {
    // Without this the coin would be tossed anew on each frame and soon succeed. The pause gives
    // the player a real chance to get away.
    w->decisionCooldown = 15;
    return false;
  }
  if (Within(l.x, 500.0f) && Within(l.y, 100.0f) && l.z >= 3000.0f && l.z <= 5000.0f) {
    To(w, Em31Coin10(5) ? EM31_REACH_LOW : EM31_STRIKE_STANCE);
    return true;
  }
  if (Within(l.x, 800.0f) && Within(l.y, 100.0f) && l.z >= 0.0f && l.z <= 2000.0f) {
    // Of the four values, 0 and 1 reach low, 2 takes the near stance and 3 charges.
    switch (EmTypeRand() & 3) {
      case 2: To(w, EM31_STRIKE_STANCE_NEAR); break;
      case 3: Charge(w, p->position); break;
      default: To(w, EM31_REACH_LOW); break;
    }
    return true;
  }
  if (EmWithin(EmFlatDist2(w->position, ahead), 5000.0f)) {
    To(w, EM31_STRIKE_STANCE);
    return true;
  }
  return false;
}

// ---- States ---------------------------------------------------------------------------------------------

void Em31Awaken(Em31* w) {
  // Steps 0 and 1 hold the walker on the first frame of motion 63 until EM31_PLACE_START is set,
  // like the rider's waiting state. The motion then plays once, and the props appear at its frame
  // 400.
  w->typeFlags |= EM31_CHAIN_B_STILL;
  switch (Step(w)) {
    case 0:
    case 1:
      EmTypePlay(w, 63, EM_NO_KEYS, 0, kPlay1);
      EmTypeStep(w);
      Step(w) = (w->placeFlags & EM31_PLACE_START) ? 2 : 1;
      return;
    case 2:
      EmTypePlay(w, 63, EM_NO_KEYS, 0, kPlay1);
      EmFlagSet(w, EM31_BIT_ACTIVE);
      Em31Effect(w, 38, nullptr, true);
      Step(w) = 3;
      return;
    default: {
      const uint16_t s = EmTypeStep(w);
      if (EmTypeFrameWithin(w, 399.7f, 400.3f)) Em31PropsCreate(w);
      if (EmEnded(s)) To(w, EM31_WALK);
      return;
    }
  }
}

void Em31Watch(Em31* w) {
  if (EmEnterStep(w)) {
    if (Reared(w)) EmTypePlay(w, 54, EM_NO_KEYS, 30, kPlay5);
    else EmTypePlay(w, 9, EM_NO_KEYS, 30, kPlay5);
    EmTypeCollision(w, true);
    w->stateCount = Em31WatchWaitByRank(false);
  }
  EmTypeStep(w);
  if (!Em31ChooseAttack(w)) {
    // A hit by the rider starts both the attack pause and the watch anew, so the player gets time
    // to recover.
    if (RiderHitPlayer(w)) {
      const uint8_t rank = Em31Rank();
      w->attackCooldown = rank < 2 ? 120 : (rank < 4 ? 90 : 60);
      w->stateCount = Em31WatchWaitByRank(true);
    }
    // When the wait is over, rearing comes first, then a turn if the target is more than 45
    // degrees off, and walking last.
    if (EmTimerRun(w->stateCount)) {
      if (Em31RearTest(w)) To(w, EM31_REAR);
      else if (w->targetYawAbs > kQuarter) To(w, EM31_TURN);
      else To(w, EM31_WALK);
    }
  }
  // Runs even when an attack was just chosen, and may replace it.
  Em31DecisionTail(w);
}

void Em31Walk(Em31* w) {
  if (EmEnterStep(w)) {
    // The count is of motion cycles: 2 means the third cycle's end leads to watching, and a reared
    // walker gets six cycles.
    if (Reared(w)) EmTypePlay(w, 55, 56, 10, kPlay5, 3), w->stateCount = 5;
    else EmTypePlay(w, 10, 11, 10, kPlay5, 3), w->stateCount = 2;
  }
  TurnToward(w, w->moveTarget, kWalkTurn);
  if (EmCycled(EmTypeStep(w))) {
    if (w->stateCount > 0) {
      --w->stateCount;
      if (Em31RearTest(w)) To(w, EM31_REAR);
    } else {
      To(w, EM31_WATCH);
    }
  }
  // The cycle's end above may have changed the state already, and an attack chosen now would
  // overwrite that.
  if (In(w, EM31_WALK) && !Em31ChooseAttack(w)) {
    Em31FootStrikes(w);
    // The first that applies wins: more than 45 degrees off, player nearer than 3500, or a hit by
    // the rider.
    if (w->turnYawAbs > kQuarter) {
      To(w, EM31_TURN);
    } else if (w->playerDist2 < 1.225e7f) {
      To(w, EM31_WATCH);
    } else if (RiderHitPlayer(w)) {
      Em31AttackCooldownByRank(w);
      To(w, EM31_WATCH);
    }
  }
  Em31DecisionTail(w);
}

void Em31HeavyWalk(Em31* w) {
  w->typeFlags |= EM31_HEAVY_STEPS;
  if (EmEnterStep(w)) {
    EmTypePlay(w, 59, 60, 10, kPlay5, 3);
    Em31Command(w, EM31_RIDER_LASH);
    // Below rank 4 the walker lowers itself at the end of the fourth cycle, otherwise of the
    // sixth.
    w->stateCount = Em31Rank() < 4 ? 3 : 5;
  }
  TurnToward(w, w->moveTarget, kWalkTurn);
  bool lower = false;
  if (EmCycled(EmTypeStep(w))) {
    if (w->stateCount > 0) --w->stateCount;
    else lower = true;
    // More than 135 degrees off at a cycle's end means lowering for certain; in the middle of a
    // cycle the coin below decides between lowering and turning.
    if (w->turnYawAbs > kThreeQuarters) lower = true;
  }
  if (lower) {
    To(w, EM31_LOWER);
  } else if (w->turnYawAbs > kThreeQuarters) {
    if (!Em31Coin10(5)) {
      To(w, EM31_LOWER);
    } else {
      // The rider's lash loops without an end, so it has to be called off before a turn. Lowering
      // gives the rider its own command.
      Em31Command(w, EM31_RIDER_IDLE);
      To(w, EM31_TURN);
    }
  } else {
    // After a hit two cycle ends at most remain: the first takes the count to 0, the second
    // lowers. A count already at 0 must not go back to 1, or the flag could keep the walk going.
    if (RiderHitPlayer(w) && w->stateCount > 0) w->stateCount = 1;
    Em31FootStrikes(w);
  }
  CrossIfAcross(w);
}

void Em31Turn(Em31* w) {
  if (EmEnterStep(w)) PlayTurn(w, w->turnYawAbs, w->turnYaw < 0.0f, w->routine[3] != 0);
  if (!EmCycled(EmTypeStep(w))) return;
  // A player who crossed during the turn matters more than finishing it. Otherwise the turn is
  // repeated until the walker is within 45 degrees.
  if (CrossIfAcross(w)) return;
  if (w->turnYawAbs > kQuarter) return To(w, EM31_TURN);
  if (Reared(w)) return To(w, EM31_HEAVY_WALK);
  To(w, Em31RearTest(w) ? EM31_REAR : EM31_WALK);
}

void Em31Rear(Em31* w) {
  w->typeFlags |= EM31_HEAVY_STEPS;
  if (EmEnterStep(w)) {
    EmTypePlay(w, 50, 51, 30, kPlay1);
    Em31Command(w, EM31_RIDER_REAR);
    w->typeFlags |= EM31_REARED;
    // Em31RearTest needs this at 0, so the walker can't rear again soon after.
    w->raiseCooldown = 450;
  }
  if (EmCycled(EmTypeStep(w))) To(w, w->targetYawAbs > kQuarter ? EM31_TURN : EM31_HEAVY_WALK);
}

void Em31Lower(Em31* w) {
  // Written on each frame and not just on entry, so the full 450 are still to run when the
  // lowering ends.
  w->raiseCooldown = 450;
  if (EmEnterStep(w)) {
    EmTypePlay(w, 52, EM_NO_KEYS, 30, kPlay1);
    w->typeFlags &= ~EM31_REARED;
    Em31Command(w, EM31_RIDER_LOWER);
  }
  if (EmCycled(EmTypeStep(w))) To(w, w->targetYawAbs > kQuarter ? EM31_TURN : EM31_WALK);
}

namespace {

// The leap across to the other half: a charge to the far floor.
void LeapAcross(Em31* w) {
  // Keeps z and replaces x and the height by those of the far side. Charge isn't needed to clear
  // the reared flag, since Em31Cross does that on each frame.
  Vec4 at = w->position;
  if (w->position.x > EM31_HALF_LINE) at.x = -52600.0f, at.y = EM31_WEST_FLOOR;
  else at.x = -35500.0f, at.y = EM31_EAST_FLOOR;
  To(w, EM31_CHARGE);
  w->chargeTarget = at;
}

// The yaw that faces the other half: plus 90 degrees from the west, minus 90 from the east.
float Goal(const Em31* w) { return w->position.x <= EM31_HALF_LINE ? kPi / 2.0f : -kPi / 2.0f; }
float ToGoal(const Em31* w) { return MathWrapAngle(Goal(w) - w->rotation.y); }

void TurnToGoal(Em31* w) {
  const float d = ToGoal(w);
  // At most 11.25 degrees a frame: 30 degrees take three frames, of 11.25, 11.25 and 7.5.
  w->rotation.y = MathWrapAngle(w->rotation.y + std::fmax(-kCrossTurn, std::fmin(kCrossTurn, d)));
}

float PlayerSide(const Em31* w) {
  const EnemyBase* p = Player();
  return p ? MathYawStepTo(&w->position, &p->position, w->rotation.y, kPi) : 0.0f;
}

}  // namespace

// Steps 0 and 1 turn to the far half, 2 and 3 close the remaining angle, 4 and 5 stand and wait, 6
// and 7 throw, and 8 and 9 strike an object beside the walker. The state ends by watching once the
// player is no longer across, or by leaping after him.
void Em31Cross(Em31* w) {
  w->typeFlags &= ~EM31_REARED;
  w->raiseCooldown = 450;
  const EnemyBase* p = Player();
  const float d = ToGoal(w), s = PlayerSide(w);
  // Less than 15 degrees off needs no turn motion; step 3 corrects the rest.
  if (Step(w) == 0 && std::fabs(d) < 0.2617994f) Step(w) = 2;
  uint16_t status = 0;
  // The even steps start a motion, so there is nothing to step on those frames.
  if (Step(w) != 0 && Step(w) != 2 && Step(w) != 4 && Step(w) != 6 && Step(w) != 8) status = EmTypeStep(w);
  switch (Step(w)) {
    case 0:
      PlayTurn(w, std::fabs(d), d < 0.0f, false);
      Step(w) = 1;
      return;
    case 1:
      if (EmCycled(status)) Step(w) = 2;
      return;
    case 2:
      EmTypePlay(w, 61, 62, 10, s <= 0.0f ? kPlay5 : kMirror5, 3);
      w->crossSide = s > 0.0f ? 1 : 0;
      Step(w) = 3;
      return;
    case 3: {
      TurnToGoal(w);
      if (std::fabs(ToGoal(w)) < 0.08726647f) {
        Step(w) = 4;
        return;
      }
      if (!Across(w)) return To(w, EM31_WATCH);
      if (!p || Em31PlayerOnPerch(p->position)) return LeapAcross(w);
      if (p->position.x <= -31000.0f && p->position.z >= 55000.0f) {
        // The player has changed sides since the motion began, so step 2 picks it again with the
        // other mirroring.
        if ((w->crossSide == 0 && s > 0.0f) || (w->crossSide == 1 && s < 0.0f)) {
          Step(w) = 2;
          return;
        }
        const int side = RiderActive(w) ? Em31ObjectBeside(w) : 0;
        if (side) {
          Em31Command(w, EM31_RIDER_STRIKE, static_cast<uint8_t>(side));
          Step(w) = 8;
        }
        return;
      }
      return LeapAcross(w);
    }
    case 4:
      EmTypePlay(w, 9, EM_NO_KEYS, 30, kPlay5);
      Step(w) = 5;
      return;
    case 5:
      TurnToGoal(w);
      if (!Across(w)) return To(w, EM31_WATCH);
      // The throw needs the pause at 0 and an active rider. Until then a walker more than 10
      // degrees off goes back to step 2 to line up.
      if (w->attackCooldown == 0 && RiderActive(w)) Step(w) = 6;
      else if (std::fabs(ToGoal(w)) > 0.17453294f) Step(w) = 2;
      return;
    case 6:
      EmTypePlay(w, 27, EM_NO_KEYS, 30, kPlay1);
      Em31Command(w, EM31_RIDER_THROW);
      ++w->crossCount;
      Step(w) = 7;
      return;
    case 7:
      TurnToGoal(w);
      if (!EmCycled(status)) return;
      // The count was raised before the throw, so after the third one the walker leaps whatever
      // the coin says.
      if (Em31Coin10(7) && w->crossCount < 3) Step(w) = 2;
      else LeapAcross(w);
      return;
    case 8:
      EmTypePlay(w, 9, EM_NO_KEYS, 30, kPlay5);
      w->stateCount = 90;
      Step(w) = 9;
      return;
    default:
      TurnToGoal(w);
      if (EmTimerRun(w->stateCount)) Step(w) = 4;
      return;
  }
}

void Em31StrikeStance(Em31* w) {
  if (EmEnterStep(w)) {
    const Vec4 ahead = PlayerAhead();
    const float a = MathYawStepTo(&w->position, &ahead, w->rotation.y, kPi);
    uint8_t direction = 0;
    // Beyond 90 degrees the sign picks 2 or 3, beyond 20 it is 1 for both sides, and less is 0. So
    // -100 gives 2 and 30 gives 1. Direction 4 comes only through the argument, which
    // Em31ObjectAhead sets.
    if (std::fabs(a) > kPi / 2.0f) direction = a < 0.0f ? 2 : 3;
    else if (std::fabs(a) > 0.34906587f) direction = 1;
    if (w->routine[3] != 0) direction = w->routine[3];
    switch (direction) {
      case 1: EmTypePlay(w, 28, 29, 30, kPlay1); break;
      case 2: EmTypePlay(w, 32, 33, 30, kPlay1); break;
      case 3: EmTypePlay(w, 32, 33, 30, kMirror1); break;
      case 4: EmTypePlay(w, 28, 29, 30, kMirror1); break;
      default: EmTypePlay(w, 30, 31, 30, kPlay1); break;
    }
    // The rider gets the same number, and its strike pairs 1 with 4 and 2 with 3 in the same way,
    // so both motions fit together.
    Em31Command(w, EM31_RIDER_STRIKE, direction);
    return;
  }
  StanceStep(w);
}

void Em31StrikeStanceNear(Em31* w) {
  if (EmEnterStep(w)) {
    EmTypePlay(w, 12, 13, 30, kPlay1);
    // A player this close gets the rider's default strike, without any aiming.
    Em31Command(w, EM31_RIDER_STRIKE, 0);
    return;
  }
  StanceStep(w);
}
