/*
 * Runs a door leaf as a state machine: routine[1] picks the sub-state and routine[2] is the step
 * inside it, with 0 as the entry frame. Each Move takes hits and handles the prompt, runs the
 * sub-state, then rebuilds the collision boxes from the resulting hp, rotation and door bits.
 * DOOR_IN_USE links opening to closing: the openings set it, and a resting door that still has it
 * swings shut once its area is empty. Tests around the doorway use a fixed frame built from the
 * closed yaw, so they do not turn with the leaf. The functions at the end let a room drive the
 * door, with DOOR_HOLD_SCRIPT suspending the automatic behaviour.
 */
#include "prog/objem/door/em_door.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/weapon/wep_shoot.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kRattle = 0.024543693f;
// About 0.18 degrees: a swing this close to its target is snapped onto it.
constexpr float kSwingDone = 0.0030679617f;
constexpr float kHeldReach = 5000.0f;
constexpr int kSwingFrames = 20;
constexpr int kHandFrames = 30;
constexpr float kHandSoundFrame = 15.0f;
enum : int { SOUND_PLAYER = 1, SOUND_HAND_A = 66, SOUND_HAND_B = 65 };

// The record bits of a door knocked flat toward the side.
uint16_t FlatRecord(int side) {
  return static_cast<uint16_t>(OBJEM_RECORD_DESTROYED | (side ? DOOR_RECORD_FLAT_1 : DOOR_RECORD_FLAT_0));
}

// Side 0 opens to a quarter turn above the closed yaw and side 1 to a quarter turn below it.
float OpenTarget(const EmDoor* d) { return d->closedYaw + (d->openSide ? -kHalfPi : kHalfPi); }

// The offset is taken from the target and not from the current angle, so the shaking cannot drift.
// Its sign flips with the parity of the frame counter. Callers set the exact angle once they stop
// rattling.
void Rattle(float* angle, float target) {
  const float r = kRattle + MathRandF() * kRattle;
  *angle = target + ((g_SystemWork->game.frameCounter & 1u) ? r : -r);
}

// The origin lies half a leaf from the hinge, at the middle of the closed leaf. It needs halfWidth
// and closedYaw, so both must be set first.
void BuildFrame(EmDoor* d) { d->frameOrigin = EmYawFramePoint(d->position, d->closedYaw, -d->halfWidth, 0.0f, 0.0f); }

// Sub-state 1's side: away from the opener.
// Side 0 opens away from an opener behind the door (more than a right angle from its closed yaw).
void SideFromOpener(EmDoor* d) { d->openSide = DoorInFront(d, d->openerPosition) ? 1 : 0; }

// The held objects near the door let go of what they stuck to.
void TellHeldObjects(EmDoor* d) {
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    auto* h = static_cast<EnemyBase*>(u);
    if (h->id != OBJEM_HELD_OBJECT) continue;
    const float dx = h->position.x - d->position.x, dy = h->position.y - d->position.y,
                dz = h->position.z - d->position.z;
    // Squared distances are compared, which gives a sphere of 5000 units around the door without a
    // square root.
    if (dx * dx + dy * dy + dz * dz <= kHeldReach * kHeldReach) EmHeldObjectDropStuck(h);
  }
}

// Whether the unit stands in the swing area (door frame).
bool InSwingArea(const EmDoor* d, const ModelObject* u) {
  const Vec4 p = DoorLocal(d, u->position);
  const float reach = d->halfWidth + 150.0f;
  // With a half width of 650 a single leaf reaches from -800 to 800. A paired leaf extends the
  // left side to -2100, one full leaf of 1300 further, so neither closes on a unit standing in the
  // other's half.
  const float left = d->pairedLeaf.Get() ? -(3.0f * d->halfWidth + 150.0f) : -reach;
  return p.x >= left && p.x <= reach && std::fabs(p.z) <= 1500.0f && std::fabs(p.y) <= 500.0f;
}

bool SwingAreaEmpty(const EmDoor* d) {
  if (g_PlayerUnit && InSwingArea(d, g_PlayerUnit)) return false;
  if (g_PartnerUnit && InSwingArea(d, g_PartnerUnit)) return false;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    auto* u = static_cast<EnemyBase*>(b);
    // Player and partner were tested above without the intact flag, so they are skipped here. Ids
    // 0x50 to 0x5A never block the door, and other units do so only while intact.
    if (u == g_PlayerUnit || u == g_PartnerUnit || (u->id >= 0x50 && u->id <= 0x5A)) continue;
    if (EmFlagTest(u, OBJEM_STATE_INTACT) && InSwingArea(d, u)) return false;
  }
  return true;
}

