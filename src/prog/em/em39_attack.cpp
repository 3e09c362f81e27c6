// Type 0x39's attacks: the choice, the evasive steps, the lunge, the pole's blows and swings with their
// counter prompts, the gun's bursts, the rifle's shells and the thrown objects.
#include <cmath>

#include "prog/em/em39.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"

namespace {

// Picks this enemy's attacks and plays them out frame by frame. Em39ChooseAttack tests distance,
// height, angles and the pause timers and sets a routine; the state's function then sets itself up
// on entry, steps its motion and acts on the motion's event bits. Pole, hand and swing hits pass
// through Em39HitPlayer or a catch check and share attackLanded, which set-up clears and the
// endings read to report a miss. The gun states run LoopBlend before the motion step and FireLoop
// after it, with routine[2], shots, shotDelay and aimFrame shared between them. A state ends by
// setting another routine, so callers return as soon as a check reports that it has done so.
constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : int { kRankMissed = 11, kPromptBucket = 11, kPromptLabel = 37, kShotKind = 27 };
enum : int { kBurstShots = 50, kShotEvery = 3, kSoundEnemy = 8, kShellKind = 117 };

EnemyBase* Player() { return Em39Player(); }
bool PlayerAlive() { return Player() && g_SystemWork->game.playerHp > 0; }
// The step goes back to 0, so the new state runs its set-up even when it is the state already
// running; the argument arrives there as routine[3].
void To(Em39* u, uint8_t state, uint8_t argument = 0) { EmSetRoutine(u, EM_ROUTINE_NORMAL, state, 0, argument); }
uint8_t Events(const Em39* u) { return EmTypeEvents(u); }
// The size of the difference only, so a player above and one below count alike. Without a player
// it is 0, which passes the height limits used here, so callers have to test for the player in
// another way.
float Height(const Em39* u) {
  const EnemyBase* p = Player();
  return p ? std::fabs(p->position.y - u->position.y) : 0.0f;
}
// A line 500 above both free of the background.
bool FreeLine(const Em39* u) {
  const EnemyBase* p = Player();
  // No player counts as a blocked line, so the choices that need a free line are refused.
  if (!p) return false;
  const Vec4 a{u->position.x, u->position.y + 500.0f, u->position.z, 1.0f};
  const Vec4 b{p->position.x, p->position.y + 500.0f, p->position.z, 1.0f};
  Vec4 hit{};
  return !HitCheckLine(&HitSysSat, &a, &b, &hit, nullptr, 0, 0);
}
// The player within `limit` of its facing.
bool Facing(const Em39* u, float limit) {
  const EnemyBase* p = Player();
  // The step limit of pi leaves the turn uncut, so its size is the whole angle between the unit's
  // facing and the player.
  return p && std::fabs(MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi)) < limit;
}
// The angle between the player's facing and the direction from him to it.
float Behind(const Em39* u) {
  const EnemyBase* p = Player();
  if (!p) return 0.0f;
  // 0 means that the player looks straight at the unit, pi that it stands right behind him. With
  // the player at the origin and yaw 0, a unit at z +1000 gives atan2(0, 1000) = 0, and one at z
  // -1000 gives pi.
  return std::fabs(MathWrapAngle(std::atan2(u->position.x - p->position.x, u->position.z - p->position.z) -
                                 p->rotation.y));
}
void Shake() { CamShakeStart(0, 0, 5, 22.0f, 2); }
void Prompt(Em39* u, ActionPromptCallback callback, uint32_t mode, int variant) {
  ActionPromptAdd(g_ActionPrompts, kPromptLabel, kPromptBucket, callback, u, mode, variant, PROMPT_CALL, 0);
}
// After an attack: the pause and the landing, the recovery within 3000, else the idle.
void AfterBlow(Em39* u) {
  if (!PlayerAlive()) return To(u, EM39_IDLE);
  // Set before the landing check, so the pause of 30 holds whichever state follows. With the
  // player dead the idle is taken without it.
  u->attackPause = 30;
  if (Em39FindLanding(u)) return;
  if (EmWithin(u->targetDist2, 3000.0f)) return To(u, EM39_RECOVER, 1);
  To(u, EM39_IDLE);
}

}  // namespace

// ---- The choice --------------------------------------------------------------------------------------------

bool Em39ChooseAttack(Em39* u) {
  // True means that the routine has already been changed, so the caller must not set another.
  // Nothing is chosen while the player's hit record is active, while the player is out of sight or
  // while attackPause still runs.
  EnemyBase* p = Player();
  if (!p || EmHitIsActive(&p->hitRecord) || !PlayerAlive() || u->hp <= 0) return false;
  if (!(u->typeFlags & EM39_SEES) || u->attackPause > 0) return false;
  const float d = Em39Distance(u), h = Height(u), route = u->targetYawAbs;
  // The late forms return inside this block in every case, so the pole, gun and throw choices
  // further down belong to the other variants.
  if (u->Late()) {
    if (Em39Rank() > 1 && u->lungePause == 0 && d >= 6000.0f && d <= 10000.0f && route < kPi / 6.0f && FreeLine(u)) {
      To(u, EM39_LUNGE);
      return true;
    }
    // Both swings set rangedPause to 450 on entry, and the timer must be back at 0 before this
    // pair can be chosen again.
    if (u->rangedPause == 0 && d >= 3500.0f && d <= 4500.0f && route < kPi / 2.0f) {
      To(u, Em39Coin() ? EM39_SWING_LONG : EM39_SWING_SIDE);
      return true;
    }
    if (d < 2200.0f && route < kPi / 2.0f && h < 1500.0f) {
      // From 2000 down the high or low swing is certain, as the distance test fails first. Between
      // 2000 and 2200 the values 31 to 99 pass, so 69 times in 100 it is the sweep or the slam
      // instead.
      if (d > 2000.0f && Em39Rand() % 100 > 30) To(u, Em39Coin() ? EM39_SWEEP : EM39_SLAM);
      else To(u, Em39Coin() ? EM39_SWING_HIGH : EM39_SWING_LOW);
      return true;
    }
    return false;
  }
  const bool close = d < 1700.0f && route < kPi / 2.0f && FreeLine(u);
  if (close && h < 250.0f) {
    // A player turned away by a right angle or more gets the sweep, whose hit test can catch him
    // and lead to the lift. One who faces the unit gets the strike for 0 to 6 and the combo for 7
    // to 9.
    if (Behind(u) >= kPi / 2.0f) To(u, EM39_POLE_SWEEP);
    else To(u, Em39Rand() % 10 < 7 ? EM39_POLE_STRIKE : EM39_GRAB_COMBO);
    return true;
  }
  if (close && h < 1700.0f) {
    To(u, EM39_POLE_STRIKE);
    return true;
  }
  if (u->rangedPause == 0 && d >= 6000.0f && d <= 10000.0f && route < kPi / 6.0f && h < 2000.0f) {
    // Seven times in ten the burst, otherwise a single throw; with more than 1000 of height
    // between them the burst is certain.
    To(u, Em39Rand() % 10 > 2 || h > 1000.0f ? EM39_GUN_BURST : EM39_THROW_AT_POINT);
    return true;
  }
  return false;
}

bool Em39CheckStrafe(Em39* u) {
  if (u->Late()) return false;
  const float d = Em39Distance(u);
  // The yaw toward the target and the angle to the player himself are tested separately, because
  // the target can be the goal point instead of the player.
  if (d < 3500.0f || d > 12000.0f || u->targetYawAbs >= kPi / 6.0f || !Facing(u, kPi / 6.0f)) return false;
  if (Height(u) > 500.0f || !FreeLine(u)) return false;
  // The flip makes successive strafes change sides: 0, 1, 0 and so on. The side travels to
  // Em39Strafe as routine[3].
  u->strafeSide ^= 1;
  To(u, EM39_STRAFE, u->strafeSide);
  return true;
}

bool Em39CheckLateStep(Em39* u) {
  if (!u->Late()) return false;
  if (Em39Distance(u) <= 2500.0f || u->targetYawAbs >= kPi / 6.0f || !Facing(u, kPi / 6.0f)) return false;
  // Ranks 0 and 1 get no step, and from rank 10 it comes whenever the distance and angles allow.
  // In between the refusals stack: at rank 2 with more than half the hit points left, the chance
  // is 0.5 times 0.7, or 35 in 100.
  const int r = Em39Rank();
  if (r <= 1) return false;
  if (r <= 3 && Em39Coin()) return false;
  if (r <= 9 && u->hp * 2 > u->hpMax && Em39Rand() % 10 < 3) return false;
  To(u, EM39_LATE_STEP);
  return true;
}

