/*
 * Validates a model block and its texture pack, binds them to a ModelData node and builds the
 * chain of parts that forms the model's skeleton. ModelSetData runs the stages in order: check,
 * release the old data, create and fill a node, append it, build the parts. The binding code
 * follows offsets without bounds tests, so it must run only on a block that ModelBinCheck has
 * passed. Nodes keep pointers into the block and pack rather than copies, so both must outlive
 * them.
 */
#include "prog/world/model/model_data.h"

#include <new>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

DataPool g_DataPools[2];
UnitPool* g_DataPool = &g_DataPools[0];

namespace {

// kOlderHeader equals kMirror: the older header ends where the mirror offset begins, so that word
// may be read only once the newer layout is known.
enum : uint32_t {
  kJointTable = 0x04,
  kJointCount = 0x09,
  kRecordCount = 0x0A,
  kRecordTable = 0x0C,
  kDrawingWord = 0x14,
  kVersion = 0x18,
  kInBetween = 0x1C,
  kExtra = 0x20,
  kBounds = 0x28,
  kMirror = 0x2C,
  kOlderHeader = 0x2C,
  kNewerHeader = 0x30,
  kBoundsWords = 7,
  kMirrorHeader = 4,
};

// The parts the player's model never links (its attachments).
constexpr int kPlayerUnlinkedFirst = 34;
constexpr int kPlayerUnlinkedLast = 63;

bool Newer(const uint8_t* block) { return DwrLoadLE32(block + kVersion) == MODEL_BIN_NEWER_LAYOUT; }

// Joint indices of an in-between entry or a mirror entry must name joints of the model.
bool JointOk(int32_t joint, uint32_t count) { return joint >= 0 && static_cast<uint32_t>(joint) < count; }

Vec4 LoadVec3(const uint8_t* p) {
  return Vec4{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), 1.0f};
}

// Expects a newly created node: extra is left at its null default when the block has none, and its
// flag is set here but not cleared.
void Bind(ModelData* node, uint8_t* block, uint32_t length, uint8_t* textures, uint32_t textureLength) {
  node->block = block;
  node->blockLength = length;
  node->textures = textures;
  node->textureLength = textureLength;
  node->recordCount = DwrLoadLE16(block + kRecordCount);
  node->records = node->recordCount ? block + DwrLoadLE32(block + kRecordTable) : nullptr;
  node->drawingWord = DwrLoadLE32(block + kDrawingWord);
  if (const uint32_t extra = DwrLoadLE32(block + kExtra)) {
    node->extra = block + extra;
    node->flags |= MODEL_DATA_HAS_EXTRA;
  }
  node->spare = 0;
  const uint8_t* bounds = block + DwrLoadLE32(block + kBounds);
  node->bounds[0] = LoadVec3(bounds);
  node->bounds[1] = LoadVec3(bounds + 16);
  node->drawModel = nullptr;
}

// Checks the pack and the block. The pack is marked on its first use, before the block is checked: a
// pack lying inside the block changes the block's words as the block is then read.
bool Acceptable(const uint8_t* block, uint32_t length, uint8_t* textures, uint32_t textureLength) {
  if (!block || !textures) return false;
  if (PS2TEX::Assign(textures, textureLength) != TEXPACK_ASSIGN_OK) {
    RoomBlockRefuse("model textures", "%s", TexPackLastError());
    return false;
  }
  return ModelBinCheck(block, length, "model data");
}

