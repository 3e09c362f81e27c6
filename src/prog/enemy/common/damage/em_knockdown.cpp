/*
 * Runs the states that put a struck enemy on the ground, one frame per call. routine[2] holds the
 * step: step 0 picks motion and facing and calls EmReactStart, which moves the step to 1, and
 * later steps advance the motion and act on its key events. The states that can drop through the
 * air switch on the step and count airborne frames, which the landing turns into damage; the
 * others run setup and their first motion step in one call. Each state ends in the lying move or
 * in death according to hp. Counters sit in state words on the enemy, whose meaning changes from
 * state to state.
 */
#include "prog/enemy/common/damage/em_knockdown.h"

#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

namespace {

enum : uint32_t { kStatusRailing = 46, kStateAirborne = 3 };
enum : uint32_t { kPlaceRailing = 0x400 };
enum : int { kRankHit = 9, kLandingSound = 119, kCategoryPlayer = 1 };
enum : uint16_t { kRoomDeepWater = 0x222 };
constexpr float kDeepWaterHeight = -9900.0f;
constexpr float kGravity = 20.0f, kPull = 50.0f;

EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Bit() { return MathRand() & 1u; }
uint32_t Byte() { return MathRand() & 0xFFu; }
// A nonzero routine[3] plays plain and zero plays mirrored. The knock-down draws it once in step
// 0, so its fall and landing motions keep the side of its first motion.
uint32_t ArgMirror(const EmCommon* u) { return u->routine[3] ? EM_PLAY_ONCE : EM_PLAY_MIRROR; }
// The fall's ledge-passed byte (the fifth state word) and the frames spent falling (the third).
int32_t& LedgePassed(EmCommon* u) { return u->stateWord5; }
int32_t& FallFrames(EmCommon* u) { return u->stateCounter2; }
// Common tail of every state here. A new early return would have to call it too, or the hand pose
// stays as the frame found it.
void Finish(EmCommon* u) { EmSetHandPose(u, EM_HAND_OPEN); }

// Sets the hit timer, and the exposure count while it applies, back to 2 on each call. Once the
// ledge byte is set the body is no longer marked exposed, but the hit timer is still renewed.
void NoHit(EmCommon* u) {
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (LedgePassed(u)) return;
  u->body.flags |= EM_BODY_EXPOSED;
  u->exposeFrames = 2;
}
void Airborne(EmCommon* u, uint32_t bits) {
  u->aiFlags |= bits;
  EmFlagSet(u, kStateAirborne);
}
void Noise(EmCommon* u, float height) {
  AlertEventAdd(&g_AlertEventPool, 3, 2, u->position, 1500.0f, height);
}
void Sound(EmCommon* u, int category, int number, const Vec4& at) { EmSoundRequest(u, category, number, at); }
// The floor under the enemy probed from its previous height.
float Floor(const EmCommon* u) { return EmFloorUnder(Vec4{u->position.x, u->prevPosition.y, u->position.z, 1.0f}); }
// The fall meets its floor, or the body has fallen below the world's limit with none under it.
bool Landed(EmCommon* u) {
  // Probing from the previous height finds a floor the body crossed during this frame's move.
  // Falling from 100 to -40 over a floor at 0, the body is put back at 0. kHitNoFloor is a marker
  // and not a height, so it is tested before any comparison.
  const float floor = Floor(u);
  if (floor != kHitNoFloor && floor >= u->position.y) {
    u->position.y = floor;
    return true;
  }
  return u->position.y < EM_FALL_FLOOR_LIMIT;
}
void KillBelowLimit(EmCommon* u) {
  if (u->position.y < EM_FALL_FLOOR_LIMIT) u->hp = 0;
}
void LandingEffect(EmCommon* u) {
  Sound(u, EM_SOUND_CATEGORY, kLandingSound, u->position);
  const Vec4 turn{0.0f, u->rotation.y, 0.0f, 0.0f};
  const int number = EmEffectPortGet().EffWeatherExposed(&u->position) ? 49 : 23;
  EmEffectSpawn(u, -1, &u->position, &turn, EM_EFFECT_BANK_ENEMY, number, 0, u->effectGroups[0], u);
}
// The landing of the shared fall: the sound and effect within the frame limit, beyond it a kill; the
// fall damage (none for variant 6 unless `always`); a kill below the limit.
void Land(EmCommon* u, int32_t limit, bool always) {
  u->fallVelocity[1] = 0.0f;
  if (FallFrames(u) <= limit)
    LandingEffect(u);
  else
    u->hp = 0;
  if (always || u->variant != 6) EmApplyDamageEx(u, FallFrames(u) * EM_FALL_DAMAGE_PER_FRAME, 0, 0);
  KillBelowLimit(u);
}
// The ends of the ground states: argument 0; alive lying, dead to the corpse (argument dieArg).
void GroundEnd(EmCommon* u, uint8_t dieArg) {
  u->routine[3] = 0;
  EmReactEnd(u, dieArg);
}
void FacePoint(EmCommon* u, const Vec4& p, bool away) {
  u->rotation.y = MathWrapAngle(MathYawTo(&u->position, &p) + (away ? kMathPi : 0.0f));
}
// The player placed in front of the enemy at the point of its frame, facing it.
void PlacePlayer(EmCommon* u, float x, float z) {
  ModelObject* p = g_PlayerUnit;
  if (!p) return;
  FacePoint(u, p->position, false);
  u->CalcMatrix();
  p->rotation.y = MathWrapAngle(u->rotation.y + kMathPi);
  p->position = EmFramePoint(u, x, 0.0f, z);
}
void Variant6Reset(EmCommon* u) {
  if (u->variant != 6) return;
  EmSetLanternModel(u, 0);
  EmShowVariant6Extra(u, 0);
}
// The key events of the lying states: 0x80 the lying flags, 0x1 the ground effect.
void GroundKeys(EmCommon* u, bool ground) {
  const uint8_t keys = EmReactKeys(u);
  if (keys & EM_KEY_LYING) EmLyingFlags(u);
  if (ground && (keys & EM_KEY_GROUND)) EmGroundEffect(u);
}
// The last step of a fall: lying until the motion ends, then the state's end.
void LyingOut(EmCommon* u) {
  EmLyingFlags(u);
  const bool ended = EmReactStep(u);
  GroundKeys(u, true);
  if (ended) EmReactEnd(u);
}
// Motion 90 goes with three key tables in these states: 93 here for the fall, 92 for the landing
// and 91 for the fall on level ground. EM_AI_LYING_ALT must match the motion chosen in step 0,
// because it selects the fall and landing motions.
void StartFall(EmCommon* u) {
  if (u->aiFlags & EM_AI_LYING_ALT)
    EmReactPlay(u, 90, 93, 3, ArgMirror(u));
  else
    EmReactPlay(u, 82, 0, 3, ArgMirror(u));
  u->routine[2] = 3;
}
// The ledge check of sub-state 4: a floor more than 300 below the enemy, 100 ahead or at (50, 0, -50).
bool OverLedge(EmCommon* u) {
  const float limit = u->position.y - EM_LEDGE_DROP;
  for (const Vec4& p : {u->position, EmFramePoint(u, 0.0f, 0.0f, 100.0f), EmFramePoint(u, 50.0f, 0.0f, -50.0f)}) {
    const float floor = EmFloorUnder(Vec4{p.x, u->position.y, p.z, 1.0f});
    if (floor == kHitNoFloor || floor < limit) return true;
  }
  return false;
}
// The fall frame of sub-states 4: gravity, the velocity in the enemy's frame; true on landing.
bool FallStep(EmCommon* u) {
  NoHit(u);
  ++FallFrames(u);
  if (EmReactKeys(u) & EM_KEY_LANDS) u->aiFlags |= EM_AI_BG_MASKED;
  u->fallVelocity[1] -= kGravity;
  const Vec4 d = EmYawFramePoint(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, u->rotation.y, u->fallVelocity[0], u->fallVelocity[1],
                                 u->fallVelocity[2]);
  u->position.x += d.x, u->position.y += d.y, u->position.z += d.z;
  EmWaterCheck(u);
  return Landed(u);
}

// The hanging cabin the enemy rides lets it go: the cabin's places, then the enemy's link.
void LeaveCabin(EmCommon* u) {
  // The cabin has to be told while the link still names it. Clearing the link afterwards makes
  // later calls skip the detach, which lets the railing state call this from several steps.
  if (ModelObject* cabin = u->cabinObject.Get()) EmObjectPortGet().ObjCabinDetachUnit(cabin, u);
  u->cabinObject.Clear();
}

// A burnt body's props darkened, each while live: the carried one, the joined one and the five beside it.
void DarkenProps(EmCommon* u) {
  EmObjectPort& port = EmObjectPortGet();
  if (ModelObject* prop = u->carriedProp.object.Get()) port.ObjEnemyPropDarken(prop);
  if (ModelObject* prop = u->bodyLink.object.Get()) port.ObjEnemyPropDarken(prop);
  for (const UnitRef<ModelObject>& ref : u->bodyLinkProps)
    if (ModelObject* prop = ref.Get()) port.ObjEnemyPropDarken(prop);
}

}  // namespace

