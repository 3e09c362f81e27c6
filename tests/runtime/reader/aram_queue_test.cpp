// The transfer queue over the runtime's auxiliary memory: slots, the pending order, rounding, cancels,
// and waits that end even when a completion never comes.
#include "prog/runtime/reader/aram_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace runtime_reader_aram_queue_test {

namespace {

// The longest run used from here is 96 bytes, well inside the 0x10000 bytes the fixture sets up.
constexpr AuxAddress kAux = AUX_MEMORY_BASE + 0x1000;

// The queue is a member and not the runtime's shared one, so nothing starts a transfer until a
// test steps, posts at once or resets.
class AramQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AuxMemorySetSize(0x10000);
    AramQueueClear(&q_);
  }
  // The size is shared by the whole process, so it goes back to the default for the tests that
  // follow.
  void TearDown() override { AuxMemorySetSize(AUX_MEMORY_SIZE_DEFAULT); }

  // Marks a slot as under way with no completion to come, as a transfer service that never calls back.
  AramRequest& Stuck(int slot) {
    // The slot is written directly and no transfer is started. The last field names the queue,
    // since a completion is handed only the transfer and reaches the queue through its request.
    AramRequest& r = q_.slots[slot];
    r = AramRequest{ARAM_REQUEST_USED, ARAM_TO_AUX, main_.data(), kAux, 16, nullptr, &q_};
    q_.current = &r;
    return r;
  }
  std::vector<int> PendingSlots() const {
    std::vector<int> out;
    // Following the links gives the order of service, and the distance from the first slot gives
    // the slot number.
    for (const AramRequest* r = q_.pending; r; r = r->next) out.push_back(static_cast<int>(r - q_.slots));
    return out;
  }

  AramQueue q_{};
  std::vector<uint8_t> main_ = std::vector<uint8_t>(256, 0);
};

TEST_F(AramQueueTest, PendingTransfersStartOneAFrameInOrderAndCompleteAtOnce) {
  // Each block of 32 bytes begins with its own mark, 0xA0 to 0xA2, so a transfer to the wrong
  // place shows.
  for (int i = 0; i < 3; ++i) main_[i * 32] = static_cast<uint8_t>(0xA0 + i);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(AramRequestPost(&q_, ARAM_TO_AUX, main_.data() + i * 32, kAux + i * 32, 32, 0), i);
  EXPECT_EQ(PendingSlots(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(AramRequestDone(&q_, 0), 0) << "waiting, not started";
  for (int step = 0; step < 3; ++step) {
    AramQueueStep(&q_);
    EXPECT_EQ(q_.current, nullptr) << "completed within its start";
    EXPECT_EQ(AramRequestDone(&q_, step), 1);
    EXPECT_EQ(AuxMemoryAt(kAux + step * 32, 1)[0], 0xA0 + step);
    if (step < 2) {
      EXPECT_EQ(AramRequestDone(&q_, step + 1), 0) << "one transfer a step";
    }
  }
  // Asking about a completed slot is what frees it: each was polled once in the loop, so none is
  // left in use.
  EXPECT_EQ(AramQueueInUse(&q_), 0);
}

TEST_F(AramQueueTest, AnImmediatePostMovesTheDataAndFreesItsSlotOnReturn) {
  std::memset(AuxMemoryAt(kAux, 64), 0x5C, 64);
  // The answer 0 names a slot that is free again by now. A caller may still poll it, because a
  // free slot counts as done.
  EXPECT_EQ(AramRequestPost(&q_, ARAM_TO_MAIN, main_.data(), kAux, 64, 1), 0);
  EXPECT_EQ(main_[63], 0x5C);
  EXPECT_EQ(AramQueueInUse(&q_), 0);
  EXPECT_EQ(q_.current, nullptr);
}

TEST_F(AramQueueTest, TheSeventeenthRequestIsRefusedAndChangesNothing) {
  for (int i = 0; i < 16; ++i) ASSERT_EQ(AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), kAux, 16, 0), i);
  const std::vector<int> before = PendingSlots();
  EXPECT_EQ(AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), kAux, 16, 0), -1);
  // An immediate transfer needs a slot as well, so a full queue refuses it too.
  EXPECT_EQ(AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), kAux, 16, 1), -1);
  EXPECT_EQ(PendingSlots(), before);
  EXPECT_EQ(AramQueueInUse(&q_), 16);
}

TEST_F(AramQueueTest, ARangeOutsideAuxiliaryMemoryOrNoMainBlockIsRefused) {
  // These 16 bytes would run 8 past the end. The next range ends exactly at the base, so it lies
  // wholly below it.
  EXPECT_EQ(AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), AuxMemoryEnd() - 8, 16, 0), -1);
  EXPECT_EQ(AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), AUX_MEMORY_BASE - 16, 16, 1), -1);
  EXPECT_EQ(AramRequestPost(&q_, ARAM_TO_MAIN, nullptr, kAux, 16, 1), -1);
  EXPECT_EQ(AramQueueInUse(&q_), 0);
}

