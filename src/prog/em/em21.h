// Enemy type 0x21, module "rel\em21.rel": a four-legged animal that never takes damage. By its
// placement kind it lives wild (kind 0: idles, wanders, watches the player and flees along the route
// network, alarming its neighbours), trapped (kind 1: caught in a type 0x2A trap until the player
// frees it through an action prompt, or a hit springs the trap; then it runs off and fades) or as an
// ally (kind 2: it harries a type 0x2B unit, lunging at it when it lies open and jumping between the
// room's jump points).
//
// Its package: slot 3 the model data, 4 and 5 the textures of variants 0 and 1, motions 6 to 11, 23 to
// 26, 29 to 32, 35 to 37 (26 the player's while he frees it), key tables 12 to 22, 27, 28, 33, 34, 38.
// A jump point is a route point whose fourth word is 10.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/runtime/memory/work.h"

struct ModuleRecord;

enum : uint8_t {
  EM21_IDLE = 0, EM21_WANDER = 1, EM21_TURN = 2, EM21_FLEE = 3, EM21_WATCH = 4, EM21_TRAPPED = 5, EM21_FREED = 6,
  EM21_RUN_OFF = 7, EM21_ALLY = 8, EM21_STATES = 9,
};
// typeFlags: the player's route point is known, the head follows, the target is the wander point,
// ally mode.
enum : uint32_t { EM21_ROUTE_KNOWN = 0x1, EM21_LOOK = 0x2, EM21_TO_WANDER = 0x4, EM21_ALLY_MODE = 0x8 };
// The trap's placement flag the freeing sets (the animal is freed: the trap closes over nothing).
enum : uint32_t { EM21_TRAP_OPENED = 0x1 };
enum : uint8_t { EM21_TRAP_TYPE = 0x2A, EM21_TRAP_SPRUNG = 4, EM21_PREY_TYPE = 0x2B };
enum : int { EM21_JUMP_POINT_KIND = 10, EM21_PROMPT_FREE = 21, EM21_PROMPT_KIND = 5 };
constexpr float EM21_FLEE_ALARM_RANGE = 3000.0f;  // the neighbours it alarms
constexpr float EM21_PROMPT_RANGE = 3000.0f;
extern const char EM21_MODULE_FILE[];

class Em21 : public EmType {
 public:
  static constexpr uint8_t kType = 0x21;
  void Move() override;

  float playerYaw = 0.0f, playerYawAbs = 0.0f;  // toward the player's route point
  float targetYaw = 0.0f, targetYawAbs = 0.0f;
  float targetDist2 = 0.0f;
  float routeDist = 1.0e8f;
  Vec4 playerRoute{}, target{};
  Vec4 wanderPoint{}, jumpPoint{};
  UnitRef<EnemyBase> targetUnit;  // the type 0x2B unit of the ally
  UnitRef<EnemyBase> trap;        // the linked type 0x2A unit
  int16_t repeat = 0, randomTimer = 0;
  float fleeHeading = 0.0f;
  int16_t zigzag = 0;
  int16_t stuckTimer = 0, alarmTimer = 0;
  float lean = 0.0f, headYaw = 0.0f, headPitch = 0.0f;
  uint32_t cry = 0;
  CamBlock camera{};  // the freeing's view
  HitShape shapes[5];
};

// The routines (the shared dispatcher serves main routines 1 to 3).
void Em21Init(Em21* unit);
// The alarm test of the idle and wander states: true when the unit takes fright.
bool Em21Alarmed(const Em21* unit);
// Every other live type 0x21 unit in main routine 1 and sub-state 0, 2 or 4 within 3000 flees.
void Em21AlarmNeighbours(Em21* unit);
// The prompt's callback: the player frees the unit (his external routine, the unit's sub-state 6).
void Em21StartFreeing(void* unit, int32_t user);
// The player's external routine while he frees it.
void Em21FreeingRoutine(EnemyBase* player);

Em21* Em21Construct(void* slot);
int Em21Create(void* slot);
int Em21Prolog(int argument, ModuleRecord* record);
void Em21Register();
