// The door leaf: its state for openers, its swing, closing and script commands, the lock, the record
// word, the barricades and the player's door routines.
#include <cmath>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/objem/door/em_door_barricade.h"
#include "objem/objem_fixtures.h"
#include "prog/player/base/pl_package.h"
#include "prog/runtime/input/pad.h"

namespace objem_door_test {

namespace {

using objemtest::HandOvers;
using objemtest::ObjemTest;
constexpr float kHalfPi = 1.5707964f;

class DoorTest : public ObjemTest {};

TEST_F(DoorTest, TheStateFollowsItsOrderOfTests) {
  struct Case {
    const char* name;
    void (*set)(EmDoor*, EmToppler*);
    int state;
  };
  const Case cases[] = {
      {"free", [](EmDoor*, EmToppler*) {}, EM_DOOR_FREE},
      {"destroyed before held", [](EmDoor* d, EmToppler*) { d->hp = 0, d->hold |= DOOR_HOLD_SCRIPT; }, EM_DOOR_GONE},
      {"held before in use", [](EmDoor* d, EmToppler*) { d->hold |= DOOR_HOLD_SCRIPT, d->doorBits |= DOOR_IN_USE; },
       EM_DOOR_LOCKED},
      {"in use before barricaded", [](EmDoor* d, EmToppler*) { d->doorBits |= DOOR_IN_USE, d->barCount[0] = 3; },
       EM_DOOR_GONE},
      {"barricaded before propped", [](EmDoor* d, EmToppler* t) { d->boardCount[2] = 1, t->position.z = 300; },
       EM_DOOR_LOCKED},
      {"propped before locked", [](EmDoor* d, EmToppler* t) { d->lock = 12, t->position.z = 300; }, EM_DOOR_PROPPED},
      {"locked", [](EmDoor* d, EmToppler*) { d->lock = 12; }, EM_DOOR_LOCKED},
      {"unlocked by its flag", [](EmDoor* d, EmToppler*) { d->lock = 12, DoorUnlockFlagSet(12); }, EM_DOOR_FREE},
      {"lock 153 is none", [](EmDoor* d, EmToppler*) { d->lock = DOOR_UNLOCKED; }, EM_DOOR_FREE},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(g_SystemWork->game.doorUnlockFlags), std::end(g_SystemWork->game.doorUnlockFlags), 0u);
    EmDoor* d = Door();
    EmToppler* t = Toppler(0, Vec4{-650, 0, 9000, 1});  // out of reach unless a case moves it
    ASSERT_NE(d, nullptr);
    ASSERT_NE(t, nullptr);
    c.set(d, t);
    EXPECT_EQ(EmDoorGetState(d), c.state) << c.name;
    g_EnemyPool.ReleaseNow(d);
    g_EnemyPool.ReleaseNow(t);
  }
}

// The swing from an opener behind: a quarter turn at the side's step, two frames of rattle, open.
TEST_F(DoorTest, ASwingTurnsAQuarterThenRattlesTwoFramesAndCloses) {
  EmDoor* d = Door();
  const Vec4 behind{-650, 0, -1000, 1};
  EmDoorOpenFrom(d, &behind, 0, 0, 0);
  std::vector<float> yaws;
  for (int i = 0; i < 7; ++i) Step(d), yaws.push_back(d->rotation.y);
  EXPECT_EQ(d->openSide, 0);  // away from the opener: closed yaw + 90 degrees
  EXPECT_NEAR(yaws[0], 0.4487990f, 1e-5f);
  EXPECT_NEAR(yaws[1], 0.8975980f, 1e-5f);
  EXPECT_NEAR(yaws[2], 1.3463970f, 1e-5f);
  EXPECT_FLOAT_EQ(yaws[3], kHalfPi);
  for (int i : {4, 5}) {
    const float off = std::fabs(yaws[i] - kHalfPi);
    EXPECT_GE(off, 0.0245436f) << i;
    EXPECT_LE(off, 0.0490874f) << i;
  }
  EXPECT_FLOAT_EQ(yaws[6], kHalfPi);
  EXPECT_TRUE(d->doorBits & DOOR_OPEN);
  EXPECT_EQ(d->routine[1], DOOR_REST);
  EXPECT_EQ(Sounds(1, 28), 1);  // a plain opening of variant 1
  // Closing waits for an empty swing area.
  EnemyBase* player = Player(Vec4{-650, 0, -1400, 1});
  Step(d, 10);
  EXPECT_EQ(d->routine[1], DOOR_REST);
  EXPECT_TRUE(d->doorBits & DOOR_IN_USE);
  player->position = Vec4{-650, 0, -1600, 1};
  Step(d);
  EXPECT_EQ(d->routine[1], DOOR_SWING_CLOSED);
  Step(d, 20);
  EXPECT_FLOAT_EQ(d->rotation.y, 0.0f);
  EXPECT_EQ(d->routine[1], DOOR_REST);
  EXPECT_FALSE(d->doorBits & (DOOR_IN_USE | DOOR_OPEN));
  EXPECT_EQ(EmDoorGetState(d), EM_DOOR_FREE);
}

TEST_F(DoorTest, ADoubleDoorWaitsWhileSomeoneStandsBeforeThePairedLeaf) {
  for (bool paired : {false, true}) {
    EmDoor* d = Door();
    EmDoor* other = Door(1, Vec4{-2600, 0, 0, 1}, 3.1415927f, 4);
    if (paired) EmDoorLinkPair(d, other);
    d->doorBits |= DOOR_IN_USE;
    Player(Vec4{-650 - 1800, 0, -500, 1});  // before the other leaf: x -1800 in this door's frame
    Step(d);
    EXPECT_EQ(d->routine[1], paired ? DOOR_REST : DOOR_SWING_CLOSED) << paired;
    g_EnemyPool.ReleaseNow(d);
    g_EnemyPool.ReleaseNow(other);
  }
}

TEST_F(DoorTest, AScriptHoldKeepsTheDoorOpenUntilItsRelease) {
  EmDoor* d = Door();
  EmDoorSetOpen(d, 1);
  Step(d, 5);
  EXPECT_FLOAT_EQ(d->rotation.y, -kHalfPi);
  EXPECT_EQ(EmDoorGetState(d), EM_DOOR_LOCKED);
  EmDoorRelease(d);
  Step(d, 2);
  EXPECT_EQ(d->routine[1], DOOR_SWING_CLOSED);  // nobody in the swing area
}

TEST_F(DoorTest, ADestroyedLockedDoorSetsItsUnlockFlagAndMarksItsRecord) {
  EmDoor* d = Door(1, Vec4{0, 0, 0, 1}, 0.0f, 1);
  EmDoorSetLock(d, 12);
  const Vec4 at{0, 0, -500, 1};
  EmDoorBreak(d, &at);
  Step(d);
  EXPECT_TRUE(DoorUnlockFlagTest(12));
  EXPECT_EQ(g_SystemWork->game.doorUnlockFlags[0], 0x80000000u >> 12);
  EXPECT_EQ(Word(1) & OBJEM_RECORD_DESTROYED, OBJEM_RECORD_DESTROYED);
  EXPECT_FALSE(d->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(Sounds(OBJEM_ROOM_SOUND, 55), 1);
}

// A lock byte past the flag array sets nothing (the array and what follows it stay as they were).
TEST_F(DoorTest, ALockPastTheUnlockFlagsIsRefused) {
  uint32_t items[3];
  std::copy(std::begin(g_SystemWork->game.itemFlags), std::end(g_SystemWork->game.itemFlags), items);
  EmDoor* d = Door();
  EmDoorSetLock(d, 300);
  EmDoorBreak(d, nullptr);
  Step(d);
  EXPECT_FALSE(DoorUnlockFlagSet(-1));
  EXPECT_FALSE(DoorUnlockFlagTest(300));
  for (uint32_t w : g_SystemWork->game.doorUnlockFlags) EXPECT_EQ(w, 0u);
  EXPECT_TRUE(std::equal(std::begin(items), std::end(items), g_SystemWork->game.itemFlags));
}

TEST_F(DoorTest, TheRecordWordMakesTheDoorLieFlatOrStayDestroyed) {
  Word(1) = OBJEM_RECORD_DESTROYED | DOOR_RECORD_FLAT_1;
  EmDoor* flat = Door(3, Vec4{0, 0, 0, 1}, 0.0f, 1);
  EXPECT_EQ(flat->hp, 0);
  EXPECT_EQ(flat->routine[1], DOOR_FLAT);
  EXPECT_EQ(flat->openSide, 1);
  Step(flat);
  EXPECT_FLOAT_EQ(flat->rotation.x, -kHalfPi);
  EXPECT_FLOAT_EQ(flat->position.y, 40.0f);
  Word(2) = OBJEM_RECORD_DESTROYED;
  EmDoor* gone = Door(0, Vec4{0, 0, 5000, 1}, 0.0f, 2);
  EXPECT_EQ(gone->routine[1], DOOR_DESTROYED);
  EXPECT_TRUE(Played().empty());  // created destroyed: no break effect or sound
}

TEST_F(DoorTest, AFallenDoorMarksTheSideItLiesToward) {
  EmDoor* d = Door(3, Vec4{0, 0, 0, 1}, 0.0f, 1);
  const Vec4 front{-650, 0, 1000, 1};
  EmDoorBreak(d, &front);
  Step(d, 40);
  EXPECT_EQ(Word(1), OBJEM_RECORD_DESTROYED | DOOR_RECORD_FLAT_1);
  EXPECT_FLOAT_EQ(d->rotation.x, -kHalfPi);
  EXPECT_TRUE(d->doorBits & DOOR_OPEN);
}

TEST_F(DoorTest, StrikesNeverTakeTheLastHitPoint) {
  EmDoor* d = Door();
  d->hp = 40;
  const Vec4 at{-650, 0, -800, 1};
  for (int i = 0; i < 3; ++i) {
    EmDoorStrike(d, EM_DOOR_STRIKE_BLOW, &at, 0);
    Step(d, 8);
    EXPECT_EQ(d->hp, 1) << i;
    EXPECT_EQ(d->routine[1], DOOR_REST) << i;
  }
  EXPECT_EQ(Sounds(1, 27), 3);  // variant 1's blow
}

TEST_F(DoorTest, ALightBarFallsAtTheFirstBulletAHeavyOneAtFifteenOrFourNearBlasts) {
  const Vec4 at{-1150, 900, -80, 1};
  EmDoor* light = Door(1, Vec4{0, 0, 0, 1}, 0.0f, 1);
  EmDoorAddBar(light, Data(2), 1, 0, 0);
  ASSERT_NE(light->bars[0].Get(), nullptr);
  EXPECT_EQ(EmDoorGetState(light), EM_DOOR_LOCKED);
  Hit(light, 1, at, &light->barShapes[0]);
  Step(light);
  EXPECT_EQ(light->bars[0].Get(), nullptr);
  EXPECT_FALSE(light->doorBits & DOOR_BAR_FRONT);
  EXPECT_EQ(Word(1), DOOR_RECORD_FRONT_BAR);

  for (const bool blasts : {false, true}) {
    const int record = blasts ? 3 : 2;
    EmDoor* heavy = Door(1, Vec4{0, 0, blasts ? 20000.0f : 10000.0f, 1}, 0.0f, record);
    if (blasts) Player(Vec4{0, 0, 19000, 1});  // the blasts count near the player
    EmDoorAddBar(heavy, Data(2), 1, 2, 1);
    const int needed = blasts ? 4 : 15;
    for (int i = 1; i <= needed; ++i) {
      Hit(heavy, blasts ? 7 : 1, at, &heavy->barShapes[0]);
      Step(heavy);
      EXPECT_EQ(heavy->bars[0].Get() == nullptr, i == needed) << blasts << " hit " << i;
    }
    EXPECT_EQ(Word(record), DOOR_RECORD_FRONT_BAR);
  }
}

TEST_F(DoorTest, BoardsTakeTwoBlowsEachTopBoardFirst) {
  EmDoor* d = Door(1, Vec4{0, 0, 0, 1}, 0.0f, 1);
  EmDoorAddBoards(d, Data(4));
  const Vec4 at{-650, 0, -800, 1};
  const int expected[6][3] = {{1, 2, 2}, {0, 2, 2}, {0, 1, 2}, {0, 0, 2}, {0, 0, 1}, {0, 0, 0}};
  for (const auto& counts : expected) {
    EmDoorStrike(d, EM_DOOR_STRIKE_BLOW, &at, 1);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(d->boardCount[b], counts[b]);
  }
  EXPECT_EQ(Word(1), 0x8 | 0x10 | 0x20);
  // A shove is allowed with one board at 1, a kick with two.
  d->boardCount[0] = 1;
  EXPECT_TRUE(EmDoorCanOpen(d, &at));
  d->boardCount[1] = 1;
  EXPECT_FALSE(EmDoorCanOpen(d, &at));
}

// The front of a door lies within a right angle of its closed yaw, on its front bar's side (z +80).
TEST_F(DoorTest, TheBarOnTheSideOfTheBlowOrTheHitIsTheOneThatTakesIt) {
  struct Case {
    float z;
    int side;
  };
  for (const Case c : {Case{800.0f, 0}, Case{-800.0f, 1}}) {
    EmDoor* d = Door(1, Vec4{0, 0, 0, 1}, 0.0f, 1);
    EmDoorAddBar(d, Data(2), 1, 0, 1);
    EmDoorAddBar(d, Data(2), 0, 0, 1);
    const Vec4 from{-650, 900, c.z, 1};
    EmDoorStrike(d, EM_DOOR_STRIKE_BLOW, &from, 1);
    EXPECT_EQ(d->barCount[c.side], 14) << c.z;
    EXPECT_EQ(d->barCount[1 - c.side], 15) << c.z;
    // A hit of another kind knocks off the bar on the side it came from.
    Hit(d, 5, from);
    Step(d);
    EXPECT_EQ(d->bars[c.side].Get(), nullptr) << c.z;
    EXPECT_NE(d->bars[1 - c.side].Get(), nullptr) << c.z;
    EXPECT_EQ(d->doorBits & (DOOR_BAR_FRONT | DOOR_BAR_BACK), c.side == 0 ? DOOR_BAR_BACK : DOOR_BAR_FRONT) << c.z;
    g_EnemyPool.ReleaseNow(d);
  }
  // A panelled door broken from the front shows break effect 5, from behind 4.
  for (const Case c : {Case{2000.0f, 5}, Case{-2000.0f, 4}}) {
    Played().clear();
    Word(2) = 0;
    EmDoor* d = Door(0, Vec4{0, 0, 0, 1}, 0.0f, 2);
    EmDoorSetEffectBank(d, 91);
    Hit(d, 5, Vec4{-650, 900, c.z, 1});
    Step(d);
    EXPECT_EQ(d->routine[1], DOOR_DESTROYED) << c.z;
    EXPECT_EQ(Effects(91, c.side), 1) << c.z;
    EXPECT_EQ(Effects(91, 9 - c.side), 0) << c.z;
    g_EnemyPool.ReleaseNow(d);
  }
}

// A script's hold shields only a panelled door from shots; a plain door's bar still falls.
TEST_F(DoorTest, AScriptHoldShieldsOnlyAPanelledDoor) {
  const Vec4 at{-1150, 900, 800, 1};
  for (const int variant : {1, 0}) {
    Word(1) = 0;
    EmDoor* d = Door(variant, Vec4{0, 0, 0, 1}, 0.0f, 1);
    EmDoorAddBar(d, Data(2), 1, 0, 0);
    d->hold |= DOOR_HOLD_SCRIPT;
    Hit(d, 1, at, &d->barShapes[0]);
    Step(d);
    EXPECT_EQ(d->bars[0].Get() == nullptr, variant == 1) << variant;
    g_EnemyPool.ReleaseNow(d);
  }
}

// A shot's hit effect shows where it struck the shape, not at the muzzle it was posted from.
TEST_F(DoorTest, AShotsHitEffectsShowOnTheShapeItStruck) {
  EmDoor* d = Door(1, Vec4{0, 0, 0, 1}, 0.0f, 1);
  EmDoorSetEffectBank(d, 91);
  EmDoorAddBar(d, Data(2), 1, 0, 1);
  Step(d);
  const Vec4 muzzle{-1150, 900, 6000, 1};
  Hit(d, 1, muzzle, &d->barShapes[0]);
  Step(d);
  Hit(d, 1, muzzle, &d->leafShapes[0]);
  Step(d);
  int seen = 0;
  for (const EmEffectCall& c : Spawned()) {
    if (!((c.bank == 205 && c.number == 0) || (c.bank == 91 && c.number == 2))) continue;
    ++seen;
    ASSERT_TRUE(c.placed);
    EXPECT_LT(std::fabs(c.position.z), 1000.0f) << c.bank;  // on the leaf, 6000 from the muzzle
  }
  EXPECT_EQ(seen, 2);
}

// Only a door with hit points pushes the units beside it.
TEST_F(DoorTest, ADestroyedDoorNoLongerPushes) {
  EmDoor* d = Door(1, Vec4{0, 0, 0, 1}, 0.0f, 1);
  Step(d);
  EXPECT_TRUE(d->body.flags & HIT_BODY_PUSH);
  EmDoorBreak(d, nullptr);
  Step(d);
  EXPECT_FALSE(d->body.flags & HIT_BODY_PUSH);
}

TEST_F(DoorTest, APairedLeafGoneFromItsSlotIsNotTakenForTheUnitThatFollowsIt) {
  EmDoor* d = Door();
  EmDoor* other = Door(1, Vec4{-2600, 0, 0, 1}, 3.1415927f, 4);
  EmDoorLinkPair(d, other);
  EXPECT_EQ(d->pairedLeaf.Get(), other);
  g_EnemyPool.ReleaseNow(other);
  EmDoor* next = Door(1, Vec4{5000, 0, 0, 1}, 0.0f, 5);
  ASSERT_EQ(static_cast<void*>(next), static_cast<void*>(other));  // the same slot
  Step(d);
  EXPECT_EQ(d->pairedLeaf.Get(), nullptr);
}

class DoorRoutineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    EmPortsBindAll(&hand);
  }
  void TearDown() override {
    EmPortsBindAll(nullptr);
    g_PadWork.TRG = 0;
    DoorTest::TearDown();
  }
  HandOvers hand;
};

