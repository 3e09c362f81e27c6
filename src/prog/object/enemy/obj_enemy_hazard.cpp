/*
 * Drives a large hazard model through a static state and its attacks, and the player's evasions of
 * them. The ObjHazard starters bind motions and pick a routine; Move then runs that routine each
 * frame, with routine[1] as the step inside it. Sweep and Charge test hits along the model and
 * offer an action prompt while evaded is 0. Answering the prompt runs a start callback, which
 * records the hazard in g_evading and hands the player a routine of his own. That routine looks
 * the hazard up again each frame and copes with it being gone.
 */
#include "prog/object/enemy/obj_enemy_hazard.h"

#include <cmath>

#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr uint32_t kCancelFlag = 54;
constexpr int kEffectBank = 41, kSoundSubBank = 49;
constexpr int kEffectGroup = 64;
constexpr float kFade = 0.1f, kApproach = 4000.0f;
constexpr int kCaption = 37, kPromptBucket = 11;
constexpr uint16_t kPlayOnce = 0x8001, kPlayLoop = 0x8005, kPlayFall = 0x8004;
constexpr int kLandWait = 30, kTravelFrames = 90;
constexpr float kTravelSpeed = 500.0f, kFallStart = -100.0f, kGravity = 15.0f;
constexpr int kPlayerSound = 1, kFootSound = 5;
constexpr uint32_t kEyeMask = 0x8000;  // the evade camera's line test
enum : int { kAlpha = 0 };

// The hazard the player's evade routine belongs to.
UnitRef<ModelObject> g_evading;

ObjEnemyHazard* Hazard(ModelObject* o) { return ObjAs<ObjEnemyHazard>(o); }

void Vibrate() {
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, 7, 1);
}

// Clearing soundStarted lets Approach play its sound again for the new routine.
void Enter(ObjEnemyHazard* h, uint8_t routine) {
  ObjSetRoutine(h, routine, 0);
  h->soundStarted = 0;
}

// The sound and the effects of group 64 are ended while the hazard still exists. Callers must not
// touch the object afterwards, which is why Charge and Drop return at once.
void Release(ObjEnemyHazard* h) {
  ObjSoundStop(&h->sound);
  ObjEffectsKill(0, kEffectGroup, h);
  ObjRelease(&g_ObjPool, h);
}

// Fades by 0.1 a frame; true once the opacity reached 0 (the drawn bit cleared then).
bool FadeOut(ObjEnemyHazard* h) {
  // From an opacity of 0.25 the calls leave 0.15, then 0.05, then -0.05, which is clamped to 0 and
  // reported as done. A further call clamps and reports again.
  h->factors[kAlpha] -= kFade;
  if (h->factors[kAlpha] > 0.0f) return false;
  h->factors[kAlpha] = 0.0f;
  ObjShow(h, false);
  return true;
}

// The approach sound, once per attack, when the player first comes within 4000 of the point.
void Approach(ObjEnemyHazard* h, int joint, const Vec4& at) {
  if (h->soundStarted || !g_PlayerUnit || MathDistance(&g_PlayerUnit->position, &at) > kApproach) return;
  h->soundStarted = 1;
  (void)joint;
  h->sound = ObjSound(OBJ_SOUND_ENEMY, 44, &at, kSoundSubBank, &h->flags);
}

