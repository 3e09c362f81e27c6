/*
 * Shared helpers for room objects: they create and place them, set their routine bytes and flags,
 * work with their joints and motions, and bind data from the loaded room file. The room data
 * helpers follow one path: find the block, check or bind it, and on failure set the caller's bit
 * in a report word. While that bit is set, later calls for the piece return at once without trying
 * again, so each piece needs a bit of its own. The camera block and the replacement dummy model
 * are the state kept here between calls.
 */
#include "prog/object/kit/obj_kit.h"

#include <cmath>
#include <cstdio>

#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

RoomObject* ObjMake(uint8_t kind, const PlacementData& data, const Vec4* position, const Vec4* rotation,
                    bool fromEnd) {
  auto* o = static_cast<RoomObject*>(fromEnd ? g_ObjPool.CreateFromEnd(kind) : g_ObjPool.Create(kind));
  if (!o) return nullptr;
  if (!ModelSetData(o, data.model, data.modelLength, data.texture, data.textureLength)) {
    // The slot was already taken from the pool, so it has to go back or it would stay occupied by
    // an object without a model.
    ObjRelease(&g_ObjPool, o);
    return nullptr;
  }
  // Both positions are set alike, so the new object does not seem to have moved from elsewhere.
  // The w given by the caller is ignored.
  o->position = o->prevPosition = position ? Vec4{position->x, position->y, position->z, 1.0f} : Vec4{0, 0, 0, 1};
  o->rotation = rotation ? *rotation : Vec4{};
  return o;
}

void ObjVolume(ModelObject* o, uint8_t part, float x, float y, float z, uint8_t flags) {
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{x, y, z, 0.0f};
  ModelVolumeSet(&o->volume, 0, part, &centre, &size, flags);
}

void ObjBoxBody(ModelObject* o) {
  HitBodyInit(&o->body, 0.0f, 1000.0f, -700.0f, 350.0f, 700.0f, 700, 1000.0f, 0, HIT_BODY_BOX, 0);
  // Comes after the init and clears only these bits, so the other flags the init left are kept.
  o->body.flags &= ~HIT_BODY_ON;
}

// All four bytes are written, so a call with just main and sub also puts step and argument back to
// 0.
void ObjSetRoutine(ModelObject* o, uint8_t main, uint8_t sub, uint8_t step, uint8_t argument) {
  o->routine[0] = main, o->routine[1] = sub, o->routine[2] = step, o->routine[3] = argument;
}

RoomObject* ObjOfKind(ModelObject* object, uint8_t kind) {
  // The pool is asked before the id is compared, because a unit of another pool could carry the
  // same number and the cast below would then be wrong.
  if (!object || !g_ObjPool.Holds(object) || !UnitIsLive(object) || object->id != kind) return nullptr;
  return static_cast<RoomObject*>(object);
}

void ObjShow(ModelObject* object, bool drawn) {
  if (drawn)
    object->flags |= OBJ_FLAG_DRAWN;
  else
    object->flags &= ~OBJ_FLAG_DRAWN;
}

bool ObjDrawn(const ModelObject* object) { return (object->flags & OBJ_FLAG_DRAWN) != 0; }

// ---- Joints and matrices ------------------------------------------------------------------------------

const Mtx44* ObjJointMatrix(ModelObject* object, int joint) {
  // Falls back to the object's own matrix, so callers always get a matrix and need no null test.
  if (const ModelPart* part = ModelGetJoint(object, joint)) return &part->world;
  return &object->world;
}

Vec4 ObjJointPoint(ModelObject* object, int joint, const Vec4& local) {
  Vec4 at;
  // With w at 1 the matrix's translation counts, whatever w the caller left in local.
  const Vec4 point{local.x, local.y, local.z, 1.0f};
  MtxApplyPoint(ObjJointMatrix(object, joint), &point, &at);
  at.w = 1.0f;
  return at;
}

// Treats only the first three components of rows 0 to 2, so scale is removed while the translation
// row stays. A row (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
void ObjNormaliseAxes(Mtx44* m) {
  for (int row = 0; row < 3; ++row) {
    float* r = &m->m[4 * row];
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (length > 0.0f) {
      r[0] /= length, r[1] /= length, r[2] /= length;
    } else {
      // Avoids a division by zero; a row whose length is not a number lands here too, as the
      // comparison is then false.
      r[0] = r[1] = r[2] = 0.0f;
      r[row] = 1.0f;
    }
  }
}

void ObjShift(ModelObject* object, const Vec4& d) {
  const Vec4 to{object->position.x + d.x, object->position.y + d.y, object->position.z + d.z, 1.0f};
  ModelSetPos(object, &to);
}

// In radians: a z row pointing along +z gives 0, one along +x gives about 1.57.
float ObjHeading(const Mtx44& m) { return std::atan2(m.at(2, 0), m.at(2, 2)); }

void ObjOverrideCamera(const Vec4& eye, const Vec4& target, float fov) {
  // Static because its address is handed to CamSetOverride and must stay valid after the return.
  // Each call overwrites the same block, so the last one wins.
  static CamBlock block;
  CamBlockSet(&block, &eye, &target, 0.0f, fov);
  // Set after CamBlockSet has filled the block and before the view matrix is computed from it.
  block.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  CamCalcViewMatrix(&block);
  CamSetOverride(&block);
}

int ObjMotionFrames(const MotionData* motion) {
  constexpr uint16_t kPlayRange = 0x3FFF;
  // The two high bits are masked off: a frame word of 0xC01E gives 30.
  return motion && motion->base ? motion->frameWord & kPlayRange : 0;
}

