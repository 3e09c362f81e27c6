// Type 0x31's blows: the strike with its eight records and what each does to a player it hits, the
// kind-31 objects a blow knocks away, the head-loss death, the walker's charge, swipe and sweep, its four
// props, the footfalls and the footfall strikes of the walks.
#include <cmath>
#include <cstdio>

#include "prog/em/em31.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kMirror1 = kPlay1 | MOT_PLAY_MIRRORED;
enum : int {
  kPlayerSounds = 1, kKnockSound = 43, kBlowSound = 42, kHitSound = 15, kPropSound = 9, kHeavyStep = 39,
  kStep = 0, kHeadSound = 62,
};
enum : int { kRankMissed = 11, kPromptBucket = 11, kDodgeCaption = 37 };
// kPropMotion is the first of two consecutive slots: Em31PropsCreate reads kPropMotion + 0 and +
// 1, so 119 and 120. Slots 108 and 109 are played on the knocked kind-31 objects, not on the
// walker.
enum : uint32_t { kEvadeMotion = 108, kEvadeKeys = 109, kPropModel = 117, kPropTextures = 118, kPropMotion = 119 };
// kPropJoint0 counts in the walker's skeleton, while kPropTip is a joint of the prop's own model.
enum : int { kPropKind = 7, kPropModelChoice = 16, kPropJoint0 = 74, kPropTip = 7 };

EnemyBase* Player() { return Em31Player(); }
int16_t PlayerHp() { return g_SystemWork->game.playerHp; }
void To(Em31* u, uint8_t sub) { EmSetMoveState(u, sub); }

void AtPlayer(Em31* u, int index) {
  if (EnemyBase* p = Player()) EmTypeSound(u, index, &p->position);
}

// The blood of a blow on the player and on the striker.
void Bleed(Em31* u) {
  if (EnemyBase* p = Player()) Em31Effect(u, 27, p);
  Em31Effect(u, 28);
}

// Kind 6's second half: the hit sound, the player turned to the striker, his effect and stagger.
void Stagger(Em31* u) {
  EnemyBase* p = Player();
  AtPlayer(u, kHitSound);
  if (!p) return;
  p->rotation.y = MathYawTo(&p->position, &u->position);
  Em31Effect(u, PlayerHp() <= 0 ? 58 : 59, p);
  PlTakeHit(PL_REACT_BLAST, 0, 0);
}

// The head's part model in the player's package, the one the throw takes, is there; an absent one is
// one line.
bool HeadModelThere(Em31* u, EnemyBase* p) {
  const uint32_t slot = EmTypeHeadPartSlot();
  if (EmPackSlot(p, slot)) return true;
  char text[96];
  std::snprintf(text, sizeof text, "the player's package slot %u (the head) is absent: no head is thrown", slot);
  ReadErrorPrint("enemy", EmTypeFileName(u), text);
  return false;
}

EmBlock Slot(Em31* u, uint32_t slot) { return EmPackSlot(u, slot); }

}  // namespace

bool Em31Lands(int kind, const Vec4& point, const Vec4& origin) {
  if (kind < 0 || kind >= EM31_ATTACKS) return false;
  // The table is const and shared, so the flag is changed on a copy. Above 1 hit point the blow
  // gets the keep-one flag; at 1 or less the flag is taken off, so only a player already down to
  // his last point can be finished.
  EmAttackParam record = Em31Attacks[kind];
  record.flags = static_cast<uint8_t>(PlayerHp() > 1 ? record.flags | EM_ATTACK_KEEP_ONE
                                                     : record.flags & ~EM_ATTACK_KEEP_ONE);
  return (EmAttackPlayer(&record, &point, &origin, 1) & 1) != 0;
}

void Em31ShakeAndRumble() {
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeVibrate(11);
}

// Works for either unit of the pair, because the objects are sent off relative to the walker's
// position; without a walker nothing moves. Only idle objects within 1000 of the blow react, and
// however many do, the sound plays once.
void Em31KnockObjects(Em31* u, const Vec4& point) {
  Em31* w = Em31WalkerOf(u);
  if (!w) return;
  EmObjectPort& objects = EmObjectPortGet();
  bool knocked = false;
  for (ModelObject* o = objects.ObjKind31Next(nullptr); o; o = objects.ObjKind31Next(o)) {
    if (!objects.ObjKind31IsIdle(o) || !EmWithin(EmFlatDist2(o->position, point), 1000.0f)) continue;
    objects.ObjKind31MoveTo(o, &w->position, Slot(u, kEvadeMotion), Slot(u, kEvadeKeys));
    knocked = true;
  }
  if (knocked) EmTypeSound(u, kKnockSound, &point);
}

