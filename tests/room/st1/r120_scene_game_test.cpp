// A scene in the real game loop: room 0x120's first closing scene makes its own light table current;
// the frame after it ends the room's lights are current again, while the room still runs the rest of
// its sequence (the boot, the game task, the room's event task, EvtPlay, EvtUpdateAll, EvtEnd).
#include <gtest/gtest.h>

#include <cstring>

#include "effect/light/light_table_builder.h"
#include "prog/effect/light/light_manager.h"
#include "prog/scenario/event/evt_player.h"
#include "room/room_fixture.h"
#include "scenario/harness/room_game.h"

namespace room_st1_r120_scene_game_test {

namespace {

constexpr char kScene[] = "event/evd/r120s99.evd";

scenario_test::Bytes SceneFile() {
  scenario_test::Bytes lit(48, 0);
  std::memcpy(lit.data(), "lit", 3);
  return scene_test::EventFile(kScene, {scene_test::Cut(0, 20), scene_test::EvtCmd{14, 0, 0, lit}},
                               {{"lit", lighttest::Table({lighttest::Env{}})}});
}

class SceneInTheGameLoop : public RoomGame {
 protected:
  static void SetUpTestSuite() {
    BootOn({{"st1/r120.dat", scenario_test::TagFile({{"CNS", scenario_test::Bytes(64, 0)}})},
            {"st1/r100.dat", room_test::R100File()},
            {kScene, SceneFile()}});
  }
};

TEST_F(SceneInTheGameLoop, TheRoomsLightsAreBackTheFrameAfterTheSceneEnds) {
  g_SystemWork->game.playthroughCount = 0;
  StartNewGame(true);
  ASSERT_EQ(g_SystemWork->game.currentRoom, 0x120);
  bool played = false, sceneTable = false;
  ASSERT_TRUE(RunUntil([&] {
    if (EvtFindInstance(kScene)) {
      played = true;
      sceneTable = sceneTable || !LightTableIsRoom();
      return false;
    }
    return played;
  }));
  EXPECT_TRUE(sceneTable);
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x120);
  EXPECT_TRUE(LightTableIsRoom());
}

}  // namespace

}  // namespace room_st1_r120_scene_game_test