void HitPlayer(ObjEnemyHazard* h, const Vec4& point) {
  // Stored on a miss as well, because the jump routine turns the player towards it. Where several
  // points are tested in a frame, the last one stays: joint 2 in Sweep, the point at -3000 in
  // Charge.
  h->attackPoint = point;
  const int16_t hp = g_SystemWork->game.playerHp;
  // The health is read before the attack for this choice: 501 gets the keep-one flag, 500 does
  // not. The effect below reads it again afterwards, to tell a survivor from a dead player.
  const EmAttackParam attack{1000.0f, 0, 1000, static_cast<uint8_t>(hp > 500 ? EM_ATTACK_KEEP_ONE : 0), 0, 0};
  const int result = EmAttackPlayer(&attack, &point, &point, 0);
  if (result & 1) {
    ModelObject* player = g_PlayerUnit;
    player->rotation.y = MathYawTo(&player->position, &point);
    PlTakeHit(PL_REACT_BLAST, 0, 0);
    PlSpawnHitEffect(0, kEffectBank, 61);
    ObjEffect(player, -1, nullptr, nullptr, kEffectBank, g_SystemWork->game.playerHp > 0 ? 59 : 58, 0, 0, player);
    CamShakeStart(0, 0, 5, 22.0f, 2);
    ObjSound(OBJ_SOUND_ENEMY, 37, &player->position, kSoundSubBank);
    h->evaded = 1;
    Vibrate();
  }
  if (result & 2) {
    CamShakeStart(0, 0, 5, 22.0f, 2);
    Vibrate();
  }
}

void Offer(ObjEnemyHazard* h, ActionPromptCallback callback) {
  // The last part of the sum maps promptChoice 0 to 4 and 1 to 3. The choice is rolled once when
  // an attack starts, so repeated offers during that attack pass the same value.
  ActionPromptAdd(g_ActionPrompts, kCaption, kPromptBucket, callback, h, 0, 3 + (1 - h->promptChoice), PROMPT_CALL, 1);
}

// The player's place in the frame at the object (facing its yaw).
Vec4 PlayerLocal(const ObjEnemyHazard* h, float yaw) {
  const Vec4& p = g_PlayerUnit->position;
  // Turns the offset back by the yaw, so z is the distance ahead and x the distance to the side.
  // With yaw at 90 degrees and the player 1000 along world x, the result is x 0, z 1000.
  const float dx = p.x - h->position.x, dz = p.z - h->position.z, c = std::cos(yaw), s = std::sin(yaw);
  return Vec4{dx * c - dz * s, p.y - h->position.y, dx * s + dz * c, 1.0f};
}

// Move switches the box off before each dispatch and this switches it on again, so the box takes
// part only while the hazard is static. It is created on the first static frame and moved with the
// object after that.
void Static(ObjEnemyHazard* h) {
  h->control |= HAZARD_STATIC_BIT;
  ModelStorePrevPos(h);
  h->Update();
  if (!h->box) {
    const Vec4 corners[4] = {{-400, 0, -400, 1}, {-400, 0, 400, 1}, {400, 0, 400, 1}, {400, 0, -400, 1}};
    h->box = HitObjCreateProc(&HitSysEat, &h->position, &h->rotation, corners, 5000.0f, 0, HIT_PROC_BOX);
  } else {
    h->box->state |= HIT_OBJ_ENABLED;
    HitObjSetMatrix(h->box, &h->position, &h->rotation);
  }
}

void Sweep(ObjEnemyHazard* h) {
  if (h->routine[1] == 0) {
    h->routine[1] = 1;
    // Leaves ten frames for the fade of 0.1 a frame. A 60-frame motion counts down for 50 frames
    // and fades over the last ten; one of ten frames or fewer fades from the start.
    h->timer = ObjMotionFrames(&h->sweep) - 10;
    MotSet(h, &h->motion, h->sweep.base ? &h->sweep : nullptr, nullptr, 0, kPlayOnce, 0);
    h->evaded = 0;
    h->promptChoice = static_cast<int32_t>(MathRand() & 1);
  }
  if (h->routine[1] == 1) {
    const Vec4 a = ObjJointPoint(h, 1, Vec4{0, 0, 0, 1}), b = ObjJointPoint(h, 2, Vec4{0, 0, 0, 1});
    HitPlayer(h, a);
    HitPlayer(h, b);
    Approach(h, 1, a);
    if (h->timer > 0)
      --h->timer;
    else
      FadeOut(h);
    if (ObjMotionEnded(h)) {
      ObjShow(h, false);
      // Step 2 ends the hit tests but keeps the object, hidden rather than released.
      h->routine[1] = 2;
    }
  }
  if (!h->evaded && g_PlayerUnit) {
    const Vec4 local = PlayerLocal(h, h->rotation.y);
    // The zone is 4000 wide and reaches 1000 behind the hazard, with no limit ahead.
    if (local.x >= -2000.0f && local.x <= 2000.0f && local.z > -1000.0f) Offer(h, ObjHazardDodgeStart);
  }
}