// Frames counted down before the counter prompt is offered. The delay grows with rank, so a higher
// rank leaves less of the swing in which to answer: the low swing waits 3 at rank 3 and 9 at rank
// 10, the side swing 10 and 18.
int32_t Em39PromptDelay(uint8_t state, int rank) {
  const bool early = state == EM39_SWING_LOW || state == EM39_SWING_HIGH;
  if (rank <= 3) return early ? 3 : 10;
  if (rank <= 6) return early ? 6 : 15;
  if (rank <= 9) return early ? 7 : 16;
  return early ? 9 : 18;
}

int32_t Em39BurstCut(int32_t shots, bool playerHit, float playerOff) {
  // The turned-away test comes first and ends the burst even if the player is being hit. The
  // result is never above the count passed in: 38 shots with a hit become 5, while 3 stay 3.
  if (playerOff > kPi / 2.0f) return 0;
  if (playerHit && shots > 5) return 5;
  return shots;
}

// ---- The hits on the player --------------------------------------------------------------------------------

int Em39HitPlayer(Em39* u, int record, const Vec4& from, const Vec4& to) {
  // One attack may probe with many segments over many frames. Once one has landed, the rest return
  // 0 until a set-up clears attackLanded. A record outside the table is refused before it can
  // index it.
  if (u->attackLanded || record < 0 || record >= EM39_ATTACKS) return 0;
  const int hit = EmAttackPlayer(&Em39AttackTable[record], &from, &to, 0);
  if (!hit) return 0;
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  if ((hit & 1) && p) {
    // Records 2, 5, 7 (sound 61) and 8 to 10 (sound 56) show a hit; the others only land.
    const bool shown = record == 2 || record == 5 || record >= 7;
    if (shown) {
      PlSpawnHitEffectToward(&from, 0, EM39_BANK, record == 2 ? 44 : 58);
      EmTypeSound(u, record >= 8 ? 56 : 61, &p->position);
    }
    const auto plain = [&] {
      EmTypeTurnTo(p, u->position, kPi);
      PlTakeHit(8, 0, 0);
    };
    const auto thrown = [&] {
      if (g_SystemWork->game.playerHp <= 0) return;
      pl.PlSetFaceAnim(1);
      // Must be read before the turn below, which brings the player round to face the unit and
      // would make this angle 0.
      const bool behind = std::fabs(MathYawStepTo(&p->position, &u->position, p->rotation.y, kPi)) > kPi / 2.0f;
      EmTypeTurnTo(p, u->position, kPi);
      pl.PlSetExtRoutine(p, Em39PlayerThrownBack);
      // The routine receives only the player, so this link is what ties him to the unit that
      // struck him.
      p->linkedUnit.Set(u);
      p->routine[3] = behind ? 1 : 0;
    };
    // Only some records start a reaction here. Records 4 and 6 fall to the default because
    // Em39SwingHit, which uses them, picks the reaction itself.
    switch (record) {
      case 5: case 8: thrown(); break;
      case 7:
        if (g_SystemWork->game.scenarioByte == 2) plain();
        else {
          pl.PlSetFaceAnim(1);
          pl.PlSetExtRoutine(p, Em39PlayerKnockedDown);
          p->linkedUnit.Set(u);
        }
        break;
      case 9: plain(); break;
      default: break;
    }
  } else if (hit & 2) {
    PartnerSpawnHitEffect(&from, 0, 255, 255);
  }
  // Also set when only the partner was struck, so a blow that lands on the partner is spent for
  // the player as well.
  u->attackLanded = 1;
  Shake();
  EmTypeVibrate(7);
  if (!u->Late() && p && Behind(u) > 3.0f * kPi / 4.0f) {
    u->delayedVoice = 60;
    u->delayedVoiceId = Em39Coin() ? 33 : 34;
  }
  return hit;
}

int Em39PoleHitTest(Em39* u, int record) {
  int hit = 0;
  // The probes run from points on the unit to its own position: five joints, then nine points from
  // 0 to 800 along joint 99. After the first hit the later calls return 0, so the combined value
  // is that first hit's bits.
  for (int j : {16, 95, 96, 97, 98}) {
    hit |= Em39HitPlayer(u, record, EmTypeJoint(u, j), u->position);
  }
  for (int i = 0; i <= 8; ++i) hit |= Em39HitPlayer(u, record, EmTypeJointPoint(u, 99, 100.0f * i, 0, 0), u->position);
  return hit;
}

