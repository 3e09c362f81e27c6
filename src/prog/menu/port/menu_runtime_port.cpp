/*
 * Lets the runtime layer reach the menus' layout, message window, item and sub-screen functions
 * through an interface, without including their headers. RuntimeForm holds no data; each override
 * hands its arguments to the free function of the same name and returns that function's result.
 * MenuRuntimePortInstall puts the form in place, and calls through the port get these answers from
 * then on.
 */
#include "prog/menu/port/menu_runtime_port.h"

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_service.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/runtime/seam/rt_menu_port.h"

namespace {

// The leading :: in the bodies is needed: inside the class the plain name finds the member first,
// so a call without it would call itself without end.
class RuntimeForm final : public RtMenuLeast {
 public:
  int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority,
                 int mode) override {
    return ::LayoutLoad(block, length, filter, set, bucket, priority, mode);
  }
  // This overload takes no block length and drops the result; the one above passes the length on
  // and returns what the load answers.
  void LayoutLoad(const void* block, int filter, int set, int bucket, int priority, int mode) override {
    ::LayoutLoad(block, filter, set, bucket, priority, mode);
  }
  void LayoutUnload(int filter, int set) override { ::LayoutUnload(filter, set); }
  void LayoutFlagSet(int set, int element, uint32_t mask, int on) override {
    ::LayoutFlagSet(set, element, mask, on);
  }
  void LayoutElementShow(int set, int element, int on) override { ::LayoutElementShow(set, element, on); }
  void LayoutFrameSet(int set, int element, int frame) override { ::LayoutFrameSet(set, element, frame); }
  void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) override {
    ::MesWindowOpen(message, x, y, flags, window, colour, style);
  }
  void MesWindowSetNumber(int value, int digits, int window, int slot) override {
    ::MesWindowSetNumber(value, digits, window, slot);
  }
  void MesClose(int window) override { ::MesClose(window); }
  uint8_t MesAnswerGet() override { return ::MesAnswerGet(); }
  void MesAnswerSetPending() override { ::MesAnswerSetPending(); }
  uint8_t MesFontHeight(int which) override { return ::MesFontHeight(which); }
  void MesTextStyleSet(int style) override { ::MesTextStyleSet(style); }
  uint32_t ItemSaveSize() override { return ::ItemSaveSize(); }
  void ItemSave(void* out) override { ::ItemSave(out); }
  void ItemLoad(const void* in) override { ::ItemLoad(in); }
  void ItemRearmKept() override { ::ItemRearmKept(); }
  void SsSaveWordGet(void* out) override { ::SsSaveWordGet(out); }
  void SsSaveWordSet(const void* in) override { ::SsSaveWordSet(in); }
  int ItemClassGet(int item) override { return ::ItemClassGet(item); }
  int WeaponLevelGet(int weapon, int kind) override { return ::WeaponLevelGet(weapon, kind); }
  int WeaponCompanionItem(int weapon) override { return ::WeaponCompanionItem(weapon); }
};

}  // namespace

void MenuRuntimePortInstall() {
  // One object serves for the whole run, and a second install hands over the same address.
  static RuntimeForm form;
  RtMenuPortInstall(&form);
}
