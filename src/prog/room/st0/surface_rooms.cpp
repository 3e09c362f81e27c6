// Rooms 0x021 to 0x026: rooms that show render-texture surfaces on their set objects, each set up by a
// few rows of surfaces (r026 by its shown and hidden set objects and two effects); nothing runs per
// frame.
#include "prog/effect/area/eff_water.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/frame/room_surface.h"
#include "prog/room/st0/st0_rooms.h"
#include "prog/scenario/setobj/set_object.h"

namespace {

enum : uint8_t { kModeFirst = 1, kModeSecond = 2 };
enum : int { kSmallSurface = 32 };

// The work block of a surface room: its render-texture slots.
struct SurfaceWork {
  RenderTexSlot* slots[2];
};
SurfaceWork* g_work = nullptr;
RoomSurfaceRecord g_records[2];

bool Take() {
  if (RoomWorkTake(&g_work)) return true;
  RoomFault("no work block");
  return false;
}

RenderTexSlot* Surface(int n, int effect, std::initializer_list<int> objects, uint8_t mode = ROOM_SURFACE_MODE_KEEP,
                       int size = ROOM_SURFACE_SIZE) {
  return RoomSurfaceSetUp(&g_work->slots[n], &g_records[n], effect, objects, mode, size);
}

// The player's water effects in r023: six (bank, number) pairs, of which the player reads three.
const int32_t kR023Water[12] = {1, 33, 1, 34, 1, 35, 1, 10, 1, 11, 1, 12};

}  // namespace

void R021Init() {
  if (Take()) Surface(0, 0, {20});
}
void R022Init() {
  if (!Take()) return;
  Surface(0, 0, {2});
  Surface(1, 1, {3});
}
void R023Init() {
  if (!Take()) return;
  Surface(0, 0, {10, 12, 13, 14});
  Surface(1, 3, {15}, kModeFirst);
  PlSetWaterEffects(kR023Water);
}
void R024Init() {
  if (!Take()) return;
  Surface(0, 0, {12});
  Surface(1, 4, {14}, kModeFirst, kSmallSurface);
}
void R025Init() {
  if (!Take()) return;
  EffWaterQueryBlock(1);
  Surface(0, 0, {12, 16}, kModeSecond);
}
void R026Init() {
  if (!Take()) return;
  RoomSetObjsShow({48, 49, 43}, false);
  RoomSetObjsShow({46, 47}, true);
  RoomEffect(nullptr, ROOM_SURFACE_EFFECT_BANK, 3, 1, 0);
  RoomEffect(nullptr, ROOM_SURFACE_EFFECT_BANK, 4, 1, 0);
}

void R021Frame() {}
void R022Frame() {}
void R023Frame() {}
void R024Frame() {}
void R025Frame() {}
void R026Frame() {}
