/*
 * Runs a computer-controlled companion of the player: each frame she senses her surroundings,
 * picks what to do, moves and is posed. Move copies the global hit points and the player's status,
 * lets hazards and hits act, then dispatches on routine[0]. In the normal routine PartnerSense
 * first turns the world into request bits, a target point and a distance, and the state named by
 * routine[1] then reads them. States hand over by rewriting the four routine bytes through
 * PtRoutine, while modeBits hold standing orders set by PartnerSetMode. The head, face, breath,
 * water and visor steps run after the dispatch, whatever the routine was.
 */
#include "prog/player/partner/partner_base.h"

#include <cmath>
#include <initializer_list>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_internal.h"
#include "prog/player/partner/partner_room.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/scenario/event/key_stream.h"

// The class has to fit in ENEMY_UNIT_SIZE bytes, so a new field that takes it past that limit
// stops the build here.
static_assert(sizeof(PartnerBase) <= ENEMY_UNIT_SIZE);

namespace {

constexpr float kNear2 = 4000000.0f;  // 2000
// Squared distances of 1000 and 4000, compared with Dist2 so that no square root is needed. Dist2
// ignores height, so callers that care about it test y apart.
constexpr float kEnemyNear2 = 1000000.0f, kEnemyFar2 = 16000000.0f;
constexpr float kHeadStep = 6.0f * kPtDegree, kHeadBack = 9.0f * kPtDegree, kHeadMax = 45.0f * kPtDegree;
constexpr float kDriftStep = 1.8f * kPtDegree, kDriftMax = 18.0f * kPtDegree;
constexpr int kOverlayHoldMin = 30, kOverlayHoldSpread = 64;  // 30 to 93 frames
constexpr float kHeadScriptRate = 0.1f;
constexpr float kTurn12 = 12.0f * kPtDegree, kTurn6 = 6.0f * kPtDegree;
constexpr uint8_t kFollowFrames = 5;
// Weight lost per frame: a layer started at 1.0 stands at 0.02 after seven frames and is dropped
// in the eighth.
constexpr float kOverlayFade = 0.14f;
enum : uint32_t { kGuideKind = 11 };

// Globals of the class: the shared head drift and the follow countdown.
struct HeadDrift {
  float current = 0.0f, target = 0.0f, rate = 0.4f;
  uint8_t countdown = 0;
};
// Being global, this outlives a partner; the constructor resets it so that a new one starts with a
// centred head.
HeadDrift g_drift;
uint8_t g_followCountdown = 0;

PlayerBase* Player() { return PlPlayer(); }

float Dist2(const Vec4& a, const Vec4& b) { return MathDistSqXZ(&a, &b); }

}  // namespace

// ==== Small helpers ====================================================================================

void PtRoutine(PartnerBase* p, uint8_t main, uint8_t sub, uint8_t step, uint8_t argument) {
  // Writes the state bytes and nothing more: the code after the call still runs, which is why
  // states mostly return straight after it. The new state is entered at the next dispatch on
  // routine. States that hold a reference to routine[2] see their step change at once.
  p->routine[0] = main, p->routine[1] = sub, p->routine[2] = step, p->routine[3] = argument;
}
bool PtPlay(PartnerBase* p, uint32_t slot, uint32_t keys, uint32_t blend, uint32_t flags, int start) {
  return UnitPackPlay(&p->pack, p, nullptr, slot, keys, blend, flags, start);
}
uint16_t PtStep(PartnerBase* p) { return MotUpdate(p); }
// Accepts either bit, so the same test serves motions that stop at their last frame and looping
// ones that wrap, such as the start motions in PartnerFollowing.
bool PtEnded(uint16_t status) { return (status & (MOT_STATUS_AT_END | MOT_STATUS_WRAPPED)) != 0; }
bool PtAtFrame(const PartnerBase* p, float frame) { return MotCheckFrame(&p->motion, frame); }
float PtTurnToward(PartnerBase* p, const Vec4* point, float max) {
  const float t = MathYawStepTo(&p->position, point, p->rotation.y, max);
  p->rotation.y = MathWrapAngle(p->rotation.y + t);
  return t;
}
// Returns the turn made in this call, not the angle left. PartnerFollowing reads a result near
// zero as having reached the yaw.
float PtTurnToYaw(PartnerBase* p, float yaw, float max) {
  const float t = MathAngleStep(p->rotation.y, yaw, max);
  p->rotation.y = MathWrapAngle(p->rotation.y + t);
  return t;
}
void PtCollision(PartnerBase* p, bool on) {
  if (on)
    p->body.flags |= HIT_BODY_ON;
  else
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}
int PtHp() { return g_SystemWork->game.partnerHp; }
// The limit itself is not hurt: 399 picks the hurt motions, 400 the normal ones.
bool PtHurt() { return PtHp() < 400; }
bool PtArmoured() { return g_SystemWork->game.costumeChoice == PL_COSTUME_SETTING_ARMOURED; }
bool PtPlayerAlive() { return g_SystemWork->game.playerHp > 0; }
void PtPlayIdle(PartnerBase* p, uint32_t blend, uint32_t flags) {
  PtPlay(p, PtHurt() ? PT_SLOT_IDLE_HURT : PT_SLOT_IDLE, 0, blend, flags);
}
void PtRestoreCapsules(PartnerBase* p) {
  p->shapes[0].radius = 200.0f;
  p->shapes[0].length = 130.0f;
  if (PtArmoured()) {
    p->shapes[3].radius = 150.0f;
    p->shapes[3].length = 110.0f;
  }
}
void PtStand(PartnerBase* p) { PartnerResetRoutine(p); }
// Without a player the far-distance constant stands in, so callers need no null test of their own.
float PtPlayerDistance2(const PartnerBase* p) {
  const ModelObject* player = g_PlayerUnit;
  return player ? Dist2(p->position, player->position) : EM_FAR_DISTANCE2;
}
// Turns an offset in the unit's own frame into a world point, by yaw alone, so a pitch or roll of
// the unit has no effect. Positive z is ahead: (0, 400, 600) is 600 in front of the unit and 400
// above its position.
Vec4 PtFramePoint(const ModelObject* unit, float x, float y, float z) {
  const Vec4 local{x, y, z, 1.0f}, angles{0.0f, unit->rotation.y, 0.0f, 0.0f};
  Vec4 out;
  VecRotateXYZ(&local, &angles, &out);
  return Vec4{unit->position.x + out.x, unit->position.y + out.y, unit->position.z + out.z, 1.0f};
}
// Falls back to the unit's position when the model lacks the joint, so line tests still get a
// usable point.
Vec4 PtJoint(ModelObject* unit, int joint) {
  if (const ModelPart* part = ModelGetJoint(unit, joint)) return part->jointWorld;
  return unit->position;
}
bool PtLineClear(const Vec4* a, const Vec4* b) { return HitCheckLine(&HitSysSat, a, b, nullptr, nullptr, 0, 0) == 0; }

// ==== The class ========================================================================================

CompanionBase* CompanionOf(EnemyBase* unit) { return dynamic_cast<CompanionBase*>(unit); }
PartnerBase* PartnerOf(EnemyBase* unit) { return dynamic_cast<PartnerBase*>(unit); }

PartnerBase::PartnerBase() {
  bodyUnit = this;
  UnitSlideInit(&slide);
  UnitPackInit(&pack, this, PARTNER_PACK_SLOTS);
  g_drift = HeadDrift{};
}

// The pointer is cleared only while it still names this object, so destroying an old partner
// cannot erase a newer one that has taken its place.
PartnerBase::~PartnerBase() {
  if (g_PartnerUnit == this) g_PartnerUnit = nullptr;
}

// The order matters: PartnerCancelAction switches the body collision on unless she is hiding, so
// switching it off has to come second.
void PartnerBase::EventBegin(uintptr_t) {
  PartnerCancelAction(this);
  PtCollision(this, false);
}

// A hiding partner keeps her collision as it is; for every other state this undoes what EventBegin
// switched off.
void PartnerBase::EventEnd(uintptr_t) {
  flags |= 0x200000u;
  if (!(routine[0] == PARTNER_MAIN_NORMAL && routine[1] == PARTNER_HIDE)) PtCollision(this, true);
}

