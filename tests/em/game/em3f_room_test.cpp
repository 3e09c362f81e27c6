// Type 0x3F in the real game loop, headless, outside its duel room (in a stage-6 room with no script,
// built here): it comes at him and attacks, his shots bring it down, and with no room to answer its
// dying byte it goes on by itself to death-done. Its duel room 0x51d, whose script holds it in its intro,
// frees it and answers with die-go, is played with the real type by the room's own loop case
// (tests/room/st5/duel_game_test.cpp). A per-frame trace (routine bytes, hit points, position); no
// error line; the same trace twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "prog/em/em3f/em3f.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/scenario/stage/stage.h"

namespace em_game_em3f_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kBoss = 0 };
constexpr uint16_t kRoom = 0x601;  // a room with no script

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kBoss, {.id = 0x3F, .hp = 500, .x = 0, .z = -6000, .room = kRoom});
  return list;
}

class Em3fRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), em_room::RoomFile(), {"st1/r120", "st6/r601"}, {"em3f"},
                          {"etc/omake08"});
    tree_->File("em/em3f.dat", scenario_test::Text(em_test::Em3fPack(30).Build()));
    NullGame::SetUpTestSuite();
  }
  static Em3f* Boss() { return dynamic_cast<Em3f*>(EmFindBySetNo(kBoss)); }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    bool attacked = false, dying = false, done = false;
  };

  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    em_room::FreshRun();
    StartNewGame();
    em_room::EquipHandgun();
    em_room::ArriveAt(Vec4{0, 0, 0, 1}, em_room::kInView);
    EnterRoom(kRoom);
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Frame();
        if (g_SystemWork->game.playerHp < g_SystemWork->game.playerHpMax / 2)
          g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax;  // healed, as an item would
        run.trace.push_back(std::to_string(g_SystemWork->game.currentRoom) + " pl" +
                            std::to_string(g_SystemWork->game.playerHp) + " | " + em_room::Line(kBoss));
        if (const Em3f* b = Boss()) run.attacked = run.attacked || (b->state >= EM3F_RUSH && b->state <= EM3F_RECOIL);
      }
    };
    frames(60);
    Em3f* b = Boss();
    frames(400);
    EmTypePort& port = EmTypePortGet();
    for (int shot = 0; shot < 400 && b && !port.Em3fIsDying(b); ++shot) {
      em_room::Shoot(b);
      frames(3);
    }
    run.dying = b && port.Em3fIsDying(b);
    frames(120);
    run.done = b && port.Em3fIsDeathDone(b);
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

TEST_F(Em3fRoom, OutsideItsDuelRoomItFightsFallsAndDiesByItself) {
  const Run first = Play();
  EXPECT_TRUE(first.attacked) << "it attacks him";
  EXPECT_TRUE(first.dying) << "his shots bring it down";
  EXPECT_TRUE(first.done) << "death-done with no room to give die-go";
  EXPECT_EQ(first.err.find("enemy:"), std::string::npos) << first.err;

  em_room::ExpectSameTrace(first.trace, Play().trace);
}

}  // namespace

}  // namespace em_game_em3f_room_test
