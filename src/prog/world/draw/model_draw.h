// The model draw registration: every frame the game registers each model object to be seen. The
// registration finds the object's bounding sphere, asks the ordering table for a slot in the object's
// draw bucket, copies the skeleton's part matrices (translation x 0.01, in PC units) into its main
// drawing model by joint number and registers one of five draw callbacks. When the ordering table
// runs that bucket, the callback sets up lights, colours and the placement of each bound ModelData
// node's drawing model through its render state and adds it (or a texture-swap node, or the
// palette-lookup nodes around it) to the node list of the bucket being run. Nothing is drawn here.
#pragma once

#include <cstdint>

#include "dwr/render/filter/dwr_filter_nodes.h"

class DwrNode;
class ModelData;
class ModelObject;

// Object flags the drawing reads (the flags word of ModelObject).
enum : uint32_t {
  MODEL_DRAW_OWN_MATRIX = 0x4000,       // a one-part object is placed by its own world matrix
  MODEL_DRAW_FIXED_LIGHTS = 0x20000,    // a fixed light state instead of the room's lights
  MODEL_DRAW_SECOND_SET = 0x8000000,    // draw class 7: the second registration draws the second set
  MODEL_DRAW_NODE_COLOUR = 0x40000000,  // event drawing: the node's colour is the global colour
};
// Data node flag: the node belongs to draw class 7's second set.
enum : uint32_t { MODEL_DATA_SECOND_SET = 0x40 };
enum : uint8_t { MODEL_DEPTH_NORMAL = 0, MODEL_DEPTH_NO_WRITE = 1, MODEL_DEPTH_NO_TEST = 2 };
enum : uint8_t { MODEL_KIND_LIT = 0, MODEL_KIND_SECOND = 2 };
// Status flags the drawing reads and sets.
enum : uint32_t {
  STAT_FLAG_EVENT_DRAW = 9,
  STAT_FLAG_LOOKUP_PALETTE = 37,
  STAT_FLAG_NO_DROP_SHADOW = 55,
  STAT_FLAG_KIND6_LOOKUP = 85,
  STAT_FLAG_FRAME_VIEW = 99,
};
// Game flag 4 (the room flag bits) stops the UV scroll.
enum : uint32_t { GAME_FLAG_UV_SCROLL_STOPPED = 4 };
// Palette-lookup node modes (the lookup nodes' own): grey 0.8, grey 0.25, plain, white, off.
enum : int {
  LOOKUP_GREY80 = DWR_LUT_COLOR_LIGHT,
  LOOKUP_GREY25 = DWR_LUT_COLOR_DARK,
  LOOKUP_PLAIN = DWR_LUT_TEXEL,
  LOOKUP_WHITE = DWR_LUT_COLOR_FULL,
  LOOKUP_OFF = DWR_LUT_OFF,
};
enum : int { MODEL_DRAW_SWAP_NODES = 256 };

// Takes a ModelObject (the frame draw hands the units over untyped).
void ModelDrawRegister(void* object);
// The bounding radius: 0 for draw class 6, 999999 with a fixed bound, else the volume extent's length
// times the largest scale component.
float ModelDrawRadius(const ModelObject* object);

void ModelDrawCallback(void* object);
void ModelDrawCallbackKind2(void* object);
void ModelDrawCallbackLookup(void* object);
void ModelDrawCallbackKind2Lookup(void* object);
void ModelDrawCallbackEvent(void* object);

// The palette-lookup node of mode 2 (On), respectively 4 (Off), added to game node list `pass`.
void ModelDrawLookupOn(int pass, int layer);
void ModelDrawLookupOff(int pass, int layer);
// The camera projection applied again; the frame's form first sets status flag 99 when the room is
// built.
void ModelDrawViewUpdate();
void ModelDrawFrameViewUpdate();

// Lights, opacity and colour overrides of every drawing model of the object; the diffuse scale of
// its light class.
float ModelDrawColorSetup(ModelObject* object);
void ModelDrawUVScroll(ModelData* node);
// The swap node drawing the node's model with its swap table's render-texture slot, or null (no
// swap, or all MODEL_DRAW_SWAP_NODES used this frame).
DwrNode* ModelDrawTextureSwap(ModelData* node);
// The render-texture slot that the swap table's first pair naming the texture index (or any texture)
// gives, or -1 (no such pair, or its slot id is below 248).
int ModelDrawFindTargetTexture(const ModelData* node, uint8_t textureIndex);
// Adds the lookup node the node's records choose (1), or nothing when the node is not to be drawn (0).
int ModelDrawLookupNode(ModelObject* object, ModelData* node);
int ModelDrawLookupNodeKind2(ModelObject* object, ModelData* node, int layer);
// 16, 1040 or 2064 (or 0) by the texture-pack entry's kind; entry may be null.
int ModelDrawTextureClass(const uint8_t* entry, const uint8_t* pack, uint32_t packLength, int type);
// The diffuse scale of a light class, given the light environment's byte for classes 0 and 1.
float ModelDrawDiffuseScale(int lightClass, int environmentByte);
// Every frame: the swap nodes are taken from the start again.
void ModelDrawFrameReset();