// Works in passes over chain, which maps a joint index to its part. False means the part pool ran
// out, with the parts already released.
bool BuildSkeleton(ModelObject* model, const uint8_t* block) {
  ModelReleaseParts(model);
  const uint32_t n = block[kJointCount];
  model->partCount = static_cast<uint8_t>(n);
  if (n == 0) return true;

  ModelPart* chain[256];
  // One run of n parts is tried first; failing that, the parts are created singly and linked here.
  // The flag tells the two cases apart, and the walk along nextPart relies on the run arriving
  // already linked.
  if (BaseObject* run = g_PartPool->CreateRun(n)) {
    model->flags |= UNIT_PARTS_IN_ARRAY;
    model->parts = static_cast<ModelPart*>(run);
    ModelPart* p = model->parts;
    for (uint32_t i = 0; i < n; ++i, p = p->nextPart) chain[i] = p;
  } else {
    model->flags &= ~UNIT_PARTS_IN_ARRAY;
    ModelPart* last = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
      auto* p = static_cast<ModelPart*>(g_PartPool->Create(0));
      if (!p) {
        // Each earlier part is already reachable from model->parts, so the release covers a
        // half-built chain.
        ModelReleaseParts(model);
        return false;
      }
      if (last)
        last->nextPart = p;
      else
        model->parts = p;
      last = p;
      chain[i] = p;
    }
  }

  const uint8_t* joints = block + DwrLoadLE32(block + kJointTable);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = joints + MODEL_BIN_JOINT_SIZE * i;
    ModelPart* p = chain[i];
    p->parent = e[1] == MODEL_BIN_NO_PARENT ? static_cast<FrameObject*>(model) : chain[e[1]];
    p->position = LoadVec3(e + 4);
  }
  // Rest positions are relative, so each joint undoes its own offset and its parent's accumulated
  // one: a joint at y = 5 under a root joint at y = 10 gets a translation of -15. Ascending order
  // matters, since the parent's matrix must be finished first.
  for (uint32_t i = 0; i < n; ++i) {
    ModelPart* p = chain[i];
    MtxMakeTranslation(&p->inverseBind, -p->position.x, -p->position.y, -p->position.z);
    if (p->parent != model) {
      const auto* parent = static_cast<const ModelPart*>(p->parent);
      MtxMul(&parent->inverseBind, &p->inverseBind, &p->inverseBind);
    }
  }
  MtxMakeTranslation(&model->world, model->position.x, model->position.y, model->position.z);
  ModelCalcPartMatrices(model);
  ModelLinkPartMatrices(model);
  // All three matrices start equal, so the history shows no motion before the first update.
  for (ModelPart* p = model->parts; p; p = p->nextPart) p->jointPrev = p->jointOlder = p->jointWorld;

  model->inBetween = nullptr;
  model->inBetweenCount = 0;
  model->mirrorTable = nullptr;
  if (Newer(block)) {
    if (const uint32_t at = DwrLoadLE32(block + kInBetween)) {
      model->inBetweenCount = DwrLoadLE32(block + at);
      model->inBetween = block + at + 4;
    }
    // The stored word is 4 below the table, whose own header takes 4 more bytes: a word of 0x100
    // puts the first partner entry at 0x108.
    if (const uint32_t at = DwrLoadLE32(block + kMirror)) model->mirrorTable = block + at + 4 + kMirrorHeader;
  }
  return true;
}

// A binding that failed once the old data was let go leaves the model without data and skeleton.
ModelData* Unbound(ModelObject* model) {
  ModelReleaseData(model);
  ModelReleaseParts(model);
  model->inBetween = nullptr;
  model->inBetweenCount = 0;
  model->mirrorTable = nullptr;
  model->flags &= ~(UNIT_DATA_BOUND | UNIT_SKELETON);
  return nullptr;
}

}  // namespace

ModelData::ModelData() : BaseObject(uint32_t{UNIT_LIVE} | MODEL_DATA_FLAG8) { MtxUnit(&matrix); }

ModelData::~ModelData() {
  if (drawModel) ModelPmdDestroyInstance(drawModel);
  drawModel = nullptr;
}

int DataPool::Construct(void* slot, uintptr_t) {
  new (slot) ModelData();
  return 1;
}

