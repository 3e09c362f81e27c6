// The stage-3 pursuer in the real game loop, headless: a room of stage 3 built here (a floor at 0, an
// "EMI" block with its route points of type 14 (an appearance point of mode 0 with its trigger, meeting
// and goal point), a jump link of type 17 and a finishing point of type 13, and the ".esl" list placing
// the early form in spawn mode 2). The test puts the player where each phase needs him every frame,
// calls the script slots 11, 12, 17, 20 and 21 as the room scripts would and posts his shots as the
// weapons post them. The trace of the pursuer (routine bytes and hit points, a line for each change) and
// the player (routine bytes, hit points) is checked against the fight's milestones in order: it starts
// away, comes out at the appearance point, takes its route area to the goal, walks, strikes with the
// pole, fires its burst on the script's order, flinches until its worn object falls, leaves at its
// mode's threshold with its item and is away again; the script's leave keeps it away for good. No error
// line is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em39.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em39_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kPursuer = 0 };
enum : uint16_t { kRoom = 0x305 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kPursuer,
                          {.id = 0x39, .variant = 0, .startKind = 2, .hp = 6000, .x = 0, .y = 0, .z = -12000,
                           .room = kRoom});
  return list;
}

Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({});
  const Bytes emi = em_test::EmiBlock({
      {0, 0, 4000, kMathPi, EM39_POINT_ROUTE, 0, EM39_ROLE_APPEAR, 1},
      {0, 0, 1000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_TRIGGER, 1},
      {0, 0, -1000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_MEETING, 1},
      {0, 0, 2500, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_GOAL, 1},
      {6000, 0, 6000, 0, EM39_POINT_LINK, EM39_LINK_GAP, EM39_END_NEAR, 2},
      {7000, 0, 7000, 0, EM39_POINT_LINK, EM39_LINK_GAP, EM39_END_FAR, 2},
      {-7000, 0, -7000, 0, EM39_POINT_FINISH, 0, 0, 0},
  });
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", emi}});
}

// The pole's strike lands from frame 4, the flinches and the get-up reach their cue at 4, the retreat
// lets its item go at 3.
em_test::PackBuilder PursuerPack() {
  const em_test::Events strike{{4, EM39_EV_HIT}, {5, EM39_EV_HIT}};
  const em_test::Events cue{{4, EM39_EV_CUE}};
  const em_test::Events release{{3, EM39_EV_HIT}};
  em_test::PackBuilder p = em_test::Em39Pack(
      12, {{161, strike}, {163, strike}, {86, cue}, {88, cue}, {90, cue}, {92, cue}, {96, cue}, {119, cue}, {155, release}});
  // Its walks and runs carry it 40 a frame.
  for (uint32_t m : {59u, 61u, 63u, 97u, 158u}) p.Slot(m, enemy_test::WalkMotion(12));
  return p;
}

class Em39Room : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st3/r305.snd", "em/pl00.snd", "em/em39.snd",
                                  "em/wep02.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    for (int n = 0; n < 10; ++n) {
      char name[24];
      std::snprintf(name, sizeof name, "etc/embrek%02d.esl", n);
      tree_->File(name, scenario_test::Text(PlacementList()));
    }
    const Bytes start = pltest::RoomMesh({});
    tree_->File("st1/r120.dat",
                scenario_test::Text(scenario_test::TagFile({{"SAT", start}, {"EAT", start}, {"EMI", Bytes(16, 0)}})));
    tree_->File("st3/r305.dat", scenario_test::Text(RoomFile()));
    tree_->File("em/em39.dat", scenario_test::Text(PursuerPack().Build()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/wep02.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
    NullGame::SetUpTestSuite();
  }

  static std::string Line(const EnemyBase* u) {
    const EnemyBase* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    char text[96];
    std::snprintf(text, sizeof text, "%d.%d hp%d | pl %d.%d hp%d", u->routine[0], u->routine[1], u->hp,
                  p ? p->routine[0] : -1, p ? p->routine[1] : -1, g_SystemWork->game.playerHp);
    return text;
  }
  // Whether the trace passes the milestones (line prefixes) in this order.
  static bool InOrder(const std::vector<std::string>& trace, const std::vector<std::string>& milestones,
                      std::string* missing) {
    size_t at = 0;
    for (const std::string& m : milestones) {
      while (at < trace.size() && trace[at].rfind(m, 0) != 0) ++at;
      if (at == trace.size()) {
        *missing = m;
        return false;
      }
    }
    return true;
  }
};

