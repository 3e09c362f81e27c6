/*
 * Queues model objects for drawing and, when their turn comes, hands their drawing models to the
 * node lists. ModelDrawRegister chooses bucket, depth slot and callback and passes the part
 * matrices on; the callback later sets lights and colours, places each node's model and adds it,
 * or a texture swap node in its place. The lookup callbacks add a palette lookup node ahead of
 * each model and can leave a model out. Swap nodes come from one shared array that
 * ModelDrawFrameReset makes available again.
 */
#include "prog/world/draw/model_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/dwr_model_texture_node.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/draw/colour_state.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/light.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/draw/shadow.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/seam/world_scenario_port.h"
#include "prog/world/target/render_tex.h"
#include "prog/world/view/camera_view.h"

namespace {

// From world units to the drawing models' units: a translation of 250 becomes 2.5.
constexpr float kPcUnits = 0.01f;
constexpr float kFixedBoundRadius = 999999.0f;
constexpr float kNear = 1.0f;
constexpr int kSpecularPower = 50;
constexpr uint32_t kFixedAmbient = 0x40404040u;
constexpr uint8_t kRecordSpecial = 0x4;
// ModelDrawTextureClass returns one of these or 0; ClassToMode sends 0 to LOOKUP_PLAIN through its
// default.
constexpr uint32_t kTextureClassPlain = 16, kTextureClassGrey = 1040, kTextureClassSkip = 2064;
constexpr uint16_t kFormatIndexed8 = 9;
// Rooms with their own lookup choice for the object of kind 6 and id 0x51.
constexpr uint16_t kRoomKind6Lookup = 0x306, kRoomKind6LookupFar = 0x327;
constexpr uint8_t kKind6LookupId = 0x51;
constexpr float kKind6LookupDistance = 5000.0f;

// The node lists receive pointers to these, so they must stay in place after the callback has
// returned.
DwrModelTextureNode g_swapNodes[MODEL_DRAW_SWAP_NODES];
int g_swapNodesUsed = 0;

ModelObject* Object(void* object) { return static_cast<ModelObject*>(object); }

DwrMatrix ToDwr(const Mtx44& m) {
  DwrMatrix d;
  std::memcpy(d.m, m.m, sizeof d.m);
  return d;
}

// The matrix that places the object's drawing models: part 0's world, or the object's own.
const Mtx44& PlacementMatrix(const ModelObject* o) {
  // The flag counts only for an object with a single part; an object without parts has no other
  // matrix to use.
  if ((o->partCount == 1 && (o->flags & MODEL_DRAW_OWN_MATRIX)) || !o->parts) return o->world;
  return o->parts->world;
}

Vec4 Translation(const Mtx44& m) { return Vec4{m.m[12], m.m[13], m.m[14], 1.0f}; }

// The root of a drawing model from W: the rotation, the translation (PC units) and the object's
// scale.
void PlaceRoot(const ModelObject* o, DwrModel* model, const Mtx44& w) {
  DwrVector3 angles;
  DwrEulerFromMatrixYXZ(angles, ToDwr(w));
  model->SetRotationXYZ(angles.x, angles.y, angles.z);
  model->SetPositionXYZ(w.m[12] * kPcUnits, w.m[13] * kPcUnits, w.m[14] * kPcUnits);
  // The drawn scale is taken from the object, not from w.
  model->SetScaleXYZ(o->scale.x, o->scale.y, o->scale.z);
}

// The node's drawing model from W: with the node scale switch, the node scale times W (translation
// in PC units) into the first frame's world matrix; else its root.
void PlaceNode(const ModelObject* o, const ModelData* node, const Mtx44& w) {
  DwrModel* model = node->drawModel;
  if (!node->nodeScaleOn) {
    PlaceRoot(o, model, w);
    return;
  }
  DwrMatrix s, m;
  MtxMakeDiagonal(&s, node->nodeScale[0], node->nodeScale[1], node->nodeScale[2]);
  DwrMatrixMultiply(m, s, ToDwr(w));
  // The node scale comes first in the product, so it stretches the node about its own origin; only
  // the translation is then changed to PC units.
  for (int c = 12; c < 15; ++c) m.m[c] *= kPcUnits;
  if (DwrXFrame* f = model->Frame(0)) f->world = m;
}

void SetCullFor(const ModelObject* o, DwrModel* model) { model->SetCull(o->noCull == 0 ? DWR_CULL_DEFAULT : DWR_CULL_NONE); }

// With no current run list the node is simply not added.
void Add(int layer, DwrNode* node) {
  if (DwrNodeList* list = DrawRunNodeList()) list->Add(layer, node);
}

void AddDefault(DwrNode* node) {
  if (DwrNodeList* list = DrawRunNodeList()) list->AddDefault(node);
}

// The swap node, or the model itself.
void AddDrawn(int layer, ModelData* node) {
  DwrNode* swap = ModelDrawTextureSwap(node);
  Add(layer, swap ? swap : static_cast<DwrNode*>(node->drawModel));
}

void DropShadow(const ModelObject* o) {
  if (!StatFlagTest(STAT_FLAG_NO_DROP_SHADOW) && o->shadow && (o->flags & UNIT_ROOM_LIT)) ShadowCastAll(o->shadow);
}

// The node is drawn by this callback: flag 0x8, a drawing model, and for draw class 7 the set that
// this registration draws.
bool NodeDrawn(const ModelObject* o, const ModelData* n) {
  if (!(n->flags & MODEL_DATA_FLAG8) || !n->drawModel) return false;
  if (o->drawClass != 7) return true;
  const bool second = (n->flags & MODEL_DATA_SECOND_SET) != 0;
  return (o->flags & MODEL_DRAW_SECOND_SET) ? second : !second;
}

// Byte 0 goes lowest: {0x10, 0x20, 0x30, 0x80} becomes 0x80302010.
uint32_t ColourWord(const uint8_t c[4]) {
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// A drawing model as the room lights see it.
class ModelLights final : public DwrLightReceiver {
 public:
  explicit ModelLights(DwrModel* model) : model_(model) {}
  void ClearLights() override { model_->ClearLights(); }
  void AddLight(int index, const DwrTextureStage& r) override {
    DwrLight l;
    // Every type other than directional is passed on as a point light.
    l.SetType(r.Type() == DWR_LIGHT_DIRECTIONAL ? DWR_LIGHT_TYPE_DIRECTIONAL : DWR_LIGHT_TYPE_POINT);
    l.SetPosition(r.Position()[0], r.Position()[1], r.Position()[2]);
    l.SetDirection(r.Direction()[0], r.Direction()[1], r.Direction()[2]);
    l.SetColor(r.Colour()[0], r.Colour()[1], r.Colour()[2]);
    l.SetAttenuation(r.Attenuation()[0], r.Attenuation()[1], r.Attenuation()[2], r.Attenuation()[3]);
    model_->SetLight(index, &l);
  }
  void EnableLighting(int on) override { model_->SetLightsOverride(on); }

 private:
  DwrModel* model_;
};

// The room lights into every drawing model; the ambient bytes.
void RoomLights(ModelObject* o, uint8_t ambient[4]) {
  std::vector<ModelLights> receivers;
  std::vector<LightModelPart> parts;
  for (ModelData* n = o->dataList; n; n = n->nextNode)
    if (n->drawModel) receivers.emplace_back(n->drawModel);
  // The receivers are complete before their addresses are taken, because growing the vector would
  // move them. Both loops must skip the same nodes for k to match receiver and part.
  size_t k = 0;
  for (ModelData* n = o->dataList; n; n = n->nextNode)
    if (n->drawModel) parts.push_back(LightModelPart{0, ColourWord(n->colour), &receivers[k++]});
  LightModel m{};
  m.unitId = o->id;
  m.colourFactor = 1.0f;
  m.radius[0] = m.radius[1] = o->volume.radius;
  m.position = o->position;
  m.parts = parts.data();
  m.partCount = static_cast<uint32_t>(parts.size());
  for (int i = 0; i < 4; ++i) m.lights[i] = WorldEffectPortGet().LightLiveNode(o->lights[i]);
  // 128 in each byte is what the caller gets if the light setup leaves them alone.
  ambient[0] = ambient[1] = ambient[2] = ambient[3] = 128;
  ModelLightSetup(&m, ambient);
}

template <typename F>
void ForDrawingModels(ModelObject* o, F each) {
  for (ModelData* n = o->dataList; n; n = n->nextNode)
    if (n->drawModel) each(n->drawModel);
}

// Null without records or past the count.
const uint8_t* Record(const ModelData* n, uint32_t i) {
  return n->records && i < n->recordCount ? n->records + size_t(i) * MODEL_BIN_RECORD_SIZE : nullptr;
}

const uint8_t* TextureEntry(const ModelData* n, uint8_t index) {
  if (!n->textures) return nullptr;
  return TexturePackEntry(TexPack{n->textures, n->textureLength}, index);
}

int ClassToMode(int textureClass) {
  switch (textureClass) {
    case kTextureClassPlain: return LOOKUP_GREY80;
    case kTextureClassGrey: return LOOKUP_GREY25;
    // -1 tells LookupFinish to leave the node undrawn.
    case kTextureClassSkip: return -1;
    default: return LOOKUP_PLAIN;
  }
}

// The overrides of the object, then -1 (not drawn, 0) or the lookup node added at the layer (1).
int LookupFinish(const ModelObject* o, int mode, int layer) {
  // The overrides come before the check for -1, so they also bring back a node that its texture
  // class or swap flag had ruled out.
  if (o->lookupOverride == 1) mode = LOOKUP_WHITE;
  if (o->lookupOverride == 2) mode = LOOKUP_GREY80;
  if (mode < 0) return 0;
  Add(layer, DwrLutFilterNodeGet(mode));
  return 1;
}

bool SpecularOn() { return RenderModeSpecular != 0; }

// Folds a running offset into 0 to 2, both ends included: 2.5 gives 0.5, -0.5 gives 1.5 and 2
// stays 2. A value that is not finite restarts at 0, since adding to it would never bring it back.
float Wrap2(float u) {
  if (!std::isfinite(u)) return 0.0f;
  if (u > 2.0f) u -= 2.0f * std::ceil((u - 2.0f) / 2.0f);
  if (u < 0.0f) u += 2.0f * std::ceil(-u / 2.0f);
  return u;
}

// Registers with the ordering table: the slot for the centre, then the callback.
void Register(ModelObject* o, DrawCallback callback, uint32_t bucket, uint16_t slot) {
  // The bucket is kept on the object; a draw class with no case of its own in ModelDrawRegister
  // starts from it next time.
  o->drawBucket = static_cast<uint16_t>(bucket);
  DrawPacketBegin(&o->packet);
  DrawRegister(o, callback, bucket, slot);
  DrawPacketEnd(&o->packet);
}

}  // namespace

// --- Registration ------------------------------------------------------------------------------------

float ModelDrawRadius(const ModelObject* o) {
  if (o->drawClass == 6) return 0.0f;
  if (o->flags & UNIT_FIXED_BOUND) return kFixedBoundRadius;
  const Vec4& e = o->volume.size;
  // Takes the length of the size vector times the largest scale, so an uneven scale is covered:
  // size (3, 4, 12) gives 13, and with a largest scale of 2 the radius is 26.
  return std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) * std::max({o->scale.x, o->scale.y, o->scale.z});
}

