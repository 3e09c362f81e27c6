/*
 * Moves data records between a host file, main memory and auxiliary memory by commands, and checks
 * where the bytes and the record's state end up. A command whose fourth argument is 1 is settled
 * when it returns, while 0 can leave the record in a state between two places. From there a frame
 * lets the service start the queued transfer, and DataCtrlUpdate then settles the record. Updates
 * also close gaps in auxiliary memory and retry commands that found no transfer slot.
 */
#include "prog/runtime/reader/datactrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/aram_queue.h"
#include "runtime/reader_fixture.h"

namespace runtime_reader_datactrl_test {

namespace {

using reader_test::Bytes;
using reader_test::ReaderTest;

class DataControl : public ReaderTest {
 protected:
  // A record of `size` bytes sent to auxiliary memory at once; answers where it landed.
  DataRecord* Placed(const std::string& name, uint32_t size, uint8_t seed) {
    // The seed gives each file its own contents, so a block that received its neighbour's bytes is
    // noticed.
    File(name, Bytes(size, seed));
    DataRecord* r = DataCtrlOpenHostFile(name.c_str());
    EXPECT_NE(r, nullptr) << name;
    // A function that returns a value cannot use the ASSERT macros, so the null goes back and the
    // test's own ASSERT_TRUE stops it.
    if (!r) return nullptr;
    EXPECT_EQ(DataCtrlCommand(r, DC_CMD_TO_AUX, 0, 1), DC_ERR_NONE) << name;
    EXPECT_EQ(r->state, DC_AUX) << name;
    return r;
  }
  static bool AuxHolds(uint32_t address, const std::string& bytes) {
    const uint8_t* p = AuxMemoryAt(address, static_cast<uint32_t>(bytes.size()));
    // A null from AuxMemoryAt counts as not holding the bytes.
    return p && std::memcmp(p, bytes.data(), bytes.size()) == 0;
  }
};

TEST_F(DataControl, AuxiliaryAllocationIsFirstFitAboveTheBase) {
  DataRecord* a = Placed("evd/a.evd", 100, 1);
  DataRecord* b = Placed("evd/b.evd", 200, 2);
  DataRecord* c = Placed("evd/c.evd", 300, 3);
  ASSERT_TRUE(a && b && c);
  // Blocks are packed without rounding: 100, 200 and 300 bytes begin at offsets 0, 100 and 300 and
  // end at 600.
  EXPECT_EQ(a->auxData, AUX_MEMORY_BASE);
  EXPECT_EQ(b->auxData, AUX_MEMORY_BASE + 100);
  EXPECT_EQ(c->auxData, AUX_MEMORY_BASE + 300);
  EXPECT_TRUE(AuxHolds(b->auxData, Bytes(200, 2))) << "the bytes really are in auxiliary memory";
  // This leaves a gap of 200 bytes at offset 100. The 150 of d fit there, the 250 of e do not and
  // go behind c at 600. The test calls no update, which would begin to close the gap.
  DataCtrlCommand(b, DC_CMD_FREE, 0, 1);
  DataRecord* d = Placed("evd/d.evd", 150, 4);
  DataRecord* e = Placed("evd/e.evd", 250, 5);
  ASSERT_TRUE(d && e);
  EXPECT_EQ(d->auxData, AUX_MEMORY_BASE + 100);
  EXPECT_EQ(e->auxData, AUX_MEMORY_BASE + 600);
  EXPECT_TRUE(AuxHolds(c->auxData, Bytes(300, 3))) << "exact-size transfers leave the neighbours alone";
  EXPECT_TRUE(AuxHolds(d->auxData, Bytes(150, 4)));
}

TEST_F(DataControl, EachUpdateCompactsOneBlockDownAndTheBytesMoveWithIt) {
  DataRecord* a = Placed("evd/a.evd", 64, 1);
  DataRecord* b = Placed("evd/b.evd", 64, 2);
  DataRecord* c = Placed("evd/c.evd", 64, 3);
  ASSERT_TRUE(a && b && c);
  // With the first 64 bytes free, b has to move from offset 64 to 0 and c from 128 to 64.
  DataCtrlCommand(a, DC_CMD_FREE, 0, 1);
  // First update: b moves down into the gap (via a main bounce block, over a few frames).
  for (int frame = 0; frame < 10 && !(b->state == DC_AUX && b->auxData == AUX_MEMORY_BASE); ++frame) {
    // The update comes first because it queues the next part of the move, which the frame then
    // starts.
    DataCtrlUpdate();
    ReaderTest::Frame();
    EXPECT_EQ(c->auxData, AUX_MEMORY_BASE + 128) << "one move at a time";
  }
  EXPECT_EQ(b->state, DC_AUX);
  EXPECT_EQ(b->auxData, AUX_MEMORY_BASE);
  EXPECT_TRUE(AuxHolds(b->auxData, Bytes(64, 2)));
  // The limit of ten frames turns a move that never ends into a failure instead of a hang.
  for (int frame = 0; frame < 10 && c->auxData != AUX_MEMORY_BASE + 64; ++frame) {
    DataCtrlUpdate();
    ReaderTest::Frame();
  }
  EXPECT_EQ(c->auxData, AUX_MEMORY_BASE + 64);
  EXPECT_TRUE(AuxHolds(c->auxData, Bytes(64, 3)));
  EXPECT_EQ(c->ownedBlock, nullptr) << "the bounce block goes once the data are back";
  DataCtrlUpdate();
  // Two blocks of 64 bytes remain, so the used part ends at 128 once both have moved down.
  EXPECT_EQ(g_DataCtrl.highWater, AUX_MEMORY_BASE + 128);
}

TEST_F(DataControl, ABlockRoundTripsThroughAuxiliaryMemoryAndItsMainBlockGoesOnlyWhenMoved) {
  const std::string content = Bytes(5000, 7);
  File("evd/r100s00.evd", content);
  DataRecord* r = DataCtrlOpenHostFile("evd/r100s00.evd");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->size, 5000u);
  // Queued: copied into main memory now, settled by the next update.
  EXPECT_EQ(DataCtrlCommand(r, DC_CMD_TO_MAIN, 0, 0), DC_ERR_NONE);
  EXPECT_EQ(r->state, DC_MAIN_COPIED);
  EXPECT_TRUE(DataCtrlWait(r)) << "settled in one pass";
  EXPECT_EQ(r->state, DC_MAIN);
  // Kept because the next command changes where the data are, while the block itself has to
  // outlive that command.
  uint8_t* main = r->data;
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(std::memcmp(main, content.data(), content.size()), 0);

