/*
 * Drives a large room vehicle through routines that the room chooses: standing idle with units on
 * its two sides, moving along a lane, coming to a stop, and a run past a row of set objects. The
 * first Move builds its meshes, side objects, areas and hit zones, and later frames advance the
 * motion and act on its event bits. Two door tasks run beside it, started by their areas or by
 * hits on the door zones. They reach the vehicle through g_vehicle and share the doors' state with
 * it through flags.
 */
#include "prog/object/rides/obj_room_vehicle.h"

#include <cmath>

#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/ride_carry.h"
#include "prog/object/script/room_script.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The motions: their room data blocks, with their key tables (0: none).
enum : int { kSetup, kIdle, kMoving, kStop, kRunPhase, kLoop, kDoorAOpen, kDoorBOpen };
struct MotionBlocks {
  uint32_t motion, keys;
};
constexpr MotionBlocks kMotions[ROOM_VEHICLE_MOTIONS] = {{62, 0}, {94, 99}, {33, 34}, {88, 97},
                                                          {95, 0},  {56, 0},  {93, 98}, {30, 65}};
enum : uint32_t { kFloorBlock = 1, kShotBlock = 14 };
constexpr uint32_t kFloorEntries[2] = {2, 3}, kShotEntries[3] = {6, 7, 2};
// Report bits: motions 0 to 7, keys 8 to 15, floors 16 and 17, shots 18 to 20.
enum : uint32_t { kReportKeys = 8, kReportFloor = 16, kReportShot = 18 };

constexpr uint32_t kStatusCarried = 26;
constexpr int kSideParts[2] = {10, 5};
constexpr int kAreas[2] = {38, 39};
constexpr int kDoorAreaA = 4, kDoorAreaB = 3;
constexpr int kDoorPartA = 22, kDoorPartB = 21;
constexpr int kZoneDoorB = 12, kZoneDoorA = 13;
constexpr float kLaneZ = -16560.0f, kRunStartX = -63000.0f, kNear = 6000.0f;
constexpr float kDoorStep = 0.098901995f, kDoorOpen = -1.4835299f;
constexpr int kDoorFrames = 15, kDoorBlend = 240;
constexpr int kTaskLevel = EVT_LEVEL_HIGHEST_FREE;
const Vec4 kHalf{1000.0f, 500.0f, 1000.0f, 0.0f};
constexpr float kCarryReach = 2000.0f;

// A hit shape hung on one part; y and z shift it from the part's origin, and x stays 0.
struct Zone {
  int part;
  float y, z, radius, length;
};
constexpr Zone kZones[ROOM_VEHICLE_ZONES] = {
    {0, 0, 0, 2900, 3500},     {1, 0, 0, 1300, 0},      {2, 1000, 0, 1200, -2500}, {3, 0, 0, 1200, -3000},
    {6, 0, 0, 1300, 0},        {7, 1000, 0, 1200, -2500}, {8, 0, 0, 1200, -3000},  {11, 0, 0, 1800, 0},
    {12, 0, -500, 1300, 3500}, {14, 0, 0, 1800, 0},     {15, 0, -500, 1300, 3500}, {19, 2000, -1500, 2000, 0},
    {21, 100, -300, 1000, 0},  {22, 0, 200, 1000, 0}};
constexpr uint16_t kZoneKindDoor = HIT_SHAPE_ACTIVE, kZoneKind = 65;

// One object of the run: flagA is set when the threshold passes it, the effects of group are
// killed and effect is started, and flagB follows after a count of frames.
struct RunRow {
  int setObject;
  uint32_t flagA;
  uint32_t group;
  int effect;
  uint32_t flagB;
};
constexpr RunRow kRows[ROOM_VEHICLE_ROWS] = {{67, 18, 3, 23, 24}, {68, 19, 4, 24, 25}, {79, 20, 5, 25, 26},
                                             {80, 21, 6, 26, 27}, {81, 22, 7, 27, 28}, {82, 23, 8, 28, 29}};