// The first-frame push of a bashed swing: units in the leaf's way are hit.
void PushTest(EmDoor* d, int kind, bool atPlayer) {
  // The test point is 600 units out on the side the leaf swings to. An opener in front gives side
  // 1 and a point at z -600, which is across the door from him.
  const Vec4 at = DoorWorld(d, 0.0f, d->halfWidth, d->openSide ? -600.0f : 600.0f);
  EnemyBase* partner = static_cast<EnemyBase*>(g_PartnerUnit);
  const int16_t keep = partner ? partner->hp : 0;
  // The partner's hp is zero during the area hit and put back afterwards, so nothing the hit does
  // to that value lasts.
  if (partner) partner->hp = 0;
  const int hit = WepHitArea(&at, kind, 400.0f, 10);
  if (partner) partner->hp = keep;
  if (hit) ObjSound(SOUND_PLAYER, 15, atPlayer && g_PlayerUnit ? &g_PlayerUnit->position : &at, 0);
}

void Rest(EmDoor* d) {
  if (d->routine[2] == 0) {
    d->routine[2] = 1;
    d->Update();
    // The hand opening's sound is cut off here, on the first frame of rest, and its handle cleared
    // so that it is stopped only once.
    if (d->handSound) SndSeStop(d->handSound), d->handSound = 0;
  } else if (d->doorBits & DOOR_PANEL_MATRICES) {
    d->Update();
  }
  bool closing = false;
  // An opened door comes to rest with DOOR_IN_USE still set, and this is where it closes again.
  // Someone in the swing area or a script hold only delays it, as the test repeats each frame.
  if ((d->doorBits & DOOR_IN_USE) && !(d->hold & DOOR_HOLD_SCRIPT) && SwingAreaEmpty(d) && EmDoorIsClear(d)) {
    d->doorBits &= ~DOOR_IN_USE;
    ObjemSetState(d, DOOR_SWING_CLOSED);
    closing = true;
  }
  // The rest flag has to be earned anew each frame, because Move clears it before the sub-state
  // runs. A door that has just begun closing or has DOOR_PANELS set does not get it.
  if (!closing && !(d->doorBits & DOOR_PANELS)) d->flags |= OBJEM_FLAG_REST;
}

void SwingOpen(EmDoor* d) {
  switch (d->routine[2]) {
    case 0:
      d->doorBits |= DOOR_IN_USE;
      d->timer = kSwingFrames, d->pushFrames = 1;
      DoorDropBarricades(d);
      d->hp = OBJEM_HP_FULL;
      // The side must be known before the next step, which takes both the target yaw and the push
      // point from it.
      SideFromOpener(d);
      TellHeldObjects(d);
      d->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      const float target = OpenTarget(d);
      d->rotation.y += MathAngleStep(d->rotation.y, target, d->openSide ? 0.5235988f : 0.4487990f);
      // The push happens on the first frame of the swing only, and only if the state was entered
      // with a non-zero routine[3].
      if (d->pushFrames) {
        d->pushFrames = 0;
        if (d->routine[3]) PushTest(d, 24, false);
      }
      if (std::fabs(MathWrapAngle(target - d->rotation.y)) < kSwingDone) d->rotation.y = target, d->routine[2] = 2;
      break;
    }
    case 2:
      // The fall-through makes this frame the first of two rattling ones (timer 2, then 1). The
      // third sets the exact yaw and goes to rest.
      d->timer = 2, d->routine[2] = 3;
      [[fallthrough]];
    case 3:
      if (d->timer-- > 0) {
        Rattle(&d->rotation.y, OpenTarget(d));
      } else {
        d->rotation.y = OpenTarget(d);
        d->doorBits |= DOOR_OPEN;
        d->silent = 0;
        ObjemSetState(d, DOOR_REST);
      }
      break;
  }
  d->Update();
}

