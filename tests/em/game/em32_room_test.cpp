// Type 0x32 in the real game loop, headless: room 0x105, the plain room of the types' tests, places the
// arena creature; the player is a posed pool unit. The room script's calls go through the types' port.
// Start mode 0 waits for the release bit, emerges and fights on the floor; shot down in phase 0 it keeps
// 1 hit point. Start mode 5 (phase 1 with the change at half hit points) is shot into phase 2 and then to
// death: the death motion ends at the arena's corpse place and the corpse rests there faded. The tags
// read 255 in every frame without an arena point. The holds are played on the game's own player: the
// lash grab's reach takes him, he mashes free; the snap's takes him into the devour, which kills him. No
// error line is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "null_game.h"
#include "prog/em/em32.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "null_platform.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"

namespace em_game_em32_room_test {

namespace {

using enemy_test::Bytes;
using em_room::InOrder;
using em_room::Joined;
using em_room::Phases;
using em_room::PosedPlayer;

enum : uint16_t { kRoom = 0x105 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, 0, {.id = 0x32, .hp = 3000, .x = 0, .z = -4000, .room = kRoom});
  return list;
}

// The damage motions' counter window (event 4) on frames 6 and 7; the change to phase 2 at frame 5; the
// lash-grab's and the snap's reach (event 1) on frames 3 to 8, the lash grab's hold 80 frames (a press
// every other frame frees him), the devour's bite (event 1) at frame 40.
// The body of 100 joints with its tentacle (parts 18 to 25) stretched 1000 to 1700 ahead of it, 700 up.
Bytes TentacleBody() {
  std::vector<worldtest::Joint> joints{{255, 0.0f, 900.0f, 0.0f}};
  for (int j = 1; j < 100; ++j)
    joints.push_back(j >= 18 && j <= 25 ? worldtest::Joint{0, 0.0f, 700.0f, 1000.0f + 100.0f * (j - 18)}
                                        : worldtest::Joint{0, 10.0f * j, 0.0f, 0.0f});
  return worldtest::ModelBin(joints);
}
Bytes Package() {
  em_test::Events reach;
  for (int f = 3; f <= 8; ++f) reach.push_back({f, EM32_EV1});
  return em_test::Em32Pack(12, {{37, {{6, EM32_EV4}}}, {105, {{6, EM32_EV4}}}, {123, {{5, EM32_EV1}}},
                                {19, reach}, {163, reach}, {165, {{40, EM32_EV1}}}},
                           {{42, 80}, {164, 60}, {165, 60}, {158, 120}})
      .Slot(3, TentacleBody())
      .Build();
}

class Em32Room : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), em_room::RoomFile(), {"st1/r120", "st1/r105"}, {"em32"});
    tree_->File("em/em32.dat", scenario_test::Text(Package()));
    NullGame::SetUpTestSuite();
  }
  static Em32* Unit() { return dynamic_cast<Em32*>(EmFindBySetNo(0)); }
  // A new game's run into the room, the player arriving 9000 ahead of the creature's place.
  static void Arrive() {
    em_room::FreshRun();
    StartNewGame();
    em_room::ArriveAt(Vec4{0, 0, 9000, 1}, em_room::kInView);
    EnterRoom(kRoom);
  }
  static std::string Line() {
    const Em32* u = Unit();
    if (!u) return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%d.%d.%d hp%d ph%d tags%d/%d", u->routine[0], u->routine[1], u->routine[2], u->hp,
                  u->phase, EmTypePortGet().Em32GetLandTag(const_cast<Em32*>(u)),
                  EmTypePortGet().Em32GetLeapTag(const_cast<Em32*>(u)));
    return text;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (player_ && player_->hitRecord.timer > 0) --player_->hitRecord.timer;
      Frame();
      trace_.push_back(Line());
    }
  }
  template <class F>
  void FramesUntil(int n, F done) {
    for (int i = 0; i < n && !done(); ++i) Frames(1);
  }
  void Pose() {
    EnemyBase* own = static_cast<EnemyBase*>(g_PlayerUnit);
    player_ = em_room::NewPosed({0, 0, 9000, 1}, kMathPi);
    ASSERT_NE(player_, nullptr);
    if (own) g_EnemyPool.ReleaseNow(own);
    g_PlayerUnit = player_;
    enemy_test::Capsule(player_, 0, 400, 1800);
  }
  // Shots of kind 5 until the test holds; each waits out the hit's time.
  template <class F>
  int ShootUntil(Em32* u, int most, F done) {
    int shots = 0;
    while (shots < most && !done()) {
      u->hitRecord.timer = 0;
      em_room::ShootShape(u, 5, &u->hitShape);
      Frames(8);
      ++shots;
    }
    return shots;
  }

  PosedPlayer* player_ = nullptr;
  std::vector<std::string> trace_;
};

