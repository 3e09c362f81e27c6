// The partner base class: her following, standing, modes and state words, the special actions and the
// hit and hazard checks, on the player's test room with her package loaded as the game loads it.
#include "prog/player/partner/partner_base.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "player/companion_fixture.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_damage.h"
#include "prog/player/partner/partner_internal.h"
#include "prog/player/partner/partner_room.h"
#include "prog/runtime/reader/alert_event.h"

namespace pltest {
namespace player_partner_partner_test {
namespace {

// Puts an escorted partner into a chosen routine by hand, advances her by Move or calls one of her
// checks directly, and reads back position, routine bytes, flags and playing motion. Pair makes
// the player first and then the partner; Set writes her four routine bytes, and Pending writes a
// hit that waits until something processes it. Much of the state is global, such as g_SystemWork,
// the status flags, the prompts and the pools, so tests that loop over cases rebuild or restore
// what the previous case changed.
class PartnerBaseTest : public CompanionTest {
 protected:
  // The player standing at the origin facing +z and the escorted partner at a point facing +z.
  PartnerBase* Pair(Vec4 at, float yaw = 0.0f) {
    MakePlayer();
    // Rank 5 and the normal difficulty: damage lands unscaled.
    g_SystemWork->game.rank = 5;
    g_SystemWork->game.difficultyMode = 2;
    PartnerBase* p = SpawnPartner(at, yaw);
    // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and so
    // compile only in void functions. A null can therefore reach the caller, which has to assert
    // the pointer before using it.
    EXPECT_NE(p, nullptr);
    return p;
  }
  // Main, sub, step and argument become routine[0] to routine[3]. With step left at 0 a sub-state
  // begins at its beginning; the following tests pass step 2 to start in the middle of following,
  // where argument 0 is walking and 1 running.
  static void Set(PartnerBase* p, uint8_t main, uint8_t sub, uint8_t step = 0, uint8_t argument = 0) {
    PtRoutine(p, main, sub, step, argument);
  }
  // Fills the record as if a blow had just landed. The state is assigned, not or-ed in, so bits of
  // an earlier hit do not survive.
  static void Pending(PartnerBase* p, uint8_t kind, Vec4 from = {0, 0, 1000, 1}, int32_t value = 0) {
    p->hitRecord.state = EM_HIT_PENDING;
    p->hitRecord.kind = kind;
    p->hitRecord.position = from;
    p->hitRecord.value = value;
    p->hitRecord.timer = 0;
  }
};

// ---- Following --------------------------------------------------------------------------------------

TEST_F(PartnerBaseTest, HerStepTowardTheTargetFollowsTheDistance) {
  PartnerBase* p = Pair({0, 0, 5000, 1});
  ASSERT_NE(p, nullptr);
  // The expected steps follow full * (distance - 310) / 290, held between 0 and full, with full
  // 100 walking and 160 running. At 455 that is 145 / 290, half a step: 50 or 80. At 311 running
  // it is 160 / 290, and from 600 on the step stays full.
  const struct {
    float distance;
    bool run;
    float step;
  } cases[] = {{200, false, 0},   {310, true, 0},    {311, true, 160.0f / 290.0f}, {455, false, 50},
               {455, true, 80},   {600, false, 100}, {600, true, 160},             {601, false, 100},
               {3000, true, 160}, {9000, false, 100}};
  for (const auto& c : cases) {
    // Each row starts from the origin with yaw 0, so the whole step shows up in z and the returned
    // length can be compared with the distance really moved.
    p->position = Vec4{0, 0, 0, 1};
    p->rotation = Vec4{};
    EXPECT_NEAR(PartnerStepToward(p, c.distance, c.run), c.step, 1e-3f) << c.distance << " " << c.run;
    EXPECT_NEAR(p->position.z, c.step, 1e-3f);
  }
}

TEST_F(PartnerBaseTest, FollowingAStandingPlayerShe455AwayWalks50AFrameAndStopsWithin400) {
  // 455 is the middle of the slowing range from 310 to 600, which makes the first step half of the
  // walking 100.
  PartnerBase* p = Pair({0, 0, -455, 1});
  ASSERT_NE(p, nullptr);
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_FOLLOW, 2, 0);
  const float before = p->position.z;
  p->Move();
  EXPECT_NEAR(p->position.z - before, 50.0f, 2.0f) << "walking at 455";
  EXPECT_EQ(p->routine[3], 0) << "a standing player within 550 leaves her walking";
  // The steps shrink as she nears: from 455 she comes to about 405, still outside 400, and the
  // next step of about 33 takes her to about 372. The stop is therefore due well inside 20 frames.
  for (int i = 0; i < 20 && p->routine[1] == PARTNER_FOLLOW; ++i) p->Move();
  EXPECT_EQ(p->routine[1], PARTNER_STAND) << "within 400 of a standing player she stops";
  EXPECT_GT(p->position.z, -400.0f - 1.0f);
}

TEST_F(PartnerBaseTest, WalkingAndRunningSwitchAt3000AndAt550) {
  // Running starts beyond 3000 and ends below 550, and in between she keeps the gait she has. The
  // three distances 3100, 600 and 540 lie just past the first limit, just short of the second and
  // just past it.
  PartnerBase* p = Pair({0, 0, -3100, 1});
  ASSERT_NE(p, nullptr);
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_FOLLOW, 2, 0);
  p->Move();
  EXPECT_EQ(p->routine[3], 1) << "beyond 3000 she runs";
  EXPECT_EQ(PlayingOf(p), PT_SLOT_RUN);
  const Vec4 near{0, 0, -600, 1};
  ModelSetPosRotY(p, &near, 0.0f);
  p->Move();
  EXPECT_EQ(p->routine[3], 1) << "at 600 she keeps running";
  // The frame at 600 has moved her on, so her place is set again to make the distance exactly 540
  // when the next frame decides.
  p->position = Vec4{0, 0, -540, 1};
  p->Move();
  EXPECT_EQ(p->routine[3], 0) << "below 550 she walks with the player standing";
  EXPECT_EQ(PlayingOf(p), PT_SLOT_WALK);
}

// ---- Modes and orders --------------------------------------------------------------------------------

TEST_F(PartnerBaseTest, AFrozenPartnerDoesNothingAndKeepsHerHitPoints) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  PartnerSetMode(p, 0);
  const Vec4 at = p->position;
  const int16_t hp = p->hp;
  // The game's count is made to differ from her own hp, so a frame that copied it across while she
  // is frozen would show in the comparison below.
  g_SystemWork->game.partnerHp = 100;
  // Cleared after the mode change, so that a request found at the end must have been raised during
  // the ten frames.
  p->requestBits = 0;
  Pending(p, 30);
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_FOLLOW, 2, 0);
  for (int i = 0; i < 10; ++i) RoomFrame();
  EXPECT_EQ(p->hp, hp);
  EXPECT_EQ(p->position.z, at.z);
  EXPECT_EQ(p->requestBits, 0);
  EXPECT_EQ(p->hitRecord.state & EM_HIT_PENDING, EM_HIT_PENDING);
  EXPECT_EQ(Bytes4(p), "(0,1,2,0)");
}

