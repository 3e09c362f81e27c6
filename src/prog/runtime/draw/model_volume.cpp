#include "prog/runtime/draw/model_volume.h"

#include <cmath>
#include <cstring>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/services/svc_enemy.h"

void MtxEulerXYZ(Mtx44* out, const Vec4* angles) {
  Mtx44 rx, ry, rz, m;
  MtxMakeRotAxis(&rx, 'x', angles->x);
  MtxMakeRotAxis(&ry, 'y', angles->y);
  MtxMakeRotAxis(&rz, 'z', angles->z);
  MtxMul(&ry, &rx, &m);  // rx, then ry
  MtxMul(&rz, &m, out);  // then rz
}

// ---- Model volumes ------------------------------------------------------------------------------

void ModelVolumeClear(ModelVolume* v) {
  const Mtx44 inverse = v->inverse;
  std::memset(static_cast<void*>(v), 0, sizeof *v);
  v->inverse = inverse;
}

int ModelVolumeSet(ModelVolume* v, uint8_t type, uint8_t part, const Vec4* centre, const Vec4* size, uint8_t flags) {
  v->type = type;
  v->part = part;
  v->centre = *centre;
  v->size = *size;
  v->flags = flags;
  v->index = -1;
  for (void*& s : v->slots) s = nullptr;
  switch (type & 3) {
    case 0: v->radius = size->x + size->y; break;
    case 2: v->radius = std::sqrt(size->x * size->x + size->y * size->y + size->z * size->z); break;
    default: v->radius = size->x; break;
  }
  return 1;
}

void ModelVolumeUpdate(ModelVolume* v, const ModelFrame* model, const ModelFrame* const* parts, uint32_t partCount) {
  Vec4 c{v->centre.x * model->scale.x, v->centre.y * model->scale.y, v->centre.z * model->scale.z, 1.0f};
  Mtx44 r;
  MtxEulerXYZ(&r, &model->rotation);
  MtxApplyVector(&r, &c, &c);
  const Vec4* at = &model->position;
  if (v->part != 0) {
    const uint32_t n = v->part - 1u;
    if (n >= partCount || !parts[n]) return;
    at = &parts[n]->position;
  }
  r.at(3, 0) = c.x + at->x;
  r.at(3, 1) = c.y + at->y;
  r.at(3, 2) = c.z + at->z;
  r.at(3, 3) = 1.0f;
  MtxInverseRigid(&r, &v->inverse);
}

const ModelFrame* ModelVolumeCentreWorld(const ModelVolume* v, const ModelFrame* model,
                                         const ModelFrame* const* parts, uint32_t partCount, Vec4* out) {
  const ModelFrame* f = model;
  if (v->part != 0 && v->part - 1u < partCount && parts[v->part - 1u]) f = parts[v->part - 1u];
  Vec4 c;
  MtxApplyVector(&f->matrix, &v->centre, &c);
  *out = Vec4{c.x + f->position.x, c.y + f->position.y, c.z + f->position.z, 1.0f};
  return f;
}

int ModelVolumeCount(const ModelVolume* v) {
  int n = 0;
  for (void* s : v->slots) n += s != nullptr;
  return n;
}

// ---- Area shading ------------------------------------------------------------------------------

namespace {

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
  if (!(s.flags & SHADING_ACTIVE)) s.factor = 1.0f;
  const SarEntry* hit = nullptr;
  uint8_t index = 0;
  for (uint32_t i = 0; i < g_sarCount && !hit; ++i) {
    const SarEntry* e = SarEntryAt(i);
    const uint8_t n = IndexFor(*e, kind);
    if (n == SAR_NO_INDEX) continue;
    if (RoomAreaContains(e->shape, &point)) hit = e, index = n;
  }
  if (hit) {
    s.factor += kShadingSpeed * (hit->target * 0.01f - s.factor);
    s.index = index;
    s.flags |= SHADING_ACTIVE;
  } else {
    s.factor += kShadingSpeed * (1.0f - s.factor);
    if (std::fabs(1.0f - s.factor) < 0.05f) s.flags &= ~SHADING_ACTIVE;
  }
  if (kind == SHADING_KIND_PLAYER && unit->attached) {
    ShadingCopy(unit->attached, s);
    ShadingCopy(unit->attachedSub, s);
  }
}

void SarAreaUpdate() {
  if (!g_sarBlock || g_sarCount == 0) return;
  EnemyPoolShadingVisit(
      [](const ShadingUnit& u, void*) {
        if ((u.unitFlags & 0x1) && !(u.unitFlags & 0x200) && u.shading && (u.shading->flags & SHADING_TAKES_PART))
          SarAreaApply(u.kind, &u);
      },
      nullptr);
}

// ---- Byte sequences ----------------------------------------------------------------------------

int ByteSequenceInit(ByteSequence* s, const uint8_t* data, uint32_t length, uint32_t flags) {
  s->start = data;
  s->cursor = data;
  s->end = data + length;
  s->flags = flags;
  return 1;
}

int ByteSequenceNext(ByteSequence* s) {
  constexpr uint8_t kEnd = 0xFF;
  auto at = [s](const uint8_t* p) { return p < s->end ? *p : kEnd; };
  int v = at(s->cursor);
  if (v > static_cast<int>(BYTESEQ_END_ABOVE)) {
    if (s->flags & BYTESEQ_STOP_AT_END) return v;
    s->cursor = s->start;
    v = at(s->cursor);
  }
  if (s->cursor < s->end) ++s->cursor;
  return (s->flags & BYTESEQ_INVERT) ? static_cast<int>(BYTESEQ_END_ABOVE) - v : v;
}

// ---- Flag helpers ------------------------------------------------------------------------------

void OptionFlagSet(uint32_t n) {
  FlagWordsSet(reinterpret_cast<uint32_t*>(g_OptionWork), sizeof(OptionWork) / 4, n);
}

uint32_t BitTest(const uint32_t* words, uint32_t n) { return words[n / 32] & FlagMask(n); }

uint32_t ByteStringLength(const uint8_t* bytes, uint32_t limit) {
  for (uint32_t i = 0; i < limit; ++i)
    if (bytes[i] == 0xFF) return i + 1;
  return limit;
}
