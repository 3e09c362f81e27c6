// Enemy type 0x2E, module "rel\em2e.rel": a small winged pest without motions; the module poses the
// body and beats joints 2 and 3 as wings itself. Placed in the air it rests, flies ahead and turns at
// random; placed with placement byte 1 it clings to the wall found ahead and crawls over it. It has one
// hit point: any hit kills it, and in the air so does the player coming within 400 while status flag
// 32 is set. A dead pest is hidden and kept in the pool.
//
// Its package: 3 the model data, 4 the textures of look 0, 5 those of look 1 (variant 1), 6 the effect
// data (bank 38).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"

struct ModuleRecord;

enum : uint8_t {
  EM2E_REST = 0, EM2E_FLY = 1, EM2E_TURN = 2, EM2E_CLING = 3, EM2E_CRAWL = 4, EM2E_SWIVEL = 5,
  EM2E_MOVE_STATES = 6,
};
// typeFlags (the status word): the wings' beat grows; the surface mode (set by every surface state,
// never cleared).
enum : uint32_t { EM2E_WINGS_UP = 0x1, EM2E_SURFACE = 0x2 };
// The placement byte of the surface start; the status flag of the touch death.
enum : uint8_t { EM2E_START_SURFACE = 1 };
enum : uint32_t { EM2E_STAT_TOUCH_KILLS = 32 };
// The touch death's range, the wall search ahead at the surface start, the effect bank.
constexpr float EM2E_TOUCH_RANGE = 400.0f;
constexpr float EM2E_WALL_SEARCH = 2000.0f;
enum : int { EM2E_BANK = 38, EM2E_EFFECT_AIR = 0, EM2E_EFFECT_SURFACE = 1, EM2E_DEATH_SOUND = 4 };
extern const char EM2E_MODULE_FILE[];

class Em2e : public EmType {
 public:
  static constexpr uint8_t kType = 0x2E;
  void Move() override;

  int32_t stateTimer = 0;
  int32_t turnLeft = 0;  // 1: the turns go by +pi/64 a frame, 0 by -pi/64
  Vec4 surfaceNormal{0.0f, 1.0f, 0.0f, 0.0f};
  float wingAngle = 0.0f;
};

// One wing beat step: joints 2 and 3 at +- the wing angle, which swings by pi/64 a frame between
// +-pi/16 (16 frames a beat).
void Em2eBeatWings(Em2e* unit);
// The body on its surface: a line test along the normal takes the surface's point and normal, and the
// model matrix is turned so that its up axis meets the normal (an up axis opposite the normal turns
// about a perpendicular axis).
void Em2eStickToSurface(Em2e* unit);

Em2e* Em2eConstruct(void* slot);
int Em2eCreate(void* slot);
int Em2eProlog(int argument, ModuleRecord* record);
void Em2eRegister();
