/*
 * Runs the unit's frame and holds what its attacks and grabs build on. Move lets the damage intake
 * work on the bits of the last frame, clears the per-frame ones, senses the player, runs the
 * current state, and then does limbs, matrices, collision, chains and sound cues. Em3fSetState
 * writes the routine bytes and RunState turns them back into a state number and its routine. The
 * idle and walk states call Decide, which first drains the rest gauge's hold, then fills the
 * aggression gauge, and picks an attack once it reaches 100.
 */
#include <algorithm>
#include <cmath>

#include "prog/em/em3f/em3f.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/seam/world_effect_port.h"

const char EM3F_MODULE_FILE[] = "rel\\em3f.rel";

namespace {

constexpr float kPi = kMathPi, kDeg = kMathPi / 180.0f;
enum : uint32_t { kMesh = 7, kTextures = 4, kSecond = 8, kRightHand = 9, kLeftHand = 10, kEffects = 3 };
constexpr uint32_t kBgReducedMask = 0x1c2810;
constexpr uint32_t kPadLockLow = 0xEFCF1000u, kPadLockHigh = 0x540u;
enum : int { kDeathStream = 275 };
constexpr uint32_t kDeathBgmFlags = 0x80000003u;

// The mirror map: joints 5 to 10 with 11 to 16, 18 to 21 with 22 to 25, the others their own.
const EmMirrorTable<54> kMirror{0,  1,  2,  3,  4,  11, 12, 13, 14, 15, 16, 5,  6,
                                7,  8,  9,  10, 17, 22, 23, 24, 25, 18, 19, 20, 21};

// The position, size, joint and kind go unchanged to HitShapeInit and HitShapeAdd.
struct Shape {
  float x, y, z, radius, length;
  uint16_t joint, kind;
};
// One entry more than EM3F_SHAPES: the first is the unit's own shape, the others fill u->shapes.
// The joint numbers are what TakeDamage and Em3fFlinchState compare, so changing one here changes
// the reaction to a hit there.
constexpr Shape kShapes[EM3F_SHAPES + 1] = {
    {0, -100, -50, 300, 380, 1, 1}, {0, -40, 10, 150, 115, 5, 1}, {-250, 0, 0, 130, 250, 6, 3},
    {0, 0, 0, 130, 250, 12, 3},     {-300, 0, 0, 130, 300, 9, 3}, {0, 0, 0, 130, 300, 15, 3},
    {0, -100, 0, 200, 200, 20, 1},  {0, -100, 0, 200, 200, 24, 1}, {0, 0, 0, 200, 200, 21, 1},
    {0, 0, 0, 200, 200, 25, 1},     {0, 0, 50, 110, 0, 35, 1},
};

SystemWorkGame& Game() { return g_SystemWork->game; }
EnemyBase* Player() { return EmTypePlayer(); }
bool InRoom() { return Game().currentRoom == EM3F_ROOM; }

// ---- Senses ---------------------------------------------------------------------------------------------

void Sense(Em3f* u) {
  EnemyBase* player = Player();
  // A dead unit keeps the values of its last living frame.
  if (u->hp <= 0 || !player) return;
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  // With a result of 1 the unit heads straight for the player; otherwise moveTarget stays the next
  // point of the route.
  if (RouteNextPoint(agent, &player->position, &u->moveTarget, 0, nullptr) == 1) {
    u->bits |= EM3F_CLEAR_WAY;
    u->moveTarget = player->position;
  }
  u->targetYaw = MathYawStepTo(&u->position, &u->moveTarget, u->rotation.y, kPi);
  u->targetYawAbs = std::fabs(u->targetYaw);
  u->routeDist = RouteDistance(&u->position, &player->position);
  // The maximum keeps a negative squared distance from turning into a NaN, which would fall
  // through every class test.
  u->distance = std::sqrt(std::max(u->playerDist2, 0.0f));
  u->routeClass = Em3fRouteClass(u->routeDist);
  u->distanceClass = Em3fDistanceClass(u->distance);
  if (u->headYawAbs <= 1.3962635f) u->bits |= EM3F_FRONT;
  // The head yaw and the sight line use the same two points, joint 7 and a point 1500 above the
  // player's position. The yaw is still measured against the body's rotation, not the head's.
  const Vec4 head = EmTypeJoint(u, 7), above = EmRaised(player->position, 1500.0f);
  u->headYaw = MathYawStepTo(&head, &above, u->rotation.y, kPi);
  u->headYawAbs = std::fabs(u->headYaw);
  u->heightDiff = u->position.y - player->position.y;
  if (EmMainClear(head, above, 0x4000)) u->bits |= EM3F_SIGHT;
  u->hpRatio = u->hpMax > 0 ? static_cast<float>(u->hp) / static_cast<float>(u->hpMax) : 0.0f;
}

// The player must be in routine 0, 6 with rounds loaded, and the unit must have him within 90
// degrees of its front. A true result speeds up both gauges, the rest by 1 and the aggression by 2
// before the rank factor.
bool AimedAt(const Em3f* u) {
  const EnemyBase* player = Player();
  return player && player->routine[0] == 0 && player->routine[1] == 6 && Game().weaponId != 16 &&
         EmPlayerPortGet().PlWeaponRoundsLoaded() && u->headYawAbs < 90.0f * kDeg;
}

// ---- The head and the body's bend ------------------------------------------------------------------------

void Follow(float& angle, bool on, bool hold, float toward, float limit) {
  // Each frame covers a tenth of the remaining way: towards 60 degrees from 0 the angle goes 6,
  // 11.4, 16.26. With on and hold both false it shrinks by a tenth a frame, so the body eases back
  // instead of snapping.
  if (on) angle = 0.9f * angle + 0.1f * std::clamp(toward, -limit, limit);
  else if (!hold) angle *= 0.9f;
}

// Move calls this after the state has set this frame's bits and before ModelLinkPartMatrices, so
// the extra rotations are in place when the parts are linked. The twist goes to joint 3 and has no
// hold; the bend goes to joint 1.
void TwistAndBend(Em3f* u) {
  Follow(u->twist, u->bits & EM3F_TWIST, false, u->headYaw, 60.0f * kDeg);
  Follow(u->bend, u->bits & EM3F_BEND, u->bits & EM3F_BEND_HOLD, u->headYaw, 80.0f * kDeg);
  if (ModelPart* p = ModelGetJoint(u, 3)) {
    p->extraRotation[0] = 0.0f, p->extraRotation[1] = u->twist, p->extraRotation[2] = 0.0f;
    p->partFlags |= PART_EXTRA_ROTATION;
  }
  if (ModelPart* p = ModelGetJoint(u, 1)) {
    p->extraRotation[0] = 0.0f, p->extraRotation[1] = u->bend, p->extraRotation[2] = 0.0f;
    p->partFlags |= PART_EXTRA_ROTATION;
  }
}

// ---- Sound cues -----------------------------------------------------------------------------------------------

void CueRun(Em3f* u) {
  const float frame = EmTypeFrame(u);
  for (int i = 0; i < u->cueCount; ++i) {
    Em3fCue& c = u->cues[i];
    // A cue belongs to the motion slot it was added under and stays silent while another one
    // plays.
    if (c.motion != u->ownSlot) continue;
    if (c.done) {
      // Flag 1 is for looping motions: once the frame is back at or before the cue's, the cue is
      // armed again. One at frame 28 sounds, is armed when the motion wraps to 0, and sounds again
      // at 28.
      if ((c.flags & 1) && frame <= c.frame) c.done = 0;
      continue;
    }
    if (frame < c.frame) continue;
    const uint32_t handle = EmTypeSound(u, c.sound, &u->position);
    // Only a cue of slot 1 leaves its handle, so that Em3fSetState and the destructor can stop a
    // sound that loops.
    if (c.slot == 1) u->loopSound = handle;
    c.done = 1;
  }
}

// ---- Decisions ------------------------------------------------------------------------------------------------

bool InBox(const Vec4& p, float x0, float x1, float z0, float z1) { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; }
bool CorridorA(const Vec4& p) { return InBox(p, 1200, 4300, -12800, -11100); }
bool CorridorB(const Vec4& p) { return InBox(p, 0, 1100, -11100, -4500); }
bool InCorridor(const Vec4& p) { return CorridorA(p) || CorridorB(p); }

// A point far out along a heading, so that turning to it means turning to a fixed direction: 0 is
// +z and a quarter turn is +x.
Vec4 Away(const Vec4& from, float heading) {
  return Vec4{from.x + 10000.0f * std::sin(heading), from.y, from.z + 10000.0f * std::cos(heading), 1.0f};
}

// The gauge is spent only when the state was really entered; a refused state leaves it full, and
// the choice is made again on a later frame. The new rest and approach style shape the time until
// the next attack.
bool AttackBegun(Em3f* u, int state, int flags = 0) {
  if (!Em3fSetState(u, state, flags)) return false;
  u->aggression = 0.0f;
  u->rest = Em3fRestReset(Em3fRank());
  u->style = Em3fApproachStyle(u->hpRatio, static_cast<uint8_t>(MathRand() & 0xF));
  return true;
}

bool OnScreen(Em3f* u) {
  const ModelObject* p = Player();
  // Near the player and ahead of his facing: the camera behind him shows it.
  return p && std::fabs(MathYawStepTo(&p->position, &u->position, p->rotation.y, kPi)) < 60.0f * kDeg;
}

// The attack choice; true when it entered a state.
bool ChooseAttack(Em3f* u) {
  EnemyBase* player = Player();
  if (!player) return false;
  const float own = u->position.y, his = player->position.y;
  // The corridor attacks come before the gauge and need no aggression, only the two on opposite
  // levels. Rest must still have run out, since Decide asks that first.
  if (InRoom() && InCorridor(u->position) && InCorridor(player->position)) {
    if (own <= -300.0f && his >= 2000.0f) return AttackBegun(u, EM3F_CORRIDOR_UP);
    if (own >= 2000.0f && his <= -300.0f) return AttackBegun(u, EM3F_CORRIDOR_DOWN);
  }
  Em3fAggressionStep(u, AimedAt(u));
  if (u->aggression < 100.0f) return false;
  // A filled ray counter overrides the choice by distance. Volley sets it back to 0.
  if (u->rayCounter >= 40) return AttackBegun(u, EM3F_VOLLEY);
  const bool clear = u->bits & EM3F_CLEAR_WAY, front = u->bits & EM3F_FRONT, sight = u->bits & EM3F_SIGHT;
  // The route class must lie below the style's entry. Style 1 allows classes 0 to 3, a route
  // shorter than 19500.
  static constexpr int16_t kBeamClass[3] = {3, 4, 5};
  if (InRoom() && own < -300.0f && !clear && u->routeClass < kBeamClass[std::min<int>(u->style, 2)])
    return AttackBegun(u, EM3F_ARM_BEAM);
  // One draw serves all cases. As the hit-point ratio falls, r > hpRatio holds more often: with
  // even draws from 0 to 1, for three in four at a ratio of 0.25.
  const float r = MathRandF();
  const bool level1 = Em3fSameLevel(own, his, 1), level4 = Em3fSameLevel(own, his, 4);
  // A case that returns false leaves the aggression at 100 or more, so the choice is repeated each
  // time Decide gets here, until the player's position suits one of the attacks.
  switch (u->distanceClass) {
    case 0: return clear && AttackBegun(u, EM3F_GRAB);
    case 1:
      if (r > u->hpRatio && front && clear && level4) return AttackBegun(u, EM3F_GRAB);
      if (front && sight && level1) return AttackBegun(u, EM3F_HOOK);
      if (front && sight) return AttackBegun(u, EM3F_BEAM_SWEEP);
      if (u->routeClass > 0 && u->style == 0) return AttackBegun(u, EM3F_RUSH);
      return false;
    case 2:
      if (front && clear && level1) return AttackBegun(u, EM3F_REACH);
      if (front && sight) return AttackBegun(u, EM3F_BEAM_SWEEP);
      if (u->routeClass >= 2 && u->style <= 1) return AttackBegun(u, EM3F_RUSH);
      return false;
    case 3:
      if (r > u->hpRatio && front && clear && level4 && OnScreen(u)) return AttackBegun(u, EM3F_CATCH);
      if (front && sight) return AttackBegun(u, EM3F_BEAM_SWEEP);
      return u->routeClass >= 3 && AttackBegun(u, EM3F_RUSH);
    case 4:
      if (r > u->hpRatio && front && clear && OnScreen(u)) return AttackBegun(u, EM3F_RUSH);
      if (front && sight && OnScreen(u)) return AttackBegun(u, EM3F_SLAM);
      return u->routeClass >= 4 && AttackBegun(u, EM3F_RUSH);
    default: return AttackBegun(u, EM3F_RUSH);
  }
}

// The first thing that applies wins: climb up, climb over, drop, turn round, attack, wait out the
// rest, and last walk or stand. The level changes come first, so they can interrupt a rest.
void Decide(Em3f* u) {
  EnemyBase* player = Player();
  if (!player) return;
  const float own = u->position.y, his = player->position.y;
  // The random bit spreads the climb over several frames, so it does not start the moment the unit
  // steps into one of the two strips.
  if (InRoom() && own <= -300.0f && his >= 2000.0f && (MathRand() & 0x8)) {
    const Vec4& p = u->position;
    const bool side2 = InBox(p, 2100, 2150, -11100, -4300), side1 = InBox(p, 1100, 11400, -10100, -10050);
    if (side2 || side1) {
      Em3fSetState(u, EM3F_CLIMB_UP, 0);
      // Twenty frames at 12 degrees allow 240, more than the half turn that any start direction
      // can need. The two strips face their ledges along -x and -z.
      Em3fTimedTurn(u, Away(u->position, side2 ? -kPi / 2.0f : kPi), 12.0f * kDeg, 20.0f);
      return;
    }
  }
  if (InRoom()) {
    // A line at height 500 reaching 850 ahead; a surface with this attribute bit starts the climb
    // over.
    const Vec4 a = EmFramePoint(u, 0, 500, 0), b = EmFramePoint(u, 0, 500, 850);
    if (HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0) & 0x100000) {
      Em3fSetState(u, EM3F_CLIMB_OVER, 0);
      return;
    }
    if (own >= 2000.0f && his <= -300.0f) {
      const Vec4& p = u->position;
      const bool side2 = InBox(p, 0, 1100, -11100, -4500), side1 = InBox(p, 1200, 4300, -12800, -11100);
      // Counts the decisions made inside the drop zones. dropTarget starts at 0, so the first drop
      // comes at once; later ones wait for a new draw of 0 to 180, which fits the byte counter.
      if ((side2 || side1) && ++u->dropCounter >= u->dropTarget) {
        u->dropCounter = 0;
        u->dropTarget = static_cast<uint8_t>(MathRand() % 181);
        Em3fSetState(u, EM3F_DROP, 0);
        Em3fTimedTurn(u, Away(u->position, side1 ? 0.0f : kPi / 2.0f), 18.0f * kDeg, 10.0f);
        return;
      }
    }
  }
  const bool clear = u->bits & EM3F_CLEAR_WAY;
  const float yaw = clear ? u->headYawAbs : u->targetYawAbs;
  // The looks one and two states back keep the unit from turning again and again on the spot while
  // the player circles it.
  if (yaw >= 120.0f * kDeg && u->previous != EM3F_TURN && u->previous != EM3F_TURN_STRIKE && u->before != EM3F_IDLE) {
    // A player within 3500 on a clear way gets the turning strike instead of the plain turn.
    Em3fSetState(u, clear && u->distance <= 3500.0f ? EM3F_TURN_STRIKE : EM3F_TURN, 0);
    return;
  }
  // ChooseAttack is not reached while any rest is left, and in that time the unit stands idle
  // instead of walking.
  if (u->rest <= 0.0f && ChooseAttack(u)) return;
  if (u->rest > 0.0f) {
    if (u->state != EM3F_IDLE) Em3fSetState(u, EM3F_IDLE, 0);
    return;
  }
  // The stopping distance of each approach style. Idle adds aggression at the same three
  // distances, so a unit that has stopped soon attacks; keep the two in step.
  static constexpr float kStop[3] = {2100.0f, 4000.0f, 7000.0f};
  const bool stay = Em3fSameLevel(own, his, 4) && u->headYawAbs < 70.0f * kDeg && clear &&
                    u->distance <= kStop[std::min<int>(u->style, 2)];
  const int next = stay ? EM3F_IDLE : EM3F_WALK;
  // Entering the current state would be refused, but it would also reset repeats, hence the test.
  if (u->state != next) Em3fSetState(u, next, 0);
}

