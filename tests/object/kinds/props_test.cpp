// The props of the rooms and enemies: the noise-maker's ringing, the mounted gun's bursts, the swings
// and attached bodies that follow their holders, the roamer's shoves and the enemy limbs' attack
// windows, seizing and cue list.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/ports_bind.h"
#include "prog/enemy/seam/em_object_port.h"
#include "object/kinds/kind_fixtures.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/enemy/obj_enemy_port.h"
#include "prog/object/props/obj_attached_body.h"
#include "prog/object/props/obj_limb.h"
#include "prog/object/props/obj_mounted_gun.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/object/props/obj_roamer.h"
#include "prog/object/props/obj_swing.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

namespace object_kinds_props_test {

namespace {

using kindtest::Bytes;
using kindtest::Count;
using kindtest::Log;

// Each test builds a room object through its create function, pokes it through its calls or by a
// hit posted on one of its companions, and runs Frames to let it react. A frame moves the enemy
// pool first and the room objects second, so a hit posted on a companion before Frames(1) can
// reach its object within that same frame. Results are read from the object's own fields, from the
// call log behind Count, from the shots recorded in services_ and from the global game state. That
// log and those shots are cumulative within a test, so expected counts include what earlier steps
// produced. Values in global status words are cleared by hand where a test must see that a later
// frame sets them, or leaves them alone.
class Props : public kindtest::KindTest {
 protected:
  // Writes the hit straight into the unit's record, so no shot has to meet its shape. Nothing
  // reacts until the next Frames call, where the companion's turn in the enemy pass passes the hit
  // on to its room object.
  static void Hit(EnemyBase* unit, int kind, const Vec4& at) {
    EmHitSet(&unit->hitRecord, 0, EM_HIT_POST_TIMER, static_cast<uint32_t>(kind), &at, 0, &unit->hitShape);
  }
};

// ---- The noise-maker -------------------------------------------------------------------------------

TEST_F(Props, ANoiseMakerHitAgainRestartsItsNinetyFramesOfNoise) {
  // The point lies over the fixture's floor at a height of 2000, which lets the noise point
  // checked below drop to the floor's height of 0.
  const Vec4 at{-500, 2000, -500, 1};
  ObjNoiseMaker* n = ObjCreateNoiseMaker(Chain(3), &at, nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->id, 20);
  EnemyBase* c = n->companion.Get();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->id, OBJEM_ANIM_PROP);
  EXPECT_FLOAT_EQ(c->hitShape.offset[1], -650.0f);
  EXPECT_FLOAT_EQ(c->hitShape.radius, 300.0f);
  EXPECT_EQ(c->hitShape.joint, 1);

  // The noise bit is looked for after the hit, so the word starts at 0 to make sure that it was
  // the hit's frame that raised it.
  g_SystemWork->game.status2 = 0;
  Hit(c, 7, Vec4{-900, 2000, -500, 1});
  Frames(1);
  // The frame that takes the hit already counts one off: 90 becomes 89 after one frame, and 40
  // more frames leave 49.
  EXPECT_EQ(n->noiseTimer, 89);
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 14), 1);
  EXPECT_TRUE(g_SystemWork->game.status2 & 0x20000000u);
  EXPECT_EQ(ObjNoiseGet().kind, 2);
  EXPECT_FLOAT_EQ(ObjNoiseGet().point.y, 0.0f);  // the floor below the point ahead
  Frames(40);
  EXPECT_EQ(n->noiseTimer, 49);
  // The second hit is of another kind and comes with 49 frames left. The timer goes back to 90 and
  // is counted down to 89, so the remainder is replaced and not added to.
  Hit(c, 1, Vec4{-900, 2000, -500, 1});
  Frames(1);
  EXPECT_EQ(n->noiseTimer, 89) << "the second hit restarts the timer";
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 14), 2);
  // Exactly 89 frames bring 89 down to 0. The bit may still stand from those frames, so it is
  // cleared and one more frame shows that a timer of 0 does not raise it again.
  Frames(89);
  EXPECT_EQ(n->noiseTimer, 0);
  g_SystemWork->game.status2 = 0;
  Frames(1);
  EXPECT_FALSE(g_SystemWork->game.status2 & 0x20000000u) << "no noise once the timer ran out";

  // The break is checked one frame after the call. The companion's hp of 0 matters as much as the
  // hidden model, because the companion is what takes the hits.
  ObjNoiseMakerBreak(n);
  Frames(1);
  EXPECT_TRUE(ObjNoiseMakerIsBroken(n));
  EXPECT_FALSE(ObjNoiseMakerIsIntact(n));
  EXPECT_FALSE(ObjDrawn(n));
  EXPECT_EQ(c->hp, 0);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 7), 1);
  Frames(3);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 7), 1) << "once, on entry";
}

