// Room 0x30f in the real game loop, on a room file the suite writes: the player boards at area 2, the
// vehicle runs its real journey (kind 62) through segment 4's two creature attacks, both won by shots
// at the creature's targets (every hit of the second window counts; a shot across the first attack's
// targets, left behind when the creature moved on, takes nothing), the station (a flag area of the
// file raises game flag 4, which lets the vehicle leave it), the gate and on to segment 11, whose attack
// fails without blasts and kills the player 29 frames after its window. The case keeps a golden table, prints no fault line and gives one table in two runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/room/st3/r30f_ride.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/r30f_files.h"
#include "room/st3/stage3_rooms_30f_game_files.h"

namespace room_st3_stage3_rooms_30f_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_30f::kStationX;
using room_test::stage3_30f::R30fGameFile;

constexpr uint16_t kRoom = 0x30f;

class R30fGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r30f", R30fGameFile()}, {"st3/r30e", room_test::GameRoomFile({}, {}, {}, 4, {})},
                  {"st3/r334", room_test::GameRoomFile({}, {}, {}, 4, {})}},
                 CoreWithProps());
    NullGame::SetUpTestSuite();
  }
  static R30fWork& W() { return *R30fWorkGet(); }
  static ModelObject* Vehicle() { return RoomUnit<ModelObject>(W().vehicle); }
  static int Segment() { return Vehicle() ? Vehicle()->routine[0] : -1; }
  static EnemyBase* Target(int i) { return RoomUnit<EnemyBase>(W().hitProps[i]); }
  // A shot of the weapons' road along z through target i's place (the first target it meets takes it).
  static void Shoot(int i) {
    EnemyBase* t = Target(i);
    if (!t) return;
    const Vec4 from{t->position.x, t->position.y + 1000.0f, t->position.z - 20000.0f, 1.0f};
    const Vec4 to{t->position.x, t->position.y + 1000.0f, t->position.z + 20000.0f, 1.0f};
    EmShotPortGet().WepShoot(g_PlayerUnit, &from, &to, 1, 0, 40000.0f);
  }
  // Frames with a hit on target 0 each until the attack is decided; the hits that took hit points.
  static int WinAttack(int phase) {
    const std::string won = "Attack " + std::to_string(phase) + " defeated";
    int counted = 0;
    for (int i = 0; i < 200 && !Traced(won); ++i) {
      const int before = W().creatureHp;
      Shoot(0);
      Frame();
      if (W().creatureHp < before) ++counted;
    }
    return counted;
  }

  std::vector<std::string> Run() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(kRoom, 0x30e, 0, 0.0f, -30000.0f);
    EXPECT_TRUE(InRoomNumber(kRoom));
    EXPECT_EQ(Segment(), 0);
    // The creature stands off the vehicle (this file's motions move nothing), out of its blasts' reach.
    if (ModelObject* c = RoomUnit<ModelObject>(W().creature)) {
      const Vec4 away{0.0f, 0.0f, 40000.0f, 1.0f};
      ModelSetPos(c, &away);
      c->Update();
    }
    golden_.Sample();
    PlayerTo(0.0f, -20000.0f);
    EXPECT_TRUE(RunUntil([] { return Segment() >= 1; }, 60)) << "boarded";
    EXPECT_TRUE(GameProgressFlagTest(24));
    EXPECT_TRUE(RunUntil([] { return Traced("Attack 0"); }, 900)) << "the first attack in segment 4";
    EXPECT_TRUE(RunUntil([] { return Target(1) != nullptr; }, 5));
    EXPECT_GT(WinAttack(0), 0);
    EXPECT_TRUE(FlagArrayTest(20) == 0) << "the creature's hit points at 0 end the roaming to its point";
    EnemyBase* firstTargets[2] = {Target(0), Target(1)};
    golden_.Sample();
    EXPECT_TRUE(RunUntil([] { return Traced("Attack 1"); }, 900)) << "the second attack";
    EXPECT_TRUE(RunUntil([&] { return Target(0) && Target(0) != firstTargets[0]; }, 400));
    // The creature moves on in its second attack: the new targets follow it, the first attack's stay
    // where they were put last.
    if (ModelObject* c = RoomUnit<ModelObject>(W().creature)) {
      const Vec4 on{0.0f, 0.0f, 60000.0f, 1.0f};
      ModelSetPos(c, &on);
      c->Update();
    }
    Frame();
    // A shot across the first attack's front target, far from the new ones: it takes nothing.
    if (EnemyBase* old = firstTargets[0]) {
      const Vec4 from{old->position.x - 20000.0f, old->position.y, old->position.z - 1600.0f, 1.0f};
      const Vec4 to{old->position.x + 20000.0f, old->position.y, old->position.z - 1600.0f, 1.0f};
      EmShotPortGet().WepShoot(g_PlayerUnit, &from, &to, 1, 0, 40000.0f);
      EXPECT_EQ(old->hitRecord.state & EM_HIT_PENDING, 0) << "the first attack's targets are switched off";
    }
    const int before = W().creatureHp;
    const int counted = WinAttack(1);
    EXPECT_GT(counted, 0);
    EXPECT_LT(W().creatureHp, before);
    EXPECT_EQ(counted, CountIn("Creature hit", "Attack 1")) << "every hit of the window counts";
    golden_.Sample();
    EXPECT_TRUE(RunUntil([] { return Segment() == 5; }, 1200)) << "the station";
    EXPECT_TRUE(RunUntil([] { return RoomFlagTest(1, kRoom) != 0; }, 5)) << "the station is a restart point";
    EXPECT_TRUE(TracedPrefix("GameSnapshotSave"));
    PlayerTo(kStationX, 0.0f);
    EXPECT_TRUE(RunUntil([] { return Segment() >= 6; }, 30)) << "game flag 4 lets the vehicle leave the station";
    EXPECT_TRUE(RunUntil([] { return FlagArrayTest(9) != 0; }, 400)) << "the gate opened";
    golden_.Sample();
    EXPECT_TRUE(RunUntil([] { return Traced("Attack 2"); }, 900)) << "the third attack at segment 11";
    const int shotsBefore = Count("WepShoot 19");
    EXPECT_TRUE(RunUntil([] { return Traced("Attack 2 failed"); }, 200));
    EXPECT_EQ(Count("WepShoot 19"), shotsBefore) << "no blasts in the third attack";
    int frames = 0;
    while (!TracedPrefix("SceGamePortGet().GameOverStart") && frames < 60) Frame(), ++frames;
    EXPECT_EQ(frames, 29) << "the player dies 29 frames after the failing pass";
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }
  static int Count(const std::string& prefix) { return CountPrefix(prefix); }
  // The lines with the prefix traced after the first line `after`.
  static int CountIn(const std::string& prefix, const std::string& after) {
    int n = 0;
    bool seen = false;
    for (const std::string& s : room_test::Trace()) {
      if (s == after) seen = true;
      else if (seen && s.rfind(prefix, 0) == 0) ++n;
    }
    return n;
  }
  room_test::GoldenTrace golden_;
};

TEST_F(R30fGame, Room30fRidesThroughTheStationAndTheCreaturesThreeAttacks) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x30f"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_30f_game_test
