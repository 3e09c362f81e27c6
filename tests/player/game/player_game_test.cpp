// The player in the real game loop on the null platform: a new game from the title into a room the
// test builds (a floor in its "SAT" block) with the player package of the fixture; keys held walk and
// run the player by the motions' root travel and the camera follows him; room after room the work
// memory stays flat; weapon 1's module is loaded with its package from the data folder, and the keys
// ready, fire and reload it; the room set-up spawns the partner from her module and package, she
// follows the walking player, ducks when he aims at her and her death starts the game over.
#include <gtest/gtest.h>

#include <cmath>

#include "dwr/dwr_temp_tree.h"
#include "null_game.h"
#include "player/companion_packs.h"
#include "player/weapon_fixture.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_hud.h"
#include "prog/menu/item/item_sets.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/player/ally/armed_ally.h"
#include "prog/player/family/single.h"
#include "prog/player/iface/pl_hud.h"
#include "prog/player/partner/partner_base.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/hud/hud.h"
#include "prog/world/maths/game_math.h"
#include "world/hud/fake_layout.h"

namespace pltest {
namespace player_game_player_game_test {
namespace {

using scenario_test::Block;
enum : uint16_t { kHandgunItem = 33 };

// Weapon 1's package: the gun's model (slot 5) and textures (slot 4) beside the single-shot family's
// motions in the handguns' slots.
Bytes Weapon01Package() {
  std::vector<Bytes> slots(WEP_PACKAGE_SLOTS);
  for (const auto& [slot, n] : WeaponSlotFrames(kWepSlotsHandgun)) slots[slot] = MotionBlock(n);
  slots[WEP_SLOT_REST_SET] = slots[WEP_SLOT_HOLD_SET] = Bytes(16, 1);
  slots[5] = BodyModel();
  slots[4] = worldtest::TexturePack();
  return Package(slots);
}

// The placement list: room 0x106 places the armed ally (character id 4) 3000 ahead of the start.
Bytes PlacementList() {
  Bytes list(8192, 0);
  uint8_t* e = list.data();
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = PARTNER_ID_ARMED_ALLY;
  scenario_test::PutLE16(list, EM_SET_ENTRY_POSITION + 4, 300);  // z 3000
  scenario_test::PutLE16(list, EM_SET_ENTRY_ROOM, 0x106);
  return list;
}

Bytes RoomFile() {
  const Bytes floor = RoomMesh({});
  return scenario_test::TagFile({{"SAT", floor}});
}

class PlayerGame : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion :
         {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "st1/r106.snd", "em/pl00.snd", "em/pl11.snd", "em/pl14.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek00.esl", scenario_test::Text(PlacementList()));
    for (const char* room : {"st1/r120.dat", "st1/r105.dat", "st1/r106.dat"})
      tree_->File(room, scenario_test::Text(RoomFile()));
    tree_->File("em/pl00.dat", scenario_test::Text(Package(PackageSlots(0))));
    PackDef partner = PartnerDef();
    partner.travel = {{21, 1000.0f}, {24, 3000.0f}};  // her walk and run carry her root forward
    tree_->File("em/pl11.dat", scenario_test::Text(CompanionPackage(partner)));
    tree_->File("em/pl14.dat", scenario_test::Text(CompanionPackage(ArmedAllyDef())));
    tree_->File("em/wep01.snd", scenario_test::Text(link));
    tree_->File("em/wep01.dat", scenario_test::Text(Weapon01Package()));
    WepCreateHook = FillWeaponTable;  // the new game's weapon, whose module the data folder lacks
    NullGame::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    NullGameOnTree::TearDownTestSuite();
    WepCreateHook = nullptr;
  }
  void TearDown() override {
    host::NullInputReset();
    NullGame::TearDown();
  }
  static void Hold(int scancode, int frames) {
    host::NullSetKey(scancode, true);
    for (int i = 0; i < frames; ++i) Frame();
    host::NullSetKey(scancode, false);
  }

};

TEST_F(PlayerGame, ANewGameWalksAndRunsThePlayerAndTheCameraFollows) {
  StartNewGame();
  PlayerBase* p = PlPlayer();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(dynamic_cast<PlayerMain*>(p), nullptr);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1200);
  ASSERT_NE(p->parts, nullptr);  // the body of the package read from "em/pl00.dat"
  for (int i = 0; i < 10; ++i) Frame();
  const Vec4 start = p->position;
  Hold(kScanW, 40);
  const float walked = std::hypot(p->position.x - start.x, p->position.z - start.z);
  EXPECT_GT(walked, 300.0f);  // 10 a frame
  EXPECT_LT(walked, 420.0f);
  host::NullSetKey(kScanRightControl, true);
  const Vec4 before = p->position;
  Hold(kScanW, 40);
  host::NullSetKey(kScanRightControl, false);
  const float ran = std::hypot(p->position.x - before.x, p->position.z - before.z);
  EXPECT_GT(ran, 2.0f * walked);  // 30 a frame
  // The follow camera's target is the player's matrix.
  const Mtx44& target = g_CamController.follow.targetMatrix;
  EXPECT_NEAR(target.at(3, 0), p->position.x, 50.0f);
  EXPECT_NEAR(target.at(3, 2), p->position.z, 50.0f);
}

