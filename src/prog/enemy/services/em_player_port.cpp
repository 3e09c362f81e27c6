/*
 * Keeps one global port pointer, looked up at each call, with a static default answering while
 * none is bound.
 */
#include "prog/enemy/services/em_player_port.h"

namespace {

class NoPlayer final : public EmPlayerPort {
 public:
  void SetHands(int, int) override {}
  void HeadVariantSecond(int) override {}
  bool WeaponRoundsLoaded() override { return true; }
};

NoPlayer g_least;
EmPlayerPort* g_bound = nullptr;

}  // namespace

EmPlayerPort& EmPlayerPortGet() { return g_bound ? *g_bound : g_least; }
// Only the pointer is stored, so the port must outlive its binding.
void EmPlayerPortBind(EmPlayerPort* port) { g_bound = port; }

bool PlWeaponRoundsLoaded() { return EmPlayerPortGet().WeaponRoundsLoaded(); }