// ---- The mounted gun -----------------------------------------------------------------------------

class Gun : public Props {
 protected:
  // The gunner stands 500 behind the gun along z and is handed over before any fire request. When
  // the gun could not be made, no gunner is created and the caller's null check ends the test.
  ObjMountedGun* Make(const Vec4& at) {
    ObjMountedGun* g = ObjCreateMountedGun(Chain(4), &at, nullptr);
    if (!g) return nullptr;
    gunner_ = enemy_test::Plain(0x10, Vec4{at.x, at.y, at.z - 500, 1});
    ObjGunSetGunner(g, gunner_);
    return g;
  }
  // The frames (from 1) of the shots of kind 12 over a run of frames.
  std::vector<int> ShotFrames(int frames) {
    // A shot is noticed by the growth of the recorded list, whatever its kind. Two shots in one
    // frame would give a single entry, so the frame numbers returned are distinct and rising.
    std::vector<int> out;
    for (int f = 1; f <= frames; ++f) {
      const size_t before = services_.shots.size();
      Frames(1);
      if (services_.shots.size() > before) out.push_back(f);
    }
    return out;
  }
  EnemyBase* gunner_ = nullptr;
};

TEST_F(Gun, ABurstSpinsThirtyFramesThenFiresEveryThirdFrameUntilItsFortyRoundsAreGone) {
  ObjMountedGun* g = Make(Vec4{-800, 0, -800, 1});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->id, 21);
  EXPECT_EQ(g->rounds, 40);
  for (const auto& c : g->companions) EXPECT_NE(c.Get(), nullptr);
  // A hit on the player cuts the rounds to GUN_ROUNDS_AFTER_HIT, which would end the burst before
  // its forty shots. Keeping him out of reach lets the whole magazine be counted.
  player_->position = Vec4{-800, 0, 80000, 1};  // beyond the ray's reach
  ObjGunRequestFire(g);
  const std::vector<int> frames = ShotFrames(200);
  ASSERT_EQ(frames.size(), 40u);
  // The first shot falls on frame 32 and the last on 32 + 3 * 39 = 149. The run of 200 frames
  // leaves 51 more in which a forty-first shot would show up.
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], 32 + 3 * static_cast<int>(i)) << i;
  EXPECT_TRUE(ObjGunIsEmpty(g));
  EXPECT_EQ(services_.shots[0].kind, 12);
  EXPECT_FLOAT_EQ(services_.shots[0].radius, 6000.0f);
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 36), 1) << "the barrels' loop";
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 37), 1) << "the run-down";
  // One report per round: the count has to match the forty shots, while the loop and the run-down
  // above sound once for the whole burst.
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 9), 40);
  ObjGunReload(g);
  EXPECT_EQ(g->rounds, 40);
}

