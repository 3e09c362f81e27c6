// Type 0x2B: the weak point's damage states, the counter-attack, the death and the arena.
#include "prog/em/em2b_weak.h"

#include <cmath>

#include "prog/em/em2b.h"
#include "prog/em/em2b_attack.h"
#include "prog/em/em2b_decide.h"
#include "prog/em/em2b_grab.h"
#include "prog/em/em_knife.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/target/render_tex.h"

namespace {

constexpr float kPi = kMathPi;
// The single-play flags pair with EmEnded and the looping ones with EmCycled; a state that changes
// one has to change the other with it.
constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint32_t kPlay69 = kPlay5 | MOT_PLAY_MIRRORED;
// Bits of the playing motion's events, so their effect depends on the state. The window bit opens
// the dodge prompt in Fall, lets a dead giant fall early in Burst and plays a sound in
// Em2bArenaStand.
enum : uint8_t { kEventHit = 0x1, kEventSecond = 0x2, kEventWindow = 0x4 };
enum : int { kPromptBucket = 11, kPromptStab = 25, kPromptPress = 41, kPromptDodge = 37 };
enum : int { kKindAction = 1, kKindPressA = 2, kKindShown = 13, kKindBoth = 3 };
constexpr uint64_t kPressKey1 = 1ull << 42, kPressKey0 = 1ull << 40;

// The reactions' looping motions; their states end with the motion's first cycle.
uint32_t ByStride(const Em2b* u) { return u->stride == 1 ? kPlay69 : kPlay5; }
bool Event(const Em2b* u, uint8_t bit) { return (EmTypeEvents(u) & bit) != 0; }
void Prop(Em2b* u, uint32_t motion, uint32_t flags = MOT_PLAY_ROOT_MOTION, int start = 0) {
  Em2bPropPlay(u, u->weakPointProp.Get(), motion, flags, start);
}
// Counter runs this at frame 75 and again when the motion ends, so it has to stay harmless once
// the props are already gone.
void PropsGo(Em2b* u) {
  Em2bRemoveWeakPoint(u);
  Em2bSetBodyProps(u, false);
}
// Null when the link is empty or holds another kind of unit; the player's routine ends itself on
// that.
Em2b* GiantOf(EnemyBase* c) { return dynamic_cast<Em2b*>(c->linkedUnit.Get()); }
// Both bounds are exclusive. Callers use windows 0.6 wide around a whole frame, so steps of one
// frame hit each at most once per pass, while longer steps can jump over it.
bool FrameIn(const ModelObject* m, float a, float b) { return m->motion.position > a && m->motion.position < b; }

// The flinch's renewal of the weak point: the prop dropped, the old props gone with the body's effects,
// a new weak-point prop from the start frame and new body props.
void Renew(Em2b* u, int start) {
  Em2bDropProp(u);
  PropsGo(u);
  EmEffectPortGet().EffKill(1, u->bodyId, u);
  Em2bMakeWeakPoint(u, start);
  Em2bSetBodyProps(u, true);
  u->typeFlags |= EM2B_PROP_SHOWN;
}

void Death(Em2b* u) { Em2bDie(u, EM2B_FALL, true); }

// The key and the prompt's kind in PressPrompt are both chosen from counterKey; change them
// together, or the prompt asks for a key that Pressed does not test.
uint64_t AskedKey(const Em2b* u) { return u->counterKey == 1 ? kPressKey1 : kPressKey0; }
bool Pressed(const Em2b* u) { return (g_PadWork.TRG & AskedKey(u)) != 0; }
// Carries no callback and no target: it only shows the request, and the states read the press
// themselves through Pressed.
void PressPrompt(const Em2b* u) {
  ActionPromptAdd(g_ActionPrompts, kPromptPress, kPromptBucket, nullptr, nullptr, 0,
                  u->counterKey == 1 ? kKindShown : kKindPressA, PROMPT_CALL, 2);
}

// ---- Damage sub-states ---------------------------------------------------------------------------------

void Flinch(Em2b* u) {
  // Steps 0 and 1 play the stagger, 2 and 3 hold the weak point open for one motion cycle with the
  // stab prompt, and the last closes it and chooses the next action. FlinchPole enters directly at
  // step 2.
  u->typeFlags |= EM2B_STAGGERED;
  switch (u->routine[2]) {
    case 0: {
      // Has to be worked out before Renew, which sets EM2B_PROP_SHOWN. The same start goes to the
      // body's motion and to the new prop, so a first flinch in arena A begins both at 100 and
      // they stay in step.
      const int start = g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA_A && !(u->typeFlags & EM2B_PROP_SHOWN) ? 100 : 0;
      EmTypePlay(u, 44, 115, 30, ByStride(u), start);
      Em2bEffect(u, 10);
      Renew(u, start);
      u->routine[2] = 1;
      [[fallthrough]];
    }
    case 1:
      u->placeFlags |= EM2B_PLACE_HOLD;
      if (!EmCycled(EmTypeStep(u))) return;
      u->routine[2] = 2;
      [[fallthrough]];
    case 2:
      EmTypePlay(u, 45, 116, 30, ByStride(u));
      Prop(u, 215, MOT_PLAY_LOOP);
      // Cleared as the weak point opens, so damage counted earlier does not carry into this
      // window.
      u->weakPointDamage = 0;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->placeFlags |= EM2B_PLACE_HOLD;
      u->typeFlags |= EM2B_WEAK_OPEN;
      // Compared as squares, so the reach is 5000 units. The prompt is added anew each frame and
      // taking it moves the giant to Counter.
      if (u->playerDist2 < 5000.0f * 5000.0f)
        ActionPromptAdd(g_ActionPrompts, kPromptStab, kPromptBucket, Em2bStabPromptTaken, u, 0, kKindAction,
                        PROMPT_CALL, 0);
      if (!EmCycled(EmTypeStep(u))) return;
      EmTypePlay(u, 46, 117, 30, ByStride(u));
      Prop(u, 218);
      u->flinchDamage = 0;
      u->routine[2] = 4;
      return;
    default:
      // From the closing motion on the lock is lifted, so another reaction may cut in before the
      // props are removed; Renew therefore clears old props before it makes new ones.
      u->typeFlags &= ~EM2B_LOCKED;
      u->typeFlags |= EM2B_HEAD_TURN;
      if (!EmCycled(EmTypeStep(u))) return;
      PropsGo(u);
      Em2bChooseAction(u);
      return;
  }
}

// The flinch for a giant holding the pole: the pole is thrown first, and a motion of its own
// stands in for Flinch's opening steps.
void FlinchPole(Em2b* u) {
  u->typeFlags |= EM2B_STAGGERED;
  if (EmEnterStep(u)) {
    Em2bThrowPole(u);
    EmTypePlay(u, 77, 155, 10, kPlay1);
    Em2bEffect(u, 10);
    Renew(u, 0);
  }
  u->placeFlags |= EM2B_PLACE_HOLD;
  // Enters Flinch at step 2, since the effect and the renewed props of its step 0 were already
  // done here.
  if (EmEnded(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2B_FLINCH, 2);
}

// An early death cuts the motion at frame 75, so the knife, the weapon display and, in arena A,
// the dust effects are cleaned up here as well. At the motion's end Em2bDie alone is called.
void CounterDeath(Em2b* u, bool early) {
  Em2bDie(u, EM2B_FALL, true);
  if (!early) return;
  EmKnifeRelease(u);
  EmPlayerPortGet().PlShowWeapon(0, 0);
  if (g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA_A) EmEffectKillGroup(u->dustId, u);
}

// The giant's half of the counter-attack. Em2bPlayerClimbStab reads routine[2] every frame and
// follows it: from 2 the player climbs on and stabs, from 4 he leaves, from 6 he is thrown off.
// Renumbering these steps breaks that routine.
void Counter(Em2b* u) {
  EnemyBase* p = Em2bPlayer();
  switch (u->routine[2]) {
    case 0: {
      EmTypeCollision(u, false);
      Em2bPlaceForSequence(u);
      EmTypePlay(u, 47, 118, 0, kPlay1);
      if (p) {
        EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerClimbStab);
        // Picks the side of the climb: 1 when the giant has less than a quarter turn to make to
        // its goal, so the player starts in front of it, otherwise 0 and he starts behind.
        p->routine[3] = u->absTurnToGoal < kPi / 2.0f ? 1 : 0;
      }
      u->playerStepSeen = 0;
      Prop(u, 216);
      u->pressCount = 0;
      // Frames during which presses are ignored. At rank 5 this is 45: the first 45 frames count
      // down, and from the 46th the prompt shows and presses count until the motion ends.
      u->stateTimer = Em2bCounterWindow(g_SystemWork->game.rank);
      // Below rank 2 the key is fixed; from rank 2 up it is drawn at random.
      u->counterKey = g_SystemWork->game.rank < 2 ? 0 : static_cast<uint8_t>(EmTypeRand() & 1);
      // The pause outlasts this step. Steps 4 and 6 lift it, and Fall and EndPose lift it too, for
      // a counter that was cut short.
      Em2bWorldPause(u, true);
      u->weakPointDamage = 0;
      u->routine[2] = 1;
      [[fallthrough]];
    }
    case 1: {
      u->placeFlags |= EM2B_PLACE_HOLD;
      if (u->stateTimer > 0) {
        --u->stateTimer;
      } else {
        PressPrompt(u);
        if (Pressed(u)) ++u->pressCount;
      }
      if (!EmEnded(EmTypeStep(u))) return;
      EmTypeCollision(u, true);
      // A single press in the window is enough for the stabbing branch. The call below runs the
      // new step in the same frame, so no frame passes without a motion step.
      u->routine[2] = u->pressCount > 0 ? 2 : 6;
      return Counter(u);
    }
    case 2:
      EmTypePlay(u, 45, EM_NO_KEYS, 0, kPlay1);
      Prop(u, 215);
      // Length of the stabbing in frames. It is this timer, not the end of the motion, that moves
      // the giant on, while the player's routine takes the hp.
      u->stateTimer = 114;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->placeFlags |= EM2B_PLACE_HOLD;
      PressPrompt(u);
      EmTypeStep(u);
      if (--u->stateTimer > 0) return;
      u->routine[2] = 4;
      [[fallthrough]];
    case 4:
      EmTypePlay(u, 93, 169, 0, kPlay1);
      Prop(u, 220);
      u->stateTimer = 15;
      Em2bEffect(u, 11, 0, u->dustId);
      u->pressCount = 0;
      Em2bWorldPause(u, false);
      u->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      if (u->stateTimer > 0 && --u->stateTimer == 0) Em2bSetBodyProps(u, false);
      const uint16_t s = EmTypeStep(u);
      // The prop test makes this run once, as PropsGo removes the weak point. With no hp left the
      // giant dies here instead of finishing the motion.
      if (EmTypeFrameWithin(u, 74.7f, 75.3f) && u->weakPointProp.Get()) {
        PropsGo(u);
        if (u->hp < 1) return CounterDeath(u, true);
        u->routine[3] = 1;  // the giant may react again from here
      }
      if (u->routine[3]) u->typeFlags &= ~EM2B_LOCKED;
      if (!EmEnded(s)) return;
      PropsGo(u);
      if (u->hp > 0) return Em2bChooseAction(u);
      return CounterDeath(u, false);
    }
    case 6:
      EmTypePlay(u, 94, 170, 0, kPlay1);
      Em2bEffect(u, 34);
      Prop(u, 221);
      // The failed branch: the pause is lifted, the giant gets a 90-frame hit timer, and after the
      // motion it recovers with an attack cooldown of 150.
      u->flinchDamage = 0;
      Em2bWorldPause(u, false);
      EmHitSetTimer(&u->hitRecord, 0, 90);
      u->routine[2] = 7;
      [[fallthrough]];
    default:
      if (!EmEnded(EmTypeStep(u))) return;
      PropsGo(u);
      u->attackCooldown = 150;
      EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_RECOVER);
      return;
  }
}