TEST_F(PartnerBaseTest, TheModesAsATable) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  // Mode 0 sets bit 0x1, mode 1 sets 0x2 and mode 4 sets 0x8, with 0x40 beside them. The repeated
  // modes show the exceptions: mode 1 in sub-state 16 keeps 0x1 and leaves the routine alone, and
  // mode 6 changes nothing while the main routine is 1.
  const struct {
    int mode;
    uint16_t before;
    uint8_t main, sub;
    uint16_t after;
    std::string routine;
  } cases[] = {
      {0, 0x18, 0, 1, 0x41, "(0,1,0,0)"},   {1, 0x1, 0, 1, 0x42, "(0,1,0,0)"},  {1, 0x1, 5, 0, 0x42, "(0,0,0,0)"},
      {1, 0x1, 0, 16, 0x41, "(0,16,0,0)"},  {2, 0x3, 0, 1, 0x40, "(0,1,0,0)"},  {3, 0x3, 0, 9, 0x40, "(0,0,0,1)"},
      {4, 0x2, 0, 0, 0x48, "(0,1,0,0)"},    {6, 0x40, 0, 1, 0x2, "(0,0,0,1)"},  {6, 0x40, 1, 0, 0x40, "(1,0,0,0)"},
  };
  for (const auto& c : cases) {
    // The go-to order is written afresh for each row, since a mode change may alter it, and the
    // yaw is marked as not given.
    p->goToPoint = Vec4{100, 0, 100, 1};
    p->goToYaw = kPartnerNoPoint;
    p->modeBits = c.before;
    Set(p, c.main, c.sub);
    PartnerSetMode(p, c.mode);
    EXPECT_EQ(p->modeBits, c.after) << "mode " << c.mode;
    EXPECT_EQ(Bytes4(p), c.routine) << "mode " << c.mode;
  }
  // Mode 3 brings her to the player unless she hides.
  PartnerSetMode(p, 3);
  EXPECT_NEAR(p->position.z, 0.0f, 1e-3f);
  // Without hit points no mode changes anything.
  g_SystemWork->game.partnerHp = 0;
  // Mode 0 would otherwise leave 0x41, as the first row of the table shows, so a 0 here proves
  // that the call was refused.
  p->modeBits = 0;
  PartnerSetMode(p, 0);
  EXPECT_EQ(p->modeBits, 0);
}