TEST_F(Gun, AHitOnThePlayerLeavesTenRounds) {
  ObjMountedGun* g = Make(Vec4{-800, 0, -800, 1});
  ASSERT_NE(g, nullptr);
  // The player stands 2300 in front of the gun along z. His position is written directly, so his
  // matrices are rebuilt by hand before the frames run.
  player_->position = Vec4{-800, 0, 1500, 1};
  player_->MatrixUpdate();
  ObjGunRequestFire(g);
  int hitAt = -1;
  // The loop stops at the first frame that costs the player hp. The rounds are then read in that
  // very frame, before further shots can lower them; hitAt stays -1 when no shot lands.
  for (int f = 1; f <= 200 && hitAt < 0; ++f) {
    Frames(1);
    if (g_SystemWork->game.playerHp < 1000) hitAt = f;
  }
  ASSERT_GT(hitAt, 0) << "the gun hits the player standing in front";
  EXPECT_EQ(g->rounds, GUN_ROUNDS_AFTER_HIT);
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 21), 1);
}

TEST_F(Gun, ANarrowArcHoldsTheYawAroundHomeWhileAFullArcTurnsFreely) {
  // The same placement is run with an arc of 0.5 and with a half turn to either side, so the arc
  // is the only thing that differs between the two outcomes.
  for (float arc : {0.5f, kMathPi}) {
    ObjMountedGun* g = Make(Vec4{-800, 0, -800, 1});
    ASSERT_NE(g, nullptr);
    ObjGunSetArc(g, arc);
    player_->position = Vec4{-800, 0, -20000, 1};  // straight behind
    ObjGunRequestFire(g);
    float most = 0.0f;
    for (int f = 0; f < 120; ++f) {
      Frames(1);
      // The difference is wrapped before it is measured, otherwise a yaw of 3.1 against a home of
      // -3.1 would count as 6.2 instead of about 0.08. Keeping the largest value over the run also
      // catches an overshoot that is corrected later.
      most = std::fmax(most, std::fabs(MathWrapAngle(g->rotation.y - g->homeYaw)));
    }
    if (arc < kMathPi)
      EXPECT_LE(most, arc + 1e-5f);
    else
      EXPECT_GT(most, 0.5f) << "a full arc turns toward the player behind it";
    // The first gun is released before the next one is made at the same place, so that only one
    // gun turns and fires during a run.
    ObjRelease(&g_ObjPool, g);
  }
}

TEST_F(Gun, AnExplosiveHitBreaksTheGunUnlessItIsUnbreakable) {
  ObjMountedGun* g = Make(Vec4{-800, 0, -800, 1});
  ASSERT_NE(g, nullptr);
  EnemyBase* left = g->companions[0].Get();
  // While the gun is unbreakable, a hit of kind 18 leaves it whole and one of kind 3 makes sound
  // 22. A count of 1 after both means that only one of them rang.
  ObjGunSetUnbreakable(g, 1);
  Hit(left, 18, left->position);
  Frames(1);
  EXPECT_FALSE(ObjGunIsBroken(g));
  Hit(left, 3, left->position);
  Frames(1);
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 22), 1) << "a plain hit rings";
  // The same companion is hit again with the protection off, so the break that follows comes from
  // the flag and the kind of hit, not from another target.
  ObjGunSetUnbreakable(g, 0);
  Hit(left, 13, left->position);
  Frames(2);
  EXPECT_TRUE(ObjGunIsBroken(g));
  EXPECT_FALSE(ObjDrawn(g));
  EXPECT_EQ(left->hp, 0);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 13), 1);
}

// The turret gunner's calls (the family's kind-20 names) reach the gun through the room objects' port:
// a request starts the burst, the gun runs dry, is reloaded, stopped, and reads wrecked once broken.
TEST_F(Gun, TheFamilysTurretCallsDriveTheGunThroughTheRoomObjectsPort) {
  ObjEnemyPortInstall();
  ObjMountedGun* g = Make(Vec4{-800, 0, -800, 1});
  ASSERT_NE(g, nullptr);
  player_->position = Vec4{-800, 0, 80000, 1};
  EXPECT_FALSE(EmObjectPortGet().ObjKind20IsSpent(g));
  EmObjectPortGet().ObjKind20SetFlag(g);
  EXPECT_EQ(ShotFrames(200).size(), 40u);
  EXPECT_TRUE(EmObjectPortGet().ObjKind20IsSpent(g));
  // The request is taken back before the reload, because a reloaded gun with its request still
  // standing could start another burst. Sixty silent frames are enough proof, since a requested
  // burst fires its first round on frame 32.
  EmObjectPortGet().ObjKind20ClearFlag(g);
  EmObjectPortGet().ObjKind20Reload(g);
  EXPECT_FALSE(EmObjectPortGet().ObjKind20IsSpent(g));
  EXPECT_TRUE(ShotFrames(60).empty()) << "stopped: no request, no burst";
  EXPECT_FALSE(EmObjectPortGet().ObjKind20IsWrecked(g));
  // The destruction is visible through the port at once, without a frame in between.
  ObjGunDestroy(g);
  EXPECT_TRUE(EmObjectPortGet().ObjKind20IsWrecked(g));
  EXPECT_FALSE(EmObjectPortGet().ObjKind20IsWrecked(player_)) << "anything but a gun is never wrecked";
  // The port is global, so it is unbound here and does not stay installed for the tests that
  // follow.
  EmObjectPortBind(nullptr);
}

