// Gates and levers: a gate's answers to open and close, its rise, the automatic gates' reach, the lock
// and the guard, the framed gate's panel; a lever's chain, its modes, its 8-frame swing, its prompt
// and its shots.
#include "objem/objem_fixtures.h"

namespace objem_gate_lever_test {

namespace {

using objemtest::ObjemTest;

class GateTest : public ObjemTest {
 protected:
  // A character of the common family standing at the point (it counts as somebody near).
  EnemyBase* Character(Vec4 at) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    u->id = 0x10;
    u->hp = 100;
    u->position = at;
    return u;
  }
  // Frames until the gate is idle again (at most n).
  static int UntilIdle(EmGate* g, int n = 200) {
    int frames = 0;
    do {
      Step(g);
      ++frames;
    } while (g->routine[1] != GATE_IDLE && frames < n);
    return frames;
  }
};

TEST_F(GateTest, OpenAndCloseAnswerWhatTheGateIsDoing) {
  EmGate* g = Gate(1, Vec4{0, 0, 0, 1}, 0.0f, 5);
  EXPECT_EQ(g->state, GATE_OPEN) << "a rising gate starts open at its rest position";
  EXPECT_EQ(EmGateOpen(g, 0), 1);
  EXPECT_EQ(EmGateClose(g, 0), 0);
  EXPECT_EQ(EmGateClose(g, 0), GATE_CLOSING);
  UntilIdle(g);
  EXPECT_EQ(g->state, GATE_CLOSED);
  EXPECT_FLOAT_EQ(g->position.y, 0.0f);
  EXPECT_EQ(EmGateClose(g, 0), 2);
  EXPECT_EQ(EmGateOpen(g, 0), 0);
  EXPECT_EQ(EmGateIsOpen(g), 1);
  EXPECT_EQ(EmGateOpen(g, 0), GATE_OPENING);
  const int frames = UntilIdle(g);
  EXPECT_EQ(frames, 1 + 23 + 1 + 6) << "the loop, 23 rises of 100, the top sound, the jitter";
  EXPECT_FLOAT_EQ(g->position.y, 2300.0f);
  EXPECT_EQ(Sounds(6, 36), 2);
  EXPECT_EQ(Sounds(6, 37), 1);
  EXPECT_EQ(Sounds(6, 39), 1);
  EmGateBreak(g, &g->position);
  EXPECT_EQ(EmGateOpen(g, 0), GATE_BROKEN);
  EXPECT_EQ(EmGateClose(g, 0), GATE_BROKEN);
  Step(g);
  EXPECT_EQ(Word(5) & OBJEM_RECORD_DESTROYED, OBJEM_RECORD_DESTROYED);
  EmGateSetOpen(g);  // broken: stays
  EXPECT_EQ(g->state, GATE_OPEN);
  EXPECT_FLOAT_EQ(g->position.y, 2300.0f);
}

// A creature's break through the enemy code's port: effect 3 of the gate's bank at the point, turned to
// the gate's yaw from its front and to the opposite yaw from behind; no collision, no hit points,
// broken; a broken gate takes no second break.
TEST_F(GateTest, TheEnemyPortBreaksAGateTowardTheSideItWasBrokenFrom) {
  const struct {
    float z;
    float yaw;
  } cases[] = {{1000.0f, 0.5f}, {-1000.0f, 0.5f - 3.1415927f}};
  for (const auto& c : cases) {
    EmGate* g = Gate(1, Vec4{0, 0, 0, 1}, 0.5f, 5);
    EmGateSetEffectBank(g, 167);
    const Vec4 from = EmYawFramePoint(g->position, 0.5f, 0.0f, 0.0f, c.z);
    Played().clear();
    EmObjemPortGet().EmGateBreak(g, &from);
    const ObjCall* e = Last(OBJ_CALL_EFFECT);
    ASSERT_NE(e, nullptr) << c.z;
    EXPECT_EQ(e->a, 167);
    EXPECT_EQ(e->b, 3);
    EXPECT_NEAR(e->position.z, from.z, 1e-3f);
    EXPECT_NEAR(e->rotation.y, c.yaw, 1e-5f) << c.z;
    EXPECT_EQ(g->hp, 0);
    EXPECT_EQ(g->routine[1], GATE_BROKEN);
    EXPECT_EQ(g->body.flags & HIT_BODY_ON, 0);
    EmObjemPortGet().EmGateBreak(g, &from);
    EXPECT_EQ(Count(OBJ_CALL_EFFECT), 1) << "broken once";
    g_EnemyPool.ReleaseNow(g);
  }
}

TEST_F(GateTest, SetOpenRaisesEveryKindByTwentyFiveHundred) {
  for (int kind : {0, 3, 4, 7}) {
    EmGate* g = Gate(kind, Vec4{0, 100, 0, 1}, 0.0f, 30 + kind);
    EmGateSetClosed(g);
    EmGateSetOpen(g);
    EXPECT_FLOAT_EQ(g->position.y, 2600.0f) << kind;
    EXPECT_EQ(g->state, GATE_OPEN);
    EmGateSetClosed(g);
    EXPECT_FLOAT_EQ(g->position.y, 100.0f);
  }
}

// A sliding gate opens for somebody within 2500, stays open while anybody is within 3500, and closes
// 30 frames after the last has gone; a locked one does neither.
TEST_F(GateTest, AnAutomaticGateOpensWithinItsReachAndClosesAfterThirtyFrames) {
  EmGate* g = Gate(5, Vec4{0, 0, 0, 1}, 0.0f, 6);
  EXPECT_EQ(g->state, GATE_CLOSED);
  EnemyBase* e = Character(Vec4{0, 0, 2600, 1});
  Step(g, 3);
  EXPECT_EQ(g->routine[1], GATE_IDLE) << "2600 away: nobody near";
  e->position.z = 2400;
  Step(g);
  EXPECT_EQ(g->routine[1], GATE_OPENING);
  UntilIdle(g);
  EXPECT_EQ(g->state, GATE_OPEN);
  EXPECT_GT(std::fabs(g->position.x), 1300.0f) << "slid along its own x";
  e->position.z = 3400;  // still within the open gate's 3500
  Step(g, 40);
  EXPECT_EQ(g->state, GATE_OPEN);
  e->position.z = 3600;
  Step(g, 30);
  EXPECT_EQ(g->routine[1], GATE_IDLE);
  Step(g);
  EXPECT_EQ(g->routine[1], GATE_CLOSING) << "after more than 30 frames with nobody near";
  UntilIdle(g);
  EXPECT_EQ(g->state, GATE_CLOSED);

  EmGateSetLock(g, 1);
  e->position.z = 1000;
  Step(g, 10);
  EXPECT_EQ(g->state, GATE_CLOSED) << "locked: it does not open";
  EmGateSetLock(g, 0);
  EmGateSetOpen(g);
  EmGateSetLock(g, 1);
  e->position.z = 9000;
  Step(g, 40);
  EXPECT_EQ(g->state, GATE_OPEN) << "locked: it does not close";
}

TEST_F(GateTest, AGuardedGateClosingOverThePlayerGoesBackUp) {
  EmGate* g = Gate(1, Vec4{0, 0, 0, 1}, 0.0f, 7);
  EmGateSetOpen(g);
  EmGateSetGuard(g);
  Player(Vec4{0, 0, 0, 1});
  EmGateClose(g, 1);
  int frames = 0;
  while (g->routine[1] == GATE_CLOSING && frames < 100) Step(g), ++frames;
  EXPECT_EQ(g->routine[1], GATE_OPENING) << "it came down within 2200 and reopened";
  EXPECT_GT(g->position.y, 0.0f);
  // Unguarded, it comes down over him.
  EmGate* plain = Gate(1, Vec4{0, 0, 0, 1}, 0.0f, 8);
  EmGateSetOpen(plain);
  EmGateClose(plain, 1);
  UntilIdle(plain);
  EXPECT_EQ(plain->state, GATE_CLOSED);
  EXPECT_EQ(Sounds(6, 36), 0) << "silent moves play nothing";
}

TEST_F(GateTest, TheFramedGatesPanelBreaksOnceAndStaysBroken) {
  Floor();
  EmGate* g = Gate(6, Vec4{0, 0, 0, 1}, 0.0f, 9);
  EmGateSetEffectBank(g, 167);
  Step(g);
  ASSERT_NE(g->walls[0], nullptr);
  Hit(g, 1, Vec4{0, 1000, -2000, 1}, &g->frameShapes[0]);  // a post: a hit effect only
  Step(g);
  EXPECT_EQ(Sounds(6, 59), 0);
  Hit(g, 1, Vec4{0, 1000, -2000, 1}, &g->hitShape);
  Step(g);
  EXPECT_EQ(Effects(167, 3), 1);
  EXPECT_EQ(Sounds(6, 59), 1);
  EXPECT_FALSE(g->hitShape.kind & HIT_SHAPE_ACTIVE);
  EXPECT_FALSE(g->walls[0]->state & HIT_OBJ_ENABLED) << "its wall is gone";
  EXPECT_EQ(Word(9) & GATE_RECORD_PANEL, GATE_RECORD_PANEL);
  EmGate* again = Gate(6, Vec4{0, 0, 0, 1}, 0.0f, 9);
  EXPECT_FALSE(again->hitShape.kind & HIT_SHAPE_ACTIVE);
  EXPECT_GT(again->hp, 0);
}

TEST_F(GateTest, APairedGateMovesWithItsPartner) {
  EmGate* a = Gate(8, Vec4{0, 0, 0, 1}, 0.0f, 10);
  EmGate* b = Gate(8, Vec4{3000, 0, 0, 1}, 0.0f, 11);
  EmGateLinkPair(a, b);
  EnemyBase* e = Character(Vec4{0, 0, 2000, 1});
  Step(a);
  EXPECT_EQ(a->routine[1], GATE_OPENING);
  EXPECT_EQ(b->routine[1], GATE_OPENING);
  EXPECT_EQ(b->routine[3], 1) << "the partner moves silently";
  g_EnemyPool.Release(b);  // a partner gone from its slot is let go
  e->position.z = 9000;
  for (int i = 0; i < 100; ++i) Step(a);
  EXPECT_EQ(a->state, GATE_CLOSED);
}

class LeverTest : public ObjemTest {
 protected:
  static int UntilIdle(EmLever* l) {
    int frames = 0;
    do {
      Step(l);
      ++frames;
    } while (l->routine[1] != LEVER_IDLE && frames < 40);
    return frames;
  }
};

TEST_F(LeverTest, ALeverWhoseRecordIsUsedUpIsNotMade) {
  Word(6) |= OBJEM_RECORD_DESTROYED;
  EXPECT_EQ(Lever(Vec4{0, 0, 0, 1}, 0.0f, 6), nullptr);
  EXPECT_EQ(g_EnemyPool.FindById(OBJEM_LEVER, nullptr), nullptr);
  EmLever* l = Lever(Vec4{0, 0, 0, 1}, 0.0f, 7);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->state, LEVER_ON);
  EXPECT_EQ(l->hp, 0);
}

