// The effect data registry: use counts and release, group numbers, the picture pool, debris-model
// names, the pre-run, and broken blocks refused whole with one line naming the bank and the table.
#include "prog/effect/data/eff_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

#include "dwr/render/dwr_texture.h"
#include "dwr/render/render_fixture.h"
#include "effect/eff_fixtures.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/runtime/draw/room_block.h"

namespace effect_data_eff_registry_test {

namespace {

using efftest::Billboard;
using efftest::Block;
using efftest::Definition;

// Gives each test a newly built effect system from the shared fixture, so use counts, group
// numbers, picture slots and hooks can be checked from a known start. Register builds a block and
// keeps its bytes alive for the whole test; tests that need odd bytes or sizes call
// EffDataRegister directly.
class EffRegistry : public efftest::EffectSystem {};

// The block has one definition with one element and no other tables. The default number 3 is the
// one the tests pass to EffDataFind.
Block OneDefinition(uint8_t number = 3) {
  Block k;
  k.definitions.push_back(Definition{number, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}});
  return k;
}

// Three registrations give three uses, so the definition must survive two releases and vanish on
// the third; a fourth release finds no use and answers 0.
TEST_F(EffRegistry, ABankLivesUntilItsLastUseIsReleased) {
  ASSERT_EQ(Register(OneDefinition(), 7), 1);
  const std::vector<uint8_t> garbage(64, 0xEE);  // a repeat is counted without reading the block
  EXPECT_EQ(EffDataRegister(garbage.data(), 64, 7, 0), 1);
  // With mode 1 a repeat answers 0, yet the use is still counted, as the total of 3 on the next
  // line shows.
  EXPECT_EQ(EffDataRegister(garbage.data(), 64, 7, 1), 0);
  EXPECT_EQ(g_EffWork->useCounts[7], 3);
  EXPECT_EQ(EffDataRelease(7, 1), 1);
  EXPECT_EQ(EffDataRelease(7, 1), 1);
  EXPECT_NE(EffDataFind(7, 3), nullptr);
  EXPECT_EQ(EffDataRelease(7, 1), 1);
  EXPECT_EQ(EffDataFind(7, 3), nullptr);
  EXPECT_EQ(EffDataRelease(7, 0), 0);
  EXPECT_EQ(EffDataFind(7, 4), nullptr);
}

// 215 is the first bank number refused. The count of bank 7 stays 0 after the null block, so a
// refused call needs no matching release.
TEST_F(EffRegistry, BanksPastTheTableAndNullBlocksAreRefusedBeforeAnyCount) {
  const std::vector<uint8_t> block = efftest::EffBlock(OneDefinition());
  EXPECT_EQ(EffDataRegister(block.data(), uint32_t(block.size()), 215, 0), 0);
  EXPECT_EQ(EffDataRegister(block.data(), uint32_t(block.size()), -1, 0), 0);
  EXPECT_EQ(EffDataRegister(nullptr, 0, 7, 0), 0);
  EXPECT_EQ(g_EffWork->useCounts[7], 0);
  EXPECT_EQ(EffDataFind(215, 3), nullptr);
  EXPECT_EQ(EffDataRelease(215, 0), 0);
}

TEST_F(EffRegistry, GroupNumbersStartAt95AndNeverAnswerZero) {
  EXPECT_EQ(EffIdAlloc(), 95u);
  // Together with the first call this takes 160 numbers, after which the next request must find
  // none free.
  for (int i = 0; i < 159; ++i) EXPECT_NE(EffIdAlloc(), 0u);
  EXPECT_EQ(EffIdAlloc(), EFF_GROUP_OVERFLOW);  // full: the overflow number, not 0 (which kills all)
  EffIdFree(0);
  EffIdFree(40);
  EffIdFree(EFF_GROUP_OVERFLOW);
  EXPECT_EQ(EffIdAlloc(), EFF_GROUP_OVERFLOW);  // reserved numbers stay reserved
  // 100 is an ordinary number from the range given out, so freeing it leaves one number free and
  // the next request must return it.
  EffIdFree(100);
  EXPECT_EQ(EffIdAlloc(), 100u);
}

// The pool holds 500 pictures. After the first set takes 300, another 300 cannot fit, but 200 fill
// it exactly: 300 + 200 = 500.
TEST_F(EffRegistry, SetsPastThePicturePoolStayOutWhileSmallerOnesFit) {
  Block k;
  k.sets.push_back(efftest::TexSet{10, efftest::SolidPack(300, 1, 0x80FFFFFFu)});
  k.sets.push_back(efftest::TexSet{11, efftest::SolidPack(300, 1, 0x80FFFFFFu)});
  k.sets.push_back(efftest::TexSet{12, efftest::SolidPack(200, 1, 0x80FFFFFFu)});
  // Registration still answers 1 although set 11 is left out, so success does not mean that every
  // texture set got its pictures.
  ASSERT_EQ(Register(k, 5), 1);
  EXPECT_TRUE(EffEntryIsUsed(10));
  EXPECT_FALSE(EffEntryIsUsed(11));
  EXPECT_TRUE(EffEntryIsUsed(12));  // the run reaches the pool's last slot
  ASSERT_NE(EffTexSetPictureGet(12, 199), nullptr);
  // Set 12 starts at slot 300, so its picture 199 is slot 300 + 199 = 499.
  EXPECT_EQ(EffTexSetPictureGet(12, 199), g_EffWork->picturePool + 499);
  EXPECT_EQ(EffTexSetPictureGet(12, 200), nullptr);
  EffDataRelease(5, 0);
  EXPECT_FALSE(EffEntryIsUsed(10));
  EXPECT_NE(EffPicturePoolAlloc(500), nullptr);  // every slot back
}

TEST_F(EffRegistry, DebrisSlotsFrom208HaveNoName) {
  std::vector<uint8_t> model = worldtest::ModelBin({{255, 0, 0, 0}}), tex = worldtest::TexturePack();
  EXPECT_EQ(EffModelRegister(208, 4, model.data(), uint32_t(model.size()), tex.data(), uint32_t(tex.size()), nullptr, 0,
                             nullptr, 0),
            1);
  const EffModelSlot* slot = nullptr;
  // Starts as non-null so that the check below proves the call wrote a null name rather than left
  // the pointer alone.
  const char* name = "x";
  ASSERT_EQ(EffModelGetAll(208, &slot, &name), 1);
  EXPECT_EQ(name, nullptr);
  EXPECT_STREQ(EffModelName(0), "XFile\\Obj\\eff\\desk_br.pmd");
  EXPECT_STREQ(EffModelName(140), "XFile\\Obj\\eff\\fort_br9.pmd");
  EXPECT_EQ(EffModelName(2), nullptr);
  EXPECT_EQ(EffModelRegister(208, 4, model.data(), uint32_t(model.size()), tex.data(), uint32_t(tex.size()), nullptr, 0,
                             nullptr, 0),
            0);  // the slot is taken
  // The release goes by the bank given as the second argument at registration, 4 here, not by the
  // slot number.
  EffModelReleaseBank(4);
  EXPECT_EQ(EffModelGetAll(208, &slot, &name), 0);
}

TEST_F(EffRegistry, ThePreRunIsHeldTo1024StepsAndEndsAtZero) {
  EXPECT_EQ(EffPrewarmFramesGet(), EFF_PREWARM_AFTER_BUILD);
  EffSetPrewarmFrames(5000);
  // The request for 5000 is cut to 1024 steps and used up by this one call, so the next pre-run
  // has nothing to do.
  EXPECT_EQ(EffPrewarm(), 1024u);
  EXPECT_EQ(EffPrewarmFramesGet(), 0);
  EXPECT_EQ(EffPrewarm(), 0u);
}

TEST_F(EffRegistry, ModeHooksRunWhileTheModeBitsHoldAndNormalOnesOtherwise) {
  // Static because the hooks are lambdas without captures, which cannot reach ordinary locals.
  static int mode = 0, normal = 0;
  EffRoomHookSet(0, [] { ++mode; }, [] { ++normal; });
  EffRoomHookRun();
  EffModeSet(0x2);
  EffRoomHookRun();
  EffModeClear();
  EffRoomHookRun();
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(normal, 2);
}

// A room's point hooks: each of slots 0 to 7 called with the point, a slot of 8 or more ignored, and
// none left after the next build.
TEST_F(EffRegistry, PointHooksRunBySlotAndSlotsOf8OrMoreAreIgnored) {
  static std::vector<float> seen;
  seen.clear();
  EffSetHook([](const Vec4* p) { seen.push_back(p->x); }, 0);
  // The negated value tells slot 7's call from slot 0's. Slot 1 has no hook, so calling it must
  // add nothing.
  EffSetHook([](const Vec4* p) { seen.push_back(-p->x); }, 7);
  EffSetHook([](const Vec4*) { seen.push_back(99.0f); }, 8);
  const Vec4 at{3.0f, 0.0f, 0.0f, 1.0f};
  for (int slot : {0, 1, 7, 8}) EffParticleCallbackCall(slot, &at);
  EXPECT_EQ(seen, (std::vector<float>{3.0f, -3.0f}));
}

// A bank's table of a broken block, and how the fixture breaks it.
struct Broken {
  // The words expected right after the bank number in the error line.
  const char* table;
  void (*breakIt)(std::vector<uint8_t>& b);
};

uint32_t Word(const std::vector<uint8_t>& b, uint32_t at) { return DwrLoadLE32(b.data() + at); }
void SetWord(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { DwrStoreLE32(b.data() + at, v); }
// Finds entry i through a header word: table offsets count from the table's own start, after a
// leading word. For example, table word 11 is read at byte 44, and entry 0's offset at byte 4 of
// that table.
uint32_t EntryAt(const std::vector<uint8_t>& b, uint32_t tableWord, uint32_t i) {
  const uint32_t t = Word(b, 4 * tableWord);
  return t + Word(b, t + 4 + 4 * i);
}

// Fills every table of the format, so each header offset is set and each case below has something
// to break.
Block Everything() {
  Block k;
  k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(2, 4, 0x80FFFFFFu)});
  k.definitions.push_back(Definition{3, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1), Billboard(1)}});
  k.areas.push_back(Definition{0, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}});
  k.curves.push_back(efftest::Curve{2, std::vector<uint8_t>(48, 0)});
  efftest::Debris d{6, worldtest::ModelBin({{255, 0, 0, 0}}), worldtest::TexturePack(), {std::vector<uint8_t>(16, 0)}};
  k.models.push_back(d);
  return k;
}