void Em31Decapitate(Em31* u) {
  EnemyBase* p = Player();
  if (!p) return;
  // With language2 at 0 the head stays on: the player gets a voice and effect 41, and nothing
  // below runs.
  if (g_OptionWork->language2 == 0) {
    EmPlayerPortGet().PlPlayVoice(13);
    Em31Effect(u, 41, p);
    return;
  }
  EmTypeSoundOf(u, kPlayerSounds, kHeadSound, &p->position);
  Em31Effect(u, 39, p);
  // The head variant is switched before the model is looked up, so a missing model costs only the
  // thrown head and its effect 40.
  EmPlayerPortGet().PlHeadVariantSecond(0);
  if (!HeadModelThere(u, p)) return;
  const Vec4 offset = g_SystemWork->game.playerKind == 2 ? Vec4{0.0f, 84.0f, 0.0f, 1.0f} : Vec4{0.0f, 68.0f, 28.0f, 1.0f};
  static const float kParameters[4] = {10.0f, 150.0f, 1000.0f, 17.0f};
  if (ModelObject* head = EmTypeThrowHead(Vec4{0.0f, 50.0f, -25.0f, 0.0f}, kParameters, &offset))
    Em31Effect(u, 40, head);
}

// Returns 1 only when this very call hit the player. attackLanded is the latch that limits an
// attack to one hit over all its frames and points, so a state that strikes must clear it on
// entry. Objects are knocked before the latch is looked at, so they react to misses and to later
// points as well.
int Em31StrikePlayer(Em31* u, const Vec4& point, const Vec4& origin, int kind) {
  Em31KnockObjects(u, point);
  if (u->attackLanded || kind < 0 || kind >= EM31_ATTACKS) return 0;
  if (!Em31Lands(kind, point, origin)) return 0;
  u->attackLanded = 1;
  u->typeFlags |= EM31_HIT_PLAYER;
  EnemyBase* p = Player();
  switch (kind) {
    case 0: case 1: case 2: case 4: {
      // Indexed by kind, giving the knockdown's argument: 0 to 0, 1 to 1, 2 to 3 and 4 to 2. Entry
      // 3 only fills the gap, as kind 3 has its own case.
      static const uint8_t kArgument[5] = {0, 1, 3, 0, 2};
      AtPlayer(u, kBlowSound);
      // The player is pulled under the point of the blow before the knockdown starts; his height
      // is kept.
      if (p) p->position.x = point.x, p->position.z = point.z;
      Em31HandPlayer(u, Em31PlayerKnockdown, kArgument[kind]);
      break;
    }
    case 3:
      PlSpawnHitEffect(0, EM31_BANK, 61);
      Stagger(u);
      break;
    case 5:
      if (PlayerHp() > 0) Bleed(u);
      else Em31Decapitate(u);
      AtPlayer(u, kHitSound);
      break;
    case 6:
      if (PlayerHp() <= 0) Em31Decapitate(u);
      else Bleed(u);
      Stagger(u);
      break;
    default: AtPlayer(u, kHitSound); break;
  }
  Em31ShakeAndRumble();
  return 1;
}

// ---- The walker's blows -----------------------------------------------------------------------------------

