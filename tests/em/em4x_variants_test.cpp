// The late members of the common family (ids 0x40 to 0x4F but 0x4E): each module's row by sub-type as a
// table (body slots, word, voice set, behaviour class, the sub-type kept or rewritten, the action
// table's shape), the voice set of sub-types 7 and 9 by the placement number, and through the pool: a
// unit set up from its own module's row after another module's prolog ran, 0x4B built by the family's
// creator although the family test answers no for it, and an entry past a short package's count left
// null with one line.
#include "prog/em/em4x_variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "em/em_fixtures.h"
#include "enemy/enemy_packs.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_pack.h"

namespace em_em4x_variants_test {

namespace {

using em_test::Bytes;
using em_test::EmTypeTest;

// The action table's shapes.
enum Action { kEm40, kC, kD, kNone };

bool IsShape(const Em4xChoice& c, Action a) {
  uint16_t want[EM4X_ACTION_SLOTS] = {};
  const auto run = [&](int first, int last, int entry) {
    for (int s = first; s <= last; ++s) want[s] = static_cast<uint16_t>(entry + s - first);
  };
  switch (a) {
    case kEm40: run(24, 25, 629), run(28, 35, 621); break;
    case kC: run(0, 1, 595), run(11, 13, 606); break;
    case kD: run(0, 13, 595); break;
    case kNone: break;
  }
  if (a == kC || a == kD) {
    run(17, 25, 612), run(30, 31, 623), run(36, 37, 469);
    want[26] = a == kD ? 261 : 259, want[27] = 260;
  }
  return std::equal(std::begin(want), std::end(want), c.action);
}

TEST(Em4xTable, EveryModuleChoosesItsRowBySubType) {
  struct Case {
    uint8_t id, subType;
    uint16_t number;
    uint8_t kept;
    uint32_t word;
    uint8_t voice, behaviour;
    uint16_t body0, body1, body2, body6, body26, body21;  // slots 0, 1, 2, 6, 26 and 21
    Action action;
  };
  const Case cases[] = {
      // em40: the default rewrites the sub-type; 7 to 9 the armed sets with their own slots.
      {0x40, 5, 1, 0, 0, 0, 0, 444, 443, 445, 447, 0, 0, kEm40},
      {0x40, 1, 1, 1, 3, 1, 0, 472, 471, 473, 447, 0, 0, kEm40},
      {0x40, 3, 1, 3, 5, 2, 0, 476, 475, 477, 447, 0, 0, kEm40},
      {0x40, 4, 1, 4, 6, 3, 0, 480, 479, 481, 447, 0, 0, kEm40},
      {0x40, 7, 2, 7, 0x20008, 2, 1, 508, 507, 509, 515, 513, 0, kEm40},
      {0x40, 8, 2, 8, 0x20009, 3, 1, 537, 507, 538, 515, 513, 0, kEm40},
      {0x40, 9, 3, 9, 0x2000A, 0, 1, 541, 540, 542, 515, 513, 0, kEm40},
      // em41: style group 4 for the default and 1, 3, 4; behaviour 1 throughout.
      {0x41, 0, 1, 0, 0x40014, 0, 1, 444, 443, 445, 447, 0, 0, kEm40},
      {0x41, 4, 1, 4, 0x40006, 3, 1, 480, 479, 481, 447, 0, 0, kEm40},
      {0x41, 9, 2, 9, 0x2000A, 2, 1, 541, 540, 542, 515, 513, 0, kEm40},
      // em42 keeps a sub-type it does not list.
      {0x42, 6, 1, 6, 3, 1, 0, 472, 471, 473, 447, 0, 0, kC},
      {0x42, 11, 1, 11, 1, 0, 0, 457, 456, 458, 447, 0, 464, kC},
      {0x42, 12, 1, 12, 2, 3, 0, 461, 460, 462, 447, 0, 0, kC},
      // em43: one set, sub-type 14 whatever it was placed with; no action table.
      {0x43, 3, 1, 14, 0x30010, 0, 2, 559, 558, 560, 563, 0, 0, kNone},
      // em44: slots 21 to 25 in every set (484 at 22 for sub-type 4).
      {0x44, 2, 1, 0, 0, 0, 0, 444, 443, 445, 447, 0, 483, kD},
      {0x44, 26, 1, 26, 21, 2, 0, 472, 471, 473, 447, 0, 483, kD},
      // Shape E, one code for em45 to em4d and em4f.
      {0x45, 9, 1, 0, 0, 0, 0, 444, 443, 445, 447, 0, 0, kC},
      {0x47, 11, 1, 11, 1, 1, 0, 457, 456, 458, 447, 0, 464, kC},
      {0x4b, 3, 1, 3, 5, 2, 0, 476, 475, 477, 447, 0, 0, kC},
      {0x4f, 12, 1, 12, 2, 3, 0, 461, 460, 462, 447, 0, 0, kC},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{k.id} << " sub-type " << std::dec << int{k.subType});
    Em4xChoice c;
    ASSERT_TRUE(Em4xChoose(k.id, k.subType, k.number, &c));
    EXPECT_EQ(c.subType, k.kept);
    EXPECT_EQ(c.styleWord, k.word);
    EXPECT_EQ(c.voiceSet, k.voice);
    EXPECT_EQ(c.behaviour, k.behaviour);
    EXPECT_EQ(c.body[0], k.body0);
    EXPECT_EQ(c.body[1], k.body1);
    EXPECT_EQ(c.body[2], k.body2);
    EXPECT_EQ(c.body[6], k.body6);
    EXPECT_EQ(c.body[26], k.body26);
    EXPECT_EQ(c.body[21], k.body21);
    EXPECT_TRUE(IsShape(c, k.action));
  }
  Em4xChoice c;
  EXPECT_FALSE(Em4xChoose(0x4E, 0, 0, &c));  // the emplacement is no member
  EXPECT_FALSE(Em4xChoose(0x3F, 0, 0, &c));
}

TEST(Em4xTable, TheSetsFillTheirWholeBodyTables) {
  Em4xChoice c;
  // A base set: b+1, b, b+2, b+3, b+3, b+1, then 447 to 455 with 455 twice, the rest null.
  ASSERT_TRUE(Em4xChoose(0x40, 3, 1, &c));
  const uint16_t base[] = {476, 475, 477, 478, 478, 476, 447, 448, 449, 450, 451, 452, 453, 454, 455, 455};
  EXPECT_TRUE(std::equal(std::begin(base), std::end(base), c.body));
  EXPECT_TRUE(std::all_of(c.body + 16, c.body + EM4X_BODY_SLOTS, [](uint16_t e) { return e == 0; }));
  // The armed set 7: slots 16 to 25 null, 26 to 40 513, 514 and 524 to 536.
  ASSERT_TRUE(Em4xChoose(0x40, 7, 2, &c));
  const uint16_t armed[] = {508, 507, 509, 510, 511, 512, 515, 516, 517, 518, 518, 519, 520, 521, 522, 523};
  EXPECT_TRUE(std::equal(std::begin(armed), std::end(armed), c.body));
  EXPECT_TRUE(std::all_of(c.body + 16, c.body + 26, [](uint16_t e) { return e == 0; }));
  EXPECT_EQ(c.body[27], 514);
  EXPECT_EQ(c.body[28], 524);
  EXPECT_EQ(c.body[40], 536);
  // em43's sixteen slots, em44's 21 to 25 and shape E's sub-type 12 (23 to 25 only).
  ASSERT_TRUE(Em4xChoose(0x43, 0, 1, &c));
  const uint16_t em43[] = {559, 558, 560, 562, 562, 561, 563, 564, 565, 566, 566, 567, 568, 569, 570, 571};
  EXPECT_TRUE(std::equal(std::begin(em43), std::end(em43), c.body));
  ASSERT_TRUE(Em4xChoose(0x44, 4, 1, &c));
  const uint16_t em44[] = {483, 484, 466, 467, 468};
  EXPECT_TRUE(std::equal(std::begin(em44), std::end(em44), c.body + 21));
  ASSERT_TRUE(Em4xChoose(0x4a, 12, 1, &c));
  EXPECT_EQ(c.body[22], 0);
  EXPECT_EQ(c.body[23], 466);
  EXPECT_EQ(c.body[25], 468);
}

TEST(Em4xTable, ArmedSetsSevenAndNineTakeTheirVoiceByThePlacementNumber) {
  for (uint8_t id : {0x40, 0x41})
    for (uint8_t sub : {7, 9})
      for (uint16_t number : {0, 1, 6, 11}) {
        Em4xChoice c;
        ASSERT_TRUE(Em4xChoose(id, sub, number, &c));
        EXPECT_EQ(c.voiceSet, number % 2 ? 0 : 2) << int{id} << " " << int{sub} << " " << number;
      }
}

// ---- Through the pool -----------------------------------------------------------------------------------

class Em4xPool : public EmTypeTest {
 protected:
  static Bytes Package(uint8_t id, uint8_t subType, uint32_t count = 0) {
    Bytes b = em_test::Em4xPack(id, subType).Build();
    if (count) DwrStoreLE32(b.data(), count);
    return b;
  }
  void PutMember(uint8_t id, const Bytes& pack) {
    char name[32];
    const bool suffixed = id == 0x46 || id == 0x4C || id == 0x4D || id == 0x4F;
    std::snprintf(name, sizeof name, "em/em%02x%s.dat", id, suffixed ? "a" : "");
    EmTypeTest::Put(name, pack);
    std::snprintf(name, sizeof name, "em/em%02x%s.snd", id, suffixed ? "a" : "");
    EmTypeTest::Put(name, scenario_test::EmptyLinkFile());
  }
  // A unit from the pool as a placement makes it, its set-up run.
  EmCommon* Make(uint8_t id, uint8_t subType, uint8_t number = 1) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(id); })) return nullptr;
    auto* u = dynamic_cast<EmCommon*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = subType;
    u->setNumber = number;
    u->hp = u->hpMax = 100;
    u->Move();
    return UnitIsLive(u) ? u : nullptr;
  }
  static bool BoundTo(const EmCommon* u, const EmBlock& b, uint16_t slot) {
    const EmBlock want = EmPackSlot(u, slot);
    return b.data && b.data == want.data;
  }
};

