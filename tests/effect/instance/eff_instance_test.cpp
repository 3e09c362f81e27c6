// Effect instances: placement by joint, rotations, kills by id, group and tag, record reuse, the world
// pause, and the child types (emitters waiting for slots, a full table stalling its sequence, the
// change over life, the path emitter and the lens flare's pieces).
#include "prog/effect/instance/eff_instance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/eff_fixtures.h"
#include "prog/effect/instance/eff_emitter.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/curve/curve_path.h"
#include "prog/world/objects/model_object.h"

namespace effect_instance_eff_instance_test {

namespace {

using efftest::Billboard;
using efftest::Definition;
using efftest::Element;

// A curve of two keys from x 0 at time 0 to x 100 at time 10, each bound to joint 1 at full weight
// when joints is 1.
worldtest::Bytes TwoKeyCurve(uint8_t joints) {
  worldtest::Bytes c;
  c.U16(0, 2);
  for (uint32_t k = 0; k < 2; ++k) {
    // The keys begin after a four-byte head and lie 40 bytes apart: key 0 at 4, key 1 at 44.
    const uint32_t at = 4 + 40 * k;
    c.F32(at, k ? 100.0f : 0.0f), c.F32(at + 4, 0), c.F32(at + 8, 0);
    c.F32(at + 12, 0), c.F32(at + 16, 1), c.F32(at + 20, 0);
    c.F32(at + 24, k ? 10.0f : 0.0f);
    // Both variants carry the same bytes at +28 and +32; the count at +31 alone decides whether
    // the key is bound to a joint.
    c.U8(at + 28, 1), c.U8(at + 31, joints), c.U8(at + 32, 100);
  }
  // The last byte written is at 76, short of the end of key 1 at 4 + 2 x 40 = 84, so the block
  // must be brought to its full size.
  c.Fit(84);
  return c;
}

class EffInstances : public efftest::EffectSystem {
 protected:
  // A definition whose one element starts late, so that its sequence stays in the table.
  static Definition Waiting(uint8_t number) {
    // Start 1000 lies far beyond the few frames run here, so the sequence keeps waiting on its
    // element and its record can be inspected.
    return Definition{number, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1).Start(1000)}};
  }
  // The burst byte holds one less than the number emitted: Emitter(4) needs five free particle
  // slots.
  static Element Emitter(uint8_t burst, uint16_t lifetime = 0) {
    return Billboard(1).Instance(EFF_TYPE_EMITTER).U8(EL_BURST, burst).U16(EL_LIFETIME, lifetime);
  }
  EffInstance* Find(uint16_t effId) {
    // The first match in table order is returned. A killed record that has not been freed still
    // counts, because the dying flag is not tested.
    for (uint32_t i = 0; i < EffTableCount(); ++i)
      if ((EffTableAt(i)->state & EFF_INST_IN_USE) && EffTableAt(i)->head.effId == effId) return EffTableAt(i);
    return nullptr;
  }
};