namespace {

// One shot of the gun: its own hit points are 0 for the call, so that it never hits itself.
void FireShot(Em39* u) {
  const Vec4 muzzle = EmTypeJointPoint(u, 10, 228.0f, -24.0f, 29.0f);
  // The remainder 0 to 200 becomes -1000 to 1000 in steps of 10. At 50000 from the joint that
  // spreads the shots by a little over one degree to either side on each axis; a remainder of 150
  // gives an offset of 500.
  const float sy = static_cast<float>(Em39Rand() % 201) * 10.0f - 1000.0f;
  const float sz = static_cast<float>(Em39Rand() % 201) * 10.0f - 1000.0f;
  const Vec4 end = EmTypeJointPoint(u, 10, -50000.0f, sy, sz);
  if (ModelObject* gun = u->heldGun.Get()) EmObjemPortGet().EmHeldObjectEffect(gun, EM39_BANK, 3);
  const int16_t hp = u->hp;
  u->hp = 0;
  EmShotPortGet().WepShoot(u, &muzzle, &end, kShotKind, 3, 6000.0f);
  // The real hit points must come back before anything else reads them, since a unit at 0 is
  // treated as dead by the choice and the hit tests.
  u->hp = hp;
  EmTypeSound(u, 12, &u->position);
  Vec4 at{}, normal{};
  uint32_t wall = 0;
  // A hit on the player ends the shot here, so the surface effect, the ray and the second sound
  // belong to shots that miss him. attackLanded is set but not tested, so several shots of one
  // burst can hit.
  if (PlHitTestShot(&muzzle, &end, &at, &normal, &wall)) {
    EnemyBase* p = Player();
    EmTypeVibrate(7);
    if (p) EmTypeSoundOf(u, 6, 21, &p->position);
    Shake();
    PlSpawnHitEffect(0, EM39_BANK, 44);
    PlTakeAttack(u, &Em39AttackTable[0], &muzzle, &end);
    u->attackLanded = 1;
    return;
  }
  // Turns the effect to the surface that was struck: a wall with the normal (1, 0, 0) gives a yaw
  // of pi/2 and no pitch.
  const Vec4 rotation{std::atan2(normal.y, 1.0f), std::atan2(normal.x, normal.z), 0.0f, 0.0f};
  EmTypeEffectAt(u, EM39_BANK, 4, at, &rotation);
  EmEffectPortGet().EffSpawnRay(&muzzle, &at);
  EmTypeSoundOf(u, 6, 10, &at);
}

void EjectCasing(Em39* u) {
  const EmBlock model = EmPackSlot(u, 44), texture = EmPackSlot(u, 45);
  // A missing model or texture only drops the casing; the shot has already been fired by then.
  if (!model || !texture) return;
  const Vec4 at = EmTypeJointPoint(u, 10, -90.74f, -17.97f, 100.98f);
  const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
  const auto jitter = [] { return static_cast<float>(Em39Rand() % 31) - 15.0f; };
  const Vec4 tip = EmTypeJointPoint(u, 10, 3.0f + jitter(), 60.0f + jitter(), 60.0f + jitter());
  const Vec4 base = EmTypeJoint(u, 10);
  // Taking the joint's own position from a point in its space leaves just the turned offset, so
  // the casing flies out relative to the hand however the body stands. The offset is (3, 60, 60)
  // with up to 15 either way on each axis.
  const Vec4 velocity{tip.x - base.x, tip.y - base.y, tip.z - base.z, 0.0f};
  EmObjectPort& objects = EmObjectPortGet();
  ModelObject* c = objects.ObjCreateCasing(model, texture, &at, &zero, &velocity, 10.0f, 50.0f, 30, 2, 0);
  if (!c) return;
  const int32_t values[9] = {0, 0, 0, 0, 0, 0, 19, 0, 0};
  objects.ObjCasingSetParams(c, values);
  c->id = 99;
}

// The aim pitch toward a point from the muzzle height (scaled to -255..255).
float Pitch(const Em39* u, const Vec4& target, float muzzle, float scale) {
  // The scale 325.9493 is 256 for pi/4. A target above the muzzle gives a negative pitch, which
  // selects the up motion: 500 higher at a flat distance of 1000 is 0.4636 radians, hence about
  // -151. The cut at 255 keeps the layer's weight below 1.
  const float flat = std::sqrt((target.x - u->position.x) * (target.x - u->position.x) +
                               (target.z - u->position.z) * (target.z - u->position.z));
  const float p = -std::atan2(target.y - (u->position.y + muzzle), flat) * scale;
  return std::fmax(-255.0f, std::fmin(255.0f, p));
}

// The target of the gun states: the player's root raised and turned about its own position.
Vec4 GunTarget(Em39* u, float raise, float turn) {
  EnemyBase* p = Player();
  if (!p) return u->position;
  Vec4 root{};
  EmGetRootOffsetPos(&root, 1.0f, p);
  root.y += raise;
  // Turns the aim point about the unit without changing its distance. The gun's 0.018325957
  // radians is 1.05 degrees, so at 5000 the aim moves about 92 to the side; the 0.008726646 of the
  // throws and the rifle is half a degree.
  const float s = std::sin(turn), c = std::cos(turn);
  const float dx = root.x - u->position.x, dz = root.z - u->position.z;
  return Vec4{u->position.x + dx * c + dz * s, root.y, u->position.z - dx * s + dz * c, 1.0f};
}

// The firing loop of the gun states (steps 2 to 5, after the frame's motion step; the aim blend of steps
// 3 to 5 runs before it, in LoopBlend): true when the shots are spent.
enum class Gun { Burst, Walk, Turn };
// Measures the turn from a yaw pi/12 short of the body's, so the body settles 15 degrees past the
// target. With the target at yaw 0 it comes to rest at pi/12, moving at most pi/16 a frame.
void TurnOffset(Em39* u, const Vec4& target) {
  u->rotation.y =
      MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &target, u->rotation.y - kPi / 12.0f, kPi / 16.0f));
}
// Leaving is up to the caller: on true it must change the state or move routine[2] on, because the
// loop stays in its own steps with no shots left.
bool FireLoop(Em39* u, Gun kind, const Vec4& target, float muzzle) {
  EnemyBase* p = Player();
  switch (u->routine[2]) {
    case 2:
      u->aimPitch = Pitch(u, target, muzzle, 325.9493f);
      u->aimBlendFrames = 10;
      u->aimFrame = 0;
      u->shots = kBurstShots;
      u->waitFrames = kind == Gun::Walk ? 30 : 5;
      u->routine[2] = 3;
      return false;
    case 3:
      if (kind != Gun::Turn) TurnOffset(u, target);
      else EmTypeTurnTo(u, target, kPi / 32.0f);
      if (u->waitFrames > 0 && --u->waitFrames == 0) {
        Em39PlayVoice(u, Em39Coin() ? 50 : 51);
        u->routine[2] = 4;
      }
      return false;
    case 4:
      // Setting the delay to its full value marks a new shot, and the fall-through fires it in
      // this same frame. The delay then runs 3, 2, 1, 0 over three frames and leads back here,
      // which gives one shot every three frames.
      u->shotDelay = kShotEvery;
      Em39PlayHeld(u, u->heldGun.Get(), 46, kPlay1);
      u->routine[2] = 5;
      [[fallthrough]];
    default: {
      if (kind == Gun::Burst) EmTypeTurnTo(u, target, kPi / 256.0f);
      else if (kind == Gun::Walk) EmTypeTurnTo(u, target, kPi / 512.0f);
      const bool hit = p && EmHitIsActive(&p->hitRecord);
      // The burst is cut to 5 by a hit and to 0 once the player has turned away. The other two
      // ignore his facing and are cut to 5 by a hit; the walking fire is also cut when the route
      // area check succeeds.
      if (kind == Gun::Burst) {
        u->shots = Em39BurstCut(u->shots, hit, Behind(u));
      } else if (hit || (kind == Gun::Walk && Em39CheckRouteArea(u))) {
        u->shots = Em39BurstCut(u->shots, true, 0.0f);
      }
      if (u->shotDelay == kShotEvery && u->shots > 0) {
        // The body has turned since the motion step, and the muzzle and casing points are read
        // from joint 10, so the joint matrices have to be brought up to date first.
        ModelLinkPartMatrices(u);
        FireShot(u);
        EjectCasing(u);
        if (kind != Gun::Burst) --u->shots;
      }
      if (u->shotDelay > 0 && --u->shotDelay == 0) {
        // The burst counts a shot at the end of its three frames, the other kinds at the moment of
        // firing. Uncut, 50 shots take the burst 150 frames and the others 148, as their last shot
        // ends the loop at once.
        if (kind == Gun::Burst && u->shots > 0) --u->shots;
        u->routine[2] = 4;
      }
      return u->shots <= 0;
    }
  }
}

// Before the frame's motion step: the firing loop's pitch smoothed toward the target and its aim blend,
// the loop's (123, up 124, down 125) while it waits, the firing's (126, 127, 128) while it fires.
void LoopBlend(Em39* u, const Vec4& target, float muzzle) {
  const uint8_t step = u->routine[2];
  if (step < 3) return;
  // Each frame closes a tenth of the gap, so the aim lags a moving player: from 0 toward 100 it
  // goes 10, 19, 27.1. The first value comes uncut from step 2 of the firing loop.
  u->aimPitch = 0.9f * u->aimPitch + 0.1f * Pitch(u, target, muzzle, 325.9493f);
  if (step == 3) Em39BlendAim(u, 123, EM_NO_KEYS, 124, 125);
  else Em39BlendAim(u, 126, EM_NO_KEYS, 127, 128);
}

}  // namespace

// ---- Evasive steps and the lunge ------------------------------------------------------------------------------

void Em39Sidestep(Em39* u) {
  // EM39_LOOK is not among the bits of EM39_FRAME_KEPT, so a state that wants the head to follow
  // must set it every frame.
  u->typeFlags |= EM39_LOOK;
  if (EmEnterStep(u)) {
    const Vec4 c = EmFramePoint(u, 0.0f, 1500.0f, 0.0f);
    Vec4 hit{};
    const Vec4 px = EmFramePoint(u, 2000.0f, 1500.0f, 0.0f), mx = EmFramePoint(u, -2000.0f, 1500.0f, 0.0f);
    const bool plusBlocked = HitCheckLine(&HitSysSat, &c, &px, &hit, nullptr, 0, 0) != 0;
    const bool minusBlocked = HitCheckLine(&HitSysSat, &c, &mx, &hit, nullptr, 0, 0) != 0;
    // A blocked minus side, or both sides blocked, gives 1; only the plus side blocked gives 0;
    // with both open a coin decides. The distance band or a nonzero argument then replaces either
    // with the third motion.
    int dir = minusBlocked || (!plusBlocked && Em39Coin()) ? 1 : 0;
    const float d = Em39Distance(u);
    if ((d >= 2500.0f && d <= 3500.0f) || u->routine[3]) dir = 2;
    static const uint32_t kMotion[3] = {110, 108, 112};
    static const int kEffect[3] = {11, 10, 12};
    Em39Play(u, kMotion[dir], kMotion[dir] + 1, 3, kPlay1);
    Em39Effect(u, kEffect[dir]);
    Em39NoHit(u, 20);
    u->turnFrames = 20;
    ++u->routine[3];
    u->hitSeen = 0;
  }
  uint8_t ev = 0;
  const uint16_t status = Em39EvadeFrame(u, kPi / 8.0f, &ev);
  const auto leave = [&] {
    if (u->targetYawAbs > 3.0f * kPi / 4.0f) return To(u, EM39_TURN_AROUND);
    if (!Em39CheckStrafe(u)) Em39WalkOrRun(u);
  };
  // With no attack chosen, half the rolls simply let the motion run on. The landing and door
  // checks come before leave because they may set a state of their own, which leave would
  // overwrite.
  if (ev & EM39_EV_HIT) {
    if (Em39ChooseAttack(u) || Em39Rand() % 10 < 5 || Em39FindLanding(u) || Em39CheckDoor(u)) return;
    return leave();
  }
  if (EmEnded(status)) leave();
}