TEST_F(PlayerGame, RoomAfterRoomTheWorkMemoryStaysFlat) {
  StartNewGame();
  for (uint16_t room : {0x105, 0x106}) EnterRoom(room);
  const int area = MemGetArea();
  const uint32_t roomBlocks = HeapRecordCount(MemAreaHeap(area));
  const uint32_t kept = HeapRecordCount(0);
  for (int i = 0; i < 100; ++i) {
    EnterRoom(i % 2 ? 0x106 : 0x105);
    ASSERT_NE(PlPlayer(), nullptr);
  }
  EXPECT_EQ(MemGetArea(), area);
  EXPECT_EQ(HeapRecordCount(MemAreaHeap(area)), roomBlocks);
  EXPECT_EQ(HeapRecordCount(0), kept);
}

TEST_F(PlayerGame, TheKeysReadyFireAndReloadWeapon1ThroughItsModule) {
  StartNewGame();
  ASSERT_TRUE(ItemAdd(kHandgunItem, 1));
  ASSERT_TRUE(ItemEquip(ItemFind(kHandgunItem)));
  ItemStoreEquippedWeapon();
  ASSERT_EQ(g_SystemWork->game.weaponId, 1);
  EnterRoom(0x105);
  ASSERT_EQ(PlWeaponReadyHook, WepFamilySingle);
  PlayerBase* p = PlPlayer();
  ASSERT_NE(p->weaponHolder.mainWeapon, nullptr);  // weapon 1's own object
  const uint32_t rounds = ItemEquippedShots();
  ASSERT_GT(rounds, 0u);
  std::vector<uint32_t> statuses;
  const auto note = [&] {
    const uint32_t s = PlGetStatus();
    if (statuses.empty() || statuses.back() != s) statuses.push_back(s);
  };
  host::NullSetKey(kScanRightShift, true);  // ready
  for (int i = 0; i < 25; ++i) Frame(), note();
  host::NullSetKey(kScanReturn, true);  // fire
  Frame(), note();
  host::NullSetKey(kScanReturn, false);
  for (int i = 0; i < 25; ++i) Frame(), note();
  host::NullSetKey(kScanRightControl, true);  // reload
  for (int i = 0; i < 3; ++i) Frame(), note();
  host::NullSetKey(kScanRightControl, false);
  for (int i = 0; i < 10; ++i) Frame(), note();
  host::NullSetKey(kScanRightShift, false);
  EXPECT_EQ(ItemEquippedShots(), rounds - 1);
  // The aim-in, the hold, the shot, the hold, the reload.
  const std::vector<uint32_t> expected{PL_STATUS_OTHER, PL_STATUS_READY | PL_STATUS_AIM_HOLD,
                                       PL_STATUS_READY | PL_STATUS_FIRE, PL_STATUS_READY | PL_STATUS_AIM_HOLD,
                                       PL_STATUS_READY | PL_STATUS_RELOAD};
  EXPECT_EQ(statuses, expected);
  // A new game frees the module: its epilog leaves neither hook.
  PlGameStartInit();
  EXPECT_EQ(PlWeaponReadyHook, nullptr);
  EXPECT_EQ(WepCreateHook, nullptr);
  WepCreateHook = FillWeaponTable;
}

