/*
 * Runs a rooted creature whose four looks share one set of routines and differ by a table row.
 * LookOf picks the row from the variant, and the set-up, the motions and the chains read their
 * slots and sizes from it, while the EmRooted helpers do the resting, facing, flinching and dying.
 * Each frame Move takes in damage, runs the current routine, closes the shared step and then
 * swings the chains. Facing leads back to rest or, for a weakened variant 1, to the strike, which
 * returns to rest when its motion has cycled.
 */
#include "prog/em/em34.h"

#include "prog/enemy/chain/chain_presets.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/cam_shake.h"

const char EM34_MODULE_FILE[] = "rel\\em34.rel";

namespace {

enum : uint32_t { kEffects = 15, kNoMesh = 0 };
enum : int { kBank = 43 };
enum : uint32_t { kModelFlag = 0x1000000 };  // the model object's flag the large looks set
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr float kStrikeTurn = 0.09817477f;  // pi / 32 a frame
enum : int { kStrikeJoint = 10, kStrikeVibration = 7 };
constexpr EmAttackParam kStrike{300.0f, 8, 9999, 0, 0, 10};

enum Chains : uint8_t { kChainsSmall, kChainsLarge, kChainsPlain };

// A look: its body blocks, further meshes, chains, body size and motions.
struct Look {
  // Package slots; a mesh entry of kNoMesh is skipped at the set-up, and the further meshes use
  // the same texture slot as the body.
  uint32_t model, texture, meshes[3];
  Chains chains;
  float radius, push, height;
  uint32_t rest, face, strike, strikeKeys;
  // The small look's strike plays once, with a key table; the other rows repeat their rest motion
  // here, looping and without keys.
  uint16_t strikeFlags;
  uint32_t blend;  // of the flinch and the death
  bool modelFlag;
};
const Look kSmall{8, 10, {9, kNoMesh, kNoMesh}, kChainsSmall, 300, 250, 1000, 19, 18, 20, 21, kPlay1, 3, false};
const Look kLarge2{11, 13, {12, kNoMesh, kNoMesh}, kChainsLarge, 800, 700, 3000, 22, 23, 22, EM_NO_KEYS, kPlay5, 0, true};
// Differs from kLarge2 in the texture slot alone.
const Look kLarge3{11, 14, {12, kNoMesh, kNoMesh}, kChainsLarge, 800, 700, 3000, 22, 23, 22, EM_NO_KEYS, kPlay5, 0, true};
const Look kPlain{3, 7, {4, 5, 6}, kChainsPlain, 800, 700, 3000, 16, 17, 16, EM_NO_KEYS, kPlay5, 3, false};

const Look& LookOf(const Em34* u) {
  switch (u->variant) {
    case 1: return kSmall;
    case 2: return kLarge2;
    case 3: return kLarge3;
    default: return kPlain;
  }
}

// Read afresh at each call, so the strike opens up as soon as damage takes the hit points below
// the limit.
bool Strikes(const Em34* u) { return u->variant == 1 && u->hp < EM34_STRIKE_HP; }

// The strike's test of the joint's sweep since the last frame, once a strike.
bool StrikeCheck(Em34* u, int joint) {
  if (u->strikeDone) return false;
  const ModelPart* part = ModelGetJoint(u, joint);
  if (!part) return false;
  // The result is a mask: bit 0 for the player, bit 1 for the partner. Both can be set by one
  // sweep, so each gets its own effect.
  const int hit = EmAttackPlayer(&kStrike, &part->jointWorld, &part->jointPrev, 0);
  if (!hit) return false;
  if (hit & 1) PlSpawnHitEffectToward(&part->jointWorld, 1, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_NUMBER);
  if (hit & 2) PartnerSpawnHitEffect(&part->jointWorld, 1, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_NUMBER);
  // Set after a hit only; a sweep that misses leaves the following frames free to try again.
  u->strikeDone = 1;
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeVibrate(kStrikeVibration);
  return true;
}

void Rest(Em34* u) { EmRootedRest(u, LookOf(u).rest); }

void Face(Em34* u) {
  // Called before the choice because it also runs the facing itself. A creature able to strike
  // ignores its result and goes on facing until the player is in range.
  const bool near = EmRootedFace(u, LookOf(u).face);
  if (Strikes(u)) {
    if (EmWithin(u->playerDist2, EM34_STRIKE_RANGE)) EmSetMoveState(u, EM34_STRIKE);
  } else if (near) {
    EmSetMoveState(u, EM34_REST);
  }
}

void Strike(Em34* u) {
  const Look& look = LookOf(u);
  u->typeFlags |= EM30_LOOK;
  if (EmEnterStep(u)) {
    EmTypePlay(u, look.strike, look.strikeKeys, 10, look.strikeFlags);
    // Rearms StrikeCheck for this strike; without it a strike that had hit would be the last to do
    // so.
    u->strikeDone = 0;
  }
  // At pi / 32 a frame a quarter turn takes 16 frames.
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->faceTarget, u->rotation.y, kStrikeTurn));
  // The end of the motion is handled before its events, so the frame that completes the cycle
  // makes no hit test.
  if (EmCycled(EmTypeStep(u))) return EmSetMoveState(u, EM34_REST);
  if (EmTypeEvents(u) & 0x1) StrikeCheck(u, kStrikeJoint);
}

