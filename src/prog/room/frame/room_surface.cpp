/*
 * Takes a render-texture slot, spawns the effect that draws into it and puts the picture on models
 * through an override record. RoomSurfaceSetUp joins the two steps in their needed order:
 * RoomSurfaceSlot writes the slot's id into the record, then RoomSurfaceWear gives that record to
 * each model.
 */
#include "prog/room/frame/room_surface.h"

#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/target/render_tex.h"

namespace {
// Offset of the slot id among the record's six bytes: the last one, right after the texture index
// at byte 4.
constexpr int kRecordSlotId = 5;
constexpr uint16_t kOpaque = 255;
constexpr uint32_t kSurfaceEffectBit = 1;
}  // namespace

RenderTexSlot* RoomSurfaceSlot(RenderTexSlot** holder, RoomSurfaceRecord* record, int effect, int size) {
  RenderTexSlot* slot = nullptr;
  if (!ROOM_CALL(RenderTexSlotAlloc, &slot)) return nullptr;
  *holder = slot;
  record->bytes[kRecordSlotId] = slot->id;
  slot->active = 1;
  RenderTexSetSize(size, size);
  RoomEffect(nullptr, ROOM_SURFACE_EFFECT_BANK, effect, slot->mask | kSurfaceEffectBit, 0);
  return slot;
}

void RoomSurfaceWear(ModelData* node, const RoomSurfaceRecord& record, uint8_t mode) {
  if (!node) return;
  ModelDataSetMatOverride(node, record.bytes, sizeof record.bytes);
  ModelDataSetAlpha(node, kOpaque);
  if (mode != ROOM_SURFACE_MODE_KEEP) ModelDataSetMode(node, mode);
}

RenderTexSlot* RoomSurfaceSetUp(RenderTexSlot** holder, RoomSurfaceRecord* record, int effect,
                                std::initializer_list<int> setObjects, uint8_t mode, int size) {
  RenderTexSlot* slot = RoomSurfaceSlot(holder, record, effect, size);
  for (int n : setObjects)
    if (ModelObject* o = SetObjGet(n)) RoomSurfaceWear(o->dataList, *record, mode);
  return slot;
}
