// A render-texture surface on a room's models: a render-texture slot, the material-override record that
// names it (any texture swapped for the slot's picture), the bank-1 effect that draws into the slot
// and the models that wear it. Every entry takes a new slot (the room load frees them all).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "prog/world/target/render_tex.h"

class ModelObject;
class ModelData;

enum : int { ROOM_SURFACE_EFFECT_BANK = 1, ROOM_SURFACE_SIZE = 64 };
enum : uint8_t { ROOM_SURFACE_MODE_KEEP = 0 };

// The override record of one surface: one (texture index, slot id) pair, any texture; the slot id is
// filled when a slot is taken. Models keep a pointer to it, so it lives as long as the program.
struct RoomSurfaceRecord {
  uint8_t bytes[6] = {1, 0, 0, 0, RENDER_TEX_ANY_TEXTURE, 0};
};

// The slot taken (kept in *holder, its id in the record, marked active, asked for size x size) and
// effect (bank 1, `effect`) spawned with no owner and the slot's mask with bit 0 set as its id; with
// all eight slots taken nothing is spawned and the holder and record stay as they were. Traced
// "RenderTexSlotAlloc". The slot, or null.
RenderTexSlot* RoomSurfaceSlot(RenderTexSlot** holder, RoomSurfaceRecord* record, int effect,
                               int size = ROOM_SURFACE_SIZE);
// A model-data node wearing the surface: the record and alpha 255, and the mode byte unless
// ROOM_SURFACE_MODE_KEEP. Nothing for a null node.
void RoomSurfaceWear(ModelData* node, const RoomSurfaceRecord& record, uint8_t mode = ROOM_SURFACE_MODE_KEEP);
// The whole surface on set objects: RoomSurfaceSlot, then the first model data of each set object
// wears it whether or not a slot was free (a missing object or one without model data is skipped).
RenderTexSlot* RoomSurfaceSetUp(RenderTexSlot** holder, RoomSurfaceRecord* record, int effect,
                                std::initializer_list<int> setObjects, uint8_t mode = ROOM_SURFACE_MODE_KEEP,
                                int size = ROOM_SURFACE_SIZE);