// ---- The walk cycle ---------------------------------------------------------------------------------------------


void Intro(Em3f* u) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, 71, 0, 5);
    Em3fArm(u, 0, 79);
    Em3fArm(u, 1, 95);
  }
  const uint16_t status = EmTypeStep(u);
  if (u->routine[2] == 1) {
    if (InRoom()) {
      // Either bit of the placement flags moves on to step 2, but only 0x2 ends the intro; with
      // 0x1 alone the unit keeps waiting there.
      if (u->placeFlags & 0x3) u->routine[2] = 2;
    } else if (EmCycled(status) || (u->placeFlags & 0x2)) {
      Em3fSetState(u, EM3F_IDLE, 0);
    }
    return;
  }
  if (u->routine[2] == 2 && (u->placeFlags & 0x2)) {
    Em3fPlay(u, 13, 0, 1);
    u->flags |= 0x200000;
    Em3fSetState(u, EM3F_IDLE, 0);
  }
}

void Idle(Em3f* u) {
  u->bits |= EM3F_TWIST;
  Em3fRestStep(u, AimedAt(u));
  if (Em3fEntry(u)) {
    Em3fPlay(u, 13);
    Em3fArm(u, 0, 79);
    Em3fArm(u, 1, 95);
  }
  EmTypeStep(u);
  // The bonus is added even while rest remains, unlike Em3fAggressionStep. Style 0 at close range
  // gains 100 from this alone in 40 frames.
  if (u->style == 0 && u->distance <= 2100.0f) u->aggression += 2.5f;
  else if (u->style == 1 && u->distance <= 4000.0f) u->aggression += 2.0f;
  else if (u->style == 2 && u->distance <= 7000.0f) u->aggression += 1.5f;
  Decide(u);
}

