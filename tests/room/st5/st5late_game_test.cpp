// Rooms 0x50c to 0x512 in the real game loop, on room files the suite writes, each entered through the
// real room change, run 300 frames, left and entered again: room 0x50d's group from room 0x50e and its
// wave and regroup, room 0x50c's waiting partner and its exit chain with r50cs00 fast-forwarded (the
// rest dropped, chapter 22's end), and again with the replayed r206s00 fast-forwarded; room 0x50e's
// chapter card 22, r50es00 fast-forwarded (r50es01 dropped), the map, both ambushes (the second
// skipped) and the checkpoint; room 0x50f's lift, its rotation, the panel and item 27's platform; room
// 0x510's groups and scene, room 0x511, room 0x512's chapter card 23 with both scenes, its feed, and its
// return from room 0x513. Each run's rows of (frame, flag, event) match a golden table, twice the same,
// with no fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st5/st5late_game_files.h"
#include "room/ally_package.h"
#include "room/room_game_files.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5_game.h"
#include "scenario/scene_builders.h"

namespace room_st5_st5late_game_test {

namespace {

using namespace room_test::stage5_50c;

using scenario_test::Bytes;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }


// An event file whose header names a room and scene (its callback's), of `cuts` cuts of `frames`
// frames each; it ends as the last cut begins.
Bytes SceneFile(const std::string& header, int16_t cuts, uint32_t frames) {
  std::vector<scene_test::EvtCmd> commands;
  for (int16_t k = 0; k < cuts; ++k) commands.push_back(scene_test::Cut(k, frames));
  return scene_test::EventFile(header, commands);
}

class St5LateGame : public room_test::St5Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st5/r50c", R50cGameFile()}, {"st5/r50d", R50dGameFile()}, {"st5/r50e", R50eGameFile()},
                  {"st5/r50f", R50fGameFile()}, {"st5/r510", R510GameFile()}, {"st5/r511", R511GameFile()},
                  {"st5/r512", R512GameFile()}},
                 CoreWithProps());
    WritePartnerFiles();
    const struct {
      const char* file;
      const char* header;
    } kScenes[] = {{"r50cs00", "r60cs00"}, {"r206s00", "r206s00"}, {"r50cs01", "r60cs01"}, {"r50es00", "r60es00"},
                   {"r50es01", "r60es01"}, {"r510s00", "r510s00"}, {"r30as00", "r30as00"}, {"r511s00", "r511s00"}};
    for (const auto& s : kScenes) {
      const bool replay = std::string(s.file) == "r30as00";  // its callback fades at cut 7, frame 50
      Bytes f = SceneFile(std::string("event/evd/") + s.header + ".evd", replay ? 9 : 4, replay ? 60 : 30);
      if (replay) {
        const char kScene[8] = "s00_512";  // the header's scene name of the replayed scene
        std::copy(kScene, kScene + 8, f.begin() + EVT_FILE_SCENE);
      }
      tree_->File(std::string("event/evd/") + s.file + ".evd", scenario_test::Text(f));
    }
    tree_->File("SS/eng/ysa_sub.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(6))));
    tree_->File("etc/omake05.esl", scenario_test::Text(List15()));
    tree_->File("etc/omake06.esl", scenario_test::Text(List16()));
    NullGame::SetUpTestSuite();
  }
  void Runs(uint32_t seed, const std::function<void()>& play) {
    St5Game::Runs(__FILE__, {"room 0x50c", "room 0x50d", "room 0x50e", "room 0x50f", "room 0x510", "room 0x511",
                             "room 0x512"},
                  seed, play);
  }
  // A scene fast-forwarded by the skip button once it plays.
  static void SkipScene(const std::string& scene) {
    ASSERT_TRUE(FramesUntilTraced("EvtPlay " + scene, 600)) << scene;
    Press(DWR_PAD_BUTTON_SELECT, 40, [] { return false; });
  }
  // The chapter card ended by a press once it shows.
  static void CardPressed(int code) {
    ASSERT_TRUE(FramesUntilTraced("ChapterCardShow " + std::to_string(code), 60));
    RunUntil([] { return false; }, 200);
    EXPECT_TRUE(Locked()) << "the card waits for a press";
    Press(DWR_PAD_BUTTON_SQUARE, 120, [] { return Traced("HudInit"); });
    ASSERT_TRUE(Traced("HudInit"));
  }
  // The live characters of set numbers first..last released.
  static void Defeat(int first, int last) {
    std::vector<BaseObject*> units;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      const int n = static_cast<EnemyBase*>(o)->setNumber;
      if (n >= first && n <= last) units.push_back(o);
    }
    for (BaseObject* u : units) g_EnemyPool.ReleaseNow(u);
  }
};