void Charge(ObjEnemyHazard* h) {
  switch (h->routine[1]) {
    case 0:
      MotSet(h, &h->motion, h->start.base ? &h->start : nullptr, nullptr, 0, kPlayOnce, 31);
      h->promptChoice = static_cast<int32_t>(MathRand() & 1);
      // Keeps the prompt back during the start motion; step 2 clears it when the hazard sets off.
      h->evaded = 1;
      ObjEffect(h, -1, nullptr, nullptr, kEffectBank, 34, 0, 0, h);
      h->routine[1] = 1;
      break;
    case 1:
      if (ObjMotionEnded(h)) h->routine[1] = 2;
      break;
    case 2: {
      // Moves the object to where joint 0 stands at the end of the start motion, so the flight is
      // aimed and begun from there.
      h->position = ObjJointPoint(h, 0, Vec4{0, 0, 0, 1});
      float v = 0.0f;
      if (g_PlayerUnit) {
        const float d = std::sqrt(MathDistSqXZ(&h->position, &g_PlayerUnit->position));
        // At 500 a frame the distance takes d / 500 frames, and the height to a point 1000 above
        // the player is spread over them. From 5000 away and 2000 too high, v is -2000 / 10 =
        // -200. At zero distance v stays 0, which avoids the division.
        if (d > 0.0f) v = (g_PlayerUnit->position.y + 1000.0f - h->position.y) / (d * 0.002f);
      }
      const Vec4 ahead{0.0f, v, kTravelSpeed, 0.0f};
      VecRotateXYZ(&ahead, &h->rotation, &h->velocity);
      h->velocity.w = 0.0f;
      MotSet(h, &h->motion, h->travel.base ? &h->travel : nullptr, nullptr, 0, kPlayLoop, 0);
      h->evaded = 0;
      h->timer = kTravelFrames;
      ObjEffect(h, -1, nullptr, nullptr, kEffectBank, 35, 1, kEffectGroup, h);
      h->routine[1] = 3;
      break;
    }
    default: {
      h->position.x += h->velocity.x, h->position.y += h->velocity.y, h->position.z += h->velocity.z;
      Approach(h, 0, h->position);
      // Ninety frames at 500 carry it 45000 ahead before the fade begins, and it keeps moving and
      // hitting while it fades.
      if (h->timer > 0) {
        --h->timer;
      } else if (FadeOut(h)) {
        Release(h);
        return;
      }
      for (float z : {0.0f, 1000.0f, 2000.0f, 3000.0f, -1000.0f, -2000.0f, -3000.0f})
        HitPlayer(h, ObjJointPoint(h, -1, Vec4{0.0f, 0.0f, z, 1.0f}));
      h->MatrixUpdate();
      break;
    }
  }
  if (!UnitIsLive(h) || h->evaded || !g_PlayerUnit) return;
  const float dx = h->position.x - h->prevPosition.x, dz = h->position.z - h->prevPosition.z;
  // Without horizontal movement there is no direction to take an angle from, so the object's own
  // yaw stands in.
  const float yaw = dx == 0.0f && dz == 0.0f ? h->rotation.y : std::atan2(dx, dz);
  if (PlayerLocal(h, yaw).z < 1000.0f)
    h->evaded = 1;
  else
    Offer(h, ObjHazardJumpStart);
}

// Follows a successful jump: the model is put on the player's place and heading and plays its ride
// motion once, then is released. No hits are tested here, so the charge stops hurting him once
// this routine takes over.
void Ride(ObjEnemyHazard* h) {
  if (h->routine[1] == 0) {
    h->routine[1] = 1;
    if (g_PlayerUnit) h->position = g_PlayerUnit->position, h->rotation = g_PlayerUnit->rotation;
    MotSet(h, &h->motion, h->ride.base ? &h->ride : nullptr, nullptr, 0, kPlayOnce, 0);
    ObjSoundStop(&h->sound);
    h->sound = ObjSound(OBJ_SOUND_ENEMY, 44, &h->position, kSoundSubBank, &h->flags);
  }
  if (ObjMotionEnded(h)) Release(h);
}

