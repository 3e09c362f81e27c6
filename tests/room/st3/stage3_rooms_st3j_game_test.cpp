// Rooms 0x31a, 0x31d, 0x321, 0x325 and 0x326 in the real game loop, on room files the suite writes,
// each entered through the real room change, run, left and entered again: 0x31a's lift carries the
// player in from room 0x318 and up to the jump back to it, and entered from elsewhere runs no ride;
// 0x31d's door opens once and stands open on return; 0x321's scene marks progress flag 64, raises its
// prop and makes entries 103 to 106, and the prop is there at once on return; 0x325's scene plays once
// and its two texture slots are taken on every entry; 0x326's device runs after its last mechanism
// until its target is hit. The suites leave only to these rooms, so that no other room's script runs.
// Each run's rows of (frame, flag, event) match a golden table, twice the same, with no fault line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/target/render_tex.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st3/st3j_files.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_st3j_game_files.h"

namespace room_st3_stage3_rooms_st3j_game_test {

namespace {

using room_test::AreaAt;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage3_31a::R31aGameFile;
using room_test::stage3_31a::R31dGameFile;
using room_test::stage3_31a::R321GameFile;
using room_test::stage3_31a::R326GameFile;
using room_test::stage3_31a::R325GameFile;
using room_test::stage3_31a::List7;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kScene321[] = "event/evd/r321s00.evd";
constexpr char kScene325[] = "event/evd/r325s00.evd";

class St3jGame : public room_test::St3Game {
 protected:
  void TwoRuns(const std::function<void()>& play, std::initializer_list<const char*> rooms) {
    St3Game::TwoRuns(__FILE__, rooms, play);
  }
  static void WriteFiles() {
    TreeUp();
    PutGameFiles({{"st3/r31a", R31aGameFile()},
                  {"st3/r31d", R31dGameFile()},
                  {"st3/r321", R321GameFile()},
                  {"st3/r325", R325GameFile()},
                  {"st3/r326", R326GameFile()}},
                 CoreWithProps());
    for (const char* scene : {kScene321, kScene325})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    tree_->File("etc/embrek07.esl", scenario_test::Text(List7()));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Locked() { return g_EvtTasks.eventLock != 0; }
  // The player into the area at (0, 20000) and out again; frames until its event lock is given back.
  static void UseArea(int frames = 600) {
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(RunUntil(Locked, 10));
    Away();
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, frames));
  }
  // The player into the prompt area at (0, 20000) pressing the action button every other frame until
  // `used` holds (at most 60 frames); whether it did.
  static bool UseWithAction(const std::function<bool()>& used) {
    PlayerTo(0.0f, 20000.0f);
    DwrPadScript pad;
    for (int i = 0; i < 40; ++i) pad.Add(1, i % 2 ? 0 : DWR_PAD_BUTTON_SQUARE);
    DwrPadScriptInstall(&pad);
    const bool ok = RunUntil(used, 60);
    DwrPadScriptInstall(nullptr);
    Away();
    return ok;
  }
};

class R31aGame : public St3jGame {
 protected:
  static void SetUpTestSuite() { WriteFiles(); }
};

// From room 0x318 the lift brings the player in onto its stop; area 0 rides him up and asks for room
// 0x318 at the lift's far end; entered again from room 0x317 no ride runs. Progress flag 80 stays set.
TEST_F(R31aGame, Room31aArrivesFrom318AndRidesBackUp) {
  TwoRuns(
      [this] {
        Enter(0x31a, 0x318, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x31a));
        EXPECT_TRUE(GameProgressFlagTest(80));
        EXPECT_TRUE(Locked()) << "the arrival ride";
        ASSERT_TRUE(RunUntil([] { return !Locked(); }, 600));
        golden_.Sample();
        EXPECT_FLOAT_EQ(SetObjGet(0)->position.y, -578.0f);
        EXPECT_NEAR(g_PlayerUnit->position.x, 3085.0f, 1.0f);
        RunUntil([] { return false; }, 300);
        PlayerTo(0.0f, 20000.0f);
        // The ride's room change is asked for room 0x318 at the lift's far end; the suite sends the
        // player back in from room 0x317 instead, so that no other room's script runs here.
        ASSERT_TRUE(RunUntil([] { return g_SystemWork->nextRoom == 0x318; }, 900)) << "the departure's jump";
        EXPECT_FLOAT_EQ(g_SystemWork->nextPos[0], 27850.0f);
        EXPECT_FLOAT_EQ(g_SystemWork->nextPos[2], 4380.0f);
        EXPECT_FALSE(InRoomNumber(0x318));
        golden_.Sample();
        Enter(0x31a, 0x317, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_FALSE(Locked()) << "no ride from room 0x317";
        RunUntil([] { return false; }, 300);
        EXPECT_FALSE(Locked());
      },
      {"room 0x31a"});
}

// The door on area 7 opens once (flag 0); left and entered again, both leaves stand open at once and
// the area is off.
TEST_F(R31aGame, Room31dOpensItsDoorOnceAndStandsOpenOnReturn) {
  TwoRuns(
      [this] {
        Enter(0x31d, 0x31a, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x31d));
        ASSERT_TRUE(UseWithAction([] { return (Flags(0x31d) & Flag(0)) != 0; }));
        ASSERT_TRUE(RunUntil([] { return SetObjGet(53)->rotation.y < -1.919f; }, 200)) << "swung open";
        golden_.Sample();
        RunUntil([] { return false; }, 300);
        Enter(0x31a, 0x31d, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x31d, 0x31a, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_NEAR(SetObjGet(53)->rotation.y, -1.9198622f, 1e-3f);
        EXPECT_NEAR(SetObjGet(54)->rotation.y, 1.9198622f, 1e-3f);
        EXPECT_EQ(AreaIsEnabled(7), 0);
      },
      {"room 0x31d"});
}

class R321Game : public St3jGame {
 protected:
  static void SetUpTestSuite() { WriteFiles(); }
  // The set object room 0x321 made beside set object 15.
  static ModelObject* Prop() {
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next)
      if (auto* o = static_cast<ModelObject*>(u); o->id == 2 && o != SetObjGet(15)) return o;
    return nullptr;
  }
  static int Made() {
    int n = 0;
    for (int k = 103; k <= 106; ++k) n += EmFindBySetNo(k) != nullptr;
    return n;
  }
  static int TextureSlots() {
    int n = 0;
    for (int i = 0; i < RENDER_TEX_SLOTS; ++i)
      if (const RenderTexSlot* s = RenderTexSlotGet(i); s && s->active && s->mode == 2) ++n;
    return n;
  }
};