// The HUD's weapon part in the room frames: the equipped weapon's icon and its rounds, counted down by a
// shot, and the held weapon object the timer gauge reads.
TEST_F(PlayerGame, TheHudShowsTheHeldWeaponAndItsRoundsAndAShotCountsThemDown) {
  hudtest::BoundLayout bound;
  auto image = [&](int element) { return bound.layout.At(HUD_SET_GAUGES, element).image; };
  StartNewGame();
  ASSERT_TRUE(ItemAdd(kHandgunItem, 1));
  ASSERT_TRUE(ItemEquip(ItemFind(kHandgunItem)));
  ItemStoreEquippedWeapon();
  EnterRoom(0x105);
  Frame();
  const uint32_t rounds = ItemEquippedShots();
  ASSERT_GT(rounds, 0u);
  const HudWeaponInfo info = HudWeaponQuery();
  EXPECT_EQ(info.weaponClass, 1);
  EXPECT_EQ(info.rounds, static_cast<int>(rounds));
  EXPECT_FALSE(info.noCount);
  EXPECT_EQ(g_HudWork.weaponIcon, HudWeaponIcon(1));
  EXPECT_TRUE(bound.layout.At(HUD_SET_WEAPON, HudWeaponIcon(1)).shown);
  EXPECT_EQ(image(11), static_cast<int>(rounds % 10));  // units
  EXPECT_EQ(image(10), static_cast<int>(rounds / 10 % 10));  // tens
  PlHeldWeapon held;
  ASSERT_TRUE(PlHeldWeaponGet(&held));  // weapon 1's own object

  host::NullSetKey(kScanRightShift, true);  // ready
  for (int i = 0; i < 25; ++i) Frame();
  host::NullSetKey(kScanReturn, true);  // fire
  Frame();
  host::NullSetKey(kScanReturn, false);
  for (int i = 0; i < 5; ++i) Frame();
  host::NullSetKey(kScanRightShift, false);
  ASSERT_EQ(ItemEquippedShots(), rounds - 1);
  EXPECT_EQ(image(11), static_cast<int>((rounds - 1) % 10));
  EXPECT_EQ(image(10), static_cast<int>((rounds - 1) / 10 % 10));

  // The empty hand: no weapon part, no held object to read.
  ASSERT_TRUE(ItemEquip(nullptr));
  Frame();
  EXPECT_EQ(HudWeaponQuery().weaponClass, 0);
  EXPECT_EQ(g_HudWork.weaponIcon, HudWeaponIcon(0));
  EXPECT_FALSE(bound.layout.IsLoaded(HUD_SET_WEAPON));
  PlGameStartInit();
  WepCreateHook = FillWeaponTable;
}

