// What a room visit calls in the real game loop: a new game plays room 0x120, whose closing sequence
// sends the player to room 0x100; there the placement table's armed ally (character id 4) comes in as
// the partner through its own module ("rel/pl14.rel", package "em/pl14.das", loaded by the pool on
// demand), and the first-entry script makes communicator call 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "prog/enemy/lib/em_set.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/scenario/modules/read_module.h"
#include "room/ally_package.h"
#include "room/room_fixture.h"
#include "scenario/harness/room_game.h"

namespace {

constexpr int kAllyEntry = 40;
constexpr uint8_t kAllyId = 4;

class RoomCallers : public RoomGame {
 protected:
  static bool Traced(const char* call) {
    const auto& t = room_test::Trace();
    return std::find(t.begin(), t.end(), std::string(call)) != t.end();
  }
  static void SetUpTestSuite() {
    BootOn({{"st1/r120.dat", scenario_test::TagFile({{"CNS", scenario_test::Bytes(64, 0)}})},
            {"st1/r100.dat", room_test::R100File()},
            {"em/pl14.dat", room_test::ArmedAllyPackage()},
            {"em/pl14.snd", scenario_test::EmptyLinkFile()}});
  }
  // Entry 40 of the placement table: the armed ally in room 0x100 at (-109000, -515, 1500).
  static void PlaceAlly() {
    uint8_t* e = g_SystemWork->game.enemySet[kAllyEntry];
    std::fill(e, e + EM_SET_ENTRY_SIZE, uint8_t{0});
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = kAllyId;
    const int16_t at[3] = {-10900, -52, 150};
    for (int i = 0; i < 3; ++i) DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2 * i, static_cast<uint16_t>(at[i]));
    DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x100);
  }
};

TEST_F(RoomCallers, TheFirstRoomsBringInThePlacedArmedAllyAndMakeCommunicatorCallZero) {
  g_SystemWork->game.playthroughCount = 0;
  room_test::Trace().clear();
  RoomTraceSet([](const char* line) { room_test::Trace().push_back(line); });
  StartNewGame(true);
  ASSERT_EQ(g_SystemWork->game.currentRoom, 0x120);
  PlaceAlly();
  ASSERT_TRUE(RunUntil([] { return InRoom(0x100); }));

  auto* ally = dynamic_cast<EnemyBase*>(g_PartnerUnit);
  ASSERT_NE(ally, nullptr);
  EXPECT_TRUE(room_test::IsArmedAlly(ally)) << "the placement's character id 4 is the armed ally";
  EXPECT_EQ(ally->id, kAllyId);
  EXPECT_EQ(ally->setNumber, kAllyEntry);
  EXPECT_NE(g_SystemWork->game.enemySet[kAllyEntry][EM_SET_ENTRY_STATE] & EM_SET_STATE_CREATED, 0);
  const ModuleSlot* module = ReadModuleFind(kAllyId);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->id, kAllyId);
  EXPECT_NE(module->data, nullptr);  // the package "em/pl14.das"

  // The first-entry script: the scene (absent here), then call 0, marked heard as the last call (the
  // screen request follows once the device model is loaded, which this folder does not hold).
  ASSERT_TRUE(RunUntil([] { return Traced("SsCommCall"); }, 600));
  RoomTraceSet(nullptr);
  EXPECT_EQ(g_SsContext.currentCall, 0u);
  EXPECT_TRUE(SsCommHeard(0));
  EXPECT_EQ(SsCommLastCall(), 0u);
}

}  // namespace
