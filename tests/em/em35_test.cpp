// Type 0x35, the creature of room 0x11F: its mirror tables, its starts by placement byte and variant,
// the room's restart and corpse, the aim at a raised player, the pulse and the attached models at 0 hit
// points, the lattice's beam search and shuffle links, the charge's hit-point bar, the damage with its
// head bonus and reaction threshold, the startle, the hold's and the crush's presses and damage, the
// snap to the hold anchors, the nearest lair, the dodge camera that never leaves the look-at point, the
// alerts' startle, and the player's routines handing him back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em35.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"

namespace em_em35_test {

namespace {

using em_test::EmTypeTest;
using em_test::Events;
using enemy_test::EffectLog;
using enemy_test::ScriptedPlayer;

constexpr float kPi = kMathPi;
const Vec4 kArena{36500.0f, -8000.0f, -59000.0f, 1.0f};

// The player's mash count as the test sets it, and the control handed back to him.
class MashServices : public enemy_test::RecordingServices {
 public:
  int32_t PlMashGet() override { return mash; }
  void PlClearExtRoutine() override { ++clears; }
  int32_t mash = 0;
  int clears = 0;
};

class Em35Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    g_SystemWork->game.currentRoom = EM35_ROOM;
    Pack(em_test::Em35Pack());
  }
  void TearDown() override {
    AlertEventPoolDestroy(&g_AlertEventPool);
    StatFlagClear(EM35_STAT_SHOW);
    EmTypeTest::TearDown();
  }
  void Pack(const em_test::PackBuilder& p) { PutType(0x35, p.Build()); }
  Em35* Creature(uint8_t variant, uint8_t start = 0, const Vec4& at = kArena, int16_t hp = 3000) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(0x35); })) return nullptr;
    auto* u = dynamic_cast<Em35*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant;
    u->startKind = start;
    u->hp = u->hpMax = hp;
    u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
    return u;
  }
  ScriptedPlayer* PlayerAt(const Vec4& at, float yaw = 0.0f) {
    ScriptedPlayer* p = NewPlayer();
    p->position = p->prevPosition = at;
    p->rotation.y = yaw;
    p->CalcMatrix();
    return p;
  }
  static void Hit(EnemyBase* u, uint8_t kind, const HitShape* shape) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
  }
  // A light kind whose damage to the creature lies between 1 and 200 (the weapons' table decides).
  static uint8_t ModerateKind(Em35* u) {
    for (uint8_t kind : {0, 1, 2, 3, 4, 14, 17, 20, 21, 38, 43}) {
      Hit(u, kind, &u->hitShape);
      const int dmg = Em35GetDamage(u);
      EmHitClear(&u->hitRecord);
      if (dmg > 0 && dmg <= 200) return kind;
    }
    return 255;
  }
  static bool HasEffect(int number) {
    for (const EmEffectCall& c : EffectLog::Calls())
      if (c.bank == EM35_BANK && c.number == number) return true;
    return false;
  }
};

bool IsPermutation(const uint16_t (&t)[EM35_MIRROR_ENTRIES]) {
  std::vector<uint16_t> v(std::begin(t), std::end(t));
  std::sort(v.begin(), v.end());
  for (int i = 0; i < EM35_MIRROR_ENTRIES; ++i)
    if (v[i] != i) return false;
  return true;
}

// Both mirror tables drive every part exactly once; the climbing form's entry 34 takes part 31.
TEST(Em35Tables, BothMirrorTablesArePermutations) {
  EXPECT_TRUE(IsPermutation(Em35MirrorGround));
  EXPECT_TRUE(IsPermutation(Em35MirrorClimber));
  EXPECT_EQ(Em35MirrorClimber[34], 31);
  EXPECT_EQ(Em35MirrorClimber[31], 34);
  EXPECT_EQ(Em35MirrorGround[15], 21);
  EXPECT_EQ(Em35MirrorGround[78], 75);
  EXPECT_EQ(Em35MirrorClimber[57], 64);
  EXPECT_EQ(Em35MirrorGround[100], 100);
}

