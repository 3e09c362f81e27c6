// Type 0x2B: the walk and the decisions (which attack, which point, who pursues).
#include "prog/em/em2b_decide.h"

#include <cmath>

#include "prog/em/em2b.h"
#include "prog/em/em2b_attack.h"
#include "prog/em/em2b_grab.h"
#include "prog/em/em2b_weak.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/route/route.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

// Runs the movement state of a unit each frame and picks the state that follows. Em2bRunMove
// dispatches to the current state; the states here advance a motion, then hand over at an
// animation event, a motion's end or a walk cycle's end. Em2bChooseAction tries pick-up points,
// poles and attacks in that order before falling back to turning or walking. The find functions
// store a target and a focus on the unit, and the reach functions start the pick-up once it is
// close. A true result from a reach or choose function means the decision is settled, so the
// caller must return at once.
constexpr float kPi = kMathPi;
constexpr float kDeg = kPi / 180.0f;
constexpr float kBackTurn = 2.3561945f;  // 135 degrees
constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint32_t kPlay65 = kPlay1 | MOT_PLAY_MIRRORED, kPlay69 = kPlay5 | MOT_PLAY_MIRRORED;

// Returns true so that a condition and its state change can be chained with && in one return
// statement.
bool Set(Em2b* u, uint8_t sub) {
  Em2bTo(u, sub);
  return true;
}
// Compares squared distances to avoid a square root. The bound is exclusive: at exactly d the
// result is false.
bool Sq(float d2, float d) { return d2 < d * d; }
bool Carrying(const Em2b* u) { return u->carriedProp.Get() != nullptr; }
bool Partner() { return g_PartnerUnit != nullptr; }
uint8_t Rank() { return g_SystemWork->game.rank; }
bool Standing(const Em2b* u) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == EM2B_STAND; }
bool Bit() { return (EmTypeRand() & 1) != 0; }

// Puts the unit into the stand with a pause before its next attack: 60 at ranks 0 and 1, 30 above.
bool CoolDown(Em2b* u) {
  u->attackCooldown = Rank() < 2 ? 60 : 30;
  return Set(u, EM2B_STAND);
}
// The end of rows 5 and 6: another giant about waits; else the grab or the hand sweep.
bool GrabOrSweep(Em2b* u) {
  // True without a state change: the caller stops deciding and the unit stays in its present
  // state.
  if (Em2bOtherActive(u)) return true;
  // The grab needs free hands. Without a partner it is taken unless the low three random bits are
  // all zero; with one, it is certain.
  const bool grab = ((EmTypeRand() & 7) != 0 || Partner()) && !Carrying(u);
  return Set(u, grab ? EM2B_GRAB : EM2B_HAND_SWEEP);
}

// The walk's speed class: 0 at rank 1 or less, else by the player's distance; 3 with a pole.
int WalkClass(const Em2b* u) {
  if (u->heldPole.Get()) return 3;
  if (Rank() <= 1) return 0;
  // The far bound is tested first: at rank 2, 16000 gives 2, 10000 gives 1, and exactly 8000 gives
  // 0.
  if (u->playerDist2 > 15000.0f * 15000.0f) return 2;
  if (u->playerDist2 > 8000.0f * 8000.0f) return 1;
  return 0;
}

// Motion slots paired with their key-table slots: the main cycle, and the side layers for a
// negative and a positive walkTurn.
struct WalkMotions {
  uint32_t main, keys, negative, negativeKeys, positive, positiveKeys;
};
// cls must be 0 to 3. Classes 0 to 2 share the same motions and differ in key tables: with first
// set, class 1 plays 61 with keys 131, class 2 plays 61 with keys 130. Row 3 has no side key
// tables.
WalkMotions WalkOf(int cls, bool first) {
  static const WalkMotions kFirst[4] = {{61, 129, 64, 138, 65, 141}, {61, 131, 64, 140, 65, 143},
                                        {61, 130, 64, 139, 65, 142}, {50, 121, 53, EM_NO_KEYS, 54, EM_NO_KEYS}};
  static const WalkMotions kOther[4] = {{60, 126, 62, 132, 63, 135}, {60, 128, 62, 134, 63, 137},
                                        {60, 127, 62, 133, 63, 136}, {49, 120, 51, EM_NO_KEYS, 52, EM_NO_KEYS}};
  return first ? kFirst[cls] : kOther[cls];
}

