/*
 * Tests how sound banks find a slot, are marked ready and get their data, first by direct calls
 * and then through the link file reader and the task system. SndStreamSlotFor and SndEnemySlotFor
 * choose a slot, and SndBankReady records the set or enemy there, so the next choice depends on
 * the previous one. SndPartDestination gives the place for parameter data. Sample bodies go to
 * SndBankBodyLoaded in temporary buffers, whose ownership passes with the call. Most state is in
 * g_SndWork and g_SndTables, and the body tests reset the loader around each run.
 */
#include "prog/sound/list/snd_bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/link_file.h"
#include "runtime/reader_fixture.h"
#include "sound/sound_fixture.h"

namespace sound_list_snd_bank_test {

namespace {

using namespace sound_test;

class SndBankTest : public SoundTest {};

TEST_F(SndBankTest, SlotsGoToTheFirstCategoryNotReadyUnlessTheSetIsThere) {
  EXPECT_EQ(SndStreamSlotFor(7), 0);
  SndBankReady(SND_CAT_AMBIENCE0, 7, 0);
  EXPECT_EQ(g_SndWork.ambienceSets[0], 7);
  // The result -1 means there is nothing to load, either because the set is present or, as with
  // set 11 below, because both streams are taken.
  EXPECT_EQ(SndStreamSlotFor(7), -1) << "stream 0 already holds set 7";
  EXPECT_EQ(SndStreamSlotFor(9), 1);
  // The category is given as that of stream 0 and the slot is added to it, so slot 1 marks stream
  // 1's bank.
  SndBankReady(SND_CAT_AMBIENCE0, 9, 1);
  EXPECT_EQ(g_SndWork.ambienceSets[1], 9);
  EXPECT_NE(g_SndWork.bankReady & SndCategoryBit(SND_CAT_AMBIENCE1), 0u);
  EXPECT_EQ(SndStreamSlotFor(11), -1) << "both ready";
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(SndEnemySlotFor(0x20 + slot), slot);
    SndBankReady(SND_CAT_ENEMY, 0x20 + slot, slot);
  }
  EXPECT_EQ(SndEnemySlotFor(0x21), -1);
  EXPECT_EQ(SndEnemySlotFor(0x30), 3);
  EXPECT_EQ(g_SndWork.room.enemyIds[2], 0x22);
  EXPECT_NE(g_SndWork.bankReady & SndCategoryBit(10), 0u);
  // Enemy slot 2 set category 10, so slot 6 would be category 14. That bit must still be clear at
  // the end.
  SndBankReady(SND_CAT_ENEMY, 0x40, 6);  // no such slot
  SndBankReady(20, 0, 0);
  EXPECT_EQ(g_SndWork.bankReady & SndCategoryBit(14), 0u);
}

TEST_F(SndBankTest, PartsGoToTheParameterTablesAndOversizedOnesAreRefused) {
  // Starts at 1 so that the 0 below shows the refused call wrote it.
  uint32_t capacity = 1;
  EXPECT_EQ(SndPartDestination(SND_CAT_ROOM, 0xfff4, 8193, &capacity), nullptr);
  EXPECT_EQ(capacity, 0u);
  EXPECT_EQ(g_SndTables.paramMask & SndCategoryBit(SND_CAT_ROOM), 0u) << "an oversized table is not taken";
  EXPECT_EQ(SndPartDestination(SND_CAT_ROOM, 0xfff4, 56, &capacity), g_SndTables.params[SND_CAT_ROOM]);
  EXPECT_EQ(capacity, 8192u);
  // 56 bytes make two records of 28.
  EXPECT_EQ(SndParamCount(SND_CAT_ROOM), 2u);
  EXPECT_EQ(SndPartDestination(SND_CAT_AMBIENCE0, 0xfff1, 100, &capacity), nullptr);
  EXPECT_NE(g_SndTables.paramMask & SndCategoryBit(SND_CAT_AMBIENCE0), 0u);
  EXPECT_EQ(SndPartDestination(SND_CAT_ROOM, 0xfff2, 100, &capacity), nullptr);
  EXPECT_EQ(SndPartDestination(SND_CAT_ROOM, 0x1234, 100, &capacity), nullptr);
  EXPECT_EQ(SndPartDestination(15, 0xfff4, 100, &capacity), nullptr);
}

TEST_F(SndBankTest, RandomGroupsPickAnotherMemberThanTheLastChoice) {
  std::vector<SndSeParam> records(10, Record(0));
  for (int i : {2, 5, 9}) records[static_cast<size_t>(i)].group = 3;
  records[4].group = 0xff;  // a negative group is none
  Params(SND_CAT_SYSTEM, records);
  const uint8_t* table = g_SndTables.groups[SND_CAT_SYSTEM];
  // The table starts with one 4-byte offset for each group, so the group data lies at 128 or
  // beyond. Each group holds 16-bit values: the member count, the last choice, then the members.
  // Members 2, 5 and 9 are at + 4, + 6 and + 8.
  const uint32_t offset = DwrLoadLE32(table + 4 * 3);
  ASSERT_GE(offset, 128u);
  EXPECT_EQ(DwrLoadLE16(table + offset), 3);
  EXPECT_EQ(DwrLoadLE16(table + offset + 2), 0xffff);
  EXPECT_EQ(DwrLoadLE16(table + offset + 8), 9);
  // The last choice is still 0xffff, so no member is excluded and 5 itself may come back.
  int index = 5;
  ASSERT_TRUE(SndRandomVariation(SND_CAT_SYSTEM, &index));
  EXPECT_TRUE(index == 2 || index == 5 || index == 9);
  EXPECT_EQ(DwrLoadLE16(table + offset + 2), index) << "remembered as the last choice";
  // A sound without a group succeeds with its index unchanged; false is kept for a bank that
  // cannot be used.
  index = 4;
  ASSERT_TRUE(SndRandomVariation(SND_CAT_SYSTEM, &index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(SndRandomVariation(SND_CAT_PLAYER, &index)) << "bank not ready";
  EXPECT_FALSE(SndRandomVariation(SND_CAT_AMBIENCE0, &index));
}

// A sound set as the disc-style reader expands it: a parameter table for the room category and the
// part that marks its bank ready, for an ambience set and for an enemy.
std::string SoundSet(const std::vector<SndSeParam>& records) {
  std::string file(LINK_DIRECTORY_SIZE, '\0');
  const std::string table(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(SndSeParam));
  // The directory has a 32-byte header, then entries of 32 bytes, so entry n starts at 32 + 32 *
  // n.
  auto entry = [&](int n, const LinkEntry& e) { LinkEntryStore(reinterpret_cast<uint8_t*>(file.data()) + 32 + 32 * n, e); };
  // The resource entries share this one offset, so a single table after the directory serves the
  // room, ambience set 5 and enemy 0x2d.
  const uint32_t at = LINK_DIRECTORY_SIZE;
  entry(0, {LINK_SOUND_RESOURCE, static_cast<uint32_t>(table.size()), 0xfff4, at, SND_CAT_ROOM, 0, 0, 0});
  entry(1, {LINK_SOUND_PART, 0, 0, at, SND_CAT_ROOM, 0, 0, 0});
  entry(2, {LINK_SOUND_RESOURCE, static_cast<uint32_t>(table.size()), 0xfff4, at, 3, 5, 0, 0});
  entry(3, {LINK_SOUND_PART, 0, 0, at, 3, 5, 0, 0});
  // An enemy's resource with a place is followed by two partners, skipped with it when it is loaded.
  entry(4, {LINK_SOUND_RESOURCE, static_cast<uint32_t>(table.size()), 0xfff4, at, 8, 0x2d, 0, 0});
  entry(5, {LINK_SOUND_RESOURCE, 16, 0xfff2, at, 8, 0x2d, 0, 0});
  entry(6, {LINK_SOUND_PART, 0, 0, at, 8, 0x2d, 0, 0});
  entry(7, {LINK_END, 0, 0, 0, 0, 0, 0, 0});
  return file + table;
}

TEST_F(SndBankTest, ASoundSetFileReadByTheReaderMakesItsBanksReady) {
  Sound("ogg/st1/s.ogg");
  List("ogg/st1/r100_prog.out.lst", "\"s.ogg\",0,\n");
  SndLoadListRoom(0x100);
  const std::string file = SoundSet({Record(0, 80), Record(0, 40)});
  LinkResult result;
  std::string error;
  ASSERT_EQ(LinkFileExpand(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()),
                           LinkPlacement{nullptr, 0, false, 0}, LinkSoundDefault(), result, &error),
            0)
      << error;
  EXPECT_NE(g_SndWork.bankReady & SndCategoryBit(SND_CAT_ROOM), 0u);
  EXPECT_EQ(g_SndWork.ambienceSets[0], 5);
  EXPECT_EQ(g_SndWork.room.enemyIds[0], 0x2d);
  EXPECT_EQ(SndParamCount(SND_CAT_ENEMY), 2u);
  EXPECT_NE(SndSeRequest(SND_CAT_ROOM, 1, nullptr, 0, 0, nullptr), 0u);
  // Read again, the ambience set and the enemy are already there and are skipped.
  ASSERT_EQ(LinkFileExpand(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()),
                           LinkPlacement{nullptr, 0, false, 0}, LinkSoundDefault(), result, &error),
            0);
  // Set 5 is already in stream 0. Without the skip, the second read would have put it into the
  // free stream 1.
  EXPECT_EQ(g_SndWork.ambienceSets[1], 0xff);
}

// Bodies arrive on the reader's task; with no loader task they are noted and a loader task is
// started that works them off.
class SndBodyTest : public reader_test::ReaderTest {
 protected:
  // The base fixture comes first, and the sound state and loader are then reset, so no noted body
  // from an earlier test is counted. TearDown undoes this in reverse order.
  void SetUp() override {
    ReaderTest::SetUp();
    StandIns();
    g_SndWork = SndWork{};
    SndLoaderReset();
  }
  void TearDown() override {
    SndLoaderReset();
    StandIns(false);
    ReaderTest::TearDown();
  }
};

// Plays the reader's part. It never frees the buffers, because each one belongs to the sound code
// once handed over. The first call finds no loader task and sleeps, so the second body is
// delivered only in a later frame.
void Deliver(uint32_t) {
  void* body = SndTempBufferAlloc(256);
  SndBankBodyLoaded(SND_CAT_ROOM, 256, body);
  body = SndTempBufferAlloc(128);
  SndBankBodyLoaded(SND_CAT_FOOT, 128, body);
  TaskExit();
}

TEST_F(SndBodyTest, BodiesNotedWithoutALoaderTaskAreHandledAndFreedByTheTaskStartedForThem) {
  // Starts from 0 so that the value of at least 5 seen later must come from the loading.
  SsSetOpenDelay(0);
  ASSERT_NE(TaskCreate(6, Deliver, 0), nullptr);
  Frame();
  // Only the first body has arrived, since Deliver is asleep inside its first call.
  EXPECT_EQ(SndNotedBodies(), 1);
  EXPECT_NE(TaskGetState(4), 0) << "the loader task was started";
  EXPECT_EQ(SndLoaderBusy(), 1) << "the reader sleeps a frame with the body noted";
  EXPECT_NE(g_SystemWork->sysFlags & SYS_FLAG_QUICK_DOOR, 0u);
  // Enough frames for the loader task to work off the noted body and for Deliver to wake, hand
  // over the second one and exit.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GE(SsOpenDelay(), 5);
  EXPECT_EQ(SndLoaderBusy(), 0);
  EXPECT_EQ(SndNotedBodies(), 0);
  EXPECT_EQ(TaskGetState(6), 0);
  EXPECT_EQ(g_SndTables.bodySizes[SND_CAT_ROOM], 256u);
  EXPECT_EQ(g_SndTables.bodySizes[SND_CAT_FOOT], 128u);
  EXPECT_EQ(g_SystemWork->sysFlags & SYS_FLAG_QUICK_DOOR, 0u) << "set for one frame only";
  EXPECT_EQ(MemTempInUse(), 0) << "each body freed once, the noted one by the loader task";
}

TEST_F(SndBodyTest, NotedBodiesAreFreedAtTheSoftReset) {
  void* body = SndTempBufferAlloc(64);
  ASSERT_NE(body, nullptr);
  // No task is running that could sleep and no frame follows, so the body stays noted until the
  // shutdown drops it.
  SndBankBodyLoaded(SND_CAT_ROOM, 64, body);  // outside a task: noted only
  EXPECT_EQ(SndNotedBodies(), 1);
  SndGameShutdown();
  EXPECT_EQ(SndNotedBodies(), 0);
}

}  // namespace

}  // namespace sound_list_snd_bank_test