TEST_F(LeverTest, ASwingTakesEightFramesAndMovesItsGatesAtTheEnd) {
  EmLever* l = Lever();
  EmGate* g = Gate(1, Vec4{5000, 0, 0, 1}, 0.0f, 20);
  EmLeverDrive(l, g);
  EXPECT_FLOAT_EQ(g->position.y, 2500.0f) << "driven: put open at once";
  EmLeverThrowChain(l);
  EXPECT_EQ(l->state, LEVER_MOVING);
  for (int i = 0; i < 7; ++i) Step(l);
  EXPECT_EQ(g->routine[1], GATE_IDLE) << "not before the swing ends";
  Step(l);
  EXPECT_EQ(l->state, LEVER_OFF);
  EXPECT_FLOAT_EQ(l->angle, LEVER_OFF_ANGLE);
  EXPECT_EQ(g->routine[1], GATE_CLOSING);
  EXPECT_EQ(Sounds(6, 35), 1);
  EmLeverResetChain(l);
  EXPECT_EQ(UntilIdle(l), 8);
  EXPECT_EQ(l->state, LEVER_ON);
  EXPECT_FLOAT_EQ(l->angle, 0.0f);
}

// Modes: 1 stays on (no throw); 2 springs back off after turning on; 3 back on after turning off.
TEST_F(LeverTest, TheModesStayOrSpringBack) {
  EmLever* stays = Lever(Vec4{0, 0, 0, 1}, 0.0f, 8);
  EmLeverSetMode1(stays);
  EmLeverThrowChain(stays);
  EXPECT_EQ(stays->state, LEVER_ON);
  EmLever* off = Lever(Vec4{0, 0, 0, 1}, 0.0f, 9);
  EmLeverSetMode2(off);
  EmLeverSetOff(off);
  EmLeverResetChain(off);
  UntilIdle(off);
  EXPECT_EQ(off->state, LEVER_OFF) << "turned on, then back off";
  EmLever* on = Lever(Vec4{0, 0, 0, 1}, 0.0f, 10);
  EmLeverSetMode3(on);
  EmLeverThrowChain(on);
  UntilIdle(on);
  EXPECT_EQ(on->state, LEVER_ON);
}

