// The auxiliary-memory transfer queue: 16 request slots, one transfer under way and a first-in,
// first-out list of waiting ones that the reader's per-frame service starts one at a time. Each
// transfer goes to the runtime's transfer service (AramPost), which copies the bytes and calls the
// completion routine before it returns; waits read the state word anew on every pass and give up
// after a bounded time, so a transfer that never completes cannot hang its caller.
#pragma once

#include <cstdint>

#include "prog/runtime/reader/aram.h"

enum : uint32_t {
  ARAM_REQUEST_FREE = 0,
  ARAM_REQUEST_USED = 1,
  ARAM_REQUEST_DONE = 0x4000000u,  // set by the completion routine
  ARAM_LENGTH_ALIGN = 32,
};

struct AramQueue;

struct AramRequest {
  uint32_t state;      // ARAM_REQUEST_FREE, or ARAM_REQUEST_USED with ARAM_REQUEST_DONE once complete
  int32_t direction;   // ARAM_TO_AUX or ARAM_TO_MAIN
  uint8_t* main;       // the main-memory side: the source to auxiliary memory, else the destination
  AuxAddress aux;      // the auxiliary side
  uint32_t length;     // rounded up to ARAM_LENGTH_ALIGN when the transfer starts
  AramRequest* next;   // link of the pending list
  AramQueue* queue;    // the queue that holds the slot
};

struct AramQueue {
  AramRequest* current;    // the transfer under way, null when none
  AramRequest* pending;    // head of the waiting requests, in order of arrival
  AramTransfer descriptor; // handed to the transfer service, refilled for every transfer
  AramRequest slots[ARAM_QUEUE_SLOTS];
};

// The game's one queue: cleared by the reader's start-up, stepped by its per-frame service, reset at
// the room exit and the soft-reset shutdown.
extern AramQueue g_AramQueue;

// Empties every slot and the lists.
void AramQueueClear(AramQueue* queue);
// The slot index 0 to 15, or -1 when all 16 are in use ("No ARAM Queue\n" to the debug log) or the
// auxiliary range lies outside auxiliary memory. Immediate: the transfer runs at once and its slot is
// free again on return; otherwise it joins the tail of the pending list.
int AramRequestPost(AramQueue* queue, int32_t direction, uint8_t* main, AuxAddress aux, uint32_t length,
                    uint8_t immediate);
// Rounds the length up and hands the transfer to the transfer service; with wait, returns once the
// request has completed (or the wait gave up) and frees its slot. The copy moves the posted bytes:
// the rounding never reaches past the caller's block.
void AramRequestStart(AramQueue* queue, AramRequest* request, bool wait);
// Per frame: when no transfer is under way, starts the head of the pending list.
void AramQueueStep(AramQueue* queue);
// 1 when the slot is free or its transfer has completed (the slot is then freed), else 0. An index
// outside 0 to 15 names no transfer: 1.
int AramRequestDone(AramQueue* queue, int slot);
// True when the request was the current one (waited for) or pending (unlinked); its slot is freed.
// False otherwise; a completed slot that was neither is freed too, since its owner gives it up.
bool AramRequestCancel(AramQueue* queue, int slot);
// Waits for the current transfer and frees it, frees every pending request and empties the list (the
// transfer service has no end-of-queue work here).
void AramQueueReset(AramQueue* queue);
// The completion routine: marks the owning request done and clears the queue's current transfer.
void AramRequestComplete(AramTransfer* transfer);
// Slots in use (posted and not yet freed).
int AramQueueInUse(const AramQueue* queue);
// The game queue reset at a room exit and at the soft reset's shutdown.
void WorldTransferQueueStop();
void WorldDmaQueueDrain();
