// Type 0x39's grabs: the openings of the late forms, the pole's pin, the held combo with its escape
// prompts, the hand catch, the finisher at a finishing point, the counters the swing prompts give, and the
// routines it runs on the player meanwhile (on its package, handed back with a no-hit time of 30).
#include <cmath>

#include "prog/em/em39.h"
#include "prog/em/em_knife.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : int { kRankPrompt = 9, kRankMissed = 11, kPromptBucket = 11, kPromptLabel = 37 };
enum : uint32_t { kStatGrab = EM_STAT_GRAB };
enum : uint16_t { kConfirm = 0x100 };
// Any of the directions or select lets the struggle go.
enum : uint32_t { kPadStruggleEnd = PAD_LEFT | PAD_RIGHT | PAD_DOWN | PAD_UP | PAD_SELECT };

EnemyBase* Player() { return Em39Player(); }
// A reference, so the catch and the finisher can kill by writing 0 straight into the player's
// life, with no damage call.
int16_t& PlayerHp() { return g_SystemWork->game.playerHp; }
void To(Em39* u, uint8_t state, uint8_t argument = 0) { EmSetRoutine(u, EM_ROUTINE_NORMAL, state, 0, argument); }
uint8_t Events(const Em39* u) { return EmTypeEvents(u); }
// The player's step is how the two sides talk. An enemy state writes a number to order a motion;
// the player's routine starts that motion and moves the step on, so that it starts once and not on
// every frame.
uint8_t& Step(EnemyBase* p) { return p->routine[2]; }
// Gives the enemy that runs the routine. It can be null, so each routine tests it before it
// touches anything else.
Em39* Begin(EnemyBase* p) { return EmTypeRoutineHolder<Em39>(p); }
// Closes a frame on which the routine keeps the player. Past a non-null Begin, each path through a
// routine ends in either this or Release.
void Finish(EnemyBase* p) { EmTypeRoutineEnd(p); }
// Gives the player back. The openings and the finisher switch his hit body off and most holds hide
// his weapon, so both are restored here whichever routine is ending.
void Release(EnemyBase* p) {
  p->body.flags |= HIT_BODY_ON;
  EmPlayerPortGet().PlShowWeapon(1, 0);
  EmTypeRoutineRelease(p);
}
bool In(const Em39* u, uint8_t sub) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub; }
void Hand(Em39* u, EmRoutine routine) { EmPlayerPortGet().PlSetExtRoutine(u, routine); }
// Called on each frame of a hold, so the grab flag and the 10 of no-hit time are renewed for as
// long as it lasts. Em39CatchCheck refuses a new catch while that flag is set.
void Held(EnemyBase* p) {
  StatFlagSet(kStatGrab);
  EmHitSetTimer(&p->hitRecord, 0, 10);
}
// Puts the player at an offset in the enemy's frame, turned to face the opposite way. prevPosition
// is set as well, so the jump does not look like a move made during the frame.
void PlaceIn(Em39* u, EnemyBase* p, float x, float z) {
  p->position = p->prevPosition = EmFramePoint(u, x, 0.0f, z);
  p->rotation = Vec4{0.0f, MathWrapAngle(u->rotation.y + kPi), 0.0f, 0.0f};
}
// The states call this again on each frame the prompt is open; the callback gets the enemy back as
// its target.
void Prompt(Em39* u, ActionPromptCallback cb, uint32_t mode, int variant) {
  ActionPromptAdd(g_ActionPrompts, kPromptLabel, kPromptBucket, cb, u, mode, variant, PROMPT_CALL, 0);
}
// Picks one of four values by rank band: up to 3, 4 to 6, 7 to 9, and 10 or more. Rank 5 with (7,
// 10, 13, 15) gives 10.
int32_t ByRank(int a, int b, int c, int d) {
  const int r = Em39Rank();
  return r <= 3 ? a : r <= 6 ? b : r <= 9 ? c : d;
}
// The player's voice in a blow at its frame: 0 while he lives, 13 once he is dead.
void BlowVoice(Em39* u, float alive, float dead) {
  const bool living = PlayerHp() > 0;
  if (EmTypeModelAt(u, living ? alive : dead)) EmPlayerPortGet().PlPlayVoice(living ? 0 : 13);
}
// A prompt's answer arrives through an untyped pointer, so the callbacks act only if the unit is
// still live.
Em39* Target(void* t) {
  auto* u = static_cast<Em39*>(t);
  return u && UnitIsLive(u) ? u : nullptr;
}
// Only records the answer. The enemy's state reads counterTaken on its own run and picks the
// follow-up, so each state must clear the flag before it opens a prompt.
void PromptTaken(void* t, int32_t) {
  if (Em39* u = Target(t)) {
    u->counterTaken = 1;
    GameRankEvent(kRankPrompt);
  }
}
// Moves the enemy outright. The matrix is rebuilt at once, so that whatever is placed by it later
// in the same frame uses the new position.
void Place(Em39* u, const Vec4& at, float yaw) {
  u->position = u->prevPosition = at;
  u->rotation = Vec4{0.0f, yaw, 0.0f, 0.0f};
  u->CalcMatrix();
}
// The routine's motion on the player; at its end control returns.
bool StepOn(Em39* u, EnemyBase* p) { return EmCycled(EmTypeStepOn(u, p)); }

