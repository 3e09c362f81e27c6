/*
 * Keeps a fixed pool of chain records and routes each event model to the chain set of its variant.
 * PlEventModelPartsInit claims a record, wipes it, tags it with the model's pointer and slot
 * serial and fills its slots; PlEventModelPartsMove finds the record by that tag and steps it.
 * Move does nothing for a model that has no record, so Init must run first.
 */
#include "prog/player/chain/pl_event_chains.h"

#include "prog/player/chain/pl_chain.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : int { kVariantPlayer = 1, kVariantPartner = 2, kVariantObject = 4 };

struct EventChains {
  const ModelObject* model = nullptr;
  uint32_t serial = 0;
  int variant = 0;
  PlChainSlot slots[PL_CHAIN_SLOTS];
};

EventChains g_records[PL_EVENT_CHAIN_MODELS];

bool Holds(const EventChains& r, const ModelObject* model) {
  return r.model == model && model->slotSerial == r.serial && UnitIsLive(model);
}

EventChains* Find(const ModelObject* model) {
  for (EventChains& r : g_records)
    if (Holds(r, model)) return &r;
  return nullptr;
}

EventChains* Take(const ModelObject* model) {
  if (EventChains* r = Find(model)) return r;
  // No call releases a record: one is free when it was never used or its model no longer passes
  // Holds. With all 16 held the result is null and the model gets no chains.
  for (EventChains& r : g_records)
    if (!r.model || !Holds(r, r.model)) return &r;
  return nullptr;
}

}  // namespace

void PlEventModelPartsInit(ModelObject* model, int variant) {
  if (!model || (variant != kVariantPlayer && variant != kVariantPartner && variant != kVariantObject)) return;
  EventChains* r = Take(model);
  if (!r) return;
  *r = EventChains{};
  r->model = model, r->serial = model->slotSerial, r->variant = variant;
  const SystemWorkGame& g = g_SystemWork->game;
  if (variant == kVariantPlayer) ChainSetEscortInit(model, r->slots, g.costume);
  if (variant == kVariantPartner) ChainSetPartnerInit(model, r->slots, g.costumeChoice, false);
  if (variant == kVariantObject) ChainSetObjectInit(model, &r->slots[0]);
}

void PlEventModelPartsMove(ModelObject* model, int variant) {
  EventChains* r = model ? Find(model) : nullptr;
  // The slots hold the set chosen at Init, so a different variant must not step them.
  if (!r || r->variant != variant) return;
  const SystemWorkGame& g = g_SystemWork->game;
  if (variant == kVariantPlayer) ChainSetEscortMove(model, r->slots, g.costume);
  if (variant == kVariantPartner) ChainSetPartnerMove(model, r->slots, g.costumeChoice, false);
  if (variant == kVariantObject) ChainSetObjectMove(model, &r->slots[0]);
}
