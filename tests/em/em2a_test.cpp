// Type 0x2A. The wire: its length and capsules by its hit points, its box, the trip by the player, a
// common enemy or a shot, and the two blasts 2000 from its ends. The spring trap: the player caught
// before the partner, the partner held and freed through the prompt, a shot that snaps an open trap and
// springs a holding one, the close over a freed animal, and the state kept in the placement over two
// visits. Bad placements: a missing body, a variant and a kind past the type's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em21.h"
#include "prog/em/em2a.h"
#include "prog/em/em2a_catch.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/prompt/action_prompt.h"

namespace em_em2a_test {

namespace {

using enemy_test::RandScript;
using em_test::EmTypeTest;

struct Message {
  int number, x, y;
  uint32_t flags;
};

// The recording form with the partner's side: her hand-overs taken as the player's are, the releases
// giving both back their own routines, her voices and the messages opened.
struct TrapForm : enemy_test::RecordingServices {
  void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) override {
    ++partnerHandOvers;
    HandOver(g_PartnerUnit, unit, routine);
  }
  void PlClearExtRoutine() override {
    ++playerReleases;
    Release(g_PlayerUnit);
  }
  void PartnerClearExtRoutine() override {
    ++partnerReleases;
    Release(g_PartnerUnit);
  }
  void PartnerSignal(int argument) override { signals.push_back(argument); }
  void PartnerStopVoice() override {}
  void PartnerPlayVoice(int, int index) override { voices.push_back(index); }
  void MesOpen(int number, int x, int y, uint32_t flags, int, int, int) override {
    messages.push_back(Message{number, x, y, flags});
  }
  void MesCharSize(int, int* width, int* height) override { *width = 18, *height = 24; }
  static void Release(ModelObject* character) {
    if (!character) return;
    auto* c = static_cast<EnemyBase*>(character);
    c->ownRoutine = nullptr;
    c->routine[0] = EM_ROUTINE_NORMAL, c->routine[1] = c->routine[2] = c->routine[3] = 0;
    c->dataBlock = c->ownDataBlock;
    EmHitClear(&c->hitRecord);
  }
  int partnerHandOvers = 0, playerReleases = 0, partnerReleases = 0;
  std::vector<int> signals, voices;
  std::vector<Message> messages;
};

class Em2aTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x2A, em_test::Em2aPack().Build());
    RandScript::Set({});
    EmPortsBindAll(&form);
    StatFlagClear(EM2A_STAT_PARTNER_CAUGHT);
  }
  void TearDown() override {
    StatFlagClear(EM2A_STAT_PARTNER_CAUGHT);
    ActionPromptReset(g_ActionPrompts);
    EmTypeTest::TearDown();
  }
  Em2a* Trap(uint8_t variant, int16_t hp, uint8_t kind = 0, const Vec4& at = {0, 0, 0, 1}) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(0x2A); })) return nullptr;
    auto* u = dynamic_cast<Em2a*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant, u->startKind = kind, u->hp = u->hpMax = hp, u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
    return u;
  }
  EnemyBase* Player(const Vec4& at) {
    EnemyBase* p = NewPlayer();
    p->position = p->prevPosition = at;
    p->CalcMatrix();
    return p;
  }
  EnemyBase* Partner(const Vec4& at) {
    EnemyBase* p = enemy_test::Plain(1, at);
    g_PartnerUnit = p;
    return p;
  }
  // A frame of the pool, then the routines the trap handed the player and the partner (their own
  // classes run them in the game).
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Frame();
      for (ModelObject* c : {g_PlayerUnit, g_PartnerUnit}) {
        auto* e = static_cast<EnemyBase*>(c);
        if (e && e->routine[0] == EM_ROUTINE_SHARED && e->ownRoutine) e->ownRoutine(e);
      }
    }
  }
  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  TrapForm form;
};

float LocalZ(Em2a* u, int joint) { return ModelGetJoint(u, joint)->position.z; }