// Decide is not called, so the motion plays to its end even when the rest runs out first; the
// aggression may already be filling by then.
void Rest(Em3f* u) {
  Em3fRestStep(u, AimedAt(u));
  if (u->rest <= 0.0f) Em3fAggressionStep(u, AimedAt(u));
  if (Em3fEntry(u)) {
    Em3fPlay(u, 72);
    Em3fArm(u, 0, 79);
    Em3fArm(u, 1, 95);
    Em3fCueAdd(u, 57, 10, 0);
  }
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}

// The two step sounds carry flag 1 and so come back with every cycle of the walk. The overlay fade
// runs here because TakeDamage starts the overlay only in the two walk states.
void Walking(Em3f* u, uint32_t motion, float step1, float step2, float rate) {
  u->bits |= EM3F_TWIST;
  if (Em3fEntry(u)) {
    Em3fPlay(u, motion);
    Em3fCueAdd(u, 0, step1, 1);
    Em3fCueAdd(u, 1, step2, 1);
  }
  EmTypeTurnTo(u, u->moveTarget, rate * kDeg);
  EmTypeStep(u);
  Em3fOverlayFade(u);
  Decide(u);
}
void WalkSlow(Em3f* u) { Walking(u, 18, 11, 28, 3.0f); }
void Walk(Em3f* u) { Walking(u, 14, 10, 26, 4.0f); }

void PlayThrough(Em3f* u, uint32_t motion, std::initializer_list<std::pair<int, float>> cues, int next) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, motion);
    for (const auto& [sound, frame] : cues) Em3fCueAdd(u, sound, frame, 0);
  }
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, next, 0);
}
void StepBack(Em3f* u) { PlayThrough(u, 69, {{54, 12}, {53, 13}, {0, 22}, {1, 25}}, EM3F_IDLE); }
void Turn(Em3f* u) { PlayThrough(u, 17, {{0, 19}, {1, 40}}, EM3F_WALK); }