TEST_F(PartnerBaseTest, AGoToWithNeitherPointNorYawLeavesHerIdleAndWithAYawTurnsHerOnTheSpot) {
  // At (600, 600) she is about 849 from the player at the origin.
  PartnerBase* p = Pair({600, 0, 600, 1});  // within 1100 of the player: standing, she stays
  ASSERT_NE(p, nullptr);
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_FOLLOW, 2);
  PartnerGoTo(kPartnerNoPoint, 0, 0, kPartnerNoPoint, 0);
  EXPECT_EQ(p->routine[1], PARTNER_STAND);
  const Vec4 at = p->position;
  // This order has a yaw and no point, so arrival means the turn is finished. The loop waits for
  // the request bit and gives up after 120 frames, and the position checks show that she turned
  // without stepping.
  PartnerGoTo(kPartnerNoPoint, 0, 0, 1.0f, 0);
  for (int i = 0; i < 120 && !(p->requestBits & PARTNER_REQUEST_ARRIVED); ++i) p->Move();
  EXPECT_TRUE(p->requestBits & PARTNER_REQUEST_ARRIVED);
  EXPECT_NEAR(p->rotation.y, 1.0f, 0.02f);
  EXPECT_NEAR(p->position.x, at.x, 1.0f);
  EXPECT_NEAR(p->position.z, at.z, 1.0f);
}

TEST_F(PartnerBaseTest, WithinFourHundredOfHerGoToPointSheCrouchesCoveringHerHead) {
  PartnerBase* p = Pair({1000, 0, 1000, 1});
  ASSERT_NE(p, nullptr);
  // The point is about 141 from her, inside the 400, while the player is about 1414 away, too far
  // for his nearness to be what keeps her standing.
  PartnerGoTo(1100, 0, 1100, kPartnerNoPoint, 0);
  for (int i = 0; i < 120 && p->routine[1] != PARTNER_STAND; ++i) p->Move();
  ASSERT_EQ(p->routine[1], PARTNER_STAND);
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_STAND);
  std::vector<int> played;
  // A slot is noted when it differs from the last one noted, so a looping motion counts once. The
  // expected pair means the way into the crouch played first and the held crouch followed for the
  // rest of the 100 frames.
  for (int i = 0; i < 100; ++i) {
    p->Move();
    if (played.empty() || played.back() != PlayingOf(p)) played.push_back(PlayingOf(p));
  }
  EXPECT_EQ(played, (std::vector<int>{PT_SLOT_COVER_IN, PT_SLOT_COVER}));
  EXPECT_EQ(p->routine[2], 52);
}

TEST_F(PartnerBaseTest, TheIdlePauseIsAByteOfSixtyTo255Frames) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  for (int round = 0; round < 200; ++round) {
    Set(p, PARTNER_MAIN_NORMAL, PARTNER_STAND);
    // At 3000 from the player she would otherwise set off after him; waiting keeps her in the
    // standing routine that draws the pause.
    p->modeBits |= PARTNER_MODE_WAITING;
    p->Move();
    // The bound is 59 and not 60 because the frame that draws the pause already counts one off it.
    // The 200 rounds give a random draw many chances to fall too low.
    ASSERT_GE(p->idleCountdown, 59);
  }
}

// Face A fades in while an enemy stands behind her and out 30 to 93 frames after it has gone.
TEST_F(PartnerBaseTest, TheOverlayExpressionFollowsAnEnemyBehindHer) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  p->modeBits |= PARTNER_MODE_WAITING;
  p->Move();
  EXPECT_EQ(p->overlayFade, PARTNER_OVERLAY_NONE);
  auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  ASSERT_NE(enemy, nullptr);
  enemy->hp = 100;
  // Her facing is (sin yaw, cos yaw) in x and z, so subtracting it 2000 times over gives the point
  // straight behind. With yaw 0 and her z at 3000 the enemy stands at z 1000.
  const Vec4 behind{p->position.x - std::sin(p->rotation.y) * 2000.0f, p->position.y,
                    p->position.z - std::cos(p->rotation.y) * 2000.0f, 1.0f};
  ModelSetPosRotY(enemy, &behind, 0.0f);
  p->Move();
  EXPECT_EQ(p->overlayFade, PARTNER_OVERLAY_IN);
  // The enemy stays in the pool at the same place; having no hit points is enough for it to count
  // as gone.
  enemy->hp = 0;
  int frames = 0;
  while (p->overlayFade == PARTNER_OVERLAY_IN && frames < 200) p->Move(), ++frames;
  EXPECT_EQ(p->overlayFade, PARTNER_OVERLAY_OUT);
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 93);
}

