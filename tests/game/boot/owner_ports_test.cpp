#include <gtest/gtest.h>

#include <typeinfo>

#include "prog/game/boot/game_boot.h"
#include "prog/runtime/seam/rt_effect_port.h"
#include "prog/runtime/seam/rt_enemy_port.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/seam/rt_player_port.h"
#include "prog/runtime/seam/rt_render_port.h"
#include "prog/runtime/seam/rt_scenario_port.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/runtime/seam/rt_world_port.h"
#include "prog/world/hud/hud_layout.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/seam/world_enemy_port.h"
#include "prog/world/seam/world_menu_port.h"
#include "prog/world/seam/world_objem_port.h"
#include "prog/world/seam/world_player_port.h"
#include "prog/world/seam/world_scenario_port.h"
#include "prog/world/seam/world_sound_port.h"

namespace game_boot_owner_ports_test {

namespace {

template <class Least, class Port>
bool Owned(Port& installed) {
  return typeid(installed) != typeid(Least);
}

// The boot's composition root leaves no port of the runtime or the world on its least form: a port
// whose installer is missing would answer as a game without its owner.
TEST(OwnerPorts, TheBootInstallsAnOwnersFormInEveryRuntimeAndWorldPort) {
  GameOwnerPortsInstall();
  const struct {
    const char* port;
    bool owned;
  } cases[] = {
      {"RtEffectPort", Owned<RtEffectLeast>(RtEffectPortInstalled())},
      {"RtEnemyPort", Owned<RtEnemyLeast>(RtEnemyPortInstalled())},
      {"RtMenuPort", Owned<RtMenuLeast>(RtMenuPortInstalled())},
      {"RtPlayerPort", Owned<RtPlayerLeast>(RtPlayerPortInstalled())},
      {"RtRenderPort", Owned<RtRenderLeast>(RtRenderPortInstalled())},
      {"RtScenarioPort", Owned<RtScenarioLeast>(RtScenarioPortInstalled())},
      {"RtSoundPort", Owned<RtSoundLeast>(RtSoundPortInstalled())},
      {"RtWorldPort", Owned<RtWorldLeast>(RtWorldPortInstalled())},
      {"HudLayoutPort", Owned<HudLayoutLeast>(HudLayoutPortInstalled())},
      {"WorldEffectPort", Owned<WorldEffectLeast>(WorldEffectPortInstalled())},
      {"WorldEnemyPort", Owned<WorldEnemyLeast>(WorldEnemyPortInstalled())},
      {"WorldMenuPort", Owned<WorldMenuLeast>(WorldMenuPortInstalled())},
      {"WorldObjemPort", Owned<WorldObjemLeast>(WorldObjemPortInstalled())},
      {"WorldPlayerPort", Owned<WorldPlayerLeast>(WorldPlayerPortInstalled())},
      {"WorldScenarioPort", Owned<WorldScenarioLeast>(WorldScenarioPortInstalled())},
      {"WorldSoundPort", Owned<WorldSoundLeast>(WorldSoundPortInstalled())},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.owned) << c.port;
}

// A bound form answers over the installed one and unbinding gives the installed one back; a port
// without an owner answers with its least form (the render side's display mode before any is set).
TEST(OwnerPorts, ABoundFormAnswersOverTheOwnersAndTheLeastFormAnswersWithoutOne) {
  class Mode final : public RtRenderLeast {
   public:
    int32_t RenderModeCurrent() override { return 3; }
  } bound;
  RtRenderPort& owner = RtRenderPortInstalled();
  RtRenderPortBind(&bound);
  EXPECT_EQ(&RtRenderPortGet(), &bound);
  EXPECT_EQ(&RtRenderPortInstalled(), &owner);
  RtRenderPortBind(nullptr);
  EXPECT_EQ(&RtRenderPortGet(), &owner);
  RtRenderPortInstall(nullptr);
  EXPECT_EQ(RtRenderPortGet().RenderModeCurrent(), 15);
  RtRenderPortInstall(&owner);
  EXPECT_EQ(&RtRenderPortGet(), &owner);
}

}  // namespace

}  // namespace game_boot_owner_ports_test
