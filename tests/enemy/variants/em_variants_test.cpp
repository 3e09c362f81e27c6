// The variant modules: the row a variant gets (and the default a module rewrites an unknown variant
// to), the motion sets by set number, the family styles, the effect banks, the motion groups bound
// from the package, the hooks the prolog fills and the module table.
#include "prog/enemy/variants/em_variants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "enemy/enemy_fixtures.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"

namespace enemy_variants_em_variants_test {

namespace {

using enemy_test::EffectLog;
using enemy_test::EnemyTest;

class EmVariantsTest : public EnemyTest {};

// Each row gives the inputs first and then what the set-up must leave. Module 0x16 has no variant
// 5 and rewrites it to 12, module 0x10 turns 77 into 0, and module 0x1d turns 3 into 14; a known
// variant keeps its number.
TEST_F(EmVariantsTest, UnknownVariantsFallToTheModulesDefault) {
  struct Case {
    uint8_t id, variant, setNumber;
    uint8_t variantAfter, body, head, hands, motionSet, style;
    const char* bodyModel;
  };
  const Case cases[] = {
      {0x16, 5, 1, 12, 2, 0, 0, 0, 0, "em1200"},   {0x16, 3, 1, 3, 5, 0, 0, 2, 0, "em1500"},
      {0x11, 7, 4, 7, 8, 0, 2, 2, 1, "em1900"},    {0x11, 7, 5, 7, 8, 0, 2, 0, 1, "em1900"},
      {0x11, 9, 6, 9, 10, 0, 2, 2, 1, "em1b00"},   {0x10, 4, 1, 4, 6, 0, 0, 3, 0, "em1600"},
      {0x10, 77, 1, 0, 0, 0, 0, 0, 0, "em1000"},   {0x14, 6, 1, 6, 7, 0, 1, 0, 0, "em1800"},
      {0x14, 8, 1, 8, 9, 0, 2, 3, 1, "em1a00"},    {0x1d, 15, 1, 15, 13, 1, 3, 2, 2, "em1e00"},
      {0x1d, 3, 1, 14, 13, 0, 3, 0, 2, "em1e00"},  {0x1e, 6, 1, 6, 7, 0, 1, 0, 0, "em1800"},
      {0x1e, 25, 1, 25, 18, 1, 3, 2, 2, "em2000"}, {0x20, 22, 1, 22, 17, 0, 0, 1, 2, "em1f00"},
      {0x1c, 13, 1, 13, 12, 0, 0, 1, 1, "em1d00"},
  };
  for (const Case& c : cases) {
    EmCommon* u = NewCommon(c.id, c.variant);
    // The set number has to be written before the set-up, which picks the motion set from it:
    // variant 7 of module 0x11 gets motion set 2 with set number 4, but 0 with set number 5.
    u->setNumber = c.setNumber;
    EmVariantSetup(u);
    SCOPED_TRACE(testing::Message() << std::hex << int(c.id) << std::dec << " variant " << int(c.variant));
    EXPECT_EQ(u->variant, c.variantAfter);
    EXPECT_EQ(u->bodyIndex, c.body);
    EXPECT_EQ(u->headChoice, c.head);
    EXPECT_EQ(u->handFamily, c.hands);
    EXPECT_EQ(u->motionSet, c.motionSet);
    EXPECT_EQ(u->familyStyle, c.style);
    EXPECT_STREQ(EmBodyModelName(u->bodyIndex), c.bodyModel);
  }
  // Variant 22 of module 0x20 gains placement flag 0x10000000; no other does.
  EmCommon* v22 = NewCommon(0x20, 22);
  EmVariantSetup(v22);
  EXPECT_TRUE(v22->placeFlags & 0x10000000u);
  // The same module with another variant shows that the flag hangs on the variant and not on the
  // module.
  EmCommon* v15 = NewCommon(0x20, 15);
  EmVariantSetup(v15);
  EXPECT_FALSE(v15->placeFlags & 0x10000000u);
}

TEST_F(EmVariantsTest, TheEffectBanksOfTheLaterModules) {
  struct Case {
    uint8_t id, variant;
    std::vector<int> banks;
  };
  for (const Case& c : {Case{0x1d, 14, {209, 208}}, Case{0x1e, 14, {209}}, Case{0x1f, 14, {209}},
                        Case{0x20, 14, {209}}, Case{0x10, 0, {}}, Case{0x1c, 7, {}}}) {
    EmCommon* u = NewCommon(c.id, c.variant);
    // Cleared after the unit is made, so only what EmVariantSetup logs is counted.
    EffectLog::Calls().clear();
    EmVariantSetup(u);
    std::vector<int> banks;
    for (const auto& [bank, number] : EffectLog::Pairs())
      if (number == -1) banks.push_back(bank);
    // The vectors are compared in order, so module 0x1d must register 209 before 208.
    EXPECT_EQ(banks, c.banks) << std::hex << int(c.id);
  }
  // The set-up registers the family's own bank 16 for every module.
  EmCommon* u = NewCommon(0x10);
  EffectLog::Calls().clear();
  // Bank 16 comes from the unit's first Move, not from EmVariantSetup: the row for module 0x10
  // above calls that alone and expects no bank. It must also be the first pair logged.
  u->Move();
  ASSERT_FALSE(EffectLog::Pairs().empty());
  EXPECT_EQ(EffectLog::Pairs()[0], (std::pair<int, int>{16, -1}));
}

TEST_F(EmVariantsTest, TheMotionGroupsAreBoundFromTheVariantsSlots) {
  // The tuples give the variant before the module id, the reverse of NewCommon's arguments.
  // Variants 0 and 7 share group 443, so a group does not identify a variant.
  for (const auto& [variant, id, group] : {std::tuple<uint8_t, uint8_t, uint32_t>{0, 0x10, 443}, {1, 0x10, 471},
                                           {3, 0x10, 475}, {4, 0x10, 479}, {6, 0x13, 486}, {11, 0x15, 456},
                                           {12, 0x17, 460}, {7, 0x11, 443}}) {
    EXPECT_EQ(EmVariantGroupSlot(variant), group);
    EmCommon* u = NewCommon(id, variant);
    EmVariantSetup(u);
    const uint8_t* pack = u->ownDataBlock;
    // The package keeps a table of little-endian offsets from its own start, with entry n at byte
    // 4 + 4n. Group 443 is read from bytes 1776 to 1778; the entry's top byte is left out, which
    // holds for packages under 16 MB.
    const uint32_t offset = pack[4 + 4 * group] | pack[5 + 4 * group] << 8 | pack[6 + 4 * group] << 16;
    ASSERT_TRUE(u->motions[0].bound) << int(variant);
    EXPECT_EQ(u->motions[0].data.base, pack + offset) << "a bound descriptor of the slot's block";
    EXPECT_TRUE(u->motions[1].bound);
    EXPECT_FALSE(u->motions[0].keyed) << "an absent key table stays unbound";
  }
}

TEST_F(EmVariantsTest, TheModulesTheirHooksAndTheirFiles) {
  uint32_t count = 0;
  // The range 0x10 to 0x20 holds 17 ids; without 0x18 there are 16, which must equal
  // EM_VARIANT_MODULES.
  for (uint8_t id = 0x10; id <= 0x20; ++id) {
    const EmVariantModule* m = EmVariantModuleOf(id);
    if (id == 0x18) {
      EXPECT_EQ(m, nullptr) << "em18 has a class of its own";
      continue;
    }
    ASSERT_NE(m, nullptr) << std::hex << int(id);
    ++count;
    char name[16];
    // A name such as rel\em10.rel takes 12 characters and the terminator, so 16 bytes are enough.
    std::snprintf(name, sizeof name, "rel\\em%02x.rel", id);
    EXPECT_STREQ(m->file, name);
    EXPECT_TRUE(ModuleRegister(m->file, ModuleEntries{EmVariantProlog, nullptr, nullptr})) << name;
  }
  EXPECT_EQ(count, uint32_t{EM_VARIANT_MODULES});
  EXPECT_EQ(EmVariantModuleOf(0x10)->moduleNumber, 10422);
  EXPECT_EQ(EmVariantModuleOf(0x20)->moduleNumber, 10518);
  // Both hooks are emptied first, so the checks below can pass only if the prolog filled them.
  EnemyCreateHook = nullptr;
  EmCommonSetupHook = nullptr;
  EmVariantProlog(0, nullptr);
  EXPECT_EQ(EnemyCreateHook, EmVariantCreate);
  EXPECT_EQ(EmCommonSetupHook, EmVariantSetup);
  // The hook is global and would otherwise stay set for the tests that run after this one.
  EnemyCreateHook = nullptr;
}

}  // namespace

}  // namespace enemy_variants_em_variants_test