TEST_F(Em2aTest, TheWireLengthAndItsCapsulesFollowItsHitPoints) {
  struct Case {
    uint8_t variant;
    int16_t hp;
    float middle;
    int16_t hpAfter;
  };
  const Case cases[] = {{1, 2000, 2000, 2000}, {1, 1000, 1000, 1000}, {2, 1000, 1000, 1000},
                        {1, 0, 0, 0},          {1, -50, 0, -50},      {2, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << int(c.variant) << " hp " << c.hp);
    Em2a* u = Trap(c.variant, c.hp);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[1], EM2A_WIRE_ARMED);
    EXPECT_EQ(u->hp, c.hpAfter);
    EXPECT_FLOAT_EQ(LocalZ(u, 1), c.middle);
    EXPECT_FLOAT_EQ(LocalZ(u, 2), 2.0f * c.middle);
    const float a = 0.4f * c.middle;
    EXPECT_FLOAT_EQ(u->shapes[3].offset[2], 2.0f * a) << "the middle capsule";
    EXPECT_FLOAT_EQ(u->shapes[5].offset[2], 4.0f * a);
    EXPECT_FLOAT_EQ(u->shapes[5].length, a);
    EXPECT_EQ(u->motion.stateFlags & 0x2200000u, 0u) << "no creation flags";
    EXPECT_EQ(u->plainLink, 0);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The box: from the trap along its z to the far post + 100, 400 to either side, 2000 below to 250
// above; the player in it trips the wire, as does a common enemy with hit points.
TEST_F(Em2aTest, ThePlayerOrALivingCommonEnemyInTheWireTripsIt) {
  Em2a* u = Trap(1, 2000, 0, {0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  for (const auto& [point, in] : std::vector<std::pair<Vec4, bool>>{{{0, 0, 4099, 1}, true},
                                                                     {{0, 0, 4101, 1}, false},
                                                                     {{0, 0, -1, 1}, false},
                                                                     {{400, -2000, 100, 1}, true},
                                                                     {{401, 0, 100, 1}, false},
                                                                     {{0, 251, 100, 1}, false},
                                                                     {{0, -2001, 100, 1}, false}})
    EXPECT_EQ(Em2aInWire(u, point), in) << point.x << " " << point.y << " " << point.z;
  EnemyBase* dead = enemy_test::Plain(0x10, {0, 0, 2000, 1}, 0);
  EnemyBase* other = enemy_test::Plain(0x2B, {0, 0, 2500, 1});
  Player({600, 0, 2000, 1});
  ASSERT_TRUE(dead && other);
  Step();
  EXPECT_EQ(u->routine[1], EM2A_WIRE_ARMED) << "a dead common enemy, another type and the player beside it";
  EnemyBase* enemy = enemy_test::Plain(0x10, {0, 0, 3000, 1});
  ASSERT_NE(enemy, nullptr);
  Step();
  EXPECT_EQ(u->routine[1], EM2A_FUSE);
  EXPECT_EQ(u->hp, 0);
  EXPECT_TRUE(EmSetIsKilled(1, -1));
  Em2a* second = Trap(2, 2000, 0, {10000, 0, 0, 1});
  ASSERT_NE(second, nullptr);
  g_PlayerUnit->position = Vec4{10000, 0, 1000, 1};
  Step();
  EXPECT_EQ(second->routine[1], EM2A_FUSE);
}

// A shot trips it (kind 14 does not); three frames on, two blasts of kind 19 that the results do not
// count, 2000 from each end toward the middle joint: past the middle on a wire shorter than 4000.
TEST_F(Em2aTest, AShotSetsOffTwoBlasts2000FromTheEnds) {
  for (const auto& [hp, first, second] : std::vector<std::tuple<int16_t, float, float>>{{2000, 2000, 2000},
                                                                                        {1000, 2000, 0}}) {
    SCOPED_TRACE(testing::Message() << "hp " << hp);
    form.shots.clear();
    Em2a* u = Trap(1, hp);
    ASSERT_NE(u, nullptr);
    Hit(u, 14);
    Step();
    EXPECT_EQ(u->routine[1], EM2A_WIRE_ARMED);
    Hit(u, 2);
    Step(2);
    EXPECT_EQ(u->routine[1], EM2A_FUSE);
    EXPECT_TRUE(form.shots.empty());
    Step();
    ASSERT_EQ(form.shots.size(), 2u);
    for (const enemy_test::ShotRecord& s : form.shots) {
      EXPECT_EQ(s.owner, nullptr);
      EXPECT_EQ(s.kind, 19);
      EXPECT_EQ(s.flags, WEP_SHOT_NOT_COUNTED);
      EXPECT_FLOAT_EQ(s.radius, EM2A_BLAST_REACH);
      EXPECT_FLOAT_EQ(s.from.x, s.to.x);
      EXPECT_FLOAT_EQ(s.from.z, s.to.z);
    }
    EXPECT_NEAR(form.shots[0].from.z, first, 0.01f);
    EXPECT_NEAR(form.shots[1].from.z, second, 0.01f);
    EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
    Hit(u, 2);
    Step(5);
    EXPECT_EQ(form.shots.size(), 2u) << "it blasts once";
    g_EnemyPool.ReleaseNow(u);
  }
  // A wire of length 0: the joints coincide and each blast lies at its joint.
  Em2a* flat = Trap(1, 0);
  ASSERT_NE(flat, nullptr);
  Vec4 a, b;
  Em2aBlastPoints(flat, &a, &b);
  for (const Vec4& p : {a, b}) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z) && p.z == 0.0f);
}

TEST_F(Em2aTest, ThePlayerIsCaughtBeforeThePartnerAndTheClosedStateIsWritten) {
  uint8_t* entry = g_SystemWork->game.enemySet[1];
  entry[EM_SET_ENTRY_ID] = 0x2A;
  Em2a* u = Trap(0, 100);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->routine[1], EM2A_OPEN);
  EXPECT_EQ(u->motion.stateFlags & 0x2200000u, 0u) << "no creation flags";
  Player({0, 0, 200, 1});
  EnemyBase* partner = Partner({0, 0, -300, 1});
  Step();
  EXPECT_EQ(u->routine[1], EM2A_CATCH_PLAYER);
  EXPECT_EQ(form.handOvers, 1);
  EXPECT_EQ(form.partnerHandOvers, 0);
  EXPECT_EQ(u->startKind, EM2A_KIND_CLOSED);
  EXPECT_EQ(entry[EM_SET_ENTRY_START_KIND], EM2A_KIND_CLOSED);
  Step(40);
  EXPECT_EQ(form.playerReleases, 1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 700);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[2], 2) << "closed for good";
  Step(10);
  EXPECT_NE(partner->routine[0], EM_ROUTINE_SHARED) << "a closed trap catches nobody";
}

