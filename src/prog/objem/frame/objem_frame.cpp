/*
 * Gives the object-enemy classes their common steps: taking a pool slot, reading a hit, switching
 * routine, keeping a collision box and building a carried matrix. A class creates its unit through
 * ObjemTake, then on its frames takes the pending hit, runs the routine bytes and places its
 * boxes. Persistent state goes through the record word, which may be null, so ObjemRecordMark
 * drops the bits silently when there is no record. Matrices hold their axes in rows 0 to 2 and the
 * translation in row 3.
 */
#include "prog/objem/frame/objem_frame.h"

#include <cmath>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"

uint16_t* ObjemRecordWord(int index) {
  if (index < 0 || index == OBJEM_RECORD_NONE) return nullptr;
  return RoomGetEtcWord(index, g_SystemWork->game.currentRoom);
}

void ObjemRecordMark(int index, uint16_t bits) {
  if (uint16_t* word = ObjemRecordWord(index)) *word |= bits;
}

EnemyBase* ObjemTake(uint8_t id, bool fromEnd, const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* unit = static_cast<EnemyBase*>(fromEnd ? g_EnemyPool.CreateFromEnd(id) : g_EnemyPool.Create(id));
  if (!unit) return nullptr;
  if (position) unit->position = *position;
  if (rotation) unit->rotation = *rotation;
  if (!ModelSetData(unit, data.model, data.modelLength, data.texture, data.textureLength)) {
    // The slot is given back here, so a caller that gets null has nothing to clean up.
    g_EnemyPool.Release(unit);
    return nullptr;
  }
  return unit;
}

bool ObjemIgnoredKind(uint8_t kind) {
  switch (kind) {
    case 14: case 20: case 22: case 23: case 25: case 31: case 32: case 42: return true;
    default: return false;
  }
}

bool ObjemTakePending(EnemyBase* unit, uint8_t* kind) {
  if (!(unit->hitRecord.state & EM_HIT_PENDING)) return false;
  // Clearing the bit makes each hit count once; the rest of the record stays readable, so callers
  // can still look at its source and position.
  unit->hitRecord.state &= static_cast<uint8_t>(~EM_HIT_PENDING);
  *kind = unit->hitRecord.kind;
  return true;
}

bool ObjemBlastAlert(const Vec4& point, Vec4* at) {
  if (!g_AlertEventPool.entries) return false;
  switch (AlertEventFind(&g_AlertEventPool, point, at)) {
    case 1: case 4: case 5: case 7: return true;
    default: return false;
  }
}

void ObjemSetState(EnemyBase* unit, uint8_t subState, uint8_t argument) {
  unit->routine[0] = EM_ROUTINE_NORMAL;
  unit->routine[1] = subState;
  // Step 0 makes the new routine run its setup step first, even when the same sub-state is entered
  // again.
  unit->routine[2] = 0;
  unit->routine[3] = argument;
}

void ObjemEffect(EnemyBase* unit, uint8_t bank, int number, const Vec4* position, const Vec4* rotation) {
  if (bank == OBJEM_BANK_NONE) return;
  if (position)
    ObjEffect(nullptr, -1, position, rotation ? rotation : &unit->rotation, bank, number, 0, 0, unit);
  else
    ObjEffect(unit, -1, nullptr, nullptr, bank, number, 0, 0, unit);
}

void ObjemRoomSound(const EnemyBase* unit, int index, int category) {
  ObjSound(category, index, &unit->position, 0);
}

HitObject* ObjemBoxPlace(HitObject* box, HitSystem* system, const Vec4& position, const Vec4& rotation,
                         const Vec4 corners[4], float height, uint32_t attributes) {
  // A box that is missing or no longer live is made anew, so the caller must store the returned
  // pointer. For a live box the corners, height and attributes are ignored; just its place
  // changes.
  if (box && UnitIsLive(box)) {
    box->state |= HIT_OBJ_ENABLED;
    HitObjSetMatrix(box, &position, &rotation);
    return box;
  }
  return HitObjCreateProc(system, &position, &rotation, corners, height, attributes, HIT_PROC_BOX);
}

void ObjemBoxOff(HitObject* box) {
  if (box && UnitIsLive(box)) box->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
}

bool ObjemCarryMatrix(ModelObject* unit, ModelObject* holder, int joint, bool keepScale) {
  unit->CalcMatrix();
  ModelPart* part = holder && holder->parts ? ModelGetJoint(holder, joint) : nullptr;
  if (!part) return false;
  Mtx44 world;
  MtxMul(&part->world, &unit->local, &world);  // own first, then the joint's
  if (!keepScale)
    for (int r = 0; r < 3; ++r) {
      Vec4 axis{world.at(r, 0), world.at(r, 1), world.at(r, 2), 0.0f};
      // Normalising would leave a zero row at zero and flatten the unit, so row 1, for instance,
      // becomes (0, 1, 0) first.
      if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) axis.x = r == 0, axis.y = r == 1, axis.z = r == 2;
      VecNormalizeOrZero(&axis, &axis);
      world.at(r, 0) = axis.x, world.at(r, 1) = axis.y, world.at(r, 2) = axis.z;
    }
  unit->world = world;
  return true;
}

void ObjemRollAlong(Mtx44* world, const Vec4& move, float angle) {
  const float yaw = (move.x == 0.0f && move.z == 0.0f) ? 0.0f : std::atan2(move.x, move.z);
  // up x (sin yaw, 0, cos yaw): a heading from a yaw is level, so the axis always exists.
  const float axis[3] = {std::cos(yaw), 0.0f, -std::sin(yaw)};
  Mtx44 turn;
  MtxMakeRotAxisAngle(&turn, axis, angle);
  // The translation is set aside so that the turn spins the unit about its own origin instead of
  // swinging it round the world's. Moving along +z gives yaw 0 and axis (1, 0, 0).
  const Vec4 at = ObjemMatrixPoint(*world);
  world->at(3, 0) = world->at(3, 1) = world->at(3, 2) = 0.0f;
  MtxMul(&turn, world, world);  // the matrix's own rotation first, then the turn
  MtxSetTrans(world, &at);
}

Vec4 ObjemMatrixPoint(const Mtx44& m) { return Vec4{m.at(3, 0), m.at(3, 1), m.at(3, 2), 1.0f}; }

float ObjemOpacity(const ModelObject* unit) { return unit->dataList ? unit->dataList->colour[3] / 255.0f : 1.0f; }

void ObjemSetOpacity(ModelObject* unit, float opacity) {
  // The clamp comes before the cast because a float outside the byte's range has no defined
  // conversion. The fraction is cut off: 0.5 gives 127.
  if (unit->dataList) unit->dataList->colour[3] = static_cast<uint8_t>(std::fmax(0.0f, std::fmin(1.0f, opacity)) * 255.0f);
}

void ObjemFollowLook(EnemyBase* unit, const EnemyBase* holder) {
  // A holder without a data node leaves the unit's opacity as it was, while the draw bit is still
  // copied.
  if (holder->dataList) ObjemSetOpacity(unit, ObjemOpacity(holder));
  unit->flags = (unit->flags & ~OBJEM_FLAG_DRAWN) | (holder->flags & OBJEM_FLAG_DRAWN);
}
