// Type 0x4E, the emplacement: the room's orders on a dying unit, the sleep at 0 hit points of an
// unbreakable one, the damage of kinds 15 and 13, the burst's shots and its byte-wide length, the
// cannon's one shell at a time and the blast at its end, and the timed aim.
#include "prog/em/em4e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "em/em_fixtures.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion_data.h"
#include "world/world_fixtures.h"

namespace em_em4e_test {

namespace {

using em_test::EmTypeTest;

// The services with the shell: a plain unit of the pool stands for the debris object.
struct ShellServices : enemy_test::RecordingServices {
  ModelObject* ObjCreateDebris(EnemyBase*, const EmBlock&, const EmBlock&, const Vec4* at, const Vec4*, uint32_t,
                               const EmAttackParam* attack) override {
    ++made;
    shellAttack = attack;
    return enemy_test::Plain(0x52, *at);
  }
  int made = 0;
  const EmAttackParam* shellAttack = nullptr;
};

class Em4eTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    EmPortsBindAll(&shells);
    PutType(Em4e::kType, em_test::Em4ePack(10, {{15, 10}, {19, 10}}).Build());
    player = NewPlayer();
    player->script = [this](int) {
      enemy_test::ScriptedPlayer::Pose p;
      p.position = playerAt;
      return p;
    };
  }
  // A unit of the sub-type at the middle, its set-up run and then the room's flags given.
  Em4e* Make(uint8_t subType, uint32_t flags = EM4E_AWAKE, int16_t hp = 100) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(Em4e::kType); })) return nullptr;
    auto* u = dynamic_cast<Em4e*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = subType;
    u->hp = u->hpMax = hp;
    u->setNumber = 1;
    u->CalcMatrix();
    u->Move();
    u->placeFlags = flags;
    return UnitIsLive(u) ? u : nullptr;
  }
  static void Hit(Em4e* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  void Run(int n) { Frames(n, player); }
  int ShotsOf(int kind) const {
    int n = 0;
    for (const enemy_test::ShotRecord& s : shells.shots) n += s.kind == kind;
    return n;
  }

  ShellServices shells;
  enemy_test::ScriptedPlayer* player = nullptr;
  Vec4 playerAt{0, 0, 20000, 1};
};

TEST_F(Em4eTest, TheRoomsOrdersDoNothingOnADyingUnit) {
  const Vec4 point{5000, 0, 0, 1};
  const std::function<void(Em4e*)> orders[] = {
      [](Em4e* u) { Em4eKill(u); },
      [](Em4e* u) { Em4ePlayMotion(u, 18); },
      [](Em4e* u) {
        static const std::vector<uint8_t> block = worldtest::Motion(12, {});
        MotionData m;
        ASSERT_EQ(MotionDataBind(&m, block.data(), static_cast<uint32_t>(block.size()), "room"), 1);
        Em4ePlayRoomMotion(u, &m);
      },
      [](Em4e* u) { Em4eSetFireTiming(u, 20, 5); },
      [](Em4e* u) { Em4eStartAutoFire(u); },
      [](Em4e* u) { Em4eStopAutoFire(u); },
      [&](Em4e* u) { Em4eAimOrder(u, &point, 0); },
      [](Em4e* u) { Em4eSetGunSound(u, 1); },
  };
  for (const auto& order : orders) {
    Em4e* u = Make(EM4E_GUN, EM4E_AWAKE | EM4E_AUTO_FIRE);
    ASSERT_NE(u, nullptr);
    EmSetRoutine(u, EM_ROUTINE_DYING, 0);
    u->hp = 40;
    order(u);
    EXPECT_EQ(u->hp, 40);
    EXPECT_EQ(u->routine[1], 0);
    EXPECT_EQ(u->scriptMotion, EM4E_NO_MOTION);
    EXPECT_EQ(u->fireInterval, 150);
    EXPECT_EQ(u->shotNow, 0);
    EXPECT_EQ(u->placeFlags, EM4E_AWAKE | EM4E_AUTO_FIRE);
    EXPECT_EQ(u->scriptTarget, 0);
    EXPECT_EQ(u->gunSound, EM4E_GUN_SOUND);
    g_EnemyPool.ReleaseNow(u);
  }
  // Alive, the same orders take.
  Em4e* u = Make(EM4E_GUN);
  Em4eSetGunSound(u, 1);
  Em4eSetFireTiming(u, 20, 5);
  Em4eAimOrder(u, &point, 0);
  EXPECT_EQ(u->gunSound, EM4E_GUN_SOUND_B);
  EXPECT_EQ(u->fireInterval, 20);
  EXPECT_EQ(u->shotNow, 1);
  EXPECT_EQ(u->scriptTarget, 1);
  Em4eKill(u);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
}

