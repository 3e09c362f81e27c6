// Type 0x3A at rank 5 unless a case sets one: the gunship's aim time by rank, its hold while the
// player's hit runs, its bursts of at most 30 shots cut short by a hit, its floor bound, the ally that
// blocks its fire, its turn in place without a route and its death; the mine's fuse by rank, the ally
// that keeps it from counting, its dormant reactions to blasts and hits, its sleep on a height
// difference and its wait for the placement flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em3a.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_shape.h"

namespace em_em3a_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;

class Em3aTest : public em_test::EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x3A, em_test::Em3aPack().Build());
    RandScript::Set({});
  }
  void TearDown() override {
    EmiBlockTake(nullptr, 0);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
    EmTypeTest::TearDown();
  }
  // A unit of the variant at the place with the placement kind, route group and flags, its init run.
  Em3a* Unit(uint8_t variant, const Vec4& at, uint8_t kind = 0, uint8_t group = 0, uint32_t placeFlags = 0) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(0x3A); })) return nullptr;
    auto* u = dynamic_cast<Em3a*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant;
    u->startKind = kind;
    u->behaviourKind = group;
    u->placeFlags = placeFlags;
    u->hp = u->hpMax = 1000;
    u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
    return u;
  }
  Em3a* Mine(const Vec4& at, uint8_t kind = EM3A_KIND_IDLE, uint32_t placeFlags = 0) {
    return Unit(EM3A_VARIANT_MINE, at, kind, 0, placeFlags);
  }
  // The player standing at the place (a shape of radius r round him when r > 0, which shots meet).
  ScriptedPlayer* PlayerAt(const Vec4& at, float r = 0.0f) {
    if (!player_) player_ = NewPlayer();
    ScriptedPlayer* p = player_;
    p->position = at;
    p->script = [at](int) {
      ScriptedPlayer::Pose pose;
      pose.position = at;
      return pose;
    };
    if (r > 0.0f) HitShapeInit(p, 0, 1000, 0, r, 0, 0, HIT_SHAPE_ACTIVE);
    return p;
  }
  // A live type-0x39 ally standing drawn at the place (the player unit stays the player's).
  EnemyBase* AllyAt(const Vec4& at) {
    ModelObject* player = g_PlayerUnit;
    ScriptedPlayer* a = NewPlayer();
    g_PlayerUnit = player;
    a->id = 0x39;
    a->hp = 100;
    a->flags |= EM_OBJ_DRAWN;
    a->position = at;
    return a;
  }
  static void Hit(EnemyBase* u, uint8_t kind, float distance2, const HitShape* shape = nullptr) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    u->hitShape.lastDistance[0] = distance2;
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, static_cast<int32_t>(distance2),
             shape ? shape : &u->hitShape);
  }
  // A floor of the main collision system at height y.
  static void FloorAt(float y) {
    HitSysSat.Init(4);
    const float h = 20000.0f;
    const Vec4 c4[4] = {{-h, y, -h, 1}, {h, y, -h, 1}, {h, y, h, 1}, {-h, y, h, 1}};
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, c4, 0, 0, HIT_PROC_PANEL), nullptr);
  }
  // Every unit but the player gone, as between rooms.
  void Clear() {
    for (uint32_t i = 0; BaseObject* unit = g_EnemyPool.UnitAt(i); ++i)
      if (unit != player_ && UnitIsLive(unit)) g_EnemyPool.ReleaseNow(unit);
    services.shots.clear();
  }
  // The frames the gunship's shots fall in, counted from now over n frames.
  std::vector<int> ShotFrames(int n, ScriptedPlayer* p) {
    std::vector<int> at;
    for (int i = 0; i < n; ++i) {
      const size_t before = services.shots.size();
      Frame(p);
      for (size_t s = before; s < services.shots.size(); ++s)
        if (services.shots[s].kind == 12) at.push_back(i);
    }
    return at;
  }
  // The shots of the first burst among the frames (a gap of more than 3 frames ends it).
  static size_t FirstBurst(const std::vector<int>& frames) {
    size_t n = frames.empty() ? 0 : 1;
    while (n < frames.size() && frames[n] - frames[n - 1] <= 3) ++n;
    return n;
  }
  ScriptedPlayer* player_ = nullptr;
};

