// Type 0x36, the regenerating hunter: its starts by placement mode and variant, the pods laid out and
// kept in the placement flag word, the target between player and partner, the pauses that run only in
// sight, the motion's voice bytes, the reaction tables, the kinds that leave it untouched, the pod burst
// under status flag 37, the part damage and regrowth, the hold's escape and kill, the scripted releases,
// the idle's chase from behind and the vault check's frames.
#include <gtest/gtest.h>

#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em36.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace em_em36_test {

namespace {

using em_test::EmTypeTest;

class MashServices : public enemy_test::RecordingServices {
 public:
  int32_t PlMashGet() override { return mash; }
  int32_t mash = 0;
};

class Em36Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    EmPortsBindAll(&mash);
    g_SystemWork->game.rank = 5;
    PutType(0x36, em_test::Em36Pack(10).Build());
  }
  void TearDown() override {
    g_PartnerUnit = nullptr;
    StatFlagClear(EM36_STAT_PODS);
    StatFlagClear(EM36_STAT_IGNORE_PARTNER);
    EmPortsBindAll(&services);
    EmTypeTest::TearDown();
  }
  Em36* Hunter(uint8_t mode = 0, uint8_t variant = 0, uint32_t flags = 0, const Vec4& at = {0, 0, 0, 1}) {
    return Spawn<Em36>(0x36, at, mode, flags, 100, 0.0f, variant);
  }
  static int Pods(const Em36* u) {
    int n = 0;
    for (int k = 0; k < EM36_PODS; ++k) n += (u->placeFlags & (EM36_POD_ALIVE0 >> k)) ? 1 : 0;
    return n;
  }
  static void Hit(EnemyBase* u, uint8_t kind, const HitShape* shape) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
  }
  MashServices mash;
};

TEST_F(Em36Test, PlacementModesChooseTheFirstState) {
  PlayerAt({0, 0, 20000, 1});
  const struct {
    uint8_t mode, sub;
  } rows[] = {{0, EM36_IDLE}, {1, EM36_POSE_A}, {2, EM36_POSE_C}, {3, EM36_ENTRY}, {4, EM36_ENTRY_LONG},
              {5, EM36_IDLE}, {9, EM36_IDLE}};
  for (const auto& r : rows) {
    Em36* u = Hunter(r.mode);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << int(r.mode);
    EXPECT_EQ(u->routine[1], r.sub) << int(r.mode);
    // The entries wait at 0 hit points until their release.
    EXPECT_EQ(u->hp > 0, r.mode != 3 && r.mode != 4) << int(r.mode);
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em36Test, PodsFollowVariantAndThePlacementFlagWord) {
  PlayerAt({0, 0, 20000, 1});
  // The second set and variants 4 up: five pods, laid out and kept in the flag word.
  for (uint8_t variant : {2, 3, 4}) {
    Em36* u = Hunter(0, variant);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Pods(u), 5) << int(variant);
    EXPECT_EQ(u->hp, 5000) << int(variant);
    EXPECT_TRUE(u->placeFlags & EM36_PODS_LAID);
    g_EnemyPool.ReleaseNow(u);
  }
  // A laid-out word keeps exactly its pods; with all gone pod 4 comes back alone.
  const uint32_t two = EM36_PODS_LAID | (EM36_POD_ALIVE0 >> 1) | (EM36_POD_ALIVE0 >> 3);
  Em36* kept = Hunter(0, 0, two);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->placeFlags, two);
  EXPECT_EQ(kept->hp, 2000);
  g_EnemyPool.ReleaseNow(kept);
  Em36* none = Hunter(0, 0, EM36_PODS_LAID);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->placeFlags, EM36_PODS_LAID | (EM36_POD_ALIVE0 >> 4));
  EXPECT_EQ(none->hp, 1000);
  g_EnemyPool.ReleaseNow(none);
  // Variant 0 below rank 3 never leaves out pods 0 and 1 through its first draw, nor pod 4 below rank 10.
  g_SystemWork->game.rank = 1;
  for (int seed = 1; seed <= 12; ++seed) {
    MathRandSeed(static_cast<uint32_t>(seed));
    Em36* u = Hunter(0, 0);
    ASSERT_NE(u, nullptr);
    EXPECT_FALSE(u->placeFlags & (EM36_POD_ALIVE0 >> 4)) << seed;
    EXPECT_GE(Pods(u), 2) << seed;
    EXPECT_EQ(u->hp, 1000 * Pods(u));
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em36Test, TheTargetIsThePartnerOnlyWhenClearlyNearer) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 10000, 1});
  Em36* u = Hunter();
  ASSERT_NE(u, nullptr);
  const struct {
    bool partner;
    float z;
    bool ignore, target;
  } rows[] = {{false, 0, false, false}, {true, 2000, false, true}, {true, 2000, true, false},
              {true, 9500, false, false}, {true, 8999, false, true}};
  for (const auto& r : rows) {
    g_PartnerUnit = r.partner ? enemy_test::Plain(0x03, {0, 0, r.z, 1}) : nullptr;
    if (r.ignore) StatFlagSet(EM36_STAT_IGNORE_PARTNER);
    else StatFlagClear(EM36_STAT_IGNORE_PARTNER);
    Frame(p);
    EXPECT_EQ((u->typeFlags & EM36_TARGET_PARTNER) != 0, r.target) << r.z << " " << r.ignore;
    if (g_PartnerUnit) g_EnemyPool.ReleaseNow(static_cast<EnemyBase*>(g_PartnerUnit));
    g_PartnerUnit = nullptr;
  }
}

