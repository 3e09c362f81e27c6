// Type 0x2C: its start states, the damage intake (the reactions by kind and state bits, the dropped
// kinds, the second form's tripled damage, the dodged shot, the form started by game flag 64, the
// second body that keeps 1 hit point), the init's faults and bad data.
#include "em/em2c_fixture.h"

#include <string>

#include "prog/em/em2c_lurk.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"

namespace em_em2c_test {

namespace {

using em2c_test::Em2cTest;
using enemy_test::RandScript;

constexpr float kPi = kMathPi;
constexpr int kNone = EM2C_NO_STATE;

int Hits(int number) {
  int n = 0;
  for (const EmEffectCall& c : enemy_test::EffectLog::Calls()) n += c.bank == EM2C_BANK && c.number == number;
  return n;
}

TEST_F(Em2cTest, ThePlacementChoosesTheStartState) {
  struct Case {
    uint8_t variant, kind, sub;
    bool collision;
  };
  const Case cases[] = {
      {0, 0, EM2C_CROUCH, true},        {0, 1, EM2C_LURK_AMBUSH, false}, {0, 2, EM2C_DROP_IN, false},
      {0, 7, EM2C_CROUCH, true},        {1, 3, EM2C_PARTNER_DROP, false}, {1, 0, EM2C_PARTNER_LURK, false},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    Em2c* u = Crawler({0, 0, 0, 1}, c.kind, 3000, c.variant);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_EQ(u->routine[1], c.sub) << int(c.variant) << " " << int(c.kind);
    EXPECT_EQ((u->body.flags & HIT_BODY_ON) != 0, c.collision) << int(c.kind);
    EXPECT_EQ(err.find("placement kind") != std::string::npos, c.kind == 7) << err;
    g_EnemyPool.ReleaseNow(u);
  }
}

// The reaction of a living unit to a hit, by kind, nearness, hit angle, the state bits the last frame
// left and the scripted draw.
TEST_F(Em2cTest, TheReactionOfAHitByKindAndStateBits) {
  Em2c* u = Crawler();
  ASSERT_NE(u, nullptr);
  struct Case {
    uint8_t kind;
    bool near;
    uint32_t flags;
    int32_t accum, timer;
    float angle;
    uint32_t draw;
    int state;
    int32_t accumAfter;
  };
  constexpr uint32_t kCling = EM2C_CLINGING, kForm = EM2C_SECOND_FORM, kStag = EM2C_STAGGERS;
  const Case cases[] = {
      // On a ceiling only a spent flinch store throws it off.
      {2, false, kCling, 1000, 0, 3, 0, EM2C_THROWN_OFF, 0},
      {2, false, kCling, 999, 0, 3, 0, kNone, 999},
      {2, false, EM2C_FALLING, 0, 0, 3, 0, EM2C_KNOCKED_DOWN, 0},
      {2, false, EM2C_NO_REACTION | EM2C_FALLING, 0, 0, 3, 0, kNone, 0},
      // A stagger key: shots only when near, kinds 13 to 19 and 45 always, the rest 1 draw in 4.
      {7, true, kStag, 0, 0, 3, 0, EM2C_STAGGER, 0},
      {7, false, kStag, 0, 0, 3, 0, kNone, 0},
      {13, false, kStag, 0, 0, 3, 0, EM2C_STAGGER, 0},
      {2, false, kStag, 0, 0, 3, 4, EM2C_STAGGER, 0},
      {2, false, kStag, 0, 0, 3, 5, kNone, 0},
      {13, false, kStag | kForm, 0, 0, 3, 0, kNone, 0},
      {13, false, kStag | kForm, 0, 10, 3, 0, EM2C_STAGGER, 0},
      {2, false, EM2C_REACTING, 1000, 0, 3, 0, kNone, 1000},
      // By kind.
      {2, false, 0, 1000, 0, 3, 0, EM2C_FLINCH, 0},
      {2, false, 0, 999, 0, 3, 0, kNone, 999},
      {2, false, kForm, 1000, 10, 3, 0, EM2C_FORM_FLINCH, 0},
      {5, false, 0, 0, 0, 3, 0, EM2C_FLINCH, 0},
      {5, false, 0, 1200, 0, 0.5f, 0, EM2C_LIGHT_FLINCH, 0},
      {5, false, kForm, 0, 10, 3, 1, EM2C_FORM_FLINCH, 0},
      {5, false, kForm, 0, 10, 3, 4, EM2C_KICKED_DOWN, 0},
      {7, true, 0, 1000, 0, 3, 0, EM2C_FLINCH, 0},
      {7, false, 0, 1000, 0, 3, 0, kNone, 1000},
      {14, false, 0, 1000, 0, 3, 0, kNone, 1000},
      {20, false, 0, 0, 0, 3, 0, EM2C_LIGHT_FLINCH, 0},
      {20, false, kForm, 0, 10, 3, 0, EM2C_KICKED_DOWN, 0},
      {23, false, 0, 0, 0, 0.5f, 0, EM2C_LIGHT_FLINCH, 0},
      {23, false, 0, 0, 0, 2, 0, kNone, 0},
      {42, false, kForm, 0, 10, 0.5f, 0, kNone, 0},
      {24, false, 0, 0, 0, 2, 0, EM2C_FLINCH, 0},
      {24, false, 0, 0, 0, 1, 0, EM2C_LIGHT_FLINCH, 0},
      {24, false, kForm, 0, 10, 1, 4, EM2C_KICKED_DOWN, 0},
  };
  for (const Case& c : cases) {
    u->typeFlags = c.flags;
    u->damageAccum = c.accum;
    u->secondFormTimer = c.timer;
    u->surfaceNormal = (c.flags & kCling) ? Vec4{0, -1, 0, 0} : Vec4{0, 1, 0, 0};
    RandScript::Set({c.draw});
    EXPECT_EQ(Em2cReaction(u, c.kind, c.near, c.angle), c.state)
        << "kind " << int(c.kind) << " flags 0x" << std::hex << c.flags << std::dec << " accum " << c.accum;
    EXPECT_EQ(u->damageAccum, c.accumAfter) << "kind " << int(c.kind);
  }
}

TEST_F(Em2cTest, TheHitEffectByKind) {
  struct Case {
    uint8_t kind;
    bool near;
    int normal, second;
  };
  const Case cases[] = {{2, false, 3, 8},   {21, true, 3, 8},  {7, false, 3, 8}, {7, true, 4, 15},
                        {12, false, 3, 35}, {16, false, 37, 36}, {23, false, -1, -1}, {42, true, -1, -1},
                        {5, false, 4, 15},  {46, false, 4, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(Em2cHitEffect(c.kind, c.near, false), c.normal) << int(c.kind);
    EXPECT_EQ(Em2cHitEffect(c.kind, c.near, true), c.second) << int(c.kind);
  }
}

// Kinds 25, 31 and 32 are taken and change nothing; another kind costs its damage with the hit
// effect; in second form the damage is tripled and shortens the form by a sixth of it.
TEST_F(Em2cTest, TheHitIntakeDropsThreeKindsAndTriplesTheSecondFormsDamage) {
  Em2c* u = Crawler();
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM2C_PAUSE);
  u->typeFlags |= EM2C_NO_REACTION;
  Frame();
  for (uint8_t kind : {25, 31, 32}) {
    enemy_test::EffectLog::Calls().clear();
    Hit(u, kind);
    Frame();
    EXPECT_EQ(u->hp, 3000) << int(kind);
    EXPECT_FALSE(u->hitRecord.state & EM_HIT_PENDING) << "taken";
    EXPECT_EQ(Hits(3) + Hits(4), 0);
  }
  const int damage = Em2cHitDamage(u, 2, false);
  ASSERT_EQ(damage, EmGetDamage(u, 2, 0));
  EmHitClear(&u->hitRecord);
  enemy_test::EffectLog::Calls().clear();
  Hit(u, 2);
  Frame();
  EXPECT_LT(u->hp, 3000);
  EXPECT_EQ(Hits(3), 1);
  EXPECT_EQ(u->damageAccum, damage);

  u->typeFlags |= EM2C_SECOND_FORM;
  u->secondFormTimer = 900;
  EXPECT_EQ(Em2cHitDamage(u, 2, false), 3 * damage);
  EXPECT_EQ(Em2cHitDamage(u, 60, false), 300) << "kinds past 48 take 100";
  EmHitClear(&u->hitRecord);
  Hit(u, 2);
  EmSetMoveState(u, EM2C_PAUSE);
  Frame();
  EXPECT_EQ(u->damageAccum, 4 * damage);
  EXPECT_EQ(Hits(8), 1) << "the second form's hit effect";
  EXPECT_EQ(u->secondFormTimer, 900 - 1 - 3 * damage / 6) << "a sixth of the tripled damage, after the frame's count";
}

// A kind-5 shot at the idle unit facing its route is dodged on draws of 50 or more (modulo 100): no
// damage, 10 no-hit frames, the duck for a hit above its height + 1700, else the side-step.
TEST_F(Em2cTest, AShotAtTheIdleUnitIsDodgedOnHalfTheDraws) {
  Player({0, 0, 5000, 1}, kPi);
  struct Case {
    uint32_t draw;
    float height;
    bool dodged;
    uint8_t state;
  };
  const Case cases[] = {{49, 0, false, 0}, {149, 0, false, 0}, {50, 1000, true, EM2C_SIDE_STEP},
                        {99, 1700, true, EM2C_SIDE_STEP}, {150, 1701, true, EM2C_DUCK}};
  for (const Case& c : cases) {
    Em2c* u = Crawler();
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM2C_IDLE);
    u->actionWait = 1000;
    Frame();
    ASSERT_TRUE(u->typeFlags & EM2C_DODGES);
    ASSERT_LT(u->absTurnToRoute, kPi / 6.0f);
    RandScript::Set({c.draw});
    Hit(u, 5, Vec4{0, c.height, 5000, 1});
    Frame();
    EXPECT_EQ(u->hp < 3000, !c.dodged) << c.draw;
    if (c.dodged) {
      EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
      EXPECT_EQ(u->routine[1], c.state) << c.height << " draw " << c.draw;
      EXPECT_EQ(u->hitRecord.timer, c.state == EM2C_DUCK ? 3 : 10) << "the duck gives itself 3";
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// Game flag 64 of the global array turns a unit into its second form without a hit, into the reaction
// its state bits choose; a unit already in second form, falling or keeping one hit point is left.
TEST_F(Em2cTest, GameFlag64StartsTheSecondFormWithoutAHit) {
  struct Case {
    uint32_t flags;
    float normalY;
    int main, sub;
  };
  const Case cases[] = {
      {0, 1, EM_ROUTINE_DAMAGE, EM2C_FORM_BEGINS},
      {EM2C_LURKING, 1, EM_ROUTINE_DAMAGE, EM2C_FORM_DROP},
      {EM2C_CLINGING, -1, EM_ROUTINE_DAMAGE, EM2C_THROWN_OFF},
      {EM2C_FALLING, 1, EM_ROUTINE_DAMAGE, EM2C_KNOCKED_DOWN},
      {EM2C_STAGGERS, 1, EM_ROUTINE_DAMAGE, EM2C_STAGGER},
      {EM2C_SECOND_FORM, 1, EM_ROUTINE_NORMAL, EM2C_RECOVER},  // its form ran out: the pause ends
      {EM2C_AIRBORNE, 1, EM_ROUTINE_NORMAL, EM2C_PAUSE},
      {EM2C_KEEP_ONE, 1, EM_ROUTINE_NORMAL, EM2C_PAUSE},
  };
  for (const Case& c : cases) {
    Em2c* u = Crawler();
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM2C_PAUSE);
    u->typeFlags = c.flags;
    u->surfaceNormal = Vec4{0, c.normalY, 0, 0};
    FlagArraySet(EM2C_FLAG_SECOND_FORM);
    Frame();
    FlagArrayClear(EM2C_FLAG_SECOND_FORM);
    EXPECT_EQ(u->routine[0], c.main) << std::hex << c.flags;
    EXPECT_EQ(u->routine[1], c.sub) << std::hex << c.flags;
    if (c.main == EM_ROUTINE_DAMAGE) {
      EXPECT_TRUE(Em2cSecondForm(u));
      EXPECT_EQ(u->secondFormTimer, EM2C_FORM_TIME - 1) << "counted in the frame it starts";
      EXPECT_EQ(u->hp, 3000) << "without a hit";
      EXPECT_TRUE(FlagArrayTest(EM2C_FLAG_FORM_STARTED)) << "game flag 0";
    }
    FlagArrayClear(EM2C_FLAG_FORM_STARTED);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The kill chooses its death by what the unit was doing; a kill on a ceiling falls off dead (die 4)
// even in second form.
TEST_F(Em2cTest, AKillChoosesItsDeathAndOnACeilingItFallsOffDeadEvenInSecondForm) {
  struct Case {
    uint32_t flags;
    int main, sub;
  };
  const Case cases[] = {
      {0, EM_ROUTINE_DYING, EM2C_DEATH},
      {EM2C_SECOND_FORM, EM_ROUTINE_DYING, EM2C_BURST},
      {EM2C_SECOND_FORM | EM2C_CLINGING, EM_ROUTINE_DYING, EM2C_FALLS_DEAD},
      {EM2C_CLINGING, EM_ROUTINE_DYING, EM2C_FALLS_DEAD},
      {EM2C_FALLING | EM2C_SECOND_FORM, EM_ROUTINE_DAMAGE, EM2C_KNOCKED_DOWN},
      {EM2C_STAGGERS, EM_ROUTINE_DYING, EM2C_COLLAPSE},
  };
  for (const Case& c : cases) {
    Em2c* u = Crawler({0, 0, 0, 1}, 0, 1);
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM2C_PAUSE);
    u->typeFlags = c.flags;
    u->secondFormTimer = 100;
    Hit(u, 2);
    u->Move();  // the intake reads the bits the test left, before the frame clears them
    EXPECT_EQ(u->routine[0], c.main) << std::hex << c.flags;
    EXPECT_EQ(u->routine[1], c.sub) << std::hex << c.flags;
    g_EnemyPool.ReleaseNow(u);
  }
}

// The second body keeps at least 1 hit point and never reacts; a hit posted into a unit without hit
// points is dropped (it would start a death again).
TEST_F(Em2cTest, TheSecondBodyKeepsOneHitPointAndADeadUnitTakesNoHit) {
  Em2c* shell = Crawler({0, 0, 0, 1}, 0, 5, 1);
  ASSERT_NE(shell, nullptr);
  for (int i = 0; i < 3; ++i) {
    Hit(shell, 60);  // 100 each
    Frame();
    EmHitClear(&shell->hitRecord);
  }
  EXPECT_EQ(shell->hp, 1);
  EXPECT_EQ(shell->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(shell->routine[1], EM2C_PARTNER_LURK);

  Em2c* u = Crawler({5000, 0, 0, 1}, 0, 1);
  ASSERT_NE(u, nullptr);
  Hit(u, 2);
  Frame();
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DYING);
  for (int i = 0; i < 40; ++i) Frame();
  ASSERT_EQ(u->routine[1], EM2C_DEAD);
  const uint8_t step = u->routine[2];
  Hit(u, 2);
  Frame();
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[1], EM2C_DEAD);
  EXPECT_EQ(u->routine[2], step) << "no second death";
  EXPECT_FALSE(u->hitRecord.state & EM_HIT_PENDING) << "the hit is taken";
}

// The body's motion block: no room in the current memory area is an init failure (one line, the unit
// released in the same Move).
TEST_F(Em2cTest, NoRoomForTheMotionBlockFailsTheInit) {
  const int area = MemGetArea();
  uint32_t taken = 0;
  std::vector<void*> blocks;
  RunInTask([&] { g_EnemyPool.Create(0x2C); });  // the module loaded before the area fills
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
    if (static_cast<EnemyBase*>(o)->id == 0x2C) g_EnemyPool.ReleaseNow(static_cast<EnemyBase*>(o));
  while (void* b = MemAlloc(0x10000, nullptr, 0, 0, area, 16)) blocks.push_back(b), taken += 0x10000;
  while (void* b = MemAlloc(16, nullptr, 0, 0, area, 16)) blocks.push_back(b);
  testing::internal::CaptureStderr();
  Em2c* u = Crawler();
  const std::string err = testing::internal::GetCapturedStderr();
  for (void* b : blocks) MemFree(b);
  EXPECT_FALSE(u && UnitIsLive(u)) << "released";
  int units = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) units += static_cast<EnemyBase*>(o)->id == 0x2C;
  EXPECT_EQ(units, 0);
  EXPECT_NE(err.find("208-byte motion block"), std::string::npos) << err;
  EXPECT_NE(err.find("em2c.das"), std::string::npos) << err;
  EXPECT_GT(taken, 0u);
}

// Bad data is one line each and the unit goes on: a missing motion (the roar's) ends its state at
// once; marker points whose count runs past their block are refused, and the drop point is then over
// the player.
TEST_F(Em2cTest, BadDataIsOneLineAndTheUnitGoesOn) {
  PutType(0x2C, em_test::Em2cPack().Slot(67, {}).Build());
  RunInTask(ReadModuleFreeAll);
  auto* player = Player({0, 0, 8000, 1}, kPi);
  Em2c* u = Crawler();
  ASSERT_NE(u, nullptr);
  testing::internal::CaptureStderr();
  EmSetMoveState(u, EM2C_ROAR);
  Frame(player);
  Frame(player);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(u->routine[1], EM2C_ROAR) << "ended at once";
  EXPECT_NE(err.find("em\\em2c.das: slot 67"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

  enemy_test::Bytes emi = em2c_test::EmiBlock({{3000, 0, EM2C_EMI_DROP}});
  emi[0] = 5;  // five points in the room of one
  testing::internal::CaptureStderr();
  EXPECT_EQ(EmiBlockTake(emi.data(), static_cast<uint32_t>(emi.size())), nullptr);
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = emi.data();
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("EMI"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  Em2cPlaceAbove(u);
  EXPECT_FLOAT_EQ(u->position.x, 0.0f) << "no point: over him";
  EXPECT_FLOAT_EQ(u->position.z, 8000.0f);
}

}  // namespace

}  // namespace em_em2c_test
