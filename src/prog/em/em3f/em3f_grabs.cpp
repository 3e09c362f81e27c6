/*
 * Runs the attacks in which the enemy seizes the player, together with the player's half of each.
 * Em3fGrabState advances the enemy's current state by one frame, while Em3fGrabCheck and
 * Em3fReachCheck decide whether a swing connects and switch it to a holding state. The first frame
 * of a hold hands the player a matching routine, which plays the paired motion on him and reads
 * the enemy's state to learn when to let go. The prompt callbacks hand out the dodge and counter
 * routines and set promptTaken, which the attack states read to change how they end.
 */
#include <algorithm>
#include <cmath>

#include "prog/em/em3f/em3f.h"
#include "prog/em/em_knife.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr float kDeg = kMathPi / 180.0f;
constexpr EmAttackParam kCatch{800.0f, 0, 1000, 0, 0, 0}, kSwipe{600.0f, 0, 800, 0, 0, 0};
enum : uint32_t { kKnifeTexture = 96, kKnifeModel = 97 };
constexpr uint32_t kStatusHeld = 0x8000;  // of the second status word: held by an enemy
constexpr uint16_t kOnce = MOT_PLAY_ROOT_MOTION;

SystemWorkGame& Game() { return g_SystemWork->game; }
EnemyBase* Player() { return EmTypePlayer(); }

// Accepts counters strictly between f - 0.5 and f + 0.5, so a counter that rises by 1 a frame
// matches on one frame: for 7, a value of 7.0 passes while 6.5 and 7.5 do not.
bool At(const Em3f* u, float f) { return std::fabs(u->counter - f) < 0.5f; }
void Shake() { CamShakeStart(0, 0, 5, 20.0f, 2); }
void EveryOther(Em3f* u) {
  // The parity is raised before it is tested, so starting from 0 the effect comes on the first,
  // third and fifth calls.
  if (++u->trailParity & 1) Em3fEffect(u, 10);
}
void Cues(Em3f* u, std::initializer_list<std::pair<int, float>> cues) {
  for (const auto& [s, f] : cues) Em3fCueAdd(u, s, f, 0);
}
void Hand(Em3f* u, EmRoutine routine) {
  EmPlayerPortGet().PlSetExtRoutine(u, routine);
}
// The matrix has to be recalculated after both assignments, or it would still describe the
// player's old place.
void PlaceAt(Em3f* u, EnemyBase* player) {
  player->position = u->position;
  player->rotation = u->rotation;
  player->CalcMatrix();
}
void FacePlayer(Em3f* u) {
  if (EnemyBase* p = Player()) u->rotation.y = MathYawTo(&u->position, &p->position);
}

// The closing grab of states 16, 20 and 21: the step back (motion 69 from frame 9), then state 1.
bool StepBack(Em3f* u) {
  if (u->routine[3] == 1) {
    // This steps the motion itself, so callers must test StepBack before their own EmTypeStep; the
    // other way round the motion would advance twice in a frame. It returns true even on the frame
    // that changes state, so that the caller stops there.
    if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
    return true;
  }
  return false;
}
void StartStepBack(Em3f* u, uint32_t blend) {
  Em3fPlay(u, 69, blend, 5, 9);
  // On the enemy, routine[3] marks a running step back; on the player the same field is the place
  // in a sound table.
  u->routine[3] = 1;
}

// ---- States -------------------------------------------------------------------------------------------

