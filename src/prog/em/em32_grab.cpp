// Type 0x32's holds on the player: the lash grab (17) after a lash-grab's contact, the devour (30) after
// a snap's, and the ceiling grab (27) after the drop from the ceiling (26), with the routines they run on
// the player, and the drop's dodge. The player mashes to escape, is freed from the lash grab when the
// creature is shot, and dies when the hold runs out; a wall between them sends the creature to its damage
// routine, and the player's routine ends by itself once the creature leaves the hold.
#include <cstdint>

#include "prog/em/em32.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kPi = kMathPi;
constexpr float kTurn = 1.3089969f;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
// The hold from above plays the player's motions with the package's extra play bit 0x200.
constexpr uint16_t kPlayAbove = MOT_PLAY_ROOT_MOTION | 0x200;
enum : int { kRankGrabbed = 2, kRankDodged = 9, kRankMissed = 11, kPromptBucket = 11, kDropPrompt = 19 };
enum : int32_t { kEscapePresses = 30, kHoldBite = 20 };
// The pad's five lowest buttons end the side jump early.
enum : uint64_t { kLowButtons = 0x1F };
// The holds' steps; the creature moves the held player on by writing his step (escape, kill).
enum : uint8_t { kStart = 0, kHeld = 1, kEscape = 2, kEscapeMove = 3, kKill = 4, kKilling = 5 };

uint8_t& Step(EnemyBase* u) { return u->routine[2]; }
int16_t PlayerHp() { return g_SystemWork->game.playerHp; }
bool HitComing(const Em32* u) { return (u->hitRecord.state & EM_HIT_PENDING) || u->hitRecord.timer; }
uint16_t Linked(EnemyBase* unit) { return EmMoveWithLinked(unit, 1.0f, 1.0f); }

Em32* CreatureOf(EnemyBase* player) { return dynamic_cast<Em32*>(player->linkedUnit.Get()); }
bool Holding(const Em32* u, uint8_t sub) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub; }

// The contact checks' guard: alive, past the first step, and a clear line (500 up) in the main system.
bool CanTouch(Em32* u) {
  if (u->hp <= 0 || Step(u) == 0) return false;
  EnemyBase* p = EmTypePlayer();
  if (!p) return false;
  const Vec4 a = EmRaised(u->position, 500.0f), b = EmRaised(p->position, 500.0f);
  return !HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0);
}

// The contact of the lash-grab and the snap: record 1 at the tentacle parts starts the hold `hold`.
void Contact(Em32* u, uint8_t hold) {
  if (!CanTouch(u)) return;
  const uint32_t need = EM32_SEES | EM32_SEES_ANY;
  if ((u->typeFlags & need) != need || !(EmTypeEvents(u) & EM32_EV1)) return;
  for (int part = 18; part <= 25 && !u->hitDone; ++part) Em32AttackHitAtPart(part, u, 1);
  if (u->hitDone) Em32To(u, hold);
}

void StopSounds(Em32* u) {
  uint32_t handle = static_cast<uint32_t>(u->stateValue);
  EmTypeSoundStop(&handle);
  u->stateValue = 0;
  EmTypeSoundStop(&u->grabSound);
}

// The start of a hold: the cry and face, the catch, the mash count, the sounds.
void BeginHold(Em32* u, float x, float z, EmRoutine routine, int grabSound) {
  EmPlayerPort& pl = EmPlayerPortGet();
  pl.PlPlayVoice(0);
  pl.PlSetFaceAnim(1);
  EmCatchPlayer(u, kPi, EM_CATCH_VICTIM_SLIDES, x, 0.0f, z, routine);
  GameRankEvent(kRankGrabbed);
  pl.PlMashReset();
  Em32StopLoopSound(u);
  Em32Sound(u, 13);
  u->grabSound = Em32Sound(u, grabSound);
  u->stateValue = 0, u->timerA = 0, u->timerB = 0;
}

// The player re-placed for a later motion of the hold, and moved on to `playerStep`.
void Replace(Em32* u, float x, float z, EmRoutine routine, uint8_t playerStep) {
  EmPlayerPortGet().PlSetFaceAnim(1);
  EmCatchPlayer(u, kPi, EM_CATCH_VICTIM_SLIDES, x, 0.0f, z, routine);
  if (EnemyBase* p = EmTypePlayer()) Step(p) = playerStep;
}

