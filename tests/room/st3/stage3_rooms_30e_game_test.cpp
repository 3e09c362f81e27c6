// Room 0x30e in the real game loop, on a room file and a placement list the suite writes, entered through
// the real room change: item 131 taken (progress flag 77), the first set (entries 112 to 117) is not
// placed and the second (118 to 123) is; the music starts with them and fades once they are gone. The
// case keeps a golden table, prints no fault line and gives one table in two runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/stage3_rooms_30e_game_files.h"

namespace room_st3_stage3_rooms_30e_game_test {

namespace {

using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage3_30e::R30eGameFile;
using room_test::stage3_30e::List6;

class Stage3Rooms30e : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r30d", room_test::BlocksFile(4, {})}, {"st3/r30e", R30eGameFile()}});
    tree_->File("etc/embrek06.esl", scenario_test::Text(List6()));
    NullGame::SetUpTestSuite();
  }
  static int Made(int first, int last) {
    int n = 0;
    for (int k = first; k <= last; ++k) n += EmFindBySetNo(k) != nullptr;
    return n;
  }

  std::vector<std::string> Run() {
    StartNewGame();
    GameProgressFlagSet(77);
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x30e, 0x30d, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x30e));
    EXPECT_EQ(Made(112, 117), 0);
    EXPECT_EQ(Made(118, 123), 6);
    g_PlayerUnit->position = Vec4{-20000.0f, 0.0f, -47000.0f, 1.0f};  // beside them: they take him on
    EXPECT_TRUE(FramesUntilTraced("BgmRoomPlay", 300));
    for (int k = 118; k <= 123; ++k)
      if (EnemyBase* e = EmFindBySetNo(k)) g_EnemyPool.ReleaseNow(e);
    EXPECT_TRUE(FramesUntilTraced("BgmRoomStop", 10));
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }
  room_test::GoldenTrace golden_;
};

TEST_F(Stage3Rooms30e, Room30ePlacesItsSecondSetOnceItem131IsTaken) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  Enter(0x30d, 0x30e, 0, -60000.0f, 60000.0f);
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x30e"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_30e_game_test