bool ObjMotionEnded(ModelObject* object) {
  // Not a plain query: MotUpdate advances the motion, so call this once a frame and do not add
  // another update. Without motion data nothing is stepped.
  return !object->motion.data || (MotUpdate(object) & MOT_STATUS_AT_END) != 0;
}

// ---- Checked room data ----------------------------------------------------------------------------

const uint8_t* ObjRoomBlock(uint32_t n, uint32_t* length) {
  *length = 0;
  auto* file = static_cast<uint8_t*>(g_SystemWork->roomData);
  // Size 0 stands for no usable file and leads to null, with length already 0.
  const uint32_t size = file ? TagBlockFileSize(file) : 0;
  return size ? TagBlockAt(file, size, n, length) : nullptr;
}

namespace {

// A report bit: when clear, the line is written (RoomBlockRefuse) and the bit set; when set, nothing.
void ReportOnce(uint32_t* reported, uint32_t bit, const char* what, const char* fault) {
  if (*reported & bit) return;
  *reported |= bit;
  // The text goes through "%s", so a percent sign in it is not taken as a format.
  RoomBlockRefuse(what, "%s", fault);
}

const uint8_t* RoomBlockNamed(uint32_t n, uint32_t* length, uint32_t* reported, uint32_t bit, char* name,
                              size_t nameSize) {
  // The longest result, with a ten-digit number, is 26 characters and a NUL, which fits the
  // callers' 40 bytes.
  std::snprintf(name, nameSize, "room data block %u", n);
  const uint8_t* block = ObjRoomBlock(n, length);
  if (!block) ReportOnce(reported, bit, name, "absent; the piece is left out");
  return block;
}

}  // namespace

namespace {

// A block of the room data file bound by the binder; false (named once) when absent or refused.
template <class Out>
bool RoomBound(Out* out, uint32_t n, uint32_t* reported, uint32_t bit,
               int (*bind)(Out*, const uint8_t*, uint32_t, const char*)) {
  *out = Out{};
  // The output is cleared before this test, so a piece given up earlier still yields an empty
  // result.
  if (*reported & bit) return false;
  char name[40];
  uint32_t length = 0;
  const uint8_t* block = RoomBlockNamed(n, &length, reported, bit, name, sizeof name);
  // The bit stays clear on success; a refusal by the binder sets it just as an absent block does.
  if (block && bind(out, block, length, name)) return true;
  *reported |= bit;
  return false;
}

}  // namespace

bool ObjRoomMotion(MotionData* out, uint32_t n, uint32_t* reported, uint32_t bit) {
  return RoomBound(out, n, reported, bit, MotionDataBind);
}

bool ObjRoomFrameTable(MotFrameTable* out, uint32_t n, uint32_t* reported, uint32_t bit) {
  return RoomBound(out, n, reported, bit, MotFrameTableBind);
}

bool ObjBindMotion(MotionData* out, const ObjBlock& block, const char* name) {
  *out = MotionData{};
  // No report bit here, so a refused block is tried again on each call.
  return block.data && MotionDataBind(out, block.data, block.length, name);
}

bool ObjBindFrameTable(MotFrameTable* out, const ObjBlock& block, const char* name) {
  *out = MotFrameTable{};
  return block.data && MotFrameTableBind(out, block.data, block.length, name);
}

HitObject* ObjRoomMesh(HitSystem* system, uint32_t block, uint32_t entry, const Vec4* position, const Vec4* rotation,
                       uint32_t* reported, uint32_t bit) {
  if (*reported & bit) return nullptr;
  char name[40];
  uint32_t length = 0;
  const uint8_t* table = RoomBlockNamed(block, &length, reported, bit, name, sizeof name);
  HitMeshView view;
  // The entry must pass the check before an object is created from it. A creation that fails also
  // sets the bit.
  HitObject* o = table && HitMeshCheck(table, length, entry, name, &view)
                     ? HitObjCreate(system, table, length, position, rotation, entry)
                     : nullptr;
  if (!o) *reported |= bit;
  return o;
}

HitObject* ObjRoomTableMesh(HitSystem* system, uint32_t entry, const Vec4* position, const Vec4* rotation,
                            uint32_t* reported, uint32_t bit) {
  if (*reported & bit) return nullptr;
  uint32_t length = 0;
  const uint8_t* table = RoomHitMeshTable(&length);
  if (!table) {
    ReportOnce(reported, bit, "collision-mesh table", "absent; the piece is left out");
    return nullptr;
  }
  HitObject* o = HitObjCreate(system, table, length, position, rotation, entry);
  // Stops later calls from trying this entry again.
  if (!o) *reported |= bit;
  return o;
}

namespace {
const PlacementData* g_dummyReplaced = nullptr;
}  // namespace

// Keeps the pointer, not a copy, so the data must live until another call replaces it or passes
// null.
void ObjDummyModelReplace(const PlacementData* data) { g_dummyReplaced = data; }

PlacementData ObjDummyModel() {
  enum : uint32_t { kModelSlot = 7, kTextureSlot = 8 };
  // Copies the struct only; its pointers still lead to the bytes of the replacement.
  if (g_dummyReplaced) return *g_dummyReplaced;
  PlacementData d;
  d.model = const_cast<uint8_t*>(CoreDataSlot(kModelSlot, &d.modelLength));
  d.texture = const_cast<uint8_t*>(CoreDataSlot(kTextureSlot, &d.textureLength));
  return d;
}
