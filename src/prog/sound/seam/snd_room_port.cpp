/*
 * Answers the sound code's questions about the room by forwarding them to the scenario, runtime
 * and collision functions. Positions arrive as three floats and are widened to Vec4 on the way.
 * The slot falls back to these answers when nothing is installed or bound.
 */
#include "prog/sound/seam/snd_room_port.h"

#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/port_slot.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/collision/hit_system.h"

namespace {

// The attribute bits of the walls that stop a sound's line of sight.
constexpr uint32_t kEnemyWallAttributes = 0x404000u;

constinit PortSlot<SndRoomPort, SndRoomLeast> g_slot;

Vec4 ToVec(const float p[3]) {
  Vec4 v{};
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
  v.w = 1.0f;
  return v;
}

}  // namespace

// The leading :: is needed: without it the name finds this member, which would call itself
// forever.
uint8_t* SndRoomLeast::RoomFindState(uint16_t room) { return ::RoomFindState(room); }

const uint8_t* SndRoomLeast::RoomBlock(const char* tag, uint32_t* length) {
  // Cleared before the early return, so a caller reads 0 when no room data is loaded.
  if (length) *length = 0;
  if (!g_SystemWork || !g_SystemWork->roomData) return nullptr;
  return GetDataExt(g_SystemWork->roomData, tag, 0, length);
}

const FseEntry* SndRoomLeast::RoomFseFind(uint8_t kind, const float position[3], uint8_t mask) {
  const Vec4 v = ToVec(position);
  return ::RoomFseFind(kind, &v, mask);
}

bool SndRoomLeast::FseAreaContains(const FseEntry* area, const float position[3]) {
  Vec4 v = ToVec(position);
  // Raises only the local copy: y 100 is tested at 400. RoomFseFind passes its position unraised.
  v.y += 300.0f;
  return area && AreaShapeContains(area->shape, &v) != 0;
}

bool SndRoomLeast::EnemyWallsBlock(const float from[3], const float to[3]) {
  const Vec4 a = ToVec(from), b = ToVec(to);
  Vec4 point{}, normal{};
  // The hit point and normal are discarded; only whether something was hit matters.
  return HitCheckLine(&HitSysEat, &a, &b, &point, &normal, 0, kEnemyWallAttributes) != 0;
}

void SndRoomLeast::SndEmitterUpdate() { ::SndEmitterUpdate(); }

SndRoomPort& SndRoomPortGet() { return g_slot.Get(); }
SndRoomPort& SndRoomPortInstalled() { return g_slot.Installed(); }
void SndRoomPortInstall(SndRoomPort* owner) { g_slot.Install(owner); }
void SndRoomPortBind(SndRoomPort* port) { g_slot.Bind(port); }