// The head part takes the rotation script's choices, and holds still without hit points.
TEST_F(PartnerBaseTest, TheHeadScriptTurnsTheHeadPartUntilSheHasNoHitPoints) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  p->modeBits |= PARTNER_MODE_WAITING;
  bool turned = false;
  // A choice of the script may leave pitch and roll at zero, so up to ten script periods are
  // allowed before the head counts as not turning.
  for (int i = 0; i < 10 * PARTNER_HEAD_SCRIPT_FRAMES && !turned; ++i) {
    p->Move();
    turned = p->headScriptPitch != 0.0f || p->headScriptRoll != 0.0f;
  }
  ASSERT_TRUE(turned);
  const ModelPart* head = ModelGetJoint(p, PARTNER_HEAD_JOINT);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->extraRotation[0], p->headScriptPitch) << "the link of the frame turned it";
  EXPECT_EQ(head->extraRotation[2], p->headScriptRoll);
  g_SystemWork->game.partnerHp = 0;
  const float pitch = p->headScriptPitch, roll = p->headScriptRoll;
  // Two full periods are long enough for the script to have made another choice if it were still
  // running.
  for (int i = 0; i < 2 * PARTNER_HEAD_SCRIPT_FRAMES; ++i) p->Move();
  EXPECT_EQ(p->headScriptPitch, pitch);
  EXPECT_EQ(p->headScriptRoll, roll);
  g_SystemWork->game.partnerHp = 600;
}

TEST_F(PartnerBaseTest, WaitingSheCallsThePlayerEvery151Frames) {
  PartnerBase* p = Pair({0, 0, 5000, 1});
  ASSERT_NE(p, nullptr);
  PartnerSetMode(p, 1);
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_STAND);
  std::vector<int> calls;
  for (int frame = 1; frame <= 320; ++frame) {
    // The permission and the last voice are written again before each frame, so a 2 seen after
    // Move belongs to that frame and not to an earlier call.
    p->requestBits |= PARTNER_REQUEST_MAY_CALL;
    p->lastVoice = -1;
    p->Move();
    if (p->lastVoice == 2) calls.push_back(frame);
  }
  // 320 frames cover two periods of 151, and a third call would come at 453. The equal gaps show
  // that the count starts over after a call.
  EXPECT_EQ(calls, (std::vector<int>{151, 302}));
}

// ---- The state words -----------------------------------------------------------------------------------

TEST_F(PartnerBaseTest, TheStateBitsAndTheFollowStateAsTables) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  // The low bits tell what she does: 0x1 standing, 0x2 following, 0x80 for main routines 1 to 3,
  // and sub-state 10 split by actionKind into 0x100, 0x200 and 0x10000. Sub-states 15 and 16 carry
  // 0x40000000 and follow state 2, where the other rows have 0x20000000, or 0x00400000 when no
  // mode bit is set. Steps 12, 13 and 14 of sub-state 16 add 0x04000000, 0x08000000 and
  // 0x10000000.
  const struct {
    uint8_t main, sub, step;
    int32_t kind;
    uint16_t mode;
    uint32_t bits, follow;
  } cases[] = {
      {0, 0, 0, 0, 0x40, 0x20000001, 1},     {0, 1, 0, 0, 0x40, 0x20000002, 1},
      {0, 10, 0, 3, 0x40, 0x20000100, 1},    {0, 10, 0, 1, 0x40, 0x20000200, 1},
      {0, 10, 0, 4, 0x40, 0x20010000, 1},    {0, 15, 0, 0, 0x42, 0x41000000, 2},
      {0, 16, 12, 0, 0x40, 0x44000000, 2},   {0, 16, 13, 0, 0x40, 0x48000000, 2},
      {0, 16, 14, 0, 0x40, 0x50000000, 2},   {1, 0, 0, 0, 0x40, 0x20000080, 1},
      {2, 0, 0, 0, 0x40, 0x20000080, 1},     {3, 0, 0, 0, 0x40, 0x20000080, 1},
      {5, 0, 0, 0, 0x40, 0x20000001, 0x21},  {5, 1, 0, 0, 0x40, 0x20000008, 0x21},
      {0, 0, 0, 0, 0x00, 0x00400001, 1},     {0, 1, 0, 0, 0x48, 0x20000002, 0x21},
      {0, 18, 0, 0, 0x40, 0x20000000, 0x21}, {0, 19, 0, 0, 0x40, 0x20000000, 0x11},
  };
  for (const auto& c : cases) {
    Set(p, c.main, c.sub, c.step);
    p->actionKind = c.kind;
    p->modeBits = c.mode;
    p->requestBits = 0;
    EXPECT_EQ(PartnerGetStateBits(), c.bits) << int{c.main} << "," << int{c.sub} << "," << int{c.step};
    EXPECT_EQ(PartnerGetFollowState(), c.follow) << int{c.main} << "," << int{c.sub};
  }
  // A reached go-to order and the lifted and special words.
  Set(p, 0, 0);
  p->modeBits = 0x48;
  // Arrival adds 0x00800000 to the 0x20000001 of a standing partner.
  p->requestBits = PARTNER_REQUEST_ARRIVED;
  EXPECT_EQ(PartnerGetStateBits(), 0x20800001u);
  // Mode 0x48 by itself gives follow state 0x21, as in the table, and would hide the 0x8 that the
  // lifted flag adds to the plain 1.
  p->modeBits = 0x40;
  StatFlagSet(PT_STAT_LIFTED_FRAME);
  EXPECT_EQ(PartnerGetFollowState(), 0x9u);
  // The lifted flag is not taken back first, and the result has no 0x8 in it, so the special state
  // takes precedence.
  StatFlagSet(PT_STAT_SPECIAL);
  EXPECT_EQ(PartnerGetFollowState(), 0x21u);
  StatFlagSet(PT_STAT_NO_CALL);
  EXPECT_EQ(PartnerGetStateBits() & PARTNER_STATE_NO_CALL, PARTNER_STATE_NO_CALL);
  // Only the escorted partner has state bits; without a partner both words are 0.
  p->id = PARTNER_ID_NO_COMMANDS;
  EXPECT_EQ(PartnerGetStateBits(), 0u);
  g_PartnerUnit = nullptr;
  EXPECT_EQ(PartnerGetFollowState(), 0u);
}