// The bite of a hold frame (20 that keep him at 1) and the mash count.
void Bite() {
  if (EnemyBase* p = EmTypePlayer()) EmApplyDamageEx(p, kHoldBite, 0, EM_DAMAGE_KEEP_ONE);
  EmPlayerPortGet().PlMashCount();
}
bool Mashed(int32_t more) { return EmPlayerPortGet().PlMashGet() > more; }

// The release after an escape: the ceiling or a near leap, else turn or threat.
void Release(Em32* u) {
  if (u->phase == 0 && EmTypeRand() % 10 > 7 && Em32FindCeilingPoint(u)) return;
  if (EmTypeRand() % 10 > 4 && u->playerDist2 < 1.6e7f && Em32FindLeapPointNear(u)) return;
  if (u->routeYawAbs > kTurn) return Em32To(u, EM32_TURN);
  u->decideTimer = 60;
  Em32To(u, EM32_THREAT);
}

// After the ceiling grab or the drop: a close ceiling point (after a hit or on an even chance), else hide.
void BackToCeiling(Em32* u) {
  if ((u->hitDone || (EmTypeRand() & 1)) && Em32FindCeilingPointClose(u)) return;
  Em32To(u, EM32_CEILING_HIDE);
}

// The escape's linked frames, then collisions on and the release at the motion's end.
void EscapeMove(Em32* u, void (*release)(Em32*) = Release) {
  uint16_t s;
  if (u->timerA > 0) {
    --u->timerA;
    s = Linked(u);
  } else {
    Em32Collisions(u, true);
    s = EmTypeStep(u);
  }
  if (EmTypeEvents(u) & EM32_EV1) StopSounds(u);
  if (EmEnded(s)) release(u);
}

// A blocked line: both sounds stop and the creature takes the damage routine.
bool BlockedOff(Em32* u) {
  if (!Em32PlayerBlocked(u)) return false;
  StopSounds(u);
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, 0);
  return true;
}

// A player routine's common frame: status flag 48, his no-hit timer and the creature's package.
void HoldPlayer(Em32* u, EnemyBase* player) {
  StatFlagSet(EM_STAT_GRAB);
  EmHitSetTimer(&player->hitRecord, 0, 10);
  player->dataBlock = u->dataBlock;
}
void LetGo(EnemyBase* player) {
  EmPlayerPortGet().PlClearExtRoutine();
  EmHitSetTimer(&player->hitRecord, 0, 30);
}

// The player's escape: its motion and effect, then his timer's linked frames and the end.
void PlayerEscape(Em32* u, EnemyBase* player, uint32_t motion, int effect, uint16_t flags = kPlay1) {
  EmTypePlayOn(u, player, motion, EM_NO_KEYS, 0, flags);
  if (effect >= 0) EmTypeEffect(player, EM32_BANK, effect);
  u->playerTimer = 15;
  Step(player) = kEscapeMove;
}
// True at its end, when the player is let go.
bool PlayerEscapeMove(Em32* u, EnemyBase* player) {
  if (u->playerTimer > 0) {
    --u->playerTimer;
    Linked(player);
    return false;
  }
  const uint16_t s = EmTypeStepOn(u, player);
  if (!EmEnded(s)) return false;
  EmTypeCollision(player, true);
  LetGo(player);
  return true;
}

}  // namespace

void Em32GrabCheck(Em32* u) { Contact(u, EM32_GRAB); }
void Em32DevourCheck(Em32* u) { Contact(u, EM32_DEVOUR); }
void Em32DropCheck(Em32* u) {
  if (!CanTouch(u) || !(EmTypeEvents(u) & EM32_EV1)) return;
  for (int part = 18; part <= 25 && !u->hitDone; ++part) Em32AttackHitAtPart(part, u, 3);
  if (u->hitDone) Em32To(u, EM32_CEILING_GRAB);
}

void Em32Prompt(Em32* u, int caption, void (*callback)(void*, int32_t), int value, int kind) {
  ActionPromptAdd(g_ActionPrompts, caption, kPromptBucket, callback, u, static_cast<uint32_t>(value), kind, PROMPT_CALL,
                  0);
}

