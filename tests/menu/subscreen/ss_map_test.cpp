/*
 * Checks the map sub-screen from its lookup functions up to whole visits. Most tests call one
 * function directly after putting the chapter, current room and request into g_SystemWork and
 * g_SsContext, since the map index, room states and door colours are worked out from that shared
 * state. Progress flags add up, so tests clear them before moving to another chapter. The last two
 * tests start a visit, step it frame by frame with button presses, and read the screen's work,
 * layout and sounds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kbn/kbn_endian.h"
#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/subscreen/ss_map.h"
#include "prog/menu/subscreen/ss_map_data.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/view/camera_view.h"

namespace menu_subscreen_ss_map_test {

namespace {

using menu_test::Bytes;
using menu_test::Pack;
using menu_test::VisitTest;

// Starts each test with no progress flags, scenario byte 0 and normal difficulty, so a test sets
// just the chapter it needs. SetUp of the base runs first.
class MapTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    std::memset(g_SystemWork->game.progressFlags, 0, sizeof g_SystemWork->game.progressFlags);
    g_SystemWork->game.scenarioByte = 0;
    g_SystemWork->game.normalDifficulty = 1;
    RoomDataInit();
  }
};

TEST_F(MapTest, TheMapOfARoomByChapter) {
  // A chapter is selected by a progress flag or by the scenario byte in `part`. With flag 40, room
  // 512 gives map 2 and room 550 map 3, while room 500 belongs to no map of that chapter and gives
  // 0.
  struct Case {
    int flag;  // the chapter's progress flag, -1 none
    uint8_t part;
    uint16_t room;
    int map;
  };
  const Case cases[] = {{-1, 0, 0x120, 0},  {29, 0, 0x120, 1},  {40, 0, 500, 0},   {40, 0, 512, 2},  {40, 0, 2068, 2},
                        {40, 0, 539, 4},    {40, 0, 550, 3},    {47, 0, 768, 5},   {47, 0, 773, 6},  {47, 0, 820, 8},
                        {47, 0, 796, 9},    {47, 0, 817, 10},   {47, 0, 999, 0},   {-1, 4, 1024, 11}, {-1, 4, 1030, 16},
                        {-1, 4, 1777, 17},  {-1, 5, 1283, 18},  {-1, 5, 1312, 19}, {-1, 5, 1300, 21}, {-1, 5, 1311, 25},
                        {-1, 5, 1297, 0}};
  for (const Case& k : cases) {
    // Without this, flag 47 of the middle rows would still be set for the rows that expect no
    // flag.
    std::memset(g_SystemWork->game.progressFlags, 0, sizeof g_SystemWork->game.progressFlags);
    if (k.flag >= 0) GameProgressFlagSet(static_cast<uint32_t>(k.flag));
    g_SystemWork->game.scenarioByte = k.part;
    EXPECT_EQ(SsMapIndex(&g_SsContext, k.room), k.map) << k.room;
  }
  // Rooms 772 and 774 follow the visit.
  std::memset(g_SystemWork->game.progressFlags, 0, sizeof g_SystemWork->game.progressFlags);
  // The last table row left 5 here, which would select its maps instead of those of flag 47.
  g_SystemWork->game.scenarioByte = 0;
  GameProgressFlagSet(47);
  EXPECT_EQ(SsMapIndex(&g_SsContext, 772), 6);
  g_SsContext.request = SS_REQUEST_MAP;
  g_SsContext.requestMode = 1;
  EXPECT_EQ(SsMapIndex(&g_SsContext, 772), 7);
  // For room 774 the map also depends on this element of the player matrix: 2500 gives map 7 and
  // 100 gives map 6, with the request unchanged.
  g_SsContext.playerMatrix.at(3, 1) = 2500.0f;
  EXPECT_EQ(SsMapIndex(&g_SsContext, 774), 7);
  g_SsContext.playerMatrix.at(3, 1) = 100.0f;
  EXPECT_EQ(SsMapIndex(&g_SsContext, 774), 6);
}

TEST_F(MapTest, MapFilesTablesAndBoundsOfTheIndex) {
  char name[32];
  ASSERT_TRUE(SsMapObjectFileName(7, name, sizeof name));
  EXPECT_STREQ(name, "SS/cmn/map_obj3c.dat");
  g_SystemWork->game.normalDifficulty = 0;
  ASSERT_TRUE(SsMapObjectFileName(25, name, sizeof name));
  EXPECT_STREQ(name, "SS/esy/map_obj5h.dat");
  // The difficulty is still 0 here, yet the side story flag brings the name back to the "cmn"
  // folder.
  g_SystemWork->sysFlags = SYS_FLAG_SIDE_STORY;
  ASSERT_TRUE(SsMapObjectFileName(0, name, sizeof name));
  EXPECT_STREQ(name, "SS/cmn/map_obj1.dat");
  // Eight bytes cannot hold the path, and the function reports this by its result.
  EXPECT_FALSE(SsMapObjectFileName(2, name, 8));
  // Starting from -1 shows that a refused index writes 0 to the count rather than leaving it
  // alone.
  int count = -1;
  EXPECT_EQ(SsMapRoomNames(26, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SsMapDoors(-1, &count), nullptr);
  EXPECT_EQ(SsMapBoundsOf(0), nullptr);
  // An index out of range falls back to the flags of map 0, where the table lookups above return
  // null.
  EXPECT_EQ(SsMapLayerFlags(99), SsMapLayerFlags(0));
  SsMapRoomNames(1, &count);
  EXPECT_EQ(count, 22);
  SsMapRoomFlagRows(1, &count);
  EXPECT_EQ(count, 22);
  const SsMapRoomName* names = SsMapRoomNames(1, &count);
  EXPECT_STREQ(names[13].name, "r10d");
  EXPECT_FLOAT_EQ(names[13].yaw, -40.0f);
  EXPECT_STREQ(names[21].name, "r200st1");
  SsMapDoors(1, &count);
  EXPECT_EQ(count, 31);
  const SsMapDoor* doors = SsMapDoors(1, &count);
  EXPECT_EQ(doors[0].joint, -1);
  EXPECT_EQ(doors[5].key, 59);
}

TEST_F(MapTest, RoomStatesWithTheirSpecialPairs) {
  GameProgressFlagSet(40);  // chapter 2: known flag 40 for maps 2 to 4
  SystemWorkGame& g = g_SystemWork->game;
  g.currentRoom = 520;
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 520), SS_ROOM_CURRENT);
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 521), SS_ROOM_KNOWN);
  // This room bit is what turns a known room into a visited one.
  RoomSetBit(521, 0);
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 521), SS_ROOM_VISITED);
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 535), SS_ROOM_HIDDEN);  // only while it is the room itself
  g.currentRoom = 535;
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 535), SS_ROOM_CURRENT);
  // Standing in 552 leaves 551 hidden.
  g.currentRoom = 552;
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 551), SS_ROOM_HIDDEN);
  GameProgressFlagSet(33);  // hides 532; 2068 stands for it
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 532), SS_ROOM_HIDDEN);
  g.currentRoom = 532;
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 2068), SS_ROOM_CURRENT);
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 300), SS_ROOM_HIDDEN);  // no map of its own
  std::memset(g.progressFlags, 0, sizeof g.progressFlags);
  GameProgressFlagSet(47);
  g.currentRoom = 820;
  // Room 783 counts as current while the player is in 820, so one room can stand for another on
  // the map.
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 783), SS_ROOM_CURRENT);
  std::memset(g.progressFlags, 0, sizeof g.progressFlags);
  GameProgressFlagSet(29);
  // Flag 29 selects the chapter; with flag 28 also set, room 256 is reported as done once the
  // player is elsewhere.
  GameProgressFlagSet(28);
  g.currentRoom = 300;
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 256), SS_ROOM_DONE);
  std::memset(g.progressFlags, 0, sizeof g.progressFlags);
  g.scenarioByte = 5;
  g.currentRoom = 1287;
  // In room 1287 this flag alone decides whether 1289 is shown as the current room or just as a
  // known one.
  g_SsContext.room1289Flag = 1;
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 1289), SS_ROOM_CURRENT);
  g_SsContext.room1289Flag = 0;
  EXPECT_EQ(SsMapRoomState(&g_SsContext, 1289), SS_ROOM_KNOWN);
}

// A room block: `pieces` model slots, then the world and map floor meshes.
Bytes FloorMesh(const std::vector<float>& triangles) {
  // The block is a 32-bit triangle count followed by nine floats per triangle. Eighteen floats
  // give a count of 2 and 4 + 72 = 76 bytes.
  Bytes b(4 + 4 * triangles.size(), 0);
  KbnStoreU32(b.data(), static_cast<uint32_t>(triangles.size() / 9));
  for (size_t k = 0; k < triangles.size(); ++k) {
    uint32_t bits;
    // KbnStoreU32 takes an integer, so the float is passed on as its bit pattern, not converted to
    // a whole number.
    std::memcpy(&bits, &triangles[k], sizeof bits);
    KbnStoreU32(b.data() + 4 + 4 * k, bits);
  }
  return b;
}

TEST_F(MapTest, RoomListsAreBoundedByTheirPackAndDoubleRoomsShareABlock) {
  // Map 19: 1284 to 1291 and room 1312 twice: nine blocks from slot 10.
  std::vector<Bytes> slots(19);
  // Each block has four slots: two pieces, then the two floor meshes.
  for (int k = 10; k < 19; ++k) slots[k] = Pack(4, {0, 1, 2, 3});
  slots[12] = Bytes{0xFF, 0xFF, 0xFF, 0x7F};  // a block whose count runs past it: no pieces
  const Bytes pack = scenario_test::DataPack(slots);
  SsMapRoom rooms[SS_MAP_ROOMS_MAX];
  int pieces = 0;
  uint8_t player = 0;
  const int n = SsMapBuildRoomList(19, pack.data(), static_cast<uint32_t>(pack.size()), 1312, rooms, &pieces, &player);
  ASSERT_EQ(n, 10);
  EXPECT_EQ(rooms[8].room, 1312);
  EXPECT_EQ(rooms[9].room, 1312);
  EXPECT_EQ(rooms[8].block, rooms[9].block);
  EXPECT_STREQ(rooms[8].name, "r107");
  EXPECT_STREQ(rooms[9].name, "r104");
  // Both entries 8 and 9 are room 1312; the player is given the first.
  EXPECT_EQ(player, 8);
  // Ten entries, less the one with the broken block, add two pieces each: 9 * 2 = 18. The shared
  // block is counted for both of its entries.
  EXPECT_EQ(pieces, 9 * 2);
  // A pack holding fewer room slots leaves the rest out.
  std::vector<Bytes> few(12);
  // Twelve slots end the list after slots 10 and 11, and 11 has no data, so one room is left. Room
  // 1312 is then not in the list and the player index is 255.
  few[10] = Pack(3, {0});
  const Bytes small = scenario_test::DataPack(few);
  EXPECT_EQ(SsMapBuildRoomList(19, small.data(), static_cast<uint32_t>(small.size()), 1312, rooms, &pieces, &player), 1);
  EXPECT_EQ(player, 255);
  EXPECT_EQ(SsMapBuildRoomList(0, nullptr, 0, 0, rooms, &pieces, &player), 0);
}

TEST_F(MapTest, FloorMeshesCarryThePlayerOntoTheMap) {
  // Two floors lie above each other, at heights 0 and 500, and the map mesh holds the same
  // triangles at a hundredth of the size. The point (250, 250) is a quarter along both edges,
  // which gives 2.5 and 2.5 on the map.
  const Bytes world = FloorMesh({0, 0, 0, 1000, 0, 0, 0, 0, 1000, 0, 500, 0, 1000, 500, 0, 0, 500, 1000});
  const Bytes onMap = FloorMesh({0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 5, 0, 10, 5, 0, 0, 5, 10});
  Vec4 at;
  ASSERT_TRUE(SsMapFloorPosition(world.data(), static_cast<uint32_t>(world.size()), onMap.data(),
                                 static_cast<uint32_t>(onMap.size()), 250.0f, 600.0f, 250.0f, 1000.0f, 1000.0f, &at));
  EXPECT_FLOAT_EQ(at.x, 2.5f);
  EXPECT_FLOAT_EQ(at.y, 0.0f);  // the lowest hit wins
  EXPECT_FLOAT_EQ(at.z, 2.5f);
  // One triangle against two in the world mesh: the hit triangle is looked up in the other mesh,
  // so differing counts are refused.
  const Bytes fewer = FloorMesh({0, 0, 0, 10, 0, 0, 0, 0, 10});
  EXPECT_FALSE(SsMapFloorPosition(world.data(), static_cast<uint32_t>(world.size()), fewer.data(),
                                  static_cast<uint32_t>(fewer.size()), 250, 600, 250, 1000, 1000, &at));
  // Twenty bytes leave 16 after the count, far less than the 72 that two triangles take.
  EXPECT_FALSE(SsMapFloorPosition(world.data(), 20, onMap.data(), static_cast<uint32_t>(onMap.size()), 250, 600, 250,
                                  1000, 1000, &at));  // a count past its block
}

TEST_F(MapTest, DoorAndFloorColours) {
  const SsMapDoor open{3, 0, SS_DOOR_OPEN, 99, 255};
  // This door goes through three colours: 17 while locked, 18 once item 59 is carried, and 16 once
  // its stage flag is set, which wins over the key still being held.
  const SsMapDoor keyed{4, 64, SS_DOOR_FLAG_WORD, 2, 59};
  const SsMapDoor scripted{25, 139, SS_DOOR_PROGRESS, 39, 255};
  EXPECT_EQ(SsMapDoorColour(open), 16);
  EXPECT_EQ(SsMapDoorColour(keyed), 17);
  ItemAdd(59, 1);
  EXPECT_EQ(SsMapDoorColour(keyed), 18);  // the key carried, the flag clear
  FlagWordsSet(g_SystemWork->game.stageFlags, 5, 2);
  EXPECT_EQ(SsMapDoorColour(keyed), 16);
  EXPECT_EQ(SsMapDoorColour(scripted), 17);
  GameProgressFlagSet(39);
  EXPECT_EQ(SsMapDoorColour(scripted), 16);
  EXPECT_EQ(SsMapPieceColour(SS_ROOM_CURRENT, 1, 2, 0), 7);  // the other floor of the current room
  EXPECT_EQ(SsMapPieceColour(SS_ROOM_CURRENT, 0, 2, 0), SS_ROOM_CURRENT);
  EXPECT_EQ(SsMapPieceColour(SS_ROOM_CURRENT, 1, 0, 0), SS_ROOM_CURRENT);
  EXPECT_EQ(SsMapPieceColour(SS_ROOM_CURRENT, 1, 40, 0), 10);
  EXPECT_EQ(SsMapPieceColour(SS_ROOM_VISITED, 1, 2, 0), SS_ROOM_VISITED);
}

TEST_F(MapTest, TheProjectionAndTheViewportGuardTheirDivisions) {
  SsMapWork* w = new SsMapWork();
  // The height follows from the width: 400 * 3 / 4 = 300, then the factor 0.93333334 makes it 280,
  // instead of the 100 passed in.
  w->viewport = SsMapViewportFrom(0.0f, 0.0f, 400.0f, 100.0f);
  EXPECT_FLOAT_EQ(w->viewport.sizeY, 300.0f * 0.93333334f);  // held to 3:4
  CamBlock cam = g_SystemWork->camera;
  cam.eye = Vec4{0, 10000, 0, 1};
  cam.target = Vec4{0, 0, 0, 1};
  // The camera looks straight down the y axis, so an up vector along y would be parallel to the
  // view and give no usable matrix.
  cam.up = Vec4{0, 0, 1, 0};
  cam.fov = 10.0f;
  CamCalcViewMatrix(&cam);
  cam.distance = 10000.0f;
  float x = 0, y = 0;
  EXPECT_TRUE(SsMapProject(w, &cam, Vec4{0, 0, 0, 1}, &x, &y));
  // The camera's target falls on the viewport centre, and the result has 320 taken off.
  EXPECT_NEAR(x, w->viewport.centreX - 320.0f, 0.01f);
  cam.distance = 0.0f;
  EXPECT_FALSE(SsMapProject(w, &cam, Vec4{0, 0, 0, 1}, &x, &y));
  EXPECT_FALSE(SsMapProject(w, &cam, Vec4{0, 20000, 0, 1}, &x, &y));
  cam.distance = 10000.0f;
  cam.fov = 0.0f;  // no field of view
  EXPECT_FALSE(SsMapProject(w, &cam, Vec4{0, 0, 0, 1}, &x, &y));
  // The field of view is restored so that the next refusal comes from the viewport width alone.
  cam.fov = 10.0f;
  w->viewport.sizeX = 0.0f;  // no viewport
  EXPECT_FALSE(SsMapProject(w, &cam, Vec4{0, 0, 0, 1}, &x, &y));
  const CamBlock before = cam;
  SsMapViewport flat = SsMapViewportFrom(0, 0, 0, 0);
  SsMapApplyProjection(&cam, flat);  // a viewport of width 0 leaves the camera
  EXPECT_EQ(std::memcmp(&before, &cam, sizeof cam), 0);
  delete w;
}

// Adds the screen's own data file, which must be in place before a visit starts. W() can be null
// until the visit has created its work, hence the checks in the waits.
class MapScreenTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    Put("SS/eng/ss_map.dat", Pack(16, {3, 4, 5, 6, 7, 8, 9, 10}));
  }
  SsMapWork* W() { return SsMapWorkGet(&g_SsContext); }
};

TEST_F(MapScreenTest, MapZeroShowsTheFrameWithoutRoomsOrMarkers) {
  g_SystemWork->game.currentRoom = 0x120;  // no chapter yet: map 0
  StartVisit(SS_REQUEST_MAP);
  ASSERT_TRUE(StepUntil([&] { return W() && W()->built; }, 120));
  EXPECT_EQ(W()->map, 0);
  EXPECT_EQ(W()->roomCount, 0);
  Steps(3);
  for (int e : {0, 1, 3, 2, 5, 11}) EXPECT_FALSE(fakes_.layout.At(MENU_LAYOUT_SCREEN, 20, e).shown) << e;
  EXPECT_TRUE(fakes_.host.Played(27));
}

TEST_F(MapScreenTest, TheCameraBlendsOverTenFramesAndTheLegendIgnoresAnUnavailableLayer) {
  GameProgressFlagSet(29);  // chapter 1: map 1
  g_SystemWork->game.currentRoom = 256;
  // Room blocks start at slot 10; only two are filled, so the other rooms of map 1 have no model
  // data.
  Put("SS/cmn/map_obj1.dat", Pack(40, {3, 5, 10, 11}));
  StartVisit(SS_REQUEST_MAP);
  ASSERT_TRUE(StepUntil([&] { return W() && W()->built; }, 120));
  EXPECT_EQ(W()->map, 1);
  Step();  // the build done, the screen's input starts
  Step();  // the start node takes the close view as its end
  const Vec4 end = W()->to.eye;
  EXPECT_GT(end.y, 0.0f);
  int frames = 0;
  // The limit of 30 makes a blend that never finishes fail the count below instead of hanging the
  // test.
  while (W()->blend < SS_MAP_BLEND_FRAMES && frames < 30) {
    Step();
    ++frames;
  }
  EXPECT_EQ(frames, SS_MAP_BLEND_FRAMES);
  EXPECT_FLOAT_EQ(g_SsMapCamera.eye.y, end.y);
  Step();  // the browse node
  fakes_.host.Clear();
  Step(PADW_MAP_LEGEND);
  EXPECT_TRUE(fakes_.host.Played(9));
  Step(0, PADW_MENU_DOWN);  // cursor 1: the icons, unavailable without progress flag 49
  // Earlier sounds are dropped so that the check for sound 29 concerns just the next press.
  fakes_.host.Clear();
  const uint32_t mask = g_SsContext.mapWord;
  Step(PADW_CONFIRM);
  EXPECT_EQ(g_SsContext.mapWord, mask);
  EXPECT_FALSE(fakes_.host.Played(29));
  GameProgressFlagSet(49);
  Step(PADW_CONFIRM);
  // Legend row 1 toggles bit 1 of the map word, and does so only now that flag 49 is set.
  EXPECT_EQ(g_SsContext.mapWord, mask ^ 0x2);
  EXPECT_TRUE(fakes_.host.Played(29));
  Step(PADW_CANCEL);  // back to browse
  Step(PADW_CANCEL);  // a map request closes from browse
  ASSERT_TRUE(StepUntil([&] { return !Visiting(); }, 120));
  // The status bit outlives the visit and records that the map was opened.
  EXPECT_TRUE(g_SsContext.status & SS_STATUS_MAP);
}

}  // namespace

}  // namespace menu_subscreen_ss_map_test