void Em39Strafe(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (EmEnterStep(u)) {
    const bool one = u->routine[3] == 1;
    Em39Play(u, one ? 99 : 101, one ? 100 : 102, 3, kPlay1);
    Em39Effect(u, one ? 11 : 10);
    Em39NoHit(u, 5);
    u->turnFrames = 10;
  }
  // Written every frame whatever the timer held before, so the attacks chosen from within the
  // strafe are the close ones, and ranged ones wait until 30 has run down after it.
  u->rangedPause = 30;
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, kPi / 8.0f);
  // At the cue the strafe can chain into a door, another strafe or an attack before its motion
  // ends. Otherwise, at 3500 to 4000 it goes to the sidestep with argument 1, which forces that
  // state's third motion.
  if ((ev & EM39_EV_CUE) && u->targetYawAbs < kPi / 4.0f) {
    if (Em39CheckDoor(u) || Em39CheckStrafe(u) || Em39ChooseAttack(u)) return;
    const float d = Em39Distance(u);
    if (d >= 3500.0f && d <= 4000.0f) return To(u, EM39_SIDESTEP, 1);
  } else if ((ev & EM39_EV_HIT) && Em39Rand() % 10 > 4) {
    if (u->targetYawAbs > 3.0f * kPi / 4.0f) return To(u, EM39_TURN_AROUND);
    if (Em39ChooseAttack(u)) return;
  }
  if (EmEnded(status)) {
    if (u->targetYawAbs > 3.0f * kPi / 4.0f) return To(u, EM39_TURN_AROUND);
    Em39WalkOrRun(u);
  }
}

void Em39LateStep(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (EmEnterStep(u)) {
    const bool kindTwo = g_SystemWork->game.scenarioByte == 2;
    const bool first = Em39Coin();
    Em39Play(u, first ? 253 : 251, first ? 254 : 252, 3, kPlay1);
    Em39Effect(u, kindTwo ? (first ? 74 : 73) : (first ? 65 : 64));
    u->faceStep = 8;
    Em39NoHit(u, 5);
    u->turnFrames = 10;
  }
  // Held at 30 throughout the step, which keeps the side and long swings out of the choice until
  // it has run down.
  u->rangedPause = 30;
  const uint16_t status = EmTypeStep(u);
  if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, kPi / 8.0f);
  if (Events(u) & EM39_EV_CUE) {
    // From rank 4 and beyond 3500 the odds are half another step, a quarter the run and a quarter
    // the walk. While the slow timer runs, the run's share goes to the walk.
    if (Em39Rank() > 3 && Em39Distance(u) > 3500.0f) {
      if (Em39Coin()) return To(u, EM39_LATE_STEP);
      if (Em39Coin() && u->slowTimer == 0) return To(u, EM39_RUN);
    }
    return To(u, EM39_WALK);
  }
  if (EmEnded(status)) To(u, u->targetYawAbs > 3.0f * kPi / 4.0f ? EM39_TURN_AROUND : EM39_WALK);
}

void Em39Lunge(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (EmEnterStep(u)) {
    Em39Play(u, 216, 217, 3, kPlay1);
    Em39Effect(u, 12);
    const int r = Em39Rank();
    // The wait before the next lunge shrinks with rank: 900 below rank 4, 600 for 4 to 6, 450 for
    // 7 to 9 and 360 from 10.
    u->lungePause = r > 9 ? 360 : r > 6 ? 450 : r < 4 ? 900 : 600;
    u->faceStep = 8;
    u->lungeLength = (Em39Distance(u) - 6000.0f) / 4.0f;
    u->lungeTravel = 0;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (ev & EM39_EV_TURN) Em39TurnToPlayer(u, kPi / 8.0f);
  if (ev & EM39_EV_HIT) {
    // Measured again at the first hit event, as the motion and the player may have changed the
    // distance since set-up, then kept for the rest. From 8000 it is (8000 - 6000) / 4 = 500 for
    // each frame with the event; inside 6000 it turns negative and draws the unit back.
    if (!u->lungeTravel) u->lungeLength = (Em39Distance(u) - 6000.0f) / 4.0f, u->lungeTravel = 1;
    u->position.x += u->lungeLength * std::sin(u->rotation.y);
    u->position.z += u->lungeLength * std::cos(u->rotation.y);
  }
  if (EmEnded(status) || ((ev & EM39_EV_CUE) && !Em39ChooseAttack(u))) {
    // Only a lunge that is still the current state is ended here. The idle is entered at step 2
    // instead of the usual 0.
    if (u->routine[1] == EM39_LUNGE) EmSetRoutine(u, EM_ROUTINE_NORMAL, EM39_IDLE, 2);
  }
}

// ---- The pole --------------------------------------------------------------------------------------------------

void Em39PoleStrike(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  Em39SetHands(u, 1);
  if (EmEnterStep(u)) {
    u->attackLanded = 0;
    // With the pole already out, the strike starts at once. Otherwise another body motion is
    // played and the pole appears during it, at the fall event below.
    if (u->heldKind == EM39_HELD_POLE) {
      Em39Play(u, 160, 161, 3, kPlay1);
      Em39Effect(u, 23);
      Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay1);
    } else {
      Em39Play(u, 162, 163, 3, kPlay1);
      Em39Effect(u, 24);
      Em39PlayVoice(u, 25);
    }
    u->turnFrames = 10;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, kPi / 12.0f);
  if ((ev & EM39_EV_FALL) && u->heldKind != EM39_HELD_POLE) {
    Em39SelectHeld(u, EM39_HELD_POLE);
    Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay1);
  }
  if (ev & EM39_EV_HIT) {
    // Each joint is tested along the path from its current place to the previous frame's, so a
    // fast arm cannot pass through the player between two frames.
    const int joints[5] = {10, 9, 8, 7, 3};
    for (int j : joints) {
      const ModelPart* part = ModelGetJoint(u, j);
      Em39HitPlayer(u, 2, part ? part->jointWorld : u->position, part ? part->jointPrev : u->prevPosition);
    }
  }
  if (ev & EM39_EV_HIT2) Em39PlayVoice(u, 25);
  if (!EmEnded(status)) return;
  if (!u->attackLanded) GameRankEvent(kRankMissed);
  AfterBlow(u);
}

void Em39PoleSweepHit(Em39* u) {
  // Step 0 means that the sweep has not set itself up yet, so the event bits would still belong to
  // the motion before it.
  if (u->hp <= 0 || u->routine[2] == 0 || !(Events(u) & EM39_EV_HIT2)) return;
  if (Em39CatchCheck(u)) {
    EmTypeVibrate(7);
    To(u, EM39_GRAB_LIFT);
  }
}

void Em39PoleSweep(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (EmEnterStep(u)) {
    Em39Play(u, 168, 169, 3, kPlay1);
    Em39SelectHeld(u, EM39_HELD_POLE);
    Em39PlayHeld(u, u->heldPole.Get(), 40, kPlay1);
    Em39BodyFlags(u, true);
    Em39PlayVoice(u, 25);
    u->turnFrames = 10;
    u->attackLanded = 0;
  }
  const uint16_t status = EmTypeStep(u);
  if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, kPi / 32.0f);
  if (!EmEnded(status)) return;
  // Reported without testing attackLanded, because a successful catch moves the unit to the lift
  // before this end is reached.
  GameRankEvent(kRankMissed);
  AfterBlow(u);
}

// The swings with a counter prompt (states 39 to 42).
void Em39SwingHit(Em39* u) {
  // attackLanded is shared with the pole test inside Em39Swing, so whichever lands first in a
  // swing shuts the other out.
  if (u->hp <= 0 || u->routine[2] == 0 || u->attackLanded || !(Events(u) & EM39_EV_HIT)) return;
  const int record = u->routine[1] == EM39_SWING_LOW ? 4 : 6;
  if (!Em39PoleHitTest(u, record)) return;
  EnemyBase* p = Player();
  if (p) EmTypeSound(u, 61, &p->position);
  if (Em39FindFinishPoint(u) != EM39_NO_POINT) {
    // The finisher needs a living player, so hit points already at 0 are raised to 1 before it
    // starts.
    if (g_SystemWork->game.playerHp < 1) g_SystemWork->game.playerHp = 1;
    return To(u, EM39_GRAB_FINISH);
  }
  PlSpawnHitEffect(0, EM39_BANK, 44);
  if (p) EmTypeTurnTo(p, u->position, kPi);
  PlTakeHit(8, 0, 0);
}