// ---- Swings and attached bodies ----------------------------------------------------------------------

TEST_F(Props, AHeldSwingSitsOnItsOffsetAndGoesWithItsHolderInTheSameFrame) {
  // Joint 1 sits 1000 above the holder's root. With the swing's offset of 50 the expected height
  // is 0 + 1000 + 50 = 1050, while x and z are the holder's own.
  EnemyBase* holder = enemy_test::Plain(0x10, Vec4{100, 0, 200, 1});
  Bind(holder, {{255, 0, 0, 0}, {0, 0, 1000, 0}});
  holder->MatrixUpdate();
  const EmBlock model{dummyModel_.data(), Size(dummyModel_)}, texture{dummyTexture_.data(), Size(dummyTexture_)};
  // The family's road: the stand-in's operations forward to the room objects.
  ModelObject* s = EmPortsBind().ObjCreateSwing(model, texture, holder);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, 29);
  // This chain is a local variable. The check below that the swing points at its ownChain shows
  // that it does not go on using the caller's object.
  ObjSwingChain chain{};
  chain.owner = holder;
  const Vec4 offset{0, 50, 0, 1};
  EmPortsBind().ObjSwingSetMotion(s, &chain, 1, &offset, 1);
  auto* swing = static_cast<ObjSwing*>(s);
  EXPECT_EQ(swing->routine[1], SWING_HELD);
  EXPECT_EQ(swing->chain, &swing->ownChain);
  Frames(1);
  EXPECT_NEAR(s->position.x, 100.0f, 1e-3f);
  EXPECT_NEAR(s->position.y, 1050.0f, 1e-3f);
  EXPECT_NEAR(s->position.z, 200.0f, 1e-3f);
  // The holder is released between two frames, and the swing goes in the next room-object pass
  // instead of staying behind with a dead holder.
  g_EnemyPool.Release(holder);
  Frames(1);
  EXPECT_FALSE(UnitIsLive(s)) << "released with its holder";
}

