/*
 * Keeps the water planes and answers where their surface lies. A start turns an element into a
 * matrix and its inverse, each move raises the status flag that the height queries test, and the
 * queries carry a world point into the plane's local space to check its bounds. Types 66 and 69
 * each have one current surface, held in a global; type 67 surfaces are found by walking the
 * instances. The sea setters write to one shared state, which the type 69 move reads to rebuild
 * its matrix, so a new value shows after the next move that isn't held.
 */
#include "prog/effect/area/eff_water.h"

#include <algorithm>
#include <cmath>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/filter/filter_field.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr uint32_t kGameFlagWaterStill = 0x40000;  // game flag 13: the surfaces' moves are held
constexpr float kBestStart = -100000000.0f;
enum : uint32_t {
  EL_WATER_SIZE_X = 252, EL_WATER_SIZE_Z = 253, EL_WATER_DAMPING = 254, EL_WATER_MODE = 200, EL_WATER_A = 201,
  EL_WATER_B = 202, EL_WATER_BYTE = 203, EL_WATER_VALUE_A = 204, EL_WATER_VALUE_B = 208, EL_WATER_MARKER = 197,
  EL_FIELD_SWITCH = 1, EL_FIELD_COUNT = 200, EL_FIELD_FLOOR = 201,
};
constexpr uint8_t kWaterModeDamped = 2;
constexpr uint32_t kElementMarked = 0x4000;  // element flags: type 69 keeps byte 197 and is bounded

EffInstance* g_current = nullptr;   // type 66
EffInstance* g_current3 = nullptr;  // type 69
int g_queryBlock = 0;
EffSeaState g_sea{};

bool Live(const EffInstance* r) { return r && (r->state & (EFF_INST_IN_USE | EFF_INST_DYING)) == EFF_INST_IN_USE; }
bool Held() { return g_SystemWork->room.gameFlags & kGameFlagWaterStill; }

// Scale (s, (s x 0.05 + 100) x the height factor, s), the rotation, then the position.
void Build(EffWaterSurface& w, const Vec4& position, const Vec4& rotation, float scale, float heightFactor) {
  // Full damping (255) gives a factor of 0, which would flatten the y scale to 0 and leave the
  // matrix without an inverse, so a tiny factor stands in.
  const float hf = heightFactor != 0.0f ? heightFactor : 0.0001f;
  w.matrix = eff::WithTranslation(eff::Then(eff::Scale(scale, (scale * 0.05f + 100.0f) * hf, scale), eff::Rot(rotation)),
                                  position);
  w.inverse = eff::InverseAffine(w.matrix);
}

// Damping 0 gives 1, 51 gives 0.8 and 255 gives 0.
float DampedFactor(uint8_t damping) { return 1.0f - damping / 255.0f; }

void Common(EffWaterSurface& w, EffElement e) {
  for (int c = 0; c < 4; ++c) {
    w.colour1[c] = e.U8(EL_COLOUR + c);
    w.colour2[c] = EffColourByte(e.F32(EL_DECAY + 4 * c) * 255.0f);
  }
  w.mode = e.U8(EL_WATER_MODE);
  w.textureSet = e.U8(EL_TEXTURE);
  w.byte203 = e.U8(EL_WATER_BYTE);
  w.value204 = e.U16(EL_WATER_VALUE_A), w.value208 = e.U16(EL_WATER_VALUE_B);
  w.params[0] = 0.05f, w.params[1] = 0.95f;
  if (w.mode == kWaterModeDamped) {
    // Byte 20 gives 0.5 - 0.1 = 0.4, and 100 or more ends at 0. The second parameter needs no
    // clamp: its byte takes it from 0.99 down to 0.735 at most.
    w.params[0] = std::clamp(0.5f - e.U8(EL_WATER_A) * 0.005f, 0.0f, 0.5f);
    w.params[1] = 0.99f - e.U8(EL_WATER_B) * 0.001f;
  }
}

