/*
 * Eases a character's shading factor towards that of the room area it stands in. SarAreaSet checks
 * and keeps the room's block, then SarAreaUpdate runs SarAreaApply on the pool's characters.
 */
#include "prog/runtime/draw/area_shading.h"

#include <cmath>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/seam/rt_enemy_port.h"

namespace {

// Points into the caller's block without copying it, so the block must outlive its use here;
// SarAreaClear lets go of it.
const uint8_t* g_sarBlock = nullptr;
uint32_t g_sarCount = 0;

const SarEntry* SarEntryAt(uint32_t i) {
  return reinterpret_cast<const SarEntry*>(g_sarBlock + SAR_HEADER_SIZE + SAR_ENTRY_SIZE * i);
}

uint8_t IndexFor(const SarEntry& e, uint8_t kind) {
  switch (kind) {
    case SHADING_KIND_PLAYER: return e.playerIndex;
    case SHADING_KIND_PARTNER: return e.partnerIndex;
    default: return e.otherIndex;
  }
}

// Makes the target take part and mirrors the active bit; its other flags stay.
void ShadingCopy(ModelShading* to, const ModelShading& from) {
  if (!to) return;
  to->flags = (to->flags & ~SHADING_ACTIVE) | SHADING_TAKES_PART | (from.flags & SHADING_ACTIVE);
  to->factor = from.factor;
  to->index = from.index;
}

}  // namespace

void SarAreaClear() {
  g_sarBlock = nullptr;
  g_sarCount = 0;
}

int SarAreaSet(const uint8_t* block, uint32_t length) {
  SarAreaClear();
  if (!block) return ROOM_BLOCK_NONE;
  if (length < SAR_HEADER_SIZE)
    return RoomBlockRefuse("SAR", "%u bytes, shorter than its %u-byte header", length, SAR_HEADER_SIZE);
  const uint32_t count = DwrLoadLE32(block);
  // SarEntryAt does no range check and relies on this one.
  if (!RoomBlockFits(length, SAR_HEADER_SIZE, count, SAR_ENTRY_SIZE))
    return RoomBlockRefuse("SAR", "%u entries of %u bytes from offset %u do not fit in its %u bytes", count,
                           SAR_ENTRY_SIZE, SAR_HEADER_SIZE, length);
  g_sarBlock = block;
  g_sarCount = count;
  return ROOM_BLOCK_TAKEN;
}

const uint8_t* SarAreaGet() { return g_sarBlock; }

void SarAreaApply(uint8_t kind, const ShadingUnit* unit) {
  ModelShading& s = *unit->shading;
  const Vec4 point{unit->position.x, unit->position.y + 100.0f, unit->position.z, 1.0f};
  // An inactive character starts from unshaded, not from a leftover factor.
  if (!(s.flags & SHADING_ACTIVE)) s.factor = 1.0f;
  const SarEntry* hit = nullptr;
  uint8_t index = 0;
  // The first matching entry wins, so the order in the block matters.
  for (uint32_t i = 0; i < g_sarCount && !hit; ++i) {
    const SarEntry* e = SarEntryAt(i);
    const uint8_t n = IndexFor(*e, kind);
    if (n == SAR_NO_INDEX) continue;
    if (RoomAreaContains(e->shape, &point)) hit = e, index = n;
  }
  if (hit) {
    // Covers 0.3 of the remaining gap per call: with target 50, 1.0 goes to 0.85, then 0.745.
    s.factor += kShadingSpeed * (hit->target * 0.01f - s.factor);
    s.index = index;
    s.flags |= SHADING_ACTIVE;
  } else {
    s.factor += kShadingSpeed * (1.0f - s.factor);
    // The easing only nears 1.0, so a gap under 0.05 ends it; from 0.5 that takes seven calls.
    if (std::fabs(1.0f - s.factor) < 0.05f) s.flags &= ~SHADING_ACTIVE;
  }
  if (kind == SHADING_KIND_PLAYER && unit->attached) {
    ShadingCopy(unit->attached, s);
    ShadingCopy(unit->attachedSub, s);
  }
}

void SarAreaUpdate() {
  if (!g_sarBlock || g_sarCount == 0) return;
  RtEnemyPortGet().EnemyPoolShadingVisit(
      [](const ShadingUnit& u, void*) {
        if ((u.unitFlags & SHADING_UNIT_LIVE) && !(u.unitFlags & SHADING_UNIT_DELETED) && u.shading && (u.shading->flags & SHADING_TAKES_PART))
          SarAreaApply(u.kind, &u);
      },
      nullptr);
}