void Em39Swing(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  const uint8_t s = u->routine[1];
  const bool wide = s == EM39_SWING_SIDE || s == EM39_SWING_LONG;
  if (EmEnterStep(u)) {
    static const uint32_t kMotion[4] = {218, 220, 222, 228};
    Em39Play(u, kMotion[s - EM39_SWING_LOW], kMotion[s - EM39_SWING_LOW] + 1, 3, kPlay1);
    int effect = s == EM39_SWING_LOW ? 48 : s == EM39_SWING_HIGH ? 49 : s == EM39_SWING_SIDE ? 50 : 59;
    if (s == EM39_SWING_LONG && g_SystemWork->game.scenarioByte == 2) effect = 75;
    Em39Effect(u, effect, u->effectGroupA);
    if (s == EM39_SWING_LONG) Em39Effect(u, 60, u->effectGroupA);
    u->faceStep = 4;
    u->attackLanded = u->counterTaken = 0;
    // Below rank 4 the prompt keeps one form, passed as 3; from rank 4 each swing picks 3 or 4 at
    // random, once, so it does not change while it is shown.
    u->promptVariant = Em39Rank() < 4 ? 0 : static_cast<int32_t>(Em39Rand() & 1);
    u->promptDelay = Em39PromptDelay(s, Em39Rank());
    u->hitSeen = 0;
    u->struckSeen = 0;
    u->waitFrames = 0;
    if (wide) u->rangedPause = 450;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  ++u->waitFrames;
  if (ev & EM39_EV_TURN) Em39TurnTo(u, u->targetRoute, kPi / 16.0f);
  if ((s == EM39_SWING_HIGH || s == EM39_SWING_LONG) && (ev & EM39_EV_HIT))
    Em39PoleHitTest(u, s == EM39_SWING_HIGH ? 5 : 7);
  if (ev & EM39_EV_HIT2) u->hitSeen = 1;
  if (ev & EM39_EV_HIT) u->struckSeen = 1;
  // The evasion bit is not kept between frames, so it is set again for as long as it should last:
  // the first 30 frames of the side swing, and the long swing until its hit event has been seen.
  if ((s == EM39_SWING_SIDE && u->waitFrames <= 30) || (s == EM39_SWING_LONG && !u->struckSeen))
    u->typeFlags |= EM39_EVADING;
  // The delay is used up first, then the prompt is offered again every frame until the second hit
  // event, a landed blow or a counter closes it. With a delay of 10, frames 1 to 10 count down and
  // frame 11 is the first to show it.
  if (u->promptDelay > 0) --u->promptDelay;
  else if (!u->hitSeen && !u->attackLanded && !u->counterTaken) {
    EnemyBase* p = Player();
    // Only the side and long swings ask for the player to be in front. In the room EM39_ROOM_AGAIN
    // they also hold the prompt back while his hit record is active.
    const bool front = !wide || Facing(u, kPi / 2.0f);
    const bool calm = !(g_SystemWork->game.currentRoom == EM39_ROOM_AGAIN && p && EmHitIsActive(&p->hitRecord));
    if (front && (!wide || calm)) {
      const bool back = s == EM39_SWING_LOW || s == EM39_SWING_LONG;
      Prompt(u, back ? Em39CounterBack : Em39CounterSide, 3, u->promptVariant ? 4 : 3);
    }
  }
  // If the state is no longer the one this call began with, the ending below must not overwrite
  // the new one.
  if (u->routine[1] != s) return;
  if (ev & EM39_EV_CUE) {
    if (!u->attackLanded) GameRankEvent(kRankMissed);
    // Only a long swing that missed may go straight on: to a new attack, or within 3000 half the
    // time to the walk. Other endings at the cue go through the recovery.
    if (s == EM39_SWING_LONG && !u->attackLanded) {
      if (Em39ChooseAttack(u)) return;
      if (EmWithin(u->targetDist2, 3000.0f) && Em39Rand() % 10 > 4) return To(u, EM39_WALK);
    }
    return To(u, EM39_RECOVER, 1);
  }
  if (EmEnded(status)) {
    if (!PlayerAlive()) return To(u, EM39_IDLE);
    u->attackPause = 30;
    To(u, EM39_RECOVER, 1);
  }
}

// The slam (43) and the sweep (44): the hand's hit, then the follow-up of the other.
void Em39SlamHit(Em39* u) {
  if (u->hp <= 0 || u->routine[2] == 0 || u->attackLanded || !Em39CatchCheck(u)) return;
  EnemyBase* p = Player();
  EmTypeVibrate(7);
  if (p) EmTypeSound(u, 56, &p->position);
  // The catch check does not go through Em39HitPlayer, so the mark that stops further hits is set
  // by hand.
  u->attackLanded = 1;
  if (u->routine[1] == EM39_SWEEP) {
    // Both follow-up holds play on a living player, so their 500 damage is applied with the
    // keep-one flag. The plain hit at the end applies the same amount without it.
    if (p) EmApplyDamageEx(p, 500, 0, EM_DAMAGE_KEEP_ONE);
    return To(u, EM39_GRAB_CATCH);
  }
  if (Em39FindFinishPoint(u) != EM39_NO_POINT) {
    if (p) EmApplyDamageEx(p, 500, 0, EM_DAMAGE_KEEP_ONE);
    return To(u, EM39_GRAB_FINISH);
  }
  if (p) {
    EmApplyDamage(p, 500, 0);
    EmTypeTurnTo(p, u->position, kPi);
  }
  PlTakeHit(8, 0, 0);
}

void Em39Slam(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  const uint8_t s = u->routine[1];
  if (EmEnterStep(u)) {
    Em39Play(u, s == EM39_SLAM ? 224 : 226, s == EM39_SLAM ? 225 : 227, 3, kPlay1);
    const int effect = s == EM39_SLAM ? 47 : g_SystemWork->game.scenarioByte == 2 ? 72 : 53;
    Em39Effect(u, effect, u->effectGroupA);
    u->faceStep = 0;
    u->attackLanded = 0;
    u->turnFrames = 10;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (s == EM39_SLAM) {
    if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, kPi / 16.0f);
    if (ev & EM39_EV_HIT)
      for (float down : {0.0f, 200.0f, 400.0f, 600.0f}) {
        const Vec4 at = EmTypeJointPoint(u, 19, 0.0f, -down, 0.0f);
        Em39HitPlayer(u, 8, at, u->position);
      }
  }
  if (ev & EM39_EV_CUE) {
    // A nonzero argument marks a blow that is itself a follow-up, which limits the chain to two.
    // After a miss with the player between 2000 and 3000, a coin and a facing within pi/3 lead to
    // the other of the pair; a blow that landed goes to the recovery instead.
    if (!u->routine[3] && EmWithin(u->targetDist2, 3000.0f) && Em39Coin() && u->targetYawAbs < kPi / 3.0f) {
      if (u->attackLanded) return To(u, EM39_RECOVER);
      if (!EmWithin(u->targetDist2, 2000.0f)) return To(u, s == EM39_SLAM ? EM39_SWEEP : EM39_SLAM, 1);
    }
    if (!u->attackLanded) GameRankEvent(kRankMissed);
    if (Em39ChooseAttack(u)) return;
    return To(u, EmWithin(u->targetDist2, 3000.0f) && Em39Coin() ? EM39_WALK : EM39_RECOVER);
  }
  if (EmEnded(status)) AfterBlow(u);
}

// ---- The gun -----------------------------------------------------------------------------------------------------

bool Em39BlendAim(Em39* u, uint32_t base, uint32_t baseKeys, uint32_t up, uint32_t down) {
  const uint32_t blend = static_cast<uint32_t>(u->aimBlendFrames);
  // The motion is set again every frame at aimFrame, and the layer below at the same frame, so the
  // body and the aim layer cannot drift apart even when the pitch changes sign and the layer swaps
  // motions.
  EmTypePlay(u, base, baseKeys, blend, kPlay1, u->aimFrame);
  if (u->aimBlendFrames > 0) --u->aimBlendFrames;
  // Reporting a finished cycle keeps the rifle's step 5, which waits for this result, from waiting
  // forever.
  if (u->ownMissing) return true;
  if (MotWork* layer = u->aimLayer) {
    layer->stateFlags |= MOT_STATE_LAYER;
    MotSet(u, layer, EmTypeBindMotion(u, u->aimPitch < 0.0f ? up : down, &u->aimData), nullptr, blend, kPlay1,
           u->aimFrame);
    // A pitch of -128 gives the up motion a weight of 0.5, and 0 leaves the base motion alone.
    layer->layerWeight = std::fabs(u->aimPitch) / 256.0f;
    if (layer->data) u->blendLayer = layer;
  }
  const int frames = static_cast<int>(MotGetFrameCount(&u->motion));
  // With a base motion of 30 frames the counter runs 0 to 29; the call that would make it 30
  // returns true and starts again at 0.
  if (++u->aimFrame < frames) return false;
  u->aimFrame = 0;
  return true;
}

void Em39GunBurst(Em39* u) {
  u->typeFlags |= EM39_AIM_BEAM;
  Em39SetHands(u, 2);
  EnemyBase* p = Player();
  const Vec4 aim = p ? Vec4{p->position.x, p->position.y + 1500.0f, p->position.z, 1.0f} : u->position;
  if (u->routine[2] == 0) {
    Em39Play(u, 145, 146, 5, kPlay1);
    Em39SelectHeld(u, EM39_HELD_GUN);
    u->attackLanded = u->counterTaken = 0;
    u->rangedPause = 300;
    u->routine[2] = 1;
  }
  // Must come before the motion step, which then advances what the blend has set for this frame.
  LoopBlend(u, aim, 1600.0f);
  const uint16_t status = EmTypeStep(u);
  if (u->routine[2] == 1) {
    TurnOffset(u, aim);
    if (EmEnded(status)) u->routine[2] = 2;
    return;
  }
  if (!FireLoop(u, Gun::Burst, aim, 1600.0f)) return;
  if (!u->attackLanded) GameRankEvent(kRankMissed);
  // Undoes the bit set at the top of this same call, so the beam is not drawn on the frame the
  // burst ends.
  u->typeFlags &= ~EM39_AIM_BEAM;
  if (!PlayerAlive()) return To(u, EM39_IDLE);
  // A nonzero argument keeps the gun chain going through the lowering state; without it the burst
  // ends in a landing or the recovery.
  if (u->routine[3]) return To(u, EM39_GUN_LOWER, 1);
  if (!Em39FindLanding(u)) To(u, EM39_RECOVER, 2);
}

void Em39GunLower(Em39* u) {
  if (EmEnterStep(u)) {
    Em39Play(u, 143, 144, 5, kPlay1);
    Em39SelectHeld(u, EM39_HELD_GUN);
    Em39PlayHeld(u, u->heldGun.Get(), 47, kPlay1);
  }
  if (!EmEnded(EmTypeStep(u))) return;
  if (!PlayerAlive()) return To(u, EM39_IDLE);
  // Six times in ten the chain goes on. Beyond 5000 that splits evenly between another burst and a
  // throw, so 30 in 100 each; within 5000 it is the throw. Argument 1 lets the next state continue
  // or close the chain.
  if (u->routine[3] && Em39Rand() % 10 > 3) {
    const bool burst = Em39Rand() % 10 > 4 && !EmWithin(u->targetDist2, 5000.0f);
    return To(u, burst ? EM39_GUN_BURST : EM39_THROW_AT_POINT, 1);
  }
  if (Em39FindLanding(u)) return;
  To(u, u->targetYawAbs > 3.0f * kPi / 4.0f ? EM39_TURN_AROUND : EM39_WALK);
}

namespace {

void GunStart(Em39* u, uint32_t motion, uint32_t blend) {
  Em39Play(u, motion, motion + 1, blend, kPlay1);
  Em39BodyFlags(u, true);
  u->flags |= UNIT_FLAG_HITTABLE;
  Em39SelectHeld(u, EM39_HELD_GUN);
  u->counterTaken = 0;
  u->attackLanded = 0;
  u->hitSinceFlinch = 200;
}

}  // namespace

void Em39GunWalkFire(Em39* u) {
  u->typeFlags |= EM39_AIM_BEAM;
  Em39SetHands(u, 2);
  const Vec4 target = GunTarget(u, 1300.0f, 0.018325957f);
  if (u->routine[2] == 0) {
    GunStart(u, 139, 0);
    u->routine[2] = 1;
  }
  // Step 6 plays the closing motion, which another aim blend would replace with the firing one.
  if (u->routine[2] < 6) LoopBlend(u, target, 1400.0f);
  const uint16_t status = EmTypeStep(u);
  switch (u->routine[2]) {
    case 1:
      TurnOffset(u, target);
      if (EmEnded(status)) u->routine[2] = 2;
      return;
    case 6:
      u->typeFlags &= ~EM39_AIM_BEAM;
      if (EmEnded(status)) {
        // A wait of 90 to 134 frames before the next attack can be chosen.
        u->attackPause = 90 + static_cast<int32_t>(Em39Rand() % 45);
        To(u, EM39_SEARCH);
      }
      return;
    default:
      if (!FireLoop(u, Gun::Walk, target, 1400.0f)) return;
      if (!u->attackLanded) GameRankEvent(kRankMissed);
      Em39Play(u, 141, 142, 10, kPlay1);
      if (u->attackLanded) u->delayedVoice = 90, u->delayedVoiceId = 32;
      u->routine[2] = 6;
  }
}

void Em39GunTurnFire(Em39* u) {
  u->typeFlags |= EM39_AIM_BEAM;
  Em39SetHands(u, 2);
  const Vec4 target = GunTarget(u, 1500.0f, 0.018325957f);
  if (u->routine[2] == 0) {
    const EnemyBase* p = Player();
    const float yaw = p ? MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi) : 0.0f;
    u->routine[3] = yaw < 0.0f ? 1 : 0;
    GunStart(u, u->routine[3] ? 130 : 135, 3);
    // The yaw expected once the motion has made its half turn. Step 1 steers this value toward the
    // target and adds the same correction to the body: from yaw 0 with the target at 3.0, goalYaw
    // goes from 3.1416 to 3.0 in two frames and the body gains -0.1416 on top of the motion's
    // turn.
    u->goalYaw = MathWrapAngle(u->rotation.y + kPi);
    u->routine[2] = 1;
  }
  if (u->routine[2] < 6) LoopBlend(u, target, 1600.0f);
  const uint16_t status = EmTypeStep(u);
  switch (u->routine[2]) {
    case 1: {
      const float step = MathYawStepTo(&u->position, &target, u->goalYaw, kPi / 32.0f);
      u->goalYaw = MathWrapAngle(u->goalYaw + step);
      u->rotation.y = MathWrapAngle(u->rotation.y + step);
      if (EmEnded(status)) u->routine[2] = 2;
      return;
    }
    case 6:
      u->typeFlags &= ~EM39_AIM_BEAM;
      if (EmEnded(status)) {
        u->attackPause = 60 + static_cast<int32_t>(Em39Rand() % 30);
        To(u, EM39_AMBUSH);
      }
      return;
    default:
      if (!FireLoop(u, Gun::Turn, target, 1600.0f)) return;
      if (!u->attackLanded) GameRankEvent(kRankMissed);
      // Close to the player, or three times in ten, it walks off at once and the closing motion of
      // step 6 is skipped.
      if (EmWithin(u->playerDist2, 3000.0f) || Em39Rand() % 10 > 6) return To(u, EM39_WALK);
      Em39Play(u, u->routine[3] ? 132 : 137, u->routine[3] ? 133 : 138, 3, kPlay1);
      u->routine[2] = 6;
  }
}

