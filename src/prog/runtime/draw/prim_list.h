// The 2D primitive list: a console-style ordering list of bucket words into which the event system
// and the action prompts link flat primitives each frame. Each bucket word leads to the primitives
// added to it (the latest first) and then to the bucket below it, so a walk from the last bucket
// passes every primitive down to the terminator. Running the list hands each primitive to the handler
// of its kind; on this platform the handlers open and close an empty draw packet: the list keeps its
// order and linking, and puts nothing on the screen.
#pragma once

#include <cstdint>

// A primitive: the link word first (as in every bucket word), then the kind (low 5 bits select the
// handler), four colour bytes and up to twelve signed coordinates.
struct PrimNode {
  PrimNode* next;
  uint32_t kind;
  uint8_t colour[4];
  int16_t coords[12];
};

enum : uint32_t { PRIM_KINDS = 11, PRIM_LIST_MAX_BUCKETS = 16 };

// A bucket word is a PrimNode* that may also point at the bucket word below it, or be the terminator.
using PrimWord = PrimNode*;
PrimWord PrimListTerminator();

// On a caller's array of n bucket words.
void PrimListClearAt(PrimWord* list, int buckets);
void PrimListAddAt(PrimWord* bucket, PrimNode* node);
// Unlinks the node from the chain walked from start; false when it was not found.
bool PrimListRemove(PrimWord* start, PrimNode* node);
// Walks from the last bucket to the terminator and calls visit on every primitive in order.
void PrimListWalk(PrimWord* list, int buckets, void (*visit)(PrimNode* node, void* context), void* context);

// The frame loop's list (PRIM_LIST_MAX_BUCKETS words; the loop uses 5).
void PrimListClear(int buckets);
// Adds a primitive to bucket b of the frame loop's list (ignored outside the cleared buckets).
void PrimListAdd(int bucket, PrimNode* node);
// Runs the handlers of every primitive reached from bucket `bucket` down.
void PrimListRun(int bucket);
// Soft reset: the list cleared to its five buckets and the counters zeroed.
void PrimListReset();
// Primitives handed to a handler since the last reset (kinds outside 0 to 10 are skipped).
uint32_t PrimListHandledCount();