TEST_F(Props, ASwingKnowsItsHolderBySerialNotByTheSlot) {
  EnemyBase* holder = enemy_test::Plain(0x10);
  const PlacementData d = dummy_;
  ModelObject* s = ObjCreateSwing(EmBlock{d.model, d.modelLength}, EmBlock{d.texture, d.textureLength}, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  ObjSwingAttach(s, holder, 0, nullptr, 0);
  // The release and the two sweeps free the slot, and the next unit has to land at the same
  // address. Without that match the test would prove nothing, as a plain pointer comparison would
  // also notice a different address.
  g_EnemyPool.Release(holder);
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  EnemyBase* other = enemy_test::Plain(0x11);
  ASSERT_EQ(other, holder) << "the freed slot holds another unit";
  Frames(1);
  EXPECT_FALSE(UnitIsLive(s)) << "the new unit is not the holder";
}

TEST_F(Props, ADroppedSwingFadesAfterNinetyFramesOrGoesWhenItLeavesTheView) {
  const Vec4 places[2] = {{0, 0, 0, 1}, {0, 0, -5000, 1}};  // in view; behind the camera
  const int lasts[2] = {90 + 10 + 1, 2};  // 90 frames and ten fade steps; gone at once
  for (int i = 0; i < 2; ++i) {
    ModelObject* s = ObjCreateSwing(EmBlock{dummy_.model, dummy_.modelLength},
                                    EmBlock{dummy_.texture, dummy_.textureLength}, &places[i], nullptr);
    ASSERT_NE(s, nullptr);
    s->routine[1] = SWING_DROPPED;
    // The count takes in the frame in which the swing goes. The bound of 200 makes a swing that
    // stays alive fail the comparison instead of looping for good.
    int frames = 0;
    while (UnitIsLive(s) && frames < 200) Frames(1), ++frames;
    EXPECT_EQ(frames, lasts[i]) << i;
  }
}

TEST_F(Props, AnAttachedBodyStaysAtItsOwnersHeightUnlessTheJointPointIsHighEnough) {
  EnemyBase* owner = enemy_test::Plain(0x21, Vec4{0, 100, 0, 1});
  Bind(owner, {{255, 0, 0, 0}, {0, 0, 0, 0}});
  owner->MatrixUpdate();
  // The owner stands at 100 and its joint adds nothing, so the two points lie at 100 + 1500 = 1600
  // and 100 + 2500 = 2600. The first is too low and leaves the body at the owner's 100; the second
  // is used as it is.
  const Vec4 low{0, 1500, 0, 1}, high{0, 2500, 0, 1};
  ObjAttachedBody* a = ObjCreateAttached(owner, 1, &low, 400.0f, 900.0f, ATTACHED_FOLLOW_JOINT);
  ObjAttachedBody* b = ObjCreateAttached(owner, 1, &high, 400.0f, 900.0f, ATTACHED_FOLLOW_JOINT);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->id, 32);
  EXPECT_FALSE(ObjDrawn(a)) << "never drawn";
  EXPECT_FLOAT_EQ(a->body.radius, 400.0f);
  EXPECT_FLOAT_EQ(a->body.height, 900.0f);
  EXPECT_FALSE(a->body.flags & HIT_BODY_BACKGROUND);
  // No frame has run yet: the creation itself puts the body in place, so it is not left at the
  // origin until its first update.
  EXPECT_FLOAT_EQ(a->position.y, 100.0f);
  EXPECT_FLOAT_EQ(b->position.y, 2600.0f);
  g_EnemyPool.Release(owner);
  Frames(1);
  EXPECT_FALSE(UnitIsLive(a));
  EXPECT_FALSE(UnitIsLive(b));
}

TEST_F(Props, AnAttachedBodyIsMadeOfTheCorePackagesInvisibleModel) {
  ObjDummyModelReplace(nullptr);  // no core package: no model to bind
  EXPECT_EQ(ObjCreateAttached(player_, 0, nullptr, 100.0f, 100.0f, ATTACHED_FOLLOW_FRAME), nullptr);
}

// ---- The roamer ----------------------------------------------------------------------------------------

TEST_F(Props, AShoveDecaysToAStopAfterEighteenFramesAndAnAxisAlignedOneDoesNotSlide) {
  // The shove starts at -600, -600 against a roamer at -500, -500, so its x and z components are
  // both nonzero. The later shove shares the roamer's z and has only an x component.
  const Vec4 home{-500, 0, -500, 1};
  ObjRoamer* r = ObjCreateRoamer(Chain(2), &home, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id, 28);
  const Vec4 diagonal{-600, 0, -600, 1};
  ObjRoamerShove(r, &diagonal);
  EXPECT_TRUE(ObjRoamerWasShoved(r));
  int moving = 0;
  Vec4 last = r->position;
  for (int f = 0; f < 40; ++f) {
    Frames(1);
    // A roamer that is not pushed walks home at up to 50 a frame, so only longer steps count as
    // the shove. The loop's 40 frames leave room for the 18 pushed ones and for the way back.
    if (MathDistance(&r->position, &last) > 50.001f) ++moving;  // pushed, not drifting home at 50
    last = r->position;
  }
  EXPECT_EQ(moving, 18);
  EXPECT_FALSE(ObjRoamerWasShoved(r));

  // The roamer is put back exactly on its home, so that neither the first shove nor a walk home
  // can change x in the frame that is checked.
  r->position = home;
  const Vec4 alongX{-800, 0, -500, 1};
  ObjRoamerShove(r, &alongX);
  Frames(1);
  EXPECT_FLOAT_EQ(r->position.x, home.x) << "one component 0: the push does not move it";
}

