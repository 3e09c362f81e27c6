// Type 0x35's holds of the player (hold, devour, crush), the routines it runs on him, the dodge prompts'
// callbacks, the snap to the arena's hold anchors, the pull-down off a ledge and the two event cameras.
#include <cmath>

#include "prog/em/em35.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kMirror1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
enum : int { kRankPrompt = 9, kRankMissed = 11, kPromptBucket = 11, kPlayerSounds = 1, kStepSounds = 5 };
// The two holds compare against this differently: Em35Hold frees the player on a count above 50,
// Em35Crush already on 50, so a count of exactly 50 is enough only in the crush.
enum : int { kMashFree = 50 };
// The slot range spans 17 slots, so every slot in it has its own bit in the 32-bit playerReported
// mask.
enum : uint32_t { kFirstPlayerSlot = 137, kLastPlayerSlot = 153, kLedgeAttribute = 0x100000, kCameraMask = 0x8000 };
enum : uint8_t { kOwnRoutine = 1, kOwnSub = 0, kOwnStep = 10 };

EnemyBase* Player() { return EmTypePlayer(); }
// Step 0 is the entry step of each player routine here. It starts the motion and then moves the
// step on, so the setup runs once.
uint8_t& Step(EnemyBase* p) { return p->routine[2]; }
int16_t& PlayerHp() { return g_SystemWork->game.playerHp; }

// The routine's frame runs on the creature's package; without the creature the player is handed back.
Em35* Begin(EnemyBase* p) { return EmTypeRoutineHolder<Em35>(p); }
// Each routine that gets a creature from Begin leaves through Finish, Release or HandBack, which
// itself ends in Finish. A new early return after Begin has to do the same.
void Finish(EnemyBase* p) { EmTypeRoutineEnd(p); }
void Release(EnemyBase* p) { EmTypeRoutineRelease(p); }
// Handed back to the player's own routine (1, 0, 10).
void HandBack(EnemyBase* p) {
  // The pull-down clears this bit for its whole motion, so it has to be set again before the
  // player's own routine takes over.
  p->body.flags |= HIT_BODY_ON;
  p->routine[0] = kOwnRoutine, p->routine[1] = kOwnSub, p->routine[2] = kOwnStep, p->routine[3] = 0;
  Finish(p);
}

// A motion of the creature's package (slots 137 to 153) on the player; an absent slot is one line,
// once a creature and slot, and counts as ended.
void PlayOn(Em35* u, EnemyBase* p, uint32_t slot, uint32_t blend, uint32_t flags = kPlay1) {
  // The range test also guards the shift below: slot 137 gives bit 0 and slot 153 bit 16. A slot
  // outside the range goes straight to EmTypePlayOn.
  if (slot >= kFirstPlayerSlot && slot <= kLastPlayerSlot && !EmPackSlot(u, slot)) {
    const uint32_t bit = 1u << (slot - kFirstPlayerSlot);
    if (!(u->playerReported & bit))
      EmTypeReport(u, slot, "(a motion of the player's held routines) is absent: it counts as ended");
    u->playerReported |= bit;
    u->otherMissing = 1;
    return;
  }
  EmTypePlayOn(u, p, slot, EM_NO_KEYS, blend, flags);
}

// The routine's motion step; at its end the player's control returns.
void StepToEnd(Em35* u, EnemyBase* p) {
  if (EmCycled(EmTypeStepOn(u, p))) EmPlayerPortGet().PlClearExtRoutine();
  Finish(p);
}

bool At(const EnemyBase* p, float f) { return EmTypeModelAt(p, f); }

// The player placed at (x, z) in the creature's frame, facing it.
void PlaceIn(Em35* u, EnemyBase* p, float x, float z) {
  // The y offset is 0, so the player is put at the creature's own height, whatever height he was
  // caught at.
  p->position = EmFramePoint(u, x, 0.0f, z);
  p->rotation = Vec4{0.0f, MathWrapAngle(u->rotation.y + kPi), 0.0f, 0.0f};
  // The bit stays off until something sets it again. Em35PlCrushed does so before motion 137,
  // HandBack for the routines that end through it.
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// The player's routines ask this each frame to notice that the creature has left the hold, for
// whatever reason, and let him go.
bool In(const Em35* u, uint8_t sub) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub; }