// Step 1 plays the knock-down on the floor and either ends the state or finds a ledge and goes to
// step 3, the fall. Landing sets step 5, which the default case handles by holding the lying pose
// until the motion ends.
void EmDamageKnockDown(EnemyBase* base) {
  EmCommon* u = Common(base);
  switch (u->routine[2]) {
    case 0: {
      EmReactStart(u);
      EmDropKit(u);
      EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
      Variant6Reset(u);
      EmSplashStep(u, 1);
      u->routine[3] = Bit() ? 1 : 0;
      u->stateFloat[0] = 1.0f;
      u->stateWord = LedgePassed(u) = FallFrames(u) = 0;
      const Vec4 hitAt = u->hitRecord.position;
      const bool front = EmHitFromFront(u, hitAt);
      uint32_t m = 0;
      // The byte is drawn before hp is looked at, so living and dead enemies both use up a random
      // number. Remainders 7 to 9 come from 75 of the 256 bytes, so about 29% of the dead take the
      // same motions as the living.
      if (Byte() % 10 > 6 || u->hp > 0) {
        if (!front) {
          if (Bit()) m = 74, u->aiFlags |= EM_AI_LYING_ALT;
          else m = 76, u->aiFlags &= ~EM_AI_LYING_ALT;
          // Struck from behind, the enemy turns its back to the hit and would fall forward at
          // +100; struck from the front, it faces the hit and would fall backward at -100. Both
          // carry it away from the blow. The velocity is stored now and used if step 3 is reached.
          FacePoint(u, hitAt, true);
          u->fallVelocity[0] = 0.0f, u->fallVelocity[1] = -100.0f, u->fallVelocity[2] = 100.0f;
        } else {
          if (Bit() || EmHeadless(u)) m = 66, u->aiFlags &= ~EM_AI_LYING_ALT;
          else m = 62, u->aiFlags |= EM_AI_LYING_ALT;
          FacePoint(u, hitAt, false);
          u->fallVelocity[0] = 0.0f, u->fallVelocity[1] = -100.0f, u->fallVelocity[2] = -100.0f;
        }
      } else {
        // Struck from behind, a dead enemy takes motion 58 without a draw. From the front,
        // remainders 0 to 6 choose it, 181 of 256 bytes or about 71%, and the rest take motion 64.
        if (!front || Byte() % 10 < 7) {
          m = 58;
          u->aiFlags |= EM_AI_LYING_ALT;
          if (u->routine[3] == 1) u->stateFloat[0] = 2.0f;
        } else {
          m = 64;
          u->aiFlags &= ~EM_AI_LYING_ALT;
        }
        // Here the enemy faces the hit even when struck from behind, so the backward speed of -100
        // again leads away from it. With -200 downward, the first frame of a fall drops 220.
        FacePoint(u, hitAt, false);
        u->fallVelocity[0] = 0.0f, u->fallVelocity[1] = -200.0f, u->fallVelocity[2] = -100.0f;
      }
      EmReactPlay(u, m, m + 1, 3, ArgMirror(u));
      break;
    }
    case 1: {
      NoHit(u);
      const uint8_t keys = EmReactKeys(u);
      if (keys & EM_KEY_LANDS) Airborne(u, EM_AI_BG_MASKED);
      if (keys & EM_KEY_SECOND) EmSplashStep(u, 1);
      EmWaterCheck(u);
      // While the background is masked and the ledge has not been passed, the body is drawn down
      // onto a floor less than 50 below. At y 100 a floor at 60 pulls it down, and a floor at 40
      // leaves it where it is.
      if ((u->aiFlags & EM_AI_BG_MASKED) && !LedgePassed(u)) {
        const float floor = Floor(u);
        if (floor != kHitNoFloor && floor < u->position.y && u->position.y - floor < kPull) u->position.y = floor;
      }
      if (LedgePassed(u)) u->aiFlags &= ~EM_AI_BG_MASKED;
      // The ledge key opens the check. If there is no drop on that frame the byte is set and the
      // check repeats every frame until the motion ends, so a body that slides to an edge later
      // still falls.
      if ((keys & EM_KEY_LEDGE) || LedgePassed(u)) {
        if (OverLedge(u)) {
          StartFall(u);
          break;
        }
        if (keys & EM_KEY_LEDGE) {
          u->aiFlags &= ~EM_AI_BG_MASKED;
          LedgePassed(u) = 1;
        }
      }
      const bool ended = EmReactStep(u);
      GroundKeys(u, true);
      if (ended) {
        // This comes before EmReactEnd because that call reads hp to choose between the lying move
        // and death.
        KillBelowLimit(u);
        EmReactEnd(u);
      }
      break;
    }
    case 3:
      // FallStep has already put the body on the floor. The old motion gets one last step before
      // the landing motion replaces it, and Land then settles damage from the frames counted
      // during the fall.
      if (FallStep(u)) {
        EmReactStep(u);
        u->aiFlags &= ~EM_AI_BG_MASKED;
        if (u->aiFlags & EM_AI_LYING_ALT)
          EmReactPlay(u, 90, 92, 3, ArgMirror(u));
        else
          EmReactPlay(u, 83, 0, 3, ArgMirror(u));
        Land(u, EM_FALL_FRAMES_LIMIT, false);
        u->routine[2] = 5;
      } else {
        EmReactStep(u);
      }
      break;
    default:
      EmLyingFlags(u);
      if (EmReactStep(u)) EmReactEnd(u);
      break;
  }
  if (EmReactKeys(u) & EM_KEY_LANDS) Noise(u, 800.0f);
  Finish(u);
}

