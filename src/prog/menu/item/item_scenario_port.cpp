// The inventory's and the sub-screens' answers to the scenario engine's item port, installed at
// start-up: the item table, the case, the use bits, the pickup's screen request and the open delay.
#include "prog/menu/item/item_scenario_port.h"

#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_service.h"
#include "prog/menu/item/item_use.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/scenario/seam/sce_item_port.h"

namespace {

class ItemPort final : public SceItemPort {
 public:
  int ItemClassGet(int item) override { return ::ItemClassGet(item); }
  bool ItemGetParam(int item, int* defaultCount, int* stackLimit) override {
    return ::ItemGetParam(item, defaultCount, stackLimit);
  }
  int ItemAdd(int item, int count) override { return ::ItemAdd(item, count); }
  int CaseAutoPlace(int item, int count, int slot) override { return ::CaseAutoPlace(item, count, slot); }
  void ItemUse(int item, int count) override { ::ItemUse(item, count); }
  void ItemUseBitSet(uint32_t n) override { ::ItemUseBitSet(n); }
  void ItemUseBitsClear() override { ::ItemUseBitsClear(); }
  bool SsPickupRequest(uint32_t flags, uint16_t item, uint16_t count) override {
    return ::SsPickupRequest(flags, item, count);
  }
  int SsPickupResult() override { return ::SsPickupResult(); }
  void SsSetOpenDelay(int frames) override { ::SsSetOpenDelay(frames); }
};

}  // namespace

void ItemScenarioPortInstall() {
  static ItemPort port;
  SceItemPortInstall(&port);
}
