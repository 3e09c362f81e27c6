/*
 * Keeps the sub-screens' 3D models in one global pool and finds them by owner and number. Creation
 * counts the owner's live models to number the new one and hands both values to the pool as one
 * packed argument, which Construct takes apart. Models leave the pool either at once or through
 * marks that the release pass works off, and the prepare pass runs that release pass before each
 * set-up.
 */
#include "prog/menu/subscreen/ss_model_pool.h"

#include <new>

ScreenModelPool g_ScreenModelPool;
uint32_t g_ScreenModelShared = 0;

ScreenModel::ScreenModel(uint8_t ownerKey, uint8_t number) : owner(ownerKey), index(number) {
  flags |= SCREEN_MODEL_FLAGS;
  modelKind = SCREEN_MODEL_KIND;
}

void ScreenModel::Prepare() {
  if (prepared) return;
  g_ScreenModelShared = 0;
  prepared = 1;
}

namespace {

uint8_t LiveOfOwner(uint8_t owner) {
  // Counted before the new model stands in the pool, so the number starts at 0: with two live
  // models of the owner the next one gets index 2.
  uint32_t n = 0;
  for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) {
    const ScreenModel* unit = ScreenModelAt(i);
    if (unit && UnitIsLive(unit) && unit->owner == owner) ++n;
  }
  return static_cast<uint8_t>(n);
}

}  // namespace

int ScreenModelPool::Construct(void* slot, uintptr_t argument) {
  // The low byte is the owner and the bits above it the index: 0x203 gives owner 3, index 2.
  const uint8_t owner = static_cast<uint8_t>(argument & 0xFF);
  const uint8_t index = static_cast<uint8_t>(argument >> 8);
  new (slot) ScreenModel(owner, index);
  return 1;
}

int ScreenModelCreate(void* storage, uint8_t owner) {
  uint32_t slot = 0;
  if (!g_ScreenModelPool.Holds(storage, &slot)) return 0;
  const uint8_t index = LiveOfOwner(owner);
  g_ScreenModelPool.CreateAt(owner | (uintptr_t{index} << 8), slot);
  return 1;
}

ScreenModel* ScreenModelFind(uint8_t owner, uint8_t index) {
  for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) {
    ScreenModel* unit = ScreenModelAt(i);
    if (unit && UnitIsLive(unit) && unit->owner == owner && unit->index == index) return unit;
  }
  return nullptr;
}

ScreenModel* ScreenModelAt(uint32_t n) {
  BaseObject* unit = g_ScreenModelPool.UnitAt(n);
  return unit && !UnitSlotIsFree(unit) ? static_cast<ScreenModel*>(unit) : nullptr;
}

int ScreenModelReleasePass() {
  for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) {
    BaseObject* unit = g_ScreenModelPool.UnitAt(i);
    if (!(unit->flags & UNIT_IN_USE_MASK)) continue;
    if (unit->flags & UNIT_DELETING) {
      // Taken off the live list (it may still stand there when marked from outside), then destroyed.
      unit->flags = UNIT_LIVE;
      g_ScreenModelPool.Release(unit);
      unit->flags = 0;
    } else if (unit->flags & UNIT_DELETE_REQUESTED) {
      unit->flags |= UNIT_DELETING;
    }
  }
  return 1;
}

uint32_t ScreenModelPrepareAll() {
  for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) {
    ScreenModel* unit = ScreenModelAt(i);
    if (!unit || !UnitIsLive(unit) || !(unit->flags & UNIT_ACTIVE)) continue;
    ScreenModelReleasePass();
    unit->Prepare();
  }
  return g_ScreenModelPool.Capacity();
}

// Destroys the model without waiting for a release pass; a null pointer, a unit outside this pool
// or one no longer live is left alone.
void ScreenModelRelease(ScreenModel* unit) {
  if (!unit || !g_ScreenModelPool.Holds(unit) || !UnitIsLive(unit)) return;
  g_ScreenModelPool.Release(unit);
  unit->flags = 0;
}
