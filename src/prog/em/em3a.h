// Enemy type 0x3A, module "rel\em3a.rel": two bodies by the placement's variant. Variants 0 and 1 are a
// hovering gunship with two rotors and a gun turret: it patrols the room's kind-19 marker points of its
// route group (the placement's byte 11), hunts the player, aims for a time by rank and fires bursts
// of at most 30 shots (variant 1 also carries a charge and launches charges at him); it never sinks
// below 500 above the floor. Variant 2 is a walking mine: dormant or idle until it notices the player,
// then it chases him and blows itself up when it has stayed within 3000 for its fuse, or at once when
// its weak joint is hit, when it is hit while dormant or by a blast nearby.
//
// Its package: 3 the effect data (bank 2); 4 and 5 the gunship's mesh and textures, 6 and 7 its gun's
// deploy and stow motions, 8 and 9 the charge's mesh and textures; 10 and 11 the mine's mesh and
// textures, 12 to 20 its motions (14 the walk's key table). Hits and deaths are move sub-states: 0 to 5
// the gunship's, 6 to 13 the mine's.
#pragma once

#include <cstdint>

#include "prog/em/em_flyer.h"
#include "prog/em/em_frame.h"

struct ModuleRecord;

enum : uint8_t {
  EM3A_PATROL = 0, EM3A_ATTACK = 1, EM3A_PURSUE = 2, EM3A_ENTRY = 3, EM3A_ENTRY_ATTACK = 4, EM3A_FLYER_DIE = 5,
  EM3A_DORMANT = 6, EM3A_SLEEP_AGAIN = 7, EM3A_WAKE = 8, EM3A_IDLE = 9, EM3A_CHASE = 10, EM3A_WEAK_HIT = 11,
  EM3A_DORMANT_HIT = 12, EM3A_SELF_DESTRUCT = 13, EM3A_MOVE_STATES = 14,
};
enum : uint8_t { EM3A_VARIANT_CHARGE = 1, EM3A_VARIANT_MINE = 2 };
// Placement kinds: 1 to 5 the gunship's entries; the mine's idle start and its flag-word wait.
enum : uint8_t { EM3A_KIND_ENTRY_FIRST = 1, EM3A_KIND_ENTRY_LAST = 5, EM3A_KIND_IDLE = 6, EM3A_KIND_FLAG_WAIT = 7 };
// Frame flags: alerted, gun deployed, smoke trail started, dormant.
enum : uint32_t { EM3A_ALERTED = 0x1, EM3A_GUN_OUT = 0x2, EM3A_SMOKING = 0x4, EM3A_ASLEEP = 0x8 };
// The marker points of a gunship's route.
enum : uint8_t { EM3A_ROUTE_POINT = 19 };
enum : int { EM3A_BURST_FRAMES = 90, EM3A_HOLD_ON_PLAYER_HIT = 90 };
constexpr float EM3A_MIN_HEIGHT = 500.0f;
extern const char EM3A_MODULE_FILE[];

class Em3a : public EmType {
 public:
  static constexpr uint8_t kType = 0x3A;
  void Move() override;
  // The aim time does not count down for that many frames.
  void SetHoldFire(int frames) { holdFire = frames; }

  uint32_t frameFlags = 0;
  int32_t wait = 0;
  int32_t turnDirection = 0;  // the mine's: 0 none, 1 left, 2 right
  float targetYaw = 0.0f, targetYawAbs = 0.0f;
  Vec4 moveTarget{0.0f, 0.0f, 0.0f, 1.0f};
  UnitRef<ModelObject> charge;  // variant 1's carried charge
  EmBob bob;
  Vec4 velocity{};
  uint32_t engineSound = 0;
  int32_t engineCountdown = 0;
  int32_t holdFire = 0;
  int32_t lost = 0, blast = 0;  // the mine's
  int32_t routePoint = -1;      // the current marker point of the route, -1 none
  int32_t shots = 0;            // shots of the running burst
  uint8_t effectId = 0;
  HitShape shapes[4];
};

// The aim time by rank (76, 76, 61, 61, 46, 46, 46, 31, 31, 31, 16), and the mine's fuse: the count it
// explodes past (121, 121, 91, 91, 76, 76, 76, 61, 61, 61, 46).
int Em3aAimTime(int rank);
int Em3aFuse(int rank);
// The damage of a hit (kinds above 48: 500; else the table's, near within 6000, times 5).
int Em3aHitDamage(const EnemyBase* unit, uint8_t kind, bool near);
// A live type-0x39 unit with hit points in the gunship's line of fire.
bool Em3aAllyInLine(const EnemyBase* unit);
// The first marker point of kind 19 of the route group with the order (-1 none).
int32_t Em3aRoutePoint(uint8_t group, uint8_t order);

Em3a* Em3aConstruct(void* slot);
int Em3aCreate(void* slot);
int Em3aProlog(int argument, ModuleRecord* record);
void Em3aRegister();
