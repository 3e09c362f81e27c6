/*
 * Answers which lights apply to a model, a mask or the shadows by scanning the light manager's
 * pool in index order. For a model, each node goes through LightSelects, which combines state,
 * masks, render mode, groups and range, and the first four to pass are stored in the model. Those
 * pointers outlast the frame, so LightLiveNode checks them against the pool before use.
 */
#include "prog/effect/light/light_select.h"

#include <cmath>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/light/light_manager.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/draw/shadow.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"

namespace {

bool LiveAndOn(const LightNode* n) { return LightNodeIsLive(n) && (n->flags & LIGHT_NODE_ON); }

bool MaskPasses(const LightNode* n, const ModelObject* o) {
  if (o->unitClass == UNIT_CLASS_LIGHT_MANAGED) return n->lightMask == LIGHT_MASK_CLASS5;
  // Mask 255 shares a bit with any non-zero mask, so it has to be refused here before the bit
  // test.
  if (n->lightMask == LIGHT_MASK_CLASS5) return false;
  if (n->lightMask & o->lightMask) return true;
  // Without a shared bit a model can still be lit by a light attached to itself, but not if its
  // mask has either of these two bits.
  return !(o->lightMask & (LIGHT_MASK_MODEL_ROOM | LIGHT_MASK_OLD_SET)) && n->attached == o;
}

bool ModePasses(uint8_t type) {
  int m = RenderModeCurrent;
  if (m < 0 || m > LIGHT_RENDER_MODE_ROOM) m = 0;  // no mode set yet
  // Spot and inverse lights count only in mode 0; modes 1, 2 and 8 to 11 drop quadratic lights as
  // well.
  if (m != 0 && (type == ROOM_LIGHT_SPOT || type == ROOM_LIGHT_INVERSE)) return false;
  const bool flat = m == 1 || m == 2 || (m >= 8 && m <= 11);
  return !(flat && type == ROOM_LIGHT_QUADRATIC);
}

bool PartnerStateExcludes(const LightNode* n, const ModelObject* o) {
  if (!(n->options & LIGHT_OPTION_PARTNER_STATE) || o->id != LIGHT_PARTNER_ID || !g_EnemyPool.Holds(o)) return false;
  return (static_cast<const EnemyBase*>(o)->stateBits & 0x1u) != 0;
}

bool WithinReach(const Vec4& c, const Vec4& p, float reach) {
  const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
  // Comparing squares avoids a root; a light exactly at the reach fails.
  return dx * dx + dy * dy + dz * dz < reach * reach;
}

// The range test in the volume's own space (its centre the origin, its axes the model's).
bool InRange(const LightNode* n, const ModelObject* o) {
  Vec4 p;
  MtxApplyPoint(&o->volume.inverse, &n->position, &p);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  const float range = n->range;
  switch (o->lightShape & 3) {
    case LIGHT_SHAPE_BOX: {
      // With a half size of 100, scale 1 and range 50, the light passes up to 150 along that axis,
      // or 2150 in the widened room. A zero range still tests the box, unlike the other shapes,
      // where it means no limit.
      const float widen = range + (g_SystemWork->game.currentRoom == LIGHT_ROOM_MODE_14 ? kLightBoxRoomMargin : 0.0f);
      const Vec4& s = o->volume.size;
      return std::fabs(p.x) <= s.x * o->scale.x + widen && std::fabs(p.y) <= s.y * o->scale.y + widen &&
             std::fabs(p.z) <= s.z * o->scale.z + widen;
    }
    case LIGHT_SHAPE_CAPSULE: {
      if (range == 0.0f) return true;
      // The light passes when it is near either end point, at +h or -h on the volume's y axis.
      const float h = o->volume.size.y * o->scale.y, reach = range + o->volume.radius;
      return WithinReach(Vec4{0.0f, h, 0.0f, 1.0f}, p, reach) || WithinReach(Vec4{0.0f, -h, 0.0f, 1.0f}, p, reach);
    }
    default: return range == 0.0f || WithinReach(centre, p, range + o->volume.radius);
  }
}

LightPool& Pool() { return g_LightManager.pool; }

}  // namespace