// Opened by hand: the hand opening's motion plays on the door, its sound at frame 15; without the
// player package's entry the leaf turns over the opening's frames by itself.
void ByHand(EmDoor* d) {
  const MotionData* motion = DoorHandMotion();
  if (d->routine[2] == 0) {
    d->doorBits |= DOOR_IN_USE;
    DoorDropBarricades(d);
    d->hp = OBJEM_HP_FULL;
    // The low bit of routine[3] is the side here, whereas the other swing works it out from the
    // opener's position.
    d->openSide = d->routine[3] & 1;
    d->timer = 0;
    TellHeldObjects(d);
    if (motion) MotSet(d, &d->motion, motion, nullptr, 0, (d->routine[3] == 1 || d->routine[3] == 3) ? 65 : 1, 0);
    d->routine[2] = 1;
  }
  ++d->timer;
  bool ended;
  bool soundFrame;
  if (motion) {
    ended = (MotUpdate(d) & MOT_STATUS_AT_END) != 0;
    soundFrame = MotCheckFrame(&d->motion, kHandSoundFrame);
  } else {
    const float target = OpenTarget(d);
    // Interpolates from the closed yaw by elapsed frames: at frame 15 the leaf is at 45 degrees,
    // at frame 30 at the full 90. Wrapping the difference keeps the turn on the short way round.
    d->rotation.y = d->closedYaw + MathWrapAngle(target - d->closedYaw) * std::fmin(1.0f, d->timer / float(kHandFrames));
    ended = d->timer >= kHandFrames;
    soundFrame = d->timer == static_cast<int>(kHandSoundFrame);
    d->Update();
  }
  if (soundFrame) {
    // The silent mark lasts for one opening: it suppresses this sound and is then cleared.
    if (!d->silent) {
      const bool heavy = d->variant == 0 || d->variant == 3 || d->variant == 6 || d->variant >= 8;
      d->handSound = ObjSound(SOUND_PLAYER, heavy ? SOUND_HAND_A : SOUND_HAND_B, &d->position, 0);
    }
    d->silent = 0;
  }
  if (ended) {
    d->doorBits |= DOOR_IN_USE | DOOR_OPEN;
    ObjemSetState(d, DOOR_REST);
  }
}

// Shared by the automatic and the scripted closing. With script set, the door stays in this state
// at its closed yaw until the hold is released; otherwise it rests as soon as the timer runs out.
void SwingClosed(EmDoor* d, bool script) {
  if (d->routine[2] == 0) {
    d->doorBits &= ~(DOOR_IN_USE | DOOR_OPEN);
    d->timer = kSwingFrames;
    d->routine[2] = 1;
  }
  // Each frame takes off 30 percent of the remaining angle: 90 degrees becomes 63, then 44.1.
  // After the 20 frames less than a tenth of a degree is left, which the snap below removes.
  d->rotation.y += 0.3f * MathWrapAngle(d->closedYaw - d->rotation.y);
  if (--d->timer <= 0) {
    d->rotation.y = d->closedYaw;
    if (!script || !(d->hold & DOOR_HOLD_SCRIPT)) ObjemSetState(d, DOOR_REST);
  }
  d->Update();
}

// All the work is done on the entry frame. With hp at 0, WallUpkeep keeps the boxes off from then
// on, and without the intact flag the door no longer counts as an obstacle for other doors.
void Destroyed(EmDoor* d) {
  if (d->routine[2]) return;
  d->routine[2] = 1;
  d->hp = 0;
  d->flags &= ~OBJEM_FLAG_DRAWN;
  EmFlagClear(d, OBJEM_STATE_INTACT);
  for (HitObject* w : d->walls) ObjemBoxOff(w);
  d->doorBits |= DOOR_IN_USE | DOOR_OPEN;
  ObjemRecordMark(d->record, OBJEM_RECORD_DESTROYED);
  // A door broken while locked also sets its lock's flag, so whatever tests that flag sees it as
  // unlocked.
  if (d->lock != DOOR_UNLOCKED) DoorUnlockFlagSet(d->lock);
}

void Struck(EmDoor* d) {
  if (d->routine[2] == 0) {
    d->timer = 7;
    // A strike costs 50 hp when EmDoorIsClear holds and 25 otherwise, but leaves at least 1: a
    // clear door at 30 ends at 1, not -20. This state therefore cannot bring the door to 0 by
    // itself.
    d->hp = static_cast<int16_t>(std::max(1, d->hp - (EmDoorIsClear(d) ? 50 : 25)));
    d->routine[2] = 1;
  }
  if (d->timer-- > 0) {
    Rattle(&d->rotation.y, d->closedYaw);
  } else {
    d->rotation.y = d->closedYaw;
    ObjemSetState(d, DOOR_REST);
  }
  d->Update();
}