// ---- The action check --------------------------------------------------------------------------------

TEST_F(PartnerBaseTest, TheActionCheckTakesTheFirstMatchOfTheWallsBuilt) {
  // A wall is its x range, its z, its height range and its attributes. The low 0x20 wall gives
  // code 1, or 7 while the player aims beside her; the tall ones share code 8 and are told apart
  // by actionKind. A kind of -1 means it is not compared.
  const struct {
    std::vector<Wall> walls;
    uint32_t status;  // the player's routine: aiming or standing
    int code;
    int kind;
  } cases[] = {
      {{}, 0, 0, -1},
      {{{-2000, 2000, 300, 0, 500, 0x20}}, 0, 1, -1},
      {{{-2000, 2000, 300, 0, 500, 0x20}}, 6, 7, -1},
      {{{-2000, 2000, 300, 0, 3000, 0x200000}}, 0, 8, 0},
      {{{-2000, 2000, 300, 0, 3000, 0x2000}}, 0, 8, 1},
      {{{-2000, 2000, 300, 0, 3000, 0x1000}}, 0, 8, 2},
      {{{-2000, 2000, 300, 0, 3000, 0x80000}}, 0, 8, 4},
  };
  for (const auto& c : cases) {
    SetRoom(c.walls);
    PartnerBase* p = Pair({0, 0, 0, 1});
    ASSERT_NE(p, nullptr);
    const Vec4 origin{0, 0, 0, 1};  // the spawn beside the player put her behind him
    ModelSetPosRotY(p, &origin, 0.0f);
    // The player far ahead (the code 7 case: aiming beside her).
    PlayerBase* player = PlPlayer();
    const Vec4 there = c.status == 6 ? Vec4{300, 0, 0, 1} : Vec4{0, 0, 6000, 1};
    ModelSetPosRotY(player, &there, 0.0f);
    player->routine[0] = 0, player->routine[1] = static_cast<uint8_t>(c.status), player->routine[2] = c.status ? 1 : 0;
    // Move is not called here, so what the check reads is prepared by hand: the player's status
    // after his routine is written, then the sensing, then the check.
    p->playerStatus = PlGetStatus();
    p->actionKind = -1;
    PartnerSense(p);
    EXPECT_EQ(PartnerActionCheck(p), c.code) << c.code;
    if (c.kind >= 0) {
      EXPECT_EQ(p->actionKind, c.kind);
    }
  }
}

// The room objects' answers as the test sets them.
struct ScriptedRoom final : PartnerRoom {
  bool start = false, raised = false;
  bool StartAction(ModelObject*) override { return start; }
  bool RaisedAhead(const ModelObject*) override { return raised; }
};

