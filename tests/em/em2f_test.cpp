// Type 0x2F, the lake beast, at rank 5: the damage of each hit kind and the kill a beast at 0 only
// records (once), the spots of the room's kind-2 points and the built-in ones, the key bits that become
// the boat's event bits, the spikes' two conditions, the lurk's and the trap's status flags, the
// charge's bite or recoil, the roars between charges, ram B's recoil with a dead player, the body test
// the boat runs, the effect group's kills tagged with the beast, and the package's absent slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "enemy/family/family_fixtures.h"
#include "prog/em/em2f.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/game/states/gameover.h"
#include "prog/runtime/memory/sys_flag.h"

namespace em_em2f_test {

namespace {

using em_test::EmTypeTest;
using em_test::Events;
using enemy_test::EffectLog;
using enemy_test::Bytes;
using family_test::Marker;
using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;

// Every frame of a 10-frame key table carrying the bits.
Events Every(uint8_t bits, int frames = 10) {
  Events e;
  for (int f = 0; f <= frames; ++f) e.push_back({f, bits});
  return e;
}

class Em2fTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    Pack(em_test::Em2fPack());
    Markers({});
    RandScript::Set({});
  }
  void TearDown() override {
    for (uint32_t flag : {EM2F_STAT_TRAP, EM2F_STAT_RAMS, EM2F_STAT_FIGHT}) StatFlagClear(flag);
    Markers({});
    EmTypeTest::TearDown();
  }
  void Pack(const em_test::PackBuilder& p) { PutType(0x2F, p.Build()); }
  // The room's marker points ("EMI"); none without points.
  void Markers(const std::vector<Marker>& points) {
    block_ = family_test::EmiBlock(points);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] =
        points.empty() ? EmiBlockTake(nullptr, 0) : EmiBlockTake(block_.data(), static_cast<uint32_t>(block_.size()));
  }
  static Marker Spot(float x, float z, uint8_t kind) { return Marker{{x, 0, z, 1}, 0.0f, EM2F_SPOT_POINT, kind, 0, 0}; }
  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  // A player standing at the place (no script: its hit points are the test's).
  ScriptedPlayer* PlayerAt(const Vec4& at) {
    ScriptedPlayer* p = NewPlayer();
    p->position = p->prevPosition = at;
    p->CalcMatrix();
    return p;
  }
  Em2f* Beast(uint8_t start = EM2F_START_WAIT, const Vec4& at = {0, 0, 0, 1}) { return Spawn<Em2f>(0x2F, at, start); }
  // A beast swimming (the hidden start woken by status flag 42).
  Em2f* Swimmer(const Vec4& at = {0, 0, 0, 1}) {
    Em2f* u = Beast(EM2F_START_HIDDEN, at);
    if (!u) return nullptr;
    StatFlagSet(EM2F_STAT_FIGHT);
    Frame();
    return u;
  }
  // Frames until the beast leaves the sub-state (at most n); the sub-states passed, in order.
  std::vector<int> Until(Em2f* u, uint8_t sub, int n) {
    std::vector<int> steps;
    for (int i = 0; i < n && u->routine[1] == sub; ++i) {
      if (steps.empty() || steps.back() != u->routine[2]) steps.push_back(u->routine[2]);
      Frame();
    }
    return steps;
  }

  Bytes block_;
};

// The damage by kind and the player's distance, and the hit points it takes at rank 5, whose scale
// lies a little below 1: 1000 takes 999, a point of damage takes none. Every hit marks the frame (bit 6).
TEST_F(Em2fTest, TheDamageOfEachKindAtRankFive) {
  struct Case {
    uint8_t kind;
    float distance;
    int damage, taken;
  };
  const Case cases[] = {{13, 3000, 1000, 999}, {21, 3000, 100, 99}, {7, 7000, 3, 2},   {7, 5000, 1, 0},
                        {33, 7000, 3, 2},      {8, 5000, 1, 0},     {0, 3000, 1, 0},   {6, 9000, 1, 0},
                        {40, 3000, 1, 0},      {41, 3000, 1000, 999}, {34, 3000, 1000, 999}};
  ScriptedPlayer* player = PlayerAt({0, 0, 0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " at " << c.distance);
    EXPECT_EQ(Em2fHitDamage(c.kind, c.distance * c.distance), c.damage);
    player->position = Vec4{c.distance, 0, 0, 1};
    SetRank(5);  // the last case's heavy hit raised the rank's points
    Em2f* u = Beast();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->hp, 1000);
    Frame();
    Hit(u, c.kind);
    Frame();
    EXPECT_EQ(1000 - u->hp, c.taken);
    EXPECT_TRUE(u->typeFlags & EM2F_HIT);
    Frame();
    EXPECT_FALSE(u->typeFlags & EM2F_HIT) << "the next frame without a hit";
    g_EnemyPool.ReleaseNow(u);
  }
}

