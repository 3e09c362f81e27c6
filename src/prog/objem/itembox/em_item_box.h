// EmItemBox (id 0x53): a breakable container. Any real hit or a nearby blast breaks it: it shows its
// wreck effect or wreck model, plays its break sound, drops its item into the room and stays broken
// on later visits. In four rooms the player gets a prompt in front of an intact box that shows a hint.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

enum : uint8_t { ITEM_BOX_INTACT = 0, ITEM_BOX_BROKEN = 1 };
// How it broke: an ordinary hit or a blast (0), a near grenade (1), a heavy hit (2).
enum : uint8_t { ITEM_BOX_BREAK_PLAIN = 0, ITEM_BOX_BREAK_NEAR = 1, ITEM_BOX_BREAK_HEAVY = 2 };
enum : int16_t { ITEM_BOX_NO_ITEM = -1 };

class EmItemBox : public EnemyBase {
 public:
  void Move() override;

  float width = 200.0f, height = 350.0f, depth = 550.0f;
  uint8_t effectBank = 255;
  uint8_t record = 255;
  int16_t item = ITEM_BOX_NO_ITEM;
  int16_t itemCount = 0;
  int16_t itemParams[2] = {};
  PlacementData wreck{};
  const char* wreckDrawing = "";  // the placement row's drawing model (a name of the static table)
  int32_t brokenFrames = 0;
  bool wreckOwed = false;  // a broken box told its bank shows its wreck at its next move
  HitShape innerShape{};
};
static_assert(sizeof(EmItemBox) <= 7680);

// The box of a unit (null unless it is a live item box).
EmItemBox* ItemBoxOf(EnemyBase* unit);

// Made at the position and rotation (each when given) with its kind (0 to 7; 8 and up as 0) and record
// index; null when no slot is free or the model data is refused.
EnemyBase* EmItemBoxCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                           int record);
// The bank; a box already broken shows its wreck again at its next move (the wreck model, else the bank's
// wreck effect), so that a wreck model given after the bank is the one that stands.
void EmItemBoxSetEffectBank(EnemyBase* box, int bank);
// The wreck model that stands where it broke (model data, textures, drawing model).
void EmItemBoxSetModel(EnemyBase* box, const PlacementData& data, const char* drawingModel);
// The item it drops (id, count, two parameters).
void EmItemBoxSetItem(EnemyBase* box, int item, int count, int param1, int param2);
// Broken as by an ordinary hit.
void EmItemBoxBreak(EnemyBase* box);
