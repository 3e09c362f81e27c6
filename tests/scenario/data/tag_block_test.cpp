// Tagged-block files: lookups by tag and instance, block lengths, and the checks of a file's count and
// offsets against its size.
#include "prog/scenario/data/tag_block.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "scenario/scenario_fixtures.h"

namespace scenario_data_tag_block_test {

namespace {

using scenario_test::Bytes;
using scenario_test::PutLE32;
using scenario_test::TagFile;

// The tests build small files in memory and damage single words with PutLE32. The count is at 0
// and the offset table starts at 16, so entry i is at 16 + 4 * i. GetDataExt searches registered
// buffers only, while TagBlockAt is handed the size and needs no registration. The buffers are
// locals that die before TearDown runs, so the registrations left behind are cleared there.
class TagBlockTest : public ::testing::Test {
 protected:
  void TearDown() override { TagBlockFilesClear(); }
};

// Only three tag letters count, so LITx is the second LIT. A length is the distance to the next
// block's start: 2 for the first LIT, which ends where SAT begins.
TEST_F(TagBlockTest, FindsTheNthBlockOfATagWhateverItsFourthByte) {
  Bytes file = TagFile({{"LIT", {1, 1}}, {"SAT", {2, 2, 2}}, {"LITx", {3}}, {"EVS", {}}});
  ASSERT_TRUE(TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "st1/r105.dat"));
  uint32_t length = 0;
  uint8_t* lit0 = GetDataExt(file.data(), "LIT", 0, &length);
  ASSERT_NE(lit0, nullptr);
  EXPECT_EQ(lit0[0], 1);
  EXPECT_EQ(length, 2u);
  uint8_t* lit1 = GetDataExt(file.data(), "LIT", 1, &length);
  ASSERT_NE(lit1, nullptr);
  EXPECT_EQ(lit1[0], 3);
  EXPECT_EQ(length, 1u);
  // A failed lookup also sets the length to 0, so the 1 from the lookup before does not linger.
  EXPECT_EQ(GetDataExt(file.data(), "LIT", 2, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(GetDataExt(file.data(), "SAT", 0, &length)[2], 2);
  EXPECT_EQ(length, 3u);
  // An empty last block starts at the file's end: nothing there to read.
  EXPECT_EQ(GetDataExt(file.data(), "EVS", 0, nullptr), nullptr);
  EXPECT_EQ(GetDataExt(file.data(), "CAM", 0, nullptr), nullptr);
  EXPECT_EQ(GetDataExt(file.data(), "LI", 0, nullptr), nullptr);
  EXPECT_EQ(GetDataExt(nullptr, "LIT", 0, nullptr), nullptr);
}

// The index is the place in the table, whatever the tag. With three blocks, 3 is the first index
// that finds nothing.
TEST_F(TagBlockTest, BlocksByTheirPlaceInTheOffsetTable) {
  Bytes file = TagFile({{"MDT", {5, 5}}, {"EMI", {6, 6, 6}}, {"OSD", {8}}});
  const uint32_t size = static_cast<uint32_t>(file.size());
  uint32_t length = 0;
  uint8_t* second = TagBlockAt(file.data(), size, 1, &length);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second[0], 6);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(TagBlockAt(file.data(), size, 3, &length), nullptr);
  EXPECT_EQ(length, 0u);
  PutLE32(file, 16 + 4 * 2, size + 4);  // past the end
  EXPECT_EQ(TagBlockAt(file.data(), size, 2, nullptr), nullptr);
  PutLE32(file, 0, 0x10000000u);  // tables that do not fit
  EXPECT_EQ(TagBlockAt(file.data(), size, 0, nullptr), nullptr);
}

// An empty file is still valid and registers; only the lookup fails.
TEST_F(TagBlockTest, ABlockCountOfZeroFindsNothing) {
  Bytes file = TagFile({});
  ASSERT_TRUE(TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "empty"));
  EXPECT_EQ(GetDataExt(file.data(), "RTP", 0, nullptr), nullptr);
}

// Each block needs a 4-byte offset and a 4-byte tag, so 0x10000000 blocks make 0x80000000 bytes of
// tables. A refused file is not left registered, so the lookup finds nothing even though the RTP
// block's bytes are intact.
TEST_F(TagBlockTest, ACountWhoseTablesDoNotFitRefusesTheWholeFile) {
  Bytes file = TagFile({{"RTP", {7, 7, 7, 7}}});
  PutLE32(file, 0, 0x10000000u);  // tables of 2 GiB
  EXPECT_FALSE(TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "bad"));
  EXPECT_EQ(GetDataExt(file.data(), "RTP", 0, nullptr), nullptr);
  // Eight bytes end before the offset table at 16 could begin.
  Bytes tiny(8, 0);
  EXPECT_FALSE(TagBlockFileRegister(tiny.data(), 8, "tiny"));
  EXPECT_EQ(GetDataExt(tiny.data(), "RTP", 0, nullptr), nullptr);
}