// The hit that takes the last point records and counts the kill and clears state bit 5; the routine
// stays the room's. Further hits on the dead beast count nothing more.
TEST_F(Em2fTest, AtZeroHitPointsTheBeastOnlyRecordsItsKillOnce) {
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(EmFlagTest(u, 5));
  u->hp = 1;
  const uint32_t kills = g_SystemWork->game.totalKills, chapter = g_SystemWork->game.chapterKills;
  Hit(u, 13);
  Frame();
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(g_SystemWork->game.totalKills, kills + 1);
  EXPECT_EQ(g_SystemWork->game.chapterKills, chapter + 1);
  EXPECT_TRUE(g_SystemWork->game.enemyKillBits[0] & (0x80000000u >> u->setNumber)) << "the placement's kill bit";
  EXPECT_FALSE(EmFlagTest(u, 5));
  for (int i = 0; i < 3; ++i) {
    Hit(u, 13);
    Frame();
  }
  EXPECT_EQ(g_SystemWork->game.totalKills, kills + 1);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(u->routine[1], EM2F_WAIT);
  EXPECT_TRUE(UnitIsLive(u));
}

// The next kind-2 point after the current one, wrapping to the first; without any, one of the four
// built-in spots (a draw's two low bits) with a kind of a second draw modulo 3.
TEST_F(Em2fTest, TheNextSpotWrapsOverTheKindTwoPointsOrTakesABuiltInOne) {
  Markers({Spot(100, 200, 0), Marker{{5, 0, 5, 1}, 0, 5, 1, 0, 0}, Spot(300, 400, 1), Spot(500, 600, 2)});
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->spotIndex, 0) << "the set-up takes the first";
  EXPECT_FLOAT_EQ(u->spot.x, 100.0f);
  const struct {
    int index;
    uint8_t kind;
    float x;
  } order[] = {{2, 1, 300}, {3, 2, 500}, {0, 0, 100}, {2, 1, 300}};
  for (const auto& o : order) {
    EXPECT_EQ(Em2fNextSpot(u), o.kind);
    EXPECT_EQ(u->spotIndex, o.index);
    EXPECT_FLOAT_EQ(u->spot.x, o.x);
  }
  g_EnemyPool.ReleaseNow(u);

  Markers({Marker{{5, 0, 5, 1}, 0, 5, 1, 0, 0}});
  RandScript::Set({0, 0, 0, 0, 6, 5});  // the set-up's two draws, then the spot's
  u = Beast();
  ASSERT_NE(u, nullptr);
  RandScript::Set({6, 5});
  EXPECT_EQ(Em2fNextSpot(u), 2);
  EXPECT_FLOAT_EQ(u->spot.x, 49290.0f) << "spot 2 of the four";
  EXPECT_FLOAT_EQ(u->spot.z, 18650.0f);
  EXPECT_EQ(u->spotIndex, -1);
}

// The spot ahead: the point of the smallest turn whose way from the kind-2 point before it runs within
// pi/4 of the heading; the kinds of both are taken. With none such, a built-in spot.
TEST_F(Em2fTest, TheSpotAheadIsOnTheWayTheBeastHeads) {
  Markers({Spot(0, -20000, 1), Spot(500, 20000, 2), Spot(20000, 20000, 0)});
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  u->rotation.y = 0.0f;
  Em2fSpotAhead(u);
  EXPECT_EQ(u->spotIndex, 1) << "point 2 lies nearer the heading but its way from point 1 runs across";
  EXPECT_EQ(u->prevSpotKind, 1);
  EXPECT_EQ(u->spotKind, 2);
  u->rotation.y = -kMathPi / 2.0f;  // no way runs within pi/4 of it
  RandScript::Set({3, 1});
  Em2fSpotAhead(u);
  EXPECT_FLOAT_EQ(u->spot.x, 95900.0f);
  EXPECT_EQ(u->spotKind, 1);
}

