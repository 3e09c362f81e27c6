// Room 0x109 only arranges its scenery at entry: two set objects turned, six collision objects from the
// mesh tables of blocks 27 and 28, the three breakable props of EtcModel put broken and the swap of
// visible set objects. It runs no script; its per-frame function does nothing.
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/em57/em57.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : int { kBlockMeshA = 27, kBlockMeshB = 28, kMeshEntry = 0, kProps = 3, kHidden = 44 };

struct R109Work {
  HitObject* collision[6];
};
R109Work* g_work = nullptr;

// The places of each trio of collision objects.
struct Place {
  Vec4 at, turn;
};
constexpr Place kPlaces[3] = {{{112971.0f, 2262.0f, 16941.0f, 1.0f}, {0.0f, -3.16428f, 0.0f, 0.0f}},
                              {{117073.0f, 2262.0f, 17411.0f, 1.0f}, {0.0f, -3.16428f, 0.0f, 0.0f}},
                              {{121549.0f, 2262.0f, 15823.0f, 1.0f}, {0.0f, -4.00204f, 0.0f, 0.0f}}};

void Turn(int n, const Vec4& turn) {
  if (ModelObject* o = SetObjGet(n)) ModelSetRot(o, &turn);
}

// Three objects of the block's first mesh, one at each place; an absent block makes none.
void Collision(int block, HitObject** out) {
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(block, &length);
  if (!mesh) return RoomFault("collision block %d", block);
  for (int k = 0; k < 3; ++k)
    out[k] = ROOM_CALL(HitObjCreate, &HitSysSat, mesh, length, &kPlaces[k].at, &kPlaces[k].turn, kMeshEntry);
}

// Set objects 1 to 3 and 4 to 9 shown, 38 to 43 hidden.
void ObjectsSwap() {
  for (int k = 0; k < 3; ++k) {
    RoomSetObjsShow({1 + k, 4 + 2 * k, 5 + 2 * k}, true);
    RoomSetObjsShow({38 + 2 * k, 39 + 2 * k}, false);
  }
}

}  // namespace

void R109Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  Turn(33, {-0.21598f, -1.4628f, -2.12058f, 0.0f});
  Turn(34, {-1.25922f, 1.5708f, 1.25922f, 0.0f});
  Collision(kBlockMeshA, &g_work->collision[0]);
  Collision(kBlockMeshB, &g_work->collision[3]);
  for (int n = 0; n < kProps; ++n) {
    EnemyBase* prop = nullptr;
    if (EtcGetEm57(n, &prop) && prop) ROOM_CALL(Em57SetBroken, prop);
  }
  ObjectsSwap();
  RoomSetObjShow(kHidden, false);
}

void R109Frame() {}