// Registration checks the count but lets a bad offset through; the lookup of that block then fails
// while its neighbours stay usable.
TEST_F(TagBlockTest, AnOffsetOutsideTheFileRefusesThatBlockOnly) {
  Bytes file = TagFile({{"MDT", {5, 5}}, {"EMI", {6, 6}}, {"OSD", {8}}});
  PutLE32(file, 16 + 4 * 0, static_cast<uint32_t>(file.size()) + 100);  // past the end
  PutLE32(file, 16 + 4 * 2, 4);                                           // inside the header
  ASSERT_TRUE(TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "st1/r105.dat"));
  EXPECT_EQ(GetDataExt(file.data(), "MDT", 0, nullptr), nullptr);
  EXPECT_EQ(GetDataExt(file.data(), "OSD", 0, nullptr), nullptr);
  uint32_t length = 0;
  ASSERT_NE(GetDataExt(file.data(), "EMI", 0, &length), nullptr);
  // EMI's 2 bytes plus OSD's 1 make 3; with OSD's own offset in place the length would be 2.
  EXPECT_EQ(length, 3u);  // to the end: the refused offsets bound nothing
}

// Whether bytes read whole as a tagged-block file: what module data must be to be registered.
TEST(TagBlockWhole, ACountThatFitsAndEveryBlockInside) {
  const Bytes good = TagFile({{"EFF", {1, 2}}, {"EVS", {}}});  // the empty last block sits at the end
  Bytes outside = good, inHeader = good, hugeCount = good;
  // One past the size is refused, while the empty EVS block exactly at the size is accepted: the
  // end itself is still a legal start.
  PutLE32(outside, 16, static_cast<uint32_t>(good.size()) + 1);
  PutLE32(inHeader, 16, 12);
  PutLE32(hugeCount, 0, 0x10000000u);
  // A character's offset package: its count and offsets read as a tagged file put a block at 0.
  const Bytes pack = scenario_test::DataPack({{}, {}, {}, {}, Bytes(32, 7), Bytes(32, 8)});
  // This check is stricter than TagBlockFileRegister: a single offset outside the file makes the
  // whole answer false.
  const struct {
    const char* what;
    Bytes bytes;
    bool whole;
  } cases[] = {{"tagged file", good, true},        {"no blocks", TagFile({}), true},
               {"block past the end", outside, false}, {"block in the tables", inHeader, false},
               {"tables too long", hugeCount, false},  {"offset package", pack, false},
               {"shorter than a header", Bytes(8, 0), false}};
  for (const auto& c : cases)
    EXPECT_EQ(TagBlockFileWhole(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.whole) << c.what;
}

// The same bytes are found or not depending only on registration, which goes by the buffer's
// address.
TEST_F(TagBlockTest, AnUnknownBufferIsNotRead) {
  Bytes file = TagFile({{"RTP", {1}}});
  EXPECT_EQ(GetDataExt(file.data(), "RTP", 0, nullptr), nullptr);
  ASSERT_TRUE(TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "known"));
  EXPECT_NE(GetDataExt(file.data(), "RTP", 0, nullptr), nullptr);
  TagBlockFileForget(file.data());
  EXPECT_EQ(GetDataExt(file.data(), "RTP", 0, nullptr), nullptr);
}

