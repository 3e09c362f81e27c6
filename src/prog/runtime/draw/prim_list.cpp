/*
 * Keeps drawing primitives in numbered buckets chained into one linked list, and runs them from a
 * chosen bucket down to bucket 0. PrimListClear builds the empty chain and has to come before
 * PrimListAdd, which ignores buckets outside it. Nodes are linked in place, not copied, so they
 * must stay alive while they are in the list.
 */
#include "prog/runtime/draw/prim_list.h"

#include <cstddef>

#include "prog/runtime/draw/draw_register.h"

namespace {

PrimWord g_words[PRIM_LIST_MAX_BUCKETS];
int g_buckets = 0;
uint32_t g_handled = 0;

PrimWord Terminator() { return reinterpret_cast<PrimNode*>(~uintptr_t{0}); }

// Buckets and primitives share one chain and are told apart by address alone.
bool IsBucket(const PrimWord* list, int buckets, const PrimNode* p) {
  const auto a = reinterpret_cast<uintptr_t>(p), lo = reinterpret_cast<uintptr_t>(list);
  return a >= lo && a < lo + sizeof(PrimWord) * static_cast<size_t>(buckets);
}

// Every handler wraps its primitive in an empty draw packet; some read the fields it would draw.
void HandlerPlain(PrimNode*) {
  DrawPacket packet;
  DrawPacketBegin(&packet);
  DrawPacketEnd(&packet);
}

void HandlerFields(PrimNode* node) {
  volatile int16_t sink = node->coords[0];
  (void)sink;
  HandlerPlain(node);
}

// A primitive whose third or fourth coordinate is not positive is skipped, though PrimListRun has
// already counted it.
void HandlerSized(PrimNode* node) {
  if (node->coords[2] <= 0 || node->coords[3] <= 0) return;
  HandlerPlain(node);
}

using PrimHandler = void (*)(PrimNode*);
constexpr PrimHandler kHandlers[PRIM_KINDS] = {HandlerPlain,  HandlerPlain, HandlerFields, HandlerFields,
                                               HandlerSized,  HandlerPlain, HandlerPlain,  HandlerPlain,
                                               HandlerFields, HandlerFields, HandlerFields};

}  // namespace

PrimWord PrimListTerminator() { return Terminator(); }

void PrimListClearAt(PrimWord* list, int buckets) {
  if (buckets <= 0) return;
  list[0] = Terminator();
  // Each bucket points to the one below: with three, 2 leads to 1, 1 to 0, and 0 holds the
  // terminator.
  for (int i = 1; i < buckets; ++i) list[i] = reinterpret_cast<PrimNode*>(&list[i - 1]);
}

// The newest node goes first in its bucket. A node already in the list must not be added again, as
// that can close the chain into a loop.
void PrimListAddAt(PrimWord* bucket, PrimNode* node) {
  node->next = *bucket;
  *bucket = node;
}

bool PrimListRemove(PrimWord* start, PrimNode* node) {
  // Every link word, bucket or primitive, is the first word of what it is in.
  PrimWord* w = start;
  while (*w != Terminator()) {
    if (*w == node) {
      *w = node->next;
      return true;
    }
    w = reinterpret_cast<PrimWord*>(*w);
  }
  return false;
}

void PrimListWalk(PrimWord* list, int buckets, void (*visit)(PrimNode*, void*), void* context) {
  if (buckets <= 0) return;
  PrimWord p = list[buckets - 1];
  while (p != Terminator()) {
    if (!IsBucket(list, buckets, p)) visit(p, context);
    // The link is read after the visit, so a visitor must leave the node's next intact.
    p = *reinterpret_cast<PrimWord*>(p);
  }
}

void PrimListClear(int buckets) {
  if (buckets > static_cast<int>(PRIM_LIST_MAX_BUCKETS)) buckets = PRIM_LIST_MAX_BUCKETS;
  g_buckets = buckets < 0 ? 0 : buckets;
  PrimListClearAt(g_words, g_buckets);
}

void PrimListAdd(int bucket, PrimNode* node) {
  if (bucket < 0 || bucket >= g_buckets || !node) return;
  PrimListAddAt(&g_words[bucket], node);
}

// Running does not empty the list: a run from 4 followed by one from 2 handles buckets 2 to 0
// twice.
void PrimListRun(int bucket) {
  if (bucket < 0 || bucket >= g_buckets) return;
  PrimListWalk(
      g_words, bucket + 1,
      [](PrimNode* node, void*) {
        // Only the low five bits select the handler; unknown kinds are passed over uncounted.
        const uint32_t kind = node->kind & 31u;
        if (kind >= PRIM_KINDS) return;
        ++g_handled;
        kHandlers[kind](node);
      },
      nullptr);
}

void PrimListReset() {
  PrimListClear(5);
  g_handled = 0;
}

uint32_t PrimListHandledCount() { return g_handled; }
