// EmExplosive (id 0x58): an object that blows up. Kinds 0 and 2 stand where the placements or scripts
// put them and keep their blown state in the record word; kind 1 is the loaded cart that a lever
// launches down the track of room 0x227. Blowing up hides it, plays its blast sound, shows its blast
// effect, shakes the screen by the camera's distance and, in the following frame, fires an area blast
// from 500 above its base. The cart crushes common enemies and the player in its way and blows up at
// the end of its track.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

class HitObject;

enum : uint8_t { EXPLOSIVE_STANDING = 0, EXPLOSIVE_BLOWN = 1, EXPLOSIVE_ROLLING = 2 };
enum : uint8_t { EXPLOSIVE_CART = 1 };
enum : uint8_t { EXPLOSIVE_CART_GROUP = 72 };
enum : uint16_t { EXPLOSIVE_CART_ROOM = 0x227 };
// The room data blocks of the cart's model data and textures, and its drawing model.
enum : int { EXPLOSIVE_CART_MODEL_BLOCK = 32, EXPLOSIVE_CART_TEXTURE_BLOCK = 33 };
inline constexpr char kExplosiveCartDrawing[] = "XFile\\Obj\\obm\\obm4b00.pmd";

class EmExplosive : public EnemyBase {
 public:
  void Move() override;

  uint8_t effectBank = 255;
  uint8_t record = 255;
  uint8_t effectGroup = 0;
  int32_t blastCountdown = 0;
  Vec4 blastPoint{};
  float blastReach = 0.0f;
  uint32_t loopSound = 0;
  uint8_t fuse = 0;
  Vec4 velocity{};
  float floorOffset = 700.0f;
  int32_t routePoint = -1;  // the current point of the track (EMI kind 6)
  int32_t soundTimer = 0;
  int32_t timer = 0;
  HitObject* wall = nullptr;
};
static_assert(sizeof(EmExplosive) <= 7680);

EmExplosive* ExplosiveOf(EnemyBase* unit);

// Made at the position and rotation (each when given) with its kind and record index; null when no
// slot is free or the model data is refused.
EnemyBase* EmExplosiveCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                             int record);
void EmExplosiveSetEffectBank(EnemyBase* object, int bank);
// In room 0x227 only: a cart rolling from the position and rotation (its model from the room file's
// blocks 32 and 33); null elsewhere, or when the blocks are absent or refused (one line).
EnemyBase* EmExplosiveLaunchCart(const Vec4* position, const Vec4* rotation);