// The start by placement byte and variant: the sub-state, the motion its first frame plays and the
// persistent effects of bank 44.
TEST_F(Em35Test, TheStartTable) {
  struct Case {
    uint8_t start, variant, sub;
    std::vector<uint32_t> motions;
    std::vector<int> effects;
  };
  const Case cases[] = {
      {1, 1, EM35_ENTRANCE, {135}, {4, 9}},       {1, 0, EM35_REMAINS, {69}, {}},
      {1, 2, EM35_REMAINS, {69}, {}},             {0, 1, EM35_CLING_IDLE, {71, 72}, {4, 9}},
      {0, 0, EM35_APPROACH, {10, 12}, {3, 8}},     {3, 2, EM35_APPROACH, {10, 12}, {3, 8}},
  };
  PlayerAt({kArena.x, kArena.y, kArena.z + 4000.0f, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << int{c.start} << " variant " << int{c.variant});
    EffectLog::On();
    Em35* u = Creature(c.variant, c.start);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_EQ(u->routine[1], c.sub);
    EXPECT_NE(std::find(c.motions.begin(), c.motions.end(), u->ownSlot), c.motions.end()) << u->ownSlot;
    for (int e : {3, 4, 8, 9})
      EXPECT_EQ(HasEffect(e), std::find(c.effects.begin(), c.effects.end(), e) != c.effects.end()) << e;
    EXPECT_EQ(u->beam == EM35_NO_BEAM || c.variant == 1, true);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The room's operations through the types' port: a ground-form creature restarts in the climbing
// form's idle; the corpse lies at its point in die state 1.
TEST_F(Em35Test, RestartAndCorpseThroughThePort) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 4000.0f, 1});
  Em35* u = Creature(EM35_GROUND);
  ASSERT_NE(u, nullptr);
  EmTypePortGet().Em35Restart(u);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(u->routine[1], EM35_CLING_IDLE);
  EXPECT_FLOAT_EQ(u->position.z, -58220.0f);
  EXPECT_FLOAT_EQ(u->rotation.y, kPi);
  EmTypePortGet().Em35PlaceCorpse(u);
  Frame();
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[1], EM35_DIE_CORPSE);
  EXPECT_FLOAT_EQ(u->position.x, 36817.0f);
  EXPECT_EQ(u->ownSlot, 122u);
  EXPECT_FALSE(u->body.flags & HIT_BODY_ON);
}

// A player 1000.5 above a ground-form creature whose own place fails the raised area's condition is
// aimed at directly; 999 above, the route toward him is the aim.
TEST_F(Em35Test, ARaisedPlayerIsAimedAtDirectly) {
  const Vec4 at{36500.0f, -8000.0f, -59000.0f, 1.0f};  // z > -60000: the first row's condition fails
  ScriptedPlayer* p = PlayerAt({30000.0f, -8000.0f + 1000.5f, -59000.0f, 1});
  Em35* u = Creature(EM35_GROUND, 0, at);
  ASSERT_NE(u, nullptr);
  Frame();
  EXPECT_FLOAT_EQ(u->aim.x, p->position.x);
  EXPECT_FLOAT_EQ(u->aim.y, p->position.y);
  EXPECT_FLOAT_EQ(u->aim.z, p->position.z);
}

// The pulse stops at 0 hit points, and the attached models show only with status flag 37 and hit points.
TEST_F(Em35Test, ThePulseFreezesAndTheAttachedModelsHideAtZeroHitPoints) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  Em35* u = Creature(EM35_GROUND);
  ASSERT_NE(u, nullptr);
  Frame();
  const float before = u->pulsePhase;
  Frame();
  EXPECT_NE(u->pulsePhase, before);
  // The attached models (made when the room-object pool takes them): drawn with flag 37 and hit points.
  ModelObject* attached = u->attached[0].Get();
  if (attached) {
    EXPECT_FALSE(attached->flags & EM_OBJ_DRAWN) << "flag 37 clear";
    StatFlagSet(EM35_STAT_SHOW);
    Frame();
    EXPECT_TRUE(attached->flags & EM_OBJ_DRAWN);
    EXPECT_EQ(attached->modelKind, 0);
  }
  u->hp = 0;
  u->routine[0] = EM_ROUTINE_DYING;
  u->routine[1] = EM35_DIE_CORPSE, u->routine[2] = 1;
  const float frozen = u->pulsePhase;
  Frames(5);
  EXPECT_EQ(u->pulsePhase, frozen);
  if (attached) {
    EXPECT_FALSE(attached->flags & EM_OBJ_DRAWN) << "hidden at 0 hit points with flag 37 set";
    EXPECT_EQ(attached->modelKind, 1);
  }
}