// A room object's own action on her is code 5, one raised ahead code 11; following, code 11 leaves her
// waiting below it (sub-state 19) until the lines between them are clear both ways, then she stands.
TEST_F(PartnerBaseTest, ARoomObjectsActionIsCode5AndARaisedTopAheadLeavesHerWaitingBelowIt) {
  ScriptedRoom room;
  PartnerRoomBind(&room);
  PartnerBase* p = Pair({0, 0, 0, 1});
  ASSERT_NE(p, nullptr);
  const Vec4 origin{0, 0, 0, 1}, far{0, 0, 6000, 1};
  ModelSetPosRotY(p, &origin, 0.0f);
  ModelSetPosRotY(PlPlayer(), &far, 0.0f);
  p->playerStatus = PlGetStatus();
  PartnerSense(p);
  // With both answers false the code is 0, so the 5 and the 11 below come from the room object
  // alone.
  EXPECT_EQ(PartnerActionCheck(p), 0);
  room.start = true;
  EXPECT_EQ(PartnerActionCheck(p), 5);
  room.start = false, room.raised = true;
  EXPECT_EQ(PartnerActionCheck(p), 11);
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_FOLLOW, 1);
  p->Move();
  EXPECT_EQ(p->routine[1], PARTNER_WAIT_BELOW);
  room.raised = false;
  for (int i = 0; i < 5 && p->routine[1] == PARTNER_WAIT_BELOW; ++i) p->Move();
  EXPECT_EQ(p->routine[1], PARTNER_STAND) << "nothing stands between them";
  // The room is a local of this test, and the binding has to go before it does, or later tests
  // would call through a dangling pointer.
  PartnerRoomBind(nullptr);
}

// ---- The special actions -------------------------------------------------------------------------------

TEST_F(PartnerBaseTest, AfterDuckingHerChestCapsuleIs200) {
  PartnerBase* p = Pair({300, 0, 300, 1});
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->shapes[0].radius, 150.0f);
  PlayerBase* player = PlPlayer();
  // Sub-state 6 with step 1 is the player's aim, which holds her in the duck; writing both back to
  // 0 below lets her rise.
  player->routine[0] = 0, player->routine[1] = 6, player->routine[2] = 1;  // aiming
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_DUCK);
  p->Move();
  EXPECT_FLOAT_EQ(p->shapes[0].radius, 1.0f) << "shots pass over her";
  EXPECT_EQ(p->body.flags & HIT_BODY_ON, 0);
  player->routine[1] = 0, player->routine[2] = 0;  // the aim left
  for (int i = 0; i < 60 && p->routine[1] == PARTNER_DUCK; ++i) p->Move();
  EXPECT_EQ(p->routine[1], PARTNER_STAND);
  // Rising does not bring back the 150 she was spawned with: the chest capsule goes from 150 to 1
  // and then to 200.
  EXPECT_FLOAT_EQ(p->shapes[0].radius, 200.0f);
  EXPECT_FLOAT_EQ(p->shapes[0].length, 130.0f);
  EXPECT_EQ(p->body.flags & HIT_BODY_ON, HIT_BODY_ON);
}

TEST_F(PartnerBaseTest, TheHelpPromptLeadsToTheJumpIntoHisArms) {
  // She stands 2000 up and 1600 ahead of the player, and a yaw of about pi turns her toward him.
  PartnerBase* p = Pair({0, 2000, 1600, 1}, 3.14159f);
  ASSERT_NE(p, nullptr);
  p->requestBits |= PARTNER_REQUEST_HELP;
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_WAIT_HELP);
  const ActionPromptEntry* help = nullptr;
  for (int i = 0; i < 10 && !help; ++i) {
    // The list is emptied before each frame, so an entry found belongs to the frame just run. The
    // loop ends at the first find, before another reset could overwrite the entry that help points
    // to.
    ActionPromptReset(g_ActionPrompts);
    p->Move();
    for (uint32_t k = 0; k < g_ActionPrompts.count; ++k)
      if (g_ActionPrompts.entries[k].caption == 28) help = &g_ActionPrompts.entries[k];
  }
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->kind, 6);
  // Calling the entry's callback with its own target and user stands in for the player pressing
  // the button.
  help->callback(help->target, help->user);
  EXPECT_EQ(p->routine[1], PARTNER_JUMP_TO_ARMS);
  p->Move();
  EXPECT_EQ(PlPlayer()->routine[0], PL_MAIN_EXTERNAL) << "he holds still while she jumps";
  EXPECT_EQ(PlayingOf(p), PT_SLOT_JUMP_HELP);
}

TEST_F(PartnerBaseTest, TheLadderClimbPlaysOncePerRung) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  p->actionKind = 1;
  // The number of rungs to climb, and so the number of times slot 79 has to play.
  p->counters[0] = 3;
  Set(p, PARTNER_MAIN_NORMAL, PARTNER_LADDER);
  std::vector<int> played;
  for (int i = 0; i < 800 && p->routine[1] == PARTNER_LADDER; ++i) {
    p->Move();
    // A slot is noted when it changes or when its motion is back below position 1, so repeats of
    // one motion count separately. For three rungs, the change from 78 to 79 notes the first climb
    // and two restarts note the others.
    if (played.empty() || played.back() != PlayingOf(p) || p->motion.position < 1.0f)
      if (played.empty() || !(played.back() == PlayingOf(p) && p->motion.position >= 1.0f)) played.push_back(PlayingOf(p));
  }
  EXPECT_EQ(p->routine[1], PARTNER_STAND);
  EXPECT_EQ(std::count(played.begin(), played.end(), 79), 3) << "the climb, once a rung";
  EXPECT_EQ(played.front(), 78);
  EXPECT_EQ(played.back(), 80);
  EXPECT_EQ(p->modeBits & PARTNER_MODE_BUSY, 0);
}