// ---- Damage states -------------------------------------------------------------------------------------------------

void Flinch(Em3f* u, uint32_t motion, uint32_t flags) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, motion, 5, flags);
    Em3fCueAdd(u, 8, 0, 0);
  }
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}
// A and D are motions 52 and 53 played mirrored through kMirror, so two motions serve four
// directions.
void FlinchA(Em3f* u) { Flinch(u, 52, MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED); }
void FlinchB(Em3f* u) { Flinch(u, 52, 5); }
void FlinchC(Em3f* u) { Flinch(u, 53, 5); }
void FlinchD(Em3f* u) { Flinch(u, 53, MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED); }
// The light reaction to a hit taken while idle. Unlike the flinches, it lets the rest go on
// draining.
void Shudder(Em3f* u, uint32_t motion) {
  u->bits |= EM3F_TWIST;
  Em3fRestStep(u, AimedAt(u));
  if (Em3fEntry(u)) Em3fPlay(u, motion, 0);
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}
void ShudderA(Em3f* u) { Shudder(u, 59); }
void ShudderB(Em3f* u) { Shudder(u, 60); }
void WeakHit(Em3f* u) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, 57, 0);
    GameRankEvent(9);
    Em3fCueAdd(u, 16, 0, 0);
  }
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}

// ---- Death -----------------------------------------------------------------------------------------------------------

void Die(Em3f* u) {
  if (!u->deathDone) EmItemPortGet().SsSetOpenDelay(20);
  uint8_t& step = u->routine[2];
  // Em3fEntry is not used: the step has to stay 0 while the unit waits for dieGo, and the entry
  // code runs once it is set. Step 1 plays the motion to its end, step 2 gives the input back and
  // reports deathDone, and step 3 does nothing more.
  if (step == 0) {
    u->dying = 1;
    if (!InRoom()) u->dieGo = 1;  // no room script answers outside its room
    if (!u->dieGo) return;
    PadLock(kPadLockLow, kPadLockHigh);
    u->bgmChannel = BgmPlay(1, kDeathStream, kDeathBgmFlags, 0, 0);
    CamClearCurrent();
    Em3fPlay(u, 63, 0, 5);
    Em3fArm(u, 0, 79);
    Em3fArm(u, 1, 95);
    Em3fEffect(u, 46);
    u->counter = 1.0f;
    step = 1;
    return;
  }
  if (step == 1) {
    if (!EmCycled(EmTypeStep(u))) return;
    EmTypeCollision(u, false);
    step = 2;
    return;
  }
  if (step == 2) {
    g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
    // The channel is -1 until BgmPlay has answered, and a negative answer is left alone.
    if (u->bgmChannel >= 0) BgmControl(u->bgmChannel, 8, 0, 0);
    u->deathDone = 1;
    step = 3;
  }
}

// ---- The damage intake -------------------------------------------------------------------------------------------------

int ShapeOf(const Em3f* u) {
  // Without a struck shape the result is 0, which matches none of the joint numbers tested later,
  // so the hit counts as one on an ordinary part.
  const HitShape* s = EmTypeHitShape(u);
  return s ? s->joint : 0;
}

// The kind of the hit picks the effect numbers, and shape 35 has its own for each group. Kinds 7,
// 8 and 33 look heavy within 2100 units and like the default beyond.
void HitEffects(Em3f* u, uint8_t kind, int shape, float d) {
  const bool weak = shape == 35;
  const auto fx = [u](int n) { EmSpawnHitEffect(u, EM3F_BANK, n, 0, 1, u->effectId); };
  switch (kind) {
    case 5: case 6: case 13: case 15: case 18: case 19: case 41: case 44: case 45: fx(weak ? 5 : 1); break;
    case 7: case 8: case 33: fx(d <= 2100.0f ? (weak ? 5 : 1) : (weak ? 4 : 0)); break;
    case 11: case 12: case 27: case 29: case 39: fx(weak ? 6 : 2), fx(weak ? 7 : 3); break;
    case 16: fx(weak ? 9 : 8); break;
    default: fx(weak ? 4 : 0); break;
  }
  EmTypeSound(u, 5, &u->position);
}

// Attacks that a flinch must not cut short; 11 to 18 run from the beam sweep to the turning
// strike. A stagger or a hit on the exposed shape is handled earlier in TakeDamage and still
// breaks them.
bool NoReactionState(int s) { return s == EM3F_RUSH || (s >= 11 && s <= 18) || s == EM3F_GRAB || s == EM3F_REACH; }

