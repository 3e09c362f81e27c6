// Effect instances: EffSpawn makes one sequence (type 16) from a registered definition, which starts
// the definition's elements at their start frames: a particle element becomes a particle, an instance
// element a child instance (an emitter, a lens flare, a path emitter, the water surfaces and the
// screen-filter switch). Instances live in one table per room, move once a frame and are killed by
// effect id, group and tag; a killed record is freed by the next update, unless an allocation takes
// it first.
#pragma once

#include <cstdint>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/particle/eff_spawn.h"
#include "prog/runtime/memory/vecmath.h"

class ModelObject;

enum : uint8_t { EFF_INST_IN_USE = 0x1, EFF_INST_DYING = 0x2 };
// Instance types with a role; 3 to 15, 17 to 65 have none.
enum : uint8_t {
  EFF_TYPE_EMITTER = 0,
  EFF_TYPE_FLARE = 1,
  EFF_TYPE_PATH_EMITTER = 2,
  EFF_TYPE_SEQUENCE = 16,
  EFF_TYPE_WATER = 66,
  EFF_TYPE_WATER2 = 67,
  EFF_TYPE_FILTER_SWITCH = 68,
  EFF_TYPE_WATER3 = 69,
  EFF_TYPES = 70,
};
// Placement flags.
enum : uint8_t { EFF_PLACE_FIXED = 0x1, EFF_PLACE_GIVEN = 0x2, EFF_PLACE_FOLLOW = 0x2, EFF_PLACE_OFFSET = 0x4,
                 EFF_PLACE_PATH_OFFSET = 0x8 };
enum : uint16_t { EFF_JOINT_DEFAULT = 0xFFFF };

struct EffSequence {
  uint16_t cursor;  // the next element; a definition holds up to 65,535
  uint8_t place;
  uint16_t joint;
  uint32_t seed;
  Mtx44 matrix;  // the rotation, with the world position as its translation
  Vec4 worldPos;
  Vec4 offset;
  Vec4 rotation;
};

struct EffEmitter {
  uint16_t lifetime;
  uint8_t interval, countdown, burst;
  uint32_t seed;
  uint8_t elementFlags, place, joint, jitter;
  int8_t change[4];  // size, speed, alpha, interval over the life
  Mtx44 matrix;
  Vec4 worldPos;
  Vec4 offset;
  Vec4 rotation;
  // The path emitter's.
  uint8_t curveBank, curveNumber, pathStart, pathRange, angleX, angleY, pathFlags;
  float pathScale[3];
};

struct EffFlare {
  Vec4 lightOffset;
  Vec4 direction;
  float coneHalf, falloff, coupling, range;
  uint16_t joint;
  uint8_t elementJoint;
  uint16_t flags;
  Vec4 screen;
  float occlusion;
  uint8_t pieceBank, pieceNumber;
};
enum : uint16_t { EFF_FLARE_DIRECTIONAL = 0x1, EFF_FLARE_OCCLUSION = 0x2 };

// A water surface (types 66, 67 and 69): its matrix pair (scale, rotation, position), sizes, colours
// and the values its element gives; type 69 keeps its start place, type 67 its height factor and mask.
struct EffWaterSurface {
  Mtx44 matrix;
  Mtx44 inverse;
  uint16_t sizeX, sizeZ;
  float scale;
  float params[2];
  uint8_t colour1[4];
  uint8_t colour2[4];
  uint8_t mode, textureSet, byte203, damping;
  uint16_t value204, value208;
  Vec4 position;   // type 69's start place
  Vec4 rotation;
  float startHeight;
  uint8_t bounded;
  uint8_t marker;  // type 69: the element byte kept with its marked flag
  float heightFactor;  // type 67
  uint32_t mask;       // type 67
};

struct EffInstance {
  EffSpawnHeader head;
  uint8_t state;
  uint8_t type;
  uint8_t subKind;
  uint8_t drawn;
  uint8_t started;
  const uint8_t* source;  // the definition of a sequence, the element of a child
  ModelObject* owner;
  uint32_t ownerSerial;
  uint16_t frameCount;
  EffOverride overrideBlock;
  const EffOverride* override;  // &overrideBlock, or null
  union {
    EffSequence seq;
    EffEmitter emit;
    EffFlare flare;
    EffWaterSurface water;
  };
};

// ---- Spawning ----

void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
              uint32_t effId, uint32_t group, const void* tag, const void* override);
void EffSpawnData(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, const uint8_t* definition,
                  uint32_t effId, uint32_t group, const void* tag, int bank, const void* override);
// One particle of element `index` of a definition without an instance; 1 when it was made.
int EffParticleFromElement(int bank, int number, int index, EffParticle** out, int flag);

void EffSpawnWaterSplash(const Vec4* position);
void EffSpawnShotSplash(const Vec4* position);
void EffSpawnWaterAlt1(const Vec4* position);
void EffSpawnWaterAlt2(const Vec4* position);
void EffSpawnRoomVariant(const Vec4* position);
void EffSpawnForUnit(ModelObject* unit);
void EffSpawnEventNumbered(int bank, int n);

// ---- Killing ----

void EffInstanceKill(EffInstance* instance);
void EffKill(uint32_t effId, uint32_t group, const void* tag);
// Particles, instances and effect objects whose effId has neither 0x1 nor 0x800.
void EffKillAll();
void EffKillEverything();
void EffKillEventCommandEffects();
void EffKillEventEffects();
void EffInstanceForEach(void (*visit)(EffInstance* instance, void* context), void* context);

// ---- Table and frame ----

// n records from the current memory area, zero-filled; 0 for n = 0 or a failed allocation.
int EffTableCreate(uint32_t n);
void EffTableReset();
void EffTableFree();
uint32_t EffTableCount();
EffInstance* EffTableAt(uint32_t index);
// The first free (or dying) record from the front or from the back, cleared and filled; the dummy
// record (and 0) when the table is full.
int EffInstanceAlloc(EffInstance** out, uint32_t effId, uint32_t group, uint32_t serial, const void* tag, int bank,
                     int fromFront);
void EffUpdateAll();
void EffDrawAll();