TEST_F(Em32Room, TheCreatureEmergesKeepsOneHitPointThenChangesPhaseAndDies) {
  testing::internal::CaptureStderr();
  Arrive();
  Pose();
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 3000;
  Em32* u = Unit();
  ASSERT_NE(u, nullptr);
  EmTypePort& port = EmTypePortGet();

  // Start mode 0: it waits unseen for the release bit, then emerges and threatens.
  port.Em32SetMode(u, 0);
  Frames(30);
  const bool waited = u->routine[1] == EM32_EMERGE && !(u->flags & EM_OBJ_DRAWN);
  u->placeFlags |= EM32_RELEASE;
  FramesUntil(60, [&] { return u->routine[1] != EM32_EMERGE; });
  Frames(40);
  // Shot down in phase 0: never below 1 hit point.
  u->hp = 120;
  int lowest = u->hp;
  ShootUntil(u, 60, [&] {
    lowest = u->hp < lowest ? u->hp : lowest;
    return u->hp <= 1;
  });
  const int keptAt = u->hp;
  const bool aliveInPhaseZero = u->routine[0] != EM_ROUTINE_DYING;

  // Start mode 5: phase 1 at full hit points with the change at half; shot into phase 2 and to death.
  port.Em32SetMode(u, 5);
  EXPECT_EQ(u->hp, u->hpMax);
  u->hp = static_cast<int16_t>(u->hpMax / 2 + 40);
  Frames(20);
  ShootUntil(u, 40, [&] { return u->phase == 2; });
  const bool reachedTwo = u->phase == 2;
  u->hp = 60;
  Frames(20);
  ShootUntil(u, 60, [&] { return u->routine[0] == EM_ROUTINE_DYING; });
  int done = 0;
  FramesUntil(120, [&] { return (done = port.Em32IsDeathDone(u)) != 0; });
  const Vec4 at = u->position;
  Frames(300);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(waited) << "the start mode waits undrawn for the release bit";
  EXPECT_GE(lowest, 1);
  EXPECT_EQ(keptAt, 1);
  EXPECT_TRUE(aliveInPhaseZero);
  EXPECT_TRUE(reachedTwo) << Joined(Phases(trace_));
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(at.x, 54602.0f, 0.01f);
  EXPECT_NEAR(at.z, 10346.0f, 0.01f);
  EXPECT_LT(u->position.y, 4315.0f) << "the corpse sinks";
  EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
  EXPECT_TRUE(UnitIsLive(u)) << "the corpse rests";
  const std::vector<std::string> phases = Phases(trace_);
  EXPECT_TRUE(InOrder(phases, {"1.2", "1.13", "2.0", "1.1", "3.0"})) << Joined(phases);
  for (const std::string& l : trace_) ASSERT_NE(l.find("tags255/255"), std::string::npos) << l;
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
  EXPECT_EQ(err.find("em32"), std::string::npos) << err;
}

// The holds played in the loop on the game's own player: the lash grab's reach takes him (its routine
// runs as his own), he presses his way out and is let go alive; the snap's reach takes him into the
// devour, where he does not press, its bite kills him and he is let go dead. No error line.
TEST_F(Em32Room, TheLashGrabIsMashedOffAndTheDevourKills) {
  testing::internal::CaptureStderr();
  Arrive();
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 3000;
  Em32* u = Unit();
  ASSERT_NE(u, nullptr);
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  ASSERT_NE(player, nullptr);
  EmTypePortGet().Em32SetMode(u, 0);
  u->placeFlags |= EM32_RELEASE;
  Frames(80);
  std::vector<std::string> holds;
  const auto line = [&] {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d | pl %d hp%d", u->routine[0], u->routine[1], player->routine[0],
                  g_SystemWork->game.playerHp > 0 ? 1 : 0);
    if (holds.empty() || holds.back() != text) holds.push_back(text);
  };
  // He stands in the tentacle's reach as the lash-grab reaches; then, held, presses up every other frame.
  const auto hold = [&](uint8_t reachState, uint8_t holdState, bool press) {
    EmSetRoutine(u, EM_ROUTINE_NORMAL, reachState);
    bool held = false;
    for (int f = 0; f < 160; ++f) {
      if (!held) {
        const Vec4 at = EmFramePoint(u, 0.0f, 0.0f, 1400.0f);
        player->position = player->prevPosition = at;
        player->CalcMatrix();
      }
      held = held || u->routine[1] == holdState;
      if (press) host::NullSetKey(kScanW, (f & 1) == 0);
      Frames(1);
      line();
      if (held && u->routine[1] != holdState && player->routine[0] != 4) break;
    }
    host::NullSetKey(kScanW, false);
    return held;
  };
  const bool grabbed = hold(EM32_LASH_GRAB, EM32_GRAB, true);
  const int16_t afterGrab = g_SystemWork->game.playerHp;
  const uint8_t afterGrabRoutine = player->routine[0];
  Frames(40);
  const bool devoured = hold(EM32_SNAP, EM32_DEVOUR, false);
  Frames(20);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(grabbed) << Joined(holds);
  EXPECT_GT(afterGrab, 1) << "he mashed himself free";
  EXPECT_NE(afterGrabRoutine, 4) << "and has his own control back";
  EXPECT_TRUE(devoured) << Joined(holds);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0) << "the devour's bite";
  // The trace in order: the lash-grab, the hold with his routine, his freedom; the snap, the devour, its kill.
  const std::vector<std::string> wanted = {"1.16 |", "1.17 | pl 4 hp1", "1.13 | pl 0 hp1", "1.29 |",
                                           "1.30 | pl 4 hp1", "1.30 | pl 4 hp0"};
  size_t w = 0;
  for (const std::string& l : holds)
    if (w < wanted.size() && l.rfind(wanted[w], 0) == 0) ++w;
  EXPECT_EQ(w, wanted.size()) << Joined(holds);
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
  EXPECT_EQ(err.find("em32"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_game_em32_room_test