void Flinch(Em34* u) { EmRootedFlinch(u, LookOf(u).rest, LookOf(u).blend); }
void Die(Em34* u) { EmRootedDie(u, LookOf(u).rest, LookOf(u).blend); }

void RunMove(Em34* u) {
  // Indexed by the move state, so the order must follow the EM34 state values, with Strike at 2.
  static void (*const kMove[EM34_MOVE_STATES])(Em34*) = {Rest, Face, Strike};
  EmDispatch(u, kMove);
}
void RunDamage(Em34* u) {
  static void (*const kDamage[])(Em34*) = {Flinch};
  EmDispatchDamage(u, kDamage);
}
void RunDie(Em34* u) {
  static void (*const kDie[])(Em34*) = {Die};
  EmDispatchDamage(u, kDie);
}

// Must agree with StepChains: a chain set up by one preset is moved by the matching call there.
void InitChains(Em34* u, Chains chains) {
  switch (chains) {
    case kChainsSmall: ChainPresetInit8(u, &u->chainA), ChainPresetInit39(u, &u->chainB); break;
    case kChainsLarge: ChainPresetInit60(u, &u->chainA, false), ChainPresetInit46(u, &u->chainB, false); break;
    default: ChainPresetInit91(u, &u->chainA), ChainPresetInit2(u, &u->chainB); break;
  }
}

void StepChains(Em34* u, Chains chains) {
  switch (chains) {
    case kChainsSmall: ChainUpdateB(u, &u->chainA), ChainUpdateB(u, &u->chainB); break;
    case kChainsLarge: ChainPresetMove60(u, &u->chainA), ChainPresetMove46(u, &u->chainB); break;
    default: ChainPresetMove2(u, &u->chainB), ChainPresetMove91(u, &u->chainA); break;
  }
}

void Init(Em34* u) {
  const Look& look = LookOf(u);
  // Without a body nothing below is set up, neither chains, collision nor motion.
  if (!EmTypeSetBody(u, look.model, look.texture, nullptr)) return;
  for (uint32_t mesh : look.meshes)
    if (mesh != kNoMesh) EmRootedAddMesh(u, mesh, look.texture);
  if (look.modelFlag) u->flags |= kModelFlag;
  InitChains(u, look.chains);
  EmRootedBody(u, look.radius, look.push, look.height);
  EmTypeRegisterEffects(u, kEffects, kBank);
  u->typeFlags = 0;
  u->lookYaw = 0.0f;
  EmSetMoveState(u, EM34_REST);
  EmTypePlay(u, look.rest, EM_NO_KEYS, 0, kPlay5);
  EmTypeStep(u);
  // The first move runs in the set-up frame, after the rest motion has been stepped once.
  RunMove(u);
}

}  // namespace

EmRootedDamage Em34HitDamage(uint8_t kind, float playerDist2) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 9: case 10: case 11: case 12: case 16: case 17: case 20: case 21:
      return {10, true};
    case 7: case 8: case 33:
      // The near limit itself counts as near: kinds 7, 8 and 33 give 10 up to and including it and
      // 50 beyond.
      return playerDist2 <= EM30_NEAR_SHOT2 ? EmRootedDamage{10, false} : EmRootedDamage{50, true};
    default: return {50, false};
  }
}

void Em34::Move() {
  EmRootedBeginStep(this, Em34HitDamage);
  static void (*const kRoutines[])(Em34*) = {Init, RunMove, RunDamage, RunDie};
  // A false return ends the frame here, before the shared end step and the chains.
  if (!EmRunRoutine(this, kRoutines)) return;
  EmRootedEndStep(this);
  StepChains(this, LookOf(this).chains);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em34, EM34_MODULE_FILE);
