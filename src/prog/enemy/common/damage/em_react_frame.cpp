/*
 * Shared helpers for the damage states: they start a state, play and step its motion, read its key
 * events and end it by hp. A state calls EmReactStart in its step 0, then EmReactPlay, then
 * EmReactStep each frame until it reports the end, and EmReactEnd closes it. A negative frame
 * count stands for no motion and counts as ended, so a missing motion cannot stall a state.
 */
#include "prog/enemy/common/damage/em_react_frame.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/motion/motion.h"

namespace {
enum : int { kGroundExposed = 50, kGroundSheltered = 26 };
enum : uint32_t { kStateAirborne = 3 };
constexpr float kScatterUp = 40.0f, kScatterBack = -50.0f;

// The velocity of a thrown prop: (0, 40, -50) turned by the yaw from the player to the enemy.
Vec4 ThrowVelocity(const EmCommon* u) {
  const Vec4 from = g_PlayerUnit ? g_PlayerUnit->position : u->position;
  const float yaw = MathYawTo(&from, &u->position);
  return EmYawFramePoint(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, yaw, 0.0f, kScatterUp, kScatterBack);
}

// Kinds 3 and 4 are released and other kinds are scattered with a velocity. The slot is cleared in
// either case, so a second call finds nothing to throw.
void Throw(EmCommon* u, EmPropSlot& slot, uint8_t kind, int mode) {
  if (ModelObject* prop = slot.object.Get()) {
    if (kind == 3 || kind == 4) {
      EmReleaseUnit(prop);
    } else {
      Vec4 v = ThrowVelocity(u);
      v.w = 0.0f;
      EmObjectPortGet().ObjScatter(prop, &v, mode);
    }
  }
  slot.object.Clear();
}
}  // namespace

// The key table is looked up only once the motion is found, so keys from an earlier motion are
// never attached to an empty one. Both results are kept on the enemy because MotSet is given their
// addresses.
void EmReactPlay(EmCommon* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start) {
  const bool bound = EmPackMotion(u, EmPackSlotOffset(EmFamilyMotionSlot(motion)), &u->chosenMotion);
  const bool keyed = bound && keys && EmPackKeys(u, EmPackSlotOffset(EmFamilyMotionSlot(keys)), &u->chosenKeys);
  MotSet(u, &u->motion, bound ? &u->chosenMotion : nullptr, keyed ? &u->chosenKeys : nullptr, blend, flags, start);
}

// Tests for the end without advancing, for callers that have already moved the motion another way
// this frame.
bool EmReactEnded(const EmCommon* u) {
  return MotGetFrameCount(&u->motion) < 0.0f || (u->motion.status & MOT_STATUS_AT_END);
}

bool EmReactStep(EmCommon* u) {
  if (MotGetFrameCount(&u->motion) < 0.0f) return true;
  return (MotUpdate(u) & MOT_STATUS_AT_END) != 0;
}

uint8_t EmReactKeys(const EmCommon* u) { return u->motion.current.events; }

uint32_t EmOppositeMirror(const EmCommon* u) {
  return ((u->motion.playFlags & MOT_PLAY_MIRRORED) ? 0u : uint32_t{MOT_PLAY_MIRRORED}) | EM_PLAY_ONCE;
}
uint32_t EmRandomMirror() { return (MathRand() & 1u) ? EM_PLAY_MIRROR : EM_PLAY_ONCE; }

void EmLyingFlags(EmCommon* u) {
  u->aiFlags |= EM_AI_DAMAGE_POSE | EM_AI_LYING;
  EmFlagSet(u, kStateAirborne);
}

void EmGroundEffect(EmCommon* u) {
  const int number = EmEffectPortGet().EffWeatherExposed(&u->position) ? kGroundExposed : kGroundSheltered;
  EmEffectSpawn(u, -1, &u->position, nullptr, EM_EFFECT_BANK_ENEMY, number, 0, u->effectGroups[0], u);
}

void EmVoiceHurtOrDie(EmCommon* u, uint8_t hurt, uint8_t death) {
  EmCommonHitVoice(u, u->soundSet[hurt % EM_SOUND_SET_SIZE], u->soundSet[death % EM_SOUND_SET_SIZE]);
}

void EmVoiceSay(EmCommon* u, uint8_t entry) {
  EmCommonVoiceEx(u, u->soundSet[entry % EM_SOUND_SET_SIZE], EM_SOUND_CATEGORY);
}

void EmResetHeadTurn(EmCommon* u) {
  if (u->hp <= 0 || EmHeadless(u)) return;
  for (int j = 27; j <= 33; ++j)
    if (ModelPart* p = ModelGetJoint(u, j)) p->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void EmDropKit(EmCommon* u) {
  u->DropHeldObject();
  if (EnemyBase* guard = u->em60Object.Get()) EmObjemPortGet().Em60Launch(guard, nullptr, 20.0f);
  u->em60Object.Clear();
}

bool EmHitFromFront(const EmCommon* u, const Vec4& point) {
  // The wrap is needed where the yaw jumps: facing 3.0 with the point at -3.0 gives -6.0, which
  // wraps to about 0.28 and is in front. A difference of exactly a quarter turn counts as behind.
  const float yaw = MathWrapAngle(MathYawTo(&u->position, &point) - u->rotation.y);
  return (yaw < 0.0f ? -yaw : yaw) < kMathHalfPi;
}

float EmFloorUnder(const Vec4& point) {
  Vec4 q{point.x, point.y, point.z, 1.0f};
  return HitGetFloorY(&HitSysSat, &q, nullptr, 600.0f, 100000.0f, 0);
}

// Setting routine[2] to 1 is what keeps step 0 from running twice. routine[3] is left untouched,
// since some states read it as their argument afterwards.
void EmReactStart(EmCommon* u) {
  u->aiFlags &= ~EM_AI_PARTNER_TARGET;
  EmResetHeadTurn(u);
  for (uint8_t& s : u->partStates)
    if (s != 4) s = 3;
  EmSoundStop(u->engineSoundHandle);
  u->routine[2] = 1;
}

// hp decides the ending, so landing damage and kills must be applied before this call.
void EmReactEnd(EmCommon* u, uint8_t dieArg) {
  if (u->hp > 0)
    EmSetMove(u, EM_MOVE_LYING);
  else
    EmSetDying(u, 0, dieArg);
}

void EmThrowCarriedProp(EmCommon* u) {
  Throw(u, u->carriedProp, u->carriedPropKind, 2);
  u->carriedPropKind = 0;
}
// Passing kind 0 means this prop is scattered and never released.
void EmThrowSecondProp(EmCommon* u) { Throw(u, u->carriedProp2, 0, 3); }