// The climbing form's parts 53 to 65 follow their parents: each one's world matrix is its local matrix
// carried by its parent's, and the parents themselves are left as they were.
TEST_F(Em35Test, TheClimbersTrailingPartsFollowTheirParents) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  Em35* u = Creature(EM35_CLIMBER);
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(u->chainAReady);
  ASSERT_GT(u->partCount, 65);
  Frames(3);
  for (int n = 53; n <= 65; ++n) {
    SCOPED_TRACE(n);
    const ModelPart* part = ModelGetJoint(u, n);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->parent, nullptr);
    Mtx44 expected;
    MtxMul(&part->parent->world, &part->local, &expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(part->world.m[i], expected.m[i], 1e-2f) << i;
    EXPECT_FLOAT_EQ(part->jointWorld.x, part->world.m[12]);
  }
  // The root carries the body at the creature's place (the parts hang from joint 0).
  EXPECT_NEAR(ModelGetJoint(u, 0)->world.m[12], u->position.x, 1.0f);
  EXPECT_NEAR(ModelGetJoint(u, 0)->world.m[14], u->position.z, 1.0f);
}

// The beam search: x beams only (a point on a z beam finds the x beam it meets), the floor lines at
// their own height, and a point midway between two beams takes the later one.
TEST(Em35Lattice, FindBeamSearchesOneOrientationAndTakesTheLaterOnATie) {
  struct Case {
    Vec4 point;
    uint16_t orientation;
    uint8_t beam;
  };
  const Case cases[] = {
      {{35000, -4000, -58159, 1}, 0, 1},
      {{35000, -4000, -58000, 1}, 0, 1},
      {{35000, -4000, (-53163.0f - 58159.0f) / 2.0f, 1}, 0, 1},  // the tie: the later beam
      {{32050, -4000, -55000, 1}, 0, 0},                       // on z beam 9: the x beam it ends on
      {{32050, -4000, -55000, 1}, 1, 9},
      {{35000, -8000, -58159, 1}, 0, 14},
      {{35000, -6000, -58159, 1}, 0, EM35_NO_BEAM},
      {{50000, -4000, -58159, 1}, 0, EM35_NO_BEAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
    EXPECT_EQ(Em35FindBeam(c.point, c.orientation), c.beam);
  }
  for (int x = 29600; x < 41500; x += 700)
    for (int z = -68000; z < -53200; z += 900) {
      const uint8_t b = Em35FindBeam({float(x), -4000, float(z), 1}, 0);
      EXPECT_TRUE(b == EM35_NO_BEAM || Em35BeamTable[b].orientation == 0) << int{b};
    }
}

// The shuffle over an end reads the link beyond end A (offset 4) for side value 0 and beyond end B (5)
// for 1, swapped for side 1; the facing decides the side value.
TEST(Em35Lattice, ShuffleOverReadsTheEndLinkBySide) {
  // Beam 1: nothing beyond end A, beam 4 beyond end B.
  EXPECT_FALSE(Em35CanShuffleOver(1, 0.0f, 0));
  EXPECT_TRUE(Em35CanShuffleOver(1, 0.0f, 1));
  EXPECT_TRUE(Em35CanShuffleOver(1, kPi, 0));
  EXPECT_FALSE(Em35CanShuffleOver(1, kPi, 1));
  // A z beam's side values 2 and 3 read the crossing links; no beam has none.
  EXPECT_EQ(Em35CanShuffleOver(9, 1.0f, 0), Em35BeamTable[9].link[3] != EM35_NO_BEAM);
  EXPECT_FALSE(Em35CanShuffleOver(EM35_NO_BEAM, 0.0f, 0));
}

TEST(Em35Lattice, TheNearestFloorLair) {
  EXPECT_EQ(Em35NearestFloorLair({35560, -8000, -53000, 1}), 0);
  EXPECT_EQ(Em35NearestFloorLair({36720, -8000, -58000, 1}), 1);
  EXPECT_EQ(Em35NearestFloorLair({36720, -8000, -64000, 1}), 2);
  // Equal distances to 1 and 2: point 2 is not strictly nearer, so 1.
  EXPECT_EQ(Em35NearestFloorLair({36720, -8000, (-58159.0f - 63158.0f) / 2.0f, 1}), 1);
}

// The charge starts at hit points exactly (max / 10) x 8 and not one point above.
TEST_F(Em35Test, TheChargeStartsAtEightTenthsOfItsHitPoints) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  Em35* u = Creature(EM35_GROUND, 0, kArena, 1009);
  ASSERT_NE(u, nullptr);
  for (auto [hp, charges] : {std::pair{800, 1}, std::pair{801, 0}}) {
    EmSetMoveState(u, EM35_STAND);
    u->hp = static_cast<int16_t>(hp);
    u->aimYawAbs = 0.0f;
    u->targetDist2 = 9000.0f * 9000.0f;
    EXPECT_EQ(Em35ChargeCheck(u), charges) << hp;
    EXPECT_EQ(u->routine[1], charges ? EM35_CHARGE : EM35_STAND);
  }
  SetRank(3);
  u->hp = 100;
  EXPECT_EQ(Em35ChargeCheck(u), 0) << "rank 3 never charges";
}

