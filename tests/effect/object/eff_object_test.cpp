// Effect objects: elements of kinds 253 to 255 make debris, shatter and box objects from a debris
// model slot at the end of the room-object pool; the kills release them by their effect words; a free
// debris object of a model survives EffKillAll; a joint the owner lacks makes nothing.
#include "prog/effect/object/eff_object.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/eff_fixtures.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/world/objects/unit_refs.h"

namespace effect_object_eff_object_test {

namespace {

using efftest::Billboard;
using efftest::Definition;
using efftest::Element;

// SetUp registers block 1, whose definition 2 makes one debris, one shatter and one box, while
// definition 3 asks for joint 100. Tests spawn one of them, run a frame and read the pool through
// Listed.
class EffObjects : public efftest::EffectSystem {
 protected:
  void SetUp() override {
    EffectSystem::SetUp();
    SizePools(256, 64);
    // Twenty slots make 19 the last index, which is the first slot an effect object takes.
    pool_.Init(20);
    g_RoomObjectPool = &pool_;
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(1, 2, 0x80FFFFFFu)});
    k.models.push_back(efftest::Debris{6, worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 10, 0}}), worldtest::TexturePack(), {}});
    Element debris = Object(EFF_KIND_DEBRIS).Colour(10, 20, 30, 200).Size(200, 400).V3(EL_POS, 5, 6, 7);
    // The box elements checked here fit 250 + 100 times the element's value, so 1, 2, 3 become
    // 350, 450 and 550.
    Element box = Object(EFF_KIND_RIGID_BOX).V3(EL_OBJ_BOX_SIZE, 1, 2, 3);
    Element shatter = Object(EFF_KIND_SHATTER).Colour(255, 255, 255, 255);  // an unseen shatter ends at once
    k.definitions.push_back(Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {debris, shatter, box}});
    k.definitions.push_back(Definition{3, 0, EFF_JOINT_WORLD, {}, {}, {Object(EFF_KIND_DEBRIS).Joint(100)}});
    ASSERT_EQ(Register(k, 1), 1);
  }
  void TearDown() override {
    // The global points at a member of this fixture, so it is cleared before the member is
    // destroyed.
    g_RoomObjectPool = nullptr;
    EffectSystem::TearDown();
  }
  static constexpr uint32_t EL_OBJ_BOX_SIZE = 0xD8;
  // Texture 6 is the number under which the blocks register their debris model, and it is how the
  // element finds it. A caller can still replace it, as the set-object test does with 112.
  static Element Object(uint8_t kind) { return Element().Kind(kind).Texture(6).Joint(EFF_JOINT_WORLD).Decay(1.0f); }
  // Walks the live list from its head, so the result is in list order. The cast relies on the
  // units in this pool being ModelObjects.
  std::vector<ModelObject*> Listed() {
    std::vector<ModelObject*> out;
    for (BaseObject* u = pool_.LiveHead(); u; u = u->next) out.push_back(static_cast<ModelObject*>(u));
    return out;
  }
  RoomObjectPool pool_;
};

