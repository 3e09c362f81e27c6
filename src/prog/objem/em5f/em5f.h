// Em5f (id 0x5F): the projectile of two of the player's weapons, kept in the character pool so that it
// hits characters, sticks into them or into walls and can be shot. Kind 0 is a dart that sticks, beeps
// and explodes; kind 1 a dart that flies at half speed and homes (a dart fired at firepower level 3 or
// more becomes one); kind 2 a bolt that sticks and falls off; kind 3 an explosive bolt. The explosion
// is a blast shot of kind 19 whose reach grows with the firepower level.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/objem/frame/objem_tumble.h"

enum : uint8_t {
  EM5F_DART = 0,
  EM5F_HOMING_DART = 1,
  EM5F_BOLT = 2,
  EM5F_EXPLOSIVE_BOLT = 3,
};
enum : uint8_t {
  EM5F_FLY_DART = 0,
  EM5F_FLY_BOLT = 1,
  EM5F_STUCK_SURFACE = 2,
  EM5F_SUNK = 3,
  EM5F_STUCK_UNIT = 4,
  EM5F_OFFSET_BLAST = 5,
  EM5F_BLAST = 6,
  EM5F_FALL = 7,
  EM5F_REMOVAL = 8,
  EM5F_OFFSET_BLAST_NOW = 9,
  EM5F_BLAST_NOW = 10,
};
// The flight's lifetime, a stuck projectile's fuse, the dart's first and last beep interval, the frames
// a bolt keeps after its host's death, how far out of a wall a stuck dart explodes.
enum : int { EM5F_FLIGHT = 210, EM5F_FUSE = 90, EM5F_BEEP_FIRST = 17, EM5F_BEEP_LAST = 5, EM5F_HOST_DEATH = 30 };
constexpr float EM5F_WALL_OFFSET = 1000.0f;
// A kind-0 dart above this firepower level homes.
enum : int { EM5F_HOMING_LEVEL = 2 };

struct Em5fPair {
  uint8_t a = 255, b = 255;
};

class Em5f : public EnemyBase {
 public:
  void Move() override;
  // The event system's let-go: it is released at once.
  void Reserved1(uintptr_t) override;

  int32_t fuse = 0;
  int32_t beepCountdown = 0, beepInterval = 0;
  UnitRef<EnemyBase> stuckUnit;
  UnitRef<EnemyBase> target;
  int32_t homingDelay = 3;
  Vec4 velocity{};
  int32_t stuckPart = 0;
  ObjemTumble tumble;
  float gravity = 15.0f;
  int32_t counter = 0;
  uint8_t stuckFlag = 0;  // the last contact was the level's
  Vec4 contactNormal{0.0f, 1.0f, 0.0f, 0.0f};
  uint8_t firepower = 0;
  uint8_t inWater = 0;
  Em5fPair explosionEffect{0, 54};  // bank, number
  Em5fPair explosionSound{1, 20};   // category, index
  uint8_t effectGroup = 70;
  uint32_t surfaceEffect = 0;  // bit 0: a kind-3 bolt took its explosion effect from the surface row
};
static_assert(sizeof(Em5f) <= 7680);

// Made at the position with the launch velocity (null: (20, 75, 350) +-10) and kind; null when the
// pool is full or the model is refused.
EnemyBase* Em5fCreate(const uint8_t* model, uint32_t modelLength, const uint8_t* textures, uint32_t textureLength,
                      const Vec4* position, const Vec4* velocity, int kind);
// The detonation (also a shot's answer).
void Em5fExplode(EnemyBase* projectile);
// The blast's reach at a firepower level: 2000 at 0, 4000 at 1, 6000 above.
float Em5fBlastReach(int firepower);