// The fall on level ground: it probes for no ledge and deals no damage itself, so hp as it stands
// when the motion ends decides between lying and death. Step 0 runs on into the shared part, so
// the motion takes its first step in the same call.
void EmDamageFallBack(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    const uint32_t mirror = EmRandomMirror();
    u->routine[3] = mirror == EM_PLAY_ONCE ? 1 : 0;
    EmReactPlay(u, 90, 91, 3, mirror);
    u->aiFlags |= EM_AI_LYING_ALT;
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmDropKit(u);
    EmSplashStep(u, 1);
  }
  EmHitSetTimer(&u->hitRecord, 0, 2);
  const bool ended = EmReactStep(u);
  GroundKeys(u, true);
  if (ended) EmReactEnd(u);
  if (EmReactKeys(u) & EM_KEY_LANDS) Noise(u, 800.0f);
  Finish(u);
}

void EmDamageFallClimb(EnemyBase* base) {
  EmCommon* u = Common(base);
  switch (u->routine[2]) {
    case 0: {
      EmReactStart(u);
      Vec4 hit, normal;
      // Both lines start 1000 below and 1500 behind the enemy and run 2000 to either side, to
      // learn which side is blocked by the world.
      const Vec4 from = EmFramePoint(u, 0.0f, -1000.0f, -1500.0f);
      const Vec4 right = EmFramePoint(u, 2000.0f, -1000.0f, -1500.0f), left = EmFramePoint(u, -2000.0f, -1000.0f, -1500.0f);
      const bool first = HitCheckLine(&HitSysSat, &from, &right, &hit, &normal, 0, 0) != 0;
      const bool second = HitCheckLine(&HitSysSat, &from, &left, &hit, &normal, 0, 0) != 0;
      u->routine[3] = Bit() ? 1 : 0;
      // A hit on the negative x side forces the mirrored motion, even when both sides are hit. A
      // hit on the positive x side alone forces the plain one, and with neither the random bit
      // decides.
      const bool mirrored = second || (!first && u->routine[3] == 0);
      EmReactPlay(u, 203, 204, 3, mirrored ? EM_PLAY_MIRROR : EM_PLAY_ONCE);
      u->aiFlags |= EM_AI_LYING_ALT;
      EmVoiceHurtOrDie(u, EM_VOICE_FLY, EM_VOICE_FLY);
      EmDropKit(u);
      u->stateTimer = 0;
      EmSplashStep(u, 1);
      GameRankEvent(kRankHit);
      u->stateWord5 = 0;  // the motion-done byte
      break;
    }
    case 1: {
      EmHitSetTimer(&u->hitRecord, 0, 2);
      Airborne(u, EM_AI_BG_MASKED);
      // The end of the motion is latched, because from then on the body has to be moved by hand,
      // 1000 down each frame, until Landed finds a floor or the lower limit.
      if (EmReactStep(u)) u->stateWord5 = 1;
      if (u->stateWord5 || (EmReactKeys(u) & EM_KEY_LEDGE)) {
        if (u->stateWord5) u->position.y -= 1000.0f;
        // Counts the frames that carry the ledge key and those after the motion's end, and becomes
        // the damage below: 12 frames cost 600. No frame count kills outright here, unlike in
        // Land.
        ++u->stateTimer;
        if (Landed(u)) {
          EmReactPlay(u, 90, 92, 3, ArgMirror(u));
          if (u->variant != 6) EmApplyDamageEx(u, u->stateTimer * EM_FALL_DAMAGE_PER_FRAME, 0, 0);
          KillBelowLimit(u);
          LandingEffect(u);
          u->routine[2] = 2;
        }
      }
      break;
    }
    default:
      LyingOut(u);
      break;
  }
  Finish(u);
}