// Key bits 0, 7 and 3 of the swim's key give event bits 0x4, 0x8 and 0x10 of the placement flag word,
// each frame anew; the word's other bits are kept.
TEST_F(Em2fTest, TheKeyBitsBecomeTheBoatsEventBits) {
  Pack(em_test::Em2fPack(10, {{28, {{1, 0x01}, {2, 0x80}, {3, 0x08}, {4, 0x89}}}}));
  Em2f* u = Swimmer();
  ASSERT_NE(u, nullptr);
  u->placeFlags |= 0x80000001u;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 8; ++i) {
    Frame();
    ASSERT_EQ(u->routine[1], EM2F_SWIM);
    const uint32_t events = u->placeFlags & EM2F_EVENT_BITS;
    if (seen.empty() || seen.back() != events) seen.push_back(events);
  }
  const auto first = std::find(seen.begin(), seen.end(), uint32_t{0x4});
  ASSERT_LE(first + 5, seen.end()) << testing::PrintToString(seen);
  EXPECT_EQ(std::vector<uint32_t>(first, first + 5), (std::vector<uint32_t>{0x4, 0x8, 0x10, 0x1C, 0}));
  EXPECT_EQ(u->placeFlags & ~EM2F_EVENT_BITS, 0x80000001u);
}

// Six spikes on joints 29 to 34, their motion started a sixth of its length apart, only while key bit 5
// and status bit 7 are both set; when either goes they are detached and forgotten, and come anew.
TEST_F(Em2fTest, TheSpikesNeedKeyBitFiveAndStatusBitSeven) {
  Pack(em_test::Em2fPack(10, {{28, Every(EM2F_KEY_SPIKES)}}, {{48, 60}}));
  struct Props : enemy_test::RecordingServices {
    void ObjPlayMotion(ModelObject*, const MotionData*, uint32_t, int start) override { starts.push_back(start); }
    void ObjDetach(ModelObject* prop) override { detached.push_back(prop); }
    std::vector<int> starts;
    std::vector<ModelObject*> detached;
  } form;
  form.propMaker = [] { return static_cast<ModelObject*>(enemy_test::Plain(0x60)); };
  EmPortsBindAll(&form);
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  const auto spikes = [&](bool key, bool allowed) {
    EmTypePlay(u, 9, key ? 28u : uint32_t{EM_NO_KEYS}, 0, MOT_PLAY_LOOP);
    EmTypeStep(u);
    u->typeFlags = allowed ? uint32_t{EM2F_SPIKES_ALLOWED} : 0u;
    Em2fSpikes(u);
    int n = 0;
    for (const auto& s : u->spikes) n += s.Get() != nullptr;
    return n;
  };
  EXPECT_EQ(spikes(true, false), 0);
  EXPECT_EQ(spikes(false, true), 0);
  EXPECT_EQ(spikes(true, true), 6);
  EXPECT_EQ(form.starts, (std::vector<int>{0, 10, 20, 30, 40, 50}));
  EXPECT_EQ(spikes(true, true), 6);
  EXPECT_EQ(form.props.size(), 6u) << "kept while both hold";
  EXPECT_EQ(spikes(true, false), 0);
  EXPECT_EQ(form.detached.size(), 6u);
  EXPECT_EQ(spikes(false, true), 0);
  EXPECT_EQ(form.detached.size(), 6u) << "forgotten: not detached again";
  EXPECT_EQ(spikes(true, true), 6);
  EXPECT_EQ(form.props.size(), 12u) << "new ones";
  EmPortsBindAll(&services);
}

