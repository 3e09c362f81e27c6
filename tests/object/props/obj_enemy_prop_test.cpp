// Enemy props: the drawing model by choice modulo 9, the 90 frames a prop outlives its carrier and
// its fade of about 28 frames, a detached prop fading at once, the blade's contact hit and its
// 90-frame cooldown, the state calls and the flags the carrier polls.
#include "prog/object/props/obj_enemy_prop.h"

#include <gtest/gtest.h>

#include <string>

#include "object/object_room.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/world/motion/motion.h"

namespace object_props_obj_enemy_prop_test {

namespace {

using objtest::CallLog;

// Builds enemy props and drives them through whole frames of a test room, reading the results from
// the prop's fields, the flags its carrier polls and the log of engine calls. Make puts one bound
// motion into all the slots of a prop; a test then changes the carrier, detaches the prop or
// writes its routine words by hand, and runs Frames. SetUp has to bind the motion before the first
// Make, since every prop shares it.
class EnemyProps : public objtest::ObjectRoom {
 protected:
  void SetUp() override {
    ObjectRoom::SetUp();
    motionBytes_ = worldtest::Motion(64 * 20, {{MOT_TARGET_ROTATION, 0, {{{0, 0.0f}}, {}, {}}}});
    ASSERT_TRUE(MotionDataBind(&motion_, motionBytes_.data(), static_cast<uint32_t>(motionBytes_.size()), "prop"));
  }
  // Passes the owner as both characters, so a null or partless owner spoils both arguments at
  // once, and answers null before any motion is set.
  ObjEnemyProp* Make(EnemyBase* owner, int variant, int choice = 0) {
    const Data d = Model(24);
    const Vec4 zero{0, 0, 0, 1};
    ObjEnemyProp* p = ObjCreateEnemyProp(d.model, d.modelLength, d.textures, d.textureLength, owner, owner, 2,
                                         variant, choice, &zero, nullptr);
    if (!p) return nullptr;
    const MotionData* motions[OBJ_PROP_MOTIONS];
    for (const MotionData*& m : motions) m = &motion_;
    ObjEnemyPropSetMotions(p, motions);
    return p;
  }
  // The bound motion points into these bytes, so they must stay unchanged for as long as motion_
  // is in use.
  std::vector<uint8_t> motionBytes_;
  MotionData motion_;
};

TEST_F(EnemyProps, TheModelChoiceWrapsAtNine) {
  // Choice 9 gives 9 % 9 = 0 and so the first file, 5 is taken as it is, and 17 gives 17 % 9 = 8,
  // the last.
  EXPECT_NE(std::string(ObjEnemyPropModelFile(9)).find("obm1700"), std::string::npos);
  EXPECT_NE(std::string(ObjEnemyPropModelFile(5)).find("obm3a00"), std::string::npos);
  EXPECT_NE(std::string(ObjEnemyPropModelFile(17)).find("obm7700"), std::string::npos);
}

TEST_F(EnemyProps, CreationNeedsBothCharactersWithParts) {
  EnemyBase* bare = enemy_test::Plain(0x10, {0, 0, 0, 1});
  EXPECT_EQ(Make(bare, 1), nullptr);
  EXPECT_EQ(Make(nullptr, 1), nullptr);
  EnemyBase* carrier = Character(0x10, {0, 0, 0, 1});
  ObjEnemyProp* p = Make(carrier, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, OBJ_KIND_ENEMY_PROP);
  EXPECT_EQ(p->variant, 1);
  EXPECT_EQ(p->routine[1], OBJ_PROP_ACTIVE);
}

TEST_F(EnemyProps, APropOutlivesItsCarrierBy90FramesThenFadesInAbout28) {
  EnemyBase* carrier = Character(0x10, {0, 0, 0, 1});
  ObjEnemyProp* p = Make(carrier, 1);
  Frames(5);
  carrier->hp = 0;
  Frames(90);
  EXPECT_FLOAT_EQ(p->factors[0], 1.0f);
  int frames = 0;
  while (Live(p) && frames < 100) Frames(1), ++frames;
  EXPECT_GE(frames, 27);
  EXPECT_LE(frames, 30);
  // The prop is no longer live here, but a release leaves the object in its slot until a later
  // sweep, so its last scale can still be read.
  EXPECT_LT(p->scale.x, 0.1f) << "it shrinks as it fades";
}

TEST_F(EnemyProps, ADetachedPropFadesAtOnceAndACarrierThatGoesTakesItAtOnce) {
  EnemyBase* carrier = Character(0x10, {0, 0, 0, 1});
  ObjEnemyProp* loose = Make(carrier, 1);
  ObjEnemyProp* kept = Make(carrier, 5);
  // Both props share one carrier that stays alive, so only the detachment can explain the
  // difference after one frame.
  ObjDetach(loose);
  Frames(1);
  EXPECT_LT(loose->factors[0], 1.0f);
  EXPECT_FLOAT_EQ(kept->factors[0], 1.0f);
  g_EnemyPool.ReleaseNow(carrier);
  Frames(1);
  EXPECT_FALSE(Live(kept));
}

TEST_F(EnemyProps, TheBladeHitsOnContactThenRestsFor90Frames) {
  enemy_test::ScriptedPlayer* player = NewPlayer();
  player->position = player->prevPosition = Vec4{0, 0, 0, 1};
  player->CalcMatrix();
  enemy_test::Capsule(player, 0, 400, 3000);
  EnemyBase* carrier = Character(0x10, {0, 0, 0, 1});
  ObjEnemyProp* p = Make(carrier, 2);
  p->ready = 1;
  p->routine[2] = 1;
  int hits = 0, first = -1, second = -1;
  for (int frame = 0; frame < 150; ++frame) {
    EmHitClear(&player->hitRecord);  // only the cooldown keeps the blade off
    // Hit points are refilled too, so the first hit cannot change the conditions for the second.
    g_SystemWork->game.playerHp = 1000;
    Frames(1);
    if (ObjEnemyPropFlagB(p)) {
      ++hits;
      (first < 0 ? first : second) = frame;
      // Stopping at the second hit keeps the call counts below at exactly two.
      if (second >= 0) break;
    }
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ(second - first, 90);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 8, 62), 2);
  EXPECT_EQ(CallLog::Of(OBJ_CALL_VIBRATION).size(), 2u);
  EXPECT_EQ(CallLog::Of(OBJ_CALL_SHAKE).size(), 2u);
}

TEST_F(EnemyProps, TheStateCallsMoveTheRoutineAndTheCarrierPollsTheFlags) {
  EnemyBase* carrier = Character(0x10, {0, 0, 0, 1});
  ObjEnemyProp* p = Make(carrier, 3);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 16, 92), 1) << "a swung weapon lights its lasting effects";
  Frames(1);
  EXPECT_TRUE(ObjEnemyPropFlagA(p));
  // Raised by hand so that the later FlagB check shows the state call leaves no old hit to poll.
  p->hitFlag = 1;
  ObjEnemyPropSetState(p, 1);
  EXPECT_EQ(p->routine[1], OBJ_PROP_STRIKE);
  EXPECT_EQ(p->routine[3], 1);
  EXPECT_FALSE(ObjEnemyPropFlagB(p));
  ObjEnemyPropRelease(p);
  EXPECT_EQ(p->routine[1], OBJ_PROP_SWING);
  Frames(1);
  EXPECT_FALSE(ObjEnemyPropFlagA(p)) << "the swing is not the active routine";
  ObjEnemyPropFall(p);
  Frames(1);
  EXPECT_EQ(p->routine[1], OBJ_PROP_DROP);
  EXPECT_TRUE(p->control & OBJ_PROP_DROPPED);
  EXPECT_TRUE(p->control & OBJ_PROP_QUIET);
  ObjEnemyPropDrop(p, 100);
  EXPECT_EQ(p->fadeDelay, 100);
  EXPECT_FALSE(ObjEnemyPropFlagA(nullptr));
  ObjEnemyPropTint(p);
  EXPECT_EQ(p->dataList->colour[1], 32);
}

}  // namespace

}  // namespace object_props_obj_enemy_prop_test