// A room block's motion plays in the scripted state (from the room's data, not the package) and its
// end goes back to idle; null stores none.
TEST_F(Em4eTest, ARoomsMotionPlaysInTheScriptedStateUntilItsEnd) {
  const std::vector<uint8_t> block = worldtest::Motion(12, {});
  MotionData m;
  ASSERT_EQ(MotionDataBind(&m, block.data(), static_cast<uint32_t>(block.size()), "room"), 1);
  Em4e* u = Make(EM4E_GUN, 0);
  ASSERT_NE(u, nullptr);
  Em4ePlayRoomMotion(u, &m);
  EXPECT_EQ(u->routine[1], EM4E_SCRIPT_MOTION);
  Run(1);
  ASSERT_NE(u->motion.data, nullptr);
  EXPECT_EQ(u->motion.data->base, block.data());
  Run(3);
  EXPECT_EQ(u->routine[1], EM4E_SCRIPT_MOTION) << "still playing";
  Run(20);
  EXPECT_EQ(u->routine[1], EM4E_IDLE);
  EXPECT_EQ(u->scriptMotion, EM4E_NO_MOTION);
  Em4ePlayRoomMotion(u, nullptr);
  EXPECT_EQ(u->routine[1], EM4E_IDLE);
}

TEST_F(Em4eTest, AtZeroHitPointsAnUnbreakableUnitSleepsAndAnotherDies) {
  for (bool unbreakable : {true, false}) {
    SCOPED_TRACE(unbreakable);
    Em4e* u = Make(EM4E_GUN, EM4E_AWAKE | (unbreakable ? EM4E_UNBREAKABLE : 0u), 1);
    ASSERT_NE(u, nullptr);
    Hit(u, 13);
    Run(3);
    EXPECT_LE(u->hp, 0);
    if (unbreakable) {
      EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
      EXPECT_EQ(u->routine[1], EM4E_IDLE);
      EXPECT_EQ(u->placeFlags & EM4E_AWAKE, 0u) << "asleep: it takes no more hits";
      EXPECT_NE(u->flags & EM_OBJ_DRAWN, 0u);
    } else {
      EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
      EXPECT_EQ(u->flags & EM_OBJ_DRAWN, 0u);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em4eTest, KindFifteenDealsATenthAndKindThirteenTenTimes) {
  struct Case {
    uint8_t kind;
    int num, den;
  };
  // Only those two kinds harm it: the rest deal 0.
  EXPECT_EQ(EmGetDamage(Make(EM4E_GUN), 2, 1), 0);
  for (const Case& c : {Case{15, 1, 10}, Case{13, 10, 1}}) {
    SCOPED_TRACE(int{c.kind});
    Em4e* u = Make(EM4E_GUN, EM4E_AWAKE, 30000);
    ASSERT_NE(u, nullptr);
    const int table = EmGetDamage(u, c.kind, 1);
    ASSERT_GT(table, 0);
    // A twin takes the scaled amount as any damage is taken (rank scaling, 9999 and up a kill).
    Em4e* twin = Make(EM4E_GUN, 0, 30000);
    EmApplyDamage(twin, table * c.num / c.den, 0);
    Hit(u, c.kind);
    Run(1);
    EXPECT_EQ(u->hp, twin->hp);
    EXPECT_LT(u->hp, 30000);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(twin);
  }
}

TEST_F(Em4eTest, TheGunFiresEveryThirdFrameOfItsBurstAndItsLengthWrapsAsAByte) {
  Em4e* u = Make(EM4E_GUN);
  ASSERT_NE(u, nullptr);
  // Interval 40 with the end motion's 10 frames: 40 - 10 - 32 wraps to 254.
  Em4eSetFireTiming(u, 40, 0);
  int frames = 0;
  while (u->routine[2] != 2 && frames++ < 80) Run(1);
  ASSERT_EQ(u->routine[1], EM4E_FIRE);
  ASSERT_EQ(u->routine[2], 2);
  EXPECT_EQ(u->routine[3], 254);
  shells.shots.clear();
  Run(30);
  EXPECT_EQ(ShotsOf(12), 10);
  for (const enemy_test::ShotRecord& s : shells.shots) {
    EXPECT_EQ(s.owner, nullptr);
    EXPECT_EQ(s.flags, WEP_SHOT_NO_IMPACT | WEP_SHOT_NOT_COUNTED);
    EXPECT_FLOAT_EQ(s.radius, 6000.0f);
  }
  EXPECT_EQ(u->routine[2], 2) << "still firing";
}

TEST_F(Em4eTest, TheCannonKeepsOneShellInFlightAndItsEndBlasts) {
  Em4e* u = Make(EM4E_CANNON);
  ASSERT_NE(u, nullptr);
  Em4eSetFireTiming(u, 0, 0);
  int frames = 0;
  while (!shells.made && frames++ < 200) Run(1);
  ASSERT_EQ(shells.made, 1);
  EXPECT_EQ(shells.shellAttack, &EM4E_SHELL_HIT);
  ModelObject* shell = u->shell.Get();
  ASSERT_NE(shell, nullptr);
  // Cycles go by with the shell flying: no second one, the fire state waits.
  Run(150);
  EXPECT_EQ(shells.made, 1);
  EXPECT_EQ(u->routine[1], EM4E_FIRE);
  EXPECT_EQ(u->routine[2], 0);
  // It lands: the blast of kind 18, 800 above where it was last.
  shell->position = Vec4{3000, 200, 9000, 1};
  Run(1);
  g_EnemyPool.ReleaseNow(shell);
  g_SystemWork->game.status1 = 0;
  shells.shots.clear();
  Run(1);
  ASSERT_EQ(ShotsOf(EM4E_BLAST_KIND), 1);
  const enemy_test::ShotRecord& b = shells.shots.back();
  EXPECT_FLOAT_EQ(b.from.y, 1000.0f);
  EXPECT_FLOAT_EQ(b.from.x, 3000.0f);
  EXPECT_FLOAT_EQ(b.radius, EM4E_BLAST_REACH);
  EXPECT_NE(g_SystemWork->game.status1 & EM4E_STATUS1_SHELL_BLAST, 0u);
  EXPECT_EQ(g_SystemWork->explosiveShot, 1);
  EXPECT_FALSE(u->shell.Held());
  frames = 0;
  while (shells.made < 2 && frames++ < 200) Run(1);
  EXPECT_EQ(shells.made, 2) << "the next shell once the first is gone";
}

TEST_F(Em4eTest, ATimedAimTurnsByEqualStepsAndZeroFramesTurnsAtOnce) {
  Em4e* u = Make(EM4E_GUN, 0);  // asleep: nothing but the order turns it
  ASSERT_NE(u, nullptr);
  const Vec4 point{20000, 0, 0, 1};
  const float wanted = MathWrapAngle(MathYawTo(&u->position, &point) - u->rotation.y);
  Em4eAimOrder(u, &point, 10);
  EXPECT_EQ(u->aimLeft, 10);
  EXPECT_NEAR(u->aimYawStep * 10.0f, wanted, 1e-4f);
  for (int i = 0; i < 10; ++i) Em4eTrack(u);
  EXPECT_EQ(u->aimLeft, 0);
  EXPECT_NEAR(u->turretYaw, wanted, 1e-4f);
  // Back at the player, at once.
  Em4eAimOrder(u, nullptr, 0);
  EXPECT_EQ(u->scriptTarget, 0);
  const Vec4 p = Em4eTarget(u);
  EXPECT_NEAR(u->turretYaw, MathWrapAngle(MathYawTo(&u->position, &p) - u->rotation.y), 1e-4f);
  EXPECT_FLOAT_EQ(p.y, playerAt.y + 1400.0f);
  EXPECT_LE(u->barrelPitch, Em4ePitchDown(u));
  EXPECT_GE(u->barrelPitch, -Em4ePitchUp(u));
}

TEST_F(Em4eTest, AMissingBurstMotionIsOneLineAndTheBurstGoesOn) {
  em_test::PackBuilder p = em_test::TypePack({3, 4, 9, {11, 12, 13, 15, 16, 17, 18, 19}, {}, {}, {}});
  p.Slot(5, enemy_test::BodyModel(50)).Slot(6, worldtest::TexturePack()).Slot(10, em_test::Bytes(16, 1));
  PutType(Em4e::kType, p.Build());
  testing::internal::CaptureStderr();
  Em4e* u = Make(EM4E_GUN);
  ASSERT_NE(u, nullptr);
  Em4eSetFireTiming(u, 100, 0);
  Run(80);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("em\\em4e.das: slot 14"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_GT(ShotsOf(12), 0) << "the burst fires without its motion";
  EXPECT_TRUE(UnitIsLive(u));
}

}  // namespace

}  // namespace em_em4e_test
