// A room-object kind of the tests' own, installed in ObjKindCreators as a code module's prolog
// installs its creator: its Move notes the object in a shared log and can release it.
#pragma once

#include <new>
#include <vector>

#include "prog/object/pool/obj_pool.h"
#include "world/work_heap.h"

namespace objtest {

enum : uint32_t { kProbeKind = 16 };  // a weapon-module kind: filled at run time

class Probe : public RoomObject {
 public:
  void Move() override {
    Log().push_back(this);
    ++moves;
    if (releaseInMove) ObjRelease(&g_ObjPool, this);
  }
  static std::vector<const Probe*>& Log() {
    static std::vector<const Probe*> log;
    return log;
  }
  int moves = 0;
  bool releaseInMove = false;
};
static_assert(sizeof(Probe) <= OBJ_UNIT_SIZE);

inline int CreateProbe(void* slot) {
  new (slot) Probe();
  return 1;
}

// The work memory, both pools sized for a room and the probe kind's creator; taken out again after.
class PoolTest {
 public:
  explicit PoolTest(uint32_t capacity = 8) {
    worldtest::WorkHeapOnce(16u << 20);
    g_SystemWork->game.status2 = 0;
    g_SystemWork->stopFlags = 0;  // a game run before may have left them set
    ObjPoolInit(capacity);
    SetObjPoolInit(capacity);
    ObjKindCreators[kProbeKind] = CreateProbe;
    Probe::Log().clear();
  }
  ~PoolTest() {
    ObjKindCreators[kProbeKind] = nullptr;
    ObjPoolClear();
    SetObjPoolClear();
  }
  PoolTest(const PoolTest&) = delete;
  PoolTest& operator=(const PoolTest&) = delete;

  static Probe* Make(RoomObjectPool& pool = g_ObjPool, bool fromEnd = false) {
    return static_cast<Probe*>(fromEnd ? pool.CreateFromEnd(kProbeKind) : pool.Create(kProbeKind));
  }
};

}  // namespace objtest