// Step 1 plays the tumble while turning toward chosenYaw, step 3 is the free fall, step 4 settles
// the landing in a single call and step 5 lies until the motion ends. A floor met during step 1
// leads straight to step 4.
void EmDamageOverRailing(EnemyBase* base) {
  EmCommon* u = Common(base);
  // stateFloat[1] the turn left toward the railing, stateWord4 the cabin-release delay.
  switch (u->routine[2]) {
    case 0:
      EmReactStart(u);
      // routine[3] arrives as an argument that picks between two motions. It must be read before
      // the next line replaces it with the random side that the landing motion uses.
      EmReactPlay(u, u->routine[3] ? 96 : 94, u->routine[3] ? 97 : 95, 3, EM_PLAY_ONCE);
      u->routine[3] = Bit() ? 1 : 0;
      u->aiFlags &= ~EM_AI_LYING_ALT;
      EmVoiceHurtOrDie(u, EM_VOICE_FLY, EM_VOICE_FLY);
      EmDropKit(u);
      u->placeFlags &= ~kPlaceRailing;
      u->stateTimer = 0;
      u->stateCounter = 15;
      u->stateWord = 0;
      EmSplashStep(u, 1);
      u->stateFloat[1] = MathWrapAngle(u->chosenYaw - u->rotation.y);
      u->stateWord4 = 20;
      break;
    case 1: {
      EmHitSetTimer(&u->hitRecord, 0, 2);
      u->placeFlags &= ~kPlaceRailing;
      // A tenth of the remaining turn is made each frame, so it slows as it closes: from 1.0 it
      // turns 0.1, then 0.09, and after ten frames about 0.35 is still left.
      const float t = u->stateFloat[1] * 0.1f;
      u->rotation.y = MathWrapAngle(u->rotation.y + t);
      u->stateFloat[1] -= t;
      // Each countdown fires once: the status flag on the 15th frame of this step and the cabin
      // release on the 20th. The test for more than 0 keeps a finished counter from going
      // negative.
      if (u->stateCounter > 0 && --u->stateCounter == 0) StatFlagSet(kStatusRailing);
      if (u->stateWord4 > 0 && --u->stateWord4 == 0) LeaveCabin(u);
      Airborne(u, EM_AI_BG_MASKED | EM_AI_NO_BACKGROUND);
      const bool ended = EmReactStep(u);
      if (EmReactKeys(u) & EM_KEY_LEDGE) {
        ++u->stateTimer;
        EmWaterCheck(u);
      }
      const float floor = Floor(u);
      if (floor != kHitNoFloor && floor >= u->position.y) {
        u->routine[2] = 4;
      } else if (ended) {
        LeaveCabin(u);
        u->fallVelocity[0] = 0.0f, u->fallVelocity[1] = -300.0f, u->fallVelocity[2] = 0.0f;
        u->routine[2] = 3;
      }
      break;
    }
    case 3:
      ++u->stateTimer;
      EmHitSetTimer(&u->hitRecord, 0, 2);
      Airborne(u, EM_AI_BG_MASKED | EM_AI_NO_BACKGROUND);
      // This velocity is used in world axes without the yaw, and with x and z at 0 the body drops
      // straight down. The move comes before gravity here, so the first frame falls 300 and the
      // second 320.
      u->position.x += u->fallVelocity[0], u->position.y += u->fallVelocity[1], u->position.z += u->fallVelocity[2];
      u->fallVelocity[1] -= kGravity;
      EmWaterCheck(u);
      // stateWord lets the effect spawn once per fall. It is placed at the fixed height and not at
      // the body, which may already be well below it after a fast frame.
      if (EmRoom() == kRoomDeepWater && !u->stateWord && u->position.y <= kDeepWaterHeight) {
        const Vec4 at{u->position.x, kDeepWaterHeight, u->position.z, 1.0f};
        EmEffectSpawn(u, -1, &at, nullptr, 1, 6, 0, u->effectGroups[0], u);
        u->stateWord = 1;
      }
      EmReactStep(u);
      if (Landed(u)) u->routine[2] = 4;
      break;
    case 4:
      u->fallVelocity[1] = 0.0f;
      EmReactPlay(u, 98, 99, 3, ArgMirror(u));
      EmReactStep(u);
      // stateTimer holds the ledge-key frames of step 1 plus the free-fall frames: 10 and 20 make
      // 30 and cost 1500. Variant 6 is not spared here, as it is in Land.
      EmApplyDamageEx(u, u->stateTimer * EM_FALL_DAMAGE_PER_FRAME, 0, 0);
      KillBelowLimit(u);
      LeaveCabin(u);
      // 60 frames still count as a landing, with the effect on dry ground or a water check when
      // joint 0 is in water. From 61 on hp is set to 0, which the lying step turns into death at
      // its end.
      if (u->stateTimer <= EM_FALL_FRAMES_LIMIT) {
        if (!EmInWaterAtJoint(u, 0))
          LandingEffect(u);
        else
          EmWaterCheck(u);
      } else {
        u->hp = 0;
      }
      u->routine[2] = 5;
      break;
    default:
      LyingOut(u);
      break;
  }
  Finish(u);
}