uint32_t PlSound(Em35* u, int category, int index, const Vec4* at) { return EmTypeSoundOf(u, category, index, at); }

void Hand(Em35* u, EmRoutine routine) { EmPlayerPortGet().PlSetExtRoutine(u, routine); }

}  // namespace

// ---- Placement, prompts and the pull-down -------------------------------------------------------------

void Em35SnapForHold(Em35* u) {
  // The anchors are absolute world points of this one room. In other rooms the hold is played
  // where the creature stands.
  if (g_SystemWork->game.currentRoom != EM35_ROOM) return;
  static const Vec4 kAnchors[3] = {
      {36500, -7950, -63186, 1}, {36500, -7950, -58162, 1}, {36500, -7950, -53152, 1}};
  int best = 0;
  float bestD = EmDist2(u->position, kAnchors[0]);
  for (int i = 1; i < 3; ++i) {
    const float d = EmDist2(u->position, kAnchors[i]);
    // With <= a tie goes to the later anchor.
    if (d <= bestD) best = i, bestD = d;
  }
  float z = kAnchors[best].z;
  constexpr float kOff = 4819.2f;
  // The end anchors fix the yaw, and the middle one keeps the half-turn the creature is nearer to.
  // Anchor 1 at z -58162 gives z -53342.8 with yaw pi, or -62981.2 with yaw 0. Yaw and offset sign
  // belong together: changing one alone would break the fit with the anchor.
  if (best == 0 || (best == 1 && std::fabs(u->rotation.y) >= kPi / 2.0f)) u->rotation.y = kPi, z += kOff;
  else u->rotation.y = 0.0f, z -= kOff;
  const Vec4 at{36500.0f, -7950.0f, z, 1.0f};
  ModelSetPos(u, &at);
}

// The creature itself is registered as the callback's target, which is why the dodge callbacks can
// cast their void pointer back to Em35.
void Em35Prompt(Em35* u, int caption, void (*callback)(void*, int32_t), int value, int kind) {
  ActionPromptAdd(g_ActionPrompts, caption, kPromptBucket, callback, u, value, kind, PROMPT_CALL, 0);
}

void Em35DodgeReach(void* target, int32_t) {
  auto* u = static_cast<Em35*>(target);
  // The prompt is answered some time after it was added, so the creature may have died or gone in
  // between. Then no routine is handed over and no rank event is raised.
  if (!u || !UnitIsLive(u)) return;
  u->promptTaken = 1;
  Hand(u, Em35PlDodgeReach);
  GameRankEvent(kRankPrompt);
}

// Unlike Em35DodgeReach this leaves promptTaken alone, so code that reads that field learns
// nothing of this dodge.
void Em35DodgeSmash(void* target, int32_t) {
  auto* u = static_cast<Em35*>(target);
  if (!u || !UnitIsLive(u)) return;
  Hand(u, Em35PlDodgeSmash);
  GameRankEvent(kRankPrompt);
}

// Returns 1 only when the player has been moved and given the pull-down routine. With 0 nothing
// has been changed, and the caller can go on with something else.
int Em35PullDown(Em35* u) {
  EnemyBase* p = Player();
  if (!p || p->position.y - u->position.y <= 2000.0f) return 0;
  // Both ends lie 500 above the player's position, so the line is level and runs from him to the
  // point over the creature. It can only meet an edge at his height, not the ground below.
  const Vec4 from{p->position.x, p->position.y + 500.0f, p->position.z, 1.0f};
  const Vec4 to{u->position.x, p->position.y + 500.0f, u->position.z, 1.0f};
  Vec4 hit{}, normal{};
  if (!HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, kLedgeAttribute)) return 0;
  // He is set 300 out from the hit along its normal and turned to face against it. A normal of (1,
  // 0, 0) gives x = hit.x + 300 and a yaw of -pi/2. His height is left as it was.
  p->position.x = hit.x + 300.0f * normal.x;
  p->position.z = hit.z + 300.0f * normal.z;
  p->rotation.y = std::atan2(-normal.x, -normal.z);
  Hand(u, Em35PlPulledDown);
  return 1;
}

// ---- The cameras ------------------------------------------------------------------------------------------