TEST_F(EffObjects, ElementsMakeTheirKindsFromTheEndOfThePool) {
  // The words 0x0010 and 7 are the effect id and the group, which each object must carry for later
  // kills to find it.
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0x0010, 7, nullptr, nullptr);
  Frame();
  const std::vector<ModelObject*> made = Listed();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0], pool_.UnitAt(19));  // appended at the end, taken from the last slot down
  EXPECT_EQ(made[0]->id, OBJ_KIND_EFFECT_DEBRIS);
  EXPECT_EQ(made[1]->id, OBJ_KIND_SHATTER);
  EXPECT_EQ(made[2]->id, OBJ_KIND_RIGID_BOX);
  for (ModelObject* o : made) {
    const auto* e = static_cast<ObjEffectBase*>(o);
    EXPECT_EQ(e->effId, 0x0010);
    EXPECT_EQ(e->group, 7);
    EXPECT_TRUE(o->flags & UNIT_DATA_BOUND);
  }
  const auto* debris = static_cast<ObjEffectDebris*>(made[0]);
  EXPECT_EQ(debris->position.x, 5.0f);
  EXPECT_FLOAT_EQ(debris->width, 1.0f);   // x 0.005
  EXPECT_FLOAT_EQ(debris->scale.y, 2.0f);
  EXPECT_EQ(debris->drawClass, 8);        // translucent below an alpha of 250
  EXPECT_EQ(debris->dataList->colour[0], 10);
  EXPECT_FLOAT_EQ(debris->factors[0], 200 / 128.0f);  // its first Move: alpha 128 is opaque
  EXPECT_EQ(debris->frame, EffWorldFrame());
  const auto* box = static_cast<ObjRigidBox*>(made[2]);
  EXPECT_FLOAT_EQ(box->size[2], 550.0f);
  // The volume is 350 x 450 x 550 = 86,625,000, and the factor 1e-9 turns it into 0.086625 before
  // the density applies.
  EXPECT_FLOAT_EQ(box->mass, 350.0f * 450.0f * 550.0f * kEffBoxDensity * 1e-9f);
}

TEST_F(EffObjects, KillsReleaseEffectObjectsByTheirWordsAndLeaveOtherKinds) {
  // A plain pool object that no effect made. It must come through both kills.
  ModelObject* other = static_cast<ModelObject*>(pool_.Create(0));
  ASSERT_NE(other, nullptr);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0x0010, 0, nullptr, nullptr);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0x0020, 0, nullptr, nullptr);
  Frame();
  // One plain object and two spawns of three make seven.
  ASSERT_EQ(Listed().size(), 7u);
  // The return value is 20 here and again below, though three objects go each time, so it must not
  // be read as the number killed.
  EXPECT_EQ(EffKillObjects(0x0010, 0, nullptr), 20u);
  EXPECT_EQ(Listed().size(), 4u);
  // An id of 0 matches any effect object: the three left with 0x0020 go as well.
  EXPECT_EQ(EffKillObjects(0, 0, nullptr), 20u);
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Listed()[0], other);
}

TEST_F(EffObjects, AFreeDebrisOfAModelSurvivesEffKillAll) {
  std::vector<uint8_t> model = worldtest::ModelBin({{255, 0, 0, 0}}), tex = worldtest::TexturePack();
  const Vec4 at{1, 2, 3, 1};
  ObjEffectDebris* free = EffObjectFromModel(model.data(), uint32_t(model.size()), tex.data(), uint32_t(tex.size()), &at,
                                             nullptr, nullptr);
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->effId, EFFID_PAUSE_RUN);
  EXPECT_TRUE(free->flags & UNIT_PAUSE_RUNNER);
  EXPECT_EQ(free->position.y, 2.0f);
  EffSpawn(nullptr, -1, nullptr, nullptr, 1, 2, 0, 0, nullptr, nullptr);
  Frame();
  // The free debris and the three spawned objects. EffKillAll takes the three and leaves the one
  // that carries EFFID_PAUSE_RUN.
  ASSERT_EQ(Listed().size(), 4u);
  EffKillAll();
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Listed()[0], free);
  // Passing a length of 8 cuts the model short, so the bind fails after a slot has been taken.
  EXPECT_EQ(EffObjectFromModel(model.data(), 8, tex.data(), uint32_t(tex.size()), &at, nullptr, nullptr), nullptr);
  EXPECT_EQ(Listed().size(), 1u);  // a model that does not bind gives its slot back
}