// Falls in place with no ledge check. The side of the hit chooses both the motion and the lying
// pose, and the current mirror is carried over so that the long blend of 15 does not swap sides.
void EmDamageStagger(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    const bool front = EmHitFromFront(u, u->hitRecord.position);
    if (front)
      u->aiFlags |= EM_AI_LYING_ALT;
    else
      u->aiFlags &= ~EM_AI_LYING_ALT;
    EmReactPlay(u, front ? 60 : 72, front ? 61 : 73, 15, (u->motion.playFlags & MOT_PLAY_MIRRORED) | EM_PLAY_ONCE);
    u->routine[3] = Bit() ? 1 : 0;
    if (u->hp <= 0) EmDropKit(u);
    if (!EmHeadless(u)) EmVoiceSay(u, EM_VOICE_FALL);
    EmSplashStep(u, 0);
    GameRankEvent(kRankHit);
    u->stateWord4 = 10;
  }
  const bool ended = EmReactStep(u);
  GroundKeys(u, false);
  if (ended) GroundEnd(u, 0);
  Finish(u);
}

// Works like the stagger, but the side of the hit plays no part: the mirror is drawn at random and
// the lying pose is fixed. GroundKeys also gets true here, so ground events spawn the effect.
void EmDamageCollapse(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    Variant6Reset(u);
    const uint32_t mirror = EmRandomMirror();
    u->routine[3] = mirror == EM_PLAY_ONCE ? 1 : 0;
    EmReactPlay(u, 104, 105, 15, mirror);
    u->aiFlags &= ~EM_AI_LYING_ALT;
    if (u->hp <= 0) EmDropKit(u);
    if (!EmHeadless(u)) EmVoiceSay(u, EM_VOICE_FALL);
    EmSplashStep(u, 0);
    u->stateWord4 = 10;
  }
  const bool ended = EmReactStep(u);
  GroundKeys(u, true);
  if (ended) GroundEnd(u, 0);
  Finish(u);
}