TEST_F(Em3aTest, AimTimeAndMineFuseByRank) {
  const int aim[11] = {76, 76, 61, 61, 46, 46, 46, 31, 31, 31, 16};
  const int fuse[11] = {121, 121, 91, 91, 76, 76, 76, 61, 61, 61, 46};
  for (int r = 0; r <= 10; ++r) {
    EXPECT_EQ(Em3aAimTime(r), aim[r]) << "rank " << r;
    EXPECT_EQ(Em3aFuse(r), fuse[r]) << "rank " << r;
  }
}

// The mine chases a player within 3000 and blows up the frame its count passes the fuse: 122, 92, 77,
// 62 and 47 frames after it starts to count; a type-0x39 ally within 4000 keeps the count at 0.
TEST_F(Em3aTest, TheMineBlowsUpAfterItsFuseUnlessAnAllyIsNear) {
  struct Case {
    uint8_t rank;
    int frames;
  };
  for (const Case c : {Case{0, 122}, Case{2, 92}, Case{4, 77}, Case{7, 62}, Case{10, 47}}) {
    SCOPED_TRACE(testing::Message() << "rank " << int{c.rank});
    SetRank(c.rank);
    ScriptedPlayer* p = PlayerAt({0, 0, 2000, 1});
    Em3a* m = Mine({0, 0, 0, 1});
    ASSERT_NE(m, nullptr);
    int counted = 0;
    for (int i = 0; i < 400 && m->routine[1] != EM3A_SELF_DESTRUCT; ++i) {
      Frame(p);
      if (m->blast > 0) ++counted;
    }
    EXPECT_EQ(m->routine[1], EM3A_SELF_DESTRUCT);
    EXPECT_EQ(counted, c.frames);
    Frame(p);
    EXPECT_EQ(m->hp, 0);
    EXPECT_FALSE(m->flags & EM_OBJ_DRAWN);
    Clear();
  }
  ScriptedPlayer* p = PlayerAt({0, 0, 2000, 1});
  Em3a* m = Mine({0, 0, 0, 1});
  AllyAt({0, 0, -3500, 1});
  Frames(300, p);
  EXPECT_EQ(m->routine[1], EM3A_CHASE);
  EXPECT_EQ(m->blast, 0);
}

// Dormant, a blast (kinds 19, 41, 45) from beyond 1000 leaves it asleep; a nearer one or any other hit
// sets it off 50 frames on, the hit's frame the first. Awake, a hit on the weak joint does the same.
TEST_F(Em3aTest, TheDormantMineIgnoresFarBlastsAndGoesOffOnOtherHits) {
  struct Case {
    uint8_t kind;
    float distance2;
    bool fused;
  };
  const Case cases[] = {{19, 1.5e6f, false}, {41, 4.0e6f, false}, {45, 1.1e6f, false},
                        {19, 0.9e6f, true},  {2, 1.0e8f, true},   {13, 4.0e6f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " at " << c.distance2);
    ScriptedPlayer* p = PlayerAt({0, 0, 30000, 1});
    Em3a* m = Mine({0, 0, 0, 1}, 0);
    ASSERT_EQ(m->routine[1], EM3A_DORMANT);
    Hit(m, c.kind, c.distance2);
    Frame(p);
    EXPECT_EQ(m->routine[1], c.fused ? EM3A_DORMANT_HIT : EM3A_DORMANT);
    Frames(48, p);
    EXPECT_EQ(m->routine[1], c.fused ? EM3A_DORMANT_HIT : EM3A_DORMANT);
    Frame(p);
    EXPECT_EQ(m->routine[1], c.fused ? EM3A_SELF_DESTRUCT : EM3A_DORMANT);
    Clear();
  }
  ScriptedPlayer* p = PlayerAt({0, 0, 30000, 1});
  Em3a* m = Mine({0, 0, 0, 1});
  ASSERT_EQ(m->routine[1], EM3A_IDLE);
  Hit(m, 2, 1.0e8f, &m->shapes[0]);  // the shape on the weak joint
  Frame(p);
  EXPECT_EQ(m->routine[1], EM3A_WEAK_HIT);
  EXPECT_EQ(m->hp, 0);
}

