// Room 0x11b on recording fakes: the side unit's arrival by the previous room (from 0x10d without
// system flag 23 at the far end, the previous room rewritten), the entries rewritten on arrival from
// 0x11a, the hidden enemies shown by global flag 1 and retired by their hit points, and reinforcements
// 62 then 63 with fewer than two type-0x22 enemies about.
#include <gtest/gtest.h>

#include "dwr/files/dwr_stream.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "room/room_files_dials.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r11b_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// Start is the way into the room for these tests: it empties the trace, writes previousRoom and
// then runs R11bInit, so the arrival branch is settled before a frame runs. RoomFrames then steps
// R11bFrame while a test raises or clears global flags 1 and 2. Results are read back from the
// room's own flag word, the recorded trace and the units or entry records the room changed.
constexpr uint16_t kRoom = 0x11b;

class R11b : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ObjPoolInit(24);
    SetObjectsAt({43});
    Build({ScriptArea(3)});
    PlayerAway();
    // Tests raise these two global flags, so they are cleared here and again in TearDown; a flag
    // left up would release enemies in the next test.
    for (uint32_t n : {1u, 2u}) FlagArrayClear(n);
    g_SystemWork->game.currentRoom = kRoom;
    SetEntry(60);
  }
  void TearDown() override {
    for (uint32_t n : {1u, 2u}) FlagArrayClear(n);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, uint16_t from, const std::vector<int>& absent = {}) {
    Trace().clear();
    g_SystemWork->game.previousRoom = from;
    St2Test::Start(kRoom, flags, room_test::R11bFile(absent), R11bInit);
  }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  // Walks the live list of the pool for the first unit with this set number; null means the entry
  // has made no unit, so callers assert on it before reading.
  static EnemyBase* OfEntry(int n) {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->setNumber == n) return static_cast<EnemyBase*>(o);
    return nullptr;
  }
};

TEST_F(R11b, TheSideUnitArrivesByThePreviousRoom) {
  Start(0, 0x10d);
  EXPECT_EQ(g_SystemWork->game.previousRoom, kRoom);
  EXPECT_FALSE(Traced("Start EntryEvent"));
  EXPECT_EQ(Calls("ObjCreateRoamer"), 4);
  EXPECT_FALSE(Faulted());
  EnemyBase* side = OfEntry(60);
  ASSERT_NE(side, nullptr);
  EXPECT_FLOAT_EQ(side->position.x, 141127.0f);

  // The unit made from entry 60 by the first arrival has to go, or it would still stand during the
  // second.
  ReleaseCharacters();
  Start(0, 0x10c);
  EXPECT_TRUE(Traced("Start EntryEvent"));
  EXPECT_NE(Flags() & Flag(0), 0u);
  EXPECT_TRUE(Traced("EmSpawnSetEntry 60"));
  EXPECT_TRUE(Traced("Start MusicTask"));
}

TEST_F(R11b, ArrivingFromThePassageSkipsTheAmbushAndRewritesTheEntries) {
  Start(0, 0x11a, {29});
  EXPECT_EQ(Flags() & (Flag(1) | Flag(6)), Flag(1) | Flag(6));
  const uint8_t* e = g_SystemWork->game.enemySet[64];
  // The entry holds a signed 16-bit little-endian value: -5972 is stored as 0xE8AC, which would
  // read as 59564 without the cast.
  EXPECT_EQ(static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_POSITION)), -5972);
  EXPECT_NE(DwrLoadLE32(e + EM_SET_ENTRY_FLAGS) & 0x40000000u, 0u);
  EXPECT_FALSE(Traced("Start MusicTask"));
  EXPECT_EQ(Calls("ObjCreateRoamer"), 4) << "an absent motion block leaves that motion out";
}

TEST_F(R11b, HiddenEnemiesFollowGlobalFlag1UntilBeaten) {
  EnemyBase* a = Placed(83, At(20));
  EnemyBase* b = Placed(84, At(21));
  ASSERT_TRUE(a && b);
  // Both start with bit 0x20 down, so finding it up later proves that the room raised it.
  a->flags &= ~0x20u, b->flags &= ~0x20u;
  Start(Flag(0), 0x10c);  // the entry scene played before
  FlagArraySet(1);
  RoomFrames(R11bFrame, 4);
  EXPECT_NE(a->flags & 0x20u, 0u);
  b->hp = 0;
  FlagArrayClear(1);
  RoomFrames(R11bFrame, 2);
  EXPECT_EQ(a->flags & 0x20u, 0u);
  EXPECT_NE(Flags() & Flag(8), 0u);
  EXPECT_EQ(Flags() & Flag(7), 0u);
  // Raising the flag again tests b after its defeat: room flag 8 already records it, so it must
  // stay unbound.
  FlagArraySet(1);
  RoomFrames(R11bFrame, 2);
  EXPECT_EQ(b->flags & UNIT_DATA_BOUND, 0u) << "a beaten one is left as it was";
}

TEST_F(R11b, Reinforcement63FollowsOnly62AndOnlyWithFewerThanTwoOfType22) {
  std::vector<EnemyBase*> hunters{Character(0x22, At(30)), Character(0x22, At(31))};
  for (EnemyBase* h : hunters) h->stateBits |= 1u << 5;
  // Flags 1 and 6 are the pair an arrival from 0x11a sets, and flag 0 marks the entry scene as
  // played, so neither sequence gets in the way.
  Start(Flag(0) | Flag(1) | Flag(6), 0x10c);
  FlagArraySet(2);
  RoomFrames(R11bFrame, 4);
  EXPECT_FALSE(Traced("EmSpawnSetEntry 62"));
  // Two of type 0x22 blocked entry 62; with one left the count is below two and both
  // reinforcements follow within three frames.
  g_EnemyPool.ReleaseNow(hunters[0]);
  RoomFrames(R11bFrame, 3);
  EXPECT_EQ(Lines("EmSpawnSetEntry 6").size(), 3u);  // 60, then 62 and 63
  EXPECT_LT(Position("EmSpawnSetEntry 62"), Position("EmSpawnSetEntry 63"));
  EXPECT_EQ(Flags() & (Flag(3) | Flag(4) | Flag(5)), Flag(3) | Flag(4) | Flag(5));
}

}  // namespace

}  // namespace room_st1_r11b_test
