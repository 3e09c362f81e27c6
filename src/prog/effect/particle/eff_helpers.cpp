/*
 * Turns simple game events into effects by two routes. The trail, ray, tracer and point routines
 * take one particle from an element and overwrite its start values in place; whatever they don't
 * set stays as the element left it. Footsteps and cloaking spawn whole effects instead, and the
 * player's water test only picks his draw class. Cloaking alone keeps state between calls: a
 * status flag and a shared block of look bytes, filled by the first successful attach and reused
 * by later ones.
 */
#include "prog/effect/particle/eff_helpers.h"

#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/body/pl_body.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

constexpr float kRaySpeed = 3000.0f;
constexpr float kTrailPlainAlpha = 0.8f;
constexpr float kFootWaterDepth = 90.0f;
constexpr int kFootJoint = 3;
enum : uint8_t { DRAW_PASS_UNDER_WATER = 0, DRAW_PASS_ABOVE_WATER = 7 };

// The footstep effects of surfaces 1 to 3 by step kind.
constexpr int kFootEffects[2][3] = {{4, 22, 4}, {5, 23, 5}};

// EffCloakAttach fills bytes 0, 4 and 5 once it has a slot; the others stay 0. The same six bytes
// go to each model it cloaks.
uint8_t g_cloakLook[6] = {};

}  // namespace

// Both points must be valid. The far end is kept only by a beam particle: for another class the
// cast gives null, and the particle is simply placed at `start`.
int EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor) {
  EffParticle* p = nullptr;
  if (!EffParticleFromElement(EFF_TRAIL_BANK, EFF_TRAIL_NUMBER, 0, &p, 0)) return 0;
  p->pos = *start;
  p->pos.w = 1.0f;
  if (auto* trail = dynamic_cast<EffPtBeam*>(p)) {
    trail->beamStart = *end;
    trail->maxLength *= lengthFactor;
  }
  // Alpha is scaled, not set, so the element's own value still counts: 200 becomes 160.
  if (StatFlagTest(STAT_FLAG_EFF_TRAIL_PLAIN)) {
    p->blend = PT_BLEND_NORMAL;
    p->color[3] *= kTrailPlainAlpha;
  }
  return 1;
}

int EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor, int plain) {
  EffParticle* p = nullptr;
  if (!point || !EffParticleFromElement(bank, number, element, &p, 1)) return 0;
  p->pos = Vec4{point->x, point->y, point->z, 1.0f};
  p->width *= sizeFactor;
  p->height *= sizeFactor;
  if (plain) p->blend = PT_BLEND_NORMAL;
  return 1;
}

// A channel of 255 keeps the element's colour, 51 leaves a fifth of it. The offset in `extra` has
// w 0 as a direction; the end in `beamStart` has w 1 as a point.
int EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end, const uint8_t rgba[4]) {
  EffParticle* p = nullptr;
  if (!start || !end || !EffParticleFromElement(bank, number, element, &p, 1)) return 0;
  p->pos = Vec4{start->x, start->y, start->z, 1.0f};
  p->extra = Vec4{end->x - start->x, end->y - start->y, end->z - start->z, 0.0f};
  if (auto* beam = dynamic_cast<EffPtBeam*>(p)) beam->beamStart = Vec4{end->x, end->y, end->z, 1.0f};
  for (int i = 0; i < 4; ++i) p->color[i] *= rgba[i] * (1.0f / 255.0f);
  p->drawFlags |= PDF_RAY;
  p->texFrame = 0, p->texClock = 0, p->tex2Frame = 0, p->tex2Clock = 0;
  return 1;
}

void EffSpawnRay(const Vec4* origin, const Vec4* direction) {
  EffParticle* p = nullptr;
  if (!EffParticleFromElement(EFF_RAY_BANK, EFF_RAY_NUMBER, 0, &p, 0)) return;
  p->pos = *origin;
  p->pos.w = 1.0f;
  // Normalised first, so the length given does not change the speed: (0, 0, 2) flies at (0, 0,
  // 3000).
  Vec4 d{direction->x, direction->y, direction->z, 0.0f};
  VecNormalizeOrZero(&d, &d);
  p->vel = Vec4{d.x * kRaySpeed, d.y * kRaySpeed, d.z * kRaySpeed, d.w * kRaySpeed};
  if (StatFlagTest(STAT_FLAG_EFF_PAUSE_SPAWN)) p->effId |= EFFID_PAUSE_RUN;
  p->drawFlags |= PDF_RAY;
}

