// The shootable props: the animated prop's event byte by variant and its three-motion sequence started
// by a hit or by the player coming up to it; the breakable prop's hanging and loose kinds, by hit and
// by blast; the effect prop's variants, its lasting effect and the fall of variant 5.
#include <cmath>
#include <string>

#include "object/kinds/kind_blocks.h"
#include "objem/objem_fixtures.h"
#include "prog/world/motion/motion_data.h"

namespace objem_props_test {

namespace {

using objemtest::Bytes;
using objemtest::ObjemTest;


// Makers for the three props. Break and Effect default to records 9 and 10, clear of the fixture's
// 1 to 7; the animated prop has no record.
class PropTest : public ObjemTest {
 protected:
  EmAnimProp* Anim(int variant, Vec4 at = {0, 0, 0, 1}) {
    return static_cast<EmAnimProp*>(EmAnimPropCreate(Data(), &at, nullptr, variant));
  }
  // A sequence prop at the origin facing +z: idle, a 40-frame triggered motion (played from 31) and
  // the fall.
  EmAnimProp* Sequence(int variant) {
    // The motions are 20, 40 and 20 frames long. They live in the fixture and the prop points at
    // them, so a second call rebinds the same three under any earlier sequence prop. The check is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value.
    for (int i = 0; i < 3; ++i) {
      bytes_[i] = kindblocks::StillMotion(i == 1 ? 40 : 20);
      EXPECT_TRUE(MotionDataBind(&motions_[i], bytes_[i].data(), uint32_t(bytes_[i].size()), "prop"));
    }
    EmAnimProp* p = Anim(variant);
    EmAnimPropSetMotions(p, &motions_[0], &motions_[1], &motions_[2]);
    return p;
  }
  EmBreakProp* Break(int kind, Vec4 at = {0, 0, 0, 1}, int record = 9) {
    return static_cast<EmBreakProp*>(EmBreakPropCreate(Data(), &at, nullptr, kind, record));
  }
  Em57* Effect(int variant, Vec4 at = {0, 0, 0, 1}, int record = 10) {
    const Vec4 still{};
    return static_cast<Em57*>(Em57Create(Data(), &at, &still, variant, record));
  }