void Catch(Em3f* u) {
  // Step 1 turns towards the player and waits, step 2 plays a short lead-in, step 3 lunges and
  // tests for the catch, and step 4 plays the ending, which may be cut short by a step back.
  uint8_t& step = u->routine[2];
  EnemyBase* player = Player();
  const bool chained = u->repeats > 0;
  if (Em3fEntry(u)) {
    Em3fPlay(u, 27, 3, 1);
    if (player) Em3fTimedTurn(u, player->position, 18.0f * kDeg, 999);
    u->speed = 0.0f;
    Em3fPromptSetup(u, chained ? 2 : 4, 8, 999, false);
    // A repeat in a chain passes 27 instead of 35 here, and 2 instead of 4 to the prompt setup
    // above, so its timing differs from a first attempt.
    u->countdown = Em3fWindowEnd(u, chained ? 27.0f : 35.0f);
    Em3fEffect(u, 16);
    Em3fCueAdd(u, 52, 0, 0, 1);
  }
  if (step <= 3) {
    u->bits |= EM3F_VULNERABLE;
    if (Em3fPromptOpen(u)) Em3fOfferPrompt(u, Em3fPromptDodgeA);
  }
  if (step == 2 || step == 3) Em3fEffect(u, 17);
  if (StepBack(u)) return;
  const uint16_t status = EmTypeStep(u);
  if (step == 1) {
    if (player) u->turnTarget = player->position;
    Em3fTurnStep(u);
    // A dodge taken during the wait breaks it off at once, and the lunge follows without the rest
    // of the countdown.
    if (--u->countdown > 0.0f && !u->promptTaken) return;
    Em3fPlay(u, 73, 0);
    step = 2;
    return;
  }
  if (step == 2) {
    if (!EmCycled(status)) return;
    Em3fPlay(u, 28, 0);
    Em3fCueAdd(u, 32, 0, 0);
    Em3fCueAdd(u, 21, 0, 0);
    // The count is lowered before it is tested, so the lunge ends on its tenth frame at the
    // latest, after at most nine moves. A dodge taken meanwhile sets it back to 10 in Dodged.
    u->countdown = 10.0f;
    step = 3;
    return;
  }
  if (step == 3) {
    bool caught = false;
    if (player && Em3fPlayerIdle()) {
      // The catch is tested around a point set off from the enemy by 1000 in height and 500 in
      // depth, and only while the player is idle, so a player already in a routine isn't handed
      // another.
      const Vec4 at = EmFramePoint(u, 0.0f, 1000.0f, 500.0f);
      if (EmAttackPlayer(&kCatch, &at, &at, 1) & 1) {
        caught = true;
        const Vec4 hand = EmTypeJoint(u, 10);
        player->rotation.y = MathYawTo(&hand, &player->position);
        Hand(u, Em3fPlayerCaught);
        Em3fEffect(u, 44);
        EmTypeSound(u, 50, &u->position);
      }
    }
    if (--u->countdown <= 0.0f || caught) {
      Em3fEffect(u, 18);
      Em3fPlay(u, 29, 0);
      step = 4;
      return;
    }
    // Speed builds by 250 a frame up to 500 while the way is clear and the player lies within 45
    // degrees, and otherwise falls by 100 down to 0. With promptTaken set it builds regardless,
    // which carries the enemy on past a player who has dodged. A tenth of the speed is the
    // distance moved: from rest, 25 units, then 50 a frame.
    if (((u->bits & EM3F_CLEAR_WAY) && u->headYawAbs <= 45.0f * kDeg) || u->promptTaken)
      u->speed = std::min(500.0f, u->speed + 250.0f);
    else u->speed = std::max(0.0f, u->speed - 100.0f);
    u->position.x += std::sin(u->rotation.y) * u->speed * 0.1f;
    u->position.z += std::cos(u->rotation.y) * u->speed * 0.1f;
    const float floor = EmTypeFloorAt(u->position);
    // The height follows the floor only when there is one and it is less than 1000 away. A floor
    // 300 lower is followed; one 1500 lower leaves the height alone, so the lunge doesn't drop off
    // a ledge in one frame.
    if (floor > static_cast<float>(EM_TYPE_NO_FLOOR) && std::fabs(floor - u->position.y) < 1000.0f) u->position.y = floor;
    return;
  }
  const float f = EmTypeFrame(u);
  if (f >= 20.0f && f <= 30.0f && u->distanceClass <= 1) return StartStepBack(u, 5);
  if (EmCycled(status)) Em3fSetState(u, EM3F_IDLE, 0);
}