TEST_F(EffInstances, JointsPlaceTheSequenceAndWorldEffectsStayWhereTheyWereGiven) {
  ModelObject owner;
  ASSERT_NE(Bind(&owner, worldtest::ThreeJoints()), nullptr);
  owner.position = Vec4{500, 0, 0, 1};
  owner.MatrixUpdate();
  Definition d{2, 0, 1, {}, {}, {Billboard(1).Joint(EFF_JOINT_MATRIX)}};  // default joint 1
  ASSERT_EQ(RegisterWithSet({d}), 1);
  // Joint -1 with no position falls back on the definition's default joint, here 1. The second
  // spawn names the world instead and brings its own position.
  EffSpawn(&owner, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  const Vec4 given{-300, 40, 0, 1};
  EffSpawn(&owner, EFF_JOINT_WORLD, &given, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  Frame();
  const std::vector<EffParticle*> live = Live();
  ASSERT_EQ(live.size(), 2u);
  const FrameObject* joint1 = ModelGetPart(&owner, 1);
  // Elements 12 and 13 of the joint's world matrix are the x and y of its translation.
  EXPECT_NEAR(live[0]->pos.x, joint1->world.m[12], 1e-3f);
  EXPECT_NEAR(live[0]->pos.y, joint1->world.m[13], 1e-3f);
  EXPECT_NEAR(live[1]->pos.x, -300.0f, 1e-3f);
  EXPECT_NEAR(live[1]->pos.y, 40.0f, 1e-3f);
  // The owner moves after both spawns. The world effect must not follow, so the same particle is
  // read again three frames later.
  owner.position = Vec4{0, 0, 900, 1};
  owner.MatrixUpdate();
  Frame(3);
  EXPECT_NEAR(live[1]->pos.x, -300.0f, 1e-3f);
}

TEST_F(EffInstances, DefaultRotationsAreDegreesAndGivenOnesRadians) {
  Definition d = Waiting(2);
  d.rotation = Vec4{0, 90, 180, 0};
  ASSERT_EQ(RegisterWithSet({d}), 1);
  // A null rotation takes the definition's, in degrees; the second spawn's own rotation must
  // arrive unconverted. Ids 1 and 2 tell the two records apart.
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 1, 0, nullptr, nullptr);
  const Vec4 given{0.5f, 0, 0, 0};
  EffSpawn(nullptr, -1, nullptr, &given, 1, 2, 2, 0, nullptr, nullptr);
  // The factor is 3.14 / 180 rather than pi / 180, so 90 degrees becomes 1.57. The comparison is
  // exact: a more precise constant in the conversion would fail here.
  EXPECT_EQ(Find(1)->seq.rotation.y, 90 * 0.017444445f);
  EXPECT_EQ(Find(1)->seq.rotation.z, 180 * 0.017444445f);
  EXPECT_EQ(Find(2)->seq.rotation.x, 0.5f);
}

TEST_F(EffInstances, KillsMatchTheMaskedIdGroupAndTag) {
  ASSERT_EQ(RegisterWithSet({Waiting(2)}), 1);
  // Just the address of this variable is handed over, both in the rows and in the kill.
  const int tag = 0;
  const struct {
    uint16_t id;
    uint8_t group;
    const void* tag;
    // The expected outcome of each kill. Id 5 matches 0x0705 and 0x0005 but not 0x1005, so bits
    // 0x0700 are masked out while 0x1000 is compared. The rows spared by EffKillAll are those with
    // bit 0 or bit 0x0800 set.
    bool byFive, byGroup, byTag, spared;
  } rows[] = {
      {0x0705, 0, nullptr, true, false, false, true},   {0x1005, 0, nullptr, false, false, false, true},
      {0x0005, 9, nullptr, true, true, false, true},    {0x0010, 9, nullptr, false, true, false, false},
      {0x0800, 0, &tag, false, false, true, true},      {0x2010, 0, &tag, false, false, true, false},
      {0x0004, 0, nullptr, false, false, false, false},
  };
  auto spawnAll = [&] {
    for (const auto& r : rows) EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, r.id, r.group, r.tag, nullptr);
  };
  // A kill marks a record as dying and leaves it in use, and no update runs here to free it, so a
  // record counts as alive only without the dying flag.
  auto alive = [&](const auto& r) {
    for (uint32_t i = 0; i < EffTableCount(); ++i) {
      const EffInstance& x = *EffTableAt(i);
      if ((x.state & (EFF_INST_IN_USE | EFF_INST_DYING)) == EFF_INST_IN_USE && x.head.effId == r.id && x.head.group == r.group)
        return true;
    }
    return false;
  };
  const struct {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, which is why the tag comes
    // in as a parameter.
    void (*kill)(const void* tag);
    // Zero or null leaves that criterion out. With all three left out everything dies, including
    // the rows that EffKillAll spares.
    int which;  // 0 by five, 1 by group, 2 by tag, 3 EffKillAll, 4 all
  } kills[] = {{"EffKill(5, 0, null)", [](const void*) { EffKill(5, 0, nullptr); }, 0},
               {"EffKill(0, 9, null)", [](const void*) { EffKill(0, 9, nullptr); }, 1},
               {"EffKill(0, 0, tag)", [](const void* t) { EffKill(0, 0, t); }, 2},
               {"EffKillAll", [](const void*) { EffKillAll(); }, 3},
               {"EffKill(0, 0, null)", [](const void*) { EffKill(0, 0, nullptr); }, 4}};
  for (const auto& k : kills) {
    SCOPED_TRACE(k.name);
    // A new table for each kill, so that no record from the previous round can be mistaken for a
    // survivor.
    EffTableCreate(256);
    spawnAll();
    k.kill(&tag);
    for (const auto& r : rows) {
      const bool killed = k.which == 0 ? r.byFive : k.which == 1 ? r.byGroup : k.which == 2 ? r.byTag : k.which == 3 ? !r.spared : true;
      EXPECT_EQ(alive(r), !killed) << std::hex << r.id;
    }
  }
}