// Each table is proved to fit before its contents are read, so the order of the tests matters. On
// refusal the comma expression records the message and then yields 0.
int ModelBinCheck(const uint8_t* block, uint32_t length, const char* name) {
  if (!block) return (RoomBlockRefuse(name, "no block"), 0);
  // The length test comes first, so the version word is read only when at least 0x2C bytes exist.
  if (length < kOlderHeader || (Newer(block) && length < kNewerHeader))
    return (RoomBlockRefuse(name, "%u bytes, shorter than its %u-byte header", length,
                  length >= kVersion + 4 && Newer(block) ? kNewerHeader : kOlderHeader), 0);
  const uint32_t n = block[kJointCount];
  const uint32_t joints = DwrLoadLE32(block + kJointTable);
  if (n && !RoomBlockFits(length, joints, n, MODEL_BIN_JOINT_SIZE))
    return (RoomBlockRefuse(name, "%u joints from offset %u do not fit", n, joints), 0);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t parent = block[joints + MODEL_BIN_JOINT_SIZE * i + 1];
    // A parent must have a lower index: joint 3 may name 0, 1, 2 or 255. That rules out cycles and
    // lets BuildSkeleton finish parents before children in one pass.
    if (parent != MODEL_BIN_NO_PARENT && parent >= i) return (RoomBlockRefuse(name, "joint %u has parent %u, not an earlier joint", i, parent), 0);
  }
  const uint32_t records = DwrLoadLE16(block + kRecordCount), recordTable = DwrLoadLE32(block + kRecordTable);
  if (records && !RoomBlockFits(length, recordTable, records, MODEL_BIN_RECORD_SIZE))
    return (RoomBlockRefuse(name, "%u records from offset %u do not fit", records, recordTable), 0);
  const uint32_t extra = DwrLoadLE32(block + kExtra);
  if (extra >= length) return (RoomBlockRefuse(name, "the extra block at offset %u lies outside its %u bytes", extra, length), 0);
  const uint32_t bounds = DwrLoadLE32(block + kBounds);
  if (!RoomBlockFits(length, bounds, kBoundsWords, 4))
    return (RoomBlockRefuse(name, "the bounds record at offset %u does not fit in its %u bytes", bounds, length), 0);
  if (!Newer(block)) return 1;

  if (const uint32_t at = DwrLoadLE32(block + kInBetween)) {
    if (!RoomBlockFits(length, at, 1, 4)) return (RoomBlockRefuse(name, "the in-between table at offset %u lies outside its %u bytes", at, length), 0);
    const int32_t count = static_cast<int32_t>(DwrLoadLE32(block + at));
    // A negative count is refused before the cast, which would turn it into a huge unsigned one.
    // Five entries need 4 + 5 * 8 = 44 bytes from the table offset.
    if (count < 0 || !RoomBlockFits(length, at + 4, static_cast<uint32_t>(count), MODEL_BIN_INBETWEEN_SIZE))
      return (RoomBlockRefuse(name, "%d in-between entries from offset %u do not fit", count, at + 4), 0);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = block + at + 4 + MODEL_BIN_INBETWEEN_SIZE * i;
      for (int k = 0; k < 3; ++k)
        if (!JointOk(DwrLoadLE16(e + 2 * k), n)) return (RoomBlockRefuse(name, "in-between entry %u names joint %u", i, DwrLoadLE16(e + 2 * k)), 0);
    }
  }
  if (const uint32_t word = DwrLoadLE32(block + kMirror)) {
    // Summed in 64 bits because a 32-bit sum could wrap: 0xFFFFFFFC + 8 would come out as 4 and
    // pass as an offset inside the block.
    const uint64_t entries = uint64_t{word} + 4 + kMirrorHeader;
    if (entries > length || !RoomBlockFits(length, static_cast<uint32_t>(entries), n, 2))
      return (RoomBlockRefuse(name, "the mirror table for %u joints at offset %u does not fit", n, word + 4), 0);
    for (uint32_t i = 0; i < n; ++i) {
      const int16_t partner = static_cast<int16_t>(DwrLoadLE16(block + entries + 2 * i));
      if (partner != -1 && !JointOk(partner, n)) return (RoomBlockRefuse(name, "mirror entry %u names joint %u", i, static_cast<uint16_t>(partner)), 0);
    }
  }
  return 1;
}