  // Main to auxiliary: the main block stays until the transfer is done.
  EXPECT_EQ(DataCtrlCommand(r, DC_CMD_TO_AUX, 0, 0), DC_ERR_NONE);
  EXPECT_EQ(r->state, DC_TO_AUX);
  EXPECT_EQ(r->ownedBlock, main);
  // The transfer still reads from this block, so freeing it before the transfer is done would pull
  // the source away.
  EXPECT_NE(HeapRecordFind(main), MEM_HEAP_NOT_FOUND);
  ReaderTest::Frame();  // the service starts the transfer
  DataCtrlUpdate();
  EXPECT_EQ(r->state, DC_AUX);
  EXPECT_EQ(r->ownedBlock, nullptr);
  EXPECT_TRUE(AuxHolds(r->auxData, content));

  // Back to a fixed main place of the caller: too small is refused, large enough works.
  std::vector<uint8_t> place(5000, 0);
  DataCtrlSetDestination(r, place.data(), 4999);
  // The place is one byte short of 5000. The refusal leaves the data in auxiliary memory, which is
  // why the same command works with the larger place.
  EXPECT_EQ(DataCtrlCommand(r, DC_CMD_TO_MAIN, 0, 1), DC_ERR_NO_MAIN);
  DataCtrlSetDestination(r, place.data(), 5000);
  EXPECT_EQ(DataCtrlCommand(r, DC_CMD_TO_MAIN, 0, 1), DC_ERR_NONE);
  EXPECT_EQ(r->state, DC_MAIN);
  EXPECT_EQ(r->data, place.data());
  EXPECT_EQ(std::memcmp(place.data(), content.data(), content.size()), 0);
}

TEST_F(DataControl, ReleasedDataAreNotPlacedFromAClosedFile) {
  File("evd/x.evd", "abcdef");
  DataRecord* r = DataCtrlOpenHostFile("evd/x.evd");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(DataCtrlCommand(r, DC_CMD_TO_MAIN, 0, 1), DC_ERR_NONE);
  DataCtrlCommand(r, DC_CMD_RELEASE, 0, 1);
  // Release drops the data and closes the file, so neither command below has a source left to move
  // from.
  EXPECT_EQ(r->state, DC_EMPTY);
  EXPECT_EQ(r->stream, nullptr);
  EXPECT_EQ(DataCtrlCommand(r, DC_CMD_TO_MAIN, 0, 1), DC_ERR_NOTHING);
  EXPECT_EQ(DataCtrlCommand(r, DC_CMD_TO_AUX, 0, 1), DC_ERR_NOTHING);
  EXPECT_FALSE(DataCtrlWait(r));
  EXPECT_EQ(r->error, DC_ERR_NOTHING);
}

TEST_F(DataControl, MissingFilesFullPoolsAndBadPlacesAreRefused) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(DataCtrlOpenHostFile("evd/none.evd"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("none.evd"), std::string::npos);

  uint8_t bytes[16] = {};
  std::vector<DataRecord*> all;
  // Every record names the same 16 bytes, since it is the records that run out here and not
  // memory.
  for (uint32_t i = 0; i < DATA_CTRL_RECORDS; ++i) all.push_back(DataCtrlRegister(bytes, sizeof bytes));
  // Registered data already lie in main memory, so the record starts out settled.
  EXPECT_EQ(all.back()->state, DC_MAIN);
  EXPECT_EQ(DataCtrlAlloc(), nullptr);
  // An auxiliary place outside auxiliary memory.
  EXPECT_EQ(DataCtrlCommand(all[0], DC_CMD_TO_AUX, AuxMemoryEnd() - 8, 1), DC_ERR_NO_AUX);
  // The place would end 8 bytes past auxiliary memory, and the refused command leaves the record
  // as it was.
  EXPECT_EQ(all[0]->state, DC_MAIN);
  DataCtrlReleaseAll();
  EXPECT_NE(DataCtrlAlloc(), nullptr);
}

TEST_F(DataControl, AFullTransferQueueKeepsTheDataWhereTheyAre) {
  uint8_t bytes[32];
  std::memset(bytes, 9, sizeof bytes);
  std::vector<DataRecord*> records;
  // One record more than the transfer queue has slots.
  for (int i = 0; i < 17; ++i) records.push_back(DataCtrlRegister(bytes, sizeof bytes));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(DataCtrlCommand(records[i], DC_CMD_TO_AUX, 0, 0), DC_ERR_NONE) << i;
  EXPECT_EQ(DataCtrlCommand(records[16], DC_CMD_TO_AUX, 0, 0), DC_ERR_NO_SLOT);
  EXPECT_EQ(records[16]->state, DC_MAIN);
  EXPECT_EQ(records[16]->data, bytes) << "the data still name their block";
  EXPECT_EQ(records[16]->command, DC_CMD_TO_AUX) << "and the command waits for the next update";
  // Each frame starts one waiting transfer and the update settles it, which also frees a slot for
  // the seventeenth. Forty frames are ample for 17 transfers.
  for (int frame = 0; frame < 40; ++frame) {
    ReaderTest::Frame();
    DataCtrlUpdate();
  }
  // The last record arrives without a second command, because its kept command is tried again.
  for (DataRecord* r : records) EXPECT_EQ(r->state, DC_AUX);
}

TEST_F(DataControl, ResettingDropsTransfersStillWaitingInTheQueue) {
  uint8_t bytes[64];
  std::memset(bytes, 7, sizeof bytes);
  DataRecord* r = DataCtrlRegister(bytes, sizeof bytes);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(DataCtrlCommand(r, DC_CMD_TO_AUX, 0, 1), DC_ERR_NONE);
  ASSERT_EQ(r->state, DC_AUX);
  // Back to a place of the room's: queued, started by the reader's next service.
  std::vector<uint8_t> place(64, 0);
  // The last argument is the size of the place. Nothing is copied yet, as the transfer only waits
  // in the queue.
  ASSERT_EQ(DataCtrlCommand(r, DC_CMD_TO_MAIN, reinterpret_cast<uintptr_t>(place.data()), 0, 64), DC_ERR_NONE);
  ASSERT_EQ(r->state, DC_TO_MAIN);
  EXPECT_EQ(AramQueueInUse(&g_AramQueue), 1);
  DataCtrlInit();  // the room is left: its memory goes
  EXPECT_EQ(AramQueueInUse(&g_AramQueue), 0);
  // This frame would start the transfer if the reset had left it in the queue.
  ReaderTest::Frame();
  for (uint8_t v : place) ASSERT_EQ(v, 0) << "nothing written into the old room's memory";
}

TEST_F(DataControl, AHostFileIsNamedByItsFirstThirtyTwoCharacters) {
  // A missing file answers null whatever the length of its name.
  testing::internal::CaptureStderr();
  EXPECT_EQ(DataCtrlOpenHostFile(("evd/" + std::string(40, 'm') + ".evd").c_str()), nullptr);
  testing::internal::GetCapturedStderr();
  // A name of 31 characters is kept whole; one of 32 or more halts once the file is loaded.
  const std::string name31 = "evd/" + std::string(23, 'k') + ".evd";
  ASSERT_EQ(name31.size(), 31u);
  File(name31, "kept");
  DataRecord* r = DataCtrlOpenHostFile(name31.c_str());
  ASSERT_NE(r, nullptr);
  // The stored name has backslashes, and its 31 characters plus the terminator fill 32 bytes.
  EXPECT_STREQ(r->name, "evd\\kkkkkkkkkkkkkkkkkkkkkkk.evd");
  const std::string name32 = "evd/" + std::string(24, 'h') + ".evd";
  File(name32, "halts");
  // In this style the child process runs the test again from its start, so the file is there for
  // it too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The name asked for has 35 characters, but the file exists only under the first 32. Reaching
  // the halt shows that the shortened name was looked up, since a missing file would answer null.
  EXPECT_EXIT(DataCtrlOpenHostFile((name32 + "xyz").c_str()), testing::ExitedWithCode(kExitHalt), "HALT");
}

}  // namespace

}  // namespace runtime_reader_datactrl_test