// The weak point bursts outside the counter-attack. A giant without hp dies at the motion's window
// event, or at its end if that comes first; one with hp left goes on to choose an action.
void Burst(Em2b* u) {
  u->typeFlags |= EM2B_STAGGERED;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 93, 169, 120, kPlay1);
    Prop(u, 220);
    u->weakPointDamage = 0;
  }
  const uint16_t s = EmTypeStep(u);
  if (EmEnded(s)) {
    PropsGo(u);
    if (u->hp > 0) return Em2bChooseAction(u);
    return Death(u);
  }
  if (Event(u, kEventWindow) && u->hp <= 0) Death(u);
}

void ShortFlinch(Em2b* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 89, 166, 30, ByStride(u));
    PropsGo(u);
  }
  if (EmCycled(EmTypeStep(u))) Em2bChooseAction(u);
}

// Serves both knock states, told apart by routine[1]. The lock is cleared every frame, so another
// reaction can interrupt it.
void Knocked(Em2b* u) {
  u->typeFlags &= ~EM2B_LOCKED;
  u->typeFlags |= EM2B_KNOCKED;
  if (EmEnterStep(u)) {
    Em2bThrowPole(u);
    const bool a = u->routine[1] == EM2B_KNOCK_A;
    EmTypePlay(u, a ? 95 : 96, a ? 171 : 172, 15, ByStride(u));
  }
  if (EmCycled(EmTypeStep(u))) Em2bChooseAction(u);
}