// What a player routine's motion sounds at its frames: a sound of a category at his place, his joint 4 or
// his root joint, one of his voices, or a pad pattern.
enum : uint8_t { kAtPlayer, kAtHead, kAtRoot, kVoice, kPad };
// For kVoice and kPad only the index counts; the category is ignored and the tables put 0 there.
struct Cue {
  float frame;
  uint8_t category, index, where;
};
// Plays the cues whose frame the player's motion is at. The routines call it after StepOn and
// before Release, so a cue on the motion's last frame is not lost.
template <size_t N>
void Cues(Em39* u, EnemyBase* p, const Cue (&cues)[N]) {
  for (const Cue& c : cues) {
    if (!EmTypeModelAt(p, c.frame)) continue;
    if (c.where == kVoice) {
      EmPlayerPortGet().PlPlayVoice(c.index);
    } else if (c.where == kPad) {
      EmTypeVibrate(c.index);
    } else {
      const Vec4 at = c.where == kAtHead ? EmTypeJoint(p, 4) : c.where == kAtRoot ? EmTypeJoint(p, 0) : p->position;
      EmTypeSoundOf(u, c.category, c.index, &at);
    }
  }
}
// An effect of the bank on the player.
void OnPlayer(Em39* u, EnemyBase* p, int bank, int number) { EmEffectSpawn(p, -1, nullptr, nullptr, bank, number, 0, 0, u); }

}  // namespace

// ---- The checks -------------------------------------------------------------------------------------------

int32_t Em39PressesNeeded(int rank, int playerHp) {
  // At 1 point of life or less the rank no longer matters and 22 presses are asked. Otherwise it
  // goes by rank: rank 7 with 500 life gives 12.
  if (playerHp <= 1) return 22;
  return rank <= 3 ? 8 : rank <= 6 ? 10 : rank <= 9 ? 12 : 15;
}

// Looks for the finishing point nearest to the player, not to the enemy. Distances are flat, so
// height does not count.
int32_t Em39FindFinishPoint(const Em39* u) {
  const EnemyBase* p = Player();
  if (!p) return EM39_NO_POINT;
  int32_t best = EM39_NO_POINT;
  // The limit is kept squared to match EmFlatDist2. As the test is strict, a point exactly 2000
  // away is not taken.
  float bestD = 2000.0f * 2000.0f;
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint f;
    if (!EmiPointGet(n, &f) || f.kind != EM39_POINT_FINISH) continue;
    const float d = EmFlatDist2(f.position, p->position);
    if (d < bestD) bestD = d, best = static_cast<int32_t>(n);
  }
  (void)u;
  return best;
}

namespace {
// Stores the point in jumpPoint and jumpYaw, where Em39GrabFinish reads it. On failure both fields
// keep their old values, so the caller can set its own.
bool TakeFinishPoint(Em39* u) {
  const int32_t n = Em39FindFinishPoint(u);
  EmiPoint f;
  if (n == EM39_NO_POINT || !EmiPointGet(static_cast<uint32_t>(n), &f)) return false;
  u->jumpPoint = f.position, u->jumpYaw = f.yaw;
  return true;
}
}  // namespace

// Decides whether the hand catches the player on this frame. The cheap state tests come first and
// the collision lines last. A true result has already set the no-hit times and shaken the pad, so
// call it only when the catch will follow.
bool Em39CatchCheck(Em39* u) {
  EnemyBase* p = Player();
  if (!p || EmHitIsActive(&p->hitRecord) || PlayerHp() <= 0 || u->hp <= 0) return false;
  if (!(Events(u) & EM39_EV_HIT2) || !(u->typeFlags & EM39_SEES) || StatFlagTest(kStatGrab)) return false;
  // The player is measured in the enemy's own frame: up to 800 to either side, 500 up or down, and
  // 0 to 1700 ahead. A player 900 ahead and 300 aside passes; one 900 aside fails.
  const Vec4 local = EmToYawFrame(u->position, u->rotation.y, p->position);
  if (std::fabs(local.x) > 800.0f || std::fabs(local.y) > 500.0f || local.z < 0.0f || local.z > 1700.0f) return false;
  const Vec4 a{u->position.x, u->position.y + 500.0f, u->position.z, 1.0f};
  const Vec4 b{p->position.x, p->position.y + 500.0f, p->position.z, 1.0f};
  Vec4 hit{};
  if (HitCheckLine(&HitSysSat, &a, &b, &hit, nullptr, 0, 0) || HitCheckLine(&HitSysEat, &a, &b, &hit, nullptr, 0, 0))
    return false;
  const float toward = std::atan2(p->position.x - u->position.x, p->position.z - u->position.z);
  // Two more lines, 300 to each side and 500 long, run towards the player. They refuse a gap that
  // the single middle line would pass although the enemy's sides are blocked.
  for (float x : {300.0f, -300.0f}) {
    const Vec4 from = EmYawFramePoint(u->position, toward, x, 500.0f, 0.0f);
    const Vec4 to = EmYawFramePoint(u->position, toward, x, 500.0f, 500.0f);
    if (HitCheckLine(&HitSysEat, &from, &to, &hit, nullptr, 0, 0)) return false;
  }
  EmHitSetTimer(&p->hitRecord, 0, 2);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmTypeVibrate(7);
  return true;
}

// ---- The counters -----------------------------------------------------------------------------------------

namespace {
void PlayerCounterSide(EnemyBase* p);
void PlayerCounterBack(EnemyBase* p);
}  // namespace

void Em39CounterSide(void* t, int32_t) {
  Em39* u = Target(t);
  if (!u) return;
  // Hands the player over at once. PromptTaken, by contrast, leaves the follow-up to the enemy's
  // state.
  Hand(u, PlayerCounterSide);
  u->counterTaken = 1;
  GameRankEvent(kRankPrompt);
}

