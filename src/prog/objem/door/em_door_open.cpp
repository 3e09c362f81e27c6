// Who opens a door and how: the state openers ask, the openings, the player's prompt and his two
// door routines, and the partner's.
#include <cmath>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/base/pl_package.h"
#include "prog/runtime/input/pad.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDeg45 = 0.7853982f, kDeg90 = 1.5707964f, kDeg135 = 2.3561945f;
constexpr float kPartnerNear2 = 5000.0f * 5000.0f;
enum : int { PROMPT_TEXT_DOOR = 16, PROMPT_KIND_DOOR = 5 };
// The player's routines count their own frames: the kick strikes at 14 and shakes at 17, the shove
// opens at 14, both end at 30; the hand opening ends at 40 and takes a second press for 45.
constexpr int kStrikeFrame = 14, kShakeFrame = 17, kRoutineEnd = 30, kHandEnd = 40, kPressWindow = 45;
enum : uint32_t { PL_SLOT_DOOR_HAND = 30 };
// Each starting value is even and its running value is one more, so a single ++step in KickOrShove
// moves either start to its run: 0 to 1 for the kick, 2 to 3 for the shove.
enum : uint8_t { ROUTINE_KICK = 0, ROUTINE_KICK_RUN = 1, ROUTINE_SHOVE = 2, ROUTINE_SHOVE_RUN = 3 };

Vec4 g_doorUsePoint{};
uint8_t g_doorUseByte = 0;

// A lock number alone does not keep the door shut: once the unlock flag for that number is set,
// the door counts as unlocked although d->lock keeps its value.
bool Locked(const EmDoor* d) { return d->lock != DOOR_UNLOCKED && !DoorUnlockFlagTest(d->lock); }

// Unsigned, so 0 means facing along the closed yaw and values near pi mean facing the opposite
// way. Callers take up to 45 degrees as one way through, from 135 as the other, and refuse what
// lies between.
float YawOff(const EmDoor* d, float yaw) { return std::fabs(MathWrapAngle(yaw - d->closedYaw)); }

EmDoor* LinkedDoor(EnemyBase* user) { return DoorOf(user->linkedUnit.Get()); }
EmDoor* Pair(EmDoor* d) { return DoorOf(d->pairedLeaf.Get()); }

// Only the first leaf makes the opening sound; the pair is opened with silent set so that a double
// door is heard once. A pair that is already open is left as it stands.
void OpenBoth(EmDoor* d, const Vec4& from, bool both) {
  EmDoorOpenFrom(d, &from, 1, 0, 0);
  EmDoor* p = both ? Pair(d) : nullptr;
  if (p && !(p->doorBits & DOOR_OPEN)) {
    p->silent = 1;
    EmDoorOpenFrom(p, &from, 1, 1, 0);
  }
}

void StrikeBoth(EmDoor* d, int mode, const Vec4& from, bool both) {
  EmDoorStrike(d, mode, &from, 0);
  EmDoor* p = both ? Pair(d) : nullptr;
  if (p && !(p->doorBits & DOOR_OPEN)) EmDoorStrike(p, mode, &from, 1);
}

// With both set, one leaf that can't open refuses the whole opening, so the player kicks instead
// of shoving one half. A door without a pair is judged alone.
bool AllCanOpen(EmDoor* d, const Vec4& at, bool both) {
  if (!EmDoorCanOpen(d, &at)) return false;
  EmDoor* p = both ? Pair(d) : nullptr;
  return !p || EmDoorCanOpen(p, &at);
}

