// Room 0x107: three one-time ambushes on areas 6 to 8, two cabinets that open once, a double door,
// scenery that follows global flags 64 and 65 every frame, fight music while an enemy is engaged, and
// the swim limit of its type-0x27 characters.
#include "prog/effect/particle/eff_helpers.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

// R107Init starts two tasks, arms the cabinets and those ambushes whose room flag is still clear,
// and leaves the scenery to R107Frame, which sets it anew on each call. Tables drive the work: one
// row per ambush, read by a script of the same index, and one pair of lists per scenery state.
// g_work merely tells the frame that the set-up got its block.
enum : uint32_t { kFlagEntered = 0, kFlagCabinet0 = 1, kFlagCabinet1 = 2 };
enum : uint32_t { kGlobalSceneryA = 64, kGlobalSceneryB = 65 };
enum : uint8_t { kSwimmer = 0x27 };
enum : int { kFirstEnemyType = 16, kLastEnemyType = 32 };
constexpr float kSwimLimit = -13700.0f;

// The room's work block, never read.
struct R107Work {
  uint8_t unused;
};
R107Work* g_work = nullptr;

// The ambushes: area, room flag, placement entries.
struct Ambush {
  int area;
  uint32_t flag;
  int entries[6];
  // Needed because unlisted entries are filled with 0, which St1BringIn would otherwise be given
  // as an entry.
  int count;
};
constexpr Ambush kAmbushes[] = {{6, 3, {239}, 1}, {7, 4, {237}, 1}, {8, 5, {238, 165, 166, 167, 168, 169}, 6}};

void AmbushScript(uint32_t n) {
  const Ambush& a = kAmbushes[n];
  RoomFlagOn(a.flag);
  for (int i = 0; i < a.count; ++i) St1BringIn(a.entries[i]);
  EvtTaskEnd();
}
// The area runs a plain function, so each row's index is compiled into a script of its own;
// kAmbushScripts must keep the order of kAmbushes.
template <uint32_t N>
void AmbushAt(uint32_t) {
  AmbushScript(N);
}
constexpr TaskEntry kAmbushScripts[] = {AmbushAt<0>, AmbushAt<1>, AmbushAt<2>};

// The cabinets: the two set objects and the angle their first parts turn by.
void CabinetTurn(uint32_t c, bool animated) {
  if (c > 1) return;
  const int first = c == 0 ? 63 : 65;
  const float angle = c == 0 ? -1.9f : 1.9f;
  ModelPart* a = RoomSetObjPart(first);
  ModelPart* b = RoomSetObjPart(first + 1);
  if (!animated) {
    // The turn is added to the present pose, so a second run would leave the parts 3.8 radians
    // round. The animated way below reaches the same 1.9 in 30 steps.
    if (a) a->rotation.y -= angle;
    if (b) b->rotation.y += angle;
    return;
  }
  RoomSound(28);
  for (int k = 0; k < 30; ++k) {
    if (a) a->rotation.y -= angle / 30.0f;
    if (b) b->rotation.y += angle / 30.0f;
    EvtWait(1);
  }
}
void CabinetOpen(uint32_t c) { CabinetTurn(c, true); }
void CabinetSnap(uint32_t c) {
  CabinetTurn(c, false);
  EvtTaskEnd();
}

void MusicTask(uint32_t) {
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    St1FightMusicOn();
    while (SceCountEnemies(kFirstEnemyType, kLastEnemyType) > 0) EvtWait(1);
    St1FightMusicOff();
    // Both loops above can pass without waiting; this pause is the one place where each round is
    // sure to yield.
    EvtWait(30);
  }
}

void Em27Limit(uint32_t) {
  EvtWait(1);
  // The pool is walked in one go: a wait inside the loop could let o leave the list before o->next
  // is read.
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (UnitIsLive(e) && e->id == kSwimmer) {
      RoomTrace("Em27SetSwimHeight");
      EmTypePortGet().Em27SetSwimHeight(e, kSwimLimit);
    }
  }
  EvtTaskEnd();
}

// The scenery states: hidden and shown set objects.
struct Scenery {
  int hidden[4], shown[4];
};
// Each state names all six objects, 50 to 100 in tens, exactly once, so a change between states
// leaves nothing over from the last.
constexpr Scenery kSceneryA = {{50, 100, -1, -1}, {60, 70, 80, 90}};
constexpr Scenery kSceneryB = {{50, 60, 70, 80}, {90, 100, -1, -1}};
constexpr Scenery kSceneryNone = {{70, 80, 90, 100}, {50, 60, -1, -1}};

void Show(const Scenery& s) {
  for (int n : s.hidden)
    if (n >= 0) RoomSetObjShow(n, false);
  for (int n : s.shown)
    if (n >= 0) RoomSetObjShow(n, true);
}

}  // namespace

void R107Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EnemyBase* left = nullptr;
  EnemyBase* right = nullptr;
  if (EtcGetDoor(0, &left) && EtcGetDoor(21, &right)) ROOM_CALL(EmDoorLinkPair, left, right);
  ST1_START(MusicTask);
  if (!RoomFlagIs(kFlagEntered)) RoomFlagOn(kFlagEntered);
  SceAreaOneShot(3, 146, kFlagCabinet0, 11, CabinetOpen, CabinetSnap, 0, 0);
  SceAreaOneShot(5, 147, kFlagCabinet1, 12, CabinetOpen, CabinetSnap, 1, 0);
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  ST1_START(Em27Limit);
  for (uint32_t n = 0; n < 3; ++n)
    if (!RoomFlagIs(kAmbushes[n].flag)) RoomAreaSet(kAmbushes[n].area, kAmbushScripts[n]);
  for (int entry : {239, 165}) ROOM_CALL(ReadModuleGet, EmSetEntryGetType(entry), nullptr, 0);
}

void R107Frame() {
  if (!g_work) return;
  EffPlayerInWater();
  // Flag 64 is asked first, so it wins when both are set.
  if (FlagArrayTest(kGlobalSceneryA))
    Show(kSceneryA);
  else if (FlagArrayTest(kGlobalSceneryB))
    Show(kSceneryB);
  else
    Show(kSceneryNone);
}