// The lake boat's hull bumping a roamer makes it flinch (its reaction effect), and nothing else.
TEST_F(Props, TheBoatsBumpMakesARoamerFlinch) {
  ObjRoamer* r = ObjCreateRoamer(Chain(2), nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  ObjBumpReact(r);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 1), 1) << "the reaction's effect";
  EXPECT_FALSE(ObjRoamerWasShoved(r));
  ObjBumpReact(player_);  // not a roamer: ignored
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 1), 1);
}

TEST_F(Props, TwoReactionsWithinFifteenFramesSpawnOneEffectAndALargeRoamerPlaysTheLargeMotions) {
  ObjRoamer* r = ObjCreateRoamer(Chain(2), nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  // The first pair is the idle and flinch motion of a normal roamer, the second pair that of a
  // large one. The checks below compare the addresses of the stored entries to tell which is
  // playing.
  const ObjBlock motions[4] = {Keep(kindtest::StillMotion(30)), Keep(kindtest::StillMotion(10)),
                               Keep(kindtest::StillMotion(31)), Keep(kindtest::StillMotion(11))};
  ObjRoamerSetMotions(r, motions);
  EXPECT_EQ(r->motion.data, &r->motions[0]);
  ObjRoamerFlinch(r);
  Frames(5);
  ObjRoamerFlinch(r);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 1), 1);
  // This brings the third flinch to 20 frames after the first, past the fifteen-frame gap, while
  // the second came after only 5 and spawned nothing.
  Frames(15);
  ObjRoamerFlinch(r);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 1), 2);
  // The size is looked at when a motion is chosen, so changing the scale is enough: the next
  // flinch takes entry 3, and the idle that follows its 11 frames takes entry 2.
  r->scale.x = 1.5f;
  ObjRoamerFlinch(r);
  EXPECT_EQ(r->motion.data, &r->motions[3]);
  EXPECT_EQ(r->routine[1], ROAMER_FLINCH);
  Frames(20);
  EXPECT_EQ(r->routine[1], ROAMER_IDLE);
  EXPECT_EQ(r->motion.data, &r->motions[2]);
  g_SystemWork->game.status2 = 0x80000u;
  Frames(1);
  EXPECT_FALSE(ObjDrawn(r));
  EXPECT_EQ(kindtest::Pairs(OBJ_CALL_EFFECT_KILL).size(), 1u);
  g_SystemWork->game.status2 = 0;
  Frames(1);
  EXPECT_TRUE(ObjDrawn(r));
}

// ---- The enemy limbs ------------------------------------------------------------------------------------