TEST_F(LeverTest, TheChainStopsAtTheFirstLeverThatCannotMove) {
  EmLever* a = Lever(Vec4{0, 0, 0, 1}, 0.0f, 11);
  EmLever* b = Lever(Vec4{0, 0, 0, 1}, 0.0f, 12);
  EmLever* c = Lever(Vec4{0, 0, 0, 1}, 0.0f, 13);
  EmLever* d = Lever(Vec4{0, 0, 0, 1}, 0.0f, 14);
  EmLeverLink(a, b), EmLeverLink(b, c), EmLeverLink(c, d);
  EmLeverLink(d, a);  // a chain that closes on itself still ends
  EmLeverSetMode1(c);
  EmLeverThrowChain(a);
  EXPECT_EQ(a->state, LEVER_MOVING);
  EXPECT_EQ(b->state, LEVER_MOVING);
  EXPECT_EQ(c->state, LEVER_ON);
  EXPECT_EQ(d->state, LEVER_ON) << "behind the mode-1 lever";
  for (EmLever* l : {a, b, c, d}) UntilIdle(l);
  EmLeverSetOn(b);
  EmLeverResetChain(a);
  EXPECT_EQ(a->state, LEVER_MOVING);
  EXPECT_EQ(b->state, LEVER_ON) << "reset stops at the first lever that is not off";
  // Linking gives the next lever this one's position at once.
  EmLeverSetOff(c);
  EmLeverLink(c, d);
  EXPECT_EQ(d->state, LEVER_OFF);
}

