// The low trap: its three points of reach, the blast on the player, the shot that sets it off, the
// step-over prompt, the spent state on later visits; the long pole: hits only shown, carried, put down,
// removed and claimed.
#include <cmath>

#include "objem/objem_fixtures.h"
#include "prog/enemy/family/sense/em_frame.h"

namespace objem_trap_pole_test {

namespace {

using objemtest::HandOvers;
using objemtest::ObjemTest;

// The hand-overs, and the area shots of the trap: a hit on the walker when it stands within reach.
struct TrapPorts : HandOvers {
  // The one unit an area shot can hit; while it is null, shots are counted but hit nothing.
  const ModelObject* walker = nullptr;
  int shots = 0;
  // An area shot starts and ends at the same x and z, so a shot that travels is answered with no
  // hit. The distance is compared squared, and a unit exactly at the reach is hit.
  int WepShoot(ModelObject*, const Vec4* from, const Vec4* to, int, int, float reach) override {
    ++shots;
    if (!walker || from->x != to->x || from->z != to->z) return 0;
    return EmDist2(walker->position, *from) <= reach * reach ? 1 : 0;
  }
};

class TrapTest : public ObjemTest {
 protected:
  void SetUp() override {
    ObjemTest::SetUp();
    EmPortsBindAll(&ports_);
    g_SystemWork->game.playerHp = 1000;
  }
  void TearDown() override {
    // The ports are a member of this fixture, so they are unbound before it goes away.
    EmPortsBindAll(nullptr);
    ObjemTest::TearDown();
  }
  Em61* Trap(int record = 12, float yaw = 0.0f) {
    const Vec4 at{0, 0, 0, 1}, rotation{0, yaw, 0, 0};
    auto* t = static_cast<Em61*>(Em61Create(Data(), &at, &rotation, record));
    // The tests count the trap's effects by this bank, so it is set on each trap they build.
    Em61SetEffectBank(t, 154);
    return t;
  }
  EnemyBase* Walker(Vec4 at) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    // The id is changed after creation: the unit is built from the placeholder's type but carries
    // 0x10 when the trap looks at it.
    u->id = 0x10, u->position = at;
    ports_.walker = u;
    return u;
  }
  TrapPorts ports_;
};

// A unit near any of the three points along it (at 0 and 400 either side) sets it off.
TEST_F(TrapTest, AUnitWithinReachOfAPointSetsItOff) {
  // The reach is 500 from x -400, 0 or 400. The unit at x -850 is 450 from the left point, and the
  // one at (870, 150) is about 493 from the right point; x 1000 is 600 from its nearest point and
  // stays out.
  const struct {
    Vec4 at;
    bool off;
  } cases[] = {{{0, 0, 450, 1}, true}, {{-850, 0, 0, 1}, true}, {{870, 0, 150, 1}, true},
               {{0, 0, 600, 1}, false}, {{1000, 0, 0, 1}, false}};
  // Each case has its own record, because a trap set off marks its word destroyed and the next one
  // built on it would start spent.
  int record = 12;
  for (const auto& c : cases) {
    Played().clear();
    Em61* t = Trap(record);
    EnemyBase* walker = Walker(c.at);
    Step(t, 2);
    EXPECT_EQ(t->routine[1] == EM61_SPENT, c.off) << c.at.x << "," << c.at.z;
    EXPECT_EQ(Effects(154, 2), c.off ? 1 : 0);
    EXPECT_EQ(Sounds(6, 7), c.off ? 1 : 0);
    EXPECT_EQ((t->flags & OBJEM_FLAG_DRAWN) == 0, c.off);
    EXPECT_EQ((Word(record) & OBJEM_RECORD_DESTROYED) != 0, c.off);
    if (!c.off) {
      // With nothing hit, the last recorded shot shows the reach of 500 that the distances in the
      // table rest on.
      const ObjCall* shot = Last(OBJ_CALL_SHOT);
      ASSERT_NE(shot, nullptr);
      EXPECT_EQ(shot->a, 18);
      EXPECT_EQ(shot->b, 3);
      EXPECT_FLOAT_EQ(shot->value, 500.0f);
      EXPECT_EQ(t->hitRecord.timer, 0) << "its no-hit timer is set only for the test";
    }
    g_EnemyPool.Release(walker), g_EnemyPool.Release(t);
    ports_.walker = nullptr;
    ++record;
  }
}

TEST_F(TrapTest, ThePlayerCloseInClearLineTakesTheBlast) {
  // Both distances are past the area shot's reach of 500, so the player is found by a separate,
  // longer check whose limit lies between them.
  for (const float z : {700.0f, 900.0f}) {
    g_SystemWork->game.playerHp = 1000;
    EnemyBase* player = Player(Vec4{0, 0, z, 1});
    player->hp = 1000;
    Em61* t = Trap(int(z) / 100);
    const int shots = ports_.shots;
    Step(t);
    if (z < 800.0f) {
      EXPECT_EQ(t->routine[1], EM61_SPENT);
      // Both counters start at 1000, so a sum below 2000 shows the damage whichever of them takes
      // it.
      EXPECT_LT(g_SystemWork->game.playerHp + player->hp, 2000) << "hurt";
      EXPECT_EQ(ports_.shots, shots) << "the blast hit: no area shot from that point";
    } else {
      EXPECT_EQ(t->routine[1], EM61_ARMED);
      // One area shot for each of the three points, none of which finds a unit.
      EXPECT_EQ(ports_.shots, shots + 3);
    }
    g_EnemyPool.Release(t), g_EnemyPool.Release(player);
    // The global must not keep pointing at the released player when the next case begins.
    g_PlayerUnit = nullptr;
  }
}

// The effect of a shot by its kind (blasts by their distance), and the shot's sound.
TEST_F(TrapTest, AShotSetsItOffWithTheEffectOfItsKind) {
  // Kinds 1, 12 and 43 give effect 0, and kinds 5 and 44 effect 1, with no distance given. For
  // blasts the value decides: kind 7 gives effect 0 at 40000000 but effect 1 at 1000000.
  const struct {
    uint8_t kind;
    int32_t value;
    int effect;
  } cases[] = {{1, 0, 0},  {12, 0, 0}, {43, 0, 0}, {5, 0, 1},
               {44, 0, 1}, {7, 40000000, 0}, {7, 1000000, 1}, {33, 1000000, 1}};
  int record = 20;
  for (const auto& c : cases) {
    Played().clear();
    Em61* t = Trap(record++);
    Step(t);
    Hit(t, c.kind, t->position, nullptr, c.value);
    Step(t);
    EXPECT_EQ(t->routine[1], EM61_SPENT) << int(c.kind);
    EXPECT_EQ(Effects(154, c.effect), 1) << int(c.kind);
    EXPECT_EQ(Sounds(6, 8), 1) << int(c.kind);
    Step(t);  // its no-hit frame
    // The same hit comes again once the no-hit frame is over, so a sound count still at 1 is due
    // to the spent state and not to the timer.
    Hit(t, c.kind, t->position, nullptr, c.value);
    Step(t, 2);
    EXPECT_EQ(Sounds(6, 8), 1) << "a spent trap takes no more hits";
    g_EnemyPool.Release(t);
  }
  Em61* t = Trap(record);
  Hit(t, 14, t->position);
  Step(t);
  EXPECT_EQ(t->routine[1], EM61_ARMED) << "an ignored kind";
}

TEST_F(TrapTest, ThePlayerStepsOverItUnhurtAndThePromptDoesNotComeBack) {
  const objemtest::Bytes motion = worldtest::Motion(20, {});
  Em61* t = Trap();
  Em61SetActionMotion(t, motion.data(), uint32_t(motion.size()));
  EnemyBase* player = Player(Vec4{0, 0, 2000, 1});
  player->hp = 1000;
  Step(t);
  ASSERT_EQ(g_ActionPrompts.count, 1);
  const ActionPromptEntry e = g_ActionPrompts.entries[0];
  EXPECT_EQ(e.caption, 37);
  EXPECT_EQ(e.bucket, 11);
  EXPECT_EQ(e.kind, 3);
  // Calling the entry's callback with its own target and user stands for the player accepting the
  // prompt; the trap answers by handing over a function that drives the player.
  e.callback(e.target, e.user);
  ASSERT_EQ(ports_.given.size(), 1u);
  // At 300 he is well inside the distance at which the trap otherwise goes off, 700 in the blast
  // test above.
  player->position = Vec4{0, 0, 300, 1};  // across it while the motion plays
  // The handed-over function runs on the player before the trap's step in each frame. The motion
  // has 20 frames, so the bound of 40 only ends the loop if the player is never given back.
  for (int frame = 0; frame < 40 && ports_.cleared == 0; ++frame) {
    ports_.given.back()(player);
    Step(t);
  }
  EXPECT_EQ(ports_.cleared, 1) << "the player is given back when the motion ends";
  EXPECT_EQ(t->routine[1], EM61_ARMED) << "no blast while he steps over";
  EXPECT_EQ(g_SystemWork->game.playerHp, 1000);
  player->position = Vec4{0, 0, 2000, 1};
  // Cleared so that no-hit time left from stepping over cannot be the reason for the missing
  // prompt.
  player->hitRecord.timer = 0;
  Step(t);
  EXPECT_EQ(g_ActionPrompts.count, 0) << "stepped over: no prompt again";
}

// In front within 5000 only; a spent trap is invisible and offers nothing on the next visit.
TEST_F(TrapTest, ThePromptsReachAndTheSpentTrapsNextVisit) {
  // With yaw 0, in front means z above 0: a player 3000 to the side and only 100 ahead still gets
  // the prompt, while one 2000 behind gets none.
  const struct {
    Vec4 at;
    int prompts;
  } cases[] = {{{0, 0, 2000, 1}, 1}, {{3000, 0, 100, 1}, 1}, {{0, 0, -2000, 1}, 0}, {{0, 0, 5200, 1}, 0}};
  for (const auto& c : cases) {
    Em61* t = Trap();
    EnemyBase* player = Player(c.at);
    Step(t);
    EXPECT_EQ(g_ActionPrompts.count, c.prompts) << c.at.x << "," << c.at.z;
    g_EnemyPool.Release(t), g_EnemyPool.Release(player);
  }
  Em61* t = Trap(13);
  Em61Break(t);
  Step(t);
  EXPECT_EQ(Effects(154, 0), 1);
  EXPECT_EQ(Word(13) & OBJEM_RECORD_DESTROYED, OBJEM_RECORD_DESTROYED);
  // A second trap on the same record plays the next visit; it reads the word as it is built and is
  // spent before its first step.
  Em61* again = Trap(13);
  EXPECT_EQ(again->routine[1], EM61_SPENT);
  // The place that gave a prompt in the first case above, so its absence comes from the spent
  // state.
  Player(Vec4{0, 0, 2000, 1});
  Step(again);
  EXPECT_FALSE(again->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(g_ActionPrompts.count, 0);
}

class PoleTest : public ObjemTest {
 protected:
  Em59* Pole(Vec4 at = {0, 0, 0, 1}) {
    return static_cast<Em59*>(Em59Create(Data(), &at, nullptr));
  }
  // A holder with parts (its joint 0 at its position).
  EnemyBase* Holder(Vec4 at) {
    EnemyBase* h = Box(0, at);
    // The update works out the holder's joints, which a pole attached to it takes its place from.
    h->Update();
    return h;
  }
  // Takes the place from the translation row of the world matrix, since a carried pole follows a
  // joint and its position field need not show where it is drawn.
  static Vec4 At(const ModelObject* u) { return Vec4{u->world.at(3, 0), u->world.at(3, 1), u->world.at(3, 2), 1}; }
};

TEST_F(PoleTest, HitsOnlyShowTheirEffect) {
  Em59* p = Pole();
  for (uint8_t kind : {1, 5, 14, 16}) {
    Hit(p, kind, Vec4{0, 3000, 800, 1}, &p->hitShape);
    // Twenty frames apart, so that no hit falls into the no-hit time of the one before and all
    // four are counted.
    Step(p, 20);
  }
  EXPECT_EQ(Spawned().size(), 4u) << "every kind shows it";
  // Bank and number are checked as one value: 112 is bank 1, number 12.
  for (const EmEffectCall& c : Spawned()) EXPECT_EQ(c.bank * 100 + c.number, 112);
  EXPECT_EQ(p->hp, 1000);
  EXPECT_TRUE(UnitIsLive(p));
}

TEST_F(PoleTest, ItFollowsTheHoldersJointUntilPutDown) {
  Em59* p = Pole();
  EnemyBase* holder = Holder(Vec4{1000, 0, 0, 1});
  Em59Attach(p, holder, 0, 0);
  Step(p);
  EXPECT_FLOAT_EQ(At(p).x, 1000.0f);
  // The holder is updated before the pole's step, because the pole reads the joint and not the
  // holder's position.
  holder->position.x = 3000, holder->Update();
  Step(p);
  EXPECT_FLOAT_EQ(At(p).x, 3000.0f);
  holder->flags &= ~OBJEM_FLAG_DRAWN;
  Step(p);
  EXPECT_FALSE(p->flags & OBJEM_FLAG_DRAWN) << "drawn as its holder is";
  holder->flags |= OBJEM_FLAG_DRAWN;
  Em59Place(p);
  p->position.x = 3000;  // the carrier sets its place
  Step(p);
  holder->position.x = 6000, holder->Update();
  Step(p, 2);
  EXPECT_FLOAT_EQ(At(p).x, 3000.0f) << "put down, it no longer follows";
}

TEST_F(PoleTest, ARemovedPoleLeavesThePoolThirtyFramesLaterAndTheClaimStays) {
  Em59* p = Pole();
  EXPECT_TRUE(Em59IsFree(p));
  Em59Take(p);
  EXPECT_FALSE(Em59IsFree(p));
  Em59Place(p);
  Step(p);
  EXPECT_FALSE(Em59IsFree(p)) << "nothing frees it again";
  Em59Remove(p);
  EXPECT_FALSE(p->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(p->hp, 0);
  int frames = 0;
  while (UnitIsLive(p) && frames < 40) Step(p), ++frames;
  EXPECT_FALSE(UnitIsLive(p));
  // The count includes the step on which the unit leaves: thirty frames of waiting, then one more.
  EXPECT_EQ(frames, 31);
  EXPECT_FALSE(Em59IsFree(p)) << "a pole gone is not free";
}

// The boss removes the poles it still holds: hidden from the next frame, whatever the holder's look.
TEST_F(PoleTest, APoleRemovedInItsHoldersHandIsNoLongerDrawn) {
  Em59* p = Pole();
  EnemyBase* holder = Holder(Vec4{1000, 0, 0, 1});
  ASSERT_TRUE(holder->flags & OBJEM_FLAG_DRAWN);
  Em59Attach(p, holder, 0, 0);
  Step(p);
  ASSERT_TRUE(p->flags & OBJEM_FLAG_DRAWN);
  Em59Remove(p);
  // An attached pole takes over its holder's drawn flag at each step, and this holder stays drawn;
  // removal has to end that, or the pole would show again on the next frame.
  for (int frame = 0; frame < 5; ++frame) {
    Step(p);
    EXPECT_FALSE(p->flags & OBJEM_FLAG_DRAWN) << frame;
  }
  Step(p, 30);
  EXPECT_FALSE(UnitIsLive(p));
}

}  // namespace

}  // namespace objem_trap_pole_test
