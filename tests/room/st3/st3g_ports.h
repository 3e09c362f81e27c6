// The ports the tests of rooms 0x310 and 0x311 answer: the player's status (in an event by default),
// the partner's state bits and her follow state.
#pragma once

#include <cstdint>

#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/world/seam/world_player_port.h"
#include "scenario/scene_fixture.h"

namespace room_test {

struct St3gPorts : scene_test::Recorder {
  uint32_t status = PL_STATUS_EVENT;
  uint32_t partner = PARTNER_STATE_STANDING | PARTNER_STATE_GO_TO_REACHED;
  uint32_t PlGetStatus() override { return status; }
  uint32_t PartnerGetStateBits() override { return partner; }
};
struct St3gFollow : WorldPlayerLeast {
  uint32_t state = PARTNER_FOLLOW_FOLLOWING;
  uint32_t PartnerGetFollowState() override { return state; }
};

}  // namespace room_test
