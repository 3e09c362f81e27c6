// Type 0x2B's attacks, poles, props and breakable points: the points' two rules by room and a point
// outside them, the state byte written only into the loaded room's block, the leave-one-hit-point bit,
// the long pound once a life, the charge that stops when stuck or walled, the pole's burst after the
// swing and after the throw, and the carried prop's records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em2b.h"
#include "prog/em/em2b_attack.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/scenario/data/read.h"
#include "prog/runtime/memory/sys_flag.h"

namespace em_em2b_attack_test {

namespace {

using enemy_test::RandScript;
using em_test::EmTypeTest;
using em_test::EmiPointDef;

// The pole and the carried prop as the object enemies would answer: the calls recorded.
struct PoleForm : enemy_test::RecordingServices {
  // The map's operator[] adds a missing pole as false, so a pole nobody has taken counts as free.
  // Nothing here sets the entry back, and a removed pole still reads as taken.
  bool Em59IsFree(EnemyBase* pole) override { return !taken[pole]; }
  void Em59Take(EnemyBase* pole) override { taken[pole] = true; }
  void Em59Attach(EnemyBase*, ModelObject*, int joint, int) override { attached.push_back(joint); }
  void Em59Place(EnemyBase*) override { ++placed; }
  // Clears the hit points but does not release the object, so a test can still compare the
  // recorded pointer with its own pole afterwards.
  void Em59Remove(EnemyBase* pole) override {
    removed.push_back(pole);
    pole->hp = 0;
  }
  // The call is recorded before the model is checked, so made also grows when an empty model block
  // yields no prop.
  EnemyBase* EmCarriedPropCreate(const EmBlock& model, const EmBlock&, const Vec4*, const Vec4*, int kind,
                                 int index) override {
    made.push_back({kind, index});
    return model ? enemy_test::Plain(EM2B_PROP_ID) : nullptr;
  }
  // A null velocity or attack is stored as a zeroed entry, so each throw adds exactly one element
  // to thrown and one to attacks. A drop adds to attacks alone, and the two lists keep the same
  // indices only while nothing has been dropped.
  void EmCarriedPropThrow(EnemyBase*, const Vec4* velocity, EmAttackParam* attack) override {
    thrown.push_back(velocity ? *velocity : Vec4{});
    attacks.push_back(attack ? *attack : EmAttackParam{});
  }
  void EmCarriedPropDrop(EnemyBase*, EmAttackParam* attack) override {
    attacks.push_back(attack ? *attack : EmAttackParam{});
  }
  void EmCarriedPropSetHitSound(EnemyBase*, int category, int index, int subBank) override {
    sounds.push_back({category, index, subBank});
  }
  void EmCarriedPropSetHitEffect(EnemyBase*, int bank, int number) override { effects.push_back({bank, number}); }
  void EmCarriedPropBreak(EnemyBase* prop) override { broken.push_back(prop); }

  std::map<EnemyBase*, bool> taken;
  std::vector<int> attached;
  int placed = 0;
  std::vector<EnemyBase*> removed, broken;
  std::vector<std::pair<int, int>> made, effects;
  std::vector<Vec4> thrown;
  std::vector<EmAttackParam> attacks;
  std::vector<std::vector<int>> sounds;
};

class Em2bAttackTest : public EmTypeTest {
 protected:
  // The recording form is bound after the base set-up and before any giant is spawned, so the pole
  // and prop calls of the tests land in form.
  void SetUp() override {
    EmTypeTest::SetUp();
    EmPortsBindAll(&form);
    PutType(0x2B, em_test::Em2bPack().Build());
    RandScript::Set({});
  }
  void TearDown() override {
    // Empties the room's slot while emi_ still exists. The fixture's members are destroyed only
    // after TearDown, and the slot must not go on naming their bytes in the next test.
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
    EmTypeTest::TearDown();
  }
  // The room's marker points, kept as the room load keeps them.
  void Points(const std::vector<EmiPointDef>& points) {
    // The bytes are kept in a member because they have to outlive this call. A second call
    // replaces them, which is why the room's slot is filled again straight after.
    emi_ = em_test::EmiBlock(points);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(emi_.data(), static_cast<uint32_t>(emi_.size()));
  }
  static EmiPoint Point(uint32_t n) {
    // Zeroed first because the result of EmiPointGet is dropped here. Tests that care whether the
    // point exists call EmiPointGet themselves.
    EmiPoint p{};
    EmiPointGet(n, &p);
    return p;
  }
  // Looks at flags 0 to 7 only and returns them in ascending order, so expected lists must be
  // ascending too. A test concerned with a higher flag has to ask for it separately.
  static std::vector<uint32_t> FlagsSet() {
    std::vector<uint32_t> out;
    for (uint32_t f = 0; f < 8; ++f)
      if (FlagArrayTest(f)) out.push_back(f);
    return out;
  }
  static void ClearFlags() {
    for (uint32_t f = 0; f < 8; ++f) FlagArrayClear(f);
  }
  Em2b* Giant(const Vec4& at = {0, 0, 0, 1}) { return Spawn<Em2b>(0x2B, at, 2, 0, 1000); }