// The hidden start stays undrawn in its lurk until status flag 42, then shows and swims; it is drawn at
// twice its size.
TEST_F(Em2fTest, TheLurkWaitsForFlagFortyTwo) {
  Em2f* u = Beast(EM2F_START_HIDDEN);
  ASSERT_NE(u, nullptr);
  EXPECT_FLOAT_EQ(u->scale.x, 2.0f);
  Frames(90);
  EXPECT_EQ(u->routine[1], EM2F_LURK);
  EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
  StatFlagSet(EM2F_STAT_FIGHT);
  Frame();
  EXPECT_TRUE(u->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(u->routine[1], EM2F_SWIM);
}

// The trap waits for the player at its point with status flag 8: without the flag he stands there
// unharmed. With it: five frames of shaking, the swallow (drawn, the pad locked), key bit 2 hides him,
// key bit 0 starts the game over (2, 0) with his hit points 0, and the beast ends hidden at 0.
TEST_F(Em2fTest, TheTrapNeedsFlagEightThenSwallowsThePlayer) {
  Pack(em_test::Em2fPack(10, {{43, {{3, EM2F_KEY_BITE}, {6, EM2F_KEY_STRIKE}}}}));
  ScriptedPlayer* player = PlayerAt({-46800, -734, 22157, 1});
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag ? "flag 8" : "no flag");
    flag ? StatFlagSet(EM2F_STAT_TRAP) : StatFlagClear(EM2F_STAT_TRAP);
    g_SystemWork->game.playerHp = 1000;
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
    player->flags |= EM_OBJ_DRAWN;
    Em2f* u = Beast(EM2F_START_TRAP);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[1], EM2F_TRAP);
    EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
    EXPECT_EQ(u->body.flags & HIT_BODY_ON, 0);
    std::vector<int> steps = Until(u, EM2F_TRAP, 60);
    if (!flag) {
      EXPECT_EQ(steps, (std::vector<int>{1}));
      EXPECT_EQ(g_SystemWork->game.playerHp, 1000);
      EXPECT_FALSE(g_SystemWork->game.status1 & STATUS1_GAME_OVER);
    } else {
      EXPECT_EQ(steps, (std::vector<int>{1, 3, 4}));
      EXPECT_EQ(g_SystemWork->game.playerHp, 0);
      EXPECT_TRUE(g_SystemWork->game.status1 & STATUS1_GAME_OVER);
      EXPECT_EQ(g_GameOverArgs.delay, 2u);
      EXPECT_EQ(g_GameOverArgs.kind, 0u);
      EXPECT_FALSE(player->flags & EM_OBJ_DRAWN) << "swallowed";
      EXPECT_EQ(u->hp, 0);
      EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// The charge: the roar, the dive out of sight, the rise 100,000 from the player; once he is within
// 30,000 it bites, or recoils (effect 22) when a hit landed after it rose. It draws the roars of the next
// round (1 to 3).
TEST_F(Em2fTest, TheChargeBitesOrRecoilsAfterAHit) {
  for (bool hit : {false, true}) {
    SCOPED_TRACE(hit ? "hit" : "not hit");
    ScriptedPlayer* player = PlayerAt({0, 0, 50000, 1});
    Em2f* u = Swimmer();
    ASSERT_NE(u, nullptr);
    RandScript::Set({2});
    EmSetMoveState(u, EM2F_CHARGE);
    Frame();
    EXPECT_EQ(u->attacksLeft, 3);
    EXPECT_TRUE(u->typeFlags & EM2F_MUSIC_STOPPED);
    for (int i = 0; i < 400 && u->routine[2] < 7; ++i) Frame();
    ASSERT_EQ(u->routine[2], 7);
    EXPECT_TRUE(u->flags & EM_OBJ_DRAWN);
    EXPECT_NEAR(std::sqrt(EmFlatDist2(u->position, player->position)), 100000.0f, 10500.0f);
    if (hit) Hit(u, 2);
    Frames(3);
    EXPECT_EQ(u->routine[2], 7) << "the player is far";
    player->position = Vec4{u->position.x, 0, u->position.z + 20000, 1};
    EffectLog::Calls().clear();
    Frames(2);
    EXPECT_EQ(u->routine[2], hit ? 11 : 9);
    bool recoil = false, bite = false;
    for (const EmEffectCall& c : EffectLog::Calls()) recoil |= c.number == 22, bite |= c.number == 15;
    EXPECT_EQ(recoil, hit);
    EXPECT_EQ(bite, !hit);
    for (int i = 0; i < 40 && u->routine[1] == EM2F_CHARGE; ++i) Frame();
    EXPECT_EQ(u->routine[1], EM2F_SWIM);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(player);
  }
}

// A roar counts the round down only while status flag 42 is set; at an attack spot the swim roars
// while roars are left, else charges.
TEST_F(Em2fTest, RoarsCountDownInTheFightAndTheLastSpotCharges) {
  Markers({Spot(0, 0, EM2F_SPOT_ATTACK), Spot(0, 5000, EM2F_SPOT_ATTACK)});
  Em2f* u = Swimmer();
  ASSERT_NE(u, nullptr);
  for (bool fight : {false, true}) {
    fight ? StatFlagSet(EM2F_STAT_FIGHT) : StatFlagClear(EM2F_STAT_FIGHT);
    u->attacksLeft = 2;
    EmSetMoveState(u, EM2F_ROAR);
    Frame();
    EXPECT_EQ(u->attacksLeft, fight ? 1 : 2);
  }
  const struct {
    int left;
    uint8_t next;
  } cases[] = {{1, EM2F_ROAR}, {0, EM2F_CHARGE}};
  for (const auto& c : cases) {
    u->attacksLeft = c.left;
    u->position = Vec4{0, 0, 0, 1};
    u->spotKind = EM2F_SPOT_ATTACK;
    u->spot = Vec4{0, 0, 0, 1};
    EmSetMoveState(u, EM2F_SWIM);
    Frame();
    EXPECT_EQ(u->routine[1], c.next) << c.left << " left";
  }
}

// Status flag 41 turns the swim into ram B (the toggle clear); it waits astern, closes abeam and bites at
// key bit 0, catching the player (routine bytes 0, 15, 9, 0). With his hit points left it swims on;
// with none it first recoils (effect 12).
TEST_F(Em2fTest, RamBWithADeadPlayerRecoilsBeforeSwimmingOn) {
  Pack(em_test::Em2fPack(10, {{39, {{5, EM2F_KEY_STRIKE}}}}));
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "dead" : "alive");
    ScriptedPlayer* player = PlayerAt({0, 0, 0, 1});
    EnemyBase* boat = enemy_test::Plain(EM2F_BOAT_ID, {3000, 0, 0, 1});
    Em2f* u = Swimmer({0, 0, 60000, 1});
    ASSERT_TRUE(u && boat);
    u->ramToggle = 0;
    StatFlagSet(EM2F_STAT_RAMS);
    Frame();
    ASSERT_EQ(u->routine[1], EM2F_RAM_B);
    g_SystemWork->game.playerHp = dead ? 0 : 1000;
    EffectLog::Calls().clear();
    const std::vector<int> steps = Until(u, EM2F_RAM_B, 600);
    EXPECT_EQ(steps, dead ? (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}) : (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(u->routine[1], EM2F_SWIM);
    EXPECT_EQ(player->routine[1], EM2F_PLAYER_RIDE);
    EXPECT_EQ(player->routine[2], EM2F_PLAYER_CAUGHT);
    EXPECT_FALSE(player->flags & EM_OBJ_DRAWN);
    bool recoil = false;
    for (const EmEffectCall& c : EffectLog::Calls()) recoil |= c.number == 12;
    EXPECT_EQ(recoil, dead);
    StatFlagClear(EM2F_STAT_RAMS);
    for (EnemyBase* e : {static_cast<EnemyBase*>(u), boat, static_cast<EnemyBase*>(player)}) g_EnemyPool.ReleaseNow(e);
  }
}