class Limb : public Props {
 protected:
  // The owner is a plain unit of id 0x3F: its bytes come from the least form's records.
  void SetUp() override {
    Props::SetUp();
    ObjObjemPortBind(&ownerBytes_);
    // The table has to reach slot 111, the highest one filled. The slots that are not assigned
    // stay empty.
    std::vector<Bytes> slots(112);
    slots[11] = slots[12] = worldtest::ModelBin(Joints());
    slots[5] = slots[6] = worldtest::TexturePack();
    slots[79] = slots[95] = kindtest::StillMotion(100);
    slots[111] = kindtest::StillMotion(20);
    pack_ = scenario_test::DataPack(slots);
    owner_ = enemy_test::Plain(0x3F, Vec4{0, 0, 0, 1});
    Bind(owner_, Joints());
    owner_->MatrixUpdate();
    // Both pointers lead into pack_, a member, so the data stays valid as long as the owner can be
    // asked for it.
    owner_->dataBlock = owner_->ownDataBlock = pack_.data();
    owner_->dataSize = Size(pack_);
    attack_ = Keep(kindtest::StillMotion(100));
    ASSERT_TRUE(MotionDataBind(&motion_, attack_.data, attack_.length, "attack"));
  }
  static std::vector<worldtest::Joint> Joints() {
    // The chain has 40 joints so that joint 36, which the limb uses, exists. Only joint 1 has an
    // offset, so joints 1 to 39 all lie at a height of 1000.
    std::vector<worldtest::Joint> j{{255, 0, 0, 0}};
    for (int i = 1; i < 40; ++i) j.push_back({static_cast<uint8_t>(i - 1), 0, i == 1 ? 1000.0f : 0.0f, 0});
    return j;
  }
  // The frames (counter values) at which the player was hit over an attack of the kind.
  std::vector<int> HitFrames(ObjLimb* l, int kind) {
    ObjLimbStartAttack(l, kind, &motion_, 0);
    std::vector<int> out;
    for (int f = 0; f < 90; ++f) {
      // The counter is read before the frame that advances it. The hit record, the hp and the
      // seized mark are put back every time, otherwise the first hit would keep the later ones
      // from being seen.
      const int counter = static_cast<int>(l->frameCounter);
      EmHitClear(&player_->hitRecord);
      const int16_t before = g_SystemWork->game.playerHp;
      Frames(1);
      if (g_SystemWork->game.playerHp < before) out.push_back(counter);
      g_SystemWork->game.playerHp = 1000;
      ObjObjemPortGet().EmLimbOwnerOf(owner_)->seized = 0;
    }
    return out;
  }
  void TearDown() override {
    // The port points at ownerBytes_, a member of this fixture, so it is unbound before the base
    // tears down the pools.
    ObjObjemPortBind(nullptr);
    Props::TearDown();
  }
  ObjObjemLeast ownerBytes_;
  Bytes pack_;
  EnemyBase* owner_ = nullptr;
  ObjBlock attack_;
  MotionData motion_{};
};

TEST_F(Limb, AnAttackOfKindElevenHitsFromFortyTwoToFiftyThreeOnly) {
  ObjLimb* l = ObjCreateLimb(owner_, 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->id, 65);
  EXPECT_EQ(l->joint, 36);
  int targets = 0;
  for (const auto& t : l->targets) targets += t.Get() != nullptr;
  EXPECT_EQ(targets, LIMB_TARGETS);
  player_->position = Vec4{0, 0, 0, 1};  // inside the limb's reach at its joints
  player_->MatrixUpdate();
  ObjObjemPortGet().EmLimbOwnerOf(owner_)->phase = 2;
  const std::vector<int> hits = HitFrames(l, 11);
  ASSERT_FALSE(hits.empty());
  // The counters are gathered in rising order over 90 frames, so a hit before 42 or after 53 would
  // appear as the first or last entry.
  EXPECT_EQ(hits.front(), 42);
  EXPECT_EQ(hits.back(), 53);
  EXPECT_EQ(services_.handOvers, 0) << "phase 2: never seized";
}