// Sets up the body, the hit shapes and the first pose, and is run again by mode 5 of
// PartnerSetMode. It leaves routine alone, so that caller resets it afterwards.
void PartnerInit(PartnerBase* p) {
  p->ChainInit();
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 1, &centre, &size, 64);
  HitBodyInit(&p->body, 0.0f, -200.0f, 0.0f, 300.0f, 200.0f, 400, 900.0f, 1, 0, 10);
  EmFlagSet(p, 1);
  p->flags |= 0x2200000u;
  // Clears the frozen, waiting and go-to orders and marks her active; the other mode bits survive
  // a second initialisation.
  p->modeBits = static_cast<uint16_t>((p->modeBits & ~(PARTNER_MODE_FROZEN | PARTNER_MODE_WAITING | PARTNER_MODE_GO_TO)) |
                                      PARTNER_MODE_ACTIVE);
  p->partnerRoutine = p->damageOverride = nullptr;
  PtCollision(p, true);
  p->previousPosition = p->position;
  p->voiceHandle = 0;
  // The armoured costume gets wider capsules at the top and one shape more. Shapes are later
  // resized by their index in p->shapes, so the order of the HitShapeAdd calls has to stay in step
  // with that code.
  if (PtArmoured()) {
    HitShapeInit(p, 0, -100, 0, 200, 100, 2, HIT_SHAPE_ACTIVE);
    HitShapeAdd(p, &p->shapes[0], 0, 0, 0, 200, 130, 3, HIT_SHAPE_ACTIVE);
    HitShapeAdd(p, &p->shapes[1], -20, -300, 30, 120, 300, 19, HIT_SHAPE_ACTIVE);
    HitShapeAdd(p, &p->shapes[2], 20, -300, 30, 120, 300, 23, HIT_SHAPE_ACTIVE);
    HitShapeAdd(p, &p->shapes[3], 0, 0, 50, 150, 110, 5, HIT_SHAPE_ACTIVE);
  } else {
    HitShapeInit(p, 0, -30, 0, 140, 100, 2, HIT_SHAPE_ACTIVE);
    HitShapeAdd(p, &p->shapes[0], 0, 0, 0, 150, 130, 3, HIT_SHAPE_ACTIVE);
    HitShapeAdd(p, &p->shapes[1], -20, -300, 0, 120, 300, 19, HIT_SHAPE_ACTIVE);
    HitShapeAdd(p, &p->shapes[2], 20, -300, 0, 120, 300, 23, HIT_SHAPE_ACTIVE);
  }
  PtPlayIdle(p, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  MotUpdate(p);
  static const int kBreath[3] = {29, 30, 26};
  // Taken after the first MotUpdate. BreathStep rebuilds these three joints from the stored
  // positions each frame, and its joint list must keep the same order as this one.
  for (int i = 0; i < 3; ++i)
    if (const ModelPart* part = ModelGetJoint(p, kBreath[i])) p->restPositions[i] = part->position;
}

void PartnerResetRoutine(PartnerBase* p) { PtRoutine(p, 0, 0); }

// Does nothing for a null partner or one without hit points. Otherwise any call, even with an
// unknown mode, first drops the go-to and walk-only orders and marks her active, so a caller that
// wants walk-only has to set it after this call.
void PartnerSetMode(PartnerBase* p, int mode) {
  if (!p || PtHp() <= 0) return;
  uint16_t& m = p->modeBits;
  m = static_cast<uint16_t>((m & ~(PARTNER_MODE_GO_TO | PARTNER_MODE_WALK_ONLY)) | PARTNER_MODE_ACTIVE);
  // Sampled before leaveScript can change the routine. Modes 1 and 2 leave the frozen and waiting
  // bits of a hiding partner untouched.
  const bool hiding = p->routine[0] == PARTNER_MAIN_NORMAL && p->routine[1] == PARTNER_HIDE;
  const auto leaveScript = [p] {
    if (p->routine[0] == PARTNER_MAIN_SCRIPT) PartnerResetRoutine(p);
  };
  switch (mode) {
    case 0: m |= PARTNER_MODE_FROZEN; break;
    case 1:
      leaveScript();
      if (!hiding) m = static_cast<uint16_t>((m & ~PARTNER_MODE_FROZEN) | PARTNER_MODE_WAITING);
      break;
    case 2:
      leaveScript();
      if (!hiding) m &= static_cast<uint16_t>(~(PARTNER_MODE_FROZEN | PARTNER_MODE_WAITING));
      break;
    case 3:
      leaveScript();
      // Brings her to the player's position but keeps her own yaw. A hiding partner is not moved,
      // though her routine is still reset below.
      if (!hiding && g_PlayerUnit) ModelSetPosRotY(p, &g_PlayerUnit->position, p->rotation.y);
      // The argument 1 tells step 0 of PartnerStanding to blend into the idle first, whatever
      // motion was playing.
      PtRoutine(p, 0, 0, 0, 1);
      m &= static_cast<uint16_t>(~(PARTNER_MODE_FROZEN | PARTNER_MODE_WAITING));
      break;
    case 4:
      m = static_cast<uint16_t>((m & ~PARTNER_MODE_WAITING) | PARTNER_MODE_GO_TO);
      if (p->goToPoint.x == kPartnerNoPoint && p->goToYaw == kPartnerNoPoint) {
        // No order to keep: she stays idle rather than walk toward the marker's x.
        m &= static_cast<uint16_t>(~PARTNER_MODE_GO_TO);
        PtRoutine(p, 0, 0, 0, 1);
        break;
      }
      // An order with a yaw but no point: her present position becomes the goal, so she ends up
      // turning where she stands.
      if (p->goToPoint.x == kPartnerNoPoint) p->goToPoint = p->position;
      PtRoutine(p, 0, PARTNER_FOLLOW);
      break;
    case 5:
      PartnerInit(p);
      PtRoutine(p, 0, 0, 0, 1);
      break;
    case 6:
      // Outside the normal routine the order is not taken, and the active bit set above stays on.
      if (p->routine[0] != PARTNER_MAIN_NORMAL) break;
      m = static_cast<uint16_t>((m | PARTNER_MODE_WAITING) & ~PARTNER_MODE_ACTIVE);
      PtRoutine(p, 0, 0, 0, 1);
      break;
    default: break;
  }
}

uint32_t PartnerGetFollowState() {
  const PartnerBase* p = PartnerCurrent();
  if (!p) return 0;
  const bool hiding = p->routine[0] == PARTNER_MAIN_NORMAL && p->routine[1] == PARTNER_HIDE;
  // Waiting and following exclude each other here. Hiding counts as waiting even when the mode bit
  // is clear.
  uint32_t s = (p->modeBits & PARTNER_MODE_WAITING) || hiding ? PARTNER_FOLLOW_WAITING : PARTNER_FOLLOW_FOLLOWING;
  // Returns early, so the lifted and place bits are not reported while this flag is set.
  if (StatFlagTest(PT_STAT_SPECIAL)) return s | PARTNER_FOLLOW_SPECIAL;
  if (StatFlagTest(PT_STAT_LIFTED_FRAME)) s |= PARTNER_FOLLOW_LIFTED;
  const uint8_t sub = p->routine[1];
  const bool normal = p->routine[0] == PARTNER_MAIN_NORMAL;
  if ((p->modeBits & PARTNER_MODE_GO_TO) || p->routine[0] == PARTNER_MAIN_SCRIPT || (normal && sub == PARTNER_WAIT_HELP))
    s |= PARTNER_FOLLOW_SPECIAL;
  if (normal && (sub == PARTNER_WAIT_BELOW || sub == PARTNER_WAIT_PANEL)) s |= PARTNER_FOLLOW_PLACE;
  return s;
}

// Packs routine, flags and mode into one word for callers that should not read the routine bytes.
// While hiding, the step decides: 12 is still hiding, 13 is hidden, 14 and above is the hold.
// Combinations without a case, such as a drop with actionKind 2, add no action bit.
uint32_t PartnerGetStateBits() {
  const PartnerBase* p = PartnerCurrent();
  if (!p || p->id != PARTNER_ID_ESCORTED) return 0;
  uint32_t s = 0;
  const uint8_t main = p->routine[0], sub = p->routine[1], step = p->routine[2];
  switch (main) {
    case PARTNER_MAIN_NORMAL:
      if (sub == PARTNER_STAND) s = PARTNER_STATE_STANDING;
      else if (sub == PARTNER_FOLLOW) s = PARTNER_STATE_FOLLOWING;
      else if (sub == PARTNER_DROP)
        s = p->actionKind == 1 ? PARTNER_STATE_DROP_1 : p->actionKind == 4 ? PARTNER_STATE_DROP_4
            : (p->actionKind == 0 || p->actionKind == 3) ? uint32_t{PARTNER_STATE_DROP} : 0u;
      else if (sub == PARTNER_OWN_ROUTINE) s = PARTNER_STATE_OWN;
      else if (sub == PARTNER_HIDE)
        s = step < 13 ? PARTNER_STATE_HIDING : step == 13 ? PARTNER_STATE_HIDDEN : PARTNER_STATE_HIDE_HOLD;
      break;
    case PARTNER_MAIN_DAMAGE:
    case PARTNER_MAIN_DIE:
    case PARTNER_MAIN_OWN: s = PARTNER_STATE_HURT; break;
    case PARTNER_MAIN_SCRIPT: s = sub == 0 ? PARTNER_STATE_STANDING : sub == 1 ? uint32_t{PARTNER_STATE_SCRIPT_WALK} : 0u; break;
    default: break;
  }
  if (StatFlagTest(PT_STAT_NO_CALL)) s |= PARTNER_STATE_NO_CALL;
  // Exactly one of inactive, free and waiting is added. Being free takes the active bit, neither
  // frozen nor waiting, and not hiding.
  if (!(p->modeBits & PARTNER_MODE_ACTIVE))
    s |= PARTNER_STATE_INACTIVE;
  else if (!(p->modeBits & (PARTNER_MODE_FROZEN | PARTNER_MODE_WAITING)) && !(main == 0 && sub == PARTNER_HIDE))
    s |= PARTNER_STATE_FREE;
  else
    s |= PARTNER_STATE_WAITING;
  // The arrived bit counts only while the go-to order still stands, so one left from an earlier
  // order is not reported after the order is dropped.
  if ((p->modeBits & PARTNER_MODE_GO_TO) && (p->requestBits & PARTNER_REQUEST_ARRIVED)) s |= PARTNER_STATE_GO_TO_REACHED;
  return s;
}