// Damage comes first, then the effects, then at most one reaction, by priority: weak hit, stagger,
// flinch, and last a shudder or a walk overlay. The early returns keep this order, so a new kind
// of reaction has to be placed with care.
void TakeDamage(Em3f* u) {
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  EmHitSetTimer(&u->hitRecord, 0, kind == 16 ? 17 : 1);
  const int shape = ShapeOf(u);
  const Vec4 origin = u->hitRecord.position;
  const float d = std::sqrt(EmDist2(origin, u->position));
  // Kinds from 49 up deal nothing.
  int damage = kind < 49 ? EmGetDamage(u, kind, 1) : 0;
  damage = Em3fScaledDamage(damage, d, shape == 5 || shape == 35);
  EmApplyDamageEx(u, damage, 0, 0);
  // These kinds only take hit points: no effect, no sound, no gauge and no change of state.
  if (kind == 25 || kind == 31 || kind == 32) return;
  HitEffects(u, kind, shape, d);
  if (u->state != EM3F_VOLLEY && u->hp > 0) {
    // The cap of 40 is the value ChooseAttack waits for. Twenty hits of kinds 1 to 5 or 17 reach
    // it, or forty of the second group; hits during a volley do not count.
    if ((kind >= 1 && kind <= 5) || kind == 17) u->rayCounter = static_cast<int16_t>(std::min(40, u->rayCounter + 2));
    else if (kind == 11 || kind == 12 || kind == 27 || kind == 29 || kind == 39)
      u->rayCounter = static_cast<int16_t>(std::min(40, u->rayCounter + 1));
    // Fills the aggression and ends the rest, so that the volley starts as soon as Decide gets to
    // the attack choice.
    if (u->rayCounter >= 40) u->aggression += 100.0f, u->rest = 0.0f;
  }
  if ((u->bits & EM3F_EXPOSED) && shape == 35) {
    EmApplyDamageEx(u, 150, 0, 0);
    Em3fSetState(u, EM3F_WEAK_HIT, 0);
    return;
  }
  // The hit points are already gone at this point; EM3F_IMMUNE keeps away only the reactions here.
  if ((u->bits & EM3F_IMMUNE) || u->hp <= 0) return;
  if (kind == 16 || kind == 26) return;
  if (u->bits & EM3F_VULNERABLE) {
    u->staggerGauge += static_cast<float>(damage);
    const bool rush = u->state == EM3F_RUSH || (u->state == EM3F_GRAB && u->fromRush);
    // A rush, or the grab it led to, staggers at 100 from any hit; other states need 75 and a hit
    // on shape 5, the huge number shutting out the rest. The gauge takes in all shapes, though: 60
    // on shape 12 and then 20 on shape 5 make 80, which staggers.
    const float at = rush ? 100.0f : shape == 5 ? 75.0f : 1e30f;
    if (u->staggerGauge >= at) {
      Em3fSetState(u, EM3F_STAGGER, 0);
      u->aggression += 100.0f, u->rest = 0.0f;
      // Em3fArm hands u->state to the limb, so the limbs are set back only after the state has
      // changed.
      Em3fArm(u, 0, 79);
      Em3fArm(u, 1, 95);
      EmSpawnHitEffect(u, EM3F_BANK, 50, 0, 1, u->effectId);
      u->staggerGauge = 0.0f;
      return;
    }
  }
  if ((u->bits & EM3F_IN_DAMAGE) || damage == 0 || NoReactionState(u->state)) return;
  // Move drains this gauge by 0.2 a frame, so only hits in fairly quick succession reach 125. A
  // state listed in NoReactionState does not fill it.
  u->flinchGauge += static_cast<float>(damage);
  if (u->flinchGauge >= 125.0f) {
    u->flinchGauge = 0.0f;
    u->aggression += 100.0f, u->rest = 0.0f;
    // Judged by where the hit came from: within 90 degrees of the unit's facing is the front.
    const bool front = std::fabs(MathYawStepTo(&u->position, &origin, u->rotation.y, kPi)) < kPi / 2.0f;
    Em3fSetState(u, Em3fFlinchState(shape, front), 0);
    return;
  }
  static constexpr float kGrow[5] = {5, 4, 3, 2, 1};
  // A hit that causes no flinch still provokes. It cancels a running rest, or else adds
  // aggression, 5 in the nearest class down to 1 from class 4 outwards.
  if (u->rest <= 0.0f) u->aggression += kGrow[std::min<int>(u->distanceClass, 4)];
  else u->rest = 0.0f;
  const bool limbShape = shape == 12 || shape == 15 || shape == 24 || shape == 25;
  if (u->state == EM3F_IDLE) {
    Em3fSetState(u, limbShape ? EM3F_SHUDDER_B : EM3F_SHUDDER_A, 0);
  } else if (u->state == EM3F_WALK_SLOW || u->state == EM3F_WALK) {
    // The flinch overlay on the second layer: the state goes on.
    const bool slow = u->state == EM3F_WALK_SLOW;
    Em3fOverlayStart(u, slow ? (limbShape ? 65 : 64) : (limbShape ? 62 : 61));
  }
}

// ---- The dispatch ----------------------------------------------------------------------------------------------

using Routine = void (*)(Em3f*);
// Every state that is neither listed nor a grab goes to Em3fAttackState, so a new body state needs
// its own case here.
Routine BodyRoutine(int state) {
  switch (state) {
    case EM3F_INTRO: return Intro;
    case EM3F_IDLE: return Idle;
    case EM3F_REST: return Rest;
    case EM3F_WALK_SLOW: return WalkSlow;
    case EM3F_WALK: return Walk;
    case EM3F_STEP_BACK: return StepBack;
    case EM3F_TURN: return Turn;
    case EM3F_FLINCH_A: return FlinchA;
    case EM3F_FLINCH_B: return FlinchB;
    case EM3F_FLINCH_C: return FlinchC;
    case EM3F_FLINCH_D: return FlinchD;
    case EM3F_SHUDDER_A: return ShudderA;
    case EM3F_SHUDDER_B: return ShudderB;
    case EM3F_WEAK_HIT: return WeakHit;
    case EM3F_DIE: return Die;
    case EM3F_CATCH: case EM3F_GRAB: case EM3F_THROW: case EM3F_KILL_GRAB: case EM3F_REACH: case EM3F_MASH:
    case EM3F_ESCAPE: case EM3F_MASH_KILL:
      return Em3fGrabState;
    default: return Em3fAttackState;
  }
}

// The inverse of Em3fStateRoutine, and it has to stay so: damage routine 6 is state 34. While the
// unit is being made or removed the answer is -1 and no state runs.
int StateOfRoutine(const Em3f* u) {
  switch (u->routine[0]) {
    case EM_ROUTINE_NORMAL: return u->routine[1];
    case EM_ROUTINE_DAMAGE: return 28 + u->routine[1];
    case EM_ROUTINE_DYING: return EM3F_DIE;
    default: return -1;
  }
}

void RunState(Em3f* u) {
  if (u->routine[0] == EM_ROUTINE_DAMAGE) u->bits |= EM3F_IN_DAMAGE;
  // The routine bytes decide what runs, and u->state is brought into line with them before the
  // checks and the routine read it.
  const int before = StateOfRoutine(u);
  if (before < 0 || before >= EM3F_STATES) return;
  u->state = static_cast<int16_t>(before);
  // The checks of states 11, 20 and 23 run first.
  if (before == EM3F_BEAM_SWEEP) Em3fArmShotCheck(u);
  else if (before == EM3F_GRAB) Em3fGrabCheck(u);
  else if (before == EM3F_REACH) Em3fReachCheck(u);
  // Read again because a check may have changed the state; the new state then gets its first frame
  // at once.
  const int s = StateOfRoutine(u);
  if (s < 0 || s >= EM3F_STATES) return;
  u->state = static_cast<int16_t>(s);
  BodyRoutine(s)(u);
}