// A motion (and its key table) of the package bound into the record; false when it is absent.
bool BindInto(Em2b* u, uint32_t slot, uint32_t keys, MotionData* motion, MotFrameTable* table, const MotFrameTable** out) {
  *out = nullptr;
  if (!EmPackSlot(u, slot)) {
    EmTypeReport(u, slot, "(a motion) is absent: it counts as ended at once");
    return false;
  }
  if (!EmPackMotion(u, EmPackSlotOffset(slot), motion)) return false;
  // A missing key table is not a failure: *out stays null and the motion is still bound.
  if (keys == EM_NO_KEYS) return true;
  if (!EmPackSlot(u, keys)) EmTypeReport(u, keys, "(a key table) is absent: the motion plays without one");
  else if (EmPackKeys(u, EmPackSlotOffset(keys), table)) *out = table;
  return true;
}

// Within range and less than 45 degrees to either side of the unit's facing.
bool NearIn(const Em2b* u, const Vec4& p, float range) {
  return EmDist2(u->position, p) < range * range &&
         std::fabs(MathYawDelta(&u->position, &p, u->rotation.y)) < 45.0f * kDeg;
}
// One target at a time: a held or targeted pole, a carried prop, a chosen point or the hunting
// flag closes the search for another.
bool SearchOpen(const Em2b* u) {
  return !u->heldPole.Get() && !u->poleTarget.Get() && !Carrying(u) && u->pickupPoint == EM2B_NO_POINT &&
         u->playerPoint == EM2B_NO_POINT && !(u->typeFlags & EM2B_HUNTING);
}

}  // namespace

// Scales a yaw step in radians to a signed blend amount with the sign reversed. A quarter turn
// reaches the limit of 255; a step of 0.5 gives about -81. The clamp keeps the layer weight,
// walkTurn / 256, below 1.
float Em2bWalkTurn(float step) {
  const float w = step * -162.33804f;
  return w > 255.0f ? 255.0f : w < -255.0f ? -255.0f : w;
}

// Plays one frame of the walk with a side layer for the turn. Returns true when the cycle wraps,
// and also when the main motion is absent, so that the caller goes on deciding instead of waiting
// for an end that cannot come.
bool Em2bWalkBlend(Em2b* u, uint32_t main, uint32_t mainKeys, uint32_t negative, uint32_t negativeKeys,
                   uint32_t positive, uint32_t positiveKeys, uint32_t flags) {
  const uint32_t side = u->walkTurn < 0.0f ? negative : positive;
  const uint32_t sideKeys = u->walkTurn < 0.0f ? negativeKeys : positiveKeys;
  // Binding happens once per entry. 1 means bound and 2 absent; both are nonzero, so a missing
  // motion is not looked up and reported again every frame.
  if (!u->walkBound) {
    const MotFrameTable* keys = nullptr;
    u->walkBound = BindInto(u, main, mainKeys, &u->walkMain, &u->walkMainKeys, &keys) ? 1 : 2;
    // Must be read before the side motion is bound, because that call overwrites keys.
    u->walkMainKeysSet = keys != nullptr;
    u->walkSideBound = BindInto(u, side, sideKeys, &u->walkSide, &u->walkSideKeys, &keys) ? 1 : 2;
    u->walkSideKeysSet = keys != nullptr;
  }
  if (u->walkBound != 1) {
    u->ownMissing = 1;
    return true;
  }
  u->ownMissing = 0;
  u->ownSlot = main;
  MotSet(u, &u->motion, &u->walkMain, u->walkMainKeysSet ? &u->walkMainKeys : nullptr,
         static_cast<uint32_t>(u->blendFrames), flags, u->walkFrame);
  // Without a side motion the main cycle plays alone.
  if (u->walkSideBound == 1) {
    MotSet(u, &u->motion2, &u->walkSide, u->walkSideKeysSet ? &u->walkSideKeys : nullptr,
           static_cast<uint32_t>(u->blendFrames), flags, u->walkFrame);
    u->motion2.stateFlags |= MOT_STATE_LAYER;
    // The sign of walkTurn already chose the side, so only its size counts here: -128 gives a
    // weight of 0.5.
    u->motion2.layerWeight = std::fabs(u->walkTurn) / 256.0f;
    u->blendLayer = &u->motion2;
  }
  // The motions are set again every frame at an explicit walkFrame, so the remaining blend length
  // is counted down here.
  if (u->blendFrames > 0) --u->blendFrames;
  const int frames = static_cast<int>(MotGetFrameCount(&u->motion));
  ++u->walkFrame;
  // With 40 frames, walkFrame runs from 0 to 39, and the call that wraps it to 0 returns true.
  if (u->walkFrame >= frames) u->walkFrame = 0;
  EmTypeStep(u);
  return u->walkFrame == 0;
}