void Drop(ObjEnemyHazard* h) {
  if (h->routine[1] == 0) {
    h->routine[1] = 1;
    MotSet(h, &h->motion, h->fall.base ? &h->fall : nullptr, nullptr, 0, kPlayFall, 0);
    h->velocity = Vec4{0.0f, kFallStart, 0.0f, 0.0f};
  }
  if (h->routine[1] == 1) {
    const Vec4 from = h->position;
    h->position.y += h->velocity.y;
    h->velocity.y -= kGravity;
    // The floor is searched from the height before the move, so a long step past it still finds
    // it. The fall goes 100, 115, 130 a frame, 345 after three. With no floor found it simply
    // keeps falling.
    const float floor = HitGetFloorY(&HitSysEat, &from, nullptr, 600.0f, 100000.0f, OBJ_HIT_ANY);
    if (floor != kHitNoFloor && h->position.y <= floor) {
      h->position.y = floor;
      ObjSound(OBJ_SOUND_ENEMY, 38, &h->position, kSoundSubBank);
      MotSet(h, &h->motion, h->landing.base ? &h->landing : nullptr, nullptr, 0, kPlayOnce, 0);
      h->timer = kLandWait;
      h->routine[1] = 2;
    }
  } else if (h->timer > 0) {
    --h->timer;
  } else if (FadeOut(h)) {
    Release(h);
    return;
  }
  if (h->motion.data)
    MotUpdate(h);
  else
    h->MatrixUpdate();
}

// Comes last in each starter, after the motions are bound, since the next Move plays them. It also
// takes the hazard's own hit body out of use for the attack.
void SetAttack(ObjEnemyHazard* h, uint8_t routine) {
  h->control &= ~HAZARD_STATIC_BIT;
  h->body.flags &= ~HIT_BODY_ON;
  Enter(h, routine);
}

// Whether the player faces within the half angle of the yaw, as seen from the object.
bool PlayerWithin(const ObjEnemyHazard* h, float yaw, float half) {
  if (!g_PlayerUnit) return false;
  // Wrapping keeps angles on both sides of the half turn close together: 3.1 and -3.1 differ by
  // 6.2 raw but only by about 0.08 once wrapped.
  return std::fabs(MathWrapAngle(MathYawTo(&h->position, &g_PlayerUnit->position) - yaw)) <= half;
}

ObjEnemyHazard* Evading() { return Hazard(g_evading.Get()); }

// Marks the attack as evaded, so no second prompt is offered, and sets g_evading before the
// player's routine is installed, because that routine reads it.
void HandOver(ObjEnemyHazard* h, EmRoutine routine) {
  h->evaded = 1;
  g_evading.Set(h);
  EmPlayerPortGet().PlSetExtRoutine(nullptr, routine);
}

void PlayOnPlayer(EnemyBase* player, ObjEnemyHazard* h, uint32_t blend, uint16_t flags) {
  const MotionData* motion = h && h->evade.base ? &h->evade : nullptr;
  MotSet(player, &player->motion, motion, h && h->evadeKeys.entries ? &h->evadeKeys : nullptr, blend, flags, 0);
}

}  // namespace

void ObjEnemyHazard::Move() {
  if (box) box->state &= ~HIT_OBJ_ENABLED;
  // Progress flag 54 ends a running attack before its routine gets another frame; a static hazard
  // is left standing.
  if (routine[0] != HAZARD_STATIC && GameProgressFlagTest(kCancelFlag)) {
    Release(this);
    return;
  }
  switch (routine[0]) {
    case HAZARD_STATIC: Static(this); break;
    case HAZARD_SWEEP: Sweep(this); break;
    case HAZARD_CHARGE: Charge(this); break;
    case HAZARD_RIDE: Ride(this); break;
    case HAZARD_DROP: Drop(this); break;
    default: break;
  }
}