// ---- Die sub-states ----------------------------------------------------------------------------------------

void Fall(Em2b* u) {
  // Death can cut into a counter-attack, so the entry undoes what that may have left behind: the
  // world pause, the disabled collision, the knife, the dust and the props.
  if (EmEnterStep(u)) {
    Em2bWorldPause(u, false);
    EmTypeCollision(u, true);
    EmTypePlay(u, 78, 156, 3, kPlay1);
    EmKnifeRelease(u);
    if (g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA_A) EmEffectKillGroup(u->dustId, u);
    PropsGo(u);
    Em2bEffect(u, 17);
  }
  const uint16_t s = EmTypeStep(u);
  if (Event(u, kEventHit)) {
    Em2bCrushPlayer(u);
    Em2bCrushPartner(u);
  }
  if (Event(u, kEventWindow))
    if (const EnemyBase* p = Em2bPlayer()) {
      const Vec4 l = EmToFrame(u, p->position);
      // Tested in the giant's own frame: up to 12000 ahead, 3000 to either side and 2000 up or
      // down. The crush box is smaller, so the prompt also reaches players the body will miss.
      if (std::fabs(l.x) < 3000.0f && std::fabs(l.y) < 2000.0f && l.z > 0.0f && l.z < 12000.0f)
        ActionPromptAdd(g_ActionPrompts, kPromptDodge, kPromptBucket, Em2bDodgePromptTaken, u, 0, kKindBoth,
                        PROMPT_CALL, 1);
    }
  if (!EmEnded(s)) return;
  EmFlagClear(u, EM2B_BIT_ACTIVE);
  EmFlagSet(u, EM2B_BIT_DEAD);
  EmDropItem(u);
  u->fadeScale = 1.0f;
  EmSetRoutine(u, EM_ROUTINE_DYING, EM2B_FADE);
}