TEST_F(TagBlockTest, AFileStaysKnownWhileOthersComeAndGo) {
  Bytes kept = TagFile({{"EFF", {1}}});
  ASSERT_TRUE(TagBlockFileRegister(kept.data(), static_cast<uint32_t>(kept.size()), "em/em11.dat"));
  // Room after room: each room's data replaces the last one's.
  for (int room = 0; room < 3 * static_cast<int>(TAG_BLOCK_FILES); ++room) {
    Bytes data = TagFile({{"RTP", {2}}});
    ASSERT_TRUE(TagBlockFileRegister(data.data(), static_cast<uint32_t>(data.size()), "st1/r105.dat"));
    // The forget has to come before data is destroyed at the end of the round, since a later
    // buffer may get the same address. It also gives the entry back: without that, this many
    // rounds could fill the table or push out the kept file.
    TagBlockFileForget(data.data());
  }
  EXPECT_NE(GetDataExt(kept.data(), "EFF", 0, nullptr), nullptr);
}

// The data name only turns .das into .dat and leaves a .dat name alone. The sound name also drops
// "low", so em13low and em13 share em/em13.snd.
TEST(ReadNames, DataAndSoundSetNames) {
  const struct {
    const char* das;
    const char* dat;
    const char* snd;
  } cases[] = {
      {"etc/core.das", "etc/core.dat", "etc/core.snd"},
      {"em/em13low.das", "em/em13low.dat", "em/em13.snd"},
      {"st1/r105.dat", "st1/r105.dat", "st1/r105.snd"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(ReadDataName(c.das), c.dat);
    EXPECT_STREQ(ReadSndName(c.das, -1), c.snd);
  }
  char name[16];
  ReadRoomFileName(0x105, name, sizeof name);
  EXPECT_STREQ(name, "st1/r105.dat");
  // The top hex digit picks the folder and all three digits, in lower case, name the file: 0x22c
  // gives st2 and r22c.
  ReadRoomFileName(0x22c, name, sizeof name);
  EXPECT_STREQ(name, "st2/r22c.dat");
}

}  // namespace

namespace {

// The room file's collision-mesh table word (+20) is taken only when it points inside the file.
TEST_F(TagBlockTest, TheRoomMeshTableOffsetIsCheckedAgainstTheFile) {
  Bytes file = TagFile({{"SAT", Bytes(64, 0x80)}, {"EAT", Bytes(64, 0x80)}});
  ASSERT_TRUE(TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "st1/r100.dat"));
  // The room pointer is shared and TearDown does not restore it, so it is saved here and put back
  // at the end. Only EXPECT checks follow, so a failed one cannot skip that.
  void* const kept = g_SystemWork->roomData;
  g_SystemWork->roomData = file.data();
  uint32_t length = 99;
  const uint32_t size = static_cast<uint32_t>(file.size());
  // Sixteen bytes before the end: the length runs from the offset to the end of the file, so it is
  // 16.
  PutLE32(file, 20, size - 16);
  EXPECT_EQ(RoomHitMeshTable(&length), file.data() + size - 16);
  EXPECT_EQ(length, 16u);
  // The size itself is refused because nothing is left to read there. 0xFFFFFFF0 would wrap to 0
  // if 16 were added in 32 bits, and 0 counts as no table.
  for (uint32_t bad : {size, size + 1, 0xFFFFFFF0u, 0u}) {
    PutLE32(file, 20, bad);
    EXPECT_EQ(RoomHitMeshTable(&length), nullptr) << bad;
    EXPECT_EQ(length, 0u);
  }
  g_SystemWork->roomData = nullptr;
  EXPECT_EQ(RoomHitMeshTable(&length), nullptr);
  g_SystemWork->roomData = kept;
}

}  // namespace

}  // namespace scenario_data_tag_block_test
