// What the arenas of stage 4 share beyond room_common: the guards made at the start point, the
// set-object groups a wave flag hides, and the mounted machine the player rides (r403 and r404).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/world/motion/motion_data.h"

// The arenas' device list (r400, r402, r403): the room's blocks b[0] to b[5], the package entries
// "et06000.fcv" to "et06002.fcv", the block b[6], then "et06003.fcv", the five sequences and the four
// player motions.
constexpr std::array<RoomDeviceMotion, ROOM_DEVICE_MOTIONS> St4DeviceMotions(const int (&b)[7]) {
  return {RoomBlockMotion(b[0]),           RoomBlockMotion(b[1]),           RoomBlockMotion(b[2]),
          RoomBlockMotion(b[3]),           RoomBlockMotion(b[4]),           RoomBlockMotion(b[5]),
          RoomPackMotion("et06000.fcv"),   RoomPackMotion("et06001.fcv"),   RoomPackMotion("et06002.fcv"),
          RoomBlockMotion(b[6]),           RoomPackMotion("et06003.fcv"),   RoomPackMotion("et060000.seq"),
          RoomPackMotion("et060010.seq"),  RoomPackMotion("et060020.seq"),  RoomPackMotion("et060030.seq"),
          RoomPackMotion("et060031.seq"),  RoomPackMotion("pl01106.fcv"),   RoomPackMotion("pl01107.fcv"),
          RoomPackMotion("pl01108.fcv"),   RoomPackMotion("pl01118.fcv")};
}

// The guards of a start point, each made from its entry (ActorFindEnemy, any selector), given
// ActorCallOp12 and the mode 0 or, with `random`, the random mode.
void St4GuardsPlace(std::span<const uint8_t> entries, bool random);

// Set objects hidden while global flag `ask` is set, shown again once it clears; global flag `mark`
// remembers the hidden state (set and cleared on the change only).
void St4HideGroup(uint32_t ask, uint32_t mark, std::span<const uint8_t> objects);

// The mounted machine: a set object of two room blocks with its drawing model, its motion stopped.
struct St4Machine {
  RoomUnitRef unit;
  MotionData motion;
  MotionData playerMotion;
};
// The player's and the machine's pose and motions in a ride, for scenario kind 2 and for the others.
struct St4RidePose {
  Vec4 at;
  float yaw;
  int playerBlock, machineBlock;
};
struct St4Ride {
  St4RidePose kind2, other;
  int soundStart, soundLate;  // room sounds at the start and at frame 80
  bool shots;                 // one shot a frame between frame 61 and 30 before the end
};
// The machine made from blocks `model` and `texture` at the origin, its motion from block `motion2`
// in scenario kind 2, else `motionOther`, stopped (rate 0, fixed bound, not run in the pause).
void St4MachineMake(St4Machine* machine, int model, int texture, int motion2, int motionOther);
// The ride, an event-task body: the player held for the event (collision off, hit timer, weapons
// hidden), placed and played with the machine frame by frame, then given back; ends the task.
void St4MachineRide(St4Machine* machine, const St4Ride& ride);