TEST_F(EffRegistry, BrokenBlocksAreRefusedWholeWithALineNamingTheBankAndTheTable) {
  const std::vector<uint8_t> good = efftest::EffBlock(Everything());
  // Each case changes one value or the length of a good block. A definition count of 900, for
  // instance, claims 900 * 300 = 270000 bytes of elements where two exist.
  const Broken cases[] = {
      {"header", [](std::vector<uint8_t>& b) { b.resize(40); }},
      {"header", [](std::vector<uint8_t>& b) { SetWord(b, 0, 12); }},
      {"definition index", [](std::vector<uint8_t>& b) { SetWord(b, 8, uint32_t(b.size()) - 2); }},
      {"definition index", [](std::vector<uint8_t>& b) { SetWord(b, Word(b, 8), 0x10000000u); }},
      {"definition", [](std::vector<uint8_t>& b) { SetWord(b, 32, uint32_t(b.size())); }},
      {"definition", [](std::vector<uint8_t>& b) { SetWord(b, Word(b, 32) + 4, 0x7FFFFFF0u); }},
      {"definition", [](std::vector<uint8_t>& b) { DwrStoreLE16(b.data() + EntryAt(b, 8, 0), 900); }},
      {"area list", [](std::vector<uint8_t>& b) { DwrStoreLE16(b.data() + EntryAt(b, 9, 0), 900); }},
      {"texture-set index", [](std::vector<uint8_t>& b) { SetWord(b, Word(b, 4), 0x01000000u); }},
      {"texture pack", [](std::vector<uint8_t>& b) { SetWord(b, EntryAt(b, 6, 0) + 4, 5000); }},
      {"texture descriptor", [](std::vector<uint8_t>& b) { SetWord(b, Word(b, 28) + 4, uint32_t(b.size())); }},
      {"curve", [](std::vector<uint8_t>& b) { SetWord(b, Word(b, 40) + 4, uint32_t(b.size())); }},
      {"debris model", [](std::vector<uint8_t>& b) { SetWord(b, Word(b, 44) + 4, uint32_t(b.size()) - 8); }},
      {"debris model", [](std::vector<uint8_t>& b) { SetWord(b, EntryAt(b, 11, 0) + 4, 0x00FFFFFFu); }},
      {"debris model", [](std::vector<uint8_t>& b) { SetWord(b, EntryAt(b, 11, 0) + 8, 0); }},
      {"motion table", [](std::vector<uint8_t>& b) {
         const uint32_t r = EntryAt(b, 11, 0);
         // The motion count times four bytes is 0x100000000, which wraps to 0 in 32 bits, so a
         // size check done in 32-bit arithmetic would let it pass.
         SetWord(b, r + Word(b, r + 12), 0x40000000u);
       }},
      {"motion table", [](std::vector<uint8_t>& b) {
         const uint32_t r = EntryAt(b, 11, 0), t = r + Word(b, r + 12);
         // Here the count stays true and the first motion's offset, measured from the motion
         // table, points far past the block.
         SetWord(b, t + 4, 0x00FFFFFFu);
       }},
  };
  for (const Broken& c : cases) {
    // A new copy for each case keeps the breaks from adding up.
    std::vector<uint8_t> bad = good;
    c.breakIt(bad);
    SCOPED_TRACE(c.table);
    EXPECT_EQ(EffDataRegister(bad.data(), uint32_t(bad.size()), 3, 0), 0);
    const std::string line = RoomBlockLastError();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind(std::string("EFF block: bank 3: ") + c.table + ":", 0), 0u) << line;
    // The fault may lie in the last table read, yet nothing from the earlier ones may remain.
    EXPECT_EQ(g_EffWork->useCounts[3], 0);
    EXPECT_EQ(EffDataFind(3, 3), nullptr);
    EXPECT_FALSE(EffEntryIsUsed(1));
    const EffModelSlot* slot = nullptr;
    EXPECT_EQ(EffModelGetAll(6, &slot, nullptr), 0);
  }
  // The bank is still free for a good block, which registers everything.
  std::vector<uint8_t> copy = good;
  // This also depends on the count still being 0: a leftover use would make the call a mere
  // repeat, and the block would not be read.
  ASSERT_EQ(EffDataRegister(copy.data(), uint32_t(copy.size()), 3, 0), 1);
  EXPECT_NE(EffDataFind(3, 3), nullptr);
  EXPECT_NE(EffCurveFind(3, 2), nullptr);
  EXPECT_TRUE(EffEntryIsUsed(1));
  const uint8_t* motion = nullptr;
  uint32_t length = 0;
  // The debris record carries one motion, so index 0 answers and index 1 does not.
  EXPECT_EQ(EffModelMotionGet(6, 0, &motion, &length), 1);
  EXPECT_EQ(EffModelMotionGet(6, 1, &motion, &length), 0);
}