TEST_F(PlayerGame, TheSetUpSpawnsHerSheFollowsTheWalkingPlayerDucksWhenHeAimsAndHerDeathEndsTheGame) {
  StartNewGame();
  SystemWorkGame& g = g_SystemWork->game;
  g.status4 |= STATUS4_PARTNER_SPAWN;
  g.partnerHp = g.partnerHpMax = 600;
  EnterRoom(0x105);
  PartnerBase* p = PartnerCurrent();
  ASSERT_NE(p, nullptr) << "the room set-up spawns the escorted partner";
  EXPECT_NE(p->parts, nullptr) << "her body from \"em/pl11.dat\"";
  for (int i = 0; i < 10; ++i) Frame();
  const ModelObject* player = g_PlayerUnit;
  ASSERT_NE(player, nullptr);
  const Vec4 start = p->position;
  // The player walks ahead (W) for 90 frames, then stands: she follows and keeps up.
  host::NullSetKey(kScanW, true);
  float farthest = 0.0f;
  for (int i = 0; i < 90; ++i) {
    Frame();
    farthest = std::fmax(farthest, std::sqrt(MathDistSqXZ(&p->position, &player->position)));
  }
  host::NullSetKey(kScanW, false);
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_GT(std::sqrt(MathDistSqXZ(&p->position, &start)), 300.0f) << "she walked after him";
  EXPECT_LT(std::sqrt(MathDistSqXZ(&p->position, &player->position)), 1200.0f) << "and caught up";
  EXPECT_LT(farthest, 3000.0f);
  // With weapon 1 equipped (the test's weapon package carries no walk motions, so he walked empty-handed)
  // he comes back into the room, turns to her and readies it (right shift): in his line of fire she
  // ducks, crouching with her head covered (motion 69, then 70 held).
  ASSERT_TRUE(ItemAdd(kHandgunItem, 1));
  ASSERT_TRUE(ItemEquip(ItemFind(kHandgunItem)));
  ItemStoreEquippedWeapon();
  ASSERT_EQ(g.weaponId, 1);
  g.status4 |= STATUS4_PARTNER_SPAWN;
  EnterRoom(0x105);
  p = PartnerCurrent();
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10; ++i) Frame();
  PlayerBase* pl = PlPlayer();
  ModelSetPosRotY(pl, &pl->position, MathYawTo(&pl->position, &p->position));
  host::NullSetKey(kScanRightShift, true);
  bool ducked = false;
  for (int i = 0; i < 60 && !ducked; ++i) {
    Frame();
    const int playing = p->motion.data ? p->motion.data->frameWord & 0x3FFF : 0;
    ducked = p->routine[0] == PARTNER_MAIN_NORMAL && p->routine[1] == PARTNER_LINE_OF_FIRE &&
             (playing == 69 || playing == 70);
  }
  host::NullSetKey(kScanRightShift, false);
  EXPECT_TRUE(ducked);
  for (int i = 0; i < 60; ++i) Frame();
  // Her hit points at 0: the game over starts.
  EXPECT_EQ(g.status1 & STATUS1_GAME_OVER, 0u);
  g.partnerHp = 0;
  ASSERT_TRUE(RunUntil([] { return (g_SystemWork->game.status1 & STATUS1_GAME_OVER) != 0; }));
  g.weaponId = 0;
}

// Room 0x106's placement names the armed ally: the room's enemy set-up spawns it as the partner
// ("rel/pl14.rel" with its package from the data folder) at the entry's point, and the frame loop
// moves it.
TEST_F(PlayerGame, ARoomsPlacementSpawnsTheArmedAllyAsThePartnerAndTheLoopMovesIt) {
  StartNewGame();
  EnterRoom(0x106);
  auto* ally = dynamic_cast<ArmedAlly*>(static_cast<ModelObject*>(g_PartnerUnit));
  ASSERT_NE(ally, nullptr) << "the placement's character id 4";
  EXPECT_EQ(ally->id, PARTNER_ID_ARMED_ALLY);
  EXPECT_EQ(ally->setNumber, 0);
  EXPECT_TRUE(ally->stateBits & 1u) << "spawned as the partner";
  EXPECT_NEAR(ally->position.z, 3000.0f, 1.0f);
  EXPECT_EQ(EmFindBySetNo(0), ally) << "placed once";
  const float shown = ally->motion.currentTime;
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(static_cast<ModelObject*>(g_PartnerUnit), ally);
  EXPECT_EQ(ally->goal.goalId, 2) << "its first goal";
  EXPECT_GE(ally->motion.currentTime - shown, 59.0f) << "its idle motion plays every frame";
  EXPECT_GE(ally->fidgetCounter, 30) << "its head fidget counts";
}

}  // namespace
}  // namespace player_game_player_game_test
}  // namespace pltest