// She has one voice at a time: the running one is stopped before the next is requested, and the
// new handle replaces the old. The sound is placed at joint 4.
void PartnerVoice(PartnerBase* p, int category, int index) {
  if (p->voiceHandle) SndSeStop(p->voiceHandle);
  p->lastVoice = static_cast<int16_t>(index);
  const Vec4 head = PtJoint(p, 4);
  p->voiceHandle = SndSeRequest(category, index, &head.x, p->id, 0, &p->flags);
}

// Brings her back to a neutral state before an event or damage takes over. It does not change
// routine, so the caller picks the next state.
void PartnerCancelAction(PartnerBase* p) {
  p->SetFace(0);
  p->SetHands(0);
  // A hiding partner keeps her slide, body mode, capsules and collision, as these belong to the
  // hiding place. The face, hands, flags and voice are reset in either case.
  if (!(p->routine[0] == PARTNER_MAIN_NORMAL && p->routine[1] == PARTNER_HIDE)) {
    p->slide.framesLeft = UNIT_SLIDE_IDLE;
    HitBodySetMode(&p->body, 0);
    PtRestoreCapsules(p);
    if (!PtArmoured()) {
      p->shapes[3].radius = 150.0f;
      p->shapes[3].length = 110.0f;
    }
    PtCollision(p, true);
    if (p->modeBits & PARTNER_MODE_CROUCH) p->modeBits &= static_cast<uint16_t>(~PARTNER_MODE_CROUCH);
  }
  StatFlagClear(PT_STAT_DUCK_LOW);
  p->requestBits &= static_cast<uint16_t>(~PARTNER_REQUEST_COVERING);
  if (p->voiceHandle) SndSeStop(p->voiceHandle);
  p->voiceHandle = 0;
}

// Cancels the running action first, since that resets the body and voice, then applies the damage
// and enters the damage routine. The reaction goes into actionKind and the direction into
// actionParam.
void PartnerTakeDamage(PartnerBase* p, int damage, float angle, int reaction) {
  EmHitSetTimer(&p->hitRecord, 0, 30);
  PartnerCancelAction(p);
  EmApplyDamageEx(p, damage, 0, 0);
  if (angle == kPartnerNoDirection) {
    p->actionParam = kPartnerNoDirection;
  } else {
    // Reactions come in pairs: even for an angle a quarter turn or more from her yaw, odd for
    // less. With yaw 0 and reaction 4, an angle of 2.0 keeps 4 and stores 2.0 plus half a turn,
    // about -1.14; an angle of 0.5 gives 5 and stores 0.5. The stored direction thus lies within a
    // quarter turn of her yaw. With kPartnerNoDirection the reaction passes unchanged.
    const float turn = std::fabs(MathWrapAngle(angle - p->rotation.y));
    const int base = reaction & ~1;
    reaction = turn >= kMathHalfPi ? base : base + 1;
    p->actionParam = turn >= kMathHalfPi ? MathWrapAngle(angle + kPtPi) : angle;
  }
  PtRoutine(p, PARTNER_MAIN_DAMAGE, 0);
  p->actionKind = reaction;
}

// ==== Perception =======================================================================================

namespace {

bool Moving(uint32_t status) { return status & (PL_STATUS_WALK | PL_STATUS_WALK_BACK | PL_STATUS_RUN); }

// The follow point of the player (see PartnerSense).
Vec4 FollowPoint(PartnerBase* p, PlayerBase* player) {
  const uint8_t sub = p->routine[1];
  // From these two states the player's own position is the goal, so the distance that decides
  // whether to set off is measured to the player and not to a point at the side.
  if (sub == PARTNER_STAND || sub == PARTNER_DUCK) return player->position;
  // A point 400 to the side and 400 behind the player, or 200 ahead when the player walks
  // backwards, which keeps her out of the way.
  Vec4 point = PtFramePoint(player, 400.0f, 300.0f, (p->playerStatus & PL_STATUS_WALK_BACK) ? 200.0f : -400.0f);
  const float floor = HitGetFloorY(&HitSysSat, &point, nullptr, 1000.0f, 1000.0f, 0);
  // Without a floor the point keeps its height of 300 above the player.
  if (floor != kHitNoFloor) point.y = floor + 100.0f;
  const Vec4 from = PlPartPosition(player, 0);
  // Something stands between the player and the point, so it is pulled 400 level units toward the
  // player. The offset of 400 and 400 is about 566 long, which leaves the point about 166 away.
  if (!PtLineClear(&from, &point)) {
    Vec4 d;
    VecSub(&player->position, &point, &d);
    d.y = 0.0f;
    VecNormalizeOrZero(&d, &d);
    point.x += d.x * 400.0f;
    point.z += d.z * 400.0f;
  }
  return point;
}

// The cheap tests come first and the collision line last, as it runs once per remaining enemy. An
// enemy within 1000 sets both bits, so the near bit implies the far one.
void SenseEnemies(PartnerBase* p) {
  const Vec4 mine = PtJoint(p, 0);
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    auto* e = static_cast<EnemyBase*>(u);
    if (e == p || e == g_PlayerUnit || e->hp <= 0 || e->id >= EM_ID_OBJECT_FIRST) continue;
    // Bit 5 has to be set and bit 11 clear for the unit to count.
    if (!(e->stateBits & (1u << 5)) || (e->stateBits & (1u << 11))) continue;
    if (std::fabs(e->position.y - p->position.y) > 3000.0f) continue;
    const float d2 = Dist2(e->position, p->position);
    if (d2 >= kEnemyFar2) continue;
    const Vec4 theirs = PtJoint(e, 0);
    if (!PtLineClear(&mine, &theirs)) continue;
    p->requestBits |= PARTNER_REQUEST_ENEMY_FAR;
    if (d2 < kEnemyNear2) p->requestBits |= PARTNER_REQUEST_ENEMY_NEAR;
  }
}

// Sets the looked-at bit only when all tests pass: costume choice 0, delay run out, joint within
// 5000 of the player's head, a steep enough line, the player facing her within 45 degrees, and no
// obstacle in HitSysEat.
void LookedAtTest(PartnerBase* p, PlayerBase* player) {
  if (g_SystemWork->game.costumeChoice != 0) return;
  if (p->lookDelay > 0) {
    --p->lookDelay;
    return;
  }
  const Vec4 head = PlPartPosition(player, 4), root = PtJoint(p, 0);
  Vec4 d;
  VecSub(&root, &head, &d);
  if (VecLength(&d) > 5000.0f || MathPitch(&d) < kPtPi / 4.0f) return;
  if (!UnitIsFacingPoint(player, &root, kPtPi / 4.0f)) return;
  if (HitCheckLine(&HitSysEat, &head, &root, nullptr, nullptr, 0, 0)) return;
  // In these player states the camera must be pitched too, by at least 0.4488 radians, about 25.7
  // degrees. In other states the position tests alone decide.
  if (player->routine[0] == 0 && player->routine[1] <= 6) {
    const CamBlock& cam = g_SystemWork->camera;
    Vec4 view;
    VecSub(&cam.target, &cam.eye, &view);
    if (MathPitch(&view) < 0.44879895f) return;
  }
  p->requestBits |= PARTNER_REQUEST_LOOKED_AT;
}

}  // namespace