// A head hit counts double on variant 0 and once on variant 2, and both fill the head's count.
TEST_F(Em35Test, HeadHitsByVariant) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  for (uint8_t variant : {EM35_GROUND, EM35_PLAIN}) {
    SCOPED_TRACE(int{variant});
    Em35* u = Creature(variant);
    ASSERT_NE(u, nullptr);
    const HitShape* head = &u->shapes[1];  // joint 2
    ASSERT_EQ(head->joint, 3);
    const uint8_t kind = ModerateKind(u);
    ASSERT_NE(kind, 255);
    Hit(u, kind, &u->hitShape);
    const int body = Em35GetDamage(u);
    Hit(u, kind, head);
    EXPECT_TRUE(Em35HeadHit(u));
    EXPECT_EQ(Em35GetDamage(u), variant == EM35_GROUND ? 2 * body : body);
    u->hitRecord.timer = 0;
    Frame();
    EXPECT_EQ(u->headDamage, Em35GetDamage(u));
    g_EnemyPool.ReleaseNow(u);
  }
}

// The light reaction fires when the damage since the last one exceeds 400, not at 400.
TEST_F(Em35Test, ALightHitReactsAboveFourHundred) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  for (auto [offset, reacts] : {std::pair{0, false}, std::pair{1, true}}) {
    Em35* u = Creature(EM35_GROUND);
    ASSERT_NE(u, nullptr);
    const uint8_t kind = ModerateKind(u);
    ASSERT_NE(kind, 255);
    Hit(u, kind, &u->hitShape);
    const int dmg = Em35GetDamage(u);
    ASSERT_GT(dmg, 0);
    u->hitDamage = 400 - dmg + offset;
    Frame();
    EXPECT_EQ(u->routine[0] == EM_ROUTINE_DAMAGE, reacts) << offset;
    if (reacts) {
      EXPECT_EQ(u->routine[1], EM35_FLINCH_LIGHT);
    }
    EXPECT_EQ(u->hitDamage, reacts ? 0 : 400 + offset);
    g_EnemyPool.ReleaseNow(u);
  }
}

// Startled: 100 at once and 10 a frame for 50 frames, each scaled by the rank (5: a little below 1, so
// 99 and 9: 549 of the design's unscaled 600).
TEST_F(Em35Test, StartledLosesSixHundredOverFiftyFramesBeforeTheRanksScale) {
  Pack(em_test::Em35Pack(10, {}, {{45, 80}, {46, 80}}));
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  Em35* u = Creature(EM35_GROUND, 0, kArena, 3000);
  ASSERT_NE(u, nullptr);
  SetRank(5);
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM35_STARTLED);
  const int16_t before = u->hp;
  Frames(60);
  EXPECT_EQ(before - u->hp, 99 + 50 * 9);
}

// The hold frees the player at 51 presses, not 50 (the kill window takes him then).
TEST_F(Em35Test, TheHoldFreesAtFiftyOnePresses) {
  Pack(em_test::Em35Pack(10, {{54, {{3, EM35_EV2}, {4, EM35_EV0}}}}));
  ScriptedPlayer* p = PlayerAt({kArena.x, kArena.y, kArena.z + 3000.0f, 1});
  MashServices mashing;
  EmPortsBindAll(&mashing);
  for (auto [mash, frees] : {std::pair{50, false}, std::pair{51, true}}) {
    SCOPED_TRACE(mash);
    mashing.mash = mash;
    g_SystemWork->game.playerHp = 1000;
    Em35* u = Creature(EM35_GROUND);
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM35_HOLD);
    Frames(8, p);
    EXPECT_EQ(g_SystemWork->game.playerHp > 0, frees);
    EXPECT_EQ(u->routine[2] >= 2, frees);
    EXPECT_EQ(p->linkedUnit.Get(), u) << "the held routine runs";
    g_EnemyPool.ReleaseNow(u);
  }
  EmPortsBindAll(&services);
}

// The crush's blows leave 1 hit point; its failure's 500 can kill.
TEST_F(Em35Test, TheCrushKeepsOneHitPointUntilItsFailure) {
  Pack(em_test::Em35Pack(10, {{52, {{2, EM35_EV0}, {4, EM35_EV0}}}}));
  ScriptedPlayer* p = PlayerAt({kArena.x, kArena.y, kArena.z + 3000.0f, 1});
  g_SystemWork->game.playerHp = 300;
  Em35* u = Creature(EM35_GROUND);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM35_CRUSH);
  int lowest = 300;
  for (int i = 0; i < 11 && u->routine[2] < 4; ++i) {
    Frame(p);
    lowest = std::min<int>(lowest, g_SystemWork->game.playerHp);
  }
  EXPECT_EQ(lowest, 1);
  Frames(2, p);
  EXPECT_EQ(u->routine[2], 5) << "no presses: the failure";
  EXPECT_LE(g_SystemWork->game.playerHp, 0);
}