// Returns null when the object can't be made. The new hazard starts static, and its collision box
// appears only with the first Move.
ObjEnemyHazard* ObjCreateSimpleModel(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* h = ObjMakeAs<ObjEnemyHazard>(data, position, rotation);
  if (!h) return nullptr;
  h->SetPauseRun(1);
  ObjVolume(h, 0, 5000.0f, 5000.0f, 5000.0f, OBJ_VOLUME_16);
  HitBodyInit(&h->body, 0.0f, 0.0f, 0.0f, 400.0f, 400.0f, 400, 5000.0f, 0, HIT_BODY_BOX, 0);
  h->body.flags &= ~HIT_BODY_BACKGROUND;
  Enter(h, HAZARD_STATIC);
  h->MatrixUpdate();
  return h;
}

void ObjHazardSetSweepMotion(ModelObject* o, const ObjBlock& motion) {
  if (ObjEnemyHazard* h = Hazard(o)) ObjBindMotion(&h->sweep, motion, "hazard sweep motion");
}

bool ObjHazardIsLive(ModelObject* o) { return Hazard(o) != nullptr; }

// The sweep motion isn't passed here; it has to be bound beforehand through
// ObjHazardSetSweepMotion. Without it Sweep sets no motion.
void ObjHazardSweep(ModelObject* o, const Vec4* point, const ObjBlock& evade, const ObjBlock& evadeKeys) {
  ObjEnemyHazard* h = Hazard(o);
  if (!h || !point) return;
  float yaw = MathYawTo(point, &h->position);
  // The hazard faces away from the point by default, and turns to the player only if he is within
  // 90 degrees of that heading.
  if (PlayerWithin(h, yaw, kMathHalfPi)) yaw = MathYawTo(&h->position, &g_PlayerUnit->position);
  h->rotation.y = yaw;
  h->origin = *point;
  ObjBindMotion(&h->evade, evade, "hazard evade motion");
  ObjBindFrameTable(&h->evadeKeys, evadeKeys, "hazard evade key table");
  SetAttack(h, HAZARD_SWEEP);
}

void ObjHazardCharge(ModelObject* o, const ObjBlock& start, const ObjBlock& travel, const ObjBlock& ride,
                     const ObjBlock& evade, const ObjBlock& evadeKeys) {
  ObjEnemyHazard* h = Hazard(o);
  if (!h) return;
  // Aims at the player only if he is within 30 degrees either side of the present heading;
  // otherwise the charge goes straight on.
  if (PlayerWithin(h, h->rotation.y, 0.5235988f)) h->rotation.y = MathYawTo(&h->position, &g_PlayerUnit->position);
  ObjBindMotion(&h->start, start, "hazard start motion");
  ObjBindMotion(&h->travel, travel, "hazard travel motion");
  ObjBindMotion(&h->ride, ride, "hazard ride motion");
  ObjBindMotion(&h->evade, evade, "hazard evade motion");
  ObjBindFrameTable(&h->evadeKeys, evadeKeys, "hazard evade key table");
  SetAttack(h, HAZARD_CHARGE);
}

void ObjHazardDrop(ModelObject* o, const ObjBlock& fall, const ObjBlock& landing) {
  ObjEnemyHazard* h = Hazard(o);
  if (!h) return;
  h->position = ObjJointPoint(h, 0, Vec4{0, 0, 0, 1});
  ObjBindMotion(&h->fall, fall, "hazard fall motion");
  ObjBindMotion(&h->landing, landing, "hazard landing motion");
  SetAttack(h, HAZARD_DROP);
}

// The hazard changes routine along with the player, from Charge to Ride. A dodge, by contrast,
// leaves the hazard's sweep running and changes only the player's side.
void ObjHazardJumpStart(void* target, int32_t) {
  ObjEnemyHazard* h = Hazard(static_cast<ModelObject*>(target));
  if (!h || GameProgressFlagTest(kCancelFlag)) return;
  HandOver(h, ObjHazardJumpRoutine);
  Enter(h, HAZARD_RIDE);
}