TEST_F(PartnerBaseTest, HidingGivesUpAfter300Frames) {
  PartnerBase* p = Pair({0, 0, 3000, 1});
  ASSERT_NE(p, nullptr);
  const Vec4 place{0, 0, 7000, 0};  // nothing to hide behind there
  PartnerHideAt(&place, 1);
  ASSERT_EQ(p->routine[1], PARTNER_HIDE);
  int frames = 0;
  while (p->routine[1] == PARTNER_HIDE && frames < 400) {
    // She is put back every frame so that she cannot arrive, which leaves the time limit as the
    // way out. The cap of 400 ends the loop if the limit never comes.
    p->position = Vec4{0, 0, 3000, 1};  // kept from the place
    p->Move();
    ++frames;
  }
  EXPECT_EQ(p->routine[1], PARTNER_STAND);
  EXPECT_GT(frames, 300);
  EXPECT_LT(frames, 320);
}

// ---- Hits and hazards ------------------------------------------------------------------------------

TEST_F(PartnerBaseTest, TheHitCheckByKindAndCostume) {
  // Under setting 0, kind 2 kills, kind 24 costs 300, and kind 25 is taken except in sub-state 15,
  // where it stays pending. Under setting 2, kinds 25, 31 and 32 stay pending, 2 and 24 are used
  // up without effect, and 13 still starts a reaction but costs nothing. Kinds 18 and 19 carry a
  // float in the integer value, so bit_cast passes its bits unconverted.
  const struct {
    uint8_t setting, kind;
    uint8_t sub;  // her sub-state before
    int32_t value;
    bool pending;
    uint8_t main, after;  // her routine afterwards
    int hp;
  } cases[] = {
      {0, 2, 0, 0, false, 2, 0, 0},       {0, 24, 0, 0, false, 1, 0, 300},  {0, 14, 0, 0, false, 0, 0, 600},
      {0, 23, 0, 0, false, 0, 0, 600},    {0, 25, 0, 0, false, 1, 0, 600},  {0, 25, 15, 0, true, 0, 15, 600},
      {0, 13, 0, 0, false, 1, 0, 0},      {0, 18, 0, std::bit_cast<int32_t>(9.5e6f), false, 0, 7, 600},
      {0, 19, 0, std::bit_cast<int32_t>(8.9e6f), false, 1, 0, 0},
      {2, 25, 0, 0, true, 0, 0, 600},     {2, 31, 0, 0, true, 0, 0, 600},   {2, 32, 0, 0, true, 0, 0, 600},
      {2, 2, 0, 0, false, 0, 0, 600},     {2, 24, 0, 0, false, 0, 0, 600},  {2, 13, 0, 0, false, 1, 0, 600},
  };
  for (const auto& c : cases) {
    g_SystemWork->game.costumeChoice = c.setting;
    g_SystemWork->game.partnerHp = 600;
    PartnerBase* p = Pair({0, 0, 3000, 1});
    ASSERT_NE(p, nullptr);
    Set(p, 0, c.sub);
    Pending(p, c.kind, Vec4{0, 0, 4000, 1}, c.value);
    PartnerHitCheck(p);
    const std::string what = "setting " + std::to_string(c.setting) + " kind " + std::to_string(c.kind);
    EXPECT_EQ((p->hitRecord.state & EM_HIT_PENDING) != 0, c.pending) << what;
    EXPECT_EQ(p->routine[0], c.main) << what;
    // The sub-state is compared just for the normal routine; in rows that end in a reaction or
    // death the table's last byte has no meaning.
    if (c.main == 0) {
      EXPECT_EQ(p->routine[1], c.after) << what;
    }
    EXPECT_EQ(g_SystemWork->game.partnerHp, c.hp) << what;
    // Empties the pool so that the next row spawns her into a clean one.
    EnemyPoolInit(16);
  }
  g_SystemWork->game.costumeChoice = 0;
}

