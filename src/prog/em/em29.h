// Enemy type 0x29, module "rel\em29.rel": a small flying creature of a swarm. It waits at its placement
// (kind 0 on a perch, kind 1 hanging) until the player comes within 5000, takes off and flies loops
// along the route toward him, spaced from the other members and kept in a height band above the floor;
// within 600 of him it takes a route away for 45 frames, so that the swarm circles him. It never attacks.
// A hit knocks it out of the air; a dead member fades and comes back at its start point while another
// member lives, until the room's shared counter 2 (the swarm's deaths) reaches 10: then every flying
// member dies and no more come back. A member killed by a blast never comes back.
//
// Its package: 3 the model data, 4 the textures, 5 the effect data (bank 33), motions 6 to 16 and 20 to
// 22. The move table holds the waits, the flight and the turn (0 to 3).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"

struct ModuleRecord;
class EmSoundHelper;
class EmSharedHelper;

enum : uint8_t {
  EM29_WAIT_PERCH = 0, EM29_WAIT_HANG = 1, EM29_FLY = 2, EM29_TURN = 3, EM29_MOVE_STATES = 4,
  EM29_KNOCK_FLYING = 0, EM29_KNOCK_WAITING = 1, EM29_HIT_PERCHED = 2, EM29_RECOVER = 3, EM29_DAMAGE_STATES = 4,
  EM29_FADE = 0, EM29_RESPAWN = 1, EM29_SWARM_DEATH = 2, EM29_DIE_STATES = 3,
};
// typeFlags: waiting at kind 0 or kind 1 (this frame), killed by a blast (never comes back).
enum : uint32_t { EM29_WAITING_PERCH = 0x20, EM29_WAITING_HANG = 0x40, EM29_BLASTED = 0x80 };
// The room's shared counter of the swarm's deaths and the count that breaks it; the shared timer the
// living members hold.
enum : int { EM29_DEATHS_COUNTER = 2, EM29_BROKEN_AT = 10, EM29_ALIVE_TIMER = 3 };
// The hit record's poster flags the damage reads: four times the damage, a kill.
enum : uint8_t { EM29_HIT_QUADRUPLE = 0x2, EM29_HIT_KILL = 0x8 };
enum : int { EM29_RETREAT_FRAMES = 45 };
constexpr float EM29_RETREAT_RANGE = 600.0f;
constexpr float EM29_SPACING_RANGE = 200.0f;
extern const char EM29_MODULE_FILE[];

class Em29 : public EmType {
 public:
  static constexpr uint8_t kType = 0x29;
  void Move() override;

  Vec4 velocity{}, targetVelocity{};  // in the unit's frame: x sideways, y up, z forward
  float fallSpeed = 0.0f, fallAccel = 0.0f, spin = 0.0f;
  uint16_t knockFlags = 0;  // the play flags of a knock-back, drawn once for all of it
  Vec4 startPosition{0.0f, 0.0f, 0.0f, 1.0f}, startRotation{};
  Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
  float targetYaw = 0.0f, targetYawAbs = 0.0f;
  float testDist2 = 1.0e8f;  // the player's squared distance, or the start point's beyond the leash
  int16_t stateTimer = 0, retreatTimer = 0;
  EmSoundHelper* soundSlots = nullptr;
  EmSharedHelper* shared = nullptr;
};

// The damage of a hit of the kind: the player within 4000 (near), a random draw, the hit's poster flags.
int Em29HitDamage(uint8_t kind, bool playerNear, uint8_t draw, uint8_t hitFlags);
// The swarm is broken: the room's deaths counter at 10.
bool Em29SwarmBroken(const EmSharedHelper* shared);
// Whether a type 0x29 unit other than `self` lives with hit points.
bool Em29SwarmLives(const EnemyBase* self);
// The spacing: pushed off the other living members within 200 and held outside the player's body.
void Em29Spacing(Em29* unit);

Em29* Em29Construct(void* slot);
int Em29Create(void* slot);
int Em29Prolog(int argument, ModuleRecord* record);
void Em29Register();