void SetOpen(EmDoor* d) {
  if (d->routine[2] == 0) {
    d->doorBits |= DOOR_IN_USE | DOOR_OPEN;
    d->openSide = d->routine[3] ? 1 : 0;
    d->rotation.y = OpenTarget(d);
    d->routine[2] = 1;
  }
  // A held door stays in this state. After the release it rests with DOOR_IN_USE set, so Rest will
  // swing it shut once the area is empty.
  if (!(d->hold & DOOR_HOLD_SCRIPT)) ObjemSetState(d, DOOR_REST);
  d->Update();
}

float FlatRoll(const EmDoor* d) { return d->openSide ? -kHalfPi : kHalfPi; }

void Fall(EmDoor* d) {
  switch (d->routine[2]) {
    case 0: {
      d->doorBits |= DOOR_IN_USE;
      d->timer = kSwingFrames, d->pushFrames = 1;
      DoorDropBarricades(d);
      SideFromOpener(d);
      // Marked as the fall begins, not when it ends, so a door created from this record from now
      // on starts out flat on the same side.
      ObjemRecordMark(d->record, FlatRecord(d->openSide));
      float surface = 0.0f;
      const bool water = ObjWaterHeight(&d->position, &surface) && surface > d->position.y;
      if (water) {
        ObjemEffect(d, d->effectBank, 10);
        ObjemRoomSound(d, 3);
      } else {
        ObjemEffect(d, d->effectBank, 7);
      }
      d->tiltSpeed = d->openSide ? -0.12217305f : 0.12217305f;
      // With hp at 0 the WallUpkeep at the end of this same Move removes the boxes, so the falling
      // leaf no longer blocks.
      d->hp = 0;
      d->position.y += 40.0f;
      TellHeldObjects(d);
      d->routine[2] = 1;
      break;
    }
    case 1:
      // The tilt starts at 7 degrees a frame and gains 1 each frame before it is applied. From
      // upright that gives 8, 17, 27, 38, 50, 63, 77 and 92 degrees, so the leaf lands on the
      // eighth frame and is set back to exactly 90.
      d->tiltSpeed += d->tiltSpeed < 0.0f ? -0.017453292f : 0.017453292f;
      d->rotation.x += d->tiltSpeed;
      if (d->pushFrames) d->pushFrames = 0, PushTest(d, 20, true);
      if (std::fabs(d->rotation.x) >= kHalfPi) d->rotation.x = FlatRoll(d), d->routine[2] = 2;
      break;
    case 2: {
      d->timer = 2;
      float surface = 0.0f;
      if (ObjWaterHeight(&d->position, &surface) && surface > d->position.y) {
        ObjemEffect(d, d->effectBank, d->openSide ? 12 : 11);
        ObjemRoomSound(d, 3);
      } else {
        ObjemEffect(d, d->effectBank, d->openSide ? 9 : 8);
      }
      d->routine[2] = 3;
      break;
    }
    case 3:
      if (d->timer-- > 0) {
        Rattle(&d->rotation.x, FlatRoll(d));
      } else {
        d->rotation.x = FlatRoll(d);
        d->doorBits |= DOOR_OPEN;
        // The door stays in step 4 and does not change to DOOR_FLAT, whose entry frame would raise
        // it by another 40 units.
        d->routine[2] = 4;
      }
      break;
    default: break;
  }
  d->Update();
}

// The finished pose of a fallen door without the fall, for one restored from its record or set
// broken by a room. The 40 unit lift matches the one in Fall.
void Flat(EmDoor* d) {
  if (d->routine[2] == 0) {
    d->hp = 0;
    d->rotation.x = FlatRoll(d);
    d->doorBits |= DOOR_IN_USE | DOOR_OPEN;
    d->position.y += 40.0f;
    d->routine[2] = 1;
  }
  d->Update();
}

void SubState(EmDoor* d) {
  switch (d->routine[1]) {
    case DOOR_REST: Rest(d); break;
    case DOOR_SWING_OPEN: SwingOpen(d); break;
    case DOOR_BY_HAND: ByHand(d); break;
    case DOOR_SWING_CLOSED: SwingClosed(d, false); break;
    case DOOR_DESTROYED: Destroyed(d); break;
    case DOOR_STRUCK: Struck(d); break;
    case DOOR_SET_OPEN: SetOpen(d); break;
    case DOOR_CLOSE: SwingClosed(d, true); break;
    case DOOR_FALL: Fall(d); break;
    case DOOR_FLAT: Flat(d); break;
    default: break;
  }
}

