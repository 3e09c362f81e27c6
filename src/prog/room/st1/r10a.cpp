// Room 0x10a is a fight in three waves of placed enemies: area 2 brings the next wave in once five or
// fewer of the bound ones are still active, areas 4 and 5 start the music that follows the fight, and
// a carried prop is taken away by one of three characters made in place. The frame runs the player's
// water check.
#include "prog/effect/particle/eff_helpers.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_system.h"

namespace {

enum : uint32_t { kFlagWave2 = 0, kFlagWave3 = 1, kFlagPropTaken = 2, kGlobalMusic = 0 };
enum : uint32_t { kPlacePropTaken = 0x1 };
enum : int { kWave1 = 10, kWave2 = 5, kWave3 = 5, kStillActive = 5 };

constexpr int kWave1Entries[kWave1] = {177, 178, 179, 180, 181, 182, 183, 184, 185, 186};
constexpr int kWave2Entries[kWave2] = {174, 196, 197, 198, 199};
constexpr int kWave3Entries[kWave3] = {114, 115, 133, 134, 159};

constexpr St1Placement kKeepers[3] = {{0x12, 1, 28, 0, -4451, 1597, 6384, 1001, 1},
                                      {0x12, 0, 28, 0, -4330, 1597, 6371, -1547, 1},
                                      {0x12, 3, 28, 0, -4558, 1597, 6409, 1456, 1}};

// The room's work block: the three waves' handles, the carried prop, its keepers' records and the
// prop's chase motions.
struct R10aWork {
  ActorHandle wave1[kWave1], wave2[kWave2], wave3[kWave3];
  RoomUnitRef prop;
  uint8_t entries[3][EM_SET_ENTRY_SIZE];
  St1CarriedChase chase;
};
R10aWork* g_work = nullptr;

template <int N>
void Bind(ActorHandle (&handles)[N], const int (&entries)[N], int wave) {
  RoomTrace("Wave %d", wave);
  for (int i = 0; i < N; ++i) ActorBindEnemy(&handles[i], entries[i], 0, 0, 1, 1);
}
void WaveA() { Bind(g_work->wave1, kWave1Entries, 1); }
void WaveB() { Bind(g_work->wave2, kWave2Entries, 2); }
void WaveC() { Bind(g_work->wave3, kWave3Entries, 3); }

template <int N>
int Active(const ActorHandle (&handles)[N]) {
  int n = 0;
  for (const ActorHandle& h : handles) n += ActorIsActive(&h) ? 1 : 0;
  return n;
}

void WaveCheck(uint32_t) {
  const bool second = RoomFlagIs(kFlagWave2);
  const int active = Active(g_work->wave1) + (second ? Active(g_work->wave2) : 0);
  if (active <= kStillActive) {
    if (!second) {
      RoomFlagOn(kFlagWave2);
      WaveB();
    } else if (!RoomFlagIs(kFlagWave3)) {
      RoomFlagOn(kFlagWave3);
      WaveC();
    }
  }
  EvtTaskEnd();
}

// One music script a visit: the room music while an enemy is engaged, faded out when none is.
void MusicTask(uint32_t) {
  if (FlagArrayTest(kGlobalMusic)) return EvtTaskEnd();
  FlagArraySet(kGlobalMusic);
  bool on = false;
  for (;; EvtWait(1)) {
    const bool engaged = ActorNearestToPlayer(nullptr);
    if (engaged && !on) {
      ROOM_CALL(BgmRoomPlay, 1, 15, 1);
      on = true;
    } else if (!engaged && on) {
      ROOM_CALL(BgmRoomStop, 3);
      on = false;
    }
  }
}

// The carried prop and its three keepers; false without the debris model.
bool PropSetUp() {
  const Vec4 at{-43779.0f, 18285.0f, 67184.0f, 1.0f}, turn{0.0f, 0.39f, 0.0f, 0.0f};
  EnemyBase* prop = nullptr;
  if (!St1CarriedPropSetUp(&g_work->chase, 41, 27, at, turn, &prop)) return false;
  RoomUnitSet(&g_work->prop, prop);
  for (int i = 0; i < 3; ++i) St1SpawnInPlace(kKeepers[i], g_work->entries[i], true);
  return true;
}

}  // namespace

void R10aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  RoomAreaSet(4, MusicTask);
  RoomAreaSet(5, MusicTask);
  RoomAreaSet(2, WaveCheck);
  if (!RoomFlagIs(kFlagPropTaken) && !PropSetUp()) return;
  WaveA();
  if (RoomFlagIs(kFlagWave2)) WaveB();
  if (RoomFlagIs(kFlagWave3)) WaveC();
}

void R10aFrame() {
  if (!g_work) return;
  EffPlayerInWater();
  const EnemyBase* prop = RoomUnit<EnemyBase>(g_work->prop);
  if (!RoomFlagIs(kFlagPropTaken) && prop && (prop->placeFlags & kPlacePropTaken)) RoomFlagOn(kFlagPropTaken);
}
