// What a room visit calls in the real game loop: a new game plays room 0x120, whose closing sequence
// sends the player to room 0x100; there the placement table's armed ally (character id 4) comes in as
// the partner through its own module ("rel/pl14.rel", package "em/pl14.das", loaded by the pool on
// demand), and the first-entry script makes communicator call 0: the device from the player
// package's slots in the player's hand, then the communicator's screen over the frozen world, which
// the skip button ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "player/player_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_term.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/world/objects/unit_refs.h"
#include "room/ally_package.h"
#include "room/room_fixture.h"
#include "scenario/harness/room_game.h"

namespace room_st1_room_callers_game_test {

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
            {"em/pl14.snd", scenario_test::EmptyLinkFile()},
            {"em/pl00.dat", PlayerPackage()},
            {"em/pl00.snd", scenario_test::EmptyLinkFile()},
            {"SS/eng/ss_cmmn.dat", Pack(20, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17})},
            {"SS/eng/ss_term.dat", Pack(16, {3, 4, 7, 8, 12, 13})},
            {"op/op01.dat", OperatorPackage()},
            {std::string("SS/cmn/ss_oc") + SsCommCallCode(0) + ".dat", Pack(4, {0, 1, 2, 3})}});
  }
  // A pack of `count` slots with 16 bytes in each listed one.
  static scenario_test::Bytes Pack(uint32_t count, const std::vector<uint32_t>& present) {
    std::vector<scenario_test::Bytes> slots(count);
    for (uint32_t s : present) slots[s] = scenario_test::Bytes(16, static_cast<uint8_t>(s));
    return scenario_test::DataPack(slots);
  }
  // The player's package with the communicator's device (slots 118 and 119: model and textures) and
  // the motion he raises it with (slot 120, its key table in 121).
  static scenario_test::Bytes PlayerPackage() {
    std::vector<pltest::Bytes> slots = pltest::PackageSlots(0);
    slots[118] = pltest::BodyModel();
    slots[119] = worldtest::TexturePack();
    slots[120] = pltest::MotionBlock(kDeviceMotionFrames);
    slots[121] = pltest::KeyTable(kDeviceMotionFrames);
    return pltest::Package(slots);
  }
  // Stage 1's operator package: call 0's timeline is a subtitle for 200 frames, then the end entry.
  static scenario_test::Bytes OperatorPackage() {
    std::vector<scenario_test::Bytes> op(32, scenario_test::Bytes(16, 0));
    scenario_test::Bytes& timeline = op[SsCommTimelineSlot(0)];
    timeline = scenario_test::Bytes(32, 0);
    timeline[12] = 200;  // start 0, message 0, 200 frames
    timeline[20] = 200;  // start 200, message and duration -1
    std::fill(timeline.begin() + 24, timeline.end(), uint8_t{0xFF});
    return scenario_test::DataPack(op);
  }
  static constexpr uint16_t kDeviceMotionFrames = 40;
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

  // The first-entry script: the scene (absent here), then call 0, marked heard as the last call.
  ASSERT_TRUE(RunUntil([] { return Traced("SsCommCall"); }, 600));
  RoomTraceSet(nullptr);
  EXPECT_EQ(g_SsContext.currentCall, 0u);
  EXPECT_TRUE(SsCommHeard(0));
  EXPECT_EQ(SsCommLastCall(), 0u);

  // The device, made from the player package, hangs from the player's joint 16.
  ASSERT_TRUE(RunUntil([] { return g_SsContext.deviceUnit != nullptr; }, 120));
  auto* device = static_cast<ModelObject*>(g_SsContext.deviceUnit);
  const WeaponBase* held = WepBase(dynamic_cast<HeldWeapon*>(device));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->owner, g_PlayerUnit);
  ASSERT_NE(held->parts, nullptr);
  EXPECT_EQ(held->parts->parent, ModelGetPart(g_PlayerUnit, 16));
  EXPECT_NE(device->flags & UNIT_DATA_BOUND, 0u);

  // Once his motion runs, the screen request: the communicator's screen with the call's files over the
  // frozen world.
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsCommFiles.talk != nullptr; }, 300));
  EXPECT_EQ(g_SsContext.request, SS_REQUEST_COMM);
  EXPECT_NE(g_SsCommFiles.term, nullptr);
  EXPECT_NE(g_SsCommFiles.op, nullptr);
  EXPECT_TRUE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  for (int i = 0; i < 40; ++i) Frame();  // past the screen's start
  EXPECT_TRUE(g_SsContext.running) << "the conversation's 200 frames still run";

  // The skip button ends it; the device goes and the room runs on.
  Press(kScanEscape);
  ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 120));
  ASSERT_TRUE(RunUntil([] { return g_SsContext.deviceUnit == nullptr && SceEventLockDepth() == 0; }, 120));
  EXPECT_FALSE(UnitIsLive(device));
  EXPECT_FALSE(TaskGetState(0) & TASK_STATE_SUSPENDED);
}

}  // namespace

}  // namespace room_st1_room_callers_game_test