  // The motions are bound to these bytes. Members are destroyed in reverse order, so the bytes
  // outlast them.
  Bytes bytes_[3];
  MotionData motions_[3]{};
};

// The event byte by variant: set only in the frame of the hit; variant 0 hides in that frame.
TEST_F(PropTest, TheAnimatedPropsEventByVariant) {
  // Three outcomes: variants 0 and 7 report, hide and lose their hit points; 1 and 3 report and
  // keep all 1000; 2 loses its hit points but neither reports nor hides.
  const struct {
    int variant;
    int event;
    bool drawn;
    int hp;
  } cases[] = {{0, 1, false, 0}, {1, 1, true, 1000}, {2, 0, true, 0}, {3, 1, true, 1000}, {7, 1, false, 0}};
  for (const auto& c : cases) {
    EmAnimProp* p = Anim(c.variant);
    Step(p);
    Hit(p, 5, p->position);
    Step(p);
    EXPECT_EQ(EmAnimPropGetHit(p), c.event) << c.variant;
    EXPECT_EQ(EmAnimPropGetHitKind(p), c.event ? 5 : 0) << c.variant;
    EXPECT_EQ((p->flags & OBJEM_FLAG_DRAWN) != 0, c.drawn) << c.variant;
    EXPECT_EQ(p->hp, c.hp) << c.variant;
    Step(p);
    EXPECT_EQ(EmAnimPropGetHit(p), 0) << c.variant << ": only in the frame of the hit";
    EXPECT_EQ(EmAnimPropGetHitKind(p), 0) << c.variant;
  }
  // Variant 1 keeps its hit points, so one prop can be hit again and again. Each round takes three
  // frames: one for the hit and two to let it take the next.
  EmAnimProp* reporter = Anim(1);
  for (int i = 0; i < 3; ++i) {
    Hit(reporter, 1, reporter->position);
    Step(reporter);
    EXPECT_EQ(EmAnimPropGetHit(reporter), 1) << "every hit is reported";
    Step(reporter, 2);  // past its no-hit frame
  }
  Hit(reporter, 14, reporter->position);
  Step(reporter);
  EXPECT_EQ(EmAnimPropGetHit(reporter), 0) << "an ignored kind";
  Hit(reporter, 1, reporter->position);
  Step(reporter);
  // Clearing takes effect at once, in the frame of the hit, without waiting for the next step.
  EmAnimPropClearEvent(reporter);
  EXPECT_EQ(EmAnimPropGetHit(reporter), 0);
}

// Follows routine[2] through the sequence: 1 while idle, 2 or more once started, 6 after the fade.
TEST_F(PropTest, ASequenceShotOncePlaysItsTriggeredAndFallMotions) {
  EmAnimProp* p = Sequence(2);
  EXPECT_EQ(p->routine[1], ANIM_PROP_SEQUENCE);
  EXPECT_EQ(p->hp, 1);
  Step(p, 3);
  EXPECT_EQ(p->motion.data, &motions_[0]);
  EXPECT_EQ(p->routine[2], 1) << "idle while nobody comes";
  Hit(p, 1, p->position);
  Step(p, 2);
  EXPECT_EQ(p->motion.data, &motions_[1]);
  EXPECT_EQ(EmAnimPropGetHit(p), 0) << "variant 2 reports nothing";
  // Played from 31, the 40-frame motion has about nine frames left, hence the bound of 12. Played
  // from its start it would outlast the 30 steps allowed, and the ASSERT would stop the test.
  int frames = 0;
  while (p->motion.data != &motions_[2] && frames++ < 30) Step(p);
  ASSERT_EQ(p->motion.data, &motions_[2]) << "the triggered motion plays from frame 31 to its end";
  EXPECT_LE(frames, 12);
  // A copy, since the prop's own position changes while it rises.
  const Vec4 start = p->position;
  Step(p, 300);
  EXPECT_GT(p->position.y, start.y + 1000.0f) << "it rises and drifts along its facing";
  EXPECT_GT(p->position.z, start.z + 1000.0f);
  EXPECT_TRUE(p->flags & OBJEM_FLAG_DRAWN);
  Step(p, 12);
  EXPECT_FALSE(p->flags & OBJEM_FLAG_DRAWN) << "it fades out after 300 frames";
  EXPECT_EQ(p->routine[2], 6);

  EmAnimProp* plain = Sequence(0);
  Step(plain);
  Hit(plain, 1, plain->position);
  Step(plain);
  EXPECT_EQ(plain->routine[1], ANIM_PROP_ENDED) << "variant 0 simply ends";
  EXPECT_EQ(EmAnimPropGetHit(plain), 1);
  EXPECT_FALSE(plain->flags & OBJEM_FLAG_DRAWN);
}

// The player within 1500 and coming at it within 30 degrees of its yaw starts the sequence.
TEST_F(PropTest, ThePlayerComingUpToASequenceStartsIt) {
  // The prop is at the origin and the player has yaw 0. At (-400, -1000) the angle is about 22
  // degrees, inside 30; at (-1000, -1000) it is 45, so that one fails although its distance, about
  // 1414, is in range. 1490 and 1600 lie on either side of the 1500 limit, and (0, 1000) is near
  // enough but on the wrong side.
  const struct {
    Vec4 player;
    bool starts;
  } cases[] = {
      {{0, 0, -1000, 1}, true},   {{-400, 0, -1000, 1}, true},  {{0, 0, -1490, 1}, true},
      {{0, 0, 1000, 1}, false},   {{-1000, 0, -1000, 1}, false}, {{0, 0, -1600, 1}, false},
  };
  for (const auto& c : cases) {
    EnemyBase* player = Player(c.player);
    EmAnimProp* p = Sequence(1);
    Step(p, 3);
    EXPECT_EQ(p->routine[2] >= 2, c.starts) << c.player.x << "," << c.player.z;
    EXPECT_EQ(p->hp <= 0, c.starts);
    // The prop goes before the next case, because Sequence then rebinds the motions it still
    // points at.
    g_EnemyPool.Release(p);
    g_EnemyPool.Release(player);
  }
}

// Kind 1 hangs and shatters in the frame of the hit; the other kinds drop to the floor.
TEST_F(PropTest, AHangingPropShattersAndStaysBrokenOnTheNextVisit) {
  EmBreakProp* p = Break(1, Vec4{500, 2000, 0, 1});
  EmBreakPropSetEffectBank(p, 120);
  EXPECT_EQ(p->routine[1], BREAK_PROP_HANGING);
  Step(p, 2);
  Hit(p, 1, p->position);
  Step(p);
  EXPECT_EQ(EmBreakPropGetState(p), BREAK_PROP_SHATTERED);
  EXPECT_FALSE(p->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(Effects(120, 0), 1);
  EXPECT_EQ(Sounds(6, 46), 1);
  EXPECT_EQ(Word(9) & OBJEM_RECORD_DESTROYED, OBJEM_RECORD_DESTROYED);
  // The call takes no prop: the place of the last break is kept apart from the object that broke.
  EXPECT_FLOAT_EQ(EmBreakPropLastPosition().x, 500.0f);
  Hit(p, 1, p->position);
  Step(p, 2);
  EXPECT_EQ(Effects(120, 0), 1) << "broken, it takes no more hits";

  // Same default record, 9, as the first prop. Its destroyed mark alone makes this one start
  // broken, with no hit and no step.
  EmBreakProp* again = Break(1, Vec4{500, 2000, 0, 1});
  EXPECT_EQ(again->routine[1], BREAK_PROP_BROKEN);
  Step(again);
  EXPECT_FALSE(again->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(again->hp, 0);
}

TEST_F(PropTest, ALoosePropReportsItsHitFallsAndReportsItsLanding) {
  Floor();
  // It starts 1000 above the floor, so the fall takes several frames and the state can be watched
  // on the way down.
  EmBreakProp* p = Break(0, Vec4{0, 1000, 0, 1});
  EXPECT_EQ(p->routine[1], BREAK_PROP_STATIC);
  Step(p);
  Hit(p, 1, p->position);
  Step(p);
  EXPECT_EQ(EmBreakPropGetState(p), BREAK_PROP_HIT);
  // No bank was set on this prop, so its hit effect is number 87 of bank 0.
  EXPECT_EQ(Effects(0, 87), 1);
  EXPECT_EQ(p->routine[1], BREAK_PROP_FALLING);
  // The hit state lasts through the fall, so the loop ends at the landing. The cap of 100 steps
  // keeps a prop that never lands from hanging the test.
  int frames = 0;
  while (EmBreakPropGetState(p) == BREAK_PROP_HIT && frames++ < 100) Step(p);
  EXPECT_EQ(EmBreakPropGetState(p), BREAK_PROP_LANDED);
  EXPECT_GT(frames, 5) << "the hit is kept until it lands";
  EXPECT_NEAR(p->position.y, 0.0f, 0.01f);
  EXPECT_TRUE(p->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(Word(9), 0) << "only the hanging kind keeps a record";
}

// Blasts of kinds 1, 4, 5 and 7 bring it down without a hit's event.
TEST_F(PropTest, ABlastNearbyBringsItDown) {
  const struct {
    int alert;
    bool down;
  } cases[] = {{1, true}, {4, true}, {5, true}, {7, true}, {2, false}, {3, false}, {6, false}};
  int record = 30;
  for (const auto& c : cases) {
    // Each case takes a new record; with a shared one, every prop after the first broken one would
    // start broken.
    EmBreakProp* p = Break(1, Vec4{0, 0, 0, 1}, record++);
    Alert(c.alert, Vec4{300, 0, 0, 1});
    bool hit = false;
    // The state is read after every frame, because a hit event that lasted a single frame would be
    // missed by one look at the end.
    for (int i = 0; i < 3; ++i) Step(p), hit |= EmBreakPropGetState(p) == BREAK_PROP_HIT;
    EXPECT_FALSE(hit) << c.alert;
    EXPECT_EQ(EmBreakPropGetState(p), c.down ? BREAK_PROP_SHATTERED : BREAK_PROP_NOTHING) << c.alert;
    EXPECT_EQ(p->hp <= 0, c.down) << c.alert;
    AlertEventPoolDestroy(&g_AlertEventPool);
  }
  // There is no floor in this test, so only the start of the fall is checked, not a landing.
  EmBreakProp* loose = Break(0);
  Alert(5, loose->position);
  Step(loose, 2);
  EXPECT_EQ(loose->routine[1], BREAK_PROP_FALLING);
}

// What breaking does by variant, whether by Em57Trigger or by a hit (variants 1 to 4 have no hit shape).
TEST_F(PropTest, TheEffectPropsBreakByVariant) {
  // Variants 1 and 4 differ only in the break effect. 2 and 3 make their sound and effect but stay
  // idle, drawn and unmarked. 5 is marked as soon as it begins to fall; its effect 2 waits for the
  // landing.
  const struct {
    int variant;
    bool drawn;
    int category, index;
    uint8_t state;
    bool marked, breakEffect;
  } cases[] = {
      {1, false, 6, 42, EM57_BROKEN, true, true},  {2, true, 6, 18, EM57_IDLE, false, true},
      {3, true, 6, 18, EM57_IDLE, false, true},    {4, false, 6, 42, EM57_BROKEN, true, false},
      {5, false, 6, 45, EM57_FALLING, true, false},
  };
  int record = 40;
  // Two ways of breaking times five variants make ten props, on records 40 to 49. The calls are
  // cleared for each, since the counts below must be exactly one.
  for (bool byHit : {false, true}) {
    for (const auto& c : cases) {
      Played().clear();
      Em57* p = Effect(c.variant, Vec4{0, 0, 0, 1}, record);
      EXPECT_EQ(p->hitShape.kind & HIT_SHAPE_ACTIVE, c.variant == 5 ? HIT_SHAPE_ACTIVE : 0) << c.variant;
      // Setting the bank starts the lasting effect at once, before any step.
      Em57SetEffectBank(p, 130);
      EXPECT_EQ(Effects(130, 0), 1) << "its lasting effect";
      Step(p);
      if (byHit) Hit(p, 1, p->position);
      else Em57Trigger(p);
      Step(p);
      EXPECT_EQ((p->flags & OBJEM_FLAG_DRAWN) != 0, c.drawn) << c.variant;
      EXPECT_EQ(Sounds(c.category, c.index), 1) << c.variant;
      EXPECT_EQ(p->routine[1], c.state) << c.variant;
      EXPECT_EQ((Word(record) & OBJEM_RECORD_DESTROYED) != 0, c.marked) << c.variant;
      EXPECT_EQ(Effects(130, 2), c.breakEffect ? 1 : 0) << c.variant;
      ++record;
    }
  }
}

TEST_F(PropTest, VariantsTwoAndThreeAnswerEveryHit) {
  Em57* p = Effect(2);
  Em57SetEffectBank(p, 130);
  // Each hit is followed by two steps, one to answer it and one before the next hit. Kind 5 plays
  // effect 3, where the light hits and the trigger in the table above play effect 2.
  for (int i = 0; i < 3; ++i) {
    Hit(p, 5, p->position);
    Step(p, 2);
  }
  EXPECT_EQ(Sounds(6, 18), 3);
  EXPECT_EQ(Effects(130, 3), 3) << "a heavy hit's break effect";
  EXPECT_TRUE(p->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(Word(10), 0);
}

// Variant 0 holds 1000: a light hit knocks, the second breaks; a heavy one breaks at once.
TEST_F(PropTest, VariantZeroTakesTwoLightHitsOrOneHeavy) {
  Em57* p = Effect(0);
  Em57SetEffectBank(p, 130);
  Hit(p, 1, p->position);
  Step(p, 2);
  // The light hit takes 1000 down to 1 rather than to zero, so any second hit breaks it. The knock
  // and the break have their own sounds, 63 and 64, and effects, 1 and 2.
  EXPECT_EQ(p->hp, 1);
  EXPECT_EQ(Sounds(1, 63), 1);
  EXPECT_EQ(Effects(130, 1), 1);
  Hit(p, 1, p->position);
  Step(p);
  EXPECT_EQ(Sounds(1, 64), 1);
  EXPECT_EQ(Effects(130, 2), 1);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT_KILL), 1) << "its lasting effect is ended";
  EXPECT_FALSE(p->flags & OBJEM_FLAG_DRAWN);
  Em57Trigger(p);
  Step(p);
  EXPECT_EQ(Sounds(1, 64), 1) << "a broken prop does not break again";

  // Record 11, because the first prop has marked record 10 and another prop on it would start
  // broken.
  Em57* heavy = Effect(0, Vec4{0, 0, 0, 1}, 11);
  Em57SetEffectBank(heavy, 130);
  Hit(heavy, 5, heavy->position);
  Step(heavy);
  EXPECT_EQ(heavy->routine[1], EM57_BROKEN);
  EXPECT_EQ(Effects(130, 3), 1);

  // Both props above started a lasting effect in bank 130, so the list is cleared before counting
  // none for this one.
  Played().clear();
  Em57* again = Effect(0);
  EXPECT_EQ(again->routine[1], EM57_BROKEN) << "a marked record starts broken";
  Em57SetEffectBank(again, 130);
  EXPECT_EQ(Effects(130, 0), 0) << "and carries no lasting effect";
}

// Breaking comes in two stages: the hit plays its effect, writes the record and starts the fall
// with sound 45; the landing plays sound 88 and effect 2 and raises the alert.
TEST_F(PropTest, VariantFiveFallsMarksAtOnceAndRaisesAnAlertWhereItLands) {
  Floor();
  Em57* p = Effect(5, Vec4{200, 2000, 0, 1});
  Em57SetEffectBank(p, 131);
  Hit(p, 1, p->position);
  Step(p);
  EXPECT_EQ(Effects(131, 1), 1) << "the hit's effect at its position";
  EXPECT_EQ(Word(10) & OBJEM_RECORD_DESTROYED, OBJEM_RECORD_DESTROYED) << "marked before it lands";
  EXPECT_EQ(Sounds(6, 45), 1);
  int frames = 0;
  while (Sounds(6, 88) == 0 && frames++ < 100) Step(p);
  EXPECT_FLOAT_EQ(p->position.y, 0.0f);
  EXPECT_FLOAT_EQ(p->position.x, 200.0f);
  EXPECT_EQ(Effects(131, 2), 1);
  // The pointer goes into the recorded list, so it is read before the five further steps, which
  // could add calls and move it.
  const ObjCall* alert = Last(OBJ_CALL_ALERT);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->a, 5);
  EXPECT_EQ(alert->b, 75);
  EXPECT_FLOAT_EQ(alert->value, 2500.0f);
  EXPECT_FLOAT_EQ(alert->position.y, 0.0f);
  Step(p, 5);
  EXPECT_EQ(Sounds(6, 88), 1) << "the fall ends once";
}

}  // namespace

}  // namespace objem_props_test