// Room 0x50d's wave and regroup entered from room 0x50c, its group at once from room 0x50e; room 0x50c's
// partner waiting and speaking, its exit with r50cs00 fast-forwarded: only that scene, then chapter 22's
// end.
TEST_F(St5LateGame, st5lateTheWavesOf50dAndTheChapterEndOf50c) {
  Runs(0x50c, [this] {
    Visit(0x50d, 0x50c);
    EXPECT_EQ(EmFindBySetNo(23), nullptr) << "not from room 0x50c";
    Touch(0, 20);
    EXPECT_NE(EmFindBySetNo(23), nullptr) << "the wave";
    Touch(1, 5);
    EXPECT_EQ(AreaIsEnabled(20), 1) << "the regroup turns the wave on again";
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Visit(0x50c, 0x50d);
    EXPECT_NE(g_PartnerUnit, nullptr);
    EXPECT_GT(CountPrefix("SndSeRequest 6 6"), 0) << "she has spoken";
    Visit(0x50d, 0x50e);
    EXPECT_NE(EmFindBySetNo(23), nullptr) << "the group at once";
    Visit(0x50c, 0x50d, 30);
    Touch(0);
    SkipScene("event/evd/r50cs00.evd");
    ASSERT_TRUE(FramesUntilTraced("SceChapterEndB 22 20", 300));
    EXPECT_NE(Flags(0x50c) & Flag(10), 0u);
    EXPECT_FALSE(Traced("EvtPlay event/evd/r206s00.evd"));
    EXPECT_FALSE(Traced("EvtPlay event/evd/r50cs01.evd"));
    golden_.Sample();
  });
}

// Room 0x50c's exit with r50cs00 played out and the replayed r206s00 fast-forwarded: its file names room
// r206, so the room's own "evt_r206s00_func" sets room flag 10 and r50cs01 is dropped before chapter 22's
// end.
TEST_F(St5LateGame, st5lateTheReplayedSceneFastForwardedEndsTheChapterOf50c) {
  Runs(0x206, [this] {
    Visit(0x50c, 0x50d);
    Touch(0);
    SkipScene("event/evd/r206s00.evd");
    ASSERT_TRUE(FramesUntilTraced("SceChapterEndB 22 20", 300));
    EXPECT_TRUE(Traced("EvtPlay event/evd/r50cs00.evd"));
    EXPECT_NE(Flags(0x50c) & Flag(10), 0u);
    EXPECT_FALSE(Traced("EvtPlay event/evd/r50cs01.evd"));
    golden_.Sample();
  });
}

// Room 0x50e's first entry: card 22 (a press ends it), r50es00 fast-forwarded and r50es01 dropped, the
// map closed; the first ambush, its wave defeated, the second with the shop flags, skipped; the
// checkpoint; left and entered again, no chapter start.
TEST_F(St5LateGame, st5lateTheChapterStartAndTheAmbushesOf50e) {
  Runs(0x50e, [this] {
    Enter(0x50e, 0x50d, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x50e));
    CardPressed(22);
    SkipScene("event/evd/r50es00.evd");
    ASSERT_TRUE(FramesUntilTraced("SsRequest", 300));
    EXPECT_FALSE(Traced("EvtPlay event/evd/r50es01.evd"));
    ASSERT_TRUE(CloseMap());
    ASSERT_TRUE(FramesUntilTraced("SndEmitterEnable", 30));
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Touch(0);
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300)) << "the first ambush's camera";
    EXPECT_NE(Flags(0x50e) & Flag(3), 0u);
    RunUntil([] { return false; }, 60);
    Defeat(0, 8);
    for (uint32_t n = 118; n <= 121; ++n) g_SystemWork->game.shopFlags[n / 32] |= Flag(static_cast<int>(n % 32));
    ASSERT_TRUE(RunUntil([] { return (Flags(0x50e) & Flag(1)) != 0; }, 120)) << "the second ambush";
    Press(DWR_PAD_BUTTON_SELECT, 40, [] { return !Locked(); });
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    EXPECT_NE(EmFindBySetNo(14), nullptr) << "the late wave bound by the skip";
    golden_.Sample();
    Touch(1);
    ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 30));
    RunUntil([] { return false; }, 300);
    Visit(0x50f, 0x50e, 30);
    room_test::Trace().clear();
    Visit(0x50e, 0x50f);
    EXPECT_FALSE(Traced("ChapterCardLoad")) << "the chapter start once";
    EXPECT_FALSE(Traced("EvtPlay event/evd/r50es00.evd"));
  });
}

