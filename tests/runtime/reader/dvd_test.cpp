/*
 * Follows read requests from submission to their single final answer. A read answers an id, a
 * frame's service hands one request to the reader task, later frames run its steps, and the poll
 * that reports the end also frees the record. Flags make a read run at once, allocate its block,
 * place data below an address or send them to auxiliary memory. Cancelling and stopping cut this
 * path short at different points. Reads of module files take another path: the poll answers a
 * record of registered routines instead of file bytes.
 */
#include "prog/runtime/reader/dvd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kbn/gca_builders.h"
#include "prog/runtime/reader/dvdreq.h"
#include "runtime/reader_fixture.h"

namespace runtime_reader_dvd_test {

namespace {

using reader_test::Asserts;
using reader_test::Bytes;
using reader_test::ReaderTest;

class Reader : public ReaderTest {};

TEST_F(Reader, AQueuedReadArrivesWholeInsideFramePassesAndReportsOnce) {
  const std::string content = Bytes(5000, 3);
  File("St1/r100.dat", content);
  // The fill beyond the 5000 bytes of the file shows a write past the end of the data.
  std::vector<uint8_t> room(8192, 0xEE);

  // The file was made as St1/r100.dat, so neither letter case nor the kind of slash matters in a
  // request.
  const int id = DvdReadName("st1\\R100.DAT", room.data(), room.size(), 0, 0, 0, 0);
  // Ids start at 1, which keeps them apart from the negative failure answers.
  ASSERT_GE(id, 1);
  EXPECT_FALSE(DvdIdle());
  // Nothing moves before the service hands the request to the reader task.
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_PENDING);
  int frames = 0;
  uint32_t mainBytes = 0;
  void* data = nullptr;
  int answer = DVD_PENDING;
  while ((answer = DvdPoll(id, &mainBytes, nullptr, &data)) == DVD_PENDING && frames < 100) {
    ReaderTest::Frame();
    ++frames;
    // Only the early frames are checked, because the task may end as soon as the request is done.
    if (frames < 3) {
      EXPECT_NE(TaskGetState(DVD_READER_LEVEL), TASK_STATE_FREE);
    }
  }
  ASSERT_EQ(answer, DVD_DONE);
  EXPECT_GT(frames, 3) << "one step per frame";
  EXPECT_EQ(mainBytes, content.size());
  EXPECT_EQ(data, room.data());
  EXPECT_EQ(std::memcmp(room.data(), content.data(), content.size()), 0);
  EXPECT_EQ(room[content.size()], 0xEE) << "nothing written past the data";
  // Reporting the result freed the record, so the same id is unknown from now on.
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID);
  EXPECT_TRUE(DvdIdle());
  // The task needs this further frame to end after the poll has already reported the request as
  // done.
  ReaderTest::Frame();
  EXPECT_EQ(TaskGetState(DVD_READER_LEVEL), TASK_STATE_FREE) << "the reader task ends with its request";
}

TEST_F(Reader, AFileMissingOnDiskIsReadFromTheArchiveOfItsFolder) {
  // The file is made under src only, so St1/r10a.dat does not exist on disk and the read has to
  // fall back on St1.dat.
  tree_.File("src/St1/r10a.dat", "room from the archive");
  kbntest::MakeArchive(tree_.Host("St1.dat"), tree_.Host("src/St1"));
  char room[64] = {};
  uint32_t bytes = 0;
  ASSERT_EQ(PollUntilDone(DvdReadName("st1/R10A.dat", room, sizeof room, 0, 0, 0, 0), &bytes), DVD_DONE);
  EXPECT_EQ(std::string(room, bytes), "room from the archive");
}

TEST_F(Reader, QueuedRequestsAreServedBySmallerPriorityThenInOrderOfSubmission) {
  struct Ask {
    const char* name;
    uint8_t priority;
  };
  // Priority 2 goes first with c and f, then 4 with a, b and e, then 9 with d. All six are
  // submitted before the first frame, so a.dat gets no head start.
  const Ask asks[] = {{"a.dat", 4}, {"b.dat", 4}, {"c.dat", 2}, {"d.dat", 9}, {"e.dat", 4}, {"f.dat", 2}};
  std::vector<std::vector<uint8_t>> buffers(6, std::vector<uint8_t>(64));
  std::vector<int> ids;
  for (int i = 0; i < 6; ++i) {
    File(asks[i].name, std::string(10, static_cast<char>('a' + i)));
    ids.push_back(DvdReadName(asks[i].name, buffers[i].data(), 64, 0, 0, 0, 0, asks[i].priority));
  }
  std::vector<std::string> order;
  for (int frame = 0; frame < 400 && order.size() < 6; ++frame) {
    // Polling between frames records the order in which requests finish. Polling only at the end
    // would give the order of the array.
    for (int i = 0; i < 6; ++i) {
      if (ids[i] < 0) continue;
      const int answer = DvdPoll(ids[i], nullptr, nullptr, nullptr);
      if (answer == DVD_PENDING) continue;
      EXPECT_EQ(answer, DVD_DONE) << asks[i].name;
      order.push_back(asks[i].name);
      // A negative value marks a request as already reported, so the scan skips it.
      ids[i] = -100;
    }
    ReaderTest::Frame();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"c.dat", "f.dat", "a.dat", "b.dat", "e.dat", "d.dat"}));
}