void StartSurface(EffInstance* r, EffElement e) {
  EffWaterSurface& w = r->water;
  Common(w, e);
  if (r->type == EFF_TYPE_WATER2) {
    // Type 67 reads its sizes as whole 32-bit values from the offsets that Common reads as 16-bit
    // values.
    w.sizeX = EffWaterSize(e.U32(EL_WATER_VALUE_A), true);
    w.sizeZ = EffWaterSize(e.U32(EL_WATER_VALUE_B), true);
    w.scale = e.F32(EL_WIDTH);
    w.heightFactor = e.F32(EL_SCALE_SPEED) + 1.0f;
    // The mode byte doubles as a bit index here; masking with 31 keeps the shift within 32 bits,
    // so 33 selects bit 1.
    w.mask = 1u << (e.U8(EL_WATER_MODE) & 31);
    w.position = e.V3(EL_POS);
    w.rotation = e.V3(EL_ROT, 0.0f);
    w.rotation.x *= kEffDegToRad, w.rotation.y *= kEffDegToRad, w.rotation.z *= kEffDegToRad;
    Build(w, w.position, w.rotation, w.scale, w.heightFactor);
    return;
  }
  w.sizeX = EffWaterSize(e.U8(EL_WATER_SIZE_X), false);
  w.sizeZ = EffWaterSize(e.U8(EL_WATER_SIZE_Z), false);
  w.position = e.V3(EL_POS);
  w.rotation = e.V3(EL_ROT, 0.0f);
  w.rotation.x *= kEffDegToRad, w.rotation.y *= kEffDegToRad, w.rotation.z *= kEffDegToRad;
  w.scale = e.F32(EL_WIDTH);
  w.damping = e.U8(EL_WATER_DAMPING);
  Build(w, w.position, w.rotation, w.scale, DampedFactor(w.damping));
  if (r->type == EFF_TYPE_WATER) {
    // The latest start takes over: an earlier type 66 surface that still lives no longer answers
    // queries.
    g_current = r;
    return;
  }
  // Kept apart because MoveSea falls back to it whenever the height override isn't 1.
  w.startHeight = w.position.y;
  if (e.U32(EL_FLAGS) & kElementMarked) {
    w.marker = e.U8(EL_WATER_MARKER);
    w.bounded = EFF_WATER_BOUNDED | EFF_WATER_MARKED;
  }
  g_current3 = r;
}

// The sea's place this frame from its overridable values.
void MoveSea(EffInstance* r) {
  EffWaterSurface& w = r->water;
  const Vec4& target = g_SystemWork->camera.target;
  const float x = g_sea.followCamera == 1 ? target.x : g_sea.x, z = g_sea.followCamera == 1 ? target.z : g_sea.z;
  const float y = g_sea.heightOverride == 1 ? g_sea.height : w.startHeight;
  const float scale = g_sea.scaleOverride == 1 ? g_sea.scale : w.scale;
  const EffSeaBlock& b = g_sea.rotation;
  // Without the override the sea lies level, so the element's own rotation lasts only until the
  // first move.
  const Vec4 rotation = g_sea.rotationOverride ? Vec4{b.rotation[0], b.rotation[1], b.rotation[2], 0.0f} : Vec4{};
  const uint8_t damping = g_sea.rotationOverride ? b.arg2 : w.damping;
  // Only the matrices change; w.position, w.scale and w.damping keep their start values for the
  // frames without overrides.
  Build(w, Vec4{x, y, z, 1.0f}, rotation, scale, DampedFactor(damping));
}

// The surface's height at the point when the point lies within its bounds.
bool Within(const EffWaterSurface& w, const Vec4& point, float* height) {
  const Vec4 local = eff::Point(w.inverse, point);
  // The inverse has removed the scale, so sizes count in unscaled units: size 64 at scale 100
  // reaches 3200 to each side of the centre. The edge itself counts as inside, and a NaN
  // coordinate fails because the comparison is negated.
  if (!(std::fabs(local.x) <= w.sizeX / 2.0f && std::fabs(local.z) <= w.sizeZ / 2.0f)) return false;
  *height = eff::Point(w.matrix, Vec4{local.x, 0.0f, local.z, 1.0f}).y;
  return true;
}

void ValueSet() { StatFlagSet(STAT_FLAG_EFF_WATER3); }

}  // namespace

uint16_t EffWaterSize(uint32_t value, bool second) {
  if (value == 0) return EFF_WATER_SIZE_MIN;
  // Type 67 has no lower limit or step beyond the zero case: 10 stays 10.
  if (second) return static_cast<uint16_t>(std::min<uint32_t>(value, EFF_WATER2_SIZE_MAX));
  // Clamping comes before the rounding down: 100 becomes 96 and 250 becomes 184. Both limits are
  // multiples of 8, so rounding can't leave the range.
  const uint32_t v = std::clamp<uint32_t>(value, EFF_WATER_SIZE_MIN, EFF_WATER_SIZE_MAX);
  return static_cast<uint16_t>(v - v % EFF_WATER_SIZE_STEP);
}