bool LightSelects(const LightNode* n, uint32_t index, const ModelObject* o) {
  if (!LiveAndOn(n) || !MaskPasses(n, o) || !ModePasses(n->type)) return false;
  if (n->routine == LIGHT_ROUTINE_NONE || !LightGroupIsEnabled(n->group) || PartnerStateExcludes(n, o)) return false;
  // Node 5 needs bit 5 of the model's enable mask unless one of the two status flags is set. Nodes
  // from 32 up have no bit and skip the test, which also keeps the shift in range.
  if (index < LIGHT_ENABLE_BITS && !((o->lightEnableMask >> index) & 1u) && !StatFlagTest(LIGHT_STAT_ALL_NODES) &&
      !StatFlagTest(LIGHT_STAT_SPECIAL))
    return false;
  // A black light would add nothing yet take one of the model's four places.
  if (n->colour[0] == 0 && n->colour[1] == 0 && n->colour[2] == 0) return false;
  if (!InRange(n, o)) return false;
  // During a world pause, attached lights count only if their object keeps running; unattached
  // ones are unaffected.
  if (StatFlagTest(LIGHT_STAT_WORLD_PAUSE) && n->attached && !(n->attached->flags & UNIT_PAUSE_RUNNER)) return false;
  return true;
}

void LightSelectForModel(void* model) {
  auto* o = static_cast<ModelObject*>(model);
  if (!o) return;
  // Cleared before the pool is checked, so a model never keeps old choices when there is no pool.
  for (const RoomLight*& l : o->lights) l = nullptr;
  LightPool& pool = Pool();
  if (!LightPoolReady(pool)) return;
  uint32_t found = 0;
  // The lowest pool index wins, not the nearest or brightest light.
  for (uint32_t i = 0; i < pool.limit && found < LIGHT_SELECT_MAX; ++i)
    if (LightSelects(&pool.nodes[i], i, o)) o->lights[found++] = &pool.nodes[i];
}

const RoomLight* LightLiveNode(const RoomLight* light) {
  // Only the address is compared here, so a stale or null pointer is rejected before anything is
  // read through it.
  if (!LightPoolHolds(Pool(), light)) return nullptr;
  return LiveAndOn(static_cast<const LightNode*>(light)) ? light : nullptr;
}

void LightCollect(LightCollectList* list, uint32_t mask) {
  list->count = 0;
  LightPool& pool = Pool();
  if (!LightPoolReady(pool)) return;
  for (uint32_t i = 0; i < pool.limit && list->count < LIGHT_COLLECT_MAX; ++i) {
    const LightNode* n = &pool.nodes[i];
    if (LiveAndOn(n) && (n->lightMask & mask)) list->lights[list->count++] = n;
  }
}

int LightVectorToWorld(const RoomLight* light, const Vec4* vector, Vec4* out) {
  if (!out) return 0;
  // A light from outside the pool is not a LightNode and has no attachment to read, so its vector
  // is copied.
  if (LightPoolHolds(Pool(), light))
    LightAttachDirection(static_cast<const LightNode*>(light), vector, out);
  else
    *out = *vector;
  return 1;
}

const ShadowLight* LightShadowList(uint32_t* count) {
  // The storage is reused, so the returned pointer holds only until the next call.
  static std::vector<ShadowLight> list;
  list.clear();
  LightPool& pool = Pool();
  for (uint32_t i = 0; i < pool.limit; ++i) {
    const LightNode* n = LightPoolAt(pool, i);
    if (!n || !LightNodeIsLive(n)) continue;
    ShadowLight s{};
    // Nodes that are off are listed too, so the reader must test this: 1 is live but off, 3 is
    // live and on.
    s.onFlags = static_cast<uint8_t>(n->flags & (LIGHT_NODE_LIVE | LIGHT_NODE_ON));
    s.lightClass = n->routine;
    s.groupMask = n->lightMask;
    s.intensity = n->intensityByte;
    s.priority = n->priority;
    s.shadowMode = n->params[LIGHT_SHADOW_MODE];
    s.height = static_cast<int8_t>(n->params[LIGHT_SHADOW_HEIGHT]);
    s.cone = n->params[LIGHT_SHADOW_CONE];
    s.kind = n->params[LIGHT_SHADOW_KIND];
    s.angleX = static_cast<int16_t>(DwrLoadLE16(n->params + LIGHT_SHADOW_ANGLE_X));
    s.angleY = static_cast<int16_t>(DwrLoadLE16(n->params + LIGHT_SHADOW_ANGLE_Y));
    s.radius = n->range;
    s.position = n->position;
    list.push_back(s);
  }
  *count = static_cast<uint32_t>(list.size());
  return list.empty() ? nullptr : list.data();
}