void Em31Charge(Em31* w) {
  // The holding bit is one of the frame bits cleared at the start of every Move, so it is raised
  // again on each frame of the charge.
  w->typeFlags |= EM31_HOLDING;
  if (EmEnterStep(w)) {
    EmTypePlay(w, 22, 23, 10, 0);
    Em31Command(w, EM31_RIDER_CHARGE);
    // The run is fixed here from chargeTarget, which must be set before this state is entered; a
    // player who moves afterwards is not followed. The motion is played without root motion, and
    // the steps below carry the body.
    w->chargeRun = Vec4{w->chargeTarget.x - w->position.x, w->chargeTarget.y - w->position.y,
                        w->chargeTarget.z - w->position.z, 0.0f};
    Em31Effect(w, 24);
    w->attackLanded = 0;
    return;
  }
  const uint16_t s = EmTypeStep(w);
  const uint8_t ev = EmTypeEvents(w);
  if (ev & EM31_EV2) {
    // Each frame with the event covers a tenth of what is left, so the charge starts fast, slows
    // down and cannot overshoot. A run of 1000 moves 100, then 90, then 81; after ten such frames
    // about 349 remain.
    const Vec4 d{w->chargeRun.x * 0.1f, w->chargeRun.y * 0.1f, w->chargeRun.z * 0.1f, 0.0f};
    w->position.x += d.x, w->position.y += d.y, w->position.z += d.z;
    w->chargeRun.x -= d.x, w->chargeRun.y -= d.y, w->chargeRun.z -= d.z;
    EmTypeCollision(w, false);
  } else {
    EmTypeCollision(w, true);
  }
  if (ev & EM31_EV1) {
    const Vec4 body = EmRaised(w->position, 250.0f);
    Em31KnockObjects(w, body);
    // The body's blow does not go through Em31StrikePlayer, which would also move the player to
    // the struck point, here the walker's own position. The rest matches its kind 4: sound,
    // knockdown argument 2 and shake.
    if (!w->attackLanded && Em31Lands(4, body, w->position)) {
      w->typeFlags |= EM31_HIT_PLAYER;
      w->attackLanded = 1;
      AtPlayer(w, kBlowSound);
      Em31HandPlayer(w, Em31PlayerKnockdown, 2);
      Em31ShakeAndRumble();
    }
    // The feet come after the body: once the body has landed, the latch leaves these calls only
    // the objects to knock.
    for (int joint : {6, 12, 18, 24})
      Em31StrikePlayer(w, EmRaised(Em31JointPoint(w, joint, -3000.0f, 0.0f, 0.0f), 250.0f), w->position, 0);
  }
  // 0.7853982 is 45 degrees: a walker left facing further than that from its heading turns before
  // it walks.
  if (EmCycled(s)) To(w, w->turnYawAbs > 0.7853982f ? EM31_TURN : EM31_WALK);
}

namespace {

// The end of a swipe or sweep: a miss is reported and the walk goes on; a hit lowers a reared walker
// or waits out the rank's cooldown.
void BlowEnd(Em31* w) {
  if (!w->attackLanded) {
    GameRankEvent(kRankMissed);
    return To(w, EM31_WALK);
  }
  if (w->typeFlags & EM31_REARED) return To(w, EM31_LOWER);
  Em31AttackCooldownByRank(w);
  To(w, EM31_WATCH);
}

// The arm's tip: joint 6 at -3000 or joint 12 at +3000 along its x axis, raised by 250.
Vec4 ArmTip(Em31* w, bool left, float reach) {
  return EmRaised(left ? Em31JointPoint(w, 6, -reach, 0.0f, 0.0f) : Em31JointPoint(w, 12, reach, 0.0f, 0.0f), 250.0f);
}

}  // namespace

void Em31Swipe(Em31* w) {
  const EnemyBase* p = Player();
  // The player in the walker's own frame. Without a player, x is put so far out that both the 300
  // test and the prompt's 2500 test fail.
  const Vec4 l = p ? EmToFrame(w, p->position) : Vec4{1.0e6f, 0, 0, 1};
  if (EmEnterStep(w)) {
    // Within 300 to either side the swipe is drawn from three: 0 plain, 1 the same motion
    // mirrored, 2 the other motion. Further out it is always 2. The choice stays in routine[3],
    // where later frames read it to pick the attack record.
    const uint8_t arg = std::fabs(l.x) <= 300.0f ? static_cast<uint8_t>(EmTypeRand() % 3) : 2;
    w->routine[3] = arg;
    if (arg == 2) EmTypePlay(w, 38, 39, 10, kPlay1);
    else EmTypePlay(w, 36, 37, 10, arg == 1 ? kMirror1 : kPlay1);
    Em31Command(w, EM31_RIDER_SWIPE, arg);
    w->attackLanded = w->dodgeUsed = 0;
    return;
  }
  const uint16_t s = EmTypeStep(w);
  const int kind = w->routine[3] == 2 ? 2 : 1;
  const bool mirrored = Em31Mirrored(w);
  const uint8_t ev = EmTypeEvents(w);
  // Mirroring swaps the arms behind the events: plain, event 1 strikes with joint 6 and event 2
  // with joint 12; mirrored, the other way round. Both share one latch, so a swipe hits the player
  // once at most.
  for (const auto& [bit, left] : {std::pair{EM31_EV1, !mirrored}, std::pair{EM31_EV2, mirrored}}) {
    if (!(ev & bit)) continue;
    const Vec4 tip = ArmTip(w, left, 3000.0f);
    Em31EffectAt(w, 16, tip);
    Em31StrikePlayer(w, tip, w->position, kind);
  }
  // The dodge is offered only while event 4 is up, before the blow has landed or a dodge was used,
  // and to a player at most 2500 to the side, 500 in height and 0 to 5000 along the walker's z
  // axis.
  if ((ev & EM31_EV4) && !w->dodgeUsed && !w->attackLanded && std::fabs(l.x) <= 2500.0f && std::fabs(l.y) <= 500.0f &&
      l.z >= 0.0f && l.z <= 5000.0f)
    ActionPromptAdd(g_ActionPrompts, kDodgeCaption, kPromptBucket, Em31DodgePrompt, w, 1, 3, PROMPT_CALL, 0);
  if (EmCycled(s)) BlowEnd(w);
}