TEST_F(Em36Test, PausesRunOnlyInSight) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 30000, 1});
  Em36* u = Hunter();
  ASSERT_NE(u, nullptr);
  const int32_t attack = u->attackPause, dash = u->dashPause;
  Frames(5, p);
  EXPECT_EQ(u->attackPause, attack - 5);
  EXPECT_EQ(u->dashPause, dash - 5);
  // A wall of the second collision system between them.
  const Vec4 c4[4] = {{-5000, 0, 15000, 1}, {5000, 0, 15000, 1}, {5000, 0, 15001, 1}, {-5000, 0, 15001, 1}};
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  HitSysEat.Init(4);
  ASSERT_NE(HitObjCreateProc(&HitSysEat, &zero, &still, c4, 3000, 0, HIT_PROC_WALLS), nullptr);
  Frames(5, p);
  EXPECT_FALSE(u->typeFlags & EM36_SEEN);
  EXPECT_EQ(u->attackPause, attack - 5);
  EXPECT_EQ(u->dashPause, dash - 5);
}

TEST_F(Em36Test, MotionVoiceBytes) {
  PlayerAt({0, 0, 20000, 1});
  Em36* u = Hunter();
  ASSERT_NE(u, nullptr);
  const struct {
    uint8_t cue;
    bool plays;
  } rows[] = {{7, true}, {15, true}, {57, true}, {1, false}, {6, false}, {16, false}, {56, false}, {58, false}};
  for (const auto& r : rows) {
    u->motion.current.soundCue = r.cue;
    u->voiceTimer = 40;
    Em36MotionVoices(u);
    EXPECT_EQ(u->motion.current.soundCue, r.plays ? 0 : r.cue) << int(r.cue);
    EXPECT_EQ(u->voiceTimer, r.plays ? 2 : 40) << int(r.cue);
  }
}

