// The object enemies' answers to the scenario engine's object-enemy port, installed at start-up: a
// character module's event use of its effect data, and the state of an item's breakable prop.
#include "prog/objem/port/objem_scenario_port.h"

#include "prog/objem/breakprop/em_break_prop.h"
#include "prog/objem/frame/objem_effect_bank.h"
#include "prog/scenario/seam/sce_objem_port.h"

namespace {

class ObjemPort final : public SceObjemLeast {
 public:
  void SceModuleEventRegister(int moduleType) override { ::SceModuleEventRegister(moduleType); }
  void SceModuleEventRelease(int moduleType) override { ::SceModuleEventRelease(moduleType); }
  int SceBreakPropState(const ModelObject* prop) override { return EmBreakPropGetState(prop); }
};

}  // namespace

void ObjemScenarioPortInstall() {
  static ObjemPort port;
  SceObjemPortInstall(&port);
}