TEST_F(EffInstances, AKilledRecordIsTakenAtOnceByTheNextSpawn) {
  ASSERT_EQ(RegisterWithSet({Waiting(2)}), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0x11, 0, nullptr, nullptr);
  EffKill(0x11, 0, nullptr);
  // The kill itself frees nothing: it adds the dying flag, and the next spawn may take the record
  // over before any update.
  EXPECT_EQ(EffTableAt(0)->state, EFF_INST_IN_USE | EFF_INST_DYING);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0x22, 0, nullptr, nullptr);
  EXPECT_EQ(EffTableAt(0)->head.effId, 0x22);
  // The new spawn must clear the dying flag, or the following update would treat the new effect as
  // the killed one.
  EXPECT_EQ(EffTableAt(0)->state, EFF_INST_IN_USE);
  Frame();
  EXPECT_EQ(EffTableAt(0)->state, EFF_INST_IN_USE);  // not freed by the update
  EXPECT_EQ(EffTableAt(0)->frameCount, 1);
}

TEST_F(EffInstances, TheWorldPauseHoldsAllButPauseRunningEffects) {
  ASSERT_EQ(RegisterWithSet({Waiting(2)}), 1);
  // The two ids differ in bit 0 alone: 0x11 keeps running through the pause, 0x10 is held.
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0x10, 0, nullptr, nullptr);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0x11, 0, nullptr, nullptr);
  StatFlagSet(STAT_FLAG_EFF_PAUSE);
  Frame(2);
  // The flag is global, so it is cleared before the checks and cannot leak into later tests.
  StatFlagClear(STAT_FLAG_EFF_PAUSE);
  EXPECT_EQ(Find(0x10)->frameCount, 0);
  EXPECT_EQ(Find(0x10)->drawn, 0);
  EXPECT_EQ(Find(0x11)->frameCount, 2);
  EXPECT_EQ(Find(0x11)->drawn, 1);
}

TEST_F(EffInstances, AnEmitterWaitsForFreeSlotsNeitherEmittingNorAgeing) {
  ASSERT_EQ(RegisterWithSet({Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {Emitter(4)}}}), 1);
  // Four slots are one short of the burst of five. The emitter must hold back the whole burst
  // instead of emitting four.
  ASSERT_EQ(EffPoolCreate(4), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  Frame(3);
  // The child sits in the last record of the table, while a spawned sequence is found from record
  // 0 on.
  const EffInstance* emitter = EffTableAt(EffTableCount() - 1);
  ASSERT_EQ(emitter->type, EFF_TYPE_EMITTER);
  EXPECT_EQ(emitter->frameCount, 0);
  EXPECT_TRUE(Live().empty());
  // Replacing the particle pool leaves the instance table alone, so the waiting emitter and the
  // pointer to it stay valid.
  ASSERT_EQ(EffPoolCreate(10), 1);
  Frame();
  EXPECT_EQ(Live().size(), 5u);  // one burst of burst + 1
  EXPECT_EQ(emitter->frameCount, 1);
}

TEST_F(EffInstances, AFullTableStallsTheSequenceOnItsChild) {
  ASSERT_EQ(RegisterWithSet({Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {Emitter(0), Billboard(1)}}}), 1);
  // The sequence itself takes the single record, leaving none for its emitter child.
  ASSERT_EQ(EffTableCreate(1), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  Frame(4);
  const EffInstance& seq = *EffTableAt(0);
  EXPECT_EQ(seq.type, EFF_TYPE_SEQUENCE);
  EXPECT_EQ(seq.state, EFF_INST_IN_USE);
  EXPECT_EQ(seq.seq.cursor, 0);
  // The sequence's clock stands still along with its cursor, so the stall uses up none of its
  // time.
  EXPECT_EQ(seq.frameCount, 0);
  EXPECT_TRUE(Live().empty());  // the element behind it waits too
}

