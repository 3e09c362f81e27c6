// Em60 (id 0x60): the board a common enemy carries at a joint in front of it. Shots knock its nine
// pieces off one by one (each takes 2 to 4 hits), a near blast or a heavy hit destroys it, and the
// fourth piece lost destroys it; let go, it falls as three points held at rigid distances, bounces,
// lies for three seconds and fades. Its sounds are the carrier's (category 8, the carrier's id), its
// effects the common family's bank 16.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/objem/frame/objem_records.h"
#include "prog/objem/frame/objem_tumble.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/enemy/base/unit_ref.h"

enum : uint8_t { EM60_REST = 0, EM60_LANDED = 1, EM60_REMOVAL = 2, EM60_CARRIED = 3, EM60_TUMBLING = 4 };
enum : uint32_t { EM60_KEEP_SCALE = 0x1, EM60_HIDDEN = 0x2 };
enum : int { EM60_PIECES = 9, EM60_PIECES_TO_DESTROY = 4 };
constexpr float EM60_GRAVITY = 20.0f;
// A blast destroys it within 3500 and counts as three hits on a piece out to 8000 (squared distances).
constexpr float EM60_BLAST_DESTROY2 = 3500.0f * 3500.0f, EM60_BLAST_REACH2 = 8000.0f * 8000.0f;


class Em60 : public EnemyBase {
 public:
  void Move() override;
  // The event system's let-go: a board nobody carries goes back to the pool.
  void Reserved1(uintptr_t) override;

  uint32_t holdFlags = 0;
  int32_t brokenParts = 0;
  int32_t partCounter = 0;  // hits the next piece still takes
  UnitRef<EnemyBase> carrier;
  UnitRef<EnemyBase> lastCarrier;
  int32_t joint = 0;
  Vec4 trailOffset{};
  int32_t trailPart = 0;
  uint16_t trailInterval = 0, trailCountdown = 0;
  float gravity = EM60_GRAVITY;
  ObjemTumble tumble;
  int32_t counter = 0;
  uint8_t landed = 0;
  ObjemEffectPair landingEffect, waterEffect, trailEffect;
  uint8_t effectGroup = 50;
  uint8_t inWater = 0;
  HitShape pieces[EM60_PIECES];
};
static_assert(sizeof(Em60) <= 7680);

// Made from a model and its textures at a position and rotation; null when the pool is full or the
// model is refused.
EnemyBase* Em60Create(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation);
// Carried at the carrier's joint (keeping the joint's scale).
void Em60Attach(EnemyBase* board, ModelObject* carrier, int joint, int keepScale);
// Let go with a velocity (null: its three points scatter at random) to tumble under the gravity.
void Em60Launch(EnemyBase* board, const Vec4* velocity, float gravity);
// Hidden and removed.
void Em60Destroy(EnemyBase* board);
void Em60Show(EnemyBase* board, int on);
// An effect on the board in its own group; its landing, water and trail effects (the trail at the
// offset point of a part, every `interval` frames while drawn; 255 none).
void Em60SpawnEffect(EnemyBase* board, int bank, int number);
void Em60SetLandingEffect(EnemyBase* board, int bank, int number);
void Em60SetWaterEffect(EnemyBase* board, int bank, int number);
void Em60SetTrailEffect(EnemyBase* board, int bank, int number, int part, const Vec4& offset, int interval);