void Grab(Em3f* u) {
  EnemyBase* player = Player();
  const bool chained = u->repeats > 0, rushed = u->fromRush;
  if (Em3fEntry(u)) {
    Em3fPlay(u, 49);
    if (player) Em3fTimedTurn(u, player->position, 18.0f * kDeg, 28);
    Em3fPromptSetup(u, chained ? 2 : 5, 4, 28, true);
    // The body is widened from 450 to 810 for the swing. Em3fGrabCheck can leave this state while
    // it is still wide, which is why Throw sets 450 again itself.
    HitBodySetSize(&u->body, 810.0f, 550.0f, 10);
    Em3fEffect(u, 27);
    Cues(u, {{21, 23}, {31, 24}, {40, 31}});
    if (!rushed) Em3fCueAdd(u, 19, 2, 0);
    u->swipeHit = 0;
  }
  if (StepBack(u)) return;
  Em3fTurnStep(u);
  if (rushed) {
    // A grab that came out of a rush coasts to a stop. Starting from 500, the moves are 45, 40, 35
    // and so on, 225 units in all over ten frames.
    u->speed = std::max(0.0f, u->speed - 50.0f);
    u->position.x += std::sin(u->rotation.y) * u->speed * 0.1f;
    u->position.z += std::cos(u->rotation.y) * u->speed * 0.1f;
  }
  if (Em3fWithin(u, rushed ? 0 : 6, 27)) u->bits |= EM3F_VULNERABLE;
  if (Em3fPromptOpen(u)) {
    // The other dodge is offered when the enemy stands at a height of 2000 or more, or on a
    // different level from the player.
    const bool high = player && (u->position.y >= 2000.0f || !Em3fSameLevel(u->position.y, player->position.y, 0));
    Em3fOfferPrompt(u, high ? Em3fPromptDodgeC : Em3fPromptDodgeA);
  }
  const uint16_t status = EmTypeStep(u);
  const float f = EmTypeFrame(u);
  // The step back is open from frame 52 to 60 when the player is close. If the swipe hit and left
  // him with 1 health or less, it is skipped and the motion plays to its end.
  if (f >= 52.0f && f <= 60.0f && u->distanceClass <= 1 && (!u->swipeHit || Game().playerHp > 1)) {
    HitBodySetSize(&u->body, 450.0f, 550.0f, 0);
    return StartStepBack(u, 10);
  }
  if (!EmCycled(status)) return;
  u->fromRush = 0;
  if (u->promptTaken) return Em3fChainAttack(u);
  HitBodySetSize(&u->body, 450.0f, 550.0f, 0);
  Em3fSetState(u, EM3F_IDLE, 0);
}

// Does the shared first frame of a hold and nothing on later frames; the calling state still has
// to step the motion. Collision goes off and the player is put exactly on the enemy's position and
// rotation, because the two paired motions are played from one origin.
void HeldGrab(Em3f* u, uint32_t motion, EmRoutine routine, int effect, std::initializer_list<std::pair<int, float>> cues) {
  EnemyBase* player = Player();
  if (!Em3fEntry(u)) return;
  EmHitClear(&u->hitRecord);
  Em3fPlay(u, motion, 0, 1);
  EmTypeCollision(u, false);
  if (player) {
    Hand(u, routine);
    PlaceAt(u, player);
  }
  Em3fEffect(u, effect);
  Cues(u, cues);
}

void Throw(Em3f* u) {
  u->bits |= EM3F_IMMUNE;
  // This must come before HeldGrab, whose entry moves the step off 0; placed after it, the
  // vibration and voice would be missed.
  if (u->routine[2] == 0) {
    EmTypeVibrate(7);
    EmPlayerPortGet().PlPlayVoice(0);
  }
  HeldGrab(u, 50, Em3fPlayerThrown, 28, {{21, 0}, {31, 1}, {50, 9}});
  if (At(u, 7)) Shake();
  if (StepBack(u)) return;
  const uint16_t status = EmTypeStep(u);
  if (EmTypeFrame(u) >= 30.0f && u->routine[2] == 1) {
    EmTypeCollision(u, true);
    HitBodySetSize(&u->body, 450.0f, 550.0f, 0);
    // Moving to step 2 makes the restoring of collision and body size happen once. From here the
    // enemy either steps back, if the player is close, or lets the motion finish.
    u->routine[2] = 2;
    if (u->distanceClass <= 1) return StartStepBack(u, 5);
  }
  if (EmCycled(status)) Em3fSetState(u, EM3F_IDLE, 0);
}