// The player's kick-or-shove routine (his step byte; argument 1 acts on both leaves).
void KickOrShove(EnemyBase* player) {
  EmDoor* d = LinkedDoor(player);
  if (!d) return EmPlayerPortGet().PlClearExtRoutine();
  const bool both = player->routine[3] == 1;
  uint8_t& step = player->routine[2];
  // Step 4 is what HandOpen leaves after the second press, and it is decided afresh here just like
  // 0. The choice is made once; later calls find step 1 or 3 and keep to it.
  if (step == 0 || step == 4) step = AllCanOpen(d, player->position, both) ? ROUTINE_SHOVE : ROUTINE_KICK;
  if (step == ROUTINE_KICK || step == ROUTINE_SHOVE) {
    // The counter lives on the door, not on the player. It is cleared and then raised to 1 within
    // the same call, so frame 14 is the fourteenth call of the routine.
    d->routineFrame = 0;
    ++step;
  }
  ++d->routineFrame;
  if (step == ROUTINE_KICK_RUN) {
    if (d->routineFrame == kStrikeFrame) {
      StrikeBoth(d, EM_DOOR_STRIKE_KICK, player->position, both);
      DoorNoteUse(player->position);
    } else if (d->routineFrame == kShakeFrame) {
      StrikeBoth(d, EM_DOOR_STRIKE_SHAKE, player->position, both);
    }
  } else if (d->routineFrame == kStrikeFrame) {
    // The point given to the opening is not the player's own position but one 500 units off along
    // his yaw: at yaw 0 it is his z minus 500. The use note below still takes his real position.
    const float s = std::sin(player->rotation.y), c = std::cos(player->rotation.y);
    const Vec4 ahead{player->position.x - 500.0f * s, player->position.y, player->position.z - 500.0f * c, 1.0f};
    OpenBoth(d, ahead, both);
    DoorNoteUse(player->position);
  }
  if (d->routineFrame >= kRoutineEnd) EmPlayerPortGet().PlClearExtRoutine();
}

// The player's hand opening: to his place beside the leaf, the door opened by hand, a second press of
// the action button within the window turns it into a shove.
void HandOpen(EnemyBase* player) {
  EmDoor* d = LinkedDoor(player);
  if (!d) return EmPlayerPortGet().PlClearExtRoutine();
  const bool both = player->routine[3] == 1;
  if (player->routine[2] == 0) {
    // More than 90 degrees off the closed yaw means he faces the other way through. That one test
    // picks the side number, the sign of the 440.4 offset and the yaw he is turned to, so the
    // three must stay in step.
    const bool behind = YawOff(d, player->rotation.y) > kDeg90;
    const int side = behind ? 0 : 1;
    d->handPoint = EmYawFramePoint(d->position, d->closedYaw, -638.54f, 0.0f, behind ? 440.4f : -440.4f);
    // His own height replaces the computed one, as the approach below moves him only in x and z.
    d->handPoint.y = player->position.y;
    d->handYaw = behind ? d->closedYaw + kPi : d->closedYaw;
    EmDoorOpenByHand(d, side);
    EmDoor* p = both ? Pair(d) : nullptr;
    if (p && !(p->doorBits & DOOR_OPEN)) {
      p->silent = 1;
      // The pair gets the opposite side number: when this leaf opens with 1, the pair opens with
      // 0.
      EmDoorOpenByHand(p, side ^ 1);
    }
    d->routineFrame = 0;
    d->pressWindow = kPressWindow;
    if (const MotionData* motion = DoorHandMotion()) PlPlayPair(player, PlPair{motion, nullptr}, 0, 0, 0);
    EmHitSetTimer(&player->hitRecord, 0, 38);
    // The player's body stays off while he passes through. Both the second-press branch and the
    // normal end switch it on again, and a new way out of the routine has to do the same.
    HitBodySwitch(&player->body, false);
    player->routine[2] = 1;
    return;
  }
  ++d->routineFrame;
  // He turns towards handYaw in steps of pi/16, which is 11.25 degrees a frame.
  player->rotation.y = MathWrapAngle(player->rotation.y + MathAngleStep(player->rotation.y, d->handYaw, kPi / 16.0f));
  // Each frame covers a tenth of the distance left: from 100 units away he moves 10, then 9, then
  // 8.1. With both leaves opening he is turned but not drawn to the side.
  if (!both) {
    player->position.x += (d->handPoint.x - player->position.x) * 0.1f;
    player->position.z += (d->handPoint.z - player->position.z) * 0.1f;
  }
  // The window shrinks by one per call from 45. Without motion data the routine ends at frame 40,
  // so the press is then accepted right up to the end.
  if (d->pressWindow > 0) {
    --d->pressWindow;
    if (g_PadWork.TRG & PROMPT_BUTTON_B) {
      // The leaves go back to rest before the handover, so that KickOrShove starts from a resting
      // door and not from one still opening by hand.
      ObjemSetState(d, DOOR_REST);
      if (EmDoor* p = both ? Pair(d) : nullptr) ObjemSetState(p, DOOR_REST);
      HitBodySwitch(&player->body, true);
      player->routine[2] = 4;
      EmPlayerPortGet().PlSetExtRoutine(d, KickOrShove);
      // The step and the both-leaves byte are written again after the handover, so KickOrShove
      // finds 4 and the right leaf choice whatever the call leaves in them.
      player->routine[2] = 4, player->routine[3] = both ? 1 : 0;
      return;
    }
  }
  // With motion data the motion decides the end, and MotUpdate is what advances it; without it the
  // frame count stands in. The data is looked up on each call, so either rule can apply to a given
  // frame.
  const bool ended = DoorHandMotion() ? PlMotionEnded(MotUpdate(player)) : d->routineFrame >= kHandEnd;
  if (ended) {
    HitBodySwitch(&player->body, true);
    EmPlayerPortGet().PlClearExtRoutine();
    EmHitSetTimer(&player->hitRecord, 0, 10);
  }
}