// The body lies still for 30 frames, then sinks 6 units a frame, 720 by frame 150. After that
// factors[1] drops by 0.1 a frame, about ten frames from 1.0, and step 2 marks the fade as
// finished.
void Fade(Em2b* u) {
  if (EmEnterStep(u)) {
    EmTypeCollision(u, false);
    u->stateTimer = 30;
    u->stateTimer2 = 150;
    EmTypeSound(u, 52);
    u->fadeScale = 1.0f;
  }
  if (u->routine[2] >= 2) return;
  EmTypeStep(u);
  if (u->stateTimer > 0) {
    --u->stateTimer;
  } else {
    u->fadeScale = u->fadeScale - 0.003f < 0.1f ? 0.1f : u->fadeScale - 0.003f;
    u->position.y -= 6.0f;
    u->CalcMatrix();
  }
  if (u->stateTimer2 > 0) {
    --u->stateTimer2;
    return;
  }
  u->factors[1] -= 0.1f;
  // The swing objects are drawn on their own, so they take the body's factor here and lose their
  // drawn flag below.
  for (auto& ref : u->swingObjects)
    if (ModelObject* s = ref.Get()) s->factors[1] = u->factors[1];
  if (u->factors[1] > 0.0f) return;
  u->factors[1] = 0.0f;
  EmTypeLeaveInert(u);
  for (auto& ref : u->swingObjects)
    if (ModelObject* s = ref.Get()) s->flags &= ~EM_OBJ_DRAWN;
  u->routine[2] = 2;
}

// Puts the giant dead at a fixed place, turned to the player, without Fall's item drop or a fade.
// Its body stops testing the background and becomes a pushing one, with three attached objects
// added at parts 3, 7 and 13.
void EndPose(Em2b* u) {
  if (EmEnterStep(u)) {
    u->position = Vec4{114638.0f, 2100.0f, 5681.25f, 1.0f};
    if (const EnemyBase* p = Em2bPlayer()) u->rotation.y = MathYawTo(&u->position, &p->position);
    u->CalcMatrix();
    EmTypePlay(u, 59, EM_NO_KEYS, 0, kPlay1);
    EmFlagClear(u, EM2B_BIT_ACTIVE);
    EmFlagSet(u, EM2B_BIT_DEAD);
    Em2bWorldPause(u, false);
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
    u->body.flags |= HIT_BODY_PUSH;
    HitBodySetMode(&u->body, 1);
    const Vec4 zero{0, 0, 0, 1};
    for (int part : {3, 7, 13}) EmObjectPortGet().ObjCreateAttached(u, part, &zero, 1200.0f, 1000.0f, 0);
    HitBodySetSize(&u->body, 1700.0f, 1800.0f, 10);
    Em2bDestroyPoles(u);
    EmKnifeRelease(u);
  }
  EmTypeStep(u);
}

