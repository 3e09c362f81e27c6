// The fortress rooms (0x513 to 0x517) in the real game loop, on room files the suite writes, each
// entered through the real room change, run 300 frames, left and entered again. Room 0x513 from the
// power-on through both turret battles (eight emplacements of the real type 0x4E) to the escape, in
// time and timed out (the game over); room 0x517's quick-time event answered on the pad and missed.
// Each run's rows of (frame, flag, event) match a golden table, twice the same, with no fault.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "prog/em/em4e.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/motion/mot_work.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "room/st5/fortress_game_files.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st5/st5_game.h"
#include "room/st5/fortress_files.h"
#include "scenario/scene_builders.h"

namespace room_st5_fortress_game_test {

namespace {

using namespace room_test::stage5_513;

using room_test::ListRow;
using scenario_test::Bytes;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }


class FortressGame : public room_test::St5Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st5/r513", R513GameFile()}, {"st5/r514", R514GameFile()}, {"st5/r515", R515GameFile()},
                  {"st5/r516", R516GameFile()}, {"st5/r517", R517GameFile()}, {"st5/r512", R515GameFile()}},
                 CoreWithProps());
    tree_->File("em/em4e.dat", scenario_test::Text(em_test::Em4ePack(20).Build()));
    tree_->File("em/em4e.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    tree_->File("etc/omake06.esl", scenario_test::Text(List16()));
    // Room 0x517's scene is named for room r617, scene s01: its prompt comes at cut 19, past frame 80 (a
    // last cut closes the scene).
    for (const char* scene : {"r517s01", "r517s01c"}) {
      const std::string path = std::string("event/evd/") + scene + ".evd";
      std::vector<scene_test::EvtCmd> cuts;
      for (int16_t c = 0; c <= 20; ++c) cuts.push_back(scene_test::Cut(c, c == 19 ? 140 : 4));
      tree_->File(path, scenario_test::Text(scene_test::EventFile("event/evd/r617s01.evd", cuts)));
    }
    for (const char* scene : {"r317s05", "r317s06"}) {
      const std::string path = std::string("event/evd/") + scene + ".evd";
      tree_->File(path, scenario_test::Text(scene_test::EventFile(path, {scene_test::Cut(0, 20)})));
    }
    tree_->File("SS/eng/ysa_sub.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(6))));
    NullGame::SetUpTestSuite();
  }
  void Runs(const std::function<void()>& play) {
    St5Game::Runs(__FILE__, {"room 0x513", "room 0x514", "room 0x515", "room 0x516", "room 0x517"}, 0x513, play);
  }
  static EnemyBase* Turret(int entry) { return EmFindBySetNo(entry); }
  // The (entry, block) pairs of the turrets whose motion plays one of the room's blocks this frame.
  static void RoomMotionsPlayed(std::set<std::pair<int, int>>* played, std::initializer_list<int> entries) {
    for (int n : entries) {
      const EnemyBase* t = Turret(n);
      if (!t || !t->motion.data) continue;
      for (int b = 55; b <= 62; ++b) {
        uint32_t length = 0;
        if (t->motion.data->base == RoomDataBlock(b, &length)) played->insert({n, b});
      }
    }
  }
  // An emplacement killed as the room's order kills it (0 hit points, main routine 3).
  static void Kill(int entry) {
    if (EnemyBase* u = Turret(entry)) EmTypePortGet().Em4eKill(u);
  }
  void TimedOut(bool skip) {
    Runs([this, skip] {
      FlagsBefore(0x513, Flag(3) | Flag(4) | Flag(7) | Flag(8) | Flag(9) | Flag(10) | Flag(11) | Flag(12));
      Visit(0x513, 0x512, 30);
      Touch(R513At(22));
      ASSERT_TRUE(RunUntil([] { return FlagArrayTest(9) != 0; }, 60)) << "on platform 1";
      Kill(23);  // slot 59
      ASSERT_TRUE(FramesUntilTraced("Countdown 3:00 warning 0:45", 200));
      ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
      // The select button held from the time-out on skips the escape's scene as soon as it is armed.
      DwrPadScript pad;
      for (int i = 0; i < 40; ++i) pad.Add(1, skip && i % 2 == 0 ? DWR_PAD_BUTTON_SELECT : 0);
      DwrPadScriptInstall(&pad);
      // A scripted camera move of 30 frames (room block 71) still running, so that the escape's first
      // camera wait lasts (the room file has no camera data of its own).
      static MotionData path;
      const Vec4 eye{0.0f, 2000.0f, 0.0f, 1.0f}, target{0.0f, 0.0f, 1000.0f, 1.0f};
      if (skip && RoomMotionBind(&path, 71)) CamPlayPath(&path, &eye, &target);
      CountdownSetFrames(0);  // the countdown at its end (this headless loop does not count it down)
      const bool escaped = RunUntil([] { return (Flags(0x513) & Flag(5)) != 0; }, 120);
      FramesUntilTraced("GameOverStart 0 0", 40);
      DwrPadScriptInstall(nullptr);
      ASSERT_TRUE(escaped) << "the escape on time-out";
      EXPECT_NE(FlagArrayTest(3), 0u);
      EXPECT_EQ(FlagArrayTest(7) != 0, skip) << "skipped";
      ASSERT_TRUE(FramesUntilTraced("GameOverStart 0 0", 900));
      EXPECT_EQ(Traced("FadeStopAll"), skip);
      golden_.Sample();
    });
  }
  // The room's state before an entry (flags set for a later visit).
  static void FlagsBefore(uint16_t room, uint32_t flags) { RoomGetState(room)->flags = flags; }
};