// The dodge callbacks: the player's routine (its argument after the hand-over) and rank event 9.
void Em32OnSideDodge(void* creature, int32_t) {
  EmPlayerPortGet().PlSetExtRoutine(static_cast<Em32*>(creature), Em32PlDodge);
  GameRankEvent(kRankDodged);
}
void Em32OnDropDodge(void* creature, int32_t) {
  EmPlayerPortGet().PlSetExtRoutine(static_cast<Em32*>(creature), Em32PlDodge);
  if (EnemyBase* p = EmTypePlayer()) p->routine[3] = 1;
  GameRankEvent(kRankDodged);
}

void Em32OnJumpDodge(void* creature, int32_t) {
  auto* u = static_cast<Em32*>(creature);
  if (u->promptUsed) return;
  u->promptUsed = 1;
  EmPlayerPortGet().PlSetExtRoutine(u, Em32PlSideJump);
  GameRankEvent(kRankDodged);
}

void Em32PlSideJump(EnemyBase* player) {
  player->hitRecord.timer = 30;
  Em32* u = CreatureOf(player);
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  if (Step(player) == 0) {
    // Sideways to the creature: the yaw snaps to its side line when near it, or to the line's far end.
    const float h = MathWrapAngle(u->rotation.y + kPi / 2.0f);
    const float d = MathWrapAngle(player->rotation.y - h);
    if (d >= -kPi / 4.0f && d <= kPi / 4.0f) player->rotation.y = h;
    else if (d > 3.0f * kPi / 4.0f || d < -3.0f * kPi / 4.0f) player->rotation.y = MathWrapAngle(h + kPi);
    EmTypePlayOn(u, player, 147, EM_NO_KEYS, 3, kPlay1);
    EmTypeEffect(player, 3, 20);
    EmTypeSoundOf(u, 1, 67, &player->position);
    EmTypeSoundOf(u, 1, 68, &player->position);
    GameRankEvent(kRankMissed);
    u->playerTimer = 45, u->playerFlag = 0;
    Step(player) = 1;
    return;
  }
  if (u->playerTimer > 0) --u->playerTimer;
  else if (g_PadWork.ON & kLowButtons) u->playerFlag = 1;
  const uint16_t s = EmTypeStepOn(u, player);
  static const struct {
    float frame;
    int category, index;
  } kCues[] = {{11, 1, 79}, {22, 5, 20}, {37, 5, 2}, {50, 5, 2}, {38, 5, 3}, {51, 5, 3}};
  if (player->motion.data)
    for (const auto& c : kCues)
      if (player->motion.position > c.frame - 0.3f && player->motion.position < c.frame + 0.3f)
        EmTypeSoundOf(u, c.category, c.index, &player->position);
  if (EmEnded(s) || u->playerFlag) EmPlayerPortGet().PlClearExtRoutine();
}

void Em32OnLungeDodge(void* creature, int32_t) {
  EmPlayerPortGet().PlSetExtRoutine(static_cast<Em32*>(creature), Em32PlDive);
  GameRankEvent(kRankDodged);
}

void Em32DodgeCamera(Em32* u) { EmTypeCameraDodge(&u->camera, &HitSysEat); }