void ArenaFall(Em2b* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 226, 227, 3, kPlay1);
    PropsGo(u);
    EmTypeEffect(u, EM2B_ARENA_BANK, 28, 1);
  }
  const uint16_t s = EmTypeStep(u);
  const Vec4 at = Em2bPartAt(u, 0);
  if (Event(u, kEventSecond)) EmTypeSoundOf(u, 6, 13, &at);
  if (Event(u, kEventHit)) EmTypeSoundOf(u, 6, 14, &at);
  if (!EmEnded(s)) return;
  EmFlagClear(u, EM2B_BIT_ACTIVE);
  EmFlagSet(u, EM2B_BIT_DEAD);
  // Returns to a normal routine although the dead flag is set and the hp is already 0, so the
  // giant stays in the arena instead of fading.
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_ARENA);
}

const Vec4 kArena{EM2B_ARENA_X, 0.0f, EM2B_ARENA_Z, 1.0f};

}  // namespace

void Em2bRunDamage(Em2b* u) {
  // Indexed by the sub-state, so the order has to match the enum; a state added without an entry
  // leaves a null pointer. The two knock states share the last function.
  static void (*const kDamage[EM2B_DAMAGE_STATES])(Em2b*) = {Flinch, FlinchPole, Counter, Burst,
                                                             ShortFlinch, Knocked, Knocked};
  EmDispatchDamage(u, kDamage);
}

void Em2bRunDie(Em2b* u) {
  static void (*const kDie[EM2B_DIE_STATES])(Em2b*) = {Fall, Fade, EndPose, ArenaFall};
  EmDispatchDamage(u, kDie);
}

// ---- The counter-attack ------------------------------------------------------------------------------------

int Em2bCounterWindow(uint8_t rank) { return rank <= 3 ? 40 : rank <= 6 ? 45 : rank <= 9 ? 50 : 55; }
// What one press adds to the stab counter. A level is 100 wide, so from one level to the next
// takes 10 presses up to rank 3 and 25 from rank 10.
int Em2bStabStep(uint8_t rank) { return rank <= 3 ? 10 : rank <= 6 ? 8 : rank <= 9 ? 6 : 4; }
int Em2bStabLevel(int counter) {
  // The added 90 makes the first level cheap: a counter of 9 gives 0, 10 gives 1, 110 gives 2, and
  // 610 or more gives 7.
  const int level = (counter + 90) / 100;
  return level < 0 ? 0 : level > 7 ? 7 : level;
}

void Em2bStabPromptTaken(void* giant, int32_t) {
  // The cast from void* adjusts nothing, so the prompt has to be registered with an Em2b pointer,
  // as Flinch does.
  auto* u = static_cast<Em2b*>(giant);
  if (!u || !UnitIsLive(u)) return;
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2B_COUNTER);
  EmHitSetTimer(&u->hitRecord, 0, 30);
  if (EnemyBase* p = Em2bPlayer()) EmHitSetTimer(&p->hitRecord, 0, 30);
}

namespace {

// The stab's window entered this frame (the motion's time moved into it).
bool Entered(float before, float now, float a, float b) { return now >= a && now <= b && !(before >= a && before <= b); }

// Each loop of the stab has two blows, at 13 to 18 and 50 to 55, each counted on the frame the
// time enters the window. Going from 12 to 14 lands a blow; going on to 16 does not land it again.
void StabEvents(Em2b* u, EnemyBase* p) {
  const float now = p->motion.currentTime, before = u->stabFrame;
  u->stabFrame = now;
  if (Entered(before, now, 10, 15) || Entered(before, now, 44, 49)) EmTypeSound(u, 48, &p->position);
  if (!Entered(before, now, 50, 55) && !Entered(before, now, 13, 18)) return;
  EmTypeSound(u, 47, &p->position);
  EmTypeSound(u, 45, &p->position);
  if (ModelObject* prop = u->weakPointProp.Get()) {
    Em2bPropPlay(u, prop, 215, MOT_PLAY_ROOT_MOTION, 3);
    EmEffectSpawn(prop, -1, nullptr, nullptr, u->effectBank, 31, 0, u->dustId, u);
  }
  EmEffectSpawn(p, -1, nullptr, nullptr, u->effectBank, 32, 0, u->dustId, u);
  // Stops at 0: 150 goes to 80, 10, then 0. Running out does not end the stabbing; Counter checks
  // the hp once its own motion reaches frame 75.
  u->hp = static_cast<int16_t>(u->hp > 70 ? u->hp - 70 : 0);
}

// The stab motion at the level's key table, keeping its place in the motion.
void StabRestart(Em2b* u, EnemyBase* p, int level) {
  // Read before the motion is replaced, to keep the relative place. At 30 of 60 frames, a table of
  // 40 gives 30 / 60 * 40 + 1 = 21; at 59 it gives 40.3, past the end, and restarts from 0.
  const float count = MotGetFrameCount(&p->motion), frame = p->motion.position;
  const MotFrameTable* keys = nullptr;
  const MotionData* data = Em2bBind(u, u->playerMotions, 199, 200u + static_cast<uint32_t>(level), &keys);
  if (!data) return;
  MotSet(p, &p->motion, data, keys, p->motion.blendLeft, kPlay5, 0);
  // The new length is known only after the first MotSet, so the motion is set twice: once to
  // measure it and once to start at the frame found.
  const float newCount = MotGetFrameCount(&p->motion);
  float at = count > 0.0f ? frame / count * newCount + 1.0f : 0.0f;
  if (at >= newCount) at = 0.0f;
  MotSet(p, &p->motion, data, keys, p->motion.blendLeft, kPlay5, static_cast<int>(at));
}

}  // namespace