// The boat's hull test through the types' port: a sphere at a capsule touches it, with the contact; one
// far off does not; nor does a beast at 0 hit points or a unit of the id that is no beast.
// Near the surface the beast ripples the water at five joints, each by 0.3 to 0.6; deeper it does not.
TEST_F(Em2fTest, NearTheSurfaceTheBeastRipplesTheWaterAtFiveJoints) {
  struct Ripples : enemy_test::RecordingServices {
    void EffWaterRipple(const Vec4*, float strength) override { strengths.push_back(strength); }
    std::vector<float> strengths;
  } ripples;
  EmPortsBindAll(&ripples);
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  ripples.strengths.clear();
  Em2fWaterEffects(u);
  EXPECT_EQ(ripples.strengths.size(), 5u);
  for (float s : ripples.strengths) {
    EXPECT_GE(s, 0.3f);
    EXPECT_LT(s, 0.6f);
  }
  ripples.strengths.clear();
  u->position.y = u->waterY - 3000.0f;
  Em2fWaterEffects(u);
  EXPECT_TRUE(ripples.strengths.empty());
  EmPortsBindAll(&services);
}

TEST_F(Em2fTest, TheBoatsTestMeetsTheCapsules) {
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  Frame();
  const ModelPart* head = ModelGetJoint(u, 8);
  ASSERT_NE(head, nullptr);
  Vec4 contact{};
  const Vec4 near{head->jointWorld.x + 1500, head->jointWorld.y, head->jointWorld.z, 1};
  const Vec4 far{head->jointWorld.x + 9000, head->jointWorld.y, head->jointWorld.z, 1};
  EXPECT_EQ(EmTypePortGet().Em2fBodyTest(u, &near, 800.0f, &contact), 1);
  EXPECT_LT(EmDist2(contact, near), (800.0f + 1200.0f) * (800.0f + 1200.0f));
  EXPECT_EQ(EmTypePortGet().Em2fBodyTest(u, &far, 800.0f, &contact), 0);
  EnemyBase* other = enemy_test::Plain(0x2F, u->position);
  enemy_test::Capsule(other, 0, 5000, 5000);
  EXPECT_EQ(EmTypePortGet().Em2fBodyTest(other, &near, 800.0f, &contact), 0);
  u->hp = 0;
  EXPECT_EQ(EmTypePortGet().Em2fBodyTest(u, &near, 800.0f, &contact), 0);
}