// Anything but a free leaf leads to KickOrShove, and so does a pair that is propped or locked. A
// pair that is gone does not, so the remaining leaf can still be opened by hand. KickOrShove then
// decides between kick and shove itself.
void Hand(EmDoor* d, bool both) {
  EmDoor* p = Pair(d);
  const int self = EmDoorGetState(d);
  const int other = p ? EmDoorGetState(p) : EM_DOOR_FREE;
  const bool kick = d->variant == 2 || d->variant == 3 || self != EM_DOOR_FREE || other == EM_DOOR_PROPPED ||
                    other == EM_DOOR_LOCKED;
  EmPlayerPortGet().PlSetExtRoutine(d, kick ? KickOrShove : HandOpen);
  // Set after the routine is installed, since the routine reads this byte on its first step to
  // learn whether it acts on both leaves.
  if (both && g_PlayerUnit) static_cast<EnemyBase*>(g_PlayerUnit)->routine[3] = 1;
}

void OneLeaf(void* target, int32_t) {
  if (EmDoor* d = DoorOf(static_cast<EnemyBase*>(target))) Hand(d, false);
}
void BothLeaves(void* target, int32_t) {
  if (EmDoor* d = DoorOf(static_cast<EnemyBase*>(target))) Hand(d, true);
}

// The partner's door routine: a kick until the door can be opened, then a shove.
void PartnerDoor(EnemyBase* partner) {
  EmDoor* d = LinkedDoor(partner);
  if (!d) return EmPlayerPortGet().PartnerClearExtRoutine();
  uint8_t& step = partner->routine[2];
  // Here 1 is the kick and 2 the shove, unlike the player's numbering. The choice is made on the
  // first call and held to the end, so a door freed by this kick is shoved on the next use. Only
  // the linked leaf is acted on.
  if (step == 0) {
    step = EmDoorCanOpen(d, &partner->position) ? 2 : 1;
    d->routineFrame = 0;
  }
  ++d->routineFrame;
  if (d->routineFrame == kStrikeFrame) {
    if (step == 1) {
      EmDoorStrike(d, EM_DOOR_STRIKE_KICK, &partner->position, 0);
    } else if (d->hp > 0) {
      EmDoorOpenFrom(d, &partner->position, 1, 0, 0);
    }
    DoorNoteUse(partner->position);
  }
  if (d->routineFrame >= kRoutineEnd) {
    EmPlayerPortGet().PartnerClearExtRoutine();
    if (step == 1) EmHitSetTimer(&partner->hitRecord, 0, 30);
  }
}

}  // namespace

// Null when the slot holds no data; HandOpen then plays no motion and ends by its frame count.
const MotionData* DoorHandMotion() {
  uint32_t length = 0;
  if (!PlDataSlotQuiet(PL_SLOT_DOOR_HAND, &length)) return nullptr;
  return PlEntryMotion(PlDataEntry(PL_SLOT_DOOR_HAND));
}

void DoorNoteUse(const Vec4& position) {
  g_doorUsePoint = position;
  g_doorUseByte = 0;
}

// Variant 3 has one sound for both strikes. Variants outside the list sound like 0 and 6.
int DoorStrikeSound(const EmDoor* d, bool kick) {
  switch (d->variant) {
    case 0: case 6: return kick ? 29 : 24;
    case 2: return kick ? 31 : 27;
    case 3: return 43;
    case 1: case 4: case 5: case 7: return kick ? 31 : 27;
    default: return kick ? 29 : 24;
  }
}