// The player's half of the counter-attack, run until it clears itself or hands him on. It plays
// the climb, the stabbing with its level set by presses, and then the jump off or the throw,
// waiting at steps 1 and 5 for the giant's step.
void Em2bPlayerClimbStab(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PlClearExtRoutine();
  p->dataBlock = u->dataBlock;
  // Renewed every frame, so the player's hit timer does not run out during the sequence.
  EmHitSetTimer(&p->hitRecord, 0, 2);
  Em2bClampPartner(p->position.y);
  // Reads as 0 when the giant is in any other state, so its unrelated step numbers are not taken
  // for the counter's.
  const uint8_t giantStep = u->routine[0] == EM_ROUTINE_DAMAGE && u->routine[1] == EM2B_COUNTER ? u->routine[2] : 0;
  // Puts the player at an offset in the giant's frame, facing with it or, when turned, against it.
  // Each motion that needs a new starting point calls this before it plays.
  const auto place = [&](float x, float z, bool turned) {
    p->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
    p->position = EmFramePoint(u, x, 0.0f, z);
    p->rotation = Vec4{0, turned ? MathWrapAngle(u->rotation.y + kPi) : u->rotation.y, 0, 0};
    p->CalcMatrix();
  };
  switch (p->routine[2]) {
    case 0:
      if (p->routine[3] == 1) {
        place(1634.15f, 6410.41f, true);
        Em2bPlayOn(u, p, u->playerMotions, 197, EM_NO_KEYS, 0, kPlay1);
      } else {
        place(-93.66f, -4031.66f, false);
        Em2bPlayOn(u, p, u->playerMotions, 184, EM_NO_KEYS, 0, kPlay1);
      }
      pl.PlShowWeapon(1, 0);
      Em2bMakeKnife(u, p);
      HitBodySwitch(&p->body, false);
      p->routine[2] = 1;
      [[fallthrough]];
    case 1:
      Em2bStepOn(p, u->playerMotions);
      if (FrameIn(p, 14.7f, 15.3f)) EmTypeSoundOf(u, 5, 2, &p->position);
      if (FrameIn(p, 23.7f, 24.3f)) EmTypeSoundOf(u, 5, 3, &p->position);
      for (float f : {31.7f, 41.7f, 55.7f, 73.7f})
        if (FrameIn(p, f - 0.3f, f + 0.3f)) EmTypeSound(u, 44, &p->position);
      // The higher step has to be tested first, as 6 also passes the test for 2.
      if (giantStep >= 6) p->routine[2] = 8;
      else if (giantStep >= 2) p->routine[2] = 2;
      return;
    case 2:
      place(-214.7f, 807.64f, false);
      Em2bPlayOn(u, p, u->playerMotions, 198, EM_NO_KEYS, 0, kPlay1);
      u->stabCounter = 0;
      p->routine[2] = 3;
      [[fallthrough]];
    case 3:
      Em2bCamClimb(u);
      if (Pressed(u)) ++u->stabCounter;
      if (!EmEnded(Em2bStepOn(p, u->playerMotions))) return;
      p->routine[2] = 4;
      [[fallthrough]];
    case 4:
      // Presses made during the climb are worth a full level each: 3 presses give 300, which is
      // level 3. Step 5 then sees that it differs from level 0 and restarts the motion at that
      // speed.
      u->stabCounter *= 100;
      u->stabLevel = 0;
      // Lies before every window, so the first blow registers as an entry.
      u->stabFrame = -1.0f;
      EmTypeSoundOf(u, 1, 16, &p->position);
      Em2bPlayOn(u, p, u->playerMotions, 199, 200, 3, kPlay5);
      p->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      Em2bCamClimb(u);
      if (Pressed(u)) u->stabCounter += Em2bStabStep(g_SystemWork->game.rank);
      const int level = Em2bStabLevel(u->stabCounter);
      if (level != u->stabLevel) {
        u->stabLevel = level;
        StabRestart(u, p, level);
      }
      // The motion steps before StabEvents, which compares the new time with the one it stored
      // last frame.
      Em2bStepOn(p, u->playerMotions);
      StabEvents(u, p);
      if (giantStep >= 4) p->routine[2] = 6;
      return;
    }
    case 6:
      place(-107.86f, 898.02f, false);
      Em2bPlayOn(u, p, u->playerMotions, 195, EM_NO_KEYS, 0, kPlay1);
      p->routine[2] = 7;
      [[fallthrough]];
    case 7: {
      const uint16_t s = Em2bStepOn(p, u->playerMotions);
      if (FrameIn(p, 31.7f, 32.3f)) EmTypeSoundOf(u, 1, g_SystemWork->game.playerKind == 2 ? 68 : 78, &p->position);
      if (FrameIn(p, 37.7f, 38.3f)) EmTypeSoundOf(u, 5, 20, &p->position);
      if (FrameIn(p, 52.7f, 53.3f) || FrameIn(p, 65.7f, 66.3f)) {
        EmTypeSoundOf(u, 5, 0, &p->position);
        EmTypeSoundOf(u, 5, 1, &p->position);
      }
      if (!EmEnded(s)) return;
      // Undoes step 0: knife, weapon display and the body switched off. Only then is the player's
      // routine given back.
      EmKnifeRelease(u);
      pl.PlShowWeapon(0, 0);
      HitBodySwitch(&p->body, true);
      return pl.PlClearExtRoutine();
    }
    case 8:
      place(-60.83f, 1075.99f, false);
      Em2bPlayOn(u, p, u->playerMotions, 196, EM_NO_KEYS, 0, kPlay1);
      p->routine[2] = 9;
      [[fallthrough]];
    default: {
      const uint16_t s = Em2bStepOn(p, u->playerMotions);
      if (FrameIn(p, 86.7f, 87.3f)) {
        // Applied before the voice is chosen, since the voice depends on whether this damage
        // killed him.
        EmApplyDamage(p, 800, 0);
        pl.PlPlayVoice(g_SystemWork->game.playerHp <= 0 ? 13 : 10);
        EmTypeVibrate(11);
      }
      // A player killed by the throw stays in this step, and the clean-up and hand-over below are
      // not reached.
      if (!EmEnded(s) || g_SystemWork->game.playerHp <= 0) return;
      EmKnifeRelease(u);
      pl.PlShowWeapon(0, 0);
      HitBodySwitch(&p->body, true);
      p->routine[0] = 1, p->routine[1] = 0, p->routine[2] = 10, p->routine[3] = 0;
      return;
    }
  }
}

