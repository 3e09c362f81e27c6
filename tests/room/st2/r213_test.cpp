// Room 0x213 on recording fakes: the gate's angle rebuilt from the lever and chain flags (0.3490658,
// 0.7853982 and a tenth of a degree a released chain, pi/2 once down, chains and weights gone), the
// lever's question, the waves by the game variant, and the room's missing blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r213_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x213;

class R213 : public St2Test {
 protected:
  // The areas and set objects are built once here, while a test may call Start several times, so
  // whatever one set-up changes on an object is still there at the next Start.
  void SetUp() override {
    St2Test::SetUp();
    Areas();
    SetObjectsAt({17, 18, 30, 59, 64, 65, 66, 68, 69});
    PlayerAway();
  }
  // The variant and the scripted answer are shared by all tests. The link effect test relies on
  // the answer being back at 1, since it never sets one itself.
  void TearDown() override {
    g_SystemWork->game.normalDifficulty = 0;
    scene_test::Recorded().answer = 1;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> items;
    for (int id = 135; id <= 142; ++id) items.push_back(ItemArea(id));
    Build({ScriptArea(2), ScriptArea(4, false)}, items);
  }
  // The trace is emptied before the set-up runs, so the lines a test finds come from this start
  // and not from an earlier case.
  void Start(uint32_t flags, const room_test::Bytes& file = room_test::R213File()) {
    Trace().clear();
    St2Test::Start(kRoom, flags, file, R213Init);
  }
  // Gives the trace text for a gate angle to seven decimals: 0.7853982f becomes "GateAt
  // 0.7853982". It hides the fixture's own At, which is why area positions are written St2Test::At
  // here.
  static std::string At(float angle) {
    char s[32];
    std::snprintf(s, sizeof s, "GateAt %.7f", static_cast<double>(angle));
    return s;
  }
  // An object that does not exist counts as not shown.
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND); }
};

TEST_F(R213, TheGatesAngleIsRebuiltFromTheLeverAndChainFlags) {
  struct Case {
    uint32_t flags;
    float angle;
    const char* chain0;
    const char* chain1;
    bool weightsShown;
  };
  // Each of flags 3 and 4 adds 0.0017453294 to the raised angle: one gives 0.7871435, both give
  // 0.7888889. With flag 7 the angle is pi/2 whatever the chains add.
  const Case cases[] = {
      {0, 0.3490658f, nullptr, nullptr, true},
      {Flag(1), 0.7853982f, "Chain 0 mode 1", "Chain 1 mode 1", true},
      {Flag(1) | Flag(3), 0.7853982f + 0.0017453294f, "Chain 0 mode 2", "Chain 1 mode 1", false},
      {Flag(1) | Flag(3) | Flag(4), 0.7853982f + 2 * 0.0017453294f, "Chain 0 mode 2", "Chain 1 mode 2", false},
      {Flag(1) | Flag(3) | Flag(4) | Flag(7), 1.5707964f, "Chain 0 mode 3", "Chain 1 mode 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EvtTaskKillAll();
    // An earlier case may have hidden these objects. Showing them again means a hidden weight is
    // the work of this case's set-up.
    for (int n : {17, 18, 64, 65}) SetObjShow(n, 1);
    Start(c.flags);
    EXPECT_TRUE(Traced(At(c.angle)));
    ASSERT_NE(SetObjGet(59), nullptr);
    EXPECT_NEAR(SetObjGet(59)->rotation.z, -c.angle, 1e-6);
    EXPECT_TRUE(Traced("Chain 0 mode 0"));
    // The null test comes first so that no string is built from a null pointer. For a null entry
    // both sides are false, and the count of "Chain " lines below does the checking instead.
    EXPECT_EQ(c.chain0 != nullptr, c.chain0 && Traced(c.chain0));
    EXPECT_EQ(c.chain1 != nullptr, c.chain1 && Traced(c.chain1));
    if (!c.chain0) { EXPECT_EQ(Calls("Chain "), 2) << "built, not armed"; }
    EXPECT_EQ(Shown(64), c.weightsShown);
    if (c.flags & Flag(7)) {
      EXPECT_NE(RoomGetState(kRoom)->flags & Flag(4), 0u) << "flag 4 set with the gate down";
      EXPECT_FALSE(Shown(65));
    }
    // The two counts are equal only if no other kind of fault was traced.
    EXPECT_EQ(Calls("RoomFault"), Calls("RoomFault no prop data")) << "only the props' core data is missing";
  }
}

TEST_F(R213, TheLeverRaisesTheGateOnlyOnTheFirstAnswer) {
  Start(0);
  // Both answers run on one start, so the second pass also shows that the question can be asked
  // again after a refusal.
  for (uint8_t answer : {2, 3}) {
    SCOPED_TRACE(answer);
    scene_test::Recorded().answer = answer;
    PlayerTo(St2Test::At(4));
    ASSERT_TRUE(FramesUntil(R213Frame, "Answer " + std::to_string(answer), 40));
    // The player leaves before the extra frames, so standing in the area cannot bring the question
    // up again.
    PlayerAway();
    RoomFrames(R213Frame, 3);
    EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(1), 0u);
    EXPECT_NE(AreaIsEnabled(4), 0);
    EXPECT_NEAR(SetObjGet(59)->rotation.z, -0.3490658f, 1e-6);
  }
  scene_test::Recorded().answer = 1;
  PlayerTo(St2Test::At(4));
  ASSERT_TRUE(FramesUntil(R213Frame, "Answer 1", 40));
  PlayerAway();
  // Raised to 0.7853982, then a chain's step on; the shake ends at the angle.
  ASSERT_TRUE(FramesUntil(R213Frame, "GateMove 0.7871435", 400));
  // One chain step is 0.0017453, so 0.7853982 + 0.0017453 gives the 0.7871435 waited for above.
  // The raised angle has to be traced before it.
  EXPECT_LT(Position("GateMove 0.7853982"), Position("GateMove 0.7871435"));
  RoomFrames(R213Frame, 12);
  const uint32_t flags = RoomGetState(kRoom)->flags;
  EXPECT_NE(flags & Flag(1), 0u);
  EXPECT_NE(flags & Flag(8), 0u);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_FLOAT_EQ(SetObjGet(30)->rotation.x, 1.5707964f);
  EXPECT_NEAR(SetObjGet(59)->rotation.z, -(0.7853982f + 0.0017453294f), 1e-6);
}