// Refreshes what the states read: the request bits, targetPoint, targetDistance, targetYawDelta
// and the wall fields. PartnerNormal calls it before the state, so these describe the frame before
// her own move.
void PartnerSense(PartnerBase* p) {
  PlayerBase* player = Player();
  if (!p || !player) return;
  // Only the bits worked out below are cleared. Others, such as help, hold and arrived, stay until
  // the code that owns them changes them.
  p->requestBits &= static_cast<uint16_t>(~(PARTNER_REQUEST_ENEMY_NEAR | PARTNER_REQUEST_PLAYER_NEAR |
                                            PARTNER_REQUEST_LOOKED_AT | PARTNER_REQUEST_WALL |
                                            PARTNER_REQUEST_LINE_OF_FIRE | PARTNER_REQUEST_ALERT_AHEAD |
                                            PARTNER_REQUEST_ENEMY_FAR));
  const bool goTo = p->modeBits & PARTNER_MODE_GO_TO;
  if (PtPlayerDistance2(p) < kNear2) p->requestBits |= PARTNER_REQUEST_PLAYER_NEAR;
  if (!goTo) SenseEnemies(p);
  // A guide point left behind is dropped; a clear line to the player ends the wait.
  if (p->guideIndex >= 0) {
    // Keeps the guide only while the entry after it exists and lies within 1000 of her, so the
    // order of the point table matters.
    EmiPoint next;
    if (!EmiPointGet(static_cast<uint32_t>(p->guideIndex) + 1, &next) || Dist2(next.position, p->position) > 1.0e6f)
      p->guideIndex = -1;
  }
  const Vec4 mine = PtJoint(p, 4), theirs = PlPartPosition(player, 4);
  if (p->waitCountdown && PtLineClear(&mine, &theirs)) p->waitCountdown = 0;
  // The goal.
  if (g_followCountdown) --g_followCountdown;
  if (Moving(p->playerStatus)) g_followCountdown = kFollowFrames;
  // The first source that applies wins: guide point, go-to order, wait point, the moving player's
  // follow point, then the player's position.
  Vec4 goal;
  EmiPoint guide;
  if (p->guideIndex >= 0 && EmiPointGet(static_cast<uint32_t>(p->guideIndex), &guide))
    goal = guide.position;
  else if (goTo)
    goal = p->goToPoint;
  else if (p->waitCountdown)
    goal = p->waitPoint;
  else if (Moving(p->playerStatus) || g_followCountdown)
    goal = FollowPoint(p, player);
  else
    goal = player->position;
  // The route.
  RouteAgent agent{p->position, p->body.flags, p->id, &p->route};
  float height = 0.0f;
  // targetPoint still holds last frame's value here, so a height change of over 1000 counts both
  // for the leg she is on and for the final goal.
  const bool heights = std::fabs(p->targetPoint.y - p->position.y) > 1000.0f || std::fabs(goal.y - p->position.y) > 1000.0f;
  // Writes the next point to walk to into targetPoint; the result tells whether that is the goal
  // itself or a stop on the way.
  const int direct = RouteNextPoint(agent, &goal, &p->targetPoint, 0, heights ? &height : nullptr);
  Vec4 level = p->targetPoint;
  // With a clear line the height difference is left out, so a slope or a low step does not keep
  // her from counting as arrived.
  if (PtLineClear(&p->position, &level)) level.y = p->position.y;
  // A stop on the way adds 10000. A stop 250 away reads as 10250, so no arrival test passes there,
  // PartnerStepToward takes full steps, and ChooseRun lets her run unless walk-only is set.
  p->targetDistance = MathDistance(&p->position, &level) + (direct ? 0.0f : 10000.0f);
  p->targetYawDelta = MathYawDelta(&p->position, &p->targetPoint, p->rotation.y);
  LookedAtTest(p, player);
  // The line of fire.
  if (!goTo && (p->playerStatus & PL_STATUS_READY) && UnitIsFacing(player, p, kPtPi / 4.0f) &&
      PtPlayerDistance2(p) < 1.0e8f)
    p->requestBits |= PARTNER_REQUEST_LINE_OF_FIRE;
  // A wall ahead toward the target.
  if (std::fabs(p->targetYawDelta) < 30.0f * kPtDegree) {
    // The line starts 400 above her position, so it passes over low unevenness in the floor.
    const Vec4 from{p->position.x, p->position.y + 400.0f, p->position.z, 1.0f};
    Vec4 hit, normal;
    const uint32_t a = HitCheckLine(&HitSysSat, &from, &p->targetPoint, &hit, &normal, 0, 0);
    // The hit needs bit 0x1000000 and has to lie within 600. Its bits, point and normal are kept
    // for PartnerActionCheck, which reads them only when the wall bit is set.
    if ((a & 0x1000000u) && MathDistance(&from, &hit) < 600.0f) {
      p->wallBits = a;
      p->wallHit = hit;
      p->wallNormalHit = normal;
      p->requestBits |= PARTNER_REQUEST_WALL;
    }
  }
  // An alert area ahead.
  Vec4 toward;
  VecSub(&p->targetPoint, &p->position, &toward);
  toward.y = 0.0f;
  VecNormalizeOrZero(&toward, &toward);
  // Tests the spot 1500 ahead on the level. When she stands on the target the direction is zero
  // and her own position is tested.
  const Vec4 ahead{p->position.x + toward.x * 1500.0f, p->position.y, p->position.z + toward.z * 1500.0f, 1.0f};
  if (AlertEventFind(&g_AlertEventPool, ahead, nullptr)) p->requestBits |= PARTNER_REQUEST_ALERT_AHEAD;
}

// True at the first enemy that is behind her with a clear line. The idle and the overlay face both
// rely on it, so a change here affects both.
bool PartnerEnemyBehind(PartnerBase* p) {
  const Vec4 mine = PtJoint(p, 0);
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    auto* e = static_cast<EnemyBase*>(u);
    if (e == p || e == g_PlayerUnit || e->hp <= 0 || (e->stateBits & (1u << 1))) continue;
    const float d2 = Dist2(e->position, p->position);
    if (d2 > 4.0e8f || std::fabs(e->position.y - p->position.y) > 4000.0f) continue;
    const float off = std::fabs(MathYawDelta(&p->position, &e->position, p->rotation.y));
    // A closer enemy counts over a wider angle: under 5000 away it must be more than 135 degrees
    // off her yaw, beyond that more than 150. At 140 degrees one at 3000 counts and one at 8000
    // does not. The range ends at 20000.
    if (off <= (d2 < 2.5e7f ? 135.0f : 150.0f) * kPtDegree) continue;
    const Vec4 theirs = PtJoint(e, 0);
    if (PtLineClear(&mine, &theirs)) return true;
  }
  return false;
}

// Looks for a guide start within 2000 of her and stores the index of the matching point for
// PartnerSense to use as goal. When nothing fits, guideIndex keeps its value.
void PartnerFindGuidePoint(PartnerBase* p) {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return;
  const uint32_t n = EmiPointCount();
  EmiPoint a;
  for (uint32_t i = 0; i < n; ++i) {
    if (!EmiPointGet(i, &a) || a.kind != kGuideKind || a.subKind > 1) continue;
    if (Dist2(a.position, p->position) > 4.0e6f) continue;
    bool ok = false;
    // A start of subKind 1 needs a partner point of subKind 2 with the same paramA, within 4000 of
    // the player and 500 in height. A start of subKind 0 needs the player at least 500 below her.
    if (a.subKind == 1) {
      EmiPoint b;
      for (uint32_t k = 0; k < n && !ok; ++k)
        ok = EmiPointGet(k, &b) && b.kind == kGuideKind && b.subKind == 2 && b.paramA == a.paramA &&
             Dist2(b.position, player->position) < 1.6e7f && std::fabs(b.position.y - player->position.y) < 500.0f;
    } else {
      ok = player->position.y <= p->position.y - 500.0f;
    }
    if (!ok) continue;
    // The guide is the first subKind 1 point that shares paramA. If there is none, the search goes
    // on with the next start.
    EmiPoint c;
    for (uint32_t k = 0; k < n; ++k)
      if (EmiPointGet(k, &c) && c.kind == kGuideKind && c.subKind == 1 && c.paramA == a.paramA) {
        p->guideIndex = static_cast<int16_t>(k);
        return;
      }
  }
}

// ==== The special actions the surroundings offer =======================================================