// ---- The states of this Part -------------------------------------------------------------------------

void Em2bStand(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  if (EmEnterStep(u)) {
    if (u->heldPole.Get())
      EmTypePlay(u, Em2bByStride(u, 38, 48), Em2bByStride(u, 109, 119), 30, kPlay5);
    else
      EmTypePlay(u, 24, 97, 30, u->stride == 1 ? kPlay69 : kPlay5);
  }
  EmTypeStep(u);
  // A recent hit sends the unit walking at once, ahead of the cooldown checks below.
  if (u->hitRecord.timer > 0 && Em2bMayPursue(u)) return Em2bTo(u, EM2B_WALK, 10);
  if (Em2bPlayerBusy()) u->attackCooldown = 30;
  // Beyond reach the pause is pointless: at 5000 or more it is dropped, even if the line above has
  // just set it.
  if (!Sq(u->playerDist2, 5000.0f)) u->attackCooldown = 0;
  if (u->attackCooldown == 0 && Em2bMayPursue(u)) return Em2bChooseAction(u);
  // Reached while the cooldown runs or another unit has the pursuit; the unit still turns to a
  // focus more than 135 degrees off.
  if (u->absTurnToFocus > kBackTurn) Em2bTo(u, EM2B_TURN);
}

void Em2bRoar(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 82, EM_NO_KEYS, 0, kPlay1);
    EmTypeSound(u, 43);
  }
  const uint16_t s = EmTypeStep(u);
  // Event bit 0x4 marks where an attack may cut the motion short; otherwise the decision waits for
  // its end.
  if ((EmTypeEvents(u) & 0x4) && Em2bChooseAttack(u)) return;
  if (EmEnded(s)) Em2bChooseAction(u);
}

void Em2bTurn(Em2b* u) {
  if (EmEnterStep(u)) {
    if (u->heldPole.Get())
      EmTypePlay(u, Em2bByStride(u, 81, 80), Em2bByStride(u, 159, 158), 10, kPlay1);
    else
      EmTypePlay(u, 75, 153, 10, u->stride == 1 ? kPlay65 : kPlay1);
  }
  const uint16_t s = EmTypeStep(u);
  if ((EmTypeEvents(u) & 0x4) && Em2bChooseAttack(u)) return;
  if (EmEnded(s)) Em2bChooseAction(u);
}

void Em2bRecover(Em2b* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 84, 161, 10, u->stride == 1 ? kPlay65 : kPlay1);
  const uint16_t s = EmTypeStep(u);
  if ((EmTypeEvents(u) & 0x4) && Em2bChooseAttack(u)) return;
  if (EmEnded(s)) Em2bChooseAction(u);
}

// Nothing in this state leaves it; the change has to come from outside.
void Em2bPose(Em2b* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 88, EM_NO_KEYS, 0, kPlay1);
    Em2bEffect(u, 28, 1);
  }
  EmTypeStep(u);
}

// Holds the idle motion until the release flag appears in placeFlags.
void Em2bWait(Em2b* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 24, 97, 30, u->stride == 1 ? kPlay69 : kPlay5);
  EmTypeStep(u);
  if (u->placeFlags & EM2B_PLACE_RELEASE) Em2bChooseAction(u);
}