void Em35CamDodge(Em35* u) {
  // Called each frame of the smash dodge. Eye and look-at point are fixed offsets put through the
  // player's world matrix, so the view turns with him.
  EnemyBase* p = Player();
  if (!p) return;
  CamBlock& c = u->eventCamera;
  // Starting from a copy of the current camera keeps its values in the fields that are not set
  // below.
  c = g_SystemWork->camera;
  const Vec4 eyeAt{-376.0f, 575.0f, -1831.0f, 1.0f}, lookAt{-244.0f, 809.0f, 52.6f, 1.0f};
  MtxApplyPoint(&p->world, &eyeAt, &c.eye);
  MtxApplyPoint(&p->world, &lookAt, &c.target);
  c.eye.w = c.target.w = 1.0f;
  Vec4 hit{};
  // The line runs from the look-at point outwards, so the hit is measured from the side that must
  // stay visible.
  if (HitCheckLine(&HitSysSat, &c.target, &c.eye, &hit, nullptr, 0, kCameraMask)) {
    const Vec4 d{hit.x - c.target.x, hit.y - c.target.y, hit.z - c.target.z, 0.0f};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A hit at the look-at point or within the pull-in leaves the eye at the look-at point.
    const float keep = len > 250.0f ? (len - 250.0f) / len : 0.0f;
    // A hit 1000 from the look-at point gives keep 0.75 and puts the eye 750 out, 250 short of the
    // obstacle.
    c.eye = Vec4{c.target.x + d.x * keep, c.target.y + d.y * keep, c.target.z + d.z * keep, 1.0f};
  }
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  // Distance and view matrix depend on the final eye, so they come after the pull-in.
  c.distance = VecDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

// Each call blends from the system camera's present values, not from the last event camera: 0.1 of
// the way to a raised point in the player's frame and 0.3 of the way to his root joint. No line
// check is made here, unlike in Em35CamDodge.
void Em35CamThrown(Em35* u) {
  EnemyBase* p = Player();
  if (!p) return;
  CamBlock& c = u->eventCamera;
  const CamBlock room = g_SystemWork->camera;
  c = room;
  const Vec4 above{0.0f, 3000.0f, -3000.0f, 1.0f};
  Vec4 eye{};
  MtxApplyPoint(&p->world, &above, &eye);
  const ModelPart* root = ModelGetJoint(p, 0);
  const Vec4 look = root ? root->jointWorld : p->position;
  VecLerp(&room.eye, &eye, &c.eye, 0.1f);
  VecLerp(&room.target, &look, &c.target, 0.3f);
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.distance = VecDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

// ---- The creature's holding states -------------------------------------------------------------------------

void Em35Hold(Em35* u) {
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  // The motion is stepped before the switch, so step 1 reads the events of the frame just reached.
  // Step 0 is left out because its motion has not been started yet.
  const uint16_t s = u->routine[2] == 0 ? 0 : EmTypeStep(u);
  switch (u->routine[2]) {
    case 0:
      Em35SnapForHold(u);
      EmTypePlay(u, 53, 54, 5, kPlay1);
      pl.PlSetFaceAnim(1);
      Hand(u, Em35PlHeld);
      pl.PlPlayVoice(0);
      pl.PlMashReset();
      EmHitSetTimer(&u->hitRecord, 0, 0);
      Em35Effect(u, 31);
      if (p) Em35Effect(u, 34, p);
      u->routine[2] = 1;
      break;
    case 1: {
      const uint8_t ev = EmTypeEvents(u);
      // Presses are counted only on frames with this event, and each such frame also costs 10 HP.
      // The keep-one flag stops this drain from killing, which is left to the EV0 branch.
      if ((ev & EM35_EV1) && p) {
        pl.PlMashCount();
        EmApplyDamageEx(p, 10, 0, EM_DAMAGE_KEEP_ONE);
      }
      // The release is tested first: on a frame with both events, a player with enough presses
      // gets free instead of dying.
      if ((ev & EM35_EV2) && pl.PlMashGet() > kMashFree) {
        u->routine[2] = 2;
      } else if (ev & EM35_EV0) {
        PlayerHp() = 0;
        Em35Effect(u, 32);
        if (p) Em35Effect(u, 35, p);
      }
      break;
    }
    // This step lasts one call. Em35PlHeld sees the step number reach 2 and starts the player's
    // matching motion.
    case 2:
      EmTypePlay(u, 55, 56, 0, kPlay1);
      u->routine[2] = 3;
      break;
    default:
      if (EmCycled(s)) Em35CommonChoice(u);
      break;
  }
  // Making both positions equal keeps the snap and the motion's own travel from counting as
  // movement of this frame.
  u->prevPosition = u->position;
}

// No step here ends the state. The death comes from Em35PlDevoured, which counts down on the
// player's side. The hit timer is left at 10 on the entry frame and rewritten to 2 on the later
// ones.
void Em35Devour(Em35* u) {
  EmHitSetTimer(&u->hitRecord, 0, 10);
  if (EmEnterStep(u)) {
    EmTypePlay(u, 63, 64, 0, kPlay1);
    EmPlayerPortGet().PlSetFaceAnim(1);
    Hand(u, Em35PlDevoured);
    EmPlayerPortGet().PlPlayVoice(13);
    u->prevPosition = u->position;
    return;
  }
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmTypeStep(u);
  u->prevPosition = u->position;
}

void Em35Crush(Em35* u) {
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  switch (u->routine[2]) {
    case 0:
      // Both ways out, steps 2 and 4, set this bit again. Another exit would have to do the same.
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
      Em35SnapForHold(u);
      EmTypePlay(u, 51, 52, 5, kPlay1);
      pl.PlSetFaceAnim(1);
      Hand(u, Em35PlCrushed);
      pl.PlPlayVoice(0);
      pl.PlMashReset();
      EmHitSetTimer(&u->hitRecord, 0, 0);
      u->routine[2] = 1;
      break;
    case 1: {
      // Here presses are counted on every frame of the step, not just on event frames as in
      // Em35Hold.
      pl.PlMashCount();
      if ((EmTypeEvents(u) & EM35_EV0) && p) {
        EmApplyDamageEx(p, 250, 0, EM_DAMAGE_KEEP_ONE);
        for (auto [c, i] : {std::pair{kStepSounds, 5}, std::pair{kPlayerSounds, 18}, std::pair{kPlayerSounds, 7}})
          PlSound(u, c, i, &p->position);
        EmTypeVibrate(11);
      }
      const uint16_t s = EmTypeStep(u);
      // A count of 50 with 2 HP leads to step 2 and freedom, while a count of 49, or 1 HP, leads
      // to step 4. A player whom the keep-one damage has brought down to 1 HP therefore cannot get
      // free, however often he pressed.
      if (EmCycled(s) || EmTypeFrame(u) >= 100.0f)
        u->routine[2] = (pl.PlMashGet() < kMashFree || PlayerHp() < 2) ? 4 : 2;
      break;
    }
    case 2:
      EmTypePlay(u, 61, 62, 0, kPlay1);
      u->body.flags |= HIT_BODY_BACKGROUND;
      u->routine[2] = 3;
      break;
    case 3:
      if (EmCycled(EmTypeStep(u))) Em35CommonChoice(u);
      break;
    case 4:
      EmTypePlay(u, 59, 60, 0, kPlay1);
      u->body.flags |= HIT_BODY_BACKGROUND;
      // This damage goes without the keep-one flag, so it can kill, unlike the 250 of step 1.
      if (p) EmApplyDamageEx(p, 500, 0, 0);
      u->routine[2] = 5;
      break;
    default:
      if (EmCycled(EmTypeStep(u))) {
        u->restTimer = 90;
        EmSetMoveState(u, EM35_STAND);
      }
      break;
  }
  u->prevPosition = u->position;
}

// ---- The player's routines ----------------------------------------------------------------------------------

void Em35PlHeld(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  StatFlagSet(EM35_STAT_HELD);
  EmHitSetTimer(&p->hitRecord, 0, 10);
  // Tested on every frame, so the player is also let go when the creature is knocked out of the
  // hold or picks its next state while he is still in his release motion.
  if (!In(u, EM35_HOLD)) return Release(p);
  if (Step(p) == 0) {
    PlaceIn(u, p, -101.81f, 3473.71f);
    PlayOn(u, p, 146, 5);
    HitBodySetSize(&p->body, 480.0f, 400.0f, 10);
    EmHitSetTimer(&p->hitRecord, 0, 0);
    Step(p) = 1;
  }
  // Step 3 is accepted as well as step 2, since the creature stays in step 2 for a single call.
  if (Step(p) == 1 && u->routine[2] >= 2) {
    PlaceIn(u, p, 30.01f, 244.65f);
    PlayOn(u, p, 147, 0);
    PlSound(u, kPlayerSounds, 61, &p->position);
    Step(p) = 2;
  }
  const uint16_t s = EmTypeStepOn(u, p);
  if (Step(p) == 1) {
    if (At(p, 73.0f) || At(p, 158.0f)) {
      EmTypeSound(u, At(p, 73.0f) ? 75 : 77, &p->position);
      EmTypeVibrate(11);
    }
  } else if (EmCycled(s)) {
    // Only the release motion ends by running out. In step 1 the player stays held until the
    // creature moves on or leaves the state.
    return Release(p);
  }
  Finish(p);
}

void Em35PlCrushed(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  StatFlagSet(EM35_STAT_HELD);
  EmHitSetTimer(&p->hitRecord, 0, 2);
  if (Step(p) == 0) {
    PlaceIn(u, p, -61.37f, 1774.91f);
    PlayOn(u, p, 139, 5);
    HitBodySetSize(&p->body, 480.0f, 400.0f, 10);
    Em35Effect(u, 14, p);
    Step(p) = 1;
  }
  // Steps 4 and 5 no longer depend on the creature, so the player finishes his motions even after
  // it has gone back to standing.
  if (Step(p) <= 3 && !In(u, EM35_CRUSH)) return Release(p);
  // Steps 2 and 4 of Em35Crush each last one call, and they are compared exactly. The player's
  // routine has to run between two updates of the creature, or he would stay in step 1.
  if (Step(p) == 1 && u->routine[2] == 2) {
    PlaceIn(u, p, -406.3f, 1014.0f);
    PlayOn(u, p, 142, 0);
    PlSound(u, kPlayerSounds, 61, &p->position);
    Step(p) = 2;
  } else if (Step(p) == 1 && u->routine[2] == 4) {
    PlaceIn(u, p, -406.3f, 1014.0f);
    PlayOn(u, p, 141, 0);
    Em35Effect(u, 15, p);
    Step(p) = 4;
  }
  // Stepping after the choice above gives a newly started motion its first step in the same frame.
  const uint16_t s = EmTypeStepOn(u, p);
  switch (Step(p)) {
    case 2:
      if (EmCycled(s)) return Release(p);
      break;
    case 4:
      if (u->routine[2] == 5) EmHitSetTimer(&p->hitRecord, 0, 2);
      if (At(p, 39.0f) || At(p, 78.0f)) {
        const bool first = At(p, 39.0f);
        EmTypeSound(u, first ? 19 : 20, &p->position);
        EmTypeSound(u, first ? 88 : 89, &p->position);
        EmTypeVibrate(11);
        if (!first && PlayerHp() < 1) EmPlayerPortGet().PlPlayVoice(13);
      }
      // A player without HP stays in step 4 on his last motion. Only a living one goes on to step
      // 5 and is then released.
      if (EmCycled(s) && PlayerHp() > 0) {
        p->body.flags |= HIT_BODY_ON;
        PlayOn(u, p, 137, 0);
        const ModelPart* root = ModelGetJoint(p, 0);
        PlSound(u, kPlayerSounds, 41, root ? &root->jointWorld : &p->position);
        PlSound(u, kPlayerSounds, 4, &p->position);
        Step(p) = 5;
      }
      break;
    case 5:
      if (At(p, 20.0f)) PlSound(u, kStepSounds, 3, &p->position);
      if (At(p, 22.0f)) PlSound(u, kStepSounds, 2, &p->position);
      if (EmCycled(s)) return Release(p);
      break;
    default: break;
  }
  Finish(p);
}

void Em35PlDevoured(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  StatFlagSet(EM35_STAT_HELD);
  EmHitSetTimer(&p->hitRecord, 0, 10);
  if (Step(p) == 0) {
    PlaceIn(u, p, 755.75f, 2621.64f);
    PlayOn(u, p, 143, 0);
    p->routine[3] = 100;
    Em35Effect(u, 16, p);
    Step(p) = 1;
  }
  // The countdown starts at 100 and already drops in the entry call, so HP becomes 0 in the
  // hundredth call. The first test keeps the counter from wrapping below 0 afterwards.
  if (p->routine[3] > 0 && --p->routine[3] == 0) PlayerHp() = 0;
  EmTypeStepOn(u, p);
  Finish(p);
}

void Em35PlThrown(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    EmHitSetTimer(&p->hitRecord, 0, 10);
    PlayOn(u, p, 150, 3);
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    EmPlayerPortGet().PlPlayVoice(PlayerHp() <= 0 ? 13 : 0);
    Em35Effect(u, 17, p);
    Step(p) = 1;
  }
  Em35CamThrown(u);
  // A dead player is not handed back: the routine goes on running, and so does its camera.
  if (EmCycled(EmTypeStepOn(u, p)) && PlayerHp() > 0) return HandBack(p);
  Finish(p);
}

// Control comes back through PlClearExtRoutine at the end of the motion, without a look at HP.
void Em35PlKnockedDown(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    PlayOn(u, p, 144, 3);
    EmHitSetTimer(&p->hitRecord, 0, 30);
    EmPlayerPortGet().PlPlayVoice(0);
    Step(p) = 1;
  }
  StepToEnd(u, p);
}