// The category is filled in before the switch, so a case writes it only to move the sound to the
// room's own set: variant 3 in either manner, variant 2 only when bashed.
int DoorOpenSound(const EmDoor* d, bool bash, int* category) {
  *category = 1;
  switch (d->variant) {
    case 2:
      if (bash) *category = OBJEM_ROOM_SOUND;
      return bash ? 23 : 28;
    case 3: *category = OBJEM_ROOM_SOUND; return 44;
    case 1: case 4: case 5: case 7: return bash ? 32 : 28;
    default: return bash ? 30 : 25;
  }
}

// The first match wins, so the order sets the priority. A script hold outranks use: a held door in
// use reports locked, not gone. A barricaded door with a toppler against it reports locked, not
// propped. The plain lock comes last, so a locked door that is also blocked reports propped.
int EmDoorGetState(EnemyBase* door) {
  EmDoor* d = DoorOf(door);
  if (!d || d->hp <= 0) return EM_DOOR_GONE;
  if (d->hold & DOOR_HOLD_SCRIPT) return EM_DOOR_LOCKED;
  if (d->doorBits & DOOR_IN_USE) return EM_DOOR_GONE;
  if (DoorBarricaded(d)) return EM_DOOR_LOCKED;
  if (!EmDoorIsClear(d)) return EM_DOOR_PROPPED;
  return Locked(d) ? EM_DOOR_LOCKED : EM_DOOR_FREE;
}

// Takes a door that passes the tests without comparing distances, so with two in reach the result
// need not be the closer one. Null when none passes.
EnemyBase* EmDoorFindNear(const EnemyBase* unit) {
  EnemyBase* found = nullptr;
  EmForEachUnitOfId(OBJEM_DOOR, [&](EnemyBase* u) {
    EmDoor* d = DoorOf(u);
    if (!d || d->hp <= 0) return false;
    const float dx = u->position.x - unit->position.x, dy = u->position.y - unit->position.y,
                dz = u->position.z - unit->position.z;
    if (dx * dx + dy * dy + dz * dz > 2000.0f * 2000.0f) return false;
    const float off = YawOff(d, unit->rotation.y);
    if (off > kDeg45 && off < kDeg135) return false;
    const Vec4 p = DoorLocal(d, unit->position);
    // The unit must stand on the side that matches its facing. At 30 degrees off the closed yaw,
    // local z -500 passes and +500 fails; facing the other way it is the reverse.
    const bool ok = off <= kDeg45 ? p.z >= -800.0f && p.z <= 0.0f : p.z >= 0.0f && p.z <= 800.0f;
    if (!ok || std::fabs(p.x) > d->halfWidth || std::fabs(p.y) > 500.0f || EmDoorGetState(d) == EM_DOOR_GONE)
      return false;
    found = d;
    return true;
  });
  return found;
}

// Does not ask about locks or boards: callers that care test EmDoorCanOpen first. Variants 2 and 3
// fall instead of swinging, as does any door when forced is set. Without a position the door's own
// is stored as the opener's.
void EmDoorOpenFrom(EnemyBase* door, const Vec4* position, int bash, int silent, int forced) {
  EmDoor* d = DoorOf(door);
  if (!d || d->hp <= 0) return;
  d->openerPosition = position ? *position : d->position;
  if (d->variant == 2 || d->variant == 3 || forced)
    ObjemSetState(d, DOOR_FALL);
  else
    ObjemSetState(d, DOOR_SWING_OPEN, bash ? 1 : 0);
  // From here on EmDoorGetState reports the door as gone and DoorPrompt offers nothing for it.
  d->doorBits |= DOOR_IN_USE;
  DoorDropBarricades(d);
  if (!silent) {
    int category = 1;
    const int sound = DoorOpenSound(d, bash != 0, &category);
    ObjemRoomSound(d, sound, category);
  }
}

void EmDoorOpenByHand(EnemyBase* door, int side) {
  EmDoor* d = DoorOf(door);
  if (!d || d->hp <= 0) return;
  bool partnerNear = false;
  if (g_PartnerUnit && g_PlayerUnit) {
    const float dx = g_PartnerUnit->position.x - g_PlayerUnit->position.x;
    const float dz = g_PartnerUnit->position.z - g_PlayerUnit->position.z;
    partnerNear = dx * dx + dz * dz <= kPartnerNear2;
  }
  // The state's argument carries two facts: the side, 0 or 1, plus 2 when the partner is within
  // 5000 units of the player on the ground plane. Side 1 with the partner near gives 3.
  ObjemSetState(d, DOOR_BY_HAND, static_cast<uint8_t>(partnerNear ? side + 2 : side));
  d->doorBits |= DOOR_IN_USE;
  DoorDropBarricades(d);
}