// Rooms 0x514 to 0x517, each entered, run 300 frames, left and entered again: room 0x514's first wave,
// room 0x515's slides, room 0x516's drop once.
TEST_F(FortressGame, fortressTheSmallerRoomsEnteredRunLeftAndEnteredAgain) {
  Runs([this] {
    Visit(0x514, 0x513);
    Touch(0);
    RunUntil([] { return false; }, 20);
    golden_.Sample();
    EXPECT_NE(EmFindBySetNo(44), nullptr) << "the first wave's last bind";
    Visit(0x515, 0x514);
    Visit(0x516, 0x515);
    EXPECT_NE(Flags(0x516) & Flag(2), 0u) << "dropped in";
    Visit(0x517, 0x516);
    Visit(0x516, 0x517);
    Visit(0x515, 0x516);
    Visit(0x514, 0x515);
  });
}

// Room 0x513 from the start: the first turret sequence, group A fought down to its last stand and the
// power-on, the second sequence, battle B from platform 1 until the first fall starts the countdown,
// then the escape in time; left and entered again, the bridge, turrets and waves are gone.
TEST_F(FortressGame, fortressPowerOnBothBattlesAndTheEscapeInTime) {
  Runs([this] {
    Visit(0x513, 0x512);
    ASSERT_NE(Turret(26), nullptr) << "group A bound";
    Touch(R513At(18));
    std::set<std::pair<int, int>> played;
    ASSERT_TRUE(RunUntil([&] {
      RoomMotionsPlayed(&played, {26, 27, 29});
      return (Flags(0x513) & Flag(3)) != 0 && !Locked();
    }, 900)) << "the first sequence";
    // Turret 61 (entry 26) starts its fire in the frame its intro begins, as the headless camera waits
    // end at once; the unit case pins its block.
    EXPECT_EQ(played, (std::set<std::pair<int, int>>{{27, 55}, {29, 59}})) << "the intros' room motions";
    golden_.Sample();
    RunUntil([] { return false; }, 60);
    Kill(26);
    Kill(27);
    RunUntil([] { return false; }, 10);
    ASSERT_TRUE(Traced("LastStand 64"));
    Turret(29)->hp = 0;  // the last stand's turret sleeps at 0 until its finale
    ASSERT_TRUE(RunUntil([] { return (Flags(0x513) & Flag(11)) != 0 && !Locked(); }, 900)) << "the power-on";
    EXPECT_NE(Flags(0x513) & Flag(7), 0u) << "the finale";
    golden_.Sample();
    Touch(R513At(19));
    played.clear();
    ASSERT_TRUE(RunUntil([&] {
      RoomMotionsPlayed(&played, {23, 25, 28, 30, 31});
      return (Flags(0x513) & Flag(4)) != 0 && !Locked();
    }, 900)) << "the second sequence";
    EXPECT_EQ(played, (std::set<std::pair<int, int>>{{31, 62}, {23, 61}, {25, 58}, {28, 56}, {30, 57}}));
    golden_.Sample();
    ASSERT_TRUE(ItemAdd(51, 1));
    g_ItemInventory.used = 51;  // item 51 chosen on the item screen
    ASSERT_TRUE(RunUntil([] { return FlagArrayTest(9) != 0; }, 300)) << "on platform 1";
    RunUntil([] { return false; }, 30);
    Kill(23);
    ASSERT_TRUE(FramesUntilTraced("Countdown 3:00 warning 0:45", 200));
    EXPECT_EQ(CountdownGetFrames() > 5300, true);
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    for (int n : {25, 28, 30, 31}) Kill(n);
    ASSERT_TRUE(RunUntil([] { return FlagArrayTest(9) == 0; }, 300)) << "off the platform when all fell";
    golden_.Sample();
    Touch(R513At(20));
    ASSERT_TRUE(RunUntil([] { return (Flags(0x513) & Flag(14)) != 0 && !Locked(); }, 900)) << "the escape";
    EXPECT_FALSE(CountdownRunning());
    EXPECT_FALSE(TracedPrefix("GameOverStart"));
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    room_test::Trace().clear();
    Visit(0x514, 0x513, 20);
    Visit(0x513, 0x514);
    EXPECT_EQ(Turret(26), nullptr) << "no turret after the escape";
    EXPECT_FALSE(TracedPrefix("EmSpawnFromEntry 93")) << "no opening wave";
  });
}

