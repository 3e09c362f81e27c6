/*
 * Drives a vehicle through a table of journey states and carries whoever stands on its deck. Each
 * frame it records the deck joint's matrix, advances the motion, records the matrix again, then
 * moves the riders from the first to the second and places the collision meshes; that order must
 * hold. An object is created idle, given its motions, and starts when boarded, at a state chosen
 * by its route. The partner's riding states run in her own routine, tied to the vehicle by one
 * shared reference, and the journey restarts her motion at certain points. Room scripts steer
 * through flags and read progress from status bits.
 */
#include "prog/object/rides/obj_vehicle.h"

#include <cmath>

#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/script/room_script.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr const char* kModel = "XFile\\Obj\\obm\\obm6700.pmd";
constexpr int kDeckPart = 2, kRamPart = 4;
constexpr uint16_t kPlay = 0x8001, kPlayAlternative = 0x8201;
constexpr uint32_t kStatusAboard = 26;
constexpr uint32_t kStatus3PartnerRiding = 0x800000u;
constexpr uint32_t kPartnerStateRiding = 3;
constexpr uint32_t kFlagLeaveStop = 4, kFlagLeaveWait = 9;
constexpr float kRamStep = 50.0f, kRamReach = 1000.0f;
constexpr int kRamKind = 18;
constexpr uint16_t kMeshRoom = 0x334;
// Bits in v->reported. The three meshes shift the first value to 0x1, 0x2 and 0x4; the six partner
// motions use 0x8 to 0x100, so the two groups do not overlap.
enum : uint32_t { kReportMeshes = 0x1, kReportMotions = 0x8 };
constexpr uint8_t kCarriedHolder = OBJEM_HELD_OBJECT;

// The journey's states.
enum : uint8_t { kIdle = 0, kStop = 5, kWait = 6, kLeave = 7, kFinal = 11 };
// One row of the journey: the motion to play, the index into v->loops, the status bit set when
// that counter runs out, and two sounds started together.
struct State {
  int8_t motion;
  int8_t loop;  // the loop counter, -1 none
  uint32_t bit;
  int soundA, soundB;
};
// Indexed by routine[0]. Rows 4 and 5 share motion 3: state 4 plays it through and state 5 holds
// it near its end. Row 11 gives only its sounds, as the final state picks motions 9, 10 and 11
// itself.
constexpr State kStates[12] = {
    {0, -1, 0, 0, 0},  {0, 0, VEHICLE_LOOPS_M0, 6, 7},   {1, -1, 0, 8, 9},  {2, 1, VEHICLE_LOOPS_M2, 10, 11},
    {3, -1, 0, 8, 9},  {3, -1, 0, 10, 11},               {4, -1, 0, 10, 11}, {5, -1, 0, 8, 9},
    {6, 2, VEHICLE_LOOPS_M6, 10, 11}, {7, -1, 0, 8, 9}, {8, 3, VEHICLE_LOOPS_M8, 10, 11}, {9, -1, 0, 8, 9}};

// The partner's motions: room data blocks 19 (A), 20 (B), 35 (C), 36 (D), 21 (hit) and 22 (down).
constexpr uint32_t kPartnerBlocks[VEHICLE_PARTNER_MOTIONS] = {19, 20, 35, 36, 21, 22};
enum : int { kPartnerA, kPartnerB, kPartnerC, kPartnerD, kPartnerHit, kPartnerDown };
const Vec4 kPartnerSeat{0.0f, 452.29f, 3173.64f, 1.0f};

// The vehicle the partner rides, and the frames her first riding state waits.
UnitRef<ModelObject> g_ridden;
int g_partnerWait = 0;

ObjVehicle* Vehicle(ModelObject* o) { return ObjAs<ObjVehicle>(o); }

// Null for a negative index or a motion that has not been bound yet.
const MotionData* Motion(ObjVehicle* v, int n) { return n >= 0 && v->motions[n].base ? &v->motions[n] : nullptr; }

void Play(ObjVehicle* v, int n, uint16_t flags = kPlay, int start = 0) {
  MotSet(v, &v->motion, Motion(v, n), nullptr, 0, flags, start);
}

const Mtx44& DeckFrame(ObjVehicle* v) { return *ObjJointMatrix(v, kDeckPart); }
Vec4 DeckPoint(ObjVehicle* v, float y = 0.0f) { return ObjJointPoint(v, kDeckPart, Vec4{0.0f, y, 0.0f, 1.0f}); }