// The wall boxes of the leaf in its local space (x along the leaf, hinge at 0).
struct WallRow {
  bool second;
  float x0, x1, from, height;
};

// Box 0 covers the whole leaf; the others divide it up. Normally they stack as 0 to 800, 800 to
// 1400 and 1400 to the top. Variants 4 and 5 have a lower box, an upper box and a middle band
// split in three across the leaf: for variant 4, x -1300 to -980, -980 to -320 and -320 to 0.
WallRow Wall(const EmDoor* d, int i) {
  const int v = d->variant;
  switch (i) {
    case 0: return {false, -1300.0f, 0.0f, 0.0f, d->height + 50.0f};
    case 1: return {true, -1300.0f, 0.0f, 0.0f, v == 4 ? 1300.0f : v == 5 ? 1350.0f : 800.0f};
    case 2:
      return {true, -1300.0f, 0.0f, v == 4 ? 1880.0f : v == 5 ? 1800.0f : 800.0f,
              v == 4 ? d->height - 1880.0f : v == 5 ? d->height - 1800.0f : 600.0f};
    case 3:
      if (v == 4) return {true, -980.0f, -320.0f, 1300.0f, 580.0f};
      if (v == 5) return {true, -1150.0f, -150.0f, 1350.0f, 500.0f};
      return {true, -1300.0f, 0.0f, 1400.0f, d->height - 1400.0f};
    case 4: return {true, -1300.0f, v == 4 ? -980.0f : -1150.0f, 1300.0f, 580.0f};
    default: return {true, v == 4 ? -320.0f : -150.0f, 0.0f, 1300.0f, 580.0f};
  }
}

// Any one bit of a group is enough to drop that group's box. Boxes 0 and 1 do not depend on the
// door bits.
bool WallWanted(const EmDoor* d, int i) {
  switch (i) {
    case 2: return !(d->doorBits & (0x100u | 0x400u | 0x1000u | 0x2000u | 0x4000u));
    case 3: return !(d->doorBits & (0x8000u | 0x800u | 0x200u | 0x80u | 0x40u));
    case 4:
    case 5: return d->variant == 4 || d->variant == 5;
    default: return true;
  }
}

uint32_t SecondAttributes(const EmDoor* d) {
  if (d->variant == 1 || d->variant == 4 || d->variant == 5) return 0;
  return d->variant == 2 ? 0x404000u : 0x400000u;
}

void WallUpkeep(EmDoor* d) {
  // Everything is switched off first, so a box that is no longer wanted, or a door without hp,
  // leaves nothing behind. The wanted ones are then placed again at the current rotation, which is
  // how they follow a swinging leaf.
  for (HitObject* w : d->walls) ObjemBoxOff(w);
  d->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  if (d->hp <= 0) return;
  d->body.flags |= HIT_BODY_PUSH;
  for (int i = 0; i < static_cast<int>(DOOR_WALLS); ++i) {
    if (!WallWanted(d, i)) continue;
    const WallRow r = Wall(d, i);
    const Vec4 corners[4] = {{r.x0, r.from, -50.0f, 1.0f}, {r.x1, r.from, -50.0f, 1.0f}, {r.x1, r.from, 50.0f, 1.0f},
                             {r.x0, r.from, 50.0f, 1.0f}};
    d->walls[i] = ObjemBoxPlace(d->walls[i], r.second ? &HitSysEat : &HitSysSat, d->position, d->rotation, corners,
                                r.height, r.second ? SecondAttributes(d) : 0x40u);
  }
}

}  // namespace

// Null, a unit that is not live and a unit of another type all give null, so the room functions
// below do nothing for them. Liveness is checked before the cast, which has to read the object.
EmDoor* DoorOf(EnemyBase* unit) { return unit && UnitIsLive(unit) ? dynamic_cast<EmDoor*>(unit) : nullptr; }

Vec4 DoorLocal(const EmDoor* d, const Vec4& point) { return EmToYawFrame(d->frameOrigin, d->closedYaw, point); }
Vec4 DoorWorld(const EmDoor* d, float x, float y, float z) { return EmYawFramePoint(d->frameOrigin, d->closedYaw, x, y, z); }
// The closed frame is used, so the answer is the same however far the leaf is open. A point
// exactly in the door's plane counts as behind.
bool DoorInFront(const EmDoor* d, const Vec4& position) { return DoorLocal(d, position).z > 0.0f; }

