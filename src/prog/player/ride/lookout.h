// Pl03Lookout: a small character of module "rel/pl03.rel" (package "em/pl03.das") with one motion: while
// the player is far away it turns on the spot toward the way that leads to him (the next route point
// toward his position), and once he has come close it stops turning. It does not attack, take damage or
// die; it pushes and is pushed and its collision body holds it on the floor. No module table row names
// its files: whoever loads the module creates it through the module's creator.
#pragma once

#include "prog/enemy/base/enemy_base.h"
#include "prog/player/base/unit_pack.h"

enum : uint8_t { LOOKOUT_IDLE = 0, LOOKOUT_FACE = 1 };

class Pl03Lookout : public EnemyBase {
 public:
  Pl03Lookout();
  void Move() override;

  Vec4 goal{};  // the next route point toward the player
  UnitPack pack;
};

int Pl03LookoutCreate(void* slot);
void LookoutModuleRegister(bool replace = true);
