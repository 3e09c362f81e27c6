// Stage 2's rooms 0x205 onward in the real game loop, on room files and placement lists the suite
// builds, each entered through the real room change. Room 0x205: its guard placed from list 3, the
// blades' props made from the core data, the snapshot area, a blade death that starts the game over,
// and an entry after the question that shows the answered room and binds entry 104 again. Room
// 0x206, its opening scene seen before: the restraints shot down (two in one frame), the scene r206s10 a frame
// after the last and the first group of three. Room 0x207: its two items set in their slots and the
// reveal. Room 0x208: the bridges lowered by their flag areas raise the lift. Room 0x209: its layout
// without a runner, on both visits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "em/game/em_room_files.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/states/gameover.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/st2/st2_fixture.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_205_game_files.h"

namespace room_st2_stage2_rooms_205_game_test {

namespace {

using room_test::AreaAt;
using room_test::Flag;
using room_test::kFloor;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage2_205::R205GameFile;
using room_test::stage2_205::R206GameFile;
using room_test::stage2_205::R207GameFile;
using room_test::stage2_205::R208GameFile;
using room_test::stage2_205::R209GameFile;
using room_test::stage2_205::R205List;

class Stage2Rooms205 : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    std::vector<Bytes> core(12);
    core[7] = room_test::ChainModel(2);  // the blades' props
    core[8] = worldtest::TexturePack();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r204", room_test::BlocksFile(4, {})},
                  {"st2/r205", R205GameFile()},
                  {"st2/r206", R206GameFile()},
                  {"st2/r207", R207GameFile()},
                  {"st2/r208", R208GameFile()},
                  {"st2/r209", R209GameFile()}},
                 core);
    for (const char* scene : {"event/evd/r206s00.evd", "event/evd/r206s10.evd", "event/evd/r206s20.evd"})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    for (const char* list : {"etc/embrek02.esl", "etc/embrek03.esl"}) tree_->File(list, scenario_test::Text(R205List()));
    NullGame::SetUpTestSuite();
  }
  // The anim props of a variant (any with -1), by their height (the restraints' from the top).
  static std::vector<EnemyBase*> Props(int variant = -1) {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* e = static_cast<EnemyBase*>(o);
      if (e->id == OBJEM_ANIM_PROP && (variant < 0 || e->variant == variant)) out.push_back(e);
    }
    std::sort(out.begin(), out.end(), [](const EnemyBase* a, const EnemyBase* b) { return a->position.y > b->position.y; });
    return out;
  }
  static void Away() { g_PlayerUnit->position = Vec4{-60000.0f, kFloor, 60000.0f, 1.0f}; }
  room_test::GoldenTrace golden_;
};

TEST_F(Stage2Rooms205, Room205PlacesItsGuardTakesItsSnapshotAndABladeDeathStartsTheGameOver) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x205, 0x204, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x205));
  EXPECT_EQ(g_SystemWork->game.enemySetList, 3);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Traced("ReadModuleGet 45")) << "the module of type 0x2D";
  EXPECT_TRUE(Traced("Bind guard 6 entry 108 made"));
  EXPECT_NE(EmFindBySetNo(108), nullptr);
  EXPECT_EQ(CountPrefix("EmAnimPropCreate"), 4);
  EXPECT_EQ(AreaIsEnabled(8), 1) << "the question waits";

  // The snapshot area, once.
  g_PlayerUnit->position = Vec4{-30000.0f, kFloor, 0.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 5));
  EXPECT_TRUE(Traced("RoomFlagSet 12"));

  // A blade at the bottom of its swing: its kill area on, and a touch plays the death.
  Away();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  SetObjGet(5)->rotation.z = 0.1f;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(AreaIsEnabled(6), 1);
  SetObjGet(5)->rotation.z = 0.2f;
  g_PlayerUnit->position = Vec4{5000.0f, kFloor, 30000.0f, 1.0f};
  g_PlayerUnit->rotation.y = 0.0f;
  ASSERT_TRUE(FramesUntilTraced("BladeDeath 0 flags 65", 5));
  ASSERT_TRUE(FramesUntilTraced("SceGamePortGet().GameOverStart", 200));
  EXPECT_NE(FlagArrayTest(1), 0);
  EXPECT_TRUE(RunUntil([] { return GameOverStep() >= 0; }, 60)) << "the game over runs";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x205"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Entered with the question answered and entry 104 come: the answered room, entry 104 bound again.