void Sound(ObjVehicle* v, int index) {
  const Vec4 at = DeckPoint(v);
  ObjSound(OBJ_SOUND_ROOM, index, &at, 0, &v->flags);
}

// Copies the stored deck with its two matrices and adds the box in deck space. Carrying passes
// -500 as the floor to keep units that have sunk slightly below the deck; the plain deck test
// passes 0.
RideDeck Deck(const ObjVehicle* v, float lowY) {
  RideDeck d = v->deck;
  d.low = Vec4{-2300.0f, lowY, -4400.0f, 1.0f};
  d.high = Vec4{2300.0f, 1000.0f, 4400.0f, 1.0f};
  return d;
}

// Creates each mesh on first use and afterwards only enables and moves it. The meshes take the
// deck's heading but not its tilt, and sit 500 units above the deck joint. Without withC the third
// is left as Move set it, disabled.
void PlaceMeshes(ObjVehicle* v, bool withC) {
  const Vec4 lift{0.0f, 500.0f, 0.0f, 0.0f};
  Vec4 at = DeckPoint(v);
  VecAdd(&at, &lift, &at);
  at.w = 1.0f;
  const Vec4 rotation{0.0f, ObjHeading(DeckFrame(v)), 0.0f, 0.0f};
  const bool mainRoom = g_SystemWork->game.currentRoom == kMeshRoom;
  const uint32_t entries[3] = {mainRoom ? 3u : 5u, mainRoom ? 4u : 1u, mainRoom ? 5u : 2u};
  HitSystem* systems[3] = {&HitSysSat, &HitSysEat, &HitSysSat};
  for (int i = 0; i < (withC ? 3 : 2); ++i) {
    if (v->meshes[i]) {
      v->meshes[i]->state |= HIT_OBJ_ENABLED;
      HitObjSetMatrix(v->meshes[i], &at, &rotation);
    } else {
      v->meshes[i] = ObjRoomMesh(systems[i], v->meshBlock, entries[i], &at, &rotation, &v->reported, kReportMeshes << i);
    }
  }
}

// Zeroing routine[1] makes the next Journey call treat the state as newly entered.
void EnterState(ObjVehicle* v, uint8_t state) {
  ObjSetRoutine(v, state, 0);
  v->framesInState = 0;
}

// The partner's riding state, when she rides this vehicle.
void PartnerState(ObjVehicle* v, uint8_t state) {
  ModelObject* partner = g_PartnerUnit;
  // A partner on another vehicle, or one taken out of the shared routine, is left alone.
  if (!partner || g_ridden.Get() != v || partner->routine[0] != EM_ROUTINE_SHARED) return;
  partner->routine[1] = state;
  partner->routine[2] = 0;
}

// The counter drops when a pass starts, so the status bit appears as the last pass begins, not
// when it ends. A count of 2 gives two passes, with the bit set at the second; a count of 0 still
// gives one pass, without the bit.
void StartPass(ObjVehicle* v, const State& s) {
  Sound(v, s.soundA), Sound(v, s.soundB);
  PartnerState(v, VEHICLE_RIDE_B);
  Play(v, s.motion);
  if (v->loops[s.loop] > 0 && --v->loops[s.loop] == 0) v->status |= s.bit;
}

bool Step(ObjVehicle* v) { return ObjMotionEnded(v); }

