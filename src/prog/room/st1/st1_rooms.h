// The rooms of stage 1 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder. st1.cpp makes them the
// stage module's table rows.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/scenario/stage/stage_module.h"

#define STAGE1_ROOMS(X) \
  X(100) X(101) X(102) X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(10a) X(10b) X(10c) X(10d) \
  X(10e) X(10f) X(111) X(112) X(113) X(117) X(118) X(119) X(11a) X(11b) X(11c) X(11d) X(11e) X(11f) \
  X(120)

STAGE1_ROOMS(STAGE_ROOM_DECLARE)

// What later rooms of the stage start or call of an earlier room's (defined in the owner's file):
// r102's ambience watcher (an event script, argument unused), r103's platform mechanism on a room's
// record (RoomPlatformStart keeps the record and starts the set-up script RoomPlatformSetUpTask) and its
// breakable prop hung on a set object.
void R102AmbienceTask(uint32_t);
struct EventTaskSlot;
struct RoomPlatform {
  int32_t target, platform;  // set objects: the shootable target, the platform whose first part swings
  int32_t itemArea, secondItemArea, hitArea, loweredArea, turnArea;
  // The mechanism's state: progress flags (shared by the rooms that show the same platform) or the
  // room's own flags; hit and platform up, item placed, platform down. Two global flags follow the item.
  bool roomFlags;
  uint32_t hitFlag, itemFlag, downFlag;
  uint32_t itemOffFlag, itemTakenFlag;
  uint16_t item;       // what the item on the platform becomes
  int axis;            // of the swinging part's rotation: 0 x, 2 z
  float up, down;      // its angle raised and lowered
  float targetTilt;    // the target's x rotation before the hit
  float targetLength;  // of its hit capsule
  int sounds[3];       // room sounds: the target hit, the platform up, the platform down
  uint8_t raisedState, loweredState;  // the item area's state byte after the hit and once down
  bool hideItemModel;  // the item area's own pickup model hidden when the second one takes its place
};
EventTaskSlot* RoomPlatformStart(const RoomPlatform& record);
void RoomPlatformSetUpTask(uint32_t);
void RoomBreakPropOnObj(int setObject);

// r108's dial on its set objects (the dial, the two gate leaves) and message base, with its prize area.
void R108DialSetUp(int dial, int gateA, int gateB, int message);
// r105's puzzle: an orientation rounded entry by entry to -1, 0 or 1, and whether it turns the three
// axes onto themselves (each component within 0.5).
struct Mtx44;
void R105MatrixSnap(Mtx44* m);
bool R105PuzzleSolved(const Mtx44& orientation);

// r10c's basin: the lever's swing step on its first part's z rotation (the speed grows until the target
// is passed, then it is set there and the speed becomes -0.008: true), the drained collision swapped in
// once a visit, the water surface's render texture and material record; a hanging piece's swing (its
// angle after the step) and a fallen piece's step (gravity, water drag, the push to x 93412 and the
// drift to its resting z; `entered` on its first frame in the water, `landed` on the frame it comes to
// rest, `loud` when that is after the visit's frame 100).
class ModelObject;
bool R10cLeverStep(float* speed, ModelObject* object, float target, float start);
void R10cCollisionSwap();
void R10cWaterSurfaceSetUp();
float R10cPendulumStep(float* angle, float* speed);
struct R10cFall {
  Vec4 at;
  float vx = 0.0f, vy = -20.0f, yaw = 0.0f;
  bool wet = false, rested = false, entered = false, landed = false, loud = false;
};
R10cFall R10cFallStep(R10cFall s, float restZ, uint32_t frames);

// r10f's cable line: car i's loop frame at a boarding (450 i on the first ride; on a later one
// (450 i - 250 at end 0 + 400) mod 4500) and the car of the first seated group for a start value.
int R10fCarFrame(int car, bool later, int end);
int R10fFirstSpawnCar(int start);

// The stage table's link anchor (st1.cpp): the roof names it, so that the table is linked in.
void Stage1TableAnchor();
