// Kind 24, ObjEventModel: a model an event script makes for a cut-scene. It can hang on a part of
// another unit (blending there smoothly while its blend runs), plays motions, and by its variant swings
// part chains (hair, cloth) or carries a companion model, drawn with the draw mask its variant needs.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/object/pool/room_object.h"
#include "prog/world/chain/chain.h"

enum : uint32_t {
  OBJ_EVENT_BLENDING = 0x8,       // control: blending toward the followed part
  OBJ_EVENT_CHAINS_PAUSED = 0x40,  // control: the chains are not stepped
};
enum : uint32_t { OBJ_EVENT_VARIANTS = 25, OBJ_EVENT_CHAINS = 2 };

class ObjEventModel : public RoomObject {
 public:
  void Move() override;

  uint32_t control = 0;
  UnitRef<ModelObject> followed;  // its slot serial kept
  int32_t part = 0;
  float blendProgress = 1.0f, blendStep = 0.0f;
  Vec4 savedPosition{};  // where the blend starts
  Quat savedRotation{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t eventVariant = 0;
  uint32_t eventWord = 0;
  UnitRef<ModelObject> companion;
  ChainDesc chains[OBJ_EVENT_CHAINS] = {};
  uint8_t chainCount = 0;

 private:
  void Follow(ModelObject* unit);
  void StepChains();
};

// ObjCreateEventModel: an event model of the variant (0 to 24) from the end of ObjPool:
// the model data bound, no background collision or unit push, a volume around its first data node with
// the variant's draw mask, at the position and rotation (zero when null), and the variant's chains or
// companion. Null when the pool is full, the data are refused, or variant 11 finds its two files
// missing from the event. ObjEventModelEnd releases the model's companion (the event's
// end).
// The variant's draw mask (the volume's flags), by the scenario byte.
uint8_t ObjEventModelDrawMask(int variant);
// Follows the unit's part (the blend stops); anything but a live event model is ignored.
void ObjEventModelFollow(ModelObject* model, ModelObject* unit, int part);
void ObjEventModelSetWord(ModelObject* model, uint32_t word);
uint32_t ObjEventModelGetWord(ModelObject* model);  // 0 for anything but a live event model
// 1 with the followed unit when it has parts, else 0 with null.
int ObjEventModelGetFollowed(ModelObject* model, ModelObject** out);

class ModelObject;
struct Vec4;
// Null when the pool is full or the data are refused. An event model (kind 24, from the end of the pool) of the variant (the event player's kind by actor
// name), at the place (zero when null); its companion released at the event's end.
ModelObject* ObjCreateEventModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                 const Vec4* position, const Vec4* rotation, int variant);
void ObjEventModelEnd(ModelObject* model);