// The hold's snap takes the later anchor on a tie and does nothing outside room 0x11F.
TEST_F(Em35Test, TheSnapTakesTheLaterAnchorOnATie) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  const Vec4 tie{36500.0f, -7950.0f, (-63186.0f - 58162.0f) / 2.0f, 1.0f};
  Em35* u = Creature(EM35_GROUND, 0, tie);
  ASSERT_NE(u, nullptr);
  u->position = tie, u->rotation.y = 0.0f;
  Em35SnapForHold(u);
  EXPECT_FLOAT_EQ(u->position.z, -58162.0f - 4819.2f);
  EXPECT_FLOAT_EQ(u->rotation.y, 0.0f);
  g_SystemWork->game.currentRoom = 0x105;
  u->position = tie;
  Em35SnapForHold(u);
  EXPECT_FLOAT_EQ(u->position.z, tie.z);
}

// The dodge camera against a wall at the look-at point: no NaN, the eye stops at the look-at point.
TEST_F(Em35Test, TheDodgeCameraNeverPassesTheLookAtPoint) {
  ScriptedPlayer* p = PlayerAt({0, 0, 0, 1});
  Em35* u = Creature(EM35_GROUND, 0, {0, 0, 5000, 1});
  ASSERT_NE(u, nullptr);
  // The look-at point lies at (-244, 809, 52.6) in the player's frame, the eye behind him: a wall just
  // behind the look-at point.
  HitSysSat.Init(8);
  Wall({-3000, 0, 0, 1}, {3000, 0, 0, 1});
  Em35CamDodge(u);
  const CamBlock& c = u->eventCamera;
  for (float v : {c.eye.x, c.eye.y, c.eye.z, c.distance}) EXPECT_TRUE(std::isfinite(v));
  EXPECT_LE(c.distance, 250.0f);
  (void)p;
}

}  // namespace

namespace {

// The attack pick of the approach by bearing, distance, rush cooldown, the player's hit points, the
// walk's choice and the draws (a hit-point bar above 8/10 keeps the charge out).
TEST_F(Em35Test, TheAttackPick) {
  struct Case {
    float e, d;
    int32_t cooldown, choice;
    int16_t playerHp;
    std::initializer_list<uint32_t> draws;
    uint8_t sub, argument;
  };
  const Case cases[] = {
      {0.1f, 3000, 0, 0, 1000, {0}, EM35_SWING, 0},    {0.1f, 3000, 0, 0, 1000, {1}, EM35_SMASH, 0},
      {0.1f, 3000, 0, 0, 1000, {2}, EM35_REACH, 0},    {0.1f, 3000, 0, 0, 900, {1}, EM35_LUNGE, 0},
      {0.1f, 3000, 0, 0, 900, {0, 2}, EM35_REACH, 0},  {0.1f, 3000, 0, 0, 901, {1}, EM35_SMASH, 0},
      {0.5f, 1000, 100, 1, 1000, {}, EM35_SHOVE, 1},   {2.5f, 2000, 100, 1, 1000, {}, EM35_SWEEP, 0},
      {0.5f, 2000, 100, 0, 1000, {}, EM35_SWEEP, 0},   {0.5f, 3000, 100, 0, 1000, {}, EM35_STAND, 0},
      {0.1f, 1900, 0, 0, 1000, {}, EM35_SWEEP, 0},     {1.2f, 2000, 100, 1, 1000, {}, EM35_STAND, 0},
  };
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  Em35* u = Creature(EM35_GROUND, 0, kArena, 3000);
  ASSERT_NE(u, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.e << " " << c.d << " cd " << c.cooldown << " choice " << c.choice << " hp "
                                    << c.playerHp);
    EmSetMoveState(u, EM35_STAND);
    u->relYawAbs = u->aimYawAbs = c.e;
    u->playerDist2 = u->targetDist2 = c.d * c.d;
    u->rushCooldown = c.cooldown, u->choice = c.choice;
    g_SystemWork->game.playerHp = c.playerHp;
    enemy_test::RandScript::Set(c.draws);
    Em35AttackPick(u, true);
    enemy_test::RandScript::Off();
    EXPECT_EQ(u->routine[1], c.sub);
    EXPECT_EQ(u->routine[3], c.argument);
  }
}

