// The whole-game walk, a case a stage (stage 7's table binds no room): the game boots on a walk data
// folder and every room of the stage's table is entered through the real room change, its set-up run
// and 300 frames played (see walk_run.h). Each case walks four times, each in a process of its own on
// its own copy of the folder: twice on the null host and twice on GL (llvmpipe, offscreen). The first
// run's table must equal the golden one ("golden/stage<n>.table", rewritten with GAME_UPDATE_GOLDEN=1);
// every row shows its set-up ran and no error line; no room fails to load and the work memory outside
// the room is the same when the walk comes back to its first room; and the four runs give the same
// state after every frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_play/child_run.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/render/golden.h"
#include "game/walk/walk_rooms.h"
#include "game/walk/walk_run.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "room/room_game_files.h"

namespace game_walk_walk_test {

namespace {

using demo_play::Host;

// A walk run in a process of its own: the test program started again, told by its environment what
// to walk, which runs the walk before any test and ends (a forked child would carry the state the
// program's earlier cases left in the game's statics). It walks on its own copy of the data folder.
constexpr const char* kChildFolder = "WALK_CHILD_FOLDER";
constexpr const char* kChildRooms = "WALK_CHILD_ROOMS";
constexpr const char* kChildHost = "WALK_CHILD_HOST";
constexpr const char* kChildOut = "WALK_CHILD_OUT";

// The rooms of the walk's table named in a list ("301 302").
std::vector<walk::WalkRoom> RoomsNamed(const std::string& list) {
  std::vector<walk::WalkRoom> out;
  std::istringstream in(list);
  for (std::string name; in >> name;)
    for (const walk::WalkRoom& r : walk::WalkRooms())
      if (r.room == std::stoi(name, nullptr, 16)) out.push_back(r);
  return out;
}

std::string RoomList(const std::vector<walk::WalkRoom>& rooms) {
  std::string list;
  char name[8];
  for (const walk::WalkRoom& r : rooms) std::snprintf(name, sizeof name, "%x ", r.room), list += name;
  return list;
}

// 0 when the walk went through (its result in `out`), 3 when the game could not boot.
int WalkHere(const std::string& folder, Host host, const std::vector<walk::WalkRoom>& rooms, const std::string& out) {
  DwrTempTree tree;
  std::filesystem::copy(folder, tree.Root(), std::filesystem::copy_options::recursive);
  host::MovieUseFfmpeg();
  // llvmpipe draws on the walk's own thread: four walks at once on a loaded machine spent most of
  // their time handing its frames between its threads.
  if (host == Host::Gl) setenv("LP_NUM_THREADS", "0", 1);
  const walk::Result result = walk::WalkRun(tree.Root(), host, rooms);
  if (!walk::ResultWrite(out, result)) return 5;
  return result.faults.size() == 1 && result.faults[0].rfind("boot:", 0) == 0 ? 3 : 0;
}

class WalkChild : public testing::Environment {
 public:
  void SetUp() override {
    const char* folder = std::getenv(kChildFolder);
    if (!folder) return;
    demo_play::SayWhereOnCrashInstall();
    const int code = WalkHere(folder, static_cast<Host>(std::atoi(std::getenv(kChildHost))),
                              RoomsNamed(std::getenv(kChildRooms)), std::getenv(kChildOut));
    std::fflush(nullptr);
    _exit(code);
  }
};
testing::Environment* const g_walkChild = testing::AddGlobalTestEnvironment(new WalkChild);

// The walk of the rooms started in a process of its own.
demo_play::Child WalkStart(const std::string& folder, Host host, const std::vector<walk::WalkRoom>& rooms,
                           const std::string& out) {
  const std::string list = RoomList(rooms);
  return demo_play::ChildStart([&] {
    setenv(kChildFolder, folder.c_str(), 1);
    setenv(kChildHost, std::to_string(static_cast<int>(host)).c_str(), 1);
    setenv(kChildRooms, list.c_str(), 1);
    setenv(kChildOut, out.c_str(), 1);
    // A filter that names a case, so that the program sets its environment up.
    execl("/proc/self/exe", "test_game", "--gtest_filter=Walk.Stage0", static_cast<char*>(nullptr));
    return 127;
  });
}

std::string Table(const walk::Result& r) {
  std::string table = walk::TableHeader() + "\n";
  for (const walk::Row& row : r.rows) table += walk::RowLine(row) + "\n";
  return table;
}

void ExpectTable(const std::string& table, const std::string& name) {
  const std::string path = golden::Path(__FILE__, (name + ".table").c_str());
  if (golden::Updating()) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << table;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path << ": no golden table (GAME_UPDATE_GOLDEN=1 writes it)";
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(table, want) << path;
}

// The stage's walk on both hosts, twice each.
void WalkStage(int stage) {
  const std::vector<walk::WalkRoom> rooms = walk::WalkRoomsOfStage(stage);
  ASSERT_FALSE(rooms.empty());
  static DwrTempTree data;  // every case's the same
  static const bool written = [] {
    for (const demo::File& f : walk::WalkFiles()) data.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    return true;
  }();
  ASSERT_TRUE(written);
  DwrTempTree scratch;
  const Host hosts[4] = {Host::Null, Host::Null, Host::Gl, Host::Gl};
  demo_play::Child children[4];
  std::string outs[4];
  for (int i = 0; i < 4; ++i) {
    outs[i] = scratch.Root() + "/walk" + std::to_string(i);
    children[i] = WalkStart(data.Root(), hosts[i], rooms, outs[i]);
  }
  bool ran[4];
  std::string said[4];
  walk::Result results[4];
  for (int i = 0; i < 4; ++i) ran[i] = demo_play::ChildFinish(children[i], &said[i]);
  for (int i = 0; i < 4; ++i) walk::ResultRead(outs[i], &results[i]);
  // No GL context to be had: the GL runs are left out.
  const bool gl = !(results[2].faults.size() == 1 && results[2].faults[0].rfind("boot:", 0) == 0);
  for (int i = 0; i < (gl ? 4 : 2); ++i) {
    EXPECT_TRUE(ran[i]) << "run " << i << ": " << said[i];
    EXPECT_EQ(said[i], "") << "run " << i << " wrote lines outside the rooms";
    for (const std::string& f : results[i].faults) ADD_FAILURE() << "run " << i << ": " << f;
  }
  const walk::Result& r = results[0];
  std::printf("%s", Table(r).c_str());
  ASSERT_EQ(r.rows.size(), rooms.size());
  for (size_t i = 0; i < rooms.size(); ++i) {
    const walk::Row& row = r.rows[i];
    SCOPED_TRACE(walk::RowLine(row));
    EXPECT_EQ(row.room, rooms[i].room);
    EXPECT_FALSE(rooms[i].plain) << "the walk's table has no file for it";
    EXPECT_TRUE(row.setUp) << "its set-up did not run";
    for (const std::string& e : row.errors) ADD_FAILURE() << "error line: " << e;
  }
  ExpectTable(Table(r), "stage" + std::to_string(stage));
  EXPECT_EQ(walk::FirstDifference(results[0], results[1]), "") << "the null host, twice";
  if (!gl) return;
  EXPECT_EQ(walk::FirstDifference(results[2], results[3]), "") << "GL, twice";
  EXPECT_EQ(walk::FirstDifference(results[1], results[2]), "") << "the null host against GL";
}

// A room file without a block its set-up reads: the room's row shows the lines naming the file and the
// block, the room runs its frames and the walk goes on to the next room.
TEST(Walk, ARoomFileWithoutABlockShowsItsLineInItsRow) {
  DwrTempTree data, scratch;
  for (const demo::File& f : walk::WalkFiles()) data.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
  // Room 0x301 without its effect data: block 29's offset past the file's end.
  room_test::Bytes bare = room_test::GameRoomFile({}, {}, {1, 45, 46, 60}, 34, {});
  scenario_test::PutLE32(bare, 16 + 4 * 29, static_cast<uint32_t>(bare.size() + 16));
  data.File(walk::WalkRoomName(0x301) + ".dat", std::string(bare.begin(), bare.end()));
  const std::vector<walk::WalkRoom> rooms = RoomsNamed("301 303");
  const std::string out = scratch.Root() + "/walk";
  demo_play::Child child = WalkStart(data.Root(), Host::Null, rooms, out);
  std::string said;
  EXPECT_TRUE(demo_play::ChildFinish(child, &said)) << said;
  walk::Result r;
  ASSERT_TRUE(walk::ResultRead(out, &r));
  EXPECT_TRUE(r.faults.empty()) << r.faults.front();
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_TRUE(r.rows[0].setUp);
  EXPECT_EQ(r.rows[0].frames, walk::kRoomFrames);
  // The reader names the file and the block, the room the step it skips.
  EXPECT_THAT(r.rows[0].errors, testing::ElementsAre(testing::HasSubstr("st3\\r301.dat: block 29"),
                                                     "room 0x301: effect block 29"));
  EXPECT_TRUE(r.rows[1].setUp);
  EXPECT_TRUE(r.rows[1].errors.empty());
}

TEST(Walk, Stage0) { WalkStage(0); }
TEST(Walk, Stage1) { WalkStage(1); }
TEST(Walk, Stage2) { WalkStage(2); }
TEST(Walk, Stage3) { WalkStage(3); }
TEST(Walk, Stage4) { WalkStage(4); }
TEST(Walk, Stage5) { WalkStage(5); }
TEST(Walk, Stage6) { WalkStage(6); }

}  // namespace

}  // namespace game_walk_walk_test
