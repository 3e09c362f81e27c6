// ObjRideCars, room-object kind 59: a vehicle of three sections (parts 0, 4 and 8) that one room's
// script creates. It follows two ride legs from the room data, carries the player and the characters
// of ids 16 to 80 standing on its sections, runs over what lies in its way, and ends its ride with the
// player jumping off in a button-mashing sequence (ObjRideCarsPrompt, PlRideJumpOff) or with a crash
// that kills a player still on board (PlRideCrash).
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"

class HitObject;

enum : uint8_t { RIDE_WAITING = 0, RIDE_RIDING = 1, RIDE_ENDING = 2 };
enum : int {
  RIDE_MOTIONS = 9,
  RIDE_SECTIONS = 3,
  RIDE_LEG1 = 0, RIDE_LEG2 = 1, RIDE_END_JUMP = 2, RIDE_END_CRASH = 3,
  RIDE_PL_JUMP = 4, RIDE_PL_CRASH = 5, RIDE_PL_HANG = 6, RIDE_PL_LAND = 7, RIDE_PL_FALL = 8,
};
// The room state word.
enum : uint32_t { RIDE_START = 0x1, RIDE_CONTINUE = 0x2, RIDE_FIRST_LEG_DONE = 0x4 };

class ObjRideCars : public RoomObject {
 public:
  static constexpr uint8_t kKind = 59;
  void Move() override;

  MotionData motions[RIDE_MOTIONS] = {};
  uint32_t roomState = 0;
  int32_t frameCounter = 0;
  uint8_t carry = 0;
  uint8_t promptChoice = 0;
  HitObject* unitMeshes[RIDE_SECTIONS] = {};
  HitObject* backgroundMeshes[RIDE_SECTIONS] = {};
  Mtx44 sectionBefore[RIDE_SECTIONS] = {}, sectionNow[RIDE_SECTIONS] = {};
  Vec4 sectionMove[RIDE_SECTIONS] = {};
  float sectionTurn[RIDE_SECTIONS] = {};
  uint32_t reported = 0;
};

ObjRideCars* ObjRideCarsCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation);
void ObjRideCarsSetMotions(ModelObject* cars, const ObjBlock motions[RIDE_MOTIONS]);
void ObjRideCarsStart(ModelObject* cars);
void ObjRideCarsContinue(ModelObject* cars);
bool ObjRideCarsFirstLegDone(ModelObject* cars);
// The section (0 to 2) whose box holds the point, or -1; the point of a section's frame in the world,
// with the section's part.
int ObjRideCarsSectionAt(ModelObject* cars, const Vec4* point, Vec4* local = nullptr);
// The jump-off prompt's callback (the target the vehicle).
void ObjRideCarsPrompt(void* cars, int32_t user);
void PlRideJumpOff(EnemyBase* player);
void PlRideCrash(EnemyBase* player);