TEST_F(Stage2Rooms205, Room205EnteredAfterTheQuestionShowsItsAnsweredStateAndBindsEntry104) {
  StartNewGame();
  golden_.Start();
  Enter(0x204, 0x203, 0, 5000.0f, 5000.0f);
  RoomGetState(0x205)->flags = Flag(0) | Flag(1) | Flag(12);
  room_test::Trace().clear();
  Enter(0x205, 0x204, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(AreaIsEnabled(8), 0);
  EXPECT_EQ(AreaIsEnabled(7), 0);
  EXPECT_TRUE(Traced("EffAreaGroups 13"));
  EXPECT_NE(EmFindBySetNo(104), nullptr);
  EXPECT_EQ(EmFindBySetNo(88), nullptr);
  g_PlayerUnit->position = Vec4{-30000.0f, kFloor, 0.0f, 1.0f};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("GameSnapshotSave")) << "taken before";
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  golden_.ExpectGolden(__FILE__);
}

// Room 0x206: two restraints down in one frame give one (6, 10) sound, the last none; the sequence
// goes on a frame after the third; entered again after the first two, props only for the third.
TEST_F(Stage2Rooms205, Room206sRestraintsShotDownBringTheSceneAndTheFirstGroup) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  RoomGetState(0x206)->flags = Flag(5);  // its opening scene and chapter end seen on an earlier entry
  Enter(0x206, 0x205, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x206));
  ASSERT_TRUE(RunUntil([] { return Props().size() == 5; }, 200)) << "three restraints, two on the body";
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 6", 400)) << "the held loop runs: the partner's call";
  std::vector<EnemyBase*> props = Props(0);
  ASSERT_EQ(props.size(), 3u);
  room_test::Trace().clear();
  ObjemSetState(props[0], ANIM_PROP_ENDED);
  ObjemSetState(props[1], ANIM_PROP_ENDED);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 5));
  EXPECT_TRUE(Traced("RoomFlagSet 1"));
  EXPECT_EQ(CountPrefix("SndSeRequest 6 10"), 1);
  EXPECT_EQ(CountPrefix("SndSeRequest 6 4"), 2);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  ObjemSetState(props[2], ANIM_PROP_ENDED);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 3", 5));
  EXPECT_EQ(CountPrefix("SndSeRequest 6 10"), 1) << "the last restraint gives none";
  EXPECT_FALSE(Traced("RoomFlagSet 6")) << "a frame after the third";
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 6", 3));
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r206s10.evd", 5));
  ASSERT_TRUE(FramesUntilTraced("Bind entry 98 made", 200));
  for (int n : {96, 97, 98}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x206"), std::string::npos) << "no fault line";

  // Left and entered with restraints 12 and 13 down: a prop for 14 only, beside the two on the body.
  RoomGetState(0x206)->flags &= ~Flag(3);
  Enter(0x205, 0x206, 0, -60000.0f, 60000.0f);
  room_test::Trace().clear();
  Enter(0x206, 0x205, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(FramesUntilTraced("RestraintProp 14", 10));
  EXPECT_FALSE(Traced("RestraintProp 12"));
  EXPECT_FALSE(Traced("RestraintProp 13"));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r206s00.evd"));
  golden_.ExpectGolden(__FILE__);
}

// Room 0x207: item 128 used standing in slot A's area, item 196 elsewhere, set in their slots; the
// reveal raises set object 24 and opens lock 68; entered again, the room shows it solved.
// Room 0x206 entered from room 0x20d, whose chapter the second character played: the arrival's scene,
// the money joined, and the firearm she carried turned back into the main character's case, which the
// case screen then shows.
TEST_F(Stage2Rooms205, Room206sArrivalFrom20dHandsTheSecondCharactersFirearmBack) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  g_ItemInventory.owner = ITEM_OWNER_SECOND;
  ASSERT_TRUE(ItemAdd(uint16_t{35}, 1u));
  ItemEntry* gun = g_ItemInventory.lastAdded;
  g_ItemInventory.owner = ITEM_OWNER_MAIN;
  g_SystemWork->game.otherMoney = 250;
  RoomGetState(0x206)->flags = Flag(5);  // its opening scene and chapter end seen on an earlier entry
  Enter(0x206, 0x20d, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x206));
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r206s20.evd", 30));
  ASSERT_TRUE(FramesUntilTraced("ItemTransferOwner", 600));
  EXPECT_EQ(gun->owner, ITEM_OWNER_MAIN);
  EXPECT_EQ(gun->placed, 0) << "in the overflow area";
  EXPECT_EQ(g_SystemWork->game.otherMoney, 0u);
  EXPECT_TRUE(Traced("SsRequest")) << "the case screen";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x206"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

