/*
 * Binds a room's block of floor areas and answers lookups over its entries in place. g_fse points
 * into the caller's block, so the block must outlive the binding, and RoomFseEnable writes into
 * it. The current group and the group defaults live beside those pointers and work without a
 * block, but RoomFseInit resets them too, so they have to be set after it.
 */
#include "prog/runtime/draw/floor_sound.h"

#include <cstring>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"

namespace {

struct FloorAreaState {
  uint8_t* block;
  FseEntry* entries;
  uint32_t count;
  uint8_t group;  // 0 to 64
  uint8_t defaultSound[FSE_GROUPS + 1];
  uint8_t defaultMaterial[FSE_GROUPS + 1];
};
FloorAreaState g_fse{};

// 0 to 63 map to themselves and 255 to 64, the extra last element of the default arrays; anything
// else gives -1.
int GroupIndex(uint32_t group) {
  if (group < FSE_GROUPS) return static_cast<int>(group);
  if (group == FSE_GROUP_ANY) return FSE_GROUPS;
  return -1;
}

}  // namespace

int RoomFseInit(uint8_t* block, uint32_t length) {
  // Cleared before any check, so a refused block leaves no pointer to the previous room's data.
  g_fse = FloorAreaState{};
  if (!block) return ROOM_BLOCK_NONE;
  if (length < FSE_HEADER_SIZE)
    return RoomBlockRefuse("FSE", "%u bytes, shorter than its %u-byte header", length, FSE_HEADER_SIZE);
  // Four bytes are compared, so the zero after the three letters is part of the tag.
  if (std::memcmp(block, "FSE", 4) != 0) return RoomBlockRefuse("FSE", "the tag is not \"FSE\"");
  const uint16_t version = DwrLoadLE16(block + 4);
  if (version != FSE_VERSION)
    return RoomBlockRefuse("FSE", "version 0x%x, this reader takes 0x%x", version, FSE_VERSION);
  const uint16_t count = DwrLoadLE16(block + 6);
  // Ten entries need 16 + 10 x 132 = 1336 bytes.
  if (!RoomBlockFits(length, FSE_HEADER_SIZE, count, FSE_ENTRY_SIZE))
    return RoomBlockRefuse("FSE", "%u entries of %u bytes from offset %u do not fit in its %u bytes", count,
                           FSE_ENTRY_SIZE, FSE_HEADER_SIZE, length);
  g_fse.block = block;
  g_fse.entries = reinterpret_cast<FseEntry*>(block + FSE_HEADER_SIZE);
  g_fse.count = count;
  return ROOM_BLOCK_TAKEN;
}

const FseEntry* RoomFseFind(uint8_t kind, const Vec4* position, uint8_t mask) {
  const SystemWork& sw = *g_SystemWork;
  if (sw.gameState[0] != 3 || (sw.game.status1 & STATUS1_NO_FLOOR_SOUND) || !g_fse.block) return nullptr;
  const Vec4 p{position->x, position->y + 300.0f, position->z, 1.0f};
  for (uint32_t i = 0; i < g_fse.count; ++i) {
    const FseEntry& e = g_fse.entries[i];
    if (!(e.flags & 1) || e.group != g_fse.group || e.kind != kind) continue;
    if (kind == FSE_FLOOR && !(e.usage & mask)) continue;
    // Where areas overlap, the earlier entry in the block wins.
    if (RoomAreaContains(e.shape, &p)) return &e;
  }
  return nullptr;
}

// Searches every entry whatever its group or enabled bit, which lets RoomFseEnable reach disabled
// ones. With duplicate ids the first is answered.
FseEntry* RoomFseGet(uint8_t id) {
  for (uint32_t i = 0; i < g_fse.count; ++i)
    if (g_fse.entries[i].id == id) return &g_fse.entries[i];
  return nullptr;
}

bool RoomFseEnable(uint8_t id, int on) {
  FseEntry* e = RoomFseGet(id);
  if (!e) return false;
  if (on)
    e->flags |= 1;
  else
    e->flags &= ~1;
  return true;
}

bool RoomFseGroupSet(uint32_t group) {
  const int i = GroupIndex(group);
  if (i < 0) return false;
  g_fse.group = static_cast<uint8_t>(i);
  return true;
}

// Turns the stored index 64 back into 255, so callers get the value they set.
uint32_t RoomFseGroupGet() { return g_fse.group == FSE_GROUPS ? uint32_t{FSE_GROUP_ANY} : g_fse.group; }

bool RoomFseGroupDefaults(uint32_t group, uint8_t soundType, uint8_t material) {
  const int i = GroupIndex(group);
  if (i < 0) return false;
  g_fse.defaultSound[i] = soundType;
  g_fse.defaultMaterial[i] = material;
  return true;
}

// The index stays within the array because group is only ever 0 to 64.
uint8_t RoomFseDefaultSoundType() { return g_fse.defaultSound[g_fse.group]; }

uint8_t RoomFseDefaultMaterial() { return g_fse.defaultMaterial[g_fse.group]; }