// Has no way out of its own: the state is kept after the player's health is set to 0 on frame 7.
// Em3fGrabCheck leaves him at 1 until then, so he doesn't die before the motion reaches that
// moment.
void KillGrab(Em3f* u) {
  u->bits |= EM3F_IMMUNE;
  HeldGrab(u, 51, Em3fPlayerKilled, 29, {{21, 0}, {31, 1}, {50, 9}, {21, 62}, {56, 63}});
  if (At(u, 7)) {
    Game().playerHp = 0;
    Shake();
  }
  EmTypeStep(u);
}

void Reach(Em3f* u) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, 45);
    Em3fArm(u, 0, 80);
    Em3fPromptSetup(u, 4, 4, 25, true);
    Cues(u, {{25, 0}, {19, 1}, {21, 17}, {22, 18}, {23, 40}, {38, 60}});
  }
  // The bits are set afresh on each frame inside their window. The bend covers counters below 24
  // and the hold runs on to 40, so from 24 to 39 only the hold is set.
  if (u->counter < 24) u->bits |= EM3F_BEND;
  if (u->counter < 40) u->bits |= EM3F_BEND_HOLD;
  if (Em3fWithin(u, 8, 21)) u->bits |= EM3F_ARM_WINDOW;
  if (Em3fWithin(u, 6, 24)) u->bits |= EM3F_VULNERABLE;
  if (Em3fPromptOpen(u)) Em3fOfferPrompt(u, Em3fPromptDodgeB);
  if (!EmCycled(EmTypeStep(u))) return;
  if (u->promptTaken) return Em3fChainAttack(u);
  u->style = 0;
  Em3fEndAttack(u);
}

// Holds the player until frame 120 while draining his health and counting his mashing, then picks
// between the escape and the kill.
void Mash(Em3f* u) {
  u->bits |= EM3F_IMMUNE;
  EnemyBase* player = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  if (u->routine[2] == 0) {
    pl.PlMashReset();
    EmTypeVibrate(7);
    pl.PlPlayVoice(0);
    FacePlayer(u);
    u->bend = 0.0f;
  }
  // Remembered before HeldGrab changes the step, so that the arms are started only on the first
  // frame.
  const bool first = u->routine[2] == 0;
  HeldGrab(u, 46, Em3fPlayerMashHeld, 25, {{35, 5}, {36, 24}, {28, 60}, {39, 71}});
  if (first) {
    Em3fArm(u, 0, 81);
    Em3fArm(u, 1, 92, 0);
  }
  if (u->counter >= 101) EveryOther(u);
  EmTypeStep(u);
  if (player && u->routine[2] == 1) {
    EmApplyDamageEx(player, 9, 0, EM_DAMAGE_KEEP_ONE);
    // Mashing counts only while he has more than 1 health, so presses made after the drain has run
    // its course don't help.
    if (Game().playerHp > 1) pl.PlMashCount();
  }
  if (u->routine[2] == 1 && EmTypeFrame(u) >= 120.0f) {
    u->routine[2] = 2;
    // Reaching the threshold exactly is enough. At rank 4 it is 60, so a count of 60 escapes and
    // 59 is killed; with 1 health or less he is killed whatever the count.
    const bool killed = pl.PlMashGet() < Em3fMashThreshold(Em3fRank()) || Game().playerHp <= 1;
    Em3fSetState(u, killed ? EM3F_MASH_KILL : EM3F_ESCAPE, 0);
  }
}

void Escape(Em3f* u) {
  if (u->counter < 70) u->bits |= EM3F_IMMUNE;
  const bool first = u->routine[2] == 0;
  HeldGrab(u, 47, Em3fPlayerMashEscape, 26, {{37, 35}, {18, 36}, {25, 41}, {29, 50}, {16, 69}});
  if (first) {
    EmTypeCollision(u, true);
    Em3fArm(u, 0, 82);
    Em3fArm(u, 1, 93, 0);
  }
  if (u->counter < 35) EveryOther(u);
  // The player's break-out costs the enemy 75 damage on frame 35, the frame at which the trail
  // effect above stops.
  if (At(u, 35)) EmApplyDamageEx(u, 75, 0, 0);
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}

