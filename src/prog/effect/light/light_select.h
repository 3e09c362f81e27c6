// What the drawing reads of the light manager: the up to four lights chosen for each model (pool
// order, the first four that pass the selection rules), the lights of the particle draw, the shadow
// casters' view of the pool, and attached directions. LightSelectForModel, LightLiveNode,
// LightShadowList and LightVectorToWorld (below) answer the runtime's drawing through its effect port.
#pragma once

#include <cstdint>

#include "prog/effect/light/light_node.h"

class ModelObject;

enum : uint32_t { LIGHT_COLLECT_MAX = 8, LIGHT_SELECT_MAX = 4, LIGHT_ENABLE_BITS = 32 };
constexpr uint8_t LIGHT_MASK_CLASS5 = 255;    // lights only the models of unit class 5
constexpr uint8_t LIGHT_MASK_PARTICLES = 0x8;
constexpr uint8_t LIGHT_MASK_MODEL_ROOM = 0x1;  // with LIGHT_MASK_OLD_SET: lit by room lights, not only its own
constexpr uint8_t UNIT_CLASS_LIGHT_MANAGED = 5;
// The model's light shape byte & 3: the range test.
enum : uint8_t { LIGHT_SHAPE_CAPSULE = 0, LIGHT_SHAPE_SPHERE = 1, LIGHT_SHAPE_BOX = 2, LIGHT_SHAPE_SPHERE_B = 3 };
enum : uint8_t { LIGHT_PARTNER_ID = 2 };
// Room 0x20e widens the box test by this much.
constexpr float kLightBoxRoomMargin = 2000.0f;

struct LightCollectList {
  uint8_t count;
  const RoomLight* lights[LIGHT_COLLECT_MAX];
};

// Whether node i of the pool would light the model (the selection rules).
bool LightSelects(const LightNode* node, uint32_t index, const ModelObject* model);
// Live, on nodes whose mask shares a bit with mask, in pool order, at most eight.
void LightCollect(LightCollectList* list, uint32_t mask);

struct Vec4;
struct RoomLight;
struct ShadowLight;
// Fills the model's four light entries with the room lights chosen for it.
void LightSelectForModel(void* model);

// The light when it is a live node of the light manager's pool now, else null (a model keeps its
// choice between frames; the pool goes with the room).
const RoomLight* LightLiveNode(const RoomLight* light);

// A light's vector turned by the joint it is attached to (unchanged when it has none); 0 when out is
// null.
int LightVectorToWorld(const RoomLight* light, const Vec4* vector, Vec4* out);

// The light manager's list as the shadows read it.
const ShadowLight* LightShadowList(uint32_t* count);