void Em39CounterBack(void* t, int32_t) {
  Em39* u = Target(t);
  EnemyBase* p = Player();
  if (!u || !p) return;
  Hand(u, PlayerCounterBack);
  u->counterTaken = 1;
  GameRankEvent(kRankPrompt);
  // The step limit of pi lets the whole angle between the player's facing and the enemy come back.
  // An enemy straight behind gives pi, above the quarter turn, and selects the second motion.
  const float away = std::fabs(MathYawStepTo(&p->position, &u->position, p->rotation.y, kPi));
  // Written after Hand, so the routine starts at step 2 whatever the hand-over does to the step.
  if (away > kPi / 2.0f) Step(p) = 2;
}

// ---- The player's routines ---------------------------------------------------------------------------------

namespace {

void PlayerCounterSide(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  // Renewed on every frame, so the full 30 is still to run when the player gets control back.
  EmHitSetTimer(&p->hitRecord, 0, 30);
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, g_SystemWork->game.scenarioByte == 2 ? 298 : 272, EM_NO_KEYS, 3, kPlay1);
    GameRankEvent(kRankMissed);
    Step(p) = 1;
  }
  const bool ended = StepOn(u, p);
  static const Cue kCues[] = {{3, 1, 67, kAtPlayer}, {4, 1, 68, kAtPlayer}};
  Cues(u, p, kCues);
  if (ended) return Release(p);
  Finish(p);
}

void PlayerCounterBack(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  EmHitSetTimer(&p->hitRecord, 0, 30);
  // Steps 0 and 2 start the first and second motion; 1 and 3 are the same two while they run.
  if (Step(p) == 0 || Step(p) == 2) {
    const bool second = Step(p) == 2;
    const bool two = g_SystemWork->game.scenarioByte == 2;
    EmTypePlayOn(u, p, second ? (two ? 300 : 273) : (two ? 299 : 269), EM_NO_KEYS, 3, kPlay1, 5);
    OnPlayer(u, p, 3, 20);
    const Vec4 head = EmTypeJoint(p, 4);
    EmTypeSoundOf(u, 1, 67, &head);
    EmTypeSoundOf(u, 1, 68, &head);
    GameRankEvent(kRankMissed);
    // From here routine[3] counts the frames of this motion.
    p->routine[3] = 0;
    Step(p) = second ? 3 : 1;
  }
  // Stops at 255: the byte would otherwise wrap to 0 and shut the early exit below again.
  if (p->routine[3] < 255) ++p->routine[3];
  // From the 36th frame on, a held direction or select cuts the rest of the motion short.
  if (p->routine[3] > 35 && (g_PadWork.ON & kPadStruggleEnd)) return Release(p);
  const bool ended = StepOn(u, p);
  static const Cue kFirst[] = {{11, 1, 79, kAtPlayer}, {22, 5, 20, kAtPlayer}, {37, 5, 2, kAtPlayer},
                               {50, 5, 2, kAtPlayer},  {38, 5, 3, kAtPlayer},  {51, 5, 3, kAtPlayer}};
  static const Cue kSecond[] = {{12, 5, 5, kAtPlayer}, {22, 5, 2, kAtPlayer}, {35, 5, 3, kAtPlayer}};
  if (Step(p) == 3) {
    if (EmTypeModelAt(p, 12)) OnPlayer(u, p, 3, 19);
    Cues(u, p, kSecond);
  } else {
    Cues(u, p, kFirst);
  }
  if (ended) return Release(p);
  Finish(p);
}

}  // namespace

void Em39PlayerThrownBack(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    const bool two = g_SystemWork->game.scenarioByte == 2;
    // The starter passes the side in routine[3]; anything but 0 plays the same motion mirrored.
    const bool back = p->routine[3] != 0;
    EmTypePlayOn(u, p, two ? 301 : 270, two ? 302 : 271, 3, back ? kPlay1 | MOT_PLAY_MIRRORED : kPlay1);
    EmHitSetTimer(&p->hitRecord, 0, 10);
    EmPlayerPortGet().PlPlayVoice(0);
    Step(p) = 1;
  }
  if (StepOn(u, p)) return Release(p);
  Finish(p);
}

void Em39PlayerKnockedDown(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  Held(p);
  const bool alive = PlayerHp() > 0;
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, alive ? 294 : 295, EM_NO_KEYS, 3, kPlay1);
    OnPlayer(u, p, EM39_BANK, alive ? 61 : 62);
    EmPlayerPortGet().PlPlayVoice(alive ? 0 : 13);
    Step(p) = 1;
  }
  const bool ended = StepOn(u, p);
  static const Cue kAll[] = {{5, 5, 5, kAtPlayer}};
  static const Cue kAlive[] = {{88, 5, 0, kAtPlayer},  {117, 5, 0, kAtPlayer}, {107, 5, 1, kAtPlayer},
                               {131, 5, 1, kAtPlayer}, {60, 1, 4, kAtPlayer},  {60, 1, 41, kAtRoot}};
  Cues(u, p, kAll);
  if (alive) Cues(u, p, kAlive);
  // A dead player is not given back at the motion's end; he stays in the routine, still held.
  if (ended && alive) return Release(p);
  Finish(p);
}