// Makes the body, the limbs, the chains and the shapes, then enters the first state and runs it in
// the same frame, so a motion is already playing when Move goes on to the matrices.
void Em3fInit(Em3f* u) {
  if (!EmTypeSetBody(u, kMesh, kTextures, "XFile\\Em\\em3f\\em3f00.pmd")) return;
  EmTypeAddModel(u, kSecond, kTextures, "XFile\\Em\\em3f\\em3f01.pmd");
  EmTypeAddModel(u, kRightHand, kTextures, "XFile\\Em\\em3f\\em3frh00.pmd");
  EmTypeAddModel(u, kLeftHand, kTextures, "XFile\\Em\\em3f\\em3flh00.pmd");
  EmObjectPort& objects = EmObjectPortGet();
  for (int k = 0; k < 2; ++k) u->arms[k].Set(objects.ObjCreateLimb(u, k));
  EmTypeRegisterEffects(u, kEffects, EM3F_BANK);
  u->effectId = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  ChainPresetInit6(u, &u->chains[0]);
  ChainPresetInit10(u, &u->chains[1]);
  u->keyWork = MemAlloc(208, nullptr, 0, 0, 13, 16);
  if (!u->keyWork) {
    EmTypeReport(u, kMesh, "(the main motion's key work of 208 bytes) could not be had: the unit is not made");
    // Move sees this value right after the call and releases the unit.
    u->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  const Vec4 centre{0, 0, 0, 1}, size{1000, 1000, 0, 1};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  u->aimPart = 5;
  u->aimOffset = Vec4{};
  HitBodyInit(&u->body, 0, 0, 0, 450, 550, 550, 800, 1, 8192, 10);
  HitShapeInit(u, kShapes[0].x, kShapes[0].y, kShapes[0].z, kShapes[0].radius, kShapes[0].length, kShapes[0].joint,
               kShapes[0].kind);
  for (int i = 0; i < EM3F_SHAPES; ++i) {
    const Shape& s = kShapes[i + 1];
    HitShapeAdd(u, &u->shapes[i], s.x, s.y, s.z, s.radius, s.length, s.joint, s.kind);
  }
  EmTypeSetMirror(u, kMirror);
  u->hp = u->hpMax;
  // The square of 10000, which lies in distance class 4, the class set below, so the unit starts
  // out as if the player were far off.
  u->playerDist2 = 100000000.0f;
  u->scale = Vec4{1, 1, 1, 1};
  u->distanceClass = u->routeClass = 4;
  // Three different values that are no states, so a test against the history cannot match by
  // accident.
  u->state = -1, u->previous = -2, u->before = -3;
  u->style = 1;
  u->limbBytes = EmLimbOwner{};
  u->limbBytes.phase = 2;
  u->limbBytes.effectBank = EM3F_BANK;
  u->limbBytes.effectGroup = u->effectId;
  u->limbBytes.soundBank = EM3F_SOUND_BANK;
  Em3fCueClear(u);
  Em3fSetState(u, InRoom() ? EM3F_INTRO : EM3F_IDLE, EM3F_SET_FORCE);
  RunState(u);
}

// The limbs read the beam-arm flag and write the arm-hit and arm-shot flags.
void LimbBytesIn(Em3f* u) {
  u->limbBytes.seizeReady = u->beamArm;
  constexpr uint32_t kMirrored = EM3F_ARM_WINDOW | EM3F_REACH_BLOCKED;
  // Both bits have the same position in flags as in bits. They are cleared before the copy, so a
  // bit the state has dropped disappears here too, and the other flags stay as they are.
  u->flags = (u->flags & ~kMirrored) | (u->bits & kMirrored);
}

// The limbs reach their owner's bytes through this. A unit of another type fails the cast and
// gives null; the const is taken off because the limbs also write.
EmLimbOwner* LimbOwnerOf(const EnemyBase* owner) {
  auto* u = dynamic_cast<Em3f*>(const_cast<EnemyBase*>(owner));
  return u ? &u->limbBytes : nullptr;
}

}  // namespace

// ---- Public ---------------------------------------------------------------------------------------------------------

bool Em3fStateRoutine(int state, uint8_t* main, uint8_t* sub) {
  if (state < 0 || state >= EM3F_STATES) return false;
  // States 0 to 27 keep their number as the sub-state, while 28 to 36 count from 0 again: 34
  // becomes 6.
  if (state <= 27) *main = EM_ROUTINE_NORMAL, *sub = static_cast<uint8_t>(state);
  else if (state <= 36) *main = EM_ROUTINE_DAMAGE, *sub = static_cast<uint8_t>(state - 28);
  else *main = EM_ROUTINE_DYING, *sub = 0;
  return true;
}

// The gate for changing state. It shifts the history, sets the step to 0 so that Em3fEntry fires,
// and drops what belonged to the old state. A change made in the damage intake runs in the same
// frame; one made inside a state's routine first runs on the next.
int Em3fSetState(Em3f* u, int state, int flags) {
  uint8_t main = 0, sub = 0;
  if (!Em3fStateRoutine(state, &main, &sub)) return 0;
  if (!(flags & EM3F_SET_FORCE) && state == u->state) {
    // Even a refused change ends a chain of repeated attacks.
    u->repeats = 0;
    return 0;
  }
  u->repeats = (flags & EM3F_SET_REPEAT) ? static_cast<uint8_t>(u->repeats + 1) : 0;
  u->before = u->previous;
  u->previous = u->state;
  u->state = static_cast<int16_t>(state);
  EmSetRoutine(u, main, sub, 0, 0);
  u->exposed = 0;
  // These three are not among the per-frame bits, so it takes this line to end them.
  u->bits &= ~(EM3F_ARM_WINDOW | EM3F_COUNTER_WINDOW | EM3F_EXPOSED);
  u->aimPart = 5;
  u->aimOffset = Vec4{};
  u->limbBytes.hitReaction = 0;
  u->overlay = 0;
  u->limbBytes.seized = 0;
  // Keeping both lets the corridor strikes count down over several entries of the same state, and
  // lets a rush stay vulnerable in the grab that follows it.
  if (!(flags & EM3F_SET_KEEP)) {
    u->bits &= ~EM3F_VULNERABLE;
    u->repeatCount = 0;
  }
  EmTypeSoundStop(&u->loopSound);
  return 1;
}

// A bound belongs to the class above it: 900 is already class 1 and 2500 class 2.
int16_t Em3fDistanceClass(float d) {
  return d < 900.0f ? 0 : d < 2500.0f ? 1 : d < 4000.0f ? 2 : d < 6500.0f ? 3 : d < 11000.0f ? 4 : 5;
}
int16_t Em3fRouteClass(float d) {
  return d < 3600.0f ? 0 : d < 8750.0f ? 1 : d < 14000.0f ? 2 : d < 19500.0f ? 3 : d < 33000.0f ? 4 : 5;
}

int Em3fRank() { return std::clamp<int>(g_SystemWork->game.rank, 0, 10); }

// Between 60 at rank 0 and 30 at rank 10, so a higher rank waits half as long between attacks.
float Em3fRestReset(int rank) { return static_cast<float>((10 - std::clamp(rank, 0, 10)) * 3 + 30); }

// The farther the player, the sooner the rest is over. Class 3 at half the hit points, with the
// player aiming, takes 2 + 0.5 + 1 = 3.5 a frame, so a rest of 60 is gone in 18 frames. A route of
// class 5 outranks the plain distance.
void Em3fRestStep(Em3f* u, bool aimedAt) {
  float a = 1.0f;
  if (u->routeClass == 5) a = 3.0f;
  else if (u->distanceClass >= 4) a = 2.5f;
  else if (u->distanceClass == 3) a = 2.0f;
  else if (u->distanceClass == 2) a = 1.5f;
  u->rest -= a + (1.0f - u->hpRatio) + (aimedAt ? 1.0f : 0.0f);
  if (u->rest < 0.0f) u->rest = 0.0f;
}

