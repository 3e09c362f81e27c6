// Type 0x3F, the two-armed enemy: its state table (38 states, others refused), the distance and route
// classes, the rest and aggression and the approach styles for fixed inputs, the damage scaled by the
// shot's distance, the flinch gauge's states by shape and side, the immune bit that keeps it alive at 0
// hit points, its start and its death outside room 0x51d, the prompt windows, the state-13 charge a
// taken prompt ends, the kneel count and the mash grab's threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em3f/em3f.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/seam/sce_sound_port.h"

namespace em_em3f_test {

namespace {

using enemy_test::ScriptedPlayer;

class Em3fTest : public em_test::EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    Floor();
    PutType(0x3F, em_test::Em3fPack(20, {{46, 130}}).Build());  // the mash grab decides at frame 120
    player = PlayerAt({0, 0, 8000, 1});
    g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 1200;
    g_SystemWork->game.rank = 5;
  }
  Em3f* Unit(int16_t hp = 3000) { return Spawn<Em3f>(0x3F, {0, 0, 0, 1}, 0, 0, hp); }
  static void Hit(Em3f* u, uint8_t kind, HitShape* shape, const Vec4& from) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, shape);
  }
  ScriptedPlayer* player = nullptr;
};

TEST_F(Em3fTest, TheStateTableAndItsRefusals) {
  struct Case {
    int state;
    bool entered;
    uint8_t main, sub;
  };
  for (const Case c : {Case{0, true, 1, 0}, Case{27, true, 1, 27}, Case{28, true, 2, 0}, Case{36, true, 2, 8},
                       Case{37, true, 3, 0}, Case{38, false, 0, 0}, Case{-1, false, 0, 0}, Case{200, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "state " << c.state);
    uint8_t main = 0, sub = 0;
    EXPECT_EQ(Em3fStateRoutine(c.state, &main, &sub), c.entered);
    if (!c.entered) continue;
    EXPECT_EQ(main, c.main);
    EXPECT_EQ(sub, c.sub);
  }
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->state == EM3F_IDLE || u->previous == EM3F_IDLE) << "outside room 0x51d it starts in state 1";
  Em3fSetState(u, EM3F_IDLE, EM3F_SET_FORCE);
  EXPECT_EQ(Em3fSetState(u, 38, EM3F_SET_FORCE), 0);
  EXPECT_EQ(Em3fSetState(u, -5, EM3F_SET_FORCE), 0);
  EXPECT_EQ(u->state, EM3F_IDLE);
  u->repeats = 1;
  EXPECT_EQ(Em3fSetState(u, EM3F_IDLE, 0), 0) << "the current state again only clears the repeat counter";
  EXPECT_EQ(u->repeats, 0);
  EXPECT_EQ(Em3fSetState(u, EM3F_RUSH, EM3F_SET_REPEAT), 1);
  EXPECT_EQ(u->repeats, 1);
  EXPECT_EQ(u->previous, EM3F_IDLE);
  u->bits |= EM3F_VULNERABLE;
  Em3fSetState(u, EM3F_GRAB, EM3F_SET_KEEP);
  EXPECT_TRUE(u->bits & EM3F_VULNERABLE) << "flag 2 keeps the vulnerable window";
  Em3fSetState(u, EM3F_IDLE, 0);
  EXPECT_FALSE(u->bits & EM3F_VULNERABLE);
  EXPECT_EQ(u->before, EM3F_RUSH);
}

// The two swinging joint chains (joints 48 to 53, and 38 to 47) are set up with the unit: their parts
// leave the motion's blend to the chain solver.
TEST_F(Em3fTest, TheTwoSwingingChainsAreSetUpWithTheUnit) {
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->chains[0].count, 6u);
  EXPECT_EQ(u->chains[1].count, 10u);
  for (int joint : {38, 47, 48, 53}) {
    SCOPED_TRACE(joint);
    const ModelPart* part = ModelGetJoint(u, joint);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->partFlags & PART_NO_BLEND_B);
  }
}