// The room's vehicle, which the door tasks drive.
UnitRef<ModelObject> g_vehicle;

ObjRoomVehicle* Vehicle(ModelObject* o) { return ObjAs<ObjRoomVehicle>(o); }

// Binds the motion at its first use and tries again on later calls while it has no base. Bit n of
// reported belongs to motion n.
const MotionData* Motion(ObjRoomVehicle* v, int n) {
  MotionData& m = v->motions[n];
  if (!m.base) ObjRoomMotion(&m, kMotions[n].motion, &v->reported, 1u << n);
  return m.base ? &m : nullptr;
}

const MotFrameTable* Keys(ObjRoomVehicle* v, int n) {
  if (!kMotions[n].keys) return nullptr;
  MotFrameTable& k = v->keys[n];
  // Key tables report in the bits above the motions: the table of motion 1 uses bit 8 + 1 = 9.
  if (!k.entries) ObjRoomFrameTable(&k, kMotions[n].keys, &v->reported, 1u << (kReportKeys + n));
  return k.entries ? &k : nullptr;
}

void Play(ObjRoomVehicle* v, int n, uint32_t blend, uint16_t flags) {
  // If the motion cannot be had, nothing is set and the one now playing goes on.
  if (const MotionData* m = Motion(v, n)) MotSet(v, &v->motion, m, Keys(v, n), blend, flags, 0);
}

Vec4 PartPoint(ObjRoomVehicle* v, int part) { return ObjJointPoint(v, part, Vec4{0, 0, 0, 1}); }

void RoomSound(ObjRoomVehicle* v, int index, int part) {
  const Vec4 at = PartPoint(v, part);
  ObjSound(OBJ_SOUND_ROOM, index, &at);
}

// Reads the bits of the motion's current state, so it is to be asked after the frame's update.
bool Event(const ObjRoomVehicle* v, int bit) { return (v->motion.current.events >> bit) & 1; }

// ---- Carrying ------------------------------------------------------------------------------------------

struct Carry {
  Vec4 point, delta;
};

void CarryOne(ModelObject* unit, void* context) {
  auto* c = static_cast<Carry*>(context);
  RideCarryUnit(unit, c->point, c->delta, kHalf);
}

Vec4 CarryPoint(ObjRoomVehicle* v, int side) { return ObjJointPoint(v, kSideParts[side], Vec4{0, 100, 0, 1}); }

// Moves what stands on one side by the distance its part went this frame. The before point must
// have been taken ahead of the motion update, or the delta would be zero.
void CarrySide(ObjRoomVehicle* v, int side, const Vec4& before, bool* carriedPlayer) {
  const Vec4 after = CarryPoint(v, side);
  // The test point lies 2000 to the negative x of the part: from a part at x 5000, units are
  // looked for around x 3000.
  Carry c{Vec4{before.x - kCarryReach, before.y, before.z, 1.0f},
          Vec4{after.x - before.x, after.y - before.y, after.z - before.z, 0.0f}};
  if (g_PlayerUnit && !PlNotCarried() && RideCarryUnit(g_PlayerUnit, c.point, c.delta, kHalf)) {
    // The camera gets the same delta as the player, so the view moves along with the side.
    RideCarryCamera(&c.delta);
    StatFlagSet(kStatusCarried);
    *carriedPlayer = true;
  }
  RideEachCharacter(RideCarriesCommonBut24, CarryOne, &c);
  const Mtx44* frame = ObjJointMatrix(v, kSideParts[side]);
  // The meshes take the whole joint matrix, tilt included. Only shots 0 and 1 belong to a side;
  // the third is not moved here.
  if (v->floors[side]) HitObjSetMatrixFull(v->floors[side], frame);
  if (v->shots[side]) HitObjSetMatrixFull(v->shots[side], frame);
  if (ModelObject* s = v->sides[side].Get()) ObjShift(s, c.delta);
}

// ---- Routines ----------------------------------------------------------------------------------------