// Like KillGrab, this state doesn't end by itself; the player's health becomes 0 on frame 56 and
// the motion goes on being stepped.
void MashKill(Em3f* u) {
  u->bits |= EM3F_IMMUNE;
  const bool first = u->routine[2] == 0;
  HeldGrab(u, 48, Em3fPlayerMashKilled, 0, {{21, 57}, {30, 58}});
  if (first) {
    Em3fArm(u, 0, 83);
    Em3fArm(u, 1, 94, 0);
  }
  EveryOther(u);
  if (At(u, 56)) {
    Game().playerHp = 0;
    EmTypeVibrate(11);
  }
  EmTypeStep(u);
}

// ---- The player's routines ---------------------------------------------------------------------------------

struct TimedSound {
  // Rows must be in rising order of frame, because PlayTable stops at the first one not yet
  // reached.
  uint16_t frame, category, index;
};
using SoundTable = std::initializer_list<TimedSound>;
constexpr TimedSound kDodgeA[] = {{0, 1, 72}, {14, 1, 73}};
constexpr TimedSound kDodgeB[] = {{1, 1, 67}, {2, 1, 68}};
constexpr TimedSound kDodgeC[] = {{8, 1, 67}, {9, 1, 68}, {24, 5, 13}, {26, 5, 14}};
constexpr TimedSound kDodgeD[] = {{8, 1, 67}, {9, 1, 68}, {27, 5, 73}};
constexpr TimedSound kCounter[] = {{0, 1, 77}, {15, 1, 16}, {58, 5, 13}, {60, 5, 14}, {71, 5, 2}};
constexpr TimedSound kThrown[] = {{9, 5, 5}, {70, 1, 67}, {71, 1, 68}, {83, 5, 13}, {85, 5, 14}};
constexpr TimedSound kKilled[] = {{8, 1, 9}, {9, 5, 5}, {56, 1, 8}};
constexpr TimedSound kMashHeld[] = {{62, 1, 12}};
constexpr TimedSound kMashEscape[] = {{30, 1, 16}, {58, 5, 13}, {60, 5, 14}};
constexpr TimedSound kMashKilled[] = {{61, 1, 13}};
constexpr TimedSound kCaughtA[] = {{1, 1, 9}};
constexpr TimedSound kCaughtB[] = {{20, 5, 5}};

// Each entry once per motion start, in order, when his motion frame has reached it (routine[3] is the
// table's place).
template <size_t N>
void PlayTable(Em3f* u, EnemyBase* player, const TimedSound (&table)[N]) {
  uint8_t& next = player->routine[3];
  // A loop rather than a single test, so that rows passed in one jump all sound: going from 69 to
  // 72 in kThrown plays both 70 and 71. Testing next against N first keeps the read inside the
  // table.
  while (next < N && player->motion.data && player->motion.position >= table[next].frame) {
    EmTypeSoundOf(u, table[next].category, table[next].index, &player->position);
    ++next;
  }
}

void StartMotion(Em3f* u, EnemyBase* player, uint32_t motion, uint32_t blend, uint32_t flags) {
  EmTypePlayOn(u, player, motion, EM_NO_KEYS, blend, flags);
  // Without this reset the next motion's table would be entered partway through, at the place
  // where the last one stopped.
  player->routine[3] = 0;
}

void Release(EnemyBase* player, bool knife, Em3f* u) {
  player->body.flags |= HIT_BODY_ON;
  if (knife) {
    EmKnifeRelease(u);
    EmPlayerPortGet().PlShowWeapon(0, 1);
    if (Game().playerKind == 2) EmPlayerPortGet().PlSetHands(1, 1);
  }
  EmTypeRoutineRelease(player);
}

void MakeKnife(Em3f* u, EnemyBase* player) {
  // A knife already in hand is kept, so a hold that follows another doesn't make a second one or
  // set the hands again.
  if (EmKnifeGet()) return;
  ModelObject* knife = EmKnifeMakeInHand(u, EmPackSlot(u, kKnifeModel), EmPackSlot(u, kKnifeTexture),
                                         "XFile\\Em\\wep\\wep5300.pmd", player, 10, EmKnifeVolume{1, 1, Vec4{500, 0, 0, 1}, 1});
  EmPlayerPortGet().PlShowWeapon(1, 1);
  if (Game().playerKind == 2) EmPlayerPortGet().PlSetHands(1, 11);
  if (!knife) return;
  if (ModelPart* part = ModelGetJoint(knife, 1)) part->rotation = Vec4{-178.0f * kDeg, -27.0f * kDeg, -179.0f * kDeg, 0};
}

