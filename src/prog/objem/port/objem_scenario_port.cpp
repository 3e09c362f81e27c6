// The object enemies' answers to the scenario engine's object-enemy port, installed at start-up: a
// character module's event use of its effect data. The breakable prop's state is the least form's own
// until that object enemy is built.
#include "prog/objem/port/objem_scenario_port.h"

#include "prog/objem/frame/objem_effect_bank.h"
#include "prog/scenario/seam/sce_objem_port.h"

namespace {

class ObjemPort final : public SceObjemLeast {
 public:
  void SceModuleEventRegister(int moduleType) override { ::SceModuleEventRegister(moduleType); }
  void SceModuleEventRelease(int moduleType) override { ::SceModuleEventRelease(moduleType); }
};

}  // namespace

void ObjemScenarioPortInstall() {
  static ObjemPort port;
  SceObjemPortInstall(&port);
}