void Setup(ObjRoomVehicle* v) {
  // Runs on the first Move. What cannot be created leaves an empty slot, and the routines that use
  // these slots test them first.
  Play(v, kSetup, 0, MOT_PLAY_LOOP);
  for (int i = 0; i < 2; ++i)
    v->floors[i] = ObjRoomMesh(&HitSysSat, kFloorBlock, kFloorEntries[i], &v->position, &v->rotation, &v->reported,
                               1u << (kReportFloor + i));
  for (int i = 0; i < 3; ++i)
    v->shots[i] = ObjRoomMesh(&HitSysEat, kShotBlock, kShotEntries[i], &v->position, &v->rotation, &v->reported,
                              1u << (kReportShot + i));
  const PlacementData dummy = ObjDummyModel();
  for (int i = 0; i < 2; ++i)
    if (ModelObject* s = SetObjCreate(dummy.model, dummy.modelLength, dummy.texture, dummy.textureLength,
                                      &v->position, &v->rotation, nullptr, 1)) {
      // These objects are hidden because they only bear areas 38 and 39, which go with the sides
      // as CarrySide shifts the objects.
      ObjShow(s, false);
      AreaAttach(kAreas[i], s, 0);
      v->sides[i].Set(s);
    }
  AreaSetCallback(kDoorAreaB, kTaskLevel, 0, ObjVehicleDoorB, 0, 0);
  AreaSetCallback(kDoorAreaA, kTaskLevel, 0, ObjVehicleDoorA, 0, 0);
  // Flag 9 for the current room decides whether the vehicle starts idle or is held until the room
  // gives it another routine.
  const bool ready = RoomFlagTest(9, g_SystemWork->game.currentRoom) != 0;
  for (int i = 0; i < ROOM_VEHICLE_ZONES; ++i) {
    const Zone& z = kZones[i];
    EnemyBase* prop = ObjObjemPortGet().EmAnimPropCreate(dummy, &v->position, &v->rotation, 1);
    if (!prop) continue;
    ObjObjemPortGet().EmAnimPropAttach(prop, v, z.part, 0);
    // The two door zones get their own shape kind, as a hit on them works a door while one
    // elsewhere only shows an effect.
    const bool door = i == kZoneDoorA || i == kZoneDoorB;
    HitShapeInit(prop, 0.0f, z.y, z.z, z.radius, z.length, 0, door ? kZoneKindDoor : kZoneKind);
    v->zones[i].Set(prop);
  }
  // SetDoorAngle writes the rotation of these two parts directly, so both are marked locked before
  // any door task can turn them.
  for (int part : {kDoorPartA, kDoorPartB})
    if (ModelPart* p = ModelGetJoint(v, part)) p->partFlags |= PART_LOCKED;
  ObjSetRoutine(v, ready ? ROOM_VEHICLE_IDLE : ROOM_VEHICLE_HOLD, 0);
}

void Zones(ObjRoomVehicle* v) {
  for (int i = 0; i < ROOM_VEHICLE_ZONES; ++i) {
    EnemyBase* prop = v->zones[i].Get();
    if (!prop || !ObjObjemPortGet().EmAnimPropGetHitKind(prop)) continue;
    if (i == kZoneDoorA) {
      // While the door is moving, a hit starts no second task.
      if (!FlagArrayTest(ROOM_VEHICLE_FLAG_DOOR_A_MOVING)) EvtTaskStart(kTaskLevel, ObjVehicleDoorA, 0, 0, 0, 0);
    } else if (i == kZoneDoorB) {
      if (!FlagArrayTest(ROOM_VEHICLE_FLAG_DOOR_B_MOVING)) EvtTaskStart(kTaskLevel, ObjVehicleDoorB, 0, 0, 0, 0);
    } else {
      EmSpawnHitEffect(prop, 1, 15, 0, 0, 0);
    }
    // Cleared once handled, so one hit does not act again on the next frame.
    ObjObjemPortGet().EmAnimPropClearEvent(prop);
  }
}