TEST_F(Stage2Rooms205, Room207TakesItsTwoItemsInTheirSlotsAndRaisesSetObject24) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  RoomGetState(0x207)->flags = Flag(0) | Flag(10) | Flag(11);  // slots empty, call and ambush done
  ItemInventoryClear();
  for (uint16_t item : {128, 196}) ASSERT_TRUE(ItemAdd(item, 1u)) << item;
  Enter(0x207, 0x206, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x207));
  ASSERT_NE(SetObjGet(24), nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  g_PlayerUnit->position = Vec4{0.0f, kFloor, 20000.0f, 1.0f};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  g_ItemInventory.used = 128;  // chosen on the item screen
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 4", 10)) << "slot A";
  Away();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  g_ItemInventory.used = 196;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 7", 10)) << "slot B";
  ASSERT_TRUE(FramesUntilTraced("DoorUnlockSet 68", 2000));
  EXPECT_TRUE(Traced("RoomFlagSet 1"));
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.z, -9500.0f);
  EXPECT_EQ(AreaIsEnabled(1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x207"), std::string::npos) << "no fault line";

  Enter(0x206, 0x207, 0, -60000.0f, 60000.0f);
  room_test::Trace().clear();
  Enter(0x207, 0x206, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.z, -9500.0f);
  EXPECT_EQ(AreaIsEnabled(128), 0);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_FALSE(Traced("CamSetById 3"));
  golden_.ExpectGolden(__FILE__);
}

// Room 0x208: the player on the bridges' flag areas lowers both, which raises the lift; entered
// again the lift stands up with its crank's area armed and the ambush does not come again.
TEST_F(Stage2Rooms205, Room208sBridgesRaiseTheLiftThatStaysUpOnReentry) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x208, 0x207, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x208));
  EXPECT_EQ(g_SystemWork->game.enemySetList, 2);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(TracedPrefix("Bind slot 1 entry 3"));
  EXPECT_TRUE(Traced("RoomTaskStart"));
  g_PlayerUnit->position = Vec4{0.0f, kFloor, -20000.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("FlagArraySet 6", 30));
  EXPECT_TRUE(Traced("FlagArraySet 7"));
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 5", 5)) << "the lift";
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 400)) << "the lift scene ends with the last stand";
  EXPECT_FLOAT_EQ(SetObjGet(78)->position.y, 4984.0f);
  EXPECT_FLOAT_EQ(SetObjGet(79)->position.y, 4000.0f);
  EXPECT_EQ(CountPrefix("SndSeRequest 6 8"), 2) << "each bridge once";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x208"), std::string::npos) << "no fault line";

  Enter(0x207, 0x208, 0, -60000.0f, 60000.0f);
  room_test::Trace().clear();
  Enter(0x208, 0x207, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(AreaIsEnabled(13), 1);
  EXPECT_NE(SetObjGet(78)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FALSE(Traced("CamSetById 8"));
  EXPECT_FALSE(TracedPrefix("RoomFlagSet 5"));
  golden_.ExpectGolden(__FILE__);
}

// Room 0x209 on its first visit with no runner in the list: the street phase ends at once (room flag
// 3), the shutters stand up and hidden with their locks, the lift, door 183 and gate 173 at their
// start; entered again the courtyard's layout stays and no street guard is bound.
TEST_F(Stage2Rooms205, Room209WithoutItsRunnerGoesStraightToTheCourtyardLayout) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x209, 0x208, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x209));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Traced("ActorFindEnemy 125 none"));
  EXPECT_TRUE(Traced("RoomFlagSet 3"));
  EXPECT_TRUE(RoomDoorUnlockIs(64) && RoomDoorUnlockIs(54));
  EXPECT_EQ(SetObjGet(2)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FLOAT_EQ(SetObjGet(1)->position.y, 4000.0f);
  EXPECT_FLOAT_EQ(SetObjGet(183)->position.y, 1491.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x209"), std::string::npos) << "no fault line";

  Enter(0x208, 0x209, 0, -60000.0f, 60000.0f);
  room_test::Trace().clear();
  Enter(0x209, 0x208, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(TracedPrefix("ActorFindEnemy 125"));
  EXPECT_EQ(SetObjGet(172)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_EQ(AreaIsEnabled(12), 0);
  EXPECT_TRUE(RoomDoorUnlockIs(64) && RoomDoorUnlockIs(54));
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_205_game_test