// A height of more than 1000 between them sends a chasing mine back to sleep; placement kind 7 lies
// dormant until flag bit 0, however near the player comes.
TEST_F(Em3aTest, TheMineSleepsOnAHeightDifferenceAndWaitsForItsFlag) {
  Vec4 at{0, 0, 2000, 1};
  ScriptedPlayer* p = PlayerAt(at);
  p->script = [&at](int) {
    ScriptedPlayer::Pose pose;
    pose.position = at;
    return pose;
  };
  Em3a* m = Mine({0, 0, 0, 1});
  Frames(3, p);
  ASSERT_EQ(m->routine[1], EM3A_CHASE);
  at.y = 1200.0f;
  Frames(3, p);
  EXPECT_EQ(m->routine[1], EM3A_SLEEP_AGAIN);
  Clear();

  at = {0, 0, 1000, 1};
  p = PlayerAt(at);
  p->script = [&at](int) {
    ScriptedPlayer::Pose pose;
    pose.position = at;
    return pose;
  };
  Em3a* waiting = Mine({0, 0, 0, 1}, EM3A_KIND_FLAG_WAIT);
  Frames(120, p);
  EXPECT_EQ(waiting->routine[1], EM3A_DORMANT);
  waiting->placeFlags |= 1;
  Frames(2, p);
  EXPECT_EQ(waiting->routine[1], EM3A_WAKE);
}

// While the player's hit runs the hold is kept at 90: the gunship aims but never fires; after it, the
// hold and then the aim time run out before the first shot. A burst is 30 shots; a hit cuts it short.
TEST_F(Em3aTest, TheGunshipHoldsWhileThePlayerIsHitAndFiresBurstsOfAtMost30) {
  ScriptedPlayer* p = PlayerAt({0, 0, 4000, 1});
  Em3a* g = Unit(0, {0, 1900, 0, 1});
  ASSERT_NE(g, nullptr);
  p->hitRecord.timer = 200;  // nothing counts a scripted player's timer down
  EXPECT_TRUE(ShotFrames(300, p).empty());
  EXPECT_EQ(g->routine[1], EM3A_ATTACK);
  EXPECT_EQ(g->holdFire, EM3A_HOLD_ON_PLAYER_HIT);
  p->hitRecord.timer = 0;
  const std::vector<int> shots = ShotFrames(400, p);
  ASSERT_FALSE(shots.empty());
  EXPECT_GE(shots.front(), EM3A_HOLD_ON_PLAYER_HIT + Em3aAimTime(5) - 1);
  EXPECT_LE(shots.front(), EM3A_HOLD_ON_PLAYER_HIT + Em3aAimTime(5) + 2);
  EXPECT_EQ(FirstBurst(shots), 30u);
  EXPECT_EQ(g->hp, 1000) << "its own shots pass it by";
  Clear();

  // The player within the shots' reach: the first shot hits, and the burst stops 30 frames later.
  p = PlayerAt({0, 0, 4000, 1}, 3000.0f);
  g = Unit(0, {0, 1900, 0, 1});
  const std::vector<int> hit = ShotFrames(400, p);
  ASSERT_FALSE(hit.empty());
  const size_t burst = FirstBurst(hit);
  EXPECT_LE(hit[burst - 1] - hit.front(), 30);
  EXPECT_LE(burst, 11u);
}