TEST_F(Reader, TheSeventeenthRequestFindsNoRecordAndItsAnswerPollsBack) {
  File("x.dat", "abc");
  std::vector<uint8_t> sink(16 * 32);
  for (int i = 0; i < 16; ++i) ASSERT_GE(DvdReadName("x.dat", sink.data() + 32 * i, 32, 0, 0, 0, 0), 1) << i;
  const int seventeenth = DvdReadName("x.dat", sink.data(), 32, 0, 0, 0, 0);
  // All 16 records are taken and no frame has run to finish one.
  EXPECT_EQ(seventeenth, DVD_NO_RECORD);
  // A negative answer polls back as itself, so a caller can pass it on without checking it first.
  EXPECT_EQ(DvdPoll(seventeenth, nullptr, nullptr, nullptr), DVD_NO_RECORD);
  EXPECT_EQ(DvdRequestsInUse(), 16);
}

TEST_F(Reader, AMissingFileFailsWithMinusOneAndNamesTheFile) {
  uint8_t buffer[64];
  testing::internal::CaptureStderr();
  const int id = DvdReadName("St1/r999.dat", buffer, sizeof buffer, 0, 0, 0, 0);
  const int answer = PollUntilDone(id);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, DVD_OPEN_FAILED);
  EXPECT_NE(err.find("St1\\r999.dat"), std::string::npos) << err;
  // A failure is reported once and frees the record, just as a success does.
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID);
}