namespace {

void PlayerOpening(EnemyBase* p, bool second) {
  Em39* u = Begin(p);
  if (!u) return;
  Held(p);
  if (Step(p) == 0) {
    // Both sides are set at fixed world positions and their motions must line up, so the player's
    // hit body is off until Release or the enemy's opening turns it on again.
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    p->position = p->prevPosition = second ? Vec4{-1736.93f, 12000.0f, -7639.26f, 1.0f}
                                           : Vec4{-1751.14f, 12000.0f, -7649.44f, 1.0f};
    p->rotation.y = second ? 2.8536134f : kPi;
    EmTypePlayOn(u, p, second ? 293 : 292, EM_NO_KEYS, 0, kPlay1);
    if (second) OnPlayer(u, p, EM39_BANK, 69);
    EmPlayerPortGet().PlShowWeapon(0, 0);
    Step(p) = 1;
  }
  const bool ended = StepOn(u, p);
  // The second opening holds its last pose: the finisher (or its absence, see Em39OpeningB) takes over.
  if (ended && !second) return Release(p);
  Finish(p);
}
void PlayerOpeningA(EnemyBase* p) { PlayerOpening(p, false); }
void PlayerOpeningB(EnemyBase* p) { PlayerOpening(p, true); }

// The player's side of Em39GrabLift. Step 1 is the pin, 2 the blow and 4 to 5 the escape; the
// enemy orders 4 directly, while the blow is read from the enemy's own step.
void PlayerPinned(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  Held(p);
  // If the enemy leaves the lift for whatever reason, the player is freed on his next run instead
  // of staying pinned by nobody.
  if (!In(u, EM39_GRAB_LIFT)) return Release(p);
  if (Step(p) == 0) {
    HitBodySetSize(&p->body, 480.0f, 10.0f, 10);
    EmPlayerPortGet().PlShowWeapon(0, 0);
    EmTypePlayOn(u, p, 275, EM_NO_KEYS, 3, kPlay1);
    Step(p) = 1;
  }
  // Em39GrabLift applies the damage before it goes to step 3, so the life read here already tells
  // whether the blow killed.
  if (Step(p) == 1 && u->routine[2] >= 2 && u->routine[2] < 4) {
    const bool alive = PlayerHp() > 0;
    EmTypePlayOn(u, p, alive ? 282 : 276, EM_NO_KEYS, 3, kPlay1);
    OnPlayer(u, p, EM39_BANK, alive ? 42 : 27);
    EmTypeVibrate(11);
    Step(p) = 2;
  }
  if (Step(p) == 4) {
    EmTypePlayOn(u, p, 277, EM_NO_KEYS, 3, kPlay1);
    Step(p) = 5;
  }
  const bool ended = StepOn(u, p);
  if (ended && Step(p) >= 2 && PlayerHp() > 0) return Release(p);
  Finish(p);
}

// The player's side of Em39GrabCombo. Even steps are orders and the odd step after each is that
// motion running: the third hold writes 4, motion 285 starts and the step becomes 5.
void PlayerHeld(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  Held(p);
  if (!In(u, EM39_GRAB_COMBO)) return Release(p);
  // Indexed by step. The zeros stand at the odd steps, which start nothing, and at 8, whose motion
  // depends on whether the player lives.
  static const uint32_t kMotions[11] = {283, 0, 284, 0, 285, 0, 286, 0, 0, 0, 280};
  const uint8_t s = Step(p);
  if (s == 0 || s == 2 || s == 4 || s == 6 || s == 8 || s == 10) {
    if (s == 0) HitBodySetSize(&p->body, 480.0f, 10.0f, 10);
    const bool alive = PlayerHp() > 0;
    const uint32_t m = s == 8 ? (alive ? 281 : 279) : kMotions[s];
    EmTypePlayOn(u, p, m, EM_NO_KEYS, s == 0 ? 5 : 0, kPlay1);
    if (s == 8) OnPlayer(u, p, EM39_BANK, alive ? 40 : 36), EmTypeVibrate(11);
    if (s == 10) OnPlayer(u, p, EM39_BANK, 37);
    Step(p) = static_cast<uint8_t>(s + 1);
  }
  const bool ended = StepOn(u, p);
  // Only the survived blow (9) and the counter (11) give control back. The end of a hold's motion
  // does not, because the enemy is about to order the next step.
  if (ended && (Step(p) == 9 || Step(p) == 11) && PlayerHp() > 0) return Release(p);
  Finish(p);
}

void PlayerCaught(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  Held(p);
  if (!In(u, EM39_GRAB_CATCH)) return Release(p);
  const bool two = g_SystemWork->game.scenarioByte == 2;
  if (Step(p) == 0) {
    EmPlayerPortGet().PlPlayVoice(0);
    HitBodySetSize(&p->body, 480.0f, 400.0f, 10);
    EmPlayerPortGet().PlShowWeapon(0, 0);
    EmTypePlayOn(u, p, two ? 303 : 287, EM_NO_KEYS, 0, kPlay1);
    Step(p) = 1;
  }
  if (Step(p) == 2) {
    EmTypePlayOn(u, p, two ? 304 : 288, EM_NO_KEYS, 0, kPlay1);
    EmTypeSoundOf(u, 1, 79, &p->position);
    Step(p) = 3;
  }
  const bool ended = StepOn(u, p);
  // This index depends on the game's state, so kCaught is built on each call while the fixed
  // tables are static.
  const uint8_t kindTwo = two ? 86 : 84;
  const Cue kCaught[] = {{19, 5, 5, kAtPlayer}, {44, 0, 13, kPad},   {79, 8, kindTwo, kAtHead},
                         {131, 0, 13, kVoice},  {152, 1, 79, kAtPlayer}};
  static const Cue kEscape[] = {{13, 1, 79, kAtPlayer}, {41, 1, 79, kAtPlayer}, {38, 1, 67, kAtHead},
                                {46, 5, 13, kAtPlayer}, {48, 5, 14, kAtPlayer}};
  if (Step(p) == 3) Cues(u, p, kEscape);
  else Cues(u, p, kCaught);
  // Only the escape gives control back by itself. After the caught motion the player waits until
  // the enemy leaves the catch, when the test at the top frees him.
  if (ended && Step(p) == 3) return Release(p);
  Finish(p);
}

// The escape's knife in the player's hand (slots 296/297 of the package): no collision, a volume on its
// joint 1, running while the world is paused.
void MakeKnife(Em39* u, EnemyBase* p) {
  if (ModelObject* knife = EmKnifeMakeInHand(u, EmPackSlot(u, 296), EmPackSlot(u, 297), "XFile\\Em\\wep\\wep1600.pmd", p,
                                             10, EmKnifeVolume{1, 1, Vec4{500, 0, 0, 1}, 1}))
    knife->SetPauseRun(1);
}

// Step 1 is the hold and runs until Em39GrabFinish orders 2. Then 3 draws the knife and 5 breaks
// free, which is the one step that gives control back.
void PlayerFinisher(EnemyBase* p) {
  Em39* u = Begin(p);
  if (!u) return;
  Held(p);
  if (Step(p) == 0) {
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    // The offset is taken from the enemy, so Em39GrabFinish moves the enemy into place before it
    // hands over this routine.
    PlaceIn(u, p, -15.66f, 934.56f);
    EmTypePlayOn(u, p, 289, EM_NO_KEYS, 0, kPlay1);
    EmPlayerPortGet().PlShowWeapon(0, 0);
    Step(p) = 1;
  }
  if (Step(p) == 2) {
    PlaceIn(u, p, 54.86f, 704.51f);
    EmTypePlayOn(u, p, 290, EM_NO_KEYS, 0, kPlay1);
    MakeKnife(u, p);
    EmPlayerPortGet().PlShowWeapon(0, 0);
    Step(p) = 3;
  }
  const bool ended = StepOn(u, p);
  static const Cue kHeld[] = {{8, 1, 52, kAtHead}, {15, 1, 52, kAtHead}, {15, 1, 7, kAtHead}, {143, 1, 74, kAtHead}};
  static const Cue kDraw[] = {{19, 1, 16, kAtHead}};
  static const Cue kFree[] = {{9, 1, 79, kAtHead}, {25, 5, 13, kAtPlayer}, {31, 5, 14, kAtPlayer}};
  switch (Step(p)) {
    case 1: Cues(u, p, kHeld); break;
    case 3:
      Cues(u, p, kDraw);
      // This is the end of the knife draw. The next motion starts now but is first stepped on the
      // next frame, so the case leaves through Finish.
      if (!ended) break;
      EmTypePlayOn(u, p, 291, EM_NO_KEYS, 0, kPlay1);
      EmPlayerPortGet().PlShowWeapon(1, 0);
      // The knife exists only from step 2 to here, and goes as the player's own weapon comes back.
      EmKnifeRelease(u);
      {
        const Vec4 head = EmTypeJoint(p, 4);
        EmTypeSoundOf(u, 1, 7, &head);
      }
      Step(p) = 5;
      break;
    case 5:
      Cues(u, p, kFree);
      if (ended) return Release(p);
      break;
    default: break;
  }
  Finish(p);
}

}  // namespace