bool DoorUnlockFlagSet(int n) {
  if (n < 0 || n >= DOOR_UNLOCK_FLAGS) return false;
  // Flags count from the top bit of each word: flag 0 is 0x80000000 of word 0, flag 33 is
  // 0x40000000 of word 1. DoorUnlockFlagTest must use the same order.
  g_SystemWork->game.doorUnlockFlags[n / 32] |= 0x80000000u >> (n % 32);
  return true;
}

bool DoorUnlockFlagTest(int n) {
  if (n < 0 || n >= DOOR_UNLOCK_FLAGS) return false;
  return (g_SystemWork->game.doorUnlockFlags[n / 32] & (0x80000000u >> (n % 32))) != 0;
}

EnemyBase* EmDoorCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                        int instance) {
  auto* d = static_cast<EmDoor*>(ObjemTake(OBJEM_DOOR, true, data, position, rotation));
  if (!d) return nullptr;
  EtcApplyTint(d, 2);
  d->effectBank = OBJEM_BANK_NONE;
  d->variant = static_cast<uint8_t>(variant);
  d->halfWidth = 650.0f;
  d->height = 2300.0f;
  // Variant 6 is variant 1 at a height of 4400. The change has to come before the body and shapes,
  // which are sized from both values.
  if (variant == 6) d->height = 4400.0f, d->variant = 1;
  HitBodyInit(&d->body, -650.0f, d->height / 2.0f, 0.0f, 700.0f, 150.0f, 150, d->height / 2.0f + 50.0f, 0, 0, 0);
  HitBodySetMode(&d->body, 3);
  d->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  const uint16_t kind = d->variant == 0 ? 33 : 65;
  if (d->variant != 2 && d->variant != 7) {
    const float length = d->variant == 5 ? 1350.0f : d->variant == 4 ? d->height - 1000.0f : d->height;
    HitShapeInitEx(d, -650.0f, 0.0f, 0.0f, 650.0f, length, 55.0f, 0, kind);
  } else {
    HitShapeInitEx(d, -650.0f, d->height - 300.0f, 0.0f, 650.0f, 300.0f, 55.0f, 0, kind);
  }
  const float post = d->variant == 5 ? 75.0f : d->variant == 4 ? 170.0f : 100.0f;
  // The top shape fills the rest of the height: for variant 4 at 2300 it starts at 1930 and is 370
  // tall.
  const float topFrom = d->variant == 5 ? d->height - 600.0f : d->variant == 4 ? d->height - 370.0f : d->height - 300.0f;
  HitShapeAddEx(d, &d->leafShapes[0], -650.0f, topFrom, 0.0f, 650.0f, d->height - topFrom, 55.0f, 0, kind);
  HitShapeAddEx(d, &d->leafShapes[1], -post, 0.0f, 0.0f, post, d->height, 55.0f, 0, kind);
  HitShapeAddEx(d, &d->leafShapes[2], -(1300.0f - post), 0.0f, 0.0f, post, d->height, 55.0f, 0, kind);
  d->hp = d->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{3000.0f, 3000.0f, 3000.0f, 1.0f};
  ModelVolumeSet(&d->volume, 0, 0, &centre, &size, 0);
  EmFlagSet(d, OBJEM_STATE_HITTABLE), EmFlagSet(d, OBJEM_STATE_INTACT), EmFlagSet(d, OBJEM_STATE_OBJECT);
  d->lock = DOOR_UNLOCKED;
  d->panelCounter = 1.0f + static_cast<float>(MathRand() & 1u);
  d->closedYaw = d->rotation.y;
  d->record = static_cast<uint8_t>(instance);
  BuildFrame(d);
  // A missing record word is treated like an intact door.
  const uint16_t* word = ObjemRecordWord(instance);
  if (word && (*word & OBJEM_RECORD_DESTROYED)) {
    d->hp = 0;
    EmFlagClear(d, OBJEM_STATE_INTACT);
    if (*word & (DOOR_RECORD_FLAT_0 | DOOR_RECORD_FLAT_1)) {
      d->openSide = (*word & DOOR_RECORD_FLAT_1) ? 1 : 0;
      ObjemSetState(d, DOOR_FLAT);
    } else {
      ObjemSetState(d, DOOR_DESTROYED);
    }
  } else {
    ObjemSetState(d, DOOR_REST);
    // Gives the door its boxes at once, without waiting for its first Move.
    WallUpkeep(d);
  }
  return d;
}