TEST_F(Em39Room, ThePursuerHuntsFightsAndLeavesOnItsScripts) {
  testing::internal::CaptureStderr();
  MathRandSeed(1);
  StartNewGame();
  em_room::ArriveAt(Vec4{0.0f, 0.0f, 9000.0f, 1.0f});
  EnterRoom(kRoom);
  g_SystemWork->game.rank = 5;
  auto* u = dynamic_cast<Em39*>(EmFindBySetNo(kPursuer));
  if (!u) {
    const std::string early = testing::internal::GetCapturedStderr();
    FAIL() << "room " << g_SystemWork->game.currentRoom << ": " << early;
  }
  EmTypePort& room = EmTypePortGet();
  std::vector<std::string> trace;
  Vec4 pose{0.0f, 0.0f, 9000.0f, 1.0f};
  std::function<Vec4()> follow;
  bool wornFell = false, retreated = false, leftWithItem = false;
  const auto frames = [&](int n, const std::function<bool()>& until = nullptr) {
    for (int i = 0; i < n && !(until && until()); ++i) {
      em_room::PutPlayer(follow ? follow() : pose);
      const bool worn = u->wornObject.Get() != nullptr;
      Frame();
      if (worn && !u->wornObject.Get()) wornFell = true;
      if (u->routine[1] == EM39_RETREAT) {
        retreated = true;
        if (u->heldDrop.Get()) leftWithItem = true;
      }
      std::string l = Line(u);
      if (trace.empty() || trace.back() != l) trace.push_back(l);
    }
  };
  const auto heal = [] { g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax; };

  // Away at the start (spawn mode 2); he walks past the trigger: it comes out at the appearance point.
  frames(5);
  EXPECT_EQ(u->routine[1], EM39_VANISH);
  EXPECT_EQ(room.Em39Script(u, EM39_SLOT_IS_AWAY), 1);
  pose = Vec4{0.0f, 0.0f, 1500.0f, 1.0f};
  frames(60, [&] { return u->routine[1] != EM39_VANISH; });
  EXPECT_EQ(u->routine[1], EM39_SEARCH);
  // He stands within 5000: it takes its route area to the goal, then walks toward him.
  frames(400, [&] { return u->routine[1] == EM39_WALK || u->routine[1] == EM39_RUN; });
  // The script's mode 1; he stands close before it: the pole.
  room.Em39Script(u, EM39_SLOT_SET_MODE1);
  EXPECT_EQ(u->scriptMode, EM39_MODE_1);
  u->attackPause = 0;
  follow = [&] { return EmFramePoint(u, 0.0f, 0.0f, 1200.0f); };
  frames(300, [&] { return u->routine[1] == EM39_POLE_STRIKE || u->routine[1] == EM39_GRAB_COMBO; });
  frames(200, [&] {
    return u->routine[1] != EM39_POLE_STRIKE && u->routine[1] != EM39_GRAB_COMBO && u->routine[1] != EM39_RECOVER;
  });
  follow = nullptr;
  heal();
  // The script's attack order from afar: the burst or the volley.
  pose = EmFramePoint(u, 0.0f, 0.0f, 8000.0f);
  room.Em39Script(u, EM39_SLOT_ATTACK);
  EXPECT_TRUE(u->routine[1] == EM39_GUN_BURST || u->routine[1] == EM39_THROW_AT_POINT);
  frames(600, [&] { return u->routine[1] != EM39_GUN_BURST && u->routine[1] != EM39_THROW_AT_POINT; });
  heal();
  // Mode 4 (threshold 500) and his shots on its body: flinches until the worn object falls, then the
  // retreat with its item and the vanish.
  room.Em39Script(u, EM39_SLOT_SET_MODE4);
  for (int shot = 0; shot < 40 && u->wornObject.Get(); ++shot) {
    em_room::ShootShape(u, 23, &u->shapes[0]);
    frames(20);
  }
  for (int shot = 0; shot < 40 && !(retreated && u->routine[1] == EM39_VANISH); ++shot) {
    if (u->routine[1] != EM39_RETREAT && u->routine[1] != EM39_VANISH) em_room::ShootShape(u, 13, &u->shapes[0]);
    frames(40);
  }
  // The script's leave: away for good.
  room.Em39Script(u, EM39_SLOT_LEAVE);
  frames(60);
  const int finished = room.Em39Script(u, EM39_SLOT_FINISHED_MOVE);
  const std::string err = testing::internal::GetCapturedStderr();

  std::string missing;
  const std::vector<std::string> milestones = {
      "1.38 hp6000", "1.5 hp6000", "1.10 hp6000", "1.8 ", "1.24 ", "2.1 hp6000", "2.2 ", "1.37 ", "1.38 ",
  };
  EXPECT_TRUE(InOrder(trace, milestones, &missing)) << "missing " << missing << " in:\n" << ::testing::PrintToString(trace);
  EXPECT_TRUE(wornFell);
  EXPECT_TRUE(leftWithItem);
  EXPECT_EQ(u->routine[1], EM39_VANISH);
  EXPECT_EQ(u->scriptMode, EM39_MODE_GONE);
  EXPECT_EQ(room.Em39Script(u, EM39_SLOT_LEFT_FOR_GOOD), 1);
  EXPECT_EQ(finished, 0) << "the finishing move never ran";
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
  EXPECT_EQ(err.find("em39"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_game_em39_room_test