// ---- The enemy's grab states ----------------------------------------------------------------------------------

namespace {

// Runs both openings. The first frame places the enemy and hands the player his matching routine;
// after that each side steps its own motion, and the enemy's end decides what follows.
void Opening(Em39* u, bool second) {
  Em39NoHit(u, 2);
  Em39SetHands(u, 1);
  EnemyBase* p = Player();
  if (EmEnterStep(u)) {
    Em39BodyFlags(u, false);
    Place(u, second ? Vec4{94.95f, 12000.0f, -9417.92f, 1.0f} : Vec4{220.09f, 12000.0f, -9402.42f, 1.0f},
          second ? -0.89011794f : -0.9032079f);
    Em39Play(u, second ? 243 : 241, second ? 244 : 242, 0, kPlay1);
    if (p) Hand(u, second ? PlayerOpeningB : PlayerOpeningA);
    Em39Effect(u, second ? 68 : 67, u->effectGroupA);
    if (second) {
      EmPlayerPortGet().PlSetFaceAnim(1);
      // A player left with 1 point here meets the 22-press case of Em39PressesNeeded when the
      // finisher follows.
      if (p) EmApplyDamageEx(p, 1000, 0, EM_DAMAGE_KEEP_ONE);
    }
    u->faceStep = 6;
  }
  const uint16_t status = EmTypeStep(u);
  // The motion's event turns the body on before the end; the same call after the motion covers one
  // that ends without the event.
  if (Events(u) & EM39_EV_HIT) {
    Em39BodyFlags(u, true);
    u->faceStep = 0;
  }
  if (!EmEnded(status)) return;
  u->typeFlags |= EM39_MOVE_FINISHED;
  Em39BodyFlags(u, true);
  if (second) {
    // Tested before the state changes, so the finisher is entered only when a point is near.
    // Em39GrabFinish looks the point up again for itself.
    if (TakeFinishPoint(u)) return To(u, EM39_GRAB_FINISH);
    // No finishing point: the player is handed back rather than left in the opening's last pose.
    if (p && p->linkedUnit.Get() == u) {
      EmPlayerPortGet().PlClearExtRoutine();
      EmHitSetTimer(&p->hitRecord, 0, 30);
      p->body.flags |= HIT_BODY_ON;
    }
  }
  To(u, EM39_IDLE);
}

}  // namespace