// The scene once: progress flag 64, the prop, entries 103 to 106; entered again, the prop at once and
// set object 15 hidden, no scene.
TEST_F(R321Game, Room321PlaysItsSceneOnceAndKeepsThePropOnReturn) {
  TwoRuns(
      [this] {
        Enter(0x321, 0x320, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x321));
        EXPECT_EQ(Prop(), nullptr);
        PlayerTo(0.0f, 20000.0f);
        ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kScene321, 30));
        Away();
        ASSERT_TRUE(FramesUntilTraced("SsCommCall", 300));
        // The call's skip button before the device comes up, as a player may.
        DwrPadScript pad;
        for (int i = 0; i < 20; ++i) pad.Add(1, DWR_PAD_BUTTON_SELECT), pad.Add(1, 0);
        DwrPadScriptInstall(&pad);
        const bool ended = RunUntil([] { return !Locked() && Traced("ActorFindEnemy 106 made"); }, 300);
        DwrPadScriptInstall(nullptr);
        ASSERT_TRUE(ended) << "the call ends and the scene's task goes on";
        EXPECT_TRUE(GameProgressFlagTest(64));
        EXPECT_NE(Prop(), nullptr);
        EXPECT_EQ(Made(), 4);
        RunUntil([] { return false; }, 300);
        Enter(0x325, 0x321, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x321, 0x325, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_NE(Prop(), nullptr);
        EXPECT_EQ(SetObjGet(15)->flags & UNIT_DATA_BOUND, 0u);
        PlayerTo(0.0f, 20000.0f);
        RunUntil([] { return false; }, 30);
        EXPECT_EQ(std::count(room_test::Trace().begin(), room_test::Trace().end(), std::string("EvtPlay ") + kScene321), 1);
      },
      {"room 0x321"});
}