// Works out centre, bucket and slot first and leaves early when the object is hidden, so the bone
// matrices are passed on and the final callback registered only for an object that will be drawn.
// Class 7 registers twice.
void ModelDrawRegister(void* object) {
  ModelObject* o = Object(object);
  if (!o) return;
  const uint8_t cls = o->drawClass;
  const float radius = ModelDrawRadius(o);
  // The volume centre: the joint's position plus the offset turned by the joint's matrix.
  Vec4 centre{};
  const Vec4* centreOf = &centre;
  // Class 0 uses the bare position of part 0 without the volume offset; class 6 and those above 8
  // have no centre and pass null.
  if (cls == 0) {
    centre = Translation(o->parts ? o->parts->world : o->world);
  } else if (cls <= 8 && cls != 6) {
    // volume.part counts from 1, with 0 for none: 3 means joint 2. With no joint found the
    // object's own matrix is used.
    const ModelPart* joint = o->volume.part ? ModelGetJoint(o, int(o->volume.part) - 1) : nullptr;
    const Mtx44& m = joint ? joint->world : o->world;
    const Vec4& c = o->volume.centre;
    centre = Vec4{m.m[12] + c.x * m.m[0] + c.y * m.m[4] + c.z * m.m[8],
                  m.m[13] + c.x * m.m[1] + c.y * m.m[5] + c.z * m.m[9],
                  m.m[14] + c.x * m.m[2] + c.y * m.m[6] + c.z * m.m[10], 1.0f};
  } else {
    centreOf = nullptr;
  }
  uint32_t bucket = o->drawBucket;
  uint16_t slot = o->drawSlot;
  // Classes 0, 1 and 8 fix only the bucket and go on with the object's stored slot; 2 to 7 fix
  // both.
  switch (cls) {
    case 0: bucket = 6; break;
    case 1: bucket = 10; break;
    case 2: bucket = 4, slot = 4; break;
    case 3: bucket = 4, slot = 2; break;
    case 4: bucket = 4, slot = 1; break;
    case 5: bucket = 9, slot = 1; break;
    case 6: bucket = 14, slot = 1; break;
    case 7: bucket = 4, slot = 1; break;
    case 8: bucket = 11; break;
    default: break;
  }
  if (cls == 7) {
    // Cleared so that the first DefaultNodes run draws the nodes without MODEL_DATA_SECOND_SET.
    // That run sets the flag at its end, and a later one then draws the other set.
    o->flags &= ~MODEL_DRAW_SECOND_SET;
    uint16_t first = o->drawSlot;
    // The priority is worked out here only to see whether the object is hidden; the registration
    // below goes in with a fixed slot.
    DrawPriorityFromDepth(centreOf, radius, kNear, 10, &first);
    if (first == DRAW_PRIORITY_HIDDEN) return;
    Register(o, StatFlagTest(STAT_FLAG_LOOKUP_PALETTE) ? ModelDrawCallbackLookup : ModelDrawCallback, 11,
             DRAW_PRIORITY_HIDDEN);
  }
  DrawPriorityFromDepth(cls == 6 ? nullptr : centreOf, radius, cls == 6 ? 0.0f : kNear, bucket, &slot);
  // Stored before the exit, so a hidden object carries DRAW_PRIORITY_HIDDEN in drawSlot.
  o->drawSlot = slot;
  if (slot == DRAW_PRIORITY_HIDDEN) return;

  if (DwrModel* model = o->drawModel) {
    model->SetExternalMatrices(1);
    int n = 0;
    // Bone numbers follow the order of the part list. The translation is scaled on a copy, leaving
    // the part's world matrix in world units.
    for (const ModelPart* p = o->parts; p; p = p->nextPart, ++n) {
      Mtx44 m = p->world;
      for (int c = 12; c < 15; ++c) m.m[c] *= kPcUnits;
      model->SetBoneMatrixByNumber(n, m.m);
    }
  }

  const bool lookup = StatFlagTest(STAT_FLAG_LOOKUP_PALETTE) != 0;
  DrawCallback callback;
  // The order is the priority: the second model kind keeps its own callbacks even during event
  // drawing, and event drawing goes ahead of the palette lookup.
  if (o->modelKind == MODEL_KIND_SECOND)
    callback = lookup ? ModelDrawCallbackKind2Lookup : ModelDrawCallbackKind2;
  else if (StatFlagTest(STAT_FLAG_EVENT_DRAW) || RenderModeCurrent == 13)
    callback = ModelDrawCallbackEvent;
  else
    callback = lookup ? ModelDrawCallbackLookup : ModelDrawCallback;
  Register(o, callback, bucket, slot);
}

