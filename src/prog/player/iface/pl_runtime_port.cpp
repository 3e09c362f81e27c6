/*
 * Answers the runtime's costume request through one static form that forwards to the free function
 * in the player interface.
 */
#include "prog/player/iface/pl_runtime_port.h"

#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/seam/rt_player_port.h"

namespace {

class RuntimeForm final : public RtPlayerLeast {
 public:
  int PlSelectCostume() override { return ::PlSelectCostume(); }
};

}  // namespace

void PlRuntimePortInstall() {
  static RuntimeForm form;
  RtPlayerPortInstall(&form);
}
