// Room 0x610: two walls of the main collision system (block 1, entries 1 and 3) and one of the
// enemy-only walls (block 14, entry 1), set object 24 raised to 3500 and set object 25 turned a quarter
// about z. No script.
#include "prog/room/frame/room_script.h"
#include "prog/room/st6/st6_rooms.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : int { kBlockWalls = 1, kBlockEnemyWalls = 14, kObjRaised = 24, kObjTurned = 25 };
constexpr float kRaisedY = 3500.0f, kQuarterTurn = 1.5707964f;

struct R610Work {
  HitObject* wallA;
  HitObject* wallB;
  HitObject* wallC;  // enemy-only
};
R610Work* g_work = nullptr;

// A wall from entry `entry` of a mesh block at the origin, unturned; null (with a fault line) when the
// block is missing or the system's pool refuses it.
HitObject* Wall(HitSystem* system, int block, uint32_t entry) {
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(block, &length);
  if (!mesh) {
    RoomFault("st6/r610.dat: no block %d", block);
    return nullptr;
  }
  const Vec4 origin{0.0f, 0.0f, 0.0f, 0.0f}, turn{};
  HitObject* wall = ROOM_CALL(HitObjCreate, system, mesh, length, &origin, &turn, entry);
  if (!wall) RoomFault("st6/r610.dat: block %d entry %u refused", block, entry);
  return wall;
}

}  // namespace

void R610Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->wallA = Wall(&HitSysSat, kBlockWalls, 1);
  g_work->wallB = Wall(&HitSysSat, kBlockWalls, 3);
  g_work->wallC = Wall(&HitSysEat, kBlockEnemyWalls, 1);
  if (ModelObject* o = SetObjGet(kObjRaised)) {
    const Vec4 at{o->position.x, kRaisedY, o->position.z, 1.0f};
    ModelSetPos(o, &at);
  }
  if (ModelObject* o = SetObjGet(kObjTurned)) {
    const Vec4 turn{o->rotation.x, o->rotation.y, kQuarterTurn, 0.0f};
    ModelSetRot(o, &turn);
  }
  for (HitObject* wall : {g_work->wallA, g_work->wallB, g_work->wallC})
    if (wall) wall->state |= HIT_OBJ_ENABLED;
}

void R610Frame() {}