// --- Callbacks ---------------------------------------------------------------------------------------

namespace {

// Shared body of the plain and lookup callbacks. The colour setup runs once for the object, before
// the loop, because it writes to all its drawing models; cull, placement and depth are then set
// for each node drawn.
void DefaultNodes(ModelObject* o, bool lookup) {
  DropShadow(o);
  ModelDrawColorSetup(o);
  const Mtx44& w = PlacementMatrix(o);
  for (ModelData* n = o->dataList; n; n = n->nextNode) {
    if (!NodeDrawn(o, n)) continue;
    DwrModel* model = n->drawModel;
    SetCullFor(o, model);
    PlaceNode(o, n, w);
    model->SetZTest(o->depthMode != MODEL_DEPTH_NO_TEST);
    model->SetZWrite(o->depthMode != MODEL_DEPTH_NO_WRITE);
    // The lookup call adds its filter node to the same layer just before the model. When it
    // returns 0 nothing was added and the model is left out as well.
    if (!lookup || ModelDrawLookupNode(o, n)) AddDrawn(0, n);
  }
  // Ends with the plain lookup, so that the mode of the last node is not the last one set.
  if (lookup) AddDefault(DwrLutFilterNodeGet(LOOKUP_PLAIN));
  if (o->drawClass == 7) o->flags |= MODEL_DRAW_SECOND_SET;
}

// Only the first data node is drawn for this kind, and its texture scroll advances here, once for
// each callback run.
void Kind2Node(ModelObject* o, bool lookup) {
  ModelDrawColorSetup(o);
  ModelData* n = o->dataList;
  if (n) ModelDrawUVScroll(n);
  // A model that does not write depth goes to layer 0, the others to layer 1; its lookup node must
  // use the same layer.
  const int layer = o->depthMode == MODEL_DEPTH_NO_WRITE ? 0 : 1;
  if (n && n->drawModel) {
    DwrModel* model = n->drawModel;
    SetCullFor(o, model);
    PlaceNode(o, n, o->parts ? o->parts->world : o->world);
    if (o->depthMode == MODEL_DEPTH_NO_WRITE) {
      model->SetZTest(1);
      model->SetZWrite(0);
    } else {
      model->SetZTest(o->depthMode != MODEL_DEPTH_NO_TEST);
      model->SetZWrite(1);
    }
    if (!lookup || ModelDrawLookupNodeKind2(o, n, layer)) AddDrawn(layer, n);
  }
  // Runs whether or not the model was added, and puts the plain lookup at the end of both places
  // this kind can leave one set.
  if (lookup) {
    Add(1, DwrLutFilterNodeGet(LOOKUP_PLAIN));
    AddDefault(DwrLutFilterNodeGet(LOOKUP_PLAIN));
  }
}

}  // namespace

