// Console model data (ModelBin: a ".bin" model file or a model slot of a data package) bound to a
// model object: ModelSetData checks the block against its length once, builds the model's chain of
// parts with their parents, rest positions and inverse bind matrices, links the skeleton, and records
// the block with its texture pack in a ModelData node on the model's data list. The node is also where
// the block's PC drawing model hangs and where the per-node drawing settings live.
//
// ModelBin header (little-endian, offsets from the block start; other bytes are the drawing side's):
//   +0x04 u32 joint table offset (16-byte entries: +1 parent index, 255 = the model; +4 3 f32 rest
//         position relative to the parent; parents come before their children)
//   +0x09 u8 joint count (0 = no skeleton)
//   +0x0A u16 record count, +0x0C u32 record table offset (16-byte entries)
//   +0x14 u32 a word for the drawing side
//   +0x18 u32 layout version: MODEL_BIN_NEWER_LAYOUT, else the older layout
//   +0x1C u32 newer layout: in-between joint table offset (s32 count, then 8-byte entries: target,
//         joint b, joint c, weight in hundredths), 0 none
//   +0x20 u32 extra block offset, 0 none
//   +0x28 u32 bounds record offset (7 words: two float triples at words 0 to 2 and 4 to 6)
//   +0x2C u32 newer layout: mirror table offset less 4, 0 none; the table is a 4-byte header and one
//         s16 partner joint (or -1) per joint
// Offsets stay offsets and are resolved when the block is bound; nothing is written into the block
// but the record colours (ModelDataSetColour).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/objects/unit_pool.h"

class DwrModel;
class ModelObject;

enum : uint32_t {
  MODEL_BIN_NEWER_LAYOUT = 0x20030818u,
  MODEL_BIN_JOINT_SIZE = 16,
  MODEL_BIN_RECORD_SIZE = 16,
  MODEL_BIN_INBETWEEN_SIZE = 8,
  MODEL_BIN_NO_PARENT = 255,
};

// Node flags (the BaseObject flags word).
enum : uint32_t { MODEL_DATA_HAS_EXTRA = 0x2, MODEL_DATA_PASS = 0x4, MODEL_DATA_FLAG8 = 0x8 };
// Draw flags.
enum : uint8_t { MODEL_DRAW_UV_SCROLL = 0x1, MODEL_DRAW_OVERRIDE = 0x4, MODEL_DRAW_FLAG8 = 0x8 };

// The key-stream channel of a data node, driven by the scenario's key streams: the stream playing (null:
// idle), the bytes it was checked against, its frame, play flags (1 loop, 2 hold, 4 reverse) and whether
// a cut-scene drives it. The morph slots below are its samples, each pointing back at the channel.
struct KeyChannel {
  const uint8_t* stream = nullptr;
  uint32_t length = 0;
  int16_t frame = 0;
  uint8_t playFlags = 0;
  uint8_t cutScene = 0;
  uint8_t ending = 0;  // stopped at its end: this frame's sample is drawn, the next step idles it
};

class ModelData : public BaseObject {
 public:
  ModelData();
  // Destroys the node's drawing model.
  ~ModelData() override;

  uint8_t* block = nullptr;  // the bound ModelBin
  uint32_t blockLength = 0;
  uint8_t* textures = nullptr;  // the bound texture pack
  uint32_t textureLength = 0;
  ModelData* nextNode = nullptr;
  uint8_t colour[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // diffuse r, g, b and opacity
  uint8_t specular[4] = {};                      // r, g, b, specular present
  uint8_t* records = nullptr;
  uint8_t* extra = nullptr;
  uint32_t recordCount = 0;
  uint32_t drawingWord = 0;
  uint8_t spare = 0;
  float factor = 1.0f;
  uint8_t* textures2 = nullptr;  // second texture pack (scenery set-up) and its second word
  uint32_t textures2Word = 0;
  struct MorphSlot {
    float frame = 0.0f;
    const void* track = nullptr;  // the KeyChannel sampled
  } morph[5];
  KeyChannel channel;
  uint8_t drawFlags = 0;
  uint16_t alpha = 0;
  uint8_t drawMode = 0;
  const void* matOverride = nullptr;  // the swap table, matOverrideLength bytes
  uint32_t matOverrideLength = 0;
  float uvScroll[4] = {};  // u, v offsets and their per-frame steps
  Vec4 bounds[2] = {};
  Mtx44 matrix{};
  DwrModel* drawModel = nullptr;  // the PC model that draws this block
  int32_t nodeScaleOn = 0;
  float nodeScale[3] = {};
};

class DataPool : public UnitPool {
 public:
  DataPool() : UnitPool(sizeof(ModelData), POOL_DELETE_AT_ONCE) {}
  int Construct(void* slot, uintptr_t argument) override;
};
extern DataPool g_DataPools[2];

// Checks a model block against its length (header, joint table with its parents, records, extra
// block, bounds and the newer layout's tables); 1, or 0 with a message naming the block in
// RoomBlockLastError.
int ModelBinCheck(const uint8_t* block, uint32_t length, const char* name);

// Binds a block and its texture pack to the model, replacing any earlier data and skeleton. Null for
// a null or refused block or pack (the model keeps what it had), or for an exhausted data or part
// pool (the model is then left without data and skeleton: no parts, tables or bound flags).
ModelData* ModelSetData(ModelObject* model, uint8_t* block, uint32_t length, uint8_t* textures,
                        uint32_t textureLength);
// A node from the pool bound to the block; the caller appends it with ModelAddData.
ModelData* ModelDataCreate(UnitPool* pool, uint8_t* block, uint32_t length, uint8_t* textures,
                           uint32_t textureLength);

// The material override is a texture swap table of `length` bytes: byte 0 the pair count, from
// byte 4 the (texture index, slot id) pairs. 0 (the node unchanged) for a null table or one shorter
// than its pairs; else 1 with draw flag 0x4 set.
int ModelDataSetMatOverride(ModelData* node, const void* record, uint32_t length);
void ModelDataClearMatOverride(ModelData* node);
// Draw flag 0x4 follows alpha != 0, whatever override record is stored.
void ModelDataSetAlpha(ModelData* node, uint16_t alpha);
void ModelDataSetMode(ModelData* node, uint8_t mode);
// Bytes 5, 6 and 7 of every record-table entry.
void ModelDataSetColour(ModelData* node, uint8_t r, uint8_t g, uint8_t b);
// The opacity on every data node of the model (the draw's third factor, beside the model's two).
void ModelSetOpacity(ModelObject* model, float opacity);
// The pack's second word is read when the pack holds one.
void ModelDataSetTexPack2(ModelData* node, uint8_t* pack, uint32_t length);

// Destroys one PC model instance (the instance cache's). Declared here for the node's destructor.
void ModelPmdDestroyInstance(DwrModel* instance);

// The room's model-node pools (pool 0 the first, 1 the second), each resized to count units from the
// current memory area.
void ModelNodePoolInit(int pool, uint32_t count);
