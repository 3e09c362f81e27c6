/*
 * Reads the pieces of a unit's package and binds its motions and key tables on first use.
 * UnitPackPlay asks UnitPackMotion and UnitPackKeys, which fetch the block through UnitPackNeed
 * and keep the outcome, good or bad, in the slot's state bits. UnitPackInit must run first, since
 * it sets the owner and the cache. Model data bypasses the cache: UnitPackBindBody and
 * UnitPackAddNode fetch their blocks at each call.
 */
#include "prog/player/base/unit_pack.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

UnitPackEntry* Entry(const UnitPack* pack, uint32_t slot) {
  return pack->entries && slot < pack->count ? &pack->entries[slot] : nullptr;
}

// One line for the slot, once while the cache remembers it.
void Report(UnitPack* pack, uint32_t slot, const char* fault) {
  // A slot without an entry has nowhere to keep the mark, so its fault is reported at each call.
  UnitPackEntry* e = Entry(pack, slot);
  if (e && (e->state & UNIT_PACK_REPORTED)) return;
  if (e) e->state |= UNIT_PACK_REPORTED;
  EmPackReport(pack->owner, EmPackSlotOffset(slot), fault);
}

}  // namespace

void UnitPackInit(UnitPack* pack, const EnemyBase* owner, uint32_t slots) {
  *pack = UnitPack{};
  pack->owner = owner;
  if (slots == 0) return;
  void* block = MemAllocClear(slots * sizeof(UnitPackEntry), "unit package", 0, 0, MEM_AREA_CURRENT, 16);
  // Without a cache UnitPackSlot still finds blocks, but motions and key tables read as null.
  if (!block) return;
  pack->entries = static_cast<UnitPackEntry*>(block);
  pack->count = slots;
}

EmBlock UnitPackSlot(const UnitPack* pack, uint32_t slot) {
  return pack && pack->owner ? EmPackSlot(pack->owner, slot) : EmBlock{};
}

EmBlock UnitPackNeed(UnitPack* pack, uint32_t slot) {
  const EmBlock b = UnitPackSlot(pack, slot);
  if (!b && pack) Report(pack, slot, "is absent: its piece is skipped");
  return b;
}

const MotionData* UnitPackMotion(UnitPack* pack, uint32_t slot) {
  UnitPackEntry* e = Entry(pack, slot);
  if (!e) return nullptr;
  if (!(e->state & UNIT_PACK_TRIED_MOTION)) {
    // Marked before the bind, so a slot that fails once is not tried again and stays null.
    e->state |= UNIT_PACK_TRIED_MOTION;
    const EmBlock b = UnitPackNeed(pack, slot);
    if (b && MotionDataBind(&e->motion, b.data, b.length, EmPackFileName(pack->owner)))
      e->state |= UNIT_PACK_MOTION;
    else if (b)
      Report(pack, slot, "is no motion: it stays unbound");
  }
  return (e->state & UNIT_PACK_MOTION) ? &e->motion : nullptr;
}

const MotFrameTable* UnitPackKeys(UnitPack* pack, uint32_t slot) {
  UnitPackEntry* e = Entry(pack, slot);
  if (!e) return nullptr;
  if (!(e->state & UNIT_PACK_TRIED_KEYS)) {
    e->state |= UNIT_PACK_TRIED_KEYS;
    const EmBlock b = UnitPackNeed(pack, slot);
    if (b && MotFrameTableBind(&e->keys, b.data, b.length, EmPackFileName(pack->owner)))
      e->state |= UNIT_PACK_KEYS;
    else if (b)
      Report(pack, slot, "is no key table: it stays unbound");
  }
  return (e->state & UNIT_PACK_KEYS) ? &e->keys : nullptr;
}

bool UnitPackPlay(UnitPack* pack, ModelObject* model, MotWork* work, uint32_t slot, uint32_t keySlot, uint32_t blend,
                  uint32_t flags, int start) {
  const MotionData* motion = UnitPackMotion(pack, slot);
  if (!motion || !model) return false;
  // A missing key table does not stop the motion, which then plays with null keys; a missing
  // motion does. Since 0 means none, slot 0 cannot serve as a key table here.
  const MotFrameTable* keys = keySlot ? UnitPackKeys(pack, keySlot) : nullptr;
  MotSet(model, work ? work : &model->motion, motion, keys, blend, flags, start);
  return true;
}

bool UnitPackBindBody(UnitPack* pack, ModelObject* model, uint32_t dataSlot, uint32_t textureSlot,
                      const char* drawingModel) {
  // Both slots are fetched before either is tested, so one call reports both when both are absent.
  const EmBlock data = UnitPackNeed(pack, dataSlot), textures = UnitPackNeed(pack, textureSlot);
  if (!data || !textures || !model) return false;
  if (!ModelSetData(model, data.data, data.length, textures.data, textures.length)) return false;
  if (drawingModel && *drawingModel) ModelPmdAttach(drawingModel, model, nullptr, MODEL_PMD_CLASS_STAGE);
  return true;
}

ModelData* UnitPackAddNode(UnitPack* pack, ModelObject* model, uint32_t dataSlot, uint32_t textureSlot,
                           const char* drawingModel) {
  const EmBlock data = UnitPackNeed(pack, dataSlot), textures = UnitPackNeed(pack, textureSlot);
  if (!data || !textures || !model) return nullptr;
  ModelData* node = ModelDataCreate(g_DataPool, data.data, data.length, textures.data, textures.length);
  if (!node) return nullptr;
  // Added to the model before the drawing model is attached to it.
  ModelAddData(model, node);
  if (drawingModel && *drawingModel) ModelPmdAttach(drawingModel, model, node, MODEL_PMD_CLASS_STAGE);
  return node;
}