// A failed id allocation leaves the beast group 0: every kill of its effects carries the beast as tag, so
// that it ends none of the room's others.
TEST_F(Em2fTest, TheGroupKillsCarryTheBeastAsTag) {
  struct Kills : enemy_test::RecordingServices {
    uint32_t EffIdAlloc() override { return 0; }
    void EffKill(uint32_t, uint32_t group, const void* tag) override { kills.push_back({group, tag}); }
    uint32_t EffKillParticles(uint32_t, uint32_t group, const void* tag, const ModelObject*) override {
      kills.push_back({group, tag});
      return 0;
    }
    uint32_t EffKillObjects(uint32_t, uint32_t group, const void* tag) override {
      kills.push_back({group, tag});
      return 0;
    }
    std::vector<std::pair<uint32_t, const void*>> kills;
  } form;
  EmPortsBindAll(&form);
  PlayerAt({0, 0, 0, 1});
  enemy_test::Plain(EM2F_BOAT_ID, {3000, 0, 0, 1});
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->fxGroup, 0);
  Em2fEmergeFar(u);
  Em2fPlaceBehindPair(u);
  Em2fPlaceAstern(u);
  ASSERT_EQ(form.kills.size(), 9u);
  for (const auto& [group, tag] : form.kills) {
    EXPECT_EQ(group, 0u);
    EXPECT_EQ(tag, u);
  }
  EmPortsBindAll(&services);
}

// A package without the spike prop's slots: one line naming "em\em2f.das" and the motion's slot at the
// set-up, one for the model's when the spikes would grow; no spike is made.
TEST_F(Em2fTest, AbsentSpikeSlotsAreOneLineEach) {
  em_test::PackBuilder p = em_test::TypePack({3, 4, 7, {8, 9}, {28}, {}, {}}, 10, {{28, Every(EM2F_KEY_SPIKES)}});
  Pack(p);
  int made = 0;
  services.propMaker = [&made] {
    ++made;
    return static_cast<ModelObject*>(enemy_test::Plain(0x60));
  };
  testing::internal::CaptureStderr();
  Em2f* u = Beast();
  ASSERT_NE(u, nullptr);
  for (int i = 0; i < 3; ++i) {
    EmTypePlay(u, 9, 28, 0, MOT_PLAY_LOOP);
    EmTypeStep(u);
    u->typeFlags |= EM2F_SPIKES_ALLOWED;
    Em2fSpikes(u);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(made, 0);
  const auto lines = [&](const std::string& what) {
    int n = 0;
    for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(lines("em\\em2f.das"), lines("slot ")) << err;
  EXPECT_EQ(lines("slot 48"), 1) << err;
  EXPECT_EQ(lines("slot 46"), 1) << err;
}

}  // namespace

}  // namespace em_em2f_test