TEST_F(Em36Test, ReactionTables) {
  const struct {
    int table;
    uint32_t kind;
    uint8_t action;
  } rows[] = {
      {0, 0, EM36_ACT_E},     {0, 5, EM36_ACT_B},     {0, 7, EM36_ACT_BNEAR}, {0, 23, EM36_ACT_N},
      {0, 42, EM36_ACT_N},    {0, 45, EM36_ACT_E},    {0, 46, EM36_ACT_N},    {1, 0, EM36_ACT_B10},
      {1, 9, EM36_ACT_P},     {1, 40, EM36_ACT_P},    {1, 13, EM36_ACT_E},    {1, 28, EM36_ACT_N},
      {1, 44, EM36_ACT_B},    {2, 28, EM36_ACT_B},    {2, 14, EM36_ACT_E},    {2, 23, EM36_ACT_E},
      {2, 22, EM36_ACT_N},    {2, 33, EM36_ACT_BNEAR}, {2, 10, EM36_ACT_P},   {2, 43, EM36_ACT_B10},
  };
  for (const auto& r : rows) EXPECT_EQ(Em36Reaction(r.table, r.kind), r.action) << r.table << " " << r.kind;
}

TEST_F(Em36Test, IgnoredKindsLeaveItAsleep) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 30000, 1});
  Em36* u = Hunter(0, 2);
  ASSERT_NE(u, nullptr);
  // Behind its back and far: not noticed.
  u->rotation.y = kMathPi;
  for (uint8_t kind : {25, 31, 32}) {
    Hit(u, kind, &u->shapes[5]);
    Frame(p);
    EXPECT_FALSE(u->typeFlags & EM36_AWAKE) << int(kind);
    EXPECT_EQ(u->hp, 5000);
  }
  Hit(u, 2, &u->shapes[5]);
  Frame(p);
  EXPECT_TRUE(u->typeFlags & EM36_AWAKE);
  EXPECT_LT(u->hp, 5000);
}

TEST_F(Em36Test, PodsBurstOnlyUnderTheShownFlag) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 30000, 1});
  Em36* u = Hunter(0, 2);
  ASSERT_NE(u, nullptr);
  // Flag 37 clear: the shotgun's kind on pod 2's shape is plain damage (the shape is inactive, yet the
  // post names it).
  Hit(u, 9, &u->shapes[2]);
  Frame(p);
  EXPECT_TRUE(u->placeFlags & (EM36_POD_ALIVE0 >> 2));
  const int16_t after = u->hp;
  EXPECT_GT(after, 4000);
  // Shown: the pod bursts, a pod's worth of hit points goes, its bit is cleared; the pod reaction.
  StatFlagSet(EM36_STAT_PODS);
  u->hitRecord.timer = 0;
  Hit(u, 9, &u->shapes[2]);
  Frame(p);
  EXPECT_FALSE(u->placeFlags & (EM36_POD_ALIVE0 >> 2));
  EXPECT_EQ(u->hp, after - 1000);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  EXPECT_EQ(u->routine[1], EM36_POD_BURST);
}

TEST_F(Em36Test, ABrokenPartKeepsItsTimerAndGrowsBack) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 30000, 1});
  int made = 0;
  mash.propMaker = [&]() -> ModelObject* {
    ++made;
    return enemy_test::Plain(0x03, {0, 0, 0, 1});
  };
  Em36* u = Hunter();
  ASSERT_NE(u, nullptr);
  u->typeFlags |= EM36_NO_REACTION;  // the parts alone: no flinch
  Hit(u, 5, &u->shapes[13]);         // head shape 1
  ASSERT_EQ(Em36BreakPart(u), 1);
  EXPECT_TRUE(u->damagedParts & EM36_PART_HEAD);
  EXPECT_EQ(u->regrowTimer[1], EM36_REGROW);
  Frames(20, p);
  const int32_t t = u->regrowTimer[1];
  EXPECT_EQ(Em36BreakPart(u), 0) << "a second hit keeps the timer";
  EXPECT_EQ(u->regrowTimer[1], t);
  Frames(t - EM36_GROW_PROPS_AT, p);
  EXPECT_EQ(u->regrowTimer[1], EM36_GROW_PROPS_AT);
  EXPECT_EQ(made, 3);
  Frames(EM36_GROW_PROPS_AT, p);
  EXPECT_FALSE(u->damagedParts & EM36_PART_HEAD);
  EXPECT_EQ(u->partProps[1][0].Get(), nullptr);
}

