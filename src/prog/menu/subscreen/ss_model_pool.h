// The screen-model pool: the one global pool of the sub-screens' 3D models, apart from the room's
// object pools, so that a screen creates, finds and drops its models without touching the world.
// A ScreenModel is a ModelObject with the key of the screen that made it (its owner), its number among
// that owner's live models in creation order, and a one-time set-up byte.
#pragma once

#include <cstdint>

#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_pool.h"

enum : uint32_t { SCREEN_MODEL_FLAGS = 0x1023 };
enum : uint8_t { SCREEN_MODEL_KIND = 1 };

class ScreenModel : public ModelObject {
 public:
  ScreenModel(uint8_t owner, uint8_t index);
  // The one-time set-up: the first call clears the screen models' shared word and marks it done.
  virtual void Prepare();

  uint8_t owner = 0;
  uint8_t index = 0;
  uint8_t prepared = 0;
};

class ScreenModelPool : public UnitPool {
 public:
  ScreenModelPool() : UnitPool(sizeof(ScreenModel), POOL_DELETE_AT_ONCE) {}
  int Construct(void* slot, uintptr_t argument) override;
  uint8_t deferByte = 0;
  uint32_t furtherWord = 0;
};
extern ScreenModelPool g_ScreenModelPool;
// The word the screen models share (cleared by the first set-up).
extern uint32_t g_ScreenModelShared;

// Constructs a screen model in a slot of the pool, its index the number of the owner's live models.
int ScreenModelCreate(void* storage, uint8_t owner);
ScreenModel* ScreenModelFind(uint8_t owner, uint8_t index);
// The screen model in slot n; null for a free slot or past the capacity.
ScreenModel* ScreenModelAt(uint32_t n);
// Units marked 0x400 are destroyed, units marked 0x200 get 0x400 (destroyed by the next pass).
int ScreenModelReleasePass();
// For every live unit with 0x20: the release pass, then its set-up. The capacity.
uint32_t ScreenModelPrepareAll();
void ScreenModelRelease(ScreenModel* unit);
