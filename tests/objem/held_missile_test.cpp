// The held object's missiles and charges: what each launcher makes of it, the sticky bomb's beeps, the
// rocket's reach, the fuse bomb in water, the dynamite's prompt and dodges, the blade's kill and the
// straight missile stuck in the player.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "enemy/ports_bind.h"
#include "objem/objem_fixtures.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/objem/held/em_held_missile.h"
#include "prog/runtime/memory/sys_flag.h"

namespace objem_held_missile_test {

namespace {

using objemtest::ObjemTest;

// The player's hand-overs and head, recorded; everything else the installed forms'.
struct Handing : EmPortsBind {
  // Records the call and does not pass it on, so a dodge shows up as an entry here while the
  // player's own routine stays as it was.
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { routines.push_back(routine), linked.push_back(unit); }
  void PlHeadVariantSecond(int flag) override { heads.push_back(flag); }
  // Keeps the voice number and answers 0, so a test can compare the whole list of voices asked
  // for, in order.
  uint32_t PlPlayVoice(int n) override {
    voices.push_back(n);
    return 0;
  }
  ModelObject* ObjCreateBodyPart(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, const Vec4*,
                                 const float*) override {
    ++bodyParts;
    return nullptr;
  }
  // These lists grow for the life of the fixture. A test that runs several cases has to clear them
  // between cases, or it compares against entries left by the one before.
  std::vector<EmRoutine> routines;
  std::vector<EnemyBase*> linked;
  std::vector<int> heads, voices;
  int bodyParts = 0;
};

// Adds recording ports, a ready holder and a player with a body to the common fixture. The launch
// tests start from an object already attached and stepped once.
class HeldMissileTest : public ObjemTest {
 protected:
  // The base sets up first and the recording ports go in over its result. 1000 hit points keep the
  // player alive through an ordinary hit; the blade test lowers them itself.
  void SetUp() override {
    ObjemTest::SetUp();
    EmPortsBindAll(&ports_);
    g_SystemWork->game.playerHp = 1000;
  }
  void TearDown() override {
    EmPortsBindAll(nullptr);
    ObjWaterStandIn(nullptr);
    ObjemTest::TearDown();
  }
  // A held object on a holder standing at the origin facing +z.
  EmHeldObject* Held(EnemyBase** holderOut = nullptr) {
    // The base's name is spelled out because this overload hides it; a plain Held() here would
    // call itself without end.
    EmHeldObject* h = ObjemTest::Held();
    auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    holder->id = 0x10;
    holder->Update();
    EmHeldObjectAttach(h, holder, 0, 0);
    // One step puts the object in its place on the holder, so a launch starts from the hand and
    // not from where the object was made.
    Step(h);
    if (holderOut) *holderOut = holder;
    return h;
  }
  // A player with a body capsule 1500 high at the point.
  EnemyBase* Body(Vec4 at, float yaw = 0.0f) {
    EnemyBase* p = Player(at, yaw);
    HitShapeInit(p, 0, 0, 0, 300, 1500, 0, HIT_SHAPE_ACTIVE);
    p->Update();
    return p;
  }
  // The frames (from the first step) on which the sound played.
  std::vector<int> SoundFrames(EnemyBase* u, int category, int index, int frames) {
    // A sound counts for a frame when the total rises across that step, so two plays in one frame
    // give one entry. Frames count from 0 at this call, and the loop ends early if the unit dies.
    std::vector<int> at;
    for (int f = 0; f < frames && UnitIsLive(u); ++f) {
      const int before = Sounds(category, index);
      Step(u);
      if (Sounds(category, index) > before) at.push_back(f);
    }
    return at;
  }
  Handing ports_;
};

TEST_F(HeldMissileTest, EachLauncherPutsTheObjectIntoItsFlight) {
  // One row holds what a launcher must leave behind: sub-state, gravity, shape radius, hit points,
  // whether the default attack row is set, and whether the link to the holder survives.
  struct Case {
    const char* name;
    std::function<void(ModelObject*)> launch;
    uint8_t state;
    float gravity;
    float radius;  // 0: no shape
    int16_t hp;
    bool defaultAttack;
    bool keepsHolder;
  };
  const Vec4 v{0, 0, 100, 0};
  const std::vector<Case> cases = {
      {"arc", [&](ModelObject* o) { EmHeldObjectLaunchArc(o, &v, nullptr, 12.0f); }, HELD_ARC, 12.0f, 400, 1, true, false},
      {"straight", [&](ModelObject* o) { EmHeldObjectLaunchStraight(o, &v, nullptr); }, HELD_STRAIGHT, 0.0f, 400, 1, true, true},
      {"sticky", [&](ModelObject* o) { EmHeldObjectLaunchSticky(o, &v, nullptr); }, HELD_STICKY, 0.0f, 400, 1, true, false},
      {"rocket", [&](ModelObject* o) { EmHeldObjectLaunchRocket(o, nullptr, &v, nullptr); }, HELD_ROCKET, 0.0f, 400, 1, true, true},
      {"fuse bomb", [&](ModelObject* o) { EmHeldObjectLaunchFuseBomb(o, &v, 30); }, HELD_FUSE_BOMB, 15.0f, 400, 1, false, false},
      {"blade", [&](ModelObject* o) { EmHeldObjectLaunchBlade(o, &v, nullptr); }, HELD_BLADE, 0.0f, 1800, 1, true, false},
      {"flash", [&](ModelObject* o) { EmHeldObjectLaunchFlash(o, &v, 30); }, HELD_FLASH, 15.0f, 0, 0, false, false},
      {"dynamite", [&](ModelObject* o) { EmHeldObjectLaunchDynamite(o, &v, 30, nullptr, nullptr, nullptr, nullptr); },
       HELD_DYNAMITE, 15.0f, 400, 1, false, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own object and holder, since a launch changes the object's state and may
    // cut its link to the holder.
    EnemyBase* holder = nullptr;
    EmHeldObject* h = Held(&holder);
    c.launch(h);
    EXPECT_EQ(h->routine[1], c.state) << c.name;
    EXPECT_FLOAT_EQ(h->gravity, c.gravity) << c.name;
    EXPECT_EQ(h->hp, c.hp) << c.name;
    if (c.radius > 0.0f) {
      EXPECT_FLOAT_EQ(h->hitShape.radius, c.radius) << c.name;
    }
    EXPECT_EQ(h->attack, c.defaultAttack ? &EmHeldDefaultAttack : nullptr) << c.name;
    // Both sides are bools: for a launcher that lets go, the link must no longer give this holder;
    // for the straight missile and the rocket it still must.
    EXPECT_EQ(h->holder.Get() == holder, c.keepsHolder) << c.name;
    if (c.state == HELD_ROCKET)
      EXPECT_EQ(h->thrower.Get(), nullptr) << "the rocket's thrower is its argument";
    else
      EXPECT_EQ(h->thrower.Get(), holder) << c.name << ": the holder throws";
    EXPECT_FLOAT_EQ(h->flightVelocity.z, 100.0f) << c.name;
  }
  // The table passed a null thrower to the rocket. Here a shooter other than the holder is given,
  // which shows the argument is used and the holder is not a fallback.
  EnemyBase* holder = nullptr;
  EmHeldObject* rocket = Held(&holder);
  auto* shooter = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  EmHeldObjectLaunchRocket(rocket, shooter, &v, nullptr);
  EXPECT_EQ(rocket->thrower.Get(), shooter);
  // A launch without a velocity goes along the holder's axes with a small spread.
  EmHeldObject* h = Held();
  // With a null velocity the launcher makes its own, so the test checks a range: 340 to 360
  // forward and at least 65 up.
  EmHeldObjectLaunchStraight(h, nullptr, &EmAttackHitTable[7]);
  EXPECT_GE(h->flightVelocity.z, 340.0f);
  EXPECT_LE(h->flightVelocity.z, 360.0f);
  EXPECT_GE(h->flightVelocity.y, 65.0f);
  // The attack row is held by pointer, so a row handed to a launch has to outlive the object's
  // flight.
  EXPECT_EQ(h->attack, &EmAttackHitTable[7]);
}

TEST_F(HeldMissileTest, TheStickyBombBeepsFasterUntilItsFuseEnds) {
  Room({{-4000, 4000, 1050, -1000, 4000, 0}});
  EmHeldObject* h = Held();
  const Vec4 v{0, 0, 100, 0};
  EmHeldObjectLaunchSticky(h, &v, nullptr);
  // At 100 a frame the wall at 1050 is about 11 steps away, so 20 steps are enough, and the loop
  // stops on the step that sticks.
  for (int i = 0; i < 20 && h->routine[2] < 3; ++i) Step(h);
  ASSERT_EQ(h->routine[2], 3) << "stuck in the wall";
  EXPECT_NEAR(h->position.z, 1050.0f, 1.0f);
  // Cleared after sticking, so finding the flag set at the end proves that it was raised while the
  // fuse ran or as it ended.
  StatFlagClear(8);
  EXPECT_EQ(Sounds(8, 20), 1) << "the first beep as it sticks";
  std::vector<int> beeps = SoundFrames(h, 8, 20, 64);
  // The first beep came on the step before counting began, hence frame -1. The later ones then
  // fall on frames 14, 27, 38, 47, 54 and 59; another 3 on would be frame 62, the 63rd step.
  beeps.insert(beeps.begin(), -1);
  std::vector<int> gaps;
  for (size_t i = 1; i < beeps.size(); ++i) gaps.push_back(beeps[i] - beeps[i - 1]);
  EXPECT_EQ(gaps, (std::vector<int>{15, 13, 11, 9, 7, 5})) << "the 3-frame gaps would come after the fuse";
  EXPECT_FALSE(UnitIsLive(h)) << "gone 63 frames after it stuck";
  EXPECT_EQ(Effects(0, 13), 1);
  EXPECT_EQ(Shots(19), 1);
  EXPECT_TRUE(StatFlagTest(8));
}

TEST_F(HeldMissileTest, TheRocketGoesOffWithin500OfThePlayer) {
  Body(Vec4{0, 0, 3000, 1});
  EmHeldObject* h = Held();
  const Vec4 v{0, 0, 100, 0};
  EmHeldObjectLaunchRocket(h, nullptr, &v, nullptr);
  float last = 0.0f;
  // The position is taken before each step, so it is still valid when that step sets the rocket
  // off. With the player at 3000 and a reach of 500 that is near 2500, give or take one frame's
  // 100.
  for (int i = 0; i < 60 && UnitIsLive(h) && h->routine[1] == HELD_ROCKET; ++i) last = h->position.z, Step(h);
  EXPECT_EQ(Shots(19), 1) << "it went off untouched";
  EXPECT_GT(last, 2400.0f);
  EXPECT_LT(last, 2600.0f);
}

TEST_F(HeldMissileTest, AFuseBombGoesOutInWater) {
  for (const bool water : {false, true}) {
    // The dry pass leaves a shot on record, which would spoil the wet pass's count of 0.
    Played().clear();
    ObjWaterStandIn(water ? +[](const Vec4*, float* h) { return *h = 100000.0f, true; } : nullptr);
    EmHeldObject* h = Held();
    const Vec4 v{0, 0, 50, 0};
    EmHeldObjectLaunchFuseBomb(h, &v, 40);
    for (int i = 0; i < 60 && UnitIsLive(h); ++i) Step(h);
    EXPECT_EQ(Shots(19), water ? 0 : 1) << water;
    if (water) {
      EXPECT_EQ(h->routine[1], HELD_TUMBLING) << "it only tumbles";
    }
  }
}

// The family's launches through the owner's port: each puts the object into the sub-state of its kind.
TEST_F(HeldMissileTest, TheFamilysLaunchesThroughThePortEnterTheirSubStates) {
  EmObjemPort& port = EmObjemPortInstalled();
  const Vec4 v{0, 0, 100, 0};
  const EmAttackParam* row = &EmAttackHitTable[5];
  struct Case {
    std::function<void(ModelObject*)> launch;
    uint8_t state;
  } cases[] = {
      {[&](ModelObject* o) { port.EmHeldObjectLaunchArc(o, &v, row, 15.0f); }, HELD_ARC},
      {[&](ModelObject* o) { port.EmHeldObjectLaunchStraight(o, &v, row); }, HELD_STRAIGHT},
      {[&](ModelObject* o) { port.EmHeldObjectLaunchRocket(o, nullptr, &v, row); }, HELD_ROCKET},
      {[&](ModelObject* o) { port.EmHeldObjectLaunchFuseBomb(o, &v, 60); }, HELD_FUSE_BOMB},
      {[&](ModelObject* o) { port.EmHeldObjectLaunchBlade(o, &v, row); }, HELD_BLADE},
  };
  // Just the sub-state is compared here; the values a launch sets are covered by the launcher
  // table above.
  for (const Case& c : cases) {
    EmHeldObject* h = Held();
    c.launch(h);
    EXPECT_EQ(h->routine[1], c.state);
  }
}

// The three bouncing charges leave the floor at half the speed they meet it with (100 down: 50 up).
TEST_F(HeldMissileTest, AChargeLeavesTheFloorAtHalfItsSpeed) {
  Room();
  const Vec4 down{0, -85, 0, 0};  // 100 with the frame's gravity
  for (int launcher = 0; launcher < 3; ++launcher) {
    EmHeldObject* h = Held();
    if (launcher == 0) EmHeldObjectLaunchFuseBomb(h, &down, 40);
    if (launcher == 1) EmHeldObjectLaunchFlash(h, &down, 40);
    if (launcher == 2) EmHeldObjectLaunchDynamite(h, &down, 40, nullptr, nullptr, nullptr, nullptr);
    // Both positions are set so that no travel from the hand is left between them, and the
    // velocity is put back to the known value for the one step measured.
    h->position = h->prevPosition = Vec4{0, 150, 0, 1};
    h->flightVelocity = down;
    Step(h);
    EXPECT_NEAR(h->flightVelocity.y, 50.0f, 0.01f) << launcher;
    EXPECT_NEAR(std::fabs(h->flightVelocity.x) + std::fabs(h->flightVelocity.z), 0.0f, 0.01f) << launcher;
  }
}

TEST_F(HeldMissileTest, TheDynamitesPromptAndItsThreeDodges) {
  EnemyBase* player = Body(Vec4{0, 0, 3000, 1}, 3.1415927f);  // facing the dynamite
  EmHeldObject* h = Held();
  const Vec4 still{0, 0, 0, 0};
  EmHeldObjectLaunchDynamite(h, &still, 30, nullptr, nullptr, nullptr, nullptr);
  std::vector<int> prompted;
  for (int f = 0; f < 10; ++f) {
    Step(h);
    // The fuse is read after the step that offered the prompt, so the first entry is the highest
    // fuse value at which it appears.
    if (g_ActionPrompts.count && g_ActionPrompts.entries[0].caption == 37) prompted.push_back(h->fuse);
  }
  ASSERT_FALSE(prompted.empty());
  EXPECT_EQ(prompted.front(), 24) << "offered once the fuse is below 25";
  const ActionPromptEntry& e = g_ActionPrompts.entries[0];
  EXPECT_EQ(e.bucket, 11);
  EXPECT_EQ(e.flags, uint32_t{PROMPT_WEAPON_OK});
  EXPECT_EQ(e.user, 0);
  EXPECT_TRUE(ActionPromptFires(e, PROMPT_BUTTON_D | PROMPT_BUTTON_E, PROMPT_BUTTON_E)) << "both shoulder buttons";
  EXPECT_FALSE(ActionPromptFires(e, PROMPT_BUTTON_D, PROMPT_BUTTON_D));
  // Answers the prompt directly, as its callback would. The object remembers that, so the next
  // step offers nothing although the fuse is still below 25.
  EmHeldObjectDodgePrompt(h, 0);
  Step(h);
  EXPECT_EQ(g_ActionPrompts.count, 0) << "not once it was answered";
  // Facing it, beside it, back to it.
  struct Case {
    float yaw;
    EmRoutine routine;
  };
  for (const Case& c : {Case{3.1415927f, EmHeldObjectDodgeFront}, Case{1.5707964f, EmHeldObjectDodgeSide},
                        Case{0.0f, EmHeldObjectDodgeBack}}) {
    // The dynamite lies toward -z from the player, so a yaw of pi faces it, half of that stands
    // side on and 0 turns his back. No step is needed, as the choice reads the yaw at the call.
    player->rotation.y = c.yaw;
    ports_.routines.clear();
    EmHeldObjectDodgePrompt(h, 0);
    ASSERT_EQ(ports_.routines.size(), 1u);
    EXPECT_EQ(ports_.routines[0], c.routine) << c.yaw;
  }
  // The player out of reach is offered nothing.
  player->position = Vec4{0, 0, 7000, 1};
  EmHeldObject* far = Held();
  // A fuse of 20 is already below 25, so the length of the fuse cannot be what holds the prompt
  // back.
  EmHeldObjectLaunchDynamite(far, &still, 20, nullptr, nullptr, nullptr, nullptr);
  Step(far, 5);
  EXPECT_EQ(g_ActionPrompts.count, 0);
}

TEST_F(HeldMissileTest, TheBladeKillsByTheSecondLanguageByte) {
  for (const uint8_t language : {uint8_t(0), uint8_t(1)}) {
    // The ports serve both passes; without this the second would still hold the first one's voice.
    ports_.heads.clear(), ports_.voices.clear();
    g_OptionWork->language2 = language;
    // Lowered from SetUp's 1000 so that the blade's hit leaves him with nothing.
    g_SystemWork->game.playerHp = 10;
    EnemyBase* player = Body(Vec4{0, 0, 1500, 1});
    EmHeldObject* h = Held();
    const EmAttackParam kills{300.0f, 0, 500, 0, 0, 0};
    const Vec4 v{0, 0, 100, 0};
    EmHeldObjectLaunchBlade(h, &v, &kills);
    for (int i = 0; i < 30 && g_SystemWork->game.playerHp > 0; ++i) Step(h);
    ASSERT_LE(g_SystemWork->game.playerHp, 0);
    EXPECT_EQ(ports_.voices, language == 0 ? std::vector<int>{13} : std::vector<int>{}) << int(language);
    EXPECT_EQ(ports_.heads, language == 0 ? std::vector<int>{} : std::vector<int>{0}) << int(language);
    EXPECT_EQ(h->routine[1], HELD_BLADE) << "it flies on";
    g_EnemyPool.Release(player);
  }
  // The option work is shared and outlives this test, so the language goes back to 0.
  g_OptionWork->language2 = 0;
}

TEST_F(HeldMissileTest, AStraightMissileSticksOnlyInAMarkedShape) {
  for (const bool marked : {false, true}) {
    EnemyBase* player = Body(Vec4{0, 0, 1000, 1});
    // The flag is added to the shape Body built; the unmarked pass adds 0 and leaves it alone.
    player->hitShape.kind |= marked ? HIT_SHAPE_MARKED : 0;
    EmHeldObject* h = Held();
    h->position = Vec4{0, 800, 0, 1};
    h->Update();
    const Vec4 v{0, 0, 100, 0};
    EmHeldObjectLaunchStraight(h, &v, &EmAttackHitTable[7]);
    // Put back at 800, well inside the 1500-high capsule, so that the missile meets the body and
    // does not pass over it.
    h->position = h->prevPosition = Vec4{0, 800, 0, 1};
    for (int i = 0; i < 20 && h->routine[1] == HELD_STRAIGHT; ++i) Step(h);
    EXPECT_EQ(h->routine[1], marked ? HELD_HELD : HELD_TUMBLING) << marked;
    if (marked) {
      EXPECT_EQ(h->holder.Get(), player);
      EXPECT_EQ(h->dropTimer, 29) << "30 frames while he lives, one stepped";
    }
    g_EnemyPool.Release(player);
  }
}

// A holder turned a right angle carries an object placed 100 ahead on its joint 100 to its side: the
// object's own offset first, then the joint's matrix.
TEST_F(HeldMissileTest, AHeldObjectsOffsetTurnsWithItsHoldersJoint) {
  // The base's object is used because the fixture's own Held would already have attached it to
  // another holder.
  EmHeldObject* h = ObjemTest::Held();
  auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  const PlacementData d = Data(2);
  ASSERT_TRUE(ModelSetData(holder, d.model, d.modelLength, d.texture, d.textureLength));
  holder->position = Vec4{1000, 0, 0, 1};
  holder->rotation = Vec4{0, 1.5707964f, 0, 0};
  holder->Update();
  h->position = Vec4{0, 0, 100, 1};
  EmHeldObjectAttach(h, holder, 0, 0);
  Step(h);
  // Turned a right angle, the 100 ahead along z becomes 100 along x: 1000 + 100 = 1100, with z at
  // 0. Were the offset added unturned, this would read 1000 and z would read 100.
  EXPECT_NEAR(h->world.at(3, 0), 1100.0f, 1.0f);
  EXPECT_NEAR(h->world.at(3, 2), 0.0f, 1.0f);
}

}  // namespace

}  // namespace objem_held_missile_test