TEST_F(Reader, FailuresNameTheGamePathWithBackslashesHoweverItWasAsked) {
  File("SS/cmn/big.dat", Bytes(100, 1));
  // Ten bytes cannot hold the 100 of big.dat, which makes the first name fail on size and the
  // second on opening.
  uint8_t small[10];
  const char* asked[] = {"SS/cmn/big.dat", "SS/cmn/none.dat"};  // too large; missing
  for (const char* name : asked) {
    testing::internal::CaptureStderr();
    PollUntilDone(DvdReadName(name, small, sizeof small, 0, 0, 0, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    EXPECT_NE(err.find("DVD: " + shown + ": "), std::string::npos) << err;
    // The message holds no forward slash at all, so the host's path does not appear in it.
    EXPECT_EQ(err.find('/'), std::string::npos) << err;
  }
}

TEST_F(Reader, ReadsThatDoNotFitTheFileOrTheDestinationFailWithMinusThree) {
  File("data.bin", Bytes(3000, 1));
  std::vector<uint8_t> buffer(4096, 0x55);
  struct Case {
    const char* what;
    uint8_t* destination;
    uint32_t capacity;
    uint32_t offset;
    uint32_t size;
    int expected;
  };
  // A size of 0 asks for everything from the offset on. From 2000 that is 1000 bytes, an exact fit
  // for a capacity of 1000, while 2000 + 1001 = 3001 runs one byte past the file.
  const Case cases[] = {
      {"whole file into a smaller block", buffer.data(), 2999, 0, 0, DVD_NO_MEMORY},
      {"whole file, exact fit", buffer.data(), 3000, 0, 0, DVD_DONE},
      {"a part past the end of the file", buffer.data(), 4096, 2000, 1001, DVD_NO_MEMORY},
      {"an offset past the end of the file", buffer.data(), 4096, 3001, 0, DVD_NO_MEMORY},
      {"the rest of the file from an offset", buffer.data(), 1000, 2000, 0, DVD_DONE},
      {"no destination", nullptr, 0, 0, 0, DVD_NO_MEMORY},
  };
  for (const Case& c : cases) {
    // Cases that succeed overwrite the fill, so it is renewed before each one.
    std::fill(buffer.begin(), buffer.end(), 0x55);
    testing::internal::CaptureStderr();
    const int id = DvdReadName("data.bin", c.destination, c.capacity, 0, c.offset, c.size, 0);
    EXPECT_EQ(PollUntilDone(id), c.expected) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.expected != DVD_DONE) {
      EXPECT_NE(err.find("data.bin"), std::string::npos) << c.what << ": " << err;
      // The first byte beyond the capacity must keep its fill. With a capacity of 4096 that byte
      // is outside the buffer, so the last one is checked.
      EXPECT_EQ(buffer[c.capacity < 4096 ? c.capacity : 4095], 0x55) << c.what;
    }
  }
}

TEST_F(Reader, EndPlacementPutsTheDataJustBelowTheGivenAddress) {
  const std::string content = Bytes(40, 9);
  File("tail.dat", content);
  std::vector<uint8_t> block(256, 0);
  uint8_t* end = block.data() + 256;
  void* data = nullptr;
  // The destination is the end of the block, and the capacity counts the bytes available below it.
  const int id = DvdReadName("tail.dat", end, 256, 0, 0, 0, DVD_READ_END_PLACE);
  ASSERT_EQ(PollUntilDone(id, nullptr, &data), DVD_DONE);
  // The data begin at offset 256 - 64 = 192, which leaves 24 bytes between their end and the given
  // address.
  EXPECT_EQ(data, end - 64);  // 40 rounded up to 32
  EXPECT_EQ(std::memcmp(end - 64, content.data(), 40), 0);
  // Below a block too small for it: refused.
  const int refused = DvdReadName("tail.dat", end, 32, 0, 0, 0, DVD_READ_END_PLACE);
  // The rounded length of 64 does not fit into the 32 bytes allowed.
  EXPECT_EQ(PollUntilDone(refused), DVD_NO_MEMORY);
}

TEST_F(Reader, AllocatingRequestsHandTheBlockOverAndRunAtOnceWhenAsked) {
  const std::string content = Bytes(3000, 5);
  File("SS/eng/title.dat", content);
  // Flags 5: at once, allocated in the current area; the first poll answers.
  const int now = DvdReadName("SS/eng/title.dat", nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
  ASSERT_GE(now, 1);
  void* data = nullptr;
  uint32_t bytes = 0;
  // No frame has run since the request, so the whole read took place inside DvdReadName.
  ASSERT_EQ(DvdPoll(now, &bytes, nullptr, &data), DVD_DONE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(bytes, 3000u);
  EXPECT_EQ(std::memcmp(data, content.data(), content.size()), 0);
  EXPECT_NE(HeapRecordFind(data), MEM_HEAP_NOT_FOUND) << "a work-memory block the caller now owns";
  // The poll handed the block over, so freeing it is now up to the caller.
  MemFree(data);

  // Flags 4 queued; the temporary allocator with 0x10.
  for (uint32_t flags : {uint32_t{DVD_READ_ALLOC}, uint32_t{DVD_READ_ALLOC | DVD_READ_TEMP}}) {
    const int id = DvdReadName("SS/eng/title.dat", nullptr, 0, 0, 0, 0, flags);
    data = nullptr;
    ASSERT_EQ(PollUntilDone(id, &bytes, &data), DVD_DONE) << flags;
    EXPECT_EQ(std::memcmp(data, content.data(), content.size()), 0) << flags;
    if (flags & DVD_READ_TEMP) {
      // The temporary allocator counts its own blocks, and each has to go back through MemTempFree
      // and not MemFree.
      EXPECT_EQ(MemTempInUse(), 1);
      MemTempFree(data);
    } else {
      MemFree(data);
    }
  }
  // A failed allocating read gives its block back.
  const int missing = DvdReadName("SS/eng/none.dat", nullptr, 0, 0, 0, 0, DVD_READ_ALLOC | DVD_READ_TEMP);
  testing::internal::CaptureStderr();
  EXPECT_EQ(PollUntilDone(missing), DVD_OPEN_FAILED);
  testing::internal::GetCapturedStderr();
  // The failed poll gives the caller no address, so the request itself has to return anything it
  // allocated.
  EXPECT_EQ(MemTempInUse(), 0);
}

TEST_F(Reader, CancelledRequestsReportMinusFourOnceOrFreeThemselves) {
  File("big.dat", Bytes(600000, 2));  // five bounce chunks
  // The extra byte in a leaves room for the full 600000 bytes from offset 1.
  std::vector<uint8_t> a(600001), b(600000), c(600000);
  const int reading = DvdReadName("big.dat", a.data() + 1, 600000, 0, 0, 0, 0);  // unaligned: chunked
  const int queued = DvdReadName("big.dat", b.data(), b.size(), 0, 0, 0, 0);
  const int dropped = DvdReadName("big.dat", c.data(), c.size(), 0, 0, 0, 0);
  // Five frames bring the first read under way without finishing it, while the other two still
  // wait in the queue.
  for (int frame = 0; frame < 5; ++frame) ReaderTest::Frame();
  ASSERT_EQ(DvdPoll(reading, nullptr, nullptr, nullptr), DVD_PENDING);
  // The request being read is only marked here. Its task has to see the mark first, which is why
  // its answer needs frames, while the queued one answers at the next poll.
  EXPECT_EQ(DvdCancel(reading, 0), 0);
  EXPECT_EQ(DvdCancel(queued, 0), 0);
  EXPECT_EQ(DvdCancel(dropped, DVD_CANCEL_AUTO_FREE), 0);
  EXPECT_EQ(DvdPoll(dropped, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID) << "freed at once";
  EXPECT_EQ(DvdPoll(queued, nullptr, nullptr, nullptr), DVD_CANCELLED);
  EXPECT_EQ(PollUntilDone(reading), DVD_CANCELLED);
  EXPECT_EQ(DvdPoll(reading, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID);
  // The id was given up by the poll that reported the cancel, so there is nothing left to cancel.
  EXPECT_EQ(DvdCancel(reading, 0), DVD_NO_RECORD);
  EXPECT_TRUE(DvdIdle());
}

TEST_F(Reader, ARequestPickedButNotYetOpenedIsCancelledAtItsFirstStep) {
  File("x.dat", "abc");
  uint8_t sink[8] = {};
  const int id = DvdReadName("x.dat", sink, sizeof sink, 0, 0, 0, 0);
  ReaderTest::Frame();  // the service makes it current; no step has run
  ASSERT_TRUE(DvdHasCurrent());
  // The mark is set before the file is opened, so the first step ends the request and the
  // destination stays untouched.
  EXPECT_EQ(DvdCancel(id, 0), 0);
  EXPECT_EQ(PollUntilDone(id), DVD_CANCELLED);
  EXPECT_EQ(sink[0], 0) << "nothing was read";
  EXPECT_FALSE(DvdHasCurrent());
}

TEST_F(Reader, AQueuedRequestWithoutYieldingRunsToItsEndInOneTurn) {
  File("x.dat", Bytes(3000, 1));
  std::vector<uint8_t> sink(3001);
  // Without yielding, the task goes through all its steps in one turn, even for an unaligned
  // destination.
  const int id = DvdReadName("x.dat", sink.data() + 1, 3000, 0, 0, 0, DVD_READ_NO_YIELD);
  ReaderTest::Frame();  // picked
  // The frame before this only made the request current, so the read itself has not begun.
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_PENDING);
  ReaderTest::Frame();  // one turn of the reader task
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_DONE);
}

TEST_F(Reader, StopEndsTheReaderTaskAndForgetsEveryId) {
  File("big.dat", Bytes(600000, 2));
  std::vector<uint8_t> a(600000);
  const int id = DvdReadName("big.dat", a.data(), a.size(), 0, 0, 0, 0);
  // This one waits behind the first read, so the stop has to clear a queued request as well as the
  // current one.
  const int temp = DvdReadName("big.dat", nullptr, 0, 0, 0, 0, DVD_READ_ALLOC | DVD_READ_TEMP);
  for (int frame = 0; frame < 6; ++frame) ReaderTest::Frame();
  ASSERT_NE(TaskGetState(DVD_READER_LEVEL), TASK_STATE_FREE);
  DvdStop();
  EXPECT_EQ(TaskGetState(DVD_READER_LEVEL), TASK_STATE_FREE);
  // Stopped requests are forgotten and not cancelled: the poll answers an unknown id and not
  // DVD_CANCELLED.
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID);
  EXPECT_EQ(DvdPoll(temp, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID);
  EXPECT_TRUE(DvdIdle());
  // These frames would bring the task or a request back if the stop had left anything behind.
  for (int frame = 0; frame < 3; ++frame) ReaderTest::Frame();
  // The reader works again afterwards.
  File("small.dat", "xyz");
  uint8_t small[8] = {};
  EXPECT_EQ(PollUntilDone(DvdReadName("small.dat", small, sizeof small, 0, 0, 0, 0)), DVD_DONE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 3), "xyz");
}

// A task that stops the reader, and how far it got.
bool g_stopReturned = false;
// Called from inside a task, DvdStop can sleep across frames. The flag is set only after it
// returns, so a test can see whether it is still waiting.
void StopTask(uint32_t) {
  DvdStop();
  g_stopReturned = true;
  TaskExit();
}

TEST_F(Reader, StopFromATaskWaitsUntilTheReaderHasSeenTheMark) {
  File("big.dat", Bytes(600000, 3));
  std::vector<uint8_t> a(600001, 0);
  const int id = DvdReadName("big.dat", a.data() + 1, 600000, 0, 0, 0, 0);  // unaligned: bounced in chunks
  for (int frame = 0; frame < 6; ++frame) ReaderTest::Frame();
  ASSERT_NE(TaskGetState(DVD_READER_LEVEL), TASK_STATE_FREE);
  // The flag outlives a single test, so it is cleared before the task is created.
  g_stopReturned = false;
  TaskCreate(0, StopTask, 0);
  ReaderTest::Frame();
  EXPECT_FALSE(g_stopReturned) << "the stop sleeps while the reader takes its next step";
  // The stop gets at most eight more frames, so one that never returns fails the test instead of
  // hanging it.
  for (int frame = 0; frame < 8 && !g_stopReturned; ++frame) ReaderTest::Frame();
  ASSERT_TRUE(g_stopReturned);
  EXPECT_EQ(TaskGetState(DVD_READER_LEVEL), TASK_STATE_FREE);
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID);
  EXPECT_TRUE(DvdIdle());
  EXPECT_FALSE(DvdHasCurrent());
  // Once the mark was seen no further chunk was placed.
  const std::vector<uint8_t> before = a;
  // A chunk still on its way would be written during these frames and change the copy taken just
  // before.
  for (int frame = 0; frame < 4; ++frame) ReaderTest::Frame();
  EXPECT_EQ(a, before);
}

TEST_F(Reader, FlagEightSendsTheDataToTheSecondDestinationWhateverElseIsGiven) {
  File("aux.dat", Bytes(3000, 4));
  const AuxAddress second = AUX_MEMORY_BASE + 0x800;
  // The allocating flags combined with flag 8 would otherwise ask for a main block. The null
  // destination with no capacity shows that none is needed.
  for (const uint32_t flags : {uint32_t{DVD_READ_ALLOC_HEAP}, uint32_t{DVD_READ_ALLOC_HEAP | DVD_READ_ALLOC},
                               uint32_t{DVD_READ_ALLOC_HEAP | DVD_READ_ALLOC_SECONDARY}}) {
    SCOPED_TRACE(flags);
    // Cleared in each round, so bytes left by the round before cannot pass for a new read.
    std::memset(AuxMemoryAt(second, 3000), 0, 3000);
    DvdResult result{};
    const int id = DvdReadName("aux.dat", nullptr, 0, second, 0, 0, flags | DVD_READ_NOW);
    // This poll fills a whole result, which shows the place of each entry as well as the byte
    // counts.
    ASSERT_EQ(DvdRequestPoll(id, &result), DVD_DONE);
    EXPECT_EQ(std::memcmp(AuxMemoryAt(second, 3000), Bytes(3000, 4).data(), 3000), 0);
    EXPECT_EQ(result.auxBytes, 3000u);
    EXPECT_EQ(result.mainBytes, 0u);
    EXPECT_EQ(result.entryAuxAddresses[0][0], second);
    EXPECT_EQ(result.entryDestinations[0][0], nullptr);
  }
  // Without a second destination there is nowhere to put the data.
  EXPECT_EQ(PollUntilDone(DvdReadName("aux.dat", nullptr, 0, 0, 0, 0, DVD_READ_ALLOC_HEAP)), DVD_NO_MEMORY);
}

TEST_F(Reader, IdsRunFromOneToTwoHundredFiftyFiveAndWrapPastZero) {
  File("x.dat", "1");
  uint8_t sink[32];
  std::vector<int> ids;
  // 300 requests pass the highest id. The 255th gets 255 and the next gets 1, because 0 is
  // skipped. Each one is polled at once, so its id is free again when the count comes round.
  for (int i = 0; i < 300; ++i) {
    const int id = DvdReadName("x.dat", sink, sizeof sink, 0, 0, 0, DVD_READ_NOW);
    ids.push_back(id);
    ASSERT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_DONE) << i;
  }
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[254], 255);
  EXPECT_EQ(ids[255], 1);
  for (int id : ids) EXPECT_NE(id, 0);
}