void Idle(ObjRoomVehicle* v) {
  if (v->routine[1] == 0) {
    Play(v, kIdle, 0, MOT_PLAY_LOOP);
    v->routine[1] = 1;
  }
  // Both points are taken before the motion update; CarrySide measures the movement of each side
  // from them.
  const Vec4 before[2] = {CarryPoint(v, 0), CarryPoint(v, 1)};
  ModelStorePrevPos(v);
  if (v->motion.data)
    MotUpdate(v);
  else
    v->MatrixUpdate();
  if (Event(v, 0)) RoomSound(v, 2, 10);
  if (Event(v, 1)) RoomSound(v, 1, 5);
  if (Event(v, 2)) RoomSound(v, 4, 10);
  if (Event(v, 3)) RoomSound(v, 3, 5);
  bool carried = false;
  for (int side = 0; side < 2; ++side) CarrySide(v, side, before[side], &carried);
  // The null call is made only on the frame the player stops being carried: carried last frame and
  // not now gives one call, and later frames give none.
  if (!carried && v->carriedPlayer) RideCarryCamera(nullptr);
  v->carriedPlayer = carried;
  Zones(v);
}

void LaneStep(ObjRoomVehicle* v, bool nearTest) {
  // Position and heading are forced back onto the lane each frame, whatever the root motion did to
  // them. The caller must rebuild the matrices afterwards.
  v->position.z = kLaneZ;
  v->rotation = Vec4{0.0f, -kMathHalfPi, 0.0f, 0.0f};
  if (Event(v, 2)) RoomSound(v, 7, 13);
  if (Event(v, 3)) RoomSound(v, 7, 16);
  for (int bit = 0; bit < 2; ++bit) {
    // Bit 0 belongs to part 13 with effect 8, bit 1 to part 16 with effect 9. The player test is
    // made only on these two events, not each frame.
    if (!Event(v, bit)) continue;
    if (nearTest) ObjVehicleNearPlayer(v);
    const int part = bit == 0 ? 13 : 16;
    const Vec4 at = PartPoint(v, part);
    ObjEffect(v, part, &at, nullptr, 1, bit == 0 ? 8 : 9, 1, 2, v);
    ObjSound(OBJ_SOUND_ROOM, 8, &at);
  }
}

void Advance(ObjRoomVehicle* v) {
  ModelStorePrevPos(v);
  if (v->motion.data)
    MotUpdate(v);
  else
    v->MatrixUpdate();
}