// A live 0x39 ally in the line of fire keeps the gunship from starting a burst.
TEST_F(Em3aTest, AnAllyInTheLineBlocksTheBurst) {
  ScriptedPlayer* p = PlayerAt({0, 0, 4000, 1});
  Em3a* g = Unit(0, {0, 1900, 0, 1});
  EnemyBase* ally = AllyAt({500, 0, 8000, 1});
  EXPECT_TRUE(Em3aAllyInLine(g));
  EXPECT_TRUE(ShotFrames(300, p).empty());
  ally->hp = 0;
  EXPECT_FALSE(Em3aAllyInLine(g));
  EXPECT_FALSE(ShotFrames(300, p).empty());
}

// Without kind-19 points of its group it turns in place; it never sinks below 500 above the floor.
TEST_F(Em3aTest, WithoutARouteItTurnsInPlaceAboveTheFloor) {
  FloorAt(0.0f);
  ScriptedPlayer* p = PlayerAt({0, 0, 60000, 1});
  Em3a* g = Unit(0, {0, 100, 0, 1}, 0, 3);
  ASSERT_EQ(g->routePoint, -1);
  float lowest = 1e9f;
  const float yaw = g->rotation.y;
  for (int i = 0; i < 200; ++i) {
    Frame(p);
    lowest = std::min(lowest, g->position.y);
    EXPECT_EQ(g->routine[1], EM3A_PATROL);
  }
  EXPECT_GE(lowest, EM3A_MIN_HEIGHT);
  EXPECT_LT(std::hypot(g->position.x, g->position.z), 100.0f);
  EXPECT_GT(std::fabs(g->rotation.y - yaw), 1.0f);
}

// Its route: the kind-19 points of its group in their order, from the room's marker block.
TEST_F(Em3aTest, TheRouteFollowsItsGroupsPointsInOrder) {
  std::vector<uint8_t> emi(EMI_HEADER_SIZE + EMI_POINT_SIZE * 4, 0);
  const uint32_t n = 4;
  std::memcpy(emi.data(), &n, 4);
  struct Pt {
    float x, z;
    uint8_t kind, group, order;
  };
  const Pt pts[4] = {{0, 6000, 19, 2, 1}, {6000, 0, 19, 1, 0}, {0, 6000, 19, 2, 0}, {3000, 3000, 12, 2, 2}};
  for (int i = 0; i < 4; ++i) {
    uint8_t* b = emi.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    const float xyzw[4] = {pts[i].x, 0, pts[i].z, 1};
    std::memcpy(b, xyzw, 16);
    b[20] = pts[i].kind, b[22] = pts[i].group, b[23] = pts[i].order;
  }
  ASSERT_NE(EmiBlockTake(emi.data(), static_cast<uint32_t>(emi.size())), nullptr);
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = emi.data();  // the room still shows it
  EXPECT_EQ(Em3aRoutePoint(2, 0), 2);
  EXPECT_EQ(Em3aRoutePoint(2, 1), 0);
  EXPECT_EQ(Em3aRoutePoint(2, 2), -1) << "a point of another kind";
  EXPECT_EQ(Em3aRoutePoint(0, 0), -1) << "group 0 has no route";
}

// Its death: hidden, no longer among the room's active enemies (bit 5 cleared), and no drop.
TEST_F(Em3aTest, TheDeadGunshipLeavesTheActiveEnemiesAndDropsNothing) {
  ScriptedPlayer* p = PlayerAt({0, 0, 60000, 1});
  Em3a* g = Unit(0, {0, 1900, 0, 1});
  ASSERT_TRUE(EmFlagTest(g, 5));
  g->hp = 1;
  Hit(g, 2, 1.0e6f);
  Frames(3, p);
  EXPECT_EQ(g->routine[1], EM3A_FLYER_DIE);
  EXPECT_EQ(g->hp, 0);
  EXPECT_FALSE(EmFlagTest(g, 5));
  EXPECT_FALSE(g->flags & EM_OBJ_DRAWN);
  EXPECT_TRUE(services.drops.empty());
}

}  // namespace

}  // namespace em_em3a_test
