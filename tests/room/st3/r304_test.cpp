// Room 0x304: the cut-scene once, then the map screen over the event behind a held black fade; the
// entrance enemy of set 6 back from room 0x305; area 3's pair once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r304_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x304;
constexpr uint32_t kScene = Flag(0), kPair = Flag(1);

class R304 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;
    Reset();
  }
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    Trace().clear();
    Build({ScriptArea(2), ScriptArea(3)});
    PlayerAway();
  }
  void Start(uint32_t flags, uint16_t from = 0x303) { StartFrom(kRoom, from, flags, {}, R304Init); }
};

// Area 2: the scene, progress flag 75, the map screen asked in event mode; its end holds slot 1 black.
// Entered again, area 2 plays nothing.
TEST_F(R304, TheSceneOnceThenTheMapScreenInEventMode) {
  Start(0);
  EXPECT_TRUE(Traced("EffSpawn 1 0"));
  PlayerTo(At(2));
  RoomFrames(R304Frame, 3);
  EXPECT_TRUE(Traced("RoomFlagSet 0"));
  EXPECT_TRUE(Traced("ProgressFlagSet 75"));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r304s00.evd"));
  EXPECT_TRUE(Traced("SsRequest"));
  EXPECT_EQ(g_SsContext.request, static_cast<uint32_t>(SS_REQUEST_MAP));
  EXPECT_EQ(g_SsContext.requestMode & SS_MODE_EVENT, static_cast<uint32_t>(SS_MODE_EVENT));
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r304s00_func"));
  scene_test::Recorded().fades.clear();
  EventInstance e{};
  e.phase = EVT_PHASE_END;
  scene(&e, 0);
  EXPECT_EQ(scene_test::Recorded().fades, std::vector<int>{1000}) << "slot 1 black at once";

  StatFlagClear(SS_STAT_REQUEST_PENDING);
  Reset();
  Start(kScene);
  PlayerTo(At(2));
  RoomFrames(R304Frame, 3);
  EXPECT_TRUE(Traced("EffSpawn 1 1"));
  EXPECT_TRUE(Traced("SndEmitterEnable"));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r304s00.evd"));
}

// From room 0x305 entry 37 stands at the entrance only while it lives and the list in force is set 6.
TEST_F(R304, TheEntranceEnemyOnlyFrom0x305WithEntry37AliveInSet6) {
  struct Row {
    uint16_t from;
    int8_t list;
    bool killed, placed;
  };
  for (const Row& r : {Row{0x305, 6, false, true}, Row{0x305, 5, false, false}, Row{0x303, 6, false, false},
                       Row{0x305, 6, true, false}}) {
    SCOPED_TRACE(std::to_string(r.from) + " list " + std::to_string(r.list) + (r.killed ? " killed" : ""));
    Reset();
    g_SystemWork->game.enemySetList = r.list;
    SetEntry(37);
    if (r.killed) EmSetKillBitSet(37, r.list);
    Start(0, r.from);
    EXPECT_EQ(Traced("Entrance enemy placed"), r.placed);
    if (r.placed) {
      const EnemyBase* e = EmFindBySetNo(37);
      ASSERT_NE(e, nullptr);
      EXPECT_FLOAT_EQ(e->position.x, -13750.0f);
      EXPECT_FLOAT_EQ(e->rotation.y, 1.59f);
    }
  }
}

// Area 3 sends entries 77 and 78 once and switches itself off.
TEST_F(R304, AreaThreeSendsItsPairOnce) {
  SetEntry(77), SetEntry(78);
  Start(0);
  PlayerTo(At(3));
  RoomFrames(R304Frame, 3);
  EXPECT_TRUE(Traced("ActorBindEnemy 77 made"));
  EXPECT_TRUE(Traced("ActorBindEnemy 78 made"));
  EXPECT_EQ(AreaIsEnabled(3), 0);
  Reset();
  Start(kPair);
  PlayerTo(At(3));
  RoomFrames(R304Frame, 3);
  EXPECT_FALSE(Traced("ActorBindEnemy 77 made"));
}

}  // namespace

}  // namespace room_st3_r304_test