void Em35PlPulledDown(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    EmHitSetTimer(&p->hitRecord, 0, 10);
    PlayOn(u, p, 145, 3);
    // Stays off for the whole pull-down. HandBack turns it on again, which happens only if the
    // player is alive at the end.
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    EmPlayerPortGet().PlPlayVoice(PlayerHp() < 1 ? 13 : 0);
    Em35Effect(u, 22, p);
    Step(p) = 1;
  }
  const uint16_t s = EmTypeStepOn(u, p);
  if (At(p, 40.0f)) {
    PlSound(u, kStepSounds, 5, &p->position);
    PlSound(u, kPlayerSounds, 18, &p->position);
    PlSound(u, kPlayerSounds, 7, &p->position);
    EmTypeVibrate(11);
  }
  if (EmCycled(s) && PlayerHp() > 0) return HandBack(p);
  Finish(p);
}

void Em35PlDodgeReach(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    PlayOn(u, p, 153, 3);
    PlSound(u, kPlayerSounds, 72, &p->position);
    EmHitSetTimer(&p->hitRecord, 0, 30);
    // Raised on top of the event from the prompt's callback, so one taken prompt gives the rank
    // both events, 9 and 11.
    GameRankEvent(kRankMissed);
    Step(p) = 1;
  }
  StepToEnd(u, p);
}