// Effects recorded by number with their point and turn.
struct EffectPorts : scene_test::Recorder {
  // Copies the point and turn, as the pointers may not outlive the call. Both lists grow on every
  // call, a null adding a default Vec4, so one index means the same effect in each.
  void EffSpawn(ModelObject* owner, int joint, const Vec4* at, const Vec4* turn, int bank, int number, uint32_t id,
                uint32_t group, const void* tag, const void* block) override {
    points[number].push_back(at ? *at : Vec4{});
    turns[number].push_back(turn ? *turn : Vec4{});
    Recorder::EffSpawn(owner, joint, at, turn, bank, number, id, group, tag, block);
  }
  std::map<int, std::vector<Vec4>> points, turns;
};

// The lever's chain link shows effect 12 at each weight (64 and 65) with the weight's turn.
TEST_F(R213, TheLeversLinkEffectStandsAtEachWeight) {
  MathRandSourceSet([]() -> uint32_t { return 128; });  // scripted draws: the shared generator stays where it was
  // Static, so the bound pointer stays valid after the test body returns; the lists are therefore
  // emptied by hand.
  static EffectPorts ports;
  ports.points.clear(), ports.turns.clear();
  ScePortsBindAll(&ports);
  // Replaces the fixture's placement before the set-up. The weights differ in x and z, and only 65
  // is turned (0.5 about y), so a swapped point or turn would show.
  SetObjects({{17}, {18}, {30}, {59}, {64, 0, 0, 0, 255, 64000.0f, 0.0f, 30000.0f},
              {65, 0, 0, 0, 255, 65000.0f, 0.0f, 31000.0f, 0.0f, 0.5f, 0.0f}, {66}, {68}, {69}});
  Start(0);
  PlayerTo(St2Test::At(4));
  ASSERT_TRUE(FramesUntil(R213Frame, "RoomFlagSet 8", 400));
  PlayerAway();
  const std::vector<Vec4>& at = ports.points[12];
  ASSERT_EQ(at.size(), 2u);
  EXPECT_FLOAT_EQ(at[0].x, 64000.0f);
  EXPECT_FLOAT_EQ(at[1].x, 65000.0f);
  EXPECT_FLOAT_EQ(at[1].z, 31000.0f);
  EXPECT_FLOAT_EQ(ports.turns[12][1].y, 0.5f);
  MathRandSourceSet(nullptr);
}

TEST_F(R213, TheWavesBindEntries194And195OnlyWithTheVariant) {
  for (bool variant : {false, true}) {
    SCOPED_TRACE(variant);
    EvtTaskKillAll();
    g_SystemWork->game.normalDifficulty = variant ? 1 : 0;
    Start(Flag(0));
    RoomFrames(R213Frame, 5);
    EXPECT_EQ(AreaIsEnabled(2), 0);
    for (int entry : {196, 198, 199, 201}) EXPECT_TRUE(Traced("Bind " + std::to_string(entry))) << entry;
    // Compared with the variant itself, so the entries must be absent without it as well as
    // present with it.
    EXPECT_EQ(Traced("Bind 194"), variant);
    EXPECT_EQ(Traced("Bind 195"), variant);
    EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(12)) != 0, variant);
    // None of the four stands: entry 202 comes, once.
    EXPECT_EQ(Calls("Bind 202"), 1);
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(13), 0u);
  }
}

TEST_F(R213, MissingBlocksAreOneLineEachAndTheGateStillStands) {
  // Capturing starts before the set-up so that lines written during it are caught too.
  testing::internal::CaptureStderr();
  Start(Flag(1), room_test::R213File({1, 14, 27}));
  RoomFrames(R213Frame, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  for (const char* line : {"st2/r213.dat: block 1 entry 1", "st2/r213.dat: block 14 entry 2", "st2/r213.dat: no block 27"})
    EXPECT_NE(err.find(line), std::string::npos) << line;
  // Flag 1 alone stands for the raised lever with no chain released, hence the plain 0.7853982
  // even without the three blocks.
  EXPECT_TRUE(Traced(At(0.7853982f)));
}

}  // namespace

}  // namespace room_st2_r213_test