void ObjHazardDodgeStart(void* target, int32_t) {
  ObjEnemyHazard* h = Hazard(static_cast<ModelObject*>(target));
  if (!h || GameProgressFlagTest(kCancelFlag)) return;
  HandOver(h, ObjHazardDodgeRoutine);
  GameRankEvent(9);
}

void ObjHazardJumpRoutine(EnemyBase* player) {
  ObjEnemyHazard* h = Evading();
  if (player->routine[1] == 0) {
    player->routine[1] = 1;
    if (h) player->rotation.y = MathYawTo(&player->position, &h->attackPoint);
    PlayOnPlayer(player, h, 0, MOT_PLAY_ROOT_MOTION);
    ObjEffect(player, -1, nullptr, nullptr, kEffectBank, 57, 0, 0, player);
  }
  const bool ended = ObjMotionEnded(player);
  if (MotCheckFrame(&player->motion, 18.0f)) ObjSound(kPlayerSound, 72, &player->position);
  if (MotCheckFrame(&player->motion, 19.0f)) {
    const Vec4 joint = ObjJointPoint(player, 4, Vec4{0, 0, 0, 1});
    ObjSound(kPlayerSound, 17, &joint);
  }
  if (MotCheckFrame(&player->motion, 34.0f)) ObjSound(kFootSound, 20, &player->position);
  // The end was noted before the frame checks and is acted on after them, so sounds due in the
  // closing frame still play.
  if (ended) EmPlayerPortGet().PlClearExtRoutine();
}

// Lasts a fixed 50 frames, counted in routine[2], whatever the length of the motion. Only the
// first 15 turn the player towards the hazard, by up to 22.5 degrees each.
void ObjHazardDodgeRoutine(EnemyBase* player) {
  ObjEnemyHazard* h = Evading();
  if (player->routine[1] == 0) {
    player->routine[1] = 1;
    player->routine[2] = 0;
    const bool left = h && MathWrapAngle(MathYawTo(&player->position, &h->position) - player->rotation.y) > 0.0f;
    PlayOnPlayer(player, h, 3, left ? MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED : MOT_PLAY_ROOT_MOTION);
    ObjSound(kPlayerSound, 72, &player->position);
    ObjSound(kPlayerSound, 17, &player->position);
  }
  const uint8_t count = player->routine[2];
  if (count < 50) {
    const Vec4 eye = ObjJointPoint(player, -1, Vec4{-376.0f, 575.0f, -1831.0f, 1.0f});
    const Vec4 target = ObjJointPoint(player, -1, Vec4{-244.0f, 809.0f, 52.6f, 1.0f});
    Vec4 seen = eye, point{}, normal{};
    // The line runs from the target out to the eye. If something blocks it, the camera is placed
    // 250 from the hit point back towards the target, so it stays on the player's side of the
    // obstacle.
    if (HitCheckLine(&HitSysEat, &target, &eye, &point, &normal, 0, kEyeMask)) {
      Vec4 d{target.x - point.x, target.y - point.y, target.z - point.z, 0.0f}, n;
      VecNormalizeOrZero(&d, &n);
      seen = Vec4{point.x + n.x * 250.0f, point.y + n.y * 250.0f, point.z + n.z * 250.0f, 1.0f};
    }
    ObjOverrideCamera(seen, target, 50.0f);
    if (count < 15 && h)
      player->rotation.y = MathWrapAngle(player->rotation.y + MathYawStepTo(&player->position, &h->position,
                                                                          player->rotation.y, kMathPi / 8.0f));
    if (count == 12) {
      ObjEffect(player, -1, nullptr, nullptr, 3, 19);
      ObjSound(kFootSound, 5, &player->position);
    }
  }
  MotUpdate(player);
  if (count + 1 >= 50) {
    EmPlayerPortGet().PlClearExtRoutine();
    return;
  }
  player->routine[2] = static_cast<uint8_t>(count + 1);
}