// Room 0x50f: the lift's sequence played out, the rotation's first two, the panel's lever, item 27's
// platform raised; left and entered again with the lift down and the platform up.
TEST_F(St5LateGame, st5lateTheLiftAndThePlatformOf50f) {
  Runs(0x50f, [this] {
    g_SystemWork->game.rank = 5;
    g_SystemWork->game.normalDifficulty = 1;
    Visit(0x50f, 0x50e);
    EXPECT_FLOAT_EQ(SetObjGet(6)->position.y, 4000.0f) << "the lift waits up";
    PlayerTo(0.0f, room_test::kRowZ);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x50f) & Flag(3)) != 0; }, 10));
    Away();
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 600)) << "the lift's sequence ends";
    EXPECT_FLOAT_EQ(SetObjGet(6)->position.y, 0.0f);
    EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 0.0f) << "the platform lowered";
    EXPECT_TRUE(Traced("Rotation 238 into slot 1"));
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Touch(1);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x50f) & Flag(0)) != 0; }, 120)) << "the lever";
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 120));
    ASSERT_TRUE(ItemAdd(27, 1));
    g_ItemInventory.used = 27;  // item 27 chosen on the item screen
    ASSERT_TRUE(RunUntil([] { return GameProgressFlagTest(201) != 0; }, 300)) << "the platform raised";
    EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 2700.0f);
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Visit(0x510, 0x50f, 30);
    Visit(0x50f, 0x510);
    EXPECT_FLOAT_EQ(SetObjGet(6)->position.y, 0.0f) << "placed at once";
    EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 2700.0f);
  });
}

// Room 0x510's groups by global flags 64 and 65 and its scene from area 3; room 0x511; room 0x512's
// first entry with card 23, the replayed scene and r511s00, the map, a feed area; room 0x512 again from
// room 0x513 with area 15's group at once; room 0x510 again without its scene.
TEST_F(St5LateGame, st5lateTheHallAndTheFeedOf510To512) {
  Runs(0x512, [this] {
    Visit(0x510, 0x50f);
    PlayerTo(12000.0f, room_test::kRowZ);
    g_PlayerUnit->rotation.y = 1.0f;
    RunUntil([] { return false; }, 20);
    EXPECT_NE(EmFindBySetNo(229), nullptr) << "both groups of flag 64";
    PlayerTo(24000.0f, room_test::kRowZ);
    RunUntil([] { return false; }, 10);
    EXPECT_NE(EmFindBySetNo(246), nullptr);
    Touch(0);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r510s00.evd", 30));
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    EXPECT_NE(Flags(0x510) & Flag(0), 0u);
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Visit(0x511, 0x510);
    Enter(0x512, 0x511, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x512));
    CardPressed(23);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r511s00.evd", 600)) << "the replayed scene played out";
    ASSERT_TRUE(FramesUntilTraced("SsRequest", 300));
    ASSERT_TRUE(CloseMap());
    ASSERT_TRUE(FramesUntilTraced("BgmRoomPlay", 30));
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Touch(4);
    RunUntil([] { return false; }, 10);
    EXPECT_NE(EmFindBySetNo(22), nullptr) << "area 15's feed";
    golden_.Sample();
    Visit(0x511, 0x512, 30);
    Visit(0x512, 0x513);
    EXPECT_EQ(AreaIsEnabled(15), 0);
    Visit(0x511, 0x512, 30);
    room_test::Trace().clear();
    Visit(0x510, 0x511);
    EXPECT_FALSE(Traced("EvtPlay event/evd/r510s00.evd"));
  });
}

}  // namespace

}  // namespace room_st5_st5late_game_test