void Em32PlDive(EnemyBase* player) {
  player->hitRecord.timer = 30;
  Em32* u = CreatureOf(player);
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  if (Step(player) == 0) {
    // Mirrored (to the left) when the right is blocked, or on an even chance when both are clear.
    Vec4 from{}, right{}, left{};
    const Vec4 f{0, 500, 0, 1}, r{2000, 500, 1000, 1}, l{-2000, 500, 1000, 1};
    MtxApplyPoint(&player->world, &f, &from);
    MtxApplyPoint(&player->world, &r, &right);
    MtxApplyPoint(&player->world, &l, &left);
    const bool rightBlocked = HitCheckLine(&HitSysSat, &from, &right, nullptr, nullptr, 0, 0);
    const bool leftBlocked = HitCheckLine(&HitSysSat, &from, &left, nullptr, nullptr, 0, 0);
    const bool mirrored = leftBlocked || (!rightBlocked && (EmTypeRand() & 1) == 0);
    EmTypePlayOn(u, player, 145, 146, 3, mirrored ? kPlay1 | MOT_PLAY_MIRRORED : kPlay1);
    GameRankEvent(kRankMissed);
    EmTypeSoundOf(u, 1, 72, &player->position);
    EmTypeSoundOf(u, 1, 17, &player->position);
    u->playerTimer = 50, u->playerFlag = 15;
    Step(player) = 1;
    return;
  }
  Em32DodgeCamera(u);
  const uint16_t s = EmTypeStepOn(u, player);
  if (player->motion.data && player->motion.position > 11.7f && player->motion.position < 12.3f) {
    EmTypeEffectAt(player, 3, 19, player->position);
    EmTypeSoundOf(u, 5, 5, &player->position);
  }
  if (u->playerFlag != 0)
    player->rotation.y = MathWrapAngle(player->rotation.y +
                                       MathYawStepTo(&player->position, &u->position, player->rotation.y, kPi / 8.0f));
  if (EmEnded(s)) u->playerTimer = 0;
  if (u->playerTimer > 0) --u->playerTimer;
  if (u->playerTimer == 0) EmPlayerPortGet().PlClearExtRoutine();
}

void Em32PlDodge(EnemyBase* player) {
  EmHitSetTimer(&player->hitRecord, 0, 30);
  Em32* u = CreatureOf(player);
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  if (Step(player) == 0) {
    // Away from the creature: the motion by the side it stands on and the dodge's kind.
    const float a = MathYawStepTo(&player->position, &u->position, player->rotation.y, kPi);
    const bool behind = a >= kPi / 2.0f || a <= -kPi / 2.0f;
    const uint32_t motion = player->routine[3] == 1 ? (behind ? 141 : 142) : (behind ? 144 : 143);
    EmTypePlayOn(u, player, motion, EM_NO_KEYS, 3, kPlay1);
    EmTypeSoundOf(u, 1, 72, &player->position);
    GameRankEvent(kRankMissed);
    Step(player) = 1;
    return;
  }
  if (EmEnded(EmTypeStepOn(u, player))) EmPlayerPortGet().PlClearExtRoutine();
}

void Em32Drop(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_BG;
  Em32Shield(u, true);
  if (EmEnterStep(u)) {
    EmTypePlay(u, 20, 21, 3, kPlay1);
    EmiPoint point{};
    if (u->curPoint != EM32_NO_POINT && EmiPointGet(u->curPoint, &point))
      u->moveRest = Vec4{point.position.x - u->position.x, 0.0f, point.position.z - u->position.z, 0.0f};
    else
      u->moveRest = Vec4{};
    u->hitDone = 0, u->timerA = 0;
    // The prompt's frames by rank (the last rule that applies wins).
    const uint8_t rank = g_SystemWork->game.rank;
    int32_t frames = 25;
    if (rank < 4) frames = 37;
    if (rank < 2) frames = 30;
    if (rank > 6) frames = 23;
    if (rank == 10) frames = 20;
    u->timerB = frames;
    Em32Opacity(u, 0.0f);
    Em32Drawn(u, true);
    Em32Effect(u, 18);
    u->stateValue = rank < 4 ? 0 : static_cast<int32_t>(EmTypeRand() & 1);
  }
  Em32Opacity(u, u->opacity + 0.1f > 1.0f ? 1.0f : u->opacity + 0.1f);
  if (EmTypeEvents(u) & EM32_EV4) Em32Glide(u, 0.1f);
  if (EmTypeEvents(u) & EM32_EV2) Em32FirstVisit(u, 0);
  const uint16_t s = EmTypeStep(u);
  if (!EmEnded(s)) {
    if (u->timerA > 0) {
      --u->timerA;
    } else if (u->timerB > 0 && !u->hitDone && u->playerDist2 < 1.6e7f) {
      --u->timerB;
      Em32Prompt(u, kDropPrompt, Em32OnDropDodge, 1, u->stateValue == 1 ? 4 : 3);
    }
    return;
  }
  GameRankEvent(kRankMissed);
  BackToCeiling(u);
}