void Em31Sweep(Em31* w) {
  if (EmEnterStep(w)) {
    const uint8_t arg = static_cast<uint8_t>(EmTypeRand() & 1);
    w->routine[3] = arg;
    EmTypePlay(w, 34, 35, 10, arg == 1 ? kMirror1 : kPlay1);
    Em31Command(w, EM31_RIDER_IDLE);
    if (Em31* r = Em31RiderOf(w)) Em31RiderCry(r, 25, 90);
    w->attackLanded = 0;
    return;
  }
  const uint16_t s = EmTypeStep(w);
  if (EmTypeEvents(w) & EM31_EV2) {
    const bool mirrored = Em31Mirrored(w);
    // Three points along one arm, from the tip inwards, so that a player standing inside the tip's
    // reach is struck as well. The first that lands sets the latch for the others.
    for (float reach : {3000.0f, 2500.0f, 2000.0f}) Em31StrikePlayer(w, ArmTip(w, mirrored, reach), w->position, 3);
  }
  if (EmCycled(s)) BlowEnd(w);
}

// ---- Props ------------------------------------------------------------------------------------------------

namespace {

bool AnyProp(const Em31* w) {
  for (const auto& p : w->props)
    if (p.Get()) return true;
  return false;
}

void PlayProps(Em31* w, int which) {
  const MotionData& m = w->propMotions[which];
  if (!m.base) return;
  // All four props restart at 0, so the offsets that Em31PropsCreate gave them are gone after the
  // first change of motion.
  for (auto& ref : w->props)
    if (ModelObject* p = ref.Get()) EmObjectPortGet().ObjPlayMotion(p, &m, MOT_PLAY_LOOP, 0);
}

}  // namespace

void Em31PropsCreate(Em31* w) {
  // Pitch and yaw of joints 74 to 77 in radians: the first two are pitched by -70 degrees, the
  // last two by -120, each with a yaw of 20 degrees to one side or the other.
  static const float kPose[EM31_PROPS][2] = {
      {-1.2217305f, 0.34906587f}, {-1.2217305f, -0.34906587f}, {-2.0943952f, -0.34906587f}, {-2.0943952f, 0.34906587f}};
  for (int i = 0; i < EM31_PROPS; ++i)
    if (ModelPart* part = ModelGetJoint(w, kPropJoint0 + i)) part->rotation.x = kPose[i][0], part->rotation.y = kPose[i][1];
  for (int i = 0; i < 2; ++i)
    if (!w->propMotions[i].base) EmPackMotion(w, EmPackSlotOffset(kPropMotion + i), &w->propMotions[i]);
  const EmBlock model = Slot(w, kPropModel), textures = Slot(w, kPropTextures);
  if (!model || !textures) {
    EmTypeReport(w, model ? kPropTextures : kPropModel, "(the props) is absent: the walker goes without them");
    return;
  }
  // Bits 2 to 13 of the frame word, used to spread the props over the loop: a word of 0x78 gives
  // 30, so they start at 0, 30, 60 and 90.
  const int n = (w->propMotions[0].frameWord >> 2) & 0xFFF;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < EM31_PROPS; ++i) {
    // A prop that still exists is kept, so a repeated call fills only the empty places.
    if (w->props[i].Get()) continue;
    ModelObject* prop = EmObjectPortGet().ObjCreateEnemyProp(model, textures, w, w, kPropJoint0 + i, kPropKind,
                                                             kPropModelChoice, &zero, &zero);
    w->props[i].Set(prop);
    if (prop && w->propMotions[0].base) EmObjectPortGet().ObjPlayMotion(prop, &w->propMotions[0], MOT_PLAY_LOOP, i * n);
  }
  // New props play motion 0, the one for a distant player, so the bit must agree or Em31PropsNear
  // would not start motion 1.
  w->typeFlags &= ~EM31_NEAR_PROPS;
}

