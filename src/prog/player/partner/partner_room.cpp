/*
 * Hands callers the bound room form, or a static fallback, so they need no null test.
 */
#include "prog/player/partner/partner_room.h"

namespace {

class NoRoomObjects final : public PartnerRoom {
 public:
  bool StartAction(ModelObject*) override { return false; }
  bool RaisedAhead(const ModelObject*) override { return false; }
};

NoRoomObjects g_least;
PartnerRoom* g_bound = nullptr;

}  // namespace

PartnerRoom& PartnerRoomGet() { return g_bound ? *g_bound : g_least; }
// Only the pointer is kept, so the bound form must outlive its binding.
void PartnerRoomBind(PartnerRoom* room) { g_bound = room; }