TEST_F(AramQueueTest, LengthsRoundUpTo32WithoutWritingPastTheCallersBlock) {
  // All 64 source bytes are filled, so copying the rounded length instead of the 33 posted would
  // show in main_[33].
  std::memset(AuxMemoryAt(kAux, 64), 0x77, 64);
  const int slot = AramRequestPost(&q_, ARAM_TO_MAIN, main_.data(), kAux, 33, 0);
  AramQueueStep(&q_);
  EXPECT_EQ(q_.slots[slot].length, 64u);
  EXPECT_EQ(main_[32], 0x77);
  EXPECT_EQ(main_[33], 0) << "the rounding moved no byte past the 33 posted";
}

TEST_F(AramQueueTest, CancelUnlinksPendingRequestsAndAnswersFalseForOthers) {
  for (int i = 0; i < 3; ++i) AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), kAux, 16, 0);
  // Slot 0 is the head of the list and slot 2 its tail, so both ends are relinked around slot 1.
  EXPECT_TRUE(AramRequestCancel(&q_, 0));
  EXPECT_EQ(PendingSlots(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(AramRequestCancel(&q_, 2));
  EXPECT_EQ(PendingSlots(), (std::vector<int>{1}));
  EXPECT_EQ(q_.slots[0].state, ARAM_REQUEST_FREE);
  // Neither current nor pending: a free slot stays free, out-of-range indices name nothing.
  EXPECT_FALSE(AramRequestCancel(&q_, 5));
  EXPECT_EQ(q_.slots[5].state, ARAM_REQUEST_FREE);
  EXPECT_FALSE(AramRequestCancel(&q_, -1));
  EXPECT_FALSE(AramRequestCancel(&q_, 16));
  // A completed transfer nobody polled: its owner gives it up, so the slot does not stay taken.
  AramQueueStep(&q_);
  ASSERT_TRUE(q_.slots[1].state & ARAM_REQUEST_DONE);
  // False says that nothing was stopped, yet the call still frees the slot.
  EXPECT_FALSE(AramRequestCancel(&q_, 1));
  EXPECT_EQ(AramQueueInUse(&q_), 0);
}

TEST_F(AramQueueTest, DoneAnswersOneForFreeSlotsAndIndicesOutsideTheQueue) {
  EXPECT_EQ(AramRequestDone(&q_, 3), 1);
  // The answer 1 lets a caller that polls the -1 of a refused post finish instead of waiting
  // forever.
  EXPECT_EQ(AramRequestDone(&q_, -1), 1);
  EXPECT_EQ(AramRequestDone(&q_, 16), 1);
}

TEST_F(AramQueueTest, WaitsOnACompletionThatNeverComesEnd) {
  Stuck(4);
  const auto start = std::chrono::steady_clock::now();
  // Unlike a completed slot, the current transfer answers true: the cancel waits, gives up and
  // takes the slot back.
  EXPECT_TRUE(AramRequestCancel(&q_, 4));
  EXPECT_EQ(q_.current, nullptr);
  EXPECT_EQ(q_.slots[4].state, ARAM_REQUEST_FREE);
  // A reset with one stuck and two waiting.
  Stuck(0);
  AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), kAux, 16, 0);
  AramRequestPost(&q_, ARAM_TO_AUX, main_.data(), kAux, 16, 0);
  AramQueueReset(&q_);
  EXPECT_EQ(q_.current, nullptr);
  EXPECT_EQ(q_.pending, nullptr);
  EXPECT_EQ(AramQueueInUse(&q_), 0);
  // Each wait gives up after its polls; the bound only tells a wait that never ends from a loaded
  // machine's slow one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(AramQueueTest, AResetWaitsForACompletionFromAnotherThread) {
  AramRequest& r = Stuck(2);
  // The transfer carries the stuck request, so completing it by hand acts as the platform's
  // callback would.
  AramTransfer transfer{&r, ARAM_TO_AUX, 1, main_.data(), kAux, 16, AramRequestComplete, 0};
  std::thread platform([&] {
    // The delay lets the reset begin its wait before the completion arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    AramRequestComplete(&transfer);
  });
  AramQueueReset(&q_);
  // The thread uses the transfer and the slot, so it must end before either is read or goes out of
  // scope.
  platform.join();
  EXPECT_EQ(q_.current, nullptr);
  EXPECT_EQ(r.state, ARAM_REQUEST_FREE) << "freed after the completion, not marked done on a free slot";
}

}  // namespace

}  // namespace runtime_reader_aram_queue_test