// Nothing is added while rest remains. At rank 5, distance class 1, half the hit points and the
// player aiming, a frame adds 1.0 * (3 + 1.5 + 2) = 6.5, so 100 is reached in 16 frames.
void Em3fAggressionStep(Em3f* u, bool aimedAt) {
  if (u->rest > 0.0f) return;
  const int rank = Em3fRank();
  const float d = rank <= 1 ? 0.3f : rank <= 3 ? 0.6f : rank <= 6 ? 1.0f : rank <= 9 ? 1.3f : 1.6f;
  static constexpr float kB[4] = {5.0f, 3.0f, 2.0f, 1.0f};
  const float b = u->distanceClass >= 0 && u->distanceClass < 4 ? kB[u->distanceClass] : 0.5f;
  u->aggression += d * (b + (1.0f - u->hpRatio) * 3.0f + (aimedAt ? 2.0f : 0.0f));
}

uint8_t Em3fApproachStyle(float hpRatio, uint8_t nibble) {
  static constexpr uint8_t kRows[4][16] = {
      {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0},
      {2, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 2},
      {2, 1, 0, 1, 2, 0, 1, 1, 1, 1, 0, 2, 1, 0, 1, 2},
      {2, 1, 1, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 2},
  };
  // Row 0, for the lowest hit points, holds only styles 0 and 1, and row 3 only 1 and 2. As style
  // 0 comes closest before stopping, a hurt unit presses in.
  const int row = hpRatio < 0.25f ? 0 : hpRatio < 0.5f ? 1 : hpRatio < 0.75f ? 2 : 3;
  return kRows[row][nibble & 0xF];
}

int Em3fScaledDamage(int damage, float d, bool weakPoint) {
  if (weakPoint) return damage;
  // The factor is 0.5 up to 2100, 0.4 at 2600, and stays at 0.25 from 3350 on. The product is cut
  // to a whole number, so a damage of 1 becomes 0 and TakeDamage then skips the flinch for it.
  const float factor = d <= 2100.0f ? 0.5f : std::max(0.25f, 0.5f - 0.0002f * (d - 2100.0f));
  return static_cast<int>(static_cast<float>(damage) * factor);
}

int Em3fFlinchState(int shape, bool front) {
  if (front) {
    if (shape == 5 || shape == 12 || shape == 15) return EM3F_FLINCH_B;
    if (shape == 6 || shape == 9) return EM3F_FLINCH_A;
    return EM3F_FLINCH_D;
  }
  return shape == 12 || shape == 15 ? EM3F_FLINCH_D : EM3F_FLINCH_C;
}

// The first rule takes two heights on the same outer floor, at most 100 apart. It matters for type
// 0 alone, whose limit of -1 cannot be met, because the limits of types 1 to 4 are all wider than
// 100.
bool Em3fSameLevel(float own, float his, int type) {
  const float diff = std::fabs(own - his);
  if (((own <= -300.0f && his <= -300.0f) || (own >= 2000.0f && his >= 2000.0f)) && diff <= 100.0f) return true;
  static constexpr float kWithin[5] = {-1.0f, 300.0f, 650.0f, 1000.0f, 1500.0f};
  return type >= 1 && type <= 4 && diff <= kWithin[type];
}

void Em3fCueClear(Em3f* u) { u->cueCount = 0; }

// The cue is tied to the slot now playing, so it must be added after Em3fPlay. A ninth cue is
// dropped and answered with false.
bool Em3fCueAdd(Em3f* u, int sound, float frame, int flags, int slot) {
  if (u->cueCount >= EM3F_CUES) return false;
  Em3fCue& c = u->cues[u->cueCount++];
  c = Em3fCue{u->ownSlot, static_cast<uint8_t>(sound), static_cast<uint8_t>(flags), 0, static_cast<uint8_t>(slot), frame};
  return true;
}

// The blend and flags belong to the new motion; ended is cleared because ArmBeam waits for the end
// of this one.
void Em3fPlay(Em3f* u, uint32_t motion, uint32_t blend, uint32_t flags, int start) {
  EmTypePlay(u, motion, EM_NO_KEYS, blend, flags, start);
  Em3fCueClear(u);
  u->ended = 0;
}

namespace {
// The second layer with motion n from the frame, at the weight, lying over the main motion.
void SecondLayer(Em3f* u, uint32_t motion, uint32_t flags, int frame, float weight) {
  EmTypeLayerStart(u, &u->second, &u->secondData, motion, flags, frame);
  u->second.layerWeight = weight;
  // Without motion data no layer is attached, and Em3fAimLayer and the overlay then do nothing.
  u->blendLayer = u->second.data ? &u->second : nullptr;
}
int MainFrame(const Em3f* u) { return u->motion.data ? static_cast<int>(u->motion.position) : 0; }
}  // namespace

// Needs an aim value from this frame. An aim of -128 picks poseUp at weight 0.5; an aim of 0 picks
// poseDown at weight 0, which does not show.
void Em3fPlayAimed(Em3f* u, uint32_t motion, uint32_t poseUp, uint32_t poseDown, uint32_t blend, uint32_t flags) {
  Em3fPlay(u, motion, blend, flags);
  SecondLayer(u, u->aim < 0.0f ? poseUp : poseDown, flags, MainFrame(u), std::fabs(u->aim) / 256.0f);
}

void Em3fAimLayer(Em3f* u) {
  // Only the weight follows the player; the pose stays the one picked at the start. The test
  // leaves a layer set by anything else alone.
  if (u->blendLayer == &u->second) u->second.layerWeight = std::fabs(u->aim) / 256.0f;
}

void Em3fOverlayStart(Em3f* u, uint32_t motion) {
  SecondLayer(u, motion, MOT_PLAY_ROOT_MOTION, MainFrame(u), 0.0f);
  u->overlay = u->blendLayer ? 1 : 0;
}

// The weight goes 0.5, 1.0 and then down by 0.1 a frame, so a flinch shows for about twelve
// frames. At 0 the layer is taken off, and the walk plays alone again.
void Em3fOverlayFade(Em3f* u) {
  if (u->overlay == 0 || u->blendLayer != &u->second) return;
  float& w = u->second.layerWeight;
  if (u->overlay == 1) {
    w = std::min(1.0f, w + 0.5f);
    if (w >= 1.0f) u->overlay = 2;
    return;
  }
  w = std::max(0.0f, w - 0.1f);
  if (w > 0.0f) return;
  u->overlay = 0;
  u->blendLayer = nullptr;
}