// ---- The thrown objects (states 33, 34 and 35) ---------------------------------------------------------------

namespace {

void TakeThrow(Em39* u) {
  // One charge at a time, so repeated events do not create a second. If a slot is missing or
  // creation fails the hand stays empty, and the throw event does nothing.
  if (u->heldThrow.Get()) return;
  const EmBlock model = Em39PlayerSlot(u, 105), texture = Em39PlayerSlot(u, 106);
  if (!model || !texture) return;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  EmObjemPort& objem = EmObjemPortGet();
  ModelObject* o = objem.EmHeldObjectCreate(model, texture, &zero, &zero, 0, 115);
  if (!o) return;
  ModelPmdAttach("XFile\\Em\\wep\\wep1900.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
  objem.EmHeldObjectAttach(o, u, 10, 0);
  u->heldThrow.Set(o);
  Em39SelectHeld(u, EM39_HELD_ITEM);
}

// The throw: the velocity (0, up, forward) turned toward the yaw, the charge lit with the fuse.
void Toss(Em39* u, float up, float forward, float yaw, int fuse) {
  ModelObject* o = u->heldThrow.Get();
  // The reference is dropped before the launch, because the charge leaves the hand and the next
  // take must find the place empty.
  u->heldThrow.Clear();
  Em39SelectHeld(u, EM39_HELD_NONE);
  if (!o) return;
  const Vec4 v{forward * std::sin(yaw), up, forward * std::cos(yaw), 0.0f};
  Em39TossCharge(u, o, v, fuse);
}

Vec4 VolleyTarget(const Em39* u) {
  const EnemyBase* p = Player();
  if (!p) return u->position;
  // While a volley is running and the player's x is below 30580, the charges go to one of three
  // fixed spots, chosen by the unit's own z. A single throw, with argument 0, goes to the player's
  // position.
  if (p->position.x < 30580.0f && u->routine[3] > 0) {
    if (u->position.z > -5360.0f) return Vec4{28961.0f, 5250.0f, -2620.0f, 1.0f};
    if (u->position.z < -8792.0f) return Vec4{31546.0f, 5250.0f, -11491.0f, 1.0f};
    return Vec4{31552.0f, 5250.0f, -6063.0f, 1.0f};
  }
  return p->position;
}

}  // namespace

void Em39TossCharge(Em39* u, ModelObject* charge, const Vec4& velocity, int fuse) {
  // Bound into the unit's own members instead of locals, because the launch hands these motions on
  // with the charge, and the player may need them after this call has returned.
  const MotionData* back = EmTypeBindMotion(u, 267, &u->dodgeData[0]);
  const MotFrameTable* keys = EmTypeBindKeys(u, 268, &u->dodgeKeys);
  const MotionData* front = EmTypeBindMotion(u, 269, &u->dodgeData[1]);
  const MotionData* side = EmTypeBindMotion(u, 273, &u->dodgeData[2]);
  EmObjemPortGet().EmHeldObjectLaunchDynamite(charge, &velocity, fuse, back, keys, front, side);
}

void Em39Throw(Em39* u) {
  const uint8_t s = u->routine[1];
  EnemyBase* p = Player();
  Em39SetHands(u, 0);
  if (s == EM39_THROW_AT_PLAYER) u->typeFlags |= EM39_LOOK | EM39_AIM_BEAM;
  const Vec4 target = s == EM39_THROW_AT_POINT ? VolleyTarget(u)
                      : u->counterTaken && p ? Vec4{p->position.x, p->position.y + 1300.0f, p->position.z, 1.0f}
                                             : GunTarget(u, 1300.0f, 0.008726646f);
  if (EmEnterStep(u)) {
    u->turnFrames = s == EM39_THROW_AT_PLAYER ? 30 : s == EM39_THROW_AT_POINT ? 15 : 0;
    Em39BodyFlags(u, true);
    u->flags |= UNIT_FLAG_HITTABLE;
    u->hitSinceFlinch = 200;
    if (s == EM39_THROW_AT_PLAYER) {
      Em39Play(u, 147, 148, 3, kPlay1);
      if (u->quietFrames > 450) Em39PlayVoice(u, 38 + static_cast<int>(Em39Rand() % 3));
    } else if (s == EM39_THROW_AHEAD) {
      const float yaw = p ? MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi) : 0.0f;
      Em39Play(u, yaw < 0.0f ? 150 : 152, yaw < 0.0f ? 151 : 153, 3, kPlay1);
      TakeThrow(u);
      u->counterTaken = 0;
    } else {
      Em39Play(u, 154, 155, 3, kPlay1);
      u->rangedPause = 600;
    }
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (u->turnFrames > 0) --u->turnFrames, EmTypeTurnTo(u, target, kPi / 16.0f);
  // The throw ahead has taken its charge at set-up; the other two take theirs when the motion
  // reaches this event, which has to come before the throw event.
  if ((ev & EM39_EV_HIT2) && s != EM39_THROW_AHEAD) TakeThrow(u);
  if ((ev & EM39_EV_HIT) && u->heldThrow.Get()) {
    const float d = p ? EmPlanarDistance(u->position, p->position) : 0.0f;
    const float td = EmPlanarDistance(u->position, target);
    const float toPlayer = p ? std::atan2(p->position.x - u->position.x, p->position.z - u->position.z) : u->rotation.y;
    const float yaw = std::atan2(target.x - u->position.x, target.z - u->position.z);
    // Forward speeds grow with distance above a floor. At the player it is (d - 2000) / 45, at
    // least 5000 / 45: 9500 gives about 167. The other two use (distance - 1000) / 40, at least
    // 200: 11000 gives 250. A point more than 2000 below is thrown at with no upward speed.
    if (s == EM39_THROW_AT_PLAYER)
      Toss(u, 250.0f, std::fmax(d - 2000.0f, 5000.0f) * 0.022222223f, u->rotation.y, 60);
    else if (s == EM39_THROW_AHEAD)
      Toss(u, 180.0f, std::fmax((d - 1000.0f) * 0.025f, 200.0f), toPlayer, 60);
    else
      Toss(u, target.y < u->position.y - 2000.0f ? 0.0f : 120.0f, std::fmax((td - 1000.0f) * 0.025f, 200.0f), yaw, 45);
  }
  if (s == EM39_THROW_AT_POINT && (EmEnded(status) || (ev & EM39_EV_CUE))) {
    // The argument counts the throws left in a volley: entered with 3, it throws at 3, 2 and 1,
    // then turns to the player. With 0 it is a single throw that ends in a landing or the
    // recovery.
    if (u->routine[3] > 0) {
      const uint8_t left = static_cast<uint8_t>(u->routine[3] - 1);
      return left > 0 ? To(u, EM39_THROW_AT_POINT, left) : To(u, EM39_FACE_PLAYER, 1);
    }
    if (Em39FindLanding(u)) return;
    u->attackPause = 30;
    return To(u, EM39_RECOVER, 1);
  }
  if (!EmEnded(status)) return;
  if (s == EM39_THROW_AT_PLAYER) {
    u->typeFlags &= ~EM39_AIM_BEAM;
    u->attackPause = 90 + static_cast<int32_t>(Em39Rand() % 45);
    return To(u, EM39_SEARCH);
  }
  u->attackPause = 60 + static_cast<int32_t>(Em39Rand() % 30);
  To(u, EM39_AMBUSH);
}

// ---- The rifle (state 36) --------------------------------------------------------------------------------------

namespace {

void SetRifleLoaded(Em39* u, bool loaded) {
  ModelObject* rifle = u->heldRifle.Get();
  if (!rifle) return;
  // The rifle's own joint 4 is scaled to 1 or 0 while the separate shell in the hand is switched
  // the other way, so just one of the two shows at a time.
  if (ModelPart* j = ModelGetJoint(rifle, 4)) {
    const float s = loaded ? 1.0f : 0.0f;
    j->scale = Vec4{s, s, s, 1.0f};
  }
  EmObjemPort& objem = EmObjemPortGet();
  if (ModelObject* shell = u->heldShell.Get()) objem.EmHeldObjectShow(shell, loaded ? 0 : 1);
  if (loaded) EmEffectSpawn(rifle, -1, nullptr, nullptr, EM39_BANK, 9, 0, u->effectGroupB, u);
  else Em39KillEffects(u, u->effectGroupB);
}

// A shell in the hand (kind 117) at its place on joint 10, while the rifle is out and none is held.
void TakeShell(Em39* u) {
  if (!u->heldRifle.Get() || u->heldShell.Get()) return;
  const EmBlock model = EmPackSlot(u, 54), texture = EmPackSlot(u, 55);
  if (!model || !texture) return;
  const Vec4 at{-850.0f, 5.0f, 24.0f, 1.0f}, turn{0.0f, -kPi / 2.0f, 0.0f, 0.0f};
  EmObjemPort& objem = EmObjemPortGet();
  ModelObject* o = objem.EmHeldObjectCreate(model, texture, &at, &turn, 0, kShellKind);
  if (!o) return;
  ModelPmdAttach("XFile\\Obj\\obm\\obm6800.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
  objem.EmHeldObjectAttach(o, u, 10, 0);
  u->heldShell.Set(o);
  EmTypeSound(u, 16, &u->position);
}

// The shell from the rifle, as a sticky shell with attack record 1: from the rifle's joint 4 toward one
// of three aims about the target (1000 to its one side or its other, or 1500 short of it), at 1500 a
// frame with a jitter of 10, drawn by its own matrix; its landing sounds 8/19.
void LaunchShell(Em39* u, const Vec4& target, int aim) {
  ModelObject* shell = u->heldShell.Get();
  ModelObject* rifle = u->heldRifle.Get();
  if (!shell || !rifle) return;
  SetRifleLoaded(u, false);
  EmObjemPort& objem = EmObjemPortGet();
  objem.EmHeldObjectShow(shell, 1);
  const Vec4 from = EmTypeJointPoint(rifle, 4, 500.0f, 0.0f, 0.0f);
  // The shell was attached to the hand until now. Setting both positions to the muzzle point keeps
  // its first movement from being measured from the hand.
  shell->position = shell->prevPosition = from;
  MtxSetTrans(&shell->world, &from);
  Vec4 d{shell->position.x - target.x, 0.0f, shell->position.z - target.z, 0.0f};
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  d = flat > 0.0f ? Vec4{d.x / flat, 0.0f, d.z / flat, 0.0f} : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  // d points from the target back toward the rifle. With the rifle due +z of the target, d is (0,
  // 0, 1): aim 1 lands 1000 toward +x, aim 2 1000 toward -x, and aim 0 1500 toward +z, short of
  // the player.
  const Vec4 side = aim == 1 ? Vec4{d.z, 0.0f, -d.x, 0.0f} : aim == 2 ? Vec4{-d.z, 0.0f, d.x, 0.0f} : d;
  const float reach = aim == 0 ? 1500.0f : 1000.0f;
  const Vec4 at{target.x + reach * side.x, target.y, target.z + reach * side.z, 1.0f};
  Vec4 v{at.x - from.x, at.y - from.y, at.z - from.z, 0.0f};
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Scales the path to 1500 a frame: an aim 6000 away gives 0.25 and is reached in four frames. A
  // zero length leaves only the jitter.
  const float k = len > 0.0f ? 1500.0f / len : 0.0f;
  const auto jitter = [] { return 10.0f * MathRandSF(); };
  v = Vec4{v.x * k + jitter(), v.y * k + jitter(), v.z * k + jitter(), 0.0f};
  shell->flags |= MODEL_DRAW_OWN_MATRIX;
  objem.EmHeldObjectLaunchSticky(shell, &v, &Em39AttackTable[1]);
  objem.EmHeldObjectSetLandSound(shell, kSoundEnemy, 19, Em39::kType);
  u->heldShell.Clear();
}

}  // namespace

void Em39RifleFire(Em39* u) {
  u->typeFlags |= EM39_LOOK | EM39_AIM_BEAM;
  EnemyBase* p = Player();
  const Vec4 target = u->counterTaken && p ? Vec4{p->position.x, p->position.y + 1300.0f, p->position.z, 1.0f}
                                           : GunTarget(u, 1300.0f, 0.008726646f);
  if (u->routine[2] == 0) {
    Em39Play(u, 195, 196, 10, kPlay1);
    Em39SelectHeld(u, EM39_HELD_RIFLE);
    SetRifleLoaded(u, false);
    Em39PlayHeld(u, u->heldRifle.Get(), 50, kPlay1);
    TakeShell(u);
    u->waitFrames = 30;
    u->counterTaken = 0;
    // Three to five shells for each use of the rifle.
    u->shots = 3 + static_cast<int32_t>(Em39Rand() % 3);
    Em39SetHands(u, 3);
    u->flags |= UNIT_FLAG_HITTABLE;
    u->hitSinceFlinch = 200;
    if (u->quietFrames > 450) {
      const uint32_t r = Em39Rand() % 3;
      Em39PlayVoice(u, r == 1 ? 39 : r == 2 ? 40 : 38);
      u->quietFrames = 0;
    }
    u->routine[2] = 1;
  }
  // The aim blend of the loop (197, up 198, down 199) and of the firing (200 with its keys 201, 202, 203;
  // the last shell 205, 206, 207), before the frame's motion step.
  const bool last = u->shots <= 1;
  bool fired = false;
  if (u->routine[2] == 3) {
    // Closes a fifth of the gap each frame, faster than the gun. This scale is 256 for 57 degrees,
    // the firing one below 256 for 56, so the same angle weighs slightly differently in each.
    u->aimPitch = 0.8f * u->aimPitch + 0.2f * Pitch(u, target, 1600.0f, 257.3284f);
    Em39BlendAim(u, 197, EM_NO_KEYS, 198, 199);
  } else if (u->routine[2] == 5) {
    u->aimPitch = 0.8f * u->aimPitch + 0.2f * Pitch(u, target, 1600.0f, 261.92355f);
    fired = last ? Em39BlendAim(u, 205, EM_NO_KEYS, 206, 207) : Em39BlendAim(u, 200, 201, 202, 203);
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  switch (u->routine[2]) {
    case 1:
      EmTypeTurnTo(u, target, kPi / 32.0f);
      // The reload moment of the motion: the shell in the hand is hidden and the one in the rifle
      // appears.
      if (ev & EM39_EV_FALL) SetRifleLoaded(u, true);
      if (EmEnded(status)) u->routine[2] = 2;
      return;
    case 2:
      u->aimPitch = Pitch(u, target, 1600.0f, 325.9493f);
      u->aimBlendFrames = 10;
      u->aimFrame = 0;
      u->attackLanded = u->counterTaken = 0;
      u->routine[2] = 3;
      return;
    case 3:
      EmTypeTurnTo(u, target, kPi / 32.0f);
      // The route area check can end the state before a shell is fired; step 6 then waits for the
      // closing motion.
      if (Em39CheckRouteArea(u)) {
        u->routine[2] = 6;
        Em39Play(u, 208, 209, 10, kPlay1);
        return;
      }
      if (u->waitFrames > 0) --u->waitFrames;
      if (u->waitFrames == 0) u->routine[2] = 4;
      return;
    case 4:
      // This step lasts one frame, so the sound, the held motion and the launch happen once for
      // each shell, and the firing blend then starts from frame 0.
      Em39PlayHeld(u, u->heldRifle.Get(), last ? 52 : 51, kPlay1);
      EmTypeSound(u, 18, &u->position);
      LaunchShell(u, target, static_cast<int>(Em39Rand() % 3));
      Em39SetHands(u, 0);
      u->aimFrame = 0;
      u->routine[2] = 5;
      return;
    case 5: {
      // Worked out every frame but acted on only when the firing cycle ends, so a stop cancels the
      // next shell and not the current one.
      const bool stop = !PlayerAlive() || (p && p->routine[0] == 1) || Em39CheckRouteArea(u);
      if (ev & EM39_EV_FALL) SetRifleLoaded(u, true);
      if (ev & EM39_EV_HIT2) TakeShell(u), Em39SetHands(u, 3);
      if (!fired) return;
      --u->shots;
      if (u->shots > 0 && !stop) {
        // Later shells wait 50 frames, the first one 30. Going back to step 2 also takes the pitch
        // afresh and clears the hit marks.
        u->waitFrames = 50;
        u->routine[2] = 2;
        return;
      }
      Em39Play(u, 208, 209, 10, kPlay1);
      u->routine[2] = 6;
      return;
    }
    default:
      u->typeFlags &= ~EM39_AIM_BEAM;
      if (!EmEnded(status)) return;
      u->attackPause = 90 + static_cast<int32_t>(Em39Rand() % 45);
      To(u, EM39_SEARCH);
  }
}