bool EffFieldRequestOf(const uint8_t* element, bool start, EffFieldRequest* out) {
  const EffElement e{element};
  if (e.U8(EL_FIELD_SWITCH) == 0) return false;
  *out = EffFieldRequest{};
  // A stop needs nothing but the cleared request; false above leaves out untouched.
  if (!start) return true;
  // Byte 5 asks for 600 particles; byte 20 would ask for 2100 and is cut to 2048.
  out->count = std::min<uint32_t>(e.U8(EL_FIELD_COUNT) * 100u + 100u, EFF_FIELD_COUNT_MAX);
  out->r = e.U8(EL_COLOUR), out->g = e.U8(EL_COLOUR + 1), out->b = e.U8(EL_COLOUR + 2);
  out->targetAlpha = static_cast<uint8_t>(e.U8(EL_COLOUR + 3) / 2);
  out->fadeSpeed = e.F32(EL_WIDTH) * 0.005f;
  out->velocity = e.V3(EL_VEL, 0.0f);
  out->spread = e.V3(EL_VEL_SPREAD, 0.0f);
  out->extra = e.F32(EL_DECAY + 12);
  out->alphaFloor = e.U8(EL_FIELD_FLOOR);
  return true;
}

int EffWaterInstanceStart(EffInstance* r, const uint8_t* element) {
  // The kill of type 68 reads the element again through this pointer, so the element data must
  // outlive the instance.
  r->source = element;
  if (r->type != EFF_TYPE_FILTER_SWITCH) {
    StartSurface(r, EffElement{element});
    return 1;
  }
  EffFieldRequest f;
  if (EffFieldRequestOf(element, true, &f))
    ParticleFieldStart(f.count, f.r, f.g, f.b, f.targetAlpha, f.fadeSpeed, 0, &f.velocity, &f.spread, f.extra,
                       f.alphaFloor);
  return 1;
}

void EffWaterInstanceMove(EffInstance* r) {
  // While held, no flag is raised and the sea keeps its last matrix, even if its values are
  // changed meanwhile.
  if (Held()) return;
  switch (r->type) {
    case EFF_TYPE_WATER: StatFlagSet(STAT_FLAG_EFF_WATER); break;
    case EFF_TYPE_WATER2: StatFlagSet(STAT_FLAG_EFF_WATER2); break;
    case EFF_TYPE_WATER3:
      StatFlagSet(STAT_FLAG_EFF_WATER);
      MoveSea(r);
      break;
    default: break;
  }
}

void EffWaterInstanceKill(EffInstance* r) {
  EffFieldRequest f;
  switch (r->type) {
    case EFF_TYPE_WATER:
      // A later start may have replaced this surface as the current one; the check keeps its kill
      // from dropping the newer one.
      if (g_current == r) g_current = nullptr;
      break;
    case EFF_TYPE_WATER3:
      if (g_current3 == r) g_current3 = nullptr;
      break;
    case EFF_TYPE_FILTER_SWITCH:
      // The element's switch byte is tested again, so an element that never started the field
      // doesn't stop it either.
      if (r->source && EffFieldRequestOf(r->source, false, &f))
        ParticleFieldStart(0, 0, 0, 0, 0, 0.0f, 0, &f.velocity, &f.spread, 0.0f, 0);
      break;
    default: break;
  }
}

bool EffWaterHeight(const Vec4* point, float* height) {
  if (!StatFlagTest(STAT_FLAG_EFF_WATER) || g_queryBlock == 1) return false;
  float best = kBestStart, h = 0.0f;
  bool found = false;
  if (Live(g_current) && Within(g_current->water, *point, &h)) best = std::max(best, h), found = true;
  if (Live(g_current3)) {
    const EffWaterSurface& w = g_current3->water;
    if (!(w.bounded & EFF_WATER_BOUNDED))
      best = w.matrix.m[13], found = true;
    else if (Within(w, *point, &h))
      best = std::max(best, h), found = true;
  }
  if (found) *height = best;
  return found;
}