// Setup takes 500 at once and the countdown takes 10 on each of 50 frames, the setup frame
// included, so a full burn asks for 1000 in all. Death does not cut the state short; the motion
// still runs to its end.
void EmDamageBurning(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    Variant6Reset(u);
    EmReactPlay(u, 100, 101, 3, EmPlacementMirror(u, EM_PLAY_ONCE), static_cast<int>(Byte() % 5));
    EmApplyDamage(u, 500, 0);
    // EmReactStart leaves routine[3] alone, so this still reads the value the state was entered
    // with. The old effect in group 2 is killed before the new one takes the same group.
    if (u->routine[3] == 0) {
      EmEffectPortGet().EffKill(0, u->effectGroups[2], u);
      EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 36, 0, u->effectGroups[2], u);
    }
    EmSoundStop(u->lungeSoundHandle);
    Sound(u, EM_SOUND_CATEGORY, 142, u->position);
    Sound(u, EM_SOUND_CATEGORY, 144, u->position);
    EmVoiceSay(u, EM_VOICE_HURT);
    EmSplashStep(u, 0);
    u->stateTimer = 50;
    u->aiFlags &= ~EM_AI_LYING_ALT;
  }
  const bool ended = EmReactStep(u);
  if (EmReactKeys(u) & EM_KEY_LYING)
    EmLyingFlags(u);
  else
    u->aiFlags &= ~EM_AI_IN_DAMAGE;
  if (u->stateTimer > 0) {
    --u->stateTimer;
    EmApplyDamageEx(u, 10, 0, 0);
  }
  if (u->hp <= 0) {
    for (ModelData* node = u->dataList; node; node = node->nextNode) {
      // Each dead frame takes 32 off the first channel and copies it to the other two, which turns
      // the body grey as it darkens. 128 goes to 96, 64 and 32 and stops there; 255 stops at 31.
      // The test keeps the byte from wrapping round.
      if (node->colour[0] > 32) node->colour[0] = static_cast<uint8_t>(node->colour[0] - 32);
      node->colour[1] = node->colour[2] = node->colour[0];
    }
    DarkenProps(u);
  }
  if (ended) EmReactEnd(u);
  Finish(u);
}