// A damage area's hit: the damage, the light or heavy reaction turned to the side it comes from, and
// the death routine once her hit points are used up.
TEST_F(PartnerBaseTest, ADamageAreaHurtsHerWithTheReactionOfItsHeavyBitAndItsDirection) {
  // Light reactions start at 0 and heavy ones at 2, and a hit from ahead adds 1: light from ahead
  // is 1, heavy from ahead 3, heavy from behind 2. Without a direction nothing is added. The last
  // row takes all 600 hit points, and its reaction is not compared because the main routine is 2.
  const struct {
    int damage, heavy;
    float direction;  // the area's; 123.0 none
    uint8_t main;
    int reaction, hp;
  } cases[] = {
      {100, 0, 0.0f, 1, 1, 500},                  // from ahead: the light front form
      {100, 1, 0.0f, 1, 3, 500},                  // heavy
      {100, 1, 3.14159f, 1, 2, 500},              // from behind
      {100, 0, kPartnerNoDirection, 1, 0, 500},   // no direction: the reaction as given
      {600, 0, 0.0f, 2, 1, 0},                    // the last hit points: the death routine
  };
  for (const auto& c : cases) {
    g_SystemWork->game.partnerHp = 600;
    PartnerBase* p = Pair({0, 0, 3000, 1});
    ASSERT_NE(p, nullptr);
    PartnerDamage(10, c.damage, c.heavy, 0xFF, c.direction);
    const std::string what = "damage " + std::to_string(c.damage) + " heavy " + std::to_string(c.heavy);
    EXPECT_EQ(p->routine[0], c.main) << what;
    if (c.main == 1) {
      EXPECT_EQ(p->actionKind, c.reaction) << what;
    }
    EXPECT_EQ(g_SystemWork->game.partnerHp, c.hp) << what;
    EnemyPoolInit(16);
  }
  PartnerDamage(10, 100, 0, 0xFF, 0.0f);  // no partner: nothing
}

TEST_F(PartnerBaseTest, TheHazardKinds) {
  // Kinds 1, 2 and 8 kill outright. Kind 4 also takes all her hit points, but while she is lifted
  // it goes through reaction 11. Kind 5 costs 300 with reaction 2, and kind 3 does nothing.
  const struct {
    int kind;
    bool lifted;
    uint8_t main;
    int32_t action;
    int hp;
  } cases[] = {{1, false, 2, 0, 0}, {4, true, 1, 11, 0}, {2, true, 2, 0, 0}, {8, false, 2, 0, 0},
               {5, false, 1, 2, 300}, {3, false, 0, 0, 600}};
  for (const auto& c : cases) {
    g_SystemWork->game.partnerHp = 600;
    PartnerBase* p = Pair({0, 0, 3000, 1});
    ASSERT_NE(p, nullptr);
    // A new pool for each row leaves the event added next as the sole hazard, placed exactly where
    // she stands.
    AlertEventPoolInit(20);
    AlertEventAdd(&g_AlertEventPool, c.kind, 100, p->position, 2000.0f, 5000.0f);
    if (c.lifted) StatFlagSet(PT_STAT_LIFTED);
    p->actionKind = 0;
    PartnerHazardCheck(p);
    EXPECT_EQ(p->routine[0], c.main) << "kind " << c.kind;
    if (c.main == 1) {
      EXPECT_EQ(p->actionKind, c.action) << "kind " << c.kind;
    }
    EXPECT_EQ(g_SystemWork->game.partnerHp, c.hp) << "kind " << c.kind;
    // Cleared so that a lifted row does not make the next one lifted too.
    StatFlagClear(PT_STAT_LIFTED);
  }
}

TEST_F(PartnerBaseTest, ThePlayersDeathSendsHerDownFromTheFreeSubStatesOnly) {
  // Sub-states 11, 13, 15, 19 and 20 end at once on this bare room (no handler, nothing to hold or
  // wait for): they finish first, stand and go down in the same frame, so they are left out.
  for (uint8_t sub : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 17, 18}) {
    PartnerBase* p = Pair({0, 0, 3000, 1});
    ASSERT_NE(p, nullptr);
    g_SystemWork->game.playerHp = 0;
    Set(p, 0, sub, 1);
    // The ladder counts its rungs in counters[0]; a count still to run keeps it from finishing
    // within the single frame tested here.
    p->counters[0] = 5;
    p->Move();
    // Sub-states 0 to 3, 5, 6 and 14 give way to the player's death at once; the others in the
    // list run on, and her main routine does not become the player-down one in this frame.
    const bool down = sub == 0 || sub == 1 || sub == 2 || sub == 3 || sub == 5 || sub == 6 || sub == 14;
    EXPECT_EQ(p->routine[0] == PARTNER_MAIN_PLAYER_DOWN, down) << "sub-state " << int{sub};
    if (down) {
      EXPECT_EQ(p->hitRecord.timer & EM_HIT_TIMER_HOLD, EM_HIT_TIMER_HOLD);
    }
    // Revives the player so that the next partner is set up beside a living one.
    g_SystemWork->game.playerHp = 1200;
  }
}

}  // namespace
}  // namespace player_partner_partner_test
}  // namespace pltest
