/*
 * Keeps pointers to two room data blocks, the marker points and the jump block, and answers from
 * them only while the room they came with is loaded. EmiBlockTake checks the count against the
 * length once, so the point calls need only compare their index with the kept count. The bytes are
 * not copied here: the setters write into the room's own block, and later reads see the change.
 */
#include "prog/enemy/family/path/emi_block.h"


#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"

namespace {

struct Kept {
  const uint8_t* block = nullptr;
  uint32_t length = 0;
  uint32_t count = 0;
  uint8_t* writable = nullptr;  // the EMI block as the room load handed it over (its state bytes)
};
Kept g_emi;
Kept g_jump;
const void* g_jumpRoomData = nullptr;

// The kept block while the room still shows it.
const Kept* Current() {
  // The kept pointer is compared with the room's table before it is read through, so a block left
  // from an earlier room counts as none.
  if (!g_emi.block || g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] != g_emi.block) return nullptr;
  return &g_emi;
}

}  // namespace

void* EmiBlockTake(void* block, uint32_t length) {
  // The old block is forgotten before the checks, so a null or refused block leaves no points.
  g_emi = Kept{};
  if (!block) return nullptr;
  if (length < EMI_HEADER_SIZE) {
    RoomBlockRefuse("EMI", "%u bytes, shorter than its %u-byte header", length, EMI_HEADER_SIZE);
    return nullptr;
  }
  auto* b = static_cast<uint8_t*>(block);
  const uint32_t count = DwrLoadLE32(b);
  if (!RoomBlockFits(length, EMI_HEADER_SIZE, count, EMI_POINT_SIZE)) {
    RoomBlockRefuse("EMI", "%u points of %u bytes from offset %u do not fit in its %u bytes", count, EMI_POINT_SIZE,
                    EMI_HEADER_SIZE, length);
    return nullptr;
  }
  g_emi = Kept{b, length, count, static_cast<uint8_t*>(block)};
  return block;
}

uint32_t EmiPointCount() {
  const Kept* k = Current();
  return k ? k->count : 0;
}

bool EmiPointGet(uint32_t n, EmiPoint* out) {
  const Kept* k = Current();
  if (!k || n >= k->count) return false;
  // Point 2 starts at 16 + 2 * 64 = 144.
  const uint8_t* p = k->block + EMI_HEADER_SIZE + static_cast<size_t>(n) * EMI_POINT_SIZE;
  out->position = Vec4{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), RoomBlockLoadF32(p + 12)};
  out->yaw = RoomBlockLoadF32(p + 16);
  out->kind = p[20], out->subKind = p[21], out->paramA = p[22], out->paramB = p[23];
  return true;
}

bool EmiPointSetState(uint32_t n, uint8_t state) {
  const Kept* k = Current();
  if (!k || n >= k->count) return false;
  // Byte 22 of a point is what EmiPointGet returns as paramA; byte 20, below, is its kind.
  k->writable[EMI_HEADER_SIZE + static_cast<size_t>(n) * EMI_POINT_SIZE + 22] = state;
  return true;
}

bool EmiPointSetKind(uint32_t n, uint8_t kind) {
  const Kept* k = Current();
  if (!k || n >= k->count) return false;
  k->writable[EMI_HEADER_SIZE + static_cast<size_t>(n) * EMI_POINT_SIZE + 20] = kind;
  return true;
}

int EmJumpBlockSet(const void* block, uint32_t length) {
  g_jump = Kept{};
  g_jumpRoomData = nullptr;
  if (!block) return ROOM_BLOCK_NONE;
  if (length == 0) return RoomBlockRefuse("jump", "0 bytes: the block is empty");
  g_jump = Kept{static_cast<const uint8_t*>(block), length, 0};
  // The room data pointer of this moment stands for the room; once the work holds another,
  // EmJumpBlockStored answers false.
  g_jumpRoomData = g_SystemWork->roomData;
  return ROOM_BLOCK_TAKEN;
}

bool EmJumpBlockStored() { return g_jump.block && g_jumpRoomData == g_SystemWork->roomData; }