TEST_F(EffInstances, TheChangeOverLifeShrinksAndGrowsTheBursts) {
  // The byte is a signed fraction of 128, positive to shrink and negative to grow, where growth
  // counts tenfold. At t = 0.6, 64 gives a width of 40 x 0.7 = 28, and -64 gives an alpha of 40 x
  // 4 = 160.
  Element shrink = Emitter(0, 10).U8(EL_LIFE_BYTES, 64);             // size: 1 - t / 2
  Element grow = Emitter(0, 10).U8(EL_LIFE_BYTES + 2, uint8_t(-64)).Colour(255, 255, 255, 40);  // alpha x (1 + 5t)
  ASSERT_EQ(RegisterWithSet({Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {shrink}}, Definition{3, 0, EFF_JOINT_WORLD, {}, {}, {grow}}}), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 3, 0, 0, nullptr, nullptr);
  Frame(7);  // a child moves in the update that starts it: frames 0 to 6, the newest at t = 0.6
  std::vector<EffParticle*> live = Live();
  ASSERT_GE(live.size(), 4u);
  const EffParticle* small = nullptr;
  const EffParticle* bright = nullptr;
  for (EffParticle* p : live) {
    // Alpha tells the two emitters' particles apart: the shrinking one's stay at 255, the growing
    // one's reach 160 at most. The smallest and the brightest are the newest, whatever the order
    // of the list.
    if (p->baseColor[3] == 255 && (!small || p->width < small->width)) small = p;
    if (p->baseColor[3] != 255 && (!bright || p->baseColor[3] > bright->baseColor[3])) bright = p;
  }
  ASSERT_TRUE(small && bright);
  EXPECT_NEAR(small->width, 40.0f * (1.0f - 0.6f * 64 / 128.0f), 1e-3f);
  EXPECT_EQ(bright->baseColor[3], static_cast<uint8_t>(40 * (1.0f + 0.6f * 64 / 128.0f * 10.0f)));
}

TEST_F(EffInstances, ThePathEmitterPlacesItsParticlesOnTheCurve) {
  const worldtest::Bytes c = TwoKeyCurve(0);
  Element path = Billboard(1).Instance(EFF_TYPE_PATH_EMITTER).U8(EL_CURVE_BANK, 1).U8(EL_CURVE_NUMBER, 4);
  // Start 50 is a percentage of the curve's time: time 5 of 10, hence x 50. Range 0 leaves no
  // spread, so the place can be checked exactly.
  path.U8(EL_PATH_START, 50).U8(EL_PATH_RANGE, 0);
  efftest::Block k;
  // The block is built by hand because it needs a curve beside the texture set and the definition.
  // Its bank 1 and curve number 4 must agree with the element's.
  k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(1, 8, 0x80FFFFFFu)});
  k.definitions.push_back(Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {path}});
  k.curves.push_back(efftest::Curve{4, c.b});
  ASSERT_EQ(Register(k, 1), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  Frame();
  const std::vector<EffParticle*> live = Live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NEAR(live[0]->pos.x, 50.0f, 1e-3f);  // halfway along the curve's time
  EXPECT_NEAR(live[0]->pos.y, 0.0f, 1e-3f);
}

TEST_F(EffInstances, ACurveFollowsItsOwnerOnlyWhereItsKeysNameJoints) {
  ModelObject owner;
  ASSERT_NE(Bind(&owner, worldtest::ThreeJoints()), nullptr);
  for (const uint8_t joints : {0, 1}) {
    const worldtest::Bytes c = TwoKeyCurve(joints);
    CurvePath path;
    ASSERT_TRUE(CurvePathBind(c.b.data(), uint32_t(c.b.size()), &path));
    Vec4 here{}, moved{};
    uint16_t key = 0;
    owner.position = Vec4{0, 0, 0, 1};
    owner.MatrixUpdate();
    ASSERT_TRUE(EffCurvePoint(path, &owner, 5.0f, &key, &here));
    owner.position = Vec4{1000, 0, 0, 1};
    owner.MatrixUpdate();
    ASSERT_TRUE(EffCurvePoint(path, &owner, 5.0f, &key, &moved));
    // The bound curve is judged by how far it moved, since joint 1's own place enters its absolute
    // position.
    EXPECT_NEAR(moved.x - here.x, joints ? 1000.0f : 0.0f, 1e-2f) << int(joints);
    if (!joints) {
      EXPECT_NEAR(here.x, 50.0f, 1e-3f);  // sampled in world space, halfway along
    }
  }
}