void Em39OpeningA(Em39* u) { Opening(u, false); }
void Em39OpeningB(Em39* u) { Opening(u, true); }

// The pole's pin. Step 1 waits for mashing and then the prompt; it leads to 4 if the prompt is
// taken or to 3 if the motion ends first. PlayerPinned watches these numbers, so they cannot be
// changed on this side alone.
void Em39GrabLift(Em39* u) {
  u->bodyShrinkTimer = 2;
  Em39SetHands(u, 1);
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  if (u->routine[2] == 0) {
    Em39Play(u, 171, 172, 3, kPlay1);
    if (ModelObject* pole = u->heldPole.Get()) EmEffectSpawn(pole, -1, nullptr, nullptr, EM39_BANK, 25, 0, 0, u);
    pl.PlSetFaceAnim(1);
    EmCatchPlayer(u, kPi, EM_CATCH_BOTH_SLIDE, -25.34f, 0.0f, -239.75f, PlayerPinned);
    u->body.flags |= HIT_BODY_RANK1;
    HitBodySetSize(&u->body, 500.0f, 10.0f, 10);
    // Drops presses made before the grab, so only those during the pin count towards the need.
    pl.PlMashReset();
    u->counterTaken = 0;
    u->promptVariant = static_cast<int32_t>(Em39Rand() & 1);
    Em39PlayVoice(u, Em39Coin() ? 35 : 36);
    u->routine[2] = 1;
  }
  switch (u->routine[2]) {
    case 1: {
      const int32_t need = ByRank(7, 10, 13, 15);
      const uint16_t s = EmMoveWithLinked(u, 0.3f, 0.2f);
      // The prompt needs both enough presses and the motion's event; until both hold, presses go
      // on being counted. At rank 5 ten are needed, and a tenth that comes before the event only
      // gets the prompt ready.
      if (pl.PlMashGet() < need || !(Events(u) & EM39_EV_HIT)) pl.PlMashCount();
      else if (!u->counterTaken) Prompt(u, PromptTaken, 2, u->promptVariant ? 3 : 4);
      if (u->counterTaken) {
        u->routine[2] = 4;
        Em39Play(u, 175, 176, 3, kPlay1);
        Em39Effect(u, 28);
        pl.PlSetFaceAnim(1);
        EmCatchPlayer(u, kPi, EM_CATCH_BOTH_SLIDE, -82.6f, 0.0f, -230.94f, PlayerPinned);
        // Orders the escape motion. It follows EmCatchPlayer, which starts PlayerPinned anew, so
        // the 4 is what the routine finds.
        if (p) Step(p) = 4;
        Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay1);
        u->waitFrames = 10;
        return;
      }
      if (EmEnded(s)) {
        // Damage first, then the life is read, so the motion chosen matches the result of the
        // blow.
        if (p) EmApplyDamage(p, 1150, 0);
        const bool alive = PlayerHp() > 0;
        Em39Play(u, alive ? 193 : 173, alive ? 194 : 174, 3, kPlay1);
        if (!alive) {
          if (ModelObject* pole = u->heldPole.Get()) EmEffectSpawn(pole, -1, nullptr, nullptr, EM39_BANK, 26, 0, 0, u);
        }
        u->routine[2] = 3;
      }
      return;
    }
    case 3: {
      const uint16_t status = EmTypeStep(u);
      BlowVoice(u, 11.0f, 23.0f);
      if (!EmEnded(status)) return;
      Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay5);
      if (PlayerHp() <= 0) return To(u, EM39_IDLE);
      if (!Em39FindLanding(u)) To(u, EM39_RECOVER, 1);
      return;
    }
    default: {
      // For the first 10 frames of the escape the enemy moves together with the player, to slide
      // into the new offset; after that it steps alone. An end of motion counts only once the wait
      // is used up.
      const uint16_t s = u->waitFrames > 0 ? (--u->waitFrames, EmMoveWithLinked(u, 0.3f, 0.2f)) : EmTypeStep(u);
      if (u->waitFrames == 0 && EmEnded(s) && !Em39FindLanding(u)) To(u, EM39_IDLE);
    }
  }
}

namespace {

// One hold of the combo: the enemy's motion (its keys are the next number), the player's offset,
// the prompt delay for the four rank bands, the pole's motion and up to two effects.
struct HoldRow {
  uint32_t motion;
  float x, z;
  int delay[4];
  uint32_t pole;  // 0: none
  int effects[2];
};
const HoldRow kHolds[4] = {
    {185, -288.71f, 1982.72f, {8, 12, 13, 15}, 0, {29, 0}},
    {187, -42.88f, 1328.94f, {6, 8, 9, 11}, 0, {30, 31}},
    {189, 132.05f, 1047.06f, {8, 10, 11, 13}, 39, {32, 33}},
    {191, -3.97f, 1927.6f, {9, 11, 12, 14}, 41, {34, 35}},
};

void StartHold(Em39* u, int hold) {
  const HoldRow& h = kHolds[hold];
  EnemyBase* p = Player();
  Em39Play(u, h.motion, h.motion + 1, hold == 0 ? 5 : 0, kPlay1);
  EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, h.x, 0.0f, h.z, PlayerHeld);
  // The first hold leaves the routine at its starting step; later ones order 2, 4 or 6, the even
  // entries of kMotions.
  if (p && hold > 0) Step(p) = static_cast<uint8_t>(2 * hold);
  Em39SelectHeld(u, EM39_HELD_POLE);
  if (h.pole) Em39PlayHeld(u, u->heldPole.Get(), h.pole, kPlay1);
  for (int e : h.effects)
    if (e) Em39Effect(u, e, u->effectGroupA);
  // The second hold at rank 8 waits 9 frames before its prompt.
  u->promptDelay = ByRank(h.delay[0], h.delay[1], h.delay[2], h.delay[3]);
  u->promptVariant = static_cast<int32_t>(Em39Rand() & 1);
  // Must be cleared for each hold, or the answer to the last prompt would count for this one too.
  u->counterTaken = 0;
  u->routine[3] = static_cast<uint8_t>(hold);
}