TEST_F(EffObjects, AJointTheOwnerLacksMakesNothing) {
  std::vector<worldtest::Joint> joints(40, worldtest::Joint{255, 0, 0, 0});
  // Each joint hangs on the one before, giving a valid chain of 40. Definition 3 asks for joint
  // 100, far past its end.
  for (uint8_t i = 1; i < 40; ++i) joints[i].parent = static_cast<uint8_t>(i - 1);
  ModelObject owner;
  ASSERT_NE(Bind(&owner, joints), nullptr);
  ASSERT_EQ(owner.partCount, 40);
  EffSpawn(&owner, EFF_JOINT_WORLD, nullptr, nullptr, 1, 3, 0, 0, nullptr, nullptr);
  Frame();
  EXPECT_TRUE(Listed().empty());
  // Slot 19 would be taken first, so it is the one to check for an object left half made.
  EXPECT_TRUE(UnitSlotIsFree(pool_.UnitAt(19)) || !UnitIsLive(pool_.UnitAt(19)));
}

TEST_F(EffObjects, SetObjectElementsShowARoomScreenModelOnlyInRoom333) {
  char name[32];
  // The letter is the byte less 112, less one for each refused byte passed on the way. So 116
  // gives 4 - 1 = 3, which is d, and 122 gives 10 - 2 = 8, which is i. The last row has a good
  // byte but the wrong room.
  const struct {
    uint16_t room;
    uint8_t byte;
    const char* want;
  } rows[] = {{0x333, 112, "xScr\\r333\\r333a.pmd"}, {0x333, 116, "xScr\\r333\\r333d.pmd"},
              {0x333, 122, "xScr\\r333\\r333i.pmd"}, {0x333, 115, nullptr},
              {0x333, 119, nullptr},                 {0x332, 112, nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.byte));
    const bool named = EffScreenModelName(r.room, r.byte, name, sizeof name);
    EXPECT_EQ(named, r.want != nullptr);
    // The buffer is read just when the call reports a name, since the refused rows promise nothing
    // about its content.
    if (named) {
      EXPECT_STREQ(name, r.want);
    }
  }
  // Without a set object (none are built yet) a kind-252 element makes nothing.
  efftest::Block k;
  k.definitions.push_back(Definition{4, 0, EFF_JOINT_WORLD, {}, {}, {Object(EFF_KIND_SET_OBJECT).Texture(112)}});
  ASSERT_EQ(Register(k, 2), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 2, 4, 0, 0, nullptr, nullptr);
  Frame();
  EXPECT_TRUE(Listed().empty());
}

}  // namespace

namespace {

class EffBoxSizes : public EffObjects {};

// By the same 250 + 100 times the value, -3 gives -50 and -2.5 gives exactly 0. Both are raised to
// 1, while the third stays 350, so the mass is above zero.
TEST_F(EffBoxSizes, AnElementThatMakesASizeOfZeroOrLessGivesABoxOfSize1) {
  efftest::Block k;
  k.models.push_back(efftest::Debris{6, worldtest::ModelBin({{255, 0, 0, 0}}), worldtest::TexturePack(), {}});
  k.definitions.push_back(
      Definition{4, 0, EFF_JOINT_WORLD, {}, {}, {Object(EFF_KIND_RIGID_BOX).V3(EL_OBJ_BOX_SIZE, -3, -2.5f, 1)}});
  ASSERT_EQ(Register(k, 2), 1);
  EffSpawn(nullptr, -1, nullptr, nullptr, 2, 4, 0, 0, nullptr, nullptr);
  Frame();
  const std::vector<ModelObject*> made = Listed();
  ASSERT_EQ(made.size(), 1u);
  const auto* box = static_cast<ObjRigidBox*>(made[0]);
  EXPECT_FLOAT_EQ(box->size[0], 1.0f);
  EXPECT_FLOAT_EQ(box->size[1], 1.0f);
  EXPECT_FLOAT_EQ(box->size[2], 350.0f);
  EXPECT_GT(box->mass, 0.0f);
  EXPECT_TRUE(std::isfinite(box->centre.y)) << "the first move divides by the mass";
}

}  // namespace

}  // namespace effect_object_eff_object_test