int EffTracerSpawn(int bank, int number, const Vec4* from, const Vec4* to, float speed, int flag) {
  EffParticle* p = nullptr;
  if (!from || !to || !EffParticleFromElement(bank, number, 0, &p, flag)) return 0;
  p->pos = Vec4{from->x, from->y, from->z, 1.0f};
  Vec4 d{to->x - from->x, to->y - from->y, to->z - from->z, 0.0f};
  VecNormalizeOrZero(&d, &d);
  p->vel = Vec4{d.x * speed, d.y * speed, d.z * speed, 0.0f};
  return 1;
}

// Surfaces 1 to 3 use the table and the given position: step kind 1 on surface 2 spawns effect 23
// of bank 0. Surface 4 ignores `position` and places the effect PlFootstepEffect names at the
// player's x and z, at floor height.
int EffFootstepSpawn(int stepKind, int surface, const Vec4* position) {
  if (stepKind < 0 || stepKind > 1 || surface < 1 || surface > 4) return 0;
  if (surface < 4) {
    EffSpawn(nullptr, -1, position, nullptr, 0, kFootEffects[stepKind][surface - 1], 0, 0, nullptr, nullptr);
    return 1;
  }
  int bank = 0, number = 0;
  float player[4] = {}, yaw = 0.0f;
  if (!PlFootstepEffect(stepKind, &bank, &number) || !PlayerPlacementGet(player, &yaw)) return 0;
  const Vec4 at{player[0], player[1], player[2], 1.0f};
  const Vec4 floor{player[0], WorldFloorHeight(&at, 600.0f, 100000.0f), player[2], 1.0f};
  EffSpawn(nullptr, -1, &floor, nullptr, bank, number, 0, 0, nullptr, nullptr);
  return 1;
}

int EffFootInWater(int, const Vec4* position) {
  float height = 0.0f;
  // Exactly 90 is not enough: water at 100 over a foot at 10 gives 0, over a foot at 9 a ripple
  // and 1.
  if (!EffWaterHeight(position, &height) || height - position->y <= kFootWaterDepth) return 0;
  EffWaterRipple(position, 0.0f);
  return 1;
}

int EffDropSound(int kind, const Vec4* position) {
  if (EffPrewarmFramesGet() != 0) return 0;
  const int sound = kind == 1 ? EFF_DROP_SOUND_SPLASH : kind == 2 ? EFF_DROP_SOUND_TAP : -1;
  if (sound < 0) return 0;
  const float at[4] = {position->x, position->y, position->z, position->w};
  SndSeRequest(EFF_DROP_SOUND_CATEGORY, sound, at, 0, 0, nullptr);
  return 1;
}

int EffCloakAttach(ModelObject* model) {
  // The flag is set only once a slot was had, so a failed call can be tried again. Later calls
  // skip the slot and the spawn and only apply the look.
  if (!StatFlagTest(STAT_FLAG_EFF_CLOAK)) {
    RenderTexSlot* slot = nullptr;
    if (!RenderTexSlotAlloc(&slot)) return 0;
    StatFlagSet(STAT_FLAG_EFF_CLOAK);
    RenderTexSetSize(64, 64);
    slot->active = 1;
    g_cloakLook[0] = 1, g_cloakLook[4] = RENDER_TEX_ANY_TEXTURE, g_cloakLook[5] = slot->id;
    EffSpawn(nullptr, -1, nullptr, nullptr, EFF_CLOAK_BANK, EFF_CLOAK_NUMBER, slot->mask | EFFID_KILL_SPARED | EFFID_PAUSE_RUN,
             0, nullptr, nullptr);
  }
  if (model && model->dataList) {
    ModelDataSetMatOverride(model->dataList, g_cloakLook, sizeof g_cloakLook);
    ModelDataSetAlpha(model->dataList, 0);
  }
  return 1;
}

void EffPlayerInWater() {
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  float height = 0.0f;
  const FrameObject* foot = player->partCount > kFootJoint ? ModelGetPart(player, kFootJoint) : nullptr;
  // `height` is meaningful only when EffWaterHeight succeeds, so that is tested first. A model
  // with three parts or fewer has no joint 3 and counts as above water.
  const bool under = EffWaterHeight(&player->position, &height) && foot && foot->world.m[13] < height;
  player->drawClass = under ? DRAW_PASS_UNDER_WATER : DRAW_PASS_ABOVE_WATER;
}