int PartnerActionCheck(PartnerBase* p) {
  // The order of the tests is their priority, and the first match returns its code. The tests also
  // write actionKind, actionParam, actionDestination, her yaw or position, and 5 and 6 start the
  // action themselves, so calling this is not a pure query.
  PlayerBase* player = Player();
  if (!player) return 0;
  const Vec4 mine = PtJoint(p, 0), theirs = PlPartPosition(player, 0);
  // 7: the player aims close to her.
  if ((p->playerStatus & PL_STATUS_READY) && PtPlayerDistance2(p) < 550.0f * 550.0f && PtLineClear(&mine, &theirs))
    return 7;
  // 1: a low obstacle to climb over.
  {
    const Vec4 back = PtFramePoint(p, 0.0f, 400.0f, -300.0f), ahead = PtFramePoint(p, 0.0f, 400.0f, 600.0f);
    Vec4 hit, normal;
    const uint32_t a = HitCheckLine(&HitSysSat, &back, &ahead, &hit, &normal, 0, 0);
    if (a & 0x20u) {
      // The landing is tested 900 ahead: the way from 600 to 900 has to be clear and the floor
      // there within 300 of her own height. The destination is put on that floor.
      const Vec4 beyond = PtFramePoint(p, 0.0f, 400.0f, 900.0f);
      const float floor = HitGetFloorY(&HitSysSat, &beyond, nullptr, 600.0f, 100000.0f, 0);
      if (!HitCheckLine(&HitSysSat, &ahead, &beyond, nullptr, nullptr, 0, 0) && floor != kHitNoFloor &&
          std::fabs(floor - p->position.y) <= 300.0f) {
        p->actionDestination = Vec4{beyond.x, floor, beyond.z, 1.0f};
        return 1;
      }
    }
  }
  // 2, 3, 4: a vault panel ahead.
  {
    const Vec4 from = PtFramePoint(p, 0.0f, 400.0f, 0.0f), to = PtFramePoint(p, 0.0f, 400.0f, 600.0f);
    EmVaultPanelInfo info;
    if (EmObjemPortGet().EmVaultPanelAhead(p, &from, &to, &info)) {
      // A record of 2 means waiting for help, any other side kind than 0 means waiting at the
      // panel, and only the remaining case is a vault.
      if (info.record == 2) return 3;
      if (info.sideKind != 0) return 4;
      // Turns her against the panel's normal. A normal of (0, 0, -1) points back at a partner who
      // faces positive z, and gives yaw 0, which is that direction.
      p->actionParam = MathWrapAngle(std::atan2(-info.normal.x, -info.normal.z));
      return 2;
    }
  }
  // 5: a room object starts its own action on her (a climbable device takes her up).
  if (PartnerRoomGet().StartAction(p)) return 5;
  // 6: a door within reach.
  if (!(p->requestBits & PARTNER_REQUEST_PLAYER_NEAR))
    if (EnemyBase* door = EmObjemPortGet().EmDoorFindNear(p)) {
      EmObjemPortGet().EmDoorPartnerUse(door);
      return 6;
    }
  // 8: a way down at the wall ahead.
  if (p->requestBits & PARTNER_REQUEST_WALL) {
    const uint32_t a = p->wallBits;
    // The first bit that matches gives the kind of drop, so the order settles a wall that carries
    // several. Kind 3 is missing here because it depends on the height measured below.
    const int kind = (a & 0x200000u) ? 0 : (a & 0x2000u) ? 1 : (a & 0x1000u) ? 2 : (a & 0x80000u) ? 4 : -1;
    if (kind >= 0) {
      p->actionKind = kind;
      return 8;
    }
    // Both bits are needed, and the player has to be at least 1000 lower, so she does not leave a
    // ledge while the player is on her level.
    if ((a & 0x100010u) == 0x100010u && p->position.y >= player->position.y + 1000.0f) {
      const Vec4 ahead = PtFramePoint(p, 0.0f, 800.0f, 1000.0f);
      const float floor = HitGetFloorY(&HitSysSat, &ahead, nullptr, 0.0f, 100000.0f, 0);
      // No floor counts as a drop of 100000, which fails the limit of 2900 and is treated like one
      // too deep to take.
      const float drop = floor == kHitNoFloor ? 100000.0f : p->position.y - floor;
      if (drop < 2900.0f) {
        p->rotation.y = MathWrapAngle(std::atan2(-p->wallNormalHit.x, -p->wallNormalHit.z));
        p->actionKind = 3;
        return 8;
      }
      // Too deep, so she waits for help, unless a wait point is active; then the drop at that
      // point is tried below.
      if (!p->waitCountdown) return 3;
    }
  }
  // The wait point's drop.
  if (p->waitCountdown && p->targetDistance <= 300.0f && !(player->routine[0] == 0 && player->routine[1] == 14)) {
    // Probes 1000 ahead of the wait point along waitYaw, starting 800 above it. With the point at
    // 3000, a floor at 500 is a drop of 2500 and she is placed on the point to take it; a floor at
    // 0 is 3000, so she waits for help.
    const Vec4 at{p->waitPoint.x + std::sin(p->waitYaw) * 1000.0f, p->waitPoint.y + 800.0f,
                  p->waitPoint.z + std::cos(p->waitYaw) * 1000.0f, 1.0f};
    const float floor = HitGetFloorY(&HitSysSat, &at, nullptr, 0.0f, 100000.0f, 0);
    if (floor != kHitNoFloor && p->waitPoint.y - floor < 2900.0f) {
      ModelSetPosRotY(p, &p->waitPoint, p->waitYaw);
      p->actionKind = 3;
      return 8;
    }
    return 3;
  }
  // 9: a ladder with a height change of at least 1000.
  float change = 0.0f;
  int rungs = 0;
  if (!(p->playerStatus & PL_STATUS_CROUCH_LOOK) && AreaLadderAt(&p->position, &change, &rungs) &&
      std::fabs(change) >= 1000.0f) {
    // Kind 1 is a ladder that leads up and 0 one that leads down. The rung count is passed on in
    // counters[0].
    p->actionKind = change > 0.0f ? 1 : 0;
    p->counters[0] = rungs;
    return 9;
  }
  // 11: a room object's top raised ahead of her.
  if (PartnerRoomGet().RaisedAhead(p)) return 11;
  return 0;
}

// ==== Standing and following ============================================================================