// The frame of a routine: the holder's package lent, his no-hit period; null: control given back.
Em3f* Begin(EnemyBase* player, int noHit) {
  Em3f* u = EmTypeRoutineHolder<Em3f>(player);
  // Renewed on each frame of the routine, so the count starts over for as long as the routine
  // runs.
  if (u) EmHitSetTimer(&player->hitRecord, 0, noHit);
  return u;
}

template <size_t N>
void Dodge(EnemyBase* player, uint32_t motion, uint32_t flags, bool face, const TimedSound (&table)[N], bool effects38) {
  Em3f* u = Begin(player, 10);
  if (!u) return;
  if (player->routine[2] == 0) {
    GameRankEvent(11);
    if (effects38) EmTypeEffect(player, EM3F_BANK, 38);
    EmTypeEffect(player, EM3F_BANK, 44);
    // Done before the motion starts, so that its root motion carries him relative to the enemy's
    // direction.
    if (face) player->rotation.y = MathYawTo(&player->position, &u->position);
    StartMotion(u, player, motion, 5, flags);
    player->routine[2] = 1;
  }
  PlayTable(u, player, table);
  if (EmCycled(EmTypeStepOn(u, player))) return EmTypeRoutineRelease(player);
  EmTypeRoutineEnd(player);
}

// A held routine: the held status, no hit, collision off, the knife where asked, placed at the enemy;
// given back when the enemy leaves the state (or, with `ends`, at the motion's end).
template <size_t N>
void Held(EnemyBase* player, int16_t state, uint32_t motion, int effect, bool knife, int noHit,
          const TimedSound (&table)[N], bool ends = false) {
  Em3f* u = Begin(player, noHit);
  if (!u) return;
  StatFlagSet(EM_STAT_GRAB);
  player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  if (player->routine[2] == 0) {
    if (knife) MakeKnife(u, player);
    StartMotion(u, player, motion, 0, 1);
    if (effect >= 0) EmTypeEffect(player, EM3F_BANK, effect);
    player->routine[2] = 1;
  }
  // Repeated each frame, so the player stays on the enemy even if either of them has been moved
  // since the last one.
  PlaceAt(u, player);
  PlayTable(u, player, table);
  const bool ended = EmCycled(EmTypeStepOn(u, player));
  // The enemy ends the hold by changing state. Only the escape passes `ends`, so there the player
  // is also freed when his own motion finishes first.
  if (u->state != state || (ends && ended)) return Release(player, knife, u);
  EmTypeRoutineEnd(player);
}

Em3f* PromptTarget(void* target) {
  auto* unit = static_cast<ModelObject*>(target);
  // The pointer may be out of date by the time the prompt is answered, so it is looked up in the
  // pool before anything is read through it. The target has to be handed over as a ModelObject
  // pointer, since a cast from void makes no adjustment for the base class.
  if (!unit || !g_EnemyPool.Holds(unit) || !UnitIsLive(unit)) return nullptr;
  return dynamic_cast<Em3f*>(static_cast<EnemyBase*>(unit));
}
void Dodged(void* target, EmRoutine routine) {
  Em3f* u = PromptTarget(target);
  if (!u || !Player()) return;
  Hand(u, routine);
  u->promptTaken = 1;
  // Gives the catch a full ten frames again, so the lunge has time to run past the dodging player.
  if (u->state == EM3F_CATCH) u->countdown = 10.0f;
}

}  // namespace

void Em3fPromptDodgeA(void* target, int32_t) { Dodged(target, Em3fPlayerDodgeA); }
void Em3fPromptDodgeB(void* target, int32_t) { Dodged(target, Em3fPlayerDodgeB); }
void Em3fPromptDodgeC(void* target, int32_t) { Dodged(target, Em3fPlayerDodgeC); }
void Em3fPromptDodgeD(void* target, int32_t) { Dodged(target, Em3fPlayerDodgeD); }
void Em3fPromptCounter(void* target, int32_t) {
  Em3f* u = PromptTarget(target);
  if (!u || !Player()) return;
  Hand(u, Em3fPlayerCounter);
  // Unlike the dodges, which let the attack play on, a counter takes the enemy out of its attack
  // at once.
  Em3fSetState(u, EM3F_COUNTERED, 0);
  FacePlayer(u);
  u->promptTaken = 1;
}

