// Enemy type 0x34, module "rel\em34.rel": the rooted creature of type 0x30 (em30.h) in four looks. It
// shares 0x30's hit intake (with its own damage table), target, joint look, rest, facing, flinch and
// fade; each look has its own model, motions and swinging chains, variant 1 a smaller body and a strike
// that it enters only below 500 hit points with the player within 1000. It carries no props.
//
// Its package by look (variant 1; 2 and 3; 0 and above 3): model data 8, 11, 3; textures 10, 13 (14 for
// variant 3), 7; further meshes 9, 12, 4 to 6; rest 19, 22, 16; facing 18, 23, 17; strike 20 with key
// table 21 (once), 22 and 16 (looping). 15 the effect data (bank 43).
#pragma once

#include <cstdint>

#include "prog/em/em30.h"

struct ModuleRecord;

enum : uint8_t { EM34_REST = EM30_REST, EM34_FACE = EM30_FACE, EM34_STRIKE = 2, EM34_MOVE_STATES = 3 };
// Variant 1 strikes below this many hit points.
enum : int16_t { EM34_STRIKE_HP = 500 };
constexpr float EM34_STRIKE_RANGE = 1000.0f;
extern const char EM34_MODULE_FILE[];

class Em34 : public EmRooted {
 public:
  static constexpr uint8_t kType = 0x34;
  void Move() override;

  uint8_t strikeDone = 0;  // the running strike has hit
};

// The damage a hit of the kind deals with the player at that squared distance.
EmRootedDamage Em34HitDamage(uint8_t kind, float playerDist2);

Em34* Em34Construct(void* slot);
int Em34Create(void* slot);
int Em34Prolog(int argument, ModuleRecord* record);
void Em34Register();
