/*
 * Runs copies between main and auxiliary memory through a fixed set of request slots. A posted
 * request either goes at once or joins the pending list, whose head AramQueueStep starts when
 * nothing is current. AramRequestComplete then marks it done and clears the current pointer, but
 * the slot stays taken until AramRequestDone, a cancel or a reset frees it. The completion may run
 * on another thread, so it touches the state word and the current pointer atomically; the pending
 * list has no such protection and belongs to the thread that posts and steps.
 */
#include "prog/runtime/reader/aram_queue.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "console/sys_assert.h"

AramQueue g_AramQueue;

namespace {

// A wait polls the state word this many times, a millisecond apart after the first pass: the
// completion may come from another thread, but one that never comes ends the wait.
constexpr int kWaitPasses = 200;

uint32_t StateNow(AramRequest& request) {
  return std::atomic_ref<uint32_t>(request.state).load(std::memory_order_acquire);
}

// The current transfer is cleared by the completion, which may run on another thread.
std::atomic_ref<AramRequest*> Current(AramQueue* queue) { return std::atomic_ref<AramRequest*>(queue->current); }

// The compare-exchange clears the pointer only while it still names this request; another transfer
// that has become current is left alone.
void CurrentClearIf(AramQueue* queue, AramRequest* request) {
  AramRequest* expected = request;
  Current(queue).compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

// Waits until the request is free or completed; false when the wait gave up.
bool WaitSettled(AramRequest& request) {
  for (int pass = 0; pass < kWaitPasses; ++pass) {
    const uint32_t state = StateNow(request);
    if (state == ARAM_REQUEST_FREE || (state & ARAM_REQUEST_DONE)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SysLogPrint("ARAM: transfer did not complete\n");
  return false;
}

void Free(AramQueue* queue, AramRequest& request) {
  // The current pointer is let go before the slot is wiped, or it would name a free slot and keep
  // AramQueueStep from starting anything.
  CurrentClearIf(queue, &request);
  request = AramRequest{ARAM_REQUEST_FREE, 0, nullptr, 0, 0, nullptr, queue};
}

bool Unlink(AramQueue* queue, AramRequest* request) {
  // `link` points at the pointer that leads to each request, so taking out the head needs no case
  // of its own.
  for (AramRequest** link = &queue->pending; *link; link = &(*link)->next) {
    if (*link != request) continue;
    *link = request->next;
    request->next = nullptr;
    return true;
  }
  return false;
}

bool RangeInside(AuxAddress aux, uint32_t length) { return length == 0 || AuxMemoryAt(aux, length) != nullptr; }

}  // namespace

void AramQueueClear(AramQueue* queue) {
  Current(queue).store(nullptr);
  queue->pending = nullptr;
  queue->descriptor = AramTransfer{};
  for (AramRequest& request : queue->slots) Free(queue, request);
}

int AramRequestPost(AramQueue* queue, int32_t direction, uint8_t* main, AuxAddress aux, uint32_t length,
                    uint8_t immediate) {
  if (!main || !RangeInside(aux, length)) {
    SysLogPrint("ARAM: transfer outside auxiliary memory\n");
    return -1;
  }
  int slot = 0;
  while (slot < int{ARAM_QUEUE_SLOTS} && queue->slots[slot].state != ARAM_REQUEST_FREE) ++slot;
  if (slot == int{ARAM_QUEUE_SLOTS}) {
    SysLogPrint("No ARAM Queue\n");
    return -1;
  }
  AramRequest& request = queue->slots[slot];
  request = AramRequest{ARAM_REQUEST_USED, direction, main, aux, length, nullptr, queue};
  if (immediate) {
    // The immediate request stands in as the current one while it runs. A transfer that was
    // already under way is put back afterwards, but only if it has not completed meanwhile and
    // nothing else has become current.
    AramRequest* const underway = Current(queue).exchange(&request);
    AramRequestStart(queue, &request, true);
    if (underway && !(StateNow(*underway) & ARAM_REQUEST_DONE)) {
      AramRequest* expected = nullptr;
      Current(queue).compare_exchange_strong(expected, underway);
    }
    return slot;
  }
  AramRequest** tail = &queue->pending;
  while (*tail) tail = &(*tail)->next;
  *tail = &request;
  return slot;
}

void AramRequestStart(AramQueue* queue, AramRequest* request, bool wait) {
  const uint32_t posted = request->length;
  // A length of 33 is recorded as 64, while 32 stays 32.
  request->length = static_cast<uint32_t>((uint64_t{posted} + ARAM_LENGTH_ALIGN - 1) & ~uint64_t{ARAM_LENGTH_ALIGN - 1});
  // The data cache needs no write-back here.
  AramPost(&queue->descriptor, request, static_cast<uint32_t>(request->direction), 1, request->main, request->aux,
           posted, AramRequestComplete);
  if (!wait) return;
  WaitSettled(*request);
  Free(queue, *request);
}

void AramQueueStep(AramQueue* queue) {
  if (Current(queue).load() || !queue->pending) return;
  AramRequest* head = queue->pending;
  queue->pending = head->next;
  head->next = nullptr;
  // Set before the start, because the completion can run inside AramRequestStart; set afterwards,
  // the pointer would never be cleared and the queue would stop.
  Current(queue).store(head);
  AramRequestStart(queue, head, false);
}

int AramRequestDone(AramQueue* queue, int slot) {
  if (slot < 0 || slot >= int{ARAM_QUEUE_SLOTS}) return 1;
  AramRequest& request = queue->slots[slot];
  const uint32_t state = StateNow(request);
  if (state == ARAM_REQUEST_FREE) return 1;
  if (!(state & ARAM_REQUEST_DONE)) return 0;
  // The answer 1 gives the slot back, so the caller must drop the index: the next post may hand it
  // to another request.
  Free(queue, request);
  return 1;
}

bool AramRequestCancel(AramQueue* queue, int slot) {
  if (slot < 0 || slot >= int{ARAM_QUEUE_SLOTS}) return false;
  AramRequest& request = queue->slots[slot];
  if (Current(queue).load() == &request) {
    WaitSettled(request);
    Free(queue, request);
    return true;
  }
  if (Unlink(queue, &request)) {
    Free(queue, request);
    return true;
  }
  if (StateNow(request) & ARAM_REQUEST_DONE) Free(queue, request);
  return false;
}

void AramQueueReset(AramQueue* queue) {
  if (AramRequest* current = Current(queue).load()) {
    WaitSettled(*current);
    Free(queue, *current);
  }
  while (AramRequest* head = queue->pending) {
    // The link is read before Free wipes it.
    queue->pending = head->next;
    Free(queue, *head);
  }
}

void AramRequestComplete(AramTransfer* transfer) {
  auto* request = static_cast<AramRequest*>(transfer->owner);
  AramQueue* const queue = request->queue;  // read first: a waiter may free the slot once it is done
  // The release order pairs with the acquire load in StateNow: a waiter that sees the done bit
  // also sees the bytes copied before it.
  std::atomic_ref<uint32_t>(request->state).fetch_or(ARAM_REQUEST_DONE, std::memory_order_release);
  if (queue) CurrentClearIf(queue, request);
}

int AramQueueInUse(const AramQueue* queue) {
  int used = 0;
  for (const AramRequest& request : queue->slots) used += request.state != ARAM_REQUEST_FREE;
  return used;
}

// The room exit and the soft-reset shutdown.
void WorldTransferQueueStop() { AramQueueReset(&g_AramQueue); }
void WorldDmaQueueDrain() { AramQueueReset(&g_AramQueue); }