  PoleForm form;
  enemy_test::Bytes emi_;
};

TEST_F(Em2bAttackTest, TheBreakablePointsSetTheirRoomsFlags) {
  struct Case {
    uint16_t room;
    uint8_t index, state;
    std::vector<uint32_t> flags;
  };
  // The rows follow one rule per room. In 0x119 the flag is the index, and an intact point also
  // sets index + 3, so index 2 gives 2 and 5. In 0x11E it is index + 2 for an intact point only,
  // and in 0x50A index - 2. Room 0x105 has no rule, so its point breaks without a flag.
  const Case cases[] = {
      {0x119, 1, EM2B_POINT_DAMAGED, {1}},     {0x119, 1, EM2B_POINT_INTACT, {1, 4}},
      {0x119, 2, EM2B_POINT_INTACT, {2, 5}},   {0x11E, 0, EM2B_POINT_INTACT, {2}},
      {0x11E, 1, EM2B_POINT_INTACT, {3}},      {0x50A, 2, EM2B_POINT_INTACT, {0}},
      {0x50A, 3, EM2B_POINT_INTACT, {1}},      {0x11E, 2, EM2B_POINT_DAMAGED, {}},
      {0x105, 1, EM2B_POINT_INTACT, {}},
  };
  for (const Case& c : cases) {
    g_SystemWork->game.currentRoom = c.room;
    // The flags are global and outlast a case, so without this a row would also see the flags of
    // the rows before it.
    ClearFlags();
    Points({{0, 0, 0, 0, EM2B_EMI_BREAKABLE, c.index, c.state}});
    // Point(0) hands over a copy. The state checked below is read again from the block, so it
    // shows what the call wrote there and not what was passed in.
    Em2bBreakByRoom(0, Point(0));
    EXPECT_EQ(FlagsSet(), c.flags) << std::hex << c.room << " index " << int(c.index) << " state " << int(c.state);
    // Room 0x11E is the exception: a point there that is not intact is left as it was, so its old
    // state is expected. Only the row with index 2, damaged, takes this path.
    const bool broke = !(c.room == 0x11E && c.state != EM2B_POINT_INTACT);
    EXPECT_EQ(Point(0).paramA, broke ? uint8_t{EM2B_POINT_DESTROYED} : c.state) << std::hex << c.room;
  }
}

TEST_F(Em2bAttackTest, APointOutsideItsRuleIsDestroyedWithoutAFlagAndOneLine) {
  // Run through the rules of the table above, these indices would give flags 3 and 6, flags 64 and
  // 67, and flag 6. The first and last lie within what FlagsSet sees; 64 and 67 need their own
  // clearing and check.
  for (const auto& [room, index] : {std::pair<uint16_t, uint8_t>{0x119, 3}, {0x119, 64}, {0x11E, 4}}) {
    g_SystemWork->game.currentRoom = room;
    ClearFlags();
    FlagArrayClear(64);
    FlagArrayClear(67);
    Points({{0, 0, 0, 0, EM2B_EMI_BREAKABLE, index, EM2B_POINT_INTACT}});
    // Capture spans the break call alone, so the newline count below measures that call's output
    // and nothing from the set-up.
    testing::internal::CaptureStderr();
    Em2bBreakByRoom(0, Point(0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(FlagsSet().empty()) << int(index);
    EXPECT_FALSE(FlagArrayTest(64) || FlagArrayTest(67)) << "no flag outside the rule, the second form's neither";
    EXPECT_EQ(Point(0).paramA, EM2B_POINT_DESTROYED);
    char room_file[24];
    // The mask keeps three hex digits: room 0x119 is looked for as st1\r119.dat, with a single
    // backslash.
    std::snprintf(room_file, sizeof room_file, "st1\\r%03x.dat", room & 0xFFF);
    EXPECT_NE(err.find(room_file), std::string::npos) << err;
    EXPECT_NE(err.find("EMI point 0"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(Em2bAttackTest, TheStateByteGoesOnlyIntoTheLoadedRoomsBlock) {
  g_SystemWork->game.currentRoom = 0x119;
  Points({{0, 0, 0, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_INTACT}});
  // Read while the block is still the loaded one, because once the slot changes the point can no
  // longer be fetched.
  const EmiPoint kept = Point(0);
  // The copy has the same bytes at another address. A test of the contents alone would accept it,
  // so this shows that the block has to be the very one taken at the room load.
  enemy_test::Bytes copy = emi_;
  // The room changes: its block is no longer the loaded room's.
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = copy.data();
  ClearFlags();
  EXPECT_FALSE(Em2bBreakByRoom(0, kept));
  EXPECT_TRUE(FlagsSet().empty());
  EXPECT_EQ(emi_[16 + 22], EM2B_POINT_INTACT) << "nothing written into the old block";
  EXPECT_EQ(EmiPointCount(), 0u);
  EXPECT_FALSE(EmiPointSetState(0, EM2B_POINT_DESTROYED));
  // Points past the count do not exist.
  Points({{0, 0, 0, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_INTACT}});
  // With one point, 0 is the only valid index. Index 1 equals the count, so it is the first that
  // must be refused, for writing here and for reading below.
  EXPECT_FALSE(EmiPointSetState(1, EM2B_POINT_DESTROYED));
  EmiPoint past;
  EXPECT_FALSE(EmiPointGet(1, &past));
}

TEST_F(Em2bAttackTest, TheLeaveOneHitPointBitOnlyAtTwoOrMore) {
  // 2 and 1 are the two sides of the limit. The same kinds are asked again after the hit points
  // change, so the bit has to follow the player's present value on every request.
  for (const auto& [hp, keep] : {std::pair<int16_t, bool>{2, true}, {1, false}, {800, true}}) {
    g_SystemWork->game.playerHp = hp;
    for (int kind = 0; kind < EM2B_ATTACKS; ++kind)
      EXPECT_EQ((Em2bAttackRecord(kind)->flags & EM_ATTACK_KEEP_ONE) != 0, keep) << hp << " kind " << kind;
  }
  // At 1 hit point only the bit goes; the damage and reach of the records stay as they are.
  g_SystemWork->game.playerHp = 1;
  EXPECT_EQ(Em2bAttackRecord(EM2B_ATTACK_KICK)->damage, 400);
  EXPECT_EQ(Em2bAttackRecord(EM2B_ATTACK_CHARGE)->reach, 2000.0f);
}

TEST_F(Em2bAttackTest, TheLongPoundRunsOnceALife) {
  g_SystemWork->game.currentRoom = 0x119;
  Points({{0, 0, 3000, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_INTACT}, {0, 0, 3000, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_INTACT}});
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  std::vector<uint32_t> motions;
  for (int pound = 0; pound < 3; ++pound) {
    // The points go 0, 1, 0. The second pound is on a fresh point and still gets motion 36, so the
    // limit belongs to the giant and not to the point.
    u->playerPoint = pound % 2;
    // Entering the state anew makes the single Em2bPound call below run its opening step, where
    // the motion is chosen.
    Em2bTo(u, EM2B_POUND);
    Em2bPound(u);
    motions.push_back(u->ownSlot);
  }
  EXPECT_EQ(motions, (std::vector<uint32_t>{90, 36, 36}));
  EXPECT_TRUE(u->typeFlags & EM2B_LONG_POUND_DONE);
}

// The kick turns left by its mirrored form; only the kick of the first stride so turned ends with the
// follow-up of motion 42, every other with that of motion 87.
TEST_F(Em2bAttackTest, TheKicksFollowUpByItsSideAndStride) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  struct Case {
    uint8_t stride;
    float turn;
    uint8_t subStep;
  };
  for (const Case& c : {Case{1, -0.5f, 1}, Case{0, -0.5f, 0}, Case{1, 0.5f, 0}, Case{0, 0.5f, 0}}) {
    // Both values are set before the state is entered, since the first Em2bKick call already picks
    // the form and the follow-up from them.
    u->stride = c.stride;
    u->turnToFocus = c.turn;
    Em2bTo(u, EM2B_KICK);
    Em2bKick(u);
    EXPECT_EQ(u->routine[3], c.subStep) << int(c.stride) << " " << c.turn;
  }
}

TEST_F(Em2bAttackTest, TheChargeRunStopsWhenStuckOrWalled) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  // Way 0 is stuck, way 1 meets a wall, and way 2 has neither and must keep running. One giant
  // serves all three, so way 2 passes only if nothing of the earlier ways is left over.
  for (int way = 0; way < 3; ++way) {
    // Starts the collision set afresh, so that the wall of way 1 is gone when way 2 runs.
    HitSysSat.Init(8);
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_CHARGE, 2);
    Em2bCharge(u);
    ASSERT_EQ(u->routine[2], 3);
    if (way == 0) u->stuck = 3;
    if (way == 1) {
      // The wall is 8000 wide and stands 2000 further along z than where the giant is now, so it
      // is measured after the first Em2bCharge call.
      const float z = u->position.z + 2000.0f;
      Wall(Vec4{-4000, 0, z, 1}, Vec4{4000, 0, z, 1});
    }
    Em2bCharge(u);
    EXPECT_EQ(u->routine[2], way == 2 ? 3 : 4) << way;
  }
}

TEST_F(Em2bAttackTest, ThePoleBurstsAfterTheSwingAndAfterTheThrow) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  struct Case {
    bool thrown, broken;
    int frames, effect;
  };
  for (const Case& c : {Case{false, false, 126, 13}, Case{true, true, 15, 14}, Case{true, false, 15, 13}}) {
    EnemyBase* pole = enemy_test::Plain(EM2B_POLE_ID, {0, 0, 1000, 1}, 1000);
    // The loop below runs until something is removed, so an entry left from the previous case
    // would end it at 0 frames.
    form.removed.clear();
    enemy_test::EffectLog::On();
    u->heldPole.Set(pole);
    u->typeFlags = c.broken ? uint32_t{EM2B_POLE_BROKEN} : 0u;
    if (c.thrown) {
      // The throw is called directly and the giant then put in its pose state, so the frames
      // counted are those of the thrown pole and not of a throwing motion.
      Em2bThrowPole(u);
      EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_POSE, 1);
    } else {
      Em2bTo(u, EM2B_POLE_SWING);
    }
    int frames = 0;
    // The cap of 400 turns a pole that never bursts into a failed count instead of an endless
    // loop.
    while (form.removed.empty() && frames < 400) {
      Frame();
      ++frames;
      // Set again after every frame so that the bit is still there when the burst picks its
      // effect, even if the frame's own work has cleared it.
      if (c.broken) u->typeFlags |= EM2B_POLE_BROKEN;
    }
    EXPECT_EQ(frames, c.frames) << c.thrown;
    ASSERT_EQ(form.removed.size(), 1u);
    EXPECT_EQ(form.removed[0], pole);
    bool burst = false;
    // Effects 13 and 14 of bank 1 on this pole are the two candidates, and the last one seen
    // decides. Effects of other owners or banks are passed over.
    for (const EmEffectCall& e : enemy_test::EffectLog::Calls())
      if (e.owner == pole && e.bank == 1 && (e.number == 13 || e.number == 14)) burst = e.number == c.effect;
    EXPECT_TRUE(burst) << c.thrown << " " << c.broken;
    EXPECT_EQ(u->heldPole.Get(), nullptr);
    EXPECT_EQ(u->thrownPole.Get(), nullptr);
  }
}

TEST_F(Em2bAttackTest, ThePolePickUpHangsThePoleOnTheRightHand) {
  Em2b* u = Giant();
  EnemyBase* pole = enemy_test::Plain(EM2B_POLE_ID, {0, 0, 2000, 1}, 1000);
  u->poleTarget.Set(pole);
  Em2bTo(u, EM2B_POLE_PICKUP);
  // The state is called directly, without whole frames, and the loop ends as soon as the giant
  // leaves the pick-up. The limit of 30 only guards against its never leaving.
  for (int i = 0; i < 30 && u->routine[1] == EM2B_POLE_PICKUP; ++i) Em2bPolePickup(u);
  EXPECT_TRUE(form.taken[pole]);
  EXPECT_EQ(form.attached, (std::vector<int>{16}));
  EXPECT_EQ(u->heldPole.Get(), pole);
  EXPECT_FALSE(form.Em59IsFree(pole));
}

TEST_F(Em2bAttackTest, TheThrownPropCarriesRecordSixAndTheGiantsSoundAndEffect) {
  enemy_test::ScriptedPlayer* player = NewPlayer();
  player->position = Vec4{0, 0, 8000, 1};
  player->CalcMatrix();
  // At 1 hit point the leave-one bit must be missing from the thrown prop's record, which is
  // checked at the end.
  g_SystemWork->game.playerHp = 1;
  // The pick-up's hit event makes the prop; the throw's throws it.
  PutType(0x2B, em_test::Em2bPack(10, {{110, {{2, 1}}}, {160, {{2, 1}}}}).Build());
  Em2b* g = Giant();
  ASSERT_NE(g, nullptr);
  Em2bTo(g, EM2B_PICKUP);
  for (int i = 0; i < 4; ++i) Em2bPickup(g);
  ASSERT_NE(g->carriedProp.Get(), nullptr);
  EXPECT_EQ(form.made, (std::vector<std::pair<int, int>>{{0, 0}}));
  Em2bTo(g, EM2B_THROW);
  for (int i = 0; i < 4; ++i) Em2bThrow(g);
  EXPECT_EQ(g->carriedProp.Get(), nullptr) << "forgotten";
  ASSERT_EQ(form.thrown.size(), 1u);
  // Only the length of the flat part is checked, so the aim may turn it freely. The upward part is
  // a fixed 100.
  EXPECT_NEAR(std::sqrt(form.thrown[0].x * form.thrown[0].x + form.thrown[0].z * form.thrown[0].z), 400.0f, 0.1f);
  EXPECT_EQ(form.thrown[0].y, 100.0f);
  ASSERT_EQ(form.attacks.size(), 1u);
  EXPECT_EQ(form.attacks[0].reach, 1000.0f);
  EXPECT_EQ(form.attacks[0].damage, 800);
  EXPECT_EQ(form.attacks[0].flags & EM_ATTACK_KEEP_ONE, 0) << "the player at 1 hit point";
  EXPECT_EQ(form.sounds, (std::vector<std::vector<int>>{{8, 10, 0x2B}}));
  EXPECT_EQ(form.effects, (std::vector<std::pair<int, int>>{{1, 7}}));
}

TEST_F(Em2bAttackTest, TheCrushBreaksTheNearKindThreeProps) {
  Em2b* u = Giant();
  EnemyBase* near = enemy_test::Plain(EM2B_PROP_ID, {0, 0, 2500, 1});
  EnemyBase* far = enemy_test::Plain(EM2B_PROP_ID, {0, 0, 9000, 1});
  EnemyBase* other = enemy_test::Plain(EM2B_PROP_ID, {0, 0, 1000, 1});
  // Each prop tests one condition: far has the right kind but is too distant, while other is the
  // closest of the three but of the wrong kind.
  near->variant = far->variant = 3;
  other->variant = 0;
  // The 1000 is not the whole distance allowed from the giant's position, since the prop at 2500
  // is broken and the one at 9000 is not.
  Em2bCrushNear(u, u->position, 1000.0f);
  EXPECT_EQ(form.broken, (std::vector<EnemyBase*>{near}));
}

}  // namespace

}  // namespace em_em2b_attack_test