// The limits are squared distances: near begins at 5000 and ends at 7000. Between them, at 6000
// for instance, the present motion goes on, which keeps the props from flickering between the two
// at a border.
void Em31PropsNear(Em31* w) {
  if ((w->typeFlags & EM31_NEAR_PROPS) && w->playerDist2 >= 4.9e7f) {
    w->typeFlags &= ~EM31_NEAR_PROPS;
    PlayProps(w, 0);
  } else if (!(w->typeFlags & EM31_NEAR_PROPS) && w->playerDist2 <= 2.5e7f) {
    w->typeFlags |= EM31_NEAR_PROPS;
    PlayProps(w, 1);
  }
}

void Em31PropsStep(Em31* w) {
  if (w->hp <= 0) return;
  // The timer runs only while a prop exists, since AnyProp is asked first.
  if (AnyProp(w) && EmTimerRepeat(w->propSoundTimer, int16_t{29})) {
    const Vec4 root = Em31Joint(w, 0);
    EmTypeSound(w, kPropSound, &root);
  }
  Em31PropsNear(w);
  const uint8_t saved = w->attackLanded;
  bool latch = false;
  for (auto& ref : w->props) {
    ModelObject* prop = ref.Get();
    if (!prop) continue;
    const ModelPart* tip = ModelGetJoint(prop, kPropTip);
    const Vec4 at = tip ? tip->jointWorld : prop->position;
    Em31KnockObjects(w, at);
    // The local latch allows one prop hit per frame, while the remaining props still knock
    // objects. The test is made directly, not through Em31StrikePlayer, so a prop's hit neither
    // uses up a swipe's one blow nor counts as landed in BlowEnd.
    if (latch || !Em31Lands(7, at, w->position)) continue;
    w->typeFlags |= EM31_HIT_PLAYER;
    latch = true;
    AtPlayer(w, kHitSound);
    Em31ShakeAndRumble();
  }
  w->attackLanded = saved;
}

// The references are cleared with the detaching, so the sound, the motion changes and the strikes
// no longer find these objects.
void Em31PropsDetach(Em31* w) {
  for (auto& ref : w->props) {
    if (ModelObject* p = ref.Get()) EmObjectPortGet().ObjDetach(p);
    ref.Clear();
  }
}

// ---- Footfalls ---------------------------------------------------------------------------------------------

void Em31Footfalls(Em31* u) {
  const bool mirrored = Em31Mirrored(u);
  static const uint8_t kBits[4] = {EM31_EV_FOOT_A, EM31_EV_FOOT_B, EM31_EV_FOOT_C, EM31_EV_FOOT_D};
  // The event bits name the feet of the unmirrored motion; a mirrored one swaps 7 with 13 and 19
  // with 25, so that effect and sound come from the foot that really lands.
  static const int kFeet[4] = {7, 13, 19, 25}, kMirrored[4] = {13, 7, 25, 19};
  const uint8_t ev = EmTypeEvents(u);
  for (int i = 0; i < 4; ++i) {
    if (!(ev & kBits[i])) continue;
    const Vec4 foot = Em31Joint(u, mirrored ? kMirrored[i] : kFeet[i]);
    Em31EffectAt(u, 14, foot);
    const Vec4 raised = EmRaised(foot, 500.0f);
    // A frame bit too: a state that wants heavy steps has to raise it on every frame, before this
    // runs.
    if (u->typeFlags & EM31_HEAVY_STEPS) {
      EmTypeSound(u, kHeavyStep, &raised);
      Em31EffectAt(u, 60, raised);
    } else {
      EmTypeSound(u, kStep, &raised);
    }
  }
}

void Em31FootStrikes(Em31* w) {
  const uint8_t ev = EmTypeEvents(w);
  for (const auto& [bit, joint] : {std::pair{EM31_EV1, 7}, std::pair{EM31_EV2, 13}}) {
    if (!(ev & bit)) continue;
    const Vec4 foot = Em31Joint(w, joint);
    // These steps share the attackLanded latch: after a hit, further steps only knock objects
    // until a state clears it. Effect 17 appears at the foot whether or not the step hit.
    Em31StrikePlayer(w, EmRaised(foot, 500.0f), w->position, 0);
    Em31EffectAt(w, 17, foot);
  }
}