void Em3fPlayerDodgeA(EnemyBase* p) {
  Dodge(p, 98, (MathRand() & 1) ? MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED : kOnce, false, kDodgeA, true);
}
void Em3fPlayerDodgeB(EnemyBase* p) { Dodge(p, 99, kOnce, true, kDodgeB, false); }
void Em3fPlayerDodgeC(EnemyBase* p) {
  // The player is turned to face the enemy only when dodging the grab; from other states he keeps
  // his own direction.
  const Em3f* u = dynamic_cast<Em3f*>(p->linkedUnit.Get());
  Dodge(p, 100, kOnce, u && u->state == EM3F_GRAB, kDodgeC, false);
}
void Em3fPlayerDodgeD(EnemyBase* p) { Dodge(p, 101, kOnce, false, kDodgeD, false); }

void Em3fPlayerCounter(EnemyBase* player) {
  Em3f* u = Begin(player, 10);
  if (!u) return;
  if (player->routine[2] == 0) {
    GameRankEvent(9);
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    MakeKnife(u, player);
    StartMotion(u, player, 105, 0, 1);
    PlaceAt(u, player);
    EmTypeEffect(player, EM3F_BANK, 34);
    player->routine[2] = 1;
  }
  PlayTable(u, player, kCounter);
  // His body can be touched again from frame 35, well before the motion ends; Release sets the
  // same flag at the end as well.
  if (player->motion.position >= 35.0f) player->body.flags |= HIT_BODY_ON;
  if (EmCycled(EmTypeStepOn(u, player))) return Release(player, true, u);
  EmTypeRoutineEnd(player);
}

void Em3fPlayerThrown(EnemyBase* p) { Held(p, EM3F_THROW, 106, 36, false, 10, kThrown); }
void Em3fPlayerKilled(EnemyBase* p) { Held(p, EM3F_KILL_GRAB, 107, 37, false, 10, kKilled); }
void Em3fPlayerMashHeld(EnemyBase* p) { Held(p, EM3F_MASH, 102, -1, true, 10, kMashHeld); }
void Em3fPlayerMashEscape(EnemyBase* p) { Held(p, EM3F_ESCAPE, 103, 32, true, 2, kMashEscape, true); }
void Em3fPlayerMashKilled(EnemyBase* p) { Held(p, EM3F_MASH_KILL, 104, 33, true, 2, kMashKilled); }

// Plays up to three motions in turn: 108, then 109 once frame 1 is reached, then 110 when that has
// cycled. With no health left 110 isn't started, and step 3 waits on the motion already playing.
// Unlike Held, it doesn't look at the enemy's state.
void Em3fPlayerCaught(EnemyBase* player) {
  Em3f* u = Begin(player, 2);
  if (!u) return;
  uint8_t& step = player->routine[2];
  if (step == 0) {
    StartMotion(u, player, 108, 0, 1);
    step = 1;
  }
  const uint16_t status = EmTypeStepOn(u, player);
  if (step == 1) {
    PlayTable(u, player, kCaughtA);
    if (player->motion.position >= 1.0f) {
      StartMotion(u, player, 109, 0, 1);
      EmTypeVibrate(7);
      Shake();
      EmTypeSound(u, 50, &player->position);
      step = 2;
    }
  } else if (step == 2) {
    PlayTable(u, player, kCaughtB);
    if (EmCycled(status)) {
      if (Game().playerHp > 0) StartMotion(u, player, 110, 0, 1);
      step = 3;
    }
  } else if (EmCycled(status)) {
    return EmTypeRoutineRelease(player);
  }
  EmTypeRoutineEnd(player);
}

// Falls as the rank rises: 5 up to rank 1, 4 up to 3, 3 up to 6, 2 up to 9 and 1 above that. Rank
// 5 fails the first two tests and gives 3.
int Em3fKneelCount(int rank) { return rank <= 1 ? 5 : rank <= 3 ? 4 : rank <= 6 ? 3 : rank <= 9 ? 2 : 1; }
// Rank 0 gives 40 and each rank adds 5, until rank 10 reaches the ceiling of 90.
int Em3fMashThreshold(int rank) { return std::min(rank * 5 + 40, 90); }

