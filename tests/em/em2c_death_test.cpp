// Type 0x2C's deaths and falls: every death path ends in the inert body with one drop, the burst's
// timing, and the unit knocked off a ceiling that lands alive and pauses.
#include "em/em2c_fixture.h"

#include "prog/em/em2c_surface.h"

namespace em_em2c_death_test {

namespace {

using em2c_test::Em2cTest;
using enemy_test::RandScript;

constexpr float kPi = kMathPi;

class Em2cDeathTest : public Em2cTest {
 protected:
  void SetUp() override {
    Em2cTest::SetUp();
    HitSysSat.Init(8);
    Put(em2c_test::Floor(0));
    player = Player({0, 0, 20000, 1}, kPi);
  }
  // A unit of the hit points in the state bits (its damage so far `accum`) that takes a hit of the kind
  // in its next Move.
  Em2c* Struck(uint32_t bits, int16_t hp, uint8_t kind, float y = 0.0f, int32_t accum = 0) {
    Em2c* u = Crawler({0, y, 0, 1}, 0, hp);
    if (!u) return nullptr;
    if (bits & EM2C_CLINGING) {
      Em2cTurnBody(u, 'z', kPi);
      u->surfaceNormal = Vec4{0, -1, 0, 0};
    }
    EmSetMoveState(u, EM2C_PAUSE);
    u->waitCountdown = 1000;
    u->SetDropItem(44, 1, 0, 0, 0);
    u->typeFlags = bits;
    u->secondFormTimer = 100;
    u->damageAccum = accum;
    Hit(u, kind);
    u->Move();  // the intake reads the bits the test left, before the frame clears them
    return u;
  }
  enemy_test::ScriptedPlayer* player = nullptr;
};

// Each death path (the plain death, the burst, the collapse, the fall off a ceiling, a knock-down at 0
// hit points) comes to the inert body, which drops the item once and stays; the kill is counted once
// (the fall off the ceiling ends in the collapse), and a fall's landing keeps state bit 3.
TEST_F(Em2cDeathTest, EveryDeathPathEndsInTheInertBodyWithOneDrop) {
  struct Case {
    const char* what;
    uint32_t bits;
    float y;
    int first;  // the first death sub-state (die, or the knock-down of the damage routine)
  };
  const Case cases[] = {
      {"death", 0, 0, EM2C_DEATH},
      {"burst", EM2C_SECOND_FORM, 0, EM2C_BURST},
      {"collapse", EM2C_STAGGERS, 0, EM2C_COLLAPSE},
      {"off the ceiling", EM2C_CLINGING, 3000, EM2C_FALLS_DEAD},
      {"knocked down", EM2C_FALLING | EM2C_SECOND_FORM, 1000, EM2C_KNOCKED_DOWN},
  };
  for (const Case& c : cases) {
    Put(em2c_test::Ceiling(3000));
    services.drops.clear();
    const uint32_t kills = g_SystemWork->game.totalKills;
    Em2c* u = Struck(c.bits, 1, 2, c.y);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[1], c.first) << c.what;
    int frame = 0;
    bool landedFallOn = false;
    for (; frame < 400 && !(u->routine[0] == EM_ROUTINE_DYING && u->routine[1] == EM2C_DEAD); ++frame) {
      Frame(player);
      // A knock-down's or a fall's landing keeps state bit 3 as its fall did.
      const bool falling = u->routine[1] == EM2C_FALLS_DEAD || u->routine[0] == EM_ROUTINE_DAMAGE;
      if (falling && u->position.y == 0.0f && c.y > 0) {
        landedFallOn = true;
        EXPECT_TRUE(EmFlagTest(u, 3)) << c.what << " frame " << frame;
      }
    }
    EXPECT_EQ(landedFallOn, c.y > 0) << c.what;
    EXPECT_EQ(g_SystemWork->game.totalKills, kills + 1) << c.what << ": the kill counted once";
    ASSERT_EQ(u->routine[0], EM_ROUTINE_DYING) << c.what;
    ASSERT_EQ(u->routine[1], EM2C_DEAD) << c.what;
    for (int i = 0; i < 60; ++i) Frame(player);
    EXPECT_EQ(u->routine[1], EM2C_DEAD) << c.what;
    EXPECT_TRUE(g_EnemyPool.Holds(u)) << c.what << ": the body stays";
    ASSERT_EQ(services.drops.size(), 1u) << c.what;
    EXPECT_EQ(services.drops[0].item, 44);
    if (c.y > 0) {
      EXPECT_FLOAT_EQ(u->position.y, 0.0f) << c.what << ": on the floor";
    }
    g_EnemyPool.ReleaseNow(u);
    HitSysSat.Init(8);
    Put(em2c_test::Floor(0));
  }
}

// The burst: the body effects go and the burst (effect 50, turned to the camera's eye) comes 8 frames
// into it, counting the kill's frame as the first; the unit is undrawn in its 11th.
TEST_F(Em2cDeathTest, TheBurstUndrawsTheUnitInItsEleventhFrame) {
  g_SystemWork->camera.eye = Vec4{5000, 1000, 0, 1};
  enemy_test::EffectLog::Calls().clear();
  Em2c* u = Struck(EM2C_SECOND_FORM, 1, 2);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->routine[1], EM2C_BURST);
  int burstAt = -1, undrawnAt = -1;
  for (int frame = 1; frame <= 20 && undrawnAt < 0; ++frame) {
    for (const EmEffectCall& c : enemy_test::EffectLog::Calls()) {
      if (c.bank != EM2C_BANK || c.number != 50 || burstAt >= 0) continue;
      burstAt = frame;
      EXPECT_NEAR(c.rotation.y, kPi / 2.0f, 1e-4f) << "toward the eye on +x";
    }
    if (!(u->flags & EM_OBJ_DRAWN)) undrawnAt = frame;
    else Frame(player);
  }
  EXPECT_EQ(burstAt, 8);
  EXPECT_EQ(undrawnAt, 11);
  EXPECT_EQ(u->routine[1], EM2C_DEAD);
}

// Thrown off a ceiling by a hit that fills its damage, with hit points left, it falls untouchable, lands on its back and pauses for 30
// to 59 frames before it recovers.
TEST_F(Em2cDeathTest, KnockedOffTheCeilingItLandsAndPausesBeforeItRecovers) {
  Put(em2c_test::Ceiling(3000));
  RandScript::Set({});
  Em2c* u = Struck(EM2C_CLINGING, 3000, 2, 3000, EM2C_FLINCH_DAMAGE);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  ASSERT_EQ(u->routine[1], EM2C_THROWN_OFF);
  int frame = 0;
  for (; frame < 300 && u->routine[0] == EM_ROUTINE_DAMAGE; ++frame) {
    Frame(player);
    if (u->routine[0] == EM_ROUTINE_DAMAGE && u->position.y > 0.0f) {
      EXPECT_EQ(u->hitRecord.timer, 2) << frame;
    }
  }
  EXPECT_FLOAT_EQ(u->position.y, 0.0f);
  ASSERT_EQ(u->routine[1], EM2C_PAUSE);
  int paused = 0;
  for (; paused < 100 && u->routine[1] == EM2C_PAUSE; ++paused) Frame(player);
  EXPECT_GE(paused, 30);
  EXPECT_LE(paused, 60);
  EXPECT_EQ(u->routine[1], EM2C_RECOVER);
}

}  // namespace

}  // namespace em_em2c_death_test