// A hit pending ends the stand at once, though its rest still runs.
TEST_F(Em35Test, APendingHitEndsTheStand) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 3000.0f, 1});
  Em35* u = Creature(EM35_GROUND, 0, kArena, 3000);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM35_STAND);
  u->restTimer = 90;
  Frames(3);
  EXPECT_EQ(u->routine[1], EM35_STAND) << "resting";
  u->hitRecord.timer = 5;  // a hit taken, its timer running
  Frame();
  EXPECT_NE(u->routine[1], EM35_STAND);
}

// A strike that landed is the attack's last: no other limb is tested, even one touching him.
TEST_F(Em35Test, NoLimbIsTestedAfterAStrikeLanded) {
  ScriptedPlayer* p = PlayerAt(kArena);
  enemy_test::Capsule(p, -200, 600, 2000);
  Em35* u = Creature(EM35_GROUND, 0, kArena, 3000);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM35_STAND);
  u->strikeLanded = 0;
  EXPECT_EQ(Em35Strike(u, 0, 17), 1);
  EXPECT_EQ(u->strikeLanded, 1);
  EmHitClear(&p->hitRecord);
  const int16_t hp = g_SystemWork->game.playerHp;
  EXPECT_EQ(Em35Strike(u, 1, 23), 0);
  EXPECT_EQ(g_SystemWork->game.playerHp, hp);
}

// The reaches upward end in the common choice even when the swipe landed (no rest).
TEST_F(Em35Test, TheReachUpEndsInTheCommonChoice) {
  Pack(em_test::Em35Pack(10, {{40, {{2, EM35_EV0}, {3, EM35_EV0}}}, {21, {{2, EM35_EV0}}}}));
  ScriptedPlayer* p = PlayerAt(kArena);
  enemy_test::Capsule(p, -200, 600, 2000);
  Em35* u = Creature(EM35_GROUND, 0, kArena, 3000);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM35_REACH_UP);
  const int16_t before = g_SystemWork->game.playerHp;
  for (int i = 0; i < 60 && u->routine[1] == EM35_REACH_UP; ++i) Frame();
  EXPECT_LT(g_SystemWork->game.playerHp, before) << "the swipe landed";
  EXPECT_TRUE(u->routine[1] == EM35_APPROACH || u->routine[1] == EM35_TURN || u->routine[1] == EM35_SWEEP)
      << int{u->routine[1]};
  EXPECT_EQ(u->restTimer, 0);
}

// The climbing form's decision on fixture positions (beam 1, facing +z): the near claw, the spin ahead,
// the turn about with him behind.
TEST_F(Em35Test, TheClimbDecisionsRuleOrder) {
  struct Case {
    Vec4 player;
    uint8_t sub;
  };
  const Vec4 at{35000.0f, -4000.0f, -58159.0f, 1.0f};
  const Case cases[] = {
      {{35000, -4000, -57000, 1}, EM35_CLAW_NEAR},
      {{35000, -4000, -56000, 1}, EM35_SPIN_STRIKE},
      {{35000, -4000, -66000, 1}, EM35_TURN_AROUND},
  };
  ScriptedPlayer* p = PlayerAt(at);
  Em35* u = Creature(EM35_CLIMBER, 0, at, 3000);
  ASSERT_NE(u, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.player.z);
    p->position = p->prevPosition = c.player;
    p->CalcMatrix();
    u->position = at, u->rotation.y = 0.0f;
    u->CalcMatrix();
    u->playerDist2 = EmDist2(u->position, p->position);
    Em35Perceive(u);
    u->beam = Em35FindBeam(u->position, 0);
    EXPECT_EQ(u->beam, 1);
    enemy_test::RandScript::Set({});
    Em35ClimbDecide(u);
    enemy_test::RandScript::Off();
    EXPECT_EQ(u->routine[1], c.sub);
  }
}

