// Model lights: before a model is drawn, the up to four room lights chosen for it become light
// objects in the light slots and renderer light records for its parts, and its ambient colour is
// worked out from the room's base ambient, the light environment and the ambient-type lights.
// The view frustum is in frustum.h.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_light.h"
#include "prog/runtime/draw/colour_state.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/vecmath.h"

// Room light types.
enum : uint8_t {
  ROOM_LIGHT_POINT = 0,
  ROOM_LIGHT_LINEAR = 1,
  ROOM_LIGHT_QUADRATIC = 2,
  ROOM_LIGHT_SPOT = 3,
  ROOM_LIGHT_DIRECTIONAL = 4,
  ROOM_LIGHT_CAMERA_DIRECTIONAL = 5,
  ROOM_LIGHT_INVERSE = 6,
  ROOM_LIGHT_AMBIENT = 7,
};

// A room light as the model lights read it: the light manager's light node is this record, extended
// by the manager's own fields (prog/effect/light/light_node.h).
struct RoomLight {
  uint8_t type;       // 0 to 7
  uint8_t lightMask;  // the model groups it lights; 0x8 (particles) hides an ambient light unless 255
  uint8_t colour[3];  // r, g, b: the current colour
  uint8_t intensityByte;  // the current colour's alpha: 128 is full strength
  uint16_t unitId;    // the id of the unit the light is attached to (0xFFFF none)
  float range;        // L
  float intensity;    // I
  float fadeWidth;    // W of types 0, 1, 2 and 7
  float fadeWidthSpot;  // W of types 3, 5 and 6
  float cutoff;       // degrees, types 3 and 6
  float coefficients[6];  // type 4
  uint8_t attachKind;     // 1 to 4: the direction follows an owner's joint
  uint32_t attachWord;    // owner in the low 16 bits, joint in the high 16
  Vec4 direction;         // types 4 and 5, or the source of the direction of types 3 and 6
  Vec4 position;
};

enum : uint32_t {
  MODEL_FLAG_ADD_BRIGHTNESS = 0x8,
  MODEL_FLAG_NO_LIGHTS = 0x8000,
  MODEL_FLAG2_OWN_COLOUR = 0x3,   // both bits: a light of the model's own unit takes its factor
  MODEL_FLAG2_FLOOR_BASE = 0x10,  // ambient floor: the environment's colour at its start
  MODEL_FLAG2_FLOOR_96 = 0x8,     // else at offset 96; otherwise at offset 92
  MODEL_PART_OWN_COLOURS = 0x40000000,
  MODEL_LIGHT_MODE_NONE = 2,
  MODEL_MODE2_DEFAULT_ONLY = 0x4,
  MODEL_LIGHT_RECORDS = 7,
};

struct LightModelPart {
  uint32_t flags;             // MODEL_PART_OWN_COLOURS: lit from its own colours
  uint32_t material;          // 0xAABBGGRR
  DwrLightReceiver* render;   // null when the part has none
};

// A model as the model lights read it; the model-draw glue fills one from its model object.
struct LightModel {
  uint32_t flags;
  uint32_t flags2;
  uint8_t lightMode;
  uint8_t mode2;       // low two bits 2: no distance fade
  uint8_t brightness;
  uint16_t unitId;
  float colourFactor;
  float radius[2];     // the larger is the model radius
  Vec4 position;
  const RoomLight* lights[4];  // chosen by the light manager, null when unused
  LightModelPart* parts;
  uint32_t partCount;
};

// At boot: the default light object, black, pointing along +z, unattenuated.
void LightDefaultInit();
extern LightObj g_LightDefault;

// Sets up the light state and the parts' light records for a model; out gets its ambient colour
// r, g, b, a (not written for a model drawn with the default lights only).
void ModelLightSetup(const LightModel* model, uint8_t outAmbient[4]);

// Colour bytes x intensity byte / 128, with the model's colour factor for a light of its own unit,
// each channel within 0 to 255, into the object.
void LightColourCompute(const RoomLight* light, const LightModel* model, LightObj* obj);
// The default light in slot 0, lighting on, black material and ambient.
void LightStateDefault();
void LightAmbientSet(uint32_t abgr);

// The room's base ambient colour, by room number (every soft reset keeps the last one).
void RoomAmbientSet();
void RoomAmbientSetFor(uint16_t room);
extern uint8_t g_RoomAmbient[4];

// The strength with which a light reaches the current model by the distance fade (the handlers'
// rule; exposed for tests with the model set by ModelLightSetup or LightFadeContextSet).
void LightFadeContextSet(const Vec4* position, float radius, bool fadeOff);
float LightDistanceFade(const RoomLight* light, float width, float intensity, float beyond);
