// UnitPack: the data package of a companion or ridden character (the partner, the allies, the vehicle,
// the boat) as its code reads it. Slots are read only through the runtime's DataPackSlot with the
// package's size (EmPackSlot), so a slot the package lacks is absent, never a read past it; a piece
// that needs an absent slot is skipped with one line naming the package and the slot (once per slot).
// Motions and key tables are bound on first use into a cache from the room's current memory area, so
// that a motion work may keep the descriptor it plays while the room lasts.
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/world/motion/motion_data.h"

class EnemyBase;
class ModelObject;
struct MotWork;

enum : uint8_t {
  UNIT_PACK_MOTION = 0x1,
  UNIT_PACK_KEYS = 0x2,
  UNIT_PACK_TRIED_MOTION = 0x4,
  UNIT_PACK_TRIED_KEYS = 0x8,
  UNIT_PACK_REPORTED = 0x10,
};

struct UnitPackEntry {
  MotionData motion{};
  MotFrameTable keys{};
  uint8_t state = 0;  // UNIT_PACK_*
};

struct UnitPack {
  const EnemyBase* owner = nullptr;  // whose package (its own data block and size)
  UnitPackEntry* entries = nullptr;  // from the current memory area; null: nothing is cached
  uint32_t count = 0;
};

// Binds the owner's package with a cache of `slots` entries (none when the area has no room).
void UnitPackInit(UnitPack* pack, const EnemyBase* owner, uint32_t slots);
// Slot n of the package; an empty block when absent. Need reports an absent slot (once).
EmBlock UnitPackSlot(const UnitPack* pack, uint32_t slot);
EmBlock UnitPackNeed(UnitPack* pack, uint32_t slot);
// The slot bound as a motion or a key table; null when absent or refused (reported once).
const MotionData* UnitPackMotion(UnitPack* pack, uint32_t slot);
const MotFrameTable* UnitPackKeys(UnitPack* pack, uint32_t slot);
// Plays the motion of a slot (with the key table of keySlot, 0 none) on the work (the model's own
// motion when work is null); false when the motion is absent, and nothing plays.
bool UnitPackPlay(UnitPack* pack, ModelObject* model, MotWork* work, uint32_t slot, uint32_t keySlot,
                  uint32_t blend, uint32_t flags, int start);
// The model data of a slot pair bound as the model's skeleton and first node, and a drawing model
// attached (null name: none); false when a slot is absent or the data refused.
bool UnitPackBindBody(UnitPack* pack, ModelObject* model, uint32_t dataSlot, uint32_t textureSlot,
                      const char* drawingModel);
// A further model-data node of a slot pair with its drawing model, appended to the model; null when a
// slot is absent or no node could be had.
class ModelData;
ModelData* UnitPackAddNode(UnitPack* pack, ModelObject* model, uint32_t dataSlot, uint32_t textureSlot,
                           const char* drawingModel);
