/*
 * Turns the room lights chosen for a model into hardware-style light objects and matching renderer
 * records, and works out the model's ambient colour. ModelLightSetup drives it: it empties the
 * records, sets the fade context, runs one handler for each light, programs the light channels and
 * hands the records to every part that has a receiver. The handlers read the fade context, so it
 * must describe the current model before they run. Records and context are shared globals that the
 * next setup overwrites, so setups cannot overlap.
 */
#include "prog/runtime/draw/light.h"

#include <algorithm>
#include <cmath>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_effect_port.h"

LightObj g_LightDefault;
uint8_t g_RoomAmbient[4] = {176, 176, 176, 176};

namespace {

// The fill lights of a model that got no light into a slot; their colour is never set.
constexpr float kFillDirections[3][3] = {{-1.0f, 1.0f, 0.1f}, {0.8f, -0.8f, 0.4f}, {0.6f, 0.2f, -0.5f}};
constexpr float kFillColour[3] = {0.0f, 0.0f, 0.0f};
// A further rotation of the camera-directional lights; nothing sets it.
constexpr Vec4 kCameraLightEuler{0.0f, 0.0f, 0.0f, 0.0f};

// The model that distance fades are measured against. It stays in force until the next
// LightFadeContextSet.
struct FadeContext {
  Vec4 position;
  float radius;
  bool fadeOff;
};
FadeContext g_ctx{};

DwrTextureStage g_records[MODEL_LIGHT_RECORDS];
uint32_t g_recordCount = 0;

float Distance(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The little-endian load puts c[0], red, in the lowest byte: 10, 20, 30, FF in hex becomes
// 0xFF302010.
uint32_t Pack(const uint8_t c[4]) { return DwrLoadLE32(c); }

// Record colour from the light object's (0 to 255) colour.
void RecordColour(DwrTextureStage* r, const LightObj* obj, float scale) {
  r->SetColor(obj->colour[0] / 256.0f * scale, obj->colour[1] / 256.0f * scale, obj->colour[2] / 256.0f * scale);
}

// Records take the position in world space at a hundredth of the scale, 250 becoming 2.5, while
// the light object holds a camera-space position.
void RecordPosition(DwrTextureStage* r, const RoomLight* l) {
  r->SetPosition(l->position.x * 0.01f, l->position.y * 0.01f, l->position.z * 0.01f);
}

// The light's direction through the light manager's direction routine, into camera space.
void DirectionToCamera(const RoomLight* l, LightObj* obj) {
  // The light's own direction is the starting value and stands if the routine writes nothing.
  Vec4 v = l->direction;
  RtEffectPortGet().LightVectorToWorld(l, &l->direction, &v);
  Vec4 c;
  MtxApplyVector(&g_SystemWork->camera.view, &v, &c);
  LightObjSetDir(obj, c.x, c.y, c.z);
}

// The strength is worked out once from the model's centre and radius and enters as a constant,
// with no further falloff by distance. Out of reach it is 0.
void ApplyPoint(const RoomLight* l, LightObj* obj, DwrTextureStage* r) {
  const float a = LightDistanceFade(l, l->fadeWidth, l->intensity, 0.0f);
  LightObjSetAttn(obj, a, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  r->SetType(DWR_LIGHT_POINT);
  RecordPosition(r, l);
  RecordColour(r, obj, 1.0f);
  r->SetAttenuation(a, 0.0f, 0.0f, 0.0f);
}

void ApplyLinear(const RoomLight* l, LightObj* obj, DwrTextureStage* r) {
  const float d = Distance(l->position, g_ctx.position);
  // Falls in a straight line from the full intensity at the light to 0 at its range: range 1000,
  // intensity 1 and distance 250 give 0.75. Neither the model's radius nor fadeOff counts here.
  // Range 0 means no falloff and also avoids the division.
  const float a = l->range == 0.0f ? l->intensity : (l->range - d) * l->intensity / l->range;
  LightObjSetAttn(obj, a, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  r->SetType(DWR_LIGHT_POINT);
  RecordPosition(r, l);
  RecordColour(r, obj, 1.0f);
  r->SetAttenuation(a, 0.0f, 0.0f, 0.0f);
}

// Chosen so that intensity / (1 + q d^2) comes to 0.1 at d = range, where the divisor is 10 times
// the intensity. Intensity 1 and range 100 give q = 0.0009, and 1 / (1 + 9) = 0.1. Range 0 gives
// no falloff.
float Quadratic(const RoomLight* l) {
  return l->range == 0.0f ? 0.0f : (l->intensity - 0.1f) * 10.0f / (l->range * l->range);
}

void ApplyQuadratic(const RoomLight* l, LightObj* obj, DwrTextureStage* r) {
  const float a = LightDistanceFade(l, l->fadeWidth, l->intensity, 0.001f);
  const float q = Quadratic(l);
  LightObjSetAttn(obj, a, 0.0f, 0.0f, 1.0f, 0.0f, q);
  r->SetType(DWR_LIGHT_POINT);
  RecordPosition(r, l);
  RecordColour(r, obj, 1.0f);
  r->SetAttenuation(a, 0.0f, q, 0.0f);
}

void ApplySpot(const RoomLight* l, LightObj* obj, DwrTextureStage* r) {
  const float a = LightDistanceFade(l, l->fadeWidthSpot, l->intensity, 0.001f);
  DirectionToCamera(l, obj);
  LightObjSetSpot(obj, l->cutoff, 2);
  // Has to come before the record's attenuation below, which copies the k0 to k2 held by the
  // object. The cone goes only to the object; the record is a plain point light.
  LightObjSetDistAttn(obj, 5000.0f, a, 2);
  r->SetType(DWR_LIGHT_POINT);
  RecordPosition(r, l);
  RecordColour(r, obj, a);
  r->SetAttenuation(obj->k0, obj->k1, obj->k2, 0.0f);
}

// No distance fade applies: the light's six coefficients are used directly. The record takes the
// first as a colour scale and the last three as attenuation, so the second and third reach only
// the light object. Its direction is the stored one, not the camera-space one.
void ApplyDirectional(const RoomLight* l, LightObj* obj, DwrTextureStage* r) {
  const float* k = l->coefficients;
  DirectionToCamera(l, obj);
  LightObjSetAttn(obj, k[0], k[1], k[2], k[3], k[4], k[5]);
  r->SetType(DWR_LIGHT_DIRECTIONAL);
  r->SetDirection(l->direction.x, l->direction.y, l->direction.z);
  RecordColour(r, obj, k[0]);
  r->SetAttenuation(k[3], k[4], k[5], 0.0f);
}

void ApplyCameraDirectional(const RoomLight* l, LightObj* obj, DwrTextureStage* r) {
  const float a = LightDistanceFade(l, l->fadeWidthSpot, l->intensity, 0.001f);
  LightObjSetAttn(obj, a, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  const CamBlock& cam = g_SystemWork->camera;
  const float dx = cam.target.x - cam.eye.x, dy = cam.target.y - cam.eye.y, dz = cam.target.z - cam.eye.z;
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Pitch and yaw of the camera's line of sight: a camera looking along +z gives 0 and 0, one
  // looking along +x a yaw of a quarter turn. The length test avoids dividing by zero when eye and
  // target coincide.
  const Vec4 angles{len > 0.0f ? -MathAsinClamped(dy / len) : 0.0f, std::atan2(dx, dz), 0.0f, 0.0f};
  Mtx44 m;
  MtxEulerXYZ(&m, &angles);
  Vec4 p;
  MtxApplyVector(&m, &l->direction, &p);
  MtxEulerXYZ(&m, &kCameraLightEuler);
  MtxApplyVector(&m, &p, &p);
  r->SetType(DWR_LIGHT_DIRECTIONAL);
  r->SetDirection(g_ctx.position.x - p.x, g_ctx.position.y - p.y, g_ctx.position.z - p.z);
  RecordColour(r, obj, 1.0f);
  r->SetAttenuation(a, 0.0f, 0.0f, 0.0f);
}

void ApplyInverse(const RoomLight* l, LightObj* obj, DwrTextureStage* r) {
  float a = LightDistanceFade(l, l->fadeWidthSpot, l->intensity, 0.001f);
  // A light of intensity 0 would divide by zero; it gets the strength of a light out of range.
  if (!(a > 0.0f)) a = 0.001f;
  DirectionToCamera(l, obj);
  LightObjSetSpot(obj, l->cutoff, 2);
  // Dividing both terms by the strength puts it into the attenuation: 1 / (o + k d^2) equals a /
  // (1 + q d^2), the curve of the quadratic light.
  const float o = 1.0f / a;
  const float k = Quadratic(l) / a;
  LightObjSetDistK(obj, o, 0.0f, k);
  r->SetType(DWR_LIGHT_POINT);
  RecordPosition(r, l);
  RecordColour(r, obj, a);
  r->SetAttenuation(o, 0.0f, k, 0.0f);
}

using LightHandler = void (*)(const RoomLight*, LightObj*, DwrTextureStage*);
// Sixteen entries cover every value of type & 15, so the lookup cannot leave the table; values
// without a handler of their own act as point lights. Type 7 is dealt with before the lookup.
constexpr LightHandler kHandlers[16] = {
    ApplyPoint, ApplyLinear, ApplyQuadratic, ApplySpot, ApplyDirectional, ApplyCameraDirectional,
    ApplyInverse, ApplyPoint, ApplyPoint, ApplyPoint, ApplyPoint, ApplyPoint, ApplyPoint, ApplyPoint,
    ApplyPoint, ApplyPoint};

// Raises each ambient channel to the faded light colour instead of adding to it: colour 200 at
// fade 0.5 gives 100, which leaves a channel of 176 as it is. The light's own intensity plays no
// part.
void ApplyAmbient(const RoomLight* l, uint8_t ambient[4], DwrTextureStage* r) {
  const float f = LightDistanceFade(l, l->fadeWidth, 1.0f, 0.0f);
  for (int i = 0; i < 3; ++i) {
    const int v = static_cast<int>(l->colour[i] * f);
    if (v > ambient[i]) ambient[i] = static_cast<uint8_t>(std::min(v, 255));
  }
  r->SetType(DWR_LIGHT_POINT);
  RecordPosition(r, l);
  r->SetColor(l->colour[0] / 256.0f, l->colour[1] / 256.0f, l->colour[2] / 256.0f);
  r->SetAttenuation(1.0f, 0.0f, 0.0f, 0.0f);
}

void RecordsReset() {
  for (DwrTextureStage& r : g_records) r = DwrTextureStage{};
  g_recordCount = 0;
}

// One setup takes a record for each of the model's lights (ambient ones included) and, when none of
// them is loaded, one for each fill direction: the records always suffice.
constexpr size_t kModelLights = sizeof(LightModel::lights) / sizeof(LightModel::lights[0]);
constexpr size_t kFills = sizeof(kFillDirections) / sizeof(kFillDirections[0]);
static_assert(MODEL_LIGHT_RECORDS >= kModelLights + kFills, "a setup can take more records than there are");

// Has no bounds check. It relies on RecordsReset at the start of each setup and on the assertion
// above.
DwrTextureStage* RecordNext() { return &g_records[g_recordCount++]; }

}  // namespace

// Must run before the first setup that falls back on the default light.
void LightDefaultInit() {
  LightObj& d = g_LightDefault;
  d = LightObj{};
  LightObjSetColor(&d, 0);
  LightObjSetPos(&d, 0.0f, 0.0f, 0.0f);
  LightObjSetDir(&d, 0.0f, 0.0f, 1.0f);
  LightObjSetAttn(&d, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

void LightFadeContextSet(const Vec4* position, float radius, bool fadeOff) {
  g_ctx.position = *position;
  g_ctx.radius = radius;
  g_ctx.fadeOff = fadeOff;
}

// Full strength until the model's edge comes within width of the range limit, then a straight fall
// to 0 at reach. Radius 50, range 500 and width 100 make reach 550: distance 400 gives the full
// intensity, 500 gives half, 600 gives beyond. Range 0 means unlimited reach.
float LightDistanceFade(const RoomLight* l, float width, float intensity, float beyond) {
  const float d = Distance(g_ctx.position, l->position);
  const float reach = g_ctx.radius + l->range;
  if (reach - width > d || g_ctx.fadeOff || l->range == 0.0f) return intensity;
  // Width 0 never gets here: any distance below reach has already returned above, so the division
  // is sound.
  if (d < reach) return (reach - d) * intensity / width;
  return beyond;
}

void LightColourCompute(const RoomLight* light, const LightModel* model, LightObj* obj) {
  float k = light->intensityByte / 128.0f;
  if ((model->flags2 & MODEL_FLAG2_OWN_COLOUR) == MODEL_FLAG2_OWN_COLOUR && light->unitId == model->unitId)
    k *= model->colourFactor;
  uint8_t c[4] = {0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const float v = light->colour[i] * k;
    // The limits are applied before the conversion, because converting a float outside the integer
    // type's range is undefined. Colour 200 with intensity byte 192 gives 300 and is stored as
    // 255.
    c[i] = static_cast<uint8_t>(v >= 255.0f ? 255 : v > 0.0f ? static_cast<int>(v) : 0);
  }
  LightObjSetColor(obj, Pack(c));
}

void LightStateDefault() {
  LightObjLoad(&g_LightDefault, 1);
  LightStateEnable(1);
  LightStateSetup(LIGHT_CHANNEL0, 1, 0, 0, 1);
  LightStateSetup(LIGHT_ALPHA0, 0, 0, 0, 0);
  LightStateSetColor(LIGHT_CHANNEL0_A, 0xFF000000u);
  LightStateSetColor2(LIGHT_CHANNEL0_A, 0xFF000000u);
}

// The alpha byte is forced to 255 whatever the caller passes.
void LightAmbientSet(uint32_t abgr) { LightStateSetColor2(LIGHT_CHANNEL0_A, abgr | 0xFF000000u); }

void RoomAmbientSetFor(uint16_t room) {
  static constexpr struct {
    uint16_t room;
    uint8_t rgba[4];
  } kRooms[] = {{0x21A, {144, 144, 128, 128}}, {0x222, {192, 128, 128, 128}}, {0x225, {128, 144, 152, 128}},
                {0x31B, {144, 144, 144, 144}}, {0x31C, {176, 176, 160, 128}}, {0x31D, {128, 128, 144, 128}}};
  // A room that is not listed gets 176 in all four bytes, so the colour of the room before never
  // carries over.
  const uint8_t* c = nullptr;
  for (const auto& r : kRooms)
    if (r.room == room) c = r.rgba;
  static constexpr uint8_t kDefault[4] = {176, 176, 176, 176};
  if (!c) c = kDefault;
  for (int i = 0; i < 4; ++i) g_RoomAmbient[i] = c[i];
}

void RoomAmbientSet() { RoomAmbientSetFor(g_SystemWork->game.currentRoom); }

void ModelLightSetup(const LightModel* model, uint8_t outAmbient[4]) {
  LightModelPart* first = model->partCount ? &model->parts[0] : nullptr;
  RecordsReset();
  if (model->mode2 & MODEL_MODE2_DEFAULT_ONLY) {
    LightStateDefault();
    if (first && first->render) first->render->EnableLighting(0);
    return;
  }

  // Comes before the light loop because LightDistanceFade reads this context.
  LightFadeContextSet(&model->position, std::max(model->radius[0], model->radius[1]), (model->mode2 & 3) == 2);
  uint8_t ambient[4];
  if (g_SystemWork->stopFlags & STOP_FILTERS)
    ambient[0] = ambient[1] = ambient[2] = ambient[3] = 128;
  else
    for (int i = 0; i < 4; ++i) ambient[i] = g_RoomAmbient[i];

  // One bit for each loaded slot. With MODEL_LIGHT_MODE_NONE it stays 0 and no records are taken,
  // so the parts' lighting ends up switched off.
  uint32_t mask = 0;
  if (model->lightMode != MODEL_LIGHT_MODE_NONE) {
    uint32_t loaded = 0;
    if (!(model->flags & MODEL_FLAG_NO_LIGHTS)) {
      for (const RoomLight* l : model->lights) {
        if (!l) continue;
        // An ambient light uses a record but no slot. A model with only ambient lights therefore
        // still gets the default light and the fill records below.
        if (l->type == ROOM_LIGHT_AMBIENT) {
          if (l->lightMask != 0xFF && (l->lightMask & 0x8)) continue;
          ApplyAmbient(l, ambient, RecordNext());
          continue;
        }
        LightObj obj{};
        Vec4 p;
        MtxApplyPoint(&g_SystemWork->camera.view, &l->position, &p);
        LightObjSetPos(&obj, p.x, p.y, p.z);
        LightColourCompute(l, model, &obj);
        LightObjSetDir(&obj, 0.0f, 0.0f, 1.0f);
        // The handler runs after the colour and default direction are set: it copies the object's
        // colour into the record and may replace the direction.
        kHandlers[l->type & 15](l, &obj, RecordNext());
        // Slots fill without gaps, since null and ambient lights are passed over: two loaded
        // lights give bits 1 and 2, mask 3.
        const uint32_t bit = 1u << loaded++;
        LightObjLoad(&obj, bit);
        mask |= bit;
      }
    }
    if (mask == 0) {
      LightObjLoad(&g_LightDefault, 1);
      mask = 1;
      // Black records add no light, but they keep the record count above 0, so the parts stay lit
      // by the renderer.
      for (const float* dir : kFillDirections) {
        DwrTextureStage* r = RecordNext();
        r->SetType(DWR_LIGHT_DIRECTIONAL);
        r->SetDirection(dir[0], dir[1], dir[2]);
        r->SetColor(kFillColour[0], kFillColour[1], kFillColour[2]);
        r->SetAttenuation(1.0f, 0.0f, 0.0f, 0.0f);
      }
    }
  }

  LightStateEnable(1);
  // The first part decides the channel setup for the whole model. With its own colours, the
  // environment floor, the brightness and the ambient register are all skipped, and the caller
  // gets the ambient as it stood after the light loop.
  if (first && (first->flags & MODEL_PART_OWN_COLOURS)) {
    LightStateSetup(LIGHT_CHANNEL0, 1, 1, 0, mask);
    LightStateSetup(LIGHT_ALPHA0, 0, 1, 1, 0);
  } else {
    LightStateSetup(LIGHT_CHANNEL0, 1, 0, 0, mask);
    LightStateSetup(LIGHT_ALPHA0, 0, 0, 0, 0);
    if (const uint8_t* env = RtEffectPortGet().LightGetEnv()) {
      const uint32_t at = (model->flags2 & MODEL_FLAG2_FLOOR_BASE) ? 0 : (model->flags2 & MODEL_FLAG2_FLOOR_96) ? 96 : 92;
      // The floor is applied before the brightness, so the brightness adds on top of it: ambient
      // 176, floor 190 and brightness 80 give 270, held at 255.
      for (int i = 0; i < 3; ++i) ambient[i] = std::max(ambient[i], env[at + i]);
    }
    if (model->flags & MODEL_FLAG_ADD_BRIGHTNESS)
      for (int i = 0; i < 3; ++i) ambient[i] = static_cast<uint8_t>(std::min(ambient[i] + model->brightness, 255));
    ambient[3] = 255;
    LightStateSetColor2(LIGHT_CHANNEL0_A, Pack(ambient));
  }
  if (first) LightStateSetColor(LIGHT_CHANNEL0_A, first->material);

  for (uint32_t i = 0; i < model->partCount; ++i) {
    DwrLightReceiver* render = model->parts[i].render;
    if (!render) continue;
    // Clears the lights of the part's previous setup, which would otherwise remain beside the new
    // ones.
    render->ClearLights();
    for (uint32_t k = 0; k < g_recordCount; ++k) render->AddLight(static_cast<int>(k), g_records[k]);
    render->EnableLighting(g_recordCount > 0 ? 1 : 0);
  }
  for (int i = 0; i < 4; ++i) outAmbient[i] = ambient[i];
}