void Em32CeilingGrab(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_BG;
  EmHitSetTimer(&u->hitRecord, 0, 2);
  Em32Shield(u, true);
  EnemyBase* p = EmTypePlayer();
  switch (Step(u)) {
    case kStart:
      EmTypePlay(u, 38, 39, 0, kPlay1);
      BeginHold(u, -83.83f, -2411.41f, Em32PlHeldAbove, 21);
      Em32Collisions(u, false);
      Em32Effect(u, 13, u->effGroupB);
      if (p) EmTypeEffect(p, EM32_BANK, 20, 0, u->effGroupB);
      u->timerA = 125;
      Step(u) = kHeld;
      break;
    case kHeld:
      Linked(u);
      if (u->timerA > 0) {
        --u->timerA;
        Bite();
        if (PlayerHp() > 1 && Mashed(kEscapePresses)) {
          Step(u) = kEscape;
        } else if (u->timerB > 0) {
          --u->timerB;
        } else {
          Em32Effect(u, 7);
          u->timerB = 4;
        }
      }
      if (EmTypeEvents(u) & EM32_EV1) {
        g_SystemWork->game.playerHp = 0;
        EmTypeVibrate(11);
      }
      if (EmTypeFrameWithin(u, 13.7f, 14.3f)) u->stateValue = static_cast<int32_t>(Em32Sound(u, 14));
      if (p && EmTypeFrameWithin(u, 17.7f, 18.3f)) EmTypeSound(u, 18, &p->position);
      if (EmTypeFrameWithin(u, 188.7f, 189.3f)) Em32Drawn(u, false);
      break;
    case kEscape:
      EmTypePlay(u, 40, 41, 0, kPlay1);
      Replace(u, 58.78f, -468.21f, Em32PlHeldAbove, kEscape);
      Em32KillGroup(u, u->effGroupB);
      u->timerA = 15;
      Step(u) = kEscapeMove;
      break;
    default: EscapeMove(u, BackToCeiling); break;
  }
}

void Em32PlHeldAbove(EnemyBase* player) {
  Em32* u = CreatureOf(player);
  if (!u) return LetGo(player);
  HoldPlayer(u, player);
  switch (Step(player)) {
    case kStart:
      EmTypePlayOn(u, player, 134, EM_NO_KEYS, 0, kPlayAbove);
      EmTypeCollision(player, false);
      Step(player) = kHeld;
      break;
    case kHeld:
      Linked(player);
      if (player->motion.data && player->motion.position > 259.7f && player->motion.position < 260.3f)
        EmTypeSoundOf(u, 5, 5, &player->position);
      if (!Holding(u, EM32_CEILING_GRAB)) {
        EmTypeCollision(player, true);
        LetGo(player);
      }
      break;
    case kEscape: return PlayerEscape(u, player, 135, 40, kPlayAbove);
    default: PlayerEscapeMove(u, player); return;
  }
}

void Em32Grab(Em32* u) {
  u->typeFlags |= EM32_GUARDED;
  EnemyBase* p = EmTypePlayer();
  switch (Step(u)) {
    case kStart:
      EmTypePlay(u, 42, EM_NO_KEYS, 0, kPlay1);
      BeginHold(u, -244.56f, -1746.94f, Em32PlHeld, 21);
      EmHitSetTimer(&u->hitRecord, 0, 0);
      Step(u) = kHeld;
      break;
    case kHeld: {
      const uint16_t s = Linked(u);
      if (EmEnded(s)) {
        u->hitRecord.timer = 2;
        Step(u) = kKill;
        break;
      }
      if (u->timerB > 0) {
        --u->timerB;
      } else {
        Em32Effect(u, 7);
        u->timerB = 4;
      }
      if (EmTypeFrameWithin(u, 9.7f, 10.3f)) u->stateValue = static_cast<int32_t>(Em32Sound(u, 14));
      if (p && EmTypeFrameWithin(u, 29.7f, 30.3f)) EmTypeSound(u, 18, &p->position);
      Bite();
      if ((PlayerHp() > 1 && Mashed(kEscapePresses)) || HitComing(u)) {
        Step(u) = kEscape;
        break;
      }
      BlockedOff(u);
      break;
    }
    case kEscape:
      EmTypePlay(u, 43, 44, 0, kPlay1);
      Replace(u, 244.4f, -1558.34f, Em32PlHeld, kEscape);
      u->timerA = 15;
      Step(u) = kEscapeMove;
      break;
    case kEscapeMove: EscapeMove(u); break;
    case kKill:
      EmTypePlay(u, 45, 46, 0, kPlay1);
      Replace(u, 0.0f, -1456.3f, Em32PlHeld, kKill);
      g_SystemWork->game.playerHp = 0;
      Step(u) = kKilling;
      break;
    default:
      u->hitRecord.timer = 2;
      Linked(u);
      break;
  }
}

