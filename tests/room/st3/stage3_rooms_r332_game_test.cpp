// Room 0x332 in the real game loop, on room files the suite writes: entered through the real room change
// from room 0x331's first scene under the stage countdown; the opening, then the fight with panel 0
// stepped on (its edge grabbed with L1 held and R1 pressed, the mash answered with square), device 0
// manned and fired at actor B, its head striking; actor A
// brought to 0 hit points, the movie and the ending scene restarting the countdown at its cut 13 frame 24
// and at its end, the item of area 133 offered and taken, the snapshot; left and entered again from room 0x331, both
// actors bound and released. Each run's rows of (frame, flag, event) match a golden table, twice the same,
// with no fault line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/objects/model_object.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/r332_files.h"
#include "room/st3/st3_game.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_r332_game_files.h"

namespace room_st3_stage3_rooms_r332_game_test {

namespace {

using room_test::AreaAt;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage3_332::kDeviceAreaZ;
using room_test::stage3_332::kDeviceAreaX;
using room_test::stage3_332::kPanelZ;
using room_test::stage3_332::kItemFlag;
using room_test::stage3_332::kEntryB;
using room_test::stage3_332::kEntryA;
using room_test::stage3_332::kPanelX;
using room_test::stage3_332::R332GameFile;
using room_test::stage3_332::List7;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kScene331[] = "event/evd/r331s00.evd", kOpening[] = "event/evd/r332s00.evd",
               kSceneB[] = "event/evd/r332s20.evd", kEnding1[] = "event/evd/r332s10.evd",
               kEnding0[] = "event/evd/r332s30.evd";

class R332Game : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r331", room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f)}, {}, {}, 4, {})},
                  {"st3/r332", R332GameFile()}},
                 CoreWithProps());
    for (const char* scene : {kScene331, kOpening, kSceneB})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    // The endings: thirteen one-frame cuts, cut 13 of 30 frames and a last one.
    std::vector<scene_test::EvtCmd> cuts;
    for (int16_t cut = 0; cut < 13; ++cut) cuts.push_back(scene_test::Cut(cut, 1));
    cuts.push_back(scene_test::Cut(13, 30));
    cuts.push_back(scene_test::Cut(14, 1));
    for (const char* scene : {kEnding1, kEnding0}) tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, cuts)));
    tree_->File("etc/embrek07.esl", scenario_test::Text(List7()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    St3CountdownStop();
    St3Game::TearDown();
  }
  static int Position(const std::string& line) {
    const auto& t = room_test::Trace();
    const auto it = std::find(t.begin(), t.end(), line);
    return it == t.end() ? -1 : static_cast<int>(it - t.begin());
  }
  static EnemyBase* Actor(int entry) {
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (u != g_PlayerUnit && static_cast<EnemyBase*>(u)->setNumber == entry) return static_cast<EnemyBase*>(u);
    return nullptr;
  }
  // Actor B held near device 0 (which stands at the room's origin).
  static void NearDevice() {
    if (EnemyBase* b = Actor(kEntryB)) {
      const Vec4 near{0.0f, room_test::kFloor, 3000.0f, 1.0f};
      ModelSetPos(b, &near);
    }
  }
  // Frames until the line is traced with the pad script playing.
  static bool PadUntilTraced(DwrPadScript& pad, const std::string& line, int frames) {
    DwrPadScriptInstall(&pad);
    const bool ok = FramesUntilTraced(line, frames);
    DwrPadScriptInstall(nullptr);
    return ok;
  }
};