TEST_F(Reader, TheDebugLineAppearsOnlyWithTheSwitchSet) {
  File("etc/core.das", "12345");
  uint8_t sink[8];
  testing::internal::CaptureStderr();
  ASSERT_EQ(DvdPoll(DvdReadName("etc/core.das", sink, 8, 0, 0, 0, DVD_READ_NOW), nullptr, nullptr, nullptr), DVD_DONE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The switch is looked at anew for each read, since the same process printed nothing a moment
  // ago.
  setenv("GAME_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  ASSERT_EQ(DvdPoll(DvdReadName("etc/core.das", sink, 8, 0, 0, 0, DVD_READ_NOW), nullptr, nullptr, nullptr), DVD_DONE);
  unsetenv("GAME_DEBUG_OUTPUT");
  // The line shows the path with backslashes and the size in bytes.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "PC Read:etc\\core.das (5)\n");
}

TEST_F(Reader, ANameOfThirtyOneCharactersIsReadAndOneOfThirtyTwoHalts) {
  const std::string name = "St1/" + std::string(23, 'n') + ".dat";  // 31 characters
  ASSERT_EQ(name.size(), 31u);
  File(name, "thirty-one");
  uint8_t sink[32] = {};
  uint32_t bytes = 0;
  // With its terminator the name takes exactly 32 bytes, the longest that is accepted.
  EXPECT_EQ(PollUntilDone(DvdReadName(name.c_str(), sink, sizeof sink, 0, 0, 0, 0), &bytes), DVD_DONE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sink), bytes), "thirty-one");
  // No name at all: the open fails.
  testing::internal::CaptureStderr();
  EXPECT_EQ(PollUntilDone(DvdReadName(nullptr, sink, sizeof sink, 0, 0, 0, 0)), DVD_OPEN_FAILED);
  testing::internal::GetCapturedStderr();

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string longName(32, 'a');
  // No file of this name was made, so the length alone halts, already in the request and before
  // any open.
  EXPECT_EXIT(DvdReadName(longName.c_str(), sink, 8, 0, 0, 0, 0), testing::ExitedWithCode(kExitHalt), "HALT");
}