void StartMoving(ObjRoomVehicle* v) {
  // The 3 given here is the number that ObjEffectsKill takes when the movement ends, so the two
  // must stay equal.
  ObjEffect(v, -1, nullptr, nullptr, 1, 7, 1, 3, v);
  Play(v, kMoving, 60, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  v->routine[1] = 1;
}

void Moving(ObjRoomVehicle* v) {
  if (v->routine[1] == 0) StartMoving(v);
  Advance(v);
  LaneStep(v, true);
  if (v->position.x < kRoomVehicleMinX) v->position.x = kRoomVehicleMinX;
  // Advance built the matrices before the lane and the limit changed the position, so they are
  // built again.
  v->MatrixUpdate();
}

void ToStop(ObjRoomVehicle* v) {
  if (v->routine[1] == 0) StartMoving(v);
  Advance(v);
  if (v->routine[1] == 1) {
    LaneStep(v, false);
    // The vehicle travels towards lower x. Once at or past the stop it is set exactly on it, so
    // the overshoot of the last step does not show.
    if (v->position.x <= kRoomVehicleStopX) {
      ObjEffectsKill(1, 3, nullptr);
      FlagArraySet(ROOM_VEHICLE_FLAG_STOP);
      Play(v, kStop, 60, MOT_PLAY_LOOP);
      v->position.x = kRoomVehicleStopX;
      v->routine[1] = 2;
    }
  } else {
    // Event 0 of the stop motion sets the counter to 0, and it reaches 1 in the same frame. The
    // sounds follow at 10 and 30, and a negative counter means that no count is running.
    if (Event(v, 0)) {
      ObjEffect(v, -1, nullptr, nullptr, 1, 12, 1, 4, v);
      v->stopCounter = 0;
    }
    if (v->stopCounter >= 0) {
      ++v->stopCounter;
      if (v->stopCounter == 10) ObjSound(OBJ_SOUND_ROOM, 16, &v->position);
      if (v->stopCounter == 30) ObjSound(OBJ_SOUND_ROOM, 7, &v->position);
    }
  }
  v->MatrixUpdate();
}

void RunRows(ObjRoomVehicle* v) {
  for (int i = 0; i < ROOM_VEHICLE_ROWS; ++i) {
    const RunRow& r = kRows[i];
    // Read before the flag can be set below, so a row's count begins on the frame after it was
    // passed.
    const bool wasSet = FlagArrayTest(r.flagA) != 0;
    if (ModelObject* s = SetObjGet(r.setObject)) {
      // Each object present lowers the shared threshold by 50. From -70000 with all six there, the
      // first row is tested at -70050 and the sixth at -70300, and the next frame goes on from
      // that value.
      v->threshold -= 50.0f;
      if (v->threshold < s->position.x && !wasSet) {
        FlagArraySet(r.flagA);
        ObjEffectsKill(0x2001, r.group, nullptr);
        ObjEffect(v, -1, nullptr, nullptr, 1, r.effect, 1, 0, v);
      }
    }
    // flagB is set when the count reaches 15. This stands outside the object test, so a row still
    // finishes if its object is gone.
    if (wasSet && ++v->phase[i] > 14) FlagArraySet(r.flagB);
  }
}

void Run(ObjRoomVehicle* v) {
  switch (v->routine[1]) {
    case 0:
      v->position.x = kRunStartX, v->position.z = kLaneZ;
      ObjEffect(v, -1, nullptr, nullptr, 1, 7, 1, 3, v);
      Play(v, kMoving, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      for (int32_t& p : v->phase) p = 0;
      v->routine[1] = 1;
      break;
    case 1: {
      Advance(v);
      LaneStep(v, true);
      const ModelObject* first = SetObjGet(kRows[0].setObject);
      // The run proper begins when the vehicle's x has dropped below that of the first object.
      // Without that object it stays in this step.
      if (first && first->position.x > v->position.x) {
        v->frameCounter = 0;
        v->routine[1] = 2;
      }
      break;
    }
    default:
      Advance(v);
      ++v->frameCounter;
      // For 9 more frames the vehicle is held to the lane. From the tenth on, the new motion's
      // root movement may take it off the lane and its heading.
      if (v->frameCounter < 10) LaneStep(v, true);
      if (v->frameCounter == 10) {
        ObjSound(OBJ_SOUND_ROOM, 10, &v->position);
        ObjEffectsKill(1, 3, nullptr);
        Play(v, kRunPhase, 10, MOT_PLAY_ROOT_MOTION);
        ObjEffect(v, -1, nullptr, nullptr, 1, 32, 1, 0, v);
        // The sweep over the objects starts from where the vehicle is when the motion changes.
        v->threshold = v->position.x;
      }
      if (v->frameCounter == 90) ObjSound(OBJ_SOUND_ROOM, 9, &v->position);
      RunRows(v);
      break;
  }
  v->MatrixUpdate();
}

void Looped(ObjRoomVehicle* v) {
  if (v->routine[1] == 0) {
    Play(v, kLoop, 0, MOT_PLAY_LOOP);
    v->routine[1] = 1;
  }
  Advance(v);
}

// ---- The door tasks ----------------------------------------------------------------------------------

struct Door {
  // What differs between the doors. They turn about different axes, so aboutY is true for one and
  // false for the other, and DoorTask inverts it to reach the other door.
  uint32_t moving, open, otherOpen;
  int area, part, otherPart;
  bool aboutY;
  int opening;
};
constexpr Door kDoorA{ROOM_VEHICLE_FLAG_DOOR_A_MOVING, ROOM_VEHICLE_FLAG_DOOR_A_OPEN, ROOM_VEHICLE_FLAG_DOOR_B_OPEN,
                      kDoorAreaA, kDoorPartA, kDoorPartB, true, kDoorAOpen};
constexpr Door kDoorB{ROOM_VEHICLE_FLAG_DOOR_B_MOVING, ROOM_VEHICLE_FLAG_DOOR_B_OPEN, ROOM_VEHICLE_FLAG_DOOR_A_OPEN,
                      kDoorAreaB, kDoorPartB, kDoorPartA, false, kDoorBOpen};

void SetDoorAngle(ObjRoomVehicle* v, int part, bool aboutY, float angle) {
  ModelPart* p = v ? ModelGetJoint(v, part) : nullptr;
  if (!p) return;
  (aboutY ? p->rotation.y : p->rotation.x) = angle;
}

// Toggles one door over 15 frames, then shuts the other. The vehicle is fetched from g_vehicle
// again after each wait, as it may be gone by then.
void DoorTask(const Door& d) {
  if (FlagArrayTest(d.moving)) {
    EvtTaskEnd();
    return;
  }
  FlagArraySet(d.moving);
  // The area stays off until the door has come to rest, so the player cannot start it again
  // midway.
  AreaEnable(d.area, 0);
  if (ObjRoomVehicle* v = Vehicle(g_vehicle.Get())) RoomSound(v, 5, d.part);
  // The open flag changes at the start of the movement and so tells where the door is heading; the
  // moving flag tells whether it has arrived.
  const bool opening = !FlagArrayTest(d.open);
  if (opening)
    FlagArraySet(d.open);
  else
    FlagArrayClear(d.open);
  if (ObjRoomVehicle* v = Vehicle(g_vehicle.Get())) Play(v, opening ? d.opening : kIdle, kDoorBlend, MOT_PLAY_LOOP);
  for (int i = 0; i < kDoorFrames; ++i) {
    // Opening goes from 0 to 14 * -0.0989 = -1.385 and closing from -1.484 to -0.099. The line
    // after the loop sets the exact end, the fifteenth step.
    const float angle = opening ? i * -kDoorStep : i * kDoorStep + kDoorOpen;
    SetDoorAngle(Vehicle(g_vehicle.Get()), d.part, d.aboutY, angle);
    EvtWait(1);
  }
  ObjRoomVehicle* v = Vehicle(g_vehicle.Get());
  SetDoorAngle(v, d.part, d.aboutY, opening ? kDoorOpen : 0.0f);
  // The other door is put to 0 at once with its flag cleared, so both are not left open together.
  FlagArrayClear(d.otherOpen);
  SetDoorAngle(v, d.otherPart, !d.aboutY, 0.0f);
  EvtWait(1);
  FlagArrayClear(d.moving);
  AreaEnable(d.area, 1);
  EvtTaskEnd();
}

}  // namespace

void ObjRoomVehicle::Move() {
  // Cleared every frame and set again by CarrySide, so the flag holds only for frames in which the
  // vehicle carried the player.
  StatFlagClear(kStatusCarried);
  switch (routine[0]) {
    case ROOM_VEHICLE_SETUP: Setup(this); break;
    case ROOM_VEHICLE_IDLE: Idle(this); break;
    case ROOM_VEHICLE_MOVING: Moving(this); break;
    case ROOM_VEHICLE_TO_STOP: ToStop(this); break;
    case ROOM_VEHICLE_RUN: Run(this); break;
    case ROOM_VEHICLE_LOOP_A:
    case ROOM_VEHICLE_LOOP_B: Looped(this); break;
    default: Advance(this); break;
  }
}

ObjRoomVehicle* ObjCreateRoomVehicle(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* v = ObjMakeAs<ObjRoomVehicle>(data, position, rotation);
  if (!v) return nullptr;
  ObjVolume(v, 0, 5000.0f, 10000.0f, 5000.0f, OBJ_VOLUME_16);
  v->body.flags &= ~HIT_BODY_ON;
  v->MatrixUpdate();
  // The meshes, areas and zones wait for the first Move. Setting g_vehicle makes the newest
  // vehicle the one the door tasks drive.
  ObjSetRoutine(v, ROOM_VEHICLE_SETUP, 0);
  g_vehicle.Set(v);
  return v;
}

void ObjVehicleFreeze(ModelObject* o) {
  ObjRoomVehicle* v = Vehicle(o);
  if (!v) return;
  v->SetPauseRun(1);
  // ObjClearPauseRun lifts the pause but leaves the hold routine, so the room has to set another
  // one to make the vehicle act again.
  ObjSetRoutine(v, ROOM_VEHICLE_HOLD, 0);
}

void ObjClearPauseRun(ModelObject* o) {
  if (o) o->SetPauseRun(0);
}

void ObjVehicleDoorA(uint32_t) { DoorTask(kDoorA); }
void ObjVehicleDoorB(uint32_t) { DoorTask(kDoorB); }

void SetObjSinkTask(uint32_t n) {
  const int index = static_cast<int>(n);
  // The drop grows from 110 on the first frame to 700 on the last, 24300 in all, while the object
  // tilts by one kMathDegree a frame. The object is looked up each time, so the task outlives its
  // removal.
  for (int i = 0; i < 60; ++i) {
    if (ModelObject* s = SetObjGet(index)) {
      const Vec4 to{s->position.x, s->position.y - (110.0f + 10.0f * static_cast<float>(i)), s->position.z, 1.0f};
      ModelSetPos(s, &to);
      Vec4 rotation = s->rotation;
      rotation.z -= kMathDegree;
      ModelSetRot(s, &rotation);
    }
    EvtWait(1);
  }
  SndEmitterEnable(index, 0);
  EvtTaskEnd();
}

int ObjVehicleAddArea(ModelObject* unit, int part, const Vec4 quad[4]) {
  if (!unit || !quad) return -1;
  const int id = AreaAddStatusOnUnit(unit, quad, 1000.0f, 0, AREA_TRIGGER_TOUCH, AREA_CHECK_PLAYER, 0, 0.0f, 0.0f, 0,
                                     AREA_KIND_STATUS, nullptr);
  // The area is tied to the part only if it was added and its record is found. A negative id goes
  // back to the caller unchanged.
  if (AreaRecord* a = id >= 0 ? AreaFind(id) : nullptr) {
    AreaSetU16(a, AREA_PART, static_cast<uint16_t>(part));
    AreaBytes(a)[AREA_STATE] |= AREA_TRANSLATION_ONLY;
  }
  return id;
}

void ObjVehicleAddDoorAreas(ModelObject* unit) {
  // The quad covers 4000 by 2000 and reaches further to negative x, the side on which CarrySide
  // looks for units.
  const Vec4 quad[4] = {{-3000, 0, -1000, 1}, {1000, 0, -1000, 1}, {1000, 0, 1000, 1}, {-3000, 0, 1000, 1}};
  for (int part : {10, 5}) ObjVehicleAddArea(unit, part, quad);
}

// Tests the vehicle in g_vehicle, whichever object is passed. A player with no hp or with a hit
// pending does not count. A true result also sets the near flag, which is what remains of the test
// when LaneStep drops the return value.
bool ObjVehicleNearPlayer(ModelObject*) {
  const ModelObject* player = g_PlayerUnit;
  const ObjRoomVehicle* v = Vehicle(g_vehicle.Get());
  if (!player || !v || g_SystemWork->game.playerHp <= 0) return false;
  if (static_cast<const EnemyBase*>(player)->hitRecord.state & EM_HIT_PENDING) return false;
  // Squares are compared to spare the root: 6000 units give 36000000, and a player at exactly that
  // distance still counts as near.
  if (MathDistSqXZ(&player->position, &v->position) > kNear * kNear) return false;
  FlagArraySet(ROOM_VEHICLE_FLAG_NEAR);
  return true;
}