// Walks in whole cycles. The speed class, foot and turn are fixed on entry, so the motions stay
// the same until the cycle ends; only an attack on event bit 0x4 can interrupt earlier.
void Em2bWalk(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  if (EmEnterStep(u)) {
    u->walkClass = static_cast<uint8_t>(WalkClass(u));
    u->walkFirst = u->stride == 1 ? 1 : 0;
    Em2bRemoveWeakPoint(u);
    Em2bSetBodyProps(u, false);
    // The entry's blend length arrives in routine[3]: 10 from the stand, 0 when one cycle follows
    // another.
    u->blendFrames = u->routine[3];
    u->walkFrame = 0;
    u->walkTurn = Em2bWalkTurn(MathYawStepTo(&u->position, &u->focus, u->rotation.y, kPi));
    u->hitDone = 0;
    // Forces a new binding, since the class, the foot or the side of the turn may have changed.
    u->walkBound = 0;
  }
  const WalkMotions w = WalkOf(u->walkClass, u->walkFirst != 0);
  const bool cycle = Em2bWalkBlend(u, w.main, w.keys, w.negative, w.negativeKeys, w.positive, w.positiveKeys, kPlay1);
  if ((EmTypeEvents(u) & 0x4) && Em2bChooseAttack(u)) return;
  Em2bBreakPointsAhead(u);
  // Breakable points are checked every frame, but targets and state changes below wait for the
  // cycle's end.
  if (!cycle) return;
  Em2bFindPickupPoint(u);
  if (Em2bReachPickupPoint(u)) return;
  Em2bFindPole(u);
  if (Em2bReachPole(u) || Em2bChooseAttack(u)) return;
  if (u->absTurnToFocus > kBackTurn) {
    if (u->focusDist2 >= 3000.0f * 3000.0f || Em2bOtherActive(u)) return Em2bTo(u, EM2B_TURN);
    return Em2bTo(u, Em2bBackOrGrab(u));
  }
  if (!Em2bMayPursue(u)) return Em2bTo(u, EM2B_STAND);
  // Restarts the walk's entry step without blending, so the next cycle takes a fresh turn towards
  // the focus.
  u->routine[2] = 0, u->routine[3] = 0;
}

void Em2bRunMove(Em2b* u) {
  // The position in the table is the sub-state number, so the order must match the state
  // constants.
  static void (*const kMove[EM2B_MOVE_STATES])(Em2b*) = {
      Em2bStand,     Em2bRoar,      Em2bWalk,     Em2bTurn,       Em2bRecover,   Em2bStomp,
      Em2bHandBlow,  Em2bHandSweep, Em2bBackSweep, Em2bKick,      Em2bCharge,    Em2bPound,
      Em2bSmash,     Em2bPolePickup, Em2bPoleSwing, Em2bPickup,   Em2bThrow,     Em2bGrab,
      Em2bSqueeze,   Em2bCarry,     Em2bPose,     Em2bLedge,      Em2bArenaStand, Em2bWait,
  };
  EmDispatch(u, kMove);
}

// ---- The decisions ---------------------------------------------------------------------------------------

uint8_t Em2bBackOrGrab(Em2b* u) {
  if (Bit() || Partner()) return Carrying(u) ? EM2B_BACK_SWEEP : EM2B_GRAB;
  return EM2B_BACK_SWEEP;
}

// A target found but not yet reached makes Em2bChooseAttack decline, apart from its earlier
// checks, so the unit turns or walks towards the new focus.
void Em2bChooseAction(Em2b* u) {
  Em2bFindPickupPoint(u);
  if (Em2bReachPickupPoint(u)) return;
  Em2bFindPole(u);
  if (Em2bReachPole(u) || Em2bChooseAttack(u)) return;
  if (u->absTurnToFocus > kBackTurn) {
    if (u->focusDist2 < 3000.0f * 3000.0f && !Em2bOtherActive(u)) return Em2bTo(u, Em2bBackOrGrab(u));
    return Em2bTo(u, EM2B_TURN);
  }
  Em2bTo(u, EM2B_WALK, 10);
}

