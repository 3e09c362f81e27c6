// ObjNoiseMaker, room-object kind 20: a hanging object on a swinging part chain. A shot makes it swing
// and ring, and for 90 frames it marks a noise point under it that enemies can hear; it can be broken.
// Shots reach it through its invisible companion (a hit-taking prop on its joint 1).
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/world/chain/chain.h"

enum : uint8_t { NOISE_MAKER_INTACT = 0, NOISE_MAKER_BROKEN = 1 };

class ObjNoiseMaker : public RoomObject {
 public:
  static constexpr uint8_t kKind = 20;
  void Move() override;

  ChainDesc chain{};
  int16_t noiseTimer = 0;
  UnitRef<EnemyBase> companion;
};

// The noise point the latest ringing marks, as the enemies' hearing reads it (SystemWork keeps none).
struct ObjNoise {
  Vec4 point{};
  int kind = 0;  // 2: a noise-maker
};
ObjNoise& ObjNoiseGet();

ObjNoiseMaker* ObjCreateNoiseMaker(const PlacementData& data, const Vec4* position, const Vec4* rotation);
void ObjNoiseMakerBreak(ModelObject* noiseMaker);
bool ObjNoiseMakerIsIntact(ModelObject* noiseMaker);
bool ObjNoiseMakerIsBroken(ModelObject* noiseMaker);