TEST_F(DoorRoutineTest, ASecondPressWithinFortyFiveFramesTurnsTheHandOpeningIntoAShove) {
  for (const int pressAt : {10, 50}) {
    hand.given.clear();
    EmDoor* d = Door();
    EnemyBase* player = Player(Vec4{-650, 0, -400, 1});
    Step(d);
    ASSERT_EQ(g_ActionPrompts.count, 1);
    const ActionPromptEntry& e = g_ActionPrompts.entries[0];
    EXPECT_EQ(e.caption, 16);
    EXPECT_EQ(e.kind, 5);
    e.callback(e.target, e.user);
    ASSERT_EQ(hand.given.size(), 1u);
    for (int frame = 0; frame < 60 && hand.given.size() == 1; ++frame) {
      g_PadWork.TRG = frame == pressAt ? uint64_t{PROMPT_BUTTON_B} : uint64_t{0};
      hand.given.back()(player);
      Step(d);
    }
    g_PadWork.TRG = 0;
    if (pressAt < 45) {
      ASSERT_EQ(hand.given.size(), 2u);
      EXPECT_EQ(player->routine[2], 4);
      for (int frame = 0; frame < 20; ++frame) hand.given.back()(player);
      EXPECT_EQ(d->routine[1], DOOR_SWING_OPEN);
      EXPECT_EQ(d->routine[3], 1);  // a bash
    } else {
      EXPECT_EQ(hand.given.size(), 1u);
      EXPECT_TRUE(d->doorBits & DOOR_IN_USE);
      // He was taken to his place beside the leaf, facing along it.
      EXPECT_NEAR(player->position.x, -638.54f, 1.0f);
      EXPECT_NEAR(player->position.z, -440.4f, 1.0f);
      EXPECT_NEAR(player->rotation.y, 0.0f, 1e-4f);
    }
    g_EnemyPool.ReleaseNow(d);
    g_EnemyPool.ReleaseNow(player);
  }
}