namespace {

void IdleLoop(PartnerBase* p) {
  if (PtHurt()) {
    PtPlay(p, PT_SLOT_IDLE_HURT, 0, 20, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  } else if (PtPlay(p, PT_SLOT_IDLE, PT_KEYS_IDLE, 20, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP)) {
    // The overlay starts at full weight and Move fades it out, which eases her into the new idle.
    // It is set only when the base motion played.
    if (UnitPackPlay(&p->pack, p, &p->overlay, PT_SLOT_IDLE_OVERLAY, 0, 0, MOT_PLAY_LOOP, 0)) {
      p->blendLayer = &p->overlay;
      p->overlayWeight = p->overlay.layerWeight = 1.0f;
    }
  }
  // Gives 60 to 255 frames. The highest value just fits the eight-bit counter, so a wider spread
  // would wrap round to a short wait.
  p->idleCountdown = static_cast<uint8_t>(60 + MathRand() % 196);
}

bool EnemyNearPlayerFar(const PartnerBase* p) {
  return (p->requestBits & PARTNER_REQUEST_ENEMY_NEAR) && !(p->requestBits & PARTNER_REQUEST_PLAYER_NEAR);
}

bool PlayerHeld(const PlayerBase* player) { return player && player->routine[0] == PL_MAIN_EXTERNAL; }

// Starts following with a walk phase of 0 and blend 5.
void StartFollow(PartnerBase* p) {
  p->walkPhase = 0;
  p->walkBlend = 5;
  PtRoutine(p, 0, PARTNER_FOLLOW);
}

// The action check's results that standing takes (true when one sent her on).
bool StandingAction(PartnerBase* p, int code) {
  switch (code) {
    case 5:
    // The action check has already started these two, so the routine must not be changed here.
    case 6: return true;
    case 7: PtRoutine(p, 0, PARTNER_DUCK); return true;
    case 8: PtRoutine(p, 0, PARTNER_DROP); return true;
    case 9: PtRoutine(p, 0, PARTNER_LADDER); return true;
    default: return false;
  }
}

}  // namespace

// Steps: 0 enters, 1 idles, 2 turns around, 3 turns on the spot, 4 plays a variation, 5 looks at
// the player, and 50 to 59 crouch in cover. The step runs first and the exits are tested after it
// each frame, so an exit can cut any step short.
void PartnerStanding(PartnerBase* p) {
  PlayerBase* player = Player();
  uint8_t& step = p->routine[2];
  const bool goTo = p->modeBits & PARTNER_MODE_GO_TO;
  if (step == 0) {
    if (p->routine[3] == 1) PtPlayIdle(p, 10, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    // In this state the tired bit marks the variation as used up. Starting hurt sets it at once,
    // so a hurt partner goes straight to looking at the player.
    if (PtHurt())
      p->modeBits |= PARTNER_MODE_TIRED;
    else
      p->modeBits &= static_cast<uint16_t>(~PARTNER_MODE_TIRED);
    p->actionKind = 0;
    // Under a go-to order she covers once she is within 400 of the point, and otherwise sets off
    // again.
    if (goTo) {
      if (MathDistSqXZ(&p->position, &p->goToPoint) > 400.0f * 400.0f) return PtRoutine(p, 0, PARTNER_FOLLOW);
      step = 50;
    } else {
      IdleLoop(p);
      step = 1;
    }
  }
  if (step >= 50 && step <= 59) {
    // Crouched, covering her head.
    if (step == 50) {
      PtPlay(p, PT_SLOT_COVER_IN, 0, 7, MOT_PLAY_ROOT_MOTION);
      step = 51;
    }
    const uint16_t status = PtStep(p);
    if (step == 51 && PtEnded(status)) {
      PtPlay(p, PT_SLOT_COVER, 0, 7, MOT_PLAY_ROOT_MOTION);
      step = 52;
    }
  } else if (step == 1) {
    PtStep(p);
    if (p->idleCountdown) --p->idleCountdown;
    // The countdown rests at zero while an enemy is behind her, so the turn or variation starts in
    // the first frame in which that is over.
    if (p->idleCountdown == 0 && !PartnerEnemyBehind(p)) {
      const float off = std::fabs(p->targetYawDelta);
      if (off > 150.0f * kPtDegree) {
        PtPlay(p, PtHurt() ? PT_SLOT_TURN_AROUND_HURT : PT_SLOT_TURN_AROUND, PtHurt() ? PT_KEYS_NONE : PT_KEYS_TURN_AROUND, 7,
               MOT_PLAY_ROOT_MOTION);
        step = 2;
      } else if (off > 30.0f * kPtDegree) {
        const bool left = p->targetYawDelta > 0.0f;
        if (PtHurt())
          PtPlay(p, left ? PT_SLOT_TURN_LEFT_HURT : PT_SLOT_TURN_RIGHT_HURT,
                 left ? PT_KEYS_TURN_LEFT_HURT : PT_KEYS_TURN_RIGHT_HURT, 7, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
        else
          PtPlay(p, left ? PT_SLOT_TURN_LEFT : PT_SLOT_TURN_RIGHT, left ? PT_KEYS_TURN_LEFT : PT_KEYS_TURN_RIGHT, 7,
                 MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
        step = 3;
      } else {
        p->SetFace(2);
        // The variation plays once per entry into this state; later timeouts only make her look at
        // the player for 60 to 255 frames.
        if (!(p->modeBits & PARTNER_MODE_TIRED)) {
          p->modeBits |= PARTNER_MODE_TIRED;
          PtPlay(p, PT_SLOT_VARIATION, 0, 10, MOT_PLAY_ROOT_MOTION);
          step = 4;
        } else {
          p->headLookRequest = 1;
          p->idleCountdown = static_cast<uint8_t>(60 + MathRand() % 196);
          step = 5;
        }
      }
    }
  } else {
    // The turn-around, the turn on the spot and the variations.
    const uint16_t status = PtStep(p);
    // An enemy behind her ends the turn or variation and puts her back in the idle.
    bool done = PartnerEnemyBehind(p);
    if (step == 2 || step == 4) done = done || PtEnded(status);
    if (step == 3) {
      PtTurnToward(p, &p->targetPoint, kTurn6);
      // The turn ends within 11.25 degrees, not at zero. At 6 degrees a frame, a still target 60
      // degrees off is reached in nine frames, with 6 degrees left.
      done = done || std::fabs(MathYawDelta(&p->position, &p->targetPoint, p->rotation.y)) < 11.25f * kPtDegree;
    }
    if (step == 5) {
      if (p->idleCountdown) --p->idleCountdown;
      done = done || p->idleCountdown == 0;
    }
    if (done) {
      p->headLookRequest = 0;
      p->SetFace(4);
      IdleLoop(p);
      step = 1;
    }
  }
  // Waiting, she calls the player every 151 frames.
  if ((p->modeBits & PARTNER_MODE_WAITING) && (p->requestBits & PARTNER_REQUEST_MAY_CALL) &&
      !(p->requestBits & PARTNER_REQUEST_PLAYER_NEAR)) {
    // actionKind serves as the frame counter here. Drops and damage keep their kind in the same
    // field, which is why step 0 clears it.
    if (++p->actionKind > 150) {
      p->actionKind = 0;
      PartnerVoice(p, 8, 2);
    }
  }
  // The exits.
  const uint16_t r = p->requestBits;
  // These four come before the test for waiting, so being looked at, the line of fire, the
  // player's crouched look and a near enemy move her even under a wait order.
  if (r & PARTNER_REQUEST_LOOKED_AT) return PtRoutine(p, 0, PARTNER_LOOKED_AT);
  if (r & PARTNER_REQUEST_LINE_OF_FIRE) return PtRoutine(p, 0, PARTNER_LINE_OF_FIRE);
  if (p->playerStatus & PL_STATUS_CROUCH_LOOK) return PtRoutine(p, 0, PARTNER_HOLD_STILL);
  if (EnemyNearPlayerFar(p)) return PtRoutine(p, 0, PARTNER_COVER);
  if ((p->modeBits & PARTNER_MODE_WAITING) || (p->playerStatus & PL_STATUS_LADDER)) return;
  if (p->guideCountdown) {
    // She holds still while this counts. From 3 it goes to 2, then to 1 with the search, then to
    // 0, and the frame after that goes on to the tests below.
    if (--p->guideCountdown == 1) PartnerFindGuidePoint(p);
    return;
  }
  if ((p->playerStatus & PL_STATUS_PUSH) || (r & PARTNER_REQUEST_HOLD)) return;
  const bool near = r & PARTNER_REQUEST_PLAYER_NEAR;
  if (StatFlagTest(PT_STAT_COVER) && near) return PtRoutine(p, 0, PARTNER_COVER);
  if (StatFlagTest(PT_STAT_CROUCH_NEAR) && near) {
    // Starts the crouch on the next frame and leaves a running one alone.
    if (!(step >= 50 && step <= 59)) step = 50;
    return;
  }
  if ((p->playerStatus & PL_STATUS_EVENT) && p->targetDistance <= 1000.0f) return;
  if ((p->playerStatus & PL_STATUS_READY) && !goTo) return StartFollow(p);
  if (StandingAction(p, PartnerActionCheck(p))) return;
  if (!player || !(p->playerStatus & 0x41Fu)) return;
  const bool ahead = goTo && MathDistSqXZ(&p->position, &p->goToPoint) > 400.0f * 400.0f;
  // She sets off beyond 1100 but PartnerFollowing stops at 400, and the gap keeps her from
  // starting and stopping by turns.
  if (ahead || (!goTo && p->targetDistance > 1100.0f) || p->waitCountdown) StartFollow(p);
}

namespace {

// The player runs: status 0x8.
bool PlayerRuns(const PartnerBase* p) { return p->playerStatus & PL_STATUS_RUN; }

// She starts running beyond 3000 or when the player runs, while PartnerFollowing slows her only
// under 550 with the player not running. The gap keeps the gait from flickering.
bool ChooseRun(const PartnerBase* p) {
  if (p->modeBits & PARTNER_MODE_WALK_ONLY) return false;
  return PlayerRuns(p) || p->targetDistance > 3000.0f;
}

// The loop of the chosen gait, at a phase (percent of the motion).
void StartLoop(PartnerBase* p, bool run, int phase) {
  const uint32_t slot = PtHurt() ? (run ? PT_SLOT_RUN_HURT : PT_SLOT_WALK_HURT) : (run ? PT_SLOT_RUN : PT_SLOT_WALK);
  const uint32_t keys = PtHurt() ? (run ? PT_KEYS_RUN_HURT : PT_KEYS_WALK_HURT) : (run ? PT_KEYS_RUN : PT_KEYS_WALK);
  const MotionData* m = UnitPackMotion(&p->pack, slot);
  // The frame count is in the low 14 bits. A missing motion gives 0, and the loop then starts at
  // frame 0.
  const int frames = m ? (m->frameWord & 0x3FFF) : 0;
  // A phase of 50 in a motion of 40 frames starts at frame 20, so the feet keep their rhythm
  // across a change of gait. The loops are played without root motion, as PartnerStepToward moves
  // her.
  PtPlay(p, slot, keys, 7, MOT_PLAY_LOOP, frames > 0 ? phase * frames / 100 : 0);
  if (!PtHurt() && UnitPackPlay(&p->pack, p, &p->overlay, run ? PT_SLOT_RUN_OVERLAY : PT_SLOT_WALK_OVERLAY, 0, 0,
                                MOT_PLAY_LOOP, 0)) {
    p->blendLayer = &p->overlay;
    p->overlayWeight = p->overlay.layerWeight = 1.0f;
  }
  // Remembers the gait for the next frame: PartnerFollowing reads 1 as running.
  p->routine[3] = run ? 1 : 0;
}

// The player's motion phase in percent (frame x 100 / count; 0 for a motion of no frames).
int PlayerPhase() {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return 0;
  const float count = player->motion.frameCount;
  // Written as a negation so that a count that is not a number also returns 0 and is never divided
  // by.
  if (!(count > 0.0f)) return 0;
  // Frame 30 of 60 gives 50. The remainder turns a position at the very end, 100, into 0.
  return static_cast<int>(player->motion.position * 100.0f / count) % 100;
}

// The action check's results that following takes.
bool FollowingAction(PartnerBase* p, int code) {
  switch (code) {
    case 1: PtRoutine(p, 0, PARTNER_VAULT); return true;
    // The argument 1 tells the vault state that it is at a panel, where code 1 is the climb over a
    // low obstacle.
    case 2: PtRoutine(p, 0, PARTNER_VAULT, 0, 1); return true;
    case 3:
      p->requestBits |= PARTNER_REQUEST_HELP;
      PtRoutine(p, 0, PARTNER_WAIT_HELP);
      return true;
    case 4: PtRoutine(p, 0, PARTNER_WAIT_PANEL); return true;
    case 7: PtRoutine(p, 0, PARTNER_DUCK); return true;
    case 8: PtRoutine(p, 0, PARTNER_DROP); return true;
    case 9: PtRoutine(p, 0, PARTNER_LADDER); return true;
    case 11: PtRoutine(p, 0, PARTNER_WAIT_BELOW); return true;
    default: return false;
  }
}

}  // namespace

// Steps: 0 picks the start motion, 1 plays it, 2 is the walk or run loop, 3 slides onto a fixed
// point, 4 turns to the ordered yaw. Fixed points use steps 3 and 4; following the player ends
// from step 2. The exits below run after the step.
void PartnerFollowing(PartnerBase* p) {
  PlayerBase* player = Player();
  uint8_t& step = p->routine[2];
  const bool goTo = p->modeBits & PARTNER_MODE_GO_TO;
  const bool toPoint = goTo || p->waitCountdown;
  if (step == 0) {
    const bool run = ChooseRun(p);
    p->routine[3] = run ? 1 : 0;
    if (std::fabs(p->targetYawDelta) > 150.0f * kPtDegree)
      PtPlay(p, PT_SLOT_TURN_START, PT_KEYS_TURN_START, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    else if (run)
      PtPlay(p, PT_SLOT_RUN_START, PT_KEYS_RUN_START, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    else
      PtPlay(p, PT_SLOT_WALK_START, PT_KEYS_WALK_START, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    step = 1;
    p->stepFrames = 0;
  }
  const bool run = p->routine[3] == 1;
  if (step == 1) {
    PtTurnToward(p, &p->targetPoint, kTurn12);
    if (PtEnded(PtStep(p))) {
      StartLoop(p, run, p->walkPhase);
      step = 2;
    }
  } else if (step == 2) {
    // Switching gaits at the player's phase.
    if (!run && ChooseRun(p))
      StartLoop(p, true, PlayerPhase());
    else if (run && ((p->modeBits & PARTNER_MODE_WALK_ONLY) || (!PlayerRuns(p) && p->targetDistance < 550.0f)))
      StartLoop(p, false, PlayerPhase());
    // Read again because StartLoop may have just changed the gait, and the length of the step
    // depends on it.
    const bool isRun = p->routine[3] == 1;
    if (p->targetDistance > 400.0f || toPoint) {
      PtTurnToward(p, &p->targetPoint, kTurn12);
    } else if (player) {
      // Close to the player she no longer turns to the target but lines up with the player's yaw,
      // or its opposite while the player walks backwards.
      const float yaw = (p->playerStatus & PL_STATUS_WALK_BACK) ? MathWrapAngle(player->rotation.y + kPtPi)
                                                                 : player->rotation.y;
      PtTurnToYaw(p, yaw, kTurn6);
    }
    MotUpdate(p);
    PartnerStepToward(p, p->targetDistance, isRun);
    // Arrival.
    if (toPoint && p->targetDistance <= 400.0f) {
      step = 3;
      p->stepFrames = 0;
    } else if (!toPoint && p->targetDistance <= 400.0f && player &&
               ((player->routine[0] == 0 && (player->routine[1] == 0 || player->routine[1] == 4)) || PlayerHeld(player))) {
      return PtRoutine(p, 0, PARTNER_STAND, 0, 1);
    }
  } else if (step == 3) {
    // Sliding onto the go-to or wait point.
    const Vec4 goal = goTo ? p->goToPoint : p->waitPoint;
    // Covers 40 percent of the gap each frame: from 400 it leaves 240, 144, 86, 52 and then 31,
    // which is under 50 and snaps to the goal. The limit of six frames ends the slide from farther
    // away. Her height is not changed.
    p->position.x += (goal.x - p->position.x) * 0.4f;
    p->position.z += (goal.z - p->position.z) * 0.4f;
    PtStep(p);
    if (MathDistSqXZ(&p->position, &goal) < 50.0f * 50.0f || ++p->stepFrames >= 6) {
      p->position.x = goal.x;
      p->position.z = goal.z;
      if (goTo && p->goToYaw != kPartnerNoPoint) {
        step = 4;
      } else {
        p->requestBits |= PARTNER_REQUEST_ARRIVED;
        return PtRoutine(p, 0, PARTNER_STAND, 0, 1);
      }
    }
  }
  // Tested on its own and not as an else, so the turn starts in the frame in which the slide ends.
  if (step == 4) {
    // Turning on the spot toward the go-to yaw.
    const bool left = MathAngleStep(p->rotation.y, p->goToYaw, kPtPi) > 0.0f;
    // The gait leaves 0 or 1 in routine[3]; 2 marks the turn motion as started, so it is not
    // restarted each frame.
    if (p->routine[3] < 2) {
      PtPlay(p, left ? PT_SLOT_TURN_LEFT : PT_SLOT_TURN_RIGHT, left ? PT_KEYS_TURN_LEFT : PT_KEYS_TURN_RIGHT, 7,
             MOT_PLAY_LOOP);
      p->routine[3] = 2;
    }
    PtStep(p);
    // A step near zero means the yaw was already reached, so the arrival is reported one frame
    // after the last real turn.
    if (std::fabs(PtTurnToYaw(p, p->goToYaw, kTurn6)) < 0.001f) {
      p->requestBits |= PARTNER_REQUEST_ARRIVED;
      return PtRoutine(p, 0, PARTNER_STAND, 0, 1);
    }
  }
  // The exits.
  const uint16_t r = p->requestBits;
  const bool near = r & PARTNER_REQUEST_PLAYER_NEAR;
  if (r & PARTNER_REQUEST_LOOKED_AT) return PtRoutine(p, 0, PARTNER_LOOKED_AT);
  if (r & PARTNER_REQUEST_LINE_OF_FIRE) return PtRoutine(p, 0, PARTNER_LINE_OF_FIRE);
  // Enters standing at step 50, which goes straight to the crouch and skips the idle.
  if (StatFlagTest(PT_STAT_CROUCH_NEAR) && near) return PtRoutine(p, 0, PARTNER_STAND, 50);
  if (EnemyNearPlayerFar(p) || (StatFlagTest(PT_STAT_COVER) && near)) return PtRoutine(p, 0, PARTNER_COVER);
  if (p->modeBits & PARTNER_MODE_WAITING) return PtRoutine(p, 0, PARTNER_STAND, 0, 1);
  // A hold keeps her following but skips the action check, so she starts no climb, drop or ladder.
  if (r & PARTNER_REQUEST_HOLD) return;
  if (p->guideCountdown) return PtRoutine(p, 0, PARTNER_STAND, 0, 1);
  const uint32_t s = p->playerStatus;
  if (((s & PL_STATUS_PUSH) && !goTo) || (s & PL_STATUS_LADDER) ||
      ((s & PL_STATUS_EVENT) && p->targetDistance <= 1000.0f && !goTo))
    return PtRoutine(p, 0, PARTNER_STAND, 0, 1);
  FollowingAction(p, PartnerActionCheck(p));
}

// Moves her along her own yaw, not straight at the target, so turning has to keep up. Returns the
// length moved.
float PartnerStepToward(PartnerBase* p, float distance, bool run) {
  const float full = run ? 160.0f : 100.0f;
  // Full steps beyond 600, none up to 310, and a ramp between that meets both ends. At 455 it is
  // half: 50 walking or 80 running, which slows her before she reaches the goal.
  const float length = distance > 600.0f ? full : distance <= 310.0f ? 0.0f : (distance - 310.0f) * full / 290.0f;
  p->position.x += std::sin(p->rotation.y) * length;
  p->position.z += std::cos(p->rotation.y) * length;
  return length;
}

// ==== The frame ========================================================================================

namespace {

void HeadStep(PartnerBase* p) {
  const ModelObject* player = g_PlayerUnit;
  if (p->headLookRequest && player && PtHp() > 0) {
    const float want = std::fmax(-kHeadMax, std::fmin(kHeadMax, MathYawDelta(&p->position, &player->position,
                                                                             p->rotation.y)));
    p->headYaw += MathAngleStep(p->headYaw, want, kHeadStep);
  } else {
    p->headYaw += MathAngleStep(p->headYaw, 0.0f, kHeadBack);
  }
  // Every 2 to 4 frames the drift target shifts by up to 1.8 degrees either way, within 18. The
  // counter is refilled before it is lowered, so it does not wrap below zero.
  if (g_drift.countdown == 0) {
    g_drift.countdown = static_cast<uint8_t>(2 + MathRand() % 3);
    g_drift.target += (MathRandF() * 2.0f - 1.0f) * kDriftStep;
    g_drift.target = std::fmax(-kDriftMax, std::fmin(kDriftMax, g_drift.target));
  }
  --g_drift.countdown;
  g_drift.current += (g_drift.target - g_drift.current) * g_drift.rate;
  for (int joint : {32, 33})
    if (ModelPart* part = ModelGetJoint(p, joint)) {
      part->partFlags |= PART_EXTRA_ROTATION;
      // Joint 32 takes the look toward the player as well as the drift, and joint 33 the drift
      // alone.
      part->extraRotation[1] = g_drift.current + (joint == 32 ? p->headYaw : 0.0f);
    }
}

// The overlay expression: face A fades in while an enemy stands behind her and out 30 to 93 frames
// after the last frame one did.
void OverlayStep(PartnerBase* p) {
  if (p->overlayPhase < 255) ++p->overlayPhase;
  if (PtHp() > 0 && PartnerEnemyBehind(p)) {
    // The face is set only at the change, since setting it each frame would restart the fade.
    if (p->overlayFade != PARTNER_OVERLAY_IN) {
      p->overlayFade = PARTNER_OVERLAY_IN, p->overlayPhase = 0;
      p->SetFace(PARTNER_FACE_A_IN);
    }
    // Refilled in each frame with an enemy behind her, so the hold runs from the last such frame.
    // With a refill of 30 the face fades out on the thirtieth frame without one.
    p->overlayCountdown = static_cast<int16_t>(kOverlayHoldMin + MathRand() % kOverlayHoldSpread);
    return;
  }
  if (p->overlayFade != PARTNER_OVERLAY_IN || --p->overlayCountdown > 0) return;
  p->overlayFade = PARTNER_OVERLAY_OUT, p->overlayPhase = 0;
  p->SetFace(PARTNER_FACE_A_OUT);
}

// The head part's rotation script: every 88 frames a random entry of the table becomes the goal and the
// head eases toward it; without hit points it stops where it is.
void HeadScriptStep(PartnerBase* p) {
  if (PtHp() <= 0) return;
  static constexpr float kScript[][2] = {{0.0f, 0.0f},
                                         {2.0f * kPtDegree, 0.0f},
                                         {-2.0f * kPtDegree, 1.0f * kPtDegree},
                                         {1.0f * kPtDegree, -2.0f * kPtDegree},
                                         {-1.0f * kPtDegree, 2.0f * kPtDegree},
                                         {3.0f * kPtDegree, 0.0f}};
  constexpr uint32_t kEntries = sizeof kScript / sizeof kScript[0];
  if (p->headScriptCountdown == 0) {
    p->headScriptCountdown = PARTNER_HEAD_SCRIPT_FRAMES;
    p->headScriptEntry = static_cast<uint8_t>(MathRand() % kEntries);
  }
  --p->headScriptCountdown;
  const float* goal = kScript[p->headScriptEntry];
  // Moves a tenth of the remaining gap per frame, so over 88 frames she practically reaches the
  // entry before the next is drawn. The same entry can come up twice in a row.
  p->headScriptPitch += (goal[0] - p->headScriptPitch) * kHeadScriptRate;
  p->headScriptRoll += (goal[1] - p->headScriptRoll) * kHeadScriptRate;
  if (ModelPart* head = ModelGetJoint(p, PARTNER_HEAD_JOINT)) {
    head->partFlags |= PART_EXTRA_ROTATION;
    head->extraRotation[0] = p->headScriptPitch;
    head->extraRotation[2] = p->headScriptRoll;
  }
}

void BreathStep(PartnerBase* p) {
  const bool still = StatFlagTest(PT_STAT_NO_WATER) || StatFlagTest(PT_STAT_STILL);
  const float moved = p->parts ? MathDistance(&p->parts->jointWorld, &p->parts->jointPrev) : 0.0f;
  if (still) {
    // The eight-bit phase wraps at 256, which is one full sine cycle, so the wave runs on without
    // a jump. A step of 18 gives about 14 frames per breath, and 20 about 13.
    p->breathPhase = static_cast<uint8_t>(p->breathPhase + 18);
    p->breathAmplitude = std::fmax(0.0f, p->breathAmplitude - 1.5f / 11.0f);
    if (p->breathAmplitude < 1.5f && moved > 5.0f) p->breathAmplitude = 1.5f;
  } else {
    p->breathPhase = static_cast<uint8_t>(p->breathPhase + 20);
    // Movement of over 5 in a frame lifts the swing to 7 at once; at rest it loses 1.4 a frame and
    // is gone in five.
    p->breathAmplitude = moved > 5.0f ? 7.0f : std::fmax(0.0f, p->breathAmplitude - 7.0f / 5.0f);
  }
  const float lift = p->breathAmplitude * std::sin(p->breathPhase * kMathTwoPi / 256.0f);
  static const int kBreath[3] = {29, 30, 26};
  for (int i = 0; i < 3; ++i)
    if (ModelPart* part = ModelGetJoint(p, kBreath[i])) {
      // Set from the rest position each frame, so the lift does not add up over time.
      part->position = p->restPositions[i];
      part->position.y += lift;
    }
}

void FadeStep(PartnerBase* p) {
  const bool high = p->position.y > g_SystemWork->camera.eye.y;
  const bool busy = p->modeBits & PARTNER_MODE_BUSY;
  const int target = (high || busy) ? 255 : 0;
  int v = p->fadeByte;
  // Moves 16 a frame and stops at the ends: from 0 it reaches 240 in 15 frames and 255 in the
  // sixteenth.
  v = target > v ? std::min(255, v + 16) : std::max(0, v - 16);
  p->fadeByte = static_cast<uint8_t>(v);
}

void WaterStep(PartnerBase* p) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (room != 0x10a && room != 0x11a) return;
  float height = 0.0f;
  // Without a water height, or with the surface at or below her position, the counters and
  // waterPrevious stay as they are.
  if (!PlEffectPortGet().EffWaterHeight(&p->position, &height) || height <= p->position.y) return;
  if (++p->waterCounter >= 13) {
    p->waterCounter = 0;
    PlEffectPortGet().EffSpawn(p, -1, nullptr, nullptr, 1, 33, 0, 0, p, nullptr);
  }
  if (p->splashPause) {
    --p->splashPause;
  } else {
    const float d = MathDistSq(&p->position, &p->waterPrevious);
    // The limits are squared: 6000 is a move of about 77 and 1000 about 32. waterPrevious is
    // renewed in pauses too, so in steady wading this compares one frame's movement.
    if (d > 6000.0f) {
      PlEffectPortGet().EffSpawn(p, -1, nullptr, nullptr, 1, 35, 0, 0, p, nullptr);
      p->splashPause = 10;
    } else if (d > 1000.0f) {
      PlEffectPortGet().EffSpawn(p, -1, nullptr, nullptr, 1, 34, 0, 0, p, nullptr);
      p->splashPause = 16;
    }
  }
  p->waterPrevious = p->position;
}

void VisorStep(PartnerBase* p) {
  if (!PtArmoured()) return;
  const bool idleAimed = p->routine[0] == 0 && p->routine[1] == PARTNER_LINE_OF_FIRE;
  if (idleAimed || (p->playerStatus & PL_STATUS_READY)) return;
  // The voice is tested before the angle is lowered. From 60 it is requested at 60 and at 50, and
  // no more from 40 down.
  if (p->visorAngle >= 50.0f) PartnerVoice(p, 8, 74);
  p->visorAngle = std::fmax(0.0f, p->visorAngle - 10.0f);
  if (ModelPart* visor = ModelGetJoint(p, 85)) {
    visor->partFlags |= PART_EXTRA_ROTATION;
    visor->extraRotation[0] = p->visorAngle * kPtDegree;
  }
}

using PtState = void (*)(PartnerBase*);
// The table is indexed by routine[1], so its order has to match the state numbers. Empty entries
// and numbers past the end send her back to standing.
void PartnerNormal(PartnerBase* p) {
  static const PtState kStates[PARTNER_NORMAL_STATES] = {
      PartnerStanding, PartnerFollowing, PartnerDuck,     nullptr,          PartnerLineOfFire, PartnerDuck,
      PartnerLookedAt, PartnerCover,     PartnerVault,    PartnerJumpToArms, PartnerDrop,      nullptr,
      PartnerLadder,   nullptr,          PartnerWaitRelease, PartnerOwnSubState, PartnerHide,  PartnerHoldStill,
      PartnerWaitHelp, PartnerWaitBelow, PartnerWaitBelow,
  };
  PartnerSense(p);
  const uint8_t sub = p->routine[1];
  if (sub < PARTNER_NORMAL_STATES && kStates[sub])
    kStates[sub](p);
  else
    PtStand(p);
  // The player's death sends her down from the free states.
  static const uint8_t kDownFrom[] = {0, 1, 2, 3, 5, 6, 14};
  // The state may have just left the normal routine, for damage or a script, and that must not be
  // overridden. From states outside the list, such as a drop or a ladder, she goes down only once
  // she is back in a listed one.
  if (p->routine[0] != PARTNER_MAIN_NORMAL || PtPlayerAlive()) return;
  for (uint8_t s : kDownFrom)
    if (p->routine[1] == s) {
      EmHitSetTimer(&p->hitRecord, 0, EM_HIT_TIMER_HOLD);
      PtRoutine(p, PARTNER_MAIN_PLAYER_DOWN, 0);
      return;
    }
}

}  // namespace

// The per-frame entry. A frozen partner returns before anything is updated, counters and posing
// included.
void PartnerBase::Move() {
  if (modeBits & PARTNER_MODE_FROZEN) return;
  // The global value is the one that counts, and PtHp reads it too; a change made to hp alone is
  // overwritten here.
  hp = static_cast<int16_t>(g_SystemWork->game.partnerHp);
  UnitSlideTrack(&slide);
  // These three flags are cleared each frame, so a state that wants one has to set it again in
  // every frame.
  StatFlagClear(PT_STAT_LIFTED_FRAME);
  StatFlagClear(PT_STAT_LIFTED);
  StatFlagClear(PT_STAT_NO_CALL);
  // Read once, before the checks and the state, so all tests in this frame see the same player
  // status.
  playerStatus = PlGetStatus();
  // Hazards and hits come before the dispatch, so a routine they set already runs in this frame.
  PartnerHazardCheck(this);
  PartnerHitCheck(this);
  switch (routine[0]) {
    case PARTNER_MAIN_NORMAL: PartnerNormal(this); break;
    case PARTNER_MAIN_DAMAGE: PartnerDamageRoutine(this); break;
    case PARTNER_MAIN_DIE: PartnerDieRoutine(this); break;
    case PARTNER_MAIN_OWN: PartnerOwnRoutine(this); break;
    case PARTNER_MAIN_EXTERNAL:
      if (extRoutine)
        extRoutine(this);
      else
        PtStand(this);
      break;
    case PARTNER_MAIN_SCRIPT: PartnerScriptRoutine(this); break;
    case PARTNER_MAIN_PLAYER_DOWN: PartnerPlayerDownRoutine(this); break;
    default: PtStand(this); break;
  }
  if (waitCountdown) --waitCountdown;
  if (blendLayer == &overlay) {
    overlayWeight = std::fmax(0.0f, overlayWeight - kOverlayFade);
    overlay.layerWeight = overlayWeight;
    if (overlayWeight <= 0.0f) blendLayer = nullptr;
  }
  // The head steps write part rotations and therefore come before ModelLinkPartMatrices, which
  // links the matrices for this frame.
  HeadStep(this);
  OverlayStep(this);
  HeadScriptStep(this);
  UnitSlideStep(&slide);
  FadeStep(this);
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyCheckBg(&HitSysSat, this, 0);
  HitBodyStep(&body);
  ModelFixRootOffset(this);
  PartnerMotionSounds(this);
  ChainMove();
  BreathStep(this);
  WaterStep(this);
  VisorStep(this);
  // Stored last, after the push and the background check, so it holds where she really ended up.
  previousPosition = position;
}