// The partner: caught, status flag 66 held (no second trap takes her), 3 hit points a frame to 1, her
// call and message 172 above the window's size, the prompt within 3000, and the player freeing her.
TEST_F(Em2aTest, ThePartnerIsHeldUntilThePlayerFreesHerThroughThePrompt) {
  Em2a* u = Trap(0, 100);
  Em2a* second = Trap(0, 100, 0, {0, 0, 1200, 1});
  ASSERT_TRUE(u && second);
  EnemyBase* player = Player({0, 0, 2500, 1});
  EnemyBase* partner = Partner({0, 0, 400, 1});
  Step();
  EXPECT_EQ(u->routine[1], EM2A_CATCH_PARTNER);
  EXPECT_EQ(form.signals, (std::vector<int>{1}));
  EXPECT_EQ(partner->routine[0], EM_ROUTINE_SHARED);
  Step(40);
  EXPECT_TRUE(StatFlagTest(EM2A_STAT_PARTNER_CAUGHT));
  partner->position = Vec4{0, 0, 1000, 1};
  Step();
  EXPECT_EQ(second->routine[1], EM2A_OPEN) << "she is caught already";
  partner->position = Vec4{0, 0, 400, 1};
  EXPECT_EQ(partner->routine[1], 3) << "held";
  ActionPromptReset(g_ActionPrompts);
  Step(300);
  EXPECT_EQ(g_SystemWork->game.partnerHp, 1);
  ASSERT_EQ(form.messages.size(), 1u);
  EXPECT_EQ(form.messages[0].number, EM2A_MESSAGE_FREE_HER);
  EXPECT_EQ(form.messages[0].x, 100);
  EXPECT_EQ(form.messages[0].y, 327 - 18 - 24);
  EXPECT_EQ(form.messages[0].flags, 0x2000051u);
  bool offered = false;
  for (int i = 0; i < g_ActionPrompts.count; ++i)
    offered = offered || (g_ActionPrompts.entries[i].callback == Em2aFreePartnerPrompt &&
                          g_ActionPrompts.entries[i].target == partner);
  EXPECT_TRUE(offered);
  Em2aFreePartnerPrompt(partner, 1);
  EXPECT_EQ(u->routine[2], 4);
  EXPECT_EQ(partner->routine[1], 4);
  EXPECT_EQ(player->routine[0], EM_ROUTINE_SHARED);
  Step();
  EXPECT_NEAR(player->rotation.y, MathWrapAngle(u->rotation.y + kMathPi / 2.0f), 1e-4f);
  Step(20);
  EXPECT_EQ(form.partnerReleases, 1);
  EXPECT_EQ(form.playerReleases, 1);
  EXPECT_EQ(player->hitRecord.timer, 30);
  EXPECT_TRUE(player->body.flags & HIT_BODY_BACKGROUND);
}

// A shot snaps an open trap shut (ignored kinds do nothing, and a closed trap takes no more); a shot at
// one that holds an animal springs it open, after which it has 1 hit point and catches.
TEST_F(Em2aTest, AShotSnapsAnOpenTrapAndSpringsAHoldingOne) {
  Em2a* open = Trap(0, 100);
  Em2a* holding = Trap(0, 100, EM2A_KIND_HOLDING, {20000, 0, 0, 1});
  ASSERT_TRUE(open && holding);
  EXPECT_EQ(holding->routine[1], EM2A_HOLD);
  Hit(open, 42);
  Step();
  EXPECT_EQ(open->routine[1], EM2A_OPEN);
  Hit(open, 2);
  Hit(holding, 2);
  Step();
  EXPECT_EQ(open->routine[1], EM2A_SNAP);
  EXPECT_EQ(open->startKind, EM2A_KIND_CLOSED);
  EXPECT_EQ(open->hp, 0);
  EXPECT_EQ(holding->routine[1], EM2A_SPRING_OPEN);
  EXPECT_EQ(holding->startKind, EM2A_KIND_OPEN);
  Step(15);
  EXPECT_EQ(holding->routine[1], EM2A_OPEN);
  EXPECT_EQ(holding->hp, 1);
  Hit(open, 2);
  Step();
  EXPECT_EQ(open->routine[1], EM2A_SNAP);
  EXPECT_EQ(open->routine[2], 2) << "still closed";
  Player({20000, 0, 100, 1});
  Step();
  EXPECT_EQ(holding->routine[1], EM2A_CATCH_PLAYER);
}