void Journey(ObjVehicle* v) {
  const uint8_t state = v->routine[0];
  const State& s = kStates[state];
  // True on the first frame of a state only, because the next line marks it as entered.
  const bool entry = v->routine[1] == 0;
  v->routine[1] = 1;
  switch (state) {
    case kStop: {
      if (entry) Sound(v, s.soundA), Sound(v, s.soundB);
      const MotionData* m = Motion(v, s.motion);
      // The motion is restarted here every frame, which holds the vehicle in place until the flag
      // comes. A motion of 100 frames is held at frame 98; a very short or unbound one starts at
      // 0.
      const int last = ObjMotionFrames(m) - 2;
      Play(v, s.motion, kPlay, last > 0 ? last : 0);
      Step(v);
      if (FlagArrayTest(kFlagLeaveStop)) EnterState(v, kWait);
      return;
    }
    case kWait:
      if (entry) {
        Sound(v, s.soundA), Sound(v, s.soundB);
        Play(v, s.motion);
        v->status |= VEHICLE_AT_STOP;
      }
      if (Step(v)) v->status |= VEHICLE_STOP_DONE;
      // The flag alone ends the wait, even if the motion is still playing and VEHICLE_STOP_DONE
      // has not been set.
      if (FlagArrayTest(kFlagLeaveWait)) EnterState(v, kLeave);
      return;
    case kFinal:
      if (entry) {
        // Drops any earlier request, so ObjVehicleTakeAlternativeEnd counts only when called
        // during this last leg. It is read once, when motion 9 ends.
        v->alternativeEnd = 0;
        Sound(v, s.soundA), Sound(v, s.soundB);
        v->status |= VEHICLE_LAST_LEG;
        const MotionData* m = Motion(v, 9);
        // Thirty frames before the end of the last leg: a motion of 300 frames gives 270.
        v->endFrame = ObjMotionFrames(m) - 30;
        Play(v, 9);
        v->routine[2] = 0;
      }
      if (!Step(v)) return;
      // routine[2] is 0 during the last leg, 1 during the alternative end, 2 after the plain end
      // was chosen and 3 when the alternative end is done. Steps 2 and 3 change nothing more, so
      // the journey stays here.
      if (v->routine[2] == 0) {
        if (v->alternativeEnd) {
          Play(v, 10, kPlayAlternative);
          PartnerState(v, VEHICLE_RIDE_B);
          v->routine[2] = 1;
        } else {
          Play(v, 11);
          v->status |= VEHICLE_PLAIN_END;
          v->routine[2] = 2;
        }
      } else if (v->routine[2] == 1) {
        v->status |= VEHICLE_ALT_END_DONE;
        v->routine[2] = 3;
      }
      return;
    default:
      break;
  }
  if (state == kLeave && entry) v->status &= ~VEHICLE_AT_STOP;
  if (s.loop >= 0) {
    if (entry) StartPass(v, s);
    if (Step(v)) {
      if (v->loops[s.loop] == 0)
        EnterState(v, static_cast<uint8_t>(state + 1));
      else
        StartPass(v, s);
    }
    return;
  }
  if (entry) {
    Sound(v, s.soundA), Sound(v, s.soundB);
    Play(v, s.motion);
  }
  // The state number cannot pass the table's end, since state 11 returned above.
  if (Step(v)) EnterState(v, static_cast<uint8_t>(state + 1));
}

void CarryOne(ModelObject* unit, void* context) {
  auto* v = static_cast<ObjVehicle*>(context);
  RideDeckCarry(unit, Deck(v, -500.0f), v->carryYaw != 0);
}

bool IsHeldObject(ModelObject* unit) { return unit->id == kCarriedHolder; }
void FollowHeld(ModelObject* unit, void*) { ObjObjemPortGet().EmHeldObjectFollowHolder(unit); }

void Ram(ObjVehicle* v) {
  const Vec4 now = ObjJointPoint(v, kRamPart, Vec4{0, 0, 0, 1});
  const float moved = MathDistance(&now, &v->rammer);
  // Stored before the test, so the distance is the movement of one frame and slow frames do not
  // add up to a ram.
  v->rammer = now;
  if (moved < kRamStep) return;
  // Five shots in a row across the front, 1000 units apart. Start and end are the same point, so
  // what they strike depends on the reach of kRamReach around each.
  for (float x : {0.0f, 1000.0f, 2000.0f, -1000.0f, -2000.0f}) {
    const Vec4 at = ObjJointPoint(v, kRamPart, Vec4{x, 500.0f, 2500.0f, 1.0f});
    ObjShoot(v, &at, &at, kRamKind, OBJ_SHOT_QUIET, kRamReach);
  }
}

void JourneyFrame(ObjVehicle* v) {
  // Must be read before Journey advances the motion; riders are moved by the difference between
  // this matrix and deck.after.
  v->deck.before = DeckFrame(v);
  // Kept because Journey may change routine[0]; the ram test below goes by the state this frame
  // began in.
  const uint8_t state = v->routine[0];
  Journey(v);
  ++v->framesInMotion;
  ModelStorePrevPos(v);
  v->deck.after = DeckFrame(v);
  RideDeckStep(&v->deck);
  if (v->boarded) {
    if (v->rideHook) v->rideHook(v);
    if (ModelObject* player = g_PlayerUnit) {
      // When the carry reports that the player is not on the deck, the camera's carry is dropped
      // too.
      if (!RideDeckCarry(player, Deck(v, -500.0f), v->carryYaw != 0)) RideCarryCamera(nullptr);
    }
  }
  RideEachCharacter(RideCarriesPartnerAndRange, CarryOne, v);
  // Held objects come after the characters, so that they follow holders who have already been
  // moved.
  RideEachCharacter(IsHeldObject, FollowHeld, nullptr);
  PlaceMeshes(v, true);
  if (state != kStop && state != kWait)
    Ram(v);
  else
    v->rammer = ObjJointPoint(v, kRamPart, Vec4{0, 0, 0, 1});
  ++v->framesInState;
}