// Tests the swing between frames 23 and 28. A player in front and on the same level can be seized;
// otherwise the swing is only a swipe, and swipeHit keeps it from landing twice in one grab.
void Em3fGrabCheck(Em3f* u) {
  if (u->routine[2] == 0 || u->hp <= 0 || u->swipeHit || !Em3fWithin(u, 23, 28) || !Em3fPlayerIdle()) return;
  EnemyBase* player = Player();
  u->turnRate = 6.0f * kDeg;
  const Vec4 at = EmFramePoint(u, 0.0f, 1000.0f, 600.0f);
  const bool front = u->headYawAbs < 90.0f * kDeg && Em3fSameLevel(u->position.y, player->position.y, 0);
  if (!front) {
    if (EmAttackPlayer(&kSwipe, &at, &at, 1) & 1) {
      EmTypeVibrate(7);
      Shake();
      PlSpawnHitEffect(0, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_NUMBER);
      u->swipeHit = 1;
      EmTypeSoundOf(u, 1, 75, &player->position);
    }
    return;
  }
  const Vec4 above = EmRaised(player->position, 1000.0f);
  // Both points are raised by 1000, so on level ground this measures the flat distance from the
  // player to the grab point. Squared values are compared: 500 away gives 250000, under 360000,
  // and he is seized.
  if (EmDist2(above, at) >= 600.0f * 600.0f) return;
  EmApplyDamageEx(player, 9999, 0, 0);
  if (Game().playerHp > 0) {
    Em3fSetState(u, EM3F_THROW, 0);
  } else {
    // The damage is applied first and the health left decides the outcome. One point is given back
    // here so that KillGrab can take it at the right frame of its motion.
    Game().playerHp = 1;
    Em3fSetState(u, EM3F_KILL_GRAB, 0);
  }
}

void Em3fReachCheck(Em3f* u) {
  // A hit on the limb is handled before the reach is tested, so a reach that is struck recoils
  // even on a frame where it would have caught him.
  if (u->routine[2] != 0 && u->hp > 0 && u->limbBytes.hitReaction) {
    Em3fSetState(u, EM3F_RECOIL, 0);
    return;
  }
  EnemyBase* player = Player();
  if (!player || !Em3fWithin(u, 28, 33) || !(u->bits & EM3F_CLEAR_WAY) ||
      !Em3fSameLevel(u->position.y, player->position.y, 0) || !Em3fPlayerIdle())
    return;
  const Vec4 from = EmRaised(u->position, 1000.0f);
  const float yaw = MathYawTo(&u->position, &player->position);
  // The line runs 3500 units towards the player at a height of 1000, using the direction to him
  // and not the enemy's own facing.
  const Vec4 to = EmYawFramePoint(from, yaw, 0.0f, 0.0f, 3500.0f);
  if (HitCheckLine(&HitSysSat, &from, &to, nullptr, nullptr, 0, 0x4000)) return;
  u->bits |= EM3F_REACH_BLOCKED;
  // Any of the arm's joints within 350 of the point 1500 above him: the mash grab.
  ModelObject* arm = u->arms[0].Get();
  const Vec4 target = EmRaised(player->position, 1500.0f);
  bool near = false;
  for (int j : {3, 4, 5, 6, 7, 10, 13})
    if (arm && EmDist2(EmTypeJoint(arm, j), target) < 350.0f * 350.0f) near = true;
  if (near) Em3fSetState(u, EM3F_MASH, 0);
}

void Em3fGrabState(Em3f* u) {
  // The state is read once per call, so a change made inside a handler takes effect on the next
  // call. States not listed do nothing here.
  switch (u->state) {
    case EM3F_CATCH: return Catch(u);
    case EM3F_GRAB: return Grab(u);
    case EM3F_THROW: return Throw(u);
    case EM3F_KILL_GRAB: return KillGrab(u);
    case EM3F_REACH: return Reach(u);
    case EM3F_MASH: return Mash(u);
    case EM3F_ESCAPE: return Escape(u);
    case EM3F_MASH_KILL: return MashKill(u);
    default: return;
  }
}