// ---- The crush of the falling body --------------------------------------------------------------------------

namespace {
// In the giant's frame, from its origin to 5000 ahead, 1500 to either side and 500 up or down;
// nothing behind it counts.
bool InCrushBox(const Em2b* u, const EnemyBase* c) {
  const Vec4 l = EmToFrame(u, c->position);
  return std::fabs(l.x) < 1500.0f && std::fabs(l.y) < 500.0f && l.z > 0.0f && l.z < 5000.0f;
}
}  // namespace

// Fall calls this on each frame of the hit event. A player whose hit timer is running is spared,
// otherwise the damage kills him outright.
void Em2bCrushPlayer(Em2b* u) {
  EnemyBase* p = Em2bPlayer();
  if (!p || EmHitIsActive(&p->hitRecord) || !InCrushBox(u, p)) return;
  EmApplyDamage(p, EM_DAMAGE_KILL, 0);
  EmPlayerPortGet().PlSetFaceAnim(1);
  EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerStomped);
}

void Em2bCrushPartner(Em2b* u) {
  auto* c = static_cast<EnemyBase*>(g_PartnerUnit);
  // The partner is also spared when the costume is 2. Her hp is set to 0 directly, not through
  // EmApplyDamage.
  if (!c || EmHitIsActive(&c->hitRecord) || g_SystemWork->game.costume == 2 || !InCrushBox(u, c)) return;
  g_SystemWork->game.partnerHp = 0;
  EmPlayerPortGet().PartnerSetExtRoutine(u, Em2bPartnerCrushed);
}