// Light barricading does not hold a door: one in each bar count and one board in total still pass,
// while two boards fail even in different groups. The position is not used.
bool EmDoorCanOpen(EnemyBase* door, const Vec4*) {
  EmDoor* d = DoorOf(door);
  if (!d || Locked(d)) return false;
  if (d->barCount[0] > 1 || d->barCount[1] > 1) return false;
  return d->boardCount[0] + d->boardCount[1] + d->boardCount[2] <= 1;
}

bool EmDoorIsClear(EnemyBase* door) {
  EmDoor* d = DoorOf(door);
  if (!d) return true;
  return !EmForEachUnitOfId(OBJEM_TOPPLER, [&](EnemyBase* t) {
    if (t->hp <= 0) return false;
    const float dx = t->position.x - d->position.x, dz = t->position.z - d->position.z;
    // The range test spares distant topplers the footprint work. For the rest, one footprint point
    // inside the doorway box is enough to block the door.
    if (dx * dx + dz * dz > 4000.0f * 4000.0f) return false;
    Vec4 points[8];
    EmTopplerFootprint(t, points);
    for (const Vec4& w : points) {
      const Vec4 p = DoorLocal(d, w);
      if (p.x >= -d->halfWidth && p.x <= d->halfWidth && std::fabs(p.z) <= 600.0f && std::fabs(p.y) <= 1000.0f)
        return true;
    }
    return false;
  });
}

void EmDoorPartnerUse(EnemyBase* door) {
  if (EmDoor* d = DoorOf(door)) EmPlayerPortGet().PartnerSetExtRoutine(d, PartnerDoor);
}

void DoorPrompt(EmDoor* d) {
  const ModelObject* player = g_PlayerUnit;
  // Barricaded and propped doors pass this test and still get a prompt; Hand turns the use into a
  // kick.
  if (!player || d->hp <= 0 || (d->doorBits & DOOR_IN_USE) || (d->hold & DOOR_HOLD_SCRIPT) || Locked(d)) return;
  const float off = YawOff(d, player->rotation.y);
  if (off > kDeg45 && off < kDeg135) return;
  const Vec4 p = DoorLocal(d, player->position);
  const bool paired = Pair(d) != nullptr;
  // A paired door widens the zone from 650 to 900 on one side: towards negative x in front and
  // towards positive x behind.
  const float left = paired ? -900.0f : -650.0f;
  const bool front = p.z >= -800.0f && p.z <= 0.0f && p.x >= left && p.x <= 650.0f;
  const bool back = p.z >= 0.0f && p.z <= 800.0f && p.x >= -650.0f && p.x <= (paired ? 900.0f : 650.0f);
  if (!(front || back) || std::fabs(p.y) > 500.0f) return;
  EmDoor* pair = Pair(d);
  // Both leaves are offered only from beyond 250 units on the negative x side and while the pair
  // is free: x -300 offers both, x 0 just this leaf.
  const bool both = pair && p.x < -250.0f && EmDoorGetState(pair) == EM_DOOR_FREE;
  ActionPromptAdd(g_ActionPrompts, PROMPT_TEXT_DOOR, 0, both ? BothLeaves : OneLeaf, d, 0, PROMPT_KIND_DOOR, 0, 1);
}

const Vec4* EmDoorUsePoint() { return &g_doorUsePoint; }

void EmDoorGetFrame(EnemyBase* door, Vec4* position, float* yaw, float* halfWidth) {
  EmDoor* d = DoorOf(door);
  if (!d) {
    // A unit that is not a door answers with its own position and yaw and a half width of 650.
    // With a null unit the outputs are left untouched, so the caller has to preset them.
    if (door) *position = door->position, *yaw = door->rotation.y, *halfWidth = 650.0f;
    return;
  }
  *position = d->frameOrigin;
  *yaw = d->closedYaw;
  *halfWidth = d->halfWidth;
}