// An ordered list of rows where the first match wins, so moving a row changes the behaviour.
// Several rows return false outright and shut out those below them.
bool Em2bChooseAttack(Em2b* u) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  const EnemyBase* player = Em2bPlayer();
  if (Em2bPlayerBusy() && Sq(u->playerDist2, 7000.0f)) {
    u->attackCooldown = 30;
    return Set(u, EM2B_STAND);
  }
  // s is a squared distance and t an absolute angle in radians.
  const float s = u->focusDist2, t = u->absTurnToFocus;
  // With a pole in hand the swing is the one attack left, and it ignores the cooldown.
  if (u->heldPole.Get()) return Sq(s, 7000.0f) && Set(u, EM2B_POLE_SWING);
  if (u->attackCooldown || u->poleTarget.Get() || u->pickupPoint != EM2B_NO_POINT) return false;
  if (player && player->position.y - u->position.y > 2000.0f)
    return u->absTurnToGoal < 45.0f * kDeg && Sq(u->playerDist2, 4000.0f) && Set(u, EM2B_LEDGE);
  // The search stores playerPoint even when the pound is then refused, which closes the pole and
  // pick-up searches.
  if (room == EM2B_ROOM_ARENA_A && Em2bFindPlayerPoint(u))
    return t < 45.0f * kDeg && Sq(s, 5000.0f) && Set(u, EM2B_POUND);
  const bool carrying = Carrying(u), partner = Partner();
  const uint8_t rank = Rank();
  // At ranks 0 to 3 a unit that is not standing must first stop and cool down in the close rows
  // below; from the stand it may attack.
  const bool low = rank <= 3 && !Standing(u);
  if (carrying && t < 45.0f * kDeg && !Sq(s, 6000.0f)) return Set(u, EM2B_THROW);
  // Nearly straight ahead at 6000 or more, it is the charge or nothing: the rows below are
  // skipped. The screen test comes last, after the cheaper conditions.
  if (t < 10.0f * kDeg && !Sq(s, 6000.0f)) {
    const bool allowed = !carrying && u->chargeCooldown == 0 && !(u->typeFlags & EM2B_HUNTING) && !Em2bOtherActive(u) &&
                         !partner && (room != EM2B_ROOM_ARENA || FlagArrayTest(3));
    return room != EM2B_ROOM_WALLS_B && allowed && Em2bOnScreen(u) && Set(u, EM2B_CHARGE);
  }
  if (u->stuck > 3 && t < 30.0f * kDeg && room != EM2B_ROOM_ARENA) {
    u->stuck = 0;
    return Set(u, EM2B_SMASH);
  }
  // The band is 5500 to 6500, but within 10 degrees the charge row has already taken everything
  // from 6000 up.
  if (!partner && u->midRangeWindow && t < 22.5f * kDeg && s > 5500.0f * 5500.0f && s < 6500.0f * 6500.0f) {
    if (low) return CoolDown(u);
    if (!Em2bPlayerIdleInReach(u)) return Set(u, EM2B_HAND_BLOW);
    if (Bit()) return Set(u, carrying ? EM2B_KICK : EM2B_GRAB);
    return Set(u, EM2B_KICK);
  }
  if (!partner && t > 70.0f * kDeg && Sq(s, 4000.0f) && rank > 1) return Set(u, EM2B_BACK_SWEEP);
  // Takes 2500 to 3500 inside 22.5 degrees, so the next row gets nearer targets and, up to 3000,
  // those between 22.5 and 40 degrees.
  if (t < 22.5f * kDeg && s > 2500.0f * 2500.0f && s < 3500.0f * 3500.0f) {
    if (low) return CoolDown(u);
    if (Em2bPlayerIdleInReach(u) && !carrying) return Set(u, EM2B_GRAB);
    if (!partner && Bit()) return Set(u, EM2B_STOMP);
    return GrabOrSweep(u);
  }
  if (t < 40.0f * kDeg && Sq(s, 3000.0f)) {
    if (low) return CoolDown(u);
    if ((EmTypeRand() & 3) != 0 && !partner) return Set(u, EM2B_KICK);
    return GrabOrSweep(u);
  }
  // Without a partner the back sweep row has already matched such a target, so this one serves the
  // partner case: a grab, or the hand sweep while carrying.
  if (t > 120.0f * kDeg && Sq(s, 3000.0f) && rank > 1 && !Em2bOtherActive(u)) {
    const bool grab = ((EmTypeRand() & 7) != 0 || partner) && !carrying;
    return Set(u, grab ? EM2B_GRAB : EM2B_HAND_SWEEP);
  }
  if (Em2bPlayerIdleInReach(u) && !partner && !(u->typeFlags & EM2B_HUNTING) && rank >= 2) {
    if (t < 36.0f * kDeg && Sq(s, 5000.0f)) return Set(u, EM2B_KICK);
    if (Sq(s, 5000.0f) && !carrying) return Set(u, EM2B_GRAB);
  }
  return false;
}

// Lets the unit nearest the player pursue. Equal distances do not count as nearer, so tied units
// may both go.
bool Em2bMayPursue(const Em2b* u) {
  int nearer = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* e = static_cast<const EnemyBase*>(o);
    if (Em2bCounts(e, u) && e->playerDist2 < u->playerDist2) ++nearer;
  }
  // Beyond 12000 from the player the others may approach too.
  if (nearer == 0 || u->playerDist2 > 12000.0f * 12000.0f) return true;
  if (g_SystemWork->game.currentRoom != EM2B_ROOM_ARENA) return false;
  const Vec4 arena{EM2B_ARENA_X, 0.0f, EM2B_ARENA_Z, 1.0f};
  // In the arena a unit that is not nearest may still go while within 4000 of the centre.
  return EmFlatDist2(u->position, arena) < 4000.0f * 4000.0f;
}