void Em35PlDodgeSmash(EnemyBase* p) {
  Em35* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    EmHitSetTimer(&p->hitRecord, 0, 10);
    // The limit of pi leaves the signed angle to the creature whole. A negative one plays slot 151
    // as it is, a positive one or 0 plays slot 152 mirrored.
    const float t = MathYawStepTo(&p->position, &u->position, p->rotation.y, kPi);
    PlayOn(u, p, t < 0.0f ? 151 : 152, 3, t < 0.0f ? kPlay1 : kMirror1);
    GameRankEvent(kRankMissed);
    PlSound(u, kPlayerSounds, 72, &p->position);
    const ModelPart* j4 = ModelGetJoint(p, 4);
    PlSound(u, kPlayerSounds, 17, j4 ? &j4->jointWorld : &p->position);
    // The dodge ends by this count, not by its motion: the entry call brings it to 49, and the
    // fiftieth call gives control back.
    p->routine[3] = 50;
    Step(p) = 1;
  }
  Em35CamDodge(u);
  // The player keeps turning towards the creature during the dodge, with pi/16, or 11.25 degrees,
  // as the step for a frame.
  EmTypeTurnTo(p, u->position, kPi / 16.0f);
  EmTypeStepOn(u, p);
  if (At(p, 12.0f)) {
    EmTypeEffectAt(p, 3, 19, p->position);
    PlSound(u, kStepSounds, 5, &p->position);
  }
  if (p->routine[3] > 0) --p->routine[3];
  if (p->routine[3] == 0) {
    EmPlayerPortGet().PlClearExtRoutine();
    return Finish(p);
  }
  Finish(p);
}