// A trapped animal links the trap that holds it; freeing it sets the trap's placement flag bit 0 and the
// trap closes over nothing.
TEST_F(Em2aTest, TheTrapClosesOverTheFreedAnimal) {
  PutType(0x21, em_test::TypePack(em_test::Em21Layout()).Build());
  Player({0, 0, 1500, 1});
  Em2a* trap = Trap(0, 100, EM2A_KIND_HOLDING);
  Em21* animal = Spawn<Em21>(0x21, {0, 0, 0, 1}, 1);
  ASSERT_TRUE(trap && animal);
  Step();
  EXPECT_EQ(animal->trap.Get(), trap);
  Em21StartFreeing(animal, 0);
  Step(3);
  EXPECT_TRUE(trap->placeFlags & EM2A_PLACE_FREED);
  EXPECT_EQ(trap->startKind, EM2A_KIND_CLOSED);
  EXPECT_EQ(trap->hp, 0);
  EXPECT_FALSE(EmFlagTest(trap, 5));
  Step(20);
  EXPECT_EQ(trap->routine[2], 4) << "closed";
}

// Over two visits: a trap snapped shut is made again closed, one sprung open is made again open.
TEST_F(Em2aTest, ClosedOrOpenIsKeptInThePlacementOverTwoVisits) {
  uint8_t* entry = g_SystemWork->game.enemySet[3];
  entry[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  entry[EM_SET_ENTRY_ID] = 0x2A;
  entry[EM_SET_ENTRY_HP] = 100;
  entry[EM_SET_ENTRY_ROOM] = 0x05, entry[EM_SET_ENTRY_ROOM + 1] = 0x01;
  const auto visit = [&] {
    while (BaseObject* o = g_EnemyPool.LiveHead()) g_EnemyPool.ReleaseNow(static_cast<EnemyBase*>(o));
    EmSetEntriesResetCreated();
    EnemyBase* unit = nullptr;
    EXPECT_TRUE(RunInTask([&] { unit = EmSpawnSetEntry(3, 0); }));
    return dynamic_cast<Em2a*>(unit);
  };
  for (const auto& [kind, after, state] :
       std::vector<std::tuple<uint8_t, uint8_t, uint8_t>>{{EM2A_KIND_OPEN, EM2A_KIND_CLOSED, EM2A_SNAP},
                                                          {EM2A_KIND_HOLDING, EM2A_KIND_OPEN, EM2A_OPEN}}) {
    SCOPED_TRACE(testing::Message() << "kind " << int(kind));
    entry[EM_SET_ENTRY_START_KIND] = kind;
    Em2a* u = visit();
    ASSERT_NE(u, nullptr);
    Hit(u, 2);
    Step(20);
    EXPECT_EQ(entry[EM_SET_ENTRY_START_KIND], after);
    for (int v = 0; v < 2; ++v) {
      u = visit();
      ASSERT_NE(u, nullptr);
      EXPECT_EQ(u->routine[1], state);
      EXPECT_EQ(u->hp, state == EM2A_SNAP ? 0 : 100);
      Step();
    }
  }
}

TEST_F(Em2aTest, BadPlacementsAreOneLineEach) {
  PutType(0x2A, em_test::TypePack(em_test::Em2aLayout()).Build());  // no wire models
  testing::internal::CaptureStderr();
  Em2a* wire = Trap(1, 2000);
  const bool wireLives = wire && UnitIsLive(wire);
  Em2a* variant = Trap(7, 100);
  Em2a* kind = Trap(0, 100, 9);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(wire, nullptr);
  EXPECT_FALSE(wireLives) << "released in its first Move";
  ASSERT_TRUE(variant && kind);
  EXPECT_EQ(variant->variant, EM2A_SPRING_TRAP);
  EXPECT_EQ(kind->routine[1], EM2A_OPEN);
  for (const char* line : {"em\\em2a.das: slot 5", "em\\em2a.das: variant 7 of set 1", "em\\em2a.das: placement kind 9"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
}

}  // namespace

}  // namespace em_em2a_test