TEST_F(R332Game, Room332FightsFrom331ThroughThePanelsToItsEndingAndReleasesBothActorsOnReturn) {
  TwoRuns(__FILE__, {"room 0x332"}, [this] {
    g_SystemWork->game.itemFlags[kItemFlag / 32] &= ~FlagMask(kItemFlag);  // the last run's item
    St3CountdownStart(9000);
    St3CountdownResume();
    Enter(0x331, 0x330, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([] { return InRoomNumber(0x332); }, 600)) << "room 0x331's jump on to 0x332";
    golden_.Sample();
    ASSERT_TRUE(FramesUntilTraced("FightStart", 300)) << "the opening";
    EXPECT_NE(Actor(kEntryA), nullptr);
    EXPECT_NE(Actor(kEntryB), nullptr);
    EXPECT_TRUE(StatFlagTest(96));
    golden_.Sample();

    // Panel 0 stepped on: its prompt from the warning's frame 120, the grab, then the mash.
    PlayerTo(kPanelX, kPanelZ);
    DwrPadScript grab;
    for (int i = 0; i < 200; ++i) grab.Add(1, DWR_PAD_BUTTON_L1 | (i % 2 ? DWR_PAD_BUTTON_R1 : 0));
    ASSERT_TRUE(PadUntilTraced(grab, "PlSetExtRoutine hang 2", 200));
    golden_.Sample();
    DwrPadScript mash;
    for (int i = 0; i < 300; ++i) mash.Add(1, i % 2 ? DWR_PAD_BUTTON_SQUARE : 0);
    ASSERT_TRUE(PadUntilTraced(mash, "PlClearExtRoutine", 300)) << "the climb back";
    EXPECT_FALSE(TracedPrefix("GameOverStart"));
    EXPECT_FALSE(FlagArrayTest(3));
    golden_.Sample();
    RunUntil([] { return false; }, 60);

    // Device 0 manned from area 1 and fired with square at actor B brought near it (the device stands at the
    // room's origin): a hit, the head's strike marks the device used (room flag 6) and its base stays down.
    PlayerTo(kDeviceAreaX, kDeviceAreaZ);
    ASSERT_TRUE(FramesUntilTraced("RoomTaskStart", 5) && RunUntil([] { return AreaIsEnabled(1) == 0; }, 5)) << "area 1";
    DwrPadScript fire;
    fire.Add(60, 0);
    fire.Add(2, DWR_PAD_BUTTON_SQUARE);
    fire.Add(100, 0);
    DwrPadScriptInstall(&fire);
    const bool thrown = RunUntil([] {
      NearDevice();
      return Traced("DeviceThrow 0 hit") || Traced("DeviceThrow 0 miss");
    }, 160);
    DwrPadScriptInstall(nullptr);
    ASSERT_TRUE(thrown) << "the throw";
    EXPECT_TRUE(Traced("DeviceThrow 0 hit"));
    ASSERT_TRUE(RunUntil([] {
      NearDevice();
      return (Flags(0x332) & Flag(6)) != 0;
    }, 120)) << "the head's strike";
    EXPECT_TRUE(Traced("ActorOp 12"));
    RunUntil([] { return false; }, 90);
    golden_.Sample();

    // Actor A beaten: movie s40, scene s10 with the countdown at its cut and end, the item, the snapshot.
    ASSERT_NE(Actor(kEntryA), nullptr);
    Actor(kEntryA)->hp = 0;
    ASSERT_TRUE(FramesUntilTraced("AreaTrigger 133", 600)) << "the finish";
    ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 30)) << "the item taken";
    EXPECT_TRUE(AreaIsItemTaken(133));
    EXPECT_NE(Flags(0x332) & Flag(4), 0u);
    EXPECT_TRUE(Traced("MovieStart movie/r332s40.sfd"));
    EXPECT_TRUE(Traced(std::string("EvtPlay ") + kEnding1));
    EXPECT_LT(Position("St3CountdownStart 5400"), Position("St3CountdownStart 4733")) << "the cut, then the end";
    EXPECT_TRUE(GameProgressFlagTest(54));
    EXPECT_EQ(AreaIsEnabled(0), 1);
    golden_.Sample();
    RunUntil([] { return false; }, 60);

    // Entered again from room 0x331: a cleared room, both actors bound and released. (The headless game
    // has no HUD layouts: each HudShow(1) makes the HUD anew, its countdown with it, so the stage's time
    // is set again here as the room left it.)
    St3CountdownStart(4000);
    St3CountdownResume();
    Enter(0x332, 0x331, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(FramesUntilTraced("ActorRelease 2", 30));
    EXPECT_EQ(Actor(kEntryA), nullptr);
    EXPECT_EQ(Actor(kEntryB), nullptr);
    EXPECT_EQ(CountPrefix(std::string("EvtPlay ") + kOpening), 1) << "the opening played once";
    RunUntil([] { return false; }, 300);
    golden_.Sample();
  });
}

}  // namespace

}  // namespace room_st3_stage3_rooms_r332_game_test