void Em32PlHeld(EnemyBase* player) {
  Em32* u = CreatureOf(player);
  if (!u) return LetGo(player);
  HoldPlayer(u, player);
  switch (Step(player)) {
    case kStart:
      EmTypePlayOn(u, player, 136, EM_NO_KEYS, 0, kPlay1);
      Step(player) = kHeld;
      break;
    case kHeld:
      Linked(player);
      if (!Holding(u, EM32_GRAB)) LetGo(player);
      break;
    case kEscape: return PlayerEscape(u, player, 137, 41);
    case kEscapeMove: PlayerEscapeMove(u, player); return;
    case kKill:
      EmTypePlayOn(u, player, 138, EM_NO_KEYS, 0, kPlay1);
      Step(player) = kKilling;
      break;
    default:
      Linked(player);
      if (player->motion.data && player->motion.position > 39.7f && player->motion.position < 40.3f) EmTypeVibrate(11);
      break;
  }
}

void Em32Devour(Em32* u) {
  u->hitRecord.timer = 2;
  switch (Step(u)) {
    case kStart:
      EmTypePlay(u, 164, 165, 0, kPlay1);
      BeginHold(u, 248.54f, -3618.97f, Em32PlDevoured, 28);
      Em32Effect(u, 14, u->effGroupB);
      Step(u) = kHeld;
      break;
    case kHeld: {
      Linked(u);
      if (EmTypeEvents(u) & EM32_EV1) g_SystemWork->game.playerHp = 0;
      if (PlayerHp() >= 2) {
        Bite();
        if (Mashed(kEscapePresses)) Step(u) = kEscape;
        break;
      }
      if (EmTypeEvents(u) & EM32_EV2) u->stateValue = static_cast<int32_t>(Em32Sound(u, 14));
      BlockedOff(u);
      break;
    }
    case kEscape:
      EmTypePlay(u, 166, 167, 0, kPlay1);
      Em32HideRemains(u);
      Replace(u, -127.95f, -2747.37f, Em32PlDevoured, kEscape);
      Em32KillGroup(u, u->effGroupB);
      Em32Effect(u, 19);
      Em32Sound(u, 15);
      u->timerA = 15;
      Step(u) = kEscapeMove;
      break;
    default: EscapeMove(u); break;
  }
}

void Em32PlDevoured(EnemyBase* player) {
  Em32* u = CreatureOf(player);
  if (!u) return LetGo(player);
  HoldPlayer(u, player);
  switch (Step(player)) {
    case kStart:
      EmTypePlayOn(u, player, 158, EM_NO_KEYS, 0, kPlay1);
      Linked(player);
      EmTypeEffect(player, EM32_BANK, g_OptionWork->language2 != 0 ? 44 : 45, 0, u->effGroupB);
      Step(player) = kHeld;
      break;
    case kHeld:
      Linked(player);
      if (g_OptionWork->language2 != 0 && EmTypeModelAt(player, 110.0f)) {
        Em32ShowRemains(u);
        player->flags &= ~EM_OBJ_DRAWN;
      }
      if (!Holding(u, EM32_DEVOUR)) {
        Em32KillGroup(u, u->effGroupB);
        LetGo(player);
      }
      break;
    case kEscape:
      player->flags |= EM_OBJ_DRAWN;
      PlayerEscape(u, player, 159, -1);
      EmPlayerPortGet().PlShowWeapon(0, 0);
      Em32TakeEscapeKnife(u, player);
      return;
    default:
      if (PlayerEscapeMove(u, player)) {
        Em32DropEscapeKnife(u);
        EmPlayerPortGet().PlShowWeapon(1, 0);
      }
      return;
  }
}