bool Em2bPlayerIdleInReach(const Em2b* u) {
  const EnemyBase* p = Em2bPlayer();
  if (!p || p->routine[0] != 0 || p->routine[1] != 3 || Rank() < 4 || Em2bOtherActive(u)) return false;
  if (std::fabs(MathYawDelta(&u->position, &p->position, u->rotation.y)) > kPi / 2.0f) return false;
  // Only the x offset in the player's frame is limited here; the callers check the distance
  // themselves.
  return std::fabs(EmToFrame(p, u->position).x) < 3500.0f;
}

bool Em2bOnScreen(Em2b* u) {
  const Vec4 at = Em2bPartAt(u, 0);
  Vec4 screen;
  // Rejects a point that fails to project or falls on or outside the edges of a 512 by 448 screen.
  return CamProjectPoint(&at, &screen) && screen.x > 0.0f && screen.x < 512.0f && screen.y > 0.0f && screen.y < 448.0f;
}

// ---- Poles and points ------------------------------------------------------------------------------------

bool Em2bFindPole(Em2b* u) {
  if (!SearchOpen(u)) return false;
  EmObjemPort& objem = EmObjemPortGet();
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* pole = static_cast<EnemyBase*>(o);
    if (pole->id != EM2B_POLE_ID || pole->hp <= 0 || !objem.Em59IsFree(pole) || !NearIn(u, pole->position, 6000.0f))
      continue;
    u->poleTarget.Set(pole);
    RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
    Vec4 route = pole->position;
    RouteNextPoint(agent, &pole->position, &route, 0, nullptr);
    // The focus is the next point of the route to the pole, not the pole itself, so the walk
    // follows the route.
    u->focus = route;
    return true;
  }
  return false;
}

bool Em2bReachPole(Em2b* u) {
  const EnemyBase* pole = u->poleTarget.Get();
  if (!pole || !NearIn(u, pole->position, 3500.0f)) return false;
  // This cooldown holds back the search for pick-up points; the pole search does not read it.
  u->pickupCooldown = 1800 + static_cast<int32_t>(EmTypeRand());
  return Set(u, EM2B_POLE_PICKUP);
}

bool Em2bFindPickupPoint(Em2b* u) {
  if (!SearchOpen(u) || u->pickupCooldown) return false;
  const uint32_t count = EmiPointCount();
  for (uint32_t n = 0; n < count; ++n) {
    EmiPoint p;
    // The range is 12000, twice that for poles, and the focus is the point itself with no route.
    if (!EmiPointGet(n, &p) || p.kind != EM2B_EMI_PICKUP || !NearIn(u, p.position, 12000.0f)) continue;
    u->pickupPoint = static_cast<int32_t>(n);
    u->focus = p.position;
    return true;
  }
  return false;
}

bool Em2bReachPickupPoint(Em2b* u) {
  EmiPoint p;
  // The stored index is looked up again on each call; if that fails, the point counts as not
  // reached.
  if (u->pickupPoint == EM2B_NO_POINT || !EmiPointGet(static_cast<uint32_t>(u->pickupPoint), &p)) return false;
  if (!NearIn(u, p.position, 4500.0f)) return false;
  u->pickupCooldown = 1800 + static_cast<int32_t>(EmTypeRand());
  return Set(u, EM2B_PICKUP);
}

bool Em2bFindPlayerPoint(Em2b* u) {
  const EnemyBase* player = Em2bPlayer();
  if (!player || g_SystemWork->game.currentRoom != EM2B_ROOM_ARENA_A || (u->typeFlags & EM2B_HUNTING)) return false;
  const uint32_t count = EmiPointCount();
  for (uint32_t n = 0; n < count; ++n) {
    EmiPoint p;
    if (!EmiPointGet(n, &p) || p.kind != EM2B_EMI_BREAKABLE || p.paramA == EM2B_POINT_DESTROYED) continue;
    // Measured from the player, not the unit: the point must be less than 1500 from where the
    // player stands.
    if (EmFlatDist2(p.position, player->position) >= 1500.0f * 1500.0f) continue;
    u->playerPoint = static_cast<int32_t>(n);
    return true;
  }
  return false;
}
