// The message windows' and the layouts' answers to the scenario engine's message port, installed at
// start-up.
#include "prog/menu/mes/mes_scenario_port.h"

#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/scenario/seam/sce_message_port.h"

namespace {

// Forwards the scenario engine's message and layout calls to the free functions of the message
// service and the layouts. Each override has the name of the function it calls, so the leading ::
// is what reaches the global one; without it the method would call itself. The class keeps no
// state: what a call changes lives behind those functions. MesScenarioPortInstall hands the engine
// one instance.
class MessagePort final : public SceMessagePort {
 public:
  // Goes through the service and not straight to MesOpen, because the service also notes the
  // window that MesAnswerGet polls and applies a cursor set beforehand.
  void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) override {
    ::MesWindowOpen(message, x, y, flags, window, colour, style);
  }
  void MesClose(int window) override { ::MesClose(window); }
  void MesCloseAll() override { ::MesCloseAll(); }
  int MesWindowBusy(int window) override { return ::MesWindowBusy(window); }
  uint8_t MesAnswerGet() override { return ::MesAnswerGet(); }
  void MesAnswerCursorSet(int cursor) override { ::MesAnswerCursorSet(cursor); }
  void MesAnswerSetPending() override { ::MesAnswerSetPending(); }
  uint8_t MesFontHeight(int which) override { return ::MesFontHeight(which); }
  void MesWindowSetNumber(int value, int digits, int window, int slot) override {
    ::MesWindowSetNumber(value, digits, window, slot);
  }
  void MesWindowSetItem(int item, int window) override { ::MesWindowSetItem(item, window); }
  void MesEventBankSet(const uint8_t* bank, uint32_t length) override { ::MesEventBankSet(bank, length); }
  void MesLoadEventFont(int stage) override { ::MesLoadEventFont(stage); }
  void MesLoadStageFont() override { ::MesLoadStageFont(); }
  void MesStageFontAlloc() override { ::MesStageFontAlloc(); }
  int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority, int mode) override {
    return ::LayoutLoad(block, length, filter, set, bucket, priority, mode);
  }
  void LayoutUnload(int filter, int set) override { ::LayoutUnload(filter, set); }
  void LayoutReset() override { ::LayoutReset(); }
  void LayoutSetHidden(int set, int shown) override { ::LayoutSetHidden(set, shown); }
  void LayoutFrameSet(int set, int element, int frame) override { ::LayoutFrameSet(set, element, frame); }
  void LayoutPictureHold(int set, int element, int picture) override { ::LayoutPictureHold(set, element, picture); }
  void LayoutElementShow(int set, int element, int on) override { ::LayoutElementShow(set, element, on); }
  void LayoutElementPosSet(int set, int element, float x, float y) override {
    ::LayoutElementPosSet(set, element, x, y);
  }
};

}  // namespace

void MesScenarioPortInstall() {
  // A function static, so the object outlives this call, the engine being given only its address;
  // a second call hands over the same object.
  static MessagePort port;
  SceMessagePortInstall(&port);
}
