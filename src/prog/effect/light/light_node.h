// Light nodes: the live lights of the light manager's pool, each made from a 112-byte light record.
// A node is the RoomLight record the model lights read (type, mask, current colour, range, intensity,
// fade widths, direction, world position, attachment) extended by what the manager keeps: the node
// flags, the active-list link, the routine that changes its colour or direction every frame, its
// group, the record's colour and shape words, and the object it is attached to (down to one joint).
//
// The record's nine shape words (44 to 76) are read by light type: types 3, 5 and 6 take the
// direction from words 44 to 52 (w 1), their fade width from word 56 and their cutoff from word 60;
// type 4 the direction from words 44 to 52 and its six coefficients from words 56 to 76; the other
// types their fade width from word 44. Routine kind 4 casts the character shadows; its parameter
// bytes are its shadow values (LIGHT_SHADOW_*).
#pragma once

#include <cstdint>

#include "prog/effect/light/light_curve.h"
#include "prog/effect/light/light_table.h"
#include "prog/runtime/draw/light.h"

class ModelObject;
class ModelPart;

// Node flags (the pool rules of the world core's units, plus on and environment light).
enum : uint32_t {
  LIGHT_NODE_LIVE = 0x1,
  LIGHT_NODE_ON = 0x2,
  LIGHT_NODE_ENV = 0x4,  // released when the next environment is applied
  LIGHT_NODE_DELETE = 0x200,
  LIGHT_NODE_DELETING = 0x400,
  LIGHT_NODE_LIVENESS = LIGHT_NODE_LIVE | LIGHT_NODE_DELETE,
  LIGHT_NODE_IN_USE = LIGHT_NODE_LIVE | LIGHT_NODE_DELETE | LIGHT_NODE_DELETING,
};

// Attachment kinds: the low 16 bits of the attachment word name the object, the high 16 the joint.
enum : uint8_t {
  LIGHT_ATTACH_NONE = 0,
  LIGHT_ATTACH_CHARACTER = 1,   // by character id
  LIGHT_ATTACH_SET_OBJECT = 2,  // by set-object index
  LIGHT_ATTACH_SCENERY = 3,     // by placement instance (interactive scenery models)
  LIGHT_ATTACH_ROOM_OBJECT = 4,  // by room-object pool index
};

// Routine kinds (9 to 15 are steady).
enum : uint8_t {
  LIGHT_ROUTINE_STEADY = 0,
  LIGHT_ROUTINE_PULSE = 2,
  LIGHT_ROUTINE_BEAM = 3,
  LIGHT_ROUTINE_NONE = 4,  // never selected for models; casts the character shadows
  LIGHT_ROUTINE_CURVE = 5,
  LIGHT_ROUTINE_LINEAR = 6,
  LIGHT_ROUTINE_ORBIT = 7,
  LIGHT_ROUTINE_POINT_AT = 8,
  LIGHT_ROUTINE_FADE_OUT = 16,
  LIGHT_ROUTINES = 17,
};

enum : uint8_t {
  LIGHT_OPTION_PARTNER_STATE = 0x4,  // not on character 2 while its state bit 0x1 is set
  LIGHT_CHARACTER_KEEPS_ON = 3,      // a character light of this id stays on without its joint
};

// The shadow values of a routine-kind-4 node: parameter bytes.
enum : uint32_t {
  LIGHT_SHADOW_MODE = 0,
  LIGHT_SHADOW_HEIGHT = 1,
  LIGHT_SHADOW_CONE = 2,
  LIGHT_SHADOW_KIND = 3,
  LIGHT_SHADOW_ANGLE_X = 4,  // s16 degrees
  LIGHT_SHADOW_ANGLE_Y = 6,
};

struct LightNode : RoomLight {
  uint32_t flags;  // LIGHT_NODE_*
  LightNode* next;  // the active list
  uint8_t routine;
  uint8_t group;
  uint8_t options;
  uint8_t priority;
  uint8_t baseColour[4];   // the record's colour
  float baseIntensity;     // the record's intensity
  float intensityFactor;   // 1.0; the fade-out dims it
  Vec4 localPosition;      // relative to the attached joint, or in the world
  uint16_t clearance;      // the wall clearance radius, 0 none
  uint16_t spare16;
  uint32_t spare32;
  uint32_t shape[LIGHT_SHAPE_WORDS];
  uint8_t params[LIGHT_PARAM_BYTES];
  uint8_t firstFrame;      // routines 5 to 8: 0 before their first frame, then 1
  float level;             // the linear fade's level
  int32_t index;           // within its environment, -1 when added singly
  ModelObject* attached;
  uint32_t attachedSerial;  // the attached unit's slot serial when it was attached
  LightCurvePlayer curve;
};

using LightRoutine = void (*)(LightNode* node);
struct LightRoutineTable {
  LightRoutine entries[LIGHT_ROUTINES];
};

// A parameter float (at a byte offset of the seven parameter words), and its store.
float LightParamF(const LightNode* node, uint32_t at);
void LightParamSetF(LightNode* node, uint32_t at, float v);

// Fills a cleared node from a record: the fields above, the intensity factor 1.0, the world position
// at the local one, the attachment resolved.
void LightNodeInit(LightNode* node, const uint8_t* record);
// A node from the first (back: the last) free pool node, filled from the record, with its record
// index, and its flags replaced by `flags` unless that is LIGHT_FLAGS_FROM_RECORD; its routine runs
// once. Null when no node is free or the node is not live afterwards (it is then destroyed).
enum : uint32_t { LIGHT_FLAGS_FROM_RECORD = 0xFFFFFFFFu };
LightNode* LightNodeAdd(const uint8_t* record, int32_t index, uint32_t flags, bool back);

// The attached object by kind (null when it is absent).
void LightAttachResolve(LightNode* node);
// Attaches the node to a unit of the character pool, the first 250 set objects or the room-object
// pool (the joint half of the attachment word is kept); 0 for a null node or a unit found nowhere.
int LightAttachToUnit(LightNode* node, ModelObject* unit);
// Whether the attached object is still the live unit the node was attached to.
bool LightAttachedLive(const LightNode* node);
// The attached joint, or null when the object is not live or lacks the joint.
ModelPart* LightNodeJoint(const LightNode* node);
// The world position from the attached joint (a node whose joint is missing is switched off).
void LightNodeFollow(LightNode* node);
// A direction turned by the attached joint's rotation (unchanged without one; a zero result becomes
// (0.001, 0, 0)).
void LightAttachDirection(const LightNode* node, const Vec4* in, Vec4* out);
// One frame of the node: released when its object died, else followed, kept out of the walls, its
// routine run.
void LightNodeUpdate(LightNode* node);
// The routine of its kind (nothing without a routine table or for kinds past the table).
void LightNodeRunRoutine(LightNode* node);

void LightNodeSetOn(LightNode* node, int on);
bool LightNodeIsOn(const LightNode* node);
bool LightNodeIsLive(const LightNode* node);
bool LightNodeIsEnvLight(const LightNode* node);
void LightNodeSetJoint(LightNode* node, uint16_t joint);
void LightNodeSetDirection(LightNode* node, const Vec4* direction);
// Direction = the normalised vector from the local position to the point ((0, 0, 0) when they meet).
void LightNodePointAt(LightNode* node, const Vec4* point);

// The 17-entry table of the routines.
const LightRoutineTable& LightRoutineTableDefault();