// The leap back with argument 1 restarts while another crossing behind is open and no attack fires; the
// retreat settles within 1000 of its lair point whatever the height; the wide sweep with him straight
// ahead aims nowhere.
TEST_F(Em35Test, TheLeapBackRetreatAndWideSweep) {
  const Vec4 at{35000.0f, -4000.0f, -58159.0f, 1.0f};
  ScriptedPlayer* p = PlayerAt({35000, -4000, -30000, 1});
  Em35* u = Creature(EM35_CLIMBER, 0, at, 3000);
  ASSERT_NE(u, nullptr);
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_LEAP_BACK, 0, 1);
  u->rotation.y = 0.0f;
  for (int i = 0; i < 15; ++i) {
    u->position = at;
    Frame();
  }
  EXPECT_EQ(u->routine[1], EM35_LEAP_BACK);
  EXPECT_EQ(u->routine[3], 1);

  // The retreat: on the floor 900 from lair 0 (and 2500 below it) it settles there; at 1100 it walks on.
  for (auto [offset, settles] : {std::pair{900.0f, true}, std::pair{1100.0f, false}}) {
    const Vec4 near{Em35LairPoints[0].x + offset, -6500.0f, Em35LairPoints[0].z, 1.0f};
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_RETREAT, 0, 0);
    u->position = u->prevPosition = near;
    u->CalcMatrix();
    Frame();
    EXPECT_EQ(u->routine[1] == EM35_SETTLE, settles) << offset;
    if (settles) {
      EXPECT_EQ(u->routine[3], 0);
    }
  }

  // The sweep's aim point lies (-87.72, 0, 678.9) in its frame: him straight ahead of it.
  u->position = u->prevPosition = at, u->rotation.y = 0.0f;
  u->CalcMatrix();
  const Vec4 ahead{at.x - 87.72f, at.y, at.z + 4000.0f, 1.0f};
  p->position = p->prevPosition = ahead;
  EmSetMoveState(u, EM35_WIDE_SWEEP);
  Frame();
  EXPECT_EQ(u->sweepAim, 0.0f);
  p->position.x += 2000.0f;
  EmSetMoveState(u, EM35_WIDE_SWEEP);
  Frame();
  EXPECT_NE(u->sweepAim, 0.0f);
  EXPECT_LE(std::fabs(u->sweepAim), 255.0f);
}

}  // namespace

