// EmToppler (id 0x55): a tall piece of furniture the player pushes within a zone, enemies shove or
// shake, gunfire wears down and blasts topple or break; it stands on collision boxes of its own and
// keeps its broken state in its record word.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/object/seam/obj_objem_port.h"

class HitObject;

enum : uint8_t { TOPPLER_STANDING = 0, TOPPLER_TOPPLING = 1, TOPPLER_BROKEN = 2, TOPPLER_SHAKEN = 3 };
// Directions of the argument byte.
enum : uint8_t {
  TOPPLE_FROM_BEHIND = 0,
  TOPPLE_FROM_FRONT = 1,
  TOPPLE_SIDE_A = 2,
  TOPPLE_SIDE_B = 3,
  TOPPLE_SILENT = 4,
  TOPPLE_COMMAND = 5,
};
enum : uint8_t { TOPPLER_ZONE_SET = 0x10 };

class EmToppler : public EnemyBase {
 public:
  void Move() override;

  float width = 700.0f;   // half-width (x)
  float height = 1000.0f;
  float depth = 400.0f;   // half-depth (z)
  float toppleSpeed = 0.0f;
  int32_t shake = 0;
  float blastGuard = 0.0f;
  HitObject* boxes[3] = {};
  uint8_t brokenOnce = 0;
  uint8_t effectBank = 255;
  uint8_t record = 255;
  Vec4 zonePosition{};
  float zoneYaw = 0.0f;
  float zone[4] = {};  // a, b, c, d
  uint8_t zoneFlags = 0;
  HitShape extraShapes[4]{};
};
static_assert(sizeof(EmToppler) <= 7680);

// EmTopplerCreate and EmTopplerSetEffectBank are declared with the placements' calls
// (the room objects' ObjObjemPort); the push, the shake, the point test, the zone limit and the toppled test at
// the end of this header.
void EmTopplerSetZone(EnemyBase* toppler, float a, float b, float c, float d);
void EmTopplerCollapse(EnemyBase* toppler, const Vec4* position);
// The eight footprint points (corners and side middles at its own height) in world space.
void EmTopplerFootprint(const EnemyBase* toppler, Vec4 out[8]);

// Pushed from a point (a kind-1 toppler pushed from behind topples, any other push breaks it), shaken;
// whether no standing toppler's footprint reaches the point; the zone limit on a side (true when it was
// put back on the zone's edge); whether it has fallen or broken.
void EmTopplerPushFrom(EnemyBase* toppler, const Vec4* position);
void EmTopplerShake(EnemyBase* toppler);
bool EmPointClearOfTopplers(const Vec4* point);
bool EmTopplerInZone(EnemyBase* prop, int side);
bool EmTopplerToppled(const EnemyBase* prop);

struct Vec4;
// The placements' toppler: made at the position and rotation with its variant and placement instance
// (null: none made), and the effect bank (255 none) it spawns from.
EnemyBase* EmTopplerCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                           int instance);

void EmTopplerSetEffectBank(EnemyBase* unit, int bank);