// The prompt was missed. Damage comes first because the player's offset and the motions of both
// sides depend on whether he survived it.
void StartBlow(Em39* u) {
  EnemyBase* p = Player();
  if (p) EmApplyDamage(p, 1150, 0);
  const bool alive = PlayerHp() > 0;
  EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, alive ? -451.47f : 220.72f, 0.0f, alive ? 1038.97f : 1134.69f,
                PlayerHeld);
  if (p) Step(p) = 8;
  Em39Play(u, alive ? 183 : 179, alive ? 184 : 180, 3, kPlay1);
  if (alive) Em39Effect(u, 39);
  Em39KillEffects(u, u->effectGroupA);
  Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay5);
  u->routine[2] = 8;
}

// Ends the chain in the player's favour. Both sides go to step 10, and the enemy takes 100 damage
// itself.
void StartCounter(Em39* u) {
  EnemyBase* p = Player();
  EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -3.97f, 0.0f, 1927.6f, PlayerHeld);
  if (p) Step(p) = 10;
  Em39Play(u, 181, 182, 3, kPlay1);
  Em39Effect(u, 38);
  Em39KillEffects(u, u->effectGroupA);
  Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay5);
  EmApplyDamageEx(u, 100, 0, EM_DAMAGE_KEEP_ONE);
  u->routine[2] = 10;
}

}  // namespace

void Em39GrabCombo(Em39* u) {
  u->bodyShrinkTimer = 2;
  Em39SetHands(u, 1);
  if (u->routine[2] == 0) {
    StartHold(u, 0);
    u->body.flags |= HIT_BODY_RANK1;
    HitBodySetSize(&u->body, 500.0f, 10.0f, 10);
    u->routine[2] = 1;
  }
  switch (u->routine[2]) {
    case 1: {
      const int hold = u->routine[3];
      const uint16_t s = EmMoveWithLinked(u, 0.3f, 0.2f);
      // A delay of 8 uses up eight frames and the prompt first shows on the ninth.
      if (u->promptDelay > 0) --u->promptDelay;
      else if (!u->counterTaken) Prompt(u, PromptTaken, 2, u->promptVariant ? 3 : 4);
      if (u->counterTaken) {
        // The first hold always leads to the second. The second is countered on a coin toss, the
        // third on a toss or whenever the rank is below 2, and the fourth always, so hold + 1
        // stays within the table.
        const bool counter = hold == 3 || (hold == 1 && Em39Coin()) || (hold == 2 && (Em39Coin() || Em39Rank() < 2));
        if (counter) return StartCounter(u);
        return StartHold(u, hold + 1);
      }
      // Reached only if no answer was recorded, so a press on the hold's last frame still beats
      // the blow.
      if (EmEnded(s)) StartBlow(u);
      return;
    }
    case 8: {
      const uint16_t status = EmTypeStep(u);
      BlowVoice(u, 3.0f, 12.0f);
      if (!EmEnded(status)) return;
      if (PlayerHp() > 0) return To(u, EM39_RECOVER, 1);
      if (!Em39FindLanding(u)) To(u, EM39_IDLE);
      return;
    }
    case 10:
      if (!EmEnded(EmTypeStep(u))) return;
      Em39Play(u, 118, 119, 3, kPlay1);
      Em39Effect(u, 43);
      u->turnFrames = 10;
      u->routine[2] = 11;
      return;
    default:
      // Up to pi/16 a frame for 10 frames, so it can turn at most 112.5 degrees towards the
      // player.
      if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, kPi / 16.0f);
      if (!EmEnded(EmTypeStep(u))) return;
      // The order sets the priority: a landing, then an attack, and walking only if neither was
      // chosen.
      if (Em39FindLanding(u) || Em39ChooseAttack(u)) return;
      To(u, EM39_WALK);
  }
}

