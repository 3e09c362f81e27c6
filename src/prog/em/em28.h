// Enemy type 0x28, module "rel\em28.rel": a small flying animal. It sits on the ground or on a ledge,
// idles, turns, once in its life drops an object that carries an item, and hops or flies away when the
// player comes near, when the room's enemy alert was raised near it (the first to take fright raises
// it) or when the floor falls away under it. Any real hit kills it, on the ground or in the air, and it
// leaves its drop item; kind 14 leaves it 1 hit point and makes it flee. Placed to fly off (placement
// flags 0x40000000 or 0x20000000) it starts in flight without collision and lands before it can take
// fright.
//
// Its package: 3 the model data, 4 the textures (5 for variant 1), 6 the dropped objects' textures and
// 7, 8, 9 their model data, 10 the effect data (bank 32); motions 11 (sit), 12 and 23 (idle), 13 and 14
// (turn), 15 (hop, key table 26), 16 (flinch and death), 17 (take-off, 27), 18 (flight, 28), 19
// (landing, 29), 20 (fall), 21 (fall's landing), 22 and 25 (deaths), 24 (drop).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"

struct ModuleRecord;
class EmSoundHelper;
class EmSharedHelper;

enum : uint8_t { EM28_SIT = 0, EM28_TURN = 1, EM28_HOP = 2, EM28_FLY = 3, EM28_MOVE_STATES = 4 };
enum : uint8_t { EM28_DIE_GROUND = 0, EM28_DIE_AIR = 1 };
// typeFlags: in the air this frame; it has dropped its object; killed by an explosion or blast area;
// the ones cleared every Move.
enum : uint32_t { EM28_IN_AIR = 0x10, EM28_DROPPED = 0x20, EM28_BURNT = 0x40, EM28_FRAME_BITS = 0x1F };
// Placement flags: placed to fly off (with one of two sounds), and the idle that never drops.
enum : uint32_t {
  EM28_PLACE_FLY_OFF_A = 0x40000000u, EM28_PLACE_FLY_OFF_B = 0x20000000u,
  EM28_PLACE_FLY_OFF = EM28_PLACE_FLY_OFF_A | EM28_PLACE_FLY_OFF_B, EM28_PLACE_NO_DROP = 0x80000000u,
};
enum : int { EM28_BANK = 32 };
// The fright's ranges: the player's, the alert point's (3D) and the player's while status flag 8 is set.
constexpr float EM28_FRIGHT_RANGE = 2000.0f, EM28_ALERT_RANGE = 15000.0f, EM28_FAR_RANGE = 10000.0f;
extern const char EM28_MODULE_FILE[];

class Em28 : public EmType {
 public:
  static constexpr uint8_t kType = 0x28;
  void Move() override;

  int32_t stateTimer = 0, stateTimer2 = 0;
  float targetYaw = 0.0f;
  int32_t blocked = 0;       // frames in a row its collision cut its move by more than half
  int32_t scareCooldown = 0;
  uint8_t turnLeft = 0;      // the side its target yaw moves to while it is blocked
  Vec4 velocity{};           // flight velocity in its own frame
  EmSoundHelper* soundSlots = nullptr;
  EmSharedHelper* shared = nullptr;
};

// The object a drop draws (value 0 to 7, then 0 to 2): the held object's kind 298, 299 or 300 and its
// item 8, 9 or 10.
struct Em28Drop {
  int kind, item;
  uint32_t modelSlot;
};
Em28Drop Em28DropOf(uint32_t eighth, uint32_t third);

Em28* Em28Construct(void* slot);
int Em28Create(void* slot);
int Em28Prolog(int argument, ModuleRecord* record);
void Em28Register();