// Sets itself up without the fixture because it needs a recording device and builds the system
// twice.
TEST(EffRegistryTextures, TheBuildReleasesTheLastRoomsTextures) {
  worldtest::WorkHeapOnce(32u << 20);
  WorkRecordsClear();
  ScreenConfigScope config;
  RecordedDwrDevice device(64, 64);
  ASSERT_TRUE(device.Created());
  EffSoftReset();
  ASSERT_EQ(EffSystemInit(), 1);
  Block k;
  k.sets.push_back(efftest::TexSet{9, efftest::SolidPack(1, 4, 0x80FF0000u)});
  std::vector<uint8_t> block = efftest::EffBlock(k);
  ASSERT_EQ(EffDataRegister(block.data(), uint32_t(block.size()), 1, 0), 1);
  // The set number sits above the low byte: 9 << 8 is 0x900.
  DwrTexture* t = EffParamGet(9 << 8);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->GetD3DTexture(), nullptr);
  // No release comes before this second build, so the build itself must let go of the texture.
  ASSERT_EQ(EffSystemInit(), 1);
  EXPECT_EQ(t->GetD3DTexture(), nullptr);
  // Clears the global as the fixture's TearDown would, since a plain TEST has none.
  g_EffWork = nullptr;
}

}  // namespace

}  // namespace effect_data_eff_registry_test
