// Enemy type 0x27, module "rel\em27.rel": a small swimming creature below a water surface that never
// attacks. It drifts, cruises, dashes, splashes and pauses about its home point, keeps away from other
// characters, flees from the player, now and then leaps out of the water, flinches when shot, and when
// killed floats up to the surface as a body carrying a pickup (item 149, 151 for variant 1). Each unit
// has its own size (1 to 1.5, 3 for variant 1); its motions' root movement is divided by it. A room can
// fix the height the units swim at (Em27SetSwimHeight, through the enemy code's type port); in room
// 0x10B every living unit vanishes for good once status flag 42 is set.
//
// Its package: 3 the model data, 4 the textures, 5 the effect data (bank 31), motions 6 to 21, 26 and
// 27, key tables 28, 29 and 30 (of motions 14, 15 and 16). Its move table has no entry for the cruise's
// leap: the cruise leaves for the splash, the dash or the drift.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"

struct ModuleRecord;
class EmSharedHelper;

enum : uint8_t {
  EM27_DRIFT = 0, EM27_CRUISE = 1, EM27_DASH = 2, EM27_SPLASH = 3, EM27_PAUSE = 4, EM27_LEAP = 5, EM27_MOVE_STATES = 6,
};
enum : uint8_t { EM27_FLINCH = 0, EM27_THROES = 1, EM27_THROWN = 2 };
enum : uint8_t { EM27_FLOAT = 0 };
// typeFlags: the joint scale easing held off (set by the drift every frame); a corpse (set by the die
// routine every frame); the swim height fixed by a room. The bits cleared every Move.
enum : uint32_t {
  EM27_SCALE_HELD = 0x10, EM27_CORPSE = 0x80, EM27_HEIGHT_FIXED = 0x100,
  EM27_FRAME_BITS = 0x8 | 0x10 | 0x40 | 0x80,
};
enum : int { EM27_BANK = 31, EM27_ITEM = 149, EM27_ITEM_VARIANT1 = 151 };
// The room where status flag 42 hides them; the shared counter a death adds to.
enum : uint16_t { EM27_HIDING_ROOM = 0x10B };
enum : uint32_t { EM27_STAT_HIDE = 42 };
enum : int { EM27_DEATH_COUNTER = 1 };
// The swim height without water (until water is found); the band below it the units swim in.
constexpr float EM27_DRY_HEIGHT = 400.0f, EM27_SWIM_BAND = 300.0f;
extern const char EM27_MODULE_FILE[];

class Em27 : public EmType {
 public:
  static constexpr uint8_t kType = 0x27;
  void Move() override;

  float swimHeight = EM27_DRY_HEIGHT;  // the highest height it swims at: the surface - 300
  int32_t stateTimer = 0, dashTimer = 0, fleeTimer = 0, wanderTimer = 0;
  Vec4 targetPoint{}, homePoint{};
  Vec4 swimVelocity{}, swimTargetVelocity{};  // in its own frame: x side, y up, z forward
  int32_t twitchTimer = 0;  // the corpse: first whether it has risen, then the frames to its next twitch
  uint8_t twitchKind = 0;
  float bobPhase = 0.0f;
  EmSharedHelper* sharedCounters = nullptr;
};

// The swim height from now on, whatever the water.
void Em27SetSwimHeight(Em27* unit, float height);
// The swim velocity eased toward its target by the factor, added to the position turned by the yaw,
// and the height held between swimHeight - 300 and swimHeight.
void Em27SwimStep(Em27* unit, float factor);
// The motion's root movement of this frame divided by the unit's size, one motion step (its status
// returned), and joint 0's height divided by the size.
uint16_t Em27RootStep(Em27* unit);
// Joints 1 and 3 eased back to size 1 unless the drift holds them.
void Em27ScaleEase(Em27* unit);
// Out of other live hittable units closer than 200, and out of the player's push radius + 100.
void Em27Separate(Em27* unit);
// No live type 0x0F unit within 2000 in the plane.
bool Em27LeapAllowed(const Em27* unit);
// The ripples, effects and sounds of joint 0 crossing the surface since the last frame.
void Em27SurfaceCross(Em27* unit);
// The damage a hit of the kind deals (draw: the random byte, of which bit 0 is taken).
int Em27HitDamage(uint8_t kind, uint32_t draw);
// Whether a hit of the kind is ignored.
bool Em27IgnoresKind(uint8_t kind);

Em27* Em27Construct(void* slot);
int Em27Create(void* slot);
int Em27Prolog(int argument, ModuleRecord* record);
void Em27Register();