// k must be 0 or 1. The motion table is static, with 128 entries for each limb, and is shared by
// all units of this type. A motion outside it, or one the package cannot supply, still starts the
// limb's action, but with no motion. A limb that is gone is skipped.
void Em3fArm(Em3f* u, int k, uint32_t motion, int sound) {
  ModelObject* arm = u->arms[k].Get();
  if (!arm) return;
  static MotionData motions[2][128];
  MotionData* m = motion < 128 ? &motions[k][motion] : nullptr;
  const bool bound = m && EmPackMotion(u, EmPackSlotOffset(motion), m);
  EmObjectPortGet().ObjLimbStartAttack(arm, u->state, bound ? m : nullptr, sound);
}

void Em3fEffect(Em3f* u, int number) { EmTypeEffect(u, EM3F_BANK, number, 1, u->effectId); }

void Em3fEndAttack(Em3f* u) {
  // The seized byte is read while the arguments are worked out, before Em3fSetState clears it. An
  // unhurt unit whose limb has seized the player rests; the lower the ratio, the more often it
  // goes straight back to idle.
  Em3fSetState(u, u->limbBytes.seized && MathRandF() <= u->hpRatio ? EM3F_REST : EM3F_IDLE, 0);
}

// Follows a dodged attack with another, at most twice. The first draw is stretched by 1.2: at a
// ratio of 0.6, with even draws from 0 to 1, the first follow-up comes in half the cases and the
// second in 40 percent. An unhurt unit can manage the first but hardly a second.
void Em3fChainAttack(Em3f* u) {
  const float draw = MathRandF() * (u->repeats == 0 ? 1.2f : 1.0f);
  if (u->repeats >= 2 || draw < u->hpRatio || !(u->bits & EM3F_CLEAR_WAY)) {
    if (u->repeats == 0) u->style = 0;
    return Em3fEndAttack(u);
  }
  const int next = u->distanceClass >= 4 ? EM3F_RUSH : u->distanceClass >= 2 ? EM3F_CATCH : EM3F_GRAB;
  // The force flag lets the same state start over, and the repeat flag raises the count that the
  // test above limits.
  Em3fSetState(u, next, EM3F_SET_FORCE | EM3F_SET_REPEAT);
}

void Em3fTimedTurn(Em3f* u, const Vec4& target, float rate, float frames) {
  u->turnTarget = target, u->turnRate = rate, u->turnFrames = frames;
}

void Em3fTurnStep(Em3f* u) {
  if (u->turnFrames <= 0.0f) return;
  u->turnFrames -= 1.0f;
  EmTypeTurnTo(u, u->turnTarget, u->turnRate);
}

bool Em3fEntry(Em3f* u) {
  if (u->routine[2] != 0) return false;
  u->routine[2] = 1;
  // Move raises the counter after the state has run, so the entry frame reads 0 and the next one
  // 1.
  u->counter = 0.0f;
  return true;
}

// False as well without a player, once he has no hit points, and while a hit on him is pending or
// its timer runs, so neither a prompt nor a ray comes on top of a hit.
bool Em3fPlayerIdle() {
  const EnemyBase* p = Player();
  return p && Game().playerHp > 0 && !((p->hitRecord.state & EM_HIT_PENDING) || p->hitRecord.timer > 0);
}

uint8_t* Em3fDying(Em3f* u) { return &u->dying; }
uint8_t* Em3fDieGo(Em3f* u) { return &u->dieGo; }
uint8_t* Em3fDeathDone(Em3f* u) { return &u->deathDone; }

// Both would outlive the unit otherwise. The memory may be missing when the initialisation stopped
// early.
Em3f::~Em3f() {
  EmTypeSoundStop(&loopSound);
  if (keyWork) MemFree(keyWork);
  keyWork = nullptr;
}

void Em3f::Move() {
  if (routine[0] != EM_ROUTINE_INIT) {
    // Death is checked before any new hit, on the bits of the last frame. A unit that runs out of
    // hit points in the immune part of a climb finishes that part first, and only then changes to
    // the death state.
    if (!(bits & EM3F_IMMUNE) && hp <= 0) {
      if (state != EM3F_DIE) Em3fSetState(this, EM3F_DIE, 0);
    } else {
      // A full flinch gauge of 125 would need 625 frames to empty. It stands still during the
      // damage states.
      if (hp > 0 && !(bits & EM3F_IN_DAMAGE)) flinchGauge = std::max(0.0f, flinchGauge - 0.2f);
      TakeDamage(this);
    }
  }
  // Between the damage intake, which still needs the old bits, and Sense and RunState, which set
  // the new ones; moving it either way would lose one or the other.
  bits &= ~EM3F_PER_FRAME;
  if (routine[0] != EM_ROUTINE_INIT) Sense(this);
  if (routine[0] == EM_ROUTINE_INIT) {
    Em3fInit(this);
  } else {
    RunState(this);
  }
  // Nothing may touch the unit after its release, hence the immediate return.
  if (routine[0] == EM_ROUTINE_REMOVE) {
    g_EnemyPool.ReleaseNow(this);
    return;
  }
  // After the state has run, so the limbs get this frame's beam-arm flag and window bits.
  LimbBytesIn(this);
  CalcMatrix();
  TwistAndBend(this);
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  if (bits & EM3F_REDUCED_MASK) HitBodyCheckBgMask(&HitSysSat, this, kBgReducedMask);
  else HitBodyCheckBg(&HitSysSat, this, 0);
  EmTypeSetMirror(this, kMirror);
  ChainPresetMove6(this, &chains[0]);
  ChainPresetMove10(this, &chains[1]);
  ChainClearUpdateFlags(this);
  // The cues come after the state has stepped its motion and added its sounds, so a cue at frame 0
  // can sound on the entry frame.
  if (routine[0] != EM_ROUTINE_INIT) CueRun(this);
  // Counts the frames of the current state. The stop at 99999 keeps it well inside the range where
  // a float can still add 1 exactly.
  if (counter < 99999.0f) counter += 1.0f;
  EmTypeKeepFinite(this);
}

void Em3fRegister() {
  EmTypeModuleRegister(EM3F_MODULE_FILE, Em3fProlog);
  // Without this finder the limbs could not reach the bytes they share with the unit.
  EmLimbOwnerFinderSet(LimbOwnerOf);
}
Em3f* Em3fConstruct(void* slot) { return EmTypeConstruct<Em3f>(slot); }
int Em3fCreate(void* slot) { return Em3fConstruct(slot) ? 1 : 0; }
int Em3fProlog(int, ModuleRecord*) {
  EnemyCreateHook = Em3fCreate;
  return 1;
}
// Initialised at program start, which hands Em3fRegister over before any room asks for the type;
// the value itself is not used.
[[maybe_unused]] static const bool g_Em3fAdded = EmTypeModuleAdd(Em3fRegister);