// ---- The arena --------------------------------------------------------------------------------------------

void Em2bArenaSetup(Em2b* u) {
  // With no slot nothing is written, and Em2bArenaStand leaves the materials alone unless
  // arenaMaterialSet is set.
  RenderTexSlot* slot = EmSharedTexSlotA(u->shared);
  if (!slot) return;
  slot->inUse = 1;
  // The texture swap record: one pair, texture 247 drawn from the slot.
  u->arenaMaterial[0] = 1;
  u->arenaMaterial[1] = 0;
  u->arenaMaterial[4] = 247;
  u->arenaMaterial[5] = slot->id;
  u->arenaMaterialSet = 1;
}

// Acts while flag 0 is set and the giant has hp. Within 5000 of the centre it is killed and sent
// to ArenaFall; between 5000 and 8000 it is pushed back to the rim. True means the routine was
// changed.
bool Em2bArenaCheck(Em2b* u) {
  if (g_SystemWork->game.currentRoom != EM2B_ROOM_ARENA || u->hp <= 0 || !FlagArrayTest(0)) return false;
  const float d2 = EmFlatDist2(u->position, kArena);
  if (d2 >= 8000.0f * 8000.0f) return false;
  if (d2 < 5000.0f * 5000.0f) {
    u->hp = 0;
    EmTypeRecordKill(u);
    EmCountKill();
    EmTypeCollision(u, false);
    EmSetRoutine(u, EM_ROUTINE_DYING, EM2B_ARENA_FALL);
    return true;
  }
  const float d = std::sqrt(d2);
  // Scales the offset from the centre to length 8000: at distance 6000 an x offset of 3000 becomes
  // 4000. The distance is at least 5000 here, so the division cannot be by zero.
  u->position = Vec4{kArena.x + (u->position.x - kArena.x) * 8000.0f / d, 0.0f,
                     kArena.z + (u->position.z - kArena.z) * 8000.0f / d, 1.0f};
  u->CalcMatrix();
  return false;
}

// Sets the giant at the centre, then waits for a free player within 8000 and attacks once. Step 2
// has no case and is the resting end, reached after the attack or as soon as flag 0 is found
// clear.
void Em2bArenaStand(Em2b* u) {
  EnemyBase* p = Em2bPlayer();
  switch (u->routine[2]) {
    case 0:
      u->position = kArena;
      u->CalcMatrix();
      if (g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA && u->arenaMaterialSet)
        for (ModelData* node = u->dataList; node; node = node->nextNode) {
          ModelDataSetMatOverride(node, u->arenaMaterial, 6);
          ModelDataSetAlpha(node, 255);
          ModelDataSetMode(node, 2);
        }
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      if (p) EmTypeTurnTo(u, p->position, kPi);
      EmTypePlay(u, 229, 230, 0, kPlay1);
      EmTypeStep(u);
      if (!FlagArrayTest(0)) {
        u->routine[2] = 2;
        return;
      }
      if (p && Em2bPlayerFree() && EmFlatDist2(p->position, kArena) < 8000.0f * 8000.0f) u->routine[2] = 3;
      return;
    case 3:
      EmTypePlay(u, 229, 230, 0, kPlay1);
      u->hitDone = 0;
      EmTypeEffect(u, EM2B_ARENA_BANK, 29);
      u->routine[2] = 4;
      [[fallthrough]];
    case 4: {
      const uint16_t s = EmTypeStep(u);
      const Vec4 at = Em2bPartAt(u, 0);
      if (Event(u, kEventWindow)) EmTypeSoundOf(u, 6, 13, &at);
      if (Event(u, kEventSecond)) EmTypeSoundOf(u, 6, 14, &at);
      // hitDone limits the attack to one catch, however many frames the event lasts. The reach is
      // 1500 on the ground plane from part 10, and the catch sets the player's hp straight to 0.
      if (Event(u, kEventHit) && !u->hitDone && p && Em2bPlayerFree()) {
        const Vec4 hand = Em2bPartAt(u, 10);
        if (EmFlatDist2(hand, p->position) < 1500.0f * 1500.0f) {
          EmHitSetTimer(&p->hitRecord, 0, 128);
          g_SystemWork->game.playerHp = 0;
          EmPlayerPortGet().PlSetFaceAnim(1);
          EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerHeld);
          p->routine[3] = 1;
          EmTypeSound(u, 36, &hand);
          EmTypeVibrate(11);
          u->hitDone = 1;
        }
      }
      if (EmEnded(s)) u->routine[2] = 2;
      return;
    }
    default: return;
  }
}