TEST_F(Em3fTest, TheDistanceAndRouteClasses) {
  const float distances[] = {899, 900, 2499, 2500, 3999, 4000, 6499, 6500, 10999, 11000};
  const int16_t distanceClasses[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
  for (size_t i = 0; i < std::size(distances); ++i) EXPECT_EQ(Em3fDistanceClass(distances[i]), distanceClasses[i]);
  const float routes[] = {3599, 3600, 8749, 8750, 13999, 14000, 19499, 19500, 32999, 33000};
  const int16_t routeClasses[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
  for (size_t i = 0; i < std::size(routes); ++i) EXPECT_EQ(Em3fRouteClass(routes[i]), routeClasses[i]);
}

TEST_F(Em3fTest, RestAggressionAndApproachForFixedInputs) {
  EXPECT_EQ(Em3fRestReset(0), 60.0f);
  EXPECT_EQ(Em3fRestReset(10), 30.0f);
  EXPECT_EQ(Em3fRestReset(14), 30.0f) << "rank held to 10";
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  struct Step {
    int16_t distanceClass, routeClass;
    float hpRatio;
    bool aimed;
    float rest;  // taken off
  };
  for (const Step s : {Step{0, 0, 1.0f, false, 1.0f}, Step{2, 0, 1.0f, false, 1.5f}, Step{3, 0, 0.5f, false, 2.5f},
                       Step{4, 0, 1.0f, true, 3.5f}, Step{1, 5, 1.0f, false, 3.0f}}) {
    u->distanceClass = s.distanceClass, u->routeClass = s.routeClass, u->hpRatio = s.hpRatio;
    u->rest = 50.0f;
    Em3fRestStep(u, s.aimed);
    EXPECT_FLOAT_EQ(50.0f - u->rest, s.rest) << "class " << s.distanceClass << " route " << s.routeClass;
  }
  u->rest = 0.5f;
  Em3fRestStep(u, false);
  EXPECT_EQ(u->rest, 0.0f) << "held at 0";
  struct Grow {
    uint8_t rank;
    int16_t distanceClass;
    float hpRatio;
    bool aimed;
    float gained;
  };
  for (const Grow g : {Grow{0, 0, 1.0f, false, 1.5f}, Grow{5, 1, 1.0f, false, 3.0f}, Grow{8, 3, 0.5f, true, 1.3f * 4.5f},
                       Grow{10, 4, 1.0f, false, 0.8f}}) {
    g_SystemWork->game.rank = g.rank;
    u->distanceClass = g.distanceClass, u->hpRatio = g.hpRatio, u->rest = 0.0f, u->aggression = 0.0f;
    Em3fAggressionStep(u, g.aimed);
    EXPECT_FLOAT_EQ(u->aggression, g.gained) << "rank " << int{g.rank};
  }
  u->rest = 1.0f, u->aggression = 0.0f;
  Em3fAggressionStep(u, false);
  EXPECT_EQ(u->aggression, 0.0f) << "no growth while resting";
  // The approach rows by hit-point ratio.
  EXPECT_EQ(Em3fApproachStyle(0.1f, 1), 1);
  EXPECT_EQ(Em3fApproachStyle(0.1f, 0), 0);
  EXPECT_EQ(Em3fApproachStyle(0.3f, 0), 2);
  EXPECT_EQ(Em3fApproachStyle(0.6f, 4), 2);
  EXPECT_EQ(Em3fApproachStyle(0.8f, 2), 1);
  EXPECT_EQ(Em3fApproachStyle(1.0f, 15), 2);
}

TEST_F(Em3fTest, DamageByDistanceAndTheFlinchGaugesStates) {
  struct Case {
    int damage;
    float distance;
    bool weak;
    int taken;
  };
  for (const Case c : {Case{100, 1000, false, 50}, Case{100, 2100, false, 50}, Case{100, 2600, false, 40},
                       Case{100, 5000, false, 25}, Case{100, 50000, false, 25}, Case{100, 9000, true, 100}}) {
    EXPECT_EQ(Em3fScaledDamage(c.damage, c.distance, c.weak), c.taken) << c.distance;
  }
  struct Flinch {
    int shape;
    bool front;
    int state;
  };
  for (const Flinch f : {Flinch{5, true, EM3F_FLINCH_B}, Flinch{12, true, EM3F_FLINCH_B}, Flinch{6, true, EM3F_FLINCH_A},
                         Flinch{9, true, EM3F_FLINCH_A}, Flinch{1, true, EM3F_FLINCH_D}, Flinch{15, false, EM3F_FLINCH_D},
                         Flinch{1, false, EM3F_FLINCH_C}})
    EXPECT_EQ(Em3fFlinchState(f.shape, f.front), f.state) << f.shape << (f.front ? " front" : " behind");
  // Near hits on the body from the front fill the gauge to 125: a flinch from the front.
  Em3f* u = Unit(30000);
  ASSERT_NE(u, nullptr);
  u->rest = 100.0f;
  for (int i = 0; i < 60 && u->routine[0] != EM_ROUTINE_DAMAGE; ++i) {
    Hit(u, 2, &u->hitShape, Vec4{0, 1000, 1000, 1});
    Frame(player);
  }
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  EXPECT_TRUE(u->state == EM3F_FLINCH_D || u->state == EM3F_SHUDDER_A) << u->state;
}

TEST_F(Em3fTest, TheImmuneBitKeepsItAliveAtZeroAndItDiesOutsideTheRoom) {
  struct Delays : enemy_test::RecordingServices {
    void SsSetOpenDelay(int) override { ++delays; }
    int delays = 0;
  } form;
  EmPortsBindAll(&form);
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  Em3fSetState(u, EM3F_THROW, EM3F_SET_FORCE);
  Frame(player);
  u->hp = 0;
  for (int i = 0; i < 5; ++i) Frame(player);
  EXPECT_EQ(u->state, EM3F_THROW) << "the grab holds the immune bit";
  Em3fSetState(u, EM3F_IDLE, EM3F_SET_FORCE);
  Frame(player);
  Frame(player);
  EXPECT_EQ(u->state, EM3F_DIE);
  EXPECT_TRUE(*Em3fDying(u));
  EXPECT_TRUE(*Em3fDieGo(u)) << "no room answers outside 0x51d: it goes on by itself";
  for (int i = 0; i < 60 && !*Em3fDeathDone(u); ++i) Frame(player);
  EXPECT_TRUE(*Em3fDeathDone(u));
  const int delays = form.delays;
  Frames(10, player);
  EXPECT_EQ(form.delays, delays) << "the menus' open delay stops after death-done";
  EXPECT_TRUE(UnitIsLive(u)) << "it does not release itself";
  EmPortsBindAll(&services);
}

TEST_F(Em3fTest, PromptWindowsByHitPointsAndRank) {
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  struct Case {
    float hpRatio;
    uint8_t rank;
    float start, end, opened;
  };
  for (const Case c : {Case{1.0f, 0, 19, 44, 19}, Case{0.5f, 4, 19, 44, 23.5f}, Case{0.0f, 10, 19, 44, 29},
                       Case{0.0f, 10, 4, 25, 13}}) {
    g_SystemWork->game.rank = c.rank;
    u->hpRatio = c.hpRatio;
    Em3fPromptSetup(u, 3, c.start, c.end, true);
    EXPECT_FLOAT_EQ(u->windowStart, c.opened) << c.hpRatio << " rank " << int{c.rank};
    EXPECT_FLOAT_EQ(u->windowEnd, c.end);
  }
  g_SystemWork->game.rank = 10;
  u->hpRatio = 0.0f;
  EXPECT_FLOAT_EQ(Em3fWindowEnd(u, 25), 15.0f);
  EXPECT_FLOAT_EQ(Em3fWindowEnd(u, 15), 12.0f) << "at least 12";
  // The tables by rank.
  const int kneel[] = {5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 1};
  for (int r = 0; r <= 10; ++r) {
    EXPECT_EQ(Em3fKneelCount(r), kneel[r]);
    EXPECT_EQ(Em3fMashThreshold(r), std::min(r * 5 + 40, 90));
  }
}

// The arm beam's charge: a taken prompt sets its countdown to 0, so the next frame fires.
TEST_F(Em3fTest, ATakenPromptEndsTheArmBeamsCharge) {
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  Em3fSetState(u, EM3F_ARM_BEAM, EM3F_SET_FORCE);
  for (int i = 0; i < 80 && u->routine[2] != 2; ++i) Frame(player);
  ASSERT_EQ(u->routine[2], 2) << "charging";
  Frame(player);
  EXPECT_EQ(u->routine[2], 2);
  Em3fPromptDodgeA(u, 0);
  EXPECT_EQ(u->promptTaken, 1);
  EXPECT_EQ(player->ownRoutine, &Em3fPlayerDodgeA);
  Frame(player);
  EXPECT_EQ(u->routine[2], 3) << "firing at once";
  EXPECT_EQ(u->beamArm, 1);
}

// The mash grab at frame 120: a 1-hit-point player is always killed, one who mashed enough escapes.
TEST_F(Em3fTest, TheMashGrabKillsAOneHitPointPlayer) {
  for (const int hp : {1, 1200}) {
    SCOPED_TRACE(testing::Message() << "player hp " << hp);
    Em3f* u = Unit();
    ASSERT_NE(u, nullptr);
    g_SystemWork->game.playerHp = static_cast<int16_t>(hp);
    Em3fSetState(u, EM3F_MASH, EM3F_SET_FORCE);
    for (int i = 0; i < 160 && u->state == EM3F_MASH; ++i) Frame(player);
    EXPECT_EQ(u->state, EM3F_MASH_KILL) << "no mashing in either case";
    EXPECT_GE(g_SystemWork->game.playerHp, 0);
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

namespace {

// The counter's routine makes the knife once and hides his weapons; its end releases the knife and
// shows them again.
TEST_F(Em3fTest, TheCounterMakesTheKnifeOnceAndHidesTheWeapons) {
  struct Knives : enemy_test::RecordingServices {
    ModelObject* ObjCreateHeld(const EmBlock&, const EmBlock&, const char*, ModelObject*, int) override {
      ++made;
      return enemy_test::Plain(0x5D);
    }
    void ObjReleaseOwn(BaseObject* o) override {
      ++released;
      g_EnemyPool.ReleaseNow(static_cast<EnemyBase*>(o));
    }
    void PlShowWeapon(int mode, int) override { shown.push_back(mode); }
    void PlClearExtRoutine() override { cleared = true; }
    bool cleared = false;
    int made = 0, released = 0;
    std::vector<int> shown;
  } form;
  EmPortsBindAll(&form);
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  Em3fPromptCounter(u, 0);
  EXPECT_EQ(u->state, EM3F_COUNTERED);
  EXPECT_EQ(player->ownRoutine, &Em3fPlayerCounter);
  player->script = nullptr;
  const auto step = [&] {  // the scripted player does not run its own routine
    Frame();
    if (player->ownRoutine && !form.cleared) player->ownRoutine(player);
  };
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(form.made, 1) << "made once";
  EXPECT_EQ(form.shown, std::vector<int>{1}) << "the weapons hidden";
  for (int i = 0; i < 200 && !form.cleared; ++i) step();
  EXPECT_TRUE(form.cleared) << "the routine ends";
  EXPECT_EQ(form.released, 1);
  EXPECT_EQ(form.shown, (std::vector<int>{1, 0})) << "shown again at the end";
  EmPortsBindAll(&services);
}

}  // namespace

namespace {

// The volley's movie, once a unit, as the scenario's sound port is asked for it.
class MovieLog : public SceSoundLeast {
 public:
  bool MovieStart(const char* name, uint32_t flags) override {
    started.push_back({name, flags});
    return true;
  }
  std::vector<std::pair<std::string, uint32_t>> started;
};

// The aimed motions lay their pose on the second layer: the first pose while the player is higher than
// the source, else the second, at |aim| / 256 and following the aim; the volley's rays and end do too,
// and its movie starts once a unit.
TEST_F(Em3fTest, TheAimedMotionsLayTheirPoseOnTheSecondLayer) {
  MovieLog movies;
  SceSoundPortBind(&movies);
  const struct {
    int state;
    float height;
    uint32_t pose;
  } rows[] = {{EM3F_BEAM_SWEEP, 3000, 67}, {EM3F_BEAM_SWEEP, -3000, 68}, {EM3F_SLAM, 3000, 24},
              {EM3F_SLAM, -3000, 25},       {EM3F_VOLLEY, 6000, 33},     {EM3F_VOLLEY, -3000, 36}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << r.state << " player at " << r.height);
    player->script = nullptr;
    player->position = Vec4{0, r.height, 4000, 1};
    Em3f* u = Unit();
    ASSERT_NE(u, nullptr);
    Em3fSetState(u, r.state, EM3F_SET_FORCE);
    u->Move();
    EXPECT_EQ(u->blendLayer, &u->second);
    EXPECT_EQ(u->secondData.base, EmPackSlot(u, r.pose).data);
    EXPECT_GT(u->second.layerWeight, 0.0f);
    EXPECT_NEAR(u->second.layerWeight, std::fabs(u->aim) / 256.0f, 1e-5f);
    if (r.state == EM3F_VOLLEY) {
      for (int i = 0; i < 40 && u->routine[2] < 2; ++i) u->Move();
      u->Move();
      EXPECT_EQ(u->secondData.base, EmPackSlot(u, r.height > 0 ? 34 : 37).data) << "the ray's pose";
      Em3fSetState(u, EM3F_IDLE, EM3F_SET_FORCE);
      u->Move();
      Em3fSetState(u, EM3F_VOLLEY, EM3F_SET_FORCE);
      u->Move();
    }
    g_EnemyPool.ReleaseNow(u);
  }
  ASSERT_EQ(movies.started.size(), 2u) << "once a unit, whatever its volleys";
  EXPECT_EQ(movies.started[0].first, "movie/r51d_ev.sfd");
  EXPECT_EQ(movies.started[0].second, MOVIE_PLAIN);
  SceSoundPortBind(nullptr);
}

// A hit in the walks lays the flinch overlay of the struck shape on the second layer from the walk's
// frame: it fades in at 0.5 a frame, out at 0.1, and is gone; the walk goes on.
TEST_F(Em3fTest, TheWalksFlinchOverlayFadesInAndOut) {
  Em3f* u = Unit();
  ASSERT_NE(u, nullptr);
  Em3fSetState(u, EM3F_WALK, EM3F_SET_FORCE);
  u->Move();
  Em3fOverlayStart(u, 61);
  ASSERT_EQ(u->blendLayer, &u->second);
  EXPECT_EQ(u->secondData.base, EmPackSlot(u, 61).data);
  std::vector<float> weights;
  for (int i = 0; i < 14 && u->overlay; ++i) {
    u->Move();
    weights.push_back(u->second.layerWeight);
  }
  ASSERT_GE(weights.size(), 3u);
  EXPECT_FLOAT_EQ(weights[0], 0.5f);
  EXPECT_FLOAT_EQ(weights[1], 1.0f);
  EXPECT_NEAR(weights[2], 0.9f, 1e-5f);
  EXPECT_EQ(u->overlay, 0);
  EXPECT_EQ(u->blendLayer, nullptr);
  EXPECT_EQ(u->state, EM3F_WALK);
}

}  // namespace

}  // namespace em_em3f_test