TEST_F(Reader, ADoneRequestCancelledToFreeItselfGivesItsAllocatedBlockBack) {
  File("SS/eng/title.dat", Bytes(3000, 5));
  const int id = DvdReadName("SS/eng/title.dat", nullptr, 0, 0, 0, 0, DVD_READ_ALLOC | DVD_READ_TEMP);
  ReaderTest::Frame();  // the service hands it to the reader task
  ASSERT_TRUE(DvdHasCurrent());
  // The frames run without a poll, because a poll would hand the block to the test. The request is
  // over once nothing is current.
  for (int frame = 0; frame < 50 && DvdHasCurrent(); ++frame) ReaderTest::Frame();
  ASSERT_EQ(MemTempInUse(), 1) << "done, not yet polled: the block is the request's";
  // The read is already complete, yet the cancel still answers 0 and frees the record together
  // with its block.
  EXPECT_EQ(DvdCancel(id, DVD_CANCEL_AUTO_FREE), 0);
  EXPECT_EQ(DvdPoll(id, nullptr, nullptr, nullptr), DVD_UNKNOWN_ID);
  EXPECT_EQ(MemTempInUse(), 0) << "nobody can reach the block any more";
  EXPECT_TRUE(DvdIdle());
}

TEST_F(Reader, RunAtOnceReadsNeverDisturbAChunkWaitingInTheBounceBuffer) {
  // A queued read of five bounce chunks to an unaligned place: between its read and place steps the
  // chunk waits in the bounce buffer, which every run-at-once read below uses too.
  const std::string big = Bytes(600000, 2), small = Bytes(3000, 9);
  File("big.dat", big);
  File("small.dat", small);
  std::vector<uint8_t> a(600001, 0);
  const int queued = DvdReadName("big.dat", a.data() + 1, 600000, 0, 0, 0, 0);
  int answer = DVD_PENDING;
  for (int frame = 0; frame < 100 && answer == DVD_PENDING; ++frame) {
    // Offset 1 makes this destination unaligned as well, so the small read also has to go through
    // the bounce buffer.
    std::vector<uint8_t> sink(3001, 0);
    // Running before every frame, this read falls between each two steps of the queued one,
    // including the gap between reading a chunk and placing it. If it overwrote the waiting chunk,
    // up to 3000 bytes of small.dat would turn up in the big block.
    const int now = DvdReadName("small.dat", sink.data() + 1, 3000, 0, 0, 0, DVD_READ_NOW);
    ASSERT_EQ(DvdPoll(now, nullptr, nullptr, nullptr), DVD_DONE) << frame;
    ASSERT_EQ(std::memcmp(sink.data() + 1, small.data(), small.size()), 0) << frame;
    ReaderTest::Frame();
    answer = DvdPoll(queued, nullptr, nullptr, nullptr);
  }
  ASSERT_EQ(answer, DVD_DONE);
  EXPECT_EQ(std::memcmp(a.data() + 1, big.data(), big.size()), 0);
}