int EffWaterHitPoint(const Vec4* start, const Vec4* direction, Vec4* out) {
  if (!StatFlagTest(STAT_FLAG_EFF_WATER) || eff::IsZero(*direction)) return 0;
  int found = 0;
  // The sea comes second, so its crossing overwrites that of type 66 when the ray meets both,
  // whichever is nearer.
  for (EffInstance* r : {g_current, g_current3}) {
    if (!Live(r)) continue;
    const EffWaterSurface& w = r->water;
    const float dy = direction->y;
    if (dy == 0.0f) continue;  // parallel to the plane: no crossing
    // The plane is taken as level at the matrix's translation height: from y 300 to water at 100
    // with a direction y of -2, m is 100.
    const float m = (w.matrix.m[13] - start->y) / dy;
    // A negative m lies behind the start, such as water above a ray that points down.
    if (m < 0.0f) continue;
    const Vec4 at{start->x + m * direction->x, start->y + m * direction->y, start->z + m * direction->z, 1.0f};
    float h = 0.0f;
    // Type 66 has bounds by its type alone, as its start never sets the bounded bit.
    const bool bounded = r->type == EFF_TYPE_WATER || (w.bounded & EFF_WATER_BOUNDED);
    if (bounded && !Within(w, at, &h)) continue;
    *out = at;
    found = 1;
  }
  return found;
}

int EffWaterHeightB(const Vec4* point, float* height) {
  if (!StatFlagTest(STAT_FLAG_EFF_WATER2)) return 0;
  struct Query {
    Vec4 point;
    float best;
    bool found;
  } q{*point, kBestStart, false};
  // The callback captures nothing, so the point and the best height so far travel through the
  // context pointer.
  EffInstanceForEach(
      [](EffInstance* r, void* context) {
        auto& q = *static_cast<Query*>(context);
        float h = 0.0f;
        if (r->type == EFF_TYPE_WATER2 && Within(r->water, q.point, &h)) q.best = std::max(q.best, h), q.found = true;
      },
      &q);
  if (q.found) *height = q.best;
  return q.found ? 1 : 0;
}

void EffWaterQueryBlock(int value) { g_queryBlock = value; }

void EffWaterReset() {
  g_current = g_current3 = nullptr;
  g_queryBlock = 0;
  // Clearing comes first, since the lines below set the values that aren't zero. With the height
  // override on, the sea waits far below the world until a height is set or the override is turned
  // off.
  g_sea = EffSeaState{};
  g_sea.followCamera = 1;
  g_sea.heightOverride = 1;
  g_sea.x = 10000000000.0f;
  g_sea.z = 99999997952.0f;
  g_sea.height = -10000000000.0f;
}

void EffWaterRipple(const Vec4*, float) {}
void EffWaterRippleB(const Vec4*, float) {}

void EffWaterBlast(const Vec4* position) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  const bool lake = room == 0x10A || room == 0x10B || room == 0x11A || room == 0x11B;
  EffSpawn(nullptr, -1, position, nullptr, lake ? 1 : 0, lake ? 47 : 21, 0, 0, nullptr, nullptr);
}

// The switches are cut to a byte, and MoveSea compares the camera, height and scale ones with
// exactly 1, so 2 counts as off there. The rotation override takes any nonzero byte.
void EffSeaFollowCameraSet(int on) { g_sea.followCamera = static_cast<uint8_t>(on); }
void EffSeaHeightOverrideSet(int on) { g_sea.heightOverride = static_cast<uint8_t>(on); }
void EffSeaScaleOverrideSet(int on) { g_sea.scaleOverride = static_cast<uint8_t>(on); }
void EffSeaFlag4Set(int on) { g_sea.flag4 = static_cast<uint8_t>(on); }
void EffSeaFlag5Set(int on) { g_sea.flag5 = static_cast<uint8_t>(on); }
void EffSeaRotationOverrideSet(int on) { g_sea.rotationOverride = static_cast<uint8_t>(on); }

void EffSeaPositionSet(float x, float z) {
  g_sea.x = x, g_sea.z = z;
  ValueSet();
}
void EffSeaHeightSet(float y) {
  g_sea.height = y;
  ValueSet();
}
void EffSeaScaleSet(float s) {
  g_sea.scale = s;
  ValueSet();
}
void EffSeaValuesSet(const float values[8]) {
  // Exactly eight floats are read, so the caller's array must hold that many.
  std::copy(values, values + 8, g_sea.values);
  ValueSet();
}
void EffSeaRotationSet(const EffSeaBlock* block) {
  // The whole block is copied, so the caller needn't keep it; MoveSea uses just its rotation and
  // arg2.
  g_sea.rotation = *block;
  ValueSet();
}

// The reference is to the live state, so later setters and a reset show through it.
const EffSeaState& EffSeaStateGet() { return g_sea; }