namespace {

// Both damage checks by kind group, state bits and form: the reaction's routine bytes, or none (1.x).
// The light kind is the table's moderate one; the damage since the last reaction is set just below or
// above the reaction's 400.
TEST_F(Em35Test, TheDamageChecksByKindFlagsAndForm) {
  struct Case {
    uint8_t variant;
    int kind;  // -1: the moderate light kind
    int32_t before;  // hitDamage before the hit, added to the hit's own
    uint32_t flags;
    std::initializer_list<uint32_t> draws;
    uint8_t main, sub;
  };
  const Case cases[] = {
      {EM35_GROUND, -1, 401, 0, {}, EM_ROUTINE_DAMAGE, EM35_FLINCH_LIGHT},
      {EM35_GROUND, -1, 401, EM35_ACT_ARMOURED, {}, EM_ROUTINE_NORMAL, 0},
      {EM35_GROUND, -1, 401, EM35_ACT_DAMAGED, {}, EM_ROUTINE_NORMAL, 0},
      {EM35_GROUND, 25, 401, 0, {}, EM_ROUTINE_NORMAL, 0},                       // ignored
      {EM35_GROUND, 23, 0, 0, {}, EM_ROUTINE_DAMAGE, EM35_RECOIL},               // special
      {EM35_GROUND, 5, 0, 0, {0, 0, 0}, EM_ROUTINE_DAMAGE, EM35_RECOIL},         // mixed, 1 in 4
      {EM35_GROUND, 5, 0, 0, {0, 0, 1}, EM_ROUTINE_DAMAGE, EM35_FLINCH_LIGHT},   // mixed, else
      {EM35_CLIMBER, -1, 401, 0, {}, EM_ROUTINE_DAMAGE, EM35_KNOCKED_OFF},
      {EM35_CLIMBER, -1, 401, EM35_ACT_GUARD, {}, EM_ROUTINE_NORMAL, 0},         // guarding: light ignored
      {EM35_CLIMBER, 23, 0, EM35_ACT_GUARD, {}, EM_ROUTINE_DAMAGE, EM35_CLIMB_FLINCH},
      {EM35_CLIMBER, 5, 0, 0, {}, EM_ROUTINE_DAMAGE, EM35_KNOCKED_OFF},
      {EM35_CLIMBER, 5, 0, EM35_ACT_GUARD, {}, EM_ROUTINE_NORMAL, 0},
  };
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << int{c.variant} << " kind " << c.kind << " flags " << c.flags);
    Em35* u = Creature(c.variant, 0, kArena, 30000);
    ASSERT_NE(u, nullptr);
    const uint8_t kind = c.kind < 0 ? ModerateKind(u) : static_cast<uint8_t>(c.kind);
    ASSERT_NE(kind, 255);
    EmSetMoveState(u, u->variant == EM35_CLIMBER ? EM35_CLING_IDLE : EM35_STAND);
    u->restTimer = 90;
    Hit(u, kind, &u->hitShape);
    u->hitDamage = c.before > 0 ? c.before - Em35GetDamage(u) : 0;
    u->typeFlags = c.flags;
    enemy_test::RandScript::Set(c.draws);
    u->Move();
    enemy_test::RandScript::Off();
    EXPECT_EQ(u->routine[0], c.main);
    if (c.main == EM_ROUTINE_DAMAGE) {
      EXPECT_EQ(u->routine[1], c.sub);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

namespace {

// Alerts of kinds 1, 4, 5 and 7 startle it, at most once in 120 frames however long the alert lasts;
// the other kinds leave it be.
TEST_F(Em35Test, AlertsStartleAtMostOnceInAHundredAndTwentyFrames) {
  PlayerAt({kArena.x, kArena.y, kArena.z + 9000.0f, 1});
  for (auto [kind, startles] : {std::pair{1, true}, std::pair{4, true}, std::pair{5, true}, std::pair{7, true},
                                std::pair{2, false}, std::pair{3, false}, std::pair{6, false}}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool, 8));
    Em35* u = Creature(EM35_GROUND, 0, kArena, 30000);
    ASSERT_NE(u, nullptr);
    AlertEventAdd(&g_AlertEventPool, kind, 1000, u->position, 2000.0f, 2000.0f);
    Frame();
    EXPECT_EQ(u->routine[0] == EM_ROUTINE_DAMAGE && u->routine[1] == EM35_STARTLED, startles);
    int alerts = u->alertCooldown > 0 ? 1 : 0, last = u->alertCooldown;
    for (int i = 1; i < 240; ++i) {
      Frame();
      if (u->alertCooldown > last) ++alerts;
      last = u->alertCooldown;
    }
    EXPECT_EQ(alerts, startles ? 2 : 0);
    g_EnemyPool.ReleaseNow(u);
    AlertEventPoolDestroy(&g_AlertEventPool);
  }
}

// At the end of its motion, thrown and pulled down hand the player back to his own routine (1, 0, 10,
// 0); knocked down and the reach's dodge give him his control back through his port.
TEST_F(Em35Test, ThePlayersRoutinesHandHimBack) {
  MashServices recorder;
  EmPortsBindAll(&recorder);
  struct Case {
    const char* name;
    void (*routine)(EnemyBase*);
    bool ownRoutine;
  };
  for (const Case& c : {Case{"thrown", Em35PlThrown, true}, Case{"pulled down", Em35PlPulledDown, true},
                        Case{"knocked down", Em35PlKnockedDown, false}, Case{"dodge reach", Em35PlDodgeReach, false}}) {
    SCOPED_TRACE(c.name);
    ScriptedPlayer* p = PlayerAt({kArena.x, kArena.y, kArena.z + 3000.0f, 1});
    Em35* u = Creature(EM35_GROUND);
    ASSERT_NE(u, nullptr);
    g_SystemWork->game.playerHp = 1000;
    p->linkedUnit.Set(u);
    p->routine[0] = 4, p->routine[1] = p->routine[2] = p->routine[3] = 0;
    recorder.clears = 0;
    for (int i = 0; i < 60 && p->routine[0] == 4 && recorder.clears == 0; ++i) c.routine(p);
    if (c.ownRoutine) {
      EXPECT_EQ(recorder.clears, 0);
      EXPECT_EQ((std::vector<int>{p->routine[0], p->routine[1], p->routine[2], p->routine[3]}),
                (std::vector<int>{1, 0, 10, 0}));
    } else {
      EXPECT_EQ(recorder.clears, 1);
      EXPECT_EQ(p->routine[0], 4) << "his port, not the routine bytes, hands him back";
    }
    EXPECT_EQ(p->dataBlock, p->ownDataBlock) << "his own package back";
    g_EnemyPool.ReleaseNow(u);
  }
  EmPortsBindAll(&services);
}

// A creature that leaves its hold frees the held player on his next frame (a no-hit time of 30).
TEST_F(Em35Test, LeavingTheHoldFreesThePlayerOnHisNextFrame) {
  MashServices recorder;
  EmPortsBindAll(&recorder);
  ScriptedPlayer* p = PlayerAt({kArena.x, kArena.y, kArena.z + 3000.0f, 1});
  Em35* u = Creature(EM35_GROUND);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM35_HOLD);
  p->linkedUnit.Set(u);
  p->routine[0] = 4, p->routine[1] = p->routine[2] = p->routine[3] = 0;
  Em35PlHeld(p);
  EXPECT_EQ(recorder.clears, 0) << "held while it holds";
  EmSetMoveState(u, EM35_STAND);
  Em35PlHeld(p);
  EXPECT_EQ(recorder.clears, 1);
  EXPECT_EQ(p->hitRecord.timer, 30);
  EmPortsBindAll(&services);
}

}  // namespace

}  // namespace em_em35_test