TEST_F(Reader, SwapBlocksExchangesExactlyTheGivenBytes) {
  std::vector<uint8_t> a(40, 1), b(40, 2);
  // The odd length of 33 makes the last byte a remainder of its own, and the 7 bytes behind it
  // show whether the swap stops there.
  DvdSwapBlocks(a.data(), b.data(), 33);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(a[i], i < 33 ? 2 : 1) << i;
    EXPECT_EQ(b[i], i < 33 ? 1 : 2) << i;
  }
}

// --- File numbers and modules -------------------------------------------------------------------------

int g_prologCalls = 0;
ModuleRecord* g_prologRecord = nullptr;
// Counts its calls and keeps the record it was given, so a test can tell that it ran once and for
// which record.
int EnemyProlog(int argument, ModuleRecord* record) {
  EXPECT_EQ(argument, 0);
  ++g_prologCalls;
  g_prologRecord = record;
  return 7;
}
// Each routine returns a different number, so the result tells which one was called.
int EnemyEpilog(int, ModuleRecord*) { return 8; }
int StageProlog(int, ModuleRecord*) { return 11; }

// The registry is shared by the whole process, so it is cleared on both sides of each test. The
// counters of EnemyProlog are reset for the same reason.
class Modules : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    ModuleRegistryClear();
    g_prologCalls = 0;
    g_prologRecord = nullptr;
  }
  void TearDown() override {
    ModuleRegistryClear();
    ReaderTest::TearDown();
  }
};

