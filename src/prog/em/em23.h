// Enemy type 0x23, module "rel\em23.rel": a flying enemy. It sits perched until the player comes near,
// takes off and circles toward him at a height above his, its wing beat quickening over time. Any hit
// shoots it down: it spins to the ground and dies there or takes off again. It carries one of two part
// models (wing poses) on its body.
//
// Its package: 3 the effect data (bank 27), 4 and 7 the body's model data and textures (the textures
// shared with the parts), 5 and 6 the part poses' model data, motions 8 to 14 and 19 to 21, key tables
// 27, 28, 29 to 34 (the flap speeds), 35 to 39 (one a take-off by set number) and 41. Its move table
// holds the four states the unit reaches (0, 1, 2 and 4).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"

struct ModuleRecord;
class EmSoundHelper;
class EmSharedHelper;
class ModelData;

enum : uint8_t { EM23_PERCH_TAKE_OFF = 0, EM23_PERCHED = 1, EM23_TAKE_OFF = 2, EM23_FLY = 4, EM23_MOVE_STATES = 5 };
// typeFlags: cleared every frame, pushed by collision this frame, killed by an alert area.
enum : uint32_t { EM23_FRAME = 0x1, EM23_PUSHED = 0x2, EM23_BURNT = 0x4 };
enum : uint8_t { EM23_POSE_NONE = 255 };
enum : uint16_t { EM23_HIGH_ROOM = 0x30A };
extern const char EM23_MODULE_FILE[];

class Em23 : public EmType {
 public:
  static constexpr uint8_t kType = 0x23;
  void Move() override;

  float side = 0.0f, climb = 0.0f, forward = 0.0f;  // flight speeds in the unit's frame
  float takeOffHeading = 0.0f;
  float spin = 0.0f, fallHeading = 0.0f, prevHeight = 0.0f;
  int16_t timerA = 0, timerB = 0, collisionTimer = 0;
  uint8_t flapCount = 0;
  uint8_t turnSide = 0;
  int16_t turnTimer = 0;
  float cruiseHeight = 0.0f;
  uint8_t pose = EM23_POSE_NONE;
  ModelData* poseNode = nullptr;
  EmSoundHelper* soundSlots = nullptr;
  EmSharedHelper* shared = nullptr;
};

// The damage a hit of the kind deals (all kinds shoot it down, some with 0).
int Em23HitDamage(uint8_t kind, bool near, uint8_t draw);
// The cruise height above the player for a set number and room.
float Em23CruiseHeight(uint8_t setNumber, uint16_t room);
// One flight step along the heading; true when it landed (on a floor met while descending, or at the
// height limit).
bool Em23FlightStep(Em23* unit, float heading);
// The part pose (0 or 1) on the body.
void Em23SetPose(Em23* unit, uint8_t pose);

Em23* Em23Construct(void* slot);
int Em23Create(void* slot);
int Em23Prolog(int argument, ModuleRecord* record);
void Em23Register();