// Room 0x513 with battle A behind it: battle B's first fall starts the countdown, which runs out: the
// escape still plays (or is skipped with the select button), then the game over.
TEST_F(FortressGame, fortressTheEscapeTimedOutEndsInTheGameOver) { TimedOut(false); }
TEST_F(FortressGame, fortressTheEscapeTimedOutAndSkippedEndsInTheGameOver) { TimedOut(true); }

// Room 0x517's event answered on the pad: the closing scene and the chapter's end.
TEST_F(FortressGame, fortressTheQuickTimeEventAnswered) {
  Runs([this] {
    Visit(0x517, 0x516, 20);
    Touch(0);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r517s01.evd", 200));
    // The buttons only past cut 16 (4 frames a cut before 19): earlier they would skip the scene.
    RunUntil([] { return false; }, 100);
    const uint16_t buttons = FlagArrayTest(5) ? DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1 : DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS;
    Press(buttons, 400, [] { return FlagArrayTest(0) != 0; });
    ASSERT_NE(FlagArrayTest(0), 0u) << "answered";
    ASSERT_TRUE(FramesUntilTraced("SceChapterEndB", 300));
    EXPECT_TRUE(Traced("EvtPlay event/evd/r317s05.evd"));
    EXPECT_FALSE(TracedPrefix("GameOverStart"));
    golden_.Sample();
  });
}

// Room 0x517's event missed: the failure scene, then the game over.
TEST_F(FortressGame, fortressTheQuickTimeEventMissedEndsTheGame) {
  Runs([this] {
    Visit(0x517, 0x516, 20);
    Touch(0);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r317s06.evd", 600));
    ASSERT_TRUE(FramesUntilTraced("GameOverStart 0 0", 300));
    EXPECT_FALSE(Traced("SceChapterEndB"));
    golden_.Sample();
  });
}

}  // namespace

}  // namespace room_st5_fortress_game_test