TEST_F(Modules, AReadOfAModuleNumberAnswersItsRecordAtTheFirstPollAndThePrologRuns) {
  ASSERT_TRUE(ModuleRegister("rel/EM1F.rel", {EnemyProlog, EnemyEpilog, nullptr}));
  // Makes sure that file number 5 is the module registered above. The different case of the two
  // names does not matter.
  ASSERT_STREQ(FileNumberName(5), "rel/em1f.rel");
  // No file is made for this read, as the module's routines come from the registry. 0x108 includes
  // bit 3, the one a module request by name insists on.
  const int number = DvdReadNumber(5, nullptr, 0, 0, 0, 0, 0x108, __FILE__, __LINE__);
  // Module numbers lie above 255, the highest request id, so a single poll function can serve
  // both.
  EXPECT_EQ(number, 10514);
  EXPECT_STREQ(ModuleNumberName(number), "rel\\em1f.rel");
  void* out = nullptr;
  // Starting at 99 shows that the poll really writes the zeros.
  uint32_t mainBytes = 99, auxBytes = 99;
  ASSERT_EQ(DvdPoll(number, &mainBytes, &auxBytes, &out), DVD_DONE);
  EXPECT_EQ(mainBytes, 0u);
  EXPECT_EQ(auxBytes, 0u);
  auto* record = static_cast<ModuleRecord*>(out);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ModuleProlog(record), 7);
  EXPECT_EQ(g_prologCalls, 1);
  EXPECT_EQ(g_prologRecord, record);
  EXPECT_EQ(ModuleEpilog(record), 8);
  // The third routine was registered as null, and the record keeps it that way.
  EXPECT_EQ(ModuleRecordEntry(record, MODULE_WORD_UNRESOLVED), nullptr);
  // Only the words from the prolog to the unresolved entry are filled in, and the rest of the
  // record stays zero.
  for (uint32_t w = 0; w < MODULE_RECORD_WORDS; ++w)
    if (w < MODULE_WORD_PROLOG || w > MODULE_WORD_UNRESOLVED) {
      EXPECT_EQ(record->words[w], 0u) << w;
    }

  // A second request gives a record of its own.
  void* second = nullptr;
  ASSERT_EQ(DvdPoll(DvdReadNumber(5, nullptr, 0, 0, 0, 0, 0x108, __FILE__, __LINE__), nullptr, nullptr, &second),
            DVD_DONE);
  // The first record is still held, so an equal address would mean that both requests share one.
  EXPECT_NE(second, out);
  MemFree(second);
  MemFree(out);
  EXPECT_TRUE(Asserts().empty());
}

TEST_F(Modules, WithoutAnOutRecordTheRecordGoesToTheRequestsDestination) {
  // Registered under st1_0 only, while the request below names st1_2.
  ASSERT_TRUE(ModuleRegister("rel\\st1_0.rel", {StageProlog, nullptr, nullptr}));
  ModuleRecord kept{};
  // "rel/st1_2.rel" (file number 152) shares the stage's routines.
  const int number = DvdReadNumber(152, &kept, sizeof kept, 0, 0, 0, 0x108, __FILE__, __LINE__);
  EXPECT_EQ(number, 10387);
  // With no place to receive a record address, the poll writes the record into the destination
  // given at the request.
  ASSERT_EQ(DvdPoll(number, nullptr, nullptr, nullptr), DVD_DONE);
  EXPECT_EQ(ModuleProlog(&kept), 11);
  // Too small a destination is refused.
  uint8_t small[8] = {};
  const int refused = DvdModuleRequestByName("rel/st1_3.rel", small, sizeof small, 8);
  testing::internal::CaptureStderr();
  // The size is checked at the poll and not at the request, so the message has to be caught here.
  EXPECT_EQ(DvdPoll(refused, nullptr, nullptr, nullptr), DVD_NO_MEMORY);
  testing::internal::GetCapturedStderr();
  for (uint8_t b : small) EXPECT_EQ(b, 0);
}