void EmDoor::Move() {
  // Hits come before the sub-state, so a state they set already runs in this frame.
  DoorTakeHit(this);
  // A leaf whose partner has no hp left becomes a single one, which also narrows the swing area it
  // checks.
  if (EnemyBase* pair = pairedLeaf.Get(); pair && pair->hp <= 0) pairedLeaf.Clear();
  if (!pairedLeaf.Get()) pairedLeaf.Clear();
  DoorPrompt(this);
  flags &= ~OBJEM_FLAG_REST;
  switch (routine[0]) {
    case EM_ROUTINE_INIT: ObjemSetState(this, DOOR_REST); break;
    case EM_ROUTINE_NORMAL: SubState(this); break;
    case EM_ROUTINE_SHARED: MotUpdate(this); break;
    default: break;
  }
  UnitPushApart(this);
  HitBodyStep(&body);
  if (hp > 0) DoorBarricadeUpkeep(this);
  WallUpkeep(this);
}

void EmDoorSetEffectBank(EnemyBase* door, int bank) {
  if (EmDoor* d = DoorOf(door)) d->effectBank = static_cast<uint8_t>(bank);
}
void EmDoorSetLock(EnemyBase* door, int lock) {
  if (EmDoor* d = DoorOf(door)) d->lock = lock;
}
// The link is made in both directions or, if either unit is not a door, not at all.
void EmDoorLinkPair(EnemyBase* door, EnemyBase* other) {
  EmDoor* d = DoorOf(door);
  EmDoor* o = DoorOf(other);
  if (!d || !o) return;
  d->pairedLeaf.Set(o);
  o->pairedLeaf.Set(d);
}
void EmDoorSetOpen(EnemyBase* door, int side) {
  EmDoor* d = DoorOf(door);
  if (!d) return;
  // The side travels in the state's argument, and SetOpen reads it from routine[3] on the next
  // Move.
  ObjemSetState(d, DOOR_SET_OPEN, static_cast<uint8_t>(side ? 1 : 0));
  d->doorBits |= DOOR_IN_USE;
  d->hold |= DOOR_HOLD_SCRIPT;
}
void EmDoorClose(EnemyBase* door) {
  EmDoor* d = DoorOf(door);
  if (!d) return;
  ObjemSetState(d, DOOR_CLOSE);
  d->doorBits &= ~DOOR_IN_USE;
  d->hold |= DOOR_HOLD_SCRIPT;
}
void EmDoorRelease(EnemyBase* door) {
  if (EmDoor* d = DoorOf(door)) d->hold &= static_cast<uint8_t>(~DOOR_HOLD_SCRIPT);
}
void EmDoorResetClosed(EnemyBase* door) {
  EmDoor* d = DoorOf(door);
  if (!d) return;
  d->rotation.y = d->closedYaw;
  ObjemSetState(d, DOOR_REST);
  d->Update();
}
void EmDoorSetBrokenOpen(EnemyBase* door, int side) {
  EmDoor* d = DoorOf(door);
  if (!d) return;
  // FlatRoll takes the direction from openSide, so it must agree with the side marked in the
  // record.
  d->openSide = side ? 1 : 0;
  ObjemRecordMark(d->record, FlatRecord(side));
  ObjemSetState(d, DOOR_FLAT);
}
void EmDoorSetSilent(EnemyBase* door) {
  if (EmDoor* d = DoorOf(door)) d->silent = 1;
}

// The camera's door axis (through WorldObjemPort): the closed leaf's forward axis.
bool EmDoorDirection(const ModelObject* door, Vec4* out) {
  // The yaw used is the closed one, so the axis stays put while the leaf swings: yaw 0 gives +z
  // and a quarter turn +x. If the unit is not a live door, out is left unchanged.
  const EmDoor* d = door ? DoorOf(static_cast<EnemyBase*>(const_cast<ModelObject*>(door))) : nullptr;
  if (!d) return false;
  *out = Vec4{std::sin(d->closedYaw), 0.0f, std::cos(d->closedYaw), 0.0f};
  return true;
}