void ModelDrawCallback(void* object) { DefaultNodes(Object(object), false); }
void ModelDrawCallbackLookup(void* object) { DefaultNodes(Object(object), true); }
void ModelDrawCallbackKind2(void* object) { Kind2Node(Object(object), false); }
void ModelDrawCallbackKind2Lookup(void* object) { Kind2Node(Object(object), true); }

// Draws every node with flag 0x8 from the object's own matrix, without looking at part 0 or the
// palette lookup. Nodes with extra data are morphed and go to the default layer; the others get a
// layer from their depth handling.
void ModelDrawCallbackEvent(void* object) {
  ModelObject* o = Object(object);
  DropShadow(o);
  ModelDrawColorSetup(o);
  for (ModelData* n = o->dataList; n; n = n->nextNode) {
    if (!(n->flags & MODEL_DATA_FLAG8)) continue;
    DwrModel* model = n->drawModel;
    if (n->extra) {
      if (!model) continue;
      // The reset goes ahead of the loop, since several slots may each add their track to the same
      // node. Slots without a track are skipped.
      WorldScenarioPortGet().KeyStreamResetMorph(n);
      for (const ModelData::MorphSlot& m : n->morph)
        if (m.track) WorldScenarioPortGet().KeyStreamApplyMorph(n, m.frame, m.track);
      PlaceRoot(o, model, o->world);
      AddDefault(model);
      continue;
    }
    if (!model) continue;
    SetCullFor(o, model);
    PlaceNode(o, n, o->world);
    int layer = 1;
    // Replaces the global colour that ModelDrawColorSetup gave this model, so it has to come after
    // that call. A byte of 128 becomes 0.5.
    if (o->flags & MODEL_DRAW_NODE_COLOUR) {
      const float c[4] = {n->colour[0] / 256.0f, n->colour[1] / 256.0f, n->colour[2] / 256.0f, n->colour[3] / 256.0f};
      model->SetGlobalColor(1, c);
      model->SetZTest(0);
      model->SetZWrite(1);
    } else if (o->depthMode == MODEL_DEPTH_NO_WRITE) {
      model->SetZTest(1);
      model->SetZWrite(0);
      layer = 0;
    } else {
      model->SetZTest(o->depthMode != MODEL_DEPTH_NO_TEST);
      model->SetZWrite(1);
    }
    AddDrawn(layer, n);
  }
}