void Em39GrabCatch(Em39* u) {
  u->bodyShrinkTimer = 2;
  Em39SetHands(u, 1);
  EnemyBase* p = Player();
  const bool two = g_SystemWork->game.scenarioByte == 2;
  EmPlayerPort& pl = EmPlayerPortGet();
  if (u->routine[2] == 0) {
    Em39Play(u, 233, 234, 3, kPlay1);
    pl.PlSetFaceAnim(1);
    EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -129.7f, 0.0f, 1405.22f, PlayerCaught);
    Em39PlayVoice(u, Em39Coin() ? 35 : 36);
    u->faceStep = 12;
    Em39KillEffects(u, u->effectGroupA);
    Em39Effect(u, 54, u->effectGroupA);
    if (p) EmEffectSpawn(p, -1, nullptr, nullptr, EM39_BANK, two ? 71 : 51, 0, u->effectGroupA, u);
    // A player at 1 point or less waits longest for the prompt, 18 frames at any rank.
    u->promptDelay = PlayerHp() <= 1 ? 18 : ByRank(7, 10, 12, 15);
    // The button varies only at rank 10; at other ranks it is the same one each time.
    u->promptVariant = Em39Rank() == 10 ? static_cast<int32_t>(Em39Rand() & 1) : 0;
    u->counterTaken = 0;
    u->hitSeen = 0;
    u->routine[2] = 1;
  }
  switch (u->routine[2]) {
    case 1: {
      Em39NoHit(u, 2);
      const uint16_t status = EmMoveWithLinked(u, 1.0f, 1.0f);
      const uint8_t ev = Events(u);
      // The cue closes the window: from here on no new prompt is shown.
      if (ev & EM39_EV_CUE) u->hitSeen = 1;
      // The catch kills outright, however much life is left.
      if (ev & EM39_EV_HIT) PlayerHp() = 0;
      if (u->counterTaken) {
        Em39Play(u, 235, 236, 3, kPlay1);
        pl.PlSetFaceAnim(1);
        EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -84.43f, 0.0f, 1068.35f, PlayerCaught);
        if (p) Step(p) = 2;
        Em39KillEffects(u, u->effectGroupA);
        u->faceStep = 14;
        Em39Effect(u, two ? 76 : 55, u->effectGroupA);
        if (p) EmEffectSpawn(p, -1, nullptr, nullptr, EM39_BANK, 52, 0, u->effectGroupA, u);
        u->waitFrames = 10;
        u->routine[2] = 2;
        return;
      }
      if (u->promptDelay > 0) --u->promptDelay;
      else if (!u->hitSeen) Prompt(u, PromptTaken, 3, u->promptVariant ? 4 : 3);
      if (EmEnded(status)) {
        u->attackPause = 30;
        To(u, PlayerHp() > 0 ? EM39_RECOVER : EM39_IDLE, 1);
      }
      return;
    }
    default: {
      const uint16_t s = u->waitFrames > 0 ? (--u->waitFrames, EmMoveWithLinked(u, 1.0f, 1.0f)) : EmTypeStep(u);
      // The escape may end early on the motion's cue; the wait must be over first, as in the lift.
      if (u->waitFrames == 0 && (EmEnded(s) || (Events(u) & EM39_EV_CUE))) {
        u->attackPause = 30;
        To(u, EM39_RECOVER, 1);
      }
    }
  }
}

void Em39GrabFinish(Em39* u) {
  Em39NoHit(u, 2);
  Em39SetHands(u, 1);
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  // Puts the enemy a given distance behind the point along its yaw. With yaw 0 and the point at z
  // 5000, 1145.15 gives z 3854.85.
  const auto behind = [&](float back) {
    const float s = std::sin(u->jumpYaw), c = std::cos(u->jumpYaw);
    Place(u, Vec4{u->jumpPoint.x - back * s, u->jumpPoint.y, u->jumpPoint.z - back * c, 1.0f}, u->jumpYaw);
  };
  if (u->routine[2] == 0) {
    // With no point in reach the finisher is played where the enemy stands.
    if (!TakeFinishPoint(u)) u->jumpPoint = u->position, u->jumpYaw = u->rotation.y;
    behind(1145.15f);
    Em39BodyFlags(u, false);
    Em39Play(u, 237, 238, 0, kPlay1);
    pl.PlSetFaceAnim(1);
    if (p) {
      Hand(u, PlayerFinisher);
      Step(p) = 0;
    }
    u->faceStep = 0;
    Em39KillEffects(u, u->effectGroupA);
    // shots holds the presses still to be made, counted down below.
    u->shots = Em39PressesNeeded(Em39Rank(), PlayerHp());
    u->waitFrames = 0;
    u->routine[2] = 1;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (u->routine[2] == 1) {
    // waitFrames counts upwards here, giving one effect every fourth frame.
    if (++u->waitFrames % 4 == 0) EmTypeEffectAt(u, EM39_BANK, 56, u->position);
    if (ev & EM39_EV_HIT) PlayerHp() = 0;
    if (ev & EM39_EV_CUE) {
      ActionPromptAdd(g_ActionPrompts, 25, 5, nullptr, u, 2, 2, PROMPT_CALL, 0);
      // The prompt has no callback and is only shown; the press is read here. The button's bit is
      // in the upper half of the pad word, and TRG is used so that holding it down counts once.
      if ((g_PadWork.TRG >> 32) & kConfirm) --u->shots;
      if (u->shots <= 0) {
        behind(382.78f);
        Em39Play(u, 239, 240, 0, kPlay1);
        Em39Effect(u, 57);
        pl.PlSetFaceAnim(1);
        // The enemy has just been moved by behind, so the player's routine can place him against
        // the new position when it runs step 2.
        if (p) {
          Hand(u, PlayerFinisher);
          Step(p) = 2;
        }
        u->routine[2] = 2;
        return;
      }
    }
    if (ev & EM39_EV_FALL) Em39PlayVoice(u, 82);
    if (EmEnded(status) && PlayerHp() <= 0) To(u, EM39_IDLE);
    return;
  }
  // The escape hands over to recovery at the motion's event, or at its end if no event comes.
  if (EmEnded(status) || (ev & EM39_EV_HIT)) {
    u->typeFlags |= EM39_MOVE_FINISHED;
    Em39BodyFlags(u, true);
    u->attackPause = 30;
    To(u, EM39_RECOVER, 1);
  }
}