TEST_F(Em36Test, TheHoldsEscapeAndKill) {
  const struct {
    int16_t hp;
    int32_t presses;
    bool dies;
  } rows[] = {{1000, 31, false}, {1000, 30, false}, {1, 40, true}};
  for (const auto& r : rows) {
    enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 600, 1});
    Em36* u = Hunter();
    ASSERT_NE(u, nullptr);
    g_SystemWork->game.playerHp = r.hp;
    p->script = nullptr;
    mash.mash = 0;
    EmSetMoveState(u, EM36_GRAB_HOLD);
    Frames(2);
    mash.mash = r.presses;
    int escapedAt = -1;
    for (int f = 0; f < 40 && u->routine[1] == EM36_GRAB_HOLD; ++f) {
      Frame();
      if (escapedAt < 0 && u->routine[2] >= 2) escapedAt = f;
    }
    if (r.dies) {
      EXPECT_EQ(g_SystemWork->game.playerHp, 0);
    } else if (r.presses > EM36_MASH_ESCAPE) {
      EXPECT_GE(escapedAt, 0);
      EXPECT_LT(escapedAt, 30) << "out before the hold's motion ends";
      EXPECT_GT(g_SystemWork->game.playerHp, 0);
    } else {
      EXPECT_GT(g_SystemWork->game.playerHp, 0);
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
}

TEST_F(Em36Test, ScriptedReleases) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 20000, 1});
  // A release bit already set releases at the first frame; the first pose never reacts to it.
  Em36* c = Hunter(EM36_MODE_POSE_C, 0, EM36_RELEASE);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->routine[1], EM36_CHASE);
  EXPECT_FALSE(c->placeFlags & EM36_RELEASE);
  EXPECT_TRUE(c->IsAwake());
  // No dash for the 300 frames after.
  EXPECT_EQ(c->dashPause, 300);
  EXPECT_FALSE(Em36DashTest(c));
  Em36* a = Hunter(EM36_MODE_POSE_A, 0, EM36_RELEASE);
  ASSERT_NE(a, nullptr);
  Frames(3, p);
  EXPECT_EQ(a->routine[1], EM36_POSE_A);
  EXPECT_TRUE(a->placeFlags & EM36_RELEASE);
  // The entry: hit points back at the release.
  Em36* e = Hunter(EM36_MODE_ENTRY);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->hp, 0);
  e->placeFlags |= EM36_RELEASE;
  Frame(p);
  EXPECT_EQ(e->hp, e->hpMax);
  EXPECT_TRUE(e->IsAwake());
}

TEST_F(Em36Test, BehindAndFarTheIdleChases) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, -6000, 1});
  Em36* u = Hunter();
  ASSERT_NE(u, nullptr);
  u->Wake();
  Frame(p);
  EXPECT_EQ(u->routine[1], EM36_CHASE);
  enemy_test::ScriptedPlayer* q = PlayerAt({0, 0, -2000, 1});
  Em36* v = Hunter();
  ASSERT_NE(v, nullptr);
  v->Wake();
  Frame(q);
  EXPECT_EQ(v->routine[1], EM36_TURN_AROUND);
}

TEST_F(Em36Test, TheVaultCheckRunsOnFiveModuloTen) {
  PlayerAt({0, 0, 20000, 1});
  Floor();
  Wall({-200, 0, 600, 1}, {200, 0, 600, 1}, 0x20);  // narrower than the flank lines
  Em36* u = Hunter();
  ASSERT_NE(u, nullptr);
  for (int32_t stuck : {4, 6, 10}) {
    u->stuckFrames = stuck;
    EXPECT_EQ(Em36CheckVault(u), 0) << stuck;
  }
  u->stuckFrames = 15;
  EXPECT_EQ(Em36CheckVault(u), 1);
  EXPECT_EQ(u->routine[1], EM36_VAULT);
}

}  // namespace

}  // namespace em_em36_test