// --- Colours -----------------------------------------------------------------------------------------

float ModelDrawDiffuseScale(int lightClass, int environmentByte) {
  switch (lightClass) {
    case 0:
    case 1:
      switch (environmentByte) {
        case 0: return 1.0f;
        case 1: return 2.0f;
        case 2: return 4.0f;
        case 4: return 0.75f;
        case 5: return 1.5f;
        default: return 0.5f;
      }
    case 4: return 0.75f;
    case 5: return 1.0f;
    case 6: return 2.0f;
    default: return 0.5f;
  }
}

// Sets lights, then transparency, then material colours on all the object's drawing models, taking
// the colours from the first data node. Returns the diffuse scale, or 0 when the object is too
// faint to draw. Without a data node the material step is left out.
float ModelDrawColorSetup(ModelObject* o) {
  ModelData* first = o->dataList;
  uint8_t ambient[4] = {128, 128, 128, 128};
  // With fixed lights the first node's colour stands in for the ambient bytes; otherwise the room
  // lights may change them from 128.
  if (o->flags & MODEL_DRAW_FIXED_LIGHTS) {
    LightStateEnable(1);
    LightStateSetup(LIGHT_CHANNEL0, 0, 0, 0, 0);
    LightStateSetup(LIGHT_ALPHA0, 0, 0, 0, 0);
    LightStateSetColor2(LIGHT_CHANNEL0_A, kFixedAmbient);
    if (first) {
      LightStateSetColor(LIGHT_CHANNEL0_A, ColourWord(first->colour));
      std::memcpy(ambient, first->colour, 4);
    }
  } else {
    RoomLights(o, ambient);
  }
  if (o->modelKind != MODEL_KIND_SECOND) {
    const float a = o->factors[0] * o->factors[1] * (first ? first->factor : 1.0f);
    // At 0.02 or less the models become fully transparent, and the colours below are not worth
    // setting.
    if (a <= 0.02f) {
      ForDrawingModels(o, [](DwrModel* m) { m->SetAlphaScale(0.0f); });
      return 0.0f;
    }
    float scale = 1.0f;
    if (a < 1.0f) {
      const uint8_t alpha = first ? first->colour[3] : 255;
      // The fade enters twice, once in the byte and once in the scale: with a 0.5 and a colour
      // alpha of 128, d is 64 and the scale 0.5 * 64 / 256 = 0.125.
      const auto d = static_cast<uint8_t>(std::trunc(static_cast<float>(alpha) * a));
      if (first) {
        uint8_t c[4] = {first->colour[0], first->colour[1], first->colour[2], d};
        LightStateSetColor(LIGHT_CHANNEL0_A, ColourWord(c));
      }
      scale = a * static_cast<float>(d) / 256.0f;
    }
    ForDrawingModels(o, [scale](DwrModel* m) { m->SetAlphaScale(scale); });
  }
  // Higher light classes do not read the byte in ModelDrawDiffuseScale, so 0 is passed without
  // asking the port.
  const int classByte = o->lightClass <= 1 ? WorldEffectPortGet().LightEnvClassByte(o->lightClass) : 0;
  const float diffuseScale = ModelDrawDiffuseScale(o->lightClass, classByte);
  if (!first) return diffuseScale;

  const float diffuse[4] = {first->colour[0] / 256.0f, first->colour[1] / 256.0f, first->colour[2] / 256.0f,
                            first->colour[3] / 256.0f};
  // Red, green and blue come from the ambient light, but alpha from the node's colour.
  const float global[4] = {ambient[0] / 256.0f, ambient[1] / 256.0f, ambient[2] / 256.0f, first->colour[3] / 256.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The fourth specular byte acts as a switch: when it is not 0 the node's own three bytes are
  // used, otherwise bytes 5 to 7 of its first record. With neither, the specular colour stays
  // black.
  const uint8_t* shine = first->specular[3] ? first->specular : nullptr;
  const uint8_t* record = Record(first, 0);
  if (!shine && record) shine = record + 5;
  if (shine)
    for (int i = 0; i < 3; ++i) specular[i] = shine[i] / 256.0f;
  const int specularOn = SpecularOn() ? 1 : 0;
  const uint8_t lightClass = o->lightClass;
  ForDrawingModels(o, [&](DwrModel* m) {
    m->SetDiffuseOverride(1, diffuse);
    m->SetSpecularOverride(specularOn, specular, kSpecularPower);
    m->SetGlobalColor(1, global);
    if (lightClass == 4) {
      m->SetLightsOverride(1);
      // Replaces the alpha scale set earlier, so class 4 has 0.7 whatever the fade, unless the
      // early return was taken.
      m->SetAlphaScale(0.7f);
    }
  });
  return diffuseScale;
}

void ModelDrawUVScroll(ModelData* node) {
  // While the flag is set the offsets stay where they are and the model is not touched, so
  // scrolling goes on from the same place afterwards.
  if (FlagWordsTest(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, GAME_FLAG_UV_SCROLL_STOPPED)) return;
  float* s = node->uvScroll;
  if (!(node->drawFlags & MODEL_DRAW_UV_SCROLL)) {
    s[0] = s[1] = 0.0f;
    return;
  }
  // Entries 0 and 1 are the running offsets, 2 and 3 the steps added at each call.
  s[0] = Wrap2(s[0] + s[2]);
  s[1] = Wrap2(s[1] + s[3]);
  // The second offset is turned round for the drawing model: 0.25 is passed as 0.75.
  if (node->drawModel) node->drawModel->SetUVOffset(1, s[0], 1.0f - s[1]);
}

// --- Texture swap and palette lookup -----------------------------------------------------------------

int ModelDrawFindTargetTexture(const ModelData* node, uint8_t textureIndex) {
  // The first pair naming the index decides; a slot id below the first slot's names no slot.
  const uint8_t id =
      RenderTexSwapLookup(static_cast<const uint8_t*>(node->matOverride), node->matOverrideLength, textureIndex);
  return id >= RENDER_TEX_ID_FIRST ? id - RENDER_TEX_ID_FIRST : -1;
}

// Null means draw the model itself, which AddDrawn does; that is also the result when the shared
// nodes have run out.
DwrNode* ModelDrawTextureSwap(ModelData* node) {
  if (!(node->drawFlags & MODEL_DRAW_OVERRIDE) || !node->records || !node->drawModel) return nullptr;
  int slot = -1;
  // The search ends at the first record whose texture has a target slot, and that one slot serves
  // the whole model.
  for (uint32_t i = 0; i < node->recordCount && slot < 0; ++i) slot = ModelDrawFindTargetTexture(node, Record(node, i)[1]);
  if (slot < 0 || g_swapNodesUsed >= MODEL_DRAW_SWAP_NODES) return nullptr;
  DwrModelTextureNode& n = g_swapNodes[g_swapNodesUsed++];
  n.Set(node->drawModel, RenderTexSlotTexture(slot));
  return &n;
}

// Types 2 and 4 are told apart from the rest: 2 is always grey, 4 depends on the texture's
// palette, and any other type is plain.
int ModelDrawTextureClass(const uint8_t* entry, const uint8_t* pack, uint32_t packLength, int type) {
  if (type == 2) return kTextureClassGrey;
  if (type != 4) return kTextureClassPlain;
  if (!entry) return kTextureClassGrey;
  const TexPicture picture = TexPictureLoad(entry);
  if (picture.format != kFormatIndexed8) return kTextureClassGrey;
  uint32_t bytes = 0;
  const uint8_t* palette = TexPicturePalette(TexPack{const_cast<uint8_t*>(pack), packLength}, entry, &bytes);
  // The sum below reads up to entry 23 at four bytes each, so a palette under 96 bytes must be
  // turned away first.
  if (!palette || bytes < 24 * 4) return 0;
  uint32_t green = 0;
  // Adds the second byte of 16 entries, 0 to 7 and 16 to 23. The limit of 1024 is an average of
  // 64; at or above it the texture is classed as not drawn.
  for (int i = 0; i < 24; ++i)
    if (i < 8 || i >= 16) green += palette[4 * i + 1];
  return green >= 1024 ? kTextureClassSkip : 0;
}

// Each record overwrites mode, so the last one decides for the whole node, and a node without
// records keeps LOOKUP_PLAIN. Returns 1 when the lookup node was added and the model should
// follow.
int ModelDrawLookupNode(ModelObject* o, ModelData* node) {
  if (!node->drawModel) return 0;
  int mode = LOOKUP_PLAIN;
  const uint16_t room = g_SystemWork->game.currentRoom;
  for (uint32_t i = 0; i < node->recordCount; ++i) {
    const uint8_t* r = Record(node, i);
    if (!r) break;
    const auto texClass = [&](int type) {
      return ClassToMode(ModelDrawTextureClass(TextureEntry(node, r[1]), node->textures, node->textureLength, type));
    };
    // The first branch that matches wins. The swap flag goes before everything; special records
    // then get the plain lookup, except for kind 1, and for kind 6 while STAT_FLAG_KIND6_LOOKUP is
    // set, which fall through to the room cases and the texture class.
    if (node->drawFlags & MODEL_DRAW_OVERRIDE)
      mode = -1;
    else if (o->modelKind == MODEL_KIND_LIT && o->id < 0x50)
      mode = texClass(1);
    else if ((r[0] & kRecordSpecial) &&
             ((o->modelKind != 1 && o->modelKind != 6) || (o->modelKind == 6 && !StatFlagTest(STAT_FLAG_KIND6_LOOKUP))))
      mode = LOOKUP_PLAIN;
    else if (room == kRoomKind6Lookup && o->modelKind == 6 && o->id == kKind6LookupId)
      mode = LOOKUP_PLAIN;
    else if (room == kRoomKind6LookupFar && o->modelKind == 6 && o->id == kKind6LookupId &&
             o->viewDistance > kKind6LookupDistance)
      mode = LOOKUP_PLAIN;
    else
      mode = texClass(2);
  }
  return LookupFinish(o, mode, 0);
}

// As ModelDrawLookupNode, the last record decides, but there are no room or kind cases and the
// caller chooses the layer.
int ModelDrawLookupNodeKind2(ModelObject* o, ModelData* node, int layer) {
  if (!node->drawModel) return 0;
  int mode = LOOKUP_PLAIN;
  for (uint32_t i = 0; i < node->recordCount; ++i) {
    const uint8_t* r = Record(node, i);
    if (!r) break;
    if (node->drawFlags & MODEL_DRAW_OVERRIDE) {
      mode = -1;
      continue;
    }
    // Special records have their palette examined, which can leave the model undrawn; the rest use
    // the grey class.
    const int type = (r[0] & kRecordSpecial) ? 4 : 2;
    mode = ClassToMode(ModelDrawTextureClass(TextureEntry(node, r[1]), node->textures, node->textureLength, type));
  }
  return LookupFinish(o, mode, layer);
}

// Works on the list of the given pass instead of the current run list, and does nothing when that
// pass has none. ModelDrawLookupOff is its counterpart.
void ModelDrawLookupOn(int pass, int layer) {
  if (DwrNodeList* list = GameNodeListGet(pass)) list->Add(layer, DwrLutFilterNodeGet(LOOKUP_PLAIN));
}

void ModelDrawLookupOff(int pass, int layer) {
  if (DwrNodeList* list = GameNodeListGet(pass)) list->Add(layer, DwrLutFilterNodeGet(LOOKUP_OFF));
}

// --- View updates and the frame ----------------------------------------------------------------------

void ModelDrawViewUpdate() {
  CamApplyProjection();
  // The packet is local and nothing is put between its begin and end.
  DrawPacket packet;
  DrawPacketBegin(&packet);
  DrawPacketEnd(&packet);
}

void ModelDrawFrameViewUpdate() {
  // Set ahead of the view update, and only once the room is built.
  if (g_SystemWork->sysFlags & SYS_FLAG_ROOM_BUILT) StatFlagSet(STAT_FLAG_FRAME_VIEW);
  ModelDrawViewUpdate();
}

// Swap nodes are handed out from the start of the array again after this, so call it only when no
// node list still to be drawn points to them.
void ModelDrawFrameReset() { g_swapNodesUsed = 0; }