TEST_F(LeverTest, ThePromptAsksForTheOtherPositionAndNotWhileMoving) {
  EmLever* l = Lever(Vec4{0, 1000, 0, 1}, 3.1415927f);  // facing -z
  Player(Vec4{0, 0, -1000, 1}, 0.0f);                    // in front of it, facing it
  Step(l);
  ASSERT_EQ(g_ActionPrompts.count, 1);
  EXPECT_EQ(g_ActionPrompts.entries[0].caption, 20);
  g_ActionPrompts.entries[0].callback(g_ActionPrompts.entries[0].target, 0);
  EXPECT_EQ(l->routine[1], LEVER_TURNING_OFF);
  Step(l);
  EXPECT_EQ(g_ActionPrompts.count, 0) << "no prompt while it moves";
  UntilIdle(l);
  Step(l);
  EXPECT_EQ(g_ActionPrompts.count, 1) << "off: the prompt to turn it on";
  EmLeverSetMode1(l);
  EmLeverSetOn(l);
  Step(l);
  EXPECT_EQ(g_ActionPrompts.count, 0) << "a mode-1 lever on offers nothing";
  Player(Vec4{0, 0, 1000, 1}, 3.1415927f);  // behind it
  EmLeverSetOff(l);
  Step(l);
  EXPECT_EQ(g_ActionPrompts.count, 0);
  EmLeverSetVariant(l, 1);  // variant 1: from either side
  Step(l);
  EXPECT_EQ(g_ActionPrompts.count, 1);
  EmLeverSetPrompt(l, 0);
  Step(l);
  EXPECT_EQ(g_ActionPrompts.count, 0);
}

TEST_F(LeverTest, AShotTogglesItUnlessTheKindOrTheLeverSaysOtherwise) {
  EmLever* l = Lever();
  Hit(l, 14, Vec4{0, 0, -500, 1});  // 14 is not ignored by a lever
  Step(l);
  EXPECT_EQ(l->routine[1], LEVER_TURNING_OFF);
  UntilIdle(l);
  Hit(l, 18, Vec4{0, 0, -500, 1});  // a kind that only shows nothing
  Step(l);
  EXPECT_EQ(l->state, LEVER_OFF);
  Hit(l, 22, Vec4{0, 0, -500, 1});  // ignored
  Step(l);
  EXPECT_EQ(l->state, LEVER_OFF);
  Hit(l, 1, Vec4{0, 0, -500, 1});
  Step(l);
  EXPECT_EQ(l->routine[1], LEVER_TURNING_ON);
  UntilIdle(l);
  EmLeverNoShoot(l);
  Hit(l, 1, Vec4{0, 0, -500, 1});
  Step(l);
  EXPECT_EQ(l->state, LEVER_ON);
}

}  // namespace

}  // namespace objem_gate_lever_test