// A clear forgets what was registered since start-up, a stand-in over a start-up module among it, and
// gives the modules that registered themselves at start-up their routines back: a later room entry
// still finds the sub-screen module's.
TEST_F(Modules, AClearKeepsTheModulesThatRegisteredAtStartUp) {
  // Asks for a module's record by name and answers only its prolog. The entry is read out before
  // the record is freed, so no caller has to release anything.
  auto prologOf = [](const char* name) {
    void* out = nullptr;
    EXPECT_EQ(DvdPoll(DvdModuleRequestByName(name, nullptr, 0, 8), nullptr, nullptr, &out), DVD_DONE);
    const ModuleEntry prolog = ModuleRecordEntry(static_cast<ModuleRecord*>(out), MODULE_WORD_PROLOG);
    MemFree(out);
    return prolog;
  };
  const ModuleEntry own = prologOf("rel\\sscrn.rel");
  ASSERT_NE(own, nullptr) << "registered at start-up";
  ASSERT_TRUE(ModuleRegister("rel\\sscrn.rel", {StageProlog, nullptr, nullptr}));
  ASSERT_TRUE(ModuleRegister("rel\\em21.rel", {StageProlog, nullptr, nullptr}));
  // The later registration wins for as long as the registry is not cleared.
  EXPECT_EQ(prologOf("rel\\sscrn.rel"), StageProlog);
  ModuleRegistryClear();
  EXPECT_EQ(prologOf("rel\\sscrn.rel"), own);
  // Checked before the next lookup, because asking for a module without routines raises an
  // assertion of its own.
  EXPECT_TRUE(Asserts().empty());
  EXPECT_EQ(prologOf("rel\\em21.rel"), nullptr) << "registered later: forgotten";
  EXPECT_EQ(Asserts().size(), 1u);
}

TEST_F(Modules, ModulesWithoutCodeAndBadNumbersAreRefused) {
  // A tool module has no code; an unregistered one neither: assertion "0", null entries.
  EXPECT_FALSE(ModuleRegister("rel\\t_sce.rel", {StageProlog, nullptr, nullptr}));
  EXPECT_FALSE(ModuleRegister("rel\\nothing.rel", {StageProlog, nullptr, nullptr}));
  void* out = nullptr;
  // The poll still succeeds and gives a record. It is the null entry in it that makes ModuleProlog
  // answer -1 below.
  ASSERT_EQ(DvdPoll(DvdModuleRequestByName("rel\\t_sce.rel", nullptr, 0, 8), nullptr, nullptr, &out), DVD_DONE);
  EXPECT_EQ(ModuleProlog(static_cast<ModuleRecord*>(out)), -1);
  MemFree(out);
  ASSERT_EQ(Asserts().size(), 1u);
  EXPECT_NE(Asserts()[0].find("Cond : 0"), std::string::npos) << Asserts()[0];

  // By name without flag 8.
  Asserts().clear();
  // The missing flag raises an assertion but does not refuse the request, which still answers its
  // number.
  EXPECT_EQ(DvdModuleRequestByName("rel\\em20.rel", nullptr, 0, 0), 10518);
  ASSERT_EQ(Asserts().size(), 1u);
  EXPECT_NE(Asserts()[0].find("mode&(1 << 3)"), std::string::npos);

  // File numbers outside the table, names too long for the copy.
  Asserts().clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(DvdReadNumber(341, nullptr, 0, 0, 0, 0, 0, __FILE__, __LINE__), DVD_OPEN_FAILED);
  EXPECT_TRUE(Asserts().empty());
  // The highest number allowed is 2627, so this is the first one outside the range and raises an
  // assertion. 1000 is within the range and fails without one.
  EXPECT_EQ(DvdModuleRequest(2628, nullptr, 0, 0, 0, 0, 0, __FILE__, __LINE__), DVD_OPEN_FAILED);
  EXPECT_EQ(DvdModuleRequest(1000, nullptr, 0, 0, 0, 0, 0, __FILE__, __LINE__), DVD_OPEN_FAILED);
  EXPECT_EQ(DvdModuleRequestByName(std::string(40, 'r').c_str(), nullptr, 0, 8), DVD_OPEN_FAILED);
  testing::internal::GetCapturedStderr();
  // Of the four refused requests only 2628 leaves an assertion. The others answer the failure
  // alone.
  ASSERT_EQ(Asserts().size(), 1u);
  EXPECT_NE(Asserts()[0].find("(0<=fno) && (fno<=2627)"), std::string::npos);
  // The failure can be polled like a number and comes back unchanged.
  EXPECT_EQ(DvdPoll(DVD_OPEN_FAILED, nullptr, nullptr, nullptr), DVD_OPEN_FAILED);
}

TEST_F(Modules, AReadByNumberOfADataFileIsAReadByName) {
  File("em/wep01.das", "weapon");
  uint8_t sink[16] = {};
  // File number 7 stands for em/wep01.das, which is no module, so the answer is an ordinary
  // request id below 256 and the data arrive over several frames.
  const int id = DvdReadNumber(7, sink, sizeof sink, 0, 0, 0, 0, __FILE__, __LINE__);
  ASSERT_GE(id, 1);
  ASSERT_LT(id, 256);
  EXPECT_EQ(PollUntilDone(id), DVD_DONE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sink), 6), "weapon");
}

}  // namespace

}  // namespace runtime_reader_dvd_test