// The scene on area 3 once; both texture slots on each entry, first and later.
TEST_F(R321Game, Room325PlaysItsSceneOnceAndTakesTwoSlotsEachEntry) {
  TwoRuns(
      [this] {
        Enter(0x325, 0x321, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x325));
        EXPECT_EQ(TextureSlots(), 2);
        ASSERT_NO_FATAL_FAILURE(UseArea());
        EXPECT_NE(Flags(0x325) & Flag(0), 0u);
        RunUntil([] { return false; }, 300);
        Enter(0x326, 0x325, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x325, 0x326, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_EQ(TextureSlots(), 2);
        PlayerTo(0.0f, 20000.0f);
        RunUntil([] { return false; }, 30);
        EXPECT_EQ(std::count(room_test::Trace().begin(), room_test::Trace().end(), std::string("EvtPlay ") + kScene325), 1);
      },
      {"room 0x325"});
}

class R326Game : public St3jGame {
 protected:
  static void SetUpTestSuite() { WriteFiles(); }
};

// Mechanisms 0 and 1 worked before: mechanism 2 on the action button, then the device's motion and the
// target on it; its hit sets flag 3, counts a kill (the chapter's held at 9999) and switches area 6 on
// 70 frames later. Entered again the device stands still and no target is made.
TEST_F(R326Game, Room326RunsItsDeviceAfterTheLastMechanismUntilItsTargetIsHit) {
  TwoRuns(
      [this] {
        RoomGetState(0x326)->flags = Flag(0) | Flag(1);
        Enter(0x326, 0x325, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x326));
        EXPECT_EQ(AreaIsEnabled(6), 0);
        ASSERT_TRUE(UseWithAction([] { return (Flags(0x326) & Flag(2)) != 0; }));
        ASSERT_TRUE(FramesUntilTraced("EmAnimPropCreate", 300));
        golden_.Sample();
        const std::vector<EnemyBase*> props = LiveProps();
        ASSERT_EQ(props.size(), 1u);
        g_SystemWork->game.chapterKills = 9999;
        g_SystemWork->game.totalKills = 5;
        RunUntil([] { return false; }, 30);
        EXPECT_EQ(Flags(0x326) & Flag(3), 0u) << "not hit yet";
        EmHitSet(&props[0]->hitRecord, EM_HIT_PENDING, 0, 1, &props[0]->position, 0, nullptr);
        ASSERT_TRUE(RunUntil([] { return (Flags(0x326) & Flag(3)) != 0; }, 10));
        golden_.Sample();
        EXPECT_EQ(g_SystemWork->game.chapterKills, 9999u);
        EXPECT_EQ(g_SystemWork->game.totalKills, 6u);
        ASSERT_TRUE(RunUntil([] { return AreaIsEnabled(6) != 0; }, 80));
        golden_.Sample();
        RunUntil([] { return false; }, 200);
        Enter(0x325, 0x326, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        room_test::Trace().clear();
        Enter(0x326, 0x325, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        RunUntil([] { return false; }, 120);
        EXPECT_FALSE(Traced("EmAnimPropCreate"));
        EXPECT_TRUE(LiveProps().empty());
      },
      {"room 0x326"});
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3j_game_test