ModelData* ModelDataCreate(UnitPool* pool, uint8_t* block, uint32_t length, uint8_t* textures, uint32_t textureLength) {
  if (!Acceptable(block, length, textures, textureLength)) return nullptr;
  auto* node = static_cast<ModelData*>(pool->Create(0));
  if (node) Bind(node, block, length, textures, textureLength);
  return node;
}

ModelData* ModelSetData(ModelObject* model, uint8_t* block, uint32_t length, uint8_t* textures,
                        uint32_t textureLength) {
  if (!Acceptable(block, length, textures, textureLength)) return nullptr;
  // From here the old data is gone, so a failure can no longer leave the model as it was and goes
  // through Unbound.
  ModelReleaseData(model);
  auto* node = static_cast<ModelData*>(g_DataPool->Create(0));
  if (!node) return Unbound(model);
  Bind(node, block, length, textures, textureLength);
  // Appended before the skeleton is built, so that Unbound finds the node on the list and can
  // release it if the parts run out.
  ModelAddData(model, node);
  if (!BuildSkeleton(model, block)) return Unbound(model);
  model->flags |= UNIT_DATA_BOUND | UNIT_SKELETON;
  model->factors[0] = model->factors[1] = 1.0f;
  model->stateBytes[0] = model->stateBytes[1] = 0;
  model->linkWord = 0;
  model->secondList = nullptr;
  if (model->modelKind == 0) model->flags |= UNIT_ROOM_LIT;
  // Both bounds are inclusive and the loop also stops at the part count: with 40 parts, joints 34
  // to 39 are marked.
  if (model == g_PlayerUnit)
    for (int i = kPlayerUnlinkedFirst; i <= kPlayerUnlinkedLast && i < model->partCount; ++i)
      ModelGetJoint(model, i)->partFlags |= PART_NOT_LINKED;
  return node;
}

int ModelDataSetMatOverride(ModelData* node, const void* record, uint32_t length) {
  constexpr uint32_t kSwapHeaderBytes = 4, kSwapPairBytes = 2;
  const auto* table = static_cast<const uint8_t*>(record);
  if (!table || length < kSwapHeaderBytes || length < kSwapHeaderBytes + kSwapPairBytes * uint32_t{table[0]}) return 0;
  node->matOverride = record;
  node->matOverrideLength = length;
  node->drawFlags |= MODEL_DRAW_OVERRIDE;
  return 1;
}

void ModelDataClearMatOverride(ModelData* node) {
  node->drawFlags &= ~MODEL_DRAW_OVERRIDE;
  node->matOverride = nullptr;
  node->matOverrideLength = 0;
}

void ModelSetOpacity(ModelObject* model, float opacity) {
  for (ModelData* node = model->dataList; node; node = node->nextNode) node->factor = opacity;
}

void ModelDataSetAlpha(ModelData* node, uint16_t alpha) {
  node->alpha = alpha;
  if (alpha)
    node->drawFlags |= MODEL_DRAW_OVERRIDE;
  else
    node->drawFlags &= ~MODEL_DRAW_OVERRIDE;
}

void ModelDataSetMode(ModelData* node, uint8_t mode) { node->drawMode = mode; }

// Writes into the bound block itself, so any other node bound to the same block sees the new
// colours.
void ModelDataSetColour(ModelData* node, uint8_t r, uint8_t g, uint8_t b) {
  for (uint32_t i = 0; i < node->recordCount; ++i) {
    uint8_t* e = node->records + MODEL_BIN_RECORD_SIZE * i;
    e[5] = r, e[6] = g, e[7] = b;
  }
}

void ModelDataSetTexPack2(ModelData* node, uint8_t* pack, uint32_t length) {
  node->textures2 = pack;
  node->textures2Word = pack && length >= 8 ? DwrLoadLE32(pack + 4) : 0;
}

// Pool 0 is the part pool and any other value the first data pool; the cast gives both branches
// one reference type.
void ModelNodePoolInit(int pool, uint32_t count) {
  // Init frees the previous room's buffer, unless its memory area went with it.
  UnitPool& p = pool == 0 ? static_cast<UnitPool&>(g_PartPools[0]) : g_DataPools[0];
  p.Init(count);
}