TEST_F(EffInstances, TheLensFlareLaysItsPiecesFromTheLightToTheScreenCentre) {
  // Pieces at x 0, 128 and 256: the light's place, half way and the centre (a half width of 256).
  Definition pieces{9, 0, EFF_JOINT_WORLD, {}, {}, {}};
  for (float x : {0.0f, 128.0f, 256.0f}) pieces.elements.push_back(Billboard(1).Joint(EFF_JOINT_SCREEN_FIRST).V3(EL_POS, x, 0, 0));
  // The flare names its pieces by bank and number, so definition 9 has to be registered in bank 1
  // with it.
  Element flare = Billboard(1).Instance(EFF_TYPE_FLARE).U8(EL_FLARE_PIECE_BANK, 1).U8(EL_FLARE_PIECE_NUMBER, 9);
  flare.V3(EL_POS, -150, 0, 0).F32(EL_FLARE_FALLOFF, 0.0f);
  ASSERT_EQ(RegisterWithSet({Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {flare}}, pieces}), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  Frame();
  const std::vector<EffParticle*> live = Live();
  ASSERT_EQ(live.size(), 3u);
  const Vec4 light{-150, 0, 0, 1};
  Vec4 screen;
  ASSERT_EQ(CamProjectPoint(&light, &screen), 1);
  EXPECT_NEAR(live[0]->pos.x, screen.x, 1e-3f);
  // A piece's x over 256 is its share of the way from the light to the centre: 128 gives one half,
  // the mean of the light's screen x and 256.
  EXPECT_NEAR(live[1]->pos.x, (screen.x + 256.0f) / 2, 1e-3f);
  EXPECT_NEAR(live[2]->pos.x, 256.0f, 1e-3f);
  EXPECT_NEAR(live[2]->pos.y, 224.0f, 1e-3f);
  for (const EffParticle* p : live) {
    EXPECT_EQ(p->joint, EFF_JOINT_SCREEN_FIRST);
    EXPECT_NEAR(p->height, 40.0f * 1.3333334f, 1e-3f);
    EXPECT_LT(p->color[3], 255.0f);  // off the centre: dimmer
  }
}

TEST_F(EffInstances, ASequenceWhoseNextStartLiesInThePastEnds) {
  ASSERT_EQ(RegisterWithSet({Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1).Start(3), Billboard(1).Start(1)}}}), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  // Four updates run frames 0 to 3, so the first element has just started and the sequence is
  // still in the table.
  Frame(4);
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_EQ(InstancesInUse(), 1u);
  // The next element's start, 1, has already passed. The sequence ends without starting it, and
  // the particle already made lives on.
  Frame();
  EXPECT_EQ(InstancesInUse(), 0u);
  EXPECT_EQ(Live().size(), 1u);
}

TEST_F(EffInstances, TheElementCursorPassesElement255) {
  // With 300 elements, a cursor of eight bits would wrap to 0 after element 255 and start the list
  // again.
  Definition many{2, 0, EFF_JOINT_WORLD, {}, {}, std::vector<Element>(300, Billboard(1))};
  ASSERT_EQ(RegisterWithSet({many}), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  EffUpdateAll();
  EXPECT_EQ(Live().size(), 300u);
  EXPECT_EQ(InstancesInUse(), 0u);  // every element started once: the sequence ended
}

TEST_F(EffInstances, APreRunMarkerAndAFailingType68StartSucceed) {
  Element marker = Element().Instance(EFF_INSTANCE_PREWARM).U16(EL_LIFETIME, 12);
  Element callback = Billboard(200).Kind(68);  // texture set 200 is not registered: its creation fails
  ASSERT_EQ(RegisterWithSet({Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {marker, callback, Billboard(1)}}}), 1);
  // Reset first, so that the 12 read afterwards can only come from the marker's lifetime field.
  EffSetPrewarmFrames(0);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  EffUpdateAll();
  EXPECT_EQ(EffPrewarmFramesGet(), 12);
  // The one particle is the last billboard's. The marker makes none, and the failed creation is
  // passed over instead of stalling the sequence as a full table does.
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_EQ(InstancesInUse(), 0u);  // every element started: the sequence ended
}

}  // namespace

}  // namespace effect_instance_eff_instance_test