TEST_F(Em4xPool, AUnitIsSetUpFromItsOwnModuleAfterAnotherModulesPrologRan) {
  PutMember(0x40, Package(0x40, 7));
  PutMember(0x43, Package(0x43, 0));
  EmCommon* a = Make(0x40, 7, 2);
  ASSERT_NE(a, nullptr);
  EmCommon* b = Make(0x43, 5);
  ASSERT_NE(b, nullptr);
  // em43's own entries: the body at 558 and 559, the motions from 560 on, sub-type 14.
  EXPECT_EQ(b->variant, 14);
  EXPECT_TRUE(BoundTo(b, b->resources[EM_RES_BODY], 558));
  EXPECT_TRUE(BoundTo(b, b->resources[EM_RES_BODY_TEXTURE], 559));
  EXPECT_EQ(b->motions[0].data.base, EmPackSlot(b, 560).data);
  EXPECT_EQ(b->familyStyle, 2);
  // A second em40 after em43 was loaded still takes em40's armed set.
  EmCommon* c = Make(0x40, 7, 4);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(BoundTo(c, c->resources[EM_RES_BODY], 507));
  EXPECT_EQ(c->bodyIndex, 8);
  EXPECT_EQ(c->handFamily, 2);
  EXPECT_EQ(c->motionSet, 2);
  EXPECT_EQ(c->familyStyle, 1);
  EXPECT_EQ(a->variant, 7);
}

TEST_F(Em4xPool, Id4bIsBuiltByTheFamilysCreatorButIsNoFamilyMember) {
  PutMember(0x4b, Package(0x4b, 1));
  EmCommon* u = Make(0x4b, 1);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->unitClass, EM_UNIT_CLASS_COMMON);
  EXPECT_TRUE(BoundTo(u, u->resources[EM_RES_BODY], 471));
  EXPECT_FALSE(EmIsCommonFamily(0x4b));
  EXPECT_TRUE(EmIsCommonFamily(0x4a));
}

TEST_F(Em4xPool, AnEntryPastAShortPackagesCountLeavesItsSlotNullWithOneLine) {
  // The package counts 620 entries: the action table's 621 to 630 lie past it.
  PutMember(0x40, Package(0x40, 0, 620));
  testing::internal::CaptureStderr();
  EmCommon* u = Make(0x40, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 10) << err;
  EXPECT_NE(err.find("em\\em40.das: slot 621 (slot 28 of the action table) is absent: the slot stays null"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("slot 630 (slot 25 of the action table)"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_em4x_variants_test