// The player is placed by fixed offsets and the motion starts with no blend, so both bodies line
// up from the first frame. Whether the enemy survives is settled at setup and shown later, when
// the ground key arrives.
void EmDamageThrown(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, 211, 212, 0, EM_PLAY_ONCE);
    u->routine[3] = 0;
    PlacePlayer(u, -2.01f, 628.03f);
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmDropKit(u);
    EmSplashStep(u, 1);
    u->stateWord = LedgePassed(u) = FallFrames(u) = 0;
    // Remainders 40 to 99 cost 300. The bytes 200 to 255 add just 16 of them, so that is 136 of
    // 256 or about 53%, and the kill takes the other 47%. The draw must come before the hp test
    // for the effect below.
    EmApplyDamage(u, Byte() % 100 > 39 ? 300 : EM_DAMAGE_KILL, 0);
    if (u->hp > 0) EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 132, 0, u->effectGroups[0], u);
    u->aiFlags |= EM_AI_LYING_ALT;
  }
  u->body.flags |= EM_BODY_EXPOSED;
  u->exposeFrames = 2;
  EmHitSetTimer(&u->hitRecord, 0, 2);
  const bool ended = EmReactStep(u);
  const uint8_t keys = EmReactKeys(u);
  if (keys & EM_KEY_LYING) EmLyingFlags(u);
  if (keys & EM_KEY_GROUND) {
    EmGroundEffect(u);
    if (u->hp > 0) {
      const Vec4 turn{0.0f, u->rotation.y, 0.0f, 0.0f};
      EmEffectSpawn(u, -1, &u->position, &turn, EM_EFFECT_BANK_ENEMY, 131, 0, u->effectGroups[0], u);
      Sound(u, EM_SOUND_CATEGORY, 176, u->position);
    } else {
      u->hp = 0;
      EmHeadDestroy(u, 3, true);
      Sound(u, kCategoryPlayer, 18, u->position);
    }
  }
  if (keys & EM_KEY_SECOND) EmSplashStep(u, 1);
  EmWaterCheck(u);
  if (ended) EmReactEnd(u);
  if (keys & EM_KEY_LANDS) Noise(u, 1200.0f);
  Finish(u);
}

// No velocity is added here, so the flight path is left to the motion. Step 1 watches for the
// floor, and landing starts motion 693 and step 2, which lies until that motion ends.
void EmDamageBlownAway(EnemyBase* base) {
  EmCommon* u = Common(base);
  switch (u->routine[2]) {
    case 0:
      EmReactStart(u);
      EmReactPlay(u, 692, 0, 3, EM_PLAY_ONCE, 2);
      if (g_PlayerUnit) u->rotation.y = MathWrapAngle(g_PlayerUnit->rotation.y + kMathPi);
      EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
      EmDropKit(u);
      EmSplashStep(u, 1);
      u->aiFlags |= EM_AI_LYING_ALT;
      u->stateTimer = 12;
      u->stateWord = LedgePassed(u) = FallFrames(u) = 0;
      break;
    case 1: {
      const bool ended = EmReactStep(u);
      bool landed = false;
      // If the motion runs out before any floor is met, the enemy is killed and treated as landed,
      // so the state cannot hang in the air.
      if (ended) {
        u->hp = 0;
        landed = true;
      } else {
        u->body.flags |= EM_BODY_EXPOSED;
        u->exposeFrames = 2;
        ++FallFrames(u);
        EmHitSetTimer(&u->hitRecord, 0, 2);
        Airborne(u, EM_AI_BG_MASKED);
        EmWaterCheck(u);
        // For the first 12 frames the body follows a floor less than 50 below and cannot land. It
        // starts out standing on the floor, where Landed would be true at once and end the flight.
        if (u->stateTimer > 0) {
          --u->stateTimer;
          const float floor = Floor(u);
          if (floor != kHitNoFloor && floor < u->position.y && u->position.y - floor < kPull) u->position.y = floor;
        } else {
          landed = Landed(u);
        }
        Noise(u, 800.0f);
      }
      if (landed) {
        EmReactPlay(u, 693, 0, 3, EM_PLAY_ONCE);
        Land(u, EM_FLIGHT_FRAMES_LIMIT, false);
        u->routine[2] = 2;
      }
      break;
    }
    default:
      EmLyingFlags(u);
      if (EmReactStep(u)) EmReactEnd(u);
      break;
  }
  Finish(u);
}