TEST_F(Limb, APhaseOfOneOrLessRaisesTheDamageAndSeizesThePlayer) {
  ObjLimb* l = ObjCreateLimb(owner_, 0);
  ASSERT_NE(l, nullptr);
  player_->position = Vec4{0, 0, 0, 1};
  player_->MatrixUpdate();
  // Results are stored at phase - 1: entry 1 for phase 2 and entry 0 for phase 1. Phase 2 runs
  // first, so the seizing of phase 1 cannot disturb the plain hit it is compared with.
  int taken[2] = {};
  for (int phase : {2, 1}) {
    ObjObjemPortGet().EmLimbOwnerOf(owner_)->phase = static_cast<uint8_t>(phase);
    ObjObjemPortGet().EmLimbOwnerOf(owner_)->seized = 0;
    EmHitClear(&player_->hitRecord);
    // A large hp keeps either hit from being cut short at 0, and 30000 still fits the signed
    // 16-bit field.
    g_SystemWork->game.playerHp = 30000;
    g_SystemWork->game.rank = 5;  // the same share of the damage both times
    ObjLimbStartAttack(l, 11, &motion_, 0);
    // These frames reach counter 42, the first that hits, and stop there, so one hit is compared
    // with one hit. The tolerance of 2 below allows for rounding to whole hp: 101 * 1.25 is
    // 126.25.
    Frames(43);
    taken[phase - 1] = 30000 - g_SystemWork->game.playerHp;
  }
  EXPECT_GT(taken[1], 0);
  EXPECT_NEAR(taken[0], taken[1] * 1.25f, 2.0f) << "phase 1 takes row 0's damage x 1.25";
  EXPECT_EQ(services_.handOvers, 1);
  EXPECT_EQ(player_->ownRoutine, ObjLimbSeizedRoutine);
  EXPECT_EQ(ObjObjemPortGet().EmLimbOwnerOf(owner_)->seized, 1);
}

TEST_F(Limb, TheSecondFormIsDrawnOnlyInTheSpecialAttacks) {
  ObjLimb* l = ObjCreateLimb(owner_, 1);
  ASSERT_NE(l, nullptr);
  // Both attacks use the same motion and differ only in their kind, so it is the kind that decides
  // whether this form is shown.
  ObjLimbStartAttack(l, 11, &motion_, 0);
  Frames(1);
  EXPECT_FALSE(ObjDrawn(l));
  ObjLimbStartAttack(l, 24, &motion_, 0);
  Frames(1);
  EXPECT_TRUE(ObjDrawn(l));
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 0, 47), 1);
}

TEST_F(Limb, ACueAtFrameTwentyTwoPlaysOncePerPassOfItsMotion) {
  ObjObjemPortGet().EmLimbOwnerOf(owner_)->seizeReady = 1;
  ObjLimb* l = ObjCreateLimb(owner_, 0);
  ASSERT_NE(l, nullptr);
  const ObjBlock loop = Keep(kindtest::StillMotion(30));
  MotionData looping{};
  ASSERT_TRUE(MotionDataBind(&looping, loop.data, loop.length, "loop"));
  ObjLimbStartAttack(l, 13, &looping, 0);
  // The loop flag is added to the motion already playing, after the attack has started it. The cue
  // falls on frames 22 and 22 + 30 = 52, and the next would be 82, past the 70 frames run.
  l->motion.playFlags |= MOT_PLAY_LOOP;
  Frames(70);
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ENEMY, 38), 2) << "frames 22 and 52";
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ENEMY, 33), 1) << "frame 0: the frame never goes below it";
}

TEST_F(Limb, TheCueListIsReadOnlyAsFarAsItsLengthHowEverLargeItsCount) {
  worldtest::Bytes list;
  // An entry is three 16-bit words, so the two entries end at byte 14, while 500 would need 2 +
  // 500 * 6 = 3002 bytes.
  list.U16(0, 500);  // says 500 entries
  list.U16(2, 0), list.U16(4, 6), list.U16(6, 7);
  list.U16(8, 0), list.U16(10, 6), list.U16(12, 8);
  const Bytes still = kindtest::StillMotion(10);
  MotionData m{};
  ASSERT_TRUE(MotionDataBind(&m, still.data(), Size(still), "still"));
  MotSet(player_, &player_->motion, &m, nullptr, 0, 0, 0);
  MotUpdate(player_);
  // The place in the list is kept between calls and not passed in, so it has to be reset before a
  // new list is read.
  ObjLimbCueReset();
  int played = 0;
  while (ObjLimbCueStep(list.b.data(), list.size())) ++played;
  EXPECT_EQ(played, 2) << "the two entries the list holds";
  EXPECT_EQ(Count(OBJ_CALL_SOUND, 6, 8), 1);
  EXPECT_FALSE(ObjLimbCueStep(list.b.data(), 1)) << "shorter than its count word";
}

}  // namespace

}  // namespace object_kinds_props_test
