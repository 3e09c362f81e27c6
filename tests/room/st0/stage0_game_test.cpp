// The stage-0 rooms in the real game loop, on room files the suite writes: r004 entered with pad 1's
// R1 button held builds its showcase (each object with its record index) and with select held takes
// its surface, without them nothing; each of r021 to r026 sets up its surfaces at its load, a slot
// anew at every entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "player/player_blocks.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "prog/world/target/render_tex.h"
#include "room/room_game_suite.h"
#include "room/st0/stage0_game_files.h"

namespace room_st0_stage0_game_test {

namespace {

using room_test::GameRoomFile;
using scenario_test::Bytes;
using room_test::R004GameFile;
using room_test::SurfaceRoomGameFile;

class Stage0Game : public room_test::RoomGameSuite {
 protected:
  // The files must all be in the tree before NullGame::SetUpTestSuite, which boots the game on
  // them.
  static void SetUpTestSuite() {
    TreeUp();
    std::vector<std::pair<std::string, Bytes>> rooms = {
        {"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
        {"st0/r004", R004GameFile()}};
    // One file serves all six rooms because its set-object list is the union of theirs: 20 is
    // there for r021, 2 and 3 for r022, 43 and 46 to 49 for r026.
    for (const char* name : {"st0/r021", "st0/r022", "st0/r023", "st0/r024", "st0/r025", "st0/r026"})
      rooms.push_back({name, SurfaceRoomGameFile()});
    WriteRooms(rooms);
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    WriteCharacterFiles();
    NullGame::SetUpTestSuite();
  }
  // The script spans the whole room change, so the buttons are down when the room's set-up reads
  // them. It is taken out before returning because `pad` is a local. A failed ASSERT inside Enter
  // returns only from Enter, so the removal still runs and callers check the current room
  // themselves.
  static void EnterHolding(uint16_t room, uint16_t buttons) {
    DwrPadScript pad;
    pad.Add(400, buttons);
    DwrPadScriptInstall(&pad);
    Enter(room, 0x100, 0, 40000.0f, 40000.0f);
    DwrPadScriptInstall(nullptr);
  }
  // Keeps trace order and repeats, so callers can count equal lines.
  static std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& s : room_test::Trace())
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
};

TEST_F(Stage0Game, R004BuildsItsShowcaseOnlyWithR1HeldAtItsEntry) {
  StartNewGame();
  // Capture starts before the first entry, so the check at the end covers all three entries.
  testing::internal::CaptureStderr();
  EnterHolding(0x004, 0);
  ASSERT_EQ(g_SystemWork->game.currentRoom, 0x004);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Lines("Showcase").empty());
  EXPECT_FALSE(Traced("RenderTexSlotAlloc"));

  // Each entry is judged on its own lines, so the trace is emptied first.
  room_test::Trace().clear();
  EnterHolding(0x004, DWR_PAD_BUTTON_R1);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  const std::vector<std::string> made = Lines("Showcase");
  for (const char* line : {"Showcase EmDoorCreate 0", "Showcase EmTopplerCreate 3", "Showcase EmTopplerCreate 4",
                           "Showcase ObjCreateDevice 5", "Showcase ObjCreateDevice 6", "Showcase EmItemBoxCreate 7",
                           "Showcase EmItemBoxCreate 9", "Showcase EmGateCreate 10", "Showcase EmLeverCreate 11",
                           "Showcase EmLeverCreate 12", "Showcase ObjCreateNoiseMaker 0"})
    EXPECT_NE(std::find(made.begin(), made.end(), line), made.end()) << line;
  // The search above is satisfied by a single match, and three doors trace the same index 0, so
  // their number is checked apart.
  EXPECT_EQ(std::count(made.begin(), made.end(), std::string("Showcase EmDoorCreate 0")), 3);
  EXPECT_FALSE(Traced("RenderTexSlotAlloc"));

  room_test::Trace().clear();
  EnterHolding(0x004, DWR_PAD_BUTTON_SELECT);
  // Flag 36 is raised by the room's per-frame function, not its set-up, so frames must run before
  // it is tested.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Lines("Showcase").empty());
  EXPECT_EQ(RenderTexSlotCount(), 1);
  EXPECT_TRUE(StatFlagTest(36));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x004"), std::string::npos) << err;
}

TEST_F(Stage0Game, EachSurfaceRoomSetsUpItsSurfacesAtEveryEntry) {
  StartNewGame();
  const struct {
    uint16_t room;
    int slots;
    int object;  // one set object that wears the first surface (-1 none)
  } rows[] = {{0x021, 1, 20}, {0x022, 2, 2}, {0x023, 2, 10}, {0x024, 2, 12}, {0x025, 1, 16}, {0x026, 0, -1}};
  // The second pass enters every room again. The exact slot count shows that the room before gave
  // its slots back: r022 after r021 must count 2, where a kept slot would make 3.
  for (int visit = 0; visit < 2; ++visit)
    for (const auto& r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << r.room);
      room_test::Trace().clear();
      Enter(r.room, 0x100, 0, 40000.0f, 40000.0f);
      ASSERT_EQ(g_SystemWork->game.currentRoom, r.room);
      for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
      EXPECT_EQ(RenderTexSlotCount(), r.slots);
      if (r.object >= 0) {
        const ModelObject* o = SetObjGet(r.object);
        ASSERT_TRUE(o && o->dataList);
        ASSERT_NE(o->dataList->matOverride, nullptr);
        // Byte 5 of the override record is the texture id, RENDER_TEX_ID_FIRST plus the slot, so
        // the first surface gives the bare constant.
        EXPECT_EQ(static_cast<const uint8_t*>(o->dataList->matOverride)[5], RENDER_TEX_ID_FIRST);
      } else {
        // r026 takes no slot, so its set-up shows in its set objects instead: 48 hidden, 46 shown.
        EXPECT_EQ(SetObjGet(48)->flags & UNIT_DATA_BOUND, 0u);
        EXPECT_NE(SetObjGet(46)->flags & UNIT_DATA_BOUND, 0u);
      }
      EXPECT_FALSE(Traced("RoomFault no work block"));
    }
}

}  // namespace

}  // namespace room_st0_stage0_game_test