// Starts motion 0 again every frame, which keeps the vehicle at its beginning. Equal before and
// after matrices mean that the deck carries nothing, and the current ram point gives the first
// journey frame a true distance.
void Idle(ObjVehicle* v) {
  Play(v, 0);
  Step(v);
  v->deck.before = v->deck.after = DeckFrame(v);
  v->rammer = ObjJointPoint(v, kRamPart, Vec4{0, 0, 0, 1});
  PlaceMeshes(v, false);
}

// ---- The partner's riding states ---------------------------------------------------------------------

const MotionData* PartnerMotion(ObjVehicle* v, int n) {
  // Bound on first use and kept in the vehicle, not in the partner, so another vehicle binds its
  // own set.
  MotionData& m = v->partnerMotions[n];
  if (!m.base) ObjRoomMotion(&m, kPartnerBlocks[n], &v->reported, kReportMotions << n);
  return m.base ? &m : nullptr;
}

void PartnerPlay(EnemyBase* partner, ObjVehicle* v, int n, uint32_t blend, uint16_t flags) {
  MotSet(partner, &partner->motion, PartnerMotion(v, n), nullptr, blend, flags, 0);
}

void PartnerSound(EnemyBase* partner, int category, int index) {
  const Vec4 at = ObjJointPoint(partner, 3, Vec4{0, 0, 0, 1});
  ObjSound(category, index, &at);
}

struct Watch {
  EnemyBase* partner;
  float zLow;
  bool seen;
};

void WatchOne(ModelObject* unit, void* context) {
  auto* w = static_cast<Watch*>(context);
  const auto* u = static_cast<EnemyBase*>(unit);
  // Stops testing after the first match; dead or undrawn units do not count.
  if (w->seen || u->hp <= 0 || !ObjDrawn(u)) return;
  RideDeck box;
  box.low = Vec4{-2000.0f, -1000.0f, w->zLow, 1.0f};
  box.high = Vec4{2000.0f, 2000.0f, 0.0f, 1.0f};
  w->seen = RideDeckLocal(box, u->position, nullptr, &w->partner->world);
}

bool IsCommon(ModelObject* unit) { return EmIsCommonFamily(unit->id); }

// Looks for a common-family enemy on the -z side of the partner, in her own space. The search is
// 6000 units deep, but only 1000 when the player stands inside the player box, which is open far
// out to +x. An enemy at z -3000 is therefore noticed only while the player is outside that box.
bool EnemyInWatch(EnemyBase* partner) {
  RideDeck playerBox;
  playerBox.low = Vec4{-2000.0f, -1000.0f, -6000.0f, 1.0f};
  playerBox.high = Vec4{1.0e9f, 2000.0f, 0.0f, 1.0f};
  const bool playerInside = g_PlayerUnit && RideDeckLocal(playerBox, g_PlayerUnit->position, nullptr, &partner->world);
  Watch w{partner, playerInside ? -1000.0f : -6000.0f, false};
  RideEachCharacter(IsCommon, WatchOne, &w);
  return w.seen;
}

int RideDamage(const EnemyBase* partner) {
  const EmHitRecord& hit = partner->hitRecord;
  switch (hit.kind) {
    // The value is compared with 3000 squared, 9,000,000: from there up the hit costs 500, below
    // it is fatal. Kinds not listed in this switch are fatal as well.
    case 13: case 18: case 19: return hit.value >= 3000 * 3000 ? 500 : EM_DAMAGE_KILL;
    case 14: case 23: case 25: case 31: case 32: case 42: return 0;
    case 24: return 500;
    default: return EM_DAMAGE_KILL;
  }
}

// Called every frame the partner rides, so her position and heading come from the deck and not
// from her own movement.
void Seat(EnemyBase* partner, ObjVehicle* v) {
  const Vec4 at = ObjJointPoint(v, kDeckPart, kPartnerSeat);
  ModelSetPos(partner, &at);
  partner->rotation.y = ObjHeading(DeckFrame(v));
}