TEST_F(DoorRoutineTest, ALockedDoorOffersNoPrompt) {
  EmDoor* d = Door();
  EmDoorSetLock(d, 7);
  Player(Vec4{-650, 0, -400, 1});
  Step(d);
  EXPECT_EQ(g_ActionPrompts.count, 0);
  DoorUnlockFlagSet(7);
  Step(d);
  EXPECT_EQ(g_ActionPrompts.count, 1);
}

// With the player package's entry 30 the hand opening plays it on the door, its sound at frame 15,
// and is open when it ends.
TEST_F(DoorTest, TheHandOpeningPlaysThePlayerPackagesDoorMotion) {
  worldtest::Bytes pack;
  const uint32_t slots = 31, header = 4 + 4 * slots;
  pack.U32(0, slots);
  pack.U32(4 + 4 * 30, header);
  const objemtest::Bytes motion = worldtest::Motion(20, {});
  pack.Fit(header + uint32_t(motion.size()));
  std::copy(motion.begin(), motion.end(), pack.b.begin() + header);
  PlDataUse(pack.b.data(), uint32_t(pack.b.size()), "em/pl00.das");
  ASSERT_NE(DoorHandMotion(), nullptr);
  EmDoor* d = Door();
  EmDoorOpenByHand(d, 1);
  int frames = 0;
  while (d->routine[1] == DOOR_BY_HAND && frames < 100) Step(d), ++frames;
  EXPECT_EQ(d->motion.data, DoorHandMotion());
  EXPECT_LT(frames, 40);
  EXPECT_TRUE(d->doorBits & DOOR_OPEN);
  EXPECT_EQ(Sounds(1, 65), 1);
  PlDataUse(nullptr, 0, nullptr);
  PlDataReset();
}

}  // namespace

}  // namespace objem_door_test