// A stagger with its own motion, in which a dead enemy also loses its head. No ledge is checked
// and no damage is dealt here.
void EmDamageStruck(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, 694, 695, 3, EM_PLAY_ONCE);
    u->aiFlags &= ~EM_AI_LYING_ALT;
    if (u->hp <= 0) {
      EmHeadBurstByStrike(u);
      EmDropKit(u);
    }
    // Tested after the strike above, so an enemy whose head has just burst does not cry out.
    if (!EmHeadless(u)) EmVoiceSay(u, EM_VOICE_FALL);
    EmDetachProp(u);
    EmSplashStep(u, 0);
    GameRankEvent(kRankHit);
    u->stateWord4 = 10;
  }
  const bool ended = EmReactStep(u);
  GroundKeys(u, false);
  if (ended) GroundEnd(u, 0);
  Finish(u);
}

// The hit timer is renewed ahead of the setup, so it covers the first frame too. The outcome is
// drawn at setup, while the head burst, the sounds and the voice wait for the ground key.
void EmDamageFinisher(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, 694, 695, 0, EM_PLAY_ONCE);
    u->routine[3] = 0;
    PlacePlayer(u, -28.49f, 1382.54f);
    EmDropKit(u);
    EmSplashStep(u, 1);
    u->stateWord = LedgePassed(u) = FallFrames(u) = 0;
    // The same split as for the throw, about 53% for the 1000 damage and 47% for the kill.
    EmApplyDamage(u, Byte() % 100 > 39 ? 1000 : EM_DAMAGE_KILL, 0);
    u->aiFlags |= EM_AI_LYING_ALT;
  }
  const bool ended = EmReactStep(u);
  const uint8_t keys = EmReactKeys(u);
  if (keys & EM_KEY_LYING) EmLyingFlags(u);
  if (keys & EM_KEY_GROUND) {
    if (u->hp <= 0) {
      EmHeadBurstByStrike(u);
      u->hp = 0;
    }
    const Vec4 at = g_PlayerUnit ? g_PlayerUnit->position : u->position;
    Sound(u, kCategoryPlayer, 58, at);
    Sound(u, kCategoryPlayer, 59, at);
    u->lastVoice = EM_VOICE_GRUNT;
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
  }
  if (keys & EM_KEY_SECOND) EmSplashStep(u, 1);
  if (ended) EmReactEnd(u);
  Finish(u);
}

// The enemy is dead from the first frame, with hp set to 0 directly, and the rest plays out the
// hold. Unlike the other kills here, the kit is dropped and the kill scored at the ground key and
// not at setup.
void EmDamageKillingGrab(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, 697, 698, 0, EM_PLAY_ONCE);
    EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 144, 0, u->effectGroups[0], u);
    EmCatchPlayer(u, 0.0f, 2, -75.21f, 0.0f, 1076.1f, PlRoutineSuplex);
    EmSplashStep(u, 1);
    u->hp = 0;
    u->aiFlags &= ~EM_AI_LYING_ALT;
    u->stateTimer = 30;
  }
  const uint8_t keys = EmReactKeys(u);
  if (keys & EM_KEY_LYING) {
    EmLyingFlags(u);
  } else {
    // Until the lying key the enemy takes the player's height, so the pair stays level on uneven
    // ground. The background stays masked meanwhile.
    if (g_PlayerUnit) u->position.y = g_PlayerUnit->position.y;
    u->aiFlags |= EM_AI_BG_MASKED;
  }
  if (keys & EM_KEY_SECOND) EmSplashStep(u, 1);
  bool ended;
  // For the first 30 frames the motion is advanced together with the linked player, and
  // EmReactEnded then checks for the end without advancing it again. After that the enemy steps
  // alone.
  if (u->stateTimer > 0) {
    --u->stateTimer;
    ended = (EmMoveWithLinked(u, 1.0f, 1.0f) & MOT_STATUS_AT_END) || EmReactEnded(u);
  } else {
    ended = EmReactStep(u);
  }
  if (ended) {
    // The height was borrowed from the player, so the body is set on its own floor before death
    // takes over. With no floor found it stays where it is.
    const float floor = Floor(u);
    if (floor != kHitNoFloor) u->position.y = floor;
    EmSetDying(u, 0, 1);
  } else if (EmReactKeys(u) & EM_KEY_GROUND) {
    Sound(u, kCategoryPlayer, 76, EmPartPosition(u, 4));
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmDropKit(u);
    EmScoreKill(u);
  }
  // Taken after all moves of the frame, so the link holds the final position.
  u->linkPos = u->position;
  if (EmReactKeys(u) & EM_KEY_LANDS) Noise(u, 1500.0f);
  Finish(u);
}