// Does nothing for a dead partner. The reference is set before her routine is replaced, because
// that routine gives up as soon as it finds no vehicle. The sub-step changes her first blend in
// ride A and her sound in ride C.
void GiveRide(ModelObject* o, uint8_t state, bool subStep) {
  ObjVehicle* v = Vehicle(o);
  ModelObject* partner = g_PartnerUnit;
  if (!v || !partner || static_cast<EnemyBase*>(partner)->hp <= 0) return;
  g_ridden.Set(v);
  EmPlayerPortGet().PartnerSetExtRoutine(nullptr, ObjVehiclePartnerRoutine);
  partner->routine[1] = state;
  partner->routine[2] = 0;
  if (subStep) PartnerSetSubStep(1);
}

}  // namespace

void ObjVehicle::Move() {
  // All meshes go off first, and PlaceMeshes then enables those this frame needs; that is how the
  // third stays off while idle.
  for (HitObject* mesh : meshes)
    if (mesh) mesh->state &= ~HIT_OBJ_ENABLED;
  if (routine[0] == kIdle)
    Idle(this);
  else
    JourneyFrame(this);
}

ObjVehicle* ObjCreateVehicle(const PlacementData& data, const Vec4* position, const Vec4* rotation, int route,
                             uint32_t meshBlock) {
  auto* v = ObjMakeAs<ObjVehicle>(data, position, rotation);
  if (!v) return nullptr;
  ModelPmdAttach(kModel, v, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(v, 0, 5000.0f, 5000.0f, 5000.0f, OBJ_VOLUME_4);
  ObjBoxBody(v);
  v->route = v->routeCopy = route;
  v->meshBlock = meshBlock;
  // The matrices must be built before the deck frame is read and the meshes are placed from it.
  v->MatrixUpdate();
  v->deck.before = v->deck.after = DeckFrame(v);
  EnterState(v, kIdle);
  PlaceMeshes(v, false);
  return v;
}

// Needed before boarding: the journey's motions are bound nowhere else, and without them Motion
// returns null.
void ObjVehicleSetMotions(ModelObject* o, const ObjBlock motions[VEHICLE_MOTIONS]) {
  ObjVehicle* v = Vehicle(o);
  if (!v || !motions) return;
  for (int i = 0; i < VEHICLE_MOTIONS; ++i) ObjBindMotion(&v->motions[i], motions[i], "vehicle motion");
  Play(v, 0);
}

void ObjVehicleBoard(ModelObject* o, int keep) {
  ObjVehicle* v = Vehicle(o);
  if (!v) return;
  // A nonzero keep leaves the player where they stand; the partner is placed on the deck either
  // way.
  if (!keep && g_PlayerUnit) {
    const Vec4 at = DeckPoint(v, 1000.0f);
    ModelSetPos(g_PlayerUnit, &at);
  }
  StatFlagSet(kStatusAboard);
  v->boarded = 1;
  if (g_PartnerUnit) {
    const Vec4 at = ObjJointPoint(v, kDeckPart, Vec4{0.0f, 1000.0f, -500.0f, 1.0f});
    ModelSetPos(g_PartnerUnit, &at);
  }
  v->framesInState = 0;
  // Route 1 starts at state 4, 2 at 5, 3 at 7 and 4 at 9. Any other route starts at state 1, so
  // entry 0 is not reached through the table.
  const uint8_t starts[5] = {1, 4, 5, 7, 9};
  EnterState(v, v->route >= 1 && v->route <= 4 ? starts[v->route] : 1);
}

void ObjVehicleSetRideHook(ModelObject* o, int carryYaw, ObjVehicleRideHook hook) {
  ObjVehicle* v = Vehicle(o);
  if (!v) return;
  v->carryYaw = static_cast<uint8_t>(carryYaw);
  // The hook runs on each journey frame once boarded, after the deck has moved and before the
  // player is carried.
  v->rideHook = hook;
}

void ObjVehicleTakeAlternativeEnd(ModelObject* o) {
  if (ObjVehicle* v = Vehicle(o)) v->alternativeEnd = 1;
}

bool ObjVehicleTest(ModelObject* o, uint32_t bit) {
  const ObjVehicle* v = Vehicle(o);
  return v && (v->status & bit);
}

int ObjVehicleFramesInState(ModelObject* o) {
  const ObjVehicle* v = Vehicle(o);
  return v ? v->framesInState : 0;
}

void ObjVehiclePartnerRideA(ModelObject* o) { GiveRide(o, VEHICLE_RIDE_A, true); }
void ObjVehiclePartnerRideD(ModelObject* o) { GiveRide(o, VEHICLE_RIDE_D, false); }
void ObjVehiclePartnerRideC(ModelObject* o) { GiveRide(o, VEHICLE_RIDE_C, true); }

void ObjVehiclePartnerRoutine(EnemyBase* partner) {
  ObjVehicle* v = Vehicle(g_ridden.Get());
  // With the vehicle gone, the partner is handed back to her normal routine.
  if (!v) {
    EmPlayerPortGet().PartnerClearExtRoutine();
    return;
  }
  g_SystemWork->game.status3 |= kStatus3PartnerRiding;
  EmFlagSet(partner, kPartnerStateRiding);
  Seat(partner, v);
  // A pending hit interrupts any riding state except the hit state itself, so further hits do not
  // restart the reaction.
  if ((partner->hitRecord.state & EM_HIT_PENDING) && partner->routine[1] != VEHICLE_RIDE_HIT) {
    partner->routine[1] = VEHICLE_RIDE_HIT;
    partner->routine[2] = 0;
  }
  const bool entry = partner->routine[2] == 0;
  partner->routine[2] = 1;
  bool ended = false;
  switch (partner->routine[1]) {
    case VEHICLE_RIDE_A:
      if (entry) {
        PartnerPlay(partner, v, kPartnerA, PartnerSubStep() ? 0 : 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
        // A wait of 0 to 99 frames before she starts looking for enemies, drawn again each time
        // ride A is entered.
        g_partnerWait = static_cast<int>(MathRand() % 100);
      }
      MotUpdate(partner);
      if (g_partnerWait > 0)
        --g_partnerWait;
      else if (EnemyInWatch(partner))
        partner->routine[1] = VEHICLE_RIDE_C, partner->routine[2] = 0;
      return;
    case VEHICLE_RIDE_B:
      if (entry) {
        if (PartnerCostume() == 2) ModelUpdateBindPose(partner, 1);
        PartnerPlay(partner, v, kPartnerB, 3, MOT_PLAY_ROOT_MOTION);
      }
      ended = ObjMotionEnded(partner);
      break;
    case VEHICLE_RIDE_C:
      if (entry) {
        PartnerPlay(partner, v, kPartnerC, 3, MOT_PLAY_ROOT_MOTION);
        PartnerSound(partner, OBJ_SOUND_ROOM, PartnerSubStep() ? 3 : 25);
      }
      ended = ObjMotionEnded(partner);
      break;
    case VEHICLE_RIDE_D:
      if (entry) PartnerPlay(partner, v, kPartnerD, 3, MOT_PLAY_ROOT_MOTION);
      ended = ObjMotionEnded(partner);
      break;
    default:
      if (entry) {
        // Damage is applied on entry only, and the hit points left decide between the hit and down
        // motions.
        EmApplyDamage(partner, RideDamage(partner), 0);
        EmHitSetTimer(&partner->hitRecord, 0, EM_HIT_POST_TIMER);
        const bool alive = partner->hp > 0;
        PartnerPlay(partner, v, alive ? kPartnerHit : kPartnerDown, 3, MOT_PLAY_ROOT_MOTION);
        PartnerSound(partner, OBJ_SOUND_ENEMY, alive ? 9 : 13);
      }
      // A dead partner never counts as ended, so she stays in the down state; a living one returns
      // to ride A below.
      ended = ObjMotionEnded(partner) && partner->hp > 0;
      break;
  }
  if (ended) partner->routine[1] = VEHICLE_RIDE_A, partner->routine[2] = 0;
}

// Membership is tested against the deck as it is now, but the local point is measured in
// deck.before, the frame recorded before the latest motion step.
bool ObjVehicleDeckLocal(ModelObject* o, const Vec4* point, int* joint, Vec4* local) {
  ObjVehicle* v = Vehicle(o);
  if (!v || !point) return false;
  if (!RideDeckLocal(Deck(v, 0.0f), *point, nullptr, &DeckFrame(v))) return false;
  if (joint) *joint = kDeckPart;
  if (local) RideDeckLocal(Deck(v, 0.0f), *point, local, &v->deck.before);
  return true;
}

// Takes the point into deck space and puts it back through deck.after, giving where the ride
// brings it. When the point is off the deck the result is false and moved is left untouched.
bool ObjVehicleDeckCarry(ModelObject* o, const Vec4* point, Vec4* moved) {
  ObjVehicle* v = Vehicle(o);
  if (!v || !point) return false;
  Vec4 local;
  if (!RideDeckLocal(Deck(v, -500.0f), *point, &local)) return false;
  if (moved) {
    MtxApplyPoint(&v->deck.after, &local, moved);
    moved->w = 1.0f;
  }
  return true;
}
